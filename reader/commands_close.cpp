// The save question when a changed book is closed: before the reader quits
// (its main window closed, Exit) and before Open replaces the book shown.
// Yes saves (an untitled book asks for a name first), No closes without
// saving, Cancel keeps the book open and changes nothing. The store writes
// a whole new file beside the old one and renames it into place, so the
// book on disk is the old one or the new one, never a mix.
// Quitting asks about every changed book the store holds, each once, and
// saves nothing until every answer is in: a Cancel at any book leaves all
// of them as they were.
#include <string>

#include "reader/commands.h"
#include "reader/viewer.h"
#include "render/propids.h"
#include "store/booklist.h"
#include "store/objref.h"

namespace {

using ql::reader::shell;

constexpr WORD kStatusChanged = 0x01, kStatusReadOnly = 0x02;
constexpr WORD kPropSaveOnClose = 16691;
constexpr WORD kIdAskSave = 7001, kIdAskSaveOld = 7019, kIdReadOnly = 7013;
constexpr WORD kIdAskOleUpdate = 152;  // open objects may need updating before they close
constexpr WORD kByClient = 1;
constexpr WORD kQueryClosing = 1;  // the save query's mode when the books close

constexpr WORD kSaveMarkedOnly = 4;  // the multi-save's mode that saves and closes nothing
constexpr WORD kMarksKept = 1, kMarksCleared = 0;  // the multi-save's first word
// The store's kinds of a book it asks about.
constexpr WORD kKindReadOnly = 0, kKindOldFormat = 2;

// The file part of the book's path, or the main window's title for an
// untitled book.
std::string bookName(VIEWERREC* v) {
  char path[260] = {};
  CDBSTATUS st = 0;
  if (v->hClient) CDBFILEPATH(&st, kByClient, v->hClient, path, sizeof path);
  std::string name;
  if (path[0]) PATHSPLIT(nullptr, &name, path);
  if (name.empty()) name = v->szName;
  return name;
}

// The book's `saveonclose`: 1 always, 2 never, 3 (or none) ask.
WORD saveMode(DWORD book) {
  if (book == ql::reader::kNullRef || !book) return ql::reader::kSaveAsk;
  DWORD got = 0;
  BYTE quiet = shell().fErrQuiet;
  shell().fErrQuiet = 1;
  BOOL ok = VLCDBGETVALUE(&got, book, kPropSaveOnClose, 0, 0);
  shell().fErrQuiet = quiet;
  PLERRRESET();
  if (!ok) return ql::reader::kSaveAsk;
  // The store answers the setting as a plain number, not a value.
  return got == ql::reader::kSaveAlways || got == ql::reader::kSaveNever ? static_cast<WORD>(got) : ql::reader::kSaveAsk;
}

bool hasFile(VIEWERREC* v) {
  char path[260] = {};
  CDBSTATUS st = 0;
  return v->hClient && CDBFILEPATH(&st, kByClient, v->hClient, path, sizeof path) && path[0];
}

// Every changed book asked once, then those answered Yes saved. An untitled
// main book (the store cannot ask about a book without a file) asks first,
// and Yes there asks for its name. False when the user cancelled or a save
// failed (told); the books stay open with their changes.
bool askAndSaveEveryBook() {
  VIEWERREC* m = shell().lpMainViewer;
  if (m && !hasFile(m) && BOOKQUERYCLOSE(m, FALSE) != ql::reader::kCloseGoOn) return false;
  WORD goOn = 1;
  const BOOL asked = VLCDBQUERYMULTISAVE(BOOKQUERYSAVEBOOK, &goOn, kQueryClosing);
  if (!asked) PLERRSHOWBOX();
  if (!asked || !goOn) {
    VLCDBMULTISAVE(kMarksCleared, kSaveMarkedOnly);
    return false;
  }
  if (!VLCDBMULTISAVE(kMarksKept, kSaveMarkedOnly)) {
    PLERRSHOWBOX();
    return false;
  }
  return true;
}

}  // namespace

