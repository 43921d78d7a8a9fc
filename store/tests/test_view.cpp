// Viewing pages and backgrounds: navigation, the view states, page and
// background references, the layer tables' counting, and the book's page
// lists under them.
#include <algorithm>
#include <cstring>

#include "store/tests/view_fixture.h"

namespace {

using viewtest::g_view;
using viewtest::ViewTest;

// Turns a near offset into a pointer. The low word of what OBJOPTOOH answers is taken as inSeg's
// own offset in its segment, so taking it away gives the segment start. With inSeg at offset 0x40
// and off 0x100 the result is inSeg + 0xC0. The status is dropped, so inSeg must already point to
// an object.
BYTE* nearAt(BYTE* inSeg, WORD off) {
  CDBSTATUS st = 0;
  return inSeg - LOWORD(OBJOPTOOH(&st, inSeg)) + off;
}

TEST_F(ViewTest, NewBookHasOnePageOnItsOwnBackground) {
  CDBHANDLE c = bookClient(1);
  EXPECT_EQ(pageCount(c), 1);
  EXPECT_EQ(ql::load16(book_(c) + BOOK_BKGNDCOUNT), 1);
  EXPECT_EQ(rec(entryOf(c)).idBook, 0xF0000014u) << "the book object still comes first";
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBVIEWPAGE(&st, c, CDBNAV_FIRST, 0)) << int(st);
  EXPECT_EQ(viewState(c), CDBVIEW_PAGE);
  EXPECT_EQ(viewed(c).iPage, 0);
  // Viewing one page makes two layer records: one for the page and one for the background it
  // stands on.
  EXPECT_EQ(ql::store::pageLayers().size(), 1u);
  EXPECT_EQ(ql::store::bkgndLayers().size(), 1u);
  EXPECT_EQ(ql::store::context().lpPage, viewed(c).lpObject);
  // A first view has nothing to take down, so a single attach is recorded and no detach.
  EXPECT_EQ(g_view, (std::vector<std::string>{"attach"}));
}

TEST_F(ViewTest, NavigationWrapsAroundTheEnds) {
  CDBHANDLE c = bookClient(4);
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBVIEWPAGE(&st, c, CDBNAV_LAST, 0));
  EXPECT_EQ(viewed(c).iPage, 3);
  struct Step {
    WORD kind;
    WORD index;
  };
  // Starting on page 3 of 0 to 3: next wraps to 0, previous wraps back to 3, then comes 2; first
  // jumps to 0 and previous wraps to 3 again. The order matters, because each expected index
  // depends on the page the step before left in view.
  const Step steps[] = {{CDBNAV_NEXT, 0}, {CDBNAV_PREV, 3}, {CDBNAV_PREV, 2}, {CDBNAV_FIRST, 0}, {CDBNAV_PREV, 3}};
  for (const Step& s : steps) {
    // The walk starts from a page layer handle, not an index. It is read again for each step
    // because the step before changed the viewed layer.
    WORD from = ql::store::clientStateOf(ql::store::instanceOf(c)->hClientState)->hPageLayer;
    ASSERT_TRUE(CDBVIEWPAGE(&st, c, s.kind, from)) << s.kind << " status " << int(st);
    EXPECT_EQ(viewed(c).iPage, s.index) << "kind " << s.kind;
  }
  // The pages passed over are let go: only the viewed one keeps a record.
  EXPECT_EQ(ql::store::pageLayers().size(), 1u);
  // The use count would grow with the steps if a move kept its hold on a page it had left or took
  // a second one on the page it shows.
  EXPECT_EQ(viewed(c).nUses, 1);
}

