// Arrays of script values: `local a[10]`, `local a[3][4]`, `local dynamic
// b[]`, element reads `a[i]`, `a[i, j]` and element stores `a[2] = 5`.
#pragma once

namespace ql::script {

void installArrays();

}  // namespace ql::script
