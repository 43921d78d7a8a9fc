// The fold of the character table and the folding name compare, shared by the
// character table (charinfo.cpp) and the table lookups (symtab.cpp) so that a
// lookup compares names in line, with no call per name. The fold is fixed:
// name hashes stored in compiled scripts are made from it.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>

#include "platform/types.h"

namespace ql::utl::sym::detail {

// The lower-case form of a Windows-1252 byte; only 0 folds to 0.
constexpr BYTE foldOf(unsigned c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xDE))
    return static_cast<BYTE>(c + 0x20);
  if (c == 0x8A || c == 0x8C) return static_cast<BYTE>(c + 0x10);  // Š Œ
  if (c == 0x9F) return 0xFF;                                        // Ÿ
  return static_cast<BYTE>(c);
}

constexpr std::array<BYTE, 256> makeFolds() {
  std::array<BYTE, 256> t{};
  for (unsigned c = 0; c < 256; ++c) t[c] = foldOf(c);
  return t;
}

inline constexpr std::array<BYTE, 256> kFold = makeFolds();

// A zero-terminated name against a zero-terminated one: equal bytes pass at
// once, and only bytes that differ are folded. One pass, stopping at the
// first byte whose folds differ.
inline bool sameTerminated(const BYTE* a, const BYTE* b) {
  // Most names met differ in their first fold, or are equal byte for byte;
  // the library compare settles the second case without a branch per byte.
  if (kFold[*a] != kFold[*b]) return false;
  if (std::strcmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b)) == 0) return true;
  for (;; ++a, ++b) {
    BYTE x = *a, y = *b;
    if (x == y) {
      if (x == 0) return true;
    } else if (kFold[x] != kFold[y]) {
      return false;  // also when one name ends first: only 0 folds to 0
    }
  }
}

// A zero-terminated name against n counted characters (n > 0): the
// terminated one must hold exactly n nonzero characters of equal folds.
inline bool sameCounted(const BYTE* terminated, const BYTE* counted, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    BYTE x = terminated[i], y = counted[i];
    if (x == 0) return false;
    if (x != y && kFold[x] != kFold[y]) return false;
  }
  return terminated[n] == 0;
}

}  // namespace ql::utl::sym::detail
