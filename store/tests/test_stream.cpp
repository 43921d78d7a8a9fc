// Memory streams: block layout, growth of the writer, the reader's checks of
// every length, items read into segments, the resource import map and the
// identifier map.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "memory/alloc_retry.h"
#include "platform/gmem.h"
#include "platform/kernel.h"
#include "store/arena.h"
#include "store/objstore_internal.h"
#include "store/status.h"
#include "store/stream.h"
#include "store_fixture.h"

namespace {

// Writes streams into global blocks, reads them back, and feeds the reader blocks built by hand
// whose lengths are wrong. A stream is a four-byte length that counts itself, followed by its
// items. Closing a writer hands the block to the caller, who frees it; closing a reader frees its
// import map but leaves the stream's block. StreamTest routes the store's global allocations
// through a switch that makes them fail and counts handles at teardown, while StreamSegTest
// supplies a locked segment for items that become objects. The identifier map is tested with the
// same switch and count.
std::vector<BYTE> bytesOf(HGLOBAL h) {
  auto* p = static_cast<const BYTE*>(GlobalLock(h));
  std::vector<BYTE> out(p, p + GlobalSize(h));
  GlobalUnlock(h);
  return out;
}

// The block comes back unlocked and belongs to the caller.
HGLOBAL blockOf(const std::vector<BYTE>& bytes) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(bytes.size()));
  std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
  GlobalUnlock(h);
  return h;
}

// A stream made of the bytes after a correct length.
HGLOBAL streamOf(std::vector<BYTE> items) {
  // The length covers its own four bytes, so items {1, 2} give a stream of length 6.
  std::vector<BYTE> b(4);
  b.insert(b.end(), items.begin(), items.end());
  ql::store32(b.data(), static_cast<DWORD>(b.size()));
  return blockOf(b);
}

// Global allocations fail while g_failGlobal is set.
bool g_failGlobal = false;
// Only allocations made through the store's hooks see the switch. The tests' own GlobalAlloc calls
// go past it, so they can still build blocks while it is set.
HGLOBAL failingAlloc(UINT f, DWORD n) { return g_failGlobal ? 0 : GlobalAlloc(f, n); }
// Answering 0 without touching h leaves the old block valid, as a real failed reallocation does.
HGLOBAL failingReAlloc(HGLOBAL h, DWORD n, UINT f) { return g_failGlobal ? 0 : GlobalReAlloc(h, n, f); }

// Carries the file and line that the reporter passed, so a test can check them; a null file
// becomes an empty string.
struct FatalError : std::runtime_error {
  std::string file;
  int line;
  FatalError(const std::string& t, const char* f, int l) : std::runtime_error(t), file(f ? f : ""), line(l) {}
};
// Throwing brings control back to the test instead of returning into the routine that reported the
// error.
void throwingFatal(const std::string& text, const char* file, int line) { throw FatalError(text, file, line); }

class StreamTest : public testing::Test {
 protected:
  void SetUp() override {
    // Counted before the test allocates anything, so teardown sees each block that a writer,
    // reader, map or the test itself failed to free.
    handles_ = GlobalHandleCount();
    old_ = ql::mem::setAllocators({nullptr, nullptr, failingAlloc, failingReAlloc});
    g_failGlobal = false;
  }
  void TearDown() override {
    // Cleared again here because a failed ASSERT leaves a test early, possibly with the switch
    // still set.
    g_failGlobal = false;
    ql::mem::setAllocators(old_);
    EXPECT_EQ(GlobalHandleCount(), handles_) << "global blocks left behind";
  }
  DWORD handles_ = 0;
  ql::mem::Allocators old_{};
};

TEST_F(StreamTest, EmptyStreamIsFourBytesHoldingFour) {
  STREAMWRITER w;
  ASSERT_TRUE(STREAMWRITEOPEN(&w));
  // The writer starts behind the four bytes kept for the length, which is filled in by the close.
  EXPECT_EQ(w.lPos, 4u);
  EXPECT_EQ(w.lCapacity, 256u);
  EXPECT_EQ(GlobalSize(w.hBlock), 256u);
  // Closing also cuts the block from its 256 bytes of capacity to the 4 in use; bytesOf returns
  // the whole block, so slack would show.
  HGLOBAL h = STREAMWRITECLOSE(&w);
  ASSERT_NE(h, 0);
  EXPECT_EQ(bytesOf(h), (std::vector<BYTE>{4, 0, 0, 0}));
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0u);
  GlobalFree(h);
}

