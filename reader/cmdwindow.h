// The command window: a modeless window of one line where the user types
// script commands; Enter runs them through the runtime's execute (the same
// path as text other programs send), with the current page as self.
#pragma once

#include "platform/user.h"
#include "values/value.h"

extern "C" {
// Opens the window (or brings it forward); its handle, 0 when it cannot be made.
HWND CMDWINDOWOPEN(void);
void CMDWINDOWCLOSE(void);
// Runs a line as the window does; TRUE unless a script error is left.
BOOL CMDWINDOWRUN(LPCSTR text);
// Shows the runtime's command-window text here whenever a script puts
// text there (`put X`, `put X into commandwindow`): the window opens.
void CMDWINDOWINSTALL(void);
// The default of the command Command: opens the window.
BOOL CMDWINDOWDEFAULT(PLCONTEXT* ctx, WORD count, const VALUE* args, VALUE target);
}
