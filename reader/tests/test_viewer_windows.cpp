// Viewer windows besides the main one, in a reader started in the test
// process: a viewer that shows itself opens as a second window showing its
// page, input in it reaches that page's objects, scripts open, close, show
// and hide viewers and read and set their window properties and scroll bars
// (the bar commands), closing frees
// the record, and the styles, placement and small-caption frame rules.
#include "reader/framemsgs.h"
#include "reader/libtext.h"
#include "reader/statusbar.h"
#include "reader/commands.h"
#include "script/evaluate.h"
#include "reader/tests/reader_fixture.h"

#include <cstring>
#include <utility>

#include "ql30cmp/compile.h"
#include "store/propids.h"
#include "tools/bookdesc/bookdesc.h"
#include "ql30utl/units.h"
#include "reader/viewer_window.h"
#include "render/focus.h"
#include "render/viewer_class.h"
#include "store/layerlist.h"
#include "store/named.h"
#include "store/resmgr.h"

namespace {

using readertest::ReaderTest;

// These are 0xRRGGBB, the reverse byte order of a COLORREF: a square filled with RGB(255, 0, 0),
// which is 0x0000FF as a COLORREF, reads 0xFF0000 off the screen and so equals kRed.
constexpr DWORD kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;  // as PlatformScreenPixel answers

// What addViewers writes into one new viewer. The words go to the store as plain numbers and the
// texts as pointers to their characters, so a property must stand in the list that fits its kind.
// An empty script means that none is compiled.
struct ViewerSetup {
  std::string name;
  std::vector<std::pair<WORD, DWORD>> words;
  std::vector<std::pair<WORD, std::string>> texts;
  std::string script;
};

// The viewer's script, compiled and kept through its class.
std::string setViewerScript(DWORD ref, const std::string& text) {
  // The compiled copy is handed to the lambda, which stores it while the helper still holds it. An
  // empty string means success, the same convention as addViewers, so a failure text can be passed
  // straight on.
  return readertest::withCompiledScript(text, [&](CDBSCRIPTCOPY& copy) -> std::string {
    CDBSTATUS st = 0;
    CDBSETVALUE(&st, ref, GOPROP_SCRIPT, reinterpret_cast<OBJARG>(&copy), 0);
    return st ? "script: status " + std::to_string(st) : "";
  });
}

// Answers 0 to each notification. The instance that addViewers creates exists just to edit the
// file and has no reader windows that would need to follow the changes.
DWORD quietNotify(WORD, WORD, WORD, CDBNOTIFYPARAM*) { return 0; }

// Adds viewers to a saved book, names its pages, and saves it again.
std::string addViewers(const std::string& file, const std::vector<ViewerSetup>& viewers,
                       const std::vector<std::string>& pageNames = {}) {
  // One status variable serves all the store calls, and why keeps the first failure. Once the file
  // is open, later steps run only while why is empty, yet the close and the destroy at the end are
  // reached either way.
  CDBSTATUS st = 0;
  CDBINIT(&st);
  CDBHANDLE c = CDBCREATEINSTANCE(&st, quietNotify, 1, 0);
  if (!c || !CDBFILEOPEN(&st, c, file.c_str())) return "open: status " + std::to_string(st);
  CDBCLIENTSTATE* cs = ql::store::clientStateOf(ql::store::instanceOf(c)->hClientState);
  const WORD entry = cs->hBookEntry;
  BYTE* book = ql::store::bookEntryOf(entry)->lpBook;
  std::string why;
  DWORD bookRef = CDBMAKEBOOKREF(entry);
  // Positions count from 0 while page numbers count from 1: pageNames[0] names page 1 and
  // pageNames[1] names page 2. A list shorter than the book leaves the remaining pages as they
  // are.
  for (size_t i = 0; i < pageNames.size() && why.empty(); ++i) {
    DWORD page = CDBCREATEPAGEREF(&st, bookRef, FINDPAGE_POSITION, static_cast<OBJARG>(i));
    if (page != CDBREF_NULL) CDBSETVALUE(&st, page, GOPROP_NAME, reinterpret_cast<OBJARG>(pageNames[i].c_str()), 0);
    if (page == CDBREF_NULL || st)
      why = "page name: status " + std::to_string(st);
    // The reference is released even when setting the name failed; only a reference that was not
    // created is left alone.
    if (page != CDBREF_NULL) CDBDEREFVALUE(page);
  }
  CDBDEREFVALUE(bookRef);
  for (const ViewerSetup& v : viewers) {
    if (!why.empty()) break;
    // newViewer answers the viewer's offset in the book, with 0 for failure. The offset serves as
    // the handle for making a reference, through which the name, settings and script are then
    // stored.
    WORD off = ql::render::newViewer(&st, book);
    DWORD ref = off ? CDBCREATEVIEWERREF(&st, entry, CDBFIND_BYHANDLE, static_cast<OBJARG>(off)) : CDBREF_NULL;
    if (ref == CDBREF_NULL) {
      why = "viewer: status " + std::to_string(st);
      break;
    }
    CDBSETVALUE(&st, ref, GOPROP_NAME, reinterpret_cast<OBJARG>(v.name.c_str()), 0);
    for (const auto& [id, value] : v.words) CDBSETVALUE(&st, ref, id, static_cast<OBJARG>(value), 0);
    for (const auto& [id, text] : v.texts) CDBSETVALUE(&st, ref, id, reinterpret_cast<OBJARG>(text.c_str()), 0);
    if (st) why = "viewer setting: status " + std::to_string(st);
    // The script comes last and is skipped after a failed setting, so that the text reported is
    // that of the first thing that went wrong.
    if (why.empty() && !v.script.empty()) why = setViewerScript(ref, v.script);
    CDBDEREFVALUE(ref);
  }
  // Saving depends on an empty why, so a viewer that was set up halfway is not written to the
  // file.
  if (why.empty() && !CDBFILESAVE(&st, 1, c)) why = "save: status " + std::to_string(st);
  CDBFILECLOSE(&st, c, TRUE);
  CDBDESTROYINSTANCE(&st, c);
  return why;
}

// A 1-inch square at (0, 0) of the page.
readertest::ObjectSpec square(COLORREF fill, const std::string& script = "") {
  readertest::ObjectSpec o;
  // Page units are 1440 to the inch. The stroke takes the colour of the fill, so a pixel sampled
  // close to the edge, such as (5, 5), reads the same colour whether the outline or the interior
  // covers it.
  o.bounds = RECT{0, 0, 1440, 1440};
  o.fill = o.stroke = fill;
  o.script = script;
  o.id = 0x6001;
  return o;
}

// The palette: a viewer of page 2 that shows itself, 1 by 1 inch, at
// (2 inches, 1 inch) of the screen.
ViewerSetup palette(bool autoShow = true) {
  // MAKELONG packs the horizontal value in the low word and the vertical one in the high word, so
  // MAKELONG(2880, 1440) is x = 2 inches, y = 1 inch. The default page is given by name, which
  // means the book must have a page called "Tools". With autoShow false the viewer is stored in
  // the book but stays closed until something opens it.
  return ViewerSetup{"Palette",
                    {{GOPROP_AUTOSHOW, autoShow ? 1u : 0u}, {GOPROP_DEFAULTCLIENTSIZE, MAKELONG(1440, 1440)},
                     {GOPROP_DEFAULTPOSITION, MAKELONG(2880, 1440)}},
                    {{GOPROP_DEFAULTPAGE, "Tools"}, {GOPROP_CAPTION, "Outils"}}};
}

// Goes from the name to the stored viewer object and from there to the record of its window. Null
// therefore has two meanings: the book has no such viewer, or it has one that is not open. The
// search is in the book the main window shows at the time of the call.
VIEWERREC* viewerNamed(const char* name) {
  VIEWERREC* m = ql::reader::shell().lpMainViewer;
  CDBSTATUS st = 0;
  DWORD ref = CDBCREATEVIEWERREF(&st, LOWORD(m->vBook), CDBFIND_BYNAME, reinterpret_cast<OBJARG>(name));
  if (ref == CDBREF_NULL) return nullptr;
  VIEWERREC* r = VIEWERFROMVALUE(ref);
  CDBDEREFVALUE(ref);
  return r;
}

// Unlike viewerNamed this also finds a viewer that is not open. The caller owns the reference and
// releases it with CDBDEREFVALUE; an unknown name gives CDBREF_NULL.
DWORD viewerRefNamed(const char* name) {
  CDBSTATUS st = 0;
  return CDBCREATEVIEWERREF(&st, LOWORD(ql::reader::shell().lpMainViewer->vBook), CDBFIND_BYNAME,
                            reinterpret_cast<OBJARG>(name));
}

// Takes client coordinates and samples the screen itself, so a test sees what was really painted
// there and not what the window ought to contain. The mask drops the top byte, leaving a value
// comparable with kRed, kGreen and kBlue.
DWORD pixelOfClient(HWND client, int x, int y) {
  POINT o{0, 0};
  ClientToScreen(client, &o);
  return PlatformScreenPixel(o.x + x, o.y + y) & 0xFFFFFF;
}

// Filter 0 leaves out destroyed records but counts the main window's, so 1 means the main window
// alone and 2 means one viewer besides it.
int liveRecords() {
  WORD i = 0, n = 0;
  while (VIEWERENUM(&i, 0)) ++n;
  return n;
}

// Each test writes a book file, adds its viewers to it and starts the reader on it, so the viewers
// under test come from stored settings as they would for a user. Tests that need a viewer closed
// at first call start(book(...)) themselves; those that need it open go through startShowing,
// which also looks up the records.
class ViewerWindowTest : public ReaderTest {
 protected:
  // A two-page book: page 1 blue with a square whose script is `mainScript`,
  // page 2 ("Tools") with a red square that turns green when clicked.
  std::string book(const std::vector<ViewerSetup>& viewers, const std::string& mainScript = "") {
    // The keys are page numbers. The handler's 65280 is 0x00FF00, pure green, which reads the same
    // in either byte order, so a click on the red square shows up as kGreen.
    std::multimap<int, ObjectSpec> objects{
        {1, square(RGB(0, 0, 255), mainScript)},
        {2, square(RGB(255, 0, 0), "to handle buttonClick\n  set fillcolor of self to 65280\nend\n")}};
    std::string file = makeBook("viewers.qln", 2, {}, objects);
    EXPECT_EQ(addViewers(file, viewers, {"Start", "Tools"}), "");
    return file;
  }
  void clickMain(int x, int y) { click(x, y); }
  static void clickIn(HWND client, int x, int y) {
    // Each coordinate is narrowed to a WORD before packing, so that a negative x cannot spill its
    // sign bits into the half that holds y. The two messages are posted and then pumped, which
    // lets them arrive through the message loop in the order press, release.
    LPARAM at = MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y));
    PostMessage(client, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessage(client, WM_LBUTTONUP, 0, at);
    pump();
  }
  void SetUp() override {
    ReaderTest::SetUp();
    // The placement of viewers without a position of their own carries on from one viewer to the
    // next. Without this reset the cascade test, which expects its first window at x = 0, would
    // depend on the tests run before it.
    ql::reader::resetViewerPlacementForTesting();
  }
  // Starts the reader on the book with these viewers and fills in the
  // records of the named ones; false when the reader did not start or one of
  // them is not open.
  bool startShowing(const std::vector<ViewerSetup>& viewers,
                    std::initializer_list<std::pair<const char*, VIEWERREC**>> named) {
    // When the reader does not start, the callers' pointers are left as they were, which is why
    // the tests set them to null first.
    if (!start(book(viewers))) return false;
    pump();
    bool all = true;
    for (const auto& [name, record] : named) {
      *record = viewerNamed(name);
      // The loop goes on after a viewer that is not open, so each pointer gets its answer: the
      // record, or null for the missing one.
      all = all && *record;
    }
    return all;
  }
  // The book with the palette alone, shown: the palette's record, null when
  // the reader did not start or it is not open.
  VIEWERREC* startWithPalette() {
    VIEWERREC* v = nullptr;
    return startShowing({palette()}, {{"Palette", &v}}) ? v : nullptr;
  }
};

