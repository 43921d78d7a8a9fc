// Scrolling a field by lines and pages, and the mouse on a scrolling field's
// scroll bar: pressing an arrow or the track scrolls (and repeats while the
// mouse stays on it), dragging the thumb scrolls to where it is let go.
#include <algorithm>

#include "platform/user.h"
#include "ql30utl/units.h"
#include "text/layout.h"
#include "text/lines.h"
#include "text/paint.h"
#include "text/scrolltrack.h"

namespace {

using namespace ql::text;

struct Tracking {
  const void* field = nullptr;  // the field whose bar is pressed
  int part = -1;
  POINT press{};
  POINT last{};
  bool dragging = false;
};
Tracking g_track;

bool scrollBy(int lines) {
  const int first = fieldWord(fld::kFirstLine);
  if (!layoutToEnd()) return false;
  const int last = FLDLINECOUNT() - 1;
  const int to = std::clamp(first + lines, 0, std::max(last, 0));
  if (to == first) {
    MessageBeep(0);  // at the first or last line already
    return false;
  }
  return FLDSETSCROLL(static_cast<WORD>(to)) != FALSE;
}

// The action of a pressed part, once.
void act(int part) {
  switch (part) {
    case 0: FLDSCROLLLINEUP(); break;
    case 1: FLDSCROLLLINEDOWN(); break;
    case 2: FLDSCROLLPAGEUP(); break;
    case 3: FLDSCROLLPAGEDOWN(); break;
    default: break;
  }
}

}  // namespace

extern "C" {

BOOL FLDSCROLLLINEUP(void) { return scrollBy(-1); }
BOOL FLDSCROLLLINEDOWN(void) { return scrollBy(1); }
BOOL FLDSCROLLPAGEUP(void) {
  const WORD first = fieldWord(fld::kFirstLine);
  if (first == 0) return scrollBy(-1);
  WORD to = FLDLINEBEFOREHEIGHT(first, current().wTextHeight);
  if (to == first) to = static_cast<WORD>(first - 1);
  return scrollBy(int(to) - int(first));
}
BOOL FLDSCROLLPAGEDOWN(void) {
  if (!layoutToEnd()) return FALSE;
  const WORD first = fieldWord(fld::kFirstLine);
  WORD to = FLDLINEAFTERHEIGHT(first, current().wTextHeight);
  if (to == first) to = static_cast<WORD>(first + 1);
  return scrollBy(int(to) - int(first));
}

BOOL FLDSCROLLMOUSEDOWN(POINT pt) {
  const int part = FLDSCROLLHITTEST(pt);
  if (part < 0) return FALSE;
  g_track = Tracking{current().lpField, part, pt, pt, false};
  if (part == 5) {
    RECT thumb;
    g_track.dragging = FLDSCROLLTHUMBRECT(fieldWord(fld::kFirstLine), &thumb) != FALSE;
    return TRUE;
  }
  act(part);
  FLDSETUPDATE(part == 0 ? UPD_UPPERARROW : part == 1 ? UPD_LOWERARROW : UPD_SCROLLTRACK);
  return TRUE;
}

void FLDSCROLLMOUSEMOVE(POINT pt) {
  const POINT before = g_track.last;
  g_track.last = pt;
  if (g_track.part < 0) return;
  if (g_track.dragging) {
    // The dragged outline follows the point: its old and new places are drawn again.
    RECT was{}, now{};
    g_track.last = before;
    FLDSCROLLDRAGRECT(&was);
    g_track.last = pt;
    FLDSCROLLDRAGRECT(&now);
    RECT both{std::min(was.left, now.left), std::min(was.top, now.top), std::max(was.right, now.right),
              std::max(was.bottom, now.bottom)};
    FLDINVALIDATETHUMB(&both);
    return;
  }
  if (FLDSCROLLHITTEST(pt) == g_track.part) act(g_track.part);
}

void FLDSCROLLREPEAT(void) {
  if (g_track.part >= 0 && !g_track.dragging && FLDSCROLLHITTEST(g_track.last) == g_track.part) act(g_track.part);
}

void FLDSCROLLMOUSEUP(POINT pt) {
  if (g_track.dragging && pt.y != g_track.press.y)
    FLDSCROLLDRAGTHUMB(FLDSCROLLTHUMBPOS() + (pt.y - g_track.press.y));
  if (g_track.part >= 0) FLDINVALIDATETEXT(TRUE);
  g_track = Tracking{};
}

BOOL FLDSCROLLDRAGRECT(RECT* rect) {
  *rect = RECT{};
  if (!g_track.dragging || g_track.field != current().lpField) return FALSE;
  RECT thumb;
  if (!FLDSCROLLTHUMBRECT(0, &thumb)) return FALSE;
  const int track = FLDSCROLLTRACKLENGTH();
  const int offset = std::clamp<int>(FLDSCROLLTHUMBPOS() + (g_track.last.y - g_track.press.y), 0, std::max(track, 0));
  const int dy = offset - FLDSCROLLTHUMBPOS();
  *rect = RECT{thumb.left, static_cast<SHORT>(thumb.top + dy), thumb.right, static_cast<SHORT>(thumb.bottom + dy)};
  return TRUE;
}

int FLDSCROLLPRESSEDPART(void) { return g_track.field == current().lpField ? g_track.part : -1; }

}  // extern "C"
