// Defaults of the reader's navigation and window commands (Back, History,
// the status bar), of the commands that need what this reader lacks (an
// undo log, the author level) and the History dialog.
//
// A command the reader refuses raises its script error: 8021 for the
// commands of the author level, 8274 for those of other versions and for
// the change to the author level itself (authoring is not part of this
// reader). Help commands do nothing and count as done.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "ql30utl/strmgr.h"
#include "reader/commands.h"
#include "reader/editing.h"
#include "reader/listchoice.h"
#include "reader/pagehistory.h"
#include "reader/statusbar.h"
#include "reader/viewer.h"
#include "reader/raise.h"
#include "store/objref.h"

namespace {

using ql::reader::shell;

constexpr int kIdHistoryDialog = 717;
constexpr int kIdHistoryList = 4501;
constexpr WORD kHistoryTabStop = 110;  // dialog units: the page column

// Both ends belong to the range, so a single command is written with its number twice.
struct Range {
  WORD first, last;
};
// The author level's commands (Command, 79, opens this reader's command
// window instead).
const Range kAuthorOnly[] = {{54, 54},   {65, 66},   {89, 89},   {93, 93},   {96, 99},
                             {118, 118}, {121, 121}, {140, 140}, {143, 143}, {145, 149}, {151, 151},
                             {160, 178}, {187, 187}, {221, 221}, {226, 239}, {242, 242}, {249, 252}};
// Commands of other versions.
const Range kOtherVersions[] = {{49, 49}, {124, 124}, {144, 144}, {255, 262}};
// Help commands and Procedures, Reader: nothing to do.
const Range kNothing[] = {{62, 62}, {90, 92}, {136, 136}, {141, 142}, {195, 195}, {244, 248}, {253, 253}};
constexpr WORD kCommandAuthor = 54;

// Looks at the ranges one by one, so a table needs neither order nor gaps between its entries; 97,
// for example, matches {96, 99}.
bool inRanges(WORD n, const Range* r, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (n >= r[i].first && n <= r[i].last) return true;
  return false;
}


void raise(PLCONTEXT* ctx, WORD code) {
  ql::reader::raiseError(ctx, 2, code);
}

// What HISTORYDIALOG and its dialog procedure share. Row i of the list shows lines[i] and stands
// for history entry index[i], so the two vectors must stay the same length. Both numbers are rows,
// not entries, and -1 means no row.
struct HistoryDialogData {
  std::vector<std::string> lines;
  std::vector<size_t> index;
  int selected = -1;
  int chosen = -1;
};

BOOL historyDialogProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_INITDIALOG alone brings the data, so the pointer is kept here for the messages that follow.
  // It is one pointer for the procedure, which therefore serves one History dialog at a time.
  static HistoryDialogData* d = nullptr;
  switch (message) {
    case WM_INITDIALOG: {
      d = static_cast<HistoryDialogData*>(PlatformPtrFromLParam(lParam));
      HWND list = GetDlgItem(dlg, kIdHistoryList);
      int tab = kHistoryTabStop;
      SendMessage(list, LB_SETTABSTOPS, 1, PlatformLParamFromPtr(&tab));
      for (const std::string& l : d->lines) {
        LRESULT r = SendMessage(list, LB_ADDSTRING, 0, PlatformLParamFromPtr(l.c_str()));
        if (r == LB_ERRSPACE) {
          // No room for every line: the dialog shows none rather than some.
          SendMessage(list, LB_RESETCONTENT, 0, 0);
          // Emptying index as well makes the row count passed on by WM_COMMAND 0, in step with the
          // empty list box.
          d->lines.clear();
          d->index.clear();
          // The loop must end here: it walks d->lines, and clear() has just made its iterator and
          // the reference l invalid.
          break;
        }
      }
      if (d->selected >= 0) SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(d->selected), 0);
      return TRUE;
    }
    case WM_COMMAND:
      return ql::reader::listChoiceCommand(dlg, kIdHistoryList, wParam, lParam, d ? d->index.size() : 0,
                                           d ? &d->chosen : nullptr);
    default:
      return FALSE;
  }
}

// Gives an empty string for a viewer without a book, because the buffer starts zeroed and is then
// left alone. The viewer itself must not be null.
std::string bookPath(VIEWERREC* v) {
  char path[260] = {};
  CDBSTATUS st = 0;
  if (v->vBook != ql::reader::kNullRef) CDBQUERYFILEPATH(&st, ql::reader::referenceOf(v->vBook), path, sizeof path);
  return path;
}

constexpr int kIdAbout = 702, kIdFreeMemory = 1012, kIdMode = 1015;
constexpr WORD kIdDialogFailed = 4014;
constexpr WORD kIdMailLibrary = 5107, kIdMailRoutine = 5108;
constexpr WORD kErrNoMail = 189, kErrMailFailed = 193, kErrMailMemory = 13, kErrMailAttachment = 196;
constexpr WORD kIdEnhanced = 5526, kIdStandard = 5527;