TEST_F(ViewTest, FindKindsOfTheBook) {
  CDBHANDLE c = bookClient(5);
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBVIEWPAGE(&st, c, FINDPAGE_POSITION, 2));
  EXPECT_EQ(idnumberOf(viewed(c)), 2u);
  ASSERT_TRUE(CDBVIEWPAGE(&st, c, FINDPAGE_IDNUMBER, 4));
  EXPECT_EQ(viewed(c).iPage, 4);
  // Pages 3 and 4 stand on background 1 (the second made).
  ASSERT_TRUE(CDBVIEWPAGE(&st, c, FINDPAGE_BKGNDNUMBER, 1));
  EXPECT_EQ(viewed(c).iPage, 3);
  // The argument is six packed bytes: the background number as a dword, then the wanted place
  // among its pages as a word. Places count from zero, so background 0 with place 2 gives page 2,
  // the third page on it.
  BYTE nth[6] = {};
  ql::store32(nth, 0);
  ql::store16(nth + 4, 2);
  ASSERT_TRUE(CDBVIEWPAGE(&st, c, FINDPAGE_NTHOFBKGND, reinterpret_cast<OBJARG>(nth)));
  EXPECT_EQ(viewed(c).iPage, 2);
  // The search begins after the given page and does not wrap. From 3 it finds 4, but from 4 it
  // fails although page 3 stands on the same background.
  ASSERT_TRUE(CDBVIEWPAGE(&st, c, FINDPAGE_NEXTSAME, 3));
  EXPECT_EQ(viewed(c).iPage, 4);
  // A copy and not a reference, so the comparison after the failed calls is with the record as it
  // stood before them.
  const CDBLAYER before = viewed(c);
  EXPECT_FALSE(CDBVIEWPAGE(&st, c, FINDPAGE_NEXTSAME, 4));
  EXPECT_EQ(st, 66) << "no later page on that background";
  // Five pages have positions 0 to 4, so 5 is the first position past the end.
  EXPECT_FALSE(CDBVIEWPAGE(&st, c, FINDPAGE_POSITION, 5));
  EXPECT_EQ(st, 66);
  EXPECT_FALSE(CDBVIEWPAGE(&st, c, FINDPAGE_IDNUMBER, 77));
  EXPECT_EQ(st, 66);
  EXPECT_EQ(viewed(c).idObject, before.idObject) << "a failure leaves the view as it was";
  EXPECT_EQ(viewState(c), CDBVIEW_PAGE);
}

TEST_F(ViewTest, FindByNameWithoutCase) {
  CDBHANDLE c = bookClient(3);
  CDBSTATUS st = 0;
  BYTE e[13];
  ASSERT_TRUE(ql::store::layerEntry(&st, book_(c), true, 1, e));
  CDBSTATUS ls = 0;
  // The dword at offset 8 of a page's list entry is the object id of the page. The page must be
  // locked to get a pointer to it, and the unlock below pairs with this lock.
  auto* page = static_cast<BYTE*>(OBJLOCK(&ls, rec(entryOf(c)).hObjFile, ql::load32(e + 8)));
  // The name goes straight into the page object in mixed case, so the search for "INTRO" can match
  // only if case is ignored.
  std::strcpy(reinterpret_cast<char*>(page + LAYER_NAME), "Intro");
  OBJUNLOCK(&ls, page);
  ASSERT_TRUE(CDBVIEWPAGE(&st, c, FINDPAGE_NAME, reinterpret_cast<OBJARG>("INTRO"))) << int(st);
  EXPECT_EQ(viewed(c).iPage, 1);
  EXPECT_FALSE(CDBVIEWPAGE(&st, c, FINDPAGE_NAME, reinterpret_cast<OBJARG>("nowhere")));
  EXPECT_EQ(st, 66);
}

TEST_F(ViewTest, SkippingWalksPassOverFlaggedPages) {
  CDBHANDLE c = bookClient(4);
  // With pages 1 and 2 flagged, a skipping step from 0 must land on 3, and a step back from 3 must
  // land on 0.
  skip(c, 1);
  skip(c, 2);
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBVIEWPAGE(&st, c, CDBNAV_FIRST, 0));
  // Asks for the viewed page's layer handle at the time of the call; a value stored once would go
  // out of date after the first move.
  auto here = [&] { return ql::store::clientStateOf(ql::store::instanceOf(c)->hClientState)->hPageLayer; };
  ASSERT_TRUE(CDBVIEWPAGE(&st, c, CDBNAV_SKIPNEXT, here())) << int(st);
  EXPECT_EQ(viewed(c).iPage, 3);
  ASSERT_TRUE(CDBVIEWPAGE(&st, c, CDBNAV_SKIPPREV, here()));
  EXPECT_EQ(viewed(c).iPage, 0);
  ASSERT_TRUE(CDBVIEWPAGE(&st, c, CDBNAV_SKIPFROMNEXT, here()));
  EXPECT_EQ(viewed(c).iPage, 0) << "kind 15 from a page that does not skip answers that page";
  skip(c, 0);
  skip(c, 3);
  // All four pages are flagged by now. The walk must still stop after one round, and it answers
  // success with the page it started from, not a status.
  ASSERT_TRUE(CDBVIEWPAGE(&st, c, CDBNAV_SKIPNEXT, here()));
  EXPECT_EQ(viewed(c).iPage, 0) << "every page skips: the walk ends where it started";
}

