// Special marks in field text: a character 1, 2 or 3 in a run whose 2-bit
// attribute is the same number stands for a text the shell supplies (a page
// number, a date...). The mark measures and draws as its substitute text, or
// as one placeholder character when it has none.
#pragma once

#include <string>

#include "text/field.h"

namespace ql::text {

constexpr BYTE kFirstMark = 1, kLastMark = 3;
constexpr char kMarkPlaceholder = '#';

// Whether the character of a run is a special mark.
bool isMark(BYTE ch, WORD run);
// What a mark shows: its substitute text, or the placeholder.
std::string markShown(BYTE mark);
// Its width in a style's font (page units).
int markWidth(const StyleFont& font, BYTE mark);
// The width of a character of a run: a picture's, a mark's shown text, else the font's.
int glyphWidth(const StyleFont& font, BYTE ch, WORD run);

}  // namespace ql::text

extern "C" {
// Where the substitute texts come from: the text of a mark (1-3) into the
// buffer with its zero, answering its length (0: none).
typedef WORD (*FLDMARKTEXTPROC)(WORD mark, char* buffer, WORD size);
FLDMARKTEXTPROC FLDSETMARKTEXTPROC(FLDMARKTEXTPROC proc);
// The substitute text of a mark; its length, 0 when it has none.
WORD FLDMARKTEXT(WORD mark, char* buffer, WORD size);
// Draws what a mark shows with its left at x and its top at y (device
// pixels) in the DC's font: TextOut, or clipped to `clip` with ExtTextOut
// (opaque in the DC's background colour when asked).
BOOL FLDDRAWMARK(HDC hdc, int x, int y, WORD mark, const RECT* clip, BOOL opaque);
// Field message 0x3065 on the focused field: the mark (1-3) at the caret,
// replacing the selection, as one undo step; 54 for another number.
BOOL FLDINSERTMARK(CDBSTATUS* st, WORD mark);
}
