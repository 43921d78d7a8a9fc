// Sorting pages (placeholder while being built).
#include "script/builtin_families.h"

namespace ql::script {

void installSort() {}

}  // namespace ql::script
