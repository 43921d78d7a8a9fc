// The line marks of list fields: a list selects whole lines (one, or several
// in a multiple-selection list); the marks live in the line records and the
// lines whose mark changed are repainted.
#include <algorithm>
#include <vector>

#include "text/layout.h"
#include "text/lines.h"
#include "text/listlines.h"
#include "text/paint.h"
#include "values/list.h"

using namespace ql::text;

extern "C" {

BOOL FLDSELECTLINE(WORD line, BOOL on) {
  if (line >= FLDLINECOUNT()) return FALSE;
  // Both sides are reduced to true or false first, since the flag bit is 0x08 while `on` may be
  // any nonzero value. A line already in the wanted state answers TRUE without a repaint.
  if (((FLDLINEFLAGS(line) & LNF_SELECTED) != 0) == (on != FALSE)) return TRUE;
  if (!FLDSETLINEFLAG(line, LNF_SELECTED, on)) return FALSE;
  FLDINVALIDATELINES(line, line);
  return TRUE;
}

void FLDCLEARSELECTEDLINES(const WORD* list, WORD count) {
  if (count == 0) {
    for (WORD i = 0, n = FLDLINECOUNT(); i < n; ++i) FLDSELECTLINE(i, FALSE);
    return;
  }
  for (WORD i = 0; i < count; ++i) FLDSELECTLINE(list[i], FALSE);
}

int FLDFIRSTSELECTEDLINE(void) {
  for (WORD i = 0, n = FLDLINECOUNT(); i < n; ++i)
    if (FLDISLINESELECTED(i)) return i;
  return -1;
}

int FLDSELECTLINES(const WORD* lines, WORD count) {
  // The layout comes before the marks because FLDSELECTLINE refuses a line at or past the current
  // line count.
  layoutToEnd();
  FLDCLEARSELECTEDLINES(nullptr, 0);
  const bool multiple = flagB(FLB_MULTISELECT);
  int last = -1;
  for (WORD i = 0; i < count && (multiple || i < 1); ++i)
    if (FLDSELECTLINE(lines[i], TRUE)) last = lines[i];
  EditState& e = editState();
  if (current().fFocus) {
    // With nothing marked the caret line falls back to the first visible line. Anchor and caret
    // then span that line, from its start to the start of the next.
    const WORD line = last >= 0 ? static_cast<WORD>(last) : fieldWord(fld::kFirstLine);
    e.caretLine = line;
    e.anchor = FLDLINESTART(line);
    e.caret = FLDNEXTLINESTART(line);
  }
  return last;
}

WORD FLDSELECTEDLINES(WORD* out, WORD capacity) {
  WORD n = 0;
  for (WORD i = 0, count = FLDLINECOUNT(); i < count; ++i)
    if (FLDISLINESELECTED(i)) {
      if (out && n < capacity) out[n] = static_cast<WORD>(i + 1);
      ++n;
    }
  return n;
}

BOOL FLDSELECTEDLINESVALUE(PLCONTEXT* ctx, VALUE* out) {
  *out = VALUE_NULLREF;
  const WORD n = FLDSELECTEDLINES(nullptr, 0);
  if (!n) return TRUE;
  std::vector<WORD> lines(n);
  FLDSELECTEDLINES(lines.data(), n);
  VALUE list = 0;
  if (!VALUENEWSTACK(ctx, &list, n)) return FALSE;
  for (WORD i = 0; i < n; ++i)
    if (!STACKSETELEMENT(ctx, list, i, VALUEFROMINT(lines[i]))) return FALSE;
  *out = list;
  return TRUE;
}

void FLDLISTCLICK(WORD line, BOOL press) {
  if (!flagB(FLB_LIST) || line >= FLDLINECOUNT()) return;
  EditState& e = editState();
  if (flagB(FLB_MULTISELECT)) {
    // A release toggles nothing, but the caret line below still moves to the clicked line.
    if (press) FLDSELECTLINE(line, !FLDISLINESELECTED(line));
  } else if (!FLDISLINESELECTED(line)) {
    FLDCLEARSELECTEDLINES(nullptr, 0);
    FLDSELECTLINE(line, TRUE);
  }
  e.caretLine = line;
  e.anchor = FLDLINESTART(line);
  e.caret = FLDNEXTLINESTART(line);
}

}  // extern "C"
