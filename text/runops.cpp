// Run operations that editing asks of the run table: where a position falls
// among the runs, a split at one position, and moving the starts of runs.
#include "text/runops.h"

extern "C" {

WORD FLDFINDRUN(WORD position, WORD* before, WORD* at) {
  const ql::text::FLDCURRENT& c = ql::text::current();
  const WORD n = FLDRUNCOUNT();
  const WORD run = FLDRUNOFPOS(position);
  if (before) *before = run > 0 ? static_cast<WORD>(run - 1) : 0;
  if (at) *at = run;
  if (c.wTextLength == 0 || position == 0) return FLDRUN_EMPTYORSTART;
  // A position at or past the end is the end (a table from outside may
  // disagree with the text; it is not trusted to).
  if (position >= c.wTextLength) {
    if (at) *at = static_cast<WORD>(n - 1);
    return FLDRUN_END;
  }
  if (FLDRUNSTART(run) == position) {
    if (before) *before = run > 0 ? static_cast<WORD>(run - 1) : 0;
    return FLDRUN_ATSTART;
  }
  return FLDRUN_INSIDE;
}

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
