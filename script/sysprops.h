// System properties (`sysdate`, `sysTool`, `sysdecimal`, `startupBook` ...):
// the get and set built-ins of each kind of value.
#pragma once

namespace ql::script {

// Installs the built-ins 121-136; the runtime's settings start afresh.
void installSystemProperties();

}  // namespace ql::script
