// QUICKSORT and SORTSTRINGPTRLIST.
//
// QUICKSORT keeps its pivot and its stack of (low, high) index pairs in the
// caller's scratch area: the first e bytes (the element size rounded up to
// even) hold the pivot, the rest is the stack, 4 bytes a pair. A scratch area
// too small for a pivot and one pair sorts by neighbour exchange instead, and
// a full stack sorts the smaller part of a partition at once by exchange.
#include "ql30utl/sort.h"

#include <algorithm>
#include <cstring>

#include "platform/kernel.h"

namespace {

class Sorter {
 public:
  explicit Sorter(const SORTPARAMS& p)
      : cmp_(p.lpfnCompare), base_(static_cast<uint8_t*>(p.lpBase)), size_(p.cbElement) {}

  uint8_t* at(UINT i) const { return base_ + static_cast<size_t>(i) * size_; }

  // Positive when a belongs after b.
  int compare(const uint8_t* a, const uint8_t* b) const {
    if (cmp_) return cmp_(a, b);
    unsigned ka = key(a), kb = key(b);
    return ka < kb ? -1 : ka > kb ? 1 : 0;
  }

  void exchange(UINT i, UINT j) const { std::swap_ranges(at(i), at(i) + size_, at(j)); }
  void move(UINT from, UINT to) const { std::memcpy(at(to), at(from), size_); }

  // Neighbour exchange over [a, b] until a pass changes nothing. Each pass
  // leaves its last element in place, so the next pass can stop one earlier.
  void exchangeSort(UINT a, UINT b) const {
    for (UINT end = b; end > a;) {
      bool exchanged = false;
      UINT last = a;
      for (UINT i = a; i < end; ++i) {
        if (compare(at(i), at(i + 1)) >= 1) {
          exchange(i, i + 1);
          exchanged = true;
          last = i;
        }
      }
      if (!exchanged) break;
      end = last;
    }
  }

 private:
  // The key is the unsigned little-endian word at the start of the element;
  // an element of one byte has that byte as its key (reading a word would
  // take a byte of the next element, or past the array for the last one).
  unsigned key(const uint8_t* e) const { return size_ >= 2 ? ql::load16(e) : e[0]; }

  SORTCOMPAREPROC cmp_;
  uint8_t* base_;
  size_t size_;
};

// The index stack in the scratch area, as 16-bit words.
class PairStack {
 public:
  PairStack(uint8_t* area, UINT pairs) : area_(area), capacity_(pairs) {}
  bool empty() const { return depth_ == 0; }
  bool full() const { return depth_ == capacity_; }
  void push(UINT lo, UINT hi) {
    ql::store16(area_ + depth_ * 4u, lo);
    ql::store16(area_ + depth_ * 4u + 2, hi);
    ++depth_;
  }
  void pop(UINT& lo, UINT& hi) {
    --depth_;
    lo = ql::load16(area_ + depth_ * 4u);
    hi = ql::load16(area_ + depth_ * 4u + 2);
  }

 private:
  uint8_t* area_;
  UINT capacity_;
  UINT depth_ = 0;
};

}  // namespace

extern "C" {

void QUICKSORT(const SORTPARAMS* params) {
  if (!params || params->nElements < 2 || params->cbElement == 0 || !params->lpBase) return;
  const Sorter s(*params);
  const UINT n = params->nElements;
  const size_t e = (static_cast<size_t>(params->cbElement) + 1u) & ~size_t{1};
  const size_t scratch = params->lpScratch ? params->cbScratch : 0;
  if (scratch < e + 4) {
    s.exchangeSort(0, n - 1);
    return;
  }
  uint8_t* pivot = static_cast<uint8_t*>(params->lpScratch);
  PairStack stack(pivot + e, static_cast<UINT>((scratch - e) / 4));
  stack.push(0, static_cast<UINT>(n - 1));

  while (!stack.empty()) {
    UINT low, high;
    stack.pop(low, high);
    if (high == low + 1) {
      if (s.compare(s.at(low), s.at(high)) >= 1) s.exchange(low, high);
      continue;
    }

    // Median of three; the median goes to the pivot and leaves a hole.
    UINT a = low, b = high, m = low + (high - low) / 2;
    bool abm = s.compare(s.at(a), s.at(m)) >= 1;  // a after m
    bool mbb = s.compare(s.at(m), s.at(b)) >= 1;  // m after b
    bool abb = s.compare(s.at(a), s.at(b)) >= 1;  // a after b
    UINT med;
    if (abm == mbb) med = m;                      // a <= m <= b or b <= m <= a
    else if (abm) med = abb ? b : a;              // m < a: median of a and b
    else med = abb ? a : b;                       // a <= m, m > b
    std::memcpy(pivot, s.at(med), params->cbElement);
    bool holeAtLow = true;
    if (med == m) s.move(a, m);
    else if (med == b) holeAtLow = false;

    // Partition by moving elements into the hole.
    while (a < b) {
      if (holeAtLow) {
        while (a < b && s.compare(s.at(b), pivot) >= 0) --b;
        if (a < b) {
          s.move(b, a);
          ++a;
          holeAtLow = false;
        }
      } else {
        while (a < b && s.compare(s.at(a), pivot) < 1) ++a;
        if (a < b) {
          s.move(a, b);
          --b;
          holeAtLow = true;
        }
      }
    }
    std::memcpy(s.at(a), pivot, params->cbElement);

    // Parts of two or more elements go on the stack, the larger first so that
    // the smaller is taken next; without room, the smaller is sorted now.
    bool leftPart = a >= low + 2;
    bool rightPart = high >= a + 2;
    UINT leftSize = leftPart ? a - low : 0, rightSize = rightPart ? high - a : 0;
    auto pushOrSort = [&](UINT lo, UINT hi) {
      if (!stack.full()) stack.push(lo, hi);
      else s.exchangeSort(lo, hi);
    };
    if (leftPart && rightPart) {
      bool leftLarger = leftSize >= rightSize;
      UINT bigLo = leftLarger ? low : a + 1, bigHi = leftLarger ? a - 1 : high;
      UINT smallLo = leftLarger ? a + 1 : low, smallHi = leftLarger ? high : a - 1;
      pushOrSort(bigLo, bigHi);
      pushOrSort(smallLo, smallHi);
    } else if (leftPart) {
      pushOrSort(low, a - 1);
    } else if (rightPart) {
      pushOrSort(a + 1, high);
    }
  }
}

void SORTSTRINGPTRLIST(LPCSTR* list, UINT count) {
  if (!list || count == 0) return;
  size_t h = 1;
  while (3 * h + 1 <= count) h = 3 * h + 1;
  h = 3 * h + 1;  // one step beyond; the first pass divides it back
  do {
    h /= 3;
    for (size_t i = h; i < count; ++i) {
      LPCSTR t = list[i];
      size_t j = i;
      while (j >= h && lstrcmpi(list[j - h], t) > 0) {
        list[j] = list[j - h];
        j -= h;
      }
      list[j] = t;
    }
  } while (h > 1);
}

}  // extern "C"
