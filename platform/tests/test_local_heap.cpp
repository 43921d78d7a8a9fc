// Local heaps inside global blocks: placement, handles, lock counts, moving,
// compaction, discarding and the limits of the heap.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "platform/kernel.h"

namespace {

// A heap of `end - start` bytes inside a segment of `segSize` bytes whose
// bytes start out as 0xEE, selected as the current data segment.
class LocalHeap : public ::testing::Test {
 protected:
  void make(DWORD segSize, UINT start, UINT end) {
    seg_ = GlobalAlloc(GMEM_MOVEABLE, segSize);
    ASSERT_NE(seg_, 0);
    std::memset(GlobalLock(seg_), 0xEE, segSize);
    GlobalUnlock(seg_);
    ASSERT_TRUE(LocalInit(seg_, start, end));
    old_ = PlatformSetDataSegment(seg_);
  }
  void TearDown() override {
    PlatformSetDataSegment(old_);
    if (seg_) {
      while (GlobalUnlock(seg_)) {}
      GlobalFree(seg_);
    }
  }
  uint8_t* segBytes() { return static_cast<uint8_t*>(GlobalFarPtr(MAKELONG(0, seg_))); }
  // Offset of a locked local block in the segment.
  long offsetOf(HLOCAL h) {
    auto* p = static_cast<uint8_t*>(LocalLock(h));
    LocalUnlock(h);
    return p ? static_cast<long>(p - segBytes()) : -1;
  }
  HGLOBAL seg_ = 0;
  UINT old_ = 0;
};

TEST_F(LocalHeap, BlocksLiveInsideTheSegmentAtTheirOffsets) {
  make(1024, 100, 900);
  HLOCAL m = LocalAlloc(LMEM_MOVEABLE, 10);
  HLOCAL f = LocalAlloc(LMEM_FIXED, 10);
  ASSERT_NE(m, 0);
  ASSERT_NE(f, 0);
  char* pm = static_cast<char*>(LocalLock(m));
  std::strcpy(pm, "moveable");
  std::strcpy(static_cast<char*>(LocalLock(f)), "fixed");
  long om = pm - reinterpret_cast<char*>(segBytes());
  EXPECT_GE(om, 100);
  EXPECT_LE(om + 10, 900);
  EXPECT_STREQ(reinterpret_cast<char*>(segBytes() + om), "moveable");
  // A fixed block's handle is its offset in the segment.
  EXPECT_STREQ(reinterpret_cast<char*>(segBytes() + f), "fixed");
  EXPECT_EQ(f % 4, 0);
  EXPECT_EQ(m % 4, 2);
}

TEST_F(LocalHeap, HandlesAreNonzeroAndUnique) {
  make(4096, 0, 4096);
  std::set<HLOCAL> seen;
  for (int i = 0; i < 40; ++i) {
    HLOCAL h = LocalAlloc(i % 3 ? LMEM_MOVEABLE : LMEM_FIXED, 8);
    ASSERT_NE(h, 0);
    EXPECT_TRUE(seen.insert(h).second) << h;
  }
  // A freed moveable handle is not handed out again at once.
  HLOCAL m = LocalAlloc(LMEM_MOVEABLE, 8);
  ASSERT_EQ(LocalFree(m), 0);
  HLOCAL next = LocalAlloc(LMEM_MOVEABLE, 8);
  EXPECT_NE(next, m);
  EXPECT_EQ(LocalLock(m), nullptr);
}

TEST_F(LocalHeap, LockCountsAndLockedBlocksAreNotFreed) {
  make(512, 16, 512);
  HLOCAL h = LocalAlloc(LMEM_MOVEABLE, 20);
  void* p = LocalLock(h);
  EXPECT_EQ(LocalLock(h), p);
  EXPECT_EQ(LocalFlags(h) & LMEM_LOCKCOUNT, 2);
  EXPECT_EQ(LocalFree(h), h);
  EXPECT_TRUE(LocalUnlock(h));
  EXPECT_FALSE(LocalUnlock(h));
  EXPECT_FALSE(LocalUnlock(h));
  EXPECT_EQ(LocalFlags(h) & LMEM_LOCKCOUNT, 0);
  EXPECT_EQ(LocalFree(h), 0);
  EXPECT_EQ(LocalFree(h), h);
}

TEST_F(LocalHeap, FullHeapFailsWithoutTouchingBytesOutsideIt) {
  make(512, 64, 320);
  std::vector<HLOCAL> blocks;
  for (;;) {
    HLOCAL h = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, 12);
    if (!h) break;
    blocks.push_back(h);
    ASSERT_LT(blocks.size(), 100u);
  }
  EXPECT_EQ(blocks.size(), (320u - 64u) / 12u);
  for (size_t i = 0; i < blocks.size(); ++i) std::memset(LocalLock(blocks[i]), static_cast<int>(i + 1), 12);
  for (size_t i = 0; i < blocks.size(); ++i) {
    auto* p = static_cast<uint8_t*>(LocalLock(blocks[i]));
    for (int k = 0; k < 12; ++k) ASSERT_EQ(p[k], i + 1) << "blocks overlap";
    LocalUnlock(blocks[i]);
  }
  const uint8_t* s = segBytes();
  for (int i = 0; i < 64; ++i) EXPECT_EQ(s[i], 0xEE) << i;
  for (int i = 320; i < 512; ++i) EXPECT_EQ(s[i], 0xEE) << i;
  // 4 bytes are left over: a 4-byte block fits, an 8-byte one does not.
  EXPECT_EQ(LocalAlloc(LMEM_FIXED, 5), 0);
  EXPECT_NE(LocalAlloc(LMEM_FIXED, 4), 0);
  EXPECT_EQ(LocalAlloc(LMEM_FIXED, 1), 0);
  EXPECT_EQ(LocalReAlloc(blocks[0], 200, LMEM_MOVEABLE), 0);
}

