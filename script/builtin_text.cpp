// The functions of texts and characters. Texts are Windows-1252; case
// follows its letters (so `uppercase("é")` is "É"). Counts use the one chunk
// grammar of the system (store/chunk.h), as the chunk expressions do, so
// `itemcount(s)` is the number of the last item `item -1 of s` finds.
//
//   chartoansi(t)     the code of the first character of t (0 for "")
//   ansitochar(n)     the character of code n (1-255; 0 is ""); else 2/56
//   charcount(t), wordcount(t), textlinecount(t), itemcount(t)
//   lowercase(t), uppercase(t)
//   offset(part, t)   where part first starts in t, ignoring case (from 1; 0: nowhere)
#include <string>

#include "platform/cp1252.h"
#include "script/builtin_args.h"
#include "script/builtin_families.h"
#include "store/chunk.h"

namespace ql::script {

namespace {

constexpr WORD ERR_LIMITS = 56;
constexpr WORD kMaxCount = 0xFFFF;

// The one text argument of a function.
bool oneText(BuiltinCall& call, BuiltinArgs& a, std::string* t) { return a.take(call) && argText(call, a.value(0), t); }

DWORD charToAnsi(BuiltinCall& call) {
  BuiltinArgs a;
  std::string t;
  if (!oneText(call, a, &t)) return 0;
  return t.empty() ? 0 : static_cast<BYTE>(t[0]);
}

DWORD ansiToChar(BuiltinCall& call) {
  BuiltinArgs a;
  if (!a.take(call)) return VALUE_EMPTY;
  WORD n = a.word(0);
  if (n > 255) {
    CDBSETPLERR(call.ctx, 2, ERR_LIMITS, 0);
    return VALUE_EMPTY;
  }
  return n ? newText(call.ctx, std::string(1, static_cast<char>(n))) : VALUE_EMPTY;
}

template <WORD Kind>
DWORD chunkCount(BuiltinCall& call) {
  BuiltinArgs a;
  std::string t;
  if (!oneText(call, a, &t)) return 0;
  if (Kind == CHUNK_CHAR) return static_cast<DWORD>(std::min<size_t>(t.size(), kMaxCount));
  CHUNKPOS pos{};
  CDBCHUNKLAST(Kind, t.data(), static_cast<WORD>(std::min<size_t>(t.size(), kMaxCount)), &pos);
  return pos.nFound;
}

template <bool Upper>
DWORD changeCase(BuiltinCall& call) {
  BuiltinArgs a;
  std::string t;
  if (!oneText(call, a, &t)) return VALUE_EMPTY;
  for (char& c : t) {
    auto b = static_cast<uint8_t>(c);
    c = static_cast<char>(Upper ? ql::platform::cp1252::toUpper(b) : ql::platform::cp1252::toLower(b));
  }
  return newText(call.ctx, t);
}

DWORD offsetOf(BuiltinCall& call) {
  BuiltinArgs a;
  std::string part, t;
  if (!a.take(call) || !argText(call, a.value(0), &part) || !argText(call, a.value(1), &t)) return 0;
  if (part.empty()) return 0;
  std::string up = ql::platform::cp1252::upper(t), upPart = ql::platform::cp1252::upper(part);
  size_t at = up.find(upPart);
  return at == std::string::npos || at >= kMaxCount ? 0 : static_cast<DWORD>(at + 1);
}

constexpr BuiltinEntry kText[] = {
    {76, charToAnsi},
    {80, ansiToChar},
    {81, chunkCount<CHUNK_CHAR>},
    {86, chunkCount<CHUNK_ITEM>},
    {88, chunkCount<CHUNK_LINE>},
    {99, chunkCount<CHUNK_WORD>},
    {90, changeCase<false>},
    {98, changeCase<true>},
    {106, offsetOf},
};

}  // namespace

void installText() {
  for (const BuiltinEntry& e : kText) setBuiltin(e.number, e.fn);
}

}  // namespace ql::script
