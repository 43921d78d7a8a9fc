// The script heap: value words, frames, limits, collection and critical
// sections, reference records, the registry and code relocation.
#include <cstring>

#include "heap_fixture.h"
#include "platform/gmem.h"
#include "platform/kernel.h"

using namespace heaptest;
using namespace ql::mem;

namespace {

// Drives the heap through its calls and judges the results by value words, by the heap's own
// fields and by the callbacks and use counts the fixture records. A value word holds the kind in
// its top 6 bits, the block number in the next 10 and the offset in the low 16. Many expected
// words and counts are exact, so they depend on a fresh heap and on the order of the allocations
// before them. Words are taken while an object is live and tested after it is freed or swept.
DWORD wordOf(HEAP* h, void* p) { return HEAPPOINTERTOVALUE(h, p); }
// For 0x24010026 the upper half is 0x2401, and masking off the kind bits leaves block 1.
WORD blockOf(DWORD value) { return static_cast<WORD>((value >> 16) & 0x3FF); }

TEST_F(HeapTest, FreshHeapMakesTheExpectedValueWords) {
  HEAP* h = client(0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->wMagic, 0xCCDD);
  EXPECT_EQ(h->nFrames, 1);
  void* a = HEAPALLOC(h, 0, 9, 6);
  void* b = HEAPALLOC(h, 0, 9, 6);
  // Kind 9 shifted by 26 gives 0x24000000, and the first object's data lies at offset 0x26 of
  // block 0. The next lies 12 bytes on, 6 of data and 6 of overhead, at 0x32.
  EXPECT_EQ(wordOf(h, a), 0x24000026u);
  EXPECT_EQ(wordOf(h, b), 0x24000032u);
  ASSERT_TRUE(HEAPCREATEFRAME(h, 0));
  void* c = HEAPALLOC(h, 1, 9, 6);
  EXPECT_EQ(wordOf(h, c), 0x24010026u) << "frame 1 takes block 1";
  void* d = HEAPALLOC(h, 1, 10, 8);
  EXPECT_EQ(wordOf(h, d) >> 26, 10u);
  for (void* p : {a, b, c, d}) {
    DWORD v = wordOf(h, p);
    EXPECT_EQ(HEAPVALUETOPOINTER(h, v), p);
    EXPECT_TRUE(HEAPISVALIDVALUE(h, v));
    // Keeps block and offset and changes only the kind to 11, so the check must compare the kind
    // with the object's own.
    EXPECT_FALSE(HEAPISVALIDVALUE(h, (v & 0x03FFFFFF) | (11u << 26))) << "another kind";
  }
  EXPECT_EQ(HEAPVALUETOFRAME(h, wordOf(h, a)), 0u);
  EXPECT_EQ(HEAPVALUETOFRAME(h, wordOf(h, c)), 1u);
  DWORD gone = wordOf(h, d);
  HEAPFREE(h, d);
  EXPECT_FALSE(HEAPISVALIDVALUE(h, gone));
  EXPECT_FALSE(HEAPISVALIDVALUE(h, 0x24050026u)) << "no block 5";
}

TEST_F(HeapTest, FrameCountStopsAt1024) {
  HEAP* h = client(0);
  // Frame 0 exists from registration, so 1023 creations reach the limit of 1024. The loop index is
  // also the owner, which is why frame 1023 later reports 1023.
  for (int i = 1; i < 1024; ++i) ASSERT_TRUE(HEAPCREATEFRAME(h, static_cast<uintptr_t>(i))) << i;
  EXPECT_EQ(h->nFrames, 1024);
  EXPECT_FALSE(HEAPCREATEFRAME(h, 7777));
  EXPECT_EQ(h->nFrames, 1024);
  EXPECT_EQ(HEAPGETHANDLER(h, 1023), 1023u);
  // Every frame can still allocate.
  EXPECT_NE(HEAPALLOC(h, 1023, 9, 100), nullptr);
  EXPECT_NE(HEAPALLOC(h, 512, 9, 100), nullptr);
  // Releasing one frame makes room for exactly one more, so the second creation below must fail
  // again.
  HEAPRELEASEFRAME(h);
  EXPECT_TRUE(HEAPCREATEFRAME(h, 1));
  EXPECT_FALSE(HEAPCREATEFRAME(h, 2));
}

TEST_F(HeapTest, CarvedFrameGivesItsWholeLengthBack) {
  HEAP* h = client(0);
  ASSERT_TRUE(HEAPCREATEFRAME(h, 0));
  void* a = HEAPALLOC(h, 1, 9, 40);
  ASSERT_NE(a, nullptr);
  // These three readings must be taken before frame 2 exists, since carving it shortens frame 1's
  // length and end.
  WORD lenBefore = headLength(h, 1);
  WORD endBefore = arenaField(h, 1, ARENA_END_AT);
  WORD usedBefore = arenaField(h, 1, ARENA_USED_AT);
  ASSERT_TRUE(HEAPCREATEFRAME(h, 0));
  EXPECT_EQ(addressBlock(h->frames[2].lpHead), addressBlock(h->frames[1].lpHead)) << "carved from frame 1";
  EXPECT_EQ(addressOffset(h->frames[2].lpHead), usedBefore) << "behind frame 1's used part";
  EXPECT_EQ(headLength(h, 1) + headLength(h, 2), lenBefore);
  EXPECT_EQ(arenaField(h, 1, ARENA_END_AT), usedBefore) << "frame 1 is cut at its used mark";
  WORD cut = headLength(h, 1);
  // Frame 2 fills its part, growing the block in place.
  for (int i = 0; i < 20; ++i) ASSERT_NE(HEAPALLOC(h, 2, 9, 1000), nullptr);
  WORD grown = headLength(h, 2);
  // Twenty objects of 1000 bytes outgrow the part frame 2 was given, so the block itself grew. The
  // release must hand back the grown length, not the length first carved off.
  EXPECT_GT(cut + grown, lenBefore);
  HEAPRELEASEFRAME(h);
  EXPECT_EQ(headLength(h, 1), cut + grown);
  EXPECT_EQ(arenaField(h, 1, ARENA_END_AT), usedBefore + grown);
  EXPECT_GT(arenaField(h, 1, ARENA_END_AT), endBefore);
  // Frame 1 bumps on into the returned room.
  void* b = HEAPALLOC(h, 1, 9, 40);
  // 40 bytes of data and 6 of overhead make 46, so b follows a directly: carving and releasing
  // frame 2 left frame 1's used mark where it was.
  EXPECT_EQ(static_cast<BYTE*>(b), static_cast<BYTE*>(a) + 46);
  EXPECT_EQ(h->lpCurFrame, h->frames[1].lpHead);
}

TEST_F(HeapTest, AllocationSizeLimits) {
  HEAP* h = client(0);
  struct Case { UINT size; bool ok; };
  // In a block of 65520 bytes the largest object leaves 44 for everything else, and one byte more
  // is refused. The last sizes lie around the 16-bit edge: 65531 + 4 is 65535, while 65532 + 4 is
  // 65536 and would wrap to 0, so a wrapped sum must not pass as a small request.
  const Case cases[] = {{65476, true}, {65477, false}, {65480, false}, {65531, false},
                        {65532, false}, {65535, false}};
  for (const Case& c : cases) {
    ASSERT_TRUE(HEAPCREATEFRAME(h, 0));
    // Reset in each round, so that the code read below can only come from this allocation.
    h->wError = 0;
    auto* p = static_cast<BYTE*>(HEAPALLOC(h, 1, 9, c.size));
    EXPECT_EQ(p != nullptr, c.ok) << c.size;
    if (p) {
      std::memset(p, 0x5A, c.size);  // the whole object is usable
      EXPECT_EQ(ql::load16(h->blockBase[blockOf(wordOf(h, p))] + BH_SIZE), 65520);
      EXPECT_EQ(h->wError, 0);
    } else {
      EXPECT_EQ(h->wError, 8191) << c.size;
    }
    HEAPRELEASEFRAME(h);
  }
  // The largest object also fits beside others: it gets a block of its own.
  ASSERT_NE(HEAPALLOC(h, 0, 9, 10), nullptr);
  auto* big = static_cast<BYTE*>(HEAPALLOC(h, 0, 9, 65476));
  ASSERT_NE(big, nullptr);
  EXPECT_NE(blockOf(wordOf(h, big)), 0);
  EXPECT_EQ(ql::value::frameBlockCount(h, 0), 2);
}

TEST_F(HeapTest, GrowthPastTheThresholdMakesEveryClientCollectFirst) {
  HEAP* a = client(0);
  client(1);
  client(2);
  client(3, false);  // a client without a callback is skipped
  // No real count here comes near 0xFFFF, as at most 12 objects are made, so a callback that never
  // ran would show.
  WORD objectsSeen = 0xFFFF;
  DWORD thresholdAtCollection = 0;
  g_clients[0].onCall = [&](UINT code, uintptr_t, uintptr_t) -> uintptr_t {
    if (code == 0) thresholdAtCollection = a->dwgcThreshold;
    return 0;
  };
  // Client 1 looks into client 0's heap, which shows that the growth of one heap calls the other
  // clients too, and at what moment.
  g_clients[1].onCall = [&](UINT code, uintptr_t, uintptr_t) -> uintptr_t {
    if (code == 0) objectsSeen = ql::value::frameObjectCount(a, 0);
    return 0;
  };
  int collections = 0;
  for (int i = 0; i < 12; ++i) {
    DWORD request = 60000 + 4;
    // Worked out before the allocation, which changes both fields. A collection is due when the
    // growth since the last one plus this request, 60004 bytes, is more than 0x40000, or 262144.
    bool due = a->dwgcThreshold - a->dwLastGC + request > 0x40000;
    WORD before = ql::value::frameObjectCount(a, 0);
    ASSERT_NE(HEAPALLOC(a, 0, 9, 60000), nullptr);
    if (due) {
      ++collections;
      EXPECT_EQ(objectsSeen, before) << "callbacks run before the object is made";
      // The base for the next round is the threshold as it stood during the callbacks, so growth
      // caused by the new object itself counts towards the next collection.
      EXPECT_EQ(a->dwLastGC, thresholdAtCollection);
    }
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(g_clients[c].count(0), collections) << "client " << c << " after " << i;
      // The total equals the count of code 0, so no other kind of call was made.
      EXPECT_EQ(static_cast<int>(g_clients[c].calls.size()), collections);
    }
  }
  // A single collection would not show that counting starts again from the new base.
  EXPECT_GE(collections, 2);
  for (const Call& call : g_clients[0].calls) {
    EXPECT_EQ(call.v1, 0u);
    EXPECT_EQ(call.v2, 0u);
  }
}

