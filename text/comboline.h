// The combo box's edit line: the text properties the text engine answers for
// it as for a one-line field (installed as the combo box class's hook).
#pragma once

#include "store/dispatch.h"

namespace ql::text {

// The hook's one routine: sets *handled for the ids it answers.
DWORD comboLineProperty(CDBSTATUS* st, void* box, WORD id, OBJARG a, OBJARG b, bool get, bool* handled);
// Puts the hook into the combo box class.
void installComboLine();

}  // namespace ql::text
