#include <gtest/gtest.h>

#include <cstring>

#include "platform/kernel.h"
#include "ql30utl/gheap.h"

namespace {

TEST(GlobalHeap, LayoutHeaderAndHeapStart) {
  // Dirty the allocator first so that zero bytes are the routine's doing.
  HGLOBAL dirty = GlobalAlloc(GMEM_MOVEABLE, 4096);
  std::memset(GlobalLock(dirty), 0xCC, 4096);
  GlobalUnlock(dirty);
  GlobalFree(dirty);

  UINT sel = GHEAPCREATE(32, 1000, GMEM_MOVEABLE);
  ASSERT_NE(sel, 0);
  EXPECT_EQ(GlobalSize(sel), 1000u + 32 + 16);
  auto* seg = static_cast<uint8_t*>(GlobalLock(sel));
  ASSERT_NE(seg, nullptr);
  for (int i = 16; i < 48; ++i) EXPECT_EQ(seg[i], 0) << i;
  GlobalUnlock(sel);

  // The first fixed block sits at the start of the local heap.
  HLOCAL a = GHEAPALLOC(sel, LMEM_FIXED, 10);
  ASSERT_NE(a, 0);
  EXPECT_EQ(GHEAPLOCK(sel, a), 48u);
  EXPECT_EQ(GHEAPSIZE(sel, a), 10u);

  // Moveable blocks: locking gives an offset inside the heap's range; the
  // bytes are in the segment at that offset.
  HLOCAL m = GHEAPALLOC(sel, LMEM_MOVEABLE | LMEM_ZEROINIT, 100);
  ASSERT_NE(m, 0);
  UINT off = GHEAPLOCK(sel, m);
  EXPECT_GE(off, 48u);
  EXPECT_LE(off + 100u, 1048u);
  seg = static_cast<uint8_t*>(GlobalLock(sel));
  EXPECT_EQ(seg[off + 99], 0);
  std::memset(seg + off, 'q', 100);
  GlobalUnlock(sel);
  EXPECT_EQ(GHEAPUNLOCK(sel, m), 0);  // lock count back to 0
  HLOCAL m2 = GHEAPREALLOC(sel, m, 300, LMEM_MOVEABLE);
  ASSERT_NE(m2, 0);
  EXPECT_EQ(GHEAPSIZE(sel, m2), 300u);
  off = GHEAPLOCK(sel, m2);
  seg = static_cast<uint8_t*>(GlobalLock(sel));
  EXPECT_EQ(seg[off], 'q');
  EXPECT_EQ(seg[off + 99], 'q');
  GlobalUnlock(sel);
  GHEAPUNLOCK(sel, m2);

  // The heap never grows past its segment.
  EXPECT_EQ(GHEAPALLOC(sel, LMEM_FIXED, 2000), 0);
  EXPECT_EQ(GHEAPFREE(sel, a), 0);
  EXPECT_EQ(GHEAPFREE(sel, m2), 0);
  EXPECT_EQ(GHEAPDELETE(sel), 0);
  EXPECT_EQ(GlobalSize(sel), 0u);
}

TEST(GlobalHeap, HeapsAreSeparateAndLeaveTheCurrentSegment) {
  UINT before = PlatformSetDataSegment(0);
  PlatformSetDataSegment(before);
  UINT s1 = GHEAPCREATE(0, 400, GMEM_MOVEABLE);
  UINT s2 = GHEAPCREATE(8, 400, GMEM_MOVEABLE | GMEM_ZEROINIT);
  ASSERT_NE(s1, 0);
  ASSERT_NE(s2, 0);
  HLOCAL a = GHEAPALLOC(s1, LMEM_FIXED, 300);
  ASSERT_NE(a, 0);
  EXPECT_EQ(GHEAPALLOC(s1, LMEM_FIXED, 300), 0);  // s1 is full
  HLOCAL b = GHEAPALLOC(s2, LMEM_FIXED, 300);     // s2 is not
  ASSERT_NE(b, 0);
  EXPECT_EQ(GHEAPLOCK(s2, b), 24u);
  EXPECT_EQ(PlatformSetDataSegment(before), before);  // unchanged by the calls
  GHEAPDELETE(s1);
  GHEAPDELETE(s2);
}

TEST(GlobalHeap, FailuresAndBadSelectors) {
  DWORD handles = GlobalHandleCount();
  // Header and heap beyond 64 KB: the 16-bit bounds wrap, the heap cannot be
  // made, and the block is given back.
  EXPECT_EQ(GHEAPCREATE(32, 65530, GMEM_MOVEABLE), 0);
  EXPECT_EQ(GlobalHandleCount(), handles);
  // A selector naming no block.
  EXPECT_EQ(GHEAPDELETE(0x7FF0), 0);
  EXPECT_EQ(GHEAPALLOC(0x7FF0, LMEM_FIXED, 4), 0);
  EXPECT_EQ(GHEAPLOCK(0x7FF0, 4), 0u);
  EXPECT_EQ(GHEAPSIZE(0x7FF0, 4), 0u);
  EXPECT_EQ(GHEAPREALLOC(0x7FF0, 4, 8, 0), 0);
  // A deleted heap's selector is no heap any more.
  UINT sel = GHEAPCREATE(4, 64, GMEM_MOVEABLE);
  ASSERT_NE(sel, 0);
  EXPECT_EQ(GHEAPDELETE(sel), 0);
  EXPECT_EQ(GHEAPALLOC(sel, LMEM_FIXED, 4), 0);
  EXPECT_EQ(GlobalHandleCount(), handles);
}

}  // namespace
