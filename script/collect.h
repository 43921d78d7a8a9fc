// The idle collection of the script heap's base frame (frame 0): what
// outlives every handler (global variables, `it`, the context's formats and
// error text, and what the shell keeps) is marked, everything else made in
// frame 0 is swept.
#pragma once

#include "values/value.h"

namespace ql::script {

// The shell's part of the marking: every heap value it keeps between
// messages. Answers the marker before.
using HeldMarker = void (*)(PLCONTEXT* ctx);
HeldMarker setHeldMarker(HeldMarker marker);

}  // namespace ql::script

extern "C" {

// Collects frame 0 of the runtime's heap; does nothing while a handler runs
// (the executor's level is not 0) or while any frame above 0 is open.
void PLCOLLECTIDLE(void);

}  // extern "C"
