// qltool vocab: the word tables of the script compiler.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "command.h"
#include "platform/cp1252.h"
#include "ql30cmp/vocabulary.h"

namespace {

using namespace ql::cmp;

bool parseNumber(const std::string& s, long& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 0);
  if (*end || v < -32768 || v > 0xFFFF) return false;
  out = v;
  return true;
}

// Numbers print as the table means them: signed type codes, hexadecimal ids.
std::string shown(WORD table, WORD n) {
  char buf[16];
  if (table == kTableValueTypes) std::snprintf(buf, sizeof buf, "%d", static_cast<SHORT>(n));
  else if (table == kTableProperties) std::snprintf(buf, sizeof buf, "0x%04X", n);
  else std::snprintf(buf, sizeof buf, "%u", n);
  return buf;
}

// Prints the lines of one table for a word or a number; true when any.
bool show(WORD id, const std::string& what, bool byNumber, long number) {
  const WordTable* t = wordTable(id);
  if (!t) return false;
  if (!byNumber) {
    auto n = t->find(ql::platform::cp1252::fromUtf8(what));
    if (!n) return false;
    std::printf("%u %s\n", id, shown(id, *n).c_str());
    return true;
  }
  bool any = false;
  for (const char* w : t->words(static_cast<WORD>(number))) {
    std::printf("%u %s\n", id, ql::platform::cp1252::toUtf8(w).c_str());
    any = true;
  }
  return any;
}

int cmdVocab(const QlArgs& args) {
  if (args.size() == 1 && args[0] == "tables") {
    for (WORD id : kWordTables) {
      const WordTable* t = wordTable(id);
      if (!t) {
        std::printf("%u missing\n", id);
        continue;
      }
      std::printf("%u %zu words, table size %u%s\n", id, t->count(), t->hashTableSize(),
                  t->chained() ? ", chained" : "");
    }
    return 0;
  }
  if (args.size() == 2 && args[0] == "list") {
    long id = 0;
    if (!parseNumber(args[1], id) || !wordTable(static_cast<WORD>(id))) return qlUsage("vocab");
    for (const auto& e : wordTable(static_cast<WORD>(id))->entries())
      std::printf("%s %s\n", shown(static_cast<WORD>(id), e.number).c_str(), ql::platform::cp1252::toUtf8(e.word).c_str());
    return 0;
  }
  if (args.empty() || args.size() > 2) return qlUsage("vocab");
  const std::string& what = args.back();
  long number = 0;
  bool byNumber = parseNumber(what, number);
  bool any = false;
  if (args.size() == 2) {
    long id = 0;
    if (!parseNumber(args[0], id) || !wordTable(static_cast<WORD>(id))) return qlUsage("vocab");
    any = show(static_cast<WORD>(id), what, byNumber, number);
  } else {
    for (WORD id : kWordTables) any |= show(id, what, byNumber, number);
  }
  return any ? 0 : 1;
}

QlCommand vocab{"vocab",
                "vocab [TABLE] WORD|NUMBER | vocab list TABLE | vocab tables   the compiler's word tables",
                cmdVocab};

}  // namespace
