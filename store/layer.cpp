// The layer tables: lookups, making, loading, counting and freeing layer
// records, navigation between pages, and the book-wide layer operations.
#include "store/layer.h"

#include <algorithm>
#include <map>

#include "platform/kernel.h"
#include "store/booklist.h"
#include "store/client_internal.h"
#include "store/msgids.h"
#include "store/pagelist.h"
#include "store/status.h"
#include "memory/alloc_retry.h"
#include "store/objref.h"

namespace ql::store {

namespace {

constexpr UINT kLayerBytes = 34;  // the stored widths of the record's fields
constexpr WORD kBindFlags = 6, kNoBindFlags = 4;

struct Tables {
  std::vector<WORD> pages, bkgnds;
  std::map<WORD, CDBLAYER> recs;
  std::map<WORD, WORD> selLists;  // client state -> its selection list
  // Counters: lookups found, missed, loads, purges; per table.
  DWORD pageHits = 0, pageMisses = 0, bkgndHits = 0, bkgndMisses = 0, loads = 0, purges = 0;
  LayerServices services{};
};

Tables& T() {
  static Tables t;
  return t;
}


CDBLAYER& rec(WORD h) {
  CDBLAYER* l = layerOf(h);
  if (!l) CDBFATALHERE();
  return *l;
}

std::vector<WORD>& tableOf(bool pages) { return pages ? T().pages : T().bkgnds; }

HOBJFILE fileOfEntry(WORD entry) {
  CDBBOOKENTRY* e = bookEntryOf(entry);
  return e ? e->hObjFile : 0;
}

BYTE* bookOf(CDBSTATUS* st, WORD entry) {
  CDBBOOKENTRY* e = bookEntryOf(entry);
  if (!e || !e->hObjFile || !e->lpBook) {
    *st = CDBSTATUS_GONE;
    return nullptr;
  }
  return e->lpBook;
}

DWORD bookMessage(CDBSTATUS* st, BYTE* book, WORD msg, OBJARG a, OBJARG b) {
  WORD saved = sendMode();
  setSendMode(OBJMODE_MESSAGE);
  DWORD r = OBJCALLMSGNEAR(st, book, msg, a, b);
  setSendMode(saved);
  return r;
}

void unloadObject(CDBLAYER& l, WORD h) {
  if (!l.lpObject) return;
  l.idLast = l.idObject;
  if (T().services.releaseGdi) T().services.releaseGdi(h, l.lpObject);
  CDBSTATUS us = 0;
  OBJUNLOCK(&us, l.lpObject);
  l.lpObject = nullptr;
}

bool shownOrCurrent(WORD h) {
  if (context().hLayer == h) return true;
  WORD n = 0;
  const auto& table = clientTable(&n);
  for (WORD i = 0; i < n; ++i) {
    CDBCLIENTSTATE* cs = clientStateOf(table[i]);
    if (cs && (cs->wState & CDBVIEW_MASK) && (cs->hPageLayer == h || cs->hBkgndLayer == h)) return true;
  }
  return CDBISLAYERSHOWN(h) != 0;
}

// The layer records of one book in a table, as they stand now.
std::vector<WORD> ofBook(bool pages, WORD entry) {
  std::vector<WORD> v;
  for (WORD h : tableOf(pages))
    if (rec(h).hBookEntry == entry) v.push_back(h);
  return v;
}

// When global memory runs short, the layers nobody views give theirs back.
const bool g_purgeInstalled = (ql::mem::setPurgeStep(ql::mem::Purge::unshownLayers, CDBPURGELAYERS), true);

}  // namespace

CDBLAYER* layerOf(WORD layer) {
  auto& r = T().recs;
  auto it = layer ? r.find(layer) : r.end();
  return it == r.end() ? nullptr : &it->second;
}

const std::vector<WORD>& pageLayers() { return T().pages; }
const std::vector<WORD>& bkgndLayers() { return T().bkgnds; }

std::vector<WORD> layersShowing(const void* object) {
  std::vector<WORD> out;
  for (const auto* table : {&pageLayers(), &bkgndLayers()})
    for (WORD h : *table)
      if (CDBLAYER* l = layerOf(h); l && l->lpObject == object) out.push_back(h);
  return out;
}

WORD selectionListOf(WORD clientState) {
  auto it = T().selLists.find(clientState);
  return it == T().selLists.end() ? 0 : it->second;
}

void setSelectionList(WORD clientState, WORD list) {
  WORD old = selectionListOf(clientState);
  if (old && old != list) freeLocalBlock(old);
  if (list) T().selLists[clientState] = list;
  else T().selLists.erase(clientState);
}

LayerServices setLayerServices(const LayerServices& services) {
  LayerServices old = T().services;
  T().services = services;
  return old;
}

const LayerServices& layerServices() { return T().services; }

void resetLayersForTesting() {
  Tables& t = T();
  for (auto& [h, l] : t.recs) {
    if (l.lpObject) {
      CDBSTATUS us = 0;
      OBJUNLOCK(&us, l.lpObject);
    }
    freeLocalBlock(h);
  }
  for (auto& [cs, sel] : t.selLists) freeLocalBlock(sel);
  LayerServices keep = t.services;
  t = Tables{};
  t.services = keep;
}

}  // namespace ql::store

