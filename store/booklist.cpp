// The book list and its entries: canonical paths, lookups, making, opening,
// closing and freeing entries, book references, and the converter library
// for books of the older kinds.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/dospath.h"
#include "platform/kernel.h"
#include "store/bookfont.h"
#include "store/booklist_internal.h"
#include "store/client_internal.h"
#include "store/dispatch.h"
#include "store/objstore_internal.h"
#include "store/resmgr.h"
#include "store/hcache.h"

namespace ql::store {

namespace {

// Bytes of the local block behind an entry (the stored widths of its fields).
constexpr UINT kEntryBytes = 182;
// The book record: type 1, 82 bytes after its type word.
constexpr WORD kBookType = 1;
constexpr WORD kBookRecordBytes = 82;
// Offset in the file header of the long that holds the book object's id. The offsets 46, 10 and 20
// below are into the book record itself.
constexpr WORD kHdrBookId = 16;
constexpr WORD kBookDataId = 46;
constexpr WORD kMarkPages = 10, kMarkBkgnds = 20;
constexpr WORD kBindFlags = 6;
// The older kinds that the converter turns into current books.
constexpr DWORD kOldKindA = 0x1A421371, kOldKindB = 0x1A421372;


// The header long is written last, so it names the book object only after the record has been
// cleared.
OBJID defaultCreateBook(CDBSTATUS* st, HOBJFILE file, WORD, DWORD) {
  OBJID id = OBJNEWSEG(st, file, kBookType, kBookRecordBytes + 2);
  if (!id) return 0;
  auto* p = static_cast<BYTE*>(OBJLOCK(st, file, id));
  if (!p) return 0;
  std::memset(p, 0, kBookRecordBytes);
  OBJTOUCH(p);
  // The unlock gets a status of its own, so it cannot overwrite the one the caller will see.
  CDBSTATUS us = 0;
  OBJUNLOCK(&us, p);
  OBJSETHDRLONG(st, file, kHdrBookId, id);
  return *st ? 0 : id;
}

// An answer of 0 means the book has no data object, and loadBook then skips the data steps.
OBJID dataObjectId(const BYTE* book) {
  const BookServices& s = books().services;
  if (s.dataObjectOf) return s.dataObjectOf(book);
  return book ? ql::load32(book + kBookDataId) : 0;
}

WORD oleStep(WORD entry, WORD mode, DWORD value) {
  const BookServices& s = books().services;
  return s.oleStep ? s.oleStep(entry, mode, value) : 1;
}

// Locks the book object and its data object and takes the save marks.
BOOL loadBook(CDBSTATUS* st, WORD entry) {
  CDBBOOKENTRY& e = entryRef(entry);
  const BookServices& s = books().services;
  e.lpBook = static_cast<BYTE*>(OBJLOCK(st, e.hObjFile, e.idBook));
  if (!e.lpBook) {
    // A status set by OBJLOCK is kept; the general one fills in only when there is none.
    if (!*st) *st = CDBSTATUS_CANNOT_LOAD;
    return FALSE;
  }
  // The header's book id must name an object, not a place inside one.
  if (CDBSTATUS os = 0; !ql::store::objectStartsAt(&os, e.hObjFile, e.idBook)) {
    OBJUNLOCK(&os, e.lpBook);
    e.lpBook = nullptr;
    *st = CDBSTATUS_DAMAGED;
    return FALSE;
  }
  if (s.prepareBook && !s.prepareBook(st, entry)) {
    unloadBook(e);
    return FALSE;
  }
  // The fonts of the book's font table are made while the book is loaded.
  if (!CDBLOCKBOOKFONTS(st, entry, e.lpBook)) {
    // CDBLOCKBOOKFONTS has already given back the fonts it took, so the lock on the book object is
    // what remains to undo.
    CDBSTATUS us = 0;
    OBJUNLOCK(&us, e.lpBook);
    e.lpBook = nullptr;
    return FALSE;
  }
  if (OBJID data = dataObjectId(e.lpBook)) {
    e.lpBookData = static_cast<BYTE*>(OBJLOCK(st, e.hObjFile, data));
    if (!e.lpBookData) {
      unloadBook(e);
      return FALSE;
    }
    if (s.bindData && !s.bindData(st, e.lpBookData, kBindFlags)) {
      // The data object is unlocked and its pointer cleared here first, so that unloadBook does
      // not call releaseData for data that was not bound.
      CDBSTATUS us = 0;
      OBJUNLOCK(&us, e.lpBookData);
      e.lpBookData = nullptr;
      unloadBook(e);
      return FALSE;
    }
  }
  // These marks are the baseline that a discarding close hands to revertLayers; writeBook renews
  // them after a successful write.
  e.dwMarks = currentMarks(e);
  return TRUE;
}

// The converter library: the file at `path` is handed over as a copy beside
// it, and the converted copy replaces the book only when the converter
// reports success, so a failure midway never loses the original.
BYTE convertBook(LPCSTR path) {
  BookList& B = books();
  // One conversion runs at a time; a nested call is answered with the busy status and touches
  // nothing.
  if (B.converting) return CDBSTATUS_BUSY;
  B.converting = true;
  CDBCONTEXT saved;
  CDBSAVECONTEXT(&saved);
  context().hUndoClient = 0;
  // This answer stands when no converter entry point is found below.
  BYTE result = CDBSTATUS_NO_CONVERTER;
  HINSTANCE lib = 0;
  CDBCONVERTPROC proc = B.services.loadConverter ? B.services.loadConverter(&lib) : nullptr;
  if (!B.services.loadConverter) {
    char name[64] = {};
    HINSTANCE self = GetModuleHandle("QL30BAS");
    if (self && LoadString(self, 105, name, sizeof name) > 0) {
      // Loaded only from the installation's library folders, never along a
      // search path that the book or the current directory could supply.
      lib = LoadLibrary(name);
      // On 16-bit Windows a LoadLibrary result below 32 is an error code, not a module, so lib is
      // set to 0 and FreeLibrary is not called for it.
      if (lib >= 32) proc = reinterpret_cast<CDBCONVERTPROC>(GetProcAddress(lib, "CnvFileConvert"));
      else lib = 0;
    }
  }
  if (proc) {
    std::string host;
    std::string copy;
    if (ql::platform::dos::resolve(path, host) == 0) {
      // The copy sits in the same folder as the book, so the rename below stays on one volume and
      // can replace the book in one step.
      copy = host + ".~cv";
      std::error_code ec;
      std::filesystem::copy_file(host, copy, std::filesystem::copy_options::overwrite_existing, ec);
      if (ec) copy.clear();
    }
    if (copy.empty()) {
      result = CDBSTATUS_NO_SUCH_PAGE;
    } else {
      CDBINSTANCE* inst = instanceOf(saved.hInstance);
      result = proc(inst ? inst->hwnd : 0, copy.c_str(), 0);
      std::error_code ec;
      if (result == 0) std::filesystem::rename(copy, host, ec);
      if (result != 0 || ec) {
        // remove overwrites ec, but a result still 0 in this branch can only mean that the rename
        // failed, and it then becomes a failure status.
        std::filesystem::remove(copy, ec);
        if (result == 0) result = CDBSTATUS_NO_SUCH_PAGE;
      }
    }
  }
  if (lib) FreeLibrary(lib);
  CDBRESTORECONTEXT(&saved);
  B.converting = false;
  return result;
}

// The kind to open a file with, or 0 and a status.
DWORD bookKindOf(CDBSTATUS* st, LPCSTR path) {
  DWORD kind = OBJFILETYPE(st, path);
  if (*st) return 0;
  // The high word is the kind and the low word the version: 0x02000003 splits into 0x0200 and 3.
  WORD k = HIWORD(kind), version = LOWORD(kind);
  if (objKindDamaged(kind)) {
    *st = CDBSTATUS_DAMAGED;
    return 0;
  }
  if (k == 0x0300) {
    *st = CDBSTATUS_CANNOT_LOAD_VERSION;
    return 0;
  }
  if (k == 0x0200) {
    // The kind is returned as found, so a version 2 book is opened as version 2; CDBLOCKBOOKFONTS
    // may raise it to 3 during the load.
    if (version == 2 || version == 3) return kind;
    *st = version == 1 ? CDBSTATUS_NEWER_VERSION : CDBSTATUS_CANNOT_LOAD;
    return 0;
  }
  if (kind == kOldKindA || kind == kOldKindB) {
    BYTE r = convertBook(path);
    if (r) {
      *st = r;
      return 0;
    }
    // The converted copy has taken the book's place under the same path, so the current kind is
    // answered without reading the type again.
    return OBJKIND_BOOK;
  }
  *st = CDBSTATUS_CANNOT_LOAD;
  return 0;
}

}  // namespace

OBJID makeBookObject(CDBSTATUS* st, HOBJFILE file, WORD word, DWORD value) {
  const BookServices& s = books().services;
  // The default maker writes the header long itself; for a service's object it is written below.
  if (!s.createBook) return defaultCreateBook(st, file, word, value);
  OBJID id = s.createBook(st, file, word, value);
  if (!id || *st) return 0;
  OBJSETHDRLONG(st, file, kHdrBookId, id);
  return *st ? 0 : id;
}

namespace {

BookList& theList() {
  static BookList b;
  return b;
}

// The entry of a handle through the index, without a search.
inline CDBBOOKENTRY* lookUp(WORD entry) {
  const auto& index = theList().byHandle;
  return entry && entry < index.size() ? index[entry] : nullptr;
}

}  // namespace

BookList& books() { return theList(); }

// recs owns the entries and byHandle points into it by handle, so the two must change together. A
// handle of 300 in an index of 200 slots grows it to 301. The order list is left to the caller.
CDBBOOKENTRY& addEntry(BookList& b, WORD h) {
  CDBBOOKENTRY& e = b.recs[h];
  if (b.byHandle.size() <= h) b.byHandle.resize(size_t{h} + 1, nullptr);
  b.byHandle[h] = &e;  // map nodes never move while they live
  return e;
}

// References and pointers to the entry are dead after this. The list order still names the handle
// unless the caller removes it.
void dropEntry(BookList& b, WORD h) {
  b.recs.erase(h);
  if (h < b.byHandle.size()) b.byHandle[h] = nullptr;
}

CDBBOOKENTRY* bookEntryOf(WORD entry) { return lookUp(entry); }

// For handles that must name an entry: a bad one is fatal here, while bookEntryOf answers null.
CDBBOOKENTRY& entryRef(WORD entry) {
  CDBBOOKENTRY* e = lookUp(entry);
  if (!e) CDBFATALHERE();
  return *e;
}

const std::vector<WORD>& bookList() { return books().order; }

// Compares text only, ignoring case, so the path must come from CDBCANONPATH. Books not yet saved
// have an empty path and are passed over.
WORD findBookByPath(LPCSTR canonicalPath) {
  auto& order = books().order;
  for (size_t i = 0; i < order.size(); ++i) {
    const CDBBOOKENTRY& e = entryRef(order[i]);
    if (e.szPath[0] && lstrcmpi(e.szPath.data(), canonicalPath) == 0) {
      // Read before the swap, which puts another handle at i. A book found at place 2 moves to
      // place 1, so books in frequent use drift to the front.
      WORD h = order[i];
      if (i > 0) std::swap(order[i], order[i - 1]);
      return h;
    }
  }
  return 0;
}

BookServices setBookServices(const BookServices& services) {
  BookServices old = books().services;
  books().services = services;
  return old;
}

const BookServices& bookServices() { return books().services; }

// Parts that are not loaded count as 0, so marks worth keeping must be taken before unloadBook
// clears the pointers.
std::array<DWORD, 3> currentMarks(const CDBBOOKENTRY& e) {
  std::array<DWORD, 3> m{};
  if (e.lpBook) {
    m[0] = ql::load32(e.lpBook + kMarkPages);
    m[1] = ql::load32(e.lpBook + kMarkBkgnds);
  }
  if (e.lpBookData && books().services.dataMark) m[2] = books().services.dataMark(e.lpBookData);
  return m;
}

// Undoes loadBook in reverse: the data object first, then the fonts, then the book object. Either
// pointer may be null, so a half-loaded entry can be passed. The file stays open.
void unloadBook(CDBBOOKENTRY& e) {
  CDBSTATUS us = 0;
  // The GDI objects made from its resources are no longer handed out: the
  // entry may name another book later.
  for (const auto& [h, rec] : books().recs)
    if (&rec == &e) flushGdiCacheOfBook(h);
  if (e.lpBookData) {
    if (books().services.releaseData) books().services.releaseData(e.lpBookData);
    OBJUNLOCK(&us, e.lpBookData);
    e.lpBookData = nullptr;
  }
  if (e.lpBook) {
    // The font table lies in the book object's segment, so the fonts must go back while that
    // object is still locked.
    CDBUNLOCKBOOKFONTS(e.lpBook);
    OBJUNLOCK(&us, e.lpBook);
  }
  e.lpBook = nullptr;
}

void makeCurrent(const CDBBOOKENTRY& e) {
  CDBCONTEXT& x = context();
  x.hBookFile = e.hObjFile;
  x.lpBook = e.lpBook;
}

// Fills an entry for an open file and loads the book. On failure the file still belongs to the
// caller, who has to close it. The path is left empty for the caller to set.
WORD newBookEntry(CDBSTATUS* st, HOBJFILE file, DWORD kind) {
  BookList& B = books();
  WORD h = newLocalBlock(kEntryBytes);
  if (!h) {
    *st = CDBSTATUS_NO_LOCAL_MEMORY;
    return 0;
  }
  CDBBOOKENTRY& e = addEntry(B, h);
  e = CDBBOOKENTRY{};
  e.dwSerial = ++B.serial;
  e.dwKind = kind;
  e.hObjFile = file;
  e.idBook = OBJGETHDRLONG(st, file, kHdrBookId);
  if (*st || !loadBook(st, h)) {
    dropEntry(B, h);
    freeLocalBlock(h);
    return 0;
  }
  // Listed only once loaded, so a walk over the list does not meet an entry whose load failed.
  B.order.insert(B.order.begin(), h);
  e.fRebind = 1;
  return h;
}

// Neither unloads the book nor closes its file: both must be done before. oleRevoke comes first,
// while the handle still names the entry.
void freeBookEntry(WORD entry) {
  BookList& B = books();
  if (B.services.oleRevoke) B.services.oleRevoke(entry);
  B.order.erase(std::remove(B.order.begin(), B.order.end(), entry), B.order.end());
  dropEntry(B, entry);
  freeLocalBlock(entry);
}

void clearUndoOfViewers(WORD entry) {
  const BookServices& s = books().services;
  if (!s.clearUndo) return;
  WORD n = 0;
  const auto& table = clientTable(&n);
  // Works from a copy of the handles, so a clearUndo that changes the client table does not
  // disturb the loop; clientStateOf then checks each handle again.
  std::vector<WORD> states(table.begin(), table.begin() + n);
  for (WORD h : states) {
    CDBCLIENTSTATE* cs = clientStateOf(h);
    if (cs && cs->hBookEntry == entry && (cs->wState & CDBVIEW_MASK) != CDBVIEW_NONE) s.clearUndo(h);
  }
}

// The layer identifiers are kept before the write and put back if it fails. New marks are taken
// only on success, so a later discard goes back to the last good save.
BOOL writeBook(CDBSTATUS* st, WORD entry) {
  CDBBOOKENTRY& e = entryRef(entry);
  const BookServices& s = books().services;
  if (s.snapshotLayers) s.snapshotLayers(entry);
  if (!OBJFILEWRITE(st, e.hObjFile)) {
    if (s.restoreLayers) s.restoreLayers(entry);
    return FALSE;
  }
  e.dwMarks = currentMarks(e);
  return TRUE;
}

void resetBookListForTesting() {
  BookList& B = books();
  for (WORD h : std::vector<WORD>(B.order)) {
    CDBBOOKENTRY& e = entryRef(h);
    unloadBook(e);
    CDBSTATUS st = 0;
    if (e.hObjFile) OBJFILECLOSE(&st, e.hObjFile, TRUE);
    dropEntry(B, h);
    freeLocalBlock(h);
  }
  // The services outlive the reset; the entries, their order and the serial counter start afresh.
  BookServices keep = B.services;
  B = BookList{};
  B.services = keep;
}

}  // namespace ql::store

