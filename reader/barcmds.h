// `show menubar`, `hide menubar`, `show scrollbar`, `hide scrollbar` (barcmds.cpp).
#pragma once

namespace ql::reader {
// Installs the two built-ins of the bar commands.
void installBarCommands();
}  // namespace ql::reader
