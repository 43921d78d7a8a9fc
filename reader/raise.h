// Raising a script error from the reader's commands, properties and
// built-ins: the error is recorded as CDBSETPLERR records it, and its class
// and code stand even while error reports are off (a quiet frame or
// `fNoErrors`), so that the running script still stops on it.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "values/value.h"

namespace ql::reader {

void raiseError(PLCONTEXT* ctx, WORD cls, WORD code, uintptr_t arg = 0);

}  // namespace ql::reader
