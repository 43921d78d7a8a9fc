// Symbol tables: building a table in a global block, and the lookups that
// work on built tables and on stored (resource) tables alike.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/kernel.h"
#include "ql30utl/sym.h"
#include "symtab_fold.h"
#include "symtab_index.h"

using ql::load16;
using ql::store16;

namespace {

constexpr size_t kEntry = 6;

inline const BYTE* bytes(const void* p) { return static_cast<const BYTE*>(p); }
inline size_t entryAt(WORD index) { return 2 + kEntry * index; }
inline WORD hashOf(const BYTE* t, WORD i) { return load16(t + entryAt(i)); }
inline WORD nameOffset(const BYTE* t, WORD i) { return load16(t + entryAt(i) + 2); }
inline WORD dataOf(const BYTE* t, WORD i) { return load16(t + entryAt(i) + 4); }
inline const char* nameOf(const BYTE* t, WORD i) {
  return reinterpret_cast<const char*>(t + nameOffset(t, i));
}
// Whether entry i holds name (len characters, or zero-terminated when len is
// 0), compared as SYMCOMPARE does but in line.
inline bool nameMatches(const BYTE* t, WORD i, const char* name, WORD len) {
  const BYTE* stored = t + nameOffset(t, i);
  const auto* n = reinterpret_cast<const BYTE*>(name);
  return len ? ql::utl::sym::detail::sameCounted(stored, n, len) : ql::utl::sym::detail::sameTerminated(stored, n);
}
inline DWORD found(WORD data) { return MAKELONG(data, ql::utl::sym::kFoundMark); }

// A locked built table; unlocks on every path out.
class Locked {
 public:
  explicit Locked(HGLOBAL h) : h_(h), p_(static_cast<BYTE*>(GlobalLock(h))) {}
  ~Locked() { release(); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  BYTE* get() const { return p_; }
  void release() {
    if (p_) GlobalUnlock(h_);
    p_ = nullptr;
  }
  bool relock() {
    p_ = static_cast<BYTE*>(GlobalLock(h_));
    return p_ != nullptr;
  }

 private:
  HGLOBAL h_;
  BYTE* p_;
};

// The first index in [lo, lo + len] whose hash is not below hash, given that
// entry lo + len (when it exists) is not below it. The halving takes the
// same number of steps for every hash and picks each half by arithmetic.
unsigned lowerBound(const BYTE* t, unsigned lo, unsigned len, WORD hash) {
  const BYTE* e = t + entryAt(0);
  unsigned base = lo;
  while (len > 1) {
    unsigned half = len / 2;
    base += half * static_cast<unsigned>(load16(e + kEntry * (base + half)) < hash);
    len -= half;
  }
  if (len == 0) return base;
  return base + static_cast<unsigned>(load16(e + kEntry * base) < hash);
}

// Entries a lookup walks from its first guess before it halves instead.
constexpr unsigned kWalk = 32;
// The walk goes this many entries a step while it can, then one at a time.
constexpr unsigned kStride = 4;

// The first index whose hash is not below hash (the entries ascend by
// hash), or count; count is at least 1. Names spread their hashes evenly
// over the 16-bit range, so the entry at count * hash / 65536 is most often
// a few entries from the answer: the lookup walks from there, and halves the
// rest of the table when the walk is long (a table of crowded hashes).
WORD firstHashAtOrAbove(const BYTE* t, WORD count, WORD hash) {
  unsigned guess = (static_cast<unsigned>(hash) * count) >> 16;  // below count
  if (hashOf(t, static_cast<WORD>(guess)) < hash) {
    unsigned i = guess + 1, limit = std::min<unsigned>(count, i + kWalk);
    while (i + kStride <= limit && hashOf(t, static_cast<WORD>(i + kStride - 1)) < hash) i += kStride;
    while (i < limit && hashOf(t, static_cast<WORD>(i)) < hash) ++i;
    if (i < limit || i == count) return static_cast<WORD>(i);
    return static_cast<WORD>(lowerBound(t, i, count - i, hash));
  }
  unsigned i = guess, limit = guess > kWalk ? guess - kWalk : 0;
  while (i >= limit + kStride && hashOf(t, static_cast<WORD>(i - kStride)) >= hash) i -= kStride;
  while (i > limit && hashOf(t, static_cast<WORD>(i - 1)) >= hash) --i;
  if (i > limit || i == 0) return static_cast<WORD>(i);
  return static_cast<WORD>(lowerBound(t, 0, i, hash));
}

// Index of the entry whose name matches, by a scan in entry order; -1 if none.
int scanFor(const BYTE* t, WORD len, const char* name) {
  WORD n = load16(t);
  for (WORD i = 0; i < n; ++i)
    if (nameMatches(t, i, name, len)) return i;
  return -1;
}

// ASCII letters only: agree when equal or when both are the same letter A-Z.
inline bool asciiAgree(BYTE a, BYTE b) {
  if (a == b) return true;
  BYTE la = (a >= 'A' && a <= 'Z') ? static_cast<BYTE>(a + 32) : a;
  BYTE lb = (b >= 'A' && b <= 'Z') ? static_cast<BYTE>(b + 32) : b;
  return la == lb && la >= 'a' && la <= 'z';
}

// Highest index whose data word equals data, or -1: the walk runs from the
// last entry to the first, as SYMENUM does, and stops at the first hit.
int indexOfData(const void* table, WORD data) {
  const BYTE* t = bytes(table);
  for (int i = static_cast<int>(load16(t)) - 1; i >= 0; --i)
    if (dataOf(t, static_cast<WORD>(i)) == data) return i;
  return -1;
}

}  // namespace


extern "C" {

HGLOBAL SYMCREATETABLE(void) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 4);
  if (!h) return 0;
  BYTE* t = static_cast<BYTE*>(GlobalLock(h));
  if (!t) {
    GlobalFree(h);
    return 0;
  }
  store16(t, 0);
  store16(t + 2, 4);
  GlobalUnlock(h);
  return h;
}

