// Books made for tests and benchmarks with the store's own routines: pages
// (each on the background of the page before it) and page scripts compiled
// from their text. No test framework: the benchmark uses it too.
#pragma once

#include <map>
#include <string>

#include "platform/kernel.h"
#include "ql30cmp/compile.h"
#include "store/booklist.h"
#include "store/client.h"
#include "store/layer.h"
#include "store/pagelist.h"
#include "store/script.h"
#include "values/objref.h"

namespace readertest {

inline DWORD noNotify(WORD, WORD, WORD, CDBNOTIFYPARAM*) { return 0; }

// Appends a page after the last one, on the last page's background.
inline bool appendPage(CDBHANDLE c) {
  CDBSTATUS st = 0;
  if (!CDBSELECTCLIENT(&st, c, 1)) return false;
  CDBCLIENTSTATE* cs = ql::store::clientStateOf(ql::store::instanceOf(c)->hClientState);
  BYTE* book = ql::store::bookEntryOf(cs->hBookEntry)->lpBook;
  WORD n = ql::load16(book + BOOK_PAGECOUNT);
  BYTE e[13];
  if (!ql::store::layerEntry(&st, book, true, static_cast<WORD>(n - 1), e)) return false;
  CDBSTATUS ls = 0;
  HOBJFILE file = ql::store::bookEntryOf(cs->hBookEntry)->hObjFile;
  auto* page = static_cast<BYTE*>(OBJLOCK(&ls, file, ql::load32(e + 8)));
  if (!page) return false;
  OBJID bk = ql::load32(page + PAGE_BKGND);
  OBJUNLOCK(&ls, page);
  return OBJCALLMSGNEAR(&st, book, 0x3003, n, static_cast<OBJARG>(bk)) != 0;
}

// Compiles `text` into the object's script; "" when it went well, else why.
inline std::string setScript(BYTE* object, const std::string& text) {
  if (!object) return "no object";
  COMPILERESULT r{};
  if (!COMPILERCOMPILETEXT(&r, text.c_str(), CF_CODE)) return r.szError;
  CDBSCRIPTCOPY copy;
  copy.hBlock = r.hCode;
  copy.cbBlock = r.cbCode;
  copy.hText = r.hText;
  copy.cbText = r.cbText;
  CDBSTATUS st = 0;
  bool ok = ql::store::setObjectScript(&st, object, &copy);
  ql::store::freeScriptCopy(&copy);
  if (r.hDebug) GlobalFree(r.hDebug);
  return ok ? "" : "status " + std::to_string(st);
}

// A book of `pages` pages of 9600 x 7200 twips saved at `file`; scripts[n]
// is the script of page n (pages count from 1). "" when it went well.
inline std::string makeBook(const std::string& file, int pages, const std::map<int, std::string>& scripts = {}) {
  CDBSTATUS st = 0;
  CDBINIT(&st);
  if (st) return "store start: status " + std::to_string(st);
  CDBHANDLE c = CDBCREATEINSTANCE(&st, noNotify, 1, 0);
  if (!c) return "client: status " + std::to_string(st);
  std::string why;
  if (!CDBFILENEW(&st, c, 9600, 7200)) why = "new: status " + std::to_string(st);
  for (int i = 1; i < pages && why.empty(); ++i)
    if (!appendPage(c)) why = "page " + std::to_string(i + 1);
  DWORD book = why.empty() ? CDBCREATEBOOKREF(&st, c, nullptr) : CDBREF_NULL;
  for (const auto& [n, text] : scripts) {
    if (!why.empty()) break;
    DWORD page = CDBCREATEPAGEREF(&st, book, FINDPAGE_POSITION, n - 1);  // positions count from 0
    if (page == CDBREF_NULL || !CDBLOADLAYER(&st, LOWORD(page), 1)) {
      why = "page " + std::to_string(n) + ": status " + std::to_string(st);
    } else {
      why = setScript(ql::store::layerOf(LOWORD(page))->lpObject, text);
    }
    if (page != CDBREF_NULL) CDBDEREFVALUE(page);
  }
  if (book != CDBREF_NULL) CDBDEREFVALUE(book);
  if (why.empty() && !CDBFILESAVEAS(&st, 1, c, file.c_str(), FALSE, 0, FALSE, FALSE))
    why = "save: status " + std::to_string(st);
  CDBFILECLOSE(&st, c, TRUE);
  CDBDESTROYINSTANCE(&st, c);
  return why;
}

}  // namespace readertest
