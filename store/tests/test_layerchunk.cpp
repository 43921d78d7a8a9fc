// The list chunks that keep a book's page order and its backgrounds:
// finding, inserting, removing, the skip-navigation bit, and chunks from a
// damaged book.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "store/msgids.h"
#include "store/pagelist.h"
#include "store/status.h"
#include "store/tests/store_fixture.h"

using namespace ql::store;

namespace {

struct Fatal : std::runtime_error {
  using std::runtime_error::runtime_error;
};
void throwFatal(const std::string& text, const char*, int) { throw Fatal(text); }

class LayerChunkTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    installPageListClasses();
    oldFatal_ = setFatalHook(throwFatal);
    CDBSTATUS st = 0;
    file_ = OBJFILECREATE(&st, OBJKIND_BOOK);
    ASSERT_NE(file_, 0);
  }
  void TearDown() override {
    CDBSTATUS st = 0;
    for (void* p : locked_) OBJUNLOCK(&st, p);
    OBJFILECLOSE(&st, file_, TRUE);
    setFatalHook(oldFatal_);
    StoreTest::TearDown();
  }
  BYTE* newChunk(bool bkgnd) {
    CDBSTATUS st = 0;
    OBJID id = CDBNEWLAYERLISTCHUNK(&st, &file_, bkgnd ? 1 : 0);
    EXPECT_NE(id, 0u) << int(st);
    auto* p = static_cast<BYTE*>(OBJLOCK(&st, file_, id));
    locked_.push_back(p);
    return p;
  }
  static DWORD send(BYTE* c, WORD n, OBJARG a, OBJARG b, CDBSTATUS* st) {
    *st = 0;
    return OBJCALLMSGNEAR(st, c, n, a, b);
  }
  // Appends a page (idnumber n, background idnumber 100 + n, object id 1000 + n).
  static void add(BYTE* c, WORD pos, DWORD n, BYTE skip = 0) {
    LAYERCREATEREC r{};
    r.pageNumber = n;
    r.bkgndNumber = 100 + n;
    r.idPage = 1000 + n;
    r.idBkgnd = 5000 + n;
    r.bSkipNav = skip;
    CDBSTATUS st = 0;
    send(c, GOMSG_INSERTENTRY, pos, reinterpret_cast<OBJARG>(&r), &st);
    EXPECT_EQ(st, 0);
  }
  static std::vector<DWORD> numbers(BYTE* c) {
    std::vector<DWORD> out;
    for (WORD i = 0; i < ql::load16(c + CHUNK_COUNT); ++i)
      out.push_back(ql::load32(c + CHUNK_ENTRIES + CHUNK_ENTRY * i + 4));
    return out;
  }
  HOBJFILE file_ = 0;
  std::vector<void*> locked_;
  FatalHook oldFatal_ = nullptr;
};

TEST_F(LayerChunkTest, MadeForPagesOrBackgrounds) {
  BYTE* p = newChunk(false);
  BYTE* b = newChunk(true);
  EXPECT_EQ(p[CHUNK_FLAGS], 3);
  EXPECT_EQ(ql::load16(p + CHUNK_CAPACITY), 256);
  EXPECT_EQ(b[CHUNK_FLAGS], 2);
  EXPECT_EQ(ql::load16(b + CHUNK_CAPACITY), 64);
  EXPECT_GE(objectRoom(p), 3333);
  EXPECT_GE(objectRoom(b), 837);
  // A background chunk enters the background's number and id, not the page's.
  LAYERCREATEREC r{};
  r.pageNumber = 9;
  r.bkgndNumber = 4;
  r.idPage = 90;
  r.idBkgnd = 40;
  CDBSTATUS st = 0;
  EXPECT_EQ(send(b, GOMSG_INSERTENTRY, 0, reinterpret_cast<OBJARG>(&r), &st), 40u);
  const BYTE* e = b + CHUNK_ENTRIES;
  EXPECT_EQ(ql::load32(e), 0u);
  EXPECT_EQ(ql::load32(e + 4), 4u);
}

