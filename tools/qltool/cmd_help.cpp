// qltool help: the help request a help context makes, and the keyword that
// F1 would look up in a line of script text.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "command.h"
#include "platform/cp1252.h"
#include "platform/winhelp.h"
#include "ql30utl/help.h"

namespace {

// Takes decimal, hex or octal. The range joins signed and unsigned 16-bit values, so -1 and 65535
// both pass and become the same WORD later. On failure out is left as it was.
bool parseWord(const std::string& s, long& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 0);
  if (*end || v < -32768 || v > 65535) return false;
  out = v;
  return true;
}

// CONTEXT, CONTEXT:DIALOG or KIND:CONTEXT:DIALOG; kind 2 and dialog 0 when left out.
bool parseContext(const std::string& arg, HELPCONTEXT& c) {
  long v[3] = {2, 0, 0};
  std::string parts[3];
  int n = 0;
  size_t start = 0;
  for (;;) {
    // A fourth part is refused before it could be stored past the end of parts.
    if (n == 3) return false;
    size_t colon = arg.find(':', start);
    parts[n++] = arg.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  // Only the three-part form names the kind, so shorter forms start filling at index 1: "7" gives
  // 2,7,0, "7:3" gives 2,7,3 and "1:7:3" gives 1,7,3. An empty part, as in "7:", fails in
  // parseWord.
  int first = n == 3 ? 0 : 1;
  for (int i = 0; i < n; ++i)
    if (!parseWord(parts[i], v[first + i])) return false;
  c = {static_cast<WORD>(v[0]), static_cast<WORD>(v[1]), static_cast<WORD>(v[2])};
  return true;
}

int cmdHelp(const QlArgs& args) {
  if (args.empty()) return qlUsage("help");
  ql::platform::winhelp::Sink old = ql::platform::winhelp::setSink(ql::platform::winhelp::acceptQuietly);
  int status = 0;
  if (args[0] == "--keyword") {
    long column = 0;
    if (args.size() != 3 || !parseWord(args[2], column)) return qlUsage("help");
    char keyword[ql::utl::help::kKeywordSize];
    // The column is applied to the converted line, so it counts one per character, even for a
    // letter that takes two bytes in UTF-8.
    std::string line = ql::platform::cp1252::fromUtf8(args[1]);
    ql::utl::help::keywordInText(line.c_str(), static_cast<int>(column), nullptr, 0, keyword);
    std::printf("%s\n", ql::platform::cp1252::toUtf8(keyword).c_str());
  } else {
    for (const std::string& a : args) {
      HELPCONTEXT c;
      if (!parseContext(a, c)) {
        ql::platform::winhelp::setSink(old);
        return qlUsage("help");
      }
      // The current context is put back after each request and the log is emptied before it, so no
      // argument sees the context or the requests of the one before.
      HELPCONTEXT saved;
      CXTHELPGETCONTEXT(&saved);
      CXTHELPRESTORECONTEXT(&c);
      ql::platform::winhelp::clearLog();
      BOOL ok = CXTHELPSHOWHELP(0);
      CXTHELPRESTORECONTEXT(&saved);
      std::printf("%u:%u:%u", c.wKind, c.wContext, c.wDialog);
      if (!ok || ql::platform::winhelp::log().empty()) {
        std::printf(" no request\n");
        // A context without a request makes the exit status 1, but the remaining arguments are
        // still tried.
        status = 1;
        continue;
      }
      for (const auto& r : ql::platform::winhelp::log()) std::printf(" %s", ql::platform::cp1252::toUtf8(ql::platform::winhelp::describe(r)).c_str());
      std::printf("\n");
    }
  }
  ql::platform::winhelp::setSink(old);
  return status;
}

QlCommand help{"help",
               "help [KIND:]CONTEXT[:DIALOG]... | help --keyword LINE COLUMN\n"
               "                             the WinHelp request of each help context, or the F1 keyword",
               cmdHelp};
}  // namespace
