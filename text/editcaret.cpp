// The caret and selection keys of the focused field, word boundaries,
// keeping the caret in view, and the keys of list fields.
//
// Word separators here are Tab, LF, CR and the blank (double clicks use
// the wider set of FLDISWORDBREAK). A CR LF pair is one step. Vertical moves
// keep the goal x, so that the caret comes back to its column after a short
// line.
#include <algorithm>

#include "text/caret.h"
#include "text/edit.h"
#include "text/layout.h"
#include "text/lines.h"
#include "text/listlines.h"
#include "text/paint.h"
#include "text/scrolltrack.h"
#include "text/sideways.h"

using namespace ql::text;

namespace {

constexpr BYTE kLF = 10, kCR = 13;

bool separator(BYTE c) { return c == 9 || c == kLF || c == kCR || c == ' '; }
BYTE charAt(WORD p) { return static_cast<BYTE>(FLDCHARAT(p)); }

// The caret to a position on a given line, keeping the goal x.
void caretOnLine(WORD line, WORD position) {
  EditState& e = editState();
  const SHORT goal = e.goalX;
  e.caret = position;
  FLDPLACECARET(line);
  e.goalX = goal;
}

// The caret to the position of a line nearest the goal x.
void caretToGoal(WORD line) {
  EditState& e = editState();
  SHORT x = 0;
  const WORD pos = FLDPOSATX(line, e.goalX, &x);
  e.caret = pos;
  e.caretLine = line;
  FLDCARETX(line);  // top and height of the caret line
  e.caretX = x;
}

bool lineBelowFits(WORD line) {
  const FLDCURRENT& c = current();
  const int top = FLDLINETOP(line);
  return top >= 0 && top + FLDLINEHEIGHT(line) <= c.rcText.bottom;
}

// After a page scroll: the caret at the goal point, its place on the screen kept.
void caretAtScreenPlace(int offsetY) {
  EditState& e = editState();
  const FLDCURRENT& c = current();
  POINT pt{static_cast<SHORT>(c.rcText.left + e.goalX), static_cast<SHORT>(c.rcText.top + std::max(offsetY, 0))};
  BOOL below = FALSE;
  caretToGoal(FLDLINEATPOINT(pt, &below));
}

}  // namespace