TEST_F(HeapTest, TriggerCountsTheRequestAndBlockGrowthOnly) {
  HEAP* h = client(0);
  // Bring the growth since the last collection to just below the threshold.
  h->dwLastGC = h->dwgcThreshold - (0x40000 - 100) ;
  ASSERT_NE(HEAPALLOC(h, 0, 9, 96), nullptr) << "96 + 4 = 100 is not more than the threshold";
  EXPECT_EQ(g_clients[0].count(0), 0);
  ASSERT_NE(HEAPALLOC(h, 0, 9, 97), nullptr);
  EXPECT_EQ(g_clients[0].count(0), 1);
  EXPECT_EQ(h->dwLastGC, h->dwgcThreshold);
}

TEST_F(HeapTest, OutOfMemoryCollectsOnceThenFails) {
  HEAP* h = client(0);
  client(1);
  // With the budget set to what is already in use, the heap can get no further storage, and 20000
  // bytes do not fit in what frame 0 has.
  DWORD old = ql::platform::gmem::setBudget(ql::platform::gmem::usedBytes());
  EXPECT_EQ(HEAPALLOC(h, 0, 9, 20000), nullptr);
  EXPECT_EQ(h->wError, 8058);
  EXPECT_EQ(g_clients[0].count(0), 1);
  EXPECT_EQ(g_clients[1].count(0), 1);
  // When the collection makes room, the second try succeeds.
  std::vector<void*> small;
  // Fills block 0 until an allocation fails or lands in another block. The failing try calls the
  // clients as well, but no handler is set yet, so nothing is freed.
  for (void* p; (p = HEAPALLOC(h, 0, 9, 100)) != nullptr && blockOf(wordOf(h, p)) == 0;) small.push_back(p);
  ASSERT_GT(small.size(), 30u);
  // Nothing is marked, so this sweep frees all the small objects. The new object is made only
  // afterwards, which is why one object remains at the end.
  g_clients[0].onCall = [h](UINT code, uintptr_t, uintptr_t) -> uintptr_t {
    if (code == 0) HEAPSWEEPFRAME(h, 0);
    return 0;
  };
  h->wError = 0;
  void* p = HEAPALLOC(h, 0, 9, 2000);
  // The budget outlives the heap call, so it is put back before the checks.
  ql::platform::gmem::setBudget(old);
  EXPECT_NE(p, nullptr);
  EXPECT_EQ(h->wError, 0);
  EXPECT_EQ(ql::value::frameObjectCount(h, 0), 1);
}

