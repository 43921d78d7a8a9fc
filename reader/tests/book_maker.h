// Books made for tests and benchmarks with the store's own routines: pages
// (each on the background of the page before it) and page scripts compiled
// from their text. No test framework: the benchmark uses it too.
#pragma once

#include <map>
#include <string>

#include "platform/kernel.h"
#include "ql30cmp/compile.h"
#include "render/classes.h"
#include "render/gobject.h"
#include "render/patterns.h"
#include "store/booklist.h"
#include "store/layerlist.h"
#include "store/client.h"
#include "store/layer.h"
#include "store/msgids.h"
#include "store/pagelist.h"
#include "store/script.h"
#include "store/objref.h"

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
  return OBJCALLMSGNEAR(&st, book, GOMSG_INSERTPAGE, n, static_cast<OBJARG>(bk)) != 0;
}

// Compiles `text` and hands the compiled script to `keep` (which answers ""
// when it kept a copy, else why); the compiler's blocks are freed after.
// "" when it went well, else the compiler's message or `keep`'s answer.
template <typename Keep>
std::string withCompiledScript(const std::string& text, Keep keep) {
  COMPILERESULT r{};
  if (!COMPILERCOMPILETEXT(&r, text.c_str(), CF_CODE)) return r.szError;
  CDBSCRIPTCOPY copy;
  copy.hBlock = r.hCode;
  copy.cbBlock = r.cbCode;
  copy.hText = r.hText;
  copy.cbText = r.cbText;
  std::string why = keep(copy);
  ql::store::freeScriptCopy(&copy);
  if (r.hDebug) GlobalFree(r.hDebug);
  return why;
}

// Compiles `text` into the object's script; "" when it went well, else why.
inline std::string setScript(BYTE* object, const std::string& text) {
  if (!object) return "no object";
  return withCompiledScript(text, [&](CDBSCRIPTCOPY& copy) -> std::string {
    CDBSTATUS st = 0;
    return ql::store::setObjectScript(&st, object, &copy) ? "" : "status " + std::to_string(st);
  });
}

constexpr BYTE kSolidPen = 4;  // a solid pen of one pixel

// A drawn object to put on a page: its type (8 a rectangle), bounds in
// twips, colours (0x00BBGGRR) and script text.
struct ObjectSpec {
  WORD type = 8;
  RECT bounds{};
  COLORREF fill = RGB(255, 255, 255);
  COLORREF stroke = RGB(0, 0, 0);
  std::string script;
  DWORD id = 0;
};

// Appends the object to the page's object list (drawn last, on top). ""
// when it went well.
inline std::string addObject(BYTE* layer, const ObjectSpec& o) {
  CDBSTATUS st = 0;
  GRAPHICREGISTERCLASSES();
  const GRAPHICCLASSROW* row = ql::render::graphicClassRow(o.type);
  if (!row) return "no class";
  WORD owner = LOWORD(OBJPRINCIPALOO(&st, layer));
  WORD off = GRAPHICALLOC(&st, layer, owner, MAKELONG(row->size, o.type));
  if (!off) return "alloc: status " + std::to_string(st);
  auto* rec = static_cast<BYTE*>(OBJLOCKNEAR(&st, layer, off));
  if (!rec) return "lock";
  OBJUNLOCK(&st, rec);
  auto v = ql::render::GraphicObjectView::of(rec);
  v.setRect(ql::render::head::kBounds, o.bounds);
  v.setDword(ql::render::head::kFill, o.fill);
  v.setDword(ql::render::head::kStroke, o.stroke);
  v.setDword(ql::render::head::kId, o.id);
  v.setByte(row->lineStyle, kSolidPen);
  v.setByte(row->pattern, PATTERN_BACKGROUND);  // solid in the fill colour
  // The layer's object list: count, capacity, ..., the offsets' array at 12.
  WORD lh = ql::load16(layer + LAYER_LISTHANDLE);
  BYTE* list = lh ? static_cast<BYTE*>(OBJLOCKNEAR(&st, layer, lh)) : nullptr;
  if (list) OBJUNLOCK(&st, list);
  if (!list) {
    list = static_cast<BYTE*>(OBJNEWNEAR(&st, layer, MAKELONG(LAYEROBJLIST_SIZE + 2, 6)));
    if (!list) return "list";
    ql::store16(layer + LAYER_LISTHANDLE, LOWORD(OBJOPTOOH(&st, list)));
  }
  std::vector<WORD> order;
  WORD count = ql::load16(list);
  if (WORD old = ql::load16(list + 12)) {
    auto* a = static_cast<BYTE*>(OBJLOCKNEAR(&st, layer, old));
    if (a) OBJUNLOCK(&st, a);
    for (WORD i = 0; a && i < count; ++i) order.push_back(ql::load16(a + 2 * i));
    OBJFREENEAR(&st, layer, old);
  }
  order.push_back(off);
  auto* arr = static_cast<BYTE*>(OBJNEWNEAR(&st, layer, MAKELONG(static_cast<WORD>(order.size() * 2 + 2), 0)));
  if (!arr) return "array";
  for (size_t i = 0; i < order.size(); ++i) ql::store16(arr + 2 * i, order[i]);
  list = static_cast<BYTE*>(OBJLOCKNEAR(&st, layer, ql::load16(layer + LAYER_LISTHANDLE)));
  if (!list) return "list again";
  OBJUNLOCK(&st, list);
  ql::store16(list, static_cast<WORD>(order.size()));
  ql::store16(list + 2, static_cast<WORD>(order.size()));
  ql::store16(list + 12, LOWORD(OBJOPTOOH(&st, arr)));
  OBJTOUCH(layer);
  if (o.script.empty()) return "";
  rec = static_cast<BYTE*>(OBJLOCKNEAR(&st, layer, off));
  if (!rec) return "lock again";
  OBJUNLOCK(&st, rec);
  return setScript(rec, o.script);
}

// A book of `pages` pages of 9600 x 7200 twips saved at `file`; scripts[n]
// is the script of page n (pages count from 1). "" when it went well.
inline std::string makeBook(const std::string& file, int pages, const std::map<int, std::string>& scripts = {},
                            const std::multimap<int, ObjectSpec>& objects = {}) {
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
  for (const auto& [n, o] : objects) {
    if (!why.empty()) break;
    DWORD page = CDBCREATEPAGEREF(&st, book, FINDPAGE_POSITION, n - 1);
    if (page == CDBREF_NULL || !CDBLOADLAYER(&st, LOWORD(page), 1)) {
      why = "page " + std::to_string(n) + ": status " + std::to_string(st);
    } else {
      why = addObject(ql::store::layerOf(LOWORD(page))->lpObject, o);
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
