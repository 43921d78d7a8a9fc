// The status byte of the object store and its fatal error.
#pragma once

#include <string>

#include "platform/types.h"

typedef BYTE CDBSTATUS;

extern "C" {
// Records a status code of the object-file routines. Only the codes those
// routines can report are accepted; any other is an internal inconsistency.
void OBJSETERROR(BYTE code, CDBSTATUS* status);
[[noreturn]] void CDBFATALERROR(LPCSTR file, int line);
}

namespace ql::store {
// The text the fatal error shows for a reporter's file and line.
std::string fatalErrorText(const char* file, int line);
// Where the fatal error's text goes before the program ends. The default shows
// the message box and ends the program; a test installs a hook that throws.
using FatalHook = void (*)(const std::string& text, const char* file, int line);
FatalHook setFatalHook(FatalHook hook);
// True when OBJSETERROR accepts the code.
bool isObjectFileStatus(BYTE code);
}  // namespace ql::store
