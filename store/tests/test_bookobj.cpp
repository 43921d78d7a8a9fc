// The book object: its properties through book references, its counters,
// and moving, deleting and rearranging pages through its stored lists.
#include <gtest/gtest.h>

#include "store/msgids.h"
#include "store/propids.h"
#include "store/tests/script_fixture.h"

namespace {

using viewtest::ViewTest;

// The tests count on the book that bookClient(6) makes: pages numbered 0 to 5 in that order, the
// last three on background 1 and the others on background 0. Expected orders are lists of these
// numbers, not of positions, so a change to that book breaks the tables below.
class BookObjTest : public ViewTest {
 protected:
  // The null path makes a reference to the client's own book, so the client must exist first.
  // Tests that make page references select the client again before they call send.
  void SetUp() override {
    ViewTest::SetUp();
    client_ = bookClient(6);
    CDBSTATUS st = 0;
    ref_ = CDBCREATEBOOKREF(&st, client_, nullptr);
    ASSERT_TRUE(CDBSELECTCLIENT(&st, client_, 1));
  }
  void TearDown() override {
    CDBDEREFVALUE(ref_);
    ql::store::resetReferencesForTesting();
    ViewTest::TearDown();
  }
  // Returns the id numbers in stored order, for pages or, with false, for backgrounds. It reads
  // the count and the entries from the book itself on each call, so it shows what a message really
  // stored. An entry is 13 bytes with its number in the long at offset 4.
  std::vector<DWORD> order(bool pages = true) {
    std::vector<DWORD> ids;
    WORD n = ql::load16(book_(client_) + (pages ? BOOK_PAGECOUNT : BOOK_BKGNDCOUNT));
    for (WORD i = 0; i < n; ++i) {
      CDBSTATUS st = 0;
      BYTE e[13];
      EXPECT_TRUE(ql::store::layerEntry(&st, book_(client_), pages, i, e));
      ids.push_back(ql::load32(e + 4));
    }
    return ids;
  }
  // Sends straight to the book object instead of through a reference, and fetches the book's
  // address anew for each message.
  DWORD send(CDBSTATUS* st, WORD msg, OBJARG a, OBJARG b) {
    return OBJCALLMSGNEAR(st, book_(client_), msg, a, b);
  }
  CDBHANDLE client_ = 0;
  DWORD ref_ = 0;
};

TEST_F(BookObjTest, SettingsShareTheirFlagBytesWithoutClobbering) {
  struct Prop {
    WORD number;
    DWORD value;
  } props[] = {{GOPROP_CAPTIONSHOWN, 1},
               {GOPROP_SAVEONCLOSE, 2},
               {GOPROP_SOLIDCOLORSENABLED, 3},
               {GOPROP_HOTWORDSTYLE, 5},
               {GOPROP_KEEPMENUBAR, 1},
               {GOPROP_HOTWORDCOLOR, 255},
               {GOPROP_PALETTE, 101},
               {GOPROP_WORDWRAPUNITS, 0x00020003},
               {GOPROP_SIZE, MAKELONG(640, 480)}};
  CDBSTATUS st = 0;
  booktest::g_codes.clear();
  booktest::g_notes.clear();
  CDBSETVALUE(&st, ref_, GOPROP_PALETTE, 101, 0);
  EXPECT_EQ(booktest::g_codes, (std::vector<WORD>{55, 40}));
  EXPECT_EQ(booktest::firstNote(55), (booktest::Note{55, 0, 14, 101})) << "the palette kind and its new value";
  booktest::g_codes.clear();
  for (const Prop& p : props) {
    EXPECT_EQ(CDBSETVALUE(&st, ref_, p.number, static_cast<OBJARG>(p.value), 0), 1u) << std::hex << p.number;
    EXPECT_EQ(st, 0) << std::hex << p.number;
  }
  // Reading starts after the last value is set, so a setter that spoils a neighbour in the same
  // byte is caught.
  for (const Prop& p : props) EXPECT_EQ(CDBGETVALUE(&st, ref_, p.number, 0, 0), p.value) << std::hex << p.number;
  const BYTE* b = book_(client_);
  // Whole bytes are compared, 0xE4 here and 0x0D below, so a stray bit fails. The low two bits
  // must stay zero, since the script property keeps its state there.
  EXPECT_EQ(b[BOOK_FLAGS1], 0x04 | 0x20 | 0xC0);
  EXPECT_EQ(b[BOOK_FLAGS2], 0x05 | 0x08);
  EXPECT_EQ(ql::load16(b + BOOK_WIDTH), 640);
  // Turning one setting off leaves the others.
  CDBSETVALUE(&st, ref_, GOPROP_CAPTIONSHOWN, 0, 0);
  EXPECT_EQ(CDBGETVALUE(&st, ref_, GOPROP_SAVEONCLOSE, 0, 0), 2u);
  EXPECT_EQ(CDBGETVALUE(&st, ref_, GOPROP_CAPTIONSHOWN, 0, 0), 0u);
  // Filled with 9 so that the two zeros expected below must have been written by the call.
  WORD r[4] = {9, 9, 9, 9};
  EXPECT_EQ(CDBGETVALUE(&st, ref_, GOPROP_BOUNDS, reinterpret_cast<OBJARG>(r), 8), 1u);
  EXPECT_EQ(r[0] | r[1], 0);
  EXPECT_EQ(r[2], 640);
  EXPECT_EQ(r[3], 480);
  EXPECT_EQ(CDBGETVALUE(&st, ref_, GOPROP_PAGECOUNT, 0, 0), 6u);
  EXPECT_EQ(CDBGETVALUE(&st, ref_, GOPROP_BACKGROUNDCOUNT, 0, 0), 2u);
  CDBGETVALUE(&st, ref_, 0x4999, 0, 0);
  EXPECT_EQ(st, 127);
  CDBSETVALUE(&st, ref_, GOPROP_PAGECOUNT, 3, 0);
  EXPECT_EQ(st, 127) << "the page count is not set";
}

TEST_F(BookObjTest, TextsColoursAndDataBlocks) {
  CDBSTATUS st = 0;
  ASSERT_EQ(CDBSETVALUE(&st, ref_, GOPROP_BOOKTEXT, 2, reinterpret_cast<OBJARG>("Author")), 1u) << int(st);
  char buf[16];
  EXPECT_EQ(CDBGETVALUE(&st, ref_, GOPROP_BOOKTEXT, MAKELONG(2, sizeof buf), reinterpret_cast<OBJARG>(buf)), 7u);
  EXPECT_STREQ(buf, "Author");
  // The result is the full size, six letters and the closing zero, even when the buffer holds 4
  // bytes. Status 18 is what reports the short buffer, and the caller learns how much room to
  // bring.
  EXPECT_EQ(CDBGETVALUE(&st, ref_, GOPROP_BOOKTEXT, MAKELONG(2, 4), reinterpret_cast<OBJARG>(buf)), 7u);
  EXPECT_EQ(st, 18);
  EXPECT_EQ(CDBGETVALUE(&st, ref_, GOPROP_BOOKTEXT, MAKELONG(1, sizeof buf), reinterpret_cast<OBJARG>(buf)), 1u);
  EXPECT_STREQ(buf, "") << "a text never set is empty";
  CDBSETVALUE(&st, ref_, GOPROP_BOOKTEXT, 4, reinterpret_cast<OBJARG>("x"));
  EXPECT_EQ(st, 54);

  BYTE colours[256], back[256];
  // The high bit keeps every byte from being zero, which makes the cleared fourth byte of each
  // group visible: byte 3 goes in as 0x83 and comes back as 0.
  for (int i = 0; i < 256; ++i) colours[i] = static_cast<BYTE>(i | 0x80);
  ASSERT_EQ(CDBSETVALUE(&st, ref_, GOPROP_CUSTOMCOLORS, reinterpret_cast<OBJARG>(colours), 256), 1u);
  ASSERT_EQ(CDBGETVALUE(&st, ref_, GOPROP_CUSTOMCOLORS, reinterpret_cast<OBJARG>(back), 256), 256u);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(back[i], i % 4 == 3 ? 0 : colours[i]) << "byte " << i;
  EXPECT_EQ(rec(entryOf(client_)).fRebind, 1) << "the book's GDI resources are taken again";

  const char data[] = "some bytes";
  ASSERT_EQ(CDBSETVALUE(&st, ref_, GOPROP_DATABLOCK2, reinterpret_cast<OBJARG>(data), sizeof data), 1u);
  // The low word is the size and the high word a global handle that the caller has to free.
  DWORD r = CDBGETVALUE(&st, ref_, GOPROP_DATABLOCK2, 0, 0);
  ASSERT_EQ(LOWORD(r), sizeof data);
  EXPECT_STREQ(static_cast<char*>(GlobalLock(HIWORD(r))), data);
  GlobalUnlock(HIWORD(r));
  GlobalFree(HIWORD(r));
  EXPECT_EQ(CDBGETVALUE(&st, ref_, GOPROP_DATABLOCK1, 0, 0), 0u) << "an empty block";
  CDBSETVALUE(&st, ref_, GOPROP_DATABLOCK2, 0, 0);
  EXPECT_EQ(CDBGETVALUE(&st, ref_, GOPROP_DATABLOCK2, 0, 0), 0u);
  EXPECT_EQ(ql::load16(book_(client_) + BOOK_DATABLOCK1 + 2), 0);
}

TEST_F(BookObjTest, ScriptProperty) {
  CDBSCRIPTCOPY c = scripttest::copyOf(scripttest::makeBlock({{0, "openBook"}}), "on openBook\nend openBook");
  CDBSTATUS st = 0;
  ASSERT_EQ(CDBSETVALUE(&st, ref_, GOPROP_SCRIPT, reinterpret_cast<OBJARG>(&c), 0), 1u) << int(st);
  // Freed before the script is read back, so the book must hold its own copy.
  ql::store::freeScriptCopy(&c);
  CDBSCRIPTCOPY out;
  ASSERT_EQ(CDBGETVALUE(&st, ref_, GOPROP_SCRIPT, reinterpret_cast<OBJARG>(&out), 1), 1u);
  // Eleven characters, the line feed and twelve more make 24; the closing zero is not counted.
  EXPECT_EQ(out.cbText, 24);
  EXPECT_NE(out.cbBlock, 0);
  EXPECT_EQ(book_(client_)[BOOK_FLAGS1] & 3, SCRIPT_OWN);
  EXPECT_NE(ql::load16(book_(client_) + BOOK_SCRIPT), 0);
}

TEST_F(BookObjTest, CountersAndNextNumbers) {
  CDBSTATUS st = 0;
  EXPECT_EQ(send(&st, GOMSG_NEXTCOUNTER, 0, 0), 1u);
  EXPECT_EQ(send(&st, GOMSG_NEXTCOUNTER, 1, 0), 2u);
  // The first argument chooses the list as in order(): 1 sets the next page number, 0 the next
  // background number. The page added below takes both, 500 for itself and 70 for its new
  // background.
  ASSERT_EQ(send(&st, GOMSG_SETNEXTID, 1, 500), 1u);
  ASSERT_EQ(send(&st, GOMSG_SETNEXTID, 0, 70), 1u);
  EXPECT_EQ(ql::load32(book_(client_) + BOOK_NEXTPAGENO), 500u);
  EXPECT_EQ(ql::load32(book_(client_) + BOOK_NEXTBKGNDNO), 70u);
  EXPECT_NE(addPage(client_, 6, true), 0u);
  EXPECT_EQ(order().back(), 500u);
  EXPECT_EQ(order(false).back(), 70u);
  // Forwarding needs the data object and the viewer, which a book without them lacks.
  send(&st, GOMSG_FINDOBJECT, 0, 0);
  EXPECT_EQ(st, 66);
}

TEST_F(BookObjTest, MovingPages) {
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBVIEWPAGE(&st, client_, FINDPAGE_POSITION, 1));
  // Taken once and read after each move, so the record itself has to be updated in place as its
  // page changes position.
  const CDBLAYER& l = viewed(client_);
  // The cases run on one book, so each starts from the order the last one left. The target is the
  // position the page ends up in, counted after it is taken out: moving 1 to 3 leaves 0, 2, 3, 4,
  // 5, and putting 1 at index 3 gives 0, 2, 3, 1, 4, 5. A move onto itself succeeds but sends no
  // notice.
  struct Case {
    WORD from, to;
    std::vector<DWORD> order;
  } cases[] = {
      {1, 3, {0, 2, 3, 1, 4, 5}},
      {3, 1, {0, 1, 2, 3, 4, 5}},
      {0, 90, {1, 2, 3, 4, 5, 0}},  // past the end: the last page
      {5, 0, {0, 1, 2, 3, 4, 5}},
      {2, 2, {0, 1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    booktest::g_codes.clear();
    ASSERT_EQ(send(&st, GOMSG_MOVEPAGE, c.from, c.to), 1u) << int(st);
    EXPECT_EQ(booktest::g_codes, c.from == c.to ? std::vector<WORD>{} : (std::vector<WORD>{47, 40}));
    EXPECT_EQ(order(), c.order) << c.from << " to " << c.to;
    // The viewed page's record follows its page.
    auto at = std::find(c.order.begin(), c.order.end(), 1u) - c.order.begin();
    EXPECT_EQ(l.iPage, at) << c.from << " to " << c.to;
  }
  EXPECT_EQ(idnumberOf(viewed(client_)), 1u);
}

TEST_F(BookObjTest, DeletingPagesAndTheirBackground) {
  CDBSTATUS st = 0;
  // The position word is followed by the page's 13-byte entry, another word and the background's
  // 13-byte entry, 30 bytes in all. The numbers checked below therefore lie at offsets 6 and 21.
  BYTE del[2 + 13 + 2 + 13] = {};
  // Pages 3, 4, 5 use background 1; deleting all three takes it too.
  ql::store16(del, 3);
  EXPECT_EQ(send(&st, GOMSG_DELETEPAGE, 0, reinterpret_cast<OBJARG>(del)), 0u);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(ql::load32(del + 2 + 4), 3u) << "the record receives the page's entry";
  EXPECT_EQ(ql::load32(del + 2 + 13 + 2 + 4), 1u) << "and its background's";
  // The position stays 3, because the next page moves up into the gap. A result of 0 is no failure
  // here; it says that the background stayed, and 1 that it went with its last page.
  EXPECT_EQ(send(&st, GOMSG_DELETEPAGE, 0, reinterpret_cast<OBJARG>(del)), 0u);
  EXPECT_EQ(send(&st, GOMSG_DELETEPAGE, 0, reinterpret_cast<OBJARG>(del)), 1u) << "the background went too";
  EXPECT_EQ(order(), (std::vector<DWORD>{0, 1, 2}));
  EXPECT_EQ(order(false), (std::vector<DWORD>{0}));
  ql::store16(del, 7);
  send(&st, GOMSG_DELETEPAGE, 0, reinterpret_cast<OBJARG>(del));
  EXPECT_EQ(st, 66);
  // Down to one page, which stays.
  ql::store16(del, 0);
  send(&st, GOMSG_DELETEPAGE, 0, reinterpret_cast<OBJARG>(del));
  send(&st, GOMSG_DELETEPAGE, 0, reinterpret_cast<OBJARG>(del));
  EXPECT_EQ(order(), (std::vector<DWORD>{2}));
  // The same 0 as a plain deletion returns, so just the status shows that the last page was
  // refused.
  EXPECT_EQ(send(&st, GOMSG_DELETEPAGE, 0, reinterpret_cast<OBJARG>(del)), 0u);
  EXPECT_EQ(st, 83);
  EXPECT_EQ(order(), (std::vector<DWORD>{2}));
  // The book still views and saves.
  ASSERT_TRUE(CDBVIEWPAGE(&st, client_, CDBNAV_FIRST, 0)) << int(st);
  EXPECT_EQ(idnumberOf(viewed(client_)), 2u);
}

TEST_F(BookObjTest, DeletingTheViewedPageResetsItsRecord) {
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBVIEWPAGE(&st, client_, FINDPAGE_POSITION, 4));
  DWORD page = CDBCREATEPAGEREF(&st, ref_, FINDPAGE_POSITION, 4);
  ASSERT_TRUE(CDBSELECTCLIENT(&st, client_, 1));
  BYTE del[30] = {};
  ql::store16(del, 4);
  EXPECT_EQ(send(&st, GOMSG_DELETEPAGE, 0, reinterpret_cast<OBJARG>(del)), 0u) << int(st);
  CDBGETVALUE(&st, page, GOPROP_PAGECOUNT, 0, 0);
  EXPECT_EQ(st, 66) << "a reference to the deleted page names nothing";
  // The reference is still released, although its page is gone.
  CDBDEREFVALUE(page);
  EXPECT_EQ(order(), (std::vector<DWORD>{0, 1, 2, 3, 5}));
}

TEST_F(BookObjTest, ABackgroundHeldByAReferenceGoesSafely) {
  CDBSTATUS st = 0;
  DWORD page = CDBCREATEPAGEREF(&st, ref_, FINDPAGE_POSITION, 3);
  DWORD bk = CDBCREATEBKGNDREF(&st, page);
  ASSERT_EQ(HIWORD(bk), CDBBKGNDREF_TAG);
  EXPECT_EQ(CDBGETVALUE(&st, bk, GOPROP_TYPE, 0, 0), 4u);
  ASSERT_TRUE(CDBSELECTCLIENT(&st, client_, 1));
  BYTE del[30] = {};
  ql::store16(del, 3);
  // Takes pages 3, 4 and 5 in turn. The last of them removes background 1 while bk still refers to
  // it.
  for (int i = 0; i < 3; ++i) send(&st, GOMSG_DELETEPAGE, 0, reinterpret_cast<OBJARG>(del));
  EXPECT_EQ(st, 0);
  EXPECT_EQ(order(false), (std::vector<DWORD>{0}));
  CDBSETVALUE(&st, bk, GOPROP_CAPTIONSHOWN, 1, 0);
  EXPECT_EQ(st, 66) << "the background's reference names nothing now";
  CDBDEREFVALUE(bk);
  CDBDEREFVALUE(page);
}

TEST_F(BookObjTest, RearrangingPages) {
  // Packs the numbers as 16-bit words into a movable global block and returns it unlocked; the
  // caller frees it.
  auto global = [](std::vector<WORD> v) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(2 * v.size()));
    auto* p = static_cast<BYTE*>(GlobalLock(h));
    for (size_t i = 0; i < v.size(); ++i) ql::store16(p + 2 * i, v[i]);
    GlobalUnlock(h);
    return h;
  };
  CDBSTATUS st = 0;
  // q lists positions in rising order and d rearranges the pages among them. With q as 1, 3, 5 and
  // d as 2, 1, 0, the pages at 1 and 5 change places and the one at 3 stays. A refused row expects
  // the order of the row before it, and the last row reverses that order as a whole.
  struct Case {
    std::vector<WORD> d, q;
    BYTE status;
    std::vector<DWORD> order;
  } cases[] = {
      {{0, 1, 2}, {1, 3, 5}, 0, {0, 1, 2, 3, 4, 5}},     // the identity
      {{2, 1, 0}, {1, 3, 5}, 0, {0, 5, 2, 3, 4, 1}},     // positions 1 and 5 swap
      {{1, 1, 0}, {1, 3, 5}, 66, {0, 5, 2, 3, 4, 1}},    // not a permutation
      {{1, 0}, {4, 2}, 66, {0, 5, 2, 3, 4, 1}},          // positions not ascending
      {{1, 0}, {4, 9}, 66, {0, 5, 2, 3, 4, 1}},          // past the last page
      {{5, 4, 3, 2, 1, 0}, {0, 1, 2, 3, 4, 5}, 0, {1, 4, 3, 2, 5, 0}},
  };
  for (const Case& c : cases) {
    HGLOBAL d = global(c.d), q = global(c.q);
    booktest::g_codes.clear();
    // The count and the handle of d share the first argument, low and high word; the handle of q
    // is the second.
    DWORD r = send(&st, GOMSG_PERMUTEPAGES, MAKELONG(static_cast<WORD>(c.d.size()), d), static_cast<OBJARG>(q));
    // An accepted row that leaves the starting order, as the identity does, must send no notices.
    bool moved = !c.status && c.order != std::vector<DWORD>{0, 1, 2, 3, 4, 5};
    EXPECT_EQ(booktest::g_codes, moved ? (std::vector<WORD>{47, 40}) : std::vector<WORD>{});
    EXPECT_EQ(st, c.status);
    EXPECT_EQ(r, c.status ? 0u : 1u);
    EXPECT_EQ(order(), c.order);
    // Both blocks are freed here after success and refusal alike, so the message must not take
    // them over.
    GlobalFree(d);
    GlobalFree(q);
  }
}

}  // namespace

