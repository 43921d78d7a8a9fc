// The DOS services library: files, folders, drives, file dates and
// attributes, the DOS environment and the system clock, for scripts that
// declare these routines and call them by name.
//
// Results: a 16-bit result is 1 for success or a negative code; a 32-bit
// text result carries a global memory handle of NUL-terminated text (owned
// by the caller) in its low word, or 0 there and a negative code in its high
// word. A DOS error e comes back as -e; -20 is out of memory. Every path goes
// through the DOS path layer and stays inside the folders of the drive map.
// See docs/dos-services.md.
#pragma once

#include "platform/types.h"

extern "C" {

// Library start: keeps the instance. Always 1.
BOOL DOSLIBMAIN(HINSTANCE instance);

// Files.
SHORT FILEEXISTS(LPCSTR path);
LONG GETFILESIZE(LPCSTR path);
DWORD GETFILEDATE(LPCSTR path);
SHORT SETFILEDATE(LPCSTR path, LPCSTR date, LPCSTR time);
DWORD GETFILEATTRIBUTES(LPCSTR path);
SHORT SETFILEATTRIBUTES(LPCSTR path, LPCSTR letters);
SHORT COPYFILE(LPCSTR source, LPCSTR destination);
SHORT MOVEFILE(LPCSTR source, LPCSTR destination);
SHORT REMOVEFILE(LPCSTR path);

// Folders.
SHORT CREATEDIRECTORY(LPCSTR path);
SHORT REMOVEDIRECTORY(LPCSTR path);
DWORD GETCURRENTDIRECTORY(LPCSTR drive);
SHORT SETCURRENTDIRECTORY(LPCSTR path);

// Drives. A drive argument is text whose first character is the letter.
DWORD GETCURRENTDRIVE(void);
SHORT SETCURRENTDRIVE(LPCSTR drive);
LONG GETFREEDISKSPACE(LPCSTR drive);
DWORD GETDRIVELIST(void);
DWORD GETCDDRIVELIST(void);
SHORT ISCDDRIVE(LPCSTR drive);
DWORD GETDRIVEKIND(LPCSTR drive);
DWORD GETVOLUMENAME(LPCSTR drive);

// Lists of folder entries, CR LF separated.
DWORD GETFILELIST(LPCSTR pattern);
DWORD GETFILEONLYLIST(LPCSTR pattern, LPCSTR attributes, LPCSTR order);
DWORD GETDIRECTORYONLYLIST(LPCSTR pattern, LPCSTR attributes, LPCSTR order);

// Environment and clock.
DWORD GETDOSENVIRONMENTSTRING(LPCSTR name);
SHORT SETSYSTEMDATE(SHORT month, SHORT day, SHORT year);
SHORT SETSYSTEMTIME(SHORT hours, SHORT minutes, SHORT seconds);

}  // extern "C"

namespace ql::dossvc {
// The instance DOSLIBMAIN kept (0 before it ran).
HINSTANCE libraryInstance();
}  // namespace ql::dossvc
