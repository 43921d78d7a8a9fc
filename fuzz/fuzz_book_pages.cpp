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

#include "store/booklist.h"
#include "store/client.h"
#include "store/layer.h"
#include "store/pagelist.h"
#include "values/objref.h"

namespace {

DWORD noNotify(WORD, WORD, WORD, CDBNOTIFYPARAM*) { return 0; }

std::string bookPath() {
  static std::string p = [] {
    char tmpl[] = "/tmp/qlfuzzpagesXXXXXX";
    std::string dir = mkdtemp(tmpl);
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/cfg").c_str(), 1);
    setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
    return dir + "/fuzz.qln";
  }();
  return p;
}

WORD here(CDBHANDLE c) {
  CDBCLIENTSTATE* cs = ql::store::clientStateOf(ql::store::instanceOf(c)->hClientState);
  return cs ? cs->hPageLayer : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = bookPath();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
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
    CDBGETVALUE(&st, page, 0x4001, 0, 0);
    CDBSENDVALUE(&st, page, 0x3016, 0, 0);
    CDBVALUEDESC d;
    CDBQUERYVALUE(&st, page, &d);
    CDBDEREFVALUE(bk);
    CDBDEREFVALUE(page);
  }
  CDBGETVALUE(&st, book, 0x401E, 0, 0);
  CDBDEREFVALUE(book);
  CDBFILECLOSE(&st, c, TRUE);
  return 0;
}
