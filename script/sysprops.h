// System properties (`sysdate`, `sysTool`, `sysdecimal`, `startupBook` ...):
// the get and set built-ins of each kind of value.
#pragma once

#include "platform/types.h"

namespace ql::script {

// Installs the built-ins 121-136; the runtime's settings start afresh.
void installSystemProperties();

// The word a flag or number setting holds (0 when never set), by property
// number, and its change, as a set of the property would make it.
DWORD settingWord(WORD number);
void setSettingWord(WORD number, DWORD value);

}  // namespace ql::script
