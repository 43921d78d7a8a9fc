// The viewer class and the book's list of viewers: a new book's main
// viewer, viewers made and found by name, their properties through
// references, the settings block, change notifications, and the viewers
// kept across a save and a reopen.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dospath.h"
#include "platform/user.h"
#include "render/display.h"
#include "render/viewer_class.h"
#include "store/booklist.h"
#include "store/client.h"
#include "store/layer.h"
#include "store/members.h"
#include "store/msgids.h"
#include "store/named.h"
#include "store/propids.h"
#include "store/resmgr.h"
#include "store/stream.h"
#include "store/transfer.h"
#include "tools/testdata/file_samples.h"
#include "store/pagelist.h"
#include "store/objref.h"

using namespace ql::render;

namespace {

struct Note {
  WORD code, w1, w2;
  DWORD arg;
};
std::vector<Note> g_notes;
DWORD record(WORD code, WORD w1, WORD w2, CDBNOTIFYPARAM* p) {
  g_notes.push_back({code, w1, w2, p ? p->dwArg : 0});
  return 1;
}

class ViewerClassTest : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qlviewerclsXXXXXX";
    dir_ = mkdtemp(tmpl);
    setenv("HOME", dir_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_ + "/cfg").c_str(), 1);
    ql::platform::dos::resetForTests();
    CDBSTATUS st = CDBSTATUS_NOT_REBUILT;  // not 0: the call must clear it
    CDBINIT(&st);
    ASSERT_EQ(st, 0);
    IMINSTALLDISPLAY();
    client_ = CDBCREATEINSTANCE(&st, record, 1, 0);
    ASSERT_NE(client_, 0);
    ASSERT_TRUE(CDBFILENEW(&st, client_, 9600, 7200)) << int(st);
    g_notes.clear();
  }
  void TearDown() override {
    CDBSTATUS st = 0;
    CDBFILECLOSE(&st, client_, TRUE);
    ql::render::resetDisplayForTesting();
    ql::store::resetLayersForTesting();
    ql::store::resetBookListForTesting();
    ql::store::resetClientsForTesting();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  WORD entry() {
    CDBCLIENTSTATE* cs = ql::store::clientStateOf(ql::store::instanceOf(client_)->hClientState);
    return cs ? cs->hBookEntry : 0;
  }
  BYTE* book() { return ql::store::bookEntryOf(entry())->lpBook; }
  DWORD viewerNamed(const char* name) {
    CDBSTATUS st = 0;
    return CDBCREATEVIEWERREF(&st, entry(), CDBFIND_BYNAME, reinterpret_cast<OBJARG>(name));
  }
  // A new viewer named `name`, as a reference with one use.
  DWORD makeViewer(const char* name) {
    CDBSTATUS st = 0;
    WORD off = newViewer(&st, book());
    EXPECT_NE(off, 0) << int(st);
    DWORD ref = CDBCREATEVIEWERREF(&st, entry(), CDBFIND_BYHANDLE, static_cast<OBJARG>(off));
    EXPECT_NE(ref, CDBREF_NULL) << int(st);
    EXPECT_TRUE(CDBSETVALUE(&st, ref, GOPROP_NAME, reinterpret_cast<OBJARG>(name), 0)) << int(st);
    return ref;
  }
  // A new viewer named `name`: its idnumber (the reference is given back).
  DWORD viewerId(const char* name) {
    DWORD v = makeViewer(name);
    CDBSTATUS st = 0;
    const DWORD id = CDBGETVALUE(&st, v, GOPROP_IDNUMBER, 0, 0);
    CDBDEREFVALUE(v);
    return id;
  }
  // The book's data object, which lists its viewers.
  BYTE* dataObject() {
    BYTE* b = book();
    return ql::store::nearObject(b, LOWORD(ql::load32(b + BOOK_DATAOBJECT)), kDataObjectSize);
  }
  std::string text(DWORD ref, WORD id) {
    char buf[130] = {};
    CDBSTATUS st = 0;
    CDBGETVALUE(&st, ref, id, reinterpret_cast<OBJARG>(buf), sizeof buf);
    EXPECT_EQ(st, 0);
    return buf;
  }
  // A new user-property table in the viewer's segment holding "flavour" =
  // "mint": its handle.
  static WORD mintTable(BYTE* viewer) {
    char mint[] = "mint";
    NAMEDVALUEREQ put{};
    put.lpName = "flavour";
    put.lpData = mint;
    put.cbData = sizeof mint;
    CDBSTATUS st = 0;
    const WORD table = CDBSETNAMEDVALUE(&st, viewer, 0, &put);
    EXPECT_EQ(st, 0);
    return table;
  }
  // The "flavour" of a user-property table ("" when it holds none).
  static std::string flavourIn(BYTE* viewer, WORD table) {
    char got[16] = {};
    NAMEDVALUEREQ get{};
    get.lpName = "flavour";
    get.lpData = got;
    get.cbData = sizeof got;
    CDBSTATUS gs = 0;
    return CDBGETNAMEDVALUEDATA(&gs, viewer, table, &get) ? std::string(got) : std::string();
  }
  std::string dir_;
  CDBHANDLE client_ = 0;
};