TEST_F(ViewerWindowTest, AViewerThatShowsItselfOpensAsASecondWindowShowingItsPage) {
  VIEWERREC* v = startWithPalette();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(liveRecords(), 2);
  EXPECT_NE(v, main());
  EXPECT_TRUE(IsWindowVisible(v->hwndFrame));
  EXPECT_EQ(v->dwPageNumber, 2u) << "its defaultpage";
  EXPECT_EQ(main()->dwPageNumber, 1u);
  // The viewer's client shows page 2's red square, the main window page 1's blue one.
  EXPECT_EQ(pixelOfClient(v->hwndClient, 5, 5), kRed);
  EXPECT_EQ(pixelOfClient(main()->hwndClient, 5, 5), kBlue);
  // Where its settings put it: its client area one inch square, at two
  // inches by one on the screen; the page is larger, so both scroll bars show.
  RECT c;
  GetClientRect(v->hwndFrame, &c);
  // The stored default client size is that of the frame's client area. The scroll bars stand
  // inside that area, so the page window hwndClient ends up narrower than the inch asked for, as
  // the check on inner shows.
  EXPECT_EQ(c.right, FMPXTTOCXT(1440));
  EXPECT_EQ(c.bottom, FMPYTTOCYT(1440));
  EXPECT_TRUE(IsWindowVisible(v->hwndVScroll));
  EXPECT_TRUE(IsWindowVisible(v->hwndHScroll));
  RECT inner;
  GetClientRect(v->hwndClient, &inner);
  EXPECT_LT(inner.right, c.right);
  RECT w;
  GetWindowRect(v->hwndFrame, &w);
  EXPECT_EQ(w.left, FMPXTTOCXT(2880));
  EXPECT_EQ(w.top, FMPYTTOCYT(1440));
  char caption[64] = {};
  GetWindowText(v->hwndFrame, caption, sizeof caption);
  // The title is the program's name, a dash and the viewer's own caption property.
  EXPECT_STREQ(caption, "Quillon - Outils");
  // Script and reader errors show up as message boxes, which the fixture writes to its log instead
  // of waiting for a user. A count of 0 proves that nothing was reported along the way.
  EXPECT_EQ(countLog("messagebox"), 0);
}

TEST_F(ViewerWindowTest, TheStylesMessageGivesAViewerItsWindowStylesAgain) {
  VIEWERREC* v = startWithPalette();
  ASSERT_NE(v, nullptr);
  const LONG made = GetWindowLong(v->hwndFrame, GWL_STYLE);
  ASSERT_TRUE(made & WS_CAPTION);
  // Takes the caption away behind the reader's back. The message has to work the styles out again
  // from the viewer's settings, because the window itself no longer tells that it had a caption.
  SetWindowLong(v->hwndFrame, GWL_STYLE, made & ~WS_CAPTION);
  SendMessage(v->hwndClient, ql::reader::QLM_VIEWERSTYLES, 0, 0);
  EXPECT_EQ(GetWindowLong(v->hwndFrame, GWL_STYLE) & WS_CAPTION, made & WS_CAPTION);
  EXPECT_EQ(GetCapture(), 0) << "a viewer that is not armed takes no capture";
}

TEST_F(ViewerWindowTest, AClickInAViewerRunsThatPagesObjectScriptThere) {
  VIEWERREC* v = startWithPalette();
  ASSERT_NE(v, nullptr);
  // The press lands on page 2's square, whose handler sets the fill of self. The colour must
  // change in this window alone, although the main window belongs to the same book.
  clickIn(v->hwndClient, 10, 10);
  EXPECT_EQ(countLog("messagebox"), 0);
  EXPECT_EQ(pixelOfClient(v->hwndClient, 5, 5), kGreen);
  EXPECT_EQ(pixelOfClient(main()->hwndClient, 5, 5), kBlue) << "the main window's page is not touched";
  EXPECT_EQ(ql::reader::shell().lpCurViewer, main()) << "the current viewer comes back after the click";
}

TEST_F(ViewerWindowTest, ScriptsOpenAndCloseViewersAndClosingFreesTheRecord) {
  // One handler does both jobs: it asks isopen and then closes or opens. The three clicks of this
  // test therefore open the viewer, close it and open it again.
  const char script[] =
      "to handle buttonClick\n"
      "  if isopen of viewer \"Palette\" then\n"
      "    close viewer \"Palette\"\n"
      "  else\n"
      "    open viewer \"Palette\"\n"
      "  end if\n"
      "end\n";
  ASSERT_TRUE(start(book({palette(false)}, script)));
  pump();
  EXPECT_EQ(viewerNamed("Palette"), nullptr) << "not shown by itself";
  EXPECT_EQ(liveRecords(), 1);
  clickMain(10, 10);
  VIEWERREC* v = viewerNamed("Palette");
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(IsWindowVisible(v->hwndFrame));
  EXPECT_EQ(pixelOfClient(v->hwndClient, 5, 5), kRed);
  // The handle is copied while the record is alive. The next click closes the viewer and its
  // record is freed while messages are pumped, so v must not be read after that.
  const HWND frame = v->hwndFrame;
  clickMain(10, 10);
  EXPECT_EQ(countLog("messagebox"), 0);
  EXPECT_FALSE(IsWindow(frame));
  EXPECT_EQ(viewerNamed("Palette"), nullptr);
  EXPECT_EQ(liveRecords(), 1);
  WORD i = 0;
  EXPECT_EQ(VIEWERENUM(&i, VEF_DESTROYED), nullptr) << "the destroyed record was freed at idle time";
  // And once more: the freed slot is taken again.
  clickMain(10, 10);
  EXPECT_NE(viewerNamed("Palette"), nullptr);
  // The main window holds slot 1 and the palette slot 2. Had the second opening taken a new slot,
  // the size would be 3.
  EXPECT_EQ(VIEWERLISTSIZE(), 2);
}

TEST_F(ViewerWindowTest, OpeningAnOpenViewerGivesItsFrameAndClosingRulesHold) {
  ASSERT_TRUE(start(book({palette()})));
  pump();
  DWORD ref = viewerRefNamed("Palette");
  VIEWERREC* v = VIEWERFROMVALUE(ref);
  ASSERT_NE(v, nullptr);
  // Opening a viewer that is open already makes no second window: the call answers the existing
  // frame, and the count of live records stays at 2.
  EXPECT_EQ(VIEWEROPEN(main(), ref), v->hwndFrame);
  EXPECT_EQ(liveRecords(), 2);
  // The main window cannot be closed as a viewer.
  EXPECT_FALSE(VIEWERCOMMAND(nullptr, main()->vViewer, VCMD_CLOSE, 0, 0, 0, 0));
  // The refusal leaves its code in the shared error record. PLERRRESET clears it after each
  // expected failure, so that a later check reads its own error and not an old one.
  EXPECT_EQ(ql::reader::shell().ctx.err.wCode, VERR_MAINWINDOW);
  PLERRRESET();
  // Closing twice: the second asks nothing more.
  EXPECT_TRUE(VIEWERCOMMAND(nullptr, ref, VCMD_CLOSE, 0, 0, 0, 0));
  // No messages are pumped between the two closes, so the refusal does not wait for the record to
  // be freed: the viewer counts as not open from the first close on.
  EXPECT_FALSE(VIEWERCOMMAND(nullptr, ref, VCMD_CLOSE, 0, 0, 0, 0));
  EXPECT_EQ(ql::reader::shell().ctx.err.wCode, VERR_NOTOPEN);
  PLERRRESET();
  pump();
  EXPECT_EQ(liveRecords(), 1);
  CDBDEREFVALUE(ref);
}

