// Line breaking and layout of the current field, and the text walk that
// measures and visits the characters of a laid-out line.
//
// Layout is lazy: a change marks the field (layout pending, not laid out);
// FLDSELECT with its flag and the property setters lay it out before the
// field is used or drawn. A pass stops as early as it can: at the bottom of
// the visible area, at the first unchanged line after an edit, or at the end
// of the text, which sets the laid-out flag.
//
// Widths are page units. A line's width includes its trailing blanks; line
// breaks (CR, LF) have no width.
#pragma once

#include <functional>

#include "text/field.h"

namespace ql::text {

// Ascent and descent of a line in a style's font (raised and lowered text,
// the field's spacing, whole pixels).
void lineMetricsOfStyle(WORD style, SHORT* ascent, SHORT* descent);
// The width of the character at a position in its run's font (a tab answers
// its advance from the start of its line).
SHORT charWidthAt(WORD position);
// Advance of a tab at x (page units from the text's left); with the tab's
// position, decimal tabs place the text after it (text/tabstops.cpp).
SHORT tabAdvance(int x);
SHORT tabAdvanceAt(int x, int position);
// One pixel in page units (the tolerance of a line's fit).
SHORT onePixelX();

// A character reached by the walk: x is page units from the text's left.
struct WalkChar {
  WORD pos;
  BYTE ch;
  int x;
  int width;
  WORD run;
};
// Visits the visible characters of a line in order (line breaks left out);
// the visitor answers false to stop. Justification is spread over the blanks
// after the last tab.
void walkLine(WORD line, const std::function<bool(const WalkChar&)>& visit);
// x (from the text's left) where the line's text starts.
int lineStartX(WORD line);
// x of a position in its line (from the text's left).
int xOfPosition(WORD line, WORD position);
// The position nearest x in a line (by the middle of each character).
WORD positionAtX(WORD line, int x);
// The position of the character under a point of the current field (page
// units; not the nearest caret place), kNoCharacter off its text.
constexpr WORD kNoCharacter = 0xFFFF;
WORD charUnderPoint(POINT pt);
// Lays the current field out to the end of its text.
BOOL layoutToEnd();
// Lays out again after an edit that put `length` characters at `position`:
// only the lines whose breaks moved are redone, and the repaint range names
// them and the lines of the edited text.
BOOL relayoutAfterEdit(WORD position, WORD length = 0);
// Widens the repaint range of the current field to lines from..to.
void noteRepaint(WORD from, WORD to);

}  // namespace ql::text

extern "C" {
BOOL FLDLAYOUTLINES(WORD first, WORD minimum, LONG limit);
LONG FLDBREAKLINE(WORD line, WORD start, BOOL wrap);
// The width of a character in a style (page units). `mark` says what the
// character stands for: FLDMARK_PICTURE, the picture of the current field's
// run `style` (its record's width); a special mark 1-3, the width of its
// substitute text in the style's font; 0, the character itself.
enum : SHORT { FLDMARK_NONE = 0, FLDMARK_PICTURE = -1 };
SHORT FLDCHARWIDTH(BYTE ch, WORD style, SHORT mark = FLDMARK_NONE);
// The advance of the tab at a position (-1: none known) that stands at x.
SHORT FLDTABWIDTH(SHORT x, SHORT position);
}
