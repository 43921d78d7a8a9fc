// The reader's wrappers of the store's book-file routines: cloning a book
// into another client, saving, the path of a client's book, the questions
// and saves of several books at once, the closing of books only references
// keep open, and the question the store asks before such a changed book
// closes (VLCDBSAVEBOOK).
//
// Invariants: every call goes through the status check with its call kind;
// a wrapper that serves a script raises its failure in the reader's context
// (a failure the user has been told of already stops the script quietly).
#include <cstring>
#include <string>

#include "platform/kernel.h"
#include "reader/shell.h"
#include "render/ole.h"
#include "reader/storecalls_internal.h"
#include "reader/viewer.h"
#include "script/bookpassword.h"
#include "script/passhash.h"
#include "store/booklist.h"
#include "store/objref.h"

namespace {

using namespace ql::reader::calls;

constexpr WORD kIdReadOnly = 7013, kIdSaveChanges = 7001, kIdSaveFirstVersion = 7019;
constexpr WORD kIdNoMemory = 65;
constexpr WORD kSaveReadOnly = 0, kSaveChanged = 1;  // the store's modes; others: a first-version book
constexpr WORD kTargetClient = 1;                    // CDBFILESAVEAS and CDBFILEPATH: the value is a client

// The book entry of the book the main window shows, or 0.
WORD mainBookEntry() {
  ql::reader::Shell& s = ql::reader::shell();
  if (!s.lpMainViewer || s.lpMainViewer->vBook == ql::reader::kNullRef) return 0;
  DWORD b = s.lpMainViewer->vBook;
  return HIWORD(b) == CDBBOOKREF_TAG ? LOWORD(b) : 0;
}

// The failure of a call that serves a script (its own status byte).
BOOL scriptResult(CDBSTATUS st, bool ok) {
  if (ok && !st) return TRUE;
  raiseStatus(st ? st : CDBSTATUS_SHOWN);
  return FALSE;
}

}  // namespace

extern "C" {

WORD VLCDBCLEARBOOKREFS(void) {
  CDBSTATUS st = 0;
  WORD r = withRetry(&st, KIND_CLIENT, [&] { return CDBCLEARBOOKREFS(&st, VLCDBSAVEBOOK); });
  return scriptResult(st, r != 0);
}

BOOL VLCDBFILECLONE(CDBSTATUS* st, CDBHANDLE client, CDBHANDLE source) {
  if (!withRetry(st, KIND_OPEN, [&] { return CDBFILECLONE(st, client, source); }) || *st) return FALSE;
  return VLCDBCLEARBOOKREFS();
}

// The store keeps one book format: no book asks before it is saved in it,
// so the save goes as it is.
BOOL VLCDBFILESAVE(CDBSTATUS* st, WORD targetKind, DWORD target) {
  return withRetry(st, KIND_SAVE, [&] { return CDBFILESAVE(st, targetKind, target); });
}

BOOL VLCDBFILESAVEAS(CDBSTATUS* st, CDBHANDLE client, LPCSTR path, BOOL fReplace, WORD word, BOOL fExecutable) {
  return withRetry(st, KIND_SAVEAS,
                   [&] { return CDBFILESAVEAS(st, kTargetClient, client, path, fReplace, word, FALSE, fExecutable); });
}

// The path of the client's book in a new local block (the caller frees it),
// or 0: no book file, or a failure (told, status 255).
HLOCAL VLCDBFILEPATH(CDBSTATUS* st, CDBHANDLE client) {
  WORD state = VLCDBCLIENTSTATUS(st, client);
  if (*st) return 0;
  WORD book = state & CDBBOOK_MASK;
  if (book == CDBBOOK_NONE) return 0;
  if (book != CDBBOOK_OPEN) return 0;  // a new book has no file yet
  HLOCAL h = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, CDBPATH_MAX);
  if (!h) {
    APPMESSAGEBOX(kIdNoMemory, MB_ICONEXCLAMATION);
    *st = CDBSTATUS_SHOWN;
    return 0;
  }
  auto* buf = static_cast<char*>(LocalLock(h));
  WORD n = withRetry(st, KIND_PATH, [&] { return CDBFILEPATH(st, kTargetClient, client, buf, CDBPATH_MAX); });
  LocalUnlock(h);
  if (*st || !n) {
    LocalFree(h);
    return 0;
  }
  return h;
}

BOOL VLCDBQUERYMULTISAVE(CDBSAVEQUERYPROC ask, WORD* out, WORD mode) {
  ql::reader::Shell& s = ql::reader::shell();
  CDBSTATUS st = 0;
  // Books with objects open in their servers ask whether to update them first.
  constexpr DWORD kOleQuestion = ql::render::ole::kAskUpdate | ql::render::ole::kMayCancelUpdate;
  WORD r = withRetry(&st, KIND_CLIENT,
                     [&] { return CDBQUERYMULTISAVE(&st, ask, kOleQuestion, mode, s.hInstApp, 0, mainBookEntry()); });
  if (out) *out = r;
  return scriptResult(st, true);
}

BOOL VLCDBMULTISAVE(WORD query, WORD mode) {
  CDBSTATUS st = 0;
  WORD r = withRetry(&st, KIND_CLIENT, [&] { return CDBMULTISAVE(&st, query, mode); });
  return scriptResult(st, r != 0);
}

BOOL VLCDBEDITBOOK(CDBSTATUS* st, CDBHANDLE client) {
  return withRetry(st, KIND_EDIT, [&] { return CDBEDITBOOK(st, client); }) != 0;
}

BOOL VLCDBVIEWBOOK(CDBSTATUS* st, CDBHANDLE client) {
  return withRetry(st, KIND_CLIENT, [&] { return CDBVIEWBOOK(st, client); }) != 0;
}

// Asked by the store for each changed book that only references keep open
// and that is about to close: TRUE saves it. A book that cannot be saved
// says so; the user is asked otherwise, unless the reader closes such books
// without asking. A protected book (`password` is its password form) is
// saved only when its password is given again.
WORD VLCDBSAVEBOOK(LPCSTR path, WORD mode, LPCSTR password) {
  ql::reader::Shell& s = ql::reader::shell();
  if (!path || !*path || !s.fAskSaveBooks) return FALSE;
  std::string name;
  PATHSPLIT(nullptr, &name, path);
  if (mode == kSaveReadOnly) {
    APPMESSAGEBOX(kIdReadOnly, MB_ICONEXCLAMATION, name.c_str());
    return FALSE;
  }
  WORD id = mode == kSaveChanged ? kIdSaveChanges : kIdSaveFirstVersion;
  if (APPMESSAGEBOX(id, MB_ICONQUESTION | MB_YESNO, name.c_str()) != IDYES) return FALSE;
  if (!password || !ql::script::isPasswordForm(password)) return TRUE;
  return ql::script::askPassword(password, name) == ql::script::PasswordAnswer::Accepted ? TRUE : FALSE;
}

}  // extern "C"