extern "C" {

WORD FLDWORDBOUNDARY(WORD p, int direction) {
  const WORD len = current().wTextLength;
  if (direction > 0) {
    if (p >= len) return len;
    if (separator(charAt(p))) {
      while (p < len && separator(charAt(p))) ++p;
      return p;
    }
    while (p < len && !separator(charAt(p))) ++p;
    const WORD wordEnd = p;
    while (p < len && separator(charAt(p))) ++p;
    return p < len ? p : wordEnd;
  }
  while (p > 0 && separator(charAt(static_cast<WORD>(p - 1)))) --p;
  while (p > 0 && !separator(charAt(static_cast<WORD>(p - 1)))) --p;
  return p;
}

// Shift's extension is the caller's (the anchor stays): the moves only place the caret.
void FLDCARETLEFT(BOOL, BOOL word) {
  EditState& e = editState();
  if (e.caret == 0) return;
  WORD p = e.caret;
  if (word) {
    p = FLDWORDBOUNDARY(p, -1);
  } else {
    const bool pair = p >= 2 && charAt(static_cast<WORD>(p - 1)) == kLF && charAt(static_cast<WORD>(p - 2)) == kCR;
    p = static_cast<WORD>(p - (pair ? 2 : 1));
  }
  e.caret = p;
  FLDPLACECARET(FLDLINEOFPOS(p));
}

void FLDCARETRIGHT(BOOL, BOOL word) {
  EditState& e = editState();
  const WORD len = current().wTextLength;
  if (e.caret >= len) return;
  WORD p = e.caret;
  if (word) {
    p = FLDWORDBOUNDARY(p, 1);
  } else {
    const bool pair = charAt(p) == kCR && p + 1 < len && charAt(static_cast<WORD>(p + 1)) == kLF;
    p = static_cast<WORD>(p + (pair ? 2 : 1));
  }
  e.caret = p;
  FLDPLACECARET(FLDLINEOFPOS(p));
}

void FLDCARETUP(BOOL) {
  EditState& e = editState();
  if (isSingleLine() || e.caretLine == 0) return;
  const WORD line = e.caretLine;
  if (line <= fieldWord(fld::kFirstLine)) FLDSCROLLUPFORCARET();
  caretToGoal(static_cast<WORD>(line - 1));
}

void FLDCARETDOWN(BOOL) {
  EditState& e = editState();
  if (isSingleLine()) return;
  const WORD line = e.caretLine;
  if (line + 1 >= FLDLINECOUNT()) layoutToEnd();
  if (line + 1 >= FLDLINECOUNT()) return;
  const WORD next = static_cast<WORD>(line + 1);
  if (!lineBelowFits(next) && !FLDSCROLLDOWNFORCARET()) return;
  caretToGoal(next);
}

void FLDKEYHOME(BOOL, BOOL ctrl) {
  EditState& e = editState();
  if (ctrl || scrollsSideways()) {  // one line scrolled sideways: its start is the text's
    FLDCARETTOSTART();
    return;
  }
  caretOnLine(e.caretLine, FLDLINESTART(e.caretLine));
  e.goalX = e.caretX;
}

void FLDKEYEND(BOOL, BOOL ctrl) {
  EditState& e = editState();
  if (scrollsSideways()) {
    e.caret = current().wTextLength;
    showTextEnd();
    FLDPLACECARET(0);
    return;
  }
  if (ctrl) {
    FLDCARETTOEND();
    return;
  }
  const WORD line = e.caretLine;
  e.caret = FLDLINETEXTEND(line);
  FLDPLACECARET(line);
}

void FLDCARETTOSTART(void) {
  EditState& e = editState();
  e.caret = 0;
  FLDSETSCROLL(0);
  FLDPLACECARET(0);
}

void FLDCARETTOEND(void) {
  EditState& e = editState();
  layoutToEnd();
  e.caret = current().wTextLength;
  FLDPLACECARET(FLDLINEOFPOS(e.caret));
}

void FLDPAGEDOWNCARET(BOOL) {
  EditState& e = editState();
  if (isSingleLine()) {
    FLDCARETTOEND();
    return;
  }
  layoutToEnd();
  const FLDCURRENT& c = current();
  const int offsetY = e.caretTop - c.rcText.top;
  const WORD first = fieldWord(fld::kFirstLine), n = FLDLINECOUNT();
  WORD next = FLDLINEAFTERHEIGHT(first, c.wTextHeight);
  if (flagB(FLB_LIST)) next = std::min(next, FLDLASTTOPLINE());
  // On the last screen the caret goes to the end.
  int shown = 0;
  for (WORD i = first; i < n; ++i) shown += FLDLINEHEIGHT(i);
  if (shown <= c.wTextHeight || next <= first) {
    FLDCARETTOEND();
    return;
  }
  FLDSETSCROLL(next);
  caretAtScreenPlace(offsetY);
}

void FLDPAGEUPCARET(BOOL) {
  EditState& e = editState();
  if (isSingleLine()) {
    FLDCARETTOSTART();
    return;
  }
  const FLDCURRENT& c = current();
  const WORD first = fieldWord(fld::kFirstLine);
  if (first == 0) {
    if (e.caretLine == 0) beepOnce();
    FLDCARETTOSTART();
    return;
  }
  const int offsetY = e.caretTop - c.rcText.top;
  WORD to = FLDLINEBEFOREHEIGHT(first, c.wTextHeight);
  if (to == first) to = static_cast<WORD>(first - 1);
  FLDSETSCROLL(to);
  caretAtScreenPlace(offsetY);
}

BOOL FLDSCROLLDOWNFORCARET(void) {
  const WORD line = static_cast<WORD>(editState().caretLine + 1);
  const WORD top = FLDTOPLINEFOR(line, 0);
  if (top <= fieldWord(fld::kFirstLine)) return FLDSCROLLLINEDOWN();
  return FLDSETSCROLL(top);
}

BOOL FLDSCROLLUPFORCARET(void) { return FLDSCROLLLINEUP(); }

void FLDSCROLLTOCARET(BOOL clamp) {
  EditState& e = editState();
  if (clamp && flagB(FLB_NOWRAP)) {
    e.caret = std::min(e.caret, static_cast<WORD>(std::max(FLDLINETEXTEND(e.caretLine), FLDLINESTART(e.caretLine))));
  }
  if (isSingleLine()) {
    scrollSidewaysToCaret();
    return;
  }
  const WORD first = fieldWord(fld::kFirstLine);
  const WORD line = e.caretLine;
  if (line < first) {
    FLDSETSCROLL(line);
  } else if (line > first && !lineBelowFits(line)) {
    WORD top = FLDTOPLINEFOR(line, 0);
    if (flagB(FLB_LIST) && !e.hold) top = std::min(top, FLDLASTTOPLINE());
    // A selection over several lines shows from its first line when it fits.
    const WORD selFirst = FLDLINEOFPOS(selStart());
    if ((!flagB(FLB_LIST) || e.hold) && selFirst < top && FLDTOPLINEFOR(line, 0) <= selFirst) top = selFirst;
    if (top != first) FLDSETSCROLL(top);
  } else {
    return;
  }
  FLDCARETX(line);  // the caret line's new top
}

DWORD FLDGETSELECTION(void) { return MAKELONG(editState().anchor, editState().caret); }

void FLDLISTKEYCOMMAND(WORD message, WORD code, WORD) {
  EditState& e = editState();
  const WORD n = FLDLINECOUNT();
  const WORD old = e.caretLine;
  WORD line = old;
  if (message == GOMSG_CHAR) {
    const BYTE ch = static_cast<BYTE>(code);
    if (ch == ' ' && flagB(FLB_MULTISELECT)) {
      FLDSELECTLINE(line, !FLDISLINESELECTED(line));
      return;
    }
    // The next line whose text starts with the character (without regard to case).
    auto fold = [](BYTE b) { return static_cast<BYTE>(b >= 'a' && b <= 'z' ? b - 32 : b); };
    for (WORD k = 1; k <= n; ++k) {
      const WORD i = static_cast<WORD>((old + k) % n);
      if (FLDLINESTART(i) < current().wTextLength && fold(charAt(FLDLINESTART(i))) == fold(ch)) {
        line = i;
        break;
      }
    }
  } else {
    switch (code) {
      case FLDVK_PRIOR: line = FLDLINEBEFOREHEIGHT(line, current().wTextHeight); break;
      case FLDVK_NEXT: line = FLDLINEAFTERHEIGHT(line, current().wTextHeight); break;
      case FLDVK_END: line = static_cast<WORD>(n - 1); break;
      case FLDVK_HOME: line = 0; break;
      case FLDVK_RIGHT: case FLDVK_DOWN: if (line + 1 < n) ++line; break;
      case FLDVK_LEFT: case FLDVK_UP: if (line > 0) --line; break;
      default: return;
    }
  }
  e.caretLine = line;
  e.anchor = FLDLINESTART(line);
  e.caret = FLDNEXTLINESTART(line);
  if (!flagB(FLB_MULTISELECT) && line != old) {
    FLDSELECTLINE(old, FALSE);
    FLDSELECTLINE(line, TRUE);
  } else if (!flagB(FLB_MULTISELECT)) {
    FLDSELECTLINE(line, TRUE);
  }
  FLDSCROLLTOCARET(FALSE);
  FLDPLACECARET(line);
}

}  // extern "C"
