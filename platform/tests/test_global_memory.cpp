// Global memory: handles, lock counts, moving, zero-fill, discarding, far pointers.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "platform/gmem.h"
#include "platform/kernel.h"

namespace {

// Frees what a test allocated, so a failing test does not disturb the next.
class GlobalMemory : public ::testing::Test {
 protected:
  // Remembers the handle for TearDown; a failed allocation gives 0 and is not recorded. Tests that
  // free a block themselves call GlobalAlloc directly.
  HGLOBAL alloc(UINT flags, DWORD bytes) {
    HGLOBAL h = GlobalAlloc(flags, bytes);
    if (h) owned_.push_back(h);
    return h;
  }
  void TearDown() override {
    for (HGLOBAL h : owned_) {
      // A locked block cannot be freed, so the count is run down to zero first. Fixed blocks keep
      // no count, and the loop ends at its first call for them.
      while (GlobalUnlock(h)) {}
      GlobalFree(h);
    }
    ql::platform::gmem::setBudget(budget_);
  }
  std::vector<HGLOBAL> owned_;
  // Read when the fixture is built, before the test body can change the budget, and put back in
  // TearDown because the setting outlives the test.
  DWORD budget_ = ql::platform::gmem::budget();
};

// Each call adds one to the lock count of a moveable block, which the caller has to take off
// again.
uint8_t* lockBytes(HGLOBAL h) { return static_cast<uint8_t*>(GlobalLock(h)); }

// Checks from up to but not including to; an empty range counts as a match.
bool allBytes(const uint8_t* p, size_t from, size_t to, uint8_t v) {
  for (size_t i = from; i < to; ++i)
    if (p[i] != v) return false;
  return true;
}

TEST_F(GlobalMemory, LockCountsShowInFlagsAndUnlockReportsWhatRemains) {
  HGLOBAL h = alloc(GMEM_MOVEABLE, 32);
  ASSERT_NE(h, 0);
  void* p = GlobalLock(h);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(GlobalLock(h), p);
  EXPECT_EQ(GlobalLock(h), p);
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 3);
  // The result tells whether locks remain: 3 to 2 and 2 to 1 give true, 1 to 0 gives false.
  EXPECT_TRUE(GlobalUnlock(h));
  EXPECT_TRUE(GlobalUnlock(h));
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0);
  EXPECT_FALSE(GlobalUnlock(h));  // no count below zero
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0);

  // A fixed block has a stable address and keeps no count.
  HGLOBAL f = alloc(GMEM_FIXED, 32);
  ASSERT_NE(f, 0);
  EXPECT_NE(GlobalLock(f), nullptr);
  EXPECT_EQ(GlobalFlags(f) & GMEM_LOCKCOUNT, 0);
  EXPECT_FALSE(GlobalUnlock(f));
}

TEST_F(GlobalMemory, LockCountAboveTheFlagByteIsStillCountedInFull) {
  HGLOBAL h = alloc(GMEM_MOVEABLE, 8);
  for (int i = 0; i < 300; ++i) ASSERT_NE(GlobalLock(h), nullptr);
  // The flags have one byte for the count, which stops at 255 while the true count is 300. A count
  // kept in a byte would have wrapped to 44, and the 44th unlock would already report zero.
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 255);
  for (int i = 0; i < 299; ++i) ASSERT_TRUE(GlobalUnlock(h));
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 1);
  EXPECT_FALSE(GlobalUnlock(h));
}

TEST_F(GlobalMemory, LockedBlockIsNotFreed) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 16);
  ASSERT_NE(h, 0);
  DWORD count = GlobalHandleCount();
  GlobalLock(h);
  // GlobalFree returns 0 on success and the handle itself on refusal.
  EXPECT_EQ(GlobalFree(h), h);
  EXPECT_EQ(GlobalSize(h), 16u);
  GlobalUnlock(h);
  EXPECT_EQ(GlobalFree(h), 0);
  EXPECT_EQ(GlobalHandleCount(), count - 1);
  EXPECT_EQ(GlobalFree(h), h);  // a second free is refused
}

