// The index of block starts kept beside an arena: after any mix of arena
// routines it gives the same answer as walking the blocks, it refuses offsets
// that are not object starts, and it follows memory changed behind its back.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "store/arena.h"

namespace {

namespace arena = ql::store::arena;

constexpr WORD kStartBytes = 512;
constexpr size_t kMemBytes = 65536;

// Every offset of the arena and a little past it, asked both ways.
void expectSameAsWalk(const std::vector<uint8_t>& mem, arena::BlockIndex& idx, const char* when) {
  const uint8_t* m = mem.data();
  const DWORD stop = arena::end(m) + 8u;
  for (DWORD off = 0; off < stop; ++off) {
    const WORD o = static_cast<WORD>(off);
    ASSERT_EQ(arena::blockOfObject(m, o, idx), arena::blockOfObject(m, o)) << when << ", offset " << off;
  }
}

TEST(ArenaIndex, FollowsEveryRoutineLikeTheWalk) {
  std::vector<uint8_t> mem(kMemBytes, 0);
  uint8_t* m = mem.data();
  arena::init(m, kStartBytes);
  arena::BlockIndex idx;
  std::mt19937 rng(7);
  std::vector<WORD> live;
  for (int step = 0; step < 600; ++step) {
    const unsigned pick = rng() % 9;
    const DWORD n = 2 + rng() % 60;
    if (pick < 4) {
      WORD blk = arena::alloc(m, n, &idx);
      if (!blk && arena::size(m) + arena::need(n) < 60000) {
        arena::grow(m, static_cast<WORD>(arena::need(n)), &idx);
        blk = arena::alloc(m, n, &idx);
        ASSERT_NE(blk, 0) << "room made by growing";
      }
      if (blk) {
        // Objects hold anything, block-word look-alikes included.
        std::memset(m + blk + 2, 0xFF, arena::room(m, blk));
        live.push_back(blk);
      }
    } else if (pick < 7 && !live.empty()) {
      const size_t i = rng() % live.size();
      ASSERT_TRUE(arena::free(m, live[i], &idx));
      live.erase(live.begin() + static_cast<long>(i));
    } else if (!live.empty()) {
      const size_t i = rng() % live.size();
      if (WORD to = arena::realloc(m, live[i], n, &idx)) live[i] = to;
    }
    if (step % 150 == 149) arena::tidy(m, &idx);  // now and then, so that the index lives long
    ASSERT_TRUE(arena::verify(m, kMemBytes)) << "step " << step;
    expectSameAsWalk(mem, idx, "after a step");
  }
  expectSameAsWalk(mem, idx, "at the end");
  for (WORD blk : live) EXPECT_EQ(arena::blockOfObject(m, static_cast<WORD>(blk + 4), idx), blk);
}

TEST(ArenaIndex, RefusesOffsetsThatAreNotObjectStarts) {
  std::vector<uint8_t> mem(kMemBytes, 0);
  uint8_t* m = mem.data();
  arena::init(m, kStartBytes);
  arena::BlockIndex idx;
  const WORD a = arena::alloc(m, 20, &idx);
  const WORD b = arena::alloc(m, 20, &idx);
  ASSERT_TRUE(a && b);
  // Data that looks like an in-use block word inside a's room.
  ql::store16(m + a + 8, static_cast<WORD>(b | 1));
  ASSERT_TRUE(arena::free(m, b, &idx));
  struct Case {
    const char* what;
    WORD offset;
  } cases[] = {
      {"inside an object's data", static_cast<WORD>(a + 12)},
      {"an odd offset next to a start", static_cast<WORD>(a + 5)},
      {"the block word, not the object", static_cast<WORD>(a + 2)},
      {"a freed object", static_cast<WORD>(b + 4)},
      {"the arena head", arena::kHead},
      {"past the arena's end", static_cast<WORD>(arena::end(m) + 4)},
      {"zero", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(arena::blockOfObject(m, c.offset, idx), 0) << c.what;
  EXPECT_EQ(arena::blockOfObject(m, static_cast<WORD>(a + 4), idx), a);
}

TEST(ArenaIndex, MemoryReplacedBehindItsBackIsWalkedAgain) {
  // Two arenas with different block layouts; the second is copied over the
  // first after the index knows the first.
  std::vector<uint8_t> one(kMemBytes, 0), two(kMemBytes, 0);
  arena::init(one.data(), kStartBytes);
  arena::init(two.data(), kStartBytes);
  arena::BlockIndex idx, other;
  for (int i = 0; i < 6; ++i) arena::alloc(one.data(), 10, &idx);
  for (int i = 0; i < 3; ++i) arena::alloc(two.data(), 40, &other);
  expectSameAsWalk(one, idx, "before the copy");
  std::memcpy(one.data(), two.data(), kMemBytes);
  expectSameAsWalk(one, idx, "after the copy");
  // Dropped explicitly, it is built again on the next question.
  idx.drop();
  expectSameAsWalk(one, idx, "after dropping");
}

TEST(ArenaIndex, DamagedLinkEndsTheWalkWithoutLooping) {
  std::vector<uint8_t> mem(kMemBytes, 0);
  uint8_t* m = mem.data();
  arena::init(m, kStartBytes);
  const WORD a = arena::alloc(m, 10);
  const WORD b = arena::alloc(m, 10);
  ASSERT_TRUE(a && b);
  ql::store16(m + b, static_cast<WORD>(a | 1));  // b links backwards to a
  arena::BlockIndex idx;
  EXPECT_EQ(arena::blockOfObject(m, static_cast<WORD>(a + 4), idx), a);
  EXPECT_EQ(arena::blockOfObject(m, static_cast<WORD>(b + 4), idx), b);
  EXPECT_EQ(arena::blockOfObject(m, static_cast<WORD>(b + 40), idx), 0);
}

}  // namespace