TEST_F(StreamTest, ItemsAreWrittenInTheirStoredForms) {
  STREAMWRITER w;
  ASSERT_TRUE(STREAMWRITEOPEN(&w));
  ASSERT_TRUE(STREAMWRITEWORD(&w, 0x1234));
  ASSERT_TRUE(STREAMWRITESTRING(&w, "ab"));
  HGLOBAL h = STREAMWRITECLOSE(&w);
  // Length 10 is 4 for itself, 2 for the word, 2 for the string's length word and 2 characters. No
  // terminator is stored.
  EXPECT_EQ(bytesOf(h), (std::vector<BYTE>{0x0A, 0, 0, 0, 0x34, 0x12, 2, 0, 'a', 'b'}));
  GlobalFree(h);

  ASSERT_TRUE(STREAMWRITEOPEN(&w));
  const BYTE raw[3] = {7, 8, 9};
  ASSERT_TRUE(STREAMWRITELONG(&w, 0xA1B2C3D4));
  ASSERT_TRUE(STREAMWRITEBYTES(&w, raw, 3));
  ASSERT_TRUE(STREAMWRITEBYTES(&w, nullptr, 0));  // nothing, and no failure
  ASSERT_TRUE(STREAMWRITEBLOCK(&w, raw, 2));
  ASSERT_TRUE(STREAMWRITEBLOCK(&w, nullptr, 0));
  ASSERT_TRUE(STREAMWRITESTRING(&w, nullptr));
  ASSERT_TRUE(STREAMWRITESTRING(&w, ""));
  h = STREAMWRITECLOSE(&w);
  // Length 25 is 4 + 4 for the long + 3 raw bytes + 6 for the block (a four-byte length and 2
  // bytes) + 4 for the empty block + 2 + 2 for the strings. Raw bytes carry no length, and a null
  // string is stored like an empty one.
  EXPECT_EQ(bytesOf(h), (std::vector<BYTE>{25, 0, 0, 0, 0xD4, 0xC3, 0xB2, 0xA1, 7, 8, 9, 2, 0, 0, 0, 7, 8,  //
                                            0, 0, 0, 0, 0, 0, 0, 0}));
  GlobalFree(h);
}

TEST_F(StreamTest, BlockGrowsByWhatIsNeededInSteps) {
  struct Case {
    std::vector<DWORD> writes;  // byte items written in turn
    DWORD capacity;
  };
  // Capacity is the needed size, including the four length bytes, rounded up to a multiple of 256.
  // Writing 253 needs 257 and gives 512; three writes of 300 need 304, 604 and 904, so the last
  // ends at 1024.
  const Case cases[] = {
      {{252}, 256},          // exactly the capacity
      {{253}, 512},          // one byte more
      {{252, 1}, 512},       // the next write passes it
      {{508}, 512},          // a raised size whose low byte is 0
      {{1000}, 1024},        // grows at once by what is needed, not by doubling
      {{300, 300, 300}, 1024},
      {{70000}, 70144},      // past 64 KB
  };
  for (const Case& c : cases) {
    STREAMWRITER w;
    ASSERT_TRUE(STREAMWRITEOPEN(&w));
    std::vector<BYTE> expect(4);
    BYTE fill = 1;
    for (DWORD n : c.writes) {
      // Each write has its own fill byte, so data lost or misplaced when the block grows shows in
      // the comparison.
      std::vector<BYTE> item(n, fill++);
      std::vector<BYTE> chunk = item;
      while (!chunk.empty()) {  // bytes items are at most 65,535 long
        // The count is a WORD, so 70,000 bytes go out as 65,535 and then 4,465.
        WORD part = static_cast<WORD>(std::min<size_t>(chunk.size(), 0xFFFF));
        ASSERT_TRUE(STREAMWRITEBYTES(&w, chunk.data(), part));
        chunk.erase(chunk.begin(), chunk.begin() + part);
      }
      expect.insert(expect.end(), item.begin(), item.end());
    }
    EXPECT_EQ(w.lCapacity, c.capacity) << c.writes[0];
    EXPECT_EQ(GlobalSize(w.hBlock), c.capacity);
    HGLOBAL h = STREAMWRITECLOSE(&w);
    ql::store32(expect.data(), static_cast<DWORD>(expect.size()));
    EXPECT_EQ(bytesOf(h), expect);
    GlobalFree(h);
  }
}

