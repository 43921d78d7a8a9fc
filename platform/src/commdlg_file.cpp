// The Open and Save As dialogs over the DOS path layer.
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "commdlg_internal.h"
#include "platform/cp1252.h"
#include "platform/dospath.h"

namespace ql::platform::commdlg {
namespace {

// Shows the Open and Save As dialogs and fills the caller's record with the chosen path.
// fileDialog checks the request, then FileDialog::run sets up the filters, remembers the current
// drive and directory and starts the dialog. Browsing really changes the current directory, and
// refill lists whatever is current, so a change of drive, folder or filter has to come before
// refill. The OK button, and a double click on a file, lead to ok, which either lists a pattern,
// enters a folder, or checks the name and writes the results. GetFileTitle shares only the name
// helpers.
constexpr size_t kMaxFilterBytes = 0x8000;   // a filter list longer than this is cut

// One row of the file type list. parseFilters never leaves patterns empty.
struct Filter {
  std::string name;
  std::vector<std::string> patterns;
};

// Pairs of zero-ended texts up to an empty one; patterns split at ';'.
std::vector<Filter> parseFilters(LPCSTR list, bool onlyFirst) {
  std::vector<Filter> out;
  if (!list) return out;
  size_t used = 0;
  const char* p = list;
  // used counts the bytes consumed, terminators included, so that each strnlen below is held to
  // what is left of the limit.
  while (*p && used < kMaxFilterBytes) {
    Filter f;
    size_t n = strnlen(p, kMaxFilterBytes - used);
    f.name.assign(p, n);
    p += n + 1;
    used += n + 1;
    // A name that reaches the limit is dropped, since its patterns would lie beyond it.
    if (used >= kMaxFilterBytes) break;
    n = strnlen(p, kMaxFilterBytes - used);
    std::string pats(p, n);
    p += n + 1;
    used += n + 1;
    size_t start = 0;
    // Blanks round a pattern are cut and empty pieces skipped: "*.txt; *.doc;" gives "*.txt" and
    // "*.doc".
    while (start <= pats.size()) {
      size_t semi = pats.find(';', start);
      std::string one = pats.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
      while (!one.empty() && one.front() == ' ') one.erase(0, 1);
      while (!one.empty() && one.back() == ' ') one.pop_back();
      if (!one.empty()) f.patterns.push_back(one);
      if (semi == std::string::npos) break;
      start = semi + 1;
    }
    if (f.patterns.empty()) f.patterns.push_back("*.*");
    out.push_back(std::move(f));
    if (onlyFirst) break;
  }
  return out;
}

bool hasWild(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// A name the file system can hold: no control characters and none of the
// characters DOS reserves for patterns and devices.
bool validName(const std::string& s) {
  if (s.empty()) return false;
  // The unsigned type keeps accented letters, whose bytes are 0x80 and up, from counting as
  // negative and so as control characters. The range test comes first because strchr would also
  // find a zero byte, at the end of its list.
  for (unsigned char c : s)
    if (c < 0x20 || std::strchr("\"<>|", c)) return false;
  return true;
}

size_t nameStart(const std::string& path) {
  // The colon counts as a separator, so "C:A.TXT" gives 2 and "C:\DOCS\A.TXT" gives 8. A bare name
  // gives 0.
  size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? 0 : cut + 1;
}

std::string boxText(const std::string& path, const char* text) { return path + "\n" + text; }

class FileDialog {
 public:
  FileDialog(OPENFILENAME* ofn, bool save) : ofn_(ofn), save_(save) {}

  BOOL run() {
    // Saved before anything can browse, for the restore at the end of run.
    savedDrive_ = dos::currentDrive();
    savedDir_ = dos::currentDirectory(savedDrive_);
    filters_ = parseFilters(ofn_->lpstrFilter, false);
    if (ofn_->lpstrCustomFilter && *ofn_->lpstrCustomFilter) {
      auto custom = parseFilters(ofn_->lpstrCustomFilter, true);
      if (!custom.empty()) {
        // The caller's custom filter takes row 0 and moves the listed filters down by one, which
        // customFirst_ records for the index conversions.
        filters_.insert(filters_.begin(), custom.front());
        customFirst_ = true;
      }
    }
    // The rest of the class indexes filters_ without a check, so there must be at least one entry.
    if (filters_.empty()) filters_.push_back(Filter{"", {"*.*"}});
    long index = static_cast<long>(ofn_->nFilterIndex);
    // The caller counts listed filters from 1. Index 2 becomes row 1 without a custom filter and
    // stays row 2 with one, where 0 means the custom filter itself. Without one, 0 is treated as
    // 1, and an index past the end falls back to row 0.
    current_ = customFirst_ ? static_cast<size_t>(std::max(0L, index)) : static_cast<size_t>(std::max(1L, index) - 1);
    if (current_ >= filters_.size()) current_ = 0;

    Host host = makeHost(this, ofn_->hwndOwner, ofn_, (ofn_->Flags & OFN_ENABLEHOOK) ? ofn_->lpfnHook : nullptr);
    host_ = &host;
    TemplateChoice custom = chooseTemplate(ofn_->Flags & OFN_ENABLETEMPLATEHANDLE, ofn_->hInstance,
                                           ofn_->Flags & OFN_ENABLETEMPLATE, ofn_->hInstance, ofn_->lpTemplateName);
    int r = commdlg::run(host, custom, builtIn());
    host_ = nullptr;
    // Cancel and failure put the caller's directory back. After OK without OFN_NOCHANGEDIR, the
    // folder browsed to stays current.
    if ((ofn_->Flags & OFN_NOCHANGEDIR) || r != IDOK) {
      dos::setCurrentDrive(savedDrive_);
      dos::setCurrentDirectory(savedDir_);
    }
    return r == IDOK ? TRUE : FALSE;
  }

  // What the host calls, and the dialog's own parts.
  user::DlgTemplate builtIn() const {
    user::DlgTemplate t = frame(ofn_->lpstrTitle ? ofn_->lpstrTitle : (save_ ? "Save As" : "Open"), 264, 134);
    add(t, "STATIC", "File &Name:", stc3, SS_LEFT, 6, 6, 90, 9);
    add(t, "EDIT", "", edt1, WS_BORDER | WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL, 6, 16, 90, 12);
    add(t, "LISTBOX", "", lst1, WS_BORDER | WS_TABSTOP | WS_VSCROLL | LBS_SORT | LBS_NOTIFY, 6, 32, 90, 68);
    add(t, "STATIC", "&Directories:", 0xFFFF, SS_LEFT, 104, 6, 92, 9);
    add(t, "STATIC", "", stc1, SS_LEFT | SS_NOPREFIX, 104, 18, 92, 9);
    add(t, "LISTBOX", "", lst2, WS_BORDER | WS_TABSTOP | WS_VSCROLL | LBS_SORT | LBS_NOTIFY, 104, 32, 92, 68);
    add(t, "STATIC", "List Files of &Type:", stc2, SS_LEFT, 6, 104, 90, 9);
    // No CBS_SORT here, unlike the other lists: a row number in cmb1 is used directly as an index
    // into filters_.
    add(t, "COMBOBOX", "", cmb1, WS_BORDER | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 6, 114, 90, 60);
    add(t, "STATIC", "Dri&ves:", stc4, SS_LEFT, 104, 104, 92, 9);
    add(t, "COMBOBOX", "", cmb2, WS_BORDER | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_SORT, 104, 114, 92, 68);
    add(t, "BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 206, 6, 50, 14);
    add(t, "BUTTON", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 206, 24, 50, 14);
    add(t, "BUTTON", "&Help", pshHelp, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 206, 46, 50, 14);
    add(t, "BUTTON", "&Read Only", chx1, BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 206, 68, 50, 12);
    return t;
  }

  void init(HWND d) {
    d_ = d;
    if (ofn_->lpstrTitle) SetWindowText(d, ofn_->lpstrTitle);
    for (const Filter& f : filters_) {
      LPARAM tok = PlatformLParamFromPtr(f.name.c_str());
      SendDlgItemMessage(d, cmb1, CB_ADDSTRING, 0, tok);
      PlatformReleaseLParam(tok);
    }
    SendDlgItemMessage(d, cmb1, CB_SETCURSEL, static_cast<WPARAM>(current_), 0);
    // The caller's buffer is read no further than nMaxFile, even when it holds no terminator.
    std::string initial = ofn_->lpstrFile ? std::string(ofn_->lpstrFile, strnlen(ofn_->lpstrFile, ofn_->nMaxFile)) : "";
    std::string startDir;
    if (ofn_->lpstrInitialDir && *ofn_->lpstrInitialDir) startDir = ofn_->lpstrInitialDir;
    // A plain path is split: "C:\DOCS\A.TXT" leaves "A.TXT" for the name box, and "C:\DOCS\"
    // becomes the start folder unless lpstrInitialDir names one. Text with wildcards is shown as
    // it is.
    if (size_t cut = nameStart(initial); cut > 0 && !hasWild(initial)) {
      if (startDir.empty()) startDir = initial.substr(0, cut);
      initial = initial.substr(cut);
    }
    // A start folder that can't be entered is ignored, and the dialog opens in the current one.
    // This has to precede refill, which lists the current directory.
    if (!startDir.empty()) changeDirectory(startDir);
    refill();
    SetDlgItemText(d, edt1, initial.empty() ? patternText().c_str() : initial.c_str());
    if (ofn_->Flags & OFN_READONLY) CheckDlgButton(d, chx1, 1);
    if (ofn_->Flags & OFN_HIDEREADONLY) ShowWindow(GetDlgItem(d, chx1), SW_HIDE);
    if (!(ofn_->Flags & OFN_SHOWHELP)) ShowWindow(GetDlgItem(d, pshHelp), SW_HIDE);
  }

  std::string patternText() const {
    std::string s;
    // Joins the patterns again with ';', the form that ok can take apart when the user presses OK
    // on it.
    for (const std::string& p : filters_[current_].patterns) s += (s.empty() ? "" : ";") + p;
    return s;
  }

  bool changeDirectory(const std::string& dir) {
    std::string q;
    if (dos::qualify(dir, q) != 0) return false;
    bool isDir = false;
    // Tested before the drive changes, so a missing folder leaves both drive and directory alone.
    if (!dosFileExists(q, &isDir) || !isDir) return false;
    if (dos::setCurrentDrive(q[0]) != 0) return false;
    return dos::setCurrentDirectory(q) == 0;
  }

  void refill() {
    // DlgDirList may write to the path it is given, so it gets an array and not a literal.
    char everything[8] = "*.*";
    DlgDirList(d_, everything, lst2, stc1, DDL_DIRECTORY | DDL_EXCLUSIVE);
    // LB_DIR adds to what the list holds. It is cleared once here and then filled pattern by
    // pattern.
    SendDlgItemMessage(d_, lst1, LB_RESETCONTENT, 0, 0);
    for (const std::string& p : filters_[current_].patterns) {
      LPARAM tok = PlatformLParamFromPtr(p.c_str());
      SendDlgItemMessage(d_, lst1, LB_DIR, DDL_READWRITE, tok);
      PlatformReleaseLParam(tok);
    }
    SendDlgItemMessage(d_, cmb2, CB_RESETCONTENT, 0, 0);
    LPARAM all = PlatformLParamFromPtr("*.*");
    SendDlgItemMessage(d_, cmb2, CB_DIR, DDL_DRIVES | DDL_EXCLUSIVE, all);
    PlatformReleaseLParam(all);
    // Drives are listed in the form "[-c-]", so the current one is selected by building the same
    // text in lower case.
    std::string drive = std::string("[-") + static_cast<char>(cp1252::toLower(static_cast<uint8_t>(dos::currentDrive()))) + "-]";
    LPARAM tok = PlatformLParamFromPtr(drive.c_str());
    SendDlgItemMessage(d_, cmb2, CB_SELECTSTRING, static_cast<WPARAM>(-1), tok);
    PlatformReleaseLParam(tok);
  }

  int box(const std::string& text, UINT style) {
    return MessageBox(d_, text.c_str(), save_ ? "Save As" : "Open", style);
  }

  bool handle(HWND d, UINT msg, WPARAM wParam, LPARAM lParam, BOOL* result) {
    if (msg != WM_COMMAND) return false;
    WORD code = HIWORD(static_cast<DWORD>(lParam));
    *result = TRUE;
    switch (wParam) {
      case IDOK:
        ok();
        return true;
      case IDCANCEL:
        EndDialog(d, 0);
        return true;
      case lst1:
        // A double click also copies the name first, because ok reads its input from edt1 and not
        // from the list.
        if (code == LBN_SELCHANGE || code == LBN_DBLCLK) {
          char name[260] = "";
          int i = static_cast<int>(SendDlgItemMessage(d, lst1, LB_GETCURSEL, 0, 0));
          // LB_GETCURSEL gives a negative value when no row is selected.
          if (i >= 0) {
            LPARAM tok = PlatformLParamFromPtr(name);
            SendDlgItemMessage(d, lst1, LB_GETTEXT, static_cast<WPARAM>(i), tok);
            PlatformReleaseLParam(tok);
            SetDlgItemText(d, edt1, name);
            if (host_ && host_->hook) {
              UINT note = RegisterWindowMessage(LBSELCHSTRING);
              // Tells the hook which list changed and, in the low word, which row. Its answer is
              // not used.
              host_->hook(d, note, lst1, MAKELONG(static_cast<WORD>(i), 0));
            }
          }
          if (code == LBN_DBLCLK) ok();
        }
        return true;
      case lst2:
        if (code == LBN_DBLCLK) {
          char folder[260] = "";
          DlgDirSelect(d, folder, lst2);
          // folder stays empty when nothing is selected, and the lists are rebuilt only after the
          // directory has really changed.
          if (*folder && changeDirectory(folder)) refill();
        }
        return true;
      case cmb2:
        if (code == CBN_SELCHANGE) {
          char drive[16] = "";
          DlgDirSelectComboBox(d, drive, cmb2);
          if (*drive && dos::setCurrentDrive(drive[0]) == 0) refill();
          else box(std::string(drive) + "\nThis drive is not available.", MB_OK | MB_ICONEXCLAMATION);
        }
        return true;
      case cmb1:
        if (code == CBN_SELCHANGE) {
          LRESULT i = SendDlgItemMessage(d, cmb1, CB_GETCURSEL, 0, 0);
          if (i >= 0 && static_cast<size_t>(i) < filters_.size()) {
            current_ = static_cast<size_t>(i);
            refill();
            // Replaces whatever was typed in the name box with the patterns of the new filter.
            SetDlgItemText(d, edt1, patternText().c_str());
          }
        }
        return true;
      default:
        *result = FALSE;
        return false;
    }
  }

  void ok() {
    // Each early return below leaves the dialog open for another try.
    std::string text = dlgText(d_, edt1);
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (text.empty()) {
      MessageBeep(0);
      return;
    }
    // A pattern: list with it (in its folder, when it names one).
    if (hasWild(text)) {
      // "C:\DOCS\*.TXT;*.DOC" is cut at 8: the folder is entered first, then both patterns are
      // listed in it.
      size_t cut = nameStart(text);
      if (cut > 0 && !changeDirectory(text.substr(0, cut))) {
        box(boxText(text, "Path not found.\nPlease verify the correct path was given."), MB_OK | MB_ICONEXCLAMATION);
        return;
      }
      std::string pats = text.substr(cut);
      // Builds a list of one pair with the dummy name "x", so that typed patterns are split by the
      // same rules as the caller's filters.
      auto parsed = parseFilters((std::string("x") + '\0' + pats + '\0' + '\0').c_str(), true);
      // The typed pattern is a filter only for the length of this refill. Taking it out again and
      // restoring current_ keeps filters_ in step with the rows of cmb1 and with the index
      // returned to the caller.
      filters_.push_back(parsed.empty() ? Filter{"", {pats}} : parsed.front());
      size_t keep = current_;
      current_ = filters_.size() - 1;
      refill();
      filters_.pop_back();
      current_ = keep;
      SetDlgItemText(d_, edt1, pats.c_str());
      return;
    }
    std::string full;
    if (!validName(text.substr(nameStart(text))) || dos::qualify(text, full) != 0) {
      box(boxText(text, "This filename is not valid."), MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    bool isDir = false;
    // The name of an existing folder opens that folder instead of ending the dialog.
    if (dosFileExists(full, &isDir) && isDir) {
      changeDirectory(full);
      refill();
      SetDlgItemText(d_, edt1, patternText().c_str());
      return;
    }
    size_t nameAt = nameStart(full);
    std::string name = full.substr(nameAt);
    // Works on a copy with both result bits cleared, so that they describe only this attempt; the
    // record gets it once the checks have passed.
    DWORD flags = ofn_->Flags & ~(OFN_EXTENSIONDIFFERENT | OFN_READONLY);
    size_t dot = name.rfind('.');
    if (dot == std::string::npos && ofn_->lpstrDefExt && *ofn_->lpstrDefExt) {
      // Only three characters of the default extension count: "LETTER" with "html" becomes
      // "LETTER.htm". The text is added at the end, so nameAt stays right.
      std::string ext(ofn_->lpstrDefExt, strnlen(ofn_->lpstrDefExt, 3));
      full += "." + ext;
      name += "." + ext;
      dot = name.rfind('.');
    } else if (ofn_->lpstrDefExt && dot != std::string::npos &&
               !cp1252::equalNoCase(name.substr(dot + 1), std::string(ofn_->lpstrDefExt, strnlen(ofn_->lpstrDefExt, 3)))) {
      flags |= OFN_EXTENSIONDIFFERENT;
    }
    // OFN_NOVALIDATE skips all of the checks on disk and the questions in this block.
    if (!(ofn_->Flags & OFN_NOVALIDATE)) {
      // A file that must exist needs an existing folder too, so either flag asks for the folder
      // test, and a bad folder gets its own message.
      bool mustPath = (ofn_->Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) != 0;
      bool folderIsDir = false;
      std::string folder = full.substr(0, nameAt);
      if (mustPath && !(dosFileExists(folder, &folderIsDir) && folderIsDir)) {
        box(boxText(full, "Path not found.\nPlease verify the correct path was given."), MB_OK | MB_ICONEXCLAMATION);
        return;
      }
      bool exists = dosFileExists(full);
      if (!save_ && (ofn_->Flags & OFN_FILEMUSTEXIST) && !exists) {
        box(boxText(full, "File not found.\nPlease verify the correct filename was given."), MB_OK | MB_ICONEXCLAMATION);
        return;
      }
      if (save_ && exists && (ofn_->Flags & OFN_OVERWRITEPROMPT) &&
          box(full + " already exists.\nDo you want to replace it?", MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
      if (!exists && (ofn_->Flags & OFN_CREATEPROMPT) &&
          box(boxText(full, "This file does not exist.\nDo you want to create the file?"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
      if (exists && (ofn_->Flags & OFN_NOREADONLYRETURN)) {
        std::string host = dos::resolve(full);
        if (!host.empty() && access(host.c_str(), W_OK) != 0) {
          box(boxText(full, "This file is read-only.\nUse a different filename."), MB_OK | MB_ICONEXCLAMATION);
          return;
        }
      }
    }
    // Existing folders and files as they are spelt on disk.
    {
      std::string host, onDisk;
      dos::resolve(full, host, &onDisk);
      // The spelling on disk is taken only when it differs in nothing but case. The offsets and
      // the name are then worked out again from the new text.
      if (!onDisk.empty() && cp1252::equalNoCase(onDisk, full)) {
        full = onDisk;
        nameAt = nameStart(full);
        name = full.substr(nameAt);
        dot = name.rfind('.');
      }
    }
    if (IsDlgButtonChecked(d_, chx1)) flags |= OFN_READONLY;
    // The terminator counts: "C:\DOCS\A.TXT" has 13 characters and needs 14 bytes. When they don't
    // fit, the dialog ends as if cancelled, and the error code tells the caller why.
    if (full.size() + 1 > ofn_->nMaxFile) {
      // Too small: the first two bytes tell the size the path needs.
      if (ofn_->lpstrFile && ofn_->nMaxFile >= 2) store16(ofn_->lpstrFile, static_cast<uint16_t>(full.size() + 1));
      setError(FNERR_BUFFERTOOSMALL);
      EndDialog(d_, 0);
      return;
    }
    std::memcpy(ofn_->lpstrFile, full.c_str(), full.size() + 1);
    // Both offsets count from the start of the path. For "C:\DOCS\A.TXT" the name is at 8 and the
    // extension at 8 + 1 + 1 = 10; without a dot the second one points at the terminating zero.
    ofn_->nFileOffset = static_cast<UINT>(nameAt);
    ofn_->nFileExtension = static_cast<UINT>(dot == std::string::npos ? full.size() : nameAt + dot + 1);
    if (ofn_->lpstrFileTitle && ofn_->nMaxFileTitle > 0) {
      // A title that is too long is cut to leave room for its terminator; this isn't treated as an
      // error.
      size_t n = std::min<size_t>(name.size(), ofn_->nMaxFileTitle - 1);
      std::memcpy(ofn_->lpstrFileTitle, name.data(), n);
      ofn_->lpstrFileTitle[n] = 0;
    }
    // Reverses the conversion in run: row 1 is returned as 2, or as 1 when the custom filter holds
    // row 0.
    ofn_->nFilterIndex = static_cast<DWORD>(customFirst_ ? current_ : current_ + 1);
    ofn_->Flags = flags;
    // Asked last, so the hook sees the finished record through its token.
    if (host_ && host_->hook) {
      UINT okMsg = RegisterWindowMessage(FILEOKSTRING);
      if (host_->hook(d_, okMsg, 0, host_->recordToken)) return;   // the hook refused the name
    }
    EndDialog(d_, IDOK);
  }

  OPENFILENAME* ofn_;
  bool save_;
  // Set only while run has the dialog open, as it points to a local there.
  Host* host_ = nullptr;
  HWND d_ = 0;
  std::vector<Filter> filters_;
  bool customFirst_ = false;
  // Index into filters_, kept below its size by run, by the cmb1 handler and by the restore in ok.
  size_t current_ = 0;
  char savedDrive_ = 'C';
  std::string savedDir_;
};

BOOL fileDialog(OPENFILENAME* ofn, bool save) {
  // Past this test lpstrFile is known to be set and nMaxFile to be above zero, which the read
  // below and the copy in ok rely on.
  if (!requestOk({ofn && ofn->lStructSize == sizeof(OPENFILENAME), ofn && ofn->lpstrFile && ofn->nMaxFile,
                  ofn && (ofn->Flags & OFN_ENABLEHOOK) && !ofn->lpfnHook,
                  ofn && (ofn->Flags & OFN_ENABLETEMPLATE) && !ofn->lpTemplateName}))
    return FALSE;
  std::string initial(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
  // Only the part after the last separator is checked, and a pattern is let through, since the
  // dialog can start with one.
  if (!initial.empty() && !hasWild(initial) && !validName(initial.substr(nameStart(initial)))) {
    setError(FNERR_INVALIDFILENAME);
    return FALSE;
  }
  FileDialog dlg(ofn, save);
  return dlg.run();
}

}  // namespace
}  // namespace ql::platform::commdlg

extern "C" {

BOOL GetOpenFileName(OPENFILENAME* ofn) { return ql::platform::commdlg::fileDialog(ofn, false); }
BOOL GetSaveFileName(OPENFILENAME* ofn) { return ql::platform::commdlg::fileDialog(ofn, true); }

// Gives 0 when the name was copied, -1 for a null path or an unusable name, and otherwise the size
// needed. "C:\DOCS\A.TXT" with a size of 4, or with no buffer, gives 6: five characters and the
// terminator.
int GetFileTitle(LPCSTR path, LPSTR out, UINT size) {
  if (!path) return -1;
  std::string p(path);
  std::string name = p.substr(ql::platform::commdlg::nameStart(p));
  if (!ql::platform::commdlg::validName(name) || ql::platform::commdlg::hasWild(name)) return -1;
  if (!out || size < name.size() + 1) return static_cast<int>(name.size() + 1);
  std::memcpy(out, name.c_str(), name.size() + 1);
  return 0;
}

}  // extern "C"