WORD SYMAPPENDTABLE(HGLOBAL table, WORD len, LPCSTR name, WORD data) {
  Locked lock(table);
  if (!lock.get()) return SYM_LOCKFAILED;
  const BYTE* t = lock.get();
  if (scanFor(t, len, name) >= 0) return SYM_DUPLICATE;
  size_t n = len ? len : std::strlen(name);
  if (n == 0) return SYM_EMPTYNAME;

  WORD count = load16(t);
  size_t oEnd = load16(t + entryAt(count));
  size_t newStart = 10 + kEntry * count;
  size_t e = std::max(oEnd, newStart);
  // Names that the grown entry area would overwrite move to the end of the pool.
  size_t r = 0;
  for (WORD i = 0; i < count; ++i)
    if (nameOffset(t, i) < newStart) r += std::strlen(nameOf(t, i)) + 1;
  if (e + r + n > SYM_MAXTABLE) return SYM_NOROOM;

  size_t need = e + r + n + 1;
  if (need > GlobalSize(table)) {
    lock.release();
    if (!GlobalReAlloc(table, static_cast<DWORD>(need), GMEM_MOVEABLE | GMEM_ZEROINIT)) {
      return SYM_NOROOM;
    }
    if (!lock.relock()) return SYM_LOCKFAILED;
  }
  BYTE* w = lock.get();
  size_t end = e;
  for (WORD i = 0; i < count; ++i) {
    size_t at = nameOffset(w, i);
    if (at >= newStart) continue;
    size_t l = std::strlen(reinterpret_cast<const char*>(w + at)) + 1;
    std::memmove(w + end, w + at, l);
    store16(w + entryAt(i) + 2, static_cast<WORD>(end));
    end += l;
  }
  BYTE* entry = w + entryAt(count);
  store16(entry, SYMHASH(static_cast<WORD>(n), name));
  store16(entry + 2, static_cast<WORD>(end));
  store16(entry + 4, data);
  std::memcpy(w + end, name, n);
  w[end + n] = 0;
  ++count;
  store16(w, count);
  store16(w + entryAt(count), static_cast<WORD>(end + n + 1));
  return SYM_ADDED;
}