TEST_F(StreamTest, FailedGrowthWritesNothingOfTheItem) {
  STREAMWRITER w;
  ASSERT_TRUE(STREAMWRITEOPEN(&w));
  std::vector<BYTE> big(300, 0x55);
  ASSERT_TRUE(STREAMWRITEWORD(&w, 0xBEEF));
  g_failGlobal = true;
  // This needs 6 + 4 + 300 = 310 bytes, past the capacity of 256. The position must stay at 6: a
  // block length written without its data would spoil everything read after it.
  EXPECT_FALSE(STREAMWRITEBLOCK(&w, big.data(), 300));
  EXPECT_FALSE(STREAMWRITESTRING(&w, std::string(400, 'x').c_str()));
  EXPECT_EQ(w.lPos, 6u);
  EXPECT_EQ(w.lCapacity, 256u);
  ASSERT_NE(w.lpData, nullptr);  // the old block is locked again
  EXPECT_TRUE(STREAMWRITELONG(&w, 7));  // what still fits is written
  // Allocation works again before the close, which resizes the block to the bytes used.
  g_failGlobal = false;
  HGLOBAL h = STREAMWRITECLOSE(&w);
  EXPECT_EQ(bytesOf(h), (std::vector<BYTE>{10, 0, 0, 0, 0xEF, 0xBE, 7, 0, 0, 0}));
  GlobalFree(h);

  g_failGlobal = true;
  EXPECT_FALSE(STREAMWRITEOPEN(&w));
  // A failed open leaves a zero handle, by which the calls below can refuse without touching
  // memory.
  EXPECT_EQ(w.hBlock, 0);
  EXPECT_FALSE(STREAMWRITEWORD(&w, 1));  // a writer that never opened
  EXPECT_EQ(STREAMWRITECLOSE(&w), 0);
}

TEST_F(StreamTest, BlocksPastTheCompactionMarkNeedThatMuchFreeMemory) {
  DWORD oldBudget = ql::platform::gmem::setBudget(ql::platform::gmem::usedBytes() + 1200000);
  STREAMWRITER w;
  ASSERT_TRUE(STREAMWRITEOPEN(&w));
  std::vector<BYTE> big(1100000, 3);
  // 1,100,032 bytes pass the mark, and less than 1,024,000 would be free after.
  ql::platform::gmem::setBudget(ql::platform::gmem::usedBytes() + 1000000);
  EXPECT_FALSE(STREAMWRITEBLOCK(&w, big.data(), static_cast<DWORD>(big.size())));
  EXPECT_EQ(w.lCapacity, 256u);
  // After the write about 1,900,000 bytes would remain free, which is above the 1,024,000 needed.
  ql::platform::gmem::setBudget(ql::platform::gmem::usedBytes() + 3000000);
  EXPECT_TRUE(STREAMWRITEBLOCK(&w, big.data(), static_cast<DWORD>(big.size())));
  // The need is 4 + 4 + 1,100,000 = 1,100,008, rounded up to a multiple of 256. The close then
  // cuts the block back to 1,100,008.
  EXPECT_EQ(w.lCapacity, 1100032u);
  HGLOBAL h = STREAMWRITECLOSE(&w);
  EXPECT_EQ(GlobalSize(h), 1100008u);
  GlobalFree(h);
  // The budget outlives this test, so the earlier one has to be put back.
  ql::platform::gmem::setBudget(oldBudget);
}

TEST_F(StreamTest, OverlongItemsAreRefused) {
  STREAMWRITER w;
  ASSERT_TRUE(STREAMWRITEOPEN(&w));
  std::string s(65536, 'q');
  EXPECT_FALSE(STREAMWRITESTRING(&w, s.c_str()));  // its length does not fit the word
  // The count is far larger than the buffer, so the refusal has to come before any byte is copied.
  EXPECT_FALSE(STREAMWRITEBLOCK(&w, s.data(), 0xFFFFFFFF));
  EXPECT_FALSE(STREAMWRITERESERVE(&w, 0xFFFFFFFF));  // would wrap the position
  EXPECT_EQ(w.lPos, 4u);
  s.resize(65535);
  EXPECT_TRUE(STREAMWRITESTRING(&w, s.c_str()));
  // Gives the writer up without producing a stream. The block must be freed here, since no handle
  // is left for the test to free.
  ql::store::streamWriteDiscard(&w);
  EXPECT_EQ(w.hBlock, 0);
}

