// Object reference values: counting, graphic reference records, staleness,
// queries and the property and message entry points, on books made through
// the store's own routines.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/user.h"
#include "store/msgids.h"
#include "store/propids.h"
#include "store/tests/view_fixture.h"
#include "store/objref.h"

namespace {

using ql::store::graphicRecordOf;
using ql::store::graphicTable;

// The syncViews hook appends two entries per call, the book and then the page, so one call leaves
// the page at index 1.
std::vector<DWORD> g_sync;
std::vector<WORD> g_props;

// The fixture gives a test one client whose book has three pages, a book reference and a reference
// to the page at position 1. Positions count from zero, so page_ is the second page. In a
// reference the high word tells the kind and the low word is the handle that rec, layerOf or
// graphicRecordOf takes.
class RefTest : public viewtest::ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    ql::store::GraphicServices g{};
    // The hook captures nothing and reports through the file-level vector, which SetUp therefore
    // has to empty before the test body runs.
    g.syncViews = [](CDBSTATUS*, DWORD bk, DWORD pg) {
      g_sync.push_back(bk);
      g_sync.push_back(pg);
    };
    // Setting the services returns the ones in force before. They are kept because the setting
    // outlives the test object, and TearDown puts them back.
    oldGraphic_ = ql::store::setGraphicServices(g);
    g_sync.clear();
    g_props.clear();
    client_ = bookClient(3);
    CDBSTATUS st = 0;
    book_ = CDBCREATEBOOKREF(&st, client_, nullptr);
    page_ = CDBCREATEPAGEREF(&st, book_, FINDPAGE_POSITION, 1);
    ASSERT_EQ(HIWORD(page_), CDBPAGEREF_TAG);
  }
  void TearDown() override {
    ql::store::resetReferencesForTesting();
    ql::store::setGraphicServices(oldGraphic_);
    ViewTest::TearDown();
  }
  // A graphic object of `type` with identifier `id` on the page of page_,
  // inside the group at `owner` (0: on the page itself); its offset.
  WORD addGraphic(WORD type, DWORD id, WORD owner = 0) {
    // The new object is allocated near the page's record, so the page must be loaded: lpObject is
    // null after a purge. The size, 42, goes in the low word of the request and the type in the
    // high word. The cleared bytes make the fields a test does not set read as zero. The
    // identifier then lies at byte 0 and the owner's offset at byte 4.
    CDBSTATUS st = 0;
    BYTE* page = ql::store::layerOf(LOWORD(page_))->lpObject;
    auto* g = static_cast<BYTE*>(OBJNEWNEAR(&st, page, MAKELONG(42, type)));
    EXPECT_NE(g, nullptr) << int(st);
    std::memset(g, 0, 40);
    ql::store32(g, id);
    ql::store16(g + 4, owner);
    return LOWORD(OBJOPTOOH(&st, g));
  }
  // Finds the object by identifier on the page of page_. A successful call adds one use to the
  // object's record, which the caller holds until it calls CDBDEREFVALUE.
  DWORD graphic(WORD type, DWORD id) {
    CDBSTATUS st = 0;
    DWORD r = CDBCREATEGRAPHICREF(&st, type, LOWORD(page_), CDBFIND_BYID, 0, static_cast<OBJARG>(id));
    EXPECT_EQ(st, 0);
    return r;
  }

  CDBHANDLE client_ = 0;
  DWORD book_ = 0, page_ = 0;
  ql::store::GraphicServices oldGraphic_{};
};

