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
