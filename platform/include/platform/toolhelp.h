// TOOLHELP: walking the program's list of modules.
#pragma once

#include "platform/types.h"

extern "C" {

#define MAX_MODULE_NAME 9
#define MAX_PATH 255

typedef struct tagMODULEENTRY {
  DWORD dwSize;  // sizeof(MODULEENTRY), set by the caller
  char szModule[MAX_MODULE_NAME + 1];
  HMODULE hModule;
  WORD wcUsage;
  char szExePath[MAX_PATH + 1];  // DOS form of the module's file ("" when none)
  WORD wNext;                    // where the walk goes on
} MODULEENTRY;

// The first module (lowest handle) and the ones after it; FALSE at the end
// or when dwSize is not sizeof(MODULEENTRY).
BOOL ModuleFirst(MODULEENTRY* entry);
BOOL ModuleNext(MODULEENTRY* entry);

}  // extern "C"
