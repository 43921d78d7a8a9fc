// The Run command and the option dialogs of text import and export: Run
// asks for a file and starts it, a book (".qln", ".sbk") in a new copy of
// the reader and any other file as a program. Programs start with an
// argument vector, never through a shell, so no character of a file name
// can change what is run.
//
// The Text Format dialog (784) and the Book Format dialog (785) collect
// the options of an import or export; the engine that moves record-field
// text and pages is not part of this reader, so the commands end with 8274
// once the options are chosen.
#include "reader/rundlg.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/commdlg.h"
#include "platform/dospath.h"
#include "platform/kernel.h"
#include "reader/commands.h"
#include "reader/viewer.h"

namespace ql::reader {

namespace {

constexpr int kIdTextFormat = 784, kIdBookFormat = 785;
enum : int {
  IDC_FIXED = 4203, IDC_DELIMITED = 4204, IDC_LENGTHS = 4205, IDC_DELIMITER = 4206,
  IDC_ALL = 4207, IDC_FROM = 4208, IDC_TO = 4209, IDC_BACKGROUND = 4210, IDC_PAGES = 4211,
};
constexpr WORD kIdBadNumber = 4010;
constexpr DWORD kShowNormal = 1;

ProgramStarter g_starter = PlatformExecArgv;

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

std::string readerProgram() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("quillon") : self.string();
}

std::string itemText(HWND dlg, int id) {
  char buf[128] = {};
  GetDlgItemText(dlg, id, buf, sizeof buf);
  return buf;
}

// One of two choices: its button checked, the other's cleared (the two
// stand apart in their dialogs, with other controls between them).
void choose(HWND dlg, int on, int off) {
  CheckDlgButton(dlg, on, 1);
  CheckDlgButton(dlg, off, 0);
}

void enableFormat(HWND dlg, bool delimited) {
  choose(dlg, delimited ? IDC_DELIMITED : IDC_FIXED, delimited ? IDC_FIXED : IDC_DELIMITED);
  EnableWindow(GetDlgItem(dlg, IDC_DELIMITER), delimited);
  EnableWindow(GetDlgItem(dlg, IDC_LENGTHS), !delimited);
}

BOOL textFormatProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
  static TextFormat* f = nullptr;
  switch (message) {
    case WM_INITDIALOG:
      f = static_cast<TextFormat*>(PlatformPtrFromLParam(lParam));
      SetDlgItemText(dlg, IDC_DELIMITER, f->delimiter.c_str());
      enableFormat(dlg, f->delimited);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_DELIMITED:
        case IDC_FIXED:
          enableFormat(dlg, LOWORD(wParam) == IDC_DELIMITED);
          return TRUE;
        case IDOK: {
          TextFormat got;
          got.delimited = IsDlgButtonChecked(dlg, IDC_FIXED) == 0;
          got.delimiter = itemText(dlg, IDC_DELIMITER);
          if (!got.delimited && !parseFieldLengths(itemText(dlg, IDC_LENGTHS), &got.lengths)) {
            APPMESSAGEBOX(kIdBadNumber, MB_ICONEXCLAMATION);
            return TRUE;
          }
          *f = got;
          EndDialog(dlg, IDOK);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dlg, IDCANCEL);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

BOOL bookFormatProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
  static BookFormat* f = nullptr;
  switch (message) {
    case WM_INITDIALOG:
      f = static_cast<BookFormat*>(PlatformPtrFromLParam(lParam));
      choose(dlg, IDC_ALL, IDC_PAGES);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_ALL:
          choose(dlg, IDC_ALL, IDC_PAGES);
          return TRUE;
        case IDC_PAGES:
          choose(dlg, IDC_PAGES, IDC_ALL);
          return TRUE;
        case IDOK: {
          BookFormat got;
          got.all = IsDlgButtonChecked(dlg, IDC_PAGES) == 0;
          got.background = IsDlgButtonChecked(dlg, IDC_BACKGROUND) != 0;
          if (!got.all && !parsePageRange(itemText(dlg, IDC_FROM), itemText(dlg, IDC_TO), &got.from, &got.to)) {
            APPMESSAGEBOX(kIdBadNumber, MB_ICONEXCLAMATION);
            return TRUE;  // the dialog stays open
          }
          *f = got;
          EndDialog(dlg, IDOK);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dlg, IDCANCEL);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

bool chooseFile(HWND owner, const char* title, const char* filter, const char* ext, bool save, std::string* out) {
  char file[260] = {};
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrTitle = title;
  ofn.lpstrDefExt = ext;
  ofn.Flags = OFN_HIDEREADONLY | (save ? OFN_PATHMUSTEXIST : OFN_FILEMUSTEXIST);
  if (!(save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn))) return false;
  *out = file;
  return true;
}

HWND ownerWindow() {
  VIEWERREC* v = shell().lpCurViewer ? shell().lpCurViewer : shell().lpMainViewer;
  return v ? v->hwndFrame : 0;
}

}  // namespace

ProgramStarter setProgramStarter(ProgramStarter starter) {
  ProgramStarter old = g_starter;
  g_starter = starter ? starter : PlatformExecArgv;
  return old;
}

std::vector<std::string> runArguments(const std::string& file, const std::string& readerPath) {
  const std::string l = lower(file);
  auto ends = [&](const char* e) { return l.size() >= 4 && l.compare(l.size() - 4, 4, e) == 0; };
  if (ends(".qln") || ends(".sbk")) return {readerPath, file};
  return {file};
}

bool parseFieldLengths(const std::string& text, std::vector<int>* out) {
  out->clear();
  size_t i = 0;
  while (i <= text.size()) {
    size_t comma = text.find(',', i);
    std::string part = text.substr(i, comma == std::string::npos ? std::string::npos : comma - i);
    while (!part.empty() && part.front() == ' ') part.erase(part.begin());
    while (!part.empty() && part.back() == ' ') part.pop_back();
    char* end = nullptr;
    long n = part.empty() ? 0 : std::strtol(part.c_str(), &end, 10);
    if (part.empty() || *end || n <= 0 || n > 32767) return false;
    out->push_back(static_cast<int>(n));
    if (comma == std::string::npos) break;
    i = comma + 1;
  }
  return !out->empty();
}

bool parsePageRange(const std::string& from, const std::string& to, int* a, int* b) {
  char* end = nullptr;
  long x = std::strtol(from.c_str(), &end, 10);
  if (from.empty() || *end) return false;
  long y = std::strtol(to.c_str(), &end, 10);
  if (to.empty() || *end || x < 1 || y < x || y > 65535) return false;
  *a = static_cast<int>(x);
  *b = static_cast<int>(y);
  return true;
}

bool TEXTFORMATDIALOG(TextFormat* f) {
  return APPDIALOGBOX(ownerWindow(), textFormatProc, kIdTextFormat, PlatformLParamFromPtr(f)) == IDOK;
}

bool BOOKFORMATDIALOG(BookFormat* f) {
  return APPDIALOGBOX(ownerWindow(), bookFormatProc, kIdBookFormat, PlatformLParamFromPtr(f)) == IDOK;
}

}  // namespace ql::reader