TEST_F(ViewerWindowTest, WindowPropertiesRoundTripAndAnUnopenedViewerAnswersQuietly) {
  ASSERT_TRUE(start(book({palette(false)})));
  pump();
  DWORD ref = viewerRefNamed("Palette");
  // Starts at 7, a value none of these reads should give, so that a 0 found afterwards proves the
  // call wrote it.
  DWORD out = 7;
  // Not open: visible, isopen and windowhandle read 0 without an error; others are errors.
  for (WORD id : {WORD{GOPROP_VISIBLE}, WORD{GOPROP_ISOPEN}, WORD{GOPROP_WINDOWHANDLE}}) {
    out = 7;
    EXPECT_TRUE(VIEWERGETPROP(&out, ref, id, nullptr, nullptr, 0));
    EXPECT_EQ(out, 0u);
  }
  EXPECT_EQ(ql::reader::shell().ctx.err.wClass, 0);
  EXPECT_FALSE(VIEWERGETPROP(&out, ref, GOPROP_STATE, nullptr, nullptr, 0));
  EXPECT_EQ(ql::reader::shell().ctx.err.wCode, VERR_NOTOPEN);
  PLERRRESET();
  // Setting the size needs a window, so it fails for a closed viewer, while setting visible just
  // below is accepted because it opens one.
  EXPECT_FALSE(VIEWERSETPROP(0, GOPROP_SIZE, ref, MAKELONG(100, 100), nullptr, nullptr));
  PLERRRESET();
  // Setting visible to TRUE opens it.
  HWND frame = 0;
  // The last argument receives the frame's handle, which spares the test a search for the window
  // just opened.
  ASSERT_TRUE(VIEWERSETPROP(0, GOPROP_VISIBLE, ref, TRUE, nullptr, &frame));
  ASSERT_NE(frame, 0);
  VIEWERREC* v = VIEWERFROMVALUE(ref);
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(VIEWERGETPROP(&out, ref, GOPROP_VISIBLE, nullptr, nullptr, 0));
  EXPECT_EQ(out, 1u);
  // Position and size in page units come back as they were set.
  ASSERT_TRUE(VIEWERSETPROP(0, GOPROP_POSITION, ref, MAKELONG(1440, 720), nullptr, nullptr));
  ASSERT_TRUE(VIEWERSETPROP(0, GOPROP_SIZE, ref, MAKELONG(2880, 2160), nullptr, nullptr));
  ASSERT_TRUE(VIEWERGETPROP(&out, ref, GOPROP_POSITION, nullptr, nullptr, 0));
  EXPECT_EQ(out, MAKELONG(1440, 720));
  ASSERT_TRUE(VIEWERGETPROP(&out, ref, GOPROP_SIZE, nullptr, nullptr, 0));
  EXPECT_EQ(out, MAKELONG(2880, 2160));
  RECT bounds{};
  ASSERT_TRUE(VIEWERGETPROP(&out, ref, GOPROP_BOUNDS, &bounds, nullptr, 0));
  // The bounds join the two values set above: left is x = 1440, and bottom is y plus height, 720 +
  // 2160 = 2880.
  EXPECT_EQ(bounds.left, 1440);
  EXPECT_EQ(bounds.bottom, 720 + 2160);
  // A negative width is refused and changes nothing.
  EXPECT_FALSE(VIEWERSETPROP(0, GOPROP_SIZE, ref, MAKELONG(static_cast<WORD>(-10), 100), nullptr, nullptr));
  PLERRRESET();
  ASSERT_TRUE(VIEWERGETPROP(&out, ref, GOPROP_SIZE, nullptr, nullptr, 0));
  EXPECT_EQ(out, MAKELONG(2880, 2160));
  // Rulers read 0 and take anything.
  EXPECT_TRUE(VIEWERSETPROP(0, GOPROP_RULERS, ref, 5, nullptr, nullptr));
  ASSERT_TRUE(VIEWERGETPROP(&out, ref, GOPROP_RULERS, nullptr, nullptr, 0));
  EXPECT_EQ(out, 0u);
  // The caption: a stored property the window shows.
  ASSERT_TRUE(VLCDBSETVALUE(ref, GOPROP_CAPTION, reinterpret_cast<OBJARG>("Neuf"), 0));
  char text[64] = {};
  GetWindowText(v->hwndFrame, text, sizeof text);
  EXPECT_STREQ(text, "Quillon - Neuf");
  ASSERT_TRUE(VIEWERGETPROP(&out, ref, GOPROP_CAPTION, nullptr, text, sizeof text));
  EXPECT_STREQ(text, "Neuf");
  // Locking defers visibility until the lock ends; locking twice says so.
  ASSERT_TRUE(VIEWERSETPROP(0, GOPROP_LOCKSCREEN, ref, TRUE, nullptr, nullptr));
  EXPECT_TRUE(VIEWERLOCKSCREEN(v, FALSE));
  // While the screen is locked this request is just noted: the window stays on the screen, though
  // the property already reads 0. Ending the lock carries it out, and that is when the window
  // disappears.
  ASSERT_TRUE(VIEWERSETPROP(0, GOPROP_VISIBLE, ref, FALSE, nullptr, nullptr));
  EXPECT_TRUE(IsWindowVisible(v->hwndFrame));
  ASSERT_TRUE(VIEWERGETPROP(&out, ref, GOPROP_VISIBLE, nullptr, nullptr, 0));
  EXPECT_EQ(out, 0u) << "the wanted visibility";
  ASSERT_TRUE(VIEWERSETPROP(0, GOPROP_LOCKSCREEN, ref, FALSE, nullptr, nullptr));
  EXPECT_FALSE(IsWindowVisible(v->hwndFrame));
  CDBDEREFVALUE(ref);
}

TEST_F(ViewerWindowTest, ScriptsReadAndSetViewerPropertiesThroughTheirWords) {
  // The script checks itself through its result. The viewer starts closed, so show has to open it,
  // and the caption becomes "Vu" only if visible then reads true.
  const char script[] =
      "to handle buttonClick\n"
      "  show viewer \"Palette\"\n"
      "  set position of viewer \"Palette\" to \"720,720\"\n"
      "  if visible of viewer \"Palette\" then\n"
      "    set caption of viewer \"Palette\" to \"Vu\"\n"
      "  end if\n"
      "  hide viewer \"Palette\"\n"
      "end\n";
  ASSERT_TRUE(start(book({palette(false)}, script)));
  pump();
  clickMain(10, 10);
  EXPECT_EQ(countLog("messagebox"), 0) << wholeLog();
  VIEWERREC* v = viewerNamed("Palette");
  ASSERT_NE(v, nullptr);
  // Hiding is not closing: the window is gone from the screen, but the record is still found by
  // name and its position and title can still be read.
  EXPECT_FALSE(IsWindowVisible(v->hwndFrame));
  RECT w;
  GetWindowRect(v->hwndFrame, &w);
  EXPECT_EQ(w.left, FMPXTTOCXT(720));
  char text[64] = {};
  GetWindowText(v->hwndFrame, text, sizeof text);
  EXPECT_STREQ(text, "Quillon - Vu");
}

// show … at, show … as notactive and activate place, show and activate a
// viewer's window; show … at also places a graphic object.
TEST_F(ViewerWindowTest, ShowAtShowAsAndActivatePlaceAndActivateWindows) {
  ASSERT_TRUE(start(book({palette(false)})));
  pump();
  // Runs one command with the main window's page as its context and turns the BOOL into a bool, so
  // that refusals can be tested as plainly as successes.
  auto run = [&](const char* text) { return PLEXECUTETEXT(text, 0, main()->vPage) != FALSE; };
  ASSERT_TRUE(run("show viewer \"Palette\" at \"4320,2880\"")) << wholeLog();
  pump();
  VIEWERREC* v = viewerNamed("Palette");
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(IsWindowVisible(v->hwndFrame));
  RECT w;
  GetWindowRect(v->hwndFrame, &w);
  EXPECT_EQ(w.left, FMPXTTOCXT(4320));
  EXPECT_EQ(w.top, FMPYTTOCYT(2880));
  // Hidden, then shown again elsewhere without taking the activation.
  ASSERT_TRUE(run("hide viewer \"Palette\""));
  // The activation is given to the main window on purpose, so that the check after "as notactive"
  // can tell whether showing the viewer took it away.
  SetActiveWindow(main()->hwndFrame);
  ASSERT_TRUE(run("show viewer \"Palette\" as notactive at \"1440,720\""));
  pump();
  EXPECT_TRUE(IsWindowVisible(v->hwndFrame));
  GetWindowRect(v->hwndFrame, &w);
  EXPECT_EQ(w.left, FMPXTTOCXT(1440));
  EXPECT_EQ(GetActiveWindow(), main()->hwndFrame);
  // Activated: its window is the active one and scripts act on it.
  ASSERT_TRUE(run("activate viewer \"Palette\""));
  pump();
  EXPECT_EQ(GetActiveWindow(), v->hwndFrame);
  EXPECT_EQ(ql::reader::shell().lpCurViewer, v);
  // A graphic object is placed (page units) and shown.
  VIEWERSETCURRENT(main());
  ASSERT_TRUE(run("show objectfrompoint(\"5,5\") at \"2880,1440\""));
  // objectfrompoint takes pixels while position answers page units. The point asked for is 5
  // pixels inside the corner the square was moved to, so finding an object there, at "2880,1440",
  // shows that the square itself moved.
  EXPECT_EQ(ql::reader::evaluateText("position of objectfrompoint(\"" + std::to_string(FMPXTTOCXT(2880) + 5) + "," +
                                         std::to_string(FMPYTTOCYT(1440) + 5) + "\")",
                                     64)
                .value_or("(error)"),
            "2880,1440");
  EXPECT_EQ(countLog("messagebox"), 0) << wholeLog();
  // What is no open viewer is refused, with its box.
  EXPECT_FALSE(run("activate 12"));
  PLERRRESET();
}

TEST_F(ViewerWindowTest, ClosingABookClosesItsViewersButNotTheWindowThatAsked) {
  // A copy of the palette under another name: both viewers show the same page at the same place,
  // so the name alone tells them apart.
  ViewerSetup second = palette();
  second.name = "Second";
  VIEWERREC *a = nullptr, *b = nullptr;
  ASSERT_TRUE(startShowing({palette(), second}, {{"Palette", &a}, {"Second", &b}}));
  EXPECT_EQ(liveRecords(), 3);
  // The record passed as the second argument is spared. With the palette's record Second alone
  // closes; with the main window's record the palette goes too. The main window stays open in both
  // cases.
  VIEWERCLOSEBOOK(main()->vBook, a);
  EXPECT_NE(viewerNamed("Palette"), nullptr);
  EXPECT_EQ(viewerNamed("Second"), nullptr);
  VIEWERCLOSEBOOK(main()->vBook, main());
  pump();
  EXPECT_EQ(liveRecords(), 1);
  EXPECT_TRUE(IsWindow(main()->hwndFrame));
}

TEST_F(ViewerWindowTest, OnlyTheViewersHiddenByTheDeactivationComeBack) {
  // The two viewers differ only in this word, so the one called Stays shows that a deactivation
  // leaves viewers without it on the screen.
  ViewerSetup hides = palette();
  hides.words.push_back({GOPROP_HIDEONDEACTIVATE, 1});
  ViewerSetup stays = palette();
  stays.name = "Stays";
  VIEWERREC *h = nullptr, *s = nullptr;
  ASSERT_TRUE(startShowing({hides, stays}, {{"Palette", &h}, {"Stays", &s}}));
  VIEWERHIDEONDEACTIVATE(FALSE);
  EXPECT_FALSE(IsWindowVisible(h->hwndFrame));
  EXPECT_TRUE(IsWindowVisible(s->hwndFrame));
  // This window is hidden by something other than the deactivation. If the return showed whatever
  // is hidden, it would wrongly come back; the mark fHiddenByDeactivate keeps the two cases apart
  // and is cleared once used.
  ShowWindow(s->hwndFrame, SW_HIDE);  // hidden by a script meanwhile
  VIEWERHIDEONDEACTIVATE(TRUE);
  EXPECT_TRUE(IsWindowVisible(h->hwndFrame));
  EXPECT_FALSE(IsWindowVisible(s->hwndFrame));
  EXPECT_EQ(h->fHiddenByDeactivate, 0);
  // The program's activation messages do the same.
  SendMessage(main()->hwndFrame, WM_ACTIVATEAPP, FALSE, 0);
  EXPECT_FALSE(IsWindowVisible(h->hwndFrame));
  SendMessage(main()->hwndFrame, WM_ACTIVATEAPP, TRUE, 0);
  EXPECT_TRUE(IsWindowVisible(h->hwndFrame));
}

TEST_F(ViewerWindowTest, AChildViewerLivesInItsParentsClientWindow) {
  ViewerSetup child = palette();
  // Default type 1 makes the viewer a child window. Its stored position then counts from the main
  // window's client area instead of the screen, and reads back in the same terms.
  child.words.push_back({GOPROP_DEFAULTTYPE, 1});
  VIEWERREC* v = nullptr;
  ASSERT_TRUE(startShowing({child}, {{"Palette", &v}}));
  EXPECT_EQ(GetParent(v->hwndFrame), main()->hwndClient);
  EXPECT_TRUE(static_cast<DWORD>(GetWindowLong(v->hwndFrame, GWL_STYLE)) & WS_CHILD);
  DWORD out = 0;
  ASSERT_TRUE(VIEWERGETPROP(&out, v->vViewer, GOPROP_POSITION, nullptr, nullptr, 0));
  EXPECT_EQ(out, MAKELONG(2880, 1440)) << "in the parent's client coordinates";
  EXPECT_EQ(pixelOfClient(v->hwndClient, 5, 5), kRed);
}

