// `execute TEXT` and `evaluate(TEXT)`: text compiled while the script runs
// and run at once, as a command body or one expression.
#pragma once

#include <string>

#include "platform/types.h"
#include "values/value.h"

namespace ql::script {

// Compiles text as a command body (expression false) or one expression and
// runs it as a handler of its own under a new protected record: answers the
// expression's value (the null value for commands). A compile failure is
// script error 4/8090 with the compiler's message, left pending; an error
// while it runs is reported and ends that run only.
VALUE runText(PLCONTEXT* ctx, const std::string& text1252, bool expression);

void installEvaluate();

}  // namespace ql::script

extern "C" {

// A compiled text of its own: made by PLCOMPILEANDCHECK, run by
// PLRUNCOMPILEDBLOCK any number of times, given back by PLFREEBLOCK.
struct PLCOMPILEDBLOCK;

// Compiles text as statements (expression FALSE) or one expression; null
// with error 4/8090 (the compiler's message) pending when it does not compile.
PLCOMPILEDBLOCK* PLCOMPILEANDCHECK(LPCSTR text, BOOL expression);
// Runs the block's code with the current self; answers its value (the null
// value for statements, and after an error, which is reported).
VALUE PLRUNCOMPILEDBLOCK(PLCOMPILEDBLOCK* block);
void PLFREEBLOCK(PLCOMPILEDBLOCK* block);
// Compiles text as statements and runs it with `target` as self (the current
// self when target is the null value); nonzero unless a script error is
// pending after it. `flags` is kept for the callers that pass it.
BOOL PLEXECUTETEXT(LPCSTR text, WORD flags, VALUE target);

}  // extern "C"