TEST_F(StreamTest, ReaderRefusesBlocksThatLieAboutTheirLength) {
  STREAMREADER r;
  EXPECT_FALSE(STREAMREADOPEN(&r, 0));
  struct Case {
    std::vector<BYTE> bytes;
    bool opens;
  };
  const Case cases[] = {
      {{}, false},                  // no room for the length
      {{4, 0, 0}, false},
      {{9, 0, 0, 0, 1, 2, 3, 4}, false},     // one more than the block holds
      {{0xFF, 0xFF, 0xFF, 0xFF, 1}, false},
      {{8, 0, 0, 0, 1, 2, 3, 4}, true},
      {{6, 0, 0, 0, 1, 2, 3, 4}, true},      // a block longer than its stream
      {{2, 0, 0, 0}, true},                  // opens; nothing can be read
  };
  for (const Case& c : cases) {
    // An empty case asks for a block of size 0 directly, as there are no bytes for blockOf to
    // copy.
    HGLOBAL h = c.bytes.empty() ? GlobalAlloc(GMEM_MOVEABLE, 0) : blockOf(c.bytes);
    EXPECT_EQ(STREAMREADOPEN(&r, h), c.opens ? TRUE : FALSE) << c.bytes.size();
    // A refused open must not leave the block locked; an accepted one holds exactly one lock until
    // the close.
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, c.opens ? 1u : 0u);
    if (c.opens) {
      CDBSTATUS st = 0;
      // A stored length below 4 ends before the first item, so even a read of no bytes fails.
      if (ql::load32(c.bytes.data()) < 4) {
        EXPECT_FALSE(STREAMREADBYTES(&r, nullptr, 0));
        STREAMREADWORD(&st, &r);
        EXPECT_EQ(st, 60);
      }
      STREAMREADCLOSE(&r);
      EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0u);
    }
    GlobalFree(h);
  }
}

TEST_F(StreamTest, ReadsStopAtTheStoredLength) {
  // Six item bytes in a block of ten: the trailing two are not the stream's.
  std::vector<BYTE> b = {10, 0, 0, 0, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xEE, 0xEE};
  HGLOBAL h = blockOf(b);
  STREAMREADER r;
  ASSERT_TRUE(STREAMREADOPEN(&r, h));
  EXPECT_EQ(r.lLength, 10u);
  EXPECT_NE(r.hResMap, 0);
  CDBSTATUS st = CDBSTATUS_DAMAGED;  // a stale failure the call clears
  EXPECT_EQ(STREAMREADWORD(&st, &r), 0x1234);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(STREAMREADLONG(&st, &r), 0x12345678u);
  // Reading nothing at the end succeeds only while no read has failed. The word read below runs
  // past the end, and after it the same call is refused.
  EXPECT_TRUE(STREAMREADBYTES(&r, nullptr, 0));  // exactly at the end
  EXPECT_EQ(STREAMREADWORD(&st, &r), 0);
  EXPECT_EQ(st, 60);
  EXPECT_FALSE(STREAMREADBYTES(&r, nullptr, 0));  // every later read fails
  EXPECT_EQ(ql::store::streamRemaining(&r), 0u);
  STREAMREADCLOSE(&r);

  ASSERT_TRUE(STREAMREADOPEN(&r, h));
  BYTE got[6] = {};
  EXPECT_FALSE(STREAMREADBYTES(&r, got, 7));  // one more than remains
  EXPECT_FALSE(STREAMREADBYTES(&r, got, 0));
  // Six bytes would have fitted, but the failed read of seven has already used the reader up.
  EXPECT_FALSE(STREAMREADBYTES(&r, got, 6));
  STREAMREADCLOSE(&r);

  ASSERT_TRUE(STREAMREADOPEN(&r, h));
  EXPECT_TRUE(STREAMREADBYTES(&r, got, 6));  // exactly the remaining bytes
  EXPECT_EQ(got[5], 0x12);
  // The position is 10, and 10 + 0xFFFFFFFF wraps to 9 in 32 bits. A check that added first would
  // find 9 within the length and let the read through.
  EXPECT_FALSE(STREAMREADBYTES(&r, got, 0xFFFFFFFF));  // no wrap of the position
  EXPECT_FALSE(STREAMREADBYTES(&r, got, 0));
  STREAMREADCLOSE(&r);
  GlobalFree(h);
}

