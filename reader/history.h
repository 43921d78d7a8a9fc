// Renumbering of page numbers when the pages of the shown book are
// deleted, inserted or moved (notification 47): the rules are pure
// functions of the old number and the change, so that the current page and
// every remembered page follow them alike.
#pragma once

#include "platform/types.h"

namespace ql::reader {

// Kinds of a renumbering.
enum : WORD { RENUM_DELETED = 0, RENUM_INSERTED = 1, RENUM_MOVED = 2, RENUM_REREAD = 3, RENUM_MULTI = 4 };

// Page number e after page a (1-based) was deleted: later pages move down.
DWORD renumberDeleted(DWORD e, DWORD a);
// After a page was inserted at a: pages at a and after move up.
DWORD renumberInserted(DWORD e, DWORD a);
// After page a moved to position b.
DWORD renumberMoved(DWORD e, DWORD a, DWORD b);
// After `count` pages were inserted at a.
DWORD renumberMulti(DWORD e, DWORD a, DWORD count);

// Applies one renumbering to the current page number `*cur`; `arg` is the
// notification's 32-bit argument (a in its low word, b in its high word,
// or a whole page number for a deletion). Kind 3 (read again from the
// store) is left to the caller. False for an unknown kind.
bool renumberPage(WORD kind, DWORD arg, DWORD* cur);

}  // namespace ql::reader