TEST_F(GlobalMemory, ZeroInitFillsNewBlocksEvenOverReusedMemory) {
  for (DWORD size : {DWORD{24}, DWORD{3000}, DWORD{20000}, DWORD{200000}}) {
    HGLOBAL dirty = GlobalAlloc(GMEM_MOVEABLE, size);
    ASSERT_NE(dirty, 0);
    // Fills the storage with a pattern before giving it back, so that a new block placed on it
    // without clearing would show 0xA5.
    std::memset(GlobalLock(dirty), 0xA5, size);
    GlobalUnlock(dirty);
    GlobalFree(dirty);
    // GHND asks for a moveable zeroed block and GPTR for a fixed zeroed one.
    for (UINT flags : {UINT{GHND}, UINT{GPTR}}) {
      HGLOBAL h = alloc(flags, size);
      ASSERT_NE(h, 0);
      EXPECT_TRUE(allBytes(lockBytes(h), 0, size, 0)) << size << " flags " << flags;
      GlobalUnlock(h);
    }
  }
}

// A block of from bytes is first cut to shrinkTo, then grown to growTo with zero-fill, and stays
// locked throughout if locked is set.
struct GrowCase {
  const char* name;
  DWORD from, shrinkTo, growTo;
  bool locked;
};

TEST_F(GlobalMemory, ZeroInitGrowthZeroesOnlyTheNewBytes) {
  const GrowCase cases[] = {
      {"in place within capacity, locked", 100, 50, 120, true},
      {"in place within capacity, unlocked", 100, 90, 120, false},
      {"moving to a larger capacity", 100, 100, 5000, false},
      {"segment block, locked", 4096, 4096, 65000, true},
  };
  for (const GrowCase& c : cases) {
    HGLOBAL h = alloc(GMEM_MOVEABLE, c.from);
    ASSERT_NE(h, 0) << c.name;
    std::memset(lockBytes(h), 0xAB, c.from);
    if (!c.locked) GlobalUnlock(h);
    // Shrinking leaves old bytes behind the new end. In the first case bytes 50 to 99 still hold
    // 0xAB when the block grows to 120 in the same storage, and they must read as zero afterwards.
    ASSERT_EQ(GlobalReAlloc(h, c.shrinkTo, GMEM_MOVEABLE), h) << c.name;
    ASSERT_EQ(GlobalReAlloc(h, c.growTo, GMEM_MOVEABLE | GMEM_ZEROINIT), h) << c.name;
    EXPECT_EQ(GlobalSize(h), c.growTo) << c.name;
    // A far pointer has the handle in its high word and the offset in its low word. Resolving it
    // adds no lock, so the single GlobalUnlock below balances both kinds of case.
    uint8_t* p = c.locked ? static_cast<uint8_t*>(GlobalFarPtr(MAKELONG(0, h))) : lockBytes(h);
    EXPECT_TRUE(allBytes(p, 0, c.shrinkTo, 0xAB)) << c.name;
    EXPECT_TRUE(allBytes(p, c.shrinkTo, c.growTo, 0)) << c.name;
    GlobalUnlock(h);
  }
}

// One reallocation and its expected outcome. On failure sameAddress is checked too, since a
// refused call must leave the block where it was with its old size.
struct MoveCase {
  const char* name;
  UINT allocFlags;
  DWORD from, to;
  bool locked;
  UINT reallocFlags;
  bool succeeds;
  bool sameAddress;
};

TEST_F(GlobalMemory, BlocksMoveOnlyWhileUnlocked) {
  // Capacity decides these cases: 100 bytes sit in 128, so growth to 128 stays in place and growth
  // to 1000 needs new storage. GMEM_MOVEABLE in the reallocation lets an unlocked fixed block
  // move, but does not override a lock.
  const MoveCase cases[] = {
      {"unlocked growth past capacity moves", GMEM_MOVEABLE, 100, 1000, false, 0, true, false},
      {"locked growth past capacity fails", GMEM_MOVEABLE, 100, 1000, true, GMEM_MOVEABLE, false, true},
      {"locked growth within capacity stays", GMEM_MOVEABLE, 100, 128, true, 0, true, true},
      {"locked segment grows to 64 KB in place", GMEM_MOVEABLE, 4096, 65520, true, 0, true, true},
      {"locked segment cannot pass 64 KB", GMEM_MOVEABLE, 65520, 70000, true, 0, false, true},
      {"locked segment shrinks in place", GMEM_MOVEABLE, 65520, 4096, true, 0, true, true},
      {"fixed block does not move by itself", GMEM_FIXED, 100, 1000, false, 0, false, true},
      {"fixed block moves when the caller allows it", GMEM_FIXED, 100, 1000, false, GMEM_MOVEABLE, true, false},
      {"unlocked shrink to a smaller capacity moves", GMEM_MOVEABLE, 300000, 1000, false, 0, true, false},
  };
  for (const MoveCase& c : cases) {
    HGLOBAL h = alloc(c.allocFlags, c.from);
    ASSERT_NE(h, 0) << c.name;
    uint8_t* before = lockBytes(h);
    // The multiplier is odd, so the pattern runs through all 256 byte values before repeating, and
    // bytes copied to a wrong offset would nearly always show.
    for (DWORD i = 0; i < c.from; ++i) before[i] = static_cast<uint8_t>(i * 7);
    if (!c.locked) GlobalUnlock(h);
    HGLOBAL r = GlobalReAlloc(h, c.to, c.reallocFlags);
    if (!c.succeeds) {
      EXPECT_EQ(r, 0) << c.name;
      EXPECT_EQ(GlobalSize(h), c.from) << c.name;
    } else {
      EXPECT_EQ(r, h) << c.name;
      EXPECT_EQ(GlobalSize(h), c.to) << c.name;
    }
    uint8_t* after = lockBytes(h);
    EXPECT_EQ(after == before, c.sameAddress) << c.name;
    // Only the smaller of the old and new sizes has contents to compare: 1000 bytes after the cut
    // from 300000.
    DWORD kept = GlobalSize(h) < c.from ? GlobalSize(h) : c.from;
    bool same = true;
    for (DWORD i = 0; i < kept; ++i) same = same && after[i] == static_cast<uint8_t>(i * 7);
    EXPECT_TRUE(same) << c.name;
    // A case that stayed locked now has two locks and the others one; the loop clears either.
    while (GlobalUnlock(h)) {}
  }
}

