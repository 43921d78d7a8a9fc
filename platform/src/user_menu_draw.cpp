// Layout and drawing of menu bars and pop-up menus.
#include <algorithm>

#include "user_gdi.h"
#include "user_menu.h"

namespace ql::platform::user {
namespace {

// Lays out and paints menu bars and pop-up menus. Layout stores a rectangle in each item and
// painting reads those rectangles back, so layout has to run first, and both sides must use the
// same padding and column widths. A bar keeps its layout until it is asked for another width,
// while a pop-up is measured anew on each call of layoutPopup. Bar rectangles count from the bar's
// top-left corner, pop-up rectangles from the client area, and painting uses a DC with that
// origin. The highlighted item comes from the menu's hilite index, which the tracking loop
// changes.
constexpr int kBarPad = 8;       // either side of a bar item's text
constexpr int kCheckColumn = 16; // left of a pop-up item's text
constexpr int kArrowColumn = 16; // right of it
constexpr int kAccelGap = 16;    // between the text and the accelerator text
constexpr int kSeparatorHeight = 8;

// The text as shown: '&' marks are dropped ("&&" shows one '&'); the part
// after a tab (or a \a) is the accelerator text.
void splitText(const std::string& text, std::string* label, std::string* accel) {
  size_t tab = text.find_first_of("\t\a");
  *label = text.substr(0, tab);
  *accel = tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

// Serves measuring alone: drawLabel passes the text with its marks to DrawText, which handles them
// itself. "Save && E&xit" gives "Save & Exit", and a single '&' at the very end is dropped.
std::string plain(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&' && i + 1 < s.size()) ++i;
    else if (s[i] == '&') continue;
    out.push_back(s[i]);
  }
  return out;
}

// A memory DC for measuring: a screen DC would count as drawing on the
// screen when released and make every window repaint.
struct MeasureDC {
  HDC dc = CreateCompatibleDC(0);
  ~MeasureDC() { DeleteDC(dc); }
  int width(const std::string& s) const {
    if (s.empty()) return 0;
    return LOWORD(GetTextExtent(dc, s.c_str(), static_cast<int>(s.size())));
  }
};

SIZE bitmapSize(HBITMAP b) {
  BITMAP bm{};
  // A null or unreadable bitmap counts as 0 by 0, so layout gives it no width of its own and
  // drawBitmap skips it.
  if (!b || !GetObject(b, sizeof bm, &bm)) return SIZE{0, 0};
  return SIZE{bm.bmWidth, bm.bmHeight};
}

HBRUSH brushFor(int colorIndex) { return CreateSolidBrush(sysColor(colorIndex)); }

void fill(HDC dc, const RECT& r, int colorIndex) {
  HBRUSH b = brushFor(colorIndex);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

void drawBitmap(HDC dc, HBITMAP b, int x, int y) {
  SIZE s = bitmapSize(b);
  if (!s.cx) return;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, b);
  BitBlt(dc, x, y, s.cx, s.cy, mem, 0, 0, SRCCOPY);
  // The bitmap belongs to the menu item, so it has to be out of the memory DC before that DC is
  // deleted.
  SelectObject(mem, old);
  DeleteDC(mem);
}

// A check mark in a 16x16 cell whose top-left is (x, y).
void drawCheck(HDC dc, int x, int y, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  static const int pts[][2] = {{3, 8}, {4, 9}, {5, 10}, {6, 11}, {7, 10}, {8, 9}, {9, 8}, {10, 7}, {11, 6}, {12, 5}};
  for (auto& p : pts) {
    // Each point becomes a bar one pixel wide and three high: {3, 8} covers column x + 3 and rows
    // y + 7 to y + 9. Together they form a stroke down to column 6 and up to column 12.
    RECT r{static_cast<int16_t>(x + p[0]), static_cast<int16_t>(y + p[1] - 1), static_cast<int16_t>(x + p[0] + 1),
           static_cast<int16_t>(y + p[1] + 2)};
    FillRect(dc, &r, b);
  }
  DeleteObject(b);
}

// The triangle of a pop-up item that opens another pop-up.
void drawArrow(HDC dc, int x, int yMid, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  for (int i = 0; i < 4; ++i) {
    // The columns shrink symmetrically around yMid, with heights of 7, 5, 3 and 1, so the tip
    // points right.
    RECT r{static_cast<int16_t>(x + i), static_cast<int16_t>(yMid - 3 + i), static_cast<int16_t>(x + i + 1),
           static_cast<int16_t>(yMid + 4 - i)};
    FillRect(dc, &r, b);
  }
  DeleteObject(b);
}

void drawLabel(HDC dc, const std::string& text, RECT r, UINT format, COLORREF c) {
  SetTextColor(dc, c);
  SetBkMode(dc, TRANSPARENT);
  // DT_VCENTER takes effect only together with DT_SINGLELINE. The rectangle is a by-value copy, so
  // DrawText cannot alter the item's layout.
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_SINGLELINE | DT_VCENTER);
}

int barWidthOf(const Window* w) {
  RECT wr = windowRectScreen(w);
  // Assumes the frame is as wide on the right as on the left, as menuBarRect does.
  return (wr.right - wr.left) - 2 * w->client.left;
}

}  // namespace