TEST_F(ViewTest, ViewStatesAndTheirRefusals) {
  CDBHANDLE c = bookClient(2);
  CDBSTATUS st = 0;
  EXPECT_FALSE(CDBVIEWBKGND(&st, c));
  EXPECT_EQ(st, 19) << "nothing viewed yet";
  EXPECT_FALSE(CDBVIEWNONE(&st, c));
  EXPECT_EQ(st, 19);
  ASSERT_TRUE(CDBVIEWPAGE(&st, c, CDBNAV_FIRST, 0));
  ASSERT_TRUE(CDBVIEWBKGND(&st, c)) << int(st);
  EXPECT_EQ(viewState(c), CDBVIEW_BKGND);
  EXPECT_EQ(ql::store::context().fViewBkgnd, 1);
  EXPECT_FALSE(CDBVIEWBKGND(&st, c));
  EXPECT_EQ(st, 19) << "viewing the background already";
  // Editing starts from the background view and leaves that view state in place, which is why
  // CDBVIEW_BKGND is still expected after the refusal.
  ASSERT_NE(CDBEDITBOOK(&st, c), 0);
  EXPECT_FALSE(CDBVIEWNONE(&st, c));
  EXPECT_EQ(st, 19) << "editing";
  EXPECT_EQ(viewState(c), CDBVIEW_BKGND);
  // Editing has to be left here, or the CDBVIEWNONE below would be refused with 19 again. A zero
  // answer is accepted too, as long as the status is zero.
  ASSERT_TRUE(CDBVIEWBOOK(&st, c) || st == 0);
  ASSERT_TRUE(CDBVIEWNONE(&st, c)) << int(st);
  EXPECT_EQ(viewState(c), CDBVIEW_NONE);
  EXPECT_TRUE(ql::store::pageLayers().empty()) << "the view's uses are given back";
  EXPECT_TRUE(ql::store::bkgndLayers().empty());
  EXPECT_EQ(g_view.back(), "detach");
  CDBHANDLE bare = newClient();
  EXPECT_FALSE(CDBVIEWPAGE(&st, bare, CDBNAV_FIRST, 0));
  EXPECT_EQ(st, 19) << "no book";
}

TEST_F(ViewTest, PageAndBackgroundReferences) {
  CDBHANDLE c = bookClient(4);
  CDBSTATUS st = 0;
  // A reference carries its kind in the high word and a table handle in the low word. The tag is
  // therefore checked on the whole value, while the layer and release calls take LOWORD.
  DWORD book = CDBCREATEBOOKREF(&st, c, nullptr);
  DWORD page = CDBCREATEPAGEREF(&st, book, FINDPAGE_POSITION, 3);
  ASSERT_EQ(HIWORD(page), CDBPAGEREF_TAG) << int(st);
  DWORD bkgnd = CDBCREATEBKGNDREF(&st, page);
  ASSERT_EQ(HIWORD(bkgnd), CDBBKGNDREF_TAG);
  const CDBLAYER* bl = ql::store::layerOf(LOWORD(bkgnd));
  EXPECT_EQ(bl->nUses, 2) << "one for the page's use, one for the reference";
  EXPECT_EQ(ql::store::layerOf(LOWORD(page))->hBkgndLayer, LOWORD(bkgnd));
  ASSERT_TRUE(CDBVIEWPAGEVALUE(&st, c, page, 1)) << int(st);
  EXPECT_EQ(viewed(c).iPage, 3);
  // The reference holds one use and the view now holds another, so the record outlives either of
  // them alone.
  EXPECT_EQ(ql::store::layerOf(LOWORD(page))->nUses, 2);
  // A reference of another book's page does not fit this client.
  CDBHANDLE other = bookClient(1);
  DWORD otherBook = CDBCREATEBOOKREF(&st, other, nullptr);
  DWORD otherPage = CDBCREATEPAGEREF(&st, otherBook, CDBNAV_FIRST, 0);
  EXPECT_FALSE(CDBVIEWPAGEVALUE(&st, c, otherPage, 1));
  EXPECT_EQ(st, 2);
  EXPECT_FALSE(CDBVIEWPAGEVALUE(&st, c, bkgnd, 1));
  EXPECT_EQ(st, 2) << "a background is no page";
  EXPECT_EQ(viewed(c).iPage, 3);
  // Closing the book leaves the references; the background of a page of a
  // closed book cannot be had.
  ASSERT_TRUE(CDBVIEWNONE(&st, c));
  ASSERT_TRUE(CDBFILECLOSE(&st, c, TRUE)) << int(st);
  EXPECT_EQ(CDBCREATEBKGNDREF(&st, page), CDBNULLREF);
  EXPECT_EQ(st, 66);
  // Each reference made above is released once. The other client never viewed a page, so its page
  // record goes with its reference and the page table ends up empty.
  CDBRELEASELAYER(LOWORD(bkgnd));
  CDBRELEASELAYER(LOWORD(page));
  CDBRELEASELAYER(LOWORD(otherPage));
  CDBRELEASEBOOK(LOWORD(book));
  CDBRELEASEBOOK(LOWORD(otherBook));
  EXPECT_TRUE(ql::store::pageLayers().empty());
}