TEST_F(HeapTest, CreateFrameFailsCleanlyWithoutStorage) {
  HEAP* h = client(0);
  DWORD old = ql::platform::gmem::setBudget(ql::platform::gmem::usedBytes());
  EXPECT_FALSE(HEAPCREATEFRAME(h, 0));
  ql::platform::gmem::setBudget(old);
  EXPECT_EQ(h->nFrames, 1);
  // The failed creation must leave neither a frame nor a block behind, and the same call succeeds
  // once the budget is back.
  EXPECT_EQ(h->nBlocks, 1);
  EXPECT_TRUE(HEAPCREATEFRAME(h, 0));
}

TEST_F(HeapTest, CriticalSectionKeepsNewObjectsThroughASweep) {
  HEAP* h = client(0);
  ASSERT_TRUE(HEAPCREATEFRAME(h, 0));
  // The returned mark is what the matching leave goes back to. Leaving the inner section drops
  // only b's protection, and c, made after that, falls under the outer one again.
  UINT mark = HEAPENTERCRITSECT(h);
  void* a = HEAPALLOC(h, 1, 9, 10);
  UINT inner = HEAPENTERCRITSECT(h);
  void* b = HEAPALLOC(h, 1, 9, 10);
  HEAPLEAVECRITSECT(h, inner);
  void* c = HEAPALLOC(h, 1, 9, 10);  // still inside the outer section
  void* d = HEAPALLOC(h, 0, 9, 10);
  DWORD va = wordOf(h, a), vb = wordOf(h, b), vc = wordOf(h, c);
  // Nothing is marked here, so a and c survive by the section alone.
  HEAPSWEEPFRAME(h, 1);
  EXPECT_TRUE(HEAPISVALIDVALUE(h, va));
  EXPECT_FALSE(HEAPISVALIDVALUE(h, vb)) << "the inner section has ended";
  EXPECT_TRUE(HEAPISVALIDVALUE(h, vc));
  HEAPLEAVECRITSECT(h, mark);
  EXPECT_EQ(h->nCritSect, 0);
  EXPECT_EQ(h->fInCritSect, 0);
  HEAPMARKFRAME(h, c);
  HEAPSWEEPFRAME(h, 1);
  EXPECT_FALSE(HEAPISVALIDVALUE(h, va)) << "swept once the section is left";
  EXPECT_TRUE(HEAPISVALIDVALUE(h, vc)) << "marked";
  EXPECT_EQ(ql::value::frameObjectCount(h, 1), 1);
  (void)d;
}