TEST_F(LayerChunkTest, InsertFindRemoveAndSkipBit) {
  BYTE* c = newChunk(false);
  add(c, 0, 1);
  add(c, 9, 3, 1);  // a position past the count appends
  add(c, 1, 2);
  EXPECT_EQ(numbers(c), (std::vector<DWORD>{1, 2, 3}));
  CDBSTATUS st = 0;
  EXPECT_EQ(send(c, GOMSG_FINDPAGE, 1, 3, &st), 1003u);  // by idnumber
  EXPECT_EQ(lastFind().flag & 1, 1);
  EXPECT_EQ(send(c, GOMSG_FINDPAGE, 7, 102, &st), 1002u);  // by background idnumber
  EXPECT_EQ(send(c, GOMSG_FINDPAGE, 0, 3, &st), 0u);       // position not below the count
  EXPECT_EQ(st, 66);
  EXPECT_EQ(send(c, GOMSG_POSITIONOF, 1002, 0, &st), 1u);
  EXPECT_EQ(send(c, GOMSG_POSITIONOF, 77, 0, &st), 0u);
  EXPECT_EQ(st, 66);
  // The skip-navigation bit of an idnumber no entry holds changes nothing.
  EXPECT_EQ(send(c, GOMSG_SETSKIPNAV, 42, 1, &st), 0u);
  EXPECT_EQ(st, 66);
  EXPECT_EQ(send(c, GOMSG_SETSKIPNAV, 2, 1, &st), 1u);
  EXPECT_EQ(c[CHUNK_ENTRIES + CHUNK_ENTRY + 12] & 1, 1);
  // Entry copies both ways, within the count only.
  BYTE rec[13];
  EXPECT_EQ(send(c, GOMSG_ENTRYRECORD, MAKELONG(2, 0), reinterpret_cast<OBJARG>(rec), &st), 1u);
  EXPECT_EQ(ql::load32(rec + 8), 1003u);
  EXPECT_EQ(send(c, GOMSG_ENTRYRECORD, MAKELONG(3, 1), reinterpret_cast<OBJARG>(rec), &st), 0u);
  EXPECT_EQ(st, 66);
  // Removing past the end takes the last entry.
  send(c, GOMSG_REMOVEAT, 50, 0, &st);
  EXPECT_EQ(numbers(c), (std::vector<DWORD>{1, 2}));
  send(c, GOMSG_REMOVEAT, 0, 0, &st);
  EXPECT_EQ(numbers(c), (std::vector<DWORD>{2}));
}

TEST_F(LayerChunkTest, FullChunkAndUnknownFindModeAreFatal) {
  BYTE* b = newChunk(true);
  for (DWORD i = 0; i < 64; ++i) add(b, static_cast<WORD>(i), i);
  LAYERCREATEREC r{};
  CDBSTATUS st = 0;
  EXPECT_THROW(send(b, GOMSG_INSERTENTRY, 0, reinterpret_cast<OBJARG>(&r), &st), Fatal);
  EXPECT_EQ(ql::load16(b + CHUNK_COUNT), 64);
  EXPECT_THROW(send(b, GOMSG_FINDPAGE, 3, 0, &st), Fatal);
}

TEST_F(LayerChunkTest, DamagedChunksAnswerStatus116) {
  BYTE* b = newChunk(true);
  struct Row {
    WORD capacity, count;
  } rows[] = {{256, 0},   // more entries than a background chunk's segment holds
              {64, 65},   // a count past the capacity
              {0xFFFF, 3}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.capacity);
    ql::store16(b + CHUNK_CAPACITY, r.capacity);
    ql::store16(b + CHUNK_COUNT, r.count);
    CDBSTATUS st = 0;
    for (WORD m : {WORD(GOMSG_FINDPAGE), WORD(GOMSG_POSITIONOF), WORD(GOMSG_REMOVEAT), WORD(GOMSG_SETSKIPNAV)}) {
      send(b, m, 1, 1, &st);
      EXPECT_EQ(st, 116) << m;
    }
  }
}

}  // namespace

namespace {

TEST_F(LayerChunkTest, EntryOfADamagedBookReadsNoTable) {
  CDBSTATUS st = 0;
  OBJID id = CDBNEWBOOKOBJECT(&st, file_, 640, 480);
  ASSERT_NE(id, 0u);
  auto* book = static_cast<BYTE*>(OBJLOCK(&st, file_, id));
  locked_.push_back(book);
  BYTE e[13];
  ASSERT_TRUE(layerEntry(&st, book, true, 0, e));
  ql::store16(book + BOOK_PAGETABLE, 0xFFF0);  // the chunk table's handle names nothing
  EXPECT_FALSE(layerEntry(&st, book, true, 0, e));
  EXPECT_EQ(st, 116);
}

}  // namespace