TEST_F(ViewTest, InsertingPagesMovesTheViewedIndex) {
  CDBHANDLE c = bookClient(3);
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBVIEWPAGE(&st, c, FINDPAGE_POSITION, 2));
  DWORD idn = idnumberOf(viewed(c));
  // The viewed page moves from index 2 to 3 with the insert at 0, and to 4 with the insert at 1.
  // The flag chooses whether the new page gets a background of its own.
  addPage(c, 0, true);
  addPage(c, 1, false);
  EXPECT_EQ(viewed(c).iPage, 4);
  WORD here = ql::store::clientStateOf(ql::store::instanceOf(c)->hClientState)->hPageLayer;
  // Stepping away and back looks the page up through the lists again. Getting the same id number
  // shows that the moved index and the book's list agree.
  ASSERT_TRUE(CDBVIEWPAGE(&st, c, CDBNAV_PREV, here));
  ASSERT_TRUE(CDBVIEWPAGE(&st, c, CDBNAV_NEXT, ql::store::clientStateOf(ql::store::instanceOf(c)->hClientState)->hPageLayer));
  EXPECT_EQ(idnumberOf(viewed(c)), idn);
  CDBPAGEDELETED(rec(entryOf(c)).hObjFile, 1);
  EXPECT_EQ(viewed(c).iPage, 3) << "pages after a deleted one move down";
}

TEST_F(ViewTest, ChunksFillSplitAndShift) {
  CDBHANDLE c = bookClient(1);
  // The book starts with one page, so adding 1 to 256 makes 257 pages, one more than a chunk of
  // 256 holds.
  for (WORD i = 1; i < 257; ++i) addPage(c, i, false);
  BYTE* book = book_(c);
  // In the chunk table the word at 2 is the number of chunks. Six-byte entries start at 6, each a
  // count word followed by the chunk's object id, so the counts of the first three chunks lie at
  // 6, 12 and 18.
  BYTE* table = nearAt(book, ql::load16(book + BOOK_PAGETABLE));
  CDBSTATUS st = 0;
  ASSERT_EQ(ql::load16(table + 2), 2) << "the 257th page opens a second chunk";
  EXPECT_EQ(ql::load16(table + 6), 256);
  EXPECT_EQ(ql::load16(table + 12), 1);
  ASSERT_TRUE(CDBVIEWPAGE(&st, c, FINDPAGE_POSITION, 256)) << int(st);
  EXPECT_EQ(idnumberOf(viewed(c)), 256u);
  // The index kept by the last find counts through the whole book: 256 entries in the first chunk
  // plus position 0 in the second.
  EXPECT_EQ(ql::store::lastFind().index, 256) << "found at position 0 of the second chunk";
  // The second chunk has room: an insert into the full first one moves its
  // last entry over.
  addPage(c, 10, false);
  EXPECT_EQ(ql::load16(table + 6), 256);
  EXPECT_EQ(ql::load16(table + 12), 2);
  ASSERT_TRUE(CDBVIEWPAGE(&st, c, FINDPAGE_POSITION, 10));
  // Id numbers follow the order of making, not the position. Pages 0 to 256 were there already, so
  // the page inserted at 10 has number 257.
  EXPECT_EQ(idnumberOf(viewed(c)), 257u);
  ASSERT_TRUE(CDBVIEWPAGE(&st, c, FINDPAGE_POSITION, 256));
  // Before the insert position 256 held number 256. Everything from position 10 on moved up by
  // one, so number 255 now stands there, as the first entry of the second chunk.
  EXPECT_EQ(idnumberOf(viewed(c)), 255u) << "the entry moved to the next chunk";
}