TEST_F(HeapTest, FreeingAListedObjectEmptiesItsEntry) {
  HEAP* h = client(0);
  ASSERT_TRUE(HEAPCREATEFRAME(h, 0));
  ASSERT_TRUE(HEAPCREATEFRAME(h, 0));
  UINT mark = HEAPENTERCRITSECT(h);
  void* lower = HEAPALLOC(h, 1, 9, 10);
  void* top = HEAPALLOC(h, 2, 9, 10);
  EXPECT_EQ(h->nCritSect, 2);
  // The entry becomes 0 but the count stays, so the marks returned by earlier enters still fit the
  // list. Here lower has entry 0 and top entry 1, in the order they were made.
  HEAPFREE(h, lower);
  EXPECT_EQ(h->nCritSect, 2);
  EXPECT_EQ(h->lpCritSect[0], 0u);
  HEAPFREE(h, top);
  EXPECT_EQ(h->nCritSect, 2) << "entries are emptied in place";
  EXPECT_EQ(h->lpCritSect[1], 0u);
  HEAPSWEEPFRAME(h, 2);
  HEAPLEAVECRITSECT(h, mark);
  EXPECT_EQ(h->nCritSect, 0);
}

TEST_F(HeapTest, ReleasedFrameLeavesNoProtectionBehind) {
  HEAP* h = client(0);
  ASSERT_TRUE(HEAPCREATEFRAME(h, 0));
  HEAPENTERCRITSECT(h);
  ASSERT_TRUE(HEAPCREATEFRAME(h, 0));
  void* x = HEAPALLOC(h, 2, 9, 10);
  HEAPRELEASEFRAME(h);  // as when a script error unwinds inside the section
  // Mark 0 stands for the start of the list, so this leaves every open section at once.
  UINT mark = 0;
  HEAPLEAVECRITSECT(h, mark);
  ASSERT_TRUE(HEAPCREATEFRAME(h, 0));
  // Made outside any section but at x's old address. An entry left over from x would match it and
  // wrongly carry it through the sweep.
  void* y = HEAPALLOC(h, 2, 9, 10);
  EXPECT_EQ(y, x) << "the same place is reused";
  HEAPSWEEPFRAME(h, 2);
  EXPECT_EQ(ql::value::frameObjectCount(h, 2), 0) << "the stale entry does not keep the new object";
}

