// The system properties the shell serves (history, viewers, the main
// window's view, the caret, the default text font): registered with the
// runtime while it runs.
#pragma once

namespace ql::reader {
void installShellProperties();
void uninstallShellProperties();
}  // namespace ql::reader
