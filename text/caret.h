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
void FLDCARETFROMPOINT(POINT pt);
BOOL FLDISWORDBREAK(BYTE ch);
WORD FLDWORDSTART(WORD position);
WORD FLDWORDEND(WORD position);
void FLDCLICK(POINT pt, BOOL extend);
void FLDDRAG(POINT pt);
void FLDDOUBLECLICK(POINT pt);
// Sets the selection (anchor, caret) clamped to the text and repaints the change.
void FLDSETSELECTION(WORD anchor, WORD caret);
}