TEST_F(StreamTest, ReaderOpensWithoutAMapWhenMemoryIsShort) {
  HGLOBAL h = streamOf({1, 2});
  g_failGlobal = true;
  STREAMREADER r;
  ASSERT_TRUE(STREAMREADOPEN(&r, h));
  // The map is optional: without memory for it the reader still opens, and callers must expect a
  // null map.
  EXPECT_EQ(r.hResMap, 0);
  EXPECT_EQ(ql::store::streamResMap(&r), nullptr);
  CDBSTATUS st = 0;
  EXPECT_EQ(STREAMREADWORD(&st, &r), 0x0201);
  STREAMREADCLOSE(&r);
  g_failGlobal = false;
  GlobalFree(h);
}

TEST_F(StreamTest, CloseFreesTheImportTables) {
  HGLOBAL h = streamOf({});
  STREAMREADER r;
  ASSERT_TRUE(STREAMREADOPEN(&r, h));
  RESIMPORTMAP* map = ql::store::streamResMap(&r);
  ASSERT_NE(map, nullptr);
  for (WORD*& t : map->lpTables) EXPECT_EQ(t, nullptr);
  // The slots between these stay null, so the close has to pass over empty ones and go on to the
  // last table set.
  for (int kind : {0, 5, 18}) {
    HGLOBAL t = GlobalAlloc(GHND, 400);
    // Only the locked pointer is kept, so the close has to find each table's handle from its
    // address.
    map->lpTables[kind] = static_cast<WORD*>(GlobalLock(t));
  }
  ql::store::streamResMapUnlock(&r);
  // The stream, the map and three tables make five handles more than at the start.
  EXPECT_GT(GlobalHandleCount(), handles_ + 4);
  STREAMREADCLOSE(&r);
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0u);
  GlobalFree(h);  // TearDown counts the handles
}

// Supplies a file with one locked segment, where near objects and strings are made. Whole-segment
// items go into the file itself.
class StreamSegTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    CDBSTATUS st = 0;
    file_ = OBJFILECREATE(&st, OBJKIND_BOOK);
    ASSERT_NE(file_, 0);
    OBJID id = OBJNEWSEG(&st, file_, 5, 20);
    ASSERT_NE(id, 0u);
    seg_ = OBJLOCK(&st, file_, id);
    ASSERT_NE(seg_, nullptr);
  }
  void TearDown() override {
    CDBSTATUS st = 0;
    // The segment is unlocked before its file is closed.
    OBJUNLOCK(&st, seg_);
    OBJFILECLOSE(&st, file_, TRUE);
    StoreTest::TearDown();
  }
  // Compared before and after a failed read, this count shows an object that was made and not
  // removed.
  WORD objectsInSegment() const { return ql::store::arena::count(ql::store::segAt(seg_)->base); }
  bool arenaSound() const {
    const BYTE* m = ql::store::segAt(seg_)->base;
    return ql::store::arena::verify(m, 8u + ql::store::arena::size(m));
  }
  // Near reads answer offsets within the segment. The base is looked up on each call, not kept
  // from before the segment grew.
  const BYTE* at(WORD offset) const { return ql::store::segAt(seg_)->base + offset; }
  HOBJFILE file_ = 0;
  void* seg_ = nullptr;
};

