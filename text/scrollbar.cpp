// The scroll bar that a scrolling field (border style 2) draws in a strip at
// the right of its bounds: geometry in page units, hit testing, the thumb,
// scrolling to a line and painting.
#include <algorithm>

#include "platform/user.h"
#include "ql30utl/units.h"
#include "render/gobject.h"
#include "text/layout.h"
#include "text/lines.h"
#include "text/paint.h"
#include "text/scrollimage.h"
#include "text/scrolltrack.h"

namespace {

using namespace ql::text;
using ql::load16;
using ql::load32;
using ql::store16;
using ql::store32;

// scrolltrack.cpp tests these codes as bare numbers: 0 to 3 pick a scroll action, 5 starts a drag
// and a negative one is a miss, so a value changed here must change there too.
constexpr int kHitNone = -1, kHitUpper = 0, kHitLower = 1, kHitTrackAbove = 2, kHitTrackBelow = 3, kHitThumb = 5,
              kHitCombo = 100;

RECT fieldBounds() { return recordBounds(current().lpField); }

bool inRect(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The last line the thumb counts to.
WORD thumbLastLine() {
  // A list that does not wrap stops at its last top line. Other fields count to their last line,
  // so 10 lines give 9.
  return flagB(FLB_LIST) && flagB(FLB_NOWRAP) ? FLDLASTTOPLINE() : static_cast<WORD>(FLDLINECOUNT() - 1);
}

// Edges are converted one by one, not as a size, so parts that share an edge in page units also
// share it in pixels.
RECT toPx(const RECT& r) { return RECT{PXTTOCXT(r.left), PYTTOCYT(r.top), PXTTOCXT(r.right), PYTTOCYT(r.bottom)}; }

constexpr COLORREF kTrackColour = 0xC0C0C0, kFaceColour = 0xFFFFFF, kFrameColour = 0x000000, kDisabledArrow = 0x808080;

}  // namespace

extern "C" {

void FLDSCROLLBARRECT(RECT* r) {
  *r = fieldBounds();
  // The strip is one pixel narrower than scrollBarWidth(), and its left edge is held at the
  // field's own left edge in a narrow field.
  r->left = std::max<SHORT>(r->left, static_cast<SHORT>(r->right + CXTTOPXT(1) - scrollBarWidth()));
}

BOOL FLDHASSCROLLBAR(void) {
  RECT b = fieldBounds();
  return b.right - b.left >= scrollBarWidth() && b.bottom - b.top >= scrollArrowHeight();
}

void FLDSCROLLARROWRECT(RECT* r, BOOL upper) {
  FLDSCROLLBARRECT(r);
  const SHORT a = scrollArrowHeight();
  // With no room for two arrows either call returns the whole strip; FLDSCROLLHITTEST then splits
  // it at the middle.
  if (r->bottom - r->top <= 2 * a) return;
  if (upper) r->bottom = static_cast<SHORT>(r->top + a);
  else r->top = static_cast<SHORT>(r->bottom - a);
}

SHORT FLDSCROLLTRACKLENGTH(void) {
  RECT s;
  FLDSCROLLBARRECT(&s);
  // This is the distance the thumb's top can travel, not the visible track. The two extra pixels
  // let the thumb overlap each arrow by one pixel at its ends of travel. The result is negative
  // when the thumb does not fit.
  return static_cast<SHORT>(s.bottom - s.top + 2 * CYTTOPYT(1) - 2 * scrollArrowHeight() - scrollThumbHeight());
}

SHORT FLDSCROLLTHUMBPOS(void) {
  FLDCURRENT& c = current();
  if (!c.lpField || c.wTextLength == 0 || isSingleLine()) return 0;
  const WORD last = thumbLastLine();
  // Both this test and the one on the track come before the division below; a field with one line
  // keeps its thumb at the top.
  if (last == 0) return 0;
  const int track = FLDSCROLLTRACKLENGTH();
  if (track <= 0) return 0;
  const WORD first = std::min<WORD>(fieldWord(fld::kFirstLine), last);
  return static_cast<SHORT>(static_cast<long>(track) * first / last);
}

// The line argument is ignored: the place comes from the field's stored first line. A track of
// length 0 still gives a thumb, a negative one leaves *r untouched.
BOOL FLDSCROLLTHUMBRECT(WORD /*firstLine*/, RECT* r) {
  if (FLDSCROLLTRACKLENGTH() < 0) return FALSE;
  FLDSCROLLBARRECT(r);
  r->top = static_cast<SHORT>(r->top + scrollArrowHeight() - CYTTOPYT(1) + FLDSCROLLTHUMBPOS());
  r->bottom = static_cast<SHORT>(r->top + scrollThumbHeight());
  r->left = static_cast<SHORT>(r->left + CXTTOPXT(1));
  r->right = static_cast<SHORT>(r->right - CXTTOPXT(1));
  return TRUE;
}

int FLDSCROLLHITTEST(POINT pt) {
  if (!FLDHASSCROLLBAR()) return kHitNone;
  RECT s;
  FLDSCROLLBARRECT(&s);
  if (!inRect(s, pt)) return kHitNone;
  // A combo edit's strip is one single part, so this must come before the arrow tests.
  if (flagB(FLB_COMBOEDIT)) return kHitCombo;
  const SHORT a = scrollArrowHeight();
  if (s.bottom - s.top <= 2 * a) return pt.y < s.top + (s.bottom - s.top) / 2 ? kHitUpper : kHitLower;
  // The arrows are tested before the thumb, so the pixel where they overlap belongs to the arrow.
  if (pt.y < s.top + a) return kHitUpper;
  if (pt.y >= s.bottom - a) return kHitLower;
  RECT thumb;
  if (FLDSCROLLTRACKLENGTH() >= 0 && FLDSCROLLTHUMBRECT(0, &thumb)) {
    if (pt.y < thumb.top) return kHitTrackAbove;
    if (pt.y < thumb.bottom) return kHitThumb;
    return kHitTrackBelow;
  }
  // No thumb fits between the arrows, so the two halves of the space page up and down.
  return pt.y < s.top + (s.bottom - s.top) / 2 ? kHitTrackAbove : kHitTrackBelow;
}

BOOL FLDSETSCROLL(WORD line) {
  // The line count used for the limit below needs the layout finished to the end of the text.
  if (!layoutToEnd()) return FALSE;
  const WORD n = FLDLINECOUNT();
  line = std::min<WORD>(line, static_cast<WORD>(n - 1));
  const WORD old = fieldWord(fld::kFirstLine);
  if (line == old) return TRUE;
  setFieldWord(fld::kFirstLine, line);
  FLDINVALIDATESCROLLED(static_cast<SHORT>(int(line) - int(old)));
  // The thumb's place is derived from the first line, so it is taken after that has been stored;
  // it is kept in pixels.
  if (fieldByte(fld::kBorderStyle) == BORDER_SCROLLING) current().wThumbPos = PYTTOCYT(FLDSCROLLTHUMBPOS());
  return TRUE;
}

BOOL FLDSCROLLDRAGTHUMB(int offset) {
  if (!layoutToEnd()) return FALSE;
  const int track = FLDSCROLLTRACKLENGTH();
  if (track <= 0) return TRUE;
  offset = std::clamp(offset, 0, track);
  return FLDSETSCROLL(static_cast<WORD>(static_cast<long>(thumbLastLine()) * offset / track));
}

void FLDSCROLLBARPAINT(HDC hdc) {
  if (!FLDHASSCROLLBAR()) return;
  const bool win = current().lpField[ql::render::head::kFlags] & ql::render::GOF_WINCOLORS;
  const bool disabled = flagB(FLB_DISABLED);
  const int pressed = FLDSCROLLPRESSEDPART();
  RECT s, up, down, thumb;
  FLDSCROLLBARRECT(&s);
  FLDSCROLLARROWRECT(&up, TRUE);
  FLDSCROLLARROWRECT(&down, FALSE);
  const RECT spx = toPx(s), upx = toPx(up), dpx = toPx(down);
  BarMetrics m;
  m.width = spx.right - spx.left;
  m.arrowHeight = upx.bottom - upx.top;
  m.thumbHeight = std::max<int>(1, PYTTOCYT(scrollThumbHeight()));
  m.trackHeight = spx.bottom - spx.top;
  // The system colour is read at each paint; when it has changed, the metrics differ and
  // barImageReady makes a new image.
  m.track = win ? GetSysColor(COLOR_SCROLLBAR) : kTrackColour;
  m.face = kFaceColour;
  m.arrow = kFrameColour;
  m.disabledArrow = kDisabledArrow;
  if (!barImageReady(m)) {
    current().bStatus = CDBSTATUS_CANNOT_MAKE_RESOURCE;  // the field still scrolls by keys
    return;
  }
  // The track goes down first over the whole strip; the arrows and the thumb are copied on top of
  // it.
  barBlitTrack(hdc, spx);
  // Arrows: pressed while tracked, grey in a disabled field.
  barBlitCell(hdc, disabled ? BarCell::UpDisabled : pressed == kHitUpper ? BarCell::UpPressed : BarCell::Up, upx);
  barBlitCell(hdc, disabled ? BarCell::DownDisabled : pressed == kHitLower ? BarCell::DownPressed : BarCell::Down, dpx);
  // `thumb` is filled in only when this is true, so each later use of it tests hasThumb first.
  const bool hasThumb = s.bottom - s.top > 2 * scrollArrowHeight() && FLDSCROLLTHUMBRECT(0, &thumb);
  if (hasThumb) barBlitCell(hdc, BarCell::Thumb, toPx(thumb));
  // The part being pressed is shown inverted: an arrow, or the track
  // between the arrow and the thumb.
  RECT part{};
  if (hasThumb && pressed == kHitTrackAbove) part = RECT{s.left, up.bottom, s.right, thumb.top};
  if (hasThumb && pressed == kHitTrackBelow) part = RECT{s.left, thumb.bottom, s.right, down.top};
  // With the thumb against an arrow the stretch between them is empty or reversed, and nothing is
  // inverted.
  if (part.right > part.left && part.bottom > part.top) {
    RECT px{PXTTOCXT(part.left), PYTTOCYT(part.top), PXTTOCXT(part.right), PYTTOCYT(part.bottom)};
    InvertRect(hdc, &px);
  }
  // The outline of a thumb being dragged.
  RECT dragged;
  if (FLDSCROLLDRAGRECT(&dragged)) {
    RECT dp{PXTTOCXT(dragged.left), PYTTOCYT(dragged.top), PXTTOCXT(dragged.right), PYTTOCYT(dragged.bottom)};
    // DrawFocusRect combines by XOR, so it must follow the pieces it is drawn over.
    // FLDSCROLLMOUSEMOVE invalidates the old and new places rather than drawing the outline a
    // second time.
    DrawFocusRect(hdc, &dp);
  }
  // The frame comes last, since the copied pieces reach to the strip's edges and would cover it.
  RECT px{PXTTOCXT(s.left), PYTTOCYT(s.top), PXTTOCXT(s.right), PYTTOCYT(s.bottom)};
  HBRUSH frame = CreateSolidBrush(kFrameColour);
  FrameRect(hdc, &px, frame);
  DeleteObject(frame);
}

}  // extern "C"
