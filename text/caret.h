// Mapping between points and text positions, caret placement and mouse
// selection in the current field. Points are page units; the caret's x is
// page units from the text rectangle's left.
#pragma once

#include "text/field.h"

extern "C" {
// The line under a page point, from the first visible line (the last line
// below the text; line 0 in a single-line field); *below set when the point
// lies under the last line.
WORD FLDLINEATPOINT(POINT pt, BOOL* below);
// The text position nearest a point (the text's end below the last line).
WORD FLDPOSATPOINT(POINT pt);
// Position nearest x (from the text's left) in a line, and the x it lies at.
WORD FLDPOSATX(WORD line, SHORT x, SHORT* outX);
SHORT FLDCARETX(WORD line);
SHORT FLDCARETENDX(WORD line);
// The page point of a position: the left of its character, at its line's top.
POINT FLDPOINTOFPOS(WORD position);
SHORT FLDPLACECARET(WORD line);
// The caret line found from the caret (a caret at a line start belongs to
// that line unless the selection runs backwards), then placed.
WORD FLDCARETLINEFROMPOS(void);
void FLDCARETFROMPOINT(POINT pt);
BOOL FLDISWORDBREAK(BYTE ch);
WORD FLDWORDSTART(WORD position);
WORD FLDWORDEND(WORD position);
void FLDCLICK(POINT pt, BOOL extend);
void FLDDRAG(POINT pt);
void FLDDOUBLECLICK(POINT pt);
// While the mouse is held past the text's top or bottom: scrolls a line that
// way and extends the selection (one beep at the first or last line);
// 1 up, 2 down, 0 when the mouse is over the text.
int FLDAUTOSCROLL(void);
// Ends a press: a scroll-bar press, or a selection extended to the point.
void FLDRELEASECLICK(POINT pt);
// Focus change in the modes of the focus code's message 0x3025 (render/focus.h):
// 0 lost, 1 gained (caret at the first visible line's start), 2 kept in
// another state, 3 refresh; TRUE when the selection must be drawn again.
BOOL FLDFOCUSCHANGE(WORD kind);
// A focused list's caret line follows its first marked line (the only one
// of a single-selection list); its focus frame is repainted.
BOOL FLDLISTFOCUS(void);
// The insertion point's rectangle (page units); FALSE when none is shown.
BOOL FLDCARETRECT(RECT* rect);
// The style and hotword that text typed at the caret takes.
WORD FLDGETCARETSTYLE(void);
void FLDSETPENDINGSTYLE(WORD style);
WORD FLDGETCARETHOTWORD(void);
// Sets the selection (anchor, caret) clamped to the text and repaints the change.
void FLDSETSELECTION(WORD anchor, WORD caret);
}
