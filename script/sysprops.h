// System properties (`sysdate`, `sysTool`, `sysdecimal`, `startupBook` ...):
// the get and set built-ins of each kind of value.
#pragma once

#include "platform/types.h"
#include "values/value.h"

namespace ql::script {

// Installs the built-ins 121-136; the runtime's settings start afresh.
void installSystemProperties();

// The word a flag or number setting holds (0 when never set), by property
// number, and its change, as a set of the property would make it.
DWORD settingWord(WORD number);
void setSettingWord(WORD number, DWORD value);
// The settings as they were at start-up: every flag, number and text that
// scripts set, and the date and time formats (back to the client's); the
// passwords typed stay.
void restoreSettings(PLCONTEXT* ctx);

}  // namespace ql::script
