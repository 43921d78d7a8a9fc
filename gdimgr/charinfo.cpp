// The character table behind every name hash and case-insensitive name
// comparison, and the name hash itself. Both are fixed: hashes made with them
// are stored inside compiled scripts, so a change here breaks every book.
#include <array>

#include "ql30utl/sym.h"
#include "symtab_fold.h"

namespace {

using ql::utl::sym::detail::foldOf;
using ql::utl::sym::detail::sameCounted;
using ql::utl::sym::detail::sameTerminated;

constexpr bool isLetter(unsigned c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == 0x8A || c == 0x8C ||
         c == 0x9A || c == 0x9C || c == 0x9F || (c >= 0xC0 && c <= 0xD6) ||
         (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0xFF);
}

constexpr BYTE flagsOf(unsigned c) {
  BYTE f = isLetter(c) ? CI_LETTER : 0;
  if (c == '0' || c == '1') f |= CI_DIGIT | CI_HEXDIGIT | CI_OCTDIGIT | CI_BINDIGIT;
  else if (c >= '2' && c <= '7') f |= CI_DIGIT | CI_HEXDIGIT | CI_OCTDIGIT;
  else if (c == '8' || c == '9') f |= CI_DIGIT | CI_HEXDIGIT;
  else if ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) f |= CI_HEXDIGIT;
  return f;
}

constexpr std::array<CHARINFO, 256> makeTable() {
  std::array<CHARINFO, 256> t{};
  for (unsigned c = 0; c < 256; ++c) t[c] = CHARINFO{flagsOf(c), foldOf(c)};
  return t;
}

constexpr std::array<CHARINFO, 256> kCharInfo = makeTable();
static_assert(sizeof(CHARINFO) == 2, "CHARINFO entries are two bytes");

inline BYTE fold(char c) { return kCharInfo[static_cast<BYTE>(c)].bFold; }

// Each character's part of the name hash: the square of its fold value read
// as a signed byte.
constexpr std::array<WORD, 256> makeSquares() {
  std::array<WORD, 256> t{};
  for (unsigned c = 0; c < 256; ++c) {
    int v = static_cast<int8_t>(foldOf(c));
    t[c] = static_cast<WORD>(v * v);
  }
  return t;
}

constexpr std::array<WORD, 256> kSquare = makeSquares();

}  // namespace

extern "C" {

const CHARINFO* GETCHARINFO(void) { return kCharInfo.data(); }

// The sum of the squares of the fold values, each read as a signed byte,
// modulo 65536. At most count characters are taken (65,536 for a count of 0),
// stopping early at a zero byte.
WORD SYMHASH(WORD count, LPCSTR name) {
  // A count of 0 is 65,536 once the 16-bit count wraps.
  unsigned sum = 0, left = count ? count : 0x10000u;
  const auto* p = reinterpret_cast<const BYTE*>(name);
  // Eight characters a round while the count allows, so that only the zero
  // byte is looked for in each; the rest one at a time.
  constexpr unsigned kRound = 8;
  for (; left >= kRound; left -= kRound, p += kRound) {
    for (unsigned k = 0; k < kRound; ++k) {
      if (p[k] == 0) return static_cast<WORD>(sum);
      sum += kSquare[p[k]];
    }
  }
  for (; left && *p; --left, ++p) sum += kSquare[*p];
  return static_cast<WORD>(sum);
}

// Names compare by their fold values. A length of 0 means zero-terminated.
BOOL SYMCOMPARE(LPCSTR name1, WORD len1, LPCSTR name2, WORD len2) {
  const auto* a = reinterpret_cast<const BYTE*>(name1);
  const auto* b = reinterpret_cast<const BYTE*>(name2);
  if (len1 == 0 && len2 == 0) return sameTerminated(a, b) ? TRUE : FALSE;
  if (len1 != 0 && len2 != 0) {
    if (len1 != len2) return FALSE;
    for (WORD i = 0; i < len1; ++i)
      if (fold(name1[i]) != fold(name2[i])) return FALSE;
    return TRUE;
  }
  // One counted, one zero-terminated.
  return (len1 ? sameCounted(b, a, len1) : sameCounted(a, b, len2)) ? TRUE : FALSE;
}

}  // extern "C"