TEST_F(LocalHeap, HeapEndsWithItsSegment) {
  make(256, 16, 60000);  // the range asks for more than the block has
  std::vector<HLOCAL> blocks;
  while (HLOCAL h = LocalAlloc(LMEM_FIXED, 32)) {
    blocks.push_back(h);
    EXPECT_LE(h + 32u, 256u);
    ASSERT_LT(blocks.size(), 100u);
  }
  EXPECT_EQ(blocks.size(), (256u - 16u) / 32u);
  // Growing the segment gives the heap more room.
  ASSERT_EQ(GlobalReAlloc(seg_, 1024, GMEM_MOVEABLE), seg_);
  EXPECT_NE(LocalAlloc(LMEM_FIXED, 32), 0);
}

TEST_F(LocalHeap, CompactionMovesOnlyUnlockedMoveableBlocks) {
  // Room for exactly three 64-byte blocks.
  for (bool lockMiddle : {false, true}) {
    SCOPED_TRACE(lockMiddle ? "middle locked" : "middle unlocked");
    make(512, 16, 16 + 192);
    HLOCAL a = LocalAlloc(LMEM_MOVEABLE, 64), b = LocalAlloc(LMEM_MOVEABLE, 64), c = LocalAlloc(LMEM_MOVEABLE, 64);
    ASSERT_TRUE(a && b && c);
    std::memset(LocalLock(b), 0x3C, 64);
    if (!lockMiddle) LocalUnlock(b);
    LocalFree(a);
    LocalFree(c);
    EXPECT_EQ(LocalAlloc(LMEM_MOVEABLE | LMEM_NOCOMPACT, 128), 0);
    HLOCAL big = LocalAlloc(LMEM_MOVEABLE, 128);
    EXPECT_EQ(big != 0, !lockMiddle);
    auto* pb = static_cast<uint8_t*>(LocalLock(b));
    for (int k = 0; k < 64; ++k) ASSERT_EQ(pb[k], 0x3C);
    EXPECT_EQ(pb - segBytes(), lockMiddle ? 80 : 16);
    while (LocalUnlock(b)) {}
    TearDown();
    seg_ = 0;
  }
}

