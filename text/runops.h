// Run operations of editing on the current field: splitting at one position
// and shifting run starts (where a position falls is text/runrefs.h).
#pragma once

#include "text/field.h"

extern "C" {
// A run boundary at the position (nothing when one is there already).
BOOL FLDSPLITRUNAT(WORD position);
// Adds delta to the starts of the runs from `first` on (run 0 stays at 0);
// FALSE and nothing changed when a start would leave the text's range.
BOOL FLDSHIFTRUNS(WORD first, int delta);
}