TEST_F(ViewerClassTest, NewBookHasItsMainViewerFirstInTheList) {
  ASSERT_EQ(viewerCount(book()), 1);
  const OBJID main = ql::load32(book() + BOOK_VIEWER);
  EXPECT_EQ(LOWORD(main), viewerAt(book(), 0));
  CDBSTATUS st = 0;
  DWORD ref = CDBCREATEVIEWERREF(&st, entry(), CDBFIND_BYHANDLE, static_cast<OBJARG>(viewerAt(book(), 0)));
  ASSERT_NE(ref, CDBREF_NULL);
  EXPECT_EQ(CDBGETVALUE(&st, ref, GOPROP_BORDERSTYLE, 0, 0), 20u);
  EXPECT_EQ(CDBGETVALUE(&st, ref, GOPROP_CAPTIONBAR, 0, 0), 2u);
  EXPECT_EQ(CDBGETVALUE(&st, ref, GOPROP_STYLE, 0, 0), 30u);
  EXPECT_EQ(CDBGETVALUE(&st, ref, GOPROP_DEFAULTSTATE, 0, 0), 4u);   // defaultstate: keep the window's
  EXPECT_EQ(CDBGETVALUE(&st, ref, GOPROP_TYPE, 0, 0), 38u);
  CDBDEREFVALUE(ref);
}

TEST_F(ViewerClassTest, ViewersAreFoundByNameAndIdnumberAndShareOneRecord) {
  DWORD a = makeViewer("Palette");
  DWORD b = makeViewer("Notes");
  EXPECT_EQ(viewerCount(book()), 3);
  DWORD byName = viewerNamed("notes");
  EXPECT_EQ(byName, b);  // the same reference record, one more use
  CDBSTATUS st = 0;
  const DWORD id = CDBGETVALUE(&st, a, GOPROP_IDNUMBER, 0, 0);
  EXPECT_EQ(CDBCREATEVIEWERREF(&st, entry(), CDBFIND_BYID, static_cast<OBJARG>(id)), a);
  CDBDEREFVALUE(a);
  EXPECT_EQ(viewerNamed("Nothing"), CDBREF_NULL);
  // A viewer named from a page of the book, as a script names it.
  DWORD page = CDBCREATEPAGEREF(&st, CDBMAKEBOOKREF(entry()), CDBNAV_FIRST, 0);
  ASSERT_NE(page, CDBREF_NULL);
  DWORD fromPage = CDBCREATEGRAPHICREF(&st, 38, LOWORD(page), CDBFIND_BYNAME, 0, reinterpret_cast<OBJARG>("Palette"));
  EXPECT_EQ(fromPage, a);
  // Its parent is its book.
  DWORD parent = CDBPARENTVALUE(&st, fromPage);
  EXPECT_TRUE(CDBSAMEVALUEP(parent, page, 1));
  for (DWORD r : {fromPage, parent, page, byName, b}) CDBDEREFVALUE(r);
}