TEST_F(GlobalMemory, SizeIsWhatWasAskedFor) {
  for (DWORD size : {DWORD{1}, DWORD{17}, DWORD{4097}, DWORD{65536}, DWORD{100001}}) {
    HGLOBAL h = alloc(GMEM_MOVEABLE, size);
    ASSERT_NE(h, 0);
    EXPECT_EQ(GlobalSize(h), size);
    // The size is the exact request, while the storage behind it may be larger.
    EXPECT_GE(ql::platform::gmem::capacity(h), size);
    ASSERT_EQ(GlobalReAlloc(h, size + 3, GMEM_MOVEABLE), h);
    EXPECT_EQ(GlobalSize(h), size + 3);
  }
  // A fixed block of no bytes is refused; a moveable one gets a handle without storage, as the
  // discard test shows.
  EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 0), 0);
}

TEST_F(GlobalMemory, HandlesAreFreshFirstThenReusedOldestFirst) {
  HGLOBAL a = GlobalAlloc(GMEM_MOVEABLE, 4);
  ASSERT_NE(a, 0);
  GlobalFree(a);
  HGLOBAL b = alloc(GMEM_MOVEABLE, 4);
  EXPECT_NE(b, a) << "a just-freed handle must not come straight back";
  EXPECT_EQ(GlobalLock(a), nullptr);

  // Take every handle there is.
  std::vector<HGLOBAL> all;
  for (;;) {
    HGLOBAL h = GlobalAlloc(GMEM_FIXED, 1);
    if (!h) break;
    all.push_back(h);
    // Stops a runaway loop: 70000 is more than the number of values a 16-bit handle can have.
    ASSERT_LT(all.size(), 70000u);
  }
  std::set<HGLOBAL> distinct(all.begin(), all.end());
  EXPECT_EQ(distinct.size(), all.size());
  EXPECT_EQ(distinct.count(0), 0u);
  EXPECT_EQ(distinct.count(0xFFFF), 0u);
  EXPECT_GT(all.size(), 60000u);

  // Freed handles come back in the order they were freed.
  const HGLOBAL order[] = {all[500], all[7], all[3000]};
  for (HGLOBAL h : order) ASSERT_EQ(GlobalFree(h), 0);
  for (HGLOBAL h : order) {
    HGLOBAL again = GlobalAlloc(GMEM_FIXED, 1);
    EXPECT_EQ(again, h);
  }
  // The reused handles equal the ones recorded, so this list still names every block. Without this
  // loop later tests would find no handles left.
  for (HGLOBAL h : all) GlobalFree(h);
}

