// Parameters passed by reference: the two built-ins through which a handler
// hands back its by-reference parameters and its caller takes them.
#pragma once

#include "values/value.h"

namespace ql::script {

// Marks for the collector the values handed back and not yet taken.
void markPendingReferences(PLCONTEXT* ctx);

// Installs the built-ins in the executor's table.
void installReferences();

}  // namespace ql::script
