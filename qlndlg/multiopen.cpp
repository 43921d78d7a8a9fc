// FOHOOKPROC, the hook of the multiple open dialog (template MULTIFILEOPEN):
// the list of files takes several names; the hook puts the names chosen,
// blank separated, into the name box and shows how many are chosen. When OK
// is pressed with several names it answers the dialog itself: the folder
// and the names, blank separated, as the multiple open answer has always
// looked. One name, a path (which may hold blanks), a pattern or a folder
// goes on to the file dialog.
//
// Invariants: the answer is whole or not given at all. Every name exists in
// the folder listed; no name holds a blank or a comma and the folder holds
// no comma (the caller turns the answer into a comma list); an answer that
// does not fit the caller's buffer keeps the dialog up.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "internal.h"
#include "platform/commdlg.h"
#include "platform/dospath.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "qlndlg/qlndlg.h"

namespace ql::dlglib {
namespace {

constexpr size_t kNameBytes = 260;
constexpr size_t kIndexBytes = 2;  // an item index of LB_GETSELITEMS
constexpr char kMultipleTemplate[] = "MULTIFILEOPEN";
constexpr char kCaption[] = "Open";
constexpr char kTooMany[] = "Too many files are chosen.\nChoose fewer files.";
constexpr int kChosenCount = stc5;  // the text of how many files are chosen

// The dialog's request while it is up.
std::map<HWND, OPENFILENAME*>& requests() {
  static std::map<HWND, OPENFILENAME*> m;
  return m;
}

void showCount(HWND d, size_t n) {
  std::string t;
  if (n == 1) t = "1 file chosen";
  else if (n > 1) t = std::to_string(n) + " files chosen";
  SetDlgItemText(d, kChosenCount, t.c_str());
}

std::vector<std::string> selectedNames(HWND d) {
  std::vector<std::string> out;
  const LRESULT n = SendDlgItemMessage(d, lst1, LB_GETSELCOUNT, 0, 0);
  if (n <= 0) return out;
  std::vector<uint8_t> at(static_cast<size_t>(n) * kIndexBytes);  // 16-bit item indexes
  LPARAM tok = PlatformLParamFromPtr(at.data());
  const LRESULT got = SendDlgItemMessage(d, lst1, LB_GETSELITEMS, static_cast<WPARAM>(n), tok);
  PlatformReleaseLParam(tok);
  for (LRESULT i = 0; i < got && i < n; ++i) {
    char name[kNameBytes] = "";
    LPARAM nameTok = PlatformLParamFromPtr(name);
    const WPARAM item = load16(at.data() + static_cast<size_t>(i) * kIndexBytes);
    SendDlgItemMessage(d, lst1, LB_GETTEXT, item, nameTok);
    PlatformReleaseLParam(nameTok);
    out.emplace_back(name);
  }
  return out;
}

// The name box whole, however many names it holds.
std::string nameBox(HWND d) {
  const int length = GetWindowTextLength(GetDlgItem(d, edt1));
  if (length <= 0) return {};
  std::string text(static_cast<size_t>(length) + 1, '\0');
  const int got = GetDlgItemText(d, edt1, text.data(), length + 1);
  text.resize(got > 0 ? std::min(static_cast<size_t>(got), static_cast<size_t>(length)) : 0);
  return text;
}

std::vector<std::string> blankSeparated(const std::string& text) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    size_t end = text.find(' ', i);
    if (end == std::string::npos) end = text.size();
    if (end > i) out.push_back(text.substr(i, end - i));
    i = end;
  }
  return out;
}

// A name the answer can hold whole: no comma, no character a name cannot hold.
bool plainName(const std::string& n) { return n.find_first_of(",\"<>|") == std::string::npos; }

bool fileExists(const std::string& dosPath) {
  OFSTRUCT of{};
  return OpenFile(dosPath.c_str(), &of, OF_EXIST) != HFILE_ERROR;
}

// The name of an existing file as it is spelt on disk.
std::string spelt(const std::string& folder, const std::string& name) {
  std::string host, onDisk;
  platform::dos::resolve(folder + name, host, &onDisk);
  const size_t cut = onDisk.find_last_of('\\');
  std::string got = cut == std::string::npos ? std::string() : onDisk.substr(cut + 1);
  return got.size() == name.size() ? got : name;
}

// Refuses with a message box, keeping the dialog up.
BOOL refuse(HWND d, const std::string& text) {
  MessageBox(d, text.c_str(), kCaption, MB_OK | MB_ICONEXCLAMATION);
  return TRUE;
}

