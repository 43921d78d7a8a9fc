// `textfrompoint(P) of F`: the word of a field under a point (textpoint.cpp).
#pragma once

namespace ql::reader {
// Installs its built-in; once the runtime has started.
void installTextFromPoint();
}  // namespace ql::reader
