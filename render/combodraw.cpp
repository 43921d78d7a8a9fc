// Layout and drawing of combo boxes, closed and dropped down.
//
// Geometry (client pixels): the closed box is the object's bounds. The drop
// button takes the right end, as wide as a vertical scroll bar (and never
// wider than half the box): a 3-D face with a black arrow pointing down,
// pressed in while the list is dropped. An editable box frames its text area
// apart from the button (the frame in the stroke colour, the area in the
// fill colour); one that is not editable frames the whole box, and while it
// has the focus its text shows in the highlight colours with a focus ring.
// The dropped list hangs below the box, as wide as it: a one-pixel frame,
// one row per item in the text font's height, the marked item in the
// highlight colours; a scrollable list longer than `linecount` shows that
// many rows and a scroll bar (its thumb at the top row's place). The text
// starts two pixels in from the left of its area, vertically centred; a
// disabled box draws its text and arrow in COLOR_GRAYTEXT.
#include <algorithm>
#include <cstring>

#include "platform/gdi.h"
#include "platform/user.h"
#include "ql30utl/units.h"
#include "render/combo.h"
#include "render/combo_internal.h"
#include "render/display.h"
#include "render/fontcache.h"
#include "render/shapes.h"
#include "store/bookfont.h"

namespace ql::render::combo {
namespace {

constexpr int kTextInset = 2;
constexpr int kArrowWidth = 7;
constexpr int kThumbMin = 6;

RECT makeRect(int l, int t, int r, int b) {
  return RECT{static_cast<int16_t>(l), static_cast<int16_t>(t), static_cast<int16_t>(r), static_cast<int16_t>(b)};
}
int width(const RECT& r) { return r.right - r.left; }
int height(const RECT& r) { return r.bottom - r.top; }
RECT inset(const RECT& r, int d) {
  return makeRect(r.left + d, r.top + d, std::max<int>(r.left + d, r.right - d), std::max<int>(r.top + d, r.bottom - d));
}

// The text font for one draw: the book font cache entry locked while needed.
class TextFont {
 public:
  explicit TextFont(const GraphicObjectView& v) {
    BYTE desc[FONTDESC_SIZE];
    comboFontDesc(v, desc);
    handle_ = lockFontFor(desc, 0);
  }
  ~TextFont() {
    if (handle_) UNLOCKFONT(handle_);
  }
  TextFont(const TextFont&) = delete;
  TextFont& operator=(const TextFont&) = delete;
  HFONT font() const { return handle_ ? GETFONTHANDLE(handle_) : 0; }

 private:
  WORD handle_ = 0;
};

int fontHeight(HDC dc, HFONT font) {
  HGDIOBJ old = font ? SelectObject(dc, font) : 0;
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  if (old) SelectObject(dc, old);
  return std::max<int>(1, tm.tmHeight);
}

void fill(HDC dc, const RECT& r, COLORREF c) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
}
void frame(HDC dc, const RECT& r, COLORREF c) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  HBRUSH b = CreateSolidBrush(c);
  FrameRect(dc, &r, b);
  DeleteObject(b);
}

void drawText(HDC dc, HFONT font, const std::string& text, const RECT& area, COLORREF colour, UINT align = DT_LEFT) {
  if (text.empty() || width(area) <= kTextInset) return;
  RECT r = makeRect(area.left + kTextInset, area.top, area.right, area.bottom);
  HGDIOBJ old = font ? SelectObject(dc, font) : 0;
  const int mode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColour = SetTextColor(dc, colour);
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | align | DT_VCENTER | DT_NOPREFIX);
  SetTextColor(dc, oldColour);
  SetBkMode(dc, mode);
  if (old) SelectObject(dc, old);
}

