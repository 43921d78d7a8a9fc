// Painting: update regions, erase, paint order, drawing limited to the
// update region, windows drawn over repaired, scrolling.
#include "user_test_util.h"

using namespace uut;

namespace {
class Paint : public UserTest {};

constexpr DWORD kWhite = 0x00FFFFFF, kBlack = 0x00000000;

bool fillBlack(HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
  if (m != WM_PAINT) return false;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT all;
  GetClientRect(h, &all);
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EndPaint(h, &ps);
  *r = 0;
  return true;
}

void handlersFor(HWND w) { handlers()[w] = fillBlack; }

TEST_F(Paint, ShownWindowsEraseWithTheClassBrushAndGetTheirFrame) {
  HWND w = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 40, 200, 150);
  drain();
  POINT c{5, 5};
  ClientToScreen(w, &c);
  EXPECT_EQ(PlatformScreenPixel(c.x, c.y), kWhite);
  EXPECT_EQ(PlatformScreenPixel(50, 40), GetSysColor(COLOR_WINDOWFRAME) & 0xFFFFFF);
  // The caption band of the active window has the active caption colour.
  COLORREF cap = GetSysColor(COLOR_ACTIVECAPTION);
  DWORD want = (GetRValue(cap) << 16) | (GetGValue(cap) << 8) | GetBValue(cap);
  EXPECT_EQ(PlatformScreenPixel(150, 40 + GetSystemMetrics(SM_CYFRAME) + 2), want);
  EXPECT_EQ(PlatformScreenPixel(20, 20), 0x00C0C0C0u);   // the desktop
  EXPECT_FALSE(GetUpdateRect(w, nullptr, FALSE));
}

TEST_F(Paint, DrawingInWmPaintIsLimitedToTheUpdateRegion) {
  HWND w = make(WS_POPUP | WS_VISIBLE, 100, 100, 100, 100);
  drain();
  handlersFor(w);
  RECT r{10, 10, 20, 30};
  InvalidateRect(w, &r, FALSE);
  RECT u;
  EXPECT_TRUE(GetUpdateRect(w, &u, FALSE));
  EXPECT_TRUE(EqualRect(&u, &r));
  log().clear();
  drain();
  EXPECT_TRUE(recsOf(w, WM_ERASEBKGND).empty());   // not asked to erase
  struct Case {
    int x, y;
    DWORD colour;
  } cases[] = {{110, 110, kBlack}, {119, 129, kBlack}, {120, 110, kWhite}, {110, 130, kWhite}, {150, 150, kWhite}};
  for (const Case& c : cases) EXPECT_EQ(PlatformScreenPixel(c.x, c.y), c.colour) << c.x << "," << c.y;
  EXPECT_FALSE(GetUpdateRect(w, &u, FALSE));
  InvalidateRect(w, nullptr, TRUE);
  ValidateRect(w, &r);
  EXPECT_TRUE(GetUpdateRect(w, &u, FALSE));   // the rest stays invalid
  log().clear();
  drain();
  EXPECT_EQ(recsOf(w, WM_ERASEBKGND).size(), 1u);
  EXPECT_EQ(PlatformScreenPixel(150, 150), kBlack);
}

TEST_F(Paint, ParentsPaintBeforeTheirChildrenAndCoveredWindowsAreRepaired) {
  HWND p = make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
  HWND c = make(WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, p, 1);
  drain();
  InvalidateRect(p, nullptr, TRUE);
  log().clear();
  drain();
  long pp = -1, cp = -1;
  for (size_t i = 0; i < log().size(); ++i) {
    if (log()[i].msg != WM_PAINT) continue;
    if (log()[i].hwnd == p && pp < 0) pp = static_cast<long>(i);
    if (log()[i].hwnd == c && cp < 0) cp = static_cast<long>(i);
  }
  ASSERT_GE(pp, 0);
  EXPECT_GT(cp, pp);   // the parent's erase drew over the child, which paints again
  // A window above another is repaired after the lower one draws over it.
  HWND lower = make(WS_POPUP | WS_VISIBLE, 300, 300, 100, 100);
  HWND upper = make(WS_POPUP | WS_VISIBLE, 350, 350, 100, 100);
  drain();
  handlersFor(lower);
  InvalidateRect(lower, nullptr, FALSE);
  drain();
  EXPECT_EQ(PlatformScreenPixel(320, 320), kBlack);
  EXPECT_EQ(PlatformScreenPixel(380, 380), kWhite);   // upper window painted again on top
  (void)upper;
}

