// Contexts that let a child draw around itself on its parent's surface, and
// the dialog procedure of a dialog.
#include "dlg_test_util.h"

namespace {

using uut::UserTest;

COLORREF screenAt(int x, int y) {
  DWORD p = PlatformScreenPixel(x, y);
  return RGB(static_cast<BYTE>(p >> 16), static_cast<BYTE>(p >> 8), static_cast<BYTE>(p));
}

class ParentDC : public UserTest {};

TEST_F(ParentDC, DrawsAroundTheChildClippedToTheParentAndTheArea) {
  HWND parent = make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 150);
  HWND child = make(WS_CHILD | WS_VISIBLE, 20, 30, 50, 40, parent, 5);
  HWND sibling = make(WS_CHILD | WS_VISIBLE, 150, 30, 40, 40, parent, 6);
  drain();
  RECT area = {-2, -2, 52, 42};
  HDC dc = PlatformGetParentDC(child, &area);
  ASSERT_TRUE(dc);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT big = {-30, -30, 300, 300};
  FillRect(dc, &big, red);
  ReleaseDC(child, dc);
  DeleteObject(red);
  // Origin at the child's top-left corner: (-1, -1) is just outside it.
  EXPECT_EQ(screenAt(100 + 19, 100 + 29), RGB(255, 0, 0));
  EXPECT_EQ(screenAt(100 + 18, 100 + 28), RGB(255, 0, 0));
  // Outside the area nothing was drawn.
  EXPECT_NE(screenAt(100 + 17, 100 + 27), RGB(255, 0, 0));
  EXPECT_NE(screenAt(100 + 160, 100 + 50), RGB(255, 0, 0));
  // The drawing counts as the child's: the sibling (not under the area) is
  // not asked to repaint, the parent neither.
  RECT u;
  EXPECT_FALSE(GetUpdateRect(sibling, &u, FALSE));
  EXPECT_FALSE(GetUpdateRect(parent, &u, FALSE));

  // Without an area: the parent's whole client area, never beyond it.
  dc = PlatformGetParentDC(child, nullptr);
  ASSERT_TRUE(dc);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  FillRect(dc, &big, blue);
  ReleaseDC(child, dc);
  DeleteObject(blue);
  EXPECT_EQ(screenAt(100, 100), RGB(0, 0, 255));
  EXPECT_EQ(screenAt(299, 249), RGB(0, 0, 255));
  EXPECT_NE(screenAt(300, 250), RGB(0, 0, 255));
  EXPECT_NE(screenAt(99, 99), RGB(0, 0, 255));
  // A higher sibling under the drawing repaints.
  EXPECT_TRUE(GetUpdateRect(sibling, &u, FALSE));
  EXPECT_EQ(PlatformGetParentDC(0x7777, nullptr), 0);
}

BOOL someProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

class DialogProcOf : public dlgt::DlgTest {};

TEST_F(DialogProcOf, GivesTheProcedureTheDialogWasMadeWith) {
  auto t = dlgt::makeTemplate(WS_POPUP, 10, 10, 100, 50, "P", {{5, 5, 40, 12, 1, BS_PUSHBUTTON, "BUTTON", "OK"}});
  HWND d = modeless(t, someProc);
  ASSERT_TRUE(d);
  EXPECT_EQ(PlatformDialogProc(d), &someProc);
  EXPECT_EQ(PlatformDialogProc(GetDlgItem(d, 1)), nullptr);
  EXPECT_EQ(PlatformDialogProc(0), nullptr);
}

}  // namespace
