// The selection commands of scripts (`select`, `unselect`, `align`;
// selfuncs.cpp), on the selection of the reader's windows.
#pragma once

namespace ql::reader {
// Installs them; once the runtime has started.
void installSelectionCommands();
}  // namespace ql::reader
