// Pieces shared by list boxes, combo boxes and the directory listings.
#pragma once

#include <string>
#include <vector>

#include "platform/windows.h"

namespace ql::platform::user {

// The id a combo box gives its list, and the notice its list sends when a
// mouse selection ends (the drop-down closes then).
constexpr WORD kComboListId = 1000;
constexpr WORD kComboEditId = 1001;
constexpr WORD kListMouseDone = 0x7F01;
constexpr WORD kListMouseOutside = 0x7F02;

// The edit of a combo box passes these keys to its combo box; true when used.
bool comboEditKey(HWND edit, UINT vk, bool alt);
// True while the edit's combo box shows its list.
bool comboDropped(HWND edit);

void attachListToCombo(HWND list, HWND combo);

// The entries of a DOS path with a file pattern (through the drive map) as list
// boxes show them: files in upper case, "[DIR]" for folders, "[-A-]" for
// drives, by DDL_ attributes. False when the folder cannot be read.
bool listDirectory(const std::string& path, UINT attributes, std::vector<std::string>& out);

}  // namespace ql::platform::user
