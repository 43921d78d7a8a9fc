// The reader with its tracking installed: a click on a rectangle whose
// script goes to the next page turns the page, a click beside it does not,
// a script error in a press is shown and the reader goes on, and the
// tracking block follows its viewer.
#include "reader/tests/reader_fixture.h"

#include "ql30utl/units.h"
#include "reader/cursor.h"
#include "reader/libtext.h"
#include "reader/tracking_shell.h"
#include "script/evaluate.h"

namespace {

using readertest::ReaderTest;

const char kDivideBox[] = "messagebox \"Erreur\" \"Erreur: Divide by zero.\"";

// A rectangle at (1440, 1440)-(2880, 2880) twips on page 1.
readertest::ObjectSpec rectangle(const std::string& script, DWORD id, RECT r = RECT{1440, 1440, 2880, 2880}) {
  readertest::ObjectSpec o;
  o.bounds = r;
  o.fill = o.stroke = RGB(255, 0, 0);
  o.script = script;
  o.id = id;
  return o;
}

class TrackedReader : public ReaderTest {
 protected:
  void TearDown() override {
    ql::reader::uninstallTracking();
    ReaderTest::TearDown();
  }
  bool startTracked(const std::string& book) {
    if (!start(book)) return false;
    pump();
    ql::reader::installTracking();
    return true;
  }
  // A click through the client window's input, as the platform delivers it.
  static void press(UINT down, UINT up, int x, int y) {
    HWND c = main()->hwndClient;
    LPARAM at = MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y));
    PostMessage(c, WM_MOUSEMOVE, 0, at);
    PostMessage(c, down, MK_LBUTTON, at);
    PostMessage(c, up, 0, at);
    pump();
  }
};

TEST_F(TrackedReader, AClickOnTheRectangleGoesToTheNextPage) {
  std::string book = makeBook("go.qln", 3, {}, {{1, rectangle("to handle buttonClick\n  go to next page\nend\n", 0x5001)}});
  ASSERT_TRUE(startTracked(book));
  const int in = PXTTOCXT(2160), out = PXTTOCXT(4320);
  press(WM_LBUTTONDOWN, WM_LBUTTONUP, out, out);
  EXPECT_EQ(main()->dwPageNumber, 1u);  // beside the object: nothing
  press(WM_LBUTTONDOWN, WM_LBUTTONUP, in, in);
  EXPECT_EQ(main()->dwPageNumber, 2u);
  EXPECT_EQ(countLog("\" style"), 0);  // no box
  // Page 2 has no rectangle: a click there changes nothing.
  press(WM_LBUTTONDOWN, WM_LBUTTONUP, in, in);
  EXPECT_EQ(main()->dwPageNumber, 2u);
  EXPECT_EQ(GetCapture(), HWND(0));
}

TEST_F(TrackedReader, TwoPageMovesInOneHandlerEachStartWhereTheLastLeft) {
  std::string book =
      makeBook("twice.qln", 4, {}, {{1, rectangle("to handle buttonClick\n  go to next page\n  go to next page\nend\n", 0x5001)}});
  ASSERT_TRUE(startTracked(book));
  const int in = PXTTOCXT(2160);
  press(WM_LBUTTONDOWN, WM_LBUTTONUP, in, in);
  EXPECT_EQ(main()->dwPageNumber, 3u);
}

TEST_F(TrackedReader, AnErrorInAPressIsShownAndTheReaderGoesOn) {
  std::string book = makeBook(
      "error.qln", 2, {},
      {{1, rectangle("to handle buttonDown\n  put 1 / 0 into x\nend\nto handle buttonClick\n  go to next page\nend\n",
                     0x5001)}});
  ASSERT_TRUE(startTracked(book));
  const int in = PXTTOCXT(2160);
  press(WM_LBUTTONDOWN, WM_LBUTTONUP, in, in);
  EXPECT_EQ(countLog(kDivideBox), 1) << ::testing::PrintToString(readertest::g_log);
  // The box took the button-up in while it was shown: the press ended with
  // the failed handler, without its click.
  EXPECT_EQ(main()->dwPageNumber, 1u);
  ASSERT_NE(ql::reader::trackWindowOf(main()), nullptr);
  EXPECT_EQ(ql::reader::trackWindowOf(main())->state, TrackState::Idle);
  // Double clicks and keys that no script handles are no errors.
  press(WM_LBUTTONDBLCLK, WM_LBUTTONUP, PXTTOCXT(4320), PXTTOCXT(4320));
  PostMessage(main()->hwndClient, WM_KEYDOWN, 'A', 1);
  PostMessage(main()->hwndClient, WM_CHAR, 'a', 1);
  pump();
  EXPECT_EQ(countLog("\" style"), 1) << ::testing::PrintToString(readertest::g_log);  // one box shown
}