TEST_F(HeapTest, MarkPointerMarksTheObjectHoldingAnInteriorAddress) {
  HEAP* h = client(0);
  ASSERT_TRUE(HEAPCREATEFRAME(h, 0));
  auto* a = static_cast<BYTE*>(HEAPALLOC(h, 1, 9, 100));
  auto* b = static_cast<BYTE*>(HEAPALLOC(h, 1, 9, 100));
  auto* lower = static_cast<BYTE*>(HEAPALLOC(h, 0, 9, 100));
  EXPECT_TRUE(HEAPMARKPOINTER(h, 1, a + 57));
  EXPECT_FALSE(HEAPMARKPOINTER(h, 1, lower + 5)) << "frame 0's storage";
  EXPECT_FALSE(HEAPMARKPOINTER(h, 0, a)) << "frame 1's storage";
  // A stack address lies in no block of the heap, so the search must refuse it rather than take it
  // for an object.
  int local = 0;
  EXPECT_FALSE(HEAPMARKPOINTER(h, 1, &local));
  DWORD va = wordOf(h, a), vb = wordOf(h, b);
  HEAPSWEEPFRAME(h, 1);
  EXPECT_TRUE(HEAPISVALIDVALUE(h, va));
  EXPECT_FALSE(HEAPISVALIDVALUE(h, vb));
  // The mark is the top bit of the word 4 bytes before the data. Left set, it would keep the
  // object through the next sweep as well.
  EXPECT_EQ(ql::load16(a - 4) & 0x8000, 0) << "the sweep clears the mark";
}

TEST_F(HeapTest, EmptiedAdditionalBlocksAreReleased) {
  HEAP* h = client(0);
  ASSERT_TRUE(HEAPCREATEFRAME(h, 0));
  std::vector<void*> big;
  // Two objects of 40000 bytes cannot share a block of at most 65520, so each takes one: the first
  // the grown head block, the others a block each.
  for (int i = 0; i < 4; ++i) big.push_back(HEAPALLOC(h, 1, 9, 40000));
  EXPECT_EQ(ql::value::frameBlockCount(h, 1), 4) << "the head block grew for the first";
  WORD blocks = h->nBlocks;
  HEAPFREE(h, big[2]);
  EXPECT_EQ(ql::value::frameBlockCount(h, 1), 3);
  EXPECT_EQ(h->nBlocks, blocks - 1);
  // big[0] lies in the head block, so both additional blocks still left become empty in the sweep
  // and go.
  HEAPMARKFRAME(h, big[0]);
  HEAPSWEEPFRAME(h, 1);
  EXPECT_EQ(ql::value::frameBlockCount(h, 1), 1);
  EXPECT_EQ(ql::value::frameObjectCount(h, 1), 1);
  // A new object still finds room after the chain was cut.
  EXPECT_NE(HEAPALLOC(h, 1, 9, 40000), nullptr);
  EXPECT_EQ(ql::value::frameBlockCount(h, 1), 2);
}

