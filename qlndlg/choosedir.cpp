// The directory dialog for scripts: a list of the current folder's folders
// and the drives; a double click enters one, OK gives the folder shown. The dialog is made from a
// definition text like any script dialog. Cancel puts the current folder
// back as it was.
#include <cstdio>
#include <string>

#include "internal.h"
#include "platform/dospath.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "qlndlg/qlndlg.h"

namespace ql::dlglib {
namespace {

constexpr int kFolderText = 1088;  // stc1: the folder shown
constexpr int kFolderList = 1121;  // lst2: folders and drives
constexpr UINT kListed = DDL_DIRECTORY | DDL_DRIVES | DDL_EXCLUSIVE;
constexpr size_t kPathBytes = 260;

std::string definition(const std::string& title) {
  std::string t = title.empty() ? "Choose Directory" : title;
  std::string quotedTitle;
  for (char c : t) quotedTitle += c == '"' ? std::string("\"\"") : std::string(1, c);
  std::string d = "0x80C80080,4,20,20,180,130,,,\"";  // popup, caption, system menu, modal frame
  d += quotedTitle;
  d += "\",8,Helv";
  d += ",6,6,168,10,1088,0x50000080,0x82,,,";             // static, no prefix
  d += ",6,20,120,100,1121,0x50A10003,0x83,,,";            // list: notify, sort, border, scroll, tab stop
  d += ",132,20,42,14,1,0x50010001,0x80,OK,,";
  d += ",132,40,42,14,2,0x50010000,0x80,Cancel,,";
  return d;
}

void list(HWND d, const std::string& where) {
  char path[kPathBytes];
  std::snprintf(path, sizeof path, "%s", where.c_str());
  DlgDirList(d, path, kFolderList, kFolderText, kListed);
}

// Enters the selected folder or drive; false when nothing is selected.
bool enterSelected(HWND d) {
  char entry[kPathBytes] = {};
  if (SendDlgItemMessage(d, kFolderList, LB_GETCURSEL, 0, 0) < 0) return false;
  if (!DlgDirSelect(d, entry, kFolderList)) return false;
  list(d, std::string(entry) + "*.*");
  return true;
}

}  // namespace
}  // namespace ql::dlglib

using namespace ql::dlglib;

extern "C" {

BOOL CDHOOKPROC(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      const char* start = static_cast<const char*>(PlatformPtrFromLParam(lParam));
      std::string where = start && *start ? std::string(start) : std::string();
      if (!where.empty() && where.back() != '\\') where += '\\';
      list(d, where + "*.*");
      return TRUE;
    }
    case WM_COMMAND:
      if (wParam == kFolderList && HIWORD(lParam) == LBN_DBLCLK) {
        enterSelected(d);
      } else if (wParam == IDOK) {
        EndDialog(d, IDOK);
      } else if (wParam == IDCANCEL) {
        EndDialog(d, IDCANCEL);
      }
      return TRUE;
    default:
      return FALSE;
  }
}

DWORD CHOOSEDIRECTORYDLG(LPCSTR title, LPCSTR dir) {
  std::vector<uint8_t> tmpl;
  if (buildTemplate(definition(std::string(arg(title))), tmpl)) return errorResult(kBadArguments);
  char drive = ql::platform::dos::currentDrive();
  std::string before = ql::platform::dos::currentDirectory(drive);
  std::string start(arg(dir));
  LPARAM token = PlatformLParamFromPtr(start.c_str());
  int r = PlatformDialogBoxSized(0, tmpl.data(), static_cast<DWORD>(tmpl.size()), GetActiveWindow(), CDHOOKPROC, token);
  PlatformReleaseLParam(token);
  char now = ql::platform::dos::currentDrive();
  std::string chosen = ql::platform::dos::currentDirectory(now);
  if (r != IDOK) {
    ql::platform::dos::setCurrentDrive(drive);
    ql::platform::dos::setCurrentDirectory(before);
    return errorResult(r == -1 ? kCommonDialogError : kCancelled);
  }
  return textResult(chosen);
}

}  // extern "C"
