// The wheel through the headless script: WM_MOUSEWHEEL goes to the window
// under the pointer with the turn in WHEEL_DELTA steps and the pointer in
// screen coordinates; a child that does not take it passes it to its parent.
#include "user_test_util.h"

using namespace uut;

namespace {

class Wheel : public UserTest {};

TEST_F(Wheel, TheWindowUnderThePointerGetsTheTurnAndAChildPassesItOn) {
  HWND taker = make(WS_POPUP | WS_VISIBLE, 300, 100, 100, 100, 0, 0, [](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m != WM_MOUSEWHEEL) return false;
    *r = 0;
    return true;
  });
  HWND frame = make(WS_POPUP | WS_VISIBLE, 100, 100, 150, 150);
  HWND child = make(WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, frame);
  drain();
  log().clear();
  run("move 320 130\nwheel 2\nwait 10\nmove 120 120\nwheel -1\n");
  auto taken = recsOf(taker, WM_MOUSEWHEEL);
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(static_cast<int16_t>(taken[0].wParam), 2 * WHEEL_DELTA);
  EXPECT_EQ(LOWORD(taken[0].lParam), 320) << "screen coordinates";
  EXPECT_EQ(HIWORD(taken[0].lParam), 130);
  auto toChild = recsOf(child, WM_MOUSEWHEEL), toFrame = recsOf(frame, WM_MOUSEWHEEL);
  ASSERT_EQ(toChild.size(), 1u);
  ASSERT_EQ(toFrame.size(), 1u) << "the child's default passes it to its parent";
  EXPECT_EQ(static_cast<int16_t>(toFrame[0].wParam), -WHEEL_DELTA);
  EXPECT_TRUE(recsOf(taker, WM_MOUSEWHEEL).size() == 1u);
  char err[128] = "";
  EXPECT_FALSE(PlatformLoadInputScript("wheel 0\n", err, sizeof err));
  EXPECT_STREQ(err, "line 1: wheel takes a nonzero number of notches (-100 to 100)");
}

}  // namespace