TEST_F(ViewerWindowTest, ASmallCaptionFrameHasItsThinCaptionAndBoxes) {
  ViewerSetup tool = palette();
  // Value 3 asks for the small caption, whose frame the reader measures and paints by its own
  // rules. The checks below therefore work out the expected places from the system metrics and
  // kSmallCaption.
  tool.words.push_back({GOPROP_CAPTIONBAR, 3});
  VIEWERREC* v = nullptr;
  ASSERT_TRUE(startShowing({tool}, {{"Palette", &v}}));
  RECT w, c;
  GetWindowRect(v->hwndFrame, &w);
  POINT origin{0, 0};
  ClientToScreen(v->hwndFrame, &origin);
  GetClientRect(v->hwndFrame, &c);
  const int fx = GetSystemMetrics(SM_CXFRAME) - 1, fy = GetSystemMetrics(SM_CYFRAME) - 1;
  const int by = GetSystemMetrics(SM_CYBORDER);
  // The distance from the window's top to its client area is the sizing frame less one pixel, one
  // border line and the small caption, in that order from the top.
  EXPECT_EQ(origin.y - w.top, fy + by + kSmallCaption);
  EXPECT_EQ(c.right, FMPXTTOCXT(1440)) << "the client keeps the size it was given";
  // Hit tests: the system box at the left, maximise then minimise at the right, caption between.
  auto hit = [&](int x, int y) {
    // WM_NCHITTEST takes screen coordinates, which is why the points are built from the window
    // rectangle. The casts keep each coordinate within its own half of the packed value.
    return SendMessage(v->hwndFrame, WM_NCHITTEST, 0, MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y)));
  };
  const int y = w.top + fy + 4;
  EXPECT_EQ(hit(w.left + fx + 2, y), HTSYSMENU);
  EXPECT_EQ(hit(w.right - fx - 3, y), HTMAXBUTTON);
  // One box width further left than the maximise box; the same 3 pixels keep the point off the
  // edge of the box.
  EXPECT_EQ(hit(w.right - fx - kSmallBox - 3, y), HTMINBUTTON);
  EXPECT_EQ(hit((w.left + w.right) / 2, y), HTCAPTION);
  EXPECT_EQ(hit(origin.x + 2, origin.y + 2), HTCLIENT);
  // The caption strip between the boxes is the active or inactive caption colour.
  const DWORD px = PlatformScreenPixel((w.left + w.right) / 2, w.top + fy + 1) & 0xFFFFFF;
  // Swaps the red and blue bytes of a COLORREF to match the order of a screen pixel: 0x00800000, a
  // dark blue, becomes 0x000080.
  auto bgr = [](COLORREF k) { return static_cast<DWORD>(((k & 0xFF) << 16) | (k & 0xFF00) | ((k >> 16) & 0xFF)); };
  // Either caption colour is accepted, because the test does not settle which window is active at
  // this moment.
  EXPECT_TRUE(px == bgr(GetSysColor(COLOR_ACTIVECAPTION)) || px == bgr(GetSysColor(COLOR_INACTIVECAPTION)))
      << std::hex << px;
}

TEST(ViewerStyles, SettingsGiveTheirWindowStyles) {
  // Each row gives four settings and the Windows styles they must yield. 0x80CF0000 is WS_POPUP
  // with WS_CAPTION (0xC00000), WS_SYSMENU (0x80000), WS_THICKFRAME (0x40000) and the minimise and
  // maximise boxes (0x20000 and 0x10000). Without a caption the same flags leave 0x80840000, a
  // border and the sizing frame, since the boxes need a caption to stand in. The last row's
  // 0x300000 is the two scroll bar styles.
  struct Case {
    WORD flags, kind, border, caption;
    DWORD style, ex;
  } cases[] = {
      {0x0E, 0, 20, 2, 0x80CF0000, 0},            // a sizing frame with caption and the three boxes
      {0x0E, 0, 20, 1, 0x80840000, 0},            // no caption: the boxes go too
      {0x1E, 0, 20, 3, 0x80CF0000, 0},            // small caption: no scroll bars
      {0x00, 1, 3, 2, 0x40000000 | 0x00000000, 0},  // a child with a plain border keeps only the low bits
      {0x08, 0, 22, 2, 0x80C80000, 1},            // dialog frame: modal frame extended style
      {0x10, 0, 21, 1, 0x80B00000, 0},            // thin border, scroll bars
  };
  for (const Case& c : cases) {
    DWORD style = 0, ex = 0;
    VIEWERMAKESTYLES(&style, &ex, c.flags, c.kind, c.border, c.caption, FALSE);
    EXPECT_EQ(style, c.style) << std::hex << c.flags << " " << c.border << " " << c.caption;
    EXPECT_EQ(ex, c.ex);
  }
  EXPECT_EQ(VIEWERSTYLEBITS(1, TRUE, 1), DWORD{WS_POPUP}) << "with the flag a child kind is a pop-up";
  EXPECT_EQ(VIEWERSTYLEBITS(6, FALSE, 0), 3u);
  EXPECT_EQ(VIEWERSTYLEBITS(7, FALSE, 4), 0u);
}

TEST_F(ViewerWindowTest, CascadedViewersStepAndStartAgainAtTheEdge) {
  // Neither viewer stores a default position, which is what makes the reader cascade them.
  ViewerSetup a{
      "A", {{GOPROP_AUTOSHOW, 1}, {GOPROP_DEFAULTCLIENTSIZE, MAKELONG(720, 720)}}, {{GOPROP_DEFAULTPAGE, "Tools"}}};
  ViewerSetup b = a;
  b.name = "B";
  VIEWERREC *ra = nullptr, *rb = nullptr;
  ASSERT_TRUE(startShowing({a, b}, {{"A", &ra}, {"B", &rb}}));
  RECT wa, wb;
  GetWindowRect(ra->hwndFrame, &wa);
  GetWindowRect(rb->hwndFrame, &wb);
  // The step is the height of a caption, so the title of the earlier window stays readable above
  // the later one. It applies to both directions: A starts at x = 0 and B stands one step to the
  // right and one step down.
  const int step = GetSystemMetrics(SM_CYCAPTION);
  EXPECT_EQ(wa.left, 0);
  EXPECT_EQ(wb.left - wa.left, step);
  EXPECT_EQ(wb.top - wa.top, step);
}

}  // namespace

