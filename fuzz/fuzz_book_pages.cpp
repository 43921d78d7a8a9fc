// fuzz-libs: ql30bas
// Books opened by a client of the store and viewed page by page: the book
// object, its chunk tables, list chunks, pages and backgrounds are outside
// input. Every view, walk, find and reference answers a status or succeeds;
// nothing crashes.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "book_file.h"
#include "store/booklist.h"
#include "store/client.h"
#include "store/layer.h"
#include "store/msgids.h"
#include "store/pagelist.h"
#include "store/propids.h"
#include "store/script.h"
#include "platform/kernel.h"
#include <cstring>
#include "store/objref.h"

namespace {

// The instance needs a notify callback; this one ignores what it is told and answers 0.
DWORD noNotify(WORD, WORD, WORD, CDBNOTIFYPARAM*) { return 0; }

// Answers the layer the client shows at this moment, or 0 without a client state. The instance is
// used unchecked, so c must be a live handle.
WORD here(CDBHANDLE c) {
  CDBCLIENTSTATE* cs = ql::store::clientStateOf(ql::store::instanceOf(c)->hClientState);
  return cs ? cs->hPageLayer : 0;
}

}  // namespace

// The input is first written out as a file, because the store opens books by path. The reads come
// before the page moves and deletions, since those change the book the reads depend on.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!qlfuzz::writeBook(data, size)) return 0;
  const std::string path = qlfuzz::bookPath();
  // Runs on the first input only, so one instance serves the whole process. Each input therefore
  // has to close its own book before it returns.
  static CDBHANDLE c = [] {
    CDBSTATUS st = 0;
    CDBINIT(&st);
    return CDBCREATEINSTANCE(&st, noNotify, 1, 0);
  }();
  if (!c) return 0;
  CDBSTATUS st = 0;
  if (!CDBFILEOPEN(&st, c, path.c_str())) return 0;
  DWORD book = CDBCREATEBOOKREF(&st, c, nullptr);
  if (CDBVIEWPAGE(&st, c, CDBNAV_FIRST, 0)) {
    const WORD kinds[] = {CDBNAV_NEXT, CDBNAV_NEXT, CDBNAV_PREV, CDBNAV_SKIPNEXT, CDBNAV_LAST, CDBNAV_SKIPPREV};
    // here(c) is asked again for each step, so a step starts from the layer the previous one left
    // on view.
    for (WORD k : kinds) CDBVIEWPAGE(&st, c, k, here(c));
    CDBVIEWPAGE(&st, c, FINDPAGE_IDNUMBER, 1);
    CDBVIEWPAGE(&st, c, FINDPAGE_BKGNDNUMBER, 0);
    CDBVIEWPAGE(&st, c, FINDPAGE_NAME, reinterpret_cast<OBJARG>("a"));
    CDBVIEWPAGE(&st, c, FINDPAGE_NEXTSAME, 0);
    CDBVIEWBKGND(&st, c);
    CDBVIEWNONE(&st, c);
  }
  DWORD page = CDBCREATEPAGEREF(&st, book, FINDPAGE_POSITION, 1);
  if (page != CDBREF_NULL) {
    DWORD bk = CDBCREATEBKGNDREF(&st, page);
    CDBGETVALUE(&st, page, GOPROP_BACKGROUNDCOUNT, 0, 0);
    CDBSENDVALUE(&st, page, GOMSG_LAYERNUMBER, 0, 0);
    CDBVALUEDESC d;
    CDBQUERYVALUE(&st, page, &d);
    CDBDEREFVALUE(bk);
    CDBDEREFVALUE(page);
  }
  CDBGETVALUE(&st, book, GOPROP_PAGECOUNT, 0, 0);
  // The book object's own readers: texts, colours, data blocks, script.
  {
    char text[64];
    // The low word carries the selector and the high word the buffer size: for sel 2 and 64 bytes
    // the argument is 0x00400002.
    for (WORD sel = 1; sel <= 3; ++sel)
      CDBGETVALUE(&st, book, GOPROP_BOOKTEXT, MAKELONG(sel, sizeof text), reinterpret_cast<OBJARG>(text));
    BYTE colours[256];
    CDBGETVALUE(&st, book, GOPROP_CUSTOMCOLORS, reinterpret_cast<OBJARG>(colours), sizeof colours);
    for (WORD p = GOPROP_DATABLOCK1; p <= GOPROP_DATABLOCK3; ++p) {
      DWORD r = CDBGETVALUE(&st, book, p, 0, 0);
      // The high word counts as a memory handle only while st is zero, and the block is then the
      // caller's to free.
      if (!st && HIWORD(r)) GlobalFree(HIWORD(r));
    }
    CDBSCRIPTCOPY sc;
    // sc starts uninitialised, so it is freed only when the call reports that it filled it in.
    if (CDBGETVALUE(&st, book, GOPROP_SCRIPT, reinterpret_cast<OBJARG>(&sc), 0)) ql::store::freeScriptCopy(&sc);
    // The entry may be null, which is why both uses below test it before lpBook.
    CDBBOOKENTRY* e = ql::store::bookEntryOf(LOWORD(book));
    // The page and background classes read their records: the first of each.
    for (bool pages : {true, false}) {
      BYTE entry[13];
      // A fresh status for each pass keeps a failed page read from carrying over into the
      // background pass.
      CDBSTATUS ls = 0;
      if (!e || !e->lpBook || !ql::store::layerEntry(&ls, e->lpBook, pages, 0, entry)) continue;
      // Bytes 8 to 11 of the entry hold the object id of the layer record to lock.
      auto* layer = static_cast<BYTE*>(OBJLOCK(&ls, e->hObjFile, ql::load32(entry + 8)));
      if (!layer) continue;
      const WORD props[] = {GOPROP_FILLCOLOR,        GOPROP_IDNUMBER,       GOPROP_OBJECTS,
                            GOPROP_PAGECOUNT,        GOPROP_SIZE,           GOPROP_BACKGROUNDID,
                            GOPROP_BOOKID,           GOPROP_BUTTONCOUNT,    GOPROP_SEGMENTCHANGED,
                            GOPROP_FIELDCOUNT,       GOPROP_DRAWCOUNT,      GOPROP_OBJECTCOUNT,
                            GOPROP_PERCENTFREESPACE, GOPROP_SKIPNAVIGATION, GOPROP_USEWINDOWSCOLORS};
      BYTE out[64];
      // The send mode is state shared by the calls that follow. It must go back to OBJMODE_MESSAGE
      // before the messages below, so nothing may leave the block in between.
      ql::store::setSendMode(OBJMODE_GET);
      for (WORD p : props) OBJCALLMSGNEAR(&ls, layer, p, reinterpret_cast<OBJARG>(out), 10);
      char name[40];
      OBJCALLMSGNEAR(&ls, layer, GOPROP_NAME, reinterpret_cast<OBJARG>(name), sizeof name);
      ql::store::setSendMode(OBJMODE_MESSAGE);
      const WORD msgs[] = {GOMSG_OBJECTCOUNT, GOMSG_RECORDFIELDCOUNT, GOMSG_LAYERNUMBER};
      for (WORD m : msgs) OBJCALLMSGNEAR(&ls, layer, m, 0, 0);
      OBJCALLMSGNEAR(&ls, layer, GOMSG_COUNTBYTYPE, 0xFFFF, 0);
      OBJCALLMSGNEAR(&ls, layer, GOMSG_FINDOBJECT, 1, 1);
      // The last argument changes its form with the one before it: a plain number after 1, a
      // pointer to text after 2.
      OBJCALLMSGNEAR(&ls, layer, GOMSG_FINDOBJECT, 2, reinterpret_cast<OBJARG>("a"));
      // Pairs with OBJLOCK; the continue statements above are all taken before a lock is held.
      OBJUNLOCK(&ls, layer);
    }
    // Page order changes on the open book (it is closed without saving).
    if (e && e->lpBook && CDBSELECTCLIENT(&st, c, 1)) {
      OBJCALLMSGNEAR(&st, e->lpBook, GOMSG_MOVEPAGE, 0, 2);
      BYTE del[30] = {};
      OBJCALLMSGNEAR(&st, e->lpBook, GOMSG_DELETEPAGE, 0, reinterpret_cast<OBJARG>(del));
      HGLOBAL d = GlobalAlloc(GMEM_MOVEABLE, 4), q = GlobalAlloc(GMEM_MOVEABLE, 4);
      // Read as little-endian words, dv holds 1, 0 and qv holds 0, 1, which makes the two entries
      // that the count of 2 below stands for.
      const BYTE dv[4] = {1, 0, 0, 0}, qv[4] = {0, 0, 1, 0};
      std::memcpy(GlobalLock(d), dv, 4);
      std::memcpy(GlobalLock(q), qv, 4);
      // The message is given handles, not pointers, so both blocks are unlocked before it is sent.
      GlobalUnlock(d);
      GlobalUnlock(q);
      // lpBook is tested again because the move and the deletion have run since the check that
      // opened this block.
      if (e->lpBook) OBJCALLMSGNEAR(&st, e->lpBook, GOMSG_PERMUTEPAGES, MAKELONG(2, d), static_cast<OBJARG>(q));
      GlobalFree(d);
      GlobalFree(q);
    }
  }
  CDBDEREFVALUE(book);
  CDBFILECLOSE(&st, c, TRUE);
  return 0;
}
