// The reader started on books: the first page shown, input reaching the
// page's script, pages turned from the keyboard, script errors reported
// while the reader goes on, refused book files, the profile's page sizes,
// and repaints limited to the damaged area.
#include "reader/tests/reader_fixture.h"
#include "reader/statusbar.h"

#include <cfenv>

#include "platform/dropfiles.h"
#include "ql30utl/units.h"
#include "render/gobject.h"
#include "store/booklist.h"
#include "store/layer.h"
#include "store/pagelist.h"
#include "render/hittest.h"
#include "script/sysbooks.h"
#include "store/objtext.h"
#include "store/propids.h"
#include "values/value.h"

namespace {

using readertest::ReaderTest;

// Screen pixels are compared as 0xRRGGBB, the reverse byte order of a COLORREF: an object filled
// with RGB(255, 0, 0), which is 0x0000FF as a number, reads back as 0xFF0000. White and green have
// the same value in both orders.
constexpr DWORD kWhite = 0xFFFFFF, kGreen = 0x00FF00;

// The press and the release of an object each leave their mark: the press
// goes to page 2, the release on to the next page. Page 3: both ran, in
// that order.
const char kOrderScript[] =
    "to handle buttonDown\n  go to page 2\nend\n"
    "to handle buttonUp\n  go to next page\nend\n";
// Each complete click moves one page on, so the page number afterwards counts the clicks that
// reached the handler.
const char kClickScript[] = "to handle buttonClick\n  go to next page\nend\n";

// The division fails when the handler runs, so an error box in the log is the sign that this
// script was reached.
const char kDivideScript[] = "to handle buttonClick\n  put 1 / 0 into x\nend\n";
// The start of a log entry: caption, then text. It stops before the style, so a count of it does
// not depend on the box's flags.
const char kDivideBox[] = "messagebox \"Erreur\" \"Erreur: Divide by zero.\"";

// The client's top left corner in screen coordinates. The main viewer is dereferenced, so the
// reader must have been started before this or screenAt is called.
POINT clientOrigin() {
  POINT o{0, 0};
  ClientToScreen(ql::reader::shell().lpMainViewer->hwndClient, &o);
  return o;
}

// Takes client pixels, not page units. The mask drops the top byte, leaving 24 bits of colour to
// compare.
DWORD screenAt(int x, int y) {
  POINT o = clientOrigin();
  return PlatformScreenPixel(o.x + x, o.y + y) & 0xFFFFFF;
}

// The book's page is 9600 by 7200 twips, which at 15 twips to the pixel gives a client area of 640
// by 480. The sizes are compared through the conversion macros, so the test follows the display's
// own resolution.
TEST_F(ReaderTest, ShowsTheFirstPageAtItsSize) {
  std::string book = makeBook("two.qln", 2);
  ASSERT_TRUE(start(book));
  pump();
  VIEWERREC* m = main();
  EXPECT_EQ(m->dwPageNumber, 1u);
  EXPECT_EQ(ql::reader::shell().fUntitled, 0);
  char caption[128] = {};
  GetWindowText(m->hwndFrame, caption, sizeof caption);
  EXPECT_STREQ(caption, "Quillon - two.qln");
  RECT rc;
  GetClientRect(m->hwndClient, &rc);
  EXPECT_EQ(rc.right - rc.left, PXTTOCXT(9600));
  EXPECT_EQ(rc.bottom - rc.top, PYTTOCYT(7200));
  EXPECT_TRUE(IsWindowVisible(m->hwndFrame));
  EXPECT_EQ(screenAt(10, 10), kWhite);
  EXPECT_EQ(ql::reader::shell().hwndSplash, 0);
  // The classes of the frame and the client, and the frame's children.
  for (const char* name : {"QLNMain", "QLNClient"}) {
    WNDCLASS wc{};
    ASSERT_TRUE(GetClassInfo(ql::reader::shell().hInstApp, name, &wc)) << name;
    // Both styles together make 0x1008, the number the later test of all the window classes uses.
    EXPECT_EQ(wc.style, UINT{CS_BYTEALIGNCLIENT | CS_DBLCLKS}) << name;
    EXPECT_EQ(wc.cbWndExtra, 4) << name;
  }
  EXPECT_EQ(GetDlgCtrlID(m->hwndClient), ql::reader::kIdClient);
  EXPECT_EQ(GetDlgCtrlID(m->hwndVScroll), ql::reader::kIdVScroll);
  EXPECT_EQ(GetDlgCtrlID(m->hwndHScroll), ql::reader::kIdHScroll);
  EXPECT_FALSE(IsWindowVisible(m->hwndVScroll));  // the page is shown whole: no scrolling
}

TEST_F(ReaderTest, PageKeysTurnPages) {
  std::string book = makeBook("three.qln", 3);
  ASSERT_TRUE(start(book));
  pump();
  struct Step {
    UINT vk;
    DWORD page;
  };
  // The steps build on each other from page 1 of 3. The third goes past the last page and wraps to
  // 1, the fourth goes back from page 1 and wraps to 3, and the letter leaves the page as it is.
  const Step steps[] = {{VK_NEXT, 2}, {VK_RIGHT, 3}, {VK_NEXT, 1}, {VK_PRIOR, 3}, {VK_LEFT, 2}, {'A', 2}};
  for (const Step& s : steps) {
    key(s.vk);
    EXPECT_EQ(main()->dwPageNumber, s.page) << "key " << s.vk;
  }
  // Not while a window holds the mouse capture, nor for a disabled frame.
  SetCapture(main()->hwndClient);
  key(VK_NEXT);
  EXPECT_EQ(main()->dwPageNumber, 2u);
  ReleaseCapture();
  // The capture is given back first, so a key ignored from here on is ignored because of the
  // disabled frame alone.
  EnableWindow(main()->hwndFrame, FALSE);
  key(VK_NEXT);
  EXPECT_EQ(main()->dwPageNumber, 2u);
  EnableWindow(main()->hwndFrame, TRUE);
  // With both conditions lifted the same key works again and turns page 2 to 3. This shows that
  // the two keys before it were dropped, not kept for later.
  key(VK_NEXT);
  EXPECT_EQ(main()->dwPageNumber, 3u);
}

// Declared ahead because tests above its definition use it. The default fill stands here and is
// not repeated there, since C++ allows a default argument to be given once per scope.
readertest::ObjectSpec rectangle(const std::string& script, COLORREF fill = RGB(255, 0, 0));

// From page 1, the press goes to page 2 and the release to page 3, although the object's own page
// is no longer shown by then. The press alone, the release alone, or the two in the wrong order
// would each end on page 2.
TEST_F(ReaderTest, APressAndAReleaseGoToTheObjectInOrder) {
  std::string book = makeBook("order.qln", 6, {}, {{1, rectangle(kOrderScript)}});
  ASSERT_TRUE(start(book));
  pump();
  // The middle of the rectangle: 2160 twips are 144 pixels, between its edges at 96 and 192. The
  // same number serves for x and y.
  const int in = PXTTOCXT(2160);
  click(in, in);
  EXPECT_EQ(main()->dwPageNumber, 3u);
  EXPECT_EQ(countLog("messagebox"), 0);
  // Page 3 has no object: a click there changes nothing.
  click(in, in);
  EXPECT_EQ(main()->dwPageNumber, 3u);
}

TEST_F(ReaderTest, AClickNeedsTheReleaseOverTheObject) {
  std::string book = makeBook("click.qln", 3, {}, {{1, rectangle(kClickScript)}});
  ASSERT_TRUE(start(book));
  pump();
  // One point inside the rectangle (144 pixels) and one beside it (288 pixels), both within the
  // page.
  const int in = PXTTOCXT(2160), out = PXTTOCXT(4320);
  HWND c = main()->hwndClient;
  // Pressed on the object, released beside it: no click.
  PostMessage(c, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(in, in));
  // The move with the button held comes between press and release, as a real drag would send it.
  // The three messages are posted, so they are handled in this order when the queue is pumped.
  PostMessage(c, WM_MOUSEMOVE, MK_LBUTTON, MAKELONG(out, out));
  PostMessage(c, WM_LBUTTONUP, 0, MAKELONG(out, out));
  pump();
  EXPECT_EQ(main()->dwPageNumber, 1u);
  click(out, out);  // beside the object
  EXPECT_EQ(main()->dwPageNumber, 1u);
  // The counterpart to the two refused clicks: with press and release both on the object the
  // handler runs, which proves that the script works and that the aborted press left nothing
  // behind.
  click(in, in);
  EXPECT_EQ(main()->dwPageNumber, 2u);
}

TEST_F(ReaderTest, GoingToAnotherBookOpensItInTheWindow) {
  std::string other = makeBook("other.qln", 3);
  std::string book = makeBook("first.qln", 2);
  // The bytes of both files are kept, to show at the end that opening, showing and leaving a book
  // writes nothing to either.
  std::string before = readertest::readAll(book), otherBefore = readertest::readAll(other);
  ASSERT_TRUE(start(book));
  pump();
  ql::reader::Shell& s = ql::reader::shell();
  DWORD ref = 0;
  ASSERT_TRUE(CDBVALUENEWBOOKREF(&s.ctx, &ref, other.c_str())) << s.ctx.err.wCode;
  EXPECT_TRUE(VIEWERGOTO(ref, main()));
  // The test gives up its own reference right after the move. The page key further down still
  // works on the other book, so the viewer does not depend on this one.
  CDBDEREFVALUE(ref);
  EXPECT_EQ(countLog("messagebox"), 0);
  char caption[128] = {};
  GetWindowText(s.hwndMain, caption, sizeof caption);
  EXPECT_STREQ(caption, "Quillon - other.qln");
  EXPECT_EQ(main()->dwPageNumber, 1u);
  // Back from page 1 wraps to the last page: 3 in the other book, where the first book would give
  // 2.
  key(VK_PRIOR);  // the other book's pages now
  EXPECT_EQ(main()->dwPageNumber, 3u);
  // The files are compared after the shutdown, so that anything written while the books are closed
  // would show as well.
  APPSHUTDOWN();
  EXPECT_EQ(readertest::readAll(book), before);
  EXPECT_EQ(readertest::readAll(other), otherBefore);
}

// The script belongs to the page itself here, not to an object, so a click at any free point
// reaches it.
TEST_F(ReaderTest, AScriptErrorShowsItsBoxAndTheReaderGoesOn) {
  std::string book = makeBook("error.qln", 2, {{1, kDivideScript}});
  std::string before = readertest::readAll(book);
  ASSERT_TRUE(start(book));
  pump();
  click(40, 40);
  EXPECT_EQ(countLog(kDivideBox), 1);
  // The count of open boxes must be back at 0. If it stayed up, the next error would find a box
  // apparently on screen and be answered without being shown.
  EXPECT_EQ(ql::reader::shell().nMsgBoxDepth, 0);
  // A second click raises the same error again, so the first one neither stayed pending nor
  // stopped later handlers.
  click(40, 40);
  EXPECT_EQ(countLog(kDivideBox), 2);
  key(VK_NEXT);
  EXPECT_EQ(main()->dwPageNumber, 2u);
  APPSHUTDOWN();
  EXPECT_EQ(readertest::readAll(book), before);
}

// Two causes are covered: a file that is not there, named in full in the message, and a file that
// is there but is no book, whether filled with one repeated byte or empty. For a name without an
// extension the message shows the name with .qln added.
TEST_F(ReaderTest, BadBookFilesFailTheStartWithTheirText) {
  std::string garbage = path("garbage.qln");
  std::ofstream(garbage, std::ios::binary) << std::string(3000, '\x5A');
  std::string empty = path("empty.qln");
  // Opening the stream creates the file with no bytes in it.
  std::ofstream(empty, std::ios::binary).flush();
  struct Case {
    std::string file;
    std::string text;
  };
  const Case cases[] = {
      {path("missing.qln"), "Impossible de trouver le fichier " + path("missing.qln") + "."},
      {path("missing"), "Impossible de trouver le fichier " + path("missing") + ".qln."},
      {garbage, ql::reader::statusText(3)},
      {empty, ql::reader::statusText(3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Taken for the missing files too, where the comparison afterwards shows that the failed start
    // did not create the file.
    std::string before = readertest::readAll(c.file);
    // The log is emptied for each case, so the counts below belong to this start and not to an
    // earlier one.
    readertest::g_log.clear();
    ql::reader::resetShellForTesting();
    EXPECT_FALSE(start(c.file));
    // An empty text would turn the search below into a pair of quotes before the style, which
    // could match another box, so the case stops here instead.
    ASSERT_FALSE(c.text.empty());
    // The quotes and the word after them tie the match to the whole message, not just a part of
    // it.
    EXPECT_EQ(countLog("\"" + c.text + "\" style"), 1);
    // The specific message is the only one wanted: no general box about initialisation may follow
    // it.
    EXPECT_EQ(countLog("Initialisation"), 0);
    // A failed start leaves neither a main window nor a store instance behind, so the next case
    // begins from nothing.
    EXPECT_EQ(ql::reader::shell().hwndMain, 0);
    EXPECT_EQ(ql::reader::shell().hInstStore, 0);
    EXPECT_EQ(readertest::readAll(c.file), before);
  }
}

TEST_F(ReaderTest, TheCommandLineNamesTheBookByItsFirstWord) {
  std::string book = makeBook("my book.qln", 2);
  std::string plain = makeBook("plain.qln", 2);
  struct Case {
    std::string cmdLine;
    const char* caption;
  };
  // The quotes let a name contain a space. Without them leading blanks are skipped and the name
  // ends at the next blank, so the unquoted cases need a test directory whose path has no spaces.
  // The last case cuts the four characters of ".qln".
  const Case cases[] = {
      {"\"" + book + "\" more words", "Quillon - my book.qln"},
      {"  " + plain + " more words", "Quillon - plain.qln"},
      {plain.substr(0, plain.size() - 4), "Quillon - plain.qln"},  // the default extension is added
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cmdLine);
    // Each case is a start of its own, and the matching shutdown at the end of the loop closes the
    // book before the next one.
    ql::reader::resetShellForTesting();
    ASSERT_TRUE(start(c.cmdLine));
    char caption[128] = {};
    GetWindowText(ql::reader::shell().hwndMain, caption, sizeof caption);
    EXPECT_STREQ(caption, c.caption);
    APPSHUTDOWN();
  }
}

// The queue is read directly and not pumped, because pumping would dispatch the posted command
// before the test could see it.
TEST_F(ReaderTest, WithoutABookTheUntitledBookAsksForOpen) {
  ASSERT_TRUE(start(""));
  ql::reader::Shell& s = ql::reader::shell();
  EXPECT_EQ(s.fUntitled, 1);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, s.hwndMain, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  EXPECT_EQ(m.wParam, ql::reader::kCommandOpen);
  // The first call removed the command, so a second one found here would mean that it had been
  // posted twice.
  EXPECT_FALSE(PeekMessage(&m, s.hwndMain, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  char caption[128] = {};
  GetWindowText(s.hwndMain, caption, sizeof caption);
  EXPECT_STREQ(caption, "Quillon - (Sans titre)");
  EXPECT_EQ(s.hwndSplash, 0);
}

TEST_F(ReaderTest, ProfilePageSizesAreKeptWithinLimits) {
  struct Case {
    const char* width;
    const char* height;
    WORD w, h;
  };
  // A width counts from 1 to 20160 and a height from 144 to 20160. Outside that, the defaults 8640
  // and 5760 are used, each side on its own: "1" is kept as a width while "143" is refused as a
  // height. Digits are read up to the first other character, so "720x" gives 720, and text without
  // digits or with a minus sign gives the default.
  const Case cases[] = {
      {"0", "143", 8640, 5760},   {"1", "144", 1, 144},      {"20160", "20160", 20160, 20160},
      {"20161", "20161", 8640, 5760}, {"abc", "", 8640, 5760}, {"720x", "-5", 720, 5760},
  };
  for (const Case& c : cases) {
    writeProfile(std::string("[Quillon]\r\nstartupWidth=") + c.width + "\r\nstartupHeight=" + c.height + "\r\n");
    // The settings are put back to their defaults before each reading; otherwise a value accepted
    // in one case could pass for the default of the next.
    ql::reader::resetShellForTesting();
    EXPECT_TRUE(APPREADPROFILESETTINGS(FALSE));
    EXPECT_EQ(ql::reader::shell().settings.wDefPageWidth, c.w) << c.width;
    EXPECT_EQ(ql::reader::shell().settings.wDefPageHeight, c.h) << c.height;
  }
}

TEST_F(ReaderTest, ProfileSwitchesReadTheirFirstCharacter) {
  writeProfile("[Quillon]\r\nstartupDrawDirect=False\r\nstartup3DInterface=tRUE\r\n");
  ql::reader::resetShellForTesting();
  APPREADPROFILESETTINGS(FALSE);
  // "False" and "tRUE" differ in case from each other and from a plain word, yet each is read by
  // its F or T.
  EXPECT_FALSE(ql::reader::shell().settings.fDrawDirect);
  EXPECT_TRUE(ql::reader::shell().settings.f3DInterface);
  writeProfile("[Quillon]\r\nstartup3DInterface=no\r\n");
  ql::reader::resetShellForTesting();
  APPREADPROFILESETTINGS(FALSE);
  EXPECT_FALSE(ql::reader::shell().settings.f3DInterface);
  EXPECT_TRUE(ql::reader::shell().settings.fDrawDirect);  // absent: left as it was
  // Keys are found whatever their case, among many others.
  std::string many = "[Quillon]\r\n";
  // Forty unrelated keys come first, so the two that matter are found only if the reading goes
  // through a long section to its end.
  for (int i = 0; i < 40; ++i) many += "other" + std::to_string(i) + "=1\r\n";
  writeProfile(many + "STARTUPDRAWDIRECT=f\r\nStartupWidth=720\r\n");
  ql::reader::resetShellForTesting();
  APPREADPROFILESETTINGS(FALSE);
  EXPECT_FALSE(ql::reader::shell().settings.fDrawDirect);
  EXPECT_EQ(ql::reader::shell().settings.wDefPageWidth, 720);
  // The international settings of WIN.INI: the measure and the decimal separator.
  struct Intl {
    const char* text;
    bool metric;
    char decimal;
  };
  // iMeasure=0 means metric and 1 does not. Text without digits counts as 0 and so as metric,
  // while a missing key leaves the setting not metric. The decimal separator falls back to a
  // point.
  const Intl intl[] = {
      {"", false, '.'},
      {"[intl]\r\niMeasure=0\r\nsDecimal=,\r\n", true, ','},
      {"[intl]\r\niMeasure=1\r\n", false, '.'},
      {"[intl]\r\nIMEASURE=abc\r\n", true, '.'},
  };
  for (const Intl& c : intl) {
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the settings are read. Opening it also discards the text of the previous case.
    std::ofstream(path("config/quillon/WIN.INI"), std::ios::binary) << c.text;
    ql::reader::resetShellForTesting();
    APPREADPROFILESETTINGS(FALSE);
    EXPECT_EQ(ql::reader::shell().settings.fMetric, c.metric) << c.text;
    EXPECT_EQ(ql::reader::shell().chDecimal, c.decimal) << c.text;
  }
}

// The areas the reader reports as repainted, in order. Observers in several tests append to it, so
// a test clears it just before the part it measures.
std::vector<RECT> g_repaints;

// The colour fillArea paints with. A test changes it between repaints to tell a new repaint from
// an older one.
COLORREF g_fill = RGB(255, 255, 255);

// A drawing procedure that paints the area in one colour and, as drawing
// does, leaves the levels without damage.
BOOL fillArea(CDBSTATUS* st, IMDRAWREQUEST* r) {
  *st = 0;
  // The brush is made and deleted within the call, so repeated repaints use up no drawing objects.
  HBRUSH b = CreateSolidBrush(g_fill);
  FillRect(r->hdc, &r->rcArea, b);
  DeleteObject(b);
  for (int level = 0; level < IM_LEVELS; ++level) IMCLEARDAMAGE(r->hClient, level);
  // The whole-repaint flag is kept apart from the damage of the levels and has to be cleared on
  // its own. The client record may be absent, hence the test.
  if (IMCLIENTREC* c = ql::render::clientRec(r->hClient)) c->fWholeRepaint = 0;
  return TRUE;
}

// The normal drawing is replaced by a flat fill, so the pixels show exactly which area was
// repainted. The client is first brought to plain white with nothing damaged, and then one square
// is damaged and painted green.
TEST_F(ReaderTest, DamageRepaintsOnlyItsArea) {
  std::string book = makeBook("damage.qln", 2);
  ASSERT_TRUE(start(book));
  pump();
  ql::render::DisplayServices d = ql::render::displayServices();
  // The normal drawing procedure is kept and put back at the end, because the display services
  // outlive this test.
  IMDRAWPROC savedDraw = d.drawLevels;
  d.drawLevels = fillArea;
  ql::render::setDisplayServices(d);
  CDBHANDLE client = main()->hClient;
  CDBSTATUS st = 0;
  g_fill = RGB(255, 255, 255);
  // Without this, leftover damage would be reported along with the square and the count of one
  // repaint would fail.
  CDBSYNCSCREENS(&st, client);  // what the start left damaged
  pump();
  g_repaints.clear();
  ql::reader::setRepaintObserver([](const RECT& r) { g_repaints.push_back(r); });
  g_fill = RGB(0, 255, 0);
  // In page units. 1440 and 2880 twips are 96 and 192 pixels.
  RECT page{1440, 1440, 2880, 2880};
  IMDAMAGERECT(client, 1, &page);
  CDBSYNCSCREENS(&st, client);
  pump();
  EXPECT_EQ(st, 0);
  // One damaged rectangle makes one repaint. The count is asserted because the first element is
  // read next.
  ASSERT_EQ(g_repaints.size(), 1u);
  EXPECT_EQ(g_repaints[0].left, PXTTOCXT(1440));
  EXPECT_EQ(g_repaints[0].top, PYTTOCYT(1440));
  EXPECT_EQ(g_repaints[0].right, PXTTOCXT(2880));
  EXPECT_EQ(g_repaints[0].bottom, PYTTOCYT(2880));
  // The edges are probed from both sides: pixels 98 and 191 are green and 193 is still white, so
  // right and bottom are not part of the painted area.
  EXPECT_EQ(screenAt(PXTTOCXT(1440) + 2, PYTTOCYT(1440) + 2), kGreen);
  EXPECT_EQ(screenAt(PXTTOCXT(2880) - 1, PYTTOCYT(2880) - 1), kGreen);
  EXPECT_EQ(screenAt(PXTTOCXT(2880) + 1, PYTTOCYT(2880) + 1), kWhite);
  EXPECT_EQ(screenAt(5, 5), kWhite);
  d.drawLevels = savedDraw;
  ql::render::setDisplayServices(d);
}

TEST_F(ReaderTest, GoingToABackgroundIsRefused) {
  std::string book = makeBook("goto.qln", 3);
  ASSERT_TRUE(start(book));
  pump();
  // Moving to page 2 first lets the checks below tell a refused move from a jump to page 1.
  key(VK_NEXT);
  ql::reader::Shell& s = ql::reader::shell();
  // A background is a valid reference but not a page that can be shown. The call fails with an
  // error in the context and leaves the viewer where it was.
  EXPECT_FALSE(VIEWERGOTO(main()->vBackground, main()));
  EXPECT_EQ(s.ctx.err.wClass, 3);
  EXPECT_EQ(s.ctx.err.wCode, 8135);
  EXPECT_EQ(main()->dwPageNumber, 2u);
  // The refused move left its error pending; it is cleared so that the next move starts without
  // one.
  PLERRRESET();
  // A page of the book shown is shown without opening the book again.
  CDBSTATUS st = 0;
  DWORD first = CDBCREATEPAGEREF(&st, main()->vBook, CDBNAV_FIRST, 0);
  ASSERT_NE(first, CDBREF_NULL);
  DWORD bookBefore = main()->vBook;
  EXPECT_TRUE(VIEWERGOTO(first, main()));
  EXPECT_EQ(main()->dwPageNumber, 1u);
  // The viewer's book reference is the same value as before, which it need not be if the book had
  // been opened anew.
  EXPECT_EQ(main()->vBook, bookBefore);
  CDBDEREFVALUE(first);
}

// The quiet flag may silence messages, but the error record must be filled in the same way either
// way: same class, same code, and a text that names the object.
TEST_F(ReaderTest, AMissingPropertyNamesTheObjectEvenWhenQuiet) {
  std::string book = makeBook("prop.qln", 2);
  ASSERT_TRUE(start(book));
  pump();
  ql::reader::Shell& s = ql::reader::shell();
  // An id the page does not know, so that the lookup has to fail.
  const WORD kNoSuchProperty = 0x4FFF;
  for (BYTE quiet : {0, 1}) {
    s.fErrQuiet = quiet;
    DWORD out = 0;
    EXPECT_FALSE(VLCDBGETVALUE(&out, main()->vPage, kNoSuchProperty, 0, 0));
    EXPECT_EQ(s.ctx.err.wClass, 3) << int(quiet);
    EXPECT_EQ(s.ctx.err.wCode, 8033) << int(quiet);
    const char* p = nullptr;
    DWORD n = 0;
    // The message is given as a pointer and a length. It is copied into a string before PLERRRESET
    // clears the record it came from.
    ASSERT_TRUE(ql::value::stringView(&s.ctx, s.ctx.err.vMessage, &p, &n));
    std::string text(p, n);
    // The letter after the last accent is written as \x65 because a hex escape takes in every hex
    // digit that follows: "\xE9e" would be read as one number that is too large for a char.
    const std::string lead = "Propri\xE9t\xE9 non g\xE9r\xE9\x65 par l'objet: ";
    // rfind with position 0 can match at the start alone, so this tests for a prefix without
    // searching the rest.
    EXPECT_EQ(text.rfind(lead, 0), 0u) << text;
    EXPECT_GT(text.size(), lead.size() + 1) << "the object is named";
    PLERRRESET();
  }
  s.fErrQuiet = 0;
  DWORD count = 0;
  // With a property the book does have, the same call succeeds and leaves no error behind.
  EXPECT_TRUE(VLCDBGETVALUE(&count, main()->vBook, GOPROP_PAGECOUNT, 0, 0));
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(s.ctx.err.wClass, 0);
}

// A rectangle at (1440, 1440)-(2880, 2880) twips: client pixels 96 to 192.
readertest::ObjectSpec rectangle(const std::string& script, COLORREF fill) {
  readertest::ObjectSpec o;
  o.bounds = RECT{1440, 1440, 2880, 2880};
  o.fill = fill;
  // Outline and fill share one colour, so a probe near the edge finds the same colour as one in
  // the middle.
  o.stroke = fill;
  o.script = script;
  o.id = 0x5001;
  return o;
}

TEST_F(ReaderTest, AClickOnAnObjectRunsTheObjectsScript) {
  std::string book = makeBook("object.qln", 2, {}, {{1, rectangle(kDivideScript)}});
  ASSERT_TRUE(start(book));
  pump();
  const int in = PXTTOCXT(2160), out = PXTTOCXT(4320);
  // The red COLORREF appears with its bytes in screen order. Checking the picture first shows that
  // the object is where the clicks are aimed.
  EXPECT_EQ(screenAt(in, in), 0xFF0000u);
  EXPECT_EQ(screenAt(out, out), kWhite);
  click(out, out);  // beside the object: the page has no script
  EXPECT_EQ(countLog(kDivideBox), 0);
  click(in, in);
  EXPECT_EQ(countLog(kDivideBox), 1);
}

// The object's record is changed directly in memory, without any script. Storing the colour
// repaints nothing by itself: the damage call makes it visible.
TEST_F(ReaderTest, AChangedObjectRepaintsItsAreaOnly) {
  std::string book = makeBook("change.qln", 2, {}, {{1, rectangle("")}});
  ASSERT_TRUE(start(book));
  pump();
  const int in = PXTTOCXT(2160), out = PXTTOCXT(4320);
  ASSERT_EQ(screenAt(in, in), 0xFF0000u);
  g_repaints.clear();
  ql::reader::setRepaintObserver([](const RECT& r) { g_repaints.push_back(r); });
  // The object turns green, as a property setter changes it, and is damaged.
  CDBSTATUS st = 0;
  HITINFO info;
  // The hit test takes page units, not pixels. It returns the object's offset within its layer,
  // and 0 when nothing lies at the point.
  WORD off = CDBOBJECTATPOINT(&st, POINT{2160, 2160}, main()->hClient, &info);
  ASSERT_NE(off, 0);
  BYTE* layer = ql::store::layerOf(LOWORD(main()->vPage))->lpObject;
  // The pointer is valid while the object is locked, so both the change and the damage come before
  // OBJUNLOCK.
  auto* rec = static_cast<BYTE*>(OBJLOCKNEAR(&st, layer, off));
  ASSERT_NE(rec, nullptr);
  ql::render::GraphicObjectView::of(rec).setDword(ql::render::head::kFill, RGB(0, 255, 0));
  IMDAMAGEOBJECT(main()->hClient, -2, -1, rec);
  OBJUNLOCK(&st, rec);
  PostMessage(main()->hwndClient, WM_NULL, 0, 0);  // the damage is repainted after a message
  pump();
  EXPECT_EQ(screenAt(in, in), kGreen);
  EXPECT_EQ(screenAt(out, out), kWhite);
  ASSERT_FALSE(g_repaints.empty());
  for (const RECT& r : g_repaints) {
    // Four pixels of slack are allowed on each side, so a repaint may reach from 92 to 196 for an
    // object at 96 to 192. A repaint of the whole page would fail.
    EXPECT_GE(r.left, PXTTOCXT(1440) - 4);
    EXPECT_GE(r.top, PYTTOCYT(1440) - 4);
    EXPECT_LE(r.right, PXTTOCXT(2880) + 4);
    EXPECT_LE(r.bottom, PYTTOCYT(2880) + 4);
  }
}

// The whole path from a script: the handler sets the object's fill colour.
TEST_F(ReaderTest, AHandlerThatSetsFillcolorRepaintsTheObjectOnly) {
  // 65280 is 0x00FF00, the value of RGB(0, 255, 0).
  const char script[] = "to handle buttonClick\n  set fillcolor of self to 65280\nend\n";  // green
  std::string book = makeBook("fill.qln", 2, {}, {{1, rectangle(script)}});
  std::string before = readertest::readAll(book);
  ASSERT_TRUE(start(book));
  pump();
  const int in = PXTTOCXT(2160), out = PXTTOCXT(4320);
  g_repaints.clear();
  ql::reader::setRepaintObserver([](const RECT& r) { g_repaints.push_back(r); });
  // The test itself damages nothing here: the click runs the handler, and setting the property has
  // to mark the object's area for repainting.
  click(in, in);
  EXPECT_EQ(countLog("messagebox"), 0);
  EXPECT_EQ(screenAt(in, in), kGreen);
  EXPECT_EQ(screenAt(out, out), kWhite);
  ASSERT_FALSE(g_repaints.empty());
  for (const RECT& r : g_repaints) {
    EXPECT_GE(r.left, PXTTOCXT(1440) - 4);
    EXPECT_LE(r.right, PXTTOCXT(2880) + 4);
  }
  APPSHUTDOWN();
  EXPECT_EQ(readertest::readAll(book), before);  // changed in memory, never saved
}

// The reader is not started, so the text for a failed load is put in by hand.
TEST_F(ReaderTest, AMissingStringIsReportedByItsNumber) {
  ql::reader::Shell& s = ql::reader::shell();
  // The number of the missing string takes the place of %u. The c after the accent is written as
  // \x63 so that it does not become part of the escape before it.
  s.loadFail = "LoadString a \xE9\x63hou\xE9 pour l'ID: %u.";
  // Filled beforehand, to show that a failed load empties the buffer and does not just leave it
  // alone.
  char buf[64] = "x";
  EXPECT_FALSE(APPLOADSTRING(4999, buf, sizeof buf));
  EXPECT_STREQ(buf, "");
  // Style 0x2000 is MB_TASKMODAL with a plain OK button.
  EXPECT_EQ(countLog("messagebox \"Error\" \"LoadString a \xE9\x63hou\xE9 pour l'ID: 4999.\" style 0x2000"), 1);
  EXPECT_EQ(APPMESSAGEBOX(4999, MB_OK), 0);  // a box whose text is missing is not shown
  // The count rises from 1 to 2: the box itself was not shown, but the failed load of its text was
  // reported again.
  EXPECT_EQ(countLog("pour l'ID: 4999.\" style"), 2);
}

TEST_F(ReaderTest, ErrorBoxesWaitWhileAnErrorIsPending) {
  ql::reader::Shell& s = ql::reader::shell();
  ASSERT_TRUE(start(makeBook("errbox.qln", 2)));
  pump();
  // The pending error is set by hand, which gives the state between a failure and its report.
  CDBSETPLERR(&s.ctx, 2, 116, 0);  // an error is pending, no script runs
  // The box is held back and the call answers IDNO. That differs from the IDOK of a shown box, so
  // a caller can tell the two apart.
  EXPECT_EQ(APPERRORBOX(4040, MB_OK, TRUE), IDNO);
  EXPECT_EQ(countLog("Initialisation"), 0);
  PLERRRESET();
  EXPECT_EQ(APPERRORBOX(4040, MB_OK, TRUE), IDOK);
  EXPECT_EQ(countLog("messagebox \"Erreur\" \"Initialisation"), 1);  // the error caption
}

TEST_F(ReaderTest, ALockedScreenAppliesItsChangesAtTheNextIdleTimeInOrder) {
  ASSERT_TRUE(start(makeBook("lock.qln", 2)));
  pump();
  VIEWERREC* m = main();
  // The result is the state before the call: FALSE when this call took the lock, TRUE when it was
  // held already.
  EXPECT_FALSE(VIEWERLOCKSCREEN(m, FALSE));
  EXPECT_TRUE(VIEWERLOCKSCREEN(m, FALSE));  // already locked
  EXPECT_TRUE(VLCDBDISPLAYSTATE(m->hClient, 0x8000, 0) & 0x04);  // the display is frozen meanwhile
  // Two changes are left waiting by hand, an invalid area and a visibility change. Releasing the
  // frozen display is the third step.
  m->rcPendInvalid = RECT{0, 0, 10, 10};
  m->fPendInvalid = true;
  m->bLockFlags |= VLF_VISIBLEPENDING;
  // The flush log keeps its earlier entries, so its size is remembered and the steps added after
  // it are examined.
  size_t before = ql::reader::flushLog().size();
  // An empty message is enough: once it is handled the queue runs dry and the idle work begins.
  PostMessage(m->hwndClient, WM_NULL, 0, 0);
  pump();
  std::vector<char> steps(ql::reader::flushLog().begin() + static_cast<long>(before), ql::reader::flushLog().end());
  // The order matters: the display is released last, after the area and the visibility are up to
  // date.
  EXPECT_EQ(std::string(steps.begin(), steps.end()), "ivs");  // invalid area, visibility, then the display
  EXPECT_EQ(m->bLockFlags & VLF_LOCKED, 0);
  EXPECT_FALSE(VLCDBDISPLAYSTATE(m->hClient, 0x8000, 0) & 0x04);
  // Nothing is pending any more: the next message flushes nothing.
  before = ql::reader::flushLog().size();
  PostMessage(m->hwndClient, WM_NULL, 0, 0);
  pump();
  EXPECT_EQ(ql::reader::flushLog().size(), before);
}

TEST_F(ReaderTest, MessageBoxesDoNotNest) {
  ql::reader::Shell& s = ql::reader::shell();
  // The depth is raised by hand to stand for an open box. The second call is then refused with
  // IDNO and nothing reaches the log.
  s.nMsgBoxDepth = 1;  // a box is up
  EXPECT_EQ(APPMESSAGEBOX(4040, MB_OK), IDNO);
  EXPECT_EQ(countLog("messagebox"), 0);
  s.nMsgBoxDepth = 0;
  EXPECT_EQ(APPMESSAGEBOX(4040, MB_OK), IDOK);
  EXPECT_EQ(countLog("messagebox \"\" \"Initialisation"), 1);
  // A box that was shown leaves the depth as it found it, so the next one is not refused.
  EXPECT_EQ(s.nMsgBoxDepth, 0);
}

}  // namespace

TEST_F(ReaderTest, AScriptGoesToABookByItsHostPath) {
  std::string other = makeBook("other book.qln", 3);
  // The path goes into the script between quotes, and the file name has a space in it, so the
  // whole quoted text must be taken as the name.
  std::string script = "to handle buttonClick\n  go to book \"" + other + "\"\nend\n";
  std::string book = makeBook("first.qln", 1, {}, {{1, ObjectSpec{8, {1440, 1440, 2880, 2880}, 0, 0xFF, script}}});
  ASSERT_TRUE(start(book));
  pump();
  // Pixel 150 lies within the object, whose edges are at 96 and 192.
  click(150, 150);
  // If a box did appear, the first log entry is printed with the failure, which usually names the
  // cause.
  EXPECT_EQ(countLog("messagebox"), 0) << (readertest::g_log.empty() ? "" : readertest::g_log[0]);
  char caption[128] = {};
  GetWindowText(ql::reader::shell().hwndMain, caption, sizeof caption);
  EXPECT_STREQ(caption, "Quillon - other book.qln");
  EXPECT_EQ(main()->dwPageNumber, 1u);
}

// Four moves are made: to a page of another book, back to the first book, to a page deleted
// meanwhile, and to that deleted page once its book is the one shown. The last two differ: from
// outside, the book still opens on its first page, while from inside the move is refused.
TEST_F(ReaderTest, GoingToAPageOfAnotherBookShowsThatPage) {
  std::string other = makeBook("other.qln", 3);
  std::string book = makeBook("first.qln", 1);
  ASSERT_TRUE(start(book));
  pump();
  ql::reader::Shell& s = ql::reader::shell();
  DWORD bookRef = 0;
  ASSERT_TRUE(CDBVALUENEWBOOKREF(&s.ctx, &bookRef, other.c_str()));
  CDBSTATUS st = 0;
  // Positions count from 0, so 1 and 2 are the second and third pages.
  DWORD second = CDBCREATEPAGEREF(&st, bookRef, FINDPAGE_POSITION, 1);
  DWORD third = CDBCREATEPAGEREF(&st, bookRef, FINDPAGE_POSITION, 2);
  ASSERT_NE(second, CDBREF_NULL);
  ASSERT_NE(third, CDBREF_NULL);
  EXPECT_TRUE(BOOKGOTOVALUE(second));
  EXPECT_EQ(main()->dwPageNumber, 2u);
  EXPECT_EQ(s.bNavState, 2);
  EXPECT_EQ(countLog("messagebox"), 0);

  // A page deleted once its book was open: said at once, and the first
  // page of its book is shown instead.
  DWORD firstBook = 0;
  ASSERT_TRUE(CDBVALUENEWBOOKREF(&s.ctx, &firstBook, book.c_str()));
  DWORD firstPage = CDBCREATEPAGEREF(&st, firstBook, CDBNAV_FIRST, 0);
  ASSERT_TRUE(BOOKGOTOVALUE(firstPage));  // back in the first book
  // The other book is open elsewhere in the reader when its page goes.
  ASSERT_TRUE(CDBOPENBOOKENTRY(&st, LOWORD(bookRef))) << int(st);
  const CDBBOOKENTRY* e = ql::store::bookEntryOf(LOWORD(bookRef));
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->hObjFile, 0);
  // The deletion names the page at position 2, the one that the reference in third points to. The
  // reference itself is kept and now leads to nothing.
  CDBPAGEDELETED(e->hObjFile, 2);
  // The move still succeeds, because the other book is shown. One error box tells of the missing
  // page, and page 1 stands in for it.
  EXPECT_TRUE(BOOKGOTOVALUE(third));
  EXPECT_EQ(countLog("messagebox \"Erreur\" \"L'objet"), 1);
  EXPECT_EQ(main()->dwPageNumber, 1u);
  char caption[128] = {};
  GetWindowText(s.hwndMain, caption, sizeof caption);
  EXPECT_STREQ(caption, "Quillon - other.qln");
  // In the book shown, a deleted page is refused with the same text.
  PLERRRESET();
  EXPECT_FALSE(BOOKGOTOVALUE(third));
  // No other page is put in its place this time; the caller gets the failure and finds the code in
  // the context.
  EXPECT_EQ(s.ctx.err.wCode, 8089);
  PLERRRESET();
  // Closes the entry this test opened itself, while bookRef is still held. The references are
  // given back after that.
  CDBCLOSEBOOKENTRY(&st, LOWORD(bookRef), TRUE);
  for (DWORD r : {second, third, bookRef, firstBook, firstPage}) CDBDEREFVALUE(r);
}

TEST_F(ReaderTest, TheReadersClassesAreRegisteredWithProceduresThatCanBeInstalled) {
  ASSERT_TRUE(start(makeBook("classes.qln", 1)));
  pump();
  struct Case {
    const char* name;
    UINT style;
    int extra;
    int background;
  };
  // Style 11 is CS_VREDRAW, CS_HREDRAW and CS_DBLCLKS together (1 + 2 + 8). A background is either
  // 0 or a system colour index plus one, the form a window class uses for system colours.
  const Case cases[] = {
      {"QLNMain", 0x1008, 4, 0},        {"QLNClient", 0x1008, 4, 0},
      {"QLNStatus", 11, 28, COLOR_BTNFACE + 1}, {"QLNHeadedit", 0x1008, 4, COLOR_WINDOW + 1},
      {"QLNReserved_1", 0, 4, 0},       {"QLNChildWindow", 11, 4, 0},
      {"VorlanDDEClass", 0, 0, 0},
  };
  for (const Case& c : cases) {
    WNDCLASS wc{};
    ASSERT_TRUE(GetClassInfo(ql::reader::shell().hInstApp, c.name, &wc)) << c.name;
    EXPECT_EQ(wc.style, c.style) << c.name;
    EXPECT_EQ(wc.cbWndExtra, c.extra) << c.name;
    EXPECT_EQ(static_cast<int>(wc.hbrBackground), c.background) << c.name;
  }
  // The status bar's procedure is put in at start-up; a status window that
  // is no viewer's bar answers as DefWindowProc.
  HWND w = CreateWindow("QLNStatus", "", WS_CHILD, 0, 0, 10, 10, main()->hwndFrame, 0, 0, nullptr);
  ASSERT_NE(w, 0);
  EXPECT_EQ(SendMessage(w, WM_USER + 7, 0, 0), 0);
  // Static, because a lambda without captures can use it while a local variable would have to be
  // captured.
  static UINT seen = 0;
  WNDPROC old = ql::reader::setClassProcedure(ql::reader::ClassKind::Status, [](HWND h, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_USER + 7) {
      seen = m;
      return LRESULT{42};
    }
    return DefWindowProc(h, m, wp, lp);
  });
  EXPECT_EQ(old, STATUSBARWNDPROC);
  // The window was created before the procedure was replaced, yet it answers with the new one, so
  // a replacement reaches existing windows too.
  EXPECT_EQ(SendMessage(w, WM_USER + 7, 0, 0), 42);
  EXPECT_EQ(seen, WM_USER + 7u);
  DestroyWindow(w);
  // The former procedure is put back, since the replacement applies to the class and not just to
  // this window.
  ql::reader::setClassProcedure(ql::reader::ClassKind::Status, old);
}

TEST_F(ReaderTest, ALaterInstanceTakesTheFirstOnesSettingsAndStartsCascaded) {
  ql::reader::forgetFirstInstanceForTesting();
  // Without settings remembered from a first instance there is nothing to copy, and the call says
  // so.
  EXPECT_FALSE(APPCOPYPREVINSTANCE(1));  // no first instance yet
  ASSERT_TRUE(start(makeBook("first.qln", 1)));
  pump();
  ql::reader::Shell& s = ql::reader::shell();
  const int cyLine = s.cyLine, cxScreen = s.cxScreen, cyScreen = s.cyScreen;
  // Each later instance starts 24 pixels right and down from the one before,
  // and at (48, 0) again once past a third of the screen.
  WORD x = 48, y = 0;
  for (int i = 0; i < 14; ++i) {
    x = static_cast<WORD>(x + 24);
    y = static_cast<WORD>(y + 24);
    // The same rule, worked out here as the expected value. On a screen 768 pixels high the limit
    // is 256: the tenth step gives y = 240, and the eleventh would give 264 and so returns to (48,
    // 0), unless x has passed its own limit earlier.
    if (cxScreen / 3 < x || cyScreen / 3 < y) x = 48, y = 0;
    ASSERT_TRUE(APPCOPYPREVINSTANCE(s.hInstApp));
    EXPECT_EQ(s.xNextOrigin, x) << i;
    EXPECT_EQ(s.yNextOrigin, y) << i;
  }
  // Copying the first instance's settings leaves the line height at the value it had.
  EXPECT_EQ(s.cyLine, cyLine);
  EXPECT_EQ(s.defExt, ".qln");
  ql::reader::forgetFirstInstanceForTesting();
}

TEST_F(ReaderTest, TheSplashShowsItsPictureCentredWhenNoBookIsNamed) {
  ASSERT_TRUE(start(""));
  ql::reader::Shell& s = ql::reader::shell();
  EXPECT_EQ(s.hwndSplash, 0);  // gone once the untitled book shows
  // The position and size asked for here are deliberately not the ones expected: the window must
  // replace 200 by 150 at (100, 100) with its own 240 by 120 in the middle of the screen.
  HWND w = CreateWindow("QLNCopyright", "", WS_POPUP | WS_VISIBLE | WS_BORDER, 100, 100, 200, 150, 0, 0, s.hInstApp,
                        nullptr);
  ASSERT_NE(w, 0);
  // Paints at once, so the pixels can be read without running the message loop.
  UpdateWindow(w);
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(r.right - r.left, 240);
  EXPECT_EQ(r.bottom - r.top, 120);
  EXPECT_EQ(r.left, (s.cxScreen - 240) / 2);
  EXPECT_EQ(r.top, (s.cyScreen - 120) / 2);
  // The blue band near the top of the picture, white below it.
  POINT o{0, 0};
  // The window has a border, so its client area does not start at the window's corner and the
  // picture is measured from the client origin.
  ClientToScreen(w, &o);
  EXPECT_EQ(PlatformScreenPixel(o.x + 120, o.y + 20) & 0xFFFFFF, 0x0040A0u);
  EXPECT_EQ(PlatformScreenPixel(o.x + 120, o.y + 40) & 0xFFFFFF, 0xFFFFFFu);
  DestroyWindow(w);
}

TEST_F(ReaderTest, TheDefaultFontIsTheSystemFontInPageUnits) {
  ASSERT_TRUE(start(makeBook("font.qln", 1)));
  // LOGFONT is a packed layout: its fields are read into locals.
  const LOGFONT lf = ql::reader::shell().lfDefault;
  // The test macros take their arguments by reference, and a reference cannot be bound to a field
  // of a packed structure.
  const int height = lf.lfHeight, weight = lf.lfWeight, family = lf.lfPitchAndFamily;
  // In a LOGFONT a negative height means the height of the characters, while a positive one would
  // mean the cell with its internal leading.
  EXPECT_LT(height, 0);  // a character height
  EXPECT_EQ(weight, 400);
  // 34 is FF_SWISS (32) with VARIABLE_PITCH (2).
  EXPECT_EQ(family, 34);
  EXPECT_NE(lf.lfFaceName[0], 0);
  // Twips: the system font's character height at the display's resolution.
  HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  DeleteDC(dc);
  const int pixels = tm.tmHeight - tm.tmInternalLeading;
  const int dpi = ql::reader::shell().cyLogPixels;
  // Adding half the divisor rounds to the nearest twip. For 13 pixels at 96 to the inch: (18720 +
  // 48) / 96 = 195.
  EXPECT_EQ(-height, (pixels * 1440 + dpi / 2) / dpi);
}

TEST_F(ReaderTest, DisabledTaskWindowsComeBackSetBySetAndAtIdle) {
  ASSERT_TRUE(start(makeBook("modal.qln", 1)));
  pump();
  ql::reader::resetDisabledSetsForTesting();
  HWND frame = main()->hwndFrame;
  HWND a = CreateWindow("QLNChildWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, 0, 0, 0, nullptr);
  HWND b = CreateWindow("QLNChildWindow", "", WS_POPUP | WS_VISIBLE, 30, 0, 20, 20, 0, 0, 0, nullptr);
  // Disabled from the start, so it belongs to no set and must not be enabled along with the
  // others.
  HWND off = CreateWindow("QLNChildWindow", "", WS_POPUP | WS_VISIBLE | WS_DISABLED, 60, 0, 20, 20, 0, 0, 0, nullptr);
  ASSERT_TRUE(a && b && off);
  // b is modal: the others go; then a modal step over b takes b too.
  ASSERT_TRUE(APPDISABLETASKWINDOWS(b, FALSE));
  EXPECT_FALSE(IsWindowEnabled(frame));
  EXPECT_FALSE(IsWindowEnabled(a));
  EXPECT_TRUE(IsWindowEnabled(b));
  // With no window spared, the second set takes the one still enabled, b. The frame and a stay in
  // the first set.
  ASSERT_TRUE(APPDISABLETASKWINDOWS(0, FALSE));
  EXPECT_FALSE(IsWindowEnabled(b));
  EXPECT_EQ(ql::reader::disabledSetCount(), 2u);
  ASSERT_TRUE(APPDISABLETASKWINDOWS(0, TRUE));  // the latest set only
  EXPECT_TRUE(IsWindowEnabled(b));
  // a belongs to the first set, which is still in force.
  EXPECT_FALSE(IsWindowEnabled(a));
  // What is left comes back at idle; a window disabled before stays so.
  pump();
  EXPECT_EQ(ql::reader::disabledSetCount(), 0u);
  EXPECT_TRUE(IsWindowEnabled(frame));
  EXPECT_TRUE(IsWindowEnabled(a));
  EXPECT_FALSE(IsWindowEnabled(off));
  // With no set left there is nothing to bring back, and the call reports it.
  EXPECT_FALSE(APPDISABLETASKWINDOWS(0, TRUE));
  for (HWND w : {a, b, off}) DestroyWindow(w);
}

TEST_F(ReaderTest, TheMainWindowFollowsTheProfileAndKeepsItsLookForAWindowThatAsks) {
  ASSERT_TRUE(start(makeBook("frame.qln", 1)));
  pump();
  ql::reader::Shell& s = ql::reader::shell();
  HWND frame = s.hwndMain;
  // A changed profile is read again.
  writeProfile("[Quillon]\r\nstartupWidth=2880\r\n");
  // This message tells windows that the profile has changed. Sent directly, it is handled before
  // the next line looks at the setting.
  SendMessage(frame, WM_WININICHANGE, 0, 0);
  EXPECT_EQ(s.settings.wDefPageWidth, 2880);
  // A window with the keep-active property leaves the frame drawn active.
  HWND tool = CreateWindow("QLNChildWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, 30, 30, 0, 0, 0, nullptr);
  ASSERT_NE(tool, 0);
  SetProp(tool, "ORVAACTOVERRIDE", 1);
  SetActiveWindow(tool);
  // The frame is told to draw itself inactive while the window with the property is the active
  // one. It answers 1, lets the change go ahead, and notes that it kept its active look.
  EXPECT_EQ(SendMessage(frame, WM_NCACTIVATE, FALSE, 0), 1);
  EXPECT_EQ(s.fKeepActive, 1);
  SendMessage(frame, WM_NCACTIVATE, TRUE, 0);
  EXPECT_EQ(s.fKeepActive, 0);
  // Properties are taken off before the window is destroyed, as Windows asks of whoever set them.
  RemoveProp(tool, "ORVAACTOVERRIDE");
  DestroyWindow(tool);
  // Maximised, a top-level frame still fills the screen.
  MINMAXINFO mm{};
  // The structure's address travels as a token in the LPARAM, which can be used for several
  // messages and has to be released afterwards.
  LPARAM mmToken = PlatformLParamFromPtr(&mm);
  SendMessage(frame, WM_GETMINMAXINFO, 0, mmToken);
  MINMAXINFO sys{};
  // The default procedure's answer is taken as the measure and copied to sys, because the next
  // message writes into the same structure.
  DefWindowProc(frame, WM_GETMINMAXINFO, 0, mmToken);
  sys = mm;
  SendMessage(frame, WM_GETMINMAXINFO, 0, mmToken);
  PlatformReleaseLParam(mmToken);
  EXPECT_EQ(mm.ptMaxSize.x, sys.ptMaxSize.x);
  EXPECT_EQ(mm.ptMaxSize.y, sys.ptMaxSize.y);
  // A child frame stays within its parent's client area.
  HWND child = CreateWindow("QLNReserved_1", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, frame, 0, 0, nullptr);
  // A viewer record made for this call alone: the child has no viewer of its own, so the frame
  // procedure is called directly with this one, which borrows the main viewer's book.
  VIEWERREC inner;
  inner.hwndFrame = child;
  inner.vBook = main()->vBook;
  MINMAXINFO cm{};
  LPARAM cmToken = PlatformLParamFromPtr(&cm);
  FRAMEWNDPROC(child, WM_GETMINMAXINFO, 0, cmToken, &inner);
  PlatformReleaseLParam(cmToken);
  RECT pr;
  GetClientRect(frame, &pr);
  // One pixel more than the parent's client area in each direction.
  EXPECT_EQ(cm.ptMaxSize.x, pr.right - pr.left + 1);
  EXPECT_EQ(cm.ptMaxSize.y, pr.bottom - pr.top + 1);
  // The borrowed book reference is taken out again before the record goes, since it belongs to the
  // main viewer.
  inner.vBook = ql::reader::kNullRef;
  DestroyWindow(child);
  // Memory running short is answered.
  EXPECT_EQ(SendMessage(frame, WM_COMPACTING, 0, 0), 0);
}

TEST_F(ReaderTest, ClipboardMessagesAreTheReadersCommandsAndDropsAreFinished) {
  // The handler turns a page whatever item is chosen, so each clipboard message that arrives as a
  // menu command shows as one page forward.
  std::string script = "to handle menuItemSelected menuName, itemName\n  go to next page\nend\n";
  ASSERT_TRUE(start(makeBook("clip.qln", 3, {{1, script}, {2, script}})));
  pump();
  HWND client = main()->hwndClient;
  SendMessage(client, WM_COPY, 0, 0);
  EXPECT_EQ(main()->dwPageNumber, 2u);
  SendMessage(client, WM_PASTE, 0, 0);
  EXPECT_EQ(main()->dwPageNumber, 3u);

  // A drop: the handler gets the names and the point; the handle is freed.
  static std::vector<std::string> got;
  static POINT where{};
  got.clear();
  ql::reader::DropHandler old =
      ql::reader::setDropHandler([](VIEWERREC*, const std::vector<std::string>& files, POINT at) {
        got = files;
        where = at;
      });
  // Each name ends with a zero byte and the list with one more: the zero after the last name is
  // written out, and the literal's own terminator supplies the second.
  const char names[] = "C:\\BOOKS\\A.QLN\0C:\\B.BMP\0";
  // Eight bytes of header, then the names. sizeof counts the terminator too, so the closing zero
  // is copied along.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 8 + sizeof names);
  auto* p = static_cast<BYTE*>(GlobalLock(h));
  // The header holds the offset of the names (8), then x and y of the point as 16-bit values. Its
  // last two bytes stay zero because the block was allocated zeroed.
  ql::store16(p, 8);
  ql::store16(p + 2, 30);
  ql::store16(p + 4, 40);
  std::memcpy(p + 8, names, sizeof names);
  GlobalUnlock(h);
  // The handle goes over to the receiver with this message, so the test does not free it.
  SendMessage(client, WM_DROPFILES, h, 0);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], "C:\\BOOKS\\A.QLN");
  EXPECT_EQ(got[1], "C:\\B.BMP");
  EXPECT_EQ(where.x, 30);
  EXPECT_EQ(where.y, 40);
  // A handle that has been freed has size 0.
  EXPECT_EQ(GlobalSize(h), 0u);  // finished
  ql::reader::setDropHandler(old);
}

TEST_F(ReaderTest, FloatingPointErrorsBecomeScriptErrorsWithTheirKind) {
  ASSERT_TRUE(start(makeBook("math.qln", 1)));
  ql::reader::Shell& s = ql::reader::shell();
  // Gives an empty string when the error has no readable message, so a comparison fails instead of
  // reading a null pointer.
  auto errorMessage = [&] {
    const char* p = nullptr;
    DWORD n = 0;
    if (!ql::value::stringView(&s.ctx, s.ctx.err.vMessage, &p, &n)) return std::string();
    return std::string(p, n);
  };
  struct Case {
    int raise;
    const char* text;  // null: no error
  };
  // An overflow usually raises the inexact flag as well. That pair must be reported as an
  // overflow, while inexact alone passes without an error.
  const Case cases[] = {
      {0, nullptr},
      {FE_INEXACT, nullptr},  // precision alone is no error
      {FE_DIVBYZERO, "Erreur: Divide by zero."},
      {FE_OVERFLOW | FE_INEXACT, "Erreur: Overflow."},
      {FE_INVALID, "Erreur: Invalid."},
  };
  for (const Case& c : cases) {
    PLERRRESET();
    // The flags are cleared first, so that arithmetic done elsewhere in the process cannot add to
    // the one being raised.
    std::feclearexcept(FE_ALL_EXCEPT);
    if (c.raise) std::feraiseexcept(c.raise);
    EXPECT_EQ(MATHCHECKSTATUS(), c.text ? TRUE : FALSE) << c.raise;
    // The check clears what it has read; otherwise the same fault would be reported again by the
    // next check.
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);  // read and cleared
    if (c.text) {
      EXPECT_EQ(s.ctx.err.wClass, 4);
      EXPECT_EQ(errorMessage(), c.text);
    } else {
      EXPECT_EQ(s.ctx.err.wClass, 0);
    }
  }
  // A library's record names the function and its operands.
  PLERRRESET();
  // The leading 2 is the kind of error and gives the word Singularity in the text; the name and
  // the operands follow it.
  MATHERRREC r{2, "log", 0.0, 0.0, 0.0};
  // 1 tells the library that the error has been dealt with.
  EXPECT_EQ(MATHERRORHOOK(&r), 1);
  EXPECT_EQ(errorMessage(), "Erreur Singularity dans log(0,0)");
  PLERRRESET();
}