namespace {

TEST_F(ViewerWindowTest, DockedChildViewersTakeStripsOfTheMainWindowInListOrder) {
  // The tile word picks the edge: 1 is the top, 2 the left. The strips are cut in list order, each
  // from what the earlier ones left, so the order decides which viewer gets the corner.
  ViewerSetup top{"Top",
                  {{GOPROP_AUTOSHOW, 1},
                   {GOPROP_DEFAULTTYPE, 1},
                   {GOPROP_TILE, 1},
                   {GOPROP_DEFAULTCLIENTSIZE, MAKELONG(1440, 720)}},
                  {{GOPROP_DEFAULTPAGE, "Tools"}}};
  ViewerSetup left{
      "Left",
      {{GOPROP_AUTOSHOW, 1}, {GOPROP_DEFAULTTYPE, 1}, {GOPROP_TILE, 2}, {GOPROP_DEFAULTCLIENTSIZE, MAKELONG(720, 720)}},
      {{GOPROP_DEFAULTPAGE, "Tools"}}};
  VIEWERREC *t = nullptr, *l = nullptr;
  ASSERT_TRUE(startShowing({top, left}, {{"Top", &t}, {"Left", &l}}));
  WORD i = 0;
  EXPECT_EQ(VIEWERENUM(&i, VEF_DOCKED), main());
  // A docked viewer is a child of the main frame, beside the main client window, and not inside it
  // as other child viewers are. That is what lets its strip reduce the main client.
  EXPECT_EQ(GetParent(t->hwndFrame), main()->hwndFrame);
  RECT tw, lw, cw, mc;
  // Reads all the rectangles again; it must run after each change of layout, as the variables keep
  // the old places. The first three are in screen coordinates, while mc starts at 0, so its right
  // is a width.
  auto rects = [&] {
    GetWindowRect(t->hwndFrame, &tw);
    GetWindowRect(l->hwndFrame, &lw);
    GetWindowRect(main()->hwndClient, &cw);
    GetClientRect(main()->hwndFrame, &mc);
  };
  rects();
  POINT origin{0, 0};
  ClientToScreen(main()->hwndFrame, &origin);
  // Top first: the whole width at the top; then left: below it, at the left.
  EXPECT_EQ(tw.top, origin.y);
  EXPECT_EQ(tw.right - tw.left, mc.right);
  EXPECT_EQ(lw.top, tw.bottom);
  EXPECT_EQ(lw.left, origin.x);
  EXPECT_EQ(cw.left, lw.right) << "the main client takes what remains";
  EXPECT_EQ(cw.top, tw.bottom);
  DWORD out = 0;
  ASSERT_TRUE(VIEWERGETPROP(&out, l->vViewer, GOPROP_TILEORDER, nullptr, nullptr, 0));
  // The order counts from 1 and Left comes after Top, hence 2. A viewer that is not docked reads
  // 0, as the check after undocking shows.
  EXPECT_EQ(out, 2u);
  // Left moves first in the list: it now takes the whole height at the left.
  ASSERT_TRUE(VIEWERSETPROP(0, GOPROP_TILEORDER, l->vViewer, 1, nullptr, nullptr));
  rects();
  EXPECT_EQ(lw.top, origin.y);
  EXPECT_EQ(tw.left, lw.right);
  // Nobody set Top's order: moving Left to 1 pushed it from 1 to 2.
  ASSERT_TRUE(VIEWERGETPROP(&out, t->vViewer, GOPROP_TILEORDER, nullptr, nullptr, 0));
  EXPECT_EQ(out, 2u);
  // Undocking through the stored setting: back into the main client; the client takes its strip back.
  ASSERT_TRUE(VLCDBSETVALUE(l->vViewer, GOPROP_TILE, 0, 0));
  EXPECT_EQ(GetParent(l->hwndFrame), main()->hwndClient);
  rects();
  EXPECT_EQ(cw.left, origin.x);
  ASSERT_TRUE(VIEWERGETPROP(&out, l->vViewer, GOPROP_TILEORDER, nullptr, nullptr, 0));
  EXPECT_EQ(out, 0u);
  // Closing a docked viewer takes its strip away too.
  ASSERT_TRUE(VIEWERCOMMAND(nullptr, t->vViewer, VCMD_CLOSE, 0, 0, 0, 0));
  pump();
  // The layout keeps its own list of docked viewers. Closing must take the viewer off that list as
  // well, or its strip would stay empty beside the main client.
  EXPECT_TRUE(main()->docks.empty());
  GetWindowRect(main()->hwndClient, &cw);
  EXPECT_EQ(cw.top, origin.y);
}

TEST_F(ViewerWindowTest, TheMainWindowsStatusBarTakesTheWholeWidthBelowItsDockedViewers) {
  ViewerSetup left{
      "Left",
      {{GOPROP_AUTOSHOW, 1}, {GOPROP_DEFAULTTYPE, 1}, {GOPROP_TILE, 2}, {GOPROP_DEFAULTCLIENTSIZE, MAKELONG(720, 720)}},
      {{GOPROP_DEFAULTPAGE, "Tools"}}};
  VIEWERREC* l = nullptr;
  ASSERT_TRUE(startShowing({left}, {{"Left", &l}}));
  ASSERT_TRUE(STATUSBARSHOW(main(), TRUE, FALSE));
  pump();
  ASSERT_TRUE(STATUSBARISSHOWN(main()));
  RECT lw, cw, mc;
  GetWindowRect(l->hwndFrame, &lw);
  GetWindowRect(main()->hwndClient, &cw);
  GetClientRect(main()->hwndFrame, &mc);
  POINT origin{0, 0};
  ClientToScreen(main()->hwndFrame, &origin);
  // The bottom of the frame's client area in screen coordinates, less the height of the bar. Both
  // the docked strip and the main client have to end here, which means the bar gets its room
  // before the strips are cut.
  const LONG barTop = origin.y + mc.bottom - ql::reader::kStatusBarHeight;
  EXPECT_EQ(lw.top, origin.y);
  EXPECT_EQ(lw.bottom, barTop) << "the docked strip stands above the bar";
  EXPECT_EQ(cw.bottom, barTop);
  EXPECT_EQ(cw.left, lw.right);
}

TEST_F(ViewerWindowTest, AStateChangeIsAppliedAndToldOnlyWhenItChanges) {
  ViewerSetup v = palette();
  // These style flags give the frame its minimise and maximise boxes, as the first row of the
  // style table above shows.
  v.words.push_back({GOPROP_STYLE, 0x0E});
  // The handler writes the new state into the viewer's caption, so the window title tells whether
  // the message arrived and with which value: "Quillon - 1" after maximising, "Quillon - 0" after
  // restoring.
  v.script = "to handle stateChanged newState, oldState\n  set caption of self to newState\nend\n";
  VIEWERREC* r = nullptr;
  ASSERT_TRUE(startShowing({v}, {{"Palette", &r}}));
  ASSERT_TRUE(VIEWERSETPROP(0, GOPROP_STATE, r->vViewer, 1, nullptr, nullptr));
  EXPECT_TRUE(IsZoomed(r->hwndFrame));
  DWORD out = 0;
  ASSERT_TRUE(VIEWERGETPROP(&out, r->vViewer, GOPROP_STATE, nullptr, nullptr, 0));
  EXPECT_EQ(out, 1u);
  char text[64] = {};
  GetWindowText(r->hwndFrame, text, sizeof text);
  EXPECT_STREQ(text, "Quillon - 1") << "StateChanged reached the viewer's script with the new state";
  // A new position while maximised waits until the frame is restored.
  ASSERT_TRUE(VIEWERSETPROP(0, GOPROP_POSITION, r->vViewer, MAKELONG(720, 720), nullptr, nullptr));
  // The set call succeeds at once, but the position is just held with this flag. Restoring the
  // frame applies it and clears the flag; moving the window earlier would disturb the maximised
  // frame.
  EXPECT_TRUE(r->bPendFlags & VPF_POSITION);
  ASSERT_TRUE(VIEWERSETPROP(0, GOPROP_STATE, r->vViewer, 0, nullptr, nullptr));
  EXPECT_FALSE(IsZoomed(r->hwndFrame));
  RECT w;
  GetWindowRect(r->hwndFrame, &w);
  EXPECT_EQ(w.left, FMPXTTOCXT(720));
  EXPECT_FALSE(r->bPendFlags & VPF_POSITION);
  GetWindowText(r->hwndFrame, text, sizeof text);
  EXPECT_STREQ(text, "Quillon - 0");
  // The same state again tells nothing.
  ASSERT_TRUE(VLCDBSETVALUE(r->vViewer, GOPROP_CAPTION, reinterpret_cast<OBJARG>("same"), 0));
  // The caption was replaced by "same" just before. If the unchanged state were told again, the
  // handler would overwrite it with 0, so an untouched title proves the silence.
  ASSERT_TRUE(VIEWERSETPROP(0, GOPROP_STATE, r->vViewer, 0, nullptr, nullptr));
  GetWindowText(r->hwndFrame, text, sizeof text);
  EXPECT_STREQ(text, "Quillon - same");
  EXPECT_EQ(countLog("\" style "), 0);
}

TEST_F(ViewerWindowTest, AViewerWhosePageIsMissingIsRefusedWithItsTextAndTheReaderGoesOn) {
  ViewerSetup lost = palette();
  // Replaces both texts of the palette, so this viewer names a page the book does not have and has
  // no caption of its own.
  lost.texts = {{GOPROP_DEFAULTPAGE, "Nowhere"}};
  ASSERT_TRUE(start(book({lost})));
  pump();
  EXPECT_EQ(viewerNamed("Palette"), nullptr);
  EXPECT_EQ(liveRecords(), 1);
  // The pattern is a piece of the line the log keeps for a message box, so the count is the number
  // of boxes: the failure is reported once and not again by the callers further up.
  EXPECT_EQ(countLog("\" style "), 1) << "one box";
  EXPECT_GE(countLog("introuvable: \\\"Nowhere\\\""), 1) << (readertest::g_log.empty() ? "" : readertest::g_log.front());
  // After the box the error record must be empty again, or the next command would take this old
  // failure for its own.
  EXPECT_EQ(ql::reader::shell().ctx.err.wClass, 0);
  EXPECT_EQ(pixelOfClient(main()->hwndClient, 5, 5), kBlue);
}

}  // namespace

namespace {

// A list-format menu bar of two menus of one item each.
std::vector<BYTE> twoMenuBar() {
  // Texts and flags run in parallel. MF_POPUP opens a menu and MF_END marks the last entry of its
  // level: "&Gomme" ends the first menu, "&?" is the last menu of the bar, and "&Aide" ends that
  // one.
  const char* texts[] = {"&Outils", "&Gomme", "&?", "&Aide"};
  const WORD flags[] = {MF_POPUP, MF_END, MF_POPUP | MF_END, MF_END};
  // A 16-byte header comes first, with the number of entries at byte 14, then 10 bytes for each
  // entry, then the texts. With 4 entries the texts start at 56; "&Outils" takes 8 bytes with its
  // terminator, so the second starts at 64.
  std::vector<BYTE> out(16 + 10 * 4, 0);
  ql::store16(&out[8], 1);
  ql::store16(&out[14], 4);
  for (int i = 0; i < 4; ++i) {
    const WORD at = static_cast<WORD>(out.size());
    out.insert(out.end(), texts[i], texts[i] + std::strlen(texts[i]) + 1);
    // Each entry holds the offset of its text at byte 0 and its flags at byte 6. The addresses are
    // taken after the insert, because growing the vector may move its bytes.
    ql::store16(&out[16 + 10 * i], at);
    ql::store16(&out[16 + 10 * i + 6], flags[i]);
  }
  return out;
}

TEST_F(ViewerWindowTest, AViewerShowsItsOwnMenuBarAndAMissingOneIsReported) {
  ASSERT_TRUE(start(book({palette(false), ViewerSetup{"Bare", {}, {{GOPROP_DEFAULTPAGE, "Tools"}}}})));
  pump();
  const std::string file = path("bar.bin");
  {
    std::vector<BYTE> bytes = twoMenuBar();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the import below opens it.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  }
  CDBSTATUS st = 0;
  RESREF res{};
  const WORD entry = LOWORD(main()->vBook);
  const WORD id = RESMGRIMPORT(&st, &res, entry, RES_MENUBAR, nullptr, 1, reinterpret_cast<OBJARG>(file.c_str()));
  ASSERT_NE(id, 0) << int(st);
  DWORD ref = viewerRefNamed("Palette");
  // The bar is stored while the viewer is still closed, so the menu has to appear as part of
  // opening it.
  ASSERT_TRUE(VLCDBSETVALUE(ref, GOPROP_MENUBAR, static_cast<OBJARG>(id), 0));
  HWND frame = 0;
  ASSERT_TRUE(VIEWERSETPROP(0, GOPROP_VISIBLE, ref, TRUE, nullptr, &frame));
  EXPECT_EQ(GetMenuItemCount(GetMenu(frame)), 2);
  RECT c;
  GetClientRect(frame, &c);
  // A menu bar lies outside the client area. The client is still one inch high, so the window had
  // to grow by the bar and not take the room from the page.
  EXPECT_EQ(c.bottom, FMPYTTOCYT(1440)) << "the frame grew by the bar";
  CDBDEREFVALUE(ref);
  // A viewer without a bar has none; one whose bar is missing says so and opens without.
  DWORD bare = viewerRefNamed("Bare");
  ASSERT_TRUE(VIEWERSETPROP(0, GOPROP_VISIBLE, bare, TRUE, nullptr, &frame));
  EXPECT_EQ(GetMenu(frame), 0);
  // Bare is closed and its record freed first, so that the next showing is a fresh opening that
  // reads the changed setting.
  ASSERT_TRUE(VIEWERCOMMAND(nullptr, bare, VCMD_CLOSE, 0, 0, 0, 0));
  pump();
  // An identifier 40 above the one just imported stands for a bar that the book does not have.
  ASSERT_TRUE(VLCDBSETVALUE(bare, GOPROP_MENUBAR, static_cast<OBJARG>(id + 40), 0));
  ASSERT_TRUE(VIEWERSETPROP(0, GOPROP_VISIBLE, bare, TRUE, nullptr, &frame));
  EXPECT_NE(frame, 0);
  EXPECT_EQ(GetMenu(frame), 0);
  EXPECT_EQ(countLog("\" style "), 1) << "one box";
  EXPECT_GE(countLog("menu bar"), 1);
  CDBDEREFVALUE(bare);
}

}  // namespace

namespace {

TEST_F(ViewerWindowTest, AnAutoCloseViewerHoldsTheMouseAndAPressOutsideClosesIt) {
  ViewerSetup pop = palette(false);
  pop.words.push_back({GOPROP_AUTOCLOSE, 1});
  ASSERT_TRUE(start(book({pop})));
  pump();
  DWORD ref = viewerRefNamed("Palette");
  HWND frame = 0;
  ASSERT_TRUE(VIEWERSETPROP(0, GOPROP_VISIBLE, ref, TRUE, nullptr, &frame));
  pump();
  VIEWERREC* v = VIEWERFROMVALUE(ref);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->fAutoCloseArmed, 1);
  // The mouse capture is what lets the viewer hear of a press outside its own window. It must hold
  // as long as the viewer is armed, including after a click inside.
  EXPECT_EQ(GetCapture(), v->hwndClient);
  EXPECT_EQ(APPOWNERWINDOW(), frame) << "dialogs belong to the armed viewer's frame";
  // A press inside goes to its page as any other: the swatch turns green, the viewer stays.
  clickIn(v->hwndClient, 10, 10);
  EXPECT_EQ(pixelOfClient(v->hwndClient, 5, 5), kGreen);
  ASSERT_NE(VIEWERFROMVALUE(ref), nullptr);
  EXPECT_EQ(GetCapture(), v->hwndClient) << "the capture came back after the click";
  // A press outside the frame (over the main window) closes it and lets the mouse go.
  RECT w;
  GetWindowRect(frame, &w);
  // A point 20 pixels left of the frame. In client coordinates its x is negative, so it is
  // narrowed to a WORD when packed; the message still goes to the viewer's client, where a
  // captured mouse would send it.
  POINT out = mkPoint(w.left - 20, w.top);
  ScreenToClient(v->hwndClient, &out);
  PostMessage(v->hwndClient, WM_LBUTTONDOWN, MK_LBUTTON,
              MAKELONG(static_cast<WORD>(out.x), static_cast<WORD>(out.y)));
  pump();
  EXPECT_FALSE(IsWindow(frame));
  EXPECT_EQ(VIEWERFROMVALUE(ref), nullptr);
  EXPECT_EQ(GetCapture(), 0);
  // With no armed viewer left there is no special owner for dialogs, so the answer goes back from
  // the frame to 0.
  EXPECT_EQ(APPOWNERWINDOW(), 0);
  EXPECT_EQ(pixelOfClient(main()->hwndClient, 5, 5), kBlue) << "the press closed the viewer and did nothing else";
  CDBDEREFVALUE(ref);
}

}  // namespace

