// Global blocks coming back: every freed handle returns in the order it was
// freed even when all handles are out at once, a local heap goes with the
// storage of its block however that storage goes, and the capacities that
// decide when storage is reused or moved.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gmem.h"
#include "platform/kernel.h"

namespace {

TEST(GlobalReuse, EveryHandleFreedAtOnceComesBackInOrderTwice) {
  std::vector<HGLOBAL> all;
  for (;;) {
    HGLOBAL h = GlobalAlloc(GMEM_FIXED, 1);
    if (!h) break;
    all.push_back(h);
    ASSERT_LT(all.size(), 70000u);
  }
  ASSERT_GT(all.size(), 60000u);
  // Free in an order of their own (odd places first), twice round, so that
  // the freed handles fill their store completely and wrap round in it.
  for (int round = 0; round < 2; ++round) {
    std::vector<HGLOBAL> order;
    for (size_t i = 1; i < all.size(); i += 2) order.push_back(all[i]);
    for (size_t i = 0; i < all.size(); i += 2) order.push_back(all[i]);
    for (HGLOBAL h : order) ASSERT_EQ(GlobalFree(h), 0);
    all.clear();
    for (HGLOBAL expected : order) {
      HGLOBAL h = GlobalAlloc(GMEM_FIXED, 1);
      ASSERT_EQ(h, expected) << "round " << round << " after " << all.size();
      all.push_back(h);
    }
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 1), 0) << "no handle is left over or made up";
  }
  for (HGLOBAL h : all) GlobalFree(h);
}

TEST(GlobalReuse, LocalHeapGoesWithItsBlocksStorage) {
  const UINT old = PlatformSetDataSegment(0);
  HGLOBAL seg = GlobalAlloc(GMEM_MOVEABLE, 1024);
  ASSERT_NE(seg, 0);
  ASSERT_TRUE(LocalInit(seg, 16, 1024));
  PlatformSetDataSegment(seg);
  EXPECT_NE(LocalAlloc(LMEM_FIXED, 8), 0);
  // Discarding drops the heap; the handle stays.
  ASSERT_EQ(GlobalDiscard(seg), seg);
  EXPECT_EQ(LocalAlloc(LMEM_FIXED, 8), 0);
  // New storage and a new heap, then freeing drops it again.
  ASSERT_EQ(GlobalReAlloc(seg, 1024, GMEM_MOVEABLE), seg);
  ASSERT_TRUE(LocalInit(seg, 16, 1024));
  EXPECT_NE(LocalAlloc(LMEM_FIXED, 8), 0);
  ASSERT_EQ(GlobalFree(seg), 0);
  EXPECT_EQ(LocalAlloc(LMEM_FIXED, 8), 0);
  PlatformSetDataSegment(old);
}

TEST(GlobalReuse, CapacityIsAPowerOfTwoOrAWholeSegment) {
  struct Case { DWORD size, cap; };
  const Case cases[] = {{1, 64},        {64, 64},       {65, 128},       {256, 256},
                        {257, 512},     {2048, 2048},   {2049, 4096},    {4095, 4096},
                        {4096, 0x10000}, {0x10000, 0x10000}, {0x10001, 0x20000}};
  for (const Case& c : cases) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, c.size);
    ASSERT_NE(h, 0) << c.size;
    EXPECT_EQ(ql::platform::gmem::capacity(h), c.cap) << "size " << c.size;
    GlobalFree(h);
  }
}

}  // namespace
