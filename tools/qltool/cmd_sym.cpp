// qltool symhash and sym: the name hash and the vocabulary of the script language.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "command.h"
#include "platform/cp1252.h"
#include "ql30utl/sym.h"

namespace {

// Names arrive as UTF-8 (or as Windows-1252 bytes, which pass unchanged).
std::string systemText(const std::string& arg) { return ql::platform::cp1252::fromUtf8(arg); }

// Base 0 lets strtol read decimal, 0x hexadecimal and leading-zero octal, so "010" gives 8. out is
// written only on success.
bool parseNumber(const std::string& s, long lo, long hi, long& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 0);
  if (*end || v < lo || v > hi) return false;
  out = v;
  return true;
}

// The hash is taken over the Windows-1252 bytes of the name, so the conversion has to come before
// SYMHASH.
int cmdSymhash(const QlArgs& args) {
  if (args.size() != 1) return qlUsage("symhash");
  std::printf("0x%04X\n", SYMHASH(0, systemText(args[0]).c_str()));
  return 0;
}

// KIND is checked before the subcommand is looked at, so a bad kind gives the usage text even when
// the first word is unknown too.
int cmdSym(const QlArgs& args) {
  long kind = 0;
  if (args.size() != 3 || !parseNumber(args[1], 0, ql::utl::sym::kKinds - 1, kind)) return qlUsage("sym");
  const std::string& what = args[0];
  if (what == "number") {
    std::printf("%d\n", SYMLOOKUPNUMBER(static_cast<WORD>(kind), systemText(args[2]).c_str()));
    return 0;
  }
  if (what == "name") {
    long number = 0;
    if (!parseNumber(args[2], 0, 0xFFFF, number)) return qlUsage("sym");
    char buf[256];
    if (!ql::utl::sym::lookupName(static_cast<int>(kind), static_cast<WORD>(number), buf, sizeof buf)) return 1;
    std::printf("%s\n", ql::platform::cp1252::toUtf8(buf).c_str());
    return 0;
  }
  if (what == "prefix") {
    // v lives to the end of this branch, so the table it gives is still held when the index found
    // below is turned into a name.
    ql::utl::sym::VocabularyLock v(static_cast<int>(kind));
    if (!v.table()) {
      std::fprintf(stderr, "qltool: the vocabulary of kind %ld cannot be loaded\n", kind);
      return 1;
    }
    SHORT i = SYMLOOKUPPREFIX(v.table(), systemText(args[2]).c_str());
    // A negative index means that nothing matches the prefix; like an unknown number under "name",
    // it returns 1 without a message.
    if (i < 0) return 1;
    std::printf("%d %s\n", i, ql::platform::cp1252::toUtf8(SYMGETNAME(v.table(), static_cast<WORD>(i))).c_str());
    return 0;
  }
  return qlUsage("sym");
}

QlCommand symhash{"symhash", "symhash NAME                 the name hash of NAME", cmdSymhash};
QlCommand sym{"sym",
              "sym number|name|prefix KIND NAME|NUMBER|TEXT  vocabulary lookups (kinds 0-8)", cmdSym};

}  // namespace