TEST_F(ReaderTest, TheReadersResourcesAreFoundByIdAndTheirFirstWordRead) {
  ASSERT_TRUE(start(makeBook("res.qln", 1)));
  HGLOBAL bm = APPLOADRESOURCE(MAKEINTRESOURCE(50), MAKEINTRESOURCE(2));
  ASSERT_NE(bm, 0);
  EXPECT_EQ(APPLOCKRESOURCEWORD(bm), 40);  // a bitmap's first word: its header size
  EXPECT_EQ(APPLOADRESOURCE(MAKEINTRESOURCE(4999), MAKEINTRESOURCE(2)), 0);
  // A null handle gives 0, so the result of a failed load can be passed on without a test in
  // between.
  EXPECT_EQ(APPLOCKRESOURCEWORD(0), 0);
}

TEST_F(ReaderTest, AFocusMoveGoesToTheViewerNamedOrElseTheMainClient) {
  ASSERT_TRUE(start(makeBook("focus.qln", 1)));
  pump();
  HWND client = main()->hwndClient;
  HWND other = CreateWindow("QLNChildWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, 30, 30, 0, 0, 0, nullptr);
  ASSERT_NE(other, 0);
  SetFocus(other);
  // Only the client that has the focus moves it.
  SendMessage(client, ql::reader::QLM_FOCUSMOVE, 0, 99);
  // The other window had the focus, so the request to the client was ignored.
  EXPECT_EQ(GetFocus(), other);
  SetFocus(client);
  // A slot with no viewer in it: the main client keeps the focus.
  SendMessage(client, ql::reader::QLM_FOCUSMOVE, 0, 99);
  EXPECT_EQ(GetFocus(), client);
  // Another book window's slot: its client takes the focus.
  VIEWERREC second;
  second.hwndFrame = other;
  // The client is a child of the other window, which plays the part of the second viewer's frame.
  second.hwndClient = CreateWindow("QLNReserved_1", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, other, 0, 0, nullptr);
  WORD slot = VIEWERLISTADD(&second);
  // 0 is not a valid slot, so it can stand for failure.
  ASSERT_NE(slot, 0);
  SendMessage(client, ql::reader::QLM_FOCUSMOVE, 0, slot);
  EXPECT_EQ(GetFocus(), second.hwndClient);
  // A disabled one does not: the focus goes to the main client.
  SetFocus(client);
  EnableWindow(other, FALSE);
  SendMessage(client, ql::reader::QLM_FOCUSMOVE, 0, slot);
  // The frame was disabled, not the client itself; that is enough for the viewer to be passed
  // over.
  EXPECT_EQ(GetFocus(), client);
  // The list was given the address of a local record, which must come out before the test ends.
  // Destroying the frame afterwards takes its child with it.
  VIEWERLISTREMOVE(&second);
  DestroyWindow(other);
}

TEST_F(ReaderTest, ThePreviewSwitchChangesTheClientBackgroundAndResetsTheView) {
  ASSERT_TRUE(start(makeBook("preview.qln", 2)));
  pump();
  key(VK_NEXT);
  ql::reader::Shell& s = ql::reader::shell();
  // Zoom and scroll position are moved off their starting values, so the reset done by the switch
  // can be seen.
  main()->zoom = 2;
  main()->ptScroll = POINT{5, 7};
  DragAcceptFiles(main()->hwndClient, TRUE);
  EXPECT_TRUE(BOOKSETPREVIEW(TRUE));
  EXPECT_EQ(s.fPreviewMode, 1);
  // The background belongs to the window class and not to the one window, so it is read with
  // GetClassWord.
  EXPECT_EQ(GetClassWord(main()->hwndClient, GCW_HBRBACKGROUND), static_cast<WORD>(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(main()->zoom, 1);
  EXPECT_EQ(main()->ptScroll.x, 0);
  EXPECT_EQ(main()->dwPageNumber, 2u);  // the page shown stays
  // Dropped files are refused during the preview. The earlier state has to be remembered, because
  // leaving the preview gives back what was set and does not simply switch it on.
  EXPECT_FALSE(GetWindowLong(main()->hwndClient, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  EXPECT_TRUE(BOOKSETPREVIEW(FALSE));
  EXPECT_EQ(s.fPreviewMode, 0);
  EXPECT_EQ(GetClassWord(main()->hwndClient, GCW_HBRBACKGROUND), 0);
  EXPECT_TRUE(GetWindowLong(main()->hwndClient, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);  // as before
  // A client that took no files before takes none after.
  DragAcceptFiles(main()->hwndClient, FALSE);
  BOOKSETPREVIEW(TRUE);
  BOOKSETPREVIEW(FALSE);
  EXPECT_FALSE(GetWindowLong(main()->hwndClient, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
}

TEST_F(ReaderTest, APageTurnCommandGoesToThePageAndLeavesTheNavigationState) {
  // The page's handler of EnterPage (17) says it ran through its error box.
  std::string script = "to handle enterPage\n  put 1 / 0 into x\nend\n";
  ASSERT_TRUE(start(makeBook("turn.qln", 2, {{1, script}})));
  pump();
  ql::reader::Shell& s = ql::reader::shell();
  // The start has already entered page 1 and shown its box, so the counts below are taken relative
  // to this number.
  const int before = countLog(kDivideBox);  // the page was entered at the start
  EXPECT_EQ(BOOKRUNPAGECOMMAND(13, main()), ql::reader::kEmpty);  // nothing handles it
  // The state is set to 1 even though no handler ran, and command 17 below sets it to 2.
  EXPECT_EQ(s.bNavState, 1);
  EXPECT_EQ(countLog(kDivideBox), before);
  // Enters the page shown once more: its handler runs and fails again, adding exactly one box.
  BOOKRUNPAGECOMMAND(17, main());
  pump();
  EXPECT_EQ(countLog(kDivideBox), before + 1);
  EXPECT_EQ(s.bNavState, 2);
  EXPECT_EQ(main()->dwPageNumber, 1u);
}

TEST_F(ReaderTest, AMaximisedFramePaintsWhatItsPageDoesNotCover) {
  ASSERT_TRUE(start(makeBook("max.qln", 2)));
  pump();
  HWND frame = ql::reader::shell().hwndMain;
  ShowWindow(frame, SW_MAXIMIZE);
  pump();
  // A turn to page 2 makes the reader paint again in the maximised window.
  key(VK_NEXT);
  // Beyond the page, in the client's area, the workspace colour shows.
  POINT corner{static_cast<SHORT>(main()->szPagePixels.cx + 20), static_cast<SHORT>(main()->szPagePixels.cy + 20)};
  RECT c;
  GetClientRect(main()->hwndClient, &c);
  // Without free room beside the page, the point would lie outside the client and the colour check
  // would mean nothing.
  ASSERT_LT(corner.x, c.right);  // the page is smaller than the screen
  ASSERT_LT(corner.y, c.bottom);
  const DWORD workspace = GetSysColor(COLOR_APPWORKSPACE);
  // Swaps the red and blue bytes to get from a COLORREF to the order of screen pixels: 0x112233
  // becomes 0x332211.
  const DWORD want = ((workspace & 0xFF) << 16) | (workspace & 0xFF00) | ((workspace >> 16) & 0xFF);
  EXPECT_EQ(screenAt(corner.x, corner.y), want);
  EXPECT_EQ(screenAt(20, 20), kWhite);  // the page itself
}

TEST_F(ReaderTest, AtZoomTwoTheDamagedAreaIsRepaintedMagnified) {
  readertest::ObjectSpec o;
  o.bounds = RECT{1440, 1440, 2880, 2880};
  o.fill = RGB(255, 0, 0);
  o.stroke = RGB(255, 0, 0);
  ASSERT_TRUE(start(makeBook("zoom.qln", 1, {}, {{1, o}})));
  pump();
  // Set directly in the viewer, which repaints nothing by itself; hence the damage to the whole
  // page below.
  main()->zoom = 2;
  const int left = PXTTOCXT(1440), right = PXTTOCXT(2880);
  // The whole page is damaged and repainted at twice its size.
  RECT all{0, 0, 9600, 7200};
  for (int level = 0; level < IM_LEVELS; ++level) IMDAMAGERECT(main()->hClient, level, &all);
  CDBSTATUS st = 0;
  CDBSYNCSCREENS(&st, main()->hClient);
  pump();
  // At twice the size the object reaches from 192 to 384. Pixels 196 and 380 lie inside it, 390
  // and 92 outside. At normal size, 196 and 380 would both be white.
  EXPECT_EQ(screenAt(2 * left + 4, 2 * left + 4), 0xFF0000u);
  EXPECT_EQ(screenAt(2 * right - 4, 2 * right - 4), 0xFF0000u);
  EXPECT_EQ(screenAt(2 * right + 6, 2 * right + 6), kWhite);
  EXPECT_EQ(screenAt(left - 4, left - 4), kWhite);
  main()->zoom = 1;
}

TEST_F(ReaderTest, TheProfilesSystemBooksAreLoadedAndABadOneIsSaid) {
  std::string sys = makeBook("system.qln", 1);
  std::string shown = makeBook("shown.qln", 1);
  writeProfile("[Quillon]\r\nstartupSysBooks=" + sys + "\r\n");
  ASSERT_TRUE(start(shown));
  pump();
  // Asserted before the first element is read.
  ASSERT_EQ(ql::script::systemBooks().size(), 1u);
  const CDBBOOKENTRY* e = ql::store::bookEntryOf(LOWORD(ql::script::systemBooks()[0]));
  ASSERT_NE(e, nullptr);
  EXPECT_NE(std::string(e->szPath.data()).find("system.qln"), std::string::npos) << e->szPath.data();
  APPSHUTDOWN();
  // A book that does not open: its error is said, the reader starts with none.
  readertest::g_log.clear();
  ql::reader::resetShellForTesting();
  // The list is separated by commas, with a good book before the missing one.
  writeProfile("[Quillon]\r\nstartupSysBooks=" + sys + "," + path("missing.qln") + "\r\n");
  ASSERT_TRUE(start(shown));
  pump();
  // The good book is not kept either: one failure empties the whole list, although the reader
  // still starts.
  EXPECT_TRUE(ql::script::systemBooks().empty());
  EXPECT_EQ(countLog("messagebox \"Erreur\" \""), 1);
  EXPECT_EQ(main()->dwPageNumber, 1u);
}