TEST_F(TrackedReader, TheWindowsCursorHoldsOverTheFramesClassCursor) {
  std::string book = makeBook("cursor.qln", 2);
  ASSERT_TRUE(startTracked(book));
  ASSERT_NE(ql::reader::trackWindowOf(main()), nullptr);
  CURSORSETALL(5);  // the cross for every window
  POINT o{0, 0};
  ClientToScreen(main()->hwndClient, &o);
  char err[64];
  std::string script = "move " + std::to_string(o.x + 50) + " " + std::to_string(o.y + 50) + "\n";
  ASSERT_TRUE(PlatformLoadInputScript(script.c_str(), err, sizeof err)) << err;
  pump();
  EXPECT_EQ(GetCursor(), LoadCursor(0, IDC_CROSS));
  CURSORSETALL(1);
}

TEST_F(TrackedReader, TheBlockFollowsTheViewer) {
  std::string book = makeBook("block.qln", 2, {}, {{1, rectangle("", 0x5001)}});
  ASSERT_TRUE(startTracked(book));
  TRACKWINDOW* w = ql::reader::trackWindowOf(main());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->hwnd, main()->hwndClient);
  EXPECT_EQ(w->wTrackMode, TRACKMODE_READER);
  const int in = PXTTOCXT(2160);
  PostMessage(main()->hwndClient, WM_MOUSEMOVE, 0, MAKELONG(in, in));
  pump();
  EXPECT_NE(w->dwPointer, CDBREF_NULL);  // the rectangle, found by the store
  EXPECT_EQ(ql::reader::trackWindowOf(nullptr), nullptr);
  // The reader shuts down with the block still holding the rectangle: the
  // tracking is taken away after (TearDown) without harm.
  APPSHUTDOWN();
  EXPECT_EQ(ql::reader::trackWindowOf(main()), nullptr);
}

// `drag` in a ButtonDown handler turns the press into a drag of the object:
// the drop target hears ObjectDropped, the object endDrag; unless silently
// it is asked with AllowDrag (its default: no) and told BeginDrag first;
// `within` keeps the pointer inside, short of the target.
TEST_F(TrackedReader, DragInAPressDragsTheObjectToItsTarget) {
  const std::string record = "  set syserror to syserror & \"%s;\"\n";
  auto note = [&](const char* what) {
    std::string line = record;
    line.replace(line.find("%s"), 2, what);
    return line;
  };
  auto dragging = [&](const std::string& how) {
    return "to handle buttonDown\n  drag self" + how + "\nend\nto handle beginDrag\n" + note("begin") +
           "end\nto handle endDrag\n" + note("end") + "end\n";
  };
  const std::string target = "to handle objectDropped\n" + note("dropped") + "end\n";
  struct Case {
    const char* how;
    int16_t y;  // the dragged object's top, twips
    bool mayDrag;  // its defaultAllowDrag
    const char* heard;
  };
  const Case cases[] = {
      {"", 1440, true, "begin;dropped;end;"},
      {" silently", 3600, false, "dropped;end;"},
      {" within \"1440,5760,2880,7200\"", 5760, true, "begin;end;"},  // its own place: the target is never reached
      {"", 7920, false, ""},  // refused: a plain press
  };
  std::multimap<int, readertest::ObjectSpec> objects;
  DWORD id = 0x5001;
  for (const Case& c : cases) {
    objects.insert({1, rectangle(dragging(c.how), id++, RECT{1440, c.y, 2880, static_cast<int16_t>(c.y + 1440)})});
  }
  objects.insert({1, rectangle(target, 0x5100, RECT{4320, 1440, 5760, 9360})});
  ASSERT_TRUE(startTracked(makeBook("drag.qln", 1, {}, objects)));
  ASSERT_TRUE(PLEXECUTETEXT("set defaultAllowDrop of rectangle id 20736 to true", 0, main()->vPage));
  id = 0x5001;
  for (const Case& c : cases) {
    const std::string set = "set defaultAllowDrag of rectangle id " + std::to_string(id++) + " to " + (c.mayDrag ? "true" : "false");
    ASSERT_TRUE(PLEXECUTETEXT(set.c_str(), 0, main()->vPage));
  }
  HWND client = main()->hwndClient;
  for (const Case& c : cases) {
    ASSERT_TRUE(PLEXECUTETEXT("set syserror to empty", 0, main()->vPage));
    const int y = PXTTOCXT(c.y + 720);
    const LPARAM from = MAKELONG(PXTTOCXT(2160), y), to = MAKELONG(PXTTOCXT(5040), y);
    PostMessage(client, WM_MOUSEMOVE, 0, from);
    PostMessage(client, WM_LBUTTONDOWN, MK_LBUTTON, from);
    PostMessage(client, WM_MOUSEMOVE, MK_LBUTTON, to);
    PostMessage(client, WM_LBUTTONUP, 0, to);
    pump();
    EXPECT_EQ(ql::reader::evaluateText("syserror", 256).value_or("(error)"), c.heard) << c.how;
    EXPECT_EQ(ql::reader::trackWindowOf(main())->state, TrackState::Idle) << c.how;
  }
  EXPECT_EQ(countLog("\" style"), 0) << ::testing::PrintToString(readertest::g_log);  // no error box
}

