// Inserting a special mark into the focused field (field message 0x3065):
// the mark's character (1-3) goes in at the caret as a run whose attribute
// is the same number, so that it shows its substitute text and is edited as
// one character.
#include "text/edit.h"
#include "text/fieldmsgs.h"
#include "text/marks.h"
#include "text/textundo.h"

using namespace ql::text;

namespace {

DWORD onInsertMark(CDBSTATUS* st, WORD, OBJARG a, OBJARG) {
  return FLDINSERTMARK(st, static_cast<WORD>(a));
}

struct Registration {
  Registration() { FLDSETMESSAGEHANDLER(GOMSG_INSERTMARK, onInsertMark); }
} g_registration;

}  // namespace

extern "C" BOOL FLDINSERTMARK(CDBSTATUS* st, WORD mark) {
  FLDCURRENT& c = current();
  *st = 0;
  if (!c.fFocus || flagB(FLB_DISABLED) || flagA(FLA_ACTIVATED)) return FALSE;
  if (mark < kFirstMark || mark > kLastMark) {
    *st = c.bStatus = CDBSTATUS_BAD_VALUE;
    return FALSE;
  }
  if (!FLDRECORDUNDO(UNDO_TYPING)) {
    *st = c.bStatus;
    return FALSE;
  }
  FLDCLOSETYPINGUNDO();  // the mark is a step of its own
  const BOOL ok = FLDTYPECHAR(static_cast<BYTE>(mark), static_cast<BYTE>(mark));
  if (!ok) {
    dropLastUndo();
    *st = c.bStatus;
  }
  return ok;
}
