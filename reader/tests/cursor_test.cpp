// Pointer cursors of book windows: numbers to cursors, the program's own
// cursors, the cursor that follows what lies under the pointer, custom and
// book cursors, the busy cursor's nesting, tracking codes, and the caret.
#include "reader/tests/tracking_fixture.h"

namespace {

using tracktest::TrackingTest;

class Cursors : public TrackingTest {
 protected:
  void SetUp() override {
    TrackingTest::SetUp();
    if (HasFatalFailure()) return;
    TRACKPOST100(&win);
    play("move 300 200\n");  // the pointer over the window, on the page
  }
  static UINT systemId(HCURSOR c) { return PlatformCursorId(c); }
  static HCURSOR program(WORD id) { return LoadCursor(GetModuleHandle("QL30RUN"), MAKEINTRESOURCE(id)); }
  std::string error() {
    std::string e = ctx.err.wClass ? std::to_string(ctx.err.wClass) + "/" + std::to_string(ctx.err.wCode) : "";
    CDBRESETPLERR(&ctx);
    return e;
  }
};

TEST_F(Cursors, NumbersNameSystemAndProgramCursors) {
  ASSERT_NE(GetModuleHandle("QL30RUN"), HMODULE(0));
  const struct {
    WORD number;
    UINT system;   // the system cursor, or
    WORD program;  // the program's cursor resource
  } cases[] = {
      {2, 32512, 0}, {3, 32513, 0}, {4, 32514, 0}, {8, 32641, 0}, {12, 32645, 0},
      {13, 0, 106},  {20, 0, 101},  {28, 0, 113},  {40, 0, 130}, {41, 0, 131}, {44, 0, 136},
  };
  for (const auto& c : cases) {
    HCURSOR h = CURSORFROMNUMBER(&win, c.number);
    ASSERT_NE(h, HCURSOR(0)) << c.number << " " << error();
    if (c.system) EXPECT_EQ(systemId(h), c.system) << c.number;
    else EXPECT_EQ(h, program(c.program)) << c.number;
    EXPECT_EQ(error(), "") << c.number;
  }
  EXPECT_NE(program(137), HCURSOR(0));  // the pen's I-beam stands by
  // 0 is no cursor and no error; 1 the window's own; 45 and above name no
  // cursor without a book cursor's reference.
  EXPECT_EQ(CURSORFROMNUMBER(&win, 0), HCURSOR(0));
  EXPECT_EQ(error(), "");
  win.hCursor = LoadCursor(0, IDC_CROSS);
  EXPECT_EQ(CURSORFROMNUMBER(&win, 1), win.hCursor);
  for (WORD bad : {45, 100, 0xFFFF}) {
    EXPECT_EQ(CURSORFROMNUMBER(&win, bad), HCURSOR(0)) << bad;
    EXPECT_EQ(error(), "2/8202") << bad;
  }
  // A module without the program's cursors: they do not load.
  ql::reader::CURSORSERVICES s;
  s.hModule = GetModuleHandle("QL30CMP");
  ASSERT_NE(s.hModule, HMODULE(0));
  ql::reader::setCursorServices(s);
  EXPECT_EQ(CURSORFROMNUMBER(&win, 13), HCURSOR(0));
  EXPECT_EQ(error(), "2/4024");
}

TEST_F(Cursors, TheCursorFollowsWhatLiesUnderThePointer) {
  add("Text", RECT{20, 20, 80, 80}, OBJTYPE_FIELD).text = TRUE;
  add("Hot", RECT{120, 20, 180, 80}, OBJTYPE_HOTWORD);
  add("Plain", RECT{220, 20, 280, 80});
  add("NoText", RECT{20, 120, 80, 160}, OBJTYPE_FIELD);
  const struct {
    int x, y;
    HCURSOR expected;
  } moves[] = {
      {30, 30, LoadCursor(0, IDC_IBEAM)}, {130, 30, program(136)},          {230, 30, LoadCursor(0, IDC_ARROW)},
      {130, 40, program(136)},            {30, 130, LoadCursor(0, IDC_ARROW)}, {300, 250, LoadCursor(0, IDC_ARROW)},
  };
  for (const auto& m : moves) {
    play("move " + std::to_string(m.x) + " " + std::to_string(m.y) + "\n");
    EXPECT_EQ(GetCursor(), m.expected) << m.x << "," << m.y;
    EXPECT_EQ(win.hCursor, m.expected) << m.x << "," << m.y;
  }
  // A custom cursor for every window holds over every object until it is
  // given back (1), when the cursor of the window's level returns.
  CURSORSETALL(5);
  EXPECT_EQ(GetCursor(), LoadCursor(0, IDC_CROSS));
  play("move 30 30\n");
  EXPECT_EQ(GetCursor(), LoadCursor(0, IDC_CROSS));
  CURSORSETALL(1);
  EXPECT_EQ(GetCursor(), LoadCursor(0, IDC_ARROW));
  play("move 130 30\n");
  EXPECT_EQ(GetCursor(), program(136));
}

HCURSOR g_book = 0;
int g_bookLoads = 0;

TEST_F(Cursors, BookCursorsComeFromTheirReferenceAndGoWhenReplaced) {
  ql::reader::CURSORSERVICES s;
  s.loadBookCursor = [](const BYTE* ref) -> HCURSOR {
    ++g_bookLoads;
    if (ref[0] != 7) return 0;  // the test's one good reference
    COLORREF px[4] = {0, 0, 0, 0};
    BYTE mask[4] = {0, 0, 0, 0};
    g_book = static_cast<HCURSOR>(PlatformCreateIconFromPixels(2, 2, px, mask, TRUE, 0, 0));
    return g_book;
  };
  ql::reader::setCursorServices(s);
  const BYTE good[kBookCursorRefSize] = {7, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  CURSORSETALLRES(good);
  ASSERT_NE(g_book, HCURSOR(0));
  EXPECT_EQ(win.hCursor, g_book);
  EXPECT_GT(win.wCursorSpec, CURSOR_LASTNUMBER);
  EXPECT_EQ(GetCursor(), g_book);
  // Replaced by a number: the book cursor is destroyed, its reference freed.
  CURSORSETALL(4);
  EXPECT_EQ(GetCursor(), LoadCursor(0, IDC_WAIT));
  BOOL isCursor = FALSE;
  EXPECT_FALSE(PlatformGetIconInfo(static_cast<HICON>(g_book), nullptr, nullptr, &isCursor, nullptr));
  EXPECT_EQ(win.wCursorSpec, 4);
  // A reference whose cursor cannot load is a load error.
  const BYTE bad[kBookCursorRefSize] = {9};
  CURSORSETALLRES(bad);
  EXPECT_EQ(win.hCursor, HCURSOR(0));
  EXPECT_EQ(error(), "2/4024");
  EXPECT_EQ(g_bookLoads, 2);
}

TEST_F(Cursors, TheBusyCursorNests) {
  CURSORSETNUMBER(&win, CURSOR_IBEAM);
  EXPECT_EQ(GetCursor(), LoadCursor(0, IDC_IBEAM));
  HCURSOR wait = LoadCursor(0, IDC_WAIT);
  HCURSOR before = BUSYCURSORBEGIN(wait);
  EXPECT_EQ(GetCursor(), wait);
  unsigned shows = ql::reader::cursorShows();
  HCURSOR inner = BUSYCURSORBEGIN(wait);
  EXPECT_EQ(inner, wait);
  // The window's own changes are kept, not shown.
  CURSORSETNUMBER(&win, 5);
  EXPECT_EQ(win.hCursor, LoadCursor(0, IDC_CROSS));
  EXPECT_EQ(GetCursor(), wait);
  // Ending the inner one with the busy cursor still up shows nothing.
  BUSYCURSOREND(inner);
  EXPECT_EQ(ql::reader::busyCount(), 1);
  EXPECT_EQ(GetCursor(), wait);
  EXPECT_EQ(ql::reader::cursorShows(), shows);
  // Changing the busy cursor shows it at once.
  BUSYCURSORCHANGE(LoadCursor(0, IDC_UPARROW));
  EXPECT_EQ(GetCursor(), LoadCursor(0, IDC_UPARROW));
  // The outer end brings the window's cursor back.
  BUSYCURSOREND(before);
  EXPECT_EQ(ql::reader::busyCount(), 0);
  EXPECT_EQ(GetCursor(), LoadCursor(0, IDC_CROSS));
  EXPECT_EQ(ql::reader::busyCursor(), before);
}

WORD g_tool = 0;

TEST_F(Cursors, TrackingCodesChooseCursors) {
  ql::reader::CURSORSERVICES s;
  s.currentTool = [] { return g_tool; };
  ql::reader::setCursorServices(s);
  const struct {
    WORD code, tool;
    WORD number;
  } cases[] = {
      {0, 0, 1},     {90, 0, 3},    {91, 0, 16},   {1033, 0, 16}, {100, 0, 2},    {1024, 0, 17},
      {1025, 0, 21}, {1027, 0, 21}, {1034, 0, 21}, {1043, 0, 21}, {1049, 0, 21},  {1028, 1, 21},
      {1030, 2, 28}, {1032, 3, 27}, {1037, 5, 22}, {1041, 9, 26}, {1036, 0, 2},   {1044, 0, 2},
      {1029, 0, 2},  {1029, 10, 2}, {7777, 0, 2},
  };
  for (const auto& c : cases) {
    g_tool = c.tool;
    EXPECT_EQ(CURSORFORTRACKCODE(c.code), c.number) << c.code << " tool " << c.tool;
  }
  SetFocus(client);
  play("keydown CONTROL\n");
  EXPECT_EQ(CURSORFORTRACKCODE(1024), 18);
  play("keyup CONTROL\n");
  EXPECT_EQ(CURSORFORTRACKCODE(1024), 17);
}

TEST_F(Cursors, TheCaretStandsAtItsPagePoint) {
  // 15 twips a pixel on the display.
  CARETUPDATE(&win, 150, 300, 30, 240);
  ASSERT_TRUE(win.fCaretShown);
  POINT p;
  GetCaretPos(&p);
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 20);
  // The same page point after scrolling: the caret only moves.
  win.xScroll = 4;
  CARETUPDATE(&win, 150, 300, 30, 240);
  GetCaretPos(&p);
  EXPECT_EQ(p.x, 6);
  EXPECT_TRUE(win.fCaretShown);
  // Without a size it goes.
  CARETUPDATE(&win, 450, 300, 0, 0);
  EXPECT_FALSE(win.fCaretShown);
  // Not at the authoring level.
  ql::reader::CURSORSERVICES s;
  s.authoring = [](TRACKWINDOW*) -> BOOL { return TRUE; };
  ql::reader::setCursorServices(s);
  CARETUPDATE(&win, 450, 300, 30, 240);
  EXPECT_FALSE(win.fCaretShown);
}

}  // namespace
