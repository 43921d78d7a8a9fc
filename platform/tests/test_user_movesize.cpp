// Moving and sizing windows by the caption, the sizing frame and the keyboard.
#include <string>

#include "user_test_util.h"

using namespace uut;

namespace {

class MoveSize : public UserTest {
 protected:
  // A 200 x 150 window at (100, 100) with a sizing frame and a caption.
  HWND makeFramed(Handler h = nullptr) {
    HWND w = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 200, 150, 0, 0, std::move(h));
    drain();
    return w;
  }
  // Loads the script and runs the message loop until no input can come. The
  // pause first keeps a press from making a double click with the one before.
  void run(const std::string& script) {
    char err[128] = "";
    ASSERT_TRUE(PlatformLoadInputScript(("wait 1000\n" + script).c_str(), err, sizeof err)) << err;
    MSG m;
    while (GetMessage(&m, 0, 0, 0)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
  static RECT rectOf(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    return r;
  }
  static void expectRect(HWND w, int l, int t, int r, int b) {
    RECT rc = rectOf(w);
    EXPECT_EQ(rc.left, l);
    EXPECT_EQ(rc.top, t);
    EXPECT_EQ(rc.right, r);
    EXPECT_EQ(rc.bottom, b);
  }
};

TEST_F(MoveSize, MouseOnTheCaptionOrFrameMovesOrSizesOnRelease) {
  struct Case {
    const char* what;
    int x, y, dx, dy;          // press point and how far the pointer goes
    int l, t, r, b;            // the window after the release
  };
  const Case cases[] = {
      {"caption", 200, 112, 60, 50, 160, 150, 360, 300},
      {"bottom-right corner", 299, 249, 40, 30, 100, 100, 340, 280},
      {"left edge", 101, 175, -30, 40, 70, 100, 300, 250},
      {"top edge", 200, 101, 25, -20, 100, 80, 300, 250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND w = makeFramed();
    const int mx = c.x + c.dx / 2, my = c.y + c.dy / 2;
    run("move " + std::to_string(c.x) + " " + std::to_string(c.y) + "\ndown\nmove " + std::to_string(mx) + " " +
        std::to_string(my) + "\nmove " + std::to_string(c.x + c.dx) + " " + std::to_string(c.y + c.dy) + "\nup\n");
    expectRect(w, c.l, c.t, c.r, c.b);
    DestroyWindow(w);
    drain();
  }
}

TEST_F(MoveSize, SizingKeepsToTheTrackingLimits) {
  // The program's smallest size wins over the system's; the far edge stays.
  HWND w = makeFramed([](HWND, UINT m, WPARAM, LPARAM lp, LRESULT*) {
    if (m == WM_GETMINMAXINFO) {
      auto* mm = static_cast<MINMAXINFO*>(PlatformPtrFromLParam(lp));
      mm->ptMinTrackSize = {150, 120};
      mm->ptMaxTrackSize = {260, 400};
    }
    return false;
  });
  run("move 299 200\ndown\nmove 100 200\nup\n");   // right edge far to the left
  expectRect(w, 100, 100, 250, 250);
  run("move 249 249\ndown\nmove 500 100\nup\n");   // corner far right and up
  expectRect(w, 100, 100, 360, 220);
}

TEST_F(MoveSize, EscapeOrAnEndedScriptLeavesTheWindowAndTheScreenAsTheyWere) {
  HWND w = makeFramed();
  const DWORD before = PlatformScreenPixel(260, 152);  // where the moved frame would be drawn
  run("move 200 112\ndown\nmove 260 152\nkey ESCAPE\nup\n");
  expectRect(w, 100, 100, 300, 250);
  drain();
  EXPECT_EQ(PlatformScreenPixel(260, 152), before);
  run("move 200 112\ndown\nmove 240 152\n");   // the script ends with the button down
  expectRect(w, 100, 100, 300, 250);
  drain();
  EXPECT_EQ(PlatformScreenPixel(260, 152), before);
}

TEST_F(MoveSize, TheKeyboardMovesAndSizesInSteps) {
  HWND w = makeFramed();
  char err[128] = "";
  ASSERT_TRUE(PlatformLoadInputScript("key RIGHT\nkey RIGHT\nkey DOWN\nkey RETURN\n", err, sizeof err)) << err;
  SendMessage(w, WM_SYSCOMMAND, SC_MOVE, 0);
  expectRect(w, 116, 108, 316, 258);
  // The first arrow picks the edge, the next ones move it.
  ASSERT_TRUE(PlatformLoadInputScript("key LEFT\nkey LEFT\nkey LEFT\nkey RETURN\n", err, sizeof err)) << err;
  SendMessage(w, WM_SYSCOMMAND, SC_SIZE, 0);
  expectRect(w, 100, 108, 316, 258);
}

TEST_F(MoveSize, MaximisedAndFixedFramesRefuseWhatTheyCannotDo) {
  HWND fixed = make(WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 100, 100, 200, 150);
  drain();
  char err[128] = "";
  ASSERT_TRUE(PlatformLoadInputScript("key LEFT\nkey LEFT\nkey RETURN\n", err, sizeof err)) << err;
  SendMessage(fixed, WM_SYSCOMMAND, SC_SIZE, 0);   // no sizing frame: nothing happens
  drain();
  expectRect(fixed, 100, 100, 300, 250);
  HWND big = makeFramed();
  ShowWindow(big, SW_SHOWMAXIMIZED);
  drain();
  RECT r = rectOf(big);
  ASSERT_TRUE(PlatformLoadInputScript("key RIGHT\nkey RETURN\n", err, sizeof err)) << err;
  SendMessage(big, WM_SYSCOMMAND, SC_MOVE, 0);
  drain();
  RECT after = rectOf(big);
  EXPECT_TRUE(EqualRect(&r, &after));
}

}  // namespace