int menuBarHeight(const Window* w, int width) {
  Menu* bar = barOf(w);
  if (!bar) return 0;
  int line = metric(SM_CYMENU);
  // The cached layout is keyed on the width alone. Code that changes the items must also reset
  // layoutWidth, or the old rectangles and line count stay in use.
  if (bar->layoutWidth == width) return bar->lines * line;
  MeasureDC md;
  int x = 0, row = 0;
  for (MenuItem& it : bar->items) {
    int cx;
    // A bitmap gets half the padding, 4 pixels on either side, which matches the offset
    // drawBarItem uses. Text gets the full 8 on either side.
    if (it.flags & MF_BITMAP) cx = bitmapSize(it.bitmap).cx + 2 * kBarPad / 2;
    else if (it.flags & MF_SEPARATOR) cx = kBarPad;
    else {
      std::string label, accel;
      splitText(it.text, &label, &accel);
      cx = md.width(plain(label)) + 2 * kBarPad;
    }
    bool brk = (it.flags & (MF_MENUBARBREAK | MF_MENUBREAK)) != 0;
    // An item wider than the whole bar still goes on a line, since x > 0 prevents a wrap from an
    // empty one. With width 100 and three items of 46, the third would end at 138 and starts line
    // two.
    if (x > 0 && (brk || x + cx > width)) {
      x = 0;
      ++row;
    }
    // The rectangle ends one pixel short of the line. On the last line this leaves room for the
    // frame line menuBarPaint draws, so repainting a single item does not erase it.
    it.rc = RECT{static_cast<int16_t>(x), static_cast<int16_t>(row * line), static_cast<int16_t>(x + cx),
                 static_cast<int16_t>(row * line + line - 1)};
    x += cx;
  }
  bar->lines = row + 1;
  bar->layoutWidth = width;
  return bar->lines * line;
}

RECT menuBarRect(const Window* w) {
  Menu* bar = barOf(w);
  if (!bar) return RECT{};
  RECT wr = windowRectScreen(w);
  int h = bar->lines * metric(SM_CYMENU);
  // The bar sits directly above the client area, so its top is found by going up from there by the
  // height of the last layout.
  int top = wr.top + w->client.top - h;
  return RECT{static_cast<int16_t>(wr.left + w->client.left), static_cast<int16_t>(top),
              static_cast<int16_t>(wr.right - w->client.left), static_cast<int16_t>(top + h)};
}

