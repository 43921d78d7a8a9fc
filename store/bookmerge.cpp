// Merging another book into a book (message 0x306C of the book class) and
// inserting a page read from a transfer stream (0x3065).
//
// A merge copies every resource of the other book (under new numbers, with
// their names), then each of its pages in order, each through a page
// transfer stream written from the other book and read into this one at the
// end of its page order (resource items in them name the copies already
// made); pages that shared a background in the other book
// share one new background here. Then its viewers (all but its main one,
// through a viewer list stream), its book script when this book has none,
// and its user properties whose names this book lacks. Objects and viewers
// keep their identifiers (a viewer whose idnumber this book has takes a new
// one), pages and backgrounds get new numbers from this book.
//
// Invariants: the other book is only read. A merge that fails takes back
// every page and resource it added, so the book is as it was, and answers
// the status of the failure.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "store/bookobj_internal.h"
#include "store/booklist.h"
#include "store/members.h"
#include "store/msgids.h"
#include "store/named.h"
#include "store/pagelist.h"
#include "store/resmgr.h"
#include "store/script.h"
#include "store/stream.h"
#include "store/transfer.h"

namespace ql::store {
namespace {

constexpr BYTE kScriptKindBits = 0x03;  // of the book's first flag byte

struct ImportPair {
  WORD kind, theirs, ours;
};

struct Added {
  std::vector<OBJID> pages;
  std::vector<RESREF> resources;
  std::vector<ImportPair> imports;  // each resource copied: its number there and here
  WORD viewersBefore = 0xFFFF;     // the book's viewer count before its viewers came (0xFFFF: none came)
  bool script = false;             // the book took the other's book script
  std::vector<std::string> named;  // user properties the book took
};

struct CopyAll {
  CDBSTATUS* st;
  WORD into;
  Added* added;
};

WORD copyResource(const RESREF* ref, OBJARG data, DWORD) {
  auto* c = reinterpret_cast<CopyAll*>(data);
  char name[RES_NAME_MAX] = {};
  CDBSTATUS ns = 0;
  RESMGRGETNAME(&ns, name, ref->wKind, ref->wNumber, ref->hBook);
  const WORD n = RESMGRCOPY(c->st, c->into, ref, name[0] ? name : nullptr);
  if (!n) return 0;
  c->added->resources.push_back(RESREF{ref->wKind, n, c->into});
  c->added->imports.push_back(ImportPair{ref->wKind, ref->wNumber, n});
  return 1;
}

// Opens a reader whose resource items of the other book name the copies the
// merge made already (instead of importing them again).
bool openSeeded(CDBSTATUS* st, STREAMREADER* r, HGLOBAL block, const Added& added) {
  if (!STREAMREADOPEN(r, block)) return (*st = CDBSTATUS_NO_MEMORY), false;
  if (RESIMPORTMAP* map = streamResMap(r)) {
    for (const ImportPair& p : added.imports) recordImportPair(map->lpTables, p.kind, p.theirs, p.ours);
    streamResMapUnlock(r);
  }
  return true;
}

void takeBackBookParts(BYTE* book, const Added& added);

void takeBack(BYTE* book, const Added& added) {
  takeBackBookParts(book, added);
  for (auto it = added.pages.rbegin(); it != added.pages.rend(); ++it) {
    BYTE del[2 + 2 * (CHUNK_ENTRY + 2)] = {};
    CDBSTATUS ds = 0;
    ql::store16(del, static_cast<WORD>(OBJCALLMSGNEAR(&ds, book, GOMSG_POSITIONOF, 1, static_cast<OBJARG>(*it))));
    OBJCALLMSGNEAR(&ds, book, GOMSG_DELETEPAGE, 0, reinterpret_cast<OBJARG>(del));
  }
  for (auto it = added.resources.rbegin(); it != added.resources.rend(); ++it) {
    CDBSTATUS ds = 0;
    RESMGRDELETE(&ds, &*it);
  }
}

// A page of the other book as a stream: its block, 0 and a status on failure.
HGLOBAL pageStream(CDBSTATUS* st, HOBJFILE file, OBJID page) {
  CDBSTATUS ls = 0;
  void* p = OBJLOCK(&ls, file, page);
  if (!p) return (*st = ls ? ls : CDBSTATUS_DAMAGED), HGLOBAL(0);
  STREAMWRITER w{};
  HGLOBAL block = 0;
  if (!STREAMWRITEOPEN(&w)) {
    *st = CDBSTATUS_NO_MEMORY;
  } else if (CDBWRITEOBJECT(st, p, &w, 0)) {
    block = STREAMWRITECLOSE(&w);
  } else {
    if (HGLOBAL h = STREAMWRITECLOSE(&w)) GlobalFree(h);
    if (!*st) *st = CDBSTATUS_NO_MEMORY;
  }
  OBJUNLOCK(&ls, p);
  return block;
}

bool mergePages(CDBSTATUS* st, BYTE* book, BYTE* other, Added& added) {
  CDBSTATUS fs = 0;
  const HOBJFILE mine = OBJGETFILE(&fs, book), theirs = OBJGETFILE(&fs, other);
  std::map<OBJID, OBJID> backgrounds;  // theirs -> ours
  const WORD count = ql::load16(other + BOOK_PAGECOUNT);
  for (WORD i = 0; i < count; ++i) {
    BYTE entry[CHUNK_ENTRY];
    if (!layerEntry(st, other, true, i, entry)) return false;
    const OBJID page = ql::load32(entry + 8);
    CDBSTATUS ls = 0;
    auto* p = static_cast<BYTE*>(OBJLOCK(&ls, theirs, page));
    if (!p) return (*st = ls ? ls : CDBSTATUS_DAMAGED), false;
    const OBJID theirBackground = ql::load32(p + PAGE_BKGND);
    OBJUNLOCK(&ls, p);
    HGLOBAL block = pageStream(st, theirs, page);
    if (!block) return false;
    CDBPASTEPAGE paste{};
    paste.hFile = mine;
    paste.lpBook = book;
    paste.wPosition = ql::load16(book + BOOK_PAGECOUNT);
    auto known = backgrounds.find(theirBackground);
    paste.idBackground = known == backgrounds.end() ? 0 : known->second;
    STREAMREADER r{};
    OBJID made = 0;
    if (openSeeded(st, &r, block, added)) {
      made = CDBREADPAGE(st, &r, &paste);
      STREAMREADCLOSE(&r);
    }
    GlobalFree(block);
    if (!made) return false;
    added.pages.push_back(made);
    if (paste.idNewBackground) backgrounds[theirBackground] = paste.idNewBackground;
  }
  return true;
}

// The book's data object and its viewer list (count, member array).
constexpr WORD kListCount = 4, kListArray = 6, kMaxViewers = 64, kViewerId = 6;

BYTE* viewerList(BYTE* book, const BYTE** array) {
  const OBJID id = ql::load32(book + BOOK_DATAOBJECT);
  BYTE* d = id ? nearObject(book, LOWORD(id), kListArray + 2) : nullptr;
  *array = d ? nearObject(book, ql::load16(d + kListArray), 2 * kMaxViewers) : nullptr;
  return *array ? d : nullptr;
}

WORD viewerTotal(BYTE* book) {
  const BYTE* arr = nullptr;
  const BYTE* d = viewerList(book, &arr);
  return d ? std::min(ql::load16(d + kListCount), kMaxViewers) : 0;
}

// The other book's viewers but its main one (whose settings are its own
// window's) come after this book's; they keep their idnumbers where this book
// has none such.
bool mergeViewers(CDBSTATUS* st, BYTE* book, BYTE* other, Added& added) {
  const BYTE* arr = nullptr;
  const BYTE* d = viewerList(other, &arr);
  if (!d) return true;
  const WORD main = LOWORD(ql::load32(other + BOOK_VIEWER));
  std::vector<WORD> list{0};
  for (WORD i = 0; i < std::min(ql::load16(d + kListCount), kMaxViewers); ++i)
    if (const WORD v = ql::load16(arr + 2 * i); v && v != main) list.push_back(v);
  list[0] = static_cast<WORD>(list.size() - 1);
  if (!list[0]) return true;
  HGLOBAL block = CDBWRITELAYEROBJECTS(st, other, list.data());
  if (!block) return false;
  added.viewersBefore = viewerTotal(book);
  STREAMREADER r{};
  if (openSeeded(st, &r, block, added)) {
    readViewers(st, book, &r);
    STREAMREADCLOSE(&r);
  }
  GlobalFree(block);
  return *st == 0;
}

// The other book's script comes when this book has none.
bool mergeBookScript(CDBSTATUS* st, BYTE* book, BYTE* other, Added& added) {
  const WORD theirs = ql::load16(other + BOOK_SCRIPT);
  if (!theirs || ql::load16(book + BOOK_SCRIPT)) return true;
  STREAMWRITER w{};
  if (!STREAMWRITEOPEN(&w)) return (*st = CDBSTATUS_NO_MEMORY), false;
  const bool written = CDBWRITESCRIPT(st, &w, other, theirs, other[BOOK_FLAGS1] & kScriptKindBits) != 0;
  HGLOBAL block = STREAMWRITECLOSE(&w);
  DWORD got = 0;
  STREAMREADER r{};
  if (written && block && STREAMREADOPEN(&r, block)) {
    got = CDBREADSCRIPT(st, &r, book);
    STREAMREADCLOSE(&r);
  } else if (!*st) {
    *st = CDBSTATUS_NO_MEMORY;
  }
  if (block) GlobalFree(block);
  if (*st) return false;
  ql::store16(book + BOOK_SCRIPT, LOWORD(got));
  book[BOOK_FLAGS1] = static_cast<BYTE>((book[BOOK_FLAGS1] & ~kScriptKindBits) | (HIWORD(got) & kScriptKindBits));
  added.script = true;
  return true;
}

// The other book's user properties whose names this book lacks (names of the
// system's own, beginning with ":", stay behind).
bool mergeUserProps(CDBSTATUS* st, BYTE* book, BYTE* other, Added& added) {
  const WORD theirs = ql::load16(other + BOOK_USERPROPS);
  if (!theirs) return true;
  std::vector<NamedEntryInfo> entries;
  if (!readNamedTable(st, other, theirs, &entries)) return false;
  for (const NamedEntryInfo& e : entries) {
    if (e.name.empty() || e.name[0] == ':') continue;
    WORD hash = 0;
    if (CDBFINDNAMEDENTRY(book, ql::load16(book + BOOK_USERPROPS), e.name.c_str(), &hash) >= 0) continue;
    std::vector<BYTE> data(std::max<DWORD>(e.size, 1));
    NAMEDVALUEREQ get{};
    get.lpName = e.name.c_str();
    get.lpData = data.data();
    get.cbData = static_cast<DWORD>(data.size());
    if (!CDBGETNAMEDVALUEDATA(st, other, theirs, &get)) return false;
    NAMEDVALUEREQ put{};
    put.lpName = e.name.c_str();
    put.lpData = data.data();
    put.cbData = get.cbData;
    const WORD table = CDBSETNAMEDVALUE(st, book, ql::load16(book + BOOK_USERPROPS), &put);
    if (table) ql::store16(book + BOOK_USERPROPS, table);
    if (*st) return false;
    added.named.push_back(e.name);
  }
  return true;
}

void takeBackBookParts(BYTE* book, const Added& added) {
  for (const std::string& name : added.named) {
    NAMEDVALUEREQ drop{};
    drop.lpName = name.c_str();
    CDBSTATUS ds = 0;
    const WORD table = CDBSETNAMEDVALUE(&ds, book, ql::load16(book + BOOK_USERPROPS), &drop);
    ql::store16(book + BOOK_USERPROPS, table);
  }
  if (added.script) {
    CDBFREEOBJECTSCRIPT(book, ql::load16(book + BOOK_SCRIPT), book[BOOK_FLAGS1] & kScriptKindBits);
    ql::store16(book + BOOK_SCRIPT, 0);
    book[BOOK_FLAGS1] &= static_cast<BYTE>(~kScriptKindBits);
  }
  if (added.viewersBefore == 0xFFFF) return;
  const BYTE* arr = nullptr;
  while (BYTE* d = viewerList(book, &arr)) {
    const WORD n = std::min(ql::load16(d + kListCount), kMaxViewers);
    const BYTE* v = n > added.viewersBefore ? nearObject(book, ql::load16(arr + 2 * (n - 1)), kViewerId + 4) : nullptr;
    if (!v) break;
    CDBSTATUS ds = 0;
    if (!OBJCALLMSGNEAR(&ds, d, GOMSG_REMOVEENTRY, static_cast<OBJARG>(ql::load32(v + kViewerId)), 0)) break;
  }
}

}  // namespace

DWORD mergeBookInto(CDBSTATUS* st, BYTE* book, BYTE* other) {
  *st = 0;
  if (!book || !other || objectRoom(other) < BOOK_RECORD_SIZE) return (*st = CDBSTATUS_DAMAGED), 0;
  CDBSTATUS fs = 0;
  const WORD into = CDBFINDBOOKBYFILE(OBJGETFILE(&fs, book));
  const WORD from = CDBFINDBOOKBYFILE(OBJGETFILE(&fs, other));
  if (!into || !from) return (*st = CDBSTATUS_DAMAGED), 0;
  Added added;
  bool ok = true;
  for (WORD kind = 0; ok && kind < RES_KINDS; ++kind) {
    CDBSTATUS ks = 0;
    if (!RESMGRGETKINDROOT(&ks, OBJGETFILE(&fs, other), kind)) continue;
    CopyAll c{st, into, &added};
    RESMGRENUM(&ks, kind, from, copyResource, reinterpret_cast<OBJARG>(&c), 0);
    ok = !*st && (!ks || ks == CDBSTATUS_GONE);
    if (!ok && !*st) *st = ks;
  }
  ok = ok && mergePages(st, book, other, added) && mergeViewers(st, book, other, added) &&
       mergeBookScript(st, book, other, added) && mergeUserProps(st, book, other, added);
  if (!ok) {
    CDBSTATUS keep = *st ? *st : CDBSTATUS_DAMAGED;
    takeBack(book, added);
    *st = keep;
    return 0;
  }
  OBJTOUCH(book);
  return 1;
}

DWORD insertReadPage(CDBSTATUS* st, BYTE* book, CDBPASTEPAGE* paste, HGLOBAL block) {
  *st = 0;
  if (!paste || !block) return (*st = CDBSTATUS_DAMAGED), 0;
  CDBSTATUS fs = 0;
  paste->hFile = OBJGETFILE(&fs, book);
  paste->lpBook = book;
  STREAMREADER r{};
  if (!STREAMREADOPEN(&r, block)) return (*st = CDBSTATUS_NO_MEMORY), 0;
  const OBJID page = CDBREADPAGE(st, &r, paste);
  STREAMREADCLOSE(&r);
  return page;
}

}  // namespace ql::store