TEST_F(HeapTest, ReferenceSlotsOfFrameZeroAreAlwaysNew) {
  HEAP* h = client(0);
  const DWORD book = 0x68010010;
  DWORD r1 = 0, r2 = 0;
  EXPECT_EQ(HEAPFINDCDBVALUE(h, 0, book, &r1), FALSE);
  // The record is itself an object with data at 0x26, and 0x26 + 6 is 0x2C. The kind bits come
  // from the reference, the low bits name the slot, and slots lie 4 bytes apart.
  EXPECT_EQ(r1, 0x6800002Cu) << "record data at 0x26, first slot 6 bytes on";
  EXPECT_EQ(HEAPFINDCDBVALUE(h, 0, book, &r2), FALSE);
  EXPECT_EQ(r2, r1 + 4);
  EXPECT_EQ(g_uses[book], 2);
  EXPECT_EQ(HEAPGETCDBVALUE(h, r1), book);
  EXPECT_EQ(HEAPCDBVALUEFRAME(h, r2), 0u);
  HEAPFREECDBVALUE(h, r1);
  EXPECT_EQ(g_uses[book], 1);
  EXPECT_FALSE(HEAPCDBVALUEVALID(h, r1));
  EXPECT_TRUE(HEAPCDBVALUEVALID(h, r2));
  DWORD r3 = 0;
  // Another reference takes the emptied slot: the offset 0x2C is the same, but the word now
  // carries the kind bits of 0x6C050020.
  HEAPFINDCDBVALUE(h, 0, 0x6C050020, &r3);
  EXPECT_EQ(r3, 0x6C00002Cu) << "the emptied slot is used again";
}

TEST_F(HeapTest, ReferenceSlotsOfOtherFramesAreShared) {
  HEAP* h = client(0);
  ASSERT_TRUE(HEAPCREATEFRAME(h, 0));
  const DWORD page = 0x6C050044;
  DWORD r1 = 0, r2 = 0;
  EXPECT_EQ(HEAPFINDCDBVALUE(h, 1, page, &r1), FALSE);
  EXPECT_EQ(g_uses[page], 1);
  // TRUE means the reference was already in the frame. The same slot word comes back and no second
  // use is counted, so the frame's close gives back just one.
  EXPECT_EQ(HEAPFINDCDBVALUE(h, 1, page, &r2), TRUE);
  EXPECT_EQ(r2, r1);
  EXPECT_EQ(g_uses[page], 1);
  EXPECT_EQ(r1 >> 16, 0x6C01u) << "kind bits and block 1";
  HEAPFREECDBVALUE(h, r1);
  EXPECT_EQ(g_uses[page], 1) << "slots of other frames are left to their frame";
  // More than 20 references take a second record.
  for (DWORD i = 0; i < 25; ++i) {
    DWORD r = 0;
    HEAPFINDCDBVALUE(h, 1, 0x70170100 + 2 * i, &r);
    EXPECT_EQ(HEAPGETCDBVALUE(h, r), 0x70170100 + 2 * i);
  }
  // Closing the frame must give back the uses in both records, 26 references in all.
  HEAPRELEASEFRAME(h);
  for (const auto& [ref, uses] : g_uses) EXPECT_EQ(uses, 0) << std::hex << ref;
}

TEST_F(HeapTest, SweepDropsUnmarkedReferencesAndEmptyRecords) {
  HEAP* h = client(0);
  ASSERT_TRUE(HEAPCREATEFRAME(h, 0));
  DWORD kept = 0, dropped = 0;
  HEAPFINDCDBVALUE(h, 1, 0x68010002, &kept);
  HEAPFINDCDBVALUE(h, 1, 0x68010004, &dropped);
  HEAPMARKCDBVALUE(h, kept, 0);  // the wrong frame marks nothing
  HEAPSWEEPFRAME(h, 1);
  EXPECT_EQ(g_uses[0x68010002], 0);
  EXPECT_EQ(ql::value::frameObjectCount(h, 1), 0) << "the emptied record is freed";
  // The first sweep freed both slots with their record, so the references are entered anew before
  // the mark is tried with the right frame.
  HEAPFINDCDBVALUE(h, 1, 0x68010002, &kept);
  HEAPFINDCDBVALUE(h, 1, 0x68010004, &dropped);
  HEAPMARKCDBVALUE(h, kept, 1);
  HEAPSWEEPFRAME(h, 1);
  EXPECT_EQ(g_uses[0x68010002], 1);
  EXPECT_EQ(g_uses[0x68010004], 0);
  EXPECT_EQ(HEAPGETCDBVALUE(h, kept), 0x68010002u) << "the mark is cleared";
  EXPECT_FALSE(HEAPCDBVALUEVALID(h, dropped));
  EXPECT_EQ(ql::value::frameObjectCount(h, 1), 1);
  // A slot filled inside a critical section survives a sweep unmarked.
  UINT mark = HEAPENTERCRITSECT(h);
  DWORD building = 0;
  HEAPFINDCDBVALUE(h, 1, 0x68010006, &building);
  HEAPSWEEPFRAME(h, 1);
  EXPECT_EQ(HEAPGETCDBVALUE(h, building), 0x68010006u);
  HEAPLEAVECRITSECT(h, mark);
  // Outside the section the unmarked slot is dropped like any other, and its use comes back.
  HEAPSWEEPFRAME(h, 1);
  EXPECT_EQ(g_uses[0x68010006], 0);
}