static void drawBarItem(HDC dc, Menu* bar, int i) {
  const MenuItem& it = bar->items[static_cast<size_t>(i)];
  bool lit = bar->hilite == i || (it.flags & MF_HILITE);
  fill(dc, it.rc, lit ? COLOR_HIGHLIGHT : COLOR_MENU);
  if (it.flags & MF_SEPARATOR) return;
  if (it.flags & MF_BITMAP) {
    drawBitmap(dc, it.bitmap, it.rc.left + kBarPad / 2, it.rc.top + 1);
    return;
  }
  std::string label, accel;
  splitText(it.text, &label, &accel);
  int color = (it.flags & MF_GRAYED) ? COLOR_GRAYTEXT : lit ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT;
  drawLabel(dc, label, it.rc, DT_CENTER, sysColor(color));
}

void menuBarPaint(Window* w, const RECT& barScreen, const RECT& clip) {
  Menu* bar = barOf(w);
  if (!bar) return;
  // Called for its side effect: the item rectangles must fit this width before they are drawn.
  menuBarHeight(w, barScreen.right - barScreen.left);
  HDC dc = gdi::CreateSurfaceDC(&screen(), POINT{barScreen.left, barScreen.top}, clip);
  if (!dc) return;
  RECT all{0, 0, static_cast<int16_t>(barScreen.right - barScreen.left),
           static_cast<int16_t>(barScreen.bottom - barScreen.top)};
  fill(dc, all, COLOR_MENU);
  RECT lineR{0, static_cast<int16_t>(all.bottom - 1), all.right, all.bottom};
  fill(dc, lineR, COLOR_WINDOWFRAME);
  for (size_t i = 0; i < bar->items.size(); ++i) drawBarItem(dc, bar, static_cast<int>(i));
  gdi::ReleaseSurfaceDC(dc);
}

void paintBarItem(Window* w, Menu* bar, int index) {
  if (!shownOnScreen(w) || index < 0 || static_cast<size_t>(index) >= bar->items.size()) return;
  RECT br = menuBarRect(w);
  if (rectEmpty(br)) return;
  menuBarHeight(w, barWidthOf(w));
  // The bar may be partly covered, so a single item is drawn only where both the window and the
  // bar are visible.
  RECT clip = rectIntersect(visibleRect(w, false), br);
  if (rectEmpty(clip)) return;
  HDC dc = gdi::CreateSurfaceDC(&screen(), POINT{br.left, br.top}, clip);
  if (!dc) return;
  drawBarItem(dc, bar, index);
  gdi::ReleaseSurfaceDC(dc);
  RECT r = bar->items[static_cast<size_t>(index)].rc;
  // Item rectangles are relative to the bar, while noteDrawn gets screen coordinates, cut down to
  // what was really painted.
  OffsetRect(&r, br.left, br.top);
  noteDrawn(w->hwnd, rectIntersect(r, clip));
}

SIZE layoutPopup(Menu* m) {
  MeasureDC md;
  int line = metric(SM_CYMENU);
  struct Column {
    size_t first, last;
    int textW = 0, accelW = 0;
  };
  std::vector<Column> cols;
  // Columns first, then the widths in each.
  for (size_t i = 0; i < m->items.size(); ++i) {
    const MenuItem& it = m->items[i];
    // The first item opens a column whether or not it has a break flag, so no empty column comes
    // before it.
    if (cols.empty() || (i > 0 && (it.flags & (MF_MENUBREAK | MF_MENUBARBREAK)))) cols.push_back({i, i});
    Column& c = cols.back();
    c.last = i;
    if (it.flags & MF_BITMAP) c.textW = std::max<int>(c.textW, bitmapSize(it.bitmap).cx);
    else if (!(it.flags & (MF_SEPARATOR | MF_OWNERDRAW))) {
      std::string label, accel;
      splitText(it.text, &label, &accel);
      c.textW = std::max(c.textW, md.width(plain(label)));
      // Measured with its '&' characters, because paintPopup draws the accelerator with
      // DT_NOPREFIX.
      c.accelW = std::max(c.accelW, md.width(accel));
    }
  }
  int x = 0, height = 0;
  for (const Column& c : cols) {
    // A column with text 60 wide and accelerators 40 wide takes 16 + 60 + 16 + 40 + 16 = 148
    // pixels. Without accelerators the gap goes too, leaving 92.
    int w = kCheckColumn + c.textW + (c.accelW ? kAccelGap + c.accelW : 0) + kArrowColumn;
    int y = 0;
    for (size_t i = c.first; i <= c.last; ++i) {
      MenuItem& it = m->items[i];
      // A bitmap gets one spare pixel above and below, but no row with a bitmap is lower than a
      // text row.
      int h = (it.flags & MF_SEPARATOR) ? kSeparatorHeight
              : (it.flags & MF_BITMAP)  ? std::max<int>(bitmapSize(it.bitmap).cy + 2, line)
                                        : line;
      it.rc = RECT{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + w),
                   static_cast<int16_t>(y + h)};
      y += h;
    }
    height = std::max(height, y);
    x += w + ((&c != &cols.back()) ? 1 : 0);   // a line between columns
  }
  if (m->items.empty()) return SIZE{static_cast<int16_t>(kCheckColumn + kArrowColumn), static_cast<int16_t>(line / 2)};
  return SIZE{static_cast<int16_t>(x), static_cast<int16_t>(height)};
}

