// qltool view: books of several pages, and a client that views their pages
// and backgrounds step by step through the store's view routines.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "command.h"
#include "store/booklist.h"
#include "store/client.h"
#include "store/layer.h"
#include "store/msgids.h"
#include "store/pagelist.h"

namespace {

DWORD noNotify(WORD, WORD, WORD, CDBNOTIFYPARAM*) { return 0; }

int fail(const char* what, CDBSTATUS st) {
  std::fprintf(stderr, "%s: status %u\n", what, st);
  return 1;
}

WORD stateOf(CDBHANDLE c) { return ql::store::instanceOf(c)->hClientState; }
CDBCLIENTSTATE& clientState(CDBHANDLE c) { return *ql::store::clientStateOf(stateOf(c)); }
CDBBOOKENTRY& entry(CDBHANDLE c) { return *ql::store::bookEntryOf(clientState(c).hBookEntry); }

bool number(const std::string& s, unsigned long* out) {
  char* end = nullptr;
  *out = std::strtoul(s.c_str(), &end, 0);
  return !s.empty() && end && *end == 0;
}

// Inserts a page after the last one, on a new background or on the last
// page's background.
bool appendPage(CDBSTATUS* st, CDBHANDLE c, bool newBkgnd) {
  if (!CDBSELECTCLIENT(st, c, 1)) return false;
  BYTE* book = entry(c).lpBook;
  WORD n = ql::load16(book + BOOK_PAGECOUNT);
  OBJID bk = 0;
  if (!newBkgnd) {
    BYTE e[13];
    if (!ql::store::layerEntry(st, book, true, static_cast<WORD>(n - 1), e)) return false;
    CDBSTATUS ls = 0;
    auto* page = static_cast<BYTE*>(OBJLOCK(&ls, entry(c).hObjFile, ql::load32(e + 8)));
    if (!page) return false;
    bk = ql::load32(page + PAGE_BKGND);
    OBJUNLOCK(&ls, page);
  }
  return OBJCALLMSGNEAR(st, book, GOMSG_INSERTPAGE, n, static_cast<OBJARG>(bk)) != 0;
}

int cmdNew(const QlArgs& a) {
  unsigned long pages = 0, every = 0;
  if (a.size() < 3 || !number(a[2], &pages) || pages < 1 || pages > 4000 ||
      (a.size() > 3 && (!number(a[3], &every) || every < 1)))
    return qlUsage("view");
  CDBSTATUS st = 0;
  CDBHANDLE c = CDBCREATEINSTANCE(&st, noNotify, 1, 0);
  if (!c) return fail("client", st);
  if (!CDBFILENEW(&st, c, 9600, 7200)) return fail("new", st);
  for (unsigned long i = 1; i < pages; ++i)
    if (!appendPage(&st, c, every && i % every == 0)) return fail("page", st);
  if (!CDBFILESAVEAS(&st, 1, c, a[1].c_str(), FALSE, 0, FALSE, FALSE)) return fail("save as", st);
  BYTE* book = entry(c).lpBook;
  std::printf("pages %u backgrounds %u\n", ql::load16(book + BOOK_PAGECOUNT), ql::load16(book + BOOK_BKGNDCOUNT));
  return CDBFILECLOSE(&st, c, TRUE) ? 0 : fail("close", st);
}

void show(CDBHANDLE c, const std::string& step) {
  CDBCLIENTSTATE& cs = clientState(c);
  WORD view = cs.wState & CDBVIEW_MASK;
  if (view == CDBVIEW_NONE) {
    std::printf("%s: nothing\n", step.c_str());
    return;
  }
  const CDBLAYER* bk = ql::store::layerOf(cs.hBkgndLayer);
  DWORD bkNo = ql::load32(bk->lpObject + LAYER_IDNUMBER);
  if (view == CDBVIEW_BKGND) {
    std::printf("%s: background idnumber %u object 0x%08X\n", step.c_str(), bkNo, bk->idObject);
    return;
  }
  const CDBLAYER* pg = ql::store::layerOf(cs.hPageLayer);
  std::printf("%s: page %u idnumber %u object 0x%08X background idnumber %u%s\n", step.c_str(), pg->iPage,
              ql::load32(pg->lpObject + LAYER_IDNUMBER), pg->idObject, bkNo,
              (pg->lpObject[LAYER_FLAGBYTE] & LAYER_SKIPNAV) ? " (skips navigation)" : "");
}

// Sets the skip-navigation setting of the page at a position.
bool setSkip(CDBSTATUS* st, CDBHANDLE c, WORD position) {
  if (!CDBSELECTCLIENT(st, c, 1)) return false;
  BYTE* book = entry(c).lpBook;
  BYTE e[13];
  if (!ql::store::layerEntry(st, book, true, position, e)) return false;
  if (!OBJCALLMSGNEAR(st, book, GOMSG_SETSKIPNAV, static_cast<OBJARG>(ql::load32(e + 4)), 1)) return false;
  CDBSTATUS ls = 0;
  auto* page = static_cast<BYTE*>(OBJLOCK(&ls, entry(c).hObjFile, ql::load32(e + 8)));
  if (!page) return false;
  page[LAYER_FLAGBYTE] |= LAYER_SKIPNAV;
  OBJTOUCH(page);
  OBJUNLOCK(&ls, page);
  return true;
}

// The layer tables as they stand: one line per record.
void showTables() {
  for (bool pages : {true, false}) {
    for (WORD h : pages ? ql::store::pageLayers() : ql::store::bkgndLayers()) {
      const CDBLAYER* l = ql::store::layerOf(h);
      std::printf("  %s record %u: object 0x%08X index %d uses %u%s%s\n", pages ? "page" : "background", h,
                  l->idObject, l->iPage == 0xFFFF ? -1 : int(l->iPage), l->nUses, l->lpObject ? " loaded" : "",
                  l->fStale ? " stale" : "");
    }
  }
}

int cmdSteps(const QlArgs& a) {
  CDBSTATUS st = 0;
  CDBHANDLE c = CDBCREATEINSTANCE(&st, noNotify, 1, 0);
  if (!c) return fail("client", st);
  if (!CDBFILEOPEN(&st, c, a[0].c_str())) return fail(a[0].c_str(), st);
  int rc = 0;
  for (size_t i = 1; i < a.size(); ++i) {
    const std::string& s = a[i];
    std::string arg;
    size_t colon = s.find(':');
    std::string name = s.substr(0, colon);
    if (colon != std::string::npos) arg = s.substr(colon + 1);
    unsigned long n = 0;
    OBJARG here = clientState(c).hPageLayer;
    BOOL ok = FALSE;
    st = 0;
    if (name == "first") ok = CDBVIEWPAGE(&st, c, CDBNAV_FIRST, 0);
    else if (name == "last") ok = CDBVIEWPAGE(&st, c, CDBNAV_LAST, 0);
    else if (name == "next") ok = CDBVIEWPAGE(&st, c, CDBNAV_NEXT, here);
    else if (name == "prev") ok = CDBVIEWPAGE(&st, c, CDBNAV_PREV, here);
    else if (name == "skipnext") ok = CDBVIEWPAGE(&st, c, CDBNAV_SKIPNEXT, here);
    else if (name == "skipprev") ok = CDBVIEWPAGE(&st, c, CDBNAV_SKIPPREV, here);
    else if (name == "pos" && number(arg, &n)) ok = CDBVIEWPAGE(&st, c, FINDPAGE_POSITION, static_cast<OBJARG>(n));
    else if (name == "id" && number(arg, &n)) ok = CDBVIEWPAGE(&st, c, FINDPAGE_IDNUMBER, static_cast<OBJARG>(n));
    else if (name == "name" && !arg.empty())
      ok = CDBVIEWPAGE(&st, c, FINDPAGE_NAME, reinterpret_cast<OBJARG>(arg.c_str()));
    else if (name == "bkgnd") ok = CDBVIEWBKGND(&st, c);
    else if (name == "none") ok = CDBVIEWNONE(&st, c);
    else if (name == "skip" && number(arg, &n) && n <= 0xFFFF) ok = setSkip(&st, c, static_cast<WORD>(n));
    else if (name == "tables") {
      std::printf("tables:\n");
      showTables();
      continue;
    } else if (name == "purge") {
      CDBPURGELAYERS();
      std::printf("purge: done\n");
      continue;
    }
    else return qlUsage("view");
    if (!ok) {
      std::printf("%s: status %u\n", s.c_str(), st);
      rc = 1;
      continue;
    }
    show(c, s);
  }
  if ((clientState(c).wState & CDBVIEW_MASK) != CDBVIEW_NONE) CDBVIEWNONE(&st, c);
  CDBFILECLOSE(&st, c, TRUE);
  return rc;
}

int cmdView(const QlArgs& a) {
  if (a.empty()) return qlUsage("view");
  CDBSTATUS st = 0;
  CDBINIT(&st);
  if (st) return fail("start", st);
  if (a[0] == "new") return cmdNew(a);
  if (a.size() < 2) return qlUsage("view");
  return cmdSteps(a);
}

const QlCommand view{"view",
                     "view new PATH PAGES [BKGND-EVERY] | view PATH STEP...  view pages; steps: first last next prev "
                     "skipnext skipprev pos:N id:N name:TEXT bkgnd none skip:N tables purge",
                     cmdView};

}  // namespace
