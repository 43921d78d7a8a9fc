// The status bar: the pane layout, its texts, and a bar shown on a started
// reader's main window (page text, the client giving up the bar's height,
// the page-number entry).
#include <gtest/gtest.h>

#include <string>

#include "reader/statusbar.h"
#include "reader/tests/reader_fixture.h"

namespace {

using ql::reader::PaneInputs;
using ql::reader::layoutPanes;

int width(const RECT& r) { return r.right - r.left; }

TEST(StatusPanes, RightToLeftWithTheTextTakingTheRest) {
  PaneInputs in;
  in.width = 400;
  in.pageWidth = 60;
  in.positionWidth = 64;
  auto p = layoutPanes(in);
  EXPECT_EQ(p[ql::reader::PANE_NEXT].rc.left, 380);
  EXPECT_EQ(p[ql::reader::PANE_PAGE].rc.left, 320);
  EXPECT_EQ(p[ql::reader::PANE_PAGE].rc.right, 380);
  EXPECT_EQ(p[ql::reader::PANE_PREV].rc.left, 300);
  EXPECT_EQ(p[ql::reader::PANE_POSITION].rc.right, 296);
  EXPECT_EQ(p[ql::reader::PANE_TEXT].rc.left, 6);
  EXPECT_EQ(p[ql::reader::PANE_TEXT].rc.right, p[ql::reader::PANE_POSITION].rc.left - 12);
  EXPECT_FALSE(p[ql::reader::PANE_ENTRY].shown);

  // Without the page buttons the text pane grows by their 40 pixels.
  PaneInputs off = in;
  off.buttons = false;
  auto q = layoutPanes(off);
  EXPECT_FALSE(q[ql::reader::PANE_PREV].shown);
  EXPECT_FALSE(q[ql::reader::PANE_NEXT].shown);
  EXPECT_EQ(width(q[ql::reader::PANE_TEXT].rc), width(p[ql::reader::PANE_TEXT].rc) + 40);

  // Entry: the page, position and buttons go; label, field and OK/Cancel come.
  PaneInputs entry = in;
  entry.entry = true;
  entry.labelWidth = 80;
  auto e = layoutPanes(entry);
  for (int hidden : {ql::reader::PANE_PAGE, ql::reader::PANE_POSITION, ql::reader::PANE_PREV, ql::reader::PANE_NEXT})
    EXPECT_FALSE(e[hidden].shown) << hidden;
  EXPECT_TRUE(e[ql::reader::PANE_LABEL].shown);
  EXPECT_GT(e[ql::reader::PANE_ENTRY].rc.left, e[ql::reader::PANE_LABEL].rc.right);
  EXPECT_GT(e[ql::reader::PANE_ENTRYBUTTONS].rc.left, e[ql::reader::PANE_ENTRY].rc.right);

  // A bar too narrow for its panes keeps a text pane that is not inverted.
  PaneInputs narrow = in;
  narrow.width = 100;
  auto n = layoutPanes(narrow);
  EXPECT_GE(n[ql::reader::PANE_TEXT].rc.right, n[ql::reader::PANE_TEXT].rc.left);
}

TEST(StatusTexts, PageAndPosition) {
  EXPECT_EQ(ql::reader::pageText(3, 12, false), "3 sur 12");
  EXPECT_EQ(ql::reader::pageText(3, 12, true), "Arri\xE8re-plan");
  EXPECT_EQ(ql::reader::positionText(12, 40, true), "12;40");
  EXPECT_EQ(ql::reader::positionText(-3, 40, false), "-3,40");
}

class StatusBarTest : public readertest::ReaderTest {};

TEST_F(StatusBarTest, ShownOnTheMainWindowWithItsTexts) {
  ASSERT_TRUE(start(makeBook("three.qln", 3)));
  pump();
  VIEWERREC* v = main();
  RECT before;
  GetClientRect(v->hwndClient, &before);
  ASSERT_TRUE(STATUSBARSHOW(v, TRUE, FALSE));
  pump();
  ASSERT_TRUE(STATUSBARISSHOWN(v));
  EXPECT_EQ(ql::reader::statusBarPageText(v), "1 sur 3");
  RECT after;
  GetClientRect(v->hwndClient, &after);
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top - ql::reader::kStatusBarHeight);