TEST_F(Paint, AWindowComingForwardRepaintsItselfAloneAndOneSentBackUncoversTheOthers) {
  HWND a = make(WS_POPUP | WS_VISIBLE, 100, 100, 100, 100);
  HWND b = make(WS_POPUP | WS_VISIBLE, 150, 150, 100, 100);  // above a, overlapping it
  drain();
  handlersFor(a);
  handlersFor(b);
  InvalidateRect(a, nullptr, FALSE);
  InvalidateRect(b, nullptr, FALSE);
  drain();
  auto paints = [](HWND h) { return recsOf(h, WM_PAINT).size(); };
  // Already on top: nothing to repaint.
  log().clear();
  SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  drain();
  EXPECT_EQ(paints(a), 0u);
  EXPECT_EQ(paints(b), 0u);
  // Brought forward: a repaints what b covered; b and the desktop are not
  // touched (b keeps its pixels where they do not overlap any more).
  log().clear();
  SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  drain();
  EXPECT_EQ(paints(a), 1u);
  EXPECT_EQ(paints(b), 0u);
  EXPECT_EQ(paints(GetDesktopWindow()), 0u);
  EXPECT_EQ(PlatformScreenPixel(170, 170), kBlack);   // a, now over b
  EXPECT_EQ(PlatformScreenPixel(240, 240), kBlack);   // b where a does not reach
  // Sent back: b, uncovered, repaints.
  log().clear();
  SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  drain();
  EXPECT_EQ(paints(b), 1u);
}

TEST_F(Paint, HiddenAndRedrawOffWindowsAreNotPainted) {
  HWND w = make(WS_POPUP, 0, 0, 50, 50);
  InvalidateRect(w, nullptr, TRUE);
  EXPECT_FALSE(GetUpdateRect(w, nullptr, FALSE));
  ShowWindow(w, SW_SHOWNA);
  drain();
  SendMessage(w, WM_SETREDRAW, FALSE, 0);
  InvalidateRect(w, nullptr, TRUE);
  EXPECT_FALSE(GetUpdateRect(w, nullptr, FALSE));
  SendMessage(w, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(w, nullptr, TRUE);
  log().clear();
  UpdateWindow(w);   // paints at once, without the queue
  EXPECT_EQ(recsOf(w, WM_PAINT).size(), 1u);
  EXPECT_FALSE(GetUpdateRect(w, nullptr, FALSE));
}

TEST_F(Paint, ScrollWindowMovesPixelsAndInvalidatesWhatItUncovers) {
  HWND w = make(WS_POPUP | WS_VISIBLE, 100, 100, 100, 100);
  drain();
  HDC dc = GetDC(w);
  RECT band{0, 0, 100, 10};
  FillRect(dc, &band, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(w, dc);
  EXPECT_EQ(PlatformScreenPixel(150, 105), kBlack);
  ScrollWindow(w, 0, 20, nullptr, nullptr);
  EXPECT_EQ(PlatformScreenPixel(150, 125), kBlack);   // moved down by 20
  RECT u;
  ASSERT_TRUE(GetUpdateRect(w, &u, FALSE));
  EXPECT_EQ(u.top, 0);
  EXPECT_EQ(u.bottom, 20);
}

}  // namespace
