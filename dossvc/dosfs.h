// Internals of the DOS services library: the library's own DOS calls over the
// platform's path layer. Paths from scripts are outside input: each one is
// checked, qualified through the drive map and confined to the drive folders.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace ql::dossvc {

// DOS attribute bits.
enum Attr : unsigned {
  kReadOnly = 0x01,
  kHidden = 0x02,
  kSystem = 0x04,
  kVolume = 0x08,
  kDirectory = 0x10,
  kArchive = 0x20,
};

// The longest path the work buffer holds (without its terminator).
constexpr size_t kMaxPath = 255;

// A script's path argument as DOS sees it: copied into the work buffer,
// upper-cased and given the OEM character set. False (and error 3) when the
// text does not fit; null counts as empty.
bool workPath(LPCSTR text, std::string& out);

// The name check: no control characters, none of " < > |, no ':' except
// after a leading drive letter, no host path (a leading '/'), and wildcards
// only where `wildLast` allows them (in the last component). 0 or error 3.
UINT checkName(std::string_view path, bool wildLast);
bool hasWildcards(std::string_view s);

// A located path. `host` is the host path to act on: the real folder of the
// entry plus its name (the final component is not followed unless asked).
struct Located {
  std::string host;  // host path to act on
  std::string dos;   // qualified DOS form (as the path layer spells it)
  bool exists = false;
  bool isRoot = false;  // the root folder of a drive
};

// Resolves a checked DOS path and confines it: the real folder that holds
// the entry must lie inside a drive folder, and with `follow` an existing
// entry that is a symbolic link must lead inside one too (the result then
// names the link's target). 0 or a DOS error: 3 when the folder is missing,
// 5 when the path leads outside every drive folder.
UINT locate(std::string_view dosPath, bool follow, Located& out);

// True when a real host path lies in (or is) a drive folder, and not in a
// folder that steers the system (the configuration and library folders).
bool insideDrives(const std::string& realPath);
// True when a host path is, or holds, one of the folders that steer the
// system (moving it would move them).
bool holdsProtected(const std::string& host);
// The real paths of those folders, and whether a real path lies in one.
std::vector<std::string> systemFolders();
bool inSystemFolder(const std::string& realPath, const std::vector<std::string>& folders);

// DOS attributes of a host entry (R from the owner's write permission, D for
// folders, H, S and A from the entry's stored DOS attributes, else A for
// files and H for names that begin with a dot).
unsigned attributesOf(const std::string& host, std::string_view name);
// Stores H, S and A (R goes to the write permissions). 0 or a DOS error.
UINT storeAttributes(const std::string& host, std::string_view name, unsigned attrs);
std::string attributeLetters(unsigned attrs);

// One entry found in a folder.
struct Entry {
  std::string name;  // Windows-1252, as spelt on disk
  unsigned attrs = 0;
  uint64_t size = 0;
  time_t mtime = 0;
};

// DOS-style wildcard match without regard to case: '*' any run, '?' one
// character (a run of '?' before a dot or the end also matches fewer), "*.*"
// everything, and a pattern ending in ".*" also names without an extension.
bool wildMatch(std::string_view pattern, std::string_view name);

// Find first/next over a pattern ("C:\BOOKS\*.QLN"): the entries of the
// folder whose names match, sorted by name. Entries that are hidden, system
// or folders are taken only when `mask` has that bit. 0 with at least one
// entry, 2 when nothing matches, 3 for a missing folder, other DOS errors.
UINT findEntries(std::string_view pattern, unsigned mask, std::vector<Entry>& out);

// File dates: DOS date and time words of a host time (local time, 1980 to
// 2107, two-second steps) and their text "MM/DD/YYY HH:MM:SS" (year - 1900).
void toDosDateTime(time_t t, WORD& date, WORD& time);
std::string formatDosDateTime(WORD date, WORD time);
// Reads a date text (month/day/year; '/', '-' or '.' between) and a time
// text (hours:minutes[:seconds]; empty is midnight) into a local time.
// False for text that does not read as a valid DOS date and time.
bool parseDateTime(std::string_view date, std::string_view time, time_t& out);

// Drives.
struct DriveInfo {
  bool exists = false;   // mapped (or C:)
  bool present = false;  // its folder exists
  bool removable = false;
  bool remote = false;
  bool cdrom = false;
};
DriveInfo driveInfo(char letter);
// The drive letter a drive argument names (first character), or 0.
char driveLetter(LPCSTR text);

// Results.
DWORD textResult(std::string_view text);
DWORD errorResult(int code);
// Joins lines with CR LF.
std::string joinLines(const std::vector<std::string>& lines);

}  // namespace ql::dossvc