namespace {

// A book whose data object and main viewer come from stand-in classes.
std::vector<std::string> g_calls;
bool g_failData = false;

// Stands in for the data object and logs what reaches it. The results differ, 77 for an added
// entry and 5 for other messages, so a caller can tell which message arrived. A visit calls back
// three times with the same object, the index in the low word and 9 in the high word.
DWORD dataProc(CDBSTATUS*, void* object, WORD n, OBJARG a, OBJARG b) {
  g_calls.push_back("data " + std::to_string(n) + " " + std::to_string(a) + " " + std::to_string(b));
  if (n == GOMSG_VISIT) {
    auto visit = reinterpret_cast<CDBMEMBERVISITPROC>(a);
    for (WORD i = 0; i < 3; ++i) visit(reinterpret_cast<OBJARG>(object), MAKELONG(i, 9));
    return 1;
  }
  return n == GOMSG_ADDENTRY ? 77 : 5;
}
DWORD viewerGet(CDBSTATUS*, void*, WORD n, OBJARG, OBJARG) {
  g_calls.push_back("viewer get " + std::to_string(n));
  return 42;
}
DWORD viewerSet(CDBSTATUS*, void*, WORD n, OBJARG a, OBJARG) {
  g_calls.push_back("viewer set " + std::to_string(n) + " " + std::to_string(a));
  return 1;
}

// Puts its own procedures into classes 37 and 38, which are shared state, and puts the old ones
// back afterwards. This must be done before a test makes its book, because making one calls
// newDataObject.
class DataObjectTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    old37_ = *ql::store::classOf(37);
    old38_ = *ql::store::classOf(38);
    // Starts from copies of the real classes, so everything except the replaced procedures keeps
    // working.
    OBJCLASS d = old37_, v = old38_;
    d.procs[OBJMODE_MESSAGE] = dataProc;
    v.procs[OBJMODE_GET] = viewerGet;
    v.procs[OBJMODE_SET] = viewerSet;
    ql::store::setClass(37, d);
    ql::store::setClass(38, v);
    ql::store::BookObjectServices s{};
    // Makes both objects in the book's own file, returns the data object's id and hands the
    // viewer's back through the pointer. A failure needs both the status and the zero id.
    s.newDataObject = [](CDBSTATUS* st, BYTE* book, OBJID* viewer) -> OBJID {
      if (g_failData) {
        *st = CDBSTATUS_NO_MEMORY;
        return 0;
      }
      HOBJFILE f = OBJGETFILE(st, book);
      OBJID data = OBJNEWSEG(st, f, 37, 20);
      *viewer = OBJNEWSEG(st, f, 38, 20);
      return data;
    };
    oldServices_ = ql::store::setBookObjectServices(s);
    g_calls.clear();
    g_failData = false;
  }
  void TearDown() override {
    ql::store::setBookObjectServices(oldServices_);
    ql::store::setClass(37, old37_);
    ql::store::setClass(38, old38_);
    ViewTest::TearDown();
  }
  OBJCLASS old37_{}, old38_{};
  ql::store::BookObjectServices oldServices_{};
};

