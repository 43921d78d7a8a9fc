// The directory-list helpers of the reader's file dialogs: the files that
// match a pattern in one list box, the folders and drives in another, the
// current folder in a text; the folder or drive chosen in the second list;
// and what a typed name does (a lone drive or folder moves the listing
// there, a pattern lists with it, anything else is a file to take).
//
// Paths are DOS paths of the drive map or host paths, as DlgDirList takes
// them. Listing a folder makes it the current one.
#pragma once

#include <string>

#include "platform/user.h"

namespace ql::reader {

// The list boxes and the text of one dialog.
struct DirLists {
  int files = 0;    // files matching the pattern
  int folders = 0;  // "[..]", "[NAME]" and the drives "[-c-]"
  int path = 0;     // the current folder (0: none)
};

// A typed path split at its last separator ('\', '/' or a drive's ':'):
// "c:\books\*.txt" -> "c:\books\" and "*.txt"; "a.txt" -> "" and "a.txt".
struct TypedPath {
  std::string folder, name;
  bool wild = false;  // the name holds '*' or '?'
};
TypedPath splitTypedPath(const std::string& typed);

// Lists `pattern` ("*.*" when empty; a folder part becomes the current
// folder): false, with nothing changed, when its folder is not there.
bool listFolder(HWND dlg, const DirLists& lists, const std::string& pattern);
// The folder or drive selected in the folders' list ("Sub\", "c:"); false
// when a file or nothing is selected there.
bool selectedFolder(HWND dlg, const DirLists& lists, std::string* folder);

enum class Typed { Moved, Listed, File, Missing };
// What a typed name does: a lone drive or folder lists there with the
// pattern in *pattern (Moved); a pattern lists and becomes *pattern
// (Listed); a folder that is not there changes nothing (Missing); anything
// else is a file (File).
Typed applyTypedPath(HWND dlg, const DirLists& lists, const std::string& typed, std::string* pattern);

}  // namespace ql::reader
