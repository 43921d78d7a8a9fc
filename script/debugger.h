// The debugger's view of the running handler: where it runs (its frame and
// the code of its ENTER) and its named variables by name, read and set
// while it runs (from a built-in it calls, or a routine the shell runs at
// a break). The names and frame slots come from the compiler
// (COMPILERGETVARIABLES, COMPILERSETVARIABLE over the script's text); the
// values from the executor's stack. There is no authoring debugger in this
// system: these serve tools and tests.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"
#include "ql30cmp/compile.h"
#include "script/executor.h"
#include "values/value.h"

namespace ql::script {

// The innermost running handler: its level (1 and up), its frame pointer
// (an offset in the context's stack, as COMPILERGETVARIABLES takes it) and
// the far address of its ENTER, where it runs, and its place in its block's index (the
// group of COMPILERGETVARIABLES; kNoGroup for code of no block's index,
// such as evaluated text). False when no handler runs.
constexpr WORD kNoGroup = 0xFFFF;
struct RunningHandler {
  WORD level = 0;
  WORD frameOffset = 0;
  DWORD code = 0;
  WORD group = kNoGroup;
  // Where it runs: the offset from its ENTER of the instruction it runs
  // (from a built-in it calls: the call), as COMPILERDEBUG takes it; 0xFFFF
  // when its code is not the running one.
  WORD pc = 0xFFFF;
};
bool runningHandler(RunningHandler* out);

// The named variables of the running handler, whose script text is `text`
// (the text of the block it runs from): parameters, then locals, then the
// system variables it names, each with its value as it stands (a system
// variable never set reads the null value; a text value stays valid only
// until the handler changes the variable). Empty when no handler runs, its
// code is no handler of a block, or the text has no such handler.
std::vector<COMPILERVARIABLE> runningVariables(PLCONTEXT* ctx, const char* text);
// Sets a local or parameter of the running handler to a copy of the value
// in its frame; false (nothing changed) for a name it has not, or a system
// variable.
bool setRunningVariable(PLCONTEXT* ctx, const char* text, const char* name, VALUE value);

// The names of the system variables (`system x`) scripts have named since
// the runtime started, in the order they were first named.
std::vector<std::string> systemVariableNames();

// A breakpoint reached: the running handler stops at the break byte (0x1A)
// that a breakpoint copy holds in place of an instruction's opcode, and the
// hook runs with the break's place (its segment, offset, level); while it
// runs, runningHandler and runningVariables see the handler stopped there.
// Then the breakpoints are disarmed (CDBBREAKPOINTSTATE 2), the instruction
// the break covered is read again and run, and they are armed again (1). A
// break byte that covers nothing is passed over. Without a hook the
// instruction just runs. Answers the hook before.
using BreakHook = void (*)(PLCONTEXT* ctx, const ErrorPlace& at);
BreakHook setBreakHook(BreakHook hook);
BreakHook breakHook();

}  // namespace ql::script