TEST_F(ViewTest, FullChunkWithFullNeighboursSplitsInHalves) {
  CDBHANDLE c = bookClient(1);
  // Backgrounds: 64 to a chunk; fill three chunks by making new backgrounds.
  for (WORD i = 1; i < 192; ++i) addPage(c, i, true);
  BYTE* book = book_(c);
  BYTE* table = nearAt(book, ql::load16(book + BOOK_BKGNDTABLE));
  ASSERT_EQ(ql::load16(table + 2), 3);
  // Every chunk full; a new chunk appears only at the end. Pages: 192 in one chunk.
  BYTE* pages = nearAt(book, ql::load16(book + BOOK_PAGETABLE));
  // These 320 pages bring the 192 to 512, so both page chunks are full and neither can take an
  // entry from the other.
  for (WORD i = 192; i < 512; ++i) addPage(c, i, false);
  ASSERT_EQ(ql::load16(pages + 2), 2);
  EXPECT_EQ(ql::load16(pages + 6), 256);
  EXPECT_EQ(ql::load16(pages + 12), 256);
  // Neither chunk has room, so the first is split into 128 and 128 and the new page joins the
  // lower half. The old second chunk becomes the third, and 129 + 128 + 256 gives the 513 pages.
  addPage(c, 5, false);
  // The table's offset is read from the book again, so the counts below come from the table the
  // book names after the split.
  pages = nearAt(book, ql::load16(book + BOOK_PAGETABLE));
  ASSERT_EQ(ql::load16(pages + 2), 3);
  EXPECT_EQ(ql::load16(pages + 6), 129) << "128 + the new page";
  EXPECT_EQ(ql::load16(pages + 12), 128);
  EXPECT_EQ(ql::load16(pages + 18), 256);
  CDBSTATUS st = 0;
  // The positions sit at the seams of the split: 0 and 128 are the ends of the first chunk, 5 is
  // the new page, 129 begins the second chunk, 300 lies in the third, which begins at 257, and 512
  // is the last page.
  for (WORD p : {WORD(0), WORD(5), WORD(128), WORD(129), WORD(300), WORD(512)}) {
    ASSERT_TRUE(CDBVIEWPAGE(&st, c, FINDPAGE_POSITION, p)) << p << " status " << int(st);
    EXPECT_EQ(viewed(c).iPage, p);
  }
  ASSERT_TRUE(CDBVIEWPAGE(&st, c, FINDPAGE_POSITION, 5));
  EXPECT_EQ(idnumberOf(viewed(c)), 512u);
}

TEST_F(ViewTest, PagesSurviveSaveAndReopen) {
  CDBHANDLE c = bookClient(6);
  skip(c, 4);
  CDBSTATUS st = 0;
  std::string p = path("pages.qln");
  ASSERT_TRUE(CDBFILESAVEAS(&st, 1, c, p.c_str(), FALSE, 0, FALSE, FALSE)) << int(st);
  ASSERT_TRUE(CDBFILECLOSE(&st, c, TRUE));
  CDBHANDLE d = newClient();
  ASSERT_TRUE(CDBFILEOPEN(&st, d, p.c_str())) << int(st);
  EXPECT_EQ(pageCount(d), 6);
  ASSERT_TRUE(CDBVIEWPAGE(&st, d, CDBNAV_LAST, 0));
  EXPECT_EQ(idnumberOf(viewed(d)), 5u);
  WORD here = ql::store::clientStateOf(ql::store::instanceOf(d)->hClientState)->hPageLayer;
  // The walk goes back from page 5. Page 4 was flagged before the save, so reaching 3 and not 4
  // proves that the flag came back from the file.
  ASSERT_TRUE(CDBVIEWPAGE(&st, d, CDBNAV_SKIPPREV, here));
  EXPECT_EQ(viewed(d).iPage, 3) << "the skip bit was saved";
}

