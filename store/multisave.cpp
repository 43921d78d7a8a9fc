// Saving and closing several books at once: the save query over the book
// list, the saves and closes it recorded, and the clearing of books that only
// references keep.
#include <algorithm>
#include <set>
#include <vector>

#include "platform/user.h"
#include "store/booklist_internal.h"
#include "store/client_internal.h"

namespace ql::store {
namespace {

// The OLE step's modes as the book list uses them.
constexpr WORD kOleQuery = 1, kOleQueryOfInterest = 3, kOleSave = 4;

WORD oleStep(WORD entry, WORD mode, DWORD value) {
  const BookServices& s = books().services;
  return s.oleStep ? s.oleStep(entry, mode, value) : 1;
}

bool changed(const CDBBOOKENTRY& e) {
  CDBSTATUS fs = 0;
  return e.hObjFile && (OBJFILESTATUS(&fs, e.hObjFile) & 1);
}

bool writable(const CDBBOOKENTRY& e) {
  CDBSTATUS fs = 0;
  return e.hObjFile && !(OBJFILESTATUS(&fs, e.hObjFile) & 2);
}

// The instances whose own client state has the book.
std::vector<WORD> instancesShowing(WORD entry) {
  std::vector<WORD> out;
  WORD n = 0;
  const auto& table = instanceTable(&n);
  for (WORD i = 0; i < n; ++i) {
    CDBINSTANCE* inst = instanceOf(table[i]);
    CDBCLIENTSTATE* cs = inst ? clientStateOf(inst->hClientState) : nullptr;
    if (cs && cs->hBookEntry == entry) out.push_back(table[i]);
  }
  return out;
}

// Asks the callback about one book; false when the user cancelled.
bool askSave(CDBSAVEQUERYPROC callback, WORD entry) {
  CDBBOOKENTRY& e = entryRef(entry);
  if (!changed(e)) {
    e.wSaveQuery = CDBSAVEQ_DONTSAVE;
    return true;
  }
  if (!e.szPath[0]) {
    e.wSaveQuery = CDBSAVEQ_NONE;
    return true;
  }
  if (!callback) return true;
  DWORD ref = CDBMAKEBOOKREF(entry);
  char path[CDBPATH_MAX];
  lstrcpyn(path, e.szPath.data(), CDBPATH_MAX);
  WORD answer = callback(path, ref, writable(e) ? 1 : 0);
  CDBRELEASEBOOK(entry);
  CDBBOOKENTRY* after = bookEntryOf(entry);
  if (answer == CDBASK_CANCEL) return false;
  if (!after) return true;
  if (answer == CDBASK_YES) after->wSaveQuery = CDBSAVEQ_SAVE;
  else if (answer == CDBASK_NO) after->wSaveQuery = CDBSAVEQ_DONTSAVE;
  return true;
}

}  // namespace
}  // namespace ql::store

using namespace ql::store;

