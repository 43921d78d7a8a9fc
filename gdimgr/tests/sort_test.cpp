#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ql30utl/sort.h"

namespace {

// A scratch area with guard bytes after it: the sort must stay inside.
struct Scratch {
  explicit Scratch(size_t n) : bytes(n + kGuard, 0xA5), size(n) {}
  bool guardIntact() const {
    return std::all_of(bytes.begin() + static_cast<long>(size), bytes.end(), [](uint8_t b) { return b == 0xA5; });
  }
  static constexpr size_t kGuard = 64;
  std::vector<uint8_t> bytes;
  size_t size;
};

void sortWords(std::vector<uint16_t>& w, size_t scratch) {
  Scratch s(scratch);
  SORTPARAMS p{nullptr, static_cast<UINT>(w.size()), 2, w.data(), static_cast<UINT>(scratch), s.bytes.data()};
  QUICKSORT(&p);
  EXPECT_TRUE(s.guardIntact());
}

TEST(QuickSort, KeyOrderAcrossScratchSizes) {
  // 2-byte elements: pivot 2 bytes; 5 bytes is one short of a pivot and a pair.
  for (size_t scratch : {0u, 3u, 5u, 6u, 10u, 70u, 1024u}) {
    std::vector<uint16_t> w{5, 3, 9, 3, 1};
    sortWords(w, scratch);
    EXPECT_EQ(w, (std::vector<uint16_t>{1, 3, 3, 5, 9})) << "scratch " << scratch;
  }
}

TEST(QuickSort, FewerThanTwoElementsAreUntouched) {
  uint16_t one[2] = {7, 1};
  Scratch s(70);
  SORTPARAMS p{nullptr, 1, 2, one, 70, s.bytes.data()};
  QUICKSORT(&p);
  EXPECT_EQ(one[0], 7);
  EXPECT_EQ(one[1], 1);
  p.nElements = 0;
  QUICKSORT(&p);
  EXPECT_EQ(one[0], 7);
  EXPECT_TRUE(std::all_of(s.bytes.begin(), s.bytes.end(), [](uint8_t b) { return b == 0xA5; }));
}

// Random inputs of many sizes against std::stable_sort's order of keys, with
// stacks deep enough, too shallow (the smaller part is exchange-sorted) and
// absent (exchange sort throughout). Keys are unsigned: 0x8000 sorts last.
TEST(QuickSort, MatchesReferenceOnRandomInput) {
  std::mt19937 rng(1234);
  for (size_t n : {2u, 3u, 4u, 7u, 16u, 100u, 1000u, 5000u}) {
    for (size_t scratch : {5u, 6u, 10u, 14u, 70u, 400u}) {
      for (int range : {4, 65536}) {
        std::vector<uint16_t> w(n);
        for (auto& x : w) x = static_cast<uint16_t>(rng() % static_cast<unsigned>(range));
        if (range == 65536) w[0] = 0x8000;
        std::vector<uint16_t> ref = w;
        std::sort(ref.begin(), ref.end());
        sortWords(w, scratch);
        ASSERT_EQ(w, ref) << "n " << n << " scratch " << scratch << " range " << range;
      }
    }
  }
  // Already sorted and reversed inputs.
  std::vector<uint16_t> up(3000), down(3000);
  for (size_t i = 0; i < up.size(); ++i) {
    up[i] = static_cast<uint16_t>(i);
    down[i] = static_cast<uint16_t>(3000 - i);
  }
  std::vector<uint16_t> upRef = up, downRef = down;
  std::sort(downRef.begin(), downRef.end());
  sortWords(up, 70);
  sortWords(down, 70);
  EXPECT_EQ(up, upRef);
  EXPECT_EQ(down, downRef);
}

// Elements larger than their key: the payload travels with the key.
struct Rec {
  uint8_t key[2];  // little-endian key word
  char tag[3];     // 5-byte element: the pivot takes 6 bytes of scratch
};
static_assert(sizeof(Rec) == 5);

TEST(QuickSort, FiveByteElementsCarryTheirPayload) {
  std::vector<Rec> recs;
  const uint16_t keys[] = {300, 2, 0xFFFF, 44, 300, 7, 1, 256};
  for (size_t i = 0; i < std::size(keys); ++i) {
    Rec r{{static_cast<uint8_t>(keys[i]), static_cast<uint8_t>(keys[i] >> 8)},
          {static_cast<char>('a' + i), static_cast<char>('A' + i), static_cast<char>('0' + i)}};
    recs.push_back(r);
  }
  auto check = [&](std::vector<Rec> v, size_t scratch) {
    Scratch s(scratch);
    SORTPARAMS p{nullptr, static_cast<UINT>(v.size()), 5, v.data(), static_cast<UINT>(scratch), s.bytes.data()};
    QUICKSORT(&p);
    EXPECT_TRUE(s.guardIntact()) << "scratch " << scratch;
    for (size_t i = 0; i + 1 < v.size(); ++i) {
      unsigned a = v[i].key[0] | (v[i].key[1] << 8), b = v[i + 1].key[0] | (v[i + 1].key[1] << 8);
      EXPECT_LE(a, b) << "scratch " << scratch;
    }
    for (const Rec& r : v) {
      size_t i = static_cast<size_t>(r.tag[0] - 'a');
      ASSERT_LT(i, std::size(keys));
      EXPECT_EQ(r.key[0] | (r.key[1] << 8), keys[i]);
      EXPECT_EQ(r.tag[1], 'A' + static_cast<int>(i));
      EXPECT_EQ(r.tag[2], '0' + static_cast<int>(i));
    }
  };
  check(recs, 2);   // smaller than one element: exchange sort, no temporary
  check(recs, 8);   // cbElement + 3: still exchange sort
  check(recs, 10);  // pivot of 6 and one pair
  check(recs, 70);
}

// Callback order: descending by a 32-bit value held after a 2-byte prefix,
// so the built-in key order would give a different result.
SHORT descendingByValue(const void* a, const void* b) {
  uint32_t x, y;
  std::memcpy(&x, static_cast<const uint8_t*>(a) + 2, 4);
  std::memcpy(&y, static_cast<const uint8_t*>(b) + 2, 4);
  return x < y ? 1 : x > y ? -1 : 0;
}

TEST(QuickSort, CompareRoutineOrder) {
  std::mt19937 rng(99);
  for (size_t scratch : {0u, 9u, 10u, 14u, 70u}) {
    std::vector<uint8_t> buf(600 * 6);
    std::vector<uint32_t> values(600);
    for (size_t i = 0; i < values.size(); ++i) {
      values[i] = rng() % 500;
      buf[i * 6] = static_cast<uint8_t>(i);  // prefix unrelated to the order
      buf[i * 6 + 1] = static_cast<uint8_t>(rng());
      std::memcpy(&buf[i * 6 + 2], &values[i], 4);
    }
    Scratch s(scratch);
    SORTPARAMS p{descendingByValue, 600, 6, buf.data(), static_cast<UINT>(scratch), s.bytes.data()};
    QUICKSORT(&p);
    EXPECT_TRUE(s.guardIntact());
    std::vector<uint32_t> got(600);
    for (size_t i = 0; i < got.size(); ++i) std::memcpy(&got[i], &buf[i * 6 + 2], 4);
    std::sort(values.begin(), values.end(), std::greater<>());
    EXPECT_EQ(got, values) << "scratch " << scratch;
  }
}

// One-byte elements are ordered by their byte; the key never reaches past
// the element into its neighbour or past the array.
TEST(QuickSort, OneByteElements) {
  std::vector<uint8_t> v{9, 200, 3, 3, 0, 255, 17};
  Scratch s(70);
  SORTPARAMS p{nullptr, static_cast<UINT>(v.size()), 1, v.data(), 70, s.bytes.data()};
  QUICKSORT(&p);
  EXPECT_EQ(v, (std::vector<uint8_t>{0, 3, 3, 9, 17, 200, 255}));
}

// The exchange sort, the only path of a small scratch area, keeps equal
// elements in their order.
TEST(QuickSort, ExchangeSortKeepsEqualElementsInOrder) {
  std::vector<Rec> v;
  const uint16_t keys[] = {5, 1, 5, 1, 5};
  for (size_t i = 0; i < std::size(keys); ++i)
    v.push_back(Rec{{static_cast<uint8_t>(keys[i]), 0}, {static_cast<char>('a' + i), 0, 0}});
  SORTPARAMS p{nullptr, 5, 5, v.data(), 0, nullptr};
  QUICKSORT(&p);
  std::string tags;
  for (const Rec& r : v) tags += r.tag[0];
  EXPECT_EQ(tags, "bdace");
}

TEST(SortStringPtrList, CaseInsensitiveAscending) {
  LPCSTR list[] = {"beta", "Alpha", "gamma"};
  SORTSTRINGPTRLIST(list, 3);
  EXPECT_STREQ(list[0], "Alpha");
  EXPECT_STREQ(list[1], "beta");
  EXPECT_STREQ(list[2], "gamma");
}

TEST(SortStringPtrList, LongListsUseEveryGap) {
  std::mt19937 rng(7);
  for (size_t n : {1u, 2u, 4u, 5u, 13u, 14u, 40u, 41u, 500u}) {
    std::vector<std::string> words(n);
    for (auto& w : words) {
      w.clear();
      for (int k = 0; k < 3; ++k) {
        char c = static_cast<char>('a' + rng() % 4);
        w += (rng() & 1) ? static_cast<char>(c - 32) : c;
      }
    }
    std::vector<LPCSTR> ptrs;
    for (auto& w : words) ptrs.push_back(w.c_str());
    SORTSTRINGPTRLIST(ptrs.data(), static_cast<UINT>(n));
    for (size_t i = 0; i + 1 < n; ++i) EXPECT_LE(strcasecmp(ptrs[i], ptrs[i + 1]), 0) << n;
    std::vector<LPCSTR> orig;
    for (auto& w : words) orig.push_back(w.c_str());
    std::sort(orig.begin(), orig.end());
    std::vector<LPCSTR> sorted = ptrs;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, orig);  // a permutation of the same pointers
  }
  SORTSTRINGPTRLIST(nullptr, 0);  // empty list: nothing touched, no fault
}

}  // namespace