// A press whose handler asks to drag another object that refuses goes on
// as it was: the pressed object still hears its button-up and its click,
// the refusing one hears none of them.
TEST_F(TrackedReader, ARefusedDragLeavesThePressAsItWas) {
  auto noting = [](const char* who) {
    std::string s;
    for (const char* m : {"buttonUp", "buttonClick"})
      s += std::string("to handle ") + m + "\n  set syserror to syserror & \"" + who + " " + m + ";\"\nend\n";
    return s;
  };
  const std::string presser = "to handle buttonDown\n  drag rectangle id 20482 of this page\nend\n" + noting("A");
  std::multimap<int, readertest::ObjectSpec> objects{
      {1, rectangle(presser, 0x5001)},
      {1, rectangle(noting("B"), 0x5002, RECT{4320, 1440, 5760, 2880})}};
  ASSERT_TRUE(startTracked(makeBook("refuse.qln", 1, {}, objects)));
  ASSERT_TRUE(PLEXECUTETEXT("set defaultAllowDrag of rectangle id 20482 to false", 0, main()->vPage));
  ASSERT_TRUE(PLEXECUTETEXT("set syserror to empty", 0, main()->vPage));
  const int in = PXTTOCXT(2160);
  press(WM_LBUTTONDOWN, WM_LBUTTONUP, in, in);
  EXPECT_EQ(ql::reader::evaluateText("syserror", 256).value_or("(error)"), "A buttonUp;A buttonClick;");
  EXPECT_EQ(ql::reader::trackWindowOf(main())->state, TrackState::Idle);
  EXPECT_EQ(countLog("\" style"), 0) << ::testing::PrintToString(readertest::g_log);  // no error box
}

// A confining rectangle whose numbers do not fit page units is refused
// with the values' error, and the press goes on undragged.
TEST_F(TrackedReader, ADragWithinARectangleOutOfRangeIsRefused) {
  const char* withins[] = {"1e9,0,0,0", "40000,0,2880,2880", "0,-40000,2880,2880"};
  std::multimap<int, readertest::ObjectSpec> objects;
  DWORD id = 0x5001;
  int16_t top = 1440;
  for (const char* within : withins) {
    const std::string script = std::string("to handle buttonDown\n  drag self within \"") + within +
                               "\" silently\nend\nto handle endDrag\n  set syserror to \"dragged\"\nend\n";
    objects.insert({1, rectangle(script, id++, RECT{1440, top, 2880, static_cast<int16_t>(top + 1440)})});
    top = static_cast<int16_t>(top + 2160);
  }
  ASSERT_TRUE(startTracked(makeBook("within.qln", 1, {}, objects)));
  top = 1440;
  for (const char* within : withins) {
    ASSERT_TRUE(PLEXECUTETEXT("set syserror to empty", 0, main()->vPage));
    readertest::g_log.clear();
    const int x = PXTTOCXT(2160), y = PXTTOCXT(top + 720);
    press(WM_LBUTTONDOWN, WM_LBUTTONUP, x, y);
    top = static_cast<int16_t>(top + 2160);
    EXPECT_EQ(ql::reader::evaluateText("syserror", 256).value_or("(error)"), "") << within;
    const std::string box = "messagebox \"Erreur\" \"Liste de quatre nombres non valide: " + std::string(within) + ".\"";
    EXPECT_EQ(countLog(box), 1) << within << " " << ::testing::PrintToString(readertest::g_log);
    EXPECT_EQ(ql::reader::trackWindowOf(main())->state, TrackState::Idle) << within;
  }
}

}  // namespace