extern "C" {

WORD CDBQUERYMULTISAVE(CDBSTATUS* st, CDBSAVEQUERYPROC callback, DWORD oleValue, WORD mode, HINSTANCE caller,
                       WORD, WORD interest) {
  *st = 0;
  BookList& B = books();
  if (mode == 0 && B.queryPending) return 1;
  CDBCLEARCONTEXT();
  for (WORD entry : std::vector<WORD>(B.order)) {
    CDBBOOKENTRY* e = bookEntryOf(entry);
    if (!e || !e->lpBook) continue;
    e->wSaveQuery = CDBSAVEQ_NONE;
    WORD ole = oleStep(entry, mode == 3 && entry == interest ? kOleQueryOfInterest : kOleQuery, oleValue);
    if (ole == 0 || ole == 2) return 0;
    if (mode != 0) {
      bool leftAlone = false, candidate = mode == 1 || mode == 2;
      for (WORD h : instancesShowing(entry)) {
        CDBINSTANCE* inst = instanceOf(h);
        HINSTANCE owner = inst && inst->hwnd ? GetWindowWord(inst->hwnd, GWW_HINSTANCE) : caller;
        if (owner != caller) {
          leftAlone = true;
          break;
        }
        if (mode == 3 || (mode == 4 && entry == interest)) candidate = true;
      }
      if (leftAlone) {
        e->wSaveQuery = CDBSAVEQ_LEFTALONE;
        continue;
      }
      if (!candidate) continue;
    }
    if (!askSave(callback, entry)) return 0;
  }
  if (mode == 0) B.queryPending = true;
  return 1;
}

WORD CDBMULTISAVE(CDBSTATUS* st, WORD flag, WORD mode) {
  *st = 0;
  BookList& B = books();
  if (mode == 0 && !B.queryPending) return 1;
  WORD result = 1;
  if (flag == 0) {
    for (WORD entry : B.order) entryRef(entry).wSaveQuery = CDBSAVEQ_NONE;
  } else {
    for (WORD entry : std::vector<WORD>(B.order)) {
      CDBBOOKENTRY* e = bookEntryOf(entry);
      if (!e) continue;
      if ((mode == 0 || mode == 1 || mode == 3) && oleStep(entry, kOleSave, 0) == 0) {
        result = 0;
        break;
      }
      if (!e->lpBook || !e->szPath[0]) continue;
      WORD q = e->wSaveQuery;
      if (q != CDBSAVEQ_DONTSAVE && q != CDBSAVEQ_SAVE) continue;
      // A book the user asked to save is saved in every mode before it is
      // closed; only the books marked "do not save" lose their changes.
      if (q == CDBSAVEQ_SAVE && !CDBFILESAVE(st, 2, MAKELONG(entry, CDBBOOKREF_TAG))) {
        result = 0;
        break;
      }
      if (mode == 1 || mode == 2) {
        WORD keep = e->nOpen;
        e->nOpen = 0;
        CDBADDREFBOOK(entry);  // the entry outlives its close
        BOOL ok = CDBCLOSEBOOKENTRY(st, entry, q == CDBSAVEQ_DONTSAVE);
        CDBBOOKENTRY& after = entryRef(entry);
        after.nOpen = keep;
        CDBRELEASEBOOK(entry);
        if (!ok) {
          result = 0;
          break;
        }
      }
    }
  }
  if (mode == 0) B.queryPending = false;
  return result;
}

WORD CDBCLEARBOOKREFS(CDBSTATUS* st, CDBCLEARREFSPROC callback) {
  *st = 0;
  BookList& B = books();
  if (B.clearing) return 1;
  B.clearing = true;
  CDBCLEARCONTEXT();
  const BookServices& s = B.services;
  std::set<DWORD> seen;  // by serial: a freed handle may be taken again
  for (;;) {
    WORD next = 0;
    for (WORD h : B.order) {
      const CDBBOOKENTRY& e = entryRef(h);
      if (e.nOpen == 0 && !(e.fbOle & 1) && !seen.count(e.dwSerial)) {
        next = h;
        break;
      }
    }
    if (!next) break;
    CDBBOOKENTRY& e = entryRef(next);
    seen.insert(e.dwSerial);
    if (!e.lpBook) {
      if (!e.nRefs) freeBookEntry(next);
      continue;
    }
    bool discard = true;
    if (changed(e)) {
      WORD setting = s.closeSetting ? s.closeSetting(e.lpBook) & 3 : 0;
      if (setting == 1) discard = false;
      else if (setting != 2 && callback) {
        char path[CDBPATH_MAX];
        lstrcpyn(path, e.szPath.data(), CDBPATH_MAX);
        LPCSTR name = s.bookName ? s.bookName(e.lpBook) : nullptr;
        discard = callback(path, writable(e) ? 1 : 0, name) == 0;
      }
      if (!discard && !writeBook(st, next)) break;
    }
    // A book some reference still holds keeps its entry, closed.
    if (!CDBCLOSEBOOKENTRY(st, next, discard)) break;
  }
  B.clearing = false;
  return *st == 0;
}

}  // extern "C"