TEST_F(ViewTest, PurgeUnloadsLayersNobodyShows) {
  CDBHANDLE c = bookClient(3);
  CDBSTATUS st = 0;
  DWORD book = CDBCREATEBOOKREF(&st, c, nullptr);
  // The reference alone holds page 1, while page 2 is held by the view. The purge has to tell the
  // two apart although both are loaded and in use.
  DWORD page = CDBCREATEPAGEREF(&st, book, FINDPAGE_POSITION, 1);
  ASSERT_TRUE(CDBVIEWPAGE(&st, c, FINDPAGE_POSITION, 2));
  ASSERT_NE(ql::store::layerOf(LOWORD(page))->lpObject, nullptr);
  CDBPURGELAYERS();
  EXPECT_EQ(ql::store::layerOf(LOWORD(page))->lpObject, nullptr);
  EXPECT_NE(viewed(c).lpObject, nullptr) << "the viewed page stays loaded";
  // The purge dropped the object pointer but kept the record and its handle, so the same reference
  // can load the page again.
  ASSERT_TRUE(CDBLOADLAYER(&st, LOWORD(page), 1));
  EXPECT_NE(ql::store::layerOf(LOWORD(page))->lpObject, nullptr);
  EXPECT_GT(CDBMETRICS(15), 0u);
  CDBRELEASELAYER(LOWORD(page));
  CDBRELEASEBOOK(LOWORD(book));
}

}  // namespace

