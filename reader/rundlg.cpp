// The Run command and the option dialogs of text import and export: Run
// asks for a file and starts it, a book (".qln", ".sbk") in a new copy of
// the reader and any other file as a program. Programs start with an
// argument vector, never through a shell, so no character of a file name
// can change what is run.
//
// Run's file dialog is the reader's template 758 with the utilities
// library's help hook. The Text Format dialog (784) and the Book Format
// dialog (785) collect the options of an import or export; text import and
// export of records then run through reader/textport.h on the page shown.
// Importing the pages of another book is not part of this reader: that
// command ends with 8274 once its options are chosen.
#include "reader/rundlg.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/commdlg.h"
#include "platform/dospath.h"
#include "platform/kernel.h"
#include "ql30utl/help.h"
#include "reader/commands.h"
#include "reader/textport.h"
#include "render/display.h"
#include "reader/viewer.h"
#include "script/builtin_args.h"

namespace ql::reader {

namespace {

constexpr int kIdTextFormat = 784, kIdBookFormat = 785;
enum : int {
  IDC_FIXED = 4203, IDC_DELIMITED = 4204, IDC_LENGTHS = 4205, IDC_DELIMITER = 4206,
  IDC_ALL = 4207, IDC_FROM = 4208, IDC_TO = 4209, IDC_BACKGROUND = 4210, IDC_PAGES = 4211,
};
constexpr WORD kIdBadNumber = 4010;
constexpr DWORD kShowNormal = 1;
constexpr WORD kRunTemplate = 758;
// Run's dialog: help, the hook and template, no read-only box, an existing file.
constexpr DWORD kRunFlags = OFN_SHOWHELP | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_HIDEREADONLY |
                            OFN_FILEMUSTEXIST | OFN_SHAREAWARE;
// The help contexts of the file dialogs: Run's template, the text file's format dialog.
constexpr SHORT kRunHelp = 758, kTextFileHelp = 784;

ProgramStarter g_starter = PlatformExecArgv;

HWND ownerWindow() {
  VIEWERREC* v = ql::reader::currentOrMainViewer();
  return v ? v->hwndFrame : 0;
}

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

UINT runHook(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
  return msg == WM_INITDIALOG ? TRUE : static_cast<UINT>(DEFHELPHOOK(d, msg, wParam, lParam));
}

// How a file is asked for: the dialog's texts and, when `hook` is set, the
// hook, the reader's template (0 for the built-in one) and the help context.
struct FileChoice {
  const char* title;
  const char* filter;
  const char* ext;
  bool save = false;
  LPCOMMDLGHOOKPROC hook = nullptr;
  WORD templateId = 0;
  SHORT help = 0;
  DWORD flags = 0;
};

bool chooseFile(HWND owner, const FileChoice& c, std::string* out) {
  char file[260] = {};
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.hInstance = shell().hInstApp;
  ofn.lpstrFilter = c.filter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrTitle = c.title;
  ofn.lpstrDefExt = c.ext;
  ofn.Flags = c.flags ? c.flags : OFN_HIDEREADONLY | (c.save ? OFN_PATHMUSTEXIST : OFN_FILEMUSTEXIST);
  if (c.hook) {
    ofn.Flags |= OFN_ENABLEHOOK;
    ofn.lpfnHook = c.hook;
  }
  if (c.templateId) {
    ofn.Flags |= OFN_ENABLETEMPLATE;
    ofn.lpTemplateName = MAKEINTRESOURCE(c.templateId);
  }
  HELPCONTEXT saved;
  CXTHELPGETCONTEXT(&saved);
  if (c.help) CXTHELPSETCONTEXT(c.help, c.help);
  const BOOL chosen = c.save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn);
  CXTHELPRESTORECONTEXT(&saved);
  if (!chosen) return false;
  *out = file;
  return true;
}

// The text file of an import or export.
bool chooseTextFile(bool save, std::string* out) {
  FileChoice c{save ? "Exporter" : "Importer", "Texte (*.txt)\0*.txt\0", "txt", save};
  c.hook = ASCIIFILEDLGHOOKPROC;
  c.help = kTextFileHelp;
  return chooseFile(ownerWindow(), c, out);
}

// Raises what an import or export answered, on the script that ran it.
void raiseTextPort(PLCONTEXT* ctx, const TextPortResult& r, const std::string& file) {
  switch (r.error) {
    case 0: return;
    case ERR_TEXTFILEOPEN:
    case ERR_TEXTFILEWRITE: ql::script::raiseText(ctx, 4, r.error, file); return;
    default: CDBSETPLERR(ctx, 2, r.error, 0); return;  // the store's, 8159 or 114
  }
}

// The page the current window shows, redrawn after an import.
void redrawShown() {
  VIEWERREC* v = ql::reader::currentOrMainViewer();
  CDBSTATUS st = 0;
  if (v && v->hClient) CDBSYNCSCREENS(&st, static_cast<WORD>(v->hClient));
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
  std::string host = ql::platform::dos::resolve(file);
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

UINT ASCIIFILEDLGHOOKPROC(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
  return ql::reader::runHook(d, msg, wParam, lParam);
}

BOOL RUNDEFAULT(PLCONTEXT*, WORD, const VALUE*, VALUE) {
  using namespace ql::reader;
  FileChoice c{"Ex\xE9" "cuter",
               "Livres (*.qln;*.sbk)\0*.qln;*.sbk\0Programmes (*.exe)\0*.exe\0Tous les fichiers (*.*)\0*.*\0",
               nullptr};  // programs here have no extension: none is added to a name
  c.hook = runHook;
  c.templateId = kRunTemplate;
  c.help = kRunHelp;
  c.flags = kRunFlags;
  std::string file;
  if (chooseFile(ownerWindow(), c, &file)) RUNFILE(file.c_str());
  return TRUE;
}

// Import and Export: the file and its format are asked for, then the
// records of the page shown move; the pages of another book are not
// imported by this reader.
BOOL IMPORTDEFAULT(PLCONTEXT* ctx, WORD, const VALUE*, VALUE) {
  using namespace ql::reader;
  FileChoice c{"Importer", "Texte (*.txt)\0*.txt\0Livres (*.qln)\0*.qln\0", "txt"};
  c.hook = ASCIIFILEDLGHOOKPROC;
  c.help = kTextFileHelp;
  std::string file;
  if (!chooseFile(ownerWindow(), c, &file)) return TRUE;
  TextFormat tf;
  BookFormat bf;
  const bool book = file.size() > 4 && runArguments(file, "r").size() == 2;
  if (book ? !BOOKFORMATDIALOG(&bf) : !TEXTFORMATDIALOG(&tf)) return TRUE;
  if (book) {
    CDBSETPLERR(ctx, 2, kErrNotInThisVersion, 0);
    return TRUE;
  }
  std::string host = ql::platform::dos::resolve(file);
  const TextPortResult r = importTextRecords(ql::script::thisPageRef(ctx), host.empty() ? file : host, tf);
  if (r.records) redrawShown();
  raiseTextPort(ctx, r, file);
  return TRUE;
}

BOOL EXPORTDEFAULT(PLCONTEXT* ctx, WORD, const VALUE*, VALUE) {
  using namespace ql::reader;
  std::string file;
  if (!chooseTextFile(true, &file)) return TRUE;
  TextFormat tf;
  if (!TEXTFORMATDIALOG(&tf)) return TRUE;
  std::string host = ql::platform::dos::resolve(file);
  raiseTextPort(ctx, exportTextRecords(ql::script::thisPageRef(ctx), host.empty() ? file : host, tf), file);
  return TRUE;
}

}  // extern "C"