BOOL SYMREMOVETABLE(HGLOBAL table, WORD len, LPCSTR name) {
  Locked lock(table);
  BYTE* t = lock.get();
  if (!t) return FALSE;
  int at = scanFor(t, len, name);
  if (at < 0) return FALSE;
  WORD count = load16(t);
  WORD oldEnd = load16(t + entryAt(count));
  std::memmove(t + entryAt(static_cast<WORD>(at)), t + entryAt(static_cast<WORD>(at + 1)),
               kEntry * (count - at - 1));
  --count;
  store16(t, count);
  size_t poolStart = 4 + kEntry * count;
  if (count == 0) {
    store16(t + entryAt(0), static_cast<WORD>(poolStart));
    return TRUE;
  }
  // Compact the pool: the names, last entry first, go through a temporary
  // block and back from the pool start in that order.
  size_t total = 0;
  for (WORD i = 0; i < count; ++i) total += std::strlen(nameOf(t, i)) + 1;
  HGLOBAL tmp = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(total));
  BYTE* s = tmp ? static_cast<BYTE*>(GlobalLock(tmp)) : nullptr;
  if (!s) {
    if (tmp) GlobalFree(tmp);
    store16(t + entryAt(count), oldEnd);  // the names stay where they are
    return TRUE;
  }
  size_t k = 0;
  for (int i = count - 1; i >= 0; --i) {
    const char* nm = nameOf(t, static_cast<WORD>(i));
    size_t l = std::strlen(nm) + 1;
    std::memcpy(s + k, nm, l);
    k += l;
  }
  size_t pos = poolStart;
  k = 0;
  for (int i = count - 1; i >= 0; --i) {
    size_t l = std::strlen(reinterpret_cast<const char*>(s + k)) + 1;
    std::memcpy(t + pos, s + k, l);
    store16(t + entryAt(static_cast<WORD>(i)) + 2, static_cast<WORD>(pos));
    pos += l;
    k += l;
  }
  store16(t + entryAt(count), static_cast<WORD>(pos));
  GlobalUnlock(tmp);
  GlobalFree(tmp);
  return TRUE;
}

WORD SYMFINISHTABLE(HGLOBAL table) {
  Locked lock(table);
  BYTE* t = lock.get();
  if (!t) return 0;
  WORD count = load16(t);
  if (count >= 2) {
    // Ascending by the unsigned hash word; equal hashes keep no particular order.
    std::vector<std::array<BYTE, kEntry>> entries(count);
    for (WORD i = 0; i < count; ++i) std::memcpy(entries[i].data(), t + entryAt(i), kEntry);
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return load16(a.data()) < load16(b.data()); });
    for (WORD i = 0; i < count; ++i) std::memcpy(t + entryAt(i), entries[i].data(), kEntry);
  }
  return load16(t + entryAt(count));
}

}  // extern "C"