TEST_F(ViewerClassTest, PropertiesRoundTripAndUnknownOnesAnswer127) {
  DWORD v = makeViewer("Tools");
  CDBSTATUS st = 0;
  struct Case {
    WORD id;
    DWORD value;
  } cases[] = {
      {GOPROP_BORDERSTYLE, 3}, {GOPROP_CAPTIONBAR, 3}, {GOPROP_STYLE, 0x0E}, {GOPROP_TILE, 2}, {GOPROP_AUTOSHOW, 1},
      {GOPROP_HIDEONDEACTIVATE, 1}, {GOPROP_ALWAYSONTOP, 1}, {GOPROP_ALWAYSREADER, 1}, {GOPROP_AUTOCLOSE, 1},
      {GOPROP_DEFAULTCLIENTSIZE, MAKELONG(2880, 1440)}, {GOPROP_DEFAULTPOSITION, MAKELONG(720, 360)},
      {GOPROP_MAXIMUMSIZE, MAKELONG(9000, 8000)}, {GOPROP_MATCOLOR, 0x00336699}, {GOPROP_DEFAULTSTATE, 1},
      {GOPROP_DEFAULTTYPE, 1},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(CDBSETVALUE(&st, v, c.id, static_cast<OBJARG>(c.value), 0)) << std::hex << c.id;
    EXPECT_EQ(CDBGETVALUE(&st, v, c.id, 0, 0), c.value) << std::hex << c.id;
  }
  EXPECT_TRUE(CDBSETVALUE(&st, v, GOPROP_AUTOSHOW, 0, 0));
  EXPECT_EQ(CDBGETVALUE(&st, v, GOPROP_AUTOSHOW, 0, 0), 0u);
  EXPECT_EQ(CDBGETVALUE(&st, v, GOPROP_ALWAYSONTOP, 0, 0), 1u) << "clearing one flag leaves the others";
  ASSERT_TRUE(CDBSETVALUE(&st, v, GOPROP_CAPTION, reinterpret_cast<OBJARG>("Outils"), 0));
  ASSERT_TRUE(CDBSETVALUE(&st, v, GOPROP_DEFAULTPAGE, reinterpret_cast<OBJARG>("page 2"), 0));
  EXPECT_EQ(text(v, GOPROP_CAPTION), "Outils");
  EXPECT_EQ(text(v, GOPROP_DEFAULTPAGE), "page 2");
  EXPECT_EQ(text(v, GOPROP_NAME), "Tools");
  st = 0;
  CDBGETVALUE(&st, v, GOPROP_FILLCOLOR, 0, 0);  // fillcolor: not a viewer's
  EXPECT_EQ(st, 127);
  st = 0;
  CDBSETVALUE(&st, v, GOPROP_IDNUMBER, 5, 0);  // the idnumber is the store's
  EXPECT_EQ(st, 127);
  CDBDEREFVALUE(v);
}

TEST_F(ViewerClassTest, TheCaptionBufferAndTheSegmentsChangedFlag) {
  DWORD v = makeViewer("Aide");
  CDBSTATUS st = 0;
  // 0x405A is the caption: set through either, read through either, and
  // through the book for its main viewer.
  ASSERT_TRUE(CDBSETVALUE(&st, v, GOPROP_VIEWERCAPTION, reinterpret_cast<OBJARG>("Sommaire"), 0)) << int(st);
  EXPECT_EQ(text(v, GOPROP_CAPTION), "Sommaire");
  EXPECT_EQ(text(v, GOPROP_VIEWERCAPTION), "Sommaire");
  DWORD main = CDBCREATEVIEWERREF(&st, entry(), CDBFIND_BYHANDLE, static_cast<OBJARG>(viewerAt(book(), 0)));
  ASSERT_NE(main, CDBREF_NULL);
  ASSERT_TRUE(CDBSETVALUE(&st, main, GOPROP_CAPTION, reinterpret_cast<OBJARG>("Livre"), 0));
  const DWORD bookRef = CDBMAKEBOOKREF(entry());
  EXPECT_EQ(text(bookRef, GOPROP_VIEWERCAPTION), "Livre");

  // 0x403A follows the changed flag of the book's segment, which holds the
  // viewers: set by a change, clear in a book just read, and read only.
  EXPECT_EQ(CDBGETVALUE(&st, v, GOPROP_SEGMENTCHANGED, 0, 0), 1u);
  for (DWORD r : {main, v}) CDBDEREFVALUE(r);
  const std::string path = dir_ + "/flag.qln";
  ASSERT_TRUE(CDBFILESAVEAS(&st, 1, client_, path.c_str(), TRUE, 0, FALSE, FALSE)) << int(st);
  ASSERT_TRUE(CDBFILECLOSE(&st, client_, TRUE));
  ASSERT_TRUE(CDBFILEOPEN(&st, client_, path.c_str())) << int(st);
  DWORD again = viewerNamed("aide");
  ASSERT_NE(again, CDBREF_NULL);
  EXPECT_EQ(CDBGETVALUE(&st, again, GOPROP_SEGMENTCHANGED, 0, 0), 0u) << int(st);
  ASSERT_TRUE(CDBSETVALUE(&st, again, GOPROP_AUTOSHOW, 1, 0));
  EXPECT_EQ(CDBGETVALUE(&st, again, GOPROP_SEGMENTCHANGED, 0, 0), 1u);
  st = 0;
  EXPECT_FALSE(CDBSETVALUE(&st, again, GOPROP_SEGMENTCHANGED, 0, 0));
  EXPECT_EQ(st, 127);
  CDBDEREFVALUE(again);
}

