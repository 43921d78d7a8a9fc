// Stored script text, packed. The stream is groups of one flag byte and up
// to eight items, flag bit i (from the lowest) telling item i: 0 a literal
// byte, 1 a copy of two bytes, little-endian: the low 12 bits are the
// distance back minus 1 (1 to 4,096), the high 4 bits the length minus 3 (3
// to 18). Distances count back from the current end of the dictionary
// followed by the text made so far, so the first copies may come from the
// dictionary (resource 115 of the library: the words scripts use most). The
// dictionary is part of the format: changing it needs a new format word.
#include "textpack.h"

#include "ql30cmp/vocabulary.h"

#include <algorithm>
#include <array>

namespace ql::cmp {

namespace {

constexpr size_t kWindow = 4096, kMinMatch = 3, kMaxMatch = 18, kMaxChain = 64;
constexpr size_t kHashSize = 1 << 12;


unsigned hash3(const BYTE* p) { return ((p[0] << 8) ^ (p[1] << 4) ^ p[2]) & (kHashSize - 1); }

}  // namespace

std::vector<BYTE> lzPack(std::string_view text) {
  const std::string& dictionary = packDictionary();
  if (dictionary.empty()) return {};  // no dictionary: stored as it is
  std::string all(dictionary);
  const size_t base = all.size();
  all.append(text);
  const BYTE* b = reinterpret_cast<const BYTE*>(all.data());
  std::vector<int> head(kHashSize, -1), prev(all.size(), -1);
  auto insert = [&](size_t i) {
    if (i + kMinMatch > all.size()) return;
    unsigned h = hash3(b + i);
    prev[i] = head[h];
    head[h] = static_cast<int>(i);
  };
  for (size_t i = 0; i < base; ++i) insert(i);
  std::vector<BYTE> out;
  size_t flagAt = 0;
  int items = 8;
  auto item = [&](bool copy) {
    if (items == 8) {
      flagAt = out.size();
      out.push_back(0);
      items = 0;
    }
    if (copy) out[flagAt] = static_cast<BYTE>(out[flagAt] | (1 << items));
    ++items;
  };
  size_t i = base;
  while (i < all.size()) {
    size_t bestLen = 0, bestDist = 0;
    if (i + kMinMatch <= all.size()) {
      size_t limit = std::min(kMaxMatch, all.size() - i);
      int c = head[hash3(b + i)];
      for (size_t n = 0; c >= 0 && n < kMaxChain; ++n, c = prev[static_cast<size_t>(c)]) {
        size_t dist = i - static_cast<size_t>(c);
        if (dist > kWindow) break;
        size_t len = 0;
        while (len < limit && b[static_cast<size_t>(c) + len] == b[i + len]) ++len;
        if (len > bestLen) {
          bestLen = len;
          bestDist = dist;
          if (len == limit) break;
        }
      }
    }
    if (bestLen >= kMinMatch) {
      item(true);
      WORD w = static_cast<WORD>((bestDist - 1) | ((bestLen - kMinMatch) << 12));
      out.push_back(static_cast<BYTE>(w));
      out.push_back(static_cast<BYTE>(w >> 8));
      for (size_t k = 0; k < bestLen; ++k) insert(i + k);
      i += bestLen;
    } else {
      item(false);
      out.push_back(b[i]);
      insert(i);
      ++i;
    }
  }
  return out;
}

bool lzExpand(const BYTE* data, size_t size, size_t length, std::string& out) {
  const std::string& dictionary = packDictionary();
  if (dictionary.empty()) return false;
  std::string all(dictionary);
  const size_t base = all.size();
  all.reserve(base + length);
  size_t at = 0;
  while (all.size() - base < length) {
    if (at >= size) return false;
    BYTE flags = data[at++];
    for (int k = 0; k < 8 && all.size() - base < length; ++k) {
      if (flags & (1 << k)) {
        if (at + 2 > size) return false;
        WORD w = static_cast<WORD>(data[at] | (data[at + 1] << 8));
        at += 2;
        size_t dist = (w & 0x0FFF) + 1, len = (w >> 12) + kMinMatch;
        if (dist > all.size() || all.size() - base + len > length) return false;
        size_t from = all.size() - dist;
        for (size_t n = 0; n < len; ++n) all.push_back(all[from + n]);
      } else {
        if (at >= size) return false;
        all.push_back(static_cast<char>(data[at++]));
      }
    }
  }
  if (at != size) return false;
  out.assign(all, base, std::string::npos);
  return true;
}

}  // namespace ql::cmp
