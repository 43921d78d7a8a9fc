// The list built-ins: push, pop and the functions of lists of numbers.
#pragma once

namespace ql::script {

void installLists();

}  // namespace ql::script