using namespace ql::store;

extern "C" {

BOOL CDBCANONPATH(LPCSTR path, LPSTR out) {
  // The length leaves room for the terminator: 127 characters pass, 128 are refused.
  if (!path || lstrlen(path) >= CDBPATH_MAX) return FALSE;
  char oem[CDBPATH_MAX], ansi[CDBPATH_MAX];
  // The trip through the OEM set turns characters that it lacks into their substitutes, so that
  // the path matches the form the file system gives back.
  AnsiToOem(path, oem);
  OemToAnsi(oem, ansi);
  OFSTRUCT of{};
  // OF_PARSE fills in the full path without opening the file, so the file need not exist.
  if (OpenFile(ansi, &of, OF_PARSE) == HFILE_ERROR) return FALSE;
  of.szPathName[OFS_MAXPATHNAME - 1] = 0;
  OemToAnsi(of.szPathName, out);
  return TRUE;
}

// Counts the reference and packs the value: entry 0x0123 gives 0x68010123. The count is given back
// with CDBRELEASEBOOK.
DWORD CDBMAKEBOOKREF(WORD entry) {
  CDBADDREFBOOK(entry);
  return MAKELONG(entry, CDBBOOKREF_TAG);
}

void CDBADDREFBOOK(WORD entry) {
  CDBBOOKENTRY* e = lookUp(entry);
  // At 0xFFFF one more reference would wrap the count to 0 and make the entry look unused.
  if (!e || e->nRefs == 0xFFFF) CDBFATALHERE();
  ++e->nRefs;
}

void CDBRELEASEBOOK(WORD entry) {
  CDBBOOKENTRY* e = lookUp(entry);
  if (!e || e->nRefs == 0) CDBFATALHERE();
  // The last reference frees the entry only when no client has it open and neither book nor file
  // is held. Otherwise CDBCLOSEBOOKENTRY frees it later.
  if (--e->nRefs == 0 && e->nOpen == 0 && !e->lpBook && !e->hObjFile) freeBookEntry(entry);
}

// Mode 1 takes a client handle in the low word, mode 2 a book reference; another mode is fatal. On
// success the book is open and has become the current one.
WORD CDBRESOLVEBOOK(CDBSTATUS* st, WORD mode, DWORD value) {
  WORD entry = 0;
  if (mode == 1) {
    if (!CDBSELECTCLIENT(st, LOWORD(value), 1)) return 0;
    CDBCLIENTSTATE* cs = clientStateOf(context().hClientState);
    entry = cs ? cs->hBookEntry : 0;
    if (!entry) {
      *st = CDBSTATUS_WRONG_STATE;
      return 0;
    }
  } else if (mode == 2) {
    entry = LOWORD(value);
    // A reference value comes from a script heap: one that names no entry
    // answers a status instead of reaching into freed memory.
    if (HIWORD(value) != CDBBOOKREF_TAG || !bookEntryOf(entry)) {
      *st = CDBSTATUS_BAD_HANDLE_TYPE;
      return 0;
    }
  } else {
    CDBFATALHERE();
  }
  CDBBOOKENTRY& e = entryRef(entry);
  // An entry kept by references alone may have had its file closed, so it is opened again here.
  if (!e.hObjFile && !CDBOPENBOOKENTRY(st, entry)) return 0;
  makeCurrent(e);
  return entry;
}

BOOL CDBOPENBOOKENTRY(CDBSTATUS* st, WORD entry) {
  CDBBOOKENTRY& e = entryRef(entry);
  if (!e.szPath[0]) {
    *st = CDBSTATUS_GONE;
    return FALSE;
  }
  if (e.hObjFile && e.lpBook) return TRUE;
  // Remembers who opened the file: a failed load closes it only if this call opened it.
  bool opened = false;
  if (!e.hObjFile) {
    e.hObjFile = OBJFILEOPEN(st, e.dwKind, e.szPath.data());
    if (!e.hObjFile) return FALSE;
    opened = true;
  }
  if (!loadBook(st, entry)) {
    if (opened) {
      CDBSTATUS cs = 0;
      OBJFILECLOSE(&cs, e.hObjFile, TRUE);
      e.hObjFile = 0;
    }
    return FALSE;
  }
  return TRUE;
}

WORD CDBOPENBOOKPATH(CDBSTATUS* st, LPCSTR path) {
  BookList& B = books();
  if (!B.fileLayerStarted) {
    NETPROVIDERSTART();
    B.fileLayerStarted = true;
  }
  CDBCONTEXT saved;
  CDBSAVECONTEXT(&saved);
  // The returns below go through this, so opening a book leaves the caller's current book as it
  // was.
  auto done = [&](WORD r) {
    CDBRESTORECONTEXT(&saved);
    return r;
  };
  char canon[CDBPATH_MAX] = {};
  if (!CDBCANONPATH(path, canon)) {
    *st = CDBSTATUS_NO_SUCH_PAGE;
    return done(0);
  }
  // A book already known keeps its one entry, reopened if need be. nOpen is not raised here.
  if (WORD h = findBookByPath(canon)) return done(CDBOPENBOOKENTRY(st, h) ? h : 0);
  DWORD kind = bookKindOf(st, canon);
  if (!kind) return done(0);
  HOBJFILE file = OBJFILEOPEN(st, kind, canon);
  if (!file) return done(0);
  WORD h = newBookEntry(st, file, kind);
  if (!h) {
    CDBSTATUS cs = 0;
    OBJFILECLOSE(&cs, file, TRUE);
    return done(0);
  }
  lstrcpyn(entryRef(h).szPath.data(), canon, CDBPATH_MAX);
  return done(h);
}

WORD CDBFINDBOOKBYFILE(HOBJFILE file) {
  // Closed entries hold file 0, so a search for 0 would match one of them.
  if (!file) return 0;
  for (WORD h : books().order)
    if (entryRef(h).hObjFile == file) return h;
  return 0;
}

BOOL CDBCLOSEBOOKENTRY(CDBSTATUS* st, WORD entry, BOOL discard) {
  CDBBOOKENTRY& e = entryRef(entry);
  const BookServices& s = books().services;
  oleStep(entry, 0, 0);
  // While a client still has the book open, the call succeeds and leaves it loaded.
  if (e.nOpen > 0) return TRUE;
  if (e.hObjFile) {
    CDBSTATUS fs = 0;
    WORD status = OBJFILESTATUS(&fs, e.hObjFile);
    // With bit 0 of the file status clear, or no path to write to, the close discards whatever the
    // caller asked for.
    if (!(status & 1) || !e.szPath[0]) discard = TRUE;
    std::array<DWORD, 3> newMarks = e.dwMarks;
    if (!discard) {
      if (s.snapshotLayers) s.snapshotLayers(entry);
      newMarks = currentMarks(e);
    } else if (status & 1) {
      BREAKSDROPBOOK(&e);
    }
    if (s.unloadLayers) s.unloadLayers(entry);
    unloadBook(e);
    if (!OBJFILECLOSE(st, e.hObjFile, discard)) {
      if (!discard && s.restoreLayers) s.restoreLayers(entry);
      // The file is still open after a failed close, so the book is loaded again to make the entry
      // usable. If that fails too, there is no consistent state to return to.
      CDBSTATUS rs = 0;
      if (!loadBook(&rs, entry)) CDBFATALHERE();
      return FALSE;
    }
    if (discard) {
      if (s.revertLayers) s.revertLayers(entry, e.dwMarks);
      if (s.dropResourceRefs) s.dropResourceRefs(entry, e.dwMarks[2]);
    } else {
      e.dwMarks = newMarks;
    }
    if (s.clearImageCache) s.clearImageCache(e.hObjFile);
    // Cleared before the test below, so that CDBFINDBOOKBYFILE no longer finds this book and a
    // context that named its file is reset.
    e.hObjFile = 0;
    if (context().hBookFile && CDBFINDBOOKBYFILE(context().hBookFile) == 0) {
      context().hBookFile = 0;
      context().lpBook = nullptr;
    }
  }
  // With references left, the entry stays closed and CDBOPENBOOKENTRY can reopen it by its path.
  // Otherwise e is dead after this call.
  if (e.nRefs == 0) freeBookEntry(entry);
  return TRUE;
}

}  // extern "C"
