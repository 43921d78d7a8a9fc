// Stored layout facts of the compiler's word tables, shared by the build-time
// generator and the library.
#pragma once

namespace ql::cmp {

// The hash-table size written in the second header word of a word table of
// n words: the smallest prime not below 3n/2 + 20 (233 for 142 words).
constexpr unsigned vocabTableSize(unsigned n) {
  unsigned v = n * 3 / 2 + 20;
  for (;; ++v) {
    bool prime = v > 1;
    for (unsigned d = 2; d * d <= v && prime; ++d)
      if (v % d == 0) prime = false;
    if (prime) return v;
  }
}

static_assert(vocabTableSize(142) == 233);

}  // namespace ql::cmp