namespace {

using viewtest::ViewTest;

TEST_F(ViewTest, ViewChangesAreToldToTheInstance) {
  CDBHANDLE c = bookClient(2);
  CDBSTATUS st = 0;
  // Making the book may already have sent codes, so the list is emptied to count those of the view
  // change alone.
  booktest::g_codes.clear();
  ASSERT_TRUE(CDBVIEWPAGE(&st, c, CDBNAV_FIRST, 0));
  EXPECT_EQ(std::count(booktest::g_codes.begin(), booktest::g_codes.end(), 40), 1);
  // A page of another size makes the instance's images again instead.
  static int resized = 0;
  ql::store::LayerServices l = ql::store::layerServices();
  // An answer of 2 from attachView leads to the resizeClient call in place of code 40. The other
  // services stay as they were, because l starts as a copy of the current set.
  l.attachView = [](CDBSTATUS*, WORD, WORD, OBJID, OBJID) -> WORD { return 2; };
  l.resizeClient = [](WORD) { ++resized; };
  ql::store::setLayerServices(l);
  booktest::g_codes.clear();
  ASSERT_TRUE(CDBVIEWPAGE(&st, c, CDBNAV_LAST, 0));
  EXPECT_EQ(resized, 1);
  EXPECT_EQ(std::count(booktest::g_codes.begin(), booktest::g_codes.end(), 40), 0);
  // A view that cannot be attached leaves the old one.
  l.attachView = [](CDBSTATUS* s, WORD, WORD, OBJID, OBJID) -> WORD {
    *s = 15;
    return 0;
  };
  ql::store::setLayerServices(l);
  EXPECT_FALSE(CDBVIEWPAGE(&st, c, CDBNAV_FIRST, 0));
  EXPECT_EQ(st, 15);
  // Page 1, the last of two, was in view before the failed call and must still be there; page 0
  // was looked up for the attach and has to be given back.
  EXPECT_EQ(viewed(c).iPage, 1);
  EXPECT_EQ(ql::store::pageLayers().size(), 1u) << "the page that was not shown is let go";
}

TEST_F(ViewTest, DamagedListsAnswerAStatus) {
  CDBHANDLE c = bookClient(3);
  CDBSTATUS st = 0;
  BYTE* book = book_(c);
  BYTE* table = nearAt(book, ql::load16(book + BOOK_PAGETABLE));
  OBJID chunk = ql::load32(table + 8);
  CDBSTATUS ls = 0;
  auto* ch = static_cast<BYTE*>(OBJLOCK(&ls, rec(entryOf(c)).hObjFile, chunk));
  ASSERT_NE(ch, nullptr);
  // A chunk holds 256 entries, so a count of 300 would lead a search past its end. Each kind of
  // damage is undone before the next, so that a status can come from one cause alone.
  ql::store16(ch + CHUNK_COUNT, 300);
  EXPECT_FALSE(CDBVIEWPAGE(&st, c, FINDPAGE_IDNUMBER, 1));
  EXPECT_EQ(st, 116) << "more entries than the chunk holds";
  ql::store16(ch + CHUNK_COUNT, 3);
  OBJUNLOCK(&ls, ch);
  ql::store16(table + 2, 999);
  EXPECT_FALSE(CDBVIEWPAGE(&st, c, CDBNAV_FIRST, 0));
  EXPECT_EQ(st, 116) << "more chunks than the table holds";
  ql::store16(table + 2, 1);
  // The chunk still holds three entries. Position 3 passes the raised page count of 4 and fails
  // only when the chunks are searched for it.
  ql::store16(book + BOOK_PAGECOUNT, 4);
  EXPECT_FALSE(CDBVIEWPAGE(&st, c, FINDPAGE_POSITION, 3));
  EXPECT_EQ(st, 116) << "a page count the chunks do not hold";
  ql::store16(book + BOOK_PAGECOUNT, 3);
  // A page whose background is no background.
  BYTE e[13];
  ASSERT_TRUE(ql::store::layerEntry(&st, book, true, 2, e));
  auto* page = static_cast<BYTE*>(OBJLOCK(&ls, rec(entryOf(c)).hObjFile, ql::load32(e + 8)));
  // The chunk's id names an object that exists in the same file but is of another kind, so finding
  // an object under the id is not enough to accept it as a background.
  ql::store32(page + PAGE_BKGND, chunk);
  OBJUNLOCK(&ls, page);
  EXPECT_FALSE(CDBVIEWPAGE(&st, c, FINDPAGE_POSITION, 2));
  EXPECT_NE(st, 0);
  ASSERT_TRUE(CDBVIEWPAGE(&st, c, FINDPAGE_POSITION, 1)) << "the sound pages still show";
}

TEST_F(ViewTest, CloseWithoutSavingDropsNewLayers) {
  std::string p = path("drop.qln");
  {
    CDBHANDLE c = bookClient(2);
    CDBSTATUS st = 0;
    ASSERT_TRUE(CDBFILESAVEAS(&st, 1, c, p.c_str(), FALSE, 0, FALSE, FALSE));
    ASSERT_TRUE(CDBFILECLOSE(&st, c, TRUE));
  }
  CDBHANDLE c = newClient();
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBFILEOPEN(&st, c, p.c_str())) << int(st);
  DWORD book = CDBCREATEBOOKREF(&st, c, nullptr);
  DWORD old = CDBCREATEPAGEREF(&st, book, FINDPAGE_POSITION, 1);
  // This page is added after the file was opened and is never saved, so the close below drops it
  // while pages 0 and 1 remain in the file.
  addPage(c, 2, true);
  DWORD fresh = CDBCREATEPAGEREF(&st, book, FINDPAGE_POSITION, 2);
  ASSERT_EQ(HIWORD(fresh), CDBPAGEREF_TAG);
  ASSERT_TRUE(CDBFILECLOSE(&st, c, TRUE)) << int(st);
  EXPECT_EQ(ql::store::layerOf(LOWORD(old))->fStale, 1) << "saved before: looked up again";
  EXPECT_TRUE(ql::store::layerOf(LOWORD(fresh))->fReset) << "made since the save: gone";
  ASSERT_TRUE(CDBFILEOPEN(&st, c, p.c_str())) << int(st);
  EXPECT_EQ(pageCount(c), 2);
  // The reference was made before the close, yet it works on the reopened book: the stale record
  // is matched with its page again. The reset one has no page in the file to go back to and
  // answers 66.
  ASSERT_TRUE(CDBVIEWPAGEVALUE(&st, c, old, 1)) << int(st);
  EXPECT_EQ(idnumberOf(viewed(c)), 1u);
  EXPECT_FALSE(CDBVIEWPAGEVALUE(&st, c, fresh, 1));
  EXPECT_EQ(st, 66);
  ASSERT_TRUE(CDBVIEWPAGE(&st, c, FINDPAGE_POSITION, 1));
  // The addresses are compared, not the contents: a lookup by position must reuse the record the
  // old reference holds and not make a second one for the same page.
  EXPECT_EQ(&viewed(c), ql::store::layerOf(LOWORD(old))) << "the stale record is found again and refreshed";
  EXPECT_EQ(viewed(c).fStale, 0);
  ASSERT_TRUE(CDBVIEWNONE(&st, c));

