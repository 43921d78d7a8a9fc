// Line marks of list fields (field types singleSelect and multiSelect): the
// selected lines of the current field, drawn highlighted.
#pragma once

#include "text/field.h"
#include "values/value.h"

extern "C" {
// Marks or clears one line; the line is repainted when its mark changed.
BOOL FLDSELECTLINE(WORD line, BOOL on);
// Clears the listed lines, or every line when count is 0.
void FLDCLEARSELECTEDLINES(const WORD* list, WORD count);
// The first marked line, -1 when none.
int FLDFIRSTSELECTEDLINE(void);
// Marks exactly the listed lines (0-based; only the first unless the list
// takes several) and moves the focused field's caret line to the last one
// marked; answers that line, -1 when none.
int FLDSELECTLINES(const WORD* lines, WORD count);
// The marked lines, counted from 1, into out (up to capacity); their number.
WORD FLDSELECTEDLINES(WORD* out, WORD capacity);
// The marked lines as a list value of line numbers counted from 1; the null
// value when none is marked (or the list cannot be made).
BOOL FLDSELECTEDLINESVALUE(PLCONTEXT* ctx, VALUE* out);
// A click on a line of a list: a single-selection list moves its mark there,
// a multiple-selection list toggles the line on a press.
void FLDLISTCLICK(WORD line, BOOL press);
}