BOOL aboutProc(HWND dlg, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      RECT r;
      GetWindowRect(dlg, &r);
      const int w = r.right - r.left, h = r.bottom - r.top;
      // Centres the dialog without changing its size: 300 by 200 pixels on a 640 by 480 screen
      // goes to (640 - 300) / 2 = 170 and (480 - 200) / 2 = 140.
      MoveWindow(dlg, (GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h, FALSE);
      char text[128] = {};
      ABOUTMEMORYTEXT(GetFreeSpace(0), text, sizeof text);
      SetDlgItemText(dlg, kIdFreeMemory, text);
      char mode[64] = {};
      LOADRESSTR(static_cast<SHORT>((GetWinFlags() & WF_ENHANCED) ? kIdEnhanced : kIdStandard), mode, sizeof mode);
      SetDlgItemText(dlg, kIdMode, mode);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dlg, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

extern "C" {

// Runs a modal dialog and puts the current viewer and the focus back afterwards. Returns the value
// the procedure gave EndDialog, or -1 when the dialog could not be made and the user gave up
// retrying. A dialog procedure must not end with -1 itself, as that would be taken for such a
// failure.
int APPDIALOGBOX(HWND owner, DLGPROC proc, int id, LPARAM param) {
  ql::reader::Shell& s = shell();
  // A hidden or disabled owner is no use to a modal dialog, so the active window takes its place;
  // a null owner takes the same way.
  if (!owner || !IsWindow(owner) || !IsWindowVisible(owner) || !IsWindowEnabled(owner)) owner = GetActiveWindow();
  HWND focus = GetFocus();
  VIEWERREC* current = s.lpCurViewer;
  int r = -1;
  for (;;) {
    r = DialogBoxParam(s.hInstApp, MAKEINTRESOURCE(id), owner, proc, param);
    if (r != -1) break;
    // The dialog could not be made: memory, most likely.
    if (APPMESSAGEBOX(kIdDialogFailed, MB_RETRYCANCEL | MB_ICONEXCLAMATION) != IDRETRY) break;
  }
  // The viewer may have been closed while the dialog ran, so it is looked up in the list before it
  // is made current. The focus is set after this, so that it has the last word.
  if (current && VIEWERLISTFIND(current)) VIEWERSETCURRENT(current);
  HWND back = focus && IsWindow(focus) ? focus : s.hwndMain;
  if (back) SetFocus(back);
  return r;
}

void ABOUTMEMORYTEXT(DWORD freeBytes, LPSTR buffer, int size) {
  // A negative size would turn into a huge one in the cast to size_t below.
  if (!buffer || size <= 0) return;
  // The division drops the remainder: 1500000 bytes are shown as 1464 Ko. The hex escape ends
  // before the m because that is no hex digit; a letter from a to f there would be read as part of
  // it.
  std::snprintf(buffer, static_cast<size_t>(size), "M\xE9moire libre: %lu Ko", static_cast<unsigned long>(freeBytes / 1024));
}

int ABOUTDIALOG(void) {
  VIEWERREC* v = ql::reader::currentOrMainViewer();
  // With no viewer the owner is 0, and APPDIALOGBOX falls back to the active window.
  return APPDIALOGBOX(v ? v->hwndFrame : 0, aboutProc, kIdAbout, 0);
}

// TRUE means the command is finished here, with an error raised or with nothing to do; FALSE
// leaves it to the caller. So 97 raises the author level's error, 62 returns TRUE without an
// error, and 100 is in no table and returns FALSE.
BOOL MENUCOMMANDREFUSED(PLCONTEXT* ctx, WORD n) {
  // This test has to come before the tables: 54 is also the first entry of kAuthorOnly and would
  // otherwise raise that table's error.
  if (n == kCommandAuthor) {
    raise(ctx, ql::reader::kErrNotInThisVersion);
    return TRUE;
  }
  if (inRanges(n, kAuthorOnly, std::size(kAuthorOnly))) {
    raise(ctx, ql::reader::kErrAuthorOnly);
    return TRUE;
  }
  if (inRanges(n, kOtherVersions, std::size(kOtherVersions))) {
    raise(ctx, ql::reader::kErrNotInThisVersion);
    return TRUE;
  }
  return inRanges(n, kNothing, std::size(kNothing)) ? TRUE : FALSE;
}

BOOL BACKDEFAULT(PLCONTEXT*, WORD, const VALUE*, VALUE) {
  HISTORYGOBACK(ql::reader::currentOrMainViewer());
  return TRUE;
}

BOOL HISTORYDIALOG(VIEWERREC* v) {
  if (!v) return FALSE;
  HistoryDialogData d;
  d.lines = ql::reader::historyDialogLines(bookPath(v), ql::reader::shownIdNumber(v, nullptr), &d.index, &d.selected);
  // The dialog is modal, so d can live on the stack: the call returns only after the procedure is
  // done with it.
  int r = APPDIALOGBOX(v->hwndFrame, historyDialogProc, kIdHistoryDialog, PlatformLParamFromPtr(&d));
  // Picking the row already selected counts as no move, just like Cancel or no choice at all.
  if (r != IDOK || d.chosen < 0 || d.chosen == d.selected) return FALSE;
  // The chosen row is turned into a history entry through index, since the two numberings need not
  // agree.
  if (!HISTORYGOTOENTRY(v, d.index[static_cast<size_t>(d.chosen)])) {
    PLERRSHOWBOX();
    return FALSE;
  }
  return TRUE;
}

BOOL HISTORYDEFAULT(PLCONTEXT*, WORD, const VALUE*, VALUE) {
  HISTORYDIALOG(ql::reader::currentOrMainViewer());
  return TRUE;
}

BOOL STATUSBARDEFAULT(PLCONTEXT*, WORD, const VALUE*, VALUE) {
  VIEWERREC* v = ql::reader::currentOrMainViewer();
  if (v) STATUSBARSHOW(v, !STATUSBARISSHOWN(v), FALSE);
  return TRUE;
}

// Undo and Redo replay the viewer's undo log; Cut, Copy, Paste, Clear and
// Select All work on its selection. A command that cannot run now does nothing.
BOOL EDITDEFAULT(PLCONTEXT*, WORD number, WORD, const VALUE*, VALUE) {
  VIEWERREC* v = ql::reader::currentOrMainViewer();
  if (v) READEREDITCOMMAND(v, number);
  return TRUE;
}

BOOL SENDMAILDEFAULT(PLCONTEXT* ctx, WORD, const VALUE*, VALUE) {
  char library[64] = {}, routine[64] = {};
  LOADRESSTR(static_cast<SHORT>(kIdMailLibrary), library, sizeof library);
  LOADRESSTR(static_cast<SHORT>(kIdMailRoutine), routine, sizeof routine);
  OFSTRUCT of{};
  // The library is loaded only if its file is found first; an empty name skips both steps.
  HINSTANCE lib = library[0] && OpenFile(library, &of, OF_EXIST) != HFILE_ERROR ? LoadLibrary(library) : 0;
  // On this platform a module handle below 32 is an error code, so only larger values may be used
  // or freed.
  FARPROC proc = lib >= 32 ? GetProcAddress(lib, routine) : nullptr;
  if (!proc) {
    if (lib >= 32) FreeLibrary(lib);
    raise(ctx, kErrNoMail);
    return TRUE;
  }
  VIEWERREC* v = ql::reader::currentOrMainViewer();
  char path[260] = {};
  CDBSTATUS st = 0;
  if (v && v->vBook != ql::reader::kNullRef) CDBQUERYFILEPATH(&st, ql::reader::referenceOf(v->vBook), path, sizeof path);
  std::string name;
  PATHSPLIT(nullptr, &name, path);
  char delimiter[] = ",";
  // The routine takes non-const strings, so it gets writable copies. The path is copied with its
  // terminator, while the name's is added below.
  std::vector<char> paths(path, path + std::strlen(path) + 1), names(name.begin(), name.end());
  names.push_back(0);
  // The main window is enabled again only if it was enabled before; otherwise a window that
  // something else had disabled would come back to life.
  const BOOL enabled = shell().hwndMain && IsWindowEnabled(shell().hwndMain);
  if (enabled) EnableWindow(shell().hwndMain, FALSE);
  using SendDocuments = DWORD (*)(DWORD, LPSTR, LPSTR, LPSTR, DWORD);
  DWORD r = reinterpret_cast<SendDocuments>(proc)(shell().hwndMain, delimiter, paths.data(), names.data(), 0);
  if (enabled) EnableWindow(shell().hwndMain, TRUE);
  // The library may go only now, as the routine's code lies in it; r is a plain number and
  // outlives it.
  FreeLibrary(lib);
  switch (r) {
    case 0: case 1: case 3: break;  // sent, or the user ended it
    case 2: raise(ctx, kErrMailFailed); break;
    case 5: raise(ctx, kErrMailMemory); break;
    case 12: raise(ctx, kErrMailAttachment); break;
    default: raise(ctx, kErrNoMail); break;
  }
  return TRUE;
}

BOOL KEYMNEMONICDEFAULT(PLCONTEXT*, WORD, const VALUE*, VALUE) {
  MessageBeep(0);
  return TRUE;
}

}  // extern "C"
