// Arena searches with a hint (rover and largest-free bound), and the place of
// split remnants on the free list.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <stdexcept>
#include <vector>

#include "memory/arena.h"

using namespace ql::mem;

namespace {

struct AssertionFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};
void throwingHook(const char* expr, const char*, int) { throw AssertionFailure(expr); }

constexpr WORD kArena = 22;
constexpr size_t kBlock = 4096;

class ArenaHintTest : public ::testing::Test {
 protected:
  std::vector<BYTE> buf = std::vector<BYTE>(kBlock, 0xEE);
  BYTE* s = buf.data();
  ArenaHint hint;
  AssertHook oldHook = nullptr;

  void SetUp() override {
    oldHook = setAssertHook(throwingHook);
    init(static_cast<WORD>(kBlock - kArena));
  }
  void TearDown() override { setAssertHook(oldHook); }
  void init(WORD length) {
    ARENAINIT(s, kArena, length);
    arenaHintReset(hint, kArena);
  }
  std::vector<WORD> freeList() const {
    std::vector<WORD> out;
    for (WORD p = rd16(s, kArena + ARENA_FREE_AT); p && out.size() < 2000; p = rd16(s, p + 2)) out.push_back(p);
    return out;
  }
  // The free list names exactly the free pieces below the used mark, with
  // back links that match; the busy count matches the busy pieces.
  void expectConsistent() const {
    std::set<WORD> freePieces;
    WORD busyPieces = 0;
    ARENAVISIT(s, kArena, [&](WORD p, WORD w) {
      if (TSTBUSY(w)) ++busyPieces; else freePieces.insert(p);
      return true;
    });
    EXPECT_EQ(busyPieces, rd16(s, kArena + ARENA_BUSY_AT));
    std::vector<WORD> list = freeList();
    EXPECT_EQ(std::set<WORD>(list.begin(), list.end()), freePieces);
    EXPECT_EQ(list.size(), freePieces.size()) << "a piece appears twice";
    WORD prev = 0;
    for (WORD p : list) {
      EXPECT_EQ(rd16(s, p + 4), prev) << "back link of " << p;
      prev = p;
    }
  }
};

TEST_F(ArenaHintTest, RemnantOfASplitKeepsItsPlaceAfterASweep) {
  WORD p[6];
  for (WORD& x : p) x = ARENAALLOC(s, kArena, 20, &hint);
  init(static_cast<WORD>(rd16(s, kArena + ARENA_USED_AT) - kArena));  // the end at the used mark
  for (WORD& x : p) x = ARENAALLOC(s, kArena, 20, &hint);
  // Keep 2 and 5: runs 0-1 and 3-4, each of two 22-byte pieces.
  ARENASWEEP(s, kArena, [&](BYTE*, WORD d) { return d == p[2] || d == p[5]; }, &hint);
  EXPECT_EQ(hint.largest, 44);
  EXPECT_EQ(ARENAALLOC(s, kArena, 10, &hint), p[0]);
  std::vector<WORD> expected{static_cast<WORD>(p[0] - 2 + 12), static_cast<WORD>(p[3] - 2)};
  EXPECT_EQ(freeList(), expected) << "the list stays in address order";
  expectConsistent();
  // The rover stays on the remnant: the next piece comes from behind the first.
  EXPECT_EQ(ARENAALLOC(s, kArena, 10, &hint), p[0] + 12);
  // 36 bytes no longer fit the first run (20 left): the search goes on to the second.
  EXPECT_EQ(ARENAALLOC(s, kArena, 34, &hint), p[3]);
  expectConsistent();
}

TEST_F(ArenaHintTest, BoundFailsAtOnceAndAFreeLiftsIt) {
  init(10 + 8 * 12);  // eight 12-byte pieces fill the arena
  WORD p[8];
  for (WORD& x : p) x = ARENAALLOC(s, kArena, 10, &hint);
  ARENAFREE(s, kArena, p[1], &hint);
  ARENAFREE(s, kArena, p[5], &hint);
  EXPECT_EQ(ARENAALLOC(s, kArena, 20, &hint), 0);
  EXPECT_EQ(hint.largest, 12) << "the bound is the largest free piece seen";
  // Freeing 3 then 4: 4 merges with 5 behind it (24 bytes), but 3 stays a
  // separate 12-byte piece in front of them. Only the search merges all
  // three, so no bound kept from the frees may refuse a 36-byte piece.
  ARENAFREE(s, kArena, p[3], &hint);
  ARENAFREE(s, kArena, p[4], &hint);
  EXPECT_EQ(hint.largest, ArenaHint::kUnknown);
  EXPECT_EQ(ARENAALLOC(s, kArena, 34, &hint), p[3]);
  expectConsistent();
}

// Hinted and plain searches agree on whether a request can be served, over a
// long random run of allocations and frees; the arena stays consistent.
TEST_F(ArenaHintTest, HintedSearchServesWhateverFirstFitServes) {
  init(2000);
  std::vector<WORD> live;
  uint32_t x = 7;
  auto next = [&] { return x = x * 1103515245u + 12345u, x >> 16; };
  int served = 0, refused = 0;
  for (int step = 0; step < 6000; ++step) {
    if (!live.empty() && next() % 3 == 0) {
      size_t i = next() % live.size();
      ARENAFREE(s, kArena, live[i], &hint);
      live[i] = live.back();
      live.pop_back();
      continue;
    }
    if (step % 500 == 499) {  // a sweep now and then keeps every other piece
      std::set<WORD> keep;
      std::vector<WORD> kept;
      for (size_t i = 0; i < live.size(); i += 2) keep.insert(live[i]), kept.push_back(live[i]);
      ARENASWEEP(s, kArena, [&](BYTE*, WORD d) { return keep.count(d) != 0; }, &hint);
      live = kept;
    }
    WORD size = static_cast<WORD>(1 + next() % 60);
    std::vector<BYTE> copy = buf;
    WORD plain = ARENAALLOC(copy.data(), kArena, size);
    WORD got = ARENAALLOC(s, kArena, size, &hint);
    ASSERT_EQ(got != 0, plain != 0) << "step " << step << " size " << size;
    if (got) {
      ++served;
      ASSERT_GE(pieceSize(rd16(s, got - 2)), ARENAROUNDSIZE(size));
      for (WORD other : live) ASSERT_NE(other, got);
      live.push_back(got);
    } else {
      ++refused;
    }
    if (step % 97 == 0) expectConsistent();
  }
  expectConsistent();
  EXPECT_GT(served, 1000);
  EXPECT_GT(refused, 100) << "the run reaches a full arena";
}

}  // namespace
