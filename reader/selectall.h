// `select all`, `select all T`, `select all from P to Q` and `extend select
// L` (selectall.cpp).
#pragma once

namespace ql::reader {
// Installs their four built-ins; once the runtime has started.
void installSelectAllCommands();
}  // namespace ql::reader
