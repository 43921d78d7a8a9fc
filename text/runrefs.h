// Whole runs and run lookups of the current field, and the registration of
// the hotwords a text's runs name with the object that owns them.
#pragma once

#include "text/field.h"

namespace ql::text {

// Kinds of a run lookup (FLDFINDRUN).
enum : BYTE {
  RUNKIND_START = 1,   // position 0 or no text: before -1, after 0
  RUNKIND_INSIDE = 2,  // inside run i: before and after i
  RUNKIND_BETWEEN = 3, // at the start of run i > 0: before i - 1, after i
  RUNKIND_END = 4,     // at or past the end: before the last run, after -1
};
// The result of the last FLDFINDRUN.
struct RunLookup {
  int before = -1;
  int after = 0;
  BYTE kind = RUNKIND_START;
};
const RunLookup& lastRunLookup();

}  // namespace ql::text

extern "C" {
// Looks up the runs around a position: the kind, with the runs before and
// after it in lastRunLookup(). A position past the end answers as the end.
BYTE FLDFINDRUN(WORD position);
// Fills run i whole: start (ignored for run 0), style, hotword, flag byte
// and the 4 bytes after it (the colour, or the picture record's handle).
// The implicit run (style 1, nothing else) needs no run table.
BOOL FLDSETRUN(WORD i, WORD start, WORD style, WORD hotword, BYTE flags, DWORD extra);
// Registers (reg TRUE) or releases with the owner's member table every
// distinct hotword that the runs of the text record `textRec` (in the
// current field's owner segment) name. A failed registration releases the
// ones made; the status is left in *st.
BOOL FLDLINKRUNREFS(CDBSTATUS* st, WORD textRec, BOOL reg);
}