namespace {

TEST_F(ViewerWindowTest, PageScrollCurrentPageAndParentWindowOfAnOpenViewer) {
  VIEWERREC* v = startWithPalette();
  ASSERT_NE(v, nullptr);
  const DWORD ref = v->vViewer;
  // Scrolled one inch right, the client shows the page beyond the red square (white).
  ASSERT_TRUE(VIEWERSETPROP(0, GOPROP_PAGESCROLL, ref, MAKELONG(1440, 0), nullptr, nullptr));
  DWORD out = 0;
  ASSERT_TRUE(VIEWERGETPROP(&out, ref, GOPROP_PAGESCROLL, nullptr, nullptr, 0));
  EXPECT_EQ(out, MAKELONG(1440, 0));
  // Scrolled by 1440 units, the client's left edge shows the page from x = 1440 on, which is just
  // where the red square ends. Pixel (5, 5) is therefore bare page.
  EXPECT_EQ(pixelOfClient(v->hwndClient, 5, 5), 0xFFFFFFu);
  ASSERT_TRUE(VIEWERSETPROP(0, GOPROP_PAGESCROLL, ref, 0, nullptr, nullptr));
  EXPECT_EQ(pixelOfClient(v->hwndClient, 5, 5), kRed);
  // Its current page is page 2; showing page 1 there changes that window alone.
  ASSERT_TRUE(VIEWERGETPROP(&out, ref, GOPROP_CURRENTPAGE, nullptr, nullptr, 0));
  // Compared with CDBSAMEVALUEP and not with ==, as two references to one page need not be the
  // same number. The read hands out a reference, which is released on the next line.
  EXPECT_TRUE(CDBSAMEVALUEP(out, v->vPage, 2));
  CDBDEREFVALUE(out);
  ASSERT_TRUE(VIEWERSETPROP(0, GOPROP_CURRENTPAGE, ref, main()->vPage, nullptr, nullptr));
  pump();
  EXPECT_EQ(v->dwPageNumber, 1u);
  EXPECT_EQ(pixelOfClient(v->hwndClient, 5, 5), kBlue);
  // Changing the page of another window must not leave that window as the one that scripts act on.
  EXPECT_EQ(ql::reader::shell().lpCurViewer, main());
  // Its parent window is the main window's viewer, which owns it; the main window has none.
  ASSERT_TRUE(VIEWERGETPROP(&out, ref, GOPROP_PARENTWINDOW, nullptr, nullptr, 0));
  EXPECT_TRUE(CDBSAMEVALUEP(out, main()->vViewer, 4));
  // kEmpty is the answer for no parent and is not a reference, so it must not be released.
  if (out != ql::reader::kEmpty) CDBDEREFVALUE(out);
  ASSERT_TRUE(VIEWERGETPROP(&out, main()->vViewer, GOPROP_PARENTWINDOW, nullptr, nullptr, 0));
  EXPECT_EQ(out, ql::reader::kEmpty);
}

TEST_F(ViewerWindowTest, AModalViewerHoldsTheReaderUntilItCloses) {
  ViewerSetup child = palette();
  child.name = "Child";
  // A child viewer serves two purposes here: it is an open window that must be usable again after
  // the modal loop, and it is the one that may not become modal itself.
  child.words.push_back({GOPROP_DEFAULTTYPE, 1});
  ASSERT_TRUE(start(book({palette(false), child})));
  pump();
  DWORD ref = viewerRefNamed("Palette");
  HWND frame = 0;
  ASSERT_TRUE(VIEWERSETPROP(0, GOPROP_VISIBLE, ref, TRUE, nullptr, &frame));
  VIEWERREC* c = viewerNamed("Child");
  ASSERT_NE(c, nullptr);
  // The close waits in the queue: the modal loop runs until it comes.
  PostMessage(frame, WM_SYSCOMMAND, SC_CLOSE, 0);
  // Returns only when the viewer has closed, since the call runs the message loop itself. Without
  // the close already in the queue the test would wait here for good.
  EXPECT_TRUE(VIEWERSETPROP(0, GOPROP_MODAL, ref, 2, nullptr, nullptr));
  EXPECT_FALSE(IsWindow(frame));
  // Both windows must accept input again: a window still disabled after the modal viewer is gone
  // could not be used any more.
  EXPECT_TRUE(IsWindowEnabled(main()->hwndFrame));
  EXPECT_TRUE(IsWindowEnabled(c->hwndFrame));
  // A child viewer cannot be modal.
  EXPECT_FALSE(VIEWERSETPROP(0, GOPROP_MODAL, c->vViewer, 2, nullptr, nullptr));
  EXPECT_EQ(ql::reader::shell().ctx.err.wCode, VERR_NOMODAL);
  PLERRRESET();
  CDBDEREFVALUE(ref);
}

}  // namespace

namespace {

TEST_F(ViewerWindowTest, TheFocusOfAViewerWindowRefusesWhatTakesNoFocus) {
  VIEWERREC* v = startWithPalette();
  ASSERT_NE(v, nullptr);
  DWORD out = 0;
  ASSERT_TRUE(VIEWERGETPROP(&out, v->vViewer, GOPROP_FOCUS, nullptr, nullptr, 0));
  EXPECT_EQ(out, ql::reader::kEmpty) << "nothing has the focus yet";
  CDBSTATUS st = 0;
  // Finds the object at a position of the page, counted from 0, and makes a reference from the
  // offset that the page answers. The caller checks and releases it.
  auto objectAt = [&](DWORD position) {
    const DWORD off = CDBSENDVALUE(&st, v->vPage, GOMSG_FINDOBJECT, 0, static_cast<OBJARG>(position));
    return CDBCREATEGRAPHICREF(&st, 0, LOWORD(v->vPage), CDBFIND_BYHANDLE, 0, static_cast<OBJARG>(off));
  };
  // A rectangle takes no focus: refused with the focus code's status.
  DWORD rect = objectAt(0);
  ASSERT_NE(rect, CDBREF_NULL);
  EXPECT_FALSE(VIEWERSETPROP(0, GOPROP_FOCUS, v->vViewer, rect, nullptr, nullptr));
  EXPECT_EQ(ql::reader::shell().ctx.err.wClass, 2);
  PLERRRESET();
  CDBDEREFVALUE(rect);
  // The refused request must not have moved the focus anywhere else, so the main window still
  // answers that it has none.
  ASSERT_TRUE(VIEWERGETPROP(&out, main()->vViewer, GOPROP_FOCUS, nullptr, nullptr, 0));
  EXPECT_EQ(out, ql::reader::kEmpty);
  // A value that is no object is refused.
  EXPECT_FALSE(VIEWERSETPROP(0, GOPROP_FOCUS, v->vViewer, VALUEFROMINT(3), nullptr, nullptr));
  EXPECT_EQ(ql::reader::shell().ctx.err.wCode, 8151);
  PLERRRESET();
}

}  // namespace

namespace {

TEST_F(ViewerWindowTest, ANewViewerObjectShowsTheCurrentPageAndTheMainWindowHasTheBooksMainViewer) {
  ASSERT_TRUE(start(book({})));
  pump();
  // The main window's viewer value is the book's main viewer.
  const CDBBOOKENTRY* e = ql::store::bookEntryOf(LOWORD(main()->vBook));
  ASSERT_NE(main()->vViewer, ql::reader::kNullRef);
  // The book keeps its main viewer as a double word at BOOK_VIEWER, and the low half is the handle
  // that a reference to it carries.
  EXPECT_EQ(CDBREFGRAPHICHANDLE(main()->vViewer), LOWORD(ql::load32(e->lpBook + BOOK_VIEWER)));
  EXPECT_EQ(VIEWERFROMVALUE(main()->vViewer), main());
  // The count before the command is also the index of the viewer it adds: viewerAt counts from 0
  // and the new one goes to the end of the list.
  const WORD before = ql::render::viewerCount(e->lpBook);
  ASSERT_TRUE(VIEWERCOMMAND(nullptr, ql::reader::kEmpty, VCMD_CREATE, 0, 0, 0, 0));
  ASSERT_EQ(ql::render::viewerCount(e->lpBook), before + 1);
  CDBSTATUS st = 0;
  DWORD made = CDBCREATEVIEWERREF(&st, LOWORD(main()->vBook), CDBFIND_BYHANDLE,
                                  static_cast<OBJARG>(ql::render::viewerAt(e->lpBook, before)));
  char page[64] = {};
  CDBGETVALUE(&st, made, GOPROP_DEFAULTPAGE, reinterpret_cast<OBJARG>(page), sizeof page);
  // The new viewer is given the name of the page the main window shows, not its number, so it
  // reads "Start".
  EXPECT_STREQ(page, "Start");
  HWND frame = 0;
  ASSERT_TRUE(VIEWERSETPROP(0, GOPROP_VISIBLE, made, TRUE, nullptr, &frame));
  pump();
  // The viewer is looked up by its frame here, as the test gave it no name to search for.
  VIEWERREC* v = VIEWERFROMWINDOW(frame);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->dwPageNumber, 1u);
  RECT c;
  GetClientRect(v->hwndClient, &c);
  // No size is stored, so the client takes the full width of the page, 9600 units, with nothing
  // lost to a scroll bar.
  EXPECT_EQ(c.right, PXTTOCXT(9600)) << "sized to its page";
  EXPECT_EQ(pixelOfClient(v->hwndClient, 5, 5), kBlue);
  CDBDEREFVALUE(made);
}

}  // namespace

namespace {

TEST_F(ViewerWindowTest, ADialogFramedViewerKeepsOnlyMoveAndCloseInItsSystemMenu) {
  ViewerSetup dialog = palette();
  dialog.words.push_back({GOPROP_BORDERSTYLE, 22});  // borderstyle: dialog frame
  ViewerSetup plain = palette();
  plain.name = "Plain";
  ASSERT_TRUE(start(book({dialog, plain})));
  pump();
  // Lists one identifier for each entry of the frame's system menu, separators included. An exact
  // match with SC_MOVE and SC_CLOSE therefore also proves that no separator was left behind.
  auto ids = [](VIEWERREC* r) {
    std::vector<UINT> out;
    HMENU m = GetSystemMenu(r->hwndFrame, FALSE);
    for (int i = 0; i < GetMenuItemCount(m); ++i) out.push_back(GetMenuItemID(m, i));
    return out;
  };
  VIEWERREC* d = viewerNamed("Palette");
  VIEWERREC* p = viewerNamed("Plain");
  ASSERT_NE(d, nullptr);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(ids(d), (std::vector<UINT>{SC_MOVE, SC_CLOSE}));
  EXPECT_GT(ids(p).size(), 2u) << "a sizing frame keeps the whole menu";
  EXPECT_TRUE(static_cast<DWORD>(GetWindowLong(d->hwndFrame, GWL_EXSTYLE)) & WS_EX_DLGMODALFRAME);
}

}  // namespace

