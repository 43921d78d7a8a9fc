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

// The print settings are the reader's: its routines answer the printing
// properties (printerborders, printermargins, printerfields, ...). A get
// makes a value of the property's kind (an integer value for integers and
// flags; a point as its two 16-bit numbers, x in the low word); a set takes
// the set built-in's argument as it came (the word of an integer or flag,
// the two numbers of a point, else the value) and raises its own error. Without
// them the properties read as 0 or empty and setting them does nothing.
struct PrintPropertyHooks {
  BOOL (*get)(PLCONTEXT* ctx, WORD number, VALUE* out) = nullptr;
  BOOL (*set)(PLCONTEXT* ctx, WORD number, DWORD raw) = nullptr;
};
PrintPropertyHooks setPrintPropertyHooks(const PrintPropertyHooks& hooks);

}  // namespace ql::script