// Global because the visitor is a plain function and can capture nothing.
std::vector<std::string> g_visited;

TEST_F(DataObjectTest, ForwardingToTheDataObjectAndTheViewer) {
  CDBHANDLE c = bookClient(1);
  BYTE* book = book_(c);
  EXPECT_NE(ql::load32(book + BOOK_DATAOBJECT), 0u);
  EXPECT_NE(ql::load32(book + BOOK_VIEWER), 0u);
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBSELECTCLIENT(&st, c, 1));
  // The book passes this on under another number: ADDMEMBER reaches the data object as ADDENTRY
  // with the same arguments.
  EXPECT_EQ(OBJCALLMSGNEAR(&st, book, GOMSG_ADDMEMBER, 3, 4), 77u);
  EXPECT_EQ(g_calls.back(), "data " + std::to_string(GOMSG_ADDENTRY) + " 3 4");
  EXPECT_EQ(OBJCALLMSGNEAR(&st, book, GOMSG_FINDOBJECT, 1, 2), 5u);
  DWORD ref = CDBCREATEBOOKREF(&st, c, nullptr);
  EXPECT_EQ(CDBGETVALUE(&st, ref, GOPROP_CAPTION, 0, 0), 42u);
  EXPECT_EQ(g_calls.back(), "viewer get " + std::to_string(GOPROP_CAPTION));
  // The caption must be shown first, since the notice 52 expected below depends on it. The codes
  // are cleared after this call so that its own notices do not count.
  CDBSETVALUE(&st, ref, GOPROP_CAPTIONSHOWN, 1, 0);
  booktest::g_codes.clear();
  EXPECT_EQ(CDBSETVALUE(&st, ref, GOPROP_CAPTION, 7, 0), 1u);
  EXPECT_EQ(booktest::g_codes, (std::vector<WORD>{52, 40})) << "the caption is shown";
  EXPECT_EQ(CDBGETVALUE(&st, ref, GOPROP_WINDOWCOUNT, 0, 0), 3u) << "three windows visited";
  g_visited.clear();
  ASSERT_TRUE(CDBSELECTCLIENT(&st, c, 1));
  CDBBOOKVISITPROC visit = [](void* member, WORD w1, WORD w2) {
    CDBSTATUS s = 0;
    g_visited.push_back(std::to_string(LOWORD(OBJOPTOOH(&s, member))) + ":" + std::to_string(w1) + ":" +
                        std::to_string(w2));
  };
  EXPECT_EQ(OBJCALLMSGNEAR(&st, book, GOMSG_VISITMEMBERS, reinterpret_cast<OBJARG>(visit), 0), 0u);
  ASSERT_EQ(g_visited.size(), 3u);
  CDBSTATUS s = 0;
  void* data = OBJLOCK(&s, rec(entryOf(c)).hObjFile, ql::load32(book + BOOK_DATAOBJECT));
  // The second visit sent MAKELONG(1, 9), which the book splits into the words 1 and 9. It also
  // moves the member's address on by 6 before calling the visitor.
  EXPECT_EQ(g_visited[1], std::to_string(LOWORD(OBJOPTOOH(&s, data)) + 6) + ":1:9") << "the member's address plus 6";
  OBJUNLOCK(&s, data);
  CDBDEREFVALUE(ref);
}

TEST_F(DataObjectTest, AFailedDataObjectFailsTheNewBook) {
  g_failData = true;
  CDBHANDLE c = newClient();
  CDBSTATUS st = 0;
  EXPECT_FALSE(CDBFILENEW(&st, c, 9600, 7200));
  EXPECT_NE(st, 0);
}

}  // namespace
