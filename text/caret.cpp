// Point mapping, caret placement, word boundaries and mouse selection.
#include <algorithm>

#include "platform/user.h"
#include "render/focus.h"
#include "render/gobject.h"
#include "text/caret.h"
#include "text/edit.h"
#include "text/layout.h"
#include "text/lines.h"
#include "text/paint.h"
#include "text/scrolltrack.h"
#include "text/sideways.h"

using namespace ql::text;
using ql::load16;
using ql::load32;
using ql::store16;
using ql::store32;

namespace {

bool wordChar(BYTE c) {
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  if (c == 1 || c == 39 || (c >= 94 && c <= 96) || c == 124 || c == 126) return true;
  if (c < 128) return false;
  static constexpr BYTE kBreaks[] = {129, 130, 131, 132, 133, 134, 135, 136, 137, 139, 141, 142, 143, 144, 145,
                                     146, 147, 148, 149, 150, 151, 152, 153, 155, 157, 158, 160, 161, 182, 191,
                                     215, 247};
  return std::find(std::begin(kBreaks), std::end(kBreaks), c) == std::end(kBreaks);
}

}  // namespace

extern "C" {

WORD FLDLINEATPOINT(POINT pt, BOOL* below) {
  FLDCURRENT& c = current();
  if (below) *below = FALSE;
  if (isSingleLine()) return 0;
  const WORD n = FLDLINECOUNT();
  int top = c.rcText.top;
  for (WORD i = fieldWord(fld::kFirstLine); i < n; ++i) {
    top += FLDLINEHEIGHT(i);
    if (pt.y < top) return i;
  }
  if (below) *below = TRUE;
  return static_cast<WORD>(n - 1);
}

WORD FLDPOSATX(WORD line, SHORT x, SHORT* outX) {
  const BYTE align = FLDLINEALIGN(line);
  WORD pos;
  if (x <= lineStartX(line)) {
    pos = FLDLINESTART(line);
  } else if ((align == 1 || align == 3) &&
             x >= current().wTextWidth - static_cast<SHORT>(fieldWord(fld::kRightIndent))) {
    pos = FLDLINETEXTEND(line);
  } else if (align != 1 && align != 3 && x >= lineStartX(line) + FLDLINEWIDTH(line)) {
    pos = FLDLINETEXTEND(line);
  } else {
    pos = positionAtX(line, x);
  }
  if (outX) *outX = static_cast<SHORT>(xOfPosition(line, pos));
  return pos;
}

WORD FLDPOSATPOINT(POINT pt) {
  BOOL below = FALSE;
  WORD line = FLDLINEATPOINT(pt, &below);
  if (below) return current().wTextLength;
  return FLDPOSATX(line, static_cast<SHORT>(pt.x - current().rcText.left), nullptr);
}

SHORT FLDCARETX(WORD line) {
  EditState& e = editState();
  e.caretTop = FLDLINETOP(line);
  e.caretHeight = FLDLINEHEIGHT(line);
  return static_cast<SHORT>(lineStartX(line));
}

SHORT FLDCARETENDX(WORD line) {
  FLDCARETX(line);
  return static_cast<SHORT>(lineStartX(line) + FLDLINEWIDTHWITHBREAK(line));
}

POINT FLDPOINTOFPOS(WORD position) {
  WORD line = FLDLINEOFPOS(position);
  POINT p;
  p.x = static_cast<SHORT>(current().rcText.left + xOfPosition(line, position));
  p.y = FLDLINETOP(line);
  return p;
}

SHORT FLDPLACECARET(WORD line) {
  FLDCURRENT& c = current();
  EditState& e = editState();
  e.caret = std::min(e.caret, c.wTextLength);
  e.anchor = std::min(e.anchor, c.wTextLength);
  if (isSingleLine()) {
    line = 0;
    setFieldWord(fld::kFirstLine, 0);
  } else if (line >= FLDLINECOUNT() || e.caret < FLDLINESTART(line) || e.caret > FLDLINEEND(line)) {
    line = FLDLINEOFPOS(e.caret);
  }
  e.caretLine = line;
  SHORT x = FLDCARETX(line);
  if (e.caret != FLDLINESTART(line)) x = static_cast<SHORT>(xOfPosition(line, e.caret));
  e.caretX = e.goalX = x;
  return x;
}

WORD FLDCARETLINEFROMPOS(void) {
  EditState& e = editState();
  WORD line = FLDLINEOFPOS(e.caret);
  if (e.caret < e.anchor && line > 0 && FLDLINESTART(line) == e.caret) --line;
  FLDPLACECARET(line);
  return e.caretLine;
}

void FLDCARETFROMPOINT(POINT pt) {
  EditState& e = editState();
  BOOL below = FALSE;
  WORD line = FLDLINEATPOINT(pt, &below);
  e.caretLine = line;
  e.caretTop = FLDLINETOP(line);
  e.caretHeight = FLDLINEHEIGHT(line);
  if (below) {
    e.caret = current().wTextLength;
    FLDPLACECARET(line);
    return;
  }
  SHORT x = 0;
  e.caret = FLDPOSATX(line, static_cast<SHORT>(pt.x - current().rcText.left), &x);
  e.caretX = e.goalX = x;
}

BOOL FLDISWORDBREAK(BYTE ch) { return !wordChar(ch); }

WORD FLDWORDSTART(WORD position) {
  while (position > 0 && !FLDISWORDBREAK(static_cast<BYTE>(FLDCHARAT(static_cast<WORD>(position - 1))))) --position;
  return position;
}

WORD FLDWORDEND(WORD position) {
  const WORD len = current().wTextLength;
  while (position < len && !FLDISWORDBREAK(static_cast<BYTE>(FLDCHARAT(position)))) ++position;
  return position;
}

void FLDSETSELECTION(WORD anchor, WORD caret) {
  EditState& e = editState();
  const WORD len = current().wTextLength;
  const WORD oa = e.anchor, oc = e.caret;
  e.anchor = std::min(anchor, len);
  e.caret = std::min(caret, len);
  if (e.anchor != oa || e.caret != oc) {
    // A moved caret types in the format of its new place.
    e.stylePending = 0;
    e.fontPending = false;
    e.hotwordPending = 0;
    e.colourPending = false;
  }
  FLDPLACECARET(e.caretLine);
  if (current().fFocus) {
    FLDINVALIDATESELCHANGE(oa, oc, e.anchor, e.caret);
    FLDSCROLLTOCARET(FALSE);  // a selection set from outside is shown
  }
}

void FLDCLICK(POINT pt, BOOL extend) {
  EditState& e = editState();
  if (fieldByte(fld::kBorderStyle) == BORDER_SCROLLING && FLDSCROLLMOUSEDOWN(pt)) {
    e.scrollPressed = true;
    return;
  }
  e.stylePending = 0;
  e.hotwordPending = 0;
  const WORD oa = e.anchor, oc = e.caret;
  FLDCARETFROMPOINT(pt);
  if (!extend) e.anchor = e.caret;
  e.wordMode = 0;
  e.tracking = true;
  e.beeped = false;
  e.lastPoint = pt;
  if (current().fFocus) FLDINVALIDATESELCHANGE(oa, oc, e.anchor, e.caret);
}

void FLDDRAG(POINT pt) {
  FLDCURRENT& c = current();
  EditState& e = editState();
  if (e.scrollPressed) {
    FLDSCROLLMOUSEMOVE(pt);
    return;
  }
  if (!e.tracking) return;
  e.lastPoint = pt;
  pt.y = std::clamp<SHORT>(pt.y, c.rcText.top, static_cast<SHORT>(c.rcText.bottom - 1));
  if (scrollsSideways()) pt.x = std::clamp<SHORT>(pt.x, c.rcText.left, static_cast<SHORT>(c.rcText.right - 1));
  const WORD oa = e.anchor, oc = e.caret;
  FLDCARETFROMPOINT(pt);
  if (e.wordMode) {
    // Whole words from the anchor word.
    if (e.caret < e.anchor) e.caret = FLDWORDSTART(e.caret);
    else e.caret = FLDWORDEND(e.caret);
  }
  if (c.fFocus) FLDINVALIDATESELCHANGE(oa, oc, e.anchor, e.caret);
}

int FLDAUTOSCROLL(void) {
  FLDCURRENT& c = current();
  EditState& e = editState();
  if (e.tracking && !e.scrollPressed && scrollsSideways()) return autoScrollSideways();
  if (!e.tracking || e.scrollPressed || isSingleLine()) return 0;
  const int direction = e.lastPoint.y < c.rcText.top ? 1 : e.lastPoint.y >= c.rcText.bottom ? 2 : 0;
  if (!direction) return 0;
  layoutToEnd();
  const WORD first = fieldWord(fld::kFirstLine);
  const bool atEnd = direction == 1 ? first == 0 : FLDLASTVISIBLELINE() + 1 >= FLDLINECOUNT();
  if (atEnd) {
    if (!e.beeped) MessageBeep(0);  // once at the first or last line
    e.beeped = true;
  } else {
    FLDSETSCROLL(static_cast<WORD>(direction == 1 ? first - 1 : first + 1));
  }
  FLDDRAG(e.lastPoint);
  return direction;
}

void FLDRELEASECLICK(POINT pt) {
  EditState& e = editState();
  if (e.scrollPressed) {
    FLDSCROLLMOUSEUP(pt);
    e.scrollPressed = false;
  } else if (e.tracking) {
    FLDDRAG(pt);
  }
  e.tracking = false;
}

// The kinds are those the focus code sends with message 0x3025: 0 the field
// loses the focus, 1 gains it, 2 keeps it in another state, 3 refresh.
BOOL FLDFOCUSCHANGE(WORD kind) {
  FLDCURRENT& c = current();
  EditState& e = editState();
  const WORD from = std::min(e.anchor, e.caret), to = std::max(e.anchor, e.caret);
  const bool mine = focusField() == c.lpField;
  switch (kind) {
    case FOCUSMODE_GAIN:
      if (flagB(FLB_DISABLED)) {
        // A disabled field takes no caret; its old selection is redrawn.
        if (mine && from != to) FLDINVALIDATERANGE(from, to);
        return TRUE;
      }
      // The caret at the start of the first visible line; a list puts it on
      // its first marked line (unless it takes several) and marks that.
      e = EditState{};
      e.caretLine = fieldWord(fld::kFirstLine);
      if (flagB(FLB_LIST) && !flagB(FLB_MULTISELECT)) {
        for (WORD i = 0, n = FLDLINECOUNT(); i < n; ++i)
          if (FLDISLINESELECTED(i)) {
            e.caretLine = i;
            break;
          }
      }
      e.caret = e.anchor = FLDLINESTART(e.caretLine);
      if (flagB(FLB_LIST)) e.caret = FLDNEXTLINESTART(e.caretLine);
      c.fFocus = true;
      setFocusField(c.lpField);
      FLDPLACECARET(e.caretLine);
      return TRUE;
    case FOCUSMODE_LOSE:
      // The selection is no longer shown: its text is drawn again.
      c.fFocus = false;
      if (mine) {
        if (from != to && !flagB(FLB_LIST)) FLDINVALIDATERANGE(from, to);
        if (flagB(FLB_LIST)) FLDINVALIDATELINES(e.caretLine, e.caretLine);  // its focus frame goes
        setFocusField(nullptr);
      }
      return TRUE;
    case FOCUSMODE_STATE:
      // Kept in another state: a list follows its marked line, the rest
      // redraw their selection.
      if (mine && flagB(FLB_LIST)) return FLDLISTFOCUS();
      if (mine && from != to) FLDINVALIDATERANGE(from, to);
      return TRUE;
    case FOCUSMODE_REFRESH:
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL FLDLISTFOCUS(void) {
  FLDCURRENT& c = current();
  EditState& e = editState();
  if (!flagB(FLB_LIST) || focusField() != c.lpField) return FALSE;
  const WORD old = e.caretLine;
  if (!flagB(FLB_MULTISELECT))
    for (WORD i = 0, n = FLDLINECOUNT(); i < n; ++i)
      if (FLDISLINESELECTED(i)) {
        e.caretLine = i;
        break;
      }
  e.anchor = FLDLINESTART(e.caretLine);
  e.caret = FLDNEXTLINESTART(e.caretLine);
  // The focus frame moves from the old caret line to the new one.
  FLDINVALIDATELINES(std::min(old, e.caretLine), std::max(old, e.caretLine));
  return TRUE;
}

BOOL FLDCARETRECT(RECT* r) {
  FLDCURRENT& c = current();
  const EditState& e = editState();
  *r = RECT{};
  const bool visible = c.lpField && (c.lpField[ql::render::head::kFlags] & ql::render::GOF_VISIBLE);
  if (!visible || c.wTextWidth <= 0 || flagB(FLB_LIST) || e.caretLine < fieldWord(fld::kFirstLine)) return FALSE;
  const int top = FLDLINETOP(e.caretLine);
  if (top < 0 || top >= c.rcText.bottom) return FALSE;
  const int x = std::clamp<int>(c.rcText.left + e.caretX, c.rcText.left, c.rcText.right - onePixelX());
  r->left = static_cast<SHORT>(x);
  r->right = static_cast<SHORT>(x + onePixelX());
  r->top = static_cast<SHORT>(top);
  r->bottom = static_cast<SHORT>(std::min<int>(top + FLDLINEHEIGHT(e.caretLine), c.rcText.bottom));
  return TRUE;
}

WORD FLDGETCARETSTYLE(void) {
  const EditState& e = editState();
  if (e.stylePending) return e.stylePending;
  if (e.caret == 0 || current().wTextLength == 0) return FLDRUNSTYLE(0);
  return FLDRUNSTYLE(FLDRUNOFPOS(static_cast<WORD>(e.caret - 1)));
}

void FLDSETPENDINGSTYLE(WORD style) { editState().stylePending = style; }

WORD FLDGETCARETHOTWORD(void) {
  const EditState& e = editState();
  if (e.hotwordPending) return e.hotwordPending;
  if (e.caret == 0 || !current().lpRuns) return 0;
  return FLDRUNHOTWORD(FLDRUNOFPOS(static_cast<WORD>(e.caret - 1)));
}

void FLDDOUBLECLICK(POINT pt) {
  EditState& e = editState();
  if (e.scrollPressed || (fieldByte(fld::kBorderStyle) == BORDER_SCROLLING && FLDSCROLLHITTEST(pt) >= 0)) {
    FLDCLICK(pt, FALSE);
    return;
  }
  if (flagB(FLB_LIST)) return;
  FLDCARETFROMPOINT(pt);
  WORD from = FLDWORDSTART(e.caret), to = FLDWORDEND(e.caret);
  if (!wraps()) to = std::min(to, FLDLINETEXTEND(e.caretLine));
  const WORD oa = e.anchor, oc = e.caret;
  e.anchor = from;
  e.caret = to;
  e.wordMode = 1;
  FLDPLACECARET(e.caretLine);
  if (current().fFocus) FLDINVALIDATESELCHANGE(oa, oc, e.anchor, e.caret);
}

void FLDRANGERECT(RECT* r, WORD from, WORD to) {
  FLDCURRENT& c = current();
  if (to < from) std::swap(from, to);
  const WORD l1 = FLDLINEOFPOS(from), l2 = FLDLINEOFPOS(to);
  FLDLINESRECT(r, l1, l2);
  if (l1 == l2 && r->right > r->left) {
    r->left = static_cast<SHORT>(c.rcText.left + xOfPosition(l1, from));
    int right = c.rcText.left + xOfPosition(l1, to) + onePixelX();
    r->right = static_cast<SHORT>(std::min<int>(right, c.rcText.right));
    if (r->right <= r->left) r->right = static_cast<SHORT>(r->left + onePixelX());
  }
}

}  // extern "C"