// The count sits in a different place for each kind: nRefs in the book's record, nUses in the
// layer, nUses in the graphic record. The null reference has no count, and both calls accept it.
TEST_F(RefTest, CountingByKind) {
  EXPECT_EQ(CDBREFVALUE(CDBREF_NULL), CDBREF_NULL);
  CDBDEREFVALUE(CDBREF_NULL);
  WORD refsBefore = rec(LOWORD(book_)).nRefs;
  CDBREFVALUE(book_);
  EXPECT_EQ(rec(LOWORD(book_)).nRefs, refsBefore + 1);
  CDBDEREFVALUE(book_);
  EXPECT_EQ(rec(LOWORD(book_)).nRefs, refsBefore);
  const CDBLAYER* page = ql::store::layerOf(LOWORD(page_));
  WORD uses = page->nUses;
  CDBREFVALUE(page_);
  EXPECT_EQ(page->nUses, uses + 1);
  EXPECT_EQ(ql::store::layerOf(page->hBkgndLayer)->nUses, uses + 1) << "the background is counted with its page";
  CDBDEREFVALUE(page_);
  addGraphic(9, 1001);
  DWORD g = graphic(9, 1001);
  // The high word of a graphic reference is 0x7000 plus the object type: type 9 gives 0x7009, type
  // 11 gives 0x700B and type 24 gives 0x7018.
  ASSERT_EQ(HIWORD(g), 0x7009);
  EXPECT_EQ(page->nUses, uses + 1) << "the record holds its layer";
  EXPECT_EQ(graphic(9, 1001), g) << "found again in the table";
  EXPECT_EQ(graphicRecordOf(LOWORD(g))->nUses, 2);
  // Two releases answer the two graphic() calls. The second takes the record from one use to none,
  // which removes it from the table and gives back the use it held on the page.
  CDBDEREFVALUE(g);
  CDBDEREFVALUE(g);
  EXPECT_EQ(graphicRecordOf(LOWORD(g)), nullptr);
  EXPECT_EQ(page->nUses, uses);
  EXPECT_EQ(CDBREFMETRICS(2), 1u);
  EXPECT_EQ(CDBREFMETRICS(1), 1u);
  EXPECT_EQ(CDBMETRICS(9), 1u) << "created, through the store's counters";
}

// Locks nest, so two locks need two unlocks. Misuse ends in a fatal error, which the tests see as
// an exception, while a handle that leads to no book only sets a status.
TEST_F(RefTest, BookLocksAreCounted) {
  CDBSTATUS st = 0;
  CDBLOCKVALUE(&st, book_, TRUE);
  CDBLOCKVALUE(&st, book_, TRUE);
  EXPECT_EQ(ql::store::bookLocks(LOWORD(book_)), 2);
  CDBLOCKVALUE(&st, book_, FALSE);
  CDBLOCKVALUE(&st, book_, FALSE);
  EXPECT_EQ(ql::store::bookLocks(LOWORD(book_)), 0);
  EXPECT_THROW(CDBLOCKVALUE(&st, book_, FALSE), booktest::FatalError) << "more unlocks than locks";
  EXPECT_THROW(CDBLOCKVALUE(&st, page_, TRUE), booktest::FatalError) << "only books are locked";
  CDBLOCKVALUE(&st, 0x6801FFF0, TRUE);
  EXPECT_EQ(st, 29);
}