TEST_F(StreamSegTest, ItemsReadIntoNewObjects) {
  STREAMWRITER w;
  ASSERT_TRUE(STREAMWRITEOPEN(&w));
  const BYTE rec[5] = {1, 2, 3, 4, 5};
  // 40,000 is 0x9C40; taken as a signed word it would be negative.
  std::string longText(40000, 'z');  // a length word with its top bit set
  longText[0] = 'A';
  ASSERT_TRUE(STREAMWRITEBLOCK(&w, rec, 5));
  ASSERT_TRUE(STREAMWRITEBLOCK(&w, nullptr, 0));
  ASSERT_TRUE(STREAMWRITESTRING(&w, "Nom"));
  ASSERT_TRUE(STREAMWRITESTRING(&w, nullptr));
  ASSERT_TRUE(STREAMWRITESTRING(&w, longText.c_str()));
  ASSERT_TRUE(STREAMWRITEBLOCK(&w, rec, 3));
  HGLOBAL h = STREAMWRITECLOSE(&w);

  STREAMREADER r;
  ASSERT_TRUE(STREAMREADOPEN(&r, h));
  CDBSTATUS st = 0;
  WORD o = STREAMREADNEAR(&st, &r, 33, seg_);
  ASSERT_NE(o, 0) << int(st);
  // An object's type word lies in the two bytes before its data.
  EXPECT_EQ(ql::load16(at(o) - 2), 33);
  EXPECT_EQ(std::memcmp(at(o), rec, 5), 0);
  // An empty item gives offset 0 with status 0, so the offset alone doesn't tell it from a
  // failure.
  EXPECT_EQ(STREAMREADNEAR(&st, &r, 33, seg_), 0);
  EXPECT_EQ(st, 0);
  WORD s = STREAMREADSTRING(&st, &r, seg_);
  ASSERT_NE(s, 0);
  // The stream holds no terminator, so the read has to add one and allow a byte for it.
  EXPECT_STREQ(reinterpret_cast<const char*>(at(s)), "Nom");
  EXPECT_EQ(ql::load16(at(s) - 2), 0);
  EXPECT_EQ(STREAMREADSTRING(&st, &r, seg_), 0);
  EXPECT_EQ(st, 0);
  WORD l = STREAMREADSTRING(&st, &r, seg_);
  ASSERT_NE(l, 0) << int(st);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(at(l))), longText);
  OBJID id = STREAMREADSEG(&st, &r, 25, file_);
  ASSERT_NE(id, 0u) << int(st);
  void* p = OBJLOCK(&st, file_, id);
  EXPECT_EQ(ql::load16(static_cast<BYTE*>(p) - 2), 25);
  EXPECT_EQ(std::memcmp(p, rec, 3), 0);
  OBJUNLOCK(&st, p);
  EXPECT_EQ(ql::store::streamRemaining(&r), 0u);
  STREAMREADCLOSE(&r);
  GlobalFree(h);
  EXPECT_TRUE(arenaSound());  // every item fitted its object
}

TEST_F(StreamSegTest, ShortItemsLeaveNoObjectBehind) {
  struct Case {
    std::vector<BYTE> items;
    int kind;  // 0 near, 1 segment, 2 string
    CDBSTATUS status;
  };
  // Status 60 means the stream ran out, 16 that the size is too large. The oversized blocks hold
  // just one byte of data yet answer 16, so size is judged before the bytes are looked for. For a
  // string of 65,526 the shortage is reported instead.
  const Case cases[] = {
      {{5, 0, 0, 0, 1, 2, 3, 4}, 0, 60},      // block one byte short
      {{5, 0, 0}, 0, 60},                     // length itself short
      {{5, 0, 0, 0, 1, 2}, 1, 60},
      {{3, 0, 'a', 'b'}, 2, 60},
      {{3}, 2, 60},
      {{0x00, 0x00, 0x01, 0x00, 1}, 0, 16},  // more than a near object holds
      {{0xF7, 0xFF, 0, 0, 1}, 1, 16},        // 65,527
      {{0xF5, 0xFF, 0, 0, 1}, 0, 16},        // 65,525: with its type word past a request's limit
      {{0xF6, 0xFF}, 2, 60},
  };
  for (const Case& c : cases) {
    HGLOBAL h = streamOf(c.items);
    STREAMREADER r;
    ASSERT_TRUE(STREAMREADOPEN(&r, h));
    WORD before = objectsInSegment();
    CDBSTATUS st = 0;
    DWORD got = c.kind == 0   ? STREAMREADNEAR(&st, &r, 3, seg_)
                : c.kind == 1 ? STREAMREADSEG(&st, &r, 3, file_)
                              : STREAMREADSTRING(&st, &r, seg_);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(st, c.status) << c.kind << " " << c.items.size();
    // An object made before the bytes were found missing must be gone again.
    EXPECT_EQ(objectsInSegment(), before);
    EXPECT_TRUE(arenaSound());
    STREAMREADWORD(&st, &r);
    if (c.status == 60) {
      EXPECT_EQ(st, 60);  // a short stream stays used up
    }
    STREAMREADCLOSE(&r);
    GlobalFree(h);
  }
}

