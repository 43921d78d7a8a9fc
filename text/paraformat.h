// The paragraph format of the current field (alignment, spacing, the three
// indents, decimal tabs and the tab spacing) as one block, and its indents
// as a script list of three numbers.
//
// The block (property 0x404E, 11 bytes, little-endian): left indent, right
// indent, first-line indent (signed words, page units), a flag byte (bits
// 0-1 alignment, 2-3 spacing, bit 4 decimal tabs), the tab spacing, and a
// word that is given back as it was set.
#pragma once

#include "text/field.h"
#include "values/value.h"

namespace ql::text {
constexpr WORD kParaFormatSize = 11;
namespace para {
constexpr WORD kLeft = 0, kRight = 2, kFirst = 4, kFlags = 6, kTabSpacing = 7, kExtra = 9;
constexpr BYTE kAlignMask = 0x03, kSpacingShift = 2, kSpacingMask = 0x0C, kDecimalTabs = 0x10;
}  // namespace para
// Script error of an indents list that does not hold three numbers.
constexpr WORD kErrIndentsList = 8047;
}  // namespace ql::text

extern "C" {
// Reads the field's paragraph format into the block.
void FLDGETPARAFORMAT(BYTE* block);
// Sets it from the block: 54 (FALSE) for an alignment, spacing or tab
// spacing out of range; a no-wrap field is always left-aligned.
BOOL FLDSETPARAFORMAT(const BYTE* block);
// The indents as a list (first line, left, right); FALSE when the list
// cannot be made (the error pending in the context).
BOOL FLDGETINDENTS(PLCONTEXT* ctx, VALUE* out);
// Sets them from a list of exactly three numbers, else script error 8047
// and nothing changes.
BOOL FLDSETINDENTS(PLCONTEXT* ctx, VALUE list);
}