  CDBRELEASELAYER(LOWORD(old));
  CDBRELEASELAYER(LOWORD(fresh));
  CDBRELEASEBOOK(LOWORD(book));
}

}  // namespace

namespace {
// The instance that shows the layer of an object: by the object's id (its page
// or background), by a pointer into it, and the given window first.
TEST_F(ViewTest, FindingTheInstanceThatShowsALayer) {
  CDBHANDLE a = bookClient(4);
  CDBSTATUS st = 0;
  CDBHANDLE b = newClient();
  // The clone gives a second instance on the same book entry, so two views of one book can show
  // different pages.
  ASSERT_TRUE(CDBFILECLONE(&st, b, a)) << int(st);
  const WORD book = entryOf(a);
  ASSERT_EQ(entryOf(b), book);
  ASSERT_TRUE(CDBVIEWPAGE(&st, a, CDBNAV_FIRST, 0)) << int(st);
  ASSERT_TRUE(CDBVIEWPAGE(&st, b, CDBNAV_LAST, 0)) << int(st);
  // Both are references to layer records, not copies. Once b moves to another page further down,
  // the checks call viewed again and no longer use pb.
  const CDBLAYER& pa = viewed(a);
  const CDBLAYER& pb = viewed(b);
  const OBJID bkA = ql::store::layerOf(ql::store::clientStateOf(ql::store::instanceOf(a)->hClientState)->hBkgndLayer)->idObject;
  struct Case {
    const char* what;
    OBJID id;
    WORD want;
  } cases[] = {
      {"the first page", pa.idObject, static_cast<WORD>(a)},
      {"an object on the last page", MAKELONG(0x40, HIWORD(pb.idObject)), static_cast<WORD>(b)},
      {"the first page's background", bkA, static_cast<WORD>(a)},
      {"nothing shown", MAKELONG(20, 0x1234), 0},
      {"no id", 0, 0},
  };
  // A window of 0 gives no instance preference, so the answer depends on the layer alone.
  for (const Case& c : cases) EXPECT_EQ(CDBFINDINSTANCEOFLAYERID(0, book, c.id), c.want) << c.what;
  EXPECT_EQ(CDBFINDINSTANCEOFLAYERID(0, static_cast<WORD>(book + 1), pa.idObject), 0) << "another book";
  EXPECT_EQ(CDBFINDINSTANCEOFLAYER(0, book, pb.lpObject), b) << "by a pointer into the page";

  // Both show the first page: the given window wins, else the last in table order.
  ASSERT_TRUE(CDBVIEWPAGE(&st, b, CDBNAV_FIRST, 0)) << int(st);
  // The two instances now show the same page and can be told apart only by window. The values are
  // made up for the lookup and are set back to 0 at the end.
  ql::store::instanceOf(a)->hwnd = 77;
  ql::store::instanceOf(b)->hwnd = 78;
  EXPECT_EQ(CDBFINDINSTANCEOFLAYERID(77, book, viewed(a).idObject), a);
  EXPECT_EQ(CDBFINDINSTANCEOFLAYERID(78, book, viewed(a).idObject), b);
  const WORD last = CDBFINDINSTANCEOFLAYERID(0, book, viewed(a).idObject);
  EXPECT_TRUE(last == a || last == b);
  WORD n = 0;
  const auto& table = ql::store::instanceTable(&n);
  WORD expectLast = 0;
  // Each match overwrites the one before, so the loop ends with the later of the two in table
  // order, which is the answer expected when no window is given.
  for (WORD i = 0; i < n; ++i)
    if (table[i] == a || table[i] == b) expectLast = table[i];
  EXPECT_EQ(last, expectLast);
  ql::store::instanceOf(a)->hwnd = 0;
  ql::store::instanceOf(b)->hwnd = 0;
}
}  // namespace
