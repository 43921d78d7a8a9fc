// The book files of clients: new, open, clone, save, save as, close, path,
// merge, status, editing and book references.
#include <cstring>

#include "platform/kernel.h"
#include "store/booklist_internal.h"
#include "store/client_internal.h"
#include "store/dispatch.h"
#include "store/msgids.h"

namespace ql::store {
namespace {


constexpr WORD kBookKindMask = CDBBOOK_MASK;

// The current client is the one last selected, so CDBSELECTCLIENT must have succeeded first; with
// no client state this is fatal. The reference stays with that client when another is selected.
CDBCLIENTSTATE& currentState() {
  CDBCLIENTSTATE* cs = clientStateOf(context().hClientState);
  if (!cs) CDBFATALHERE();
  return *cs;
}

bool hasBook(const CDBCLIENTSTATE& cs) { return (cs.wState & kBookKindMask) != CDBBOOK_NONE && cs.hBookEntry; }

// nOpen counts the clients that have the book open. Running past either end is fatal here and in
// dropOpen, since a wrapped count would make a book in use look unused or the reverse.
void addOpen(CDBBOOKENTRY& e) {
  if (e.nOpen == 0xFFFF) CDBFATALHERE();
  ++e.nOpen;
}

void dropOpen(CDBBOOKENTRY& e) {
  if (e.nOpen == 0) CDBFATALHERE();
  --e.nOpen;
}

// The icon of the book for a save as an executable.
HGLOBAL bookIcon(CDBSTATUS* st, WORD entry) {
  // Without an icon service the answer is 0 with the status untouched, and the save goes on
  // without an icon.
  const BookServices& s = books().services;
  return s.extractIcon ? s.extractIcon(st, entry) : 0;
}


// The merge test: the other book, plus 256 bytes, must fit in the free space
// of the drive that temporary files go to. A file that cannot be opened
// passes; the merge itself then reports it.
bool mergeFits(LPCSTR path) {
  OFSTRUCT of{};
  HFILE f = OpenFile(path, &of, OF_READ | OF_SHARE_DENY_NONE);
  if (f == HFILE_ERROR) return true;
  // Seeking to the end (origin 2) answers the file's size.
  LONG size = _llseek(f, 0, 2);
  _lclose(f);
  if (size < 0) return true;
  char temp[OFS_MAXPATHNAME] = {};
  // A unique number of 0 makes GetTempFileName create the file, so it is deleted again below; only
  // its drive letter is wanted.
  if (!GetTempFileName(0, "MRG", 0, temp) || !temp[0]) return true;
  OFSTRUCT del{};
  OpenFile(temp, &del, OF_DELETE);
  // Temporary files outside every drive: the drive cannot be learnt.
  if (temp[1] != ':') return true;
  DWORD free = DOSGETFREESPACE(temp[0]);
  // The comparison is strict: a book of 1000 bytes needs at least 1257 bytes free.
  return static_cast<DWORD>(size) + 256 < free;
}

}  // namespace
}  // namespace ql::store

using namespace ql::store;