TEST_F(HeapTest, ForgedSlotWordsAreNotFound) {
  HEAP* h = client(0);
  DWORD r = 0;
  HEAPFINDCDBVALUE(h, 0, 0x68010008, &r);
  void* s = HEAPALLOC(h, 0, 9, 100);
  // Fills the plain object with non-zero bytes, so that a lookup which took it for a record would
  // find seemingly filled slots.
  std::memset(s, 0xFF, 100);
  // In order: the middle of a slot, the place just past the 20 slots (20 * 4 = 80), the start of
  // the record before its first slot, a plain object, block 0x300, which this heap does not have,
  // and an offset near the end of the 16-bit range.
  const DWORD forged[] = {r + 2, r + 80, r - 6, wordOf(h, s), 0x50000000u | 0x03000026u, 0x6800FFFEu};
  for (DWORD v : forged) {
    EXPECT_FALSE(HEAPCDBVALUEVALID(h, v)) << std::hex << v;
    EXPECT_EQ(HEAPGETCDBVALUE(h, v), 0u);
  }
  EXPECT_TRUE(HEAPCDBVALUEVALID(h, r));
}

TEST_F(HeapTest, RegistryIsMadeAndFreedWithItsHeaps) {
  // Holds only if every heap registered earlier in this process has been deregistered.
  ASSERT_EQ(ql::value::registryCapacity(), 0);
  std::vector<HEAP*> heaps;
  for (int i = 0; i < 20; ++i) heaps.push_back(HEAPREGISTER(nullptr));
  EXPECT_EQ(ql::value::registryCount(), 20);
  // The capacity goes 10, 19, 28, and the 20th heap is the one that needs the last step.
  EXPECT_EQ(ql::value::registryCapacity(), 28) << "10, then 9 more at a time";
  HEAPDEREGISTER(heaps[3]);
  heaps[3] = HEAPREGISTER(nullptr);
  EXPECT_EQ(ql::value::registryCapacity(), 28);
  for (HEAP* h : heaps) HEAPDEREGISTER(h);
  EXPECT_EQ(ql::value::registryCapacity(), 0);
  HEAP* again = HEAPREGISTER(nullptr);
  EXPECT_EQ(ql::value::registryCapacity(), 10);
  HEAPDEREGISTER(again);
}

TEST_F(HeapTest, DeregisteringFreesEveryBlock) {
  DWORD handles = GlobalHandleCount();
  // Registered directly and not through client(), so TearDown does not know it and the test must
  // deregister it itself.
  HEAP* h = HEAPREGISTER(nullptr);
  ASSERT_TRUE(HEAPCREATEFRAME(h, 0));
  for (int i = 0; i < 10; ++i) HEAPALLOC(h, 1, 9, 30000);
  DWORD r = 0;
  HEAPFINDCDBVALUE(h, 0, 0x68010010, &r);
  // Frame 1 has to go first, as deregistering with a frame open asserts. The reference in frame 0
  // stays, so its use can only come back through HEAPDEREGISTER.
  HEAPRELEASEFRAME(h);
  EXPECT_GT(GlobalHandleCount(), handles);
  HEAPDEREGISTER(h);
  EXPECT_EQ(GlobalHandleCount(), handles);
  EXPECT_EQ(g_uses[0x68010010], 0) << "frame 0's references give their uses back";
}

TEST_F(HeapTest, BrokenCallingOrderIsAnAssertion) {
  HEAP* h = client(0);
  // Frame 0 lives as long as the heap and cannot be released. The hook throws out of the call, and
  // the heap is used on afterwards.
  EXPECT_THROW(HEAPRELEASEFRAME(h), AssertionFailure);
  EXPECT_THROW(HEAPALLOC(h, 1, 9, 10), AssertionFailure);
  ASSERT_TRUE(HEAPCREATEFRAME(h, 0));
  EXPECT_THROW(HEAPDEREGISTER(h), AssertionFailure);
  void* p = HEAPALLOC(h, 1, 9, 10);
  HEAPALLOC(h, 1, 9, 10);
  HEAPFREE(h, p);
  EXPECT_THROW(HEAPFREE(h, p), AssertionFailure);
}

