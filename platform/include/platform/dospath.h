// The DOS path layer: one mapping between the DOS paths that books, scripts
// and profiles use and the host's file names, shared by every library.
//
// DOS paths are Windows-1252 text. A drive letter maps to a host folder
// through section [Drives] of QUILLON.INI (C=~/books); an unmapped C: is the
// user's home and any other unmapped drive is invalid. Both '\' and '/'
// separate components; each component is matched against the existing entries
// of its folder without regard to case, and a component that does not exist
// keeps the spelling it was given. A path that starts with '/' is a host path
// and is taken as it stands. See docs/platform.md, "Files, paths and profiles".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace ql::platform::dos {

// DOS error codes the platform reports (nErrCode, PlatformGetLastDosError).
enum DosError : UINT {
  kOk = 0,
  kInvalidFunction = 1,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kNotEnoughMemory = 8,
  kInvalidAccess = 12,
  kInvalidDrive = 15,
  kNotSameDevice = 17,
  kNoMoreFiles = 18,
  kGeneralFailure = 31,
  kSharingViolation = 32,
  kLockViolation = 33,
  kDiskFull = 39,
  kFileExists = 80,
  kInvalidParameter = 87,
};

// The longest DOS-form path a file record holds (without its terminator).
constexpr size_t kMaxDosPath = 127;

// Host folders. The configuration folder ($XDG_CONFIG_HOME/quillon, else
// ~/.config/quillon) is created on first use; the temporary folder
// ($XDG_CACHE_HOME/quillon/temp, else ~/.cache/quillon/temp) is private to
// the user (mode 0700) and created on first use.
std::string homeFolder();
std::string configFolder();
std::string tempFolder();

// Host folder of a drive letter ('A'..'Z', either case), or kInvalidDrive.
UINT driveRoot(char letter, std::string& hostRoot);
bool driveExists(char letter);

// Qualifies a DOS path without touching the disk: drive letter upper-case,
// '\' separators, "." and ".." applied without climbing above the drive's
// root, relative paths taken from the current drive and directory. A host
// path is given its DOS form when it lies under a drive and is kept as a
// (normalised) host path otherwise.
UINT qualify(std::string_view dosPath, std::string& dosForm);

// Resolves a DOS path to the host path it names (UTF-8), matching existing
// components without regard to case. Returns 0 or a DOS error code. When
// dosForm is given it receives the qualified DOS form with each existing
// component spelt as it is on disk (the path a file record keeps).
UINT resolve(std::string_view dosPath, std::string& hostPath, std::string* dosForm = nullptr);
// The same, returning the host path ("" on failure; *error gets the code).
std::string resolve(std::string_view dosPath, UINT* error = nullptr);

// The DOS form of a host path (for file records and module file names):
// "X:\..." under the drive with the longest matching root, else the host
// path itself in Windows-1252.
std::string toDos(std::string_view hostPath);

// A run of path work that belongs together (opening or closing a book): while
// one lives, the drive map is checked against QUILLON.INI once, and whether a
// drive's root is on a network file system is asked once per root. A profile
// written through this process's profile routines is seen at once all the same;
// a change made from outside during the run is seen after it. Batches nest.
class PathBatch {
 public:
  PathBatch();
  ~PathBatch();
  PathBatch(const PathBatch&) = delete;
  PathBatch& operator=(const PathBatch&) = delete;
};

// Current drive and per-drive current directory of this process.
char currentDrive();
UINT setCurrentDrive(char letter);
// "C:\BOOKS" style, the drive's root as "C:\".
std::string currentDirectory(char letter);
UINT setCurrentDirectory(std::string_view dosPath);

// Host error numbers as DOS error codes. ENOENT gives 2 (file not found); use
// missingError to tell 2 from 3 (path not found) for a given host path.
UINT fromErrno(int err);
UINT missingError(const std::string& hostPath);

// The last DOS error of the calling task (set by every file routine).
void setLastError(UINT code);
UINT lastError();

// A read-only file handle over a byte image (resources of a module): reads and
// seeks stay inside the bytes, position 0 is their first byte, writes fail with
// kAccessDenied. Closed with _lclose like any other handle. HFILE_ERROR when
// the file table is full.
HFILE openMemoryFile(std::vector<uint8_t> bytes);

// The host descriptor behind a handle (-1 for memory files and bad handles),
// for services such as setting a file's date.
int hostDescriptor(HFILE f);

// True when an open handle of this or another program (its share markers)
// holds the host file, so that deleting, renaming or replacing it would pull
// it away from under that handle.
bool isHeldOpen(const std::string& hostPath);
// True when an open handle of this or another program denies others the
// access asked for (read, write), as its share mode says.
bool deniesAccess(const std::string& hostPath, bool read, bool write);

// Drops cached profile files and the drive map (tests that change the
// environment call this).
void resetForTests();

}  // namespace ql::platform::dos