TEST_F(LocalHeap, ReAllocGrowsInPlaceOrMovesOnlyWhenAllowed) {
  make(1024, 16, 1024);
  HLOCAL a = LocalAlloc(LMEM_MOVEABLE, 40);
  HLOCAL fence = LocalAlloc(LMEM_FIXED, 8);
  std::memset(LocalLock(a), 0x11, 40);
  LocalUnlock(a);
  long at = offsetOf(a);

  // Shrinking and growing back into its own span stay in place.
  ASSERT_EQ(LocalReAlloc(a, 10, LMEM_MOVEABLE), a);
  ASSERT_EQ(LocalReAlloc(a, 40, LMEM_MOVEABLE | LMEM_ZEROINIT), a);
  EXPECT_EQ(offsetOf(a), at);
  auto* p = static_cast<uint8_t*>(LocalLock(a));
  for (int k = 0; k < 10; ++k) EXPECT_EQ(p[k], 0x11);
  for (int k = 10; k < 40; ++k) EXPECT_EQ(p[k], 0);
  std::memset(p, 0x22, 40);

  // Locked, it cannot pass the fixed block that follows it.
  EXPECT_EQ(LocalReAlloc(a, 100, LMEM_MOVEABLE), 0);
  EXPECT_EQ(LocalSize(a), 40u);
  LocalUnlock(a);

  // Unlocked, it moves and keeps its bytes; the new ones are zero.
  ASSERT_EQ(LocalReAlloc(a, 100, LMEM_MOVEABLE | LMEM_ZEROINIT), a);
  EXPECT_NE(offsetOf(a), at);
  EXPECT_EQ(LocalSize(a), 100u);
  p = static_cast<uint8_t*>(LocalLock(a));
  for (int k = 0; k < 40; ++k) EXPECT_EQ(p[k], 0x22);
  for (int k = 40; k < 100; ++k) EXPECT_EQ(p[k], 0);
  LocalUnlock(a);

  // A fixed block never moves: its handle is its address.
  HLOCAL f = LocalAlloc(LMEM_FIXED, 8);
  LocalAlloc(LMEM_FIXED, 8);
  EXPECT_EQ(LocalReAlloc(f, 64, LMEM_MOVEABLE), 0);
  EXPECT_EQ(LocalSize(f), 8u);
  (void)fence;
}

TEST_F(LocalHeap, DiscardedBlockReportsSoUntilReallocated) {
  make(512, 16, 512);
  HLOCAL h = LocalAlloc(LMEM_MOVEABLE | LMEM_DISCARDABLE, 30);
  EXPECT_TRUE(LocalFlags(h) & LMEM_DISCARDABLE);
  LocalLock(h);
  EXPECT_EQ(LocalReAlloc(h, 0, LMEM_MOVEABLE), 0);
  LocalUnlock(h);
  ASSERT_EQ(LocalReAlloc(h, 0, LMEM_MOVEABLE), h);
  EXPECT_TRUE(LocalFlags(h) & LMEM_DISCARDED);
  EXPECT_EQ(LocalSize(h), 0u);
  EXPECT_EQ(LocalLock(h), nullptr);
  ASSERT_EQ(LocalReAlloc(h, 20, LMEM_MOVEABLE | LMEM_ZEROINIT), h);
  EXPECT_FALSE(LocalFlags(h) & LMEM_DISCARDED);
  EXPECT_EQ(LocalSize(h), 20u);

  // Running short, the heap drops unlocked discardable blocks.
  HLOCAL keep = LocalAlloc(LMEM_MOVEABLE, 100);
  LocalLock(keep);
  // `keep` sits locked after h's old place: the largest gap is the rest.
  EXPECT_EQ(LocalCompact(0xFFFF), 512u - (16u + 20u + 100u));
  EXPECT_TRUE(LocalFlags(h) & LMEM_DISCARDED);
  EXPECT_EQ(LocalSize(keep), 100u);
  LocalUnlock(keep);
}