void paintPopup(Menu* m, HDC dc) {
  for (size_t i = 0; i < m->items.size(); ++i) {
    const MenuItem& it = m->items[i];
    bool lit = m->hilite == static_cast<int>(i) && !(it.flags & MF_SEPARATOR);
    fill(dc, it.rc, lit ? COLOR_HIGHLIGHT : COLOR_MENU);
    if (i > 0 && (it.flags & (MF_MENUBREAK | MF_MENUBARBREAK)) && it.rc.left > 0) {
      // Paints the one-pixel gap that layoutPopup left before this column. The bottom is simply
      // the largest 16-bit value, and clipping cuts it to the window. MF_MENUBREAK separates
      // columns without a visible line.
      RECT l{static_cast<int16_t>(it.rc.left - 1), 0, it.rc.left, 0x7FFF};
      fill(dc, l, (it.flags & MF_MENUBARBREAK) ? COLOR_MENUTEXT : COLOR_MENU);
    }
    if (it.flags & MF_SEPARATOR) {
      int y = (it.rc.top + it.rc.bottom) / 2;
      RECT l{it.rc.left, static_cast<int16_t>(y), it.rc.right, static_cast<int16_t>(y + 1)};
      fill(dc, l, COLOR_MENUTEXT);
      continue;
    }
    int color = (it.flags & MF_GRAYED) ? COLOR_GRAYTEXT : lit ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT;
    COLORREF c = sysColor(color);
    int yMid = (it.rc.top + it.rc.bottom) / 2;
    // Centres the 16-pixel cell in the row: in a row 20 high it starts 2 pixels down.
    if (it.flags & MF_CHECKED) drawCheck(dc, it.rc.left, it.rc.top + (it.rc.bottom - it.rc.top - 16) / 2, c);
    // The arrow is 4 pixels wide, so an offset of 6 centres it in the 16-pixel column.
    if (it.flags & MF_POPUP) drawArrow(dc, it.rc.right - kArrowColumn + 6, yMid, c);
    if (it.flags & MF_BITMAP) {
      drawBitmap(dc, it.bitmap, it.rc.left + kCheckColumn, it.rc.top + 1);
      continue;
    }
    if (it.flags & MF_OWNERDRAW) continue;
    std::string label, accel;
    splitText(it.text, &label, &accel);
    RECT tr = it.rc;
    tr.left = static_cast<int16_t>(tr.left + kCheckColumn);
    tr.right = static_cast<int16_t>(tr.right - kArrowColumn);
    drawLabel(dc, label, tr, DT_LEFT, c);
    if (!accel.empty()) drawLabel(dc, accel, tr, DT_RIGHT | DT_NOPREFIX, c);
  }
}

}  // namespace ql::platform::user