namespace {

// The lookup behind SYMLOOKUPINDEX and SYMLOOKUPDATA, in line in both.
[[gnu::always_inline]] inline int lookupIndex(const BYTE* t, WORD hash, WORD len, const char* name) {
  WORD count = load16(t);
  if (count == 0) return -1;
  // Most hashes are held by one entry or none: find the first entry at or
  // above the hash, starting where it most likely lies, and settle those at
  // once. Equal hashes (anagrams share one) take the probing walk below,
  // whose order decides which of two equal names a stored table answers with.
  // A vocabulary table has a side index that names the first entry of each
  // hash it holds; any other table is searched.
  WORD first;
  if (const ql::utl::sym::detail::HashIndex* index = ql::utl::sym::detail::indexOf(t)) {
    int at = index->firstOf(hash);
    if (at < 0) return -1;
    first = static_cast<WORD>(at);
  } else {
    first = firstHashAtOrAbove(t, count, hash);
    if (first == count || hashOf(t, first) != hash) return -1;
  }
  if (first + 1 == count || hashOf(t, static_cast<WORD>(first + 1)) != hash)
    return nameMatches(t, first, name, len) ? static_cast<SHORT>(first) : -1;
  unsigned lo = 0, hi = count;
  for (;;) {
    unsigned p = (lo + hi - 1) / 2;
    WORD h = hashOf(t, static_cast<WORD>(p));
    if (h == hash) {
      // Entries of equal hash: p and below first, then above.
      for (int i = static_cast<int>(p); i >= 0 && hashOf(t, static_cast<WORD>(i)) == hash; --i)
        if (nameMatches(t, static_cast<WORD>(i), name, len)) return static_cast<SHORT>(i);
      for (unsigned i = p + 1; i < count && hashOf(t, static_cast<WORD>(i)) == hash; ++i)
        if (nameMatches(t, static_cast<WORD>(i), name, len)) return static_cast<SHORT>(i);
      return -1;
    }
    if (h < hash) {
      if (hi == p + 1) return -1;
      lo = p + 1;
    } else {
      if (lo == p) return -1;
      hi = p;
    }
  }
}

}  // namespace

extern "C" {

SHORT SYMLOOKUPINDEX(const void* table, WORD hash, WORD len, LPCSTR name) {
  return static_cast<SHORT>(lookupIndex(bytes(table), hash, len, name));
}

DWORD SYMLOOKUPDATA(const void* table, WORD hash, WORD len, LPCSTR name) {
  int i = lookupIndex(bytes(table), hash, len, name);
  return i < 0 ? 0 : found(dataOf(bytes(table), static_cast<WORD>(i)));
}

SHORT SYMLOOKUPPREFIX(const void* table, LPCSTR text) {
  const BYTE* t = bytes(table);
  const auto* s = reinterpret_cast<const BYTE*>(text);
  int best = -1;
  size_t bestLen = 0;
  for (int i = static_cast<int>(load16(t)) - 1; i >= 0; --i) {
    const auto* nm = reinterpret_cast<const BYTE*>(nameOf(t, static_cast<WORD>(i)));
    size_t k = 0;
    while (nm[k] != 0 && s[k] != 0 && asciiAgree(nm[k], s[k])) ++k;
    if (nm[k] != 0) continue;  // the text ended first or the two differ
    if (best < 0 || k > bestLen) {
      best = i;
      bestLen = k;
    }
  }
  return static_cast<SHORT>(best);
}

LPCSTR SYMGETNAME(const void* table, WORD index) {
  const BYTE* t = bytes(table);
  return index < load16(t) ? nameOf(t, index) : nullptr;
}

DWORD SYMGETDATA(const void* table, WORD index) {
  const BYTE* t = bytes(table);
  return index < load16(t) ? found(dataOf(t, index)) : 0;
}

BOOL SYMSETDATA(void* table, WORD index, WORD data) {
  BYTE* t = static_cast<BYTE*>(table);
  if (index >= load16(t)) return FALSE;
  store16(t + entryAt(index) + 4, data);
  return TRUE;
}

DWORD SYMENUM(const void* table, SYMENUMPROC proc, DWORD user) {
  const BYTE* t = bytes(table);
  for (int i = static_cast<int>(load16(t)) - 1; i >= 0; --i) {
    WORD w = static_cast<WORD>(i);
    DWORD r = proc(table, user, w, nameOf(t, w), found(dataOf(t, w)));
    if (r) return r;
  }
  return 0;
}

BOOL SYMGETINDEX(const void* table, WORD data, WORD* index) {
  int i = indexOfData(table, data);
  if (i < 0) return FALSE;
  *index = static_cast<WORD>(i);
  return TRUE;
}

}  // extern "C"
