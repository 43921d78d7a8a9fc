// The selection commands of scripts (`select`, `unselect`, `align`), with
// `drag` (a press becomes a drag of an object) and the author level's
// `edit script` and `insert graphic` (refused here), in selfuncs.cpp.
#pragma once

namespace ql::reader {
// Installs them; once the runtime has started.
void installSelectionCommands();
}  // namespace ql::reader