TEST_F(LocalHeap, BadHandlesAreRefused) {
  make(512, 16, 512);
  HLOCAL freed = LocalAlloc(LMEM_MOVEABLE, 8);
  LocalFree(freed);
  HLOCAL live = LocalAlloc(LMEM_FIXED, 8);
  for (HLOCAL h : {HLOCAL{0}, HLOCAL{1}, HLOCAL{3}, freed, static_cast<HLOCAL>(live + 4), HLOCAL{0xFFFF}}) {
    SCOPED_TRACE(h);
    EXPECT_EQ(LocalLock(h), nullptr);
    EXPECT_FALSE(LocalUnlock(h));
    EXPECT_EQ(LocalFree(h), h);
    EXPECT_EQ(LocalSize(h), 0u);
    EXPECT_EQ(LocalFlags(h), 0);
    EXPECT_EQ(LocalReAlloc(h, 4, LMEM_MOVEABLE), 0);
  }
  EXPECT_EQ(LocalSize(live), 8u);
}

TEST_F(LocalHeap, HeapsAreSeparateAndGoWithTheirSegment) {
  make(512, 16, 512);
  HLOCAL mine = LocalAlloc(LMEM_MOVEABLE, 8);
  ASSERT_NE(mine, 0);

  HGLOBAL other = GlobalAlloc(GMEM_MOVEABLE, 512);
  ASSERT_TRUE(LocalInit(other, 16, 512));
  PlatformSetDataSegment(other);
  EXPECT_EQ(LocalSize(mine), 0u) << "a handle of one heap is not valid in another";
  PlatformSetDataSegment(seg_);
  EXPECT_EQ(LocalSize(mine), 8u);

  // A heap that holds blocks is not wiped by a second LocalInit.
  EXPECT_FALSE(LocalInit(seg_, 16, 512));
  EXPECT_EQ(LocalSize(mine), 8u);

  // Bad ranges and segments are refused.
  EXPECT_FALSE(LocalInit(other, 300, 200));
  EXPECT_FALSE(LocalInit(other, 600, 700));
  EXPECT_FALSE(LocalInit(0x7FFF, 0, 100));

  // Freeing the segment takes its heap with it.
  PlatformSetDataSegment(other);
  GlobalFree(other);
  EXPECT_EQ(LocalAlloc(LMEM_FIXED, 4), 0);
  EXPECT_EQ(LocalCompact(0), 0);
  PlatformSetDataSegment(seg_);
}

TEST_F(LocalHeap, BlockPastAShrunkSegmentCannotBeLocked) {
  make(1024, 16, 1024);
  HLOCAL low = LocalAlloc(LMEM_FIXED, 16);
  HLOCAL high = LocalAlloc(LMEM_FIXED, 600);
  ASSERT_TRUE(low && high);
  ASSERT_EQ(GlobalReAlloc(seg_, 200, GMEM_MOVEABLE), seg_);
  EXPECT_NE(LocalLock(low), nullptr);
  EXPECT_EQ(LocalLock(high), nullptr);
}

TEST(DefaultLocalHeap, ServesTheProcessWhenNoSegmentIsSelected) {
  UINT old = PlatformSetDataSegment(0);
  HLOCAL h = LocalAlloc(LPTR, 64);
  ASSERT_NE(h, 0);
  auto* p = static_cast<uint8_t*>(LocalLock(h));
  ASSERT_NE(p, nullptr);
  for (int k = 0; k < 64; ++k) EXPECT_EQ(p[k], 0);
  // Another module's LocalInit of the default heap leaves its blocks alone.
  EXPECT_TRUE(LocalInit(0, 0, 4096));
  EXPECT_EQ(LocalSize(h), 64u);
  EXPECT_EQ(LocalFree(h), 0);
  PlatformSetDataSegment(old);
}

}  // namespace
