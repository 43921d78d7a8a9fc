// Sideways scrolling of a one-line field: its one line shows the text from
// a first shown character (kept as line 0's start) to what fits; the caret
// keys and typing move that start so that the caret stays in view.
#pragma once

#include "text/field.h"

namespace ql::text {
// Whether the current field is one line that scrolls sideways.
bool scrollsSideways();
// Brings the caret into view by moving the first shown character: a caret
// before it shows the text from a quarter of the text width before the
// caret; a caret past the right edge stands a quarter of the width before
// that edge. True when the field scrolled.
bool scrollSidewaysToCaret();
// Shows the text's end with its last character at seven eighths of the
// text width (the End key), or from its start when it all fits.
void showTextEnd();
// A tick while the mouse is held left (1) or right (2) of the text: the
// text scrolls by one character that way and the selection follows the
// mouse; one beep when there is nothing more to show. The direction, 0
// while the mouse is over the text.
int autoScrollSideways();
}  // namespace ql::text

extern "C" {
// The position a width (page units) before a position on the first line:
// the characters between fit in the width.
WORD FLDPOSBEFORE(WORD position, SHORT width);
// Makes a character the first one shown, lays the line out again and
// repaints the text.
void FLDSCROLLSIDEWAYS(WORD firstShown);
}
