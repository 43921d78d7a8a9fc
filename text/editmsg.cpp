// The field messages of editing, undo, the clipboard and search: one table
// from message to handler, consulted by the field class for the messages it
// does not handle itself. A handler runs with the field current and leaves
// the damage to the class (its repaint range and selection change).
#include <algorithm>
#include <iterator>

#include "text/editmsg.h"
#include "text/charformat.h"
#include "text/edit.h"
#include "text/fieldclip.h"
#include "text/search.h"
#include "text/textundo.h"

using namespace ql::text;

namespace {

using Handler = DWORD (*)(CDBSTATUS* st, OBJARG a, OBJARG b);

// Editing needs the focus, an enabled field that is not activated.
bool editable() {
  return current().fFocus && !flagB(FLB_DISABLED) && !flagA(FLA_ACTIVATED);
}

DWORD onKey(WORD message, CDBSTATUS* st, OBJARG a, OBJARG b) {
  if (!editable()) return 0;
  FLDKEYCOMMAND(message, static_cast<WORD>(a), 0, static_cast<WORD>(b));
  if (current().bStatus && current().bStatus != FLDST_EMPTYRANGE) *st = current().bStatus;
  return 0;
}
DWORD onChar(CDBSTATUS* st, OBJARG a, OBJARG b) { return onKey(FLDMSG_CHAR, st, a, b); }
DWORD onKeyDown(CDBSTATUS* st, OBJARG a, OBJARG b) { return onKey(FLDMSG_KEY, st, a, b); }

// Undo of this field's last step (a nonzero first argument: redo).
DWORD onUndo(CDBSTATUS* st, OBJARG a, OBJARG) {
  void* field = current().lpField;
  FLDRELEASE();
  const BOOL done = FLDUNDO(st, a != 0);
  CDBSTATUS s = 0;
  FLDSELECT(&s, field, TRUE);
  return done;
}
DWORD onFreeUndo(CDBSTATUS*, OBJARG, OBJARG) {
  clearUndo();
  return 1;
}

// The clipboard works in the focused field (a list field only while held).
bool clipboardable() { return current().fFocus && (!flagB(FLB_LIST) || editState().hold); }
DWORD onCut(CDBSTATUS* st, OBJARG a, OBJARG) {
  return editable() && clipboardable() ? FLDCUT(st, static_cast<HWND>(a)) : 0;
}
DWORD onCopy(CDBSTATUS* st, OBJARG a, OBJARG) { return clipboardable() ? FLDCOPY(st, static_cast<HWND>(a)) : 0; }
DWORD onClear(CDBSTATUS* st, OBJARG, OBJARG) { return editable() && clipboardable() ? FLDCLEAR(st) : 0; }
DWORD onPaste(CDBSTATUS* st, OBJARG a, OBJARG b) {
  return editable() && clipboardable() ? FLDPASTE(st, static_cast<HWND>(a), static_cast<UINT>(b)) : 0;
}
DWORD onSearch(CDBSTATUS*, OBJARG a, OBJARG) {
  return static_cast<DWORD>(FLDSEARCH(reinterpret_cast<FLDSEARCHREQ*>(a)));
}
DWORD onReplace(CDBSTATUS* st, OBJARG a, OBJARG) {
  const LONG r = FLDREPLACESELECTION(reinterpret_cast<FLDSEARCHREQ*>(a));
  if (r < 0) *st = current().bStatus;
  return static_cast<DWORD>(r);
}

DWORD onChangeStyle(CDBSTATUS* st, OBJARG a, OBJARG b) {
  if (!FLDCHANGESTYLE(static_cast<WORD>(a), static_cast<WORD>(b), !current().fFocus)) *st = current().bStatus;
  return 0;
}

struct Row {
  WORD message;
  Handler handler;
};
constexpr Row kRows[] = {
    {FLDMSG_CHAR, onChar},       {FLDMSG_KEY, onKeyDown},       {FLDMSG_UNDOTEXT, onUndo},
    {FLDMSG_FREEUNDO, onFreeUndo}, {FLDMSG_CUT, onCut},         {FLDMSG_COPY, onCopy},
    {FLDMSG_CLEAR, onClear},     {FLDMSG_PASTE, onPaste},       {FLDMSG_SEARCH, onSearch},
    {FLDMSG_REPLACESEL, onReplace}, {FLDMSG_CHANGESTYLE, onChangeStyle},
};

}  // namespace

extern "C" BOOL FLDEDITMESSAGE(CDBSTATUS* st, WORD number, OBJARG a, OBJARG b, DWORD* result) {
  const Row* row = std::find_if(std::begin(kRows), std::end(kRows), [&](const Row& r) { return r.message == number; });
  if (row == std::end(kRows)) return FALSE;
  *result = row->handler(st, a, b);
  return TRUE;
}