// The drop button: a raised 3-D face (sunken while dropped) with the arrow.
void drawButton(HDC dc, const RECT& r, bool pressed, COLORREF arrow) {
  if (width(r) < 4 || height(r) < 4) return;
  const COLORREF face = GetSysColor(COLOR_BTNFACE), shadow = GetSysColor(COLOR_BTNSHADOW),
                 light = GetSysColor(COLOR_BTNHIGHLIGHT), edge = GetSysColor(COLOR_WINDOWFRAME);
  frame(dc, r, edge);
  RECT in = inset(r, 1);
  fill(dc, in, face);
  if (pressed) {
    fill(dc, makeRect(in.left, in.top, in.right, in.top + 1), shadow);
    fill(dc, makeRect(in.left, in.top, in.left + 1, in.bottom), shadow);
  } else {
    fill(dc, makeRect(in.left, in.top, in.right - 1, in.top + 1), light);
    fill(dc, makeRect(in.left, in.top, in.left + 1, in.bottom - 1), light);
    fill(dc, makeRect(in.left, in.bottom - 1, in.right, in.bottom), shadow);
    fill(dc, makeRect(in.right - 1, in.top, in.right, in.bottom), shadow);
  }
  const int shift = pressed ? 1 : 0;
  const int aw = std::min(kArrowWidth, width(in) - 2);
  const int x0 = in.left + (width(in) - aw) / 2 + shift, y0 = in.top + (height(in) - (aw + 1) / 2) / 2 + shift;
  for (int row = 0; row < (aw + 1) / 2; ++row)
    fill(dc, makeRect(x0 + row, y0 + row, x0 + aw - row, y0 + row + 1), arrow);
}

void drawScrollBar(HDC dc, const RECT& r, int first, int rows, int count) {
  fill(dc, r, GetSysColor(COLOR_SCROLLBAR));
  frame(dc, r, GetSysColor(COLOR_WINDOWFRAME));
  if (count <= rows || height(r) <= 2) return;
  const int track = height(r) - 2;
  const int thumb = std::max(kThumbMin, track * rows / count);
  const int top = r.top + 1 + (track - thumb) * first / std::max(1, count - rows);
  RECT t = makeRect(r.left + 1, top, r.right - 1, top + thumb);
  fill(dc, t, GetSysColor(COLOR_BTNFACE));
  frame(dc, t, GetSysColor(COLOR_BTNSHADOW));
}

bool layoutWith(const GraphicObjectView& v, int rowHeight, ComboLayout* out) {
  auto f = comboFields(v);
  auto items = comboItems(v);
  auto bounds = v.bounds();
  if (!f || !items || !bounds) return false;
  *out = ComboLayout{};
  out->box = rectToPixels(*bounds);
  const int bw = std::min<int>(GetSystemMetrics(SM_CXVSCROLL), width(out->box) / 2);
  out->button = makeRect(out->box.right - bw, out->box.top, out->box.right, out->box.bottom);
  out->text = makeRect(out->box.left + 1, out->box.top + 1, out->button.left, out->box.bottom - 1);
  out->rowHeight = rowHeight;
  const DropState& d = dropState();
  if (d.object != v.data()) return true;
  const int count = static_cast<int>(items->size());
  const int shown = f->rowsFor(items->size());
  out->rows = std::max(shown, 1);
  out->firstRow = std::clamp<int>(d.top, 0, std::max(0, count - out->rows));
  out->list = makeRect(out->box.left, out->box.bottom, out->box.right, out->box.bottom + out->rows * rowHeight + 2);
  if (count > out->rows)
    out->scrollBar = makeRect(out->list.right - bw, out->list.top, out->list.right, out->list.bottom);
  return true;
}

}  // namespace

int rowHeightOf(const GraphicObjectView& v) {
  TextFont font(v);
  HDC dc = CreateCompatibleDC(0);
  const int h = dc ? fontHeight(dc, font.font()) : 1;
  if (dc) DeleteDC(dc);
  return h;
}

bool layoutCombo(const GraphicObjectView& v, HDC dc, ComboLayout* out) {
  if (dc) {
    TextFont font(v);
    return layoutWith(v, fontHeight(dc, font.font()), out);
  }
  return layoutWith(v, rowHeightOf(v), out);
}