// Parents lead from a graphic object to its group, or to the page if it has none, from a page to
// its background, from there to the book, and from the book to the null reference.
TEST_F(RefTest, ParentsAndQueries) {
  CDBSTATUS st = 0;
  EXPECT_EQ(CDBPARENTVALUE(&st, book_), CDBREF_NULL);
  DWORD bk = CDBPARENTVALUE(&st, page_);
  EXPECT_EQ(HIWORD(bk), CDBBKGNDREF_TAG);
  DWORD b = CDBPARENTVALUE(&st, bk);
  EXPECT_EQ(b, book_);
  WORD group = addGraphic(11, 50);
  // The offset returned for the group is stored as this object's owner, and that is the link
  // CDBPARENTVALUE follows.
  addGraphic(8, 51, group);
  addGraphic(12, 52);
  DWORD inGroup = graphic(8, 51);
  DWORD parent = CDBPARENTVALUE(&st, inGroup);
  EXPECT_EQ(HIWORD(parent), 0x700B) << int(st);
  EXPECT_EQ(CDBREFOBJECTID(parent), 50u);
  EXPECT_EQ(CDBPARENTVALUE(&st, graphic(12, 52)), page_) << "on the page itself";
  CDBVALUEDESC d{};
  ASSERT_TRUE(CDBQUERYVALUE(&st, inGroup, &d));
  // The description holds the object's type at byte 0, the layer's type at byte 2, the layer's
  // store id at byte 4 and the object's own identifier at byte 8. The 5 is the type a page also
  // reports for GOPROP_TYPE.
  EXPECT_EQ(ql::load16(d.bytes), 8);
  EXPECT_EQ(ql::load16(d.bytes + 2), 5);
  EXPECT_EQ(ql::load32(d.bytes + 4), ql::store::layerOf(LOWORD(page_))->idObject);
  EXPECT_EQ(ql::load32(d.bytes + 8), 51u);
  ASSERT_TRUE(CDBQUERYVALUE(&st, bk, &d));
  EXPECT_EQ(ql::load16(d.bytes), 4);
  ASSERT_TRUE(CDBQUERYVALUE(&st, book_, &d));
  EXPECT_EQ(ql::load16(d.bytes), 1);
  EXPECT_EQ(HIWORD(CDBLAYEROFVALUE(&st, inGroup)), CDBPAGEREF_TAG);
  EXPECT_EQ(CDBBOOKOFVALUE(&st, inGroup), book_);
  // The buffer starts as "x" so that the empty string found afterwards proves the call wrote a
  // terminator, although it returned 0.
  char path[CDBPATH_MAX] = "x";
  EXPECT_EQ(CDBQUERYFILEPATH(&st, book_, path, sizeof path), 0) << "a new book has no path yet";
  EXPECT_STREQ(path, "");
  EXPECT_EQ(CDBQUERYFILEPATH(&st, 0x6801FFF0, path, sizeof path), 0);
  EXPECT_EQ(st, 66);
}

// Mode 1 compares the books, mode 2 the layers and mode 4 the objects themselves. In modes 1 and 2
// the two references may be of different kinds, as with a graphic object and its page. The null
// reference does not even equal itself.
TEST_F(RefTest, SameValueModes) {
  CDBSTATUS st = 0;
  addGraphic(9, 7);
  addGraphic(9, 8);
  DWORD a = graphic(9, 7), b = graphic(9, 8);
  DWORD other = CDBCREATEPAGEREF(&st, book_, FINDPAGE_POSITION, 2);
  EXPECT_TRUE(CDBSAMEVALUEP(a, book_, 1));
  EXPECT_TRUE(CDBSAMEVALUEP(a, page_, 2));
  EXPECT_FALSE(CDBSAMEVALUEP(a, other, 2));
  EXPECT_TRUE(CDBSAMEVALUEP(a, a, 4));
  EXPECT_FALSE(CDBSAMEVALUEP(a, b, 4));
  EXPECT_FALSE(CDBSAMEVALUEP(a, b, 8));
  EXPECT_TRUE(CDBSAMEVALUEP(page_, page_, 8));
  EXPECT_FALSE(CDBSAMEVALUEP(page_, other, 8));
  EXPECT_FALSE(CDBSAMEVALUEP(CDBREF_NULL, CDBREF_NULL, 4));
}

