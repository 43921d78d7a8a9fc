// Routines of linked libraries that compiled code calls with CALLEXTW and
// CALLEXTD. The instruction's 32-bit operand is the routine's number in
// this table, never a machine address (compiled code is outside data): the
// linking of libraries (`linkdll`) fills the table and hands the numbers to
// the code it compiles; a number nothing fills is script error 4/8017.
//
// A routine is called like a built-in: it reads its arguments with the
// accessors of BuiltinCall (offset 0 the last pushed) and reports failure
// through CDBSETPLERR; the executor removes its `argBytes` argument bytes
// after it and pushes the low word (CALLEXTW) or the dword (CALLEXTD) it
// answers. A CALLEXTD answer may be a library text (high word a status, low
// word the global handle of a text), which HSTRTOVAL turns into a string:
// HSTRTOVAL takes only the dword that the last CALLEXTD answered, so code
// can never make it free a handle of its own choosing.
#pragma once

#include "platform/types.h"
#include "script/executor.h"

namespace ql::script {

struct ExternalRoutine {
  Builtin fn = nullptr;
  WORD argBytes = 0;
};

constexpr unsigned kMaxExternalRoutines = 1024;

// Installs a routine; answers its number (from 1), 0 when the table is full.
DWORD addExternalRoutine(Builtin fn, WORD argBytes);
// Takes routine `number` out (unlinking its library); its number is not
// given again while the runtime runs.
void removeExternalRoutine(DWORD number);
// The routine of a number, or null.
const ExternalRoutine* externalRoutine(DWORD number);
// Empties the table (the runtime's stop).
void clearExternalRoutines();

// The last status a library text brought (HSTRTOVAL): the status word, 0
// when the last one had none.
WORD lastExternalStatus();

}  // namespace ql::script