bool droppedListPixels(const GraphicObjectView& v, RECT* out) {
  ComboLayout l;
  if (dropState().object != v.data() || !layoutCombo(v, 0, &l)) return false;
  *out = l.list;
  return true;
}

RECT droppedListPage(const GraphicObjectView& v) {
  ComboLayout l;
  if (dropState().object != v.data() || !layoutCombo(v, 0, &l)) return RECT{0, 0, 0, 0};
  // One pixel more each way, so that rounding to page units loses no edge.
  return RECT{CXTTOPXT(static_cast<SHORT>(l.list.left - 1)), CYTTOPYT(static_cast<SHORT>(l.list.top - 1)),
              CXTTOPXT(static_cast<SHORT>(l.list.right + 1)), CYTTOPYT(static_cast<SHORT>(l.list.bottom + 1))};
}

bool drawCombo(const GraphicObjectView& v, const IMDRAWREC& rec) {
  HDC dc = rec.dcstate ? rec.dcstate->hdc : 0;
  if (!dc) return false;
  TextFont font(v);
  ComboLayout l;
  auto f = comboFields(v);
  auto text = comboText(v);
  auto items = comboItems(v);
  if (!f || !text || !items || !layoutWith(v, fontHeight(dc, font.font()), &l)) return false;
  const bool enabled = f->on(kEnabled);
  const bool dropped = dropState().object == v.data();
  const bool focused = focusedCombo() == v.data();
  COLORREF face = v.fill() & 0x00FFFFFF, ink = v.stroke() & 0x00FFFFFF, edge = ink;
  if (v.flag(GOF_WINCOLORS)) {
    face = GetSysColor(COLOR_WINDOW);
    ink = GetSysColor(COLOR_WINDOWTEXT);
    edge = GetSysColor(COLOR_WINDOWFRAME);
  }
  if (!enabled) ink = GetSysColor(COLOR_GRAYTEXT);
  // The text area, then the button over the right end.
  RECT area = f->on(kEditable) ? makeRect(l.box.left, l.box.top, l.button.left, l.box.bottom) : l.box;
  if (!v.flag(GOF_TRANSPARENT)) fill(dc, inset(area, 1), face);
  frame(dc, area, edge);
  RECT textArea = inset(makeRect(l.box.left, l.box.top, l.button.left, l.box.bottom), 1);
  const UINT align = f->align == kAlignRight ? DT_RIGHT : f->align == kAlignCentre ? DT_CENTER : DT_LEFT;
  if (!f->on(kEditable) && focused && enabled) {
    RECT hi = inset(textArea, 1);
    fill(dc, hi, GetSysColor(COLOR_HIGHLIGHT));
    drawText(dc, font.font(), *text, hi, GetSysColor(COLOR_HIGHLIGHTTEXT), align);
    DrawFocusRect(dc, &hi);
  } else {
    drawText(dc, font.font(), *text, textArea, ink, align);
  }
  drawButton(dc, l.button, dropped, enabled ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT));
  if (!dropped) return true;
  // The dropped list.
  fill(dc, inset(l.list, 1), GetSysColor(COLOR_WINDOW));
  frame(dc, l.list, GetSysColor(COLOR_WINDOWFRAME));
  const int right = width(l.scrollBar) ? l.scrollBar.left : l.list.right - 1;
  const WORD marked = dropState().marked;
  for (int row = 0; row < l.rows && l.firstRow + row < static_cast<int>(items->size()); ++row) {
    const int item = l.firstRow + row;
    RECT r = makeRect(l.list.left + 1, l.list.top + 1 + row * l.rowHeight, right, l.list.top + 1 + (row + 1) * l.rowHeight);
    const bool on = marked == item + 1;
    if (on) fill(dc, r, GetSysColor(COLOR_HIGHLIGHT));
    drawText(dc, font.font(), (*items)[static_cast<size_t>(item)], r,
             on ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_WINDOWTEXT));
  }
  if (width(l.scrollBar))
    drawScrollBar(dc, l.scrollBar, l.firstRow, l.rows, static_cast<int>(items->size()));
  return true;
}

}  // namespace ql::render::combo
