// Run operations that editing asks of the run table: a split at one
// position and moving the starts of runs.
#include "text/runops.h"

extern "C" {

BOOL FLDSPLITRUNAT(WORD position) { return FLDSPLITRUNSAT(position, position); }

BOOL FLDSHIFTRUNS(WORD first, int delta) {
  const WORD n = FLDRUNCOUNT();
  for (WORD i = first < 1 ? 1 : first; i < n; ++i) {
    const int to = int(FLDRUNSTART(i)) + delta;
    if (to < 0 || to > ql::text::kMaxTextLength) return FALSE;
  }
  for (WORD i = first < 1 ? 1 : first; i < n; ++i)
    FLDSETRUNSTART(i, static_cast<WORD>(int(FLDRUNSTART(i)) + delta));
  return TRUE;
}

}  // extern "C"