extern "C" {

BOOL CDBFILENEW(CDBSTATUS* st, CDBHANDLE client, WORD word, DWORD value) {
  *st = 0;
  if (!CDBSELECTCLIENT(st, client, 1)) return FALSE;
  WORD hcs = context().hClientState;
  CDBCLIENTSTATE& cs = currentState();
  if ((cs.wState & kBookKindMask) != CDBBOOK_NONE) {
    *st = CDBSTATUS_WRONG_STATE;
    return cs.wState & kBookKindMask;
  }
  HOBJFILE file = OBJFILECREATE(st, OBJKIND_BOOK);
  if (!file) return FALSE;
  WORD entry = makeBookObject(st, file, word, value) ? newBookEntry(st, file, OBJKIND_BOOK) : 0;
  if (!entry) {
    // The file is closed, discarding, with a status of its own, so that st still tells why the
    // book could not be made.
    CDBSTATUS cls = 0;
    OBJFILECLOSE(&cls, file, TRUE);
    return FALSE;
  }
  CDBBOOKENTRY& e = entryRef(entry);
  e.nOpen = 1;
  setClientBook(hcs, entry, CDBBOOK_NEW);
  makeCurrent(e);
  const BookServices& s = books().services;
  // The client already has the book by now: when this step fails, the book stays with it as a new
  // one, and CDBFILECLOSE takes it only with discard.
  if (s.setUpNewBook && !s.setUpNewBook(st, entry, word, value)) return FALSE;
  return TRUE;
}

BOOL CDBFILEOPEN(CDBSTATUS* st, CDBHANDLE client, LPCSTR path) {
  *st = 0;
  if (!CDBSELECTCLIENT(st, client, 1)) return FALSE;
  WORD hcs = context().hClientState;
  if ((currentState().wState & kBookKindMask) != CDBBOOK_NONE) {
    *st = CDBSTATUS_WRONG_STATE;
    return FALSE;
  }
  WORD entry = CDBOPENBOOKPATH(st, path);
  if (!entry) return FALSE;
  CDBBOOKENTRY& e = entryRef(entry);
  // The entry may already be open for other clients, so the count is raised, not set to 1 as for a
  // new book.
  addOpen(e);
  setClientBook(hcs, entry, CDBBOOK_OPEN);
  makeCurrent(e);
  return TRUE;
}

BOOL CDBFILECLONE(CDBSTATUS* st, CDBHANDLE client, CDBHANDLE withBook) {
  *st = 0;
  if (!CDBSELECTCLIENT(st, withBook, 1)) return FALSE;
  // A copy, because the next selection changes the current client. The receiving client is
  // selected last and so stays current.
  CDBCLIENTSTATE other = currentState();
  if (!CDBSELECTCLIENT(st, client, 1)) return FALSE;
  WORD hcs = context().hClientState;
  if ((currentState().wState & kBookKindMask) != CDBBOOK_NONE || !hasBook(other)) {
    *st = CDBSTATUS_WRONG_STATE;
    return FALSE;
  }
  CDBBOOKENTRY& e = entryRef(other.hBookEntry);
  addOpen(e);
  setClientBook(hcs, other.hBookEntry, other.wState & kBookKindMask);
  if (!e.hObjFile && !CDBOPENBOOKENTRY(st, other.hBookEntry)) return FALSE;
  makeCurrent(e);
  return TRUE;
}

BOOL CDBFILESAVE(CDBSTATUS* st, WORD mode, DWORD value) {
  *st = 0;
  WORD entry = CDBRESOLVEBOOK(st, mode, value);
  if (!entry) return FALSE;
  clearUndoOfViewers(entry);
  CDBBOOKENTRY& e = entryRef(entry);
  CDBSTATUS fs = 0;
  // Bit 0 clear means there is nothing to write: the call succeeds without a write or a
  // notification.
  if (!(OBJFILESTATUS(&fs, e.hObjFile) & 1)) return TRUE;
  if (!writeBook(st, entry)) return FALSE;
  const BookServices& s = books().services;
  // A false answer from oleSaved only holds back the notification; the save still succeeded.
  if (e.hOleDoc && s.oleSaved && !s.oleSaved(entry)) return TRUE;
  // The book just saved is the current book, whichever way it was named.
  CDBNOTIFYBOOK(0, 40, 0, 0, 0);
  return TRUE;
}

// The target may be a new path, the book's own path, or the path of another known book. The last
// two need replace. Another book is given up only when no client has it open and it has no unsaved
// changes.
BOOL CDBFILESAVEAS(CDBSTATUS* st, WORD mode, DWORD value, LPCSTR target, BOOL replace, WORD, BOOL,
                   BOOL executable) {
  *st = 0;
  WORD entry = CDBRESOLVEBOOK(st, mode, value);
  if (!entry) return FALSE;
  char canon[CDBPATH_MAX] = {};
  if (!CDBCANONPATH(target, canon)) {
    *st = CDBSTATUS_NO_SUCH_PAGE;
    return FALSE;
  }
  const BookServices& s = books().services;
  // This finds only books in the entry table. A file that is merely on disk is left to the copy
  // routines, which are given replace.
  WORD known = findBookByPath(canon);
  bool ontoItself = known == entry;
  if (known && !replace) {
    *st = CDBSTATUS_FILE_EXISTS;
    return FALSE;
  }
  if (known && ontoItself) {
    // The snapshot is taken before the book is written over its own file, and is restored below
    // when the save fails.
    if (s.snapshotLayers) s.snapshotLayers(entry);
  } else if (known) {
    CDBBOOKENTRY& k = entryRef(known);
    if (k.hObjFile) {
      CDBSTATUS ks = 0;
      WORD kstat = OBJFILESTATUS(&ks, k.hObjFile);
      if (k.nOpen || (kstat & 1)) {
        *st = CDBSTATUS_NAME_IN_USE;
        return FALSE;
      }
      // Only references keep the other book: it is unloaded and its file
      // closed, and the entry stays for them, closed.
      if (s.unloadLayers) s.unloadLayers(known);
      unloadBook(k);
      OBJFILECLOSE(&ks, k.hObjFile, TRUE);
      // The cache is cleared by the file handle, so hObjFile is set to zero only after this call.
      if (s.clearImageCache) s.clearImageCache(k.hObjFile);
      k.hObjFile = 0;
    }
  }
  clearUndoOfViewers(entry);
  CDBBOOKENTRY& e = entryRef(entry);
  BOOL ok;
  if (executable) {
    HGLOBAL icon = bookIcon(st, entry);
    // A status set while fetching the icon stops the save. The icon handle belongs to this routine
    // and is freed whether or not the save worked.
    ok = *st ? FALSE : OBJFILESAVEASEXE(st, e.hObjFile, canon, replace, OBJKIND_BOOK, icon);
    if (icon) GlobalFree(icon);
  } else {
    ok = OBJFILECOPY(st, e.hObjFile, canon, replace, OBJKIND_BOOK);
  }
  if (!ok || *st) {
    if (ontoItself && s.restoreLayers) s.restoreLayers(entry);
    return FALSE;
  }
  if (known && !ontoItself && s.unloadLayers) s.unloadLayers(known);
  // The marks are renewed only when the book's own file was written; a copy saved elsewhere leaves
  // them as they were.
  if (ontoItself) e.dwMarks = currentMarks(e);
  if (e.hOleDoc && s.oleSaved) s.oleSaved(entry);
  return TRUE;
}

BOOL CDBFILECLOSE(CDBSTATUS* st, CDBHANDLE client, BOOL discard) {
  *st = 0;
  if (!CDBSELECTCLIENT(st, client, 1)) return FALSE;
  WORD hcs = context().hClientState;
  CDBCLIENTSTATE& cs = currentState();
  // The client must have left viewing and editing first. This also keeps an entry's hEditor from
  // naming a client that no longer has the book.
  if (!hasBook(cs) || (cs.wState & (CDBVIEW_MASK | CDBEDIT_MASK))) {
    *st = CDBSTATUS_WRONG_STATE;
    return FALSE;
  }
  // A new book can be closed only by discarding it.
  if ((cs.wState & kBookKindMask) == CDBBOOK_NEW && !discard) {
    *st = CDBSTATUS_BAD_VALUE;
    return FALSE;
  }
  WORD entry = cs.hBookEntry;
  CDBBOOKENTRY& e = entryRef(entry);
  dropOpen(e);
  const BookServices& s = books().services;
  if (s.oleStep) s.oleStep(entry, 2, 0);
  if (!CDBCLOSEBOOKENTRY(st, entry, discard)) {
    // The close failed and the client still has the book, so the count dropped above is raised
    // again.
    addOpen(entryRef(entry));
    return FALSE;
  }
  // The state is looked up afresh by its handle after the close and may be gone. The context is
  // cleared only if this client is still the current one.
  CDBCLIENTSTATE* after = clientStateOf(hcs);
  if (after) {
    after->hBookEntry = 0;
    after->wState = CDBBOOK_NONE;
  }
  CDBCONTEXT& x = context();
  if (x.hClientState == hcs) {
    x.hBookFile = 0;
    x.lpBook = nullptr;
  }
  return TRUE;
}

WORD CDBFILEPATH(CDBSTATUS* st, WORD mode, DWORD value, LPSTR buffer, WORD size) {
  *st = 0;
  if (!buffer || !size) return 0;
  // Emptied first, so that a failure below leaves an empty string.
  buffer[0] = 0;
  WORD entry = CDBRESOLVEBOOK(st, mode, value);
  if (!entry) return 0;
  char ansi[CDBPATH_MAX] = {};
  // The path is kept in the OEM character set and handed out in ANSI.
  OemToAnsi(entryRef(entry).szPath.data(), ansi);
  // Cuts the path to size - 1 characters and ends it with a zero: a size of 8 turns C:\BOOKS\A.QLB
  // into C:\BOOK, and the answer is 7.
  lstrcpyn(buffer, ansi, size);
  return static_cast<WORD>(lstrlen(buffer));
}

// Opens the other book, holds it with an open count during the merge and closes it afterwards,
// unless it was loaded before. The client's own book stays open throughout.
BOOL CDBFILEMERGE(CDBSTATUS* st, CDBHANDLE client, const CDBMERGERECORD* record) {
  *st = 0;
  if (!CDBSELECTCLIENT(st, client, 1)) return FALSE;
  if (!record) {
    *st = CDBSTATUS_NO_SUCH_PAGE;
    return FALSE;
  }
  WORD hcs = context().hClientState;
  LPCSTR other = record->lpszPath;
  // The space test is made before the client's state is looked at, so a full disk is reported
  // first. A null path skips it.
  if (record->wSkipSpaceTest == 0 && other && !mergeFits(other)) {
    *st = CDBSTATUS_DISK_FULL_MERGE;
    return FALSE;
  }
  CDBCLIENTSTATE& cs = currentState();
  if (!hasBook(cs)) {
    *st = CDBSTATUS_WRONG_STATE;
    return FALSE;
  }
  WORD own = cs.hBookEntry;
  // A book that is loaded already (a reference keeps it, perhaps with
  // changes of its own) stays as it was; only a book opened for the merge is
  // closed again, discarding.
  bool wasLoaded = false;
  char canon[CDBPATH_MAX] = {};
  if (other && CDBCANONPATH(other, canon)) {
    for (WORD h : books().order) {
      const CDBBOOKENTRY& k = entryRef(h);
      // This must be learnt before CDBOPENBOOKPATH below, after which the book would look loaded
      // in any case. Paths are compared without regard to case.
      if (k.szPath[0] && lstrcmpi(k.szPath.data(), canon) == 0) wasLoaded = k.hObjFile && k.lpBook;
    }
  }
  WORD theirs = CDBOPENBOOKPATH(st, other);
  if (!theirs) return FALSE;
  // Nothing is undone here: the entry is the client's own book and its count has not been raised
  // yet.
  if (theirs == own) {
    *st = CDBSTATUS_MERGE_WITH_SELF;
    return FALSE;
  }
  CDBBOOKENTRY& t = entryRef(theirs);
  addOpen(t);
  // Opening the other book may have changed the current client, so ours is selected again before
  // the merge.
  if (!CDBSELECTCLIENT(st, client, 1)) {
    dropOpen(t);
    CDBSTATUS cls = 0;
    if (!wasLoaded) CDBCLOSEBOOKENTRY(&cls, theirs, TRUE);
    return FALSE;
  }
  CDBBOOKENTRY& mine = entryRef(own);
  const BookServices& s = books().services;
  BOOL ok;
  if (s.mergeBook) {
    ok = s.mergeBook(st, mine.lpBook, t.lpBook, record);
  } else {
    ok = OBJCALLMSGNEAR(st, mine.lpBook, GOMSG_MERGEBOOK, reinterpret_cast<OBJARG>(t.lpBook),
                        reinterpret_cast<OBJARG>(record)) != 0;
  }
  // A status overrides an answer of success.
  if (*st) ok = FALSE;
  // A merge that did not run reports why: a book class that answers failure
  // without a status (or has no merge at all) leaves CDBSTATUS_NOT_APPLICABLE.
  if (!ok && !*st) *st = CDBSTATUS_NOT_APPLICABLE;
  dropOpen(entryRef(theirs));
  CDBSTATUS cls = 0;
  // The close has its own status, so the reason for a failed merge is kept. After a merge that
  // worked, failing to close the other book is fatal.
  if (!wasLoaded && !CDBCLOSEBOOKENTRY(&cls, theirs, TRUE) && ok) CDBFATALHERE();
  if (!ok) return FALSE;
  CDBNOTIFYBOOK(hcs, 40, 0, 0, 0);
  return TRUE;
}

WORD CDBFILESTATUS(CDBSTATUS* st, CDBHANDLE client) {
  *st = 0;
  if (!CDBSELECTCLIENT(st, client, 1)) return 0;
  CDBCLIENTSTATE& cs = currentState();
  if (!hasBook(cs)) {
    *st = CDBSTATUS_WRONG_STATE;
    return 0;
  }
  CDBBOOKENTRY& e = entryRef(cs.hBookEntry);
  WORD w = OBJFILESTATUS(st, e.hObjFile);
  // Bit 8 is worked out here from the open count, whatever the file status held. A status of 1
  // with two clients and one reference becomes 49 hex.
  w = static_cast<WORD>(e.nOpen >= 2 ? (w | 8) : (w & ~8));
  if (e.nRefs == 1) w |= 0x40;
  return w;
}

WORD CDBEDITBOOK(CDBSTATUS* st, CDBHANDLE client) {
  *st = 0;
  if (!CDBSELECTCLIENT(st, client, 1)) return 0;
  WORD hcs = context().hClientState;
  CDBCLIENTSTATE& cs = currentState();
  if (!hasBook(cs) || (cs.wState & CDBEDIT_MASK)) {
    *st = CDBSTATUS_WRONG_STATE;
    return 0;
  }
  CDBBOOKENTRY& e = entryRef(cs.hBookEntry);
  // A book has one editor at a time. The refusal still answers bits of the client's state, so
  // callers go by the status.
  if (e.hEditor) {
    *st = CDBSTATUS_OBJECT_IN_USE;
    return cs.wState & 0x0FFF;
  }
  // hEditor and the client's edit bits are set together here and cleared together in CDBVIEWBOOK.
  e.hEditor = hcs;
  cs.wState |= CDBEDIT_BOOK;
  return cs.wState;
}

WORD CDBVIEWBOOK(CDBSTATUS* st, CDBHANDLE client) {
  *st = 0;
  if (!CDBSELECTCLIENT(st, client, 1)) return 0;
  WORD hcs = context().hClientState;
  CDBCLIENTSTATE& cs = currentState();
  if (!hasBook(cs) || !(cs.wState & CDBEDIT_MASK)) {
    *st = CDBSTATUS_WRONG_STATE;
    return 0;
  }
  CDBBOOKENTRY& e = entryRef(cs.hBookEntry);
  // Only the client recorded as the editor can give up editing.
  if (e.hEditor != hcs) {
    *st = CDBSTATUS_OBJECT_IN_USE;
    return 0;
  }
  e.hEditor = 0;
  cs.wState &= static_cast<WORD>(~CDBEDIT_MASK);
  return cs.wState;
}

// With a path, the reference is to that book and the client needs no book of its own; a null path
// means the client's own book. The open count is not raised here in either case.
DWORD CDBCREATEBOOKREF(CDBSTATUS* st, CDBHANDLE client, LPCSTR path) {
  *st = 0;
  if (!CDBSELECTCLIENT(st, client, 1)) return CDBNULLREF;
  if (path) {
    WORD entry = CDBOPENBOOKPATH(st, path);
    return entry ? CDBMAKEBOOKREF(entry) : CDBNULLREF;
  }
  CDBCLIENTSTATE& cs = currentState();
  if (!hasBook(cs)) {
    *st = CDBSTATUS_WRONG_STATE;
    return CDBNULLREF;
  }
  return CDBMAKEBOOKREF(cs.hBookEntry);
}

}  // extern "C"
