// Frames opened without storage (ql::value::openFrame): they count and name
// their owner at once, get a head only when something goes into them (every
// frame below first), and leave the heap exactly as eagerly made frames do.
#include <cstring>
#include <vector>

#include "heap_fixture.h"

using namespace heaptest;
using namespace ql::mem;

namespace {

DWORD wordOf(HEAP* h, void* p) { return HEAPPOINTERTOVALUE(h, p); }

TEST_F(HeapTest, OpenFramesCountAtOnceAndCloseWithoutStorage) {
  HEAP* h = client(0);
  const DWORD head0 = h->lpCurFrame;
  ASSERT_TRUE(ql::value::openFrame(h, 111));
  ASSERT_TRUE(ql::value::openFrame(h, 222));
  EXPECT_EQ(h->nFrames, 3);
  EXPECT_EQ(HEAPGETHANDLER(h, 1), 111u);
  EXPECT_EQ(HEAPGETHANDLER(h, 2), 222u);
  EXPECT_EQ(h->frames[2].lpHead, 0u) << "nothing was put in it";
  EXPECT_EQ(h->lpCurFrame, head0);
  EXPECT_EQ(ql::value::frameObjectCount(h, 2), 0);
  HEAPSWEEPFRAME(h, 2);  // a collection over a frame without storage
  EXPECT_FALSE(HEAPISVALIDVALUE(h, 0x24010026u)) << "no block was taken for them";
  ql::value::closeFrame(h);
  HEAPRELEASEFRAME(h);  // the plain release takes one too
  EXPECT_EQ(h->nFrames, 1);
  EXPECT_EQ(h->lpCurFrame, head0);
  EXPECT_EQ(h->nBlocks, 1) << "frame 0's block only";
}

TEST_F(HeapTest, AValuePutIntoAnOpenFrameGivesItAndTheFramesBelowTheirHeads) {
  HEAP* h = client(0);
  for (uintptr_t i = 1; i <= 3; ++i) ASSERT_TRUE(ql::value::openFrame(h, i));
  // Into frame 2: frames 1 and 2 get heads, frame 3 stays without.
  void* a = HEAPALLOC(h, 2, 9, 6);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(h->frames[1].lpHead, 0u);
  EXPECT_NE(h->frames[2].lpHead, 0u);
  EXPECT_EQ(h->frames[3].lpHead, 0u);
  EXPECT_EQ(h->lpCurFrame, h->frames[2].lpHead);
  EXPECT_EQ(HEAPVALUETOFRAME(h, wordOf(h, a)), 2u);
  EXPECT_TRUE(HEAPISVALIDVALUE(h, wordOf(h, a)));
  EXPECT_EQ(addressBlock(h->frames[1].lpHead), 1) << "frame 1 takes a block of its own, as when made at once";
  EXPECT_EQ(addressBlock(h->frames[2].lpHead), 1) << "frame 2 is carved from frame 1";
  // A frame made the usual way above open ones gives them their heads first.
  ASSERT_TRUE(HEAPCREATEFRAME(h, 4));
  EXPECT_NE(h->frames[3].lpHead, 0u);
  EXPECT_EQ(h->lpCurFrame, h->frames[4].lpHead);
  void* b = HEAPALLOC(h, 4, 9, 6);
  ASSERT_NE(b, nullptr);
  DWORD bv = wordOf(h, b), av = wordOf(h, a);
  for (int i = 0; i < 3; ++i) HEAPRELEASEFRAME(h);
  EXPECT_FALSE(HEAPISVALIDVALUE(h, bv));
  EXPECT_FALSE(HEAPISVALIDVALUE(h, av)) << "frame 2's value went with it";
  ql::value::closeFrame(h);
  EXPECT_EQ(h->nFrames, 1);
  EXPECT_EQ(h->nBlocks, 1) << "every block given back";
}

// The same allocations, with frames opened eagerly or without storage,
// leave the same value words and the same frame 0.
TEST_F(HeapTest, OpenFramesGiveTheSameValuesAsFramesMadeAtOnce) {
  auto run = [&](int n, bool open) {
    HEAP* h = client(n);
    std::vector<DWORD> words;
    auto push = [&](uintptr_t owner) {
      return open ? ql::value::openFrame(h, owner) : HEAPCREATEFRAME(h, owner);
    };
    words.push_back(wordOf(h, HEAPALLOC(h, 0, 9, 10)));
    for (uintptr_t depth = 1; depth <= 6; ++depth) {
      EXPECT_TRUE(push(depth));
      if (depth % 2 == 0) words.push_back(wordOf(h, HEAPALLOC(h, h->nFrames - 1u, 9, 20 * depth)));
    }
    for (int i = 0; i < 3; ++i) (open ? ql::value::closeFrame(h) : HEAPRELEASEFRAME(h));
    words.push_back(wordOf(h, HEAPALLOC(h, h->nFrames - 1u, 9, 30)));
    while (h->nFrames > 1) (open ? ql::value::closeFrame(h) : HEAPRELEASEFRAME(h));
    words.push_back(wordOf(h, HEAPALLOC(h, 0, 9, 12)));
    words.push_back(h->nBlocks);
    return words;
  };
  EXPECT_EQ(run(0, true), run(1, false));
}

TEST_F(HeapTest, ReferencesAndSavedCodeReachOpenFrames) {
  HEAP* h = client(0);
  std::vector<BYTE> code(200, 0);
  const auto base = reinterpret_cast<uintptr_t>(code.data());
  ql::store16(&code[100 + 5], 40);
  std::memcpy(&code[140], "mouseUp", 8);
  ASSERT_TRUE(ql::value::openFrame(h, base + 100 + 29));
  // The search for running handlers sees a frame without storage.
  HEAPSAVECODE(code.data(), 200);
  ASSERT_EQ(g_clients[0].count(1), 1);
  EXPECT_EQ(g_clients[0].calls.back().v1, MAKELONG(1, 40 + 7 + 1));
  // A reference kept in it gives the frame its head; its use comes back at the close.
  DWORD slot = 0;
  EXPECT_FALSE(HEAPFINDCDBVALUE(h, 1, 0x68000010u, &slot));
  EXPECT_NE(slot, 0u);
  EXPECT_NE(h->frames[1].lpHead, 0u);
  EXPECT_EQ(g_uses[0x68000010u], 1);
  ql::value::closeFrame(h);
  EXPECT_EQ(g_uses[0x68000010u], 0);
  EXPECT_EQ(h->nFrames, 1);
}

}  // namespace