// OK with several names: the answer, or a refusal that keeps the dialog up.
// FALSE lets the file dialog take the name box as it is.
BOOL answerSeveral(HWND d, OPENFILENAME* ofn) {
  const std::string typed = nameBox(d);
  if (typed.find_first_of("\\/:") != std::string::npos) return FALSE;  // a path, blanks and all
  const std::vector<std::string> names = blankSeparated(typed);
  if (names.size() < 2) return FALSE;
  for (const std::string& n : names)
    if (n.find_first_of("*?") != std::string::npos) return FALSE;  // a pattern to list with
  const std::string folder = platform::dos::currentDirectory(platform::dos::currentDrive());
  if (folder.find(',') != std::string::npos) return refuse(d, folder + "\nFiles of this folder can be chosen only one at a time.");
  std::string answer = folder;
  const size_t firstName = folder.size() + 1;
  const std::string prefix = folder.back() == '\\' ? folder : folder + "\\";
  for (const std::string& n : names) {
    if (!plainName(n)) return refuse(d, n + "\nThis filename is not valid.");
    // The answer's room is counted before the name is looked for: a name past it is too many.
    if (answer.size() + 1 + n.size() + 1 > ofn->nMaxFile) return refuse(d, kTooMany);
    if (!fileExists(prefix + n)) return refuse(d, prefix + n + "\nFile not found.\nPlease verify the correct filename was given.");
    answer += ' ';
    answer += spelt(prefix, n);
  }
  std::memcpy(ofn->lpstrFile, answer.c_str(), answer.size() + 1);
  ofn->nFileOffset = static_cast<UINT>(firstName);
  ofn->nFileExtension = 0;
  const LRESULT type = SendDlgItemMessage(d, cmb1, CB_GETCURSEL, 0, 0);
  if (type >= 0) {
    const bool customFirst = ofn->lpstrCustomFilter && *ofn->lpstrCustomFilter;
    ofn->nFilterIndex = static_cast<DWORD>(customFirst ? type : type + 1);
  }
  EndDialog(d, IDOK);
  return TRUE;
}

}  // namespace

bool useMultipleOpen(OPENFILENAME& ofn) {
  const HINSTANCE own = GetModuleHandle(kOwnModule);
  if (!own) return false;
  ofn.hInstance = own;
  ofn.lpTemplateName = kMultipleTemplate;
  ofn.lpfnHook = FOHOOKPROC;
  ofn.Flags |= OFN_ENABLETEMPLATE | OFN_ENABLEHOOK;
  return true;
}

std::string listAnswer(const OPENFILENAME& ofn) {
  std::string chosen(ofn.lpstrFile, strnlen(ofn.lpstrFile, ofn.nMaxFile));
  const size_t at = ofn.nFileOffset;
  if (at == 0 || at > chosen.size() || chosen[at - 1] != ' ') return chosen;  // one path
  std::string names = chosen.substr(at);
  for (char& c : names)
    if (c == ' ') c = ',';
  return chosen.substr(0, at - 1) + ',' + names;
}

}  // namespace ql::dlglib

using namespace ql::dlglib;

extern "C" UINT FOHOOKPROC(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      if (auto* ofn = static_cast<OPENFILENAME*>(PlatformPtrFromLParam(lParam))) requests()[dialog] = ofn;
      showCount(dialog, 0);
      return TRUE;
    case WM_COMMAND: {
      const WORD code = HIWORD(static_cast<DWORD>(lParam));
      auto it = requests().find(dialog);
      if (it == requests().end()) return FALSE;
      if (wParam == IDOK) return answerSeveral(dialog, it->second);
      if (wParam == lst1 && code == LBN_SELCHANGE) {
        const std::vector<std::string> names = selectedNames(dialog);
        showCount(dialog, names.size());
        if (names.size() < 2) return FALSE;  // one name: the file dialog shows it
        std::string box;
        for (const std::string& n : names) {
          if (!box.empty()) box += ' ';
          box += n;
        }
        SetDlgItemText(dialog, edt1, box.c_str());
        return TRUE;
      }
      // Another type, folder or drive lists other files: none is chosen.
      if ((wParam == cmb1 || wParam == cmb2) && code == CBN_SELCHANGE) showCount(dialog, 0);
      if (wParam == lst2 && code == LBN_DBLCLK) showCount(dialog, 0);
      return FALSE;
    }
    case WM_DESTROY:
      requests().erase(dialog);
      return FALSE;
    default:
      return FALSE;
  }
}