TEST_F(ViewerClassTest, SettingsBlockCarriesTheStoredSettingsAndCaption) {
  DWORD v = makeViewer("Map");
  CDBSTATUS st = 0;
  CDBSETVALUE(&st, v, GOPROP_DEFAULTTYPE, 1, 0);
  CDBSETVALUE(&st, v, GOPROP_BORDERSTYLE, 21, 0);
  CDBSETVALUE(&st, v, GOPROP_CAPTIONBAR, 3, 0);
  CDBSETVALUE(&st, v, GOPROP_AUTOCLOSE, 1, 0);
  CDBSETVALUE(&st, v, GOPROP_AUTOSIZE, 1, 0);
  CDBSETVALUE(&st, v, GOPROP_DEFAULTCLIENTSIZE, MAKELONG(1440, 720), 0);
  CDBSETVALUE(&st, v, GOPROP_SIZEMODE, 0, 0);
  CDBSETVALUE(&st, v, GOPROP_CAPTION, reinterpret_cast<OBJARG>("La carte"), 0);
  BYTE block[kViewerSettingsSize] = {};
  char caption[128] = {};
  const LPARAM token = PlatformLParamFromPtr(caption);
  ql::store32(block + 46, static_cast<DWORD>(token));
  ql::store16(block + 50, sizeof caption);
  EXPECT_EQ(CDBSENDVALUE(&st, v, GOMSG_VIEWERSETTINGS, reinterpret_cast<OBJARG>(block), 0), 1u);
  PlatformReleaseLParam(token);
  EXPECT_EQ(ql::load16(block + 0), 1);   // a child viewer
  EXPECT_EQ(ql::load16(block + 4), 21);  // borderstyle
  EXPECT_EQ(ql::load16(block + 6), 3);   // the small caption
  EXPECT_EQ(ql::load16(block + 8), 30);  // style flags
  EXPECT_EQ(ql::load16(block + 16), 1);  // sized to its page
  EXPECT_EQ(block[22] & 1, 1);           // autoClose
  EXPECT_EQ(ql::load16(block + 34), 0);  // a given size
  EXPECT_EQ(ql::load16(block + 36), 1440);
  EXPECT_EQ(ql::load16(block + 38), 720);
  EXPECT_EQ(ql::load16(block + 40), 1);  // cascaded
  EXPECT_STREQ(caption, "La carte");
  st = 0;
  CDBSENDVALUE(&st, v, GOMSG_VIEWERSETTINGS, 0, 0);
  EXPECT_EQ(st, 54) << "no block to fill";
  CDBDEREFVALUE(v);
}

TEST_F(ViewerClassTest, ChangesOfWindowSettingsNotifyTheWindowsShowingTheViewer) {
  DWORD v = makeViewer("Shown");
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBREGISTERINSTWINDOW(&st, client_, 0, v));
  g_notes.clear();
  CDBSETVALUE(&st, v, GOPROP_CAPTIONBAR, 3, 0);                       // captionbar: a style change
  CDBSETVALUE(&st, v, GOPROP_ALWAYSONTOP, 1, 0);
  CDBSETVALUE(&st, v, GOPROP_AUTOSHOW, 1, 0);                       // autoshow: nothing to tell
  CDBSETVALUE(&st, v, GOPROP_CAPTION, reinterpret_cast<OBJARG>("T"), 0);  // the caption
  ASSERT_EQ(g_notes.size(), 3u);
  EXPECT_EQ(g_notes[0].code, kNoteViewerChanged);
  EXPECT_EQ(g_notes[0].w1, VNC_STYLE);
  EXPECT_EQ(g_notes[0].arg, MAKELONG(GOPROP_CAPTIONBAR, 3));
  EXPECT_EQ(g_notes[1].w1, VNC_ALWAYSONTOP);
  EXPECT_EQ(LOWORD(g_notes[1].arg), 1);
  EXPECT_EQ(g_notes[2].w1, VNC_CAPTION);
  CDBREGISTERINSTWINDOW(&st, client_, 0, CDBREF_NULL);
  CDBDEREFVALUE(v);
}