extern "C" {

BOOL RUNFILE(LPCSTR file) {
  if (!file || !*file) return FALSE;
  std::string host = ql::dos::resolve(file);
  if (host.empty()) host = file;
  std::vector<std::string> words = ql::reader::runArguments(host, ql::reader::readerProgram());
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  argv.push_back(nullptr);
  UINT r = ql::reader::g_starter(argv.data(), ql::reader::kShowNormal);
  if (r < 32) {
    std::string text = "Impossible d'ex\xE9" "cuter " + std::string(file) + ".";
    APPMESSAGEBOXTEXT(text.c_str(), MB_OK | MB_ICONEXCLAMATION, TRUE);
    return FALSE;
  }
  return TRUE;
}

BOOL RUNDEFAULT(PLCONTEXT*, WORD, const VALUE*, VALUE) {
  std::string file;
  if (ql::reader::chooseFile(ql::reader::ownerWindow(), "Ex\xE9" "cuter",
                             "Livres (*.qln;*.sbk)\0*.qln;*.sbk\0Programmes (*.exe)\0*.exe\0Tous les fichiers (*.*)\0*.*\0",
                             "exe", false, &file))
    RUNFILE(file.c_str());
  return TRUE;
}

// Import and Export: the file and its format are asked for; the transfer
// itself is not part of this reader.
BOOL IMPORTDEFAULT(PLCONTEXT* ctx, WORD, const VALUE*, VALUE) {
  std::string file;
  if (!ql::reader::chooseFile(ql::reader::ownerWindow(), "Importer",
                              "Texte (*.txt)\0*.txt\0Livres (*.qln)\0*.qln\0", "txt", false, &file))
    return TRUE;
  ql::reader::TextFormat tf;
  ql::reader::BookFormat bf;
  const bool book = file.size() > 4 && ql::reader::runArguments(file, "r").size() == 2;
  if (book ? !ql::reader::BOOKFORMATDIALOG(&bf) : !ql::reader::TEXTFORMATDIALOG(&tf)) return TRUE;
  CDBSETPLERR(ctx, 2, ql::reader::kErrNotInThisVersion, 0);
  return TRUE;
}

BOOL EXPORTDEFAULT(PLCONTEXT* ctx, WORD, const VALUE*, VALUE) {
  std::string file;
  if (!ql::reader::chooseFile(ql::reader::ownerWindow(), "Exporter", "Texte (*.txt)\0*.txt\0", "txt", true, &file))
    return TRUE;
  ql::reader::TextFormat tf;
  if (!ql::reader::TEXTFORMATDIALOG(&tf)) return TRUE;
  CDBSETPLERR(ctx, 2, ql::reader::kErrNotInThisVersion, 0);
  return TRUE;
}

}  // extern "C"
