// Arenas and heap blocks.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "memory/arena.h"
#include "memory/block.h"
#include "platform/gmem.h"
#include "platform/kernel.h"

using namespace ql::mem;

namespace {

// Carries the text of a failed assertion out of the memory code as an exception of its own type,
// so EXPECT_THROW can tell it from other errors.
struct AssertionFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// Leaves by throwing, so the call that asserted does not run on past its failed check.
void throwingHook(const char* expr, const char*, int) { throw AssertionFailure(expr); }

// An arena over a block-sized buffer, at the place a whole block's arena has.
class ArenaTest : public ::testing::Test {
 protected:
  static constexpr WORD kArena = 22;
  // The fill is nonzero, so a header field that ARENAINIT left unwritten would read 0xEEEE instead
  // of the 0 expected for the busy count and the free head.
  std::vector<BYTE> buf = std::vector<BYTE>(4096, 0xEE);
  BYTE* s = buf.data();
  AssertHook oldHook = nullptr;

  // The hook goes in before the first arena call, so an assertion during set-up also arrives as an
  // exception. The length 4096 - 22 = 4074 puts the end mark at offset 4096, the size of the
  // buffer.
  void SetUp() override {
    oldHook = setAssertHook(throwingHook);
    ARENAINIT(s, kArena, 4096 - kArena);
  }
  void TearDown() override { setAssertHook(oldHook); }