using namespace ql::store;

extern "C" {

WORD CDBNEWSELLIST(CDBSTATUS* st) {
  WORD h = newLocalBlock(4 + 2 * 5);
  if (!h) {
    *st = CDBSTATUS_NO_LOCAL_MEMORY;
    return 0;
  }
  UINT old = PlatformSetDataSegment(0);
  auto* p = static_cast<BYTE*>(LocalLock(h));
  if (p) {
    ql::store16(p, 5);
    ql::store16(p + 2, 0);
    LocalUnlock(h);
  }
  PlatformSetDataSegment(old);
  return h;
}

DWORD CDBMAKELAYERREF(WORD layer) {
  CDBADDREFLAYER(layer);
  return MAKELONG(layer, rec(layer).isPage() ? CDBPAGEREF_TAG : CDBBKGNDREF_TAG);
}

void CDBADDREFLAYER(WORD layer) {
  CDBLAYER& l = rec(layer);
  if (l.nUses == 0xFFFF) CDBFATALHERE();
  ++l.nUses;
  if (l.hBkgndLayer) CDBADDREFLAYER(l.hBkgndLayer);
}

void CDBRELEASELAYER(WORD layer) {
  WORD bkgnd = rec(layer).hBkgndLayer;
  CDBFREELAYER(layer);
  if (bkgnd) CDBFREELAYER(bkgnd);
}

void CDBFREELAYER(WORD layer) {
  CDBLAYER& l = rec(layer);
  if (l.nUses == 0) CDBFATALHERE();
  if (--l.nUses) return;
  unloadObject(l, layer);
  auto& table = tableOf(l.isPage());
  table.erase(std::remove(table.begin(), table.end(), layer), table.end());
  WORD entry = l.hBookEntry;
  T().recs.erase(layer);
  freeLocalBlock(layer);
  if (entry) CDBRELEASEBOOK(entry);
}

WORD CDBCHECKLAYER(CDBSTATUS* st, WORD layer) {
  CDBLAYER* l = layerOf(layer);
  if (!l || !fileOfEntry(l->hBookEntry)) {
    *st = CDBSTATUS_GONE;
    return 0;
  }
  return layer;
}

BOOL CDBLOADLAYER(CDBSTATUS* st, WORD layer, WORD flag) {
  if (!CDBCHECKLAYER(st, layer)) return FALSE;
  CDBLAYER& l = rec(layer);
  if (l.fReset) {
    *st = CDBSTATUS_GONE;
    return FALSE;
  }
  if (l.hBkgndLayer && !CDBLOADLAYER(st, l.hBkgndLayer, flag)) return FALSE;
  CDBLAYER& again = rec(layer);
  if (again.lpObject) return TRUE;
  auto* p = static_cast<BYTE*>(OBJLOCK(st, fileOfEntry(again.hBookEntry), again.idObject));
  if (!p) {
    if (!*st) *st = CDBSTATUS_GONE;
    return FALSE;
  }
  WORD type = ql::load16(p - 2);
  if (type != (again.isPage() ? OT_PAGEOBJ : OT_BKGNDOBJ) ||
      objectRoom(p) < (again.isPage() ? PAGE_RECORD_SIZE : BKGND_RECORD_SIZE)) {
    CDBSTATUS us = 0;
    OBJUNLOCK(&us, p);
    *st = CDBSTATUS_DAMAGED;
    return FALSE;
  }
  const LayerServices& s = T().services;
  if (s.bindGdi && !s.bindGdi(st, p, layer, flag ? kBindFlags : kNoBindFlags)) {
    CDBSTATUS us = 0;
    OBJUNLOCK(&us, p);
    return FALSE;
  }
  rec(layer).lpObject = p;
  ++T().loads;
  return TRUE;
}

int CDBLOOKUPLAYER(BOOL pages, WORD entry, WORD mode, DWORD key, WORD flag, WORD* found) {
  auto& table = tableOf(pages != 0);
  Tables& t = T();
  for (size_t i = 0; i < table.size(); ++i) {
    WORD h = table[i];
    const CDBLAYER& l = rec(h);
    if (l.hBookEntry != entry || l.fReset) continue;
    if (l.fStale && mode != CDBLOOK_IDSTALE) continue;
    bool match;
    switch (mode) {
      case CDBLOOK_INDEX: match = l.iPage == key; break;
      case CDBLOOK_KEY: match = l.dwKey == key; break;
      case CDBLOOK_RESET: match = l.iPage == 0xFFFF; break;
      case CDBLOOK_ID:
      case CDBLOOK_IDSTALE: match = l.idObject == key; break;
      default: CDBFATALHERE();
    }
    if (!match) continue;
    (pages ? t.pageHits : t.bkgndHits)++;
    if (i > 0) std::swap(table[i], table[i - 1]);
    if (found) *found = h;
    if (mode == CDBLOOK_INDEX && flag && (!l.lpObject || (l.lpObject[LAYER_FLAGBYTE] & LAYER_SKIPNAV))) return -1;
    return 1;
  }
  (pages ? t.pageMisses : t.bkgndMisses)++;
  if (found) *found = 0;
  return 0;
}

WORD CDBFINDLOADEDLAYER(BOOL pages, OBJID id, HOBJFILE file) {
  if (!file) return 0;
  for (WORD h : tableOf(pages != 0)) {
    const CDBLAYER& l = rec(h);
    if (l.idObject == id && !l.fStale && !l.fReset && l.lpObject && fileOfEntry(l.hBookEntry) == file) return h;
  }
  return 0;
}

WORD CDBNEWLAYER(CDBSTATUS* st, BOOL pages, WORD entry, OBJID id, WORD bind) {
  WORD h = newLocalBlock(kLayerBytes);
  if (!h) {
    *st = CDBSTATUS_NO_LOCAL_MEMORY;
    return 0;
  }
  auto* p = static_cast<BYTE*>(OBJLOCK(st, fileOfEntry(entry), id));
  if (!p) {
    if (!*st) *st = CDBSTATUS_GONE;
    freeLocalBlock(h);
    return 0;
  }
  CDBSTATUS us = 0;
  // The id comes from the book: it may name no object at all, and then its
  // type word is not read.
  WORD type = objectRoom(p) ? ql::load16(p - 2) : 0;
  WORD size = type == OT_PAGEOBJ ? PAGE_RECORD_SIZE : BKGND_RECORD_SIZE;
  if ((type == OT_PAGEOBJ) != (pages != 0) || (type != OT_PAGEOBJ && type != OT_BKGNDOBJ) || objectRoom(p) < size) {
    OBJUNLOCK(&us, p);
    freeLocalBlock(h);
    *st = CDBSTATUS_GONE;
    return 0;
  }
  WORD bkgnd = 0;
  if (type == OT_PAGEOBJ) {
    bkgnd = CDBFINDBKGNDLAYER(st, entry, 0, ql::load32(p + PAGE_BKGND), 1);
    if (!bkgnd) {
      OBJUNLOCK(&us, p);
      freeLocalBlock(h);
      return 0;
    }
  }
  CDBLAYER l;
  l.hBookEntry = entry;
  l.idObject = l.idSaved = l.idSavedPrev = l.idLast = id;
  l.lpObject = p;
  l.hBkgndLayer = bkgnd;
  l.dwKey = ql::load32(p + LAYER_IDNUMBER);
  l.nUses = 1;
  T().recs[h] = l;
  CDBADDREFBOOK(entry);
  auto& table = tableOf(pages != 0);
  table.insert(table.begin(), h);
  const LayerServices& s = T().services;
  if (s.bindGdi && !s.bindGdi(st, p, h, bind ? kBindFlags : kNoBindFlags)) {
    table.erase(table.begin());
    T().recs.erase(h);
    if (bkgnd) CDBFREELAYER(bkgnd);
    OBJUNLOCK(&us, p);
    freeLocalBlock(h);
    CDBRELEASEBOOK(entry);
    return 0;
  }
  ++T().loads;
  return h;
}

WORD CDBFINDBKGNDLAYER(CDBSTATUS* st, WORD entry, WORD noIndex, OBJID bkgnd, WORD load) {
  WORD h = 0;
  auto useAndLoad = [&](WORD layer) -> WORD {
    CDBADDREFLAYER(layer);
    if (!CDBLOADLAYER(st, layer, load)) {
      CDBFREELAYER(layer);
      return 0;
    }
    return layer;
  };
  if (CDBLOOKUPLAYER(FALSE, entry, CDBLOOK_ID, bkgnd, 0, &h) == 1) return useAndLoad(h);
  WORD index = 0xFFFF;
  if (!noIndex) {
    BYTE* book = bookOf(st, entry);
    if (!book) return 0;
    DWORD pos = bookMessage(st, book, GOMSG_POSITIONOF, 0, static_cast<OBJARG>(bkgnd));
    if (*st) return 0;
    index = static_cast<WORD>(pos);
  }
  if (CDBLOOKUPLAYER(FALSE, entry, CDBLOOK_IDSTALE, bkgnd, 0, &h) == 1) {
    CDBLAYER& l = rec(h);
    l.iPage = index;
    l.fStale = 0;
    return useAndLoad(h);
  }
  h = CDBNEWLAYER(st, FALSE, entry, bkgnd, load);
  if (!h) return 0;
  rec(h).iPage = index;
  return h;
}

WORD CDBFINDLAYER(CDBSTATUS* st, WORD entry, WORD kind, OBJARG value, WORD load) {
  BYTE* book = bookOf(st, entry);
  if (!book) return 0;
  WORD count = ql::load16(book + BOOK_PAGECOUNT);
  if (count == 0) {
    *st = CDBSTATUS_GONE;
    return 0;
  }
  // The index a layer given by handle stands at.
  auto indexOfLayer = [&](WORD& out) {
    CDBLAYER* l = layerOf(static_cast<WORD>(value));
    if (!l || !l->isPage() || l->hBookEntry != entry || l->fReset || l->iPage >= count) {
      *st = CDBSTATUS_GONE;
      return false;
    }
    out = l->iPage;
    return true;
  };
  OBJID id = 0;
  WORD index = 0xFFFF;
  WORD found = 0;
  switch (kind) {
    case CDBNAV_FIRST:
    case CDBNAV_LAST:
    case CDBNAV_NEXT:
    case CDBNAV_PREV: {
      if (kind == CDBNAV_FIRST) {
        index = 0;
      } else if (kind == CDBNAV_LAST) {
        index = static_cast<WORD>(count - 1);
      } else {
        WORD at = 0;
        if (!indexOfLayer(at)) return 0;
        index = kind == CDBNAV_NEXT ? static_cast<WORD>((at + 1) % count) : static_cast<WORD>((at + count - 1) % count);
      }
      if (CDBLOOKUPLAYER(TRUE, entry, CDBLOOK_INDEX, index, 0, &found) == 1) break;
      id = bookMessage(st, book, GOMSG_FINDPAGE, 0, index);
      break;
    }
    case CDBNAV_SKIPFROMNEXT:
    case CDBNAV_SKIPFROMPREV:
    case CDBNAV_SKIPNEXT:
    case CDBNAV_SKIPPREV: {
      WORD at = 0;
      if (!indexOfLayer(at)) return 0;
      WORD start = at;
      if (kind == CDBNAV_SKIPNEXT) start = static_cast<WORD>((at + 1) % count);
      if (kind == CDBNAV_SKIPPREV) start = static_cast<WORD>((at + count - 1) % count);
      id = bookMessage(st, book, GOMSG_NAVIGABLEPAGE, MAKELONG(start, at), kind);
      break;
    }
    default:
      id = bookMessage(st, book, GOMSG_FINDPAGE, kind, value);
      break;
  }
  if (!found) {
    if (*st) return 0;
    if (!id) {
      *st = CDBSTATUS_GONE;
      return 0;
    }
    if (index == 0xFFFF) {
      CDBSTATUS ps = 0;
      DWORD pos = bookMessage(&ps, book, GOMSG_POSITIONOF, 1, static_cast<OBJARG>(id));
      index = ps ? 0xFFFF : static_cast<WORD>(pos);
    }
    if (CDBLOOKUPLAYER(TRUE, entry, CDBLOOK_IDSTALE, id, 0, &found) == 1) {
      CDBLAYER& l = rec(found);
      l.fStale = 0;
      l.iPage = index;
    } else {
      found = CDBNEWLAYER(st, TRUE, entry, id, load);
      if (!found) return 0;
      rec(found).iPage = index;
      if (load && !CDBLOADLAYER(st, found, load)) {
        CDBRELEASELAYER(found);
        return 0;
      }
      return found;
    }
  }
  CDBADDREFLAYER(found);
  if (load && !CDBLOADLAYER(st, found, load)) {
    CDBRELEASELAYER(found);
    return 0;
  }
  return found;
}

void CDBPURGELAYERS(void) {
  for (bool pages : {true, false}) {
    for (WORD h : std::vector<WORD>(tableOf(pages))) {
      CDBLAYER& l = rec(h);
      if (l.lpObject && !shownOrCurrent(h)) unloadObject(l, h);
    }
  }
}

void CDBUNLOADBOOKLAYERS(WORD entry) {
  for (bool pages : {true, false})
    for (WORD h : ofBook(pages, entry)) unloadObject(rec(h), h);
  if (T().services.dropResourceRefs) T().services.dropResourceRefs(entry);
}

void CDBRELEASEBOOKLAYERS(WORD entry) {
  for (bool pages : {true, false})
    for (WORD h : ofBook(pages, entry)) unloadObject(rec(h), h);
}

void CDBSNAPSHOTLAYERS(WORD entry) {
  for (bool pages : {true, false}) {
    for (WORD h : ofBook(pages, entry)) {
      CDBLAYER& l = rec(h);
      l.idSavedPrev = l.idSaved;
      l.idSaved = l.lpObject ? l.idObject : l.idLast;
    }
  }
}

void CDBRESTORELAYERIDS(WORD entry) {
  for (bool pages : {true, false})
    for (WORD h : ofBook(pages, entry)) rec(h).idSaved = rec(h).idSavedPrev;
}

void CDBDROPNEWLAYERS(WORD entry, DWORD pageMark, DWORD bkgndMark) {
  for (bool pages : {true, false}) {
    DWORD mark = pages ? pageMark : bkgndMark;
    for (WORD h : ofBook(pages, entry)) {
      CDBLAYER& l = rec(h);
      if (l.dwKey < mark || l.dwKey == 0xFFFFFFFFu) {
        l.fStale = 1;
        l.idObject = l.idSaved;
        if (T().services.dropRefsFromId) T().services.dropRefsFromId(h, 0);
        else CDBDROPREFSFROMID(h, 0);
      } else {
        // Made after the last save: its object is no more in the book.
        unloadObject(l, h);
        l.fReset = true;
        l.iPage = 0xFFFF;
        if (T().services.staleRefsOfLayer) T().services.staleRefsOfLayer(h);
        else CDBSTALEREFSOFOWNER(h);
      }
    }
  }
}

void CDBPAGESINSERTED(HOBJFILE file, WORD index, WORD count) {
  WORD entry = CDBFINDBOOKBYFILE(file);
  if (!entry) return;
  for (WORD h : ofBook(true, entry)) {
    CDBLAYER& l = rec(h);
    if (l.iPage != 0xFFFF && l.iPage >= index) l.iPage = static_cast<WORD>(l.iPage + count);
  }
}

void CDBPAGEDELETED(HOBJFILE file, WORD index) {
  WORD entry = CDBFINDBOOKBYFILE(file);
  if (!entry) return;
  for (WORD h : ofBook(true, entry)) {
    CDBLAYER& l = rec(h);
    if (l.iPage == 0xFFFF) continue;
    if (l.iPage == index) {
      unloadObject(l, h);
      l.fReset = true;
      l.idObject = 0;
      l.iPage = 0xFFFF;
      ++T().purges;
      if (T().services.staleRefsOfLayer) T().services.staleRefsOfLayer(h);
      else CDBSTALEREFSOFOWNER(h);
    } else if (l.iPage > index) {
      --l.iPage;
    }
  }
}

void CDBPAGESSORTED(HOBJFILE file, WORD count, const WORD* oldPositions, const WORD* newOrder) {
  WORD entry = CDBFINDBOOKBYFILE(file);
  if (!entry || !oldPositions || !newOrder) return;
  for (WORD h : ofBook(true, entry)) {
    CDBLAYER& l = rec(h);
    const WORD* end = oldPositions + count;
    const WORD* at = std::lower_bound(oldPositions, end, l.iPage);
    if (at == end || *at != l.iPage) continue;
    auto j = static_cast<WORD>(at - oldPositions);
    for (WORD k = 0; k < count; ++k) {
      if (newOrder[k] == j) {
        l.iPage = oldPositions[k];
        break;
      }
    }
  }
}

DWORD CDBLAYERMETRICS(WORD index) {
  const Tables& t = T();
  switch (index) {
    case 1: return t.pageHits;
    case 2: return t.pageMisses;
    case 3: return t.loads;
    case 4: return static_cast<WORD>(t.pages.size());
    case 5: return static_cast<WORD>(t.pages.capacity());
    case 6: return t.bkgndHits;
    case 7: return t.bkgndMisses;
    case 8: return t.purges;
    case 9: return static_cast<WORD>(t.bkgnds.size());
    case 10: return static_cast<WORD>(t.bkgnds.capacity());
    default: return 0;
  }
}

}  // extern "C"