namespace {

// A list-format bar of `menus` menus of one item each.
std::vector<BYTE> wideMenuBar(int menus) {
  std::vector<std::pair<std::string, WORD>> items;
  for (int i = 0; i < menus; ++i) {
    // Each menu adds two entries: its title and its one item. The last title carries MF_END
    // besides MF_POPUP to end the bar, and each item carries MF_END as the sole entry of its menu.
    items.push_back({"&Menu" + std::to_string(i), static_cast<WORD>(MF_POPUP | (i + 1 == menus ? MF_END : 0))});
    items.push_back({"&Item" + std::to_string(i), MF_END});
  }
  // The same layout as in twoMenuBar. Six menus make 12 entries, so the texts start at 16 + 120 =
  // 136; "&Menu0" takes 7 bytes with its terminator and the next text starts at 143.
  std::vector<BYTE> out(16 + 10 * items.size(), 0);
  ql::store16(&out[8], 1);
  ql::store16(&out[14], static_cast<WORD>(items.size()));
  for (size_t i = 0; i < items.size(); ++i) {
    const WORD at = static_cast<WORD>(out.size());
    out.insert(out.end(), items[i].first.begin(), items[i].first.end());
    out.push_back(0);
    ql::store16(&out[16 + 10 * i], at);
    ql::store16(&out[16 + 10 * i + 6], items[i].second);
  }
  return out;
}

TEST_F(ViewerWindowTest, ANarrowViewerWhoseMenuBarWrapsStillGetsTheClientHeightAskedFor) {
  // 1080 units are three quarters of an inch, too narrow for six titles side by side. The bar
  // wraps, and each further line would come out of the client's height unless the frame grows to
  // make up for it.
  ViewerSetup narrow{"Narrow", {{GOPROP_DEFAULTCLIENTSIZE, MAKELONG(1080, 720)}}, {{GOPROP_DEFAULTPAGE, "Tools"}}};
  ASSERT_TRUE(start(book({narrow})));
  pump();
  const std::string file = path("wide.bin");
  {
    std::vector<BYTE> bytes = wideMenuBar(6);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  }
  CDBSTATUS st = 0;
  RESREF res{};
  const WORD id = RESMGRIMPORT(&st, &res, LOWORD(main()->vBook), RES_MENUBAR, nullptr, 1,
                               reinterpret_cast<OBJARG>(file.c_str()));
  ASSERT_NE(id, 0) << int(st);
  DWORD ref = viewerRefNamed("Narrow");
  ASSERT_TRUE(VLCDBSETVALUE(ref, GOPROP_MENUBAR, static_cast<OBJARG>(id), 0));
  HWND frame = 0;
  ASSERT_TRUE(VIEWERSETPROP(0, GOPROP_VISIBLE, ref, TRUE, nullptr, &frame));
  ASSERT_EQ(GetMenuItemCount(GetMenu(frame)), 6);
  RECT c, w;
  GetClientRect(frame, &c);
  GetWindowRect(frame, &w);
  EXPECT_EQ(c.bottom, FMPYTTOCYT(720));
  EXPECT_GT(w.bottom - w.top - c.bottom, GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU))
      << "the bar takes more than one line";
  CDBDEREFVALUE(ref);
}

}  // namespace

namespace {

TEST_F(ViewerWindowTest, ScriptsSetAndReadTheStoredSettingsOfAViewerThatIsNotOpen) {
  // The script reads its own settings back: the caption is set only if autoshow and defaultpage
  // answer what was just stored, and it then takes the border style as its text, which is why "3"
  // is expected.
  const char script[] =
      "to handle buttonClick\n"
      "  set autoshow of viewer \"Palette\" to true\n"
      "  set borderstyle of viewer \"Palette\" to 3\n"
      "  set defaultpage of viewer \"Palette\" to \"Start\"\n"
      "  if autoshow of viewer \"Palette\" and defaultpage of viewer \"Palette\" is \"Start\" then\n"
      "    set caption of viewer \"Palette\" to borderstyle of viewer \"Palette\"\n"
      "  end if\n"
      "end\n";
  ASSERT_TRUE(start(book({palette(false)}, script)));
  pump();
  clickMain(10, 10);
  EXPECT_EQ(countLog("\" style "), 0) << (readertest::g_log.empty() ? "" : readertest::g_log.front());
  EXPECT_EQ(viewerNamed("Palette"), nullptr) << "setting stored settings opens nothing";
  DWORD ref = viewerRefNamed("Palette");
  CDBSTATUS st = 0;
  // Numbers come back as the result of CDBGETVALUE, while a text such as the caption below is
  // copied into the buffer passed with its size.
  EXPECT_EQ(CDBGETVALUE(&st, ref, GOPROP_AUTOSHOW, 0, 0), 1u);
  EXPECT_EQ(CDBGETVALUE(&st, ref, GOPROP_BORDERSTYLE, 0, 0), 3u);
  char text[64] = {};
  CDBGETVALUE(&st, ref, GOPROP_CAPTION, reinterpret_cast<OBJARG>(text), sizeof text);
  EXPECT_STREQ(text, "3");
  CDBDEREFVALUE(ref);
}

}  // namespace

namespace {

TEST_F(ViewerWindowTest, TheMainWindowGoingToAnotherBookClosesTheOldBooksViewersAndOpensTheNewOnes) {
  ViewerSetup other = palette();
  other.name = "Other";
  // The second book has green on page 1 where the first has blue, so one pixel of the main window
  // tells which book it shows.
  std::string second = makeBook("second.qln", 2, {}, {{1, square(RGB(0, 255, 0))}, {2, square(RGB(255, 0, 0))}});
  ASSERT_EQ(addViewers(second, {other}, {"Start", "Tools"}), "");
  VIEWERREC* first = startWithPalette();
  ASSERT_NE(first, nullptr);
  // Kept for the check below, because the record behind first goes away when the main window
  // leaves the book.
  const HWND oldFrame = first->hwndFrame;
  DWORD target = ql::reader::kNullRef;
  ASSERT_TRUE(VLCDBCREATEBOOKREF(&target, main()->hClient, second.c_str()));
  ASSERT_TRUE(VIEWERGOTO(target, main()));
  CDBDEREFVALUE(target);
  pump();
  EXPECT_FALSE(IsWindow(oldFrame)) << "the old book's viewer closed with it";
  // viewerNamed searches the book the main window shows now, so finding "Other" also confirms that
  // the window has changed books.
  VIEWERREC* now = viewerNamed("Other");
  ASSERT_NE(now, nullptr) << "the new book's viewer showed itself";
  EXPECT_EQ(pixelOfClient(now->hwndClient, 5, 5), kRed);
  EXPECT_EQ(pixelOfClient(main()->hwndClient, 5, 5), kGreen);
  EXPECT_EQ(liveRecords(), 2);
  EXPECT_EQ(countLog("\" style "), 0);
}

}  // namespace

namespace {

TEST_F(ViewerWindowTest, AViewerShowsItsBackgroundAndComesBackToItsPage) {
  VIEWERREC* v = startWithPalette();
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(VIEWERSHOWLAYER(v, FALSE, FALSE)) << "already on its page: nothing to do";
  // FALSE as the second argument takes the viewer to its background. The field fOnPage and the
  // property onbackground are opposites: the first reads 0 while the second reads 1.
  ASSERT_TRUE(VIEWERSETONPAGE(v, FALSE));
  pump();
  EXPECT_EQ(v->fOnPage, 0);
  DWORD out = 0;
  ASSERT_TRUE(VIEWERGETPROP(&out, v->vViewer, GOPROP_ONBACKGROUND, nullptr, nullptr, 0));
  EXPECT_EQ(out, 1u);
  EXPECT_EQ(pixelOfClient(v->hwndClient, 5, 5), 0xFFFFFFu) << "the background alone: no red square";
  EXPECT_EQ(main()->fOnPage, 1) << "the main window stays on its page";
  // Acts on all the viewers at once. The palette comes back to the page it had, page 2, and not to
  // the first one.
  VIEWERALLTOPAGE(FALSE);
  pump();
  EXPECT_EQ(v->fOnPage, 1);
  EXPECT_EQ(v->dwPageNumber, 2u);
  EXPECT_EQ(pixelOfClient(v->hwndClient, 5, 5), kRed);
}

}  // namespace

namespace {

// A viewer's focus set to an object that takes it: the window's focus is on
// it and reading the property names that object; the main window's focus
// is its own.
TEST_F(ViewerWindowTest, TheFocusOfAViewerWindowGoesToAnObjectThatTakesIt) {
  const std::string file = path("focus.qln");
  std::string error;
  // Built from a description because a button is needed, and square makes only plain shapes. The
  // pages get their names here, so addViewers is called without any.
  ASSERT_TRUE(ql::bookdesc::buildBook(R"({ "size": "9600,7200", "backgrounds": [ { "name": "B", "objects": [] } ],
      "pages": [ { "name": "Start", "background": "B" }, { "name": "Tools", "background": "B", "objects": [
        { "type": "Button", "name": "Go", "caption": "OK", "bounds": "0,0,1440,720" } ] } ] })",
                                      path(""), file, &error))
      << error;
  ASSERT_EQ(addViewers(file, {palette()}), "");
  ASSERT_TRUE(start(file));
  pump();
  VIEWERREC* v = viewerNamed("Palette");
  ASSERT_NE(v, nullptr);
  CDBSTATUS st = 0;
  // Position 0 is the button, the one object on page 2. The offset found is turned into a
  // reference, which is what the focus property takes.
  const DWORD off = CDBSENDVALUE(&st, v->vPage, GOMSG_FINDOBJECT, 0, 0);
  const DWORD ref = CDBCREATEGRAPHICREF(&st, 0, LOWORD(v->vPage), CDBFIND_BYHANDLE, 0, static_cast<OBJARG>(off));
  ASSERT_NE(ref, CDBREF_NULL);
  ASSERT_TRUE(VIEWERSETPROP(0, GOPROP_FOCUS, v->vViewer, ref, nullptr, nullptr)) << ql::reader::shell().ctx.err.wCode;
  EXPECT_EQ(ql::reader::shell().ctx.err.wClass, 0);
  EXPECT_NE(ql::render::focusedObject(v->hClient), nullptr);
  DWORD out = 0;
  ASSERT_TRUE(VIEWERGETPROP(&out, v->vViewer, GOPROP_FOCUS, nullptr, nullptr, 0));
  ASSERT_NE(out, ql::reader::kEmpty);
  CDBVALUEDESC got{}, want{};
  ASSERT_TRUE(CDBQUERYVALUE(&st, out, &got));
  ASSERT_TRUE(CDBQUERYVALUE(&st, ref, &want));
  // The reference read back is another one than the reference that was set, so the two are
  // compared by the first 12 bytes of their descriptions, which identify the object.
  EXPECT_EQ(std::memcmp(got.bytes, want.bytes, 12), 0) << "the focus names the button: kind, layer, identifier";
  CDBDEREFVALUE(out);
  ASSERT_TRUE(VIEWERGETPROP(&out, main()->vViewer, GOPROP_FOCUS, nullptr, nullptr, 0));
  EXPECT_EQ(out, ql::reader::kEmpty) << "the main window's focus is apart";
  CDBDEREFVALUE(ref);
}

}  // namespace

