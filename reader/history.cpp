// The renumbering rules of page numbers (see history.h).
#include "reader/history.h"

namespace ql::reader {

// The deleted page's own number stays and now names its follower: deleting 3 turns 4 into 3.
DWORD renumberDeleted(DWORD e, DWORD a) { return e > a ? e - 1 : e; }

DWORD renumberInserted(DWORD e, DWORD a) { return e >= a ? e + 1 : e; }

DWORD renumberMoved(DWORD e, DWORD a, DWORD b) {
  if (e == a) return b;
  // The target's old page shifts toward the gap: moving 2 to 5 turns 5 into 4.
  if (e == b) return b < a ? e + 1 : (b > a ? e - 1 : e);
  // Beyond both positions the two shifts cancel: there 6 stays 6, while 3 becomes 2.
  return e - (a < e ? 1 : 0) + (b < e ? 1 : 0);
}

DWORD renumberMulti(DWORD e, DWORD a, DWORD count) { return e >= a ? e + count : e; }

bool renumberPage(WORD kind, DWORD arg, DWORD* cur) {
  DWORD a = LOWORD(arg), b = HIWORD(arg);
  switch (kind) {
    // Uses all 32 bits; the low word alone would cut numbers above 65535.
    case RENUM_DELETED: *cur = renumberDeleted(*cur, arg); return true;
    case RENUM_INSERTED: *cur = renumberInserted(*cur, a); return true;
    case RENUM_MOVED: *cur = renumberMoved(*cur, a, b); return true;
    case RENUM_REREAD: return true;
    case RENUM_MULTI: *cur = renumberMulti(*cur, a, b); return true;
    default: return false;
  }
}

}  // namespace ql::reader