  WORD used() const { return rd16(s, kArena + ARENA_USED_AT); }
  WORD end() const { return rd16(s, kArena + ARENA_END_AT); }
  WORD busy() const { return rd16(s, kArena + ARENA_BUSY_AT); }
  WORD freeHead() const { return rd16(s, kArena + ARENA_FREE_AT); }
  // Takes the data offset that ARENAALLOC returns; the size word lies two bytes in front of it.
  WORD pieceAt(WORD data) const { return pieceSize(rd16(s, data - 2)); }
  // Offsets of the free pieces in list order.
  std::vector<WORD> freeList() const {
    std::vector<WORD> out;
    // The link to the next free piece lies at p + 2, where a busy piece has its data, and 0 ends
    // the list. The cap of 100 stops the walk if broken links form a ring.
    for (WORD p = freeHead(); p && out.size() < 100; p = rd16(s, p + 2)) out.push_back(p);
    return out;
  }
};

// A piece is the request plus a 2-byte size word, rounded up to even: 5 + 2 = 7 gives 8. The least
// is 6, room for the size word and the two links of a free piece. From 65533 on the rounded size
// no longer fits a WORD, and the answer is 0.
TEST(ArenaRoundSize, PieceSizesOfRequests) {
  struct Case { DWORD request; WORD piece; };
  const Case cases[] = {{0, 6}, {1, 6}, {4, 6}, {5, 8}, {6, 8}, {7, 10},
                        {65532, 65534}, {65533, 0}, {65534, 0}, {65535, 0}, {70000, 0}};
  for (const Case& c : cases) EXPECT_EQ(ARENAROUNDSIZE(c.request), c.piece) << "request " << c.request;
}

TEST_F(ArenaTest, InitSetsHeaderAndEvenEnd) {
  EXPECT_EQ(rd16(s, kArena), ARENA_MAGIC);
  EXPECT_EQ(busy(), 0);
  EXPECT_EQ(used(), kArena + ARENA_HEADER_SIZE);
  EXPECT_EQ(end(), 4096);
  EXPECT_EQ(freeHead(), 0);
  ARENAINIT(s, kArena, 101);  // an odd length is rounded up
  EXPECT_EQ(end(), kArena + 102);
}

// With the arena at 22 and a 10-byte header, the first piece starts at 32 and its data at 34.
// Requests of 1 and 5 take 6 and 8 bytes, so the data offsets run 34, 40, 48, and the 102-byte
// third piece puts the used mark at 46 + 102 = 148.
TEST_F(ArenaTest, BumpsTheUsedMarkWhileTheEndHasRoom) {
  WORD a = ARENAALLOC(s, kArena, 1);
  WORD b = ARENAALLOC(s, kArena, 5);
  WORD c = ARENAALLOC(s, kArena, 100);
  EXPECT_EQ(a, kArena + ARENA_HEADER_SIZE + 2);
  EXPECT_EQ(b, a + 6);
  EXPECT_EQ(c, b + 8);
  EXPECT_EQ(used(), c - 2 + 102);
  EXPECT_EQ(busy(), 3);
  EXPECT_TRUE(TSTBUSY(rd16(s, c - 2)));
}

// Even the piece right below the used mark goes to the free list when freed; the mark does not
// move back.
TEST_F(ArenaTest, FreeingBelowTheUsedMarkKeepsTheMark) {
  ARENAALLOC(s, kArena, 10);
  WORD last = ARENAALLOC(s, kArena, 10);
  WORD mark = used();
  ARENAFREE(s, kArena, last);
  EXPECT_EQ(used(), mark);
  EXPECT_EQ(busy(), 1);
  EXPECT_EQ(freeList(), std::vector<WORD>{static_cast<WORD>(last - 2)});
  // The end still has room, so the next piece is carved there, not reused.
  WORD next = ARENAALLOC(s, kArena, 10);
  EXPECT_EQ(next, mark + 2);
}

// The pieces start at 32, 44, 56, 68 and 80, and the arena ends at 92. A free merges forward only:
// freeing p[2] joins it to p[3] as 24 bytes, while p[1] stays a separate 12. The search joins
// these into 36 when it needs 32.
TEST_F(ArenaTest, FirstFitMergesNeighboursWhenTheEndIsFull) {
  ARENAINIT(s, kArena, 10 + 5 * 12);  // room for exactly five 12-byte pieces
  WORD p[5];
  for (WORD& x : p) x = ARENAALLOC(s, kArena, 10);
  EXPECT_EQ(ARENAALLOC(s, kArena, 1), 0) << "the arena is full";
  ARENAFREE(s, kArena, p[3]);
  ARENAFREE(s, kArena, p[1]);
  ARENAFREE(s, kArena, p[2]);  // merges with p[3] behind it
  // 30 data bytes need a 32-byte piece: only p[1] merged with p[2] and p[3] holds it.
  WORD q = ARENAALLOC(s, kArena, 30);
  EXPECT_EQ(q, p[1]);
  EXPECT_EQ(pieceAt(q), 36) << "a 32-byte need leaves 4 bytes: the piece goes out whole";
  // Five pieces less three freed, plus the merged one handed out again.
  EXPECT_EQ(busy(), 3);
}

// A remnant must hold at least 6 bytes to stand on the free list. Of 20 bytes, request 12 takes 14
// and leaves 6, so it splits; request 13 takes 16 and leaves 4, so the whole piece goes out.
TEST_F(ArenaTest, SplitsOnlyWhenMoreThanFiveBytesRemain) {
  struct Case { WORD freed; WORD request; WORD taken; bool tail; };
  // A freed 20-byte piece (18 data bytes) serves each request.
  const Case cases[] = {{18, 12, 14, true}, {18, 13, 20, false}, {18, 14, 20, false},
                        {18, 10, 12, true}, {18, 18, 20, false}};
  for (const Case& c : cases) {
    // Header, the 20-byte piece and a 6-byte piece behind it fill the arena, so the later request
    // cannot be carved at the end and has to reuse the freed piece.
    ARENAINIT(s, kArena, 10 + 20 + 6);
    WORD a = ARENAALLOC(s, kArena, c.freed);
    WORD b = ARENAALLOC(s, kArena, 4);
    ASSERT_NE(b, 0);
    ARENAFREE(s, kArena, a);
    WORD q = ARENAALLOC(s, kArena, c.request);
    EXPECT_EQ(q, a) << "request " << c.request;
    EXPECT_EQ(pieceAt(q), c.taken) << "request " << c.request;
    EXPECT_EQ(!freeList().empty(), c.tail) << "request " << c.request;
    if (c.tail) {
      EXPECT_EQ(pieceSize(rd16(s, freeList()[0])), 20 - c.taken);
    }
  }
}

// Each request of 8 makes a 10-byte piece, so both freed runs come to 20 bytes. The run at p[4]
// joins a piece that was already free with one the sweep rejects.
TEST_F(ArenaTest, SweepRebuildsFreeListInAddressOrder) {
  WORD p[6];
  for (int i = 0; i < 6; ++i) p[i] = ARENAALLOC(s, kArena, 8);
  ARENAFREE(s, kArena, p[4]);
  // Keep 0 and 3; 1-2 form one run, 4 (free) and 5 (rejected) another.
  std::map<WORD, int> judged;
  // The callback gets data offsets and returns true to keep a piece. The sweep's result is the
  // number of pieces still busy.
  WORD sweptBusy = ARENASWEEP(s, kArena, [&](BYTE*, WORD data) {
    ++judged[data];
    return data == p[0] || data == p[3];
  });
  // Each busy piece is judged once (the collector's test clears marks).
  std::map<WORD, int> once{{p[0], 1}, {p[1], 1}, {p[2], 1}, {p[3], 1}, {p[5], 1}};
  // p[4] is missing from the expected map because a piece that is already free is not offered to
  // the callback.
  EXPECT_EQ(judged, once);
  EXPECT_EQ(sweptBusy, 2);
  EXPECT_EQ(busy(), 2);
  std::vector<WORD> expected{static_cast<WORD>(p[1] - 2), static_cast<WORD>(p[4] - 2)};
  EXPECT_EQ(freeList(), expected);
  EXPECT_EQ(pieceSize(rd16(s, p[1] - 2)), 20);
  EXPECT_EQ(pieceSize(rd16(s, p[4] - 2)), 20);
  // Links hold the offsets of pieces, not of their data, hence the - 2 on both sides.
  EXPECT_EQ(rd16(s, p[4] - 2 + 4), p[1] - 2) << "back link of the second run";
  EXPECT_TRUE(TSTBUSY(rd16(s, p[0] - 2)));
  EXPECT_TRUE(TSTBUSY(rd16(s, p[3] - 2)));
}

// With no piece kept, the used mark falls back to the end of the header and the free list is
// empty, so the next allocation starts at the first piece again instead of reusing one large free
// run.
TEST_F(ArenaTest, SweepThatFreesEverythingResetsTheArena) {
  for (int i = 0; i < 5; ++i) ARENAALLOC(s, kArena, 30);
  EXPECT_EQ(ARENASWEEP(s, kArena, [](BYTE*, WORD) { return false; }), 0);
  EXPECT_EQ(used(), kArena + ARENA_HEADER_SIZE);
  EXPECT_EQ(freeHead(), 0);
  EXPECT_EQ(ARENAALLOC(s, kArena, 3), kArena + ARENA_HEADER_SIZE + 2);
}

// A piece covers its size word and its data: a + 39 is the last of a's 40 data bytes, and b - 2 is
// b's size word. The answer is the piece's own offset, or 0 for an offset above the used mark or
// inside a free piece.
TEST_F(ArenaTest, FindsThePieceContainingAnInteriorOffset) {
  WORD a = ARENAALLOC(s, kArena, 40);
  WORD b = ARENAALLOC(s, kArena, 40);
  EXPECT_EQ(arenaFindContaining(s, kArena, static_cast<WORD>(a + 39)), a - 2);
  EXPECT_EQ(arenaFindContaining(s, kArena, static_cast<WORD>(b - 2)), b - 2);
  EXPECT_EQ(arenaFindContaining(s, kArena, static_cast<WORD>(used() + 4)), 0);
  ARENAFREE(s, kArena, a);
  EXPECT_EQ(arenaFindContaining(s, kArena, static_cast<WORD>(a + 3)), 0) << "a free piece is not marked";
  int marked = 0;
  // The callback is given the data offset, while arenaFindContaining answers with the piece offset
  // two bytes lower.
  ARENAMARKCONTAINING(s, kArena, [&](BYTE*, WORD data) { marked += data == b; }, static_cast<WORD>(b + 7));
  EXPECT_EQ(marked, 1);
}

// The 22-byte piece puts the used mark at 54, below the end at 122. The first call pulls the end
// down to 54, so even one byte is refused; the second leaves 40 bytes of room, enough for the 32
// that a request of 30 needs.
TEST_F(ArenaTest, ResizeMovesTheEndOrCutsItAtTheUsedMark) {
  ARENAINIT(s, kArena, 100);
  ARENAALLOC(s, kArena, 20);
  ARENARESIZE(s, kArena, 2, 0);
  EXPECT_EQ(end(), used());
  EXPECT_EQ(ARENAALLOC(s, kArena, 1), 0);
  ARENARESIZE(s, kArena, 0, 40);
  EXPECT_EQ(end(), used() + 40);
  EXPECT_NE(ARENAALLOC(s, kArena, 30), 0);
}

// A second free of the same piece asserts. So does a request of 0 bytes, although
// ARENAROUNDSIZE(0) itself gives 6.
TEST_F(ArenaTest, FreeingAFreePieceIsAnAssertion) {
  WORD a = ARENAALLOC(s, kArena, 8);
  ARENAALLOC(s, kArena, 8);
  ARENAFREE(s, kArena, a);
  EXPECT_THROW(ARENAFREE(s, kArena, a), AssertionFailure);
  EXPECT_THROW(ARENAALLOC(s, kArena, 0), AssertionFailure);
}

// ---- Blocks --------------------------------------------------------------------

TEST(BlockSeries, SizesFollowTheSeries) {
  struct Case { DWORD need, size; };
  const Case cases[] = {{1, 4096}, {4096, 4096}, {4097, 12288}, {4100, 12288}, {12288, 12288},
                        {12289, 20480}, {61440, 61440}, {61441, 65520}, {65520, 65520}};
  for (const Case& c : cases) EXPECT_EQ(blockSeries(c.need), c.size) << "need " << c.need;
}

class BlockTest : public ::testing::Test {
 protected:
  std::unique_ptr<BlockSet> heap = std::make_unique<BlockSet>();
  AssertHook oldHook = nullptr;
  void SetUp() override { oldHook = setAssertHook(throwingHook); }
  // Live blocks go first, because a release may turn a block into a spare; the spares are freed
  // after that, and the assertion hook stays in place until both are done.
  void TearDown() override {
    for (WORD b = 0; b < MAX_BLOCKS; ++b)
      if (heap->selBlocks[b]) BLOCKRELEASE(heap.get(), b);
    blockFreeSpares(heap.get());
    setAssertHook(oldHook);
  }
  // Reads the size the block itself records in its header.
  WORD size(int b) const { return rd16(heap->blockBase[b], BH_SIZE); }
};

// dwgcThreshold adds up full block sizes, not the bytes asked for: 4100 counts as 12288 and 10 as
// 4096. An address maps to its block right up to the last byte.
TEST_F(BlockTest, NewBlockHasHeaderFrameHeadAndCountsItsBytes) {
  int a = BLOCKNEW(heap.get(), 0, 4100);
  ASSERT_EQ(a, 0);
  int b = BLOCKNEW(heap.get(), blockAddress(0, BH_HEAD), 10);
  ASSERT_EQ(b, 1);
  EXPECT_EQ(size(a), 12288);
  EXPECT_EQ(size(b), 4096);
  BYTE* base = heap->blockBase[b];
  EXPECT_EQ(rd16(base, BH_NUMBER), 1);
  EXPECT_EQ(rd32(base, BH_OWNER), blockAddress(0, BH_HEAD));
  EXPECT_EQ(rd16(base, BH_HEAD + FH_LENGTH), 4096 - 8);
  EXPECT_EQ(heap->nBlocks, 2);
  EXPECT_EQ(heap->dwgcThreshold, 12288u + 4096u);
  EXPECT_EQ(blockFromAddress(heap.get(), base + 4095), 1);
  EXPECT_EQ(blockFromAddress(heap.get(), heap->blockBase[a] + 12287), 0);
}

// BLOCKGROW returns the bytes gained, which may be more than asked: one byte moves 4096 to 12288,
// a gain of 8192. It returns 0 if the need passes 65520, as 12288 + 53233 = 65521 does. The base
// address stays the same throughout.
TEST_F(BlockTest, GrowsInPlaceAlongTheSeriesUpToTheLargestBlock) {
  int b = BLOCKNEW(heap.get(), 0, 4096);
  BYTE* base = heap->blockBase[b];
  EXPECT_EQ(BLOCKGROW(heap.get(), static_cast<WORD>(b), 1), 8192u);
  EXPECT_EQ(size(b), 12288);
  EXPECT_EQ(heap->blockBase[b], base);
  EXPECT_EQ(base[12287], 0) << "grown bytes are zero-filled";
  EXPECT_EQ(BLOCKGROW(heap.get(), static_cast<WORD>(b), 65520 - 12288 + 1), 0u) << "past the largest block";
  EXPECT_EQ(BLOCKGROW(heap.get(), static_cast<WORD>(b), 50000), 65520u - 12288u);
  EXPECT_EQ(size(b), 65520);
  EXPECT_EQ(BLOCKGROW(heap.get(), static_cast<WORD>(b), 2), 0u) << "a 65,520-byte block does not grow";
  base[65519] = 1;  // the whole block is usable where it is
  EXPECT_EQ(heap->dwgcThreshold, 65520u);
}

// A request of 30000 makes a block of 36864, so after five releases the threshold holds just the
// sixth block.
TEST_F(BlockTest, ReleasedBlocksBecomeSparesUntilFiveAreKept) {
  int b[6];
  for (int& x : b) x = BLOCKNEW(heap.get(), 0, 30000);
  // Taken while all six blocks are live, as the base for the later handle counts.
  DWORD handles = GlobalHandleCount();
  for (int i = 0; i < 5; ++i) BLOCKRELEASE(heap.get(), static_cast<WORD>(b[i]));
  EXPECT_EQ(heap->nSpareBlocks, 5);
  EXPECT_EQ(GlobalHandleCount(), handles) << "spares stay allocated";
  EXPECT_EQ(heap->dwgcThreshold, 36864u) << "spares are not counted";
  BLOCKRELEASE(heap.get(), static_cast<WORD>(b[5]));
  EXPECT_EQ(GlobalHandleCount(), handles - 1) << "the sixth release frees its block";
  EXPECT_EQ(heap->nBlocks, 0);
  // A new block takes the last spare and grows it; no new global block.
  int n = BLOCKNEW(heap.get(), 0, 20000);
  EXPECT_EQ(heap->nSpareBlocks, 4);
  EXPECT_EQ(GlobalHandleCount(), handles - 1);
  EXPECT_EQ(size(n), 20480);
  EXPECT_EQ(heap->dwgcThreshold, 20480u);
  EXPECT_EQ(heap->blockBase[n][100], 0) << "a reused spare starts clean";
}

// The blocks are 4096 and 61440 bytes, 65536 in all. Releasing the second takes 61440 off both
// counters, so the mark does not stay above the threshold.
TEST_F(BlockTest, ReleaseLowersTheLastCollectionMarkWithTheThreshold) {
  int a = BLOCKNEW(heap.get(), 0, 4096);
  int b = BLOCKNEW(heap.get(), 0, 60000);
  heap->dwLastGC = heap->dwgcThreshold;
  BLOCKRELEASE(heap.get(), static_cast<WORD>(b));
  EXPECT_EQ(heap->dwgcThreshold, 4096u);
  EXPECT_EQ(heap->dwLastGC, 4096u);
  (void)a;
}

TEST_F(BlockTest, OutOfGlobalMemoryLeavesTheHeapAsItWas) {
  int a = BLOCKNEW(heap.get(), 0, 4096);
  // A budget equal to the bytes in use makes the next global allocation fail, for a new block and
  // for growth alike.
  DWORD old = ql::platform::gmem::setBudget(ql::platform::gmem::usedBytes());
  EXPECT_EQ(BLOCKNEW(heap.get(), 0, 4096), -1);
  EXPECT_EQ(BLOCKGROW(heap.get(), static_cast<WORD>(a), 100), 0u);
  ql::platform::gmem::setBudget(old);
  EXPECT_EQ(heap->nBlocks, 1);
  EXPECT_EQ(heap->dwgcThreshold, 4096u);
  EXPECT_EQ(size(a), 4096);
  // The failed BLOCKNEW leaves its slot in the selector table empty.
  EXPECT_EQ(heap->selBlocks[1], 0);
}

// The head in block f keeps the first chain block in FH_NEXT and the last in FH_LAST. Adding h2
// therefore changes FH_LAST and h1's FH_NEXT, while the head's FH_NEXT still names h1.
TEST_F(BlockTest, NewBlockForFrameJoinsTheChainAtItsEnd) {
  int f = BLOCKNEW(heap.get(), 0, 4096);
  DWORD head = blockAddress(static_cast<WORD>(f), BH_HEAD);
  DWORD h1 = BLOCKNEWFORFRAME(heap.get(), head, 100);
  DWORD h2 = BLOCKNEWFORFRAME(heap.get(), head, 65482);
  ASSERT_NE(h1, 0u);
  ASSERT_NE(h2, 0u);
  BYTE* fh = heap->blockBase[f] + BH_HEAD;
  EXPECT_EQ(rd16(fh, FH_NEXT), addressBlock(h1));
  EXPECT_EQ(rd16(fh, FH_LAST), addressBlock(h2));
  EXPECT_EQ(rd16(heap->blockBase[addressBlock(h1)], BH_HEAD + FH_NEXT), addressBlock(h2));
  EXPECT_EQ(rd16(heap->blockBase[addressBlock(h2)], BH_HEAD + FH_PREV), addressBlock(h1));
  EXPECT_EQ(size(addressBlock(h2)), 65520) << "65,482 + 38 bytes";
  // Releases the blocks behind the head but not the block that holds the head; its links go back
  // to 0.
  BLOCKRELEASECHAIN(heap.get(), head);
  EXPECT_EQ(rd16(fh, FH_NEXT), 0);
  EXPECT_EQ(rd16(fh, FH_LAST), 0);
  EXPECT_EQ(heap->nBlocks, 1);
}

}  // namespace
