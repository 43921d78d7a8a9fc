// The registration database of the shell: a tree of named keys under
// HKEY_CLASSES_ROOT, each with an optional text value. Programs read it to
// learn the document classes, their servers and verbs, and the classes of
// file extensions.
//
// On Linux the database is a text file, read again whenever it changes
// (docs/platform.md, "Registration database"):
//
//   REGEDIT
//   HKEY_CLASSES_ROOT\.pbr = PBrush
//   HKEY_CLASSES_ROOT\PBrush = Paintbrush Picture
//   HKEY_CLASSES_ROOT\PBrush\protocol\StdFileEditing\server = pbrush.exe
//   HKEY_CLASSES_ROOT\PBrush\protocol\StdFileEditing\verb\0 = &Edit
//
// The database is read only: nothing here writes it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

extern "C" {

typedef DWORD HKEY;

#define HKEY_CLASSES_ROOT 1

#define ERROR_SUCCESS 0L
#define ERROR_BADDB 1L
#define ERROR_BADKEY 2L
#define ERROR_CANTOPEN 3L
#define ERROR_CANTREAD 4L
#define ERROR_CANTWRITE 5L
#define ERROR_OUTOFMEMORY 6L
#define ERROR_INVALID_PARAMETER 7L
#define ERROR_ACCESS_DENIED 8L
#define ERROR_NO_MORE_ITEMS 259L

// Opens the key subKey (names separated by '\', matched without regard to
// case) under key; a null or empty subKey opens key itself.
LONG RegOpenKey(HKEY key, LPCSTR subKey, HKEY* result);
LONG RegCloseKey(HKEY key);
// The name of the index-th subkey, in the order the file gives them; cut to
// size - 1 bytes. ERROR_NO_MORE_ITEMS past the last one.
LONG RegEnumKey(HKEY key, DWORD index, LPSTR buffer, DWORD size);
// The value of subKey under key (key itself for a null or empty subKey):
// *size holds the buffer's size and receives the bytes copied with the
// terminator. A key without a value reads as "". The text is cut to fit.
LONG RegQueryValue(HKEY key, LPCSTR subKey, LPSTR value, LONG* size);

// The host file the database is read from; null goes back to QLREG.DAT in
// the configuration folder.
void PlatformSetRegistrationFile(LPCSTR hostPath);

}  // extern "C"

namespace ql::platform::reg {

// One key of a parsed database.
struct Key {
  std::string name;    // Windows-1252
  std::string value;   // Windows-1252
  bool hasValue = false;
  std::vector<Key> children;   // in file order
};

// A line the reader passed over, with its reason.
struct Problem {
  int line;
  std::string reason;
};

// Parses the text form (UTF-8; bytes that are not UTF-8 count as
// Windows-1252). Returns false, with a problem at line 1, when the text is
// not a registration file at all; otherwise true, with the lines that were
// passed over in `problems`.
bool parse(std::string_view text, Key& root, std::vector<Problem>& problems);

// What the last reading of the database file passed over; empty when it was
// read whole or is missing.
std::vector<Problem> lastProblems();

}  // namespace ql::platform::reg
