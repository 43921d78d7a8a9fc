// The magnify command of scripts (magnify.cpp): the current viewer's page
// shown magnified.
#pragma once

namespace ql::reader {
// Installs `magnify [N] [at P]`; once the runtime has started.
void installMagnify();
}  // namespace ql::reader
