// User properties of objects, answered by the get and set handlers of their
// scripts.
#pragma once

namespace ql::script {

void installUserProperties();

}  // namespace ql::script
