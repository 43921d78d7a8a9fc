// Text rectangles from the border styles, the damage a text change records,
// the field's frames and the painting pass.
#include <algorithm>

#include "platform/user.h"
#include "ql30utl/clrmgr.h"
#include "ql30utl/units.h"
#include "render/display.h"
#include "render/gobject.h"
#include "store/client.h"
#include "text/layout.h"
#include "text/lines.h"
#include "text/paint.h"

#include "text/textpic.h"

namespace ql::text {
namespace {

constexpr SHORT kShadowPixels = 4;

RECT boundsOf(const void* record) { return recordBounds(record); }
BYTE borderOf(const void* record) { return static_cast<const uint8_t*>(record)[fld::kBorderStyle]; }
SHORT pixX() { return CXTTOPXT(1); }
SHORT pixY() { return CYTTOPYT(1); }

// Each edge is converted by itself, not as a position plus a size, so rectangles that share an
// edge in page units share it in pixels too.
RECT toPixels(const RECT& r) {
  return RECT{PXTTOCXT(r.left), PYTTOCYT(r.top), PXTTOCXT(r.right), PYTTOCYT(r.bottom)};
}

bool emptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

void fillRect(HDC dc, const RECT& px, COLORREF colour) {
  HBRUSH b = CreateSolidBrush(colour);
  FillRect(dc, &px, b);
  DeleteObject(b);
}

// Moves the text area's pixels by the lines scrolled since the last paint;
// the exposed part (page units) in *exposed. False when the scroll is a
// screenful or more, or the lines are not known.
bool scrollPixels(HDC dc, RECT* exposed) {
  FLDCURRENT& c = current();
  // The header word is unsigned but holds a signed sum: a scroll back by two lines is stored as
  // 0xFFFE and must read as -2.
  const int lines = static_cast<SHORT>(headerWord(lth::kScrolled));
  const int now = fieldWord(fld::kFirstLine), before = now - lines;
  if (lines == 0 || before < 0 || before >= FLDLINECOUNT()) return false;
  int dy = 0;
  for (int i = std::min(now, before); i < std::max(now, before); ++i) dy += FLDLINEHEIGHT(static_cast<WORD>(i));
  if (dy >= c.wTextHeight) return false;
  const RECT px = toPixels(c.rcText);
  // The pixel distance is taken between two converted positions, so it carries the same rounding
  // as the top edge of the rectangle being moved.
  const int dpx = PYTTOCYT(static_cast<SHORT>(c.rcText.top + dy)) - px.top;
  RECT update{};
  if (!ScrollDC(dc, 0, lines > 0 ? -dpx : dpx, &px, &px, 0, &update)) return false;
  *exposed = lines > 0 ? RECT{c.rcText.left, static_cast<SHORT>(c.rcText.bottom - dy), c.rcText.right, c.rcText.bottom}
                       : RECT{c.rcText.left, c.rcText.top, c.rcText.right, static_cast<SHORT>(c.rcText.top + dy)};
  // The lines that lay partly outside the area are drawn again whole.
  exposed->top = static_cast<SHORT>(std::max<int>(c.rcText.top, exposed->top - FLDLINEHEIGHT(static_cast<WORD>(now))));
  exposed->bottom = static_cast<SHORT>(std::min<int>(c.rcText.bottom, exposed->bottom + FLDLINEHEIGHT(static_cast<WORD>(now))));
  return true;
}

// Dotted lines under each line and, below the text, at intervals of the
// default line height down to the area's bottom.
void FLDPAINTBASELINES(HDC dc, const RECT& area) {
  FLDCURRENT& c = current();
  COLORREF colour = 0;
  FLDTEXTCOLOR(FALSE, FALSE, &colour);
  HBRUSH b = CreateSolidBrush(colour);
  const int left = PXTTOCXT(c.rcText.left), right = PXTTOCXT(c.rcText.right);
  auto dots = [&](int yPage) {
    // `yPage` is the bottom edge of a line. One that equals the area's top belongs to the line
    // above and is skipped, while one at the area's bottom is drawn, because the dots go on the
    // pixel row just before it.
    if (yPage <= area.top || yPage > area.bottom || yPage > c.rcText.bottom) return;
    const int y = PYTTOCYT(static_cast<SHORT>(yPage)) - 1;
    // Dots fall on even columns whatever the left edge: from 11 they start at 12, then 14, 16.
    for (int x = left + (left & 1); x < right; x += 2) {
      RECT dot{static_cast<SHORT>(x), static_cast<SHORT>(y), static_cast<SHORT>(x + 1), static_cast<SHORT>(y + 1)};
      FillRect(dc, &dot, b);
    }
  };
  int y = c.rcText.top;
  const WORD n = FLDLINECOUNT();
  for (WORD line = fieldWord(fld::kFirstLine); line < n && y < c.rcText.bottom; ++line) {
    y += FLDLINEHEIGHT(line);
    dots(y);
  }
  SHORT a = 0, d = 0;
  FLDDEFAULTMETRICS(&a, &d);
  // A default height of zero would keep the loop below from ever advancing.
  if (a + d > 0)
    for (y += a + d; y <= c.rcText.bottom; y += a + d) dots(y);
  DeleteObject(b);
}

}  // namespace

// Palette-relative colours: on a palette display whose DC holds a palette
// of this many colours or more.
constexpr UINT kPaletteRelativeFrom = 64;

COLORREF textColorRef(HDC hdc, COLORREF colour) {
  if (!hdc || !(GetDeviceCaps(hdc, RASTERCAPS) & RC_PALETTE)) return colour;
  // The DC's palette, as selected for the drawing.
  HPALETTE palette = SelectPalette(hdc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), TRUE);
  // SelectPalette answers the palette that was selected before, so swapping in the stock one
  // reveals the DC's own, which is put back at once.
  SelectPalette(hdc, palette, TRUE);
  // Called with no buffer, GetPaletteEntries answers the number of entries in the palette.
  if (!palette || GetPaletteEntries(palette, 0, 0, nullptr) < kPaletteRelativeFrom) return colour;
  const COLORREF rgb = colour & 0xFFFFFF;
  if (CLRMGRISSTOCKCOLOR(rgb) || CLRMGRISUPPERSTOCKCOLOR(rgb)) return colour;  // a pure system colour
  return PALETTERGB(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

SHORT scrollBarWidth() { return CXTTOPXT(static_cast<SHORT>(GetSystemMetrics(SM_CXVSCROLL))); }
SHORT scrollArrowHeight() { return CYTTOPYT(static_cast<SHORT>(GetSystemMetrics(SM_CYVSCROLL))); }
SHORT scrollThumbHeight() { return CYTTOPYT(static_cast<SHORT>(GetSystemMetrics(SM_CYVTHUMB))); }

// Works out what to repaint from the header's damage and update flags, then erases, draws the
// frame, the lines and the scroll bar in that order, and clears the header last. The steps
// overlap, so their order decides what stays visible.
BOOL paintField(HDC hdc, bool whole, bool printing, const RECT* layerArea) {
  FLDCURRENT& c = current();
  const RECT bounds = boundsOf(c.lpField);
  const BYTE flags = c.lpField[render::head::kFlags];
  // A hidden field returns before the header is cleared, so its recorded damage and flags are
  // still there when it is next painted.
  if (!(flags & render::GOF_VISIBLE)) return TRUE;
  bindPicturesForDrawing(0, false);
  const bool transparent = (flags & render::GOF_TRANSPARENT) != 0;
  RECT damage{static_cast<SHORT>(headerWord(lth::kDamage)), static_cast<SHORT>(headerWord(lth::kDamage + 2)),
              static_cast<SHORT>(headerWord(lth::kDamage + 4)), static_cast<SHORT>(headerWord(lth::kDamage + 6))};
  // This also covers a field without a line table, whose header words all read 0.
  if (emptyRect(damage)) whole = true;
  const WORD update = headerWord(lth::kUpdate);
  // A scroll of fewer lines than fill the text area moves the pixels and
  // draws only the lines that come into view.
  RECT scrolled{};
  // Moving pixels only works when those on screen still show the right text, hence no text change,
  // and when they belong to the field alone, hence not for a transparent one, whose background
  // would move along. If the move does not happen, the recorded damage is kept only when a line or
  // range update is set; otherwise the whole field is drawn.
  if (!whole && !printing && (update & UPD_SCROLLED) && !(update & UPD_TEXT) && !transparent &&
      scrollPixels(hdc, &scrolled))
    damage = scrolled;
  else if (!(update & (UPD_LINES | UPD_RANGE))) whole = true;
  if (whole) damage = bounds;
  const RECT& tr = c.rcText;
  // The frame lies outside the text rectangle, so it needs drawing only when the damage reaches
  // past that rectangle, as it does when the whole bounds are taken.
  bool outside = damage.left < tr.left || damage.top < tr.top || damage.right > tr.right || damage.bottom > tr.bottom;
  // What the page's drawing repaints of the field (its clip) is drawn again
  // too: the lines there, and the frame when it reaches outside the text.
  if (layerArea && !whole) {
    RECT a{std::max(layerArea->left, bounds.left), std::max(layerArea->top, bounds.top),
           std::min(layerArea->right, bounds.right), std::min(layerArea->bottom, bounds.bottom)};
    if (!emptyRect(a)) {
      outside = outside || a.left < tr.left || a.top < tr.top || a.right > tr.right || a.bottom > tr.bottom;
      // After a pixel scroll the damage stays at the exposed strip. Joining the clip to it could
      // draw again the lines whose pixels were just moved.
      if (emptyRect(scrolled)) {
        damage.left = std::min(damage.left, a.left);
        damage.top = std::min(damage.top, a.top);
        damage.right = std::max(damage.right, a.right);
        damage.bottom = std::max(damage.bottom, a.bottom);
      }
    }
  }
  COLORREF back = 0;
  FLDTEXTCOLOR(TRUE, FALSE, &back);
  // A transparent field is not erased, so what lies behind it stays visible between the
  // characters.
  if (!transparent) {
    RECT area = whole ? tr : damage;
    area.left = std::max(area.left, tr.left);
    area.top = std::max(area.top, tr.top);
    area.right = std::min(area.right, tr.right);
    area.bottom = std::min(area.bottom, tr.bottom);
    if (!emptyRect(area)) fillRect(hdc, toPixels(area), textColorRef(hdc, back));
  }
  // The frame goes over the erased area: 3-D edges lie inside the text rectangle.
  if (outside) FLDDRAWFRAME(c.lpField, fieldByte(fld::kBorderStyle), hdc);
  // A record field in background mode gets no lines, baselines or caret frame, but its scroll bar
  // is still drawn and its header still cleared.
  if (!(isRecordField() && backgroundMode())) {
    DrawTarget t{hdc, printing};
    const WORD n = FLDLINECOUNT();
    int y = tr.top;
    for (WORD line = fieldWord(fld::kFirstLine); line < n && y < tr.bottom; ++line) {
      const int h = FLDLINEHEIGHT(line);
      if (whole || (y + h > damage.top && y < damage.bottom)) FLDDRAWLINE(t, line, y);
      // A font failure leaves before the header is cleared, so the damage and flags are kept for
      // another paint.
      if (c.bStatus == CDBSTATUS_CANNOT_MAKE_FONT) return FALSE;
      y += h;
    }
    if (flagA(FLA_BASELINES)) FLDPAINTBASELINES(hdc, whole ? tr : damage);
    // A focused list frames its caret line.
    if (flagB(FLB_LIST) && c.fFocus && !printing) {
      RECT r;
      const WORD line = editState().caretLine;
      FLDLINESRECT(&r, line, line);
      if (!emptyRect(r)) {
        RECT px = toPixels(r);
        DrawFocusRect(hdc, &px);
      }
    }
  }
  if (fieldByte(fld::kBorderStyle) == BORDER_SCROLLING) FLDSCROLLBARPAINT(hdc);
  // The header's damage and flags are done with.
  if (c.lpLines)
    for (WORD i = 0; i < lth::kResetBytes; ++i) c.lpLines[lth::kUpdate + i] = 0;
  // The damage words take bytes 4 to 11, ahead of the 29 bytes cleared above (12 to 40), so they
  // need a step of their own. The header from byte 41 on is kept.
  for (int i = 0; i < 4; ++i) setHeaderWord(static_cast<WORD>(lth::kDamage + 2 * i), 0);
  c.lpField[render::head::kFlags] = static_cast<BYTE>(c.lpField[render::head::kFlags] & ~0x0C);
  return TRUE;
}

}  // namespace ql::text

using namespace ql::text;
using ql::load16;
using ql::load32;
using ql::store16;
using ql::store32;

extern "C" {

SHORT FLDCALCTEXTLEFT(const void* record) {
  RECT b = boundsOf(record);
  // Any border takes one pixel, in page units, from the left; without a border the text starts at
  // the bounds.
  return borderOf(record) == BORDER_NONE ? b.left : static_cast<SHORT>(b.left + pixX());
}
SHORT FLDCALCTEXTTOP(const void* record) {
  RECT b = boundsOf(record);
  return borderOf(record) == BORDER_NONE ? b.top : static_cast<SHORT>(b.top + pixY());
}
SHORT FLDCALCTEXTRIGHT(const void* record) {
  RECT b = boundsOf(record);
  const int width = b.right - b.left;
  switch (borderOf(record)) {
    case BORDER_NONE: return b.right;
    // A field narrower than the scroll bar gives up one pixel only; taking off the full bar width
    // would put the right edge left of the field.
    case BORDER_SCROLLING: return static_cast<SHORT>(b.right - (width < scrollBarWidth() ? pixX() : scrollBarWidth()));
    case BORDER_SHADOW:
      // The shadow takes at most a quarter of the width, the limit FLDDRAWFRAME applies in pixels.
      // At one page unit per pixel, a width of 8 loses 1 for the frame and 2 for the shadow, not
      // 4.
      return static_cast<SHORT>(b.right - pixX() - std::min<int>(width / 4, kShadowPixels * pixX()));
    default: return static_cast<SHORT>(b.right - pixX());
  }
}
SHORT FLDCALCTEXTBOTTOM(const void* record) {
  RECT b = boundsOf(record);
  const int height = b.bottom - b.top;
  switch (borderOf(record)) {
    case BORDER_NONE: return b.bottom;
    case BORDER_SHADOW:
      return static_cast<SHORT>(b.bottom - pixY() - std::min<int>(height / 4, kShadowPixels * pixY()));
    // A scrolling border ends up here too: its bar takes room at the right side, not at the
    // bottom.
    default: return static_cast<SHORT>(b.bottom - pixY());
  }
}

void FLDTEXTCOLOR(BOOL background, BOOL highlighted, COLORREF* out) {
  FLDCURRENT& c = current();
  const bool win = c.lpField && (c.lpField[ql::render::head::kFlags] & ql::render::GOF_WINCOLORS);
  // Without a current field the text is black on white. The mask drops the top byte, so a stored
  // colour is treated as plain RGB.
  const COLORREF stroke = c.lpField ? load32(c.lpField + ql::render::head::kStroke) & 0xFFFFFF : 0;
  const COLORREF fill = c.lpField ? load32(c.lpField + ql::render::head::kFill) & 0xFFFFFF : 0xFFFFFF;
  COLORREF v;
  if (background) {
    v = win ? GetSysColor(COLOR_WINDOW) : fill;
    // Without window colours a highlight is the complement of the fill: white 0xFFFFFF becomes
    // black.
    if (highlighted) v = win ? GetSysColor(COLOR_HIGHLIGHT) : (~fill & 0xFFFFFF);
  } else {
    v = win ? GetSysColor(COLOR_WINDOWTEXT) : stroke;
    // Disabled text is light grey, unless the fill is that same grey and would hide it; then it is
    // the darker 0x808080.
    if (flagB(FLB_DISABLED)) v = win ? GetSysColor(COLOR_GRAYTEXT) : (fill == 0xC0C0C0 ? 0x808080 : 0xC0C0C0);
    // The complement is taken of the colour chosen so far, so highlighted disabled text goes from
    // 0xC0C0C0 to 0x3F3F3F. With window colours the highlight colour replaces the grey one.
    if (highlighted) v = win ? GetSysColor(COLOR_HIGHLIGHTTEXT) : (~v & 0xFFFFFF);
  }
  *out = v;
}

void FLDDAMAGE(WORD /*flags*/, const RECT* rect) {
  FLDCURRENT& c = current();
  if (!rect || emptyRect(*rect) || !c.lpField) return;
  // The damage is kept in the line table's header, so a field without a table needs one before
  // anything can be recorded.
  if (!c.lpLines) FLDCREATELINETABLE();
  RECT d{static_cast<SHORT>(headerWord(lth::kDamage)), static_cast<SHORT>(headerWord(lth::kDamage + 2)),
         static_cast<SHORT>(headerWord(lth::kDamage + 4)), static_cast<SHORT>(headerWord(lth::kDamage + 6))};
  // The header keeps one bounding rectangle, not a list: damage from 0 to 10 and then from 30 to
  // 40 is recorded as 0 to 40, and the lines between are painted as well.
  if (emptyRect(d)) d = *rect;
  else {
    d.left = std::min(d.left, rect->left);
    d.top = std::min(d.top, rect->top);
    d.right = std::max(d.right, rect->right);
    d.bottom = std::max(d.bottom, rect->bottom);
  }
  setHeaderWord(lth::kDamage, static_cast<WORD>(d.left));
  setHeaderWord(lth::kDamage + 2, static_cast<WORD>(d.top));
  setHeaderWord(lth::kDamage + 4, static_cast<WORD>(d.right));
  setHeaderWord(lth::kDamage + 6, static_cast<WORD>(d.bottom));
  // The repaint request covers just the new rectangle, one pixel larger at the right and bottom.
  // The damage stored in the header is not enlarged.
  RECT grown = *rect;
  grown.right = static_cast<SHORT>(grown.right + pixX());
  grown.bottom = static_cast<SHORT>(grown.bottom + pixY());
  IMDAMAGEOBJECTRECT(ql::store::context().hInstance, -2, -1, 0, c.lpField, &grown);
}

// Answers TRUE only when every bit of `flag` was set before. FALSE means either that bits were
// added now or that no table could be made. UPD_STRIP (1568) is 1024 + 512 + 32, so it needs the
// two arrow bits and UPD_SCROLLED together.
BOOL FLDSETUPDATE(WORD flag) {
  if (!current().lpLines && !FLDCREATELINETABLE()) return FALSE;
  WORD u = headerWord(lth::kUpdate);
  if ((u & flag) == flag) return TRUE;
  setHeaderWord(lth::kUpdate, static_cast<WORD>(u | flag));
  return FALSE;
}

void FLDINVALIDATELINES(WORD from, WORD to) {
  if (to < from) std::swap(from, to);
  FLDSETUPDATE(UPD_LINES);
  // A later call replaces these line numbers, while the damage rectangle grows with each call.
  // paintField goes by the rectangle, so earlier lines are still repainted.
  setHeaderWord(lth::kLinesFrom, from);
  setHeaderWord(lth::kLinesTo, to);
  RECT r;
  FLDLINESRECT(&r, from, to);
  FLDDAMAGE(0, &r);
}

void FLDINVALIDATERANGE(WORD from, WORD to) {
  if (to < from) std::swap(from, to);
  FLDSETUPDATE(UPD_RANGE);
  setHeaderWord(lth::kRangeFrom, from);
  setHeaderWord(lth::kRangeTo, to);
  RECT r;
  FLDRANGERECT(&r, from, to);
  FLDDAMAGE(0, &r);
}

void FLDINVALIDATETEXT(BOOL withBar) {
  FLDCURRENT& c = current();
  FLDSETUPDATE(UPD_TEXT);
  RECT r = c.rcText;
  if (withBar && fieldByte(fld::kBorderStyle) == BORDER_SCROLLING) {
    // UPD_STRIP includes the UPD_SCROLLED bit, but UPD_TEXT, set above, keeps paintField from
    // moving pixels for it.
    FLDSETUPDATE(UPD_STRIP);
    RECT bar;
    FLDSCROLLBARRECT(&bar);
    r.right = std::max(r.right, bar.right);
  }
  FLDDAMAGE(0, &r);
}

void FLDINVALIDATEOBJECT(WORD /*flags*/) {
  FLDSETUPDATE(UPD_SELECTION);
  // The full bounds are damaged, not just the text rectangle, so the frame is drawn again too.
  RECT b = boundsOf(current().lpField);
  FLDDAMAGE(0, &b);
}

void FLDINVALIDATESCROLLED(SHORT lines) {
  FLDSETUPDATE(UPD_SCROLLED);
  // Scrolls between two paints add up with their signs: 3 and then -1 leave 2. If they cancel out
  // to 0, scrollPixels declines to move anything.
  setHeaderWord(lth::kScrolled, static_cast<WORD>(static_cast<SHORT>(headerWord(lth::kScrolled)) + lines));
  RECT r = current().rcText;
  if (fieldByte(fld::kBorderStyle) == BORDER_SCROLLING) {
    FLDSETUPDATE(UPD_STRIP);
    RECT bar;
    FLDSCROLLBARRECT(&bar);
    r.right = std::max(r.right, bar.right);
  }
  FLDDAMAGE(0, &r);
}

void FLDINVALIDATESELCHANGE(WORD oldAnchor, WORD oldCaret, WORD newAnchor, WORD newCaret) {
  FLDSETUPDATE(UPD_SELCHANGE);
  setHeaderWord(lth::kSelChange, oldAnchor);
  setHeaderWord(lth::kSelChange + 2, oldCaret);
  setHeaderWord(lth::kSelChange + 4, newAnchor);
  setHeaderWord(lth::kSelChange + 6, newCaret);
  // The stretch covers the old and the new selection together, so text that lost its highlight is
  // repainted as well as text that gained it. Going from 5-9 to 5-12 repaints 5 to 12.
  WORD lo = std::min({oldAnchor, oldCaret, newAnchor, newCaret});
  WORD hi = std::max({oldAnchor, oldCaret, newAnchor, newCaret});
  RECT r;
  FLDRANGERECT(&r, lo, hi);
  FLDDAMAGE(0, &r);
}

void FLDINVALIDATEMARK(WORD kind, WORD from, WORD to) {
  if (!current().lpText) return;
  FLDSETUPDATE(UPD_MARK);
  setHeaderWord(lth::kMarkFrom, from);
  setHeaderWord(lth::kMarkTo, to);
  // One byte holds two kinds: this one in bits 2 and 3, and that of FLDINVALIDATESELECTION in bits
  // 0 and 1, which must survive. With 0x01 stored, a mark of kind 2 gives 0x09.
  if (current().lpLines)
    current().lpLines[lth::kRangeKinds] =
        static_cast<BYTE>((current().lpLines[lth::kRangeKinds] & 0x03) | ((kind & 3) << 2));
  RECT r;
  FLDRANGERECT(&r, std::min(from, to), std::max(from, to));
  FLDDAMAGE(0, &r);
}

void FLDINVALIDATESCROLL(SHORT lines) {
  FLDSETUPDATE(UPD_SCROLLTRACK);
  RECT bar;
  FLDSCROLLBARRECT(&bar);
  // With a line count, text and bar are damaged together; with 0, only the track is. UPD_SCROLLED
  // is not set here, and paintField moves pixels only when it is.
  if (lines) {
    setHeaderWord(lth::kScrolled, static_cast<WORD>(static_cast<SHORT>(headerWord(lth::kScrolled)) + lines));
    RECT r = current().rcText;
    r.right = std::max(r.right, bar.right);
    FLDDAMAGE(0, &r);
    return;
  }
  // The track between the arrows.
  bar.top = static_cast<SHORT>(bar.top + scrollArrowHeight());
  bar.bottom = static_cast<SHORT>(bar.bottom - scrollArrowHeight());
  FLDDAMAGE(0, &bar);
}

void FLDINVALIDATETHUMB(const RECT* rect) {
  FLDSETUPDATE(UPD_THUMB);
  FLDDAMAGE(0, rect);
}

void FLDINVALIDATEARROW(BOOL upper) {
  FLDSETUPDATE(upper ? UPD_UPPERARROW : UPD_LOWERARROW);
  RECT r;
  FLDSCROLLARROWRECT(&r, upper);
  FLDDAMAGE(0, &r);
}

void FLDINVALIDATESELECTION(WORD kind, WORD from, WORD to) {
  if (to < from) std::swap(from, to);
  RECT r;
  FLDRANGERECT(&r, from, to);
  if (emptyRect(r)) {
    // Nothing to show: the range is cleared.
    setHeaderWord(lth::kUpdate, static_cast<WORD>(headerWord(lth::kUpdate) & ~(UPD_SELECTION | UPD_SELCLEARED)));
    return;
  }
  FLDSETUPDATE(UPD_SELECTION);
  setHeaderWord(lth::kSelFrom, from);
  setHeaderWord(lth::kSelTo, to);
  if (current().lpLines)
    current().lpLines[lth::kRangeKinds] = static_cast<BYTE>((current().lpLines[lth::kRangeKinds] & ~0x03) | (kind & 3));
  FLDDAMAGE(0, &r);
}

void FLDREFRESH(void* object, WORD kind) {
  CDBSTATUS st = 0;
  if (!FLDSELECT(&st, object, TRUE)) return;
  FLDCURRENT& c = current();
  // For kind 1 the caret of a focused single-selection list is first brought to its marked line,
  // so the focus frame is drawn there. Without a marked line the caret stays where it is.
  if (kind == 1 && flagB(FLB_LIST) && c.fFocus && !flagB(FLB_MULTISELECT)) {
    EditState& e = editState();
    for (WORD i = 0, n = FLDLINECOUNT(); i < n; ++i)
      if (FLDISLINESELECTED(i)) {
        e.caretLine = i;
        e.anchor = FLDLINESTART(i);
        e.caret = FLDNEXTLINESTART(i);
        break;
      }
  }
  FLDSETUPDATE(UPD_SELECTION);
  RECT b = boundsOf(c.lpField);
  FLDDAMAGE(0, &b);
  // Releases the field selected at the top; any new way out after a successful FLDSELECT has to
  // pass through here.
  FLDRELEASE();
}

void FLDINVERTRANGE(HDC hdc, const RECT* rect) {
  // Lists are left out because they highlight whole lines through the line marks, not a range of
  // text.
  if (!flagB(FLB_LIST) && rect && !emptyRect(*rect)) InvertRect(hdc, rect);
}

DWORD FLDLINESINRECT(const RECT* rect) {
  FLDCURRENT& c = current();
  const WORD n = FLDLINECOUNT();
  WORD first = 0xFFFF, last = 0;
  int y = c.rcText.top;
  for (WORD line = fieldWord(fld::kFirstLine); line < n && y < c.rcText.bottom; ++line) {
    const int h = FLDLINEHEIGHT(line);
    if (y + h > rect->top && y < rect->bottom) {
      if (first == 0xFFFF) first = line;
      last = line;
    }
    y += h;
  }
  return first == 0xFFFF ? MAKELONG(1, 0) : MAKELONG(first, last);  // none: first above last
}

void FLDINVERTSELECTION(HDC hdc, WORD from, WORD to) {
  FLDCURRENT& c = current();
  if (flagB(FLB_LIST)) return;
  if (to < from) std::swap(from, to);
  const WORD first = FLDLINEOFPOS(from), last = FLDLINEOFPOS(to);
  // Lines scrolled off above are skipped by starting at the first visible one.
  for (WORD line = std::max(first, fieldWord(fld::kFirstLine)); line <= last && line < FLDLINECOUNT(); ++line) {
    const int top = FLDLINETOP(line);
    // Lines run downwards, so the first one past the bottom ends the loop.
    if (top < 0 || top >= c.rcText.bottom) break;
    // A final line break is left out.
    const WORD a = std::max(from, FLDLINESTART(line)), z = std::min(to, FLDLINETEXTEND(line));
    // An empty line, or one whose selected part is only its line break, leaves nothing to invert.
    if (z <= a) continue;
    // A last line that is only partly visible is cut at the bottom of the text area, so the
    // inversion does not spill onto the frame.
    RECT r{PXTTOCXT(static_cast<SHORT>(c.rcText.left + xOfPosition(line, a))), PYTTOCYT(static_cast<SHORT>(top)),
           PXTTOCXT(static_cast<SHORT>(c.rcText.left + xOfPosition(line, z))),
           PYTTOCYT(static_cast<SHORT>(std::min<int>(top + FLDLINEHEIGHT(line), c.rcText.bottom)))};
    FLDINVERTRANGE(hdc, &r);
  }
}

void FLDDRAWFRAME(void* object, BYTE style, HDC hdc) {
  const auto* p = static_cast<const uint8_t*>(object);
  const bool win = p[ql::render::head::kFlags] & ql::render::GOF_WINCOLORS;
  RECT px = toPixels(boundsOf(object));
  if (style == BORDER_NONE || emptyRect(px)) return;
  // The comparison rests on the numeric order of the border styles: BORDER_RAISED and those above
  // it take the button shadow colour.
  COLORREF frame = win ? GetSysColor(style >= BORDER_RAISED ? COLOR_BTNSHADOW : COLOR_WINDOWFRAME)
                       : load32(p + ql::render::head::kStroke) & 0xFFFFFF;
  HBRUSH fb = CreateSolidBrush(frame);
  if (style == BORDER_SHADOW) {
    // For 20 by 12 pixels the shadow is 4 wide and 3 high, which leaves a body of 16 by 9.
    const int sx = std::min<int>((px.right - px.left) / 4, kShadowPixels);
    const int sy = std::min<int>((px.bottom - px.top) / 4, kShadowPixels);
    RECT body{px.left, px.top, static_cast<SHORT>(px.right - sx), static_cast<SHORT>(px.bottom - sy)};
    FrameRect(hdc, &body, fb);
    // The strips start one shadow size down and in from the body's corners, which makes the shadow
    // look offset. They overlap in the bottom right corner, harmlessly, as both use the same
    // brush.
    RECT right{body.right, static_cast<SHORT>(px.top + sy), px.right, px.bottom};
    RECT below{static_cast<SHORT>(px.left + sx), body.bottom, px.right, px.bottom};
    FillRect(hdc, &right, fb);
    FillRect(hdc, &below, fb);
  } else {
    FrameRect(hdc, &px, fb);
    if (style == BORDER_RAISED || style == BORDER_INSET) {
      const COLORREF light = win ? GetSysColor(COLOR_BTNHIGHLIGHT) : 0xFFFFFF;
      const COLORREF dark = win ? GetSysColor(COLOR_BTNSHADOW) : 0x000000;
      // The light seems to come from the top left: a raised field is light there and dark at the
      // bottom right, an inset one the reverse.
      const COLORREF tl = style == BORDER_RAISED ? light : dark, br = style == BORDER_RAISED ? dark : light;
      RECT top{static_cast<SHORT>(px.left + 1), static_cast<SHORT>(px.top + 1), static_cast<SHORT>(px.right - 1),
               static_cast<SHORT>(px.top + 2)};
      RECT left{static_cast<SHORT>(px.left + 1), static_cast<SHORT>(px.top + 1), static_cast<SHORT>(px.left + 2),
                static_cast<SHORT>(px.bottom - 1)};
      RECT bottom{static_cast<SHORT>(px.left + 1), static_cast<SHORT>(px.bottom - 2), static_cast<SHORT>(px.right - 1),
                  static_cast<SHORT>(px.bottom - 1)};
      RECT right{static_cast<SHORT>(px.right - 2), static_cast<SHORT>(px.top + 1), static_cast<SHORT>(px.right - 1),
                 static_cast<SHORT>(px.bottom - 1)};
      // The order settles the two corners the edges share: bottom and right are filled last, so
      // the bottom left and top right pixels take their colour.
      fillRect(hdc, top, tl);
      fillRect(hdc, left, tl);
      fillRect(hdc, bottom, br);
      fillRect(hdc, right, br);
    }
  }
  DeleteObject(fb);
}

BOOL FLDPAINT(CDBSTATUS* st, void* object, HDC hdc) {
  if (!FLDSELECT(st, object, TRUE)) return FALSE;
  BOOL ok = paintField(hdc, false);
  // The status is read while the field is still the current one, before the release.
  if (!ok && st) *st = current().bStatus;
  FLDRELEASE();
  return ok;
}

}  // extern "C"
