// Finding a file in a given folder and then along the search path.
#pragma once

#include "platform/types.h"

extern "C" {
// 1 and the file's full path (at most 127 bytes and a terminator) in `out`,
// or 0 when the name is empty, too long or not found. A name with a drive
// colon or a backslash is taken as written; a bare name is looked for in the
// folder of `path` (when given) and then along the search path.
BOOL FILEINWINPATH(LPCSTR name, LPCSTR path, LPSTR out);
}
