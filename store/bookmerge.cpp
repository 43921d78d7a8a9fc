// Merging another book into a book (message 0x306C of the book class) and
// inserting a page read from a transfer stream (0x3065).
//
// A merge copies every resource of the other book (under new numbers, with
// their names), then each of its pages in order, each through a page
// transfer stream written from the other book and read into this one at the
// end of its page order; pages that shared a background in the other book
// share one new background here. Objects keep their identifiers, pages and
// backgrounds get new numbers from this book.
//
// Invariants: the other book is only read. A merge that fails takes back
// every page and resource it added, so the book is as it was, and answers
// the status of the failure.
#include <map>
#include <vector>

#include "platform/kernel.h"
#include "store/bookobj_internal.h"
#include "store/booklist.h"
#include "store/pagelist.h"
#include "store/resmgr.h"
#include "store/stream.h"
#include "store/transfer.h"

namespace ql::store {
namespace {

constexpr WORD kDeletePage = 0x304F, kPagePosition = 0x3017;
constexpr BYTE kNoMemory = 13, kDamaged = 116;

struct Added {
  std::vector<OBJID> pages;
  std::vector<RESREF> resources;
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
  return 1;
}

void takeBack(BYTE* book, const Added& added) {
  for (auto it = added.pages.rbegin(); it != added.pages.rend(); ++it) {
    BYTE del[2 + 2 * (CHUNK_ENTRY + 2)] = {};
    CDBSTATUS ds = 0;
    ql::store16(del, static_cast<WORD>(OBJCALLMSGNEAR(&ds, book, kPagePosition, 1, static_cast<OBJARG>(*it))));
    OBJCALLMSGNEAR(&ds, book, kDeletePage, 0, reinterpret_cast<OBJARG>(del));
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
  if (!p) return (*st = ls ? ls : kDamaged), HGLOBAL(0);
  STREAMWRITER w{};
  HGLOBAL block = 0;
  if (!STREAMWRITEOPEN(&w)) {
    *st = kNoMemory;
  } else if (CDBWRITEOBJECT(st, p, &w, 0)) {
    block = STREAMWRITECLOSE(&w);
  } else {
    if (HGLOBAL h = STREAMWRITECLOSE(&w)) GlobalFree(h);
    if (!*st) *st = kNoMemory;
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
    if (!p) return (*st = ls ? ls : kDamaged), false;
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
    if (STREAMREADOPEN(&r, block)) {
      made = CDBREADPAGE(st, &r, &paste);
      STREAMREADCLOSE(&r);
    } else {
      *st = kNoMemory;
    }
    GlobalFree(block);
    if (!made) return false;
    added.pages.push_back(made);
    if (paste.idNewBackground) backgrounds[theirBackground] = paste.idNewBackground;
  }
  return true;
}

}  // namespace

DWORD mergeBookInto(CDBSTATUS* st, BYTE* book, BYTE* other) {
  *st = 0;
  if (!book || !other || objectRoom(other) < BOOK_RECORD_SIZE) return (*st = kDamaged), 0;
  CDBSTATUS fs = 0;
  const WORD into = CDBFINDBOOKBYFILE(OBJGETFILE(&fs, book));
  const WORD from = CDBFINDBOOKBYFILE(OBJGETFILE(&fs, other));
  if (!into || !from) return (*st = kDamaged), 0;
  Added added;
  bool ok = true;
  for (WORD kind = 0; ok && kind < RES_KINDS; ++kind) {
    CDBSTATUS ks = 0;
    if (!RESMGRGETKINDROOT(&ks, OBJGETFILE(&fs, other), kind)) continue;
    CopyAll c{st, into, &added};
    RESMGRENUM(&ks, kind, from, copyResource, reinterpret_cast<OBJARG>(&c), 0);
    ok = !*st && (!ks || ks == 66);
    if (!ok && !*st) *st = ks;
  }
  ok = ok && mergePages(st, book, other, added);
  if (!ok) {
    CDBSTATUS keep = *st ? *st : kDamaged;
    takeBack(book, added);
    *st = keep;
    return 0;
  }
  OBJTOUCH(book);
  return 1;
}

DWORD insertReadPage(CDBSTATUS* st, BYTE* book, CDBPASTEPAGE* paste, HGLOBAL block) {
  *st = 0;
  if (!paste || !block) return (*st = kDamaged), 0;
  CDBSTATUS fs = 0;
  paste->hFile = OBJGETFILE(&fs, book);
  paste->lpBook = book;
  STREAMREADER r{};
  if (!STREAMREADOPEN(&r, block)) return (*st = kNoMemory), 0;
  const OBJID page = CDBREADPAGE(st, &r, paste);
  STREAMREADCLOSE(&r);
  return page;
}

}  // namespace ql::store