namespace {

// A child viewer's frame losing the activation to a window that carries
// ORVAACTOVERRIDE answers 1 and is not painted inactive.
TEST_F(ViewerWindowTest, AChildFrameStaysDrawnActiveForAWindowThatAsks) {
  ViewerSetup child = palette();
  child.words.push_back({GOPROP_DEFAULTTYPE, 1});
  VIEWERREC* v = nullptr;
  ASSERT_TRUE(startShowing({child}, {{"Palette", &v}}));
  // A plain window that stands for the one gaining the activation; the frame looks at it to decide
  // how to draw itself.
  HWND popup = CreateWindow("STATIC", "", WS_POPUP | WS_VISIBLE, 500, 500, 20, 20, 0, 0, 0, nullptr);
  SetActiveWindow(popup);
  RECT wr;
  GetWindowRect(v->hwndFrame, &wr);
  // Samples the caption at half the window's width and 4 pixels below its top, between the system
  // box and the buttons.
  auto caption = [&] { return PlatformScreenPixel((wr.left + wr.right) / 2, wr.top + 4) & 0xFFFFFF; };
  SendMessage(v->hwndFrame, WM_NCACTIVATE, TRUE, 0);
  // The colour of the active caption is read off the screen and not assumed, so the test holds for
  // whatever colours the system uses.
  const DWORD active = caption();
  ASSERT_TRUE(SetProp(popup, ql::reader::kKeepActiveProp, static_cast<HANDLE>(1)));
  EXPECT_EQ(SendMessage(v->hwndFrame, WM_NCACTIVATE, FALSE, 0), 1);
  EXPECT_EQ(caption(), active) << "drawn active still";
  // With the property gone the same message must now paint the caption inactive. This shows that
  // it was the property, and not the popup itself, that kept the frame drawn active.
  RemoveProp(popup, ql::reader::kKeepActiveProp);
  SendMessage(v->hwndFrame, WM_NCACTIVATE, FALSE, 0);
  EXPECT_NE(caption(), active) << "without the property the frame is drawn inactive";
  DestroyWindow(popup);
}

}  // namespace

namespace {

// A viewer keeps user properties as every object does: a value stored and
// read back by name (0x4057, 0x4067), its size (0x4058), the names listed
// (0x4033, no longer the raw handle of the table).
TEST_F(ViewerWindowTest, AViewerKeepsUserPropertiesByName) {
  ASSERT_TRUE(start(book({palette(false)})));
  pump();
  const DWORD ref = viewerRefNamed("Palette");
  ASSERT_NE(ref, CDBREF_NULL);
  for (const char* name : {"tally", "owner"}) {
    NAMEDVALUEREQ req{};
    req.lpName = name;
    const std::string data = std::string(name) + "-data";
    req.lpData = const_cast<char*>(data.c_str());
    // The size counts the terminating zero, so the text can be read back as it is: "owner-data" is
    // 10 characters and 11 bytes.
    req.cbData = static_cast<DWORD>(data.size() + 1);
    CDBSTATUS st = 0;
    CDBSETVALUE(&st, ref, GOPROP_USERPROPVALUE, reinterpret_cast<OBJARG>(&req), 0);
    ASSERT_EQ(st, 0) << name;
  }
  char buf[32] = {};
  NAMEDVALUEREQ get{};
  get.lpName = "owner";
  get.lpData = buf;
  // On the way in this is the room in the buffer; after the call it holds the size of the stored
  // value, which the check below expects to be 11.
  get.cbData = sizeof buf;
  CDBSTATUS st = 0;
  EXPECT_EQ(CDBGETVALUE(&st, ref, GOPROP_USERPROPVALUE2, reinterpret_cast<OBJARG>(&get), 0), 1u);
  EXPECT_EQ(st, 0);
  EXPECT_STREQ(buf, "owner-data");
  EXPECT_EQ(get.cbData, 11u);
  // The status is cleared before each call, so that each check speaks of the call just before it.
  st = 0;
  CDBGETVALUE(&st, ref, GOPROP_USERPROPSIZE, reinterpret_cast<OBJARG>("tally"), 0);
  EXPECT_EQ(st, 0) << "a stored name answers its size request";
  st = 0;
  const VALUE list = static_cast<VALUE>(
      CDBGETVALUE(&st, ref, GOPROP_USERPROPERTIES, reinterpret_cast<OBJARG>(&ql::reader::shell().ctx), 0));
  EXPECT_EQ(st, 0);
  EXPECT_NE(list, VALUE_EMPTY) << "the names, as a list";
  // A bare handle would come back as an integer, so the kind tells a real list of names from it.
  EXPECT_NE(VALUEKIND(list), VK_INTEGER);
  CDBDEREFVALUE(ref);
}

// A viewer's status bar follows its reader-level word: when it opens, and
// at once when a script changes it; the author level's word is only kept.
// The main window's bar follows its book's main viewer the same way.
TEST_F(ViewerWindowTest, StatusBarsFollowTheReaderLevelWordOfTheirViewer) {
  ViewerSetup withBar = palette();
  withBar.words.push_back({GOPROP_READERSTATUSBAR, 1});
  ASSERT_TRUE(start(book({withBar})));
  pump();
  VIEWERREC* v = viewerNamed("Palette");
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(STATUSBARISSHOWN(v)) << "opened with its bar";
  EXPECT_FALSE(STATUSBARISSHOWN(main())) << "the main viewer's word is off in a new book";
  RECT withBarClient{}, withBarFrame{};
  GetClientRect(v->hwndClient, &withBarClient);
  GetClientRect(v->hwndFrame, &withBarFrame);

  auto run = [&](const char* text) { return PLEXECUTETEXT(text, 0, main()->vPage) != FALSE; };
  ASSERT_TRUE(run("set readerstatusbar of viewer \"Palette\" to false"));
  pump();
  EXPECT_FALSE(STATUSBARISSHOWN(v));
  RECT without{}, withoutFrame{};
  GetClientRect(v->hwndClient, &without);
  GetClientRect(v->hwndFrame, &withoutFrame);
  // The frame may keep its size or shrink by the bar. If it keeps it, the page window gains the
  // bar's height and the frame's change is 0; if it shrinks, the page window's change is 0 and the
  // frame's is minus that height. The difference is kStatusBarHeight in both cases.
  EXPECT_EQ((without.bottom - withBarClient.bottom) - (withoutFrame.bottom - withBarFrame.bottom),
            ql::reader::kStatusBarHeight)
      << "the bar's room goes to the page or the frame gives it back";
  ASSERT_TRUE(run("set authorstatusbar of viewer \"Palette\" to true"));
  pump();
  EXPECT_FALSE(STATUSBARISSHOWN(v)) << "the author level's word is kept, not shown";
  EXPECT_EQ(v->fStatusBarAuthor, 1);
  ASSERT_TRUE(run("set readerstatusbar of viewer \"Palette\" to true"));
  pump();
  EXPECT_TRUE(STATUSBARISSHOWN(v));
  // The viewer shows page 2 of a book of two pages, and the text follows the viewer's own page,
  // not the main window's.
  EXPECT_EQ(ql::reader::statusBarPageText(v), "2 sur 2");

  // The Status Bar command's choice is the reader level's word of the window.
  ASSERT_TRUE(MENUCOMMAND(ql::reader::kCommandStatusBar, main(), FALSE));
  pump();
  EXPECT_TRUE(STATUSBARISSHOWN(main()));
  // The command writes the same field that the stored word sets, so the menu and the scripts
  // cannot disagree about the bar.
  EXPECT_EQ(main()->fStatusBarReader, 1);
  EXPECT_EQ(countLog("messagebox"), 0);
}

// `show scrollbar` and `hide scrollbar` in a viewer: its object takes the
// new style (what is saved with it), the main window keeps its own, and a
// dialog border keeps no scroll bars whatever the style says.
TEST_F(ViewerWindowTest, TheScrollBarCommandsSetAViewersStyleAndADialogBorderKeepsNone) {
  constexpr WORD kScrollBars = 0x10, kDialogBorder = 22;
  ViewerSetup dialog = palette();
  dialog.name = "Dialog";
  dialog.words.push_back({GOPROP_BORDERSTYLE, kDialogBorder});
  VIEWERREC* pal = nullptr;
  VIEWERREC* dlg = nullptr;
  ASSERT_TRUE(startShowing({palette(), dialog}, {{"Palette", &pal}, {"Dialog", &dlg}}));
  // Taken before the first command and compared after each step, since the commands are meant for
  // the current viewer alone.
  const WORD mainStyle = main()->wStyleFlags;
  struct Step {
    const char* viewer;
    const char* command;
    bool styled, barsShown;
  };
  // Hide comes before show because both viewers start out with the scroll bar style. In the Dialog
  // rows the two results part: the style is kept as asked, but no bar appears.
  const Step steps[] = {
      {"Palette", "hide scrollbar", false, false}, {"Palette", "show scrollbar", true, true},
      {"Dialog", "hide scrollbar", false, false},  {"Dialog", "show scrollbar", true, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.viewer) + ": " + s.command);
    VIEWERREC* v = viewerNamed(s.viewer);
    ASSERT_NE(v, nullptr);
    // The command acts on the current viewer, so that is set by hand for the call and cleared
    // straight after it. The result is checked later, so that a failure cannot leave the shell
    // pointing at this viewer.
    ql::reader::shell().lpCurViewer = v;
    const BOOL ran = PLEXECUTETEXT(s.command, 0, v->vPage);
    ql::reader::shell().lpCurViewer = nullptr;
    ASSERT_TRUE(ran);
    pump();
    CDBSTATUS st = 0;
    const DWORD ref = viewerRefNamed(s.viewer);
    EXPECT_EQ((CDBGETVALUE(&st, ref, GOPROP_STYLE, 0, 0) & kScrollBars) != 0, s.styled) << "the viewer object";
    CDBDEREFVALUE(ref);
    EXPECT_EQ((v->wStyleFlags & kScrollBars) != 0, s.styled) << "the window's record";
    EXPECT_EQ(v->fScrollBars != 0, s.barsShown);
    // The bar window is checked as well as the record, so that a flag changed without a new layout
    // would be noticed.
    EXPECT_EQ(IsWindowVisible(v->hwndVScroll) != FALSE, s.barsShown);
    EXPECT_EQ(main()->wStyleFlags, mainStyle) << "the main window is not touched";
  }
  EXPECT_EQ(countLog("messagebox"), 0);
}

}  // namespace