// A reference can outlive what it names. Marking an object stale blocks both new lookups and the
// reference already held, and revalidating brings the same reference value back to life.
TEST_F(RefTest, StaleObjectsAndTypes) {
  addGraphic(9, 3);
  addGraphic(24, 4);
  DWORD g = graphic(9, 3);
  CDBSTATUS st = 0;
  // Identifier 3 belongs to an object of type 9, so asking for type 10 finds it and refuses it
  // with status 9. An identifier that is not there gives 66 instead.
  EXPECT_EQ(CDBCREATEGRAPHICREF(&st, 10, LOWORD(page_), CDBFIND_BYID, 0, 3), CDBREF_NULL);
  EXPECT_EQ(st, 9) << "a field asked for, a button found";
  DWORD hot = CDBCREATEGRAPHICREF(&st, 23, LOWORD(page_), CDBFIND_BYID, 0, 4);
  EXPECT_EQ(HIWORD(hot), 0x7018) << "a hotword request takes the other hotword type";
  EXPECT_EQ(CDBCREATEGRAPHICREF(&st, 9, LOWORD(page_), CDBFIND_BYID, 0, 99), CDBREF_NULL);
  EXPECT_EQ(st, 66);
  CDBSTALEREFSOFOBJECT(LOWORD(page_), 9, 3);
  // Read after the marking, so that the difference of one comes from the refused lookup alone.
  DWORD stale = CDBMETRICS(10);
  EXPECT_EQ(CDBCREATEGRAPHICREF(&st, 9, LOWORD(page_), CDBFIND_BYID, 0, 3), CDBREF_NULL);
  EXPECT_EQ(st, 66);
  EXPECT_EQ(CDBMETRICS(10), stale + 1);
  EXPECT_EQ(CDBGETVALUE(&st, g, GOPROP_BACKGROUNDCOUNT, 0, 0), 0u);
  EXPECT_EQ(st, 66) << "the gone object answers nothing";
  CDBREVALIDATEREF(LOWORD(page_), 9, 3, 0);
  EXPECT_EQ(graphic(9, 3), g) << "back again";
  // This clears only the remembered handle. The record and its identifier stay, so the next
  // resolve can search the page and store a handle again.
  CDBDROPREFSFROMID(LOWORD(page_), 0);
  EXPECT_EQ(CDBREFGRAPHICHANDLE(g), 0);
  ASSERT_NE(CDBRESOLVEREF(&st, g), nullptr) << "found again by identifier";
  EXPECT_NE(CDBREFGRAPHICHANDLE(g), 0);
}

TEST_F(RefTest, LookupsMoveTheirHitForward) {
  // A new record goes to the front of the table, so after the loop the record of identifier 1 is
  // last, at index 3.
  for (DWORD id = 1; id <= 4; ++id) {
    addGraphic(9, id);
    graphic(9, id);
  }
  // Newest first: 4 3 2 1. Record of 1 stands at position 3.
  WORD h1 = LOWORD(graphic(9, 1));
  // The lookup that delivered h1 was itself a hit and moved the record from index 3 to 2. A hit
  // moves a record one place, not to the front, so the next one leaves it at 1.
  EXPECT_EQ(graphicTable()[2], h1);
  graphic(9, 1);
  EXPECT_EQ(graphicTable()[1], h1);
}

