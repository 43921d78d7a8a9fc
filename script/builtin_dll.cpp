// Linking library routines (placeholder while being built).
#include "script/builtin_families.h"

namespace ql::script {

void installLinking() {}

}  // namespace ql::script