TEST_F(ViewerClassTest, ViewersAndTheirSettingsSurviveSaveAndReopen) {
  DWORD v = makeViewer("Kept");
  CDBSTATUS st = 0;
  CDBSETVALUE(&st, v, GOPROP_AUTOSHOW, 1, 0);
  CDBSETVALUE(&st, v, GOPROP_DEFAULTPAGE, reinterpret_cast<OBJARG>("page 1"), 0);
  CDBSETVALUE(&st, v, GOPROP_DEFAULTCLIENTSIZE, MAKELONG(2000, 1000), 0);
  CDBDEREFVALUE(v);
  const std::string path = dir_ + "/kept.qln";
  ASSERT_TRUE(CDBFILESAVEAS(&st, 1, client_, path.c_str(), TRUE, 0, FALSE, FALSE)) << int(st);
  ASSERT_TRUE(CDBFILECLOSE(&st, client_, TRUE));
  ASSERT_TRUE(CDBFILEOPEN(&st, client_, path.c_str())) << int(st);
  EXPECT_EQ(viewerCount(book()), 2);
  DWORD again = viewerNamed("kept");
  ASSERT_NE(again, CDBREF_NULL);
  EXPECT_EQ(CDBGETVALUE(&st, again, GOPROP_AUTOSHOW, 0, 0), 1u);
  EXPECT_EQ(CDBGETVALUE(&st, again, GOPROP_DEFAULTCLIENTSIZE, 0, 0), MAKELONG(2000, 1000));
  EXPECT_EQ(text(again, GOPROP_DEFAULTPAGE), "page 1");
  CDBDEREFVALUE(again);
}

TEST_F(ViewerClassTest, ReferenceToAClosedBookAnswersAStatusNotACrash) {
  DWORD v = makeViewer("Gone");
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBFILECLOSE(&st, client_, TRUE));
  st = 0;
  EXPECT_EQ(CDBGETVALUE(&st, v, GOPROP_AUTOSHOW, 0, 0), 0u);
  EXPECT_NE(st, 0);
  CDBDEREFVALUE(v);
  ASSERT_TRUE(CDBFILENEW(&st, client_, 9600, 7200));
}

}  // namespace