TEST_F(GlobalMemory, BadHandlesAreRefused) {
  HGLOBAL freed = GlobalAlloc(GMEM_MOVEABLE, 8);
  GlobalFree(freed);
  // Zero, the top value and a handle that was valid once are treated alike. Nothing is allocated
  // inside the loop, so the freed handle cannot come back into use meanwhile.
  for (HGLOBAL h : {HGLOBAL{0}, HGLOBAL{0xFFFF}, freed}) {
    SCOPED_TRACE(h);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GlobalFree(h), h);
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_EQ(GlobalFlags(h), 0);
    EXPECT_EQ(GlobalReAlloc(h, 16, GMEM_MOVEABLE), 0);
    EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MODIFY | GMEM_DISCARDABLE), 0);
    EXPECT_EQ(GlobalDiscard(h), 0);
    EXPECT_EQ(GlobalHandle(h), 0u);
    EXPECT_EQ(GlobalFarPtr(MAKELONG(0, h)), nullptr);
    // These four return nothing to check; the test is that they can be called with a bad handle.
    GlobalLRUNewest(h);
    GlobalLRUOldest(h);
    LockSegment(h);
    UnlockSegment(h);
  }
}

TEST_F(GlobalMemory, DiscardedBlockKeepsItsHandleUntilReallocated) {
  HGLOBAL h = alloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 64);
  ASSERT_NE(h, 0);
  std::memset(lockBytes(h), 0x5A, 64);
  EXPECT_EQ(GlobalDiscard(h), 0) << "a locked block is not discarded";
  EXPECT_EQ(GlobalSize(h), 64u);
  GlobalUnlock(h);
  EXPECT_EQ(GlobalDiscard(h), h);
  // Compared as a whole, so the lock count in the low byte has to be zero as well.
  EXPECT_EQ(GlobalFlags(h), GMEM_DISCARDED | GMEM_DISCARDABLE);
  EXPECT_EQ(GlobalSize(h), 0u);
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GlobalFarPtr(MAKELONG(0, h)), nullptr);

  // Reallocation gives the same handle new storage and clears the discarded mark, while the block
  // remains discardable. The old contents are gone, hence the check for zeros.
  ASSERT_EQ(GlobalReAlloc(h, 48, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
  EXPECT_EQ(GlobalFlags(h), GMEM_DISCARDABLE);
  EXPECT_EQ(GlobalSize(h), 48u);
  EXPECT_TRUE(allBytes(lockBytes(h), 0, 48, 0));
  GlobalUnlock(h);

  HGLOBAL fixed = alloc(GMEM_FIXED, 16);
  EXPECT_EQ(GlobalDiscard(fixed), 0);
  EXPECT_EQ(GlobalSize(fixed), 16u);

  // A moveable request for no bytes yields a handle that starts out in the discarded state.
  HGLOBAL empty = alloc(GMEM_MOVEABLE, 0);
  ASSERT_NE(empty, 0);
  EXPECT_TRUE(GlobalFlags(empty) & GMEM_DISCARDED);
  EXPECT_EQ(GlobalLock(empty), nullptr);
}

TEST_F(GlobalMemory, ModifyChangesFlagsOnly) {
  HGLOBAL h = alloc(GMEM_MOVEABLE, 40);
  // With GMEM_MODIFY the size argument is ignored, so 999 leaves the block at 40 bytes.
  ASSERT_EQ(GlobalReAlloc(h, 999, GMEM_MODIFY | GMEM_DISCARDABLE), h);
  EXPECT_EQ(GlobalSize(h), 40u);
  EXPECT_TRUE(GlobalFlags(h) & GMEM_DISCARDABLE);
  ASSERT_EQ(GlobalReAlloc(h, 0, GMEM_MODIFY), h);
  EXPECT_FALSE(GlobalFlags(h) & GMEM_DISCARDABLE);

  // A block made non-discardable is left alone when memory runs short.
  ql::platform::gmem::setBudget(ql::platform::gmem::usedBytes() + 100);
  // Asking for the largest possible amount makes GlobalCompact discard whatever it may. The result
  // stays at the 100 bytes left in the budget because this block no longer qualifies.
  EXPECT_EQ(GlobalCompact(0xFFFFFFFF), 100u);
  EXPECT_EQ(GlobalSize(h), 40u);

  HGLOBAL f = alloc(GMEM_FIXED, 8);
  EXPECT_EQ(GlobalReAlloc(f, 0, GMEM_MODIFY | GMEM_DISCARDABLE), f);
  EXPECT_FALSE(GlobalFlags(f) & GMEM_DISCARDABLE) << "only moveable blocks can be discardable";
}

TEST_F(GlobalMemory, BudgetDiscardsLeastRecentlyUsedUnlockedBlocks) {
  // The budget is set relative to what is already in use, so the sums below hold whatever else is
  // allocated.
  ql::platform::gmem::setBudget(ql::platform::gmem::usedBytes() + 10000);
  HGLOBAL a = alloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 3000);
  HGLOBAL b = alloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 3000);
  HGLOBAL c = alloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 3000);
  ASSERT_TRUE(a && b && c);
  // 10000 - 3 * 3000 = 1000: the budget counts requested sizes, not the larger capacities.
  EXPECT_EQ(GetFreeSpace(0), 1000u);
  GlobalLRUNewest(a);  // b is now the oldest

  // 3500 bytes do not fit in the 1000 left. Discarding b makes 4000 free, which is enough, so a
  // and c stay and 500 bytes remain.
  HGLOBAL d = alloc(GMEM_MOVEABLE, 3500);
  ASSERT_NE(d, 0);
  EXPECT_TRUE(GlobalFlags(b) & GMEM_DISCARDED);
  EXPECT_EQ(GlobalSize(a), 3000u);
  EXPECT_EQ(GlobalSize(c), 3000u);

  // Without leave to discard, the allocation fails instead.
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE | GMEM_NODISCARD, 2000), 0);
  EXPECT_EQ(GlobalSize(c), 3000u);

  // Locked blocks survive even a request that cannot be met.
  GlobalLock(c);
  // Being oldest makes c the first candidate for discarding, so only its lock can keep it.
  GlobalLRUOldest(c);
  // 20000 exceeds the whole budget, yet a is still discarded in the attempt. That leaves c and d,
  // and 10000 - 3000 - 3500 = 3500 bytes free.
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 20000), 0);
  EXPECT_EQ(GlobalSize(c), 3000u);
  EXPECT_TRUE(GlobalFlags(a) & GMEM_DISCARDED);
  EXPECT_EQ(GlobalCompact(0xFFFFFFFF), 10000u - 3000u - 3500u);
  GlobalUnlock(c);
  // Once unlocked, c can go too; d was not allocated as discardable and keeps its 3500 bytes.
  EXPECT_EQ(GlobalCompact(0xFFFFFFFF), 10000u - 3500u);
  EXPECT_EQ(GlobalSize(c), 0u);
}

