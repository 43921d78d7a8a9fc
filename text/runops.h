// Run operations of editing on the current field: classifying a position
// among the runs, splitting at one position and shifting run starts.
#pragma once

#include "text/field.h"

// Where a position falls (FLDFINDRUN).
enum : WORD { FLDRUN_EMPTYORSTART = 1, FLDRUN_INSIDE = 2, FLDRUN_ATSTART = 3, FLDRUN_END = 4 };

extern "C" {
// The kind of place, the run before it and the run at it.
WORD FLDFINDRUN(WORD position, WORD* before, WORD* at);
// A run boundary at the position (nothing when one is there already).
BOOL FLDSPLITRUNAT(WORD position);
// Adds delta to the starts of the runs from `first` on (run 0 stays at 0);
// FALSE and nothing changed when a start would leave the text's range.
BOOL FLDSHIFTRUNS(WORD first, int delta);
}
