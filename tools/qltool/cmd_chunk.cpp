// qltool chunk: the chunk grammar of texts (characters, items, lines, words).
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "command.h"
#include "platform/cp1252.h"
#include "store/chunk.h"

namespace {

int parseKind(const std::string& s) {
  static const char* names[] = {"char", "item", "line", "word"};
  for (int i = 0; i < 4; ++i)
    if (ql::platform::cp1252::equalNoCase(s, names[i]) || ql::platform::cp1252::equalNoCase(s, std::string(names[i]) + "s") ||
        s == std::to_string(i))
      return i;
  if (ql::platform::cp1252::equalNoCase(s, "character") || ql::platform::cp1252::equalNoCase(s, "characters")) return 0;
  return -1;
}

// C-style escapes let a shell argument carry CR, LF and tabs.
std::string unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    switch (c) {
      case 'r': out += '\r'; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'x':
        if (i + 2 < s.size() + 0 && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
          out += static_cast<char>(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
          i += 2;
        } else {
          out += 'x';
        }
        break;
      default: out += c;
    }
  }
  return out;
}

std::string escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '\\') out += "\\\\";
    else out += c;
  }
  return out;
}

// INDEX: N, N-M, or "last".
bool parseIndex(const std::string& s, bool* last, WORD* first, WORD* extra) {
  *last = ql::platform::cp1252::equalNoCase(s, "last");
  if (*last) return true;
  char* end = nullptr;
  long a = std::strtol(s.c_str(), &end, 10);
  long b = a;
  if (*end == '-') b = std::strtol(end + 1, &end, 10);
  if (*end || a < 0 || a > 65535 || b < a || b > 65535) return false;
  *first = static_cast<WORD>(a);
  *extra = static_cast<WORD>(b - (a ? a : 1));
  return true;
}

void printPos(const CHUNKPOS& p, const std::string& text) {
  std::printf("found: %u\nstart: %u\nlength: %u\nmissing: %u\ntext: %s\n", p.nFound, p.oStart, p.cbLength,
              p.nMissing, ql::platform::cp1252::toUtf8(escape(text.substr(p.oStart, p.cbLength))).c_str());
}

int cmdChunk(const QlArgs& args) {
  if (args.size() != 4) return qlUsage("chunk");
  const std::string op = ql::platform::cp1252::upper(args[0]);
  int kind = parseKind(args[1]);
  std::string text = unescape(ql::platform::cp1252::fromUtf8(args[3]));
  bool last = false;
  WORD first = 1, extra = 0;
  if (kind < 0 || text.size() > 65535 || (op != "COUNT" && !parseIndex(args[2], &last, &first, &extra))) {
    std::fprintf(stderr, "qltool chunk: bad kind, index or text\n");
    return qlUsage("chunk");
  }
  const WORD len = static_cast<WORD>(text.size());
  CHUNKPOS pos{};
  if (op == "COUNT") {
    CDBCHUNKLAST(static_cast<WORD>(kind), text.data(), len, &pos);
    std::printf("%u\n", pos.nFound);
    return 0;
  }
  BOOL ok = TRUE;
  if (last) CDBCHUNKLAST(static_cast<WORD>(kind), text.data(), len, &pos);
  else ok = CDBCHUNKFIND(static_cast<WORD>(kind), first, extra, text.data(), len, &pos);
  if (op == "FIND") {
    std::printf("result: %d\n", ok ? 1 : 0);
    printPos(pos, text);
    return 0;
  }
  if (op == "REMOVE") {
    if (!ok || (last && pos.nFound == 0 && pos.cbLength == 0)) {
      std::printf("removed: nothing\ntext: %s\n", ql::platform::cp1252::toUtf8(escape(text)).c_str());
      return 0;
    }
    DWORD r = CDBCHUNKREMOVE(static_cast<WORD>(kind), text.data(), len, pos.oStart, pos.cbLength);
    std::string rest = text.substr(0, LOWORD(r)) + text.substr(LOWORD(r) + HIWORD(r));
    std::printf("removed: %u %u\ntext: %s\n", LOWORD(r), HIWORD(r), ql::platform::cp1252::toUtf8(escape(rest)).c_str());
    return 0;
  }
  return qlUsage("chunk");
}

QlCommand chunk{"chunk", "chunk COUNT|FIND|REMOVE KIND INDEX TEXT   chunks of a text (KIND char|item|line|word; INDEX N, N-M or last; TEXT with \\r \\n \\t escapes)", cmdChunk};

}  // namespace
