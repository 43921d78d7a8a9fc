// The directory-list helpers (see dirlist.h), over DlgDirList and
// DlgDirSelect.
#include "reader/dirlist.h"

#include <filesystem>
#include <vector>

#include "platform/dospath.h"

namespace ql::reader {
namespace {

constexpr char kEverything[] = "*.*";
constexpr UINT kFileKinds = DDL_READWRITE | DDL_READONLY | DDL_ARCHIVE;
constexpr UINT kFolderKinds = DDL_DIRECTORY | DDL_DRIVES | DDL_EXCLUSIVE;
constexpr size_t kPathRoom = 260;  // what DlgDirList may leave in its path

bool isLoneDrive(const std::string& s) {
  return s.size() == 2 && s[1] == ':' && ((s[0] >= 'a' && s[0] <= 'z') || (s[0] >= 'A' && s[0] <= 'Z'));
}

// True when the path (DOS, else host) names a folder.
bool isFolder(const std::string& path) {
  std::error_code ec;
  std::string host = ql::platform::dos::resolve(path);
  if (!host.empty() && std::filesystem::is_directory(host, ec)) return true;
  return std::filesystem::is_directory(path, ec);
}

// DlgDirList writes into its path: a copy with room for what it leaves.
bool dirList(HWND dlg, const std::string& path, int list, int text, UINT kinds) {
  std::vector<char> buf(path.begin(), path.end());
  buf.resize(path.size() + kPathRoom + 1, '\0');
  return DlgDirList(dlg, buf.data(), list, text, kinds) != 0;
}

}  // namespace

TypedPath splitTypedPath(const std::string& typed) {
  TypedPath t;
  const size_t cut = typed.find_last_of("\\/:");
  t.folder = cut == std::string::npos ? std::string() : typed.substr(0, cut + 1);
  t.name = cut == std::string::npos ? typed : typed.substr(cut + 1);
  t.wild = t.name.find_first_of("*?") != std::string::npos;
  return t;
}

bool listFolder(HWND dlg, const DirLists& lists, const std::string& pattern) {
  const TypedPath p = splitTypedPath(pattern.empty() ? std::string(kEverything) : pattern);
  // The files first: a DOS folder becomes the current one, where the
  // folders are then listed; a host folder is listed where it is.
  const std::string name = p.name.empty() ? std::string(kEverything) : p.name;
  if (!dirList(dlg, p.folder + name, lists.files, lists.path, kFileKinds)) return false;
  const bool host = !p.folder.empty() && p.folder[0] == '/';
  return dirList(dlg, (host ? p.folder : std::string()) + kEverything, lists.folders, 0, kFolderKinds);
}

bool selectedFolder(HWND dlg, const DirLists& lists, std::string* folder) {
  char out[kPathRoom + 1] = {};
  const BOOL isFolderItem = DlgDirSelect(dlg, out, lists.folders);
  if (!isFolderItem) return false;
  *folder = out;
  return true;
}

Typed applyTypedPath(HWND dlg, const DirLists& lists, const std::string& typed, std::string* pattern) {
  const TypedPath t = splitTypedPath(typed);
  const std::string keep = splitTypedPath(pattern->empty() ? std::string(kEverything) : *pattern).name;
  if (t.wild) {
    if (!listFolder(dlg, lists, typed)) return Typed::Missing;
    *pattern = t.name;
    return Typed::Listed;
  }
  if (isLoneDrive(typed) || (!typed.empty() && isFolder(typed))) {
    std::string folder = typed;
    if (!isLoneDrive(folder) && folder.find_last_of("\\/") != folder.size() - 1) folder += '\\';
    if (!listFolder(dlg, lists, folder + keep)) return Typed::Missing;
    *pattern = keep;
    return Typed::Moved;
  }
  // A name in a folder that is not there is no file to take either.
  if (!t.folder.empty() && !isLoneDrive(t.folder) && !isFolder(t.folder)) return Typed::Missing;
  return Typed::File;
}

}  // namespace ql::reader