TEST_F(RefTest, EntryPoints) {
  CDBSTATUS st = 0;
  EXPECT_EQ(CDBGETVALUE(&st, book_, GOPROP_PAGECOUNT, 0, 0), 3u) << "the book's page count";
  EXPECT_EQ(CDBGETVALUE(&st, book_, GOPROP_TYPE, 0, 0), 1u);
  EXPECT_EQ(CDBGETVALUE(&st, book_, GOPROP_IDNUMBER, 0, 0), 0u);
  // An unknown property also returns 0, just as the book's idnumber does, so only the status tells
  // the two apart.
  EXPECT_EQ(CDBGETVALUE(&st, book_, 0x4999, 0, 0), 0u);
  EXPECT_EQ(st, 127);
  EXPECT_EQ(CDBSETVALUE(&st, book_, GOPROP_SIZE, MAKELONG(100, 200), 0), 1u);
  EXPECT_EQ(CDBGETVALUE(&st, book_, GOPROP_SIZE, 0, 0), MAKELONG(100, 200));
  EXPECT_EQ(CDBSENDVALUE(&st, page_, GOMSG_LAYERNUMBER, 0, 0), 1u) << "the page's number, from its record";
  EXPECT_EQ(CDBGETVALUE(&st, page_, GOPROP_BOOKID, 0, 0), rec(entryOf(client_)).idBook);
  // The type and the idnumber are answered without loading the object; the
  // idnumber is the page's own (what `page id N` finds), not the store's id.
  const BYTE* record = ql::store::layerOf(LOWORD(page_))->lpObject;
  ASSERT_NE(record, nullptr);
  // Copied out before the purge, because the record pointer must not be used once the layer has
  // been unloaded.
  const DWORD idnumber = ql::load32(record + LAYER_IDNUMBER);
  CDBPURGELAYERS();
  ASSERT_EQ(ql::store::layerOf(LOWORD(page_))->lpObject, nullptr);
  EXPECT_EQ(CDBGETVALUE(&st, page_, GOPROP_TYPE, 0, 0), 5u);
  EXPECT_EQ(ql::store::layerOf(LOWORD(page_))->lpObject, nullptr);
  EXPECT_EQ(CDBGETVALUE(&st, page_, GOPROP_IDNUMBER, 0, 0), idnumber);
  EXPECT_NE(idnumber, ql::store::layerOf(LOWORD(page_))->idObject);
  EXPECT_EQ(ql::store::layerOf(LOWORD(page_))->lpObject, nullptr);
  // A message reaches the loaded object through its class; views follow.
  g_sync.clear();
  // No handler answers this message, which is not an error: the result is 0 and the status 0.
  // Sending it still loads the purged page and updates the views once.
  EXPECT_EQ(CDBSENDVALUE(&st, page_, 0x3099, 0, 0), 0u);
  EXPECT_EQ(st, 0);
  ASSERT_EQ(g_sync.size(), 2u);
  EXPECT_EQ(g_sync[1], page_);
  EXPECT_NE(ql::store::layerOf(LOWORD(page_))->lpObject, nullptr);
  g_sync.clear();
  CDBSENDVALUE(&st, page_, GOMSG_OBJECTATPOINT, 0, 0);
  EXPECT_TRUE(g_sync.empty()) << "GOMSG_OBJECTATPOINT leaves the views alone";
  CDBGETVALUE(&st, page_, GOPROP_BACKGROUNDCOUNT, 0, 0);
  EXPECT_TRUE(g_sync.empty()) << "gets never update views";
  // The context of the caller is kept.
  CDBSELECTCLIENT(&st, client_, 1);
  // This is a copy, so it keeps the old values while the call below switches the store's own
  // context and switches it back.
  CDBCONTEXT before = ql::store::context();
  CDBGETVALUE(&st, book_, GOPROP_PAGECOUNT, 0, 0);
  EXPECT_EQ(ql::store::context().hClientState, before.hClientState);
  EXPECT_EQ(ql::store::context().hLayer, before.hLayer);
  // Another client's exclusive lock keeps everyone else out.
  CDBHANDLE other = newClient();
  ASSERT_TRUE(CDBEXCLUSIVELOCK(&st, other, 1));
  CDBSELECTCLIENT(&st, other, 1);
  EXPECT_EQ(CDBGETVALUE(&st, book_, GOPROP_PAGECOUNT, 0, 0), 3u) << "the holder itself gets in";
  // The caller is known by the context. Making client_ the current instance turns the next call
  // into one from outside the lock, which gets 0 and status 255.
  ql::store::context().hInstance = client_;
  ql::store::context().fIsInstance = 1;
  EXPECT_EQ(CDBGETVALUE(&st, book_, GOPROP_PAGECOUNT, 0, 0), 0u);
  EXPECT_EQ(st, 255);
  // The lock is released first, so that the last check reaches the test of the reference itself
  // and does not stop at 255.
  ASSERT_TRUE(CDBEXCLUSIVELOCK(&st, other, 0));
  EXPECT_EQ(CDBGETVALUE(&st, 0x12345678, GOPROP_PAGECOUNT, 0, 0), 0u);
  EXPECT_EQ(st, 66) << "not a reference";
}

