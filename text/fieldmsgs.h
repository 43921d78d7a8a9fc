// The field class's editing messages: keys (0x3029, 0x302A), the clipboard
// (0x303A-0x303D), search steps (0x304D, 0x3052), special marks
// (0x3055-0x3058, and 0x3065 inserting one), text undo (0x3059, 0x305A) and
// pictures in text (0x311B).
// The editing parts of the engine put their routine for each into the
// class's table; the class selects the field (laid out), applies the
// message's rules, calls the routine on the current field, then lays out,
// damages and releases as for every message. A message without a routine
// goes to the common graphic class.
//
// Rules of the class: the clipboard messages do nothing in a list field; a
// search step keeps the field's layout flags; in background mode a record
// field does none of them.
#pragma once

#include "store/dispatch.h"
#include "store/msgids.h"

extern "C" {
// A routine of an editing message, called on the current field; its answer
// is the message's. It leaves a failure in *st.
typedef DWORD (*FLDMESSAGEHANDLER)(CDBSTATUS* st, WORD message, OBJARG a, OBJARG b);
// Puts the routine of an editing message into the table (null takes it out);
// answers the one it replaces. FALSE-like null for a message that is not one
// of the editing messages (nothing is kept then).
FLDMESSAGEHANDLER FLDSETMESSAGEHANDLER(WORD message, FLDMESSAGEHANDLER handler);
}

namespace ql::text {
// Whether a message is one of the editing messages of the table.
bool isEditingMessage(WORD message);
// The routine of an editing message, or null.
FLDMESSAGEHANDLER editingHandler(WORD message);
}  // namespace ql::text