extern "C" {

int BOOKASKSAVE(WORD flags, LPCSTR name, BOOL mayCancel) {
  if (flags & kStatusReadOnly) {
    // Read-only: the changes cannot be written; OK goes on without them.
    int r = APPMESSAGEBOX(kIdReadOnly, MB_OKCANCEL | MB_ICONEXCLAMATION, name);
    return r == IDOK ? IDNO : IDCANCEL;
  }
  const UINT buttons = mayCancel ? MB_YESNOCANCEL : MB_YESNO;
  return APPMESSAGEBOX((flags & ql::reader::kFlagOldFormat) ? kIdAskSaveOld : kIdAskSave, buttons | MB_ICONQUESTION,
                       name);
}

int VLPROMPTFOROLEUPDATE(LPCSTR fileName, BOOL mayCancel) {
  std::string name;
  if (fileName && fileName[0]) PATHSPLIT(nullptr, &name, fileName);
  VIEWERREC* m = ql::reader::shell().lpMainViewer;
  if (name.empty() && m) name = bookName(m);
  return APPMESSAGEBOX(kIdAskOleUpdate, (mayCancel ? MB_YESNOCANCEL : MB_YESNO) | MB_ICONQUESTION, name.c_str());
}

int BOOKQUERYSAVE(WORD mode, WORD status, LPCSTR name, BOOL mayCancel) {
  if (!(status & kStatusChanged)) return IDNO;
  if (mode == ql::reader::kSaveAlways && !(status & kStatusReadOnly)) return IDYES;
  if (mode == ql::reader::kSaveNever) return IDNO;
  return BOOKASKSAVE(status, name, mayCancel);
}

WORD BOOKQUERYSAVEBOOK(LPCSTR path, DWORD bookRef, WORD kind) {
  std::string name;
  if (path && path[0]) PATHSPLIT(nullptr, &name, path);
  VIEWERREC* m = shell().lpMainViewer;
  if (name.empty() && m) name = bookName(m);
  WORD status = kStatusChanged;
  if (kind == kKindReadOnly) status |= kStatusReadOnly;
  if (kind == kKindOldFormat) status |= ql::reader::kFlagOldFormat;
  return static_cast<WORD>(BOOKQUERYSAVE(saveMode(bookRef), status, name.c_str(), TRUE));
}

WORD BOOKQUERYCLOSE(VIEWERREC* v, BOOL forQuit) {
  if (forQuit && v && v == shell().lpMainViewer)
    return askAndSaveEveryBook() ? ql::reader::kCloseGoOn : ql::reader::kCloseCancelled;
  if (!v || !v->hClient) return ql::reader::kCloseGoOn;
  CDBSTATUS st = 0;
  WORD status = VLCDBFILESTATUS(&st, v->hClient);
  if (st) return ql::reader::kCloseGoOn;  // no book: nothing to lose
  const std::string name = bookName(v);
  switch (BOOKQUERYSAVE(saveMode(v->vBook), status, name.c_str(), TRUE)) {
    case IDYES:
      return BOOKSAVE(v) ? ql::reader::kCloseGoOn : ql::reader::kCloseCancelled;
    case IDNO:
      return ql::reader::kCloseGoOn;
    default:
      return ql::reader::kCloseCancelled;
  }
}

BOOL BOOKNEW(VIEWERREC* v) {
  ql::reader::Shell& s = shell();
  if (!v || v != s.lpMainViewer || !v->hClient) return FALSE;
  if (BOOKQUERYCLOSE(v, FALSE) != ql::reader::kCloseGoOn) return FALSE;
  CDBSTATUS st = 0;
  VLCDBENDVIEW(&st, v->hClient);
  for (VALUE* x : {&v->vPage, &v->vBackground, &v->vBook}) ql::reader::releaseValue(x);
  VLCDBFILECLOSE(&st, v->hClient, TRUE);
  st = 0;
  DWORD book = ql::reader::kNullRef;
  if (!VLCDBFILENEW(&st, v->hClient, s.settings.wDefPageWidth, s.settings.wDefPageHeight) ||
      !VLCDBCREATEBOOKREF(&book, v->hClient, nullptr)) {
    PLERRSHOWBOX();
    return FALSE;
  }
  v->vBook = book;
  v->szName[0] = 0;
  s.fUntitled = 1;
  if (!BOOKOPENDEFAULT(0, 0, 0, v)) {
    PLERRSHOWBOX();
    return FALSE;
  }
  return BOOKSETREADY(FALSE);
}

BOOL BOOKNEWDEFAULT(PLCONTEXT*, WORD, const VALUE*, VALUE) {
  BOOKNEW(shell().lpMainViewer);
  return TRUE;
}

BOOL BOOKQUERYQUIT(void) {
  ql::reader::Shell& s = shell();
  // Each changed book is asked once; books with objects still open in their
  // servers are also asked whether to update them.
  if (!askAndSaveEveryBook()) return FALSE;
  if (s.hdlgModeless && IsWindow(s.hdlgModeless)) DestroyWindow(s.hdlgModeless);
  s.hdlgModeless = 0;
  return TRUE;
}

}  // extern "C"