TEST_F(StreamTest, IdMapChainsChunksOf64) {
  CDBSTATUS st = CDBSTATUS_DAMAGED;  // a stale failure the call clears
  IDMAP* map = IDMAPNEW(&st);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(map->cUsed, 0);
  EXPECT_EQ(GlobalSize(map->hSelf), sizeof(IDMAP));
  for (WORD k = 1; k <= 64; ++k) ASSERT_TRUE(IDMAPADD(&st, map, k, static_cast<WORD>(k * 10)));
  // The 64th pair still fits the first chunk; only the 65th makes a new one.
  EXPECT_EQ(map->lpNext, nullptr);
  ASSERT_TRUE(IDMAPADD(&st, map, 65, 650));
  ASSERT_NE(map->lpNext, nullptr);
  EXPECT_EQ(map->cUsed, 64);
  EXPECT_EQ(map->lpNext->cUsed, 1);
  EXPECT_EQ(IDMAPFIND(map, 1), 10);
  EXPECT_EQ(IDMAPFIND(map, 64), 640);
  EXPECT_EQ(IDMAPFIND(map, 65), 650);
  EXPECT_EQ(IDMAPFIND(map, 66), 0);
  // A change has to follow the chain, since key 65 is in the second chunk.
  EXPECT_TRUE(IDMAPSET(map, 65, 7));
  EXPECT_EQ(IDMAPFIND(map, 65), 7);
  EXPECT_FALSE(IDMAPSET(map, 66, 7));
  EXPECT_EQ(IDMAPFIND(map, 0), 0);  // unused slots are not keys
  EXPECT_FALSE(IDMAPSET(map, 0, 3));
  // The first pair of a key wins.
  ASSERT_TRUE(IDMAPADD(&st, map, 1, 99));
  EXPECT_EQ(IDMAPFIND(map, 1), 10);
  g_failGlobal = true;
  // The second chunk holds keys 65 and the repeated 1, so 62 more fill its 64 slots. They succeed
  // with allocation failing because no new chunk is needed; the next pair needs one and answers
  // 13.
  for (WORD k = 0; k < 62; ++k) ASSERT_TRUE(IDMAPADD(&st, map, 200, 1));  // fills the second chunk
  EXPECT_FALSE(IDMAPADD(&st, map, 300, 1));
  EXPECT_EQ(st, 13);
  EXPECT_EQ(IDMAPNEW(&st), nullptr);
  EXPECT_EQ(st, 13);
  g_failGlobal = false;
  // Frees the chained chunk too, or the handle count at teardown would be off.
  IDMAPFREE(map);
  IDMAPFREE(nullptr);
}

TEST_F(StreamTest, NullMapIsAnInternalInconsistency) {
  ql::store::FatalHook old = ql::store::setFatalHook(throwingFatal);
  CDBSTATUS st = 0;
  std::string files[3];
  // Lines start at 0 and files empty, so a call that reports nothing fails the checks below.
  int lines[3] = {};
  auto seen = [&](int i, const FatalError& e) { files[i] = e.file, lines[i] = e.line; };
  try { IDMAPADD(&st, nullptr, 1, 1); } catch (const FatalError& e) { seen(0, e); }
  try { IDMAPFIND(nullptr, 1); } catch (const FatalError& e) { seen(1, e); }
  try { IDMAPSET(nullptr, 1, 1); } catch (const FatalError& e) { seen(2, e); }
  // Restored before the checks, so that later errors don't reach the throwing hook.
  ql::store::setFatalHook(old);
  // Each names the reporter's own file and its own line.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(files[i], "stream.cpp") << i;
    EXPECT_GT(lines[i], 0) << i;
  }
  // Equal lines would mean that the routines report from one shared place, which wouldn't tell
  // which was called.
  EXPECT_NE(lines[0], lines[1]);
  EXPECT_NE(lines[1], lines[2]);
}

}  // namespace
