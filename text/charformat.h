// Character formats of the current field's text (font description and
// colour of the whole field, of the selection or of a range), the common
// format of a stretch, and the paragraph format as one record.
//
// A style is an entry of the book's font table with a 37-byte description:
// face (zero-terminated in 32 bytes), size word at 32 (twentieths of a
// point), pitch and family at 34, character set at 35, style byte at 36
// (bit 0 bold, 1 italic, 2 underline, 3 strikeout, 4 a scalable face, bits
// 5-6 the script: 0 normal, 1 superscript, 2 subscript). Every run holds one
// use of its style (style 1, the field's default, holds none here).
#pragma once

#include "store/dispatch.h"
#include "text/field.h"

// Kinds of a one-bit style change.
enum : WORD {
  FLDSTYLE_BOLD = 1, FLDSTYLE_ITALIC = 2, FLDSTYLE_STRIKEOUT = 3, FLDSTYLE_UNDERLINE = 4, FLDSTYLE_NONE = 5,
  FLDSTYLE_SCRIPT = 6, FLDSTYLE_SUPERSCRIPT = 7, FLDSTYLE_SUBSCRIPT = 8, FLDSTYLE_NORMALSCRIPT = 9,
};
// Parts of a description that FLDCOMMONFORMAT asks about.
enum : WORD { FLDFMT_FACE = 1, FLDFMT_SIZE = 2, FLDFMT_STYLE = 4 };

namespace ql::text {
constexpr BYTE kStyleBold = 0x01, kStyleItalic = 0x02, kStyleUnderline = 0x04, kStyleStrikeout = 0x08,
               kStyleScriptMask = 0x60;
constexpr int kStyleScriptShift = 5;
constexpr WORD kDescSize = 37, kDescFaceSize = 32, kDescSizeAt = 32, kDescStyleAt = 36;
// Marks the current field and its owner changed (saved with the book).
void touchText();
}  // namespace ql::text

extern "C" {
// Sets the font (a description, or null to keep it) and/or colour: of the
// whole field, else of the focused field's selection (recorded for undo),
// or, for an empty selection, of the text typed next.
BOOL FLDSETFONT(const BYTE* desc, COLORREF colour, BOOL withColour, BOOL wholeField);
// Changes one style bit (a kind above) the same way.
BOOL FLDCHANGESTYLE(WORD kind, WORD value, BOOL wholeField);
// Applies a style change to a description.
void FLDAPPLYSTYLE(BYTE* desc, WORD kind, WORD value);
// Gives every run of [from, to) the style.
BOOL FLDSETRANGESTYLE(WORD style, WORD from, WORD to);
// The description common to the runs of [from, to): an empty face, size 0
// and cleared style bits where they differ; the answer has the bits of the
// parts that differ. An empty stretch answers the pending or caret format.
WORD FLDCOMMONFORMAT(WORD from, WORD to, BYTE* desc, WORD mask);
void FLDGETSELFORMAT(BYTE* desc, WORD from, WORD to);
// Replaces each run's style (other than 1) through pairs (old, new); a style
// the map does not hold becomes the default style.
void FLDREMAPRUNSTYLES(const WORD* map, WORD pairs);
// A font block (37-byte description, then with room its 4-byte colour) set
// on the selection as FLDSETFONT does.
BOOL FLDSETFONTBLOCK(const BYTE* block, WORD size);
// The same on a field object: made current, changed (on the focused field's
// selection, else on the whole field), repainted and released; FALSE with
// the status.
BOOL FLDSETFONTOF(CDBSTATUS* st, void* object, const BYTE* block, WORD size);
BOOL FLDCHANGESTYLEOF(CDBSTATUS* st, void* object, WORD kind, WORD value);
}