TEST_F(RefTest, ReferencesFromObjects) {
  CDBSTATUS st = 0;
  WORD off = addGraphic(9, 77);
  BYTE* page = ql::store::layerOf(LOWORD(page_))->lpObject;
  // Offsets count from the start of the memory block, not from the page record. Taking the page's
  // own offset off its address gives that start, and adding off gives the object.
  BYTE* object = page - LOWORD(OBJOPTOOH(&st, page)) + off;
  DWORD g = CDBOBJECTTOREFVALUE(&st, object);
  ASSERT_EQ(HIWORD(g), 0x7009) << int(st);
  EXPECT_EQ(CDBREFOBJECTID(g), 77u);
  EXPECT_TRUE(CDBSAMEVALUEP(g, page_, 2));
  DWORD p = CDBOBJECTTOREFVALUE(&st, page);
  EXPECT_EQ(p, page_) << "the same layer record";
  // The qualified name is needed because the fixture's book_ member, a reference, hides the base
  // class's book_ function, which returns the book's record.
  DWORD b = CDBOBJECTTOREFVALUE(&st, ViewTest::book_(client_));
  EXPECT_EQ(b, book_);
  CDBOBJDESC d{book_, OT_BKGNDOBJ, 0, 0, ql::store::layerOf(ql::store::layerOf(LOWORD(page_))->hBkgndLayer)->idObject};
  DWORD bk = CDBMAKEREFFROMDESC(&st, &d);
  EXPECT_EQ(LOWORD(bk), ql::store::layerOf(LOWORD(page_))->hBkgndLayer);
  // The conversions return counted references, also where the value equals one the fixture already
  // holds, so all four are given back.
  CDBDEREFVALUE(g);
  CDBDEREFVALUE(p);
  CDBDEREFVALUE(b);
  CDBDEREFVALUE(bk);
}

// Filled by the notification procedure, which captures nothing. The use count must be read there,
// since the record is gone when the call returns.
DWORD g_seenRef = 0, g_seenId = 0;
WORD g_seenUses = 0;

TEST_F(RefTest, ObjectEventsReachTheInstanceWithAReference) {
  CDBSTATUS st = 0;
  WORD off = addGraphic(9, 88);
  BYTE* page = ql::store::layerOf(LOWORD(page_))->lpObject;
  BYTE* object = page - LOWORD(OBJOPTOOH(&st, page)) + off;
  CDBHANDLE inst = CDBCREATEINSTANCE(&st, [](WORD code, WORD, WORD, CDBNOTIFYPARAM* p) -> DWORD {
    if (code != 80) return 0;
    // The event starts with a word, and the store writes the new reference into the four bytes
    // after it. The buffer in the test is therefore six bytes long.
    auto* event = static_cast<BYTE*>(PlatformPtrFromLParam(static_cast<LPARAM>(p->dwArg)));
    g_seenRef = ql::load32(event + 2);
    g_seenUses = graphicRecordOf(LOWORD(g_seenRef))->nUses;
    g_seenId = CDBREFOBJECTID(g_seenRef);
    return 5;
  }, 1, 0);
  ASSERT_NE(inst, 0);
  BYTE event[6] = {3, 0};
  // Pointers travel as LPARAM values, the object's split into two words. Both conversions are
  // released at the end of the test.
  LPARAM obj = PlatformLParamFromPtr(object);
  LPARAM ev = PlatformLParamFromPtr(event);
  EXPECT_EQ(CDBNOTIFYINSTANCE(inst, 80, HIWORD(obj), LOWORD(obj), static_cast<DWORD>(ev)), 5u);
  EXPECT_EQ(HIWORD(g_seenRef), 0x7009);
  EXPECT_EQ(g_seenId, 88u);
  EXPECT_EQ(g_seenUses, 1) << "the reference the procedure saw";
  EXPECT_EQ(graphicRecordOf(LOWORD(g_seenRef)), nullptr) << "and given back afterwards";
  PlatformReleaseLParam(obj);
  PlatformReleaseLParam(ev);
}

// Deleting a page makes stale both the references to objects on it and the reference to the page
// itself. A stale graphic reference still counts as held and is given back as usual.
TEST_F(RefTest, DeletedPageMakesItsReferencesStale) {
  addGraphic(9, 5);
  DWORD g = graphic(9, 5);
  CDBPAGEDELETED(rec(entryOf(client_)).hObjFile, 1);
  CDBSTATUS st = 0;
  EXPECT_EQ(CDBRESOLVEREF(&st, g), nullptr);
  EXPECT_EQ(st, 66);
  EXPECT_EQ(CDBGETVALUE(&st, page_, GOPROP_BACKGROUNDCOUNT, 0, 0), 0u);
  EXPECT_EQ(st, 66);
  CDBDEREFVALUE(g);
}

}  // namespace
