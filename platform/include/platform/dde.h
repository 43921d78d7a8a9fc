// DDE between programs. Within one process, WM_DDE_* messages are posted
// between windows with global atoms and shared blocks as usual; a process
// that listens also reaches the programs of the same user that listen, over
// local datagram sockets in a folder only that user can enter. A window of
// another program appears here as a proxy window of its own task: messages
// posted or sent to it travel to the other program, with atoms carried as
// their names and blocks as their bytes, and its messages arrive from it.
#pragma once

#include "platform/types.h"

extern "C" {

// Starts listening (once); FALSE when the socket folder cannot be made
// safely or the socket cannot be opened. A process that never listens
// keeps DDE inside itself.
BOOL PlatformDdeListen(void);
// Stops listening and removes this process's socket; proxies of other
// programs' windows are destroyed.
void PlatformDdeStop(void);
// The folder of the sockets (tests); empty before the first listen.
LPCSTR PlatformDdeFolder(void);

}  // extern "C"
