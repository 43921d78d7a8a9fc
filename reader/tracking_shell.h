// Joining the tracking, the cursors and the runtime's page commands to the
// reader's viewers (reader/tracking_shell.cpp).
#pragma once

#include "reader/tracking.h"

struct VIEWERREC;

namespace ql::reader {

// Installs the client windows' input hooks, the tracking's services, the
// page commands and the runtime's shell table; once the runtime has started.
void installTracking();
// Forgets every viewer's tracking and takes the hooks away; before the
// viewers go at shut-down.
void uninstallTracking();
// A viewer's tracking block, made (and set to the reader level) on first
// use; null for a record that is not registered.
TRACKWINDOW* trackWindowOf(VIEWERREC* v);

}  // namespace ql::reader
