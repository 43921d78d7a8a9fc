// System properties (`sysdate`, `sysTool`, `sysdecimal`, `startupBook` ...):
// the get and set built-ins of each kind of value.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"
#include "values/value.h"

namespace ql::script {

// The kinds of value, one get built-in (and its set partner) each.
enum class SysKind : BYTE { Integer, List, Flag, Text, Own, Point, Rect, Colour };

// The properties whose values the reader shell holds (its print settings,
// page history, viewers, the main window's view, the default text font):
// the runtime's own table does not hold them, and a get or set of one goes
// to the routines registered for its number and kind. Both use the
// built-ins' forms: a number for integer and flag kinds (16 bits), x in the
// low word and y in the high word for points, a colour for colours, else a
// value (`get` answers one of the current frame, or the empty value). `set`
// raises its own errors. A number nobody registered reads as 0 or the empty
// value, and setting it does nothing.
using ShellPropertyGet = DWORD (*)(PLCONTEXT* ctx, WORD number);
using ShellPropertySet = void (*)(PLCONTEXT* ctx, WORD number, DWORD value);
void setShellProperty(WORD number, SysKind kind, ShellPropertyGet get, ShellPropertySet set);
// Takes every registration away (the shell's end).
void clearShellProperties();

// Installs the built-ins 121-136; the runtime's settings start afresh.
void installSystemProperties();

// The word a flag or number setting holds (0 when never set), by property
// number, and its change, as a set of the property would make it.
DWORD settingWord(WORD number);
void setSettingWord(WORD number, DWORD value);
// The settings as they were at start-up: every flag, number and text that
// scripts set back to its start-up value (the fill colour, the indents, the
// paragraph defaults too), and the date and time formats back to the
// client's; the passwords typed stay.
void restoreSettings(PLCONTEXT* ctx);
// The passwords `syspasswords` holds, in order (the book password prompt
// tries them before it asks).
const std::vector<std::string>& typedPasswords();

}  // namespace ql::script
