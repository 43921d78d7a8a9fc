// The routines of the field class's editing messages (text/fieldmsgs.h):
// typed characters and keys, the clipboard, search steps and text undo, put
// into the class's table when the library loads. Each runs with the field
// current and leaves the damage to the class (its repaint range and
// selection change).
#include "text/edit.h"
#include "text/fieldclip.h"
#include "text/fieldmsgs.h"
#include "text/search.h"
#include "text/textundo.h"

using namespace ql::text;

namespace {

// Editing needs the focus, an enabled field that is not activated.
bool editable() { return current().fFocus && !flagB(FLB_DISABLED) && !flagA(FLA_ACTIVATED); }

DWORD onKey(CDBSTATUS* st, WORD message, OBJARG a, OBJARG b) {
  if (!editable()) return 0;
  FLDKEYCOMMAND(message, static_cast<WORD>(a), 0, static_cast<WORD>(b));
  if (current().bStatus && current().bStatus != CDBSTATUS_EMPTY_SELECTION) *st = current().bStatus;
  return 0;
}

// Undo of the last step (a nonzero first argument: redo), when that step is
// this field's (a step of another field is left alone); the field is made
// current again afterwards for the class.
DWORD onUndo(CDBSTATUS* st, WORD, OBJARG a, OBJARG) {
  if (!topStepNamesCurrent(a != 0)) return 0;
  void* field = current().lpField;
  FLDRELEASE();
  const BOOL done = FLDUNDO(st, a != 0);
  CDBSTATUS s = 0;
  FLDSELECT(&s, field, TRUE);
  return done;
}
DWORD onFreeUndo(CDBSTATUS*, WORD, OBJARG, OBJARG) {
  clearUndo();
  return 1;
}

// The clipboard works in the focused field.
DWORD onClipboard(CDBSTATUS* st, WORD message, OBJARG a, OBJARG b) {
  if (!current().fFocus) return 0;
  switch (message) {
    case GOMSG_COPY: return FLDCOPY(st, static_cast<HWND>(a));
    case GOMSG_CUT: return editable() ? FLDCUT(st, static_cast<HWND>(a)) : 0;
    case GOMSG_CLEAR: return editable() ? FLDCLEAR(st) : 0;
    case GOMSG_PASTE: return editable() ? FLDPASTE(st, static_cast<HWND>(a), static_cast<UINT>(b)) : 0;
    default: return 0;
  }
}

DWORD onSearch(CDBSTATUS*, WORD, OBJARG a, OBJARG) {
  return static_cast<DWORD>(FLDSEARCH(reinterpret_cast<FLDSEARCHREQ*>(a)));
}
DWORD onReplace(CDBSTATUS* st, WORD, OBJARG a, OBJARG) {
  const LONG r = FLDREPLACESELECTION(reinterpret_cast<FLDSEARCHREQ*>(a));
  if (r < 0) *st = current().bStatus;
  return static_cast<DWORD>(r);
}

struct Registration {
  Registration() {
    struct Row {
      WORD message;
      FLDMESSAGEHANDLER handler;
    };
    static constexpr Row kRows[] = {
        {GOMSG_CHAR, onKey},        {GOMSG_KEY, onKey},          {GOMSG_TEXTUNDOSTEP, onUndo},
        {GOMSG_TEXTUNDODISCARD, onFreeUndo}, {GOMSG_CUT, onClipboard},  {GOMSG_COPY, onClipboard},
        {GOMSG_CLEAR, onClipboard}, {GOMSG_PASTE, onClipboard},  {GOMSG_SEARCHTEXT, onSearch},
        {GOMSG_REPLACETEXT, onReplace},
    };
    for (const Row& r : kRows) FLDSETMESSAGEHANDLER(r.message, r.handler);
  }
} g_registration;

}  // namespace
