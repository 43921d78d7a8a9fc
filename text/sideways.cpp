// Sideways scrolling of one-line fields (see sideways.h).
#include "text/sideways.h"

#include <algorithm>

#include "platform/user.h"
#include "text/caret.h"
#include "text/layout.h"
#include "text/lines.h"
#include "text/paint.h"

namespace ql::text {
namespace {

constexpr int kQuarter = 4;
constexpr int kEndShownEighths = 7;

// A tab counts as a full tab spacing here (its advance from x = 0), because a walk backwards does
// not yet know where the tab will stand.
SHORT widthBefore(WORD position) {
  const BYTE ch = static_cast<BYTE>(FLDCHARAT(position));
  return ch == '\t' ? tabAdvance(0) : charWidthAt(position);
}

}  // namespace

bool scrollsSideways() { return isSingleLine() && flagA(FLA_SIDEWAYS); }

bool scrollSidewaysToCaret() {
  const EditState& e = editState();
  if (!scrollsSideways() || !current().lpLines) return false;
  const WORD first = FLDLINESTART(0), caret = e.caret;
  const int width = current().wTextWidth;
  WORD want = first;
  if (caret < first) {
    // With a text width of 4000 the line then starts up to 1000 units before the caret.
    want = FLDPOSBEFORE(caret, static_cast<SHORT>(width / kQuarter));
    // When the character before the caret is wider than that quarter, FLDPOSBEFORE answers the
    // caret itself; this still brings one character into view before it.
    if (caret > 0) want = std::min<WORD>(want, static_cast<WORD>(caret - 1));
  } else if (caret > FLDLINETEXTEND(0) || xOfPosition(0, caret) - lineStartX(0) > width) {
    // With a width of 4000, up to 3000 units of text stay before the caret.
    want = FLDPOSBEFORE(caret, static_cast<SHORT>(width - width / kQuarter));
  }
  if (want == first) return false;
  FLDSCROLLSIDEWAYS(want);
  return true;
}

void showTextEnd() {
  if (!scrollsSideways() || !current().lpLines) return;
  const int width = current().wTextWidth;
  const WORD len = current().wTextLength;
  const WORD want = FLDPOSBEFORE(len, static_cast<SHORT>(width * kEndShownEighths / 8));
  if (want != FLDLINESTART(0)) FLDSCROLLSIDEWAYS(want);
}

int autoScrollSideways() {
  FLDCURRENT& c = current();
  EditState& e = editState();
  if (!c.lpLines) return 0;
  // The right edge itself already counts as outside, the left edge as inside.
  const int direction = e.lastPoint.x < c.rcText.left ? 1 : e.lastPoint.x >= c.rcText.right ? 2 : 0;
  if (!direction) return 0;
  const WORD first = FLDLINESTART(0);
  const bool atEnd = direction == 1 ? first == 0 : FLDLINETEXTEND(0) >= c.wTextLength;
  if (atEnd) {
    if (!e.beeped) MessageBeep(0);  // once at either end
    e.beeped = true;
  } else {
    FLDSCROLLSIDEWAYS(static_cast<WORD>(direction == 1 ? first - 1 : first + 1));
  }
  // Follows the scroll, so that the selection is extended to the character now under the mouse.
  FLDDRAG(e.lastPoint);
  return direction;
}

}  // namespace ql::text

using namespace ql::text;

extern "C" {

// Walks back whole characters while they fit: a width of 1000 over characters of 400 goes back
// two, with 800 used. Stops at 0, and a position past the text counts as its end.
WORD FLDPOSBEFORE(WORD position, SHORT width) {
  position = std::min(position, current().wTextLength);
  int used = 0;
  while (position > 0) {
    const int w = widthBefore(static_cast<WORD>(position - 1));
    if (used + w > width) break;
    used += w;
    --position;
  }
  return position;
}

void FLDSCROLLSIDEWAYS(WORD firstShown) {
  if (!current().lpLines) return;
  firstShown = std::min(firstShown, current().wTextLength);
  // The order matters: the new start goes in before the layout that reads it, and the caret is
  // placed on the lines that layout made.
  FLDSETLINESTART(0, firstShown);
  markLayoutPending();
  FLDLAYOUTLINES(0, 0, 0);
  FLDPLACECARET(0);
  FLDINVALIDATETEXT(FALSE);
}

}  // extern "C"