TEST_F(GlobalMemory, FarPointersResolveWithinTheBlock) {
  HGLOBAL h = alloc(GMEM_MOVEABLE, 300);
  uint8_t* p = lockBytes(h);
  GlobalUnlock(h);
  EXPECT_EQ(GlobalFarPtr(MAKELONG(0, h)), p);
  EXPECT_EQ(GlobalFarPtr(MAKELONG(299, h)), p + 299);
  // Offsets are checked against the size asked for: 299 is the last byte of 300, and 300 already
  // gives null.
  EXPECT_EQ(GlobalFarPtr(MAKELONG(300, h)), nullptr);
  EXPECT_EQ(GlobalFarPtr(MAKELONG(0xFFFF, h)), nullptr);
  // The handle serves as its own selector, so both words of the result are the same.
  EXPECT_EQ(GlobalHandle(h), MAKELONG(h, h));

  // After a move the same far pointer names the new place.
  ASSERT_EQ(GlobalReAlloc(h, 5000, GMEM_MOVEABLE), h);
  uint8_t* moved = lockBytes(h);
  GlobalUnlock(h);
  EXPECT_NE(moved, p);
  EXPECT_EQ(GlobalFarPtr(MAKELONG(4000, h)), moved + 4000);
}

TEST_F(GlobalMemory, HandleCountFollowsAllocationAndFree) {
  // Handles held from elsewhere are part of the count, so only differences from this value are
  // checked.
  DWORD base = GlobalHandleCount();
  HGLOBAL a = GlobalAlloc(GMEM_MOVEABLE, 10), b = GlobalAlloc(GMEM_FIXED, 10);
  EXPECT_EQ(GlobalHandleCount(), base + 2);
  GlobalDiscard(a);
  EXPECT_EQ(GlobalHandleCount(), base + 2) << "a discarded block still holds its handle";
  GlobalFree(a);
  GlobalFree(b);
  EXPECT_EQ(GlobalHandleCount(), base);
}

TEST_F(GlobalMemory, LockSegmentCountsLikeLock) {
  HGLOBAL h = alloc(GMEM_MOVEABLE, 100);
  LockSegment(h);
  LockSegment(h);
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2);
  // Growing from 100 to 1000 needs other storage, which the two locks forbid even with
  // GMEM_MOVEABLE.
  EXPECT_EQ(GlobalReAlloc(h, 1000, GMEM_MOVEABLE), 0) << "a locked segment does not move";
  UnlockSegment(h);
  UnlockSegment(h);
  // One unlock more than there were locks; the count stays at zero.
  UnlockSegment(h);
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0);
}

}  // namespace