namespace {

TEST_F(ViewerClassTest, DamagedViewerListsAreReadWithoutReachingOutside) {
  DWORD v = makeViewer("Kept");
  CDBSTATUS st = 0;
  const DWORD id = CDBGETVALUE(&st, v, GOPROP_IDNUMBER, 0, 0);
  CDBDEREFVALUE(v);
  BYTE* b = book();
  const OBJID data = ql::load32(b + BOOK_DATAOBJECT);
  BYTE* d = ql::store::nearObject(b, LOWORD(data), kDataObjectSize);
  ASSERT_NE(d, nullptr);
  BYTE* arr = ql::store::nearObject(b, ql::load16(d + 6), 2 * kMaxViewers);
  ASSERT_NE(arr, nullptr);
  // An entry that names the book record itself (no viewer) is passed over.
  const WORD kept = ql::load16(arr + 2);
  ql::store16(arr + 2, LOWORD(OBJOPTOOH(&st, b)));
  DWORD foundId = 0;
  WORD handle = 0;
  EXPECT_FALSE(findViewer(&st, b, CDBFIND_BYID, static_cast<OBJARG>(id), &foundId, &handle));
  EXPECT_EQ(st, 66);
  EXPECT_EQ(viewerNamed("Kept"), CDBREF_NULL);
  // A count beyond the list's room is bounded by it.
  ql::store16(arr + 2, kept);
  ql::store16(d + 4, 0xFFFF);
  EXPECT_EQ(viewerCount(b), kMaxViewers);
  EXPECT_TRUE(findViewer(&st, b, CDBFIND_BYID, static_cast<OBJARG>(id), &foundId, &handle));
  ql::store16(d + 4, 2);
  // A list whose array is gone has no viewers.
  const WORD array = ql::load16(d + 6);
  ql::store16(d + 6, 0);
  EXPECT_EQ(viewerCount(b), 0);
  EXPECT_EQ(viewerNamed("Kept"), CDBREF_NULL);
  st = 0;
  const DWORD bookRef = CDBMAKEBOOKREF(entry());
  CDBSENDVALUE(&st, bookRef, GOMSG_VISITMEMBERS, 0, 0);  // a visit without a procedure
  CDBDEREFVALUE(bookRef);
  ql::store16(d + 6, array);
}


// A viewer entered in the list again keeps its one entry: the list that goes
// with the book frees each member once.
TEST_F(ViewerClassTest, AViewerEnteredAgainKeepsItsOneEntry) {
  const DWORD id = viewerId("Twice");
  CDBSTATUS st = 0;
  BYTE* b = book();
  BYTE* d = dataObject();
  ASSERT_NE(d, nullptr);
  const WORD count = viewerCount(b);
  const WORD off = viewerAt(b, static_cast<WORD>(count - 1));
  EXPECT_EQ(NUMLISTMSGPROC(&st, d, GOMSG_ADDENTRY, OBJTYPE_VIEWER, off), id);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(viewerCount(b), count) << "no second entry";
  // A record entered with an idnumber another viewer holds takes a new one,
  // and past the largest idnumber the counter comes round without giving one twice.
  for (DWORD stored : {id, 0xFFFFFFFFu, 0u}) {
    auto* v = static_cast<BYTE*>(OBJNEWNEAR(&st, d, MAKELONG(kViewerRoom + 2, OBJTYPE_VIEWER)));
    ASSERT_NE(v, nullptr) << int(st);
    std::memset(v, 0, kViewerRoom);
    ql::store32(v + 6, stored);
    d = dataObject();
    const DWORD got =
        NUMLISTMSGPROC(&st, d, GOMSG_ADDENTRY, OBJTYPE_VIEWER, static_cast<OBJARG>(v - ql::store::segmentBase(d)));
    ASSERT_NE(got, 0u) << int(st);
    std::vector<DWORD> ids;
    for (WORD i = 0; i < viewerCount(book()); ++i)
      ids.push_back(ql::load32(ql::store::segmentBase(book()) + viewerAt(book(), i) + 6));
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "entered with " << stored;
  }
}

// Records too small for a list or a viewer are read for nothing beyond their
// room: freeing a 4-byte list frees nothing the bytes behind it would name,
// and its count answers 116.
TEST_F(ViewerClassTest, RecordsTooSmallForTheirClassAreNotReadPastTheirRoom) {
  BYTE* b = book();
  CDBSTATUS st = 0;
  // A member array, then a 4-byte list whose next block's type word sits
  // where a list keeps its array handle and names that array.
  auto* arr = static_cast<BYTE*>(OBJNEWNEAR(&st, b, MAKELONG(2 * kMaxViewers + 2, 0)));
  ASSERT_NE(arr, nullptr) << int(st);
  const WORD arrOff = static_cast<WORD>(arr - ql::store::segmentBase(b));
  auto* small = static_cast<BYTE*>(OBJNEWNEAR(&st, b, MAKELONG(4 + 2, OBJTYPE_NUMLIST)));
  ASSERT_NE(small, nullptr) << int(st);
  const WORD smallOff = static_cast<WORD>(small - ql::store::segmentBase(b));
  ASSERT_NE(OBJNEWNEAR(&st, b, MAKELONG(8 + 2, arrOff)), nullptr) << int(st);
  b = book();
  small = ql::store::segmentBase(b) + smallOff;
  ASSERT_EQ(ql::load16(small + 6), arrOff) << "the layout this test needs";
  EXPECT_EQ(NUMLISTGETPROP(&st, small, GOPROP_SEGMENTCHANGED, 0, 0), 0u);
  EXPECT_EQ(st, 116);
  st = 0;
  NUMLISTMSGPROC(&st, small, GOMSG_DESTROY, 0, 0);
  EXPECT_NE(ql::store::nearObject(b, arrOff, 2 * kMaxViewers), nullptr) << "the array behind is not freed";
  // A viewer record of 2 bytes is freed without reading texts it cannot hold.
  auto* tiny = static_cast<BYTE*>(OBJNEWNEAR(&st, b, MAKELONG(2 + 2, OBJTYPE_VIEWER)));
  ASSERT_NE(tiny, nullptr) << int(st);
  EXPECT_EQ(VIEWERMSGPROC(&st, tiny, GOMSG_DESTROY, 0, 0), 0u);
  EXPECT_EQ(VIEWERCLASSGETPROP(&st, tiny, GOPROP_IDNUMBER, 0, 0), 0u);
  EXPECT_EQ(st, 116);
}


// A viewer's user-property word comes from the book file: deleting the
// viewer frees the table only when it is the viewer's own, never another
// viewer's table or text that a damaged word names.
TEST_F(ViewerClassTest, DeletingAViewerFreesOnlyAUserTableOfItsOwn) {
  CDBSTATUS st = 0;
  auto viewerRecord = [&](const char* name, DWORD* id) {
    DWORD v = makeViewer(name);
    *id = CDBGETVALUE(&st, v, GOPROP_IDNUMBER, 0, 0);
    CDBDEREFVALUE(v);
    return viewerAt(book(), static_cast<WORD>(viewerCount(book()) - 1));
  };
  auto at = [&](WORD off) { return ql::store::segmentBase(book()) + off; };
  auto remove = [&](DWORD id) {
    ASSERT_EQ(NUMLISTMSGPROC(&st, dataObject(), GOMSG_REMOVEENTRY, static_cast<OBJARG>(id), 0), 1u);
  };
  constexpr WORD kUserProps = 59, kName = 2;
  DWORD keptId = 0, goneId = 0, ownId = 0;
  const WORD kept = viewerRecord("Kept", &keptId);
  const WORD table = mintTable(at(kept));
  ASSERT_NE(table, 0);
  ql::store16(at(kept) + kUserProps, table);
  const WORD keptName = ql::load16(at(kept) + kName);
  auto keptWhole = [&] {
    return flavourIn(at(kept), table) == "mint" && text(viewerNamed("Kept"), GOPROP_NAME) == "Kept";
  };
  // Damaged words: another viewer's table, another viewer's name text.
  for (WORD named : {table, keptName}) {
    const WORD gone = viewerRecord("Gone", &goneId);
    ql::store16(at(gone) + kUserProps, named);
    remove(goneId);
    EXPECT_TRUE(keptWhole()) << "word " << named;
    EXPECT_NE(ql::store::nearObject(book(), named, 1), nullptr) << "word " << named;
  }
  // A table of its own whose entry a damaged word points at the data block
  // of another viewer's table: that block is not the deleted viewer's.
  {
    const WORD gone = viewerRecord("Gone", &goneId);
    const WORD goneTable = mintTable(at(gone));
    ASSERT_NE(goneTable, 0);
    ql::store16(at(gone) + kUserProps, goneTable);
    std::vector<ql::store::NamedEntryInfo> keptEntries;
    ASSERT_TRUE(ql::store::readNamedTable(&st, at(kept), table, &keptEntries));
    ASSERT_EQ(keptEntries.size(), 1u);
    const WORD keptData = keptEntries[0].hData;
    constexpr WORD kEntryData = 2;
    ql::store16(at(goneTable) + NAMEDVALUE_HEADSIZE + kEntryData, keptData);
    remove(goneId);
    EXPECT_TRUE(keptWhole()) << "the kept viewer's value is not freed";
    EXPECT_NE(ql::store::nearObject(book(), keptData, 1), nullptr);
  }
  // A table of its own goes with the viewer.
  const WORD own = viewerRecord("Own", &ownId);
  const WORD ownTable = mintTable(at(own));
  ql::store16(at(own) + kUserProps, ownTable);
  ASSERT_NE(ql::store::nearObject(book(), ownTable, 1), nullptr);
  remove(ownId);
  EXPECT_EQ(ql::store::nearObject(book(), ownTable, 1), nullptr);
  EXPECT_TRUE(keptWhole());
}

// Viewers copied through a viewer list stream: within their book the copy
// takes a new idnumber and the same icon (one use more); into another book
// the icon is imported with its name; a stream cut short leaves the book as
// it was.
TEST_F(ViewerClassTest, ViewerStreamsCarryTextsAndIconIntoThisBookAndAnother) {
  const std::string ico = dir_ + "/owl.ico";
  const fltsample::Bytes bytes = fltsample::iconFile(1);
  std::ofstream(ico, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  CDBSTATUS st = 0;
  RESREF icon{};
  ASSERT_TRUE(RESMGRIMPORT(&st, &icon, entry(), RES_ICON, "Owl", 1, reinterpret_cast<OBJARG>(ico.c_str()))) << int(st);
  DWORD v = makeViewer("Tools");
  ASSERT_TRUE(CDBSETVALUE(&st, v, GOPROP_CAPTION, reinterpret_cast<OBJARG>("Tool box"), 0)) << int(st);
  const DWORD iconValue = MAKELONG(icon.wNumber + 1, RES_ICON);
  ASSERT_TRUE(CDBSETVALUE(&st, v, GOPROP_ICON, iconValue, 0)) << int(st);
  const DWORD id = CDBGETVALUE(&st, v, GOPROP_IDNUMBER, 0, 0);
  CDBDEREFVALUE(v);
  const WORD count = viewerCount(book());
  const WORD list[] = {1, viewerAt(book(), static_cast<WORD>(count - 1))};
  // A user property of its own.
  BYTE* original = ql::store::segmentBase(book()) + list[1];
  ql::store16(original + 59, mintTable(original));
  auto flavour = [](BYTE* viewer) { return flavourIn(viewer, ql::load16(viewer + 59)); };
  HGLOBAL block = CDBWRITELAYEROBJECTS(&st, book(), list);
  ASSERT_NE(block, HGLOBAL(0)) << int(st);

  // The same book.
  const DWORD copyId = CDBREADOBJECTS(&st, book(), block);
  ASSERT_NE(copyId, 0u) << int(st);
  EXPECT_NE(copyId, id) << "the idnumber was taken: the copy has a new one";
  ASSERT_EQ(viewerCount(book()), count + 1);
  DWORD copy = CDBCREATEVIEWERREF(&st, entry(), CDBFIND_BYID, static_cast<OBJARG>(copyId));
  ASSERT_NE(copy, CDBREF_NULL) << int(st);
  EXPECT_EQ(text(copy, GOPROP_NAME), "Tools");
  EXPECT_EQ(text(copy, GOPROP_CAPTION), "Tool box");
  EXPECT_EQ(CDBGETVALUE(&st, copy, GOPROP_ICON, 0, 0), iconValue) << "the same icon, one use more";
  CDBDEREFVALUE(copy);
  BYTE* copied = ql::store::segmentBase(book()) + viewerAt(book(), count);
  EXPECT_NE(ql::load16(copied + 59), ql::load16(original + 59)) << "a table of its own";
  EXPECT_EQ(flavour(copied), "mint");
  // The original goes with its use and its table; the copy keeps its own.
  BYTE* d = dataObject();
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(NUMLISTMSGPROC(&st, d, GOMSG_REMOVEENTRY, static_cast<OBJARG>(id), 0), 1u);
  char name[RES_NAME_MAX] = {};
  EXPECT_TRUE(RESMGRGETNAME(&st, name, RES_ICON, icon.wNumber, entry())) << int(st);
  copied = ql::store::segmentBase(book()) + viewerAt(book(), static_cast<WORD>(count - 1));
  EXPECT_EQ(flavour(copied), "mint");

  // A stream cut short: nothing changes.
  STREAMREADER whole{};
  ASSERT_TRUE(STREAMREADOPEN(&whole, block));
  STREAMWRITER w{};
  ASSERT_TRUE(STREAMWRITEOPEN(&w));
  ASSERT_TRUE(STREAMWRITEBYTES(&w, whole.lpData + whole.lPos, whole.lLength - whole.lPos - 3));
  STREAMREADCLOSE(&whole);
  HGLOBAL cut = STREAMWRITECLOSE(&w);
  const WORD now = viewerCount(book());
  EXPECT_EQ(CDBREADOBJECTS(&st, book(), cut), 0u);
  EXPECT_NE(st, 0);
  EXPECT_EQ(viewerCount(book()), now);
  GlobalFree(cut);

  // Another book: the icon is imported under its name.
  CDBHANDLE other = CDBCREATEINSTANCE(&st, record, 1, 0);
  ASSERT_NE(other, 0);
  ASSERT_TRUE(CDBFILENEW(&st, other, 9600, 7200)) << int(st);
  const WORD otherEntry = ql::store::clientStateOf(ql::store::instanceOf(other)->hClientState)->hBookEntry;
  BYTE* otherBook = ql::store::bookEntryOf(otherEntry)->lpBook;
  const DWORD there = CDBREADOBJECTS(&st, otherBook, block);
  ASSERT_NE(there, 0u) << int(st);
  DWORD moved = CDBCREATEVIEWERREF(&st, otherEntry, CDBFIND_BYID, static_cast<OBJARG>(there));
  ASSERT_NE(moved, CDBREF_NULL) << int(st);
  const DWORD movedIcon = CDBGETVALUE(&st, moved, GOPROP_ICON, 0, 0);
  EXPECT_EQ(HIWORD(movedIcon), RES_ICON);
  ASSERT_NE(LOWORD(movedIcon), 0);
  EXPECT_TRUE(RESMGRGETNAME(&st, name, RES_ICON, static_cast<WORD>(LOWORD(movedIcon) - 1), otherEntry)) << int(st);
  EXPECT_STREQ(name, "Owl");
  CDBDEREFVALUE(moved);
  CDBFILECLOSE(&st, other, TRUE);
  CDBDESTROYINSTANCE(&st, other);
  GlobalFree(block);
}

}  // namespace