TEST_F(HeapTest, NotificationsReachEveryClientWithACallback) {
  client(0);
  client(1, false);
  client(2);
  int book = 0;
  HEAPNOTIFYOBJECTGONE(0x70170022);
  HEAPNOTIFYBOOKGONE(&book);
  for (int c : {0, 2}) {
    ASSERT_EQ(g_clients[c].calls.size(), 2u);
    EXPECT_EQ(g_clients[c].calls[0].code, 3u);
    EXPECT_EQ(g_clients[c].calls[0].v1, 0x70170022u);
    EXPECT_EQ(g_clients[c].calls[1].code, 4u);
    EXPECT_EQ(g_clients[c].calls[1].v1, reinterpret_cast<uintptr_t>(&book));
  }
}

TEST_F(HeapTest, MovedCodeIsSharedByTheFramesRunningIt) {
  HEAP* h = client(0);
  // A code block with two handler records; the owner lies 29 bytes in.
  std::vector<BYTE> code(200, 0);
  std::vector<BYTE> copy(200, 0);
  uintptr_t base = reinterpret_cast<uintptr_t>(code.data());
  // Frames 1 and 3 run the record at the start of the block and frame 2 the one at 100. Moving the
  // first 100 bytes therefore concerns frames 1 and 3 only.
  ASSERT_TRUE(HEAPCREATEFRAME(h, base + 29));
  ASSERT_TRUE(HEAPCREATEFRAME(h, base + 100 + 29));
  ASSERT_TRUE(HEAPCREATEFRAME(h, base + 29));
  std::vector<uintptr_t> places;
  g_clients[0].onCall = [&](UINT code1, uintptr_t v1, uintptr_t v2) -> uintptr_t {
    if (code1 != 1) return 0;
    places.push_back(v2);
    // The reply is the frame's new owner, again 29 bytes into the record. When no place is
    // offered, v2 is 0 and the handler supplies the copy itself.
    return v2 ? v2 + 29 : reinterpret_cast<uintptr_t>(copy.data()) + 29;
  };
  HEAPRELOCATECODE(code.data(), 100, copy.data());
  ASSERT_EQ(g_clients[0].calls.size(), 2u);
  // The low word is the frame number and the high word the length of the code.
  EXPECT_EQ(g_clients[0].calls[0].v1, MAKELONG(1, 100));
  EXPECT_EQ(g_clients[0].calls[1].v1, MAKELONG(3, 100));
  EXPECT_EQ(places[0], reinterpret_cast<uintptr_t>(copy.data()));
  EXPECT_EQ(places[1], reinterpret_cast<uintptr_t>(copy.data())) << "the next frame shares the copy";
  EXPECT_EQ(HEAPGETHANDLER(h, 1), reinterpret_cast<uintptr_t>(copy.data()) + 29);
  EXPECT_EQ(HEAPGETHANDLER(h, 2), base + 129);

  // Saving: the record's length is its name offset, the name and its zero.
  g_clients[0].calls.clear();
  ql::store16(&code[100 + 5], 40);
  std::memcpy(&code[140], "mouseUp", 8);
  HEAPSAVECODE(code.data(), 200);
  ASSERT_EQ(g_clients[0].calls.size(), 1u);
  // Only frame 2 still runs inside the block, since frames 1 and 3 now point into the copy. The
  // length is 40 + 7 + 1 = 48.
  EXPECT_EQ(g_clients[0].calls[0].v1, MAKELONG(2, 40 + 7 + 1));
  EXPECT_EQ(g_clients[0].calls[0].v2, 0u);
  // A name offset past the block is not followed.
  g_clients[0].calls.clear();
  HEAPGETHANDLER(h, 2);
  // The reply to the save names the copy as owner, so the frame is pointed back into the block.
  // Otherwise the lack of calls below would prove nothing.
  h->frames[2].dwOwner = base + 100 + 29;
  // The name would start at 100 + 150 = 250, past the 200 bytes of the block, so the frame is
  // passed over without a call.
  ql::store16(&code[100 + 5], 150);
  HEAPSAVECODE(code.data(), 200);
  EXPECT_TRUE(g_clients[0].calls.empty());
}

}  // namespace