  // Text 1 stands over text 0; texts keep 127 characters; null clears.
  STATUSBARSETTEXT(v, "zero", 0);
  EXPECT_EQ(ql::reader::statusBarText(v), "zero");
  STATUSBARSETTEXT(v, std::string(200, 'x').c_str(), 1);
  EXPECT_EQ(ql::reader::statusBarText(v), std::string(127, 'x'));
  STATUSBARSETTEXT(v, nullptr, 1);
  EXPECT_EQ(ql::reader::statusBarText(v), "zero");
  STATUSBARSETTEMPTEXT(v, "help");
  EXPECT_EQ(ql::reader::statusBarTempText(v), "help");
  STATUSBARSETTEMPTEXT(v, nullptr);
  EXPECT_EQ(ql::reader::statusBarTempText(v), "");

  // The pointer's place over the page.
  SendMessage(v->hwndClient, WM_MOUSEMOVE, 0, MAKELONG(12, 40));
  EXPECT_EQ(ql::reader::statusBarPosition(v), "12,40");

  // The page text follows a page change, and the frame then takes the page
  // and the bar: the client shows the whole page again.
  key(VK_NEXT);
  EXPECT_EQ(ql::reader::statusBarPageText(v), "2 sur 3");
  GetClientRect(v->hwndClient, &after);
  EXPECT_EQ(after.bottom, before.bottom);

  // Option 30 off hides the page pane; unknown options are refused.
  EXPECT_TRUE(STATUSBARSETOPTION(v, ql::reader::OPT_PAGE, 0));
  EXPECT_EQ(STATUSBARGETOPTION(v, ql::reader::OPT_PAGE), 0);
  EXPECT_EQ(width(ql::reader::statusBarPane(v, ql::reader::PANE_PAGE)), 0);
  EXPECT_FALSE(STATUSBARSETOPTION(v, 33, 1));
  EXPECT_EQ(STATUSBARGETOPTION(v, 33), 0);

  // While window work is held the bar waits for its frame's message.
  ql::reader::shell().fDeferredUpdate = 1;
  STATUSBARSHOW(v, FALSE, FALSE);
  EXPECT_TRUE(STATUSBARISSHOWN(v));
  ql::reader::shell().fDeferredUpdate = 0;
  pump();
  EXPECT_FALSE(STATUSBARISSHOWN(v));
  GetClientRect(v->hwndClient, &after);
  EXPECT_EQ(after.bottom, before.bottom + ql::reader::kStatusBarHeight);  // the bar's room goes to the client
}

TEST_F(StatusBarTest, PageNumberEntryTakesDigitsOnly) {
  ASSERT_TRUE(start(makeBook("three.qln", 3)));
  pump();
  VIEWERREC* v = main();
  ASSERT_TRUE(STATUSBARSHOW(v, TRUE, FALSE));
  pump();
  RECT page = ql::reader::statusBarPane(v, ql::reader::PANE_PAGE);
  auto clickPage = [&] {
    LPARAM at = MAKELONG(static_cast<WORD>((page.left + page.right) / 2), 10);
    SendMessage(v->hwndStatus, WM_LBUTTONDOWN, MK_LBUTTON, at);
    pump();
  };
  auto type = [&](const char* text) {
    HWND focus = GetFocus();
    for (const char* c = text; *c; ++c) SendMessage(focus, WM_CHAR, static_cast<BYTE>(*c), 1);
    pump();
  };
  clickPage();
  ASSERT_EQ(ql::reader::statusBarEntryMode(v), ql::reader::ENTRY_ACTIVE);
  EXPECT_TRUE(STATUSBARISENTRYACTIVE(GetFocus()));
  type("a3b\r");  // letters are swallowed
  EXPECT_EQ(ql::reader::statusBarEntryMode(v), ql::reader::ENTRY_PAGE);
  EXPECT_EQ(v->dwPageNumber, 3u);

  // A page that does not exist beeps and leaves the entry all the same.
  DWORD beeps = PlatformBeepCount();
  clickPage();
  type("9\r");
  EXPECT_EQ(ql::reader::statusBarEntryMode(v), ql::reader::ENTRY_PAGE);
  EXPECT_EQ(v->dwPageNumber, 3u);
  EXPECT_GT(PlatformBeepCount(), beeps);

  // Escape abandons it.
  clickPage();
  type("1\x1B");
  EXPECT_EQ(ql::reader::statusBarEntryMode(v), ql::reader::ENTRY_PAGE);
  EXPECT_EQ(v->dwPageNumber, 3u);
}

}  // namespace
