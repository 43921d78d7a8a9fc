// The format command's built-ins: dates, times and numbers written by a
// format.
#pragma once

namespace ql::script {

void installFormat();

}  // namespace ql::script
