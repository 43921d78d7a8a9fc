// Parameters passed by reference: the two built-ins through which a handler
// hands back its by-reference parameters and its caller takes them.
#pragma once

namespace ql::script {

// Installs the built-ins in the executor's table.
void installReferences();

}  // namespace ql::script
