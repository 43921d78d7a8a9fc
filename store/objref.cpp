// Object reference values: counting, graphic reference records and their
// table, staleness, queries, references made from objects, and the entry
// points of property gets, sets and object messages.
#include "store/objref.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/kernel.h"
#include "store/arena.h"
#include "store/booklist.h"
#include "store/client_internal.h"
#include "store/layer.h"
#include "store/msgids.h"
#include "store/pagelist.h"
#include "store/propids.h"
#include "store/status.h"
#include "values/heap.h"

namespace ql::store {

namespace {

using ql::store::layerOf;

constexpr UINT kRecordBytes = 15;
constexpr WORD kStaleBit = 1;
constexpr WORD kRecordFieldType = 22;

struct Refs {
  std::vector<WORD> table;
  std::map<WORD, CDBREF> recs;
  DWORD answered = 0, created = 0, staleLookups = 0;
  GraphicServices services{};
  LayerContext layerCtx;
  std::map<WORD, WORD> locks;  // book entry -> lock count
};

Refs& R() {
  static Refs r;
  return r;
}


CDBREF& rec(WORD h) {
  CDBREF* r = graphicRecordOf(h);
  if (!r) CDBFATALHERE();
  return *r;
}

BYTE* segBase(const void* inSeg) {
  CDBSTATUS s = 0;
  return const_cast<BYTE*>(static_cast<const BYTE*>(inSeg)) - LOWORD(OBJOPTOOH(&s, inSeg));
}

bool isGraphicType(WORD t) {
  return t >= 8 && t <= 39 && t != 20 && t != OT_PAGEOBJ && t != OT_BKGNDOBJ && t != 38;
}

// The name of a graphic object: the near string whose offset stands at 6.
bool nameIs(const BYTE* object, const char* name) {
  const BYTE* n = ql::store::nearObject(object, ql::load16(object + 6), 1);
  if (!n) return false;
  char buf[33] = {};
  size_t len = strnlen(reinterpret_cast<const char*>(n), std::min<size_t>(32, ql::store::objectRoom(n)));
  std::memcpy(buf, n, len);
  return buf[0] && lstrcmpi(buf, name) == 0;
}

// The default object lookup: a walk of the layer segment's objects.
bool walkFind(CDBSTATUS* st, WORD, const BYTE* layerObject, WORD lookup, OBJARG key, WORD* type, DWORD* id,
              WORD* handle) {
  namespace arena = ql::store::arena;
  const BYTE* m = segBase(layerObject);
  char name[33] = {};
  if (lookup == CDBFIND_BYNAME) {
    const char* k = reinterpret_cast<const char*>(key);
    if (!k || !*k) {
      *st = CDBSTATUS_GONE;
      return false;
    }
    std::strncpy(name, k, 32);
  }
  bool found = false;
  arena::forEachInUse(m, [&](WORD at, WORD t, WORD room) {
    if (room < 10 || !isGraphicType(t)) return true;
    const DWORD ident = ql::load32(m + at);
    if (lookup == CDBFIND_BYID) found = ident == static_cast<DWORD>(key);
    else if (lookup == CDBFIND_BYHANDLE) found = at == static_cast<WORD>(key);
    else found = nameIs(m + at, name);
    if (found) {
      *type = t;
      *id = ident;
      *handle = at;
    }
    return !found;
  });
  if (found) return true;
  *st = CDBSTATUS_GONE;
  return false;
}

bool findObject(CDBSTATUS* st, WORD layer, WORD lookup, OBJARG key, WORD* type, DWORD* id, WORD* handle) {
  CDBLAYER* l = layerOf(layer);
  if (!l || !l->lpObject) {
    *st = CDBSTATUS_GONE;
    return false;
  }
  auto f = R().services.find ? R().services.find : walkFind;
  return f(st, layer, l->lpObject, lookup, key, type, id, handle);
}

// The layer whose segment holds an object of the type named through the
// owner: a record field named through a page lives on its background.
WORD segmentLayer(WORD type, WORD owner) {
  CDBLAYER* l = type == kRecordFieldType ? layerOf(owner) : nullptr;
  return l && l->isPage() && layerOf(l->hBkgndLayer) ? l->hBkgndLayer : owner;
}

// Walks the table for a record of the owner by identifier or by handle.
WORD lookup(CDBSTATUS* st, WORD type, WORD owner, bool byHandle, DWORD key, bool* stale) {
  auto& t = R().table;
  for (size_t i = 0; i < t.size(); ++i) {
    CDBREF& r = rec(t[i]);
    if (r.hLayer != owner) continue;
    bool isStale = r.wHandle & kStaleBit;
    bool match = byHandle ? (!isStale && (r.wHandle & ~kStaleBit) == key) : r.dwId == key;
    if (!match) continue;
    if (r.wType != type) {
      if (r.wType == 22 || type == 22) continue;
      if (!(type == 23 && r.wType == 24)) {
        *st = CDBSTATUS_WRONG_TYPE;
        return 0;
      }
    }
    WORD h = t[i];
    if (i > 0) std::swap(t[i], t[i - 1]);
    if (stale) *stale = isStale;
    return h;
  }
  return 0;
}

// A viewer's record of the book entry by identifier or handle.
WORD viewerLookup(WORD entry, bool byHandle, DWORD key) {
  auto& t = R().table;
  for (size_t i = 0; i < t.size(); ++i) {
    CDBREF& r = rec(t[i]);
    if (r.wType != 38 || r.hBookEntry != entry || (r.wHandle & kStaleBit)) continue;
    if (byHandle ? r.wHandle != key : r.dwId != key) continue;
    WORD h = t[i];
    if (i > 0) std::swap(t[i], t[i - 1]);
    return h;
  }
  return 0;
}

// The loaded book record of a book entry, or null.
BYTE* bookRecordOf(WORD entry) {
  CDBBOOKENTRY* e = ql::store::bookEntryOf(entry);
  return e ? e->lpBook : nullptr;
}

WORD newRecord(CDBSTATUS* st, WORD type, WORD owner, DWORD id, WORD handle) {
  WORD h = ql::store::newLocalBlock(kRecordBytes);
  if (!h) {
    *st = CDBSTATUS_NO_LOCAL_MEMORY;
    return 0;
  }
  CDBREF r;
  r.wType = type;
  r.dwId = id;
  r.hLayer = owner;
  r.wHandle = handle;
  r.nUses = 1;
  R().recs[h] = r;
  R().table.insert(R().table.begin(), h);
  if (owner) CDBADDREFLAYER(owner);
  ++R().created;
  return h;
}

// The layer record of a layer or graphic reference; 0 otherwise.
WORD layerOfRef(DWORD ref) {
  WORD k = CDBREFKIND(ref);
  if (k == 27) return layerOf(LOWORD(ref)) ? LOWORD(ref) : 0;
  if (k == 28) {
    CDBREF* r = graphicRecordOf(LOWORD(ref));
    return r ? r->hLayer : 0;
  }
  return 0;
}

WORD entryOfRef(DWORD ref) {
  if (ref == CDBREF_NULL) return 0;
  if (HIWORD(ref) == CDBBOOKREF_TAG) return ql::store::bookEntryOf(LOWORD(ref)) ? LOWORD(ref) : 0;
  if (CDBREFKIND(ref) == 28) {
    CDBREF* r = graphicRecordOf(LOWORD(ref));
    if (r && r->wType == 38) return ql::store::bookEntryOf(r->hBookEntry) ? r->hBookEntry : 0;
  }
  CDBLAYER* l = layerOf(layerOfRef(ref));
  return l ? l->hBookEntry : 0;
}

// Makes the layer the current context: book file, book, page and background.
void makeLayerCurrent(WORD layer) {
  CDBLAYER& l = *layerOf(layer);
  CDBCONTEXT& x = ql::store::context();
  CDBBOOKENTRY* e = ql::store::bookEntryOf(l.hBookEntry);
  x.hBookFile = e ? e->hObjFile : 0;
  x.lpBook = e ? e->lpBook : nullptr;
  x.hLayer = layer;
  if (l.isPage()) {
    x.lpPage = l.lpObject;
    CDBLAYER* b = layerOf(l.hBkgndLayer);
    x.lpBkgnd = b ? b->lpObject : nullptr;
    x.fViewBkgnd = 0;
  } else {
    x.lpPage = nullptr;
    x.lpBkgnd = l.lpObject;
    x.fViewBkgnd = 1;
  }
}

bool lockedByAnother() {
  const ql::store::Clients& C = ql::store::clients();
  if (!C.lockHolder) return false;
  const CDBCONTEXT& x = C.ctx;
  WORD me = x.fIsInstance ? x.hInstance : static_cast<WORD>(x.hClientState | 1);
  return C.lockHolder != me;
}

// Messages after which the views are not brought up to date.
bool skipsSync(WORD msg) {
  static const WORD kSkip[] = {
      GOMSG_OBJECTCOUNT, GOMSG_FINDOBJECT,    GOMSG_HITHANDLES,      GOMSG_LAYERNUMBER,      GOMSG_GETLAYER,
      GOMSG_HITVERTICES, GOMSG_TEXTQUERY,     GOMSG_PRINTLAYOUT,     GOMSG_PRINTRESTORE,     GOMSG_PRINTTEXT,
      GOMSG_IDOF,        GOMSG_OBJECTATPOINT, GOMSG_SEARCHTEXT,      GOMSG_TEXTMARK1,        GOMSG_TEXTMARK2,
      GOMSG_TEXTMARK3,   GOMSG_TEXTMARK4,     GOMSG_TEXTUNDODISCARD, GOMSG_RECORDFIELDCOUNT, GOMSG_RECORDFIELDAT,
      GOMSG_LISTTYPED};
  return std::find(std::begin(kSkip), std::end(kSkip), msg) != std::end(kSkip);
}

DWORD entryPoint(CDBSTATUS* st, DWORD ref, WORD mode, WORD id, OBJARG a, OBJARG b) {
  *st = 0;
  const WORD kind = CDBREFKIND(ref);
  if (kind < 26 || kind > 28 || ref == CDBREF_NULL) {
    *st = CDBSTATUS_GONE;
    return 0;
  }
  if (lockedByAnother()) {
    *st = CDBSTATUS_BUSY;
    return 0;
  }
  // Answers from the reference alone.
  if (mode == OBJMODE_GET && id == GOPROP_TYPE) return HIWORD(ref) & 0xFF;
  if (mode == OBJMODE_GET && id == GOPROP_IDNUMBER) {
    // A page's or background's idnumber is the one its record keeps (what
    // `page id N` finds), not the store's identifier of the object.
    if (kind != 27) return CDBREFOBJECTID(ref);
    CDBLAYER* l = layerOf(LOWORD(ref));
    return l ? l->dwKey : 0;
  }
  if (mode == OBJMODE_GET && id == GOPROP_BOOKID) {
    if (kind != 27) return 0;
    CDBBOOKENTRY* e = ql::store::bookEntryOf(entryOfRef(ref));
    return e ? e->idBook : 0;
  }
  if (mode == OBJMODE_MESSAGE && id == GOMSG_LAYERNUMBER) {
    CDBLAYER* l = kind == 27 ? layerOf(LOWORD(ref)) : nullptr;
    return l ? l->iPage : 0;
  }
  CDBCONTEXT saved;
  CDBSAVECONTEXT(&saved);
  auto done = [&](DWORD r) {
    CDBRESTORECONTEXT(&saved);
    return r;
  };
  BYTE* object = nullptr;
  WORD layer = 0;
  bool selectContext = false;
  if (kind == 26) {
    WORD entry = CDBRESOLVEBOOK(st, 2, ref);
    if (!entry) return done(0);
    object = ql::store::bookEntryOf(entry)->lpBook;
  } else if (kind == 27) {
    layer = LOWORD(ref);
    if (!layerOf(layer)) {
      *st = CDBSTATUS_BAD_HANDLE_TYPE;
      return done(0);
    }
    if (!CDBLOADLAYER(st, layer, 1)) return done(0);
    makeLayerCurrent(layer);
    object = layerOf(layer)->lpObject;
    selectContext = layerOf(layer)->isPage() && layerOf(layer)->idObject != 0;
  } else if (CDBREF* vr = graphicRecordOf(LOWORD(ref)); vr && vr->wType == 38) {
    // A viewer: in its book's segment, with the book as the context.
    CDBREF* r = CDBRESOLVEREF(st, ref);
    if (!r) return done(0);
    CDBBOOKENTRY* e = ql::store::bookEntryOf(r->hBookEntry);
    CDBCONTEXT& x = ql::store::context();
    x.hBookFile = e->hObjFile;
    x.lpBook = e->lpBook;
    object = segBase(e->lpBook) + (r->wHandle & ~kStaleBit);
  } else {
    CDBREF* r = CDBRESOLVEREF(st, ref);
    if (!r) return done(0);
    layer = r->hLayer;
    // A record field through a page: the page's text, the background's object.
    WORD contextLayer = segmentLayer(r->wType, layer);
    makeLayerCurrent(layer);
    if (contextLayer != layer) ql::store::context().hLayer = contextLayer;
    object = segBase(layerOf(contextLayer)->lpObject) + (r->wHandle & ~kStaleBit);
    bool special = r->wType == 22 || r->wType == 24 || (r->wType == 11 && !layerOf(layer)->isPage());
    if (special) {
      BYTE flag = R().services.layerContextFlag ? R().services.layerContextFlag(id) : 0;
      selectContext = mode != OBJMODE_GET || flag;
    }
  }
  if (selectContext) CDBSELECTLAYERCONTEXT(layer);
  if (!object) {
    *st = CDBSTATUS_GONE;
    return done(0);
  }
  WORD oldMode = ql::store::sendMode();
  DWORD result = OBJEXPORTMSGNEAR(st, object, id, a, b, mode);
  ql::store::setSendMode(oldMode);
  bool sync = mode == OBJMODE_MESSAGE ? !skipsSync(id) : !(id == GOPROP_VERTEXBLOCK && b != 0);
  if (mode != OBJMODE_GET && sync && R().services.syncViews && layer) {
    CDBLAYER* l = layerOf(layer);
    if (l) {
      WORD bk = l->isPage() ? l->hBkgndLayer : layer;
      DWORD bkRef = MAKELONG(bk, CDBBKGNDREF_TAG);
      DWORD pgRef = l->isPage() ? MAKELONG(layer, CDBPAGEREF_TAG) : CDBREF_NULL;
      CDBSTATUS ss = 0;
      R().services.syncViews(&ss, bkRef, pgRef);
    }
  }
  return done(result);
}

}  // namespace

GraphicServices setGraphicServices(const GraphicServices& services) {
  GraphicServices old = R().services;
  R().services = services;
  return old;
}

const LayerContext& layerContext() { return R().layerCtx; }

WORD bookLocks(WORD entry) {
  auto it = R().locks.find(entry);
  return it == R().locks.end() ? 0 : it->second;
}

WORD objectLayerOf(const CDBREF& r) { return segmentLayer(r.wType, r.hLayer); }

CDBREF* graphicRecordOf(WORD handle) {
  auto& r = R().recs;
  auto it = handle ? r.find(handle) : r.end();
  return it == r.end() ? nullptr : &it->second;
}

const std::vector<WORD>& graphicTable() { return R().table; }

void resetReferencesForTesting() {
  Refs& r = R();
  for (auto& [h, rc] : r.recs) ql::store::freeLocalBlock(h);
  GraphicServices keep = r.services;
  r = Refs{};
  r.services = keep;
}

namespace {
// Script heaps count the references their frames hold through these.
void heapAddUse(DWORD ref) { CDBREFVALUE(ref); }
void heapDropUse(DWORD ref) { CDBDEREFVALUE(ref); }
const bool g_counting = (ql::value::setReferenceCounter({heapAddUse, heapDropUse}), true);
}  // namespace

}  // namespace ql::store

using namespace ql::store;
using ql::store::layerOf;

extern "C" {

DWORD CDBREFVALUE(DWORD ref) {
  if (ref == CDBREF_NULL) return ref;
  switch (CDBREFKIND(ref)) {
    case 26: CDBADDREFBOOK(LOWORD(ref)); break;
    case 27: CDBADDREFLAYER(LOWORD(ref)); break;
    case 28: {
      CDBREF& r = rec(LOWORD(ref));
      if (r.nUses == 0xFFFF) CDBFATALHERE();
      ++r.nUses;
      break;
    }
    default: CDBFATALHERE();
  }
  return ref;
}

void CDBDEREFVALUE(DWORD ref) {
  if (ref == CDBREF_NULL) return;
  switch (CDBREFKIND(ref)) {
    case 26: CDBRELEASEBOOK(LOWORD(ref)); break;
    case 27: CDBRELEASELAYER(LOWORD(ref)); break;
    case 28: {
      WORD h = LOWORD(ref);
      CDBREF& r = rec(h);
      if (r.nUses == 0) CDBFATALHERE();
      if (--r.nUses) break;
      WORD owner = r.hLayer;
      WORD entry = r.wType == 38 ? r.hBookEntry : 0;
      auto& t = R().table;
      t.erase(std::remove(t.begin(), t.end(), h), t.end());
      R().recs.erase(h);
      ql::store::freeLocalBlock(h);
      if (owner) CDBRELEASELAYER(owner);
      if (entry) CDBRELEASEBOOK(entry);
      break;
    }
    default: CDBFATALHERE();
  }
}

void CDBLOCKVALUE(CDBSTATUS* st, DWORD bookRef, BOOL flag) {
  *st = 0;
  if (HIWORD(bookRef) != CDBBOOKREF_TAG) CDBFATALHERE();
  WORD entry = LOWORD(bookRef);
  if (!ql::store::bookEntryOf(entry)) {
    *st = CDBSTATUS_BAD_HANDLE_TYPE;
    return;
  }
  WORD& n = R().locks[entry];
  if (flag) {
    if (n == 0xFFFF) CDBFATALHERE();
    ++n;
  } else {
    if (n == 0) CDBFATALHERE();
    if (--n == 0) R().locks.erase(entry);
  }
}

DWORD CDBCREATEGRAPHICREF(CDBSTATUS* st, WORD type, WORD owner, WORD lookupKind, WORD, OBJARG key) {
  *st = 0;
  if (type == 38) {  // held by the book of the owning layer
    CDBLAYER* l = CDBCHECKLAYER(st, owner) ? layerOf(owner) : nullptr;
    if (!l) {
      if (!*st) *st = CDBSTATUS_GONE;
      return CDBREF_NULL;
    }
    return CDBCREATEVIEWERREF(st, l->hBookEntry, lookupKind, key);
  }
  if (!CDBCHECKLAYER(st, owner) || !CDBLOADLAYER(st, owner, 1)) {
    if (!*st) *st = CDBSTATUS_GONE;
    return CDBREF_NULL;
  }
  bool direct = type == 10 || type == 11 || type == 22;
  if (!direct && lookupKind == CDBFIND_BYID) {
    bool stale = false;
    WORD h = lookup(st, type, owner, false, static_cast<DWORD>(key), &stale);
    if (*st) return CDBREF_NULL;
    if (h) {
      if (stale) {
        ++R().staleLookups;
        *st = CDBSTATUS_GONE;
        return CDBREF_NULL;
      }
      ++R().answered;
      return CDBREFVALUE(MAKEGRAPHICREF(rec(h).wType, h));
    }
  }
  WORD foundType = 0, handle = 0;
  DWORD id = 0;
  if (!findObject(st, segmentLayer(type, owner), lookupKind, key, &foundType, &id, &handle)) return CDBREF_NULL;
  if (foundType != type && !(type == 23 && foundType == 24) && type != 0) {
    *st = CDBSTATUS_WRONG_TYPE;
    return CDBREF_NULL;
  }
  if (type == 0) type = foundType;
  WORD h = lookup(st, type, owner, true, handle, nullptr);
  if (*st) return CDBREF_NULL;
  if (h) return CDBREFVALUE(MAKEGRAPHICREF(rec(h).wType, h));
  WORD t = type == 23 && foundType == 24 ? WORD{24} : type;
  h = newRecord(st, t, owner, id, handle);
  return h ? MAKEGRAPHICREF(t, h) : CDBREF_NULL;
}

DWORD CDBCREATEVIEWERREF(CDBSTATUS* st, WORD entry, WORD lookupKind, OBJARG key) {
  *st = 0;
  BYTE* book = bookRecordOf(entry);
  if (!book || !R().services.findViewer) {
    *st = CDBSTATUS_GONE;
    return CDBREF_NULL;
  }
  if (lookupKind != CDBFIND_BYNAME) {
    WORD h = viewerLookup(entry, lookupKind == CDBFIND_BYHANDLE, static_cast<DWORD>(key));
    if (h) {
      ++R().answered;
      return CDBREFVALUE(MAKEGRAPHICREF(38, h));
    }
  }
  DWORD id = 0;
  WORD handle = 0;
  if (!R().services.findViewer(st, book, lookupKind, key, &id, &handle)) {
    if (!*st) *st = CDBSTATUS_GONE;
    return CDBREF_NULL;
  }
  if (WORD h = viewerLookup(entry, true, handle)) return CDBREFVALUE(MAKEGRAPHICREF(38, h));
  WORD h = newRecord(st, 38, 0, id, handle);
  if (!h) return CDBREF_NULL;
  rec(h).hBookEntry = entry;
  CDBADDREFBOOK(entry);
  return MAKEGRAPHICREF(38, h);
}

CDBREF* CDBRESOLVEREF(CDBSTATUS* st, DWORD ref) {
  CDBREF* r = CDBREFKIND(ref) == 28 ? graphicRecordOf(LOWORD(ref)) : nullptr;
  if (!r) {
    *st = CDBSTATUS_BAD_HANDLE_TYPE;
    return nullptr;
  }
  if (r->wHandle & kStaleBit) {
    *st = CDBSTATUS_GONE;
    return nullptr;
  }
  if (r->wType == 38) {
    // The viewer is looked for again by its identifier: it may have gone.
    BYTE* book = bookRecordOf(r->hBookEntry);
    DWORD id = 0;
    WORD handle = 0;
    if (!book || !R().services.findViewer ||
        !R().services.findViewer(st, book, CDBFIND_BYID, static_cast<OBJARG>(r->dwId), &id, &handle)) {
      *st = CDBSTATUS_GONE;
      return nullptr;
    }
    r->wHandle = handle;
    return r;
  }
  if (!CDBLOADLAYER(st, r->hLayer, 1)) return nullptr;
  if (r->wHandle) return r;
  WORD type = 0, handle = 0;
  DWORD id = 0;
  if (!findObject(st, objectLayerOf(*r), CDBFIND_BYID, static_cast<OBJARG>(r->dwId), &type, &id, &handle)) {
    *st = CDBSTATUS_GONE;
    return nullptr;
  }
  r->wHandle = handle;
  return r;
}

WORD CDBREFGRAPHICHANDLE(DWORD ref) {
  CDBREF* r = CDBREFKIND(ref) == 28 ? graphicRecordOf(LOWORD(ref)) : nullptr;
  return r ? r->wHandle : 0;
}

DWORD CDBREFOBJECTID(DWORD ref) {
  WORD k = CDBREFKIND(ref);
  if (k == 27) {
    CDBLAYER* l = layerOf(LOWORD(ref));
    return l ? l->idObject : 0;
  }
  if (k == 28) {
    CDBREF* r = graphicRecordOf(LOWORD(ref));
    return r ? r->dwId : 0;
  }
  return 0;
}

void CDBSELECTLAYERCONTEXT(WORD layer) {
  CDBLAYER* l = layerOf(layer);
  LayerContext& c = R().layerCtx;
  if (!l) {
    c = LayerContext{};
    return;
  }
  c.hBookEntry = l->hBookEntry;
  if (l->isPage()) {
    c.idPage = l->idObject;
    CDBLAYER* b = layerOf(l->hBkgndLayer);
    c.idBkgnd = b ? b->idObject : 0;
  } else {
    c.idPage = 0;
    c.idBkgnd = l->idObject;
  }
}

BOOL CDBSAMEVALUEP(DWORD a, DWORD b, WORD mode) {
  WORD ka = CDBREFKIND(a), kb = CDBREFKIND(b);
  auto valid = [](WORD k) { return k >= 26 && k <= 28; };
  if (!valid(ka) || !valid(kb) || a == CDBREF_NULL || b == CDBREF_NULL) return FALSE;
  switch (mode) {
    case 1: {
      WORD ea = entryOfRef(a);
      return ea && ea == entryOfRef(b);
    }
    case 2: {
      WORD la = layerOfRef(a);
      return la && la == layerOfRef(b);
    }
    case 4: return ka == kb && LOWORD(a) == LOWORD(b);
    case 8: {
      if (ka != kb || ka == 26 || entryOfRef(a) != entryOfRef(b)) return FALSE;
      if (ka == 27) {
        CDBLAYER* la = layerOf(LOWORD(a));
        CDBLAYER* lb = layerOf(LOWORD(b));
        return la && lb && la->iPage == lb->iPage && la->isPage() == lb->isPage();
      }
      CDBREF* ra = graphicRecordOf(LOWORD(a));
      CDBREF* rb = graphicRecordOf(LOWORD(b));
      if (!ra || !rb) return FALSE;
      CDBLAYER* la = layerOf(ra->hLayer);
      CDBLAYER* lb = layerOf(rb->hLayer);
      return la && lb && la->idObject == lb->idObject && ra->dwId == rb->dwId;
    }
    default: return FALSE;
  }
}

DWORD CDBBOOKOFVALUE(CDBSTATUS* st, DWORD ref) {
  *st = 0;
  WORD entry = entryOfRef(ref);
  if (!entry) {
    *st = CDBSTATUS_GONE;
    return CDBREF_NULL;
  }
  return CDBMAKEBOOKREF(entry);
}

DWORD CDBLAYEROFVALUE(CDBSTATUS* st, DWORD ref) {
  *st = 0;
  if (CDBREFKIND(ref) != 28) return CDBREF_NULL;
  WORD layer = layerOfRef(ref);
  return layer ? CDBMAKELAYERREF(layer) : CDBREF_NULL;
}

DWORD CDBPARENTVALUE(CDBSTATUS* st, DWORD ref) {
  *st = 0;
  WORD k = CDBREFKIND(ref);
  if (ref == CDBREF_NULL || k == 26) return CDBREF_NULL;
  if (k == 27) {
    CDBLAYER* l = layerOf(LOWORD(ref));
    if (!l) {
      *st = CDBSTATUS_GONE;
      return CDBREF_NULL;
    }
    return l->isPage() ? CDBMAKELAYERREF(l->hBkgndLayer) : CDBMAKEBOOKREF(l->hBookEntry);
  }
  if (k != 28) return CDBREF_NULL;
  CDBREF* r = CDBRESOLVEREF(st, ref);
  if (!r) return CDBREF_NULL;
  if (r->wType == 38) return CDBMAKEBOOKREF(r->hBookEntry);  // a viewer's parent is its book
  const WORD home = objectLayerOf(*r);
  CDBLAYER* l = layerOf(home);
  const BYTE* base = segBase(l->lpObject);
  WORD owner = ql::load16(base + (r->wHandle & ~kStaleBit) + 4);
  WORD layerOff = static_cast<WORD>(l->lpObject - base);
  if (owner && owner != layerOff && ql::store::nearObject(l->lpObject, owner, 6)) {
    WORD type = ql::load16(base + owner - 2);
    DWORD parent = CDBCREATEGRAPHICREF(st, type, home, CDBFIND_BYHANDLE, 0, owner);
    if (parent != CDBREF_NULL) return parent;
    *st = 0;
  }
  return CDBMAKELAYERREF(home);
}

BOOL CDBQUERYVALUE(CDBSTATUS* st, DWORD ref, CDBVALUEDESC* desc) {
  *st = 0;
  std::memset(desc->bytes, 0, sizeof desc->bytes);
  BYTE* d = desc->bytes;
  WORD k = CDBREFKIND(ref);
  if (k == 26) {
    if (!ql::store::bookEntryOf(LOWORD(ref))) {
      *st = CDBSTATUS_GONE;
      return FALSE;
    }
    ql::store16(d, 1);
    ql::store16(d + 14, LOWORD(ref));
    return TRUE;
  }
  if (k == 27) {
    CDBLAYER* l = layerOf(LOWORD(ref));
    if (!l) {
      *st = CDBSTATUS_GONE;
      return FALSE;
    }
    WORD lk = l->isPage() ? 5 : 4;
    ql::store16(d, lk);
    ql::store16(d + 2, lk);
    ql::store32(d + 4, l->idObject);
    ql::store32(d + 8, l->idObject);
    ql::store16(d + 12, l->iPage);
    ql::store16(d + 14, l->hBookEntry);
    return TRUE;
  }
  if (k != 28) {
    *st = CDBSTATUS_GONE;
    return FALSE;
  }
  CDBREF* r = graphicRecordOf(LOWORD(ref));
  if (!r) {
    *st = CDBSTATUS_GONE;
    return FALSE;
  }
  if (r->wType == 38) {
    CDBREF* live = CDBRESOLVEREF(st, ref);
    ql::store16(d, 38);
    ql::store16(d + 2, 1);
    ql::store32(d + 8, r->dwId);
    ql::store16(d + 12, live ? live->wHandle : r->wHandle);
    ql::store16(d + 14, r->hBookEntry);
    return live != nullptr;
  }
  CDBLAYER* l = layerOf(r->hLayer);
  ql::store16(d, r->wType);
  ql::store16(d + 2, l->isPage() ? 5 : 4);
  ql::store32(d + 4, l->idObject);
  ql::store32(d + 8, r->dwId);
  if (r->wType == 24) CDBSELECTLAYERCONTEXT(r->hLayer);
  CDBREF* live = CDBRESOLVEREF(st, ref);
  ql::store16(d + 12, live ? live->wHandle : r->wHandle);
  ql::store16(d + 14, l->hBookEntry);
  return live != nullptr;
}

WORD CDBQUERYFILEPATH(CDBSTATUS* st, DWORD bookRef, LPSTR buffer, WORD size) {
  *st = 0;
  CDBBOOKENTRY* e = HIWORD(bookRef) == CDBBOOKREF_TAG ? ql::store::bookEntryOf(LOWORD(bookRef)) : nullptr;
  if (!e) {
    *st = CDBSTATUS_GONE;
    if (buffer && size) buffer[0] = 0;
    return 0;
  }
  if (!buffer || !size) return 0;
  lstrcpyn(buffer, e->szPath.data(), size);
  return static_cast<WORD>(lstrlen(buffer));
}

DWORD CDBGETVALUE(CDBSTATUS* st, DWORD ref, WORD property, OBJARG a, OBJARG b) {
  return entryPoint(st, ref, OBJMODE_GET, property, a, b);
}

DWORD CDBSETVALUE(CDBSTATUS* st, DWORD ref, WORD property, OBJARG a, OBJARG b) {
  return entryPoint(st, ref, OBJMODE_SET, property, a, b);
}

DWORD CDBSENDVALUE(CDBSTATUS* st, DWORD ref, WORD message, OBJARG a, OBJARG b) {
  return entryPoint(st, ref, OBJMODE_MESSAGE, message, a, b);
}

DWORD CDBMAKEREFFROMDESC(CDBSTATUS* st, const CDBOBJDESC* desc) {
  *st = 0;
  WORD entry = HIWORD(desc->bookRef) == CDBBOOKREF_TAG ? LOWORD(desc->bookRef) : 0;
  CDBBOOKENTRY* e = ql::store::bookEntryOf(entry);
  if (!e) {
    *st = CDBSTATUS_GONE;
    return CDBREF_NULL;
  }
  if (desc->wType == 1) return CDBMAKEBOOKREF(entry);
  if (desc->wType == 38) return CDBCREATEVIEWERREF(st, entry, CDBFIND_BYID, static_cast<OBJARG>(desc->dwId));
  // The layer record of a page or background given by object id.
  auto layerRef = [&](WORD kind, OBJID id) -> WORD {
    if (kind == OT_BKGNDOBJ) return CDBFINDBKGNDLAYER(st, entry, 0, id, 0);
    if (!e->lpBook) {
      *st = CDBSTATUS_GONE;
      return 0;
    }
    WORD saved = ql::store::sendMode();
    ql::store::setSendMode(OBJMODE_MESSAGE);
    DWORD pos = OBJCALLMSGNEAR(st, e->lpBook, GOMSG_POSITIONOF, 1, static_cast<OBJARG>(id));
    ql::store::setSendMode(saved);
    if (*st) return 0;
    return CDBFINDLAYER(st, entry, FINDPAGE_POSITION, static_cast<OBJARG>(pos), 0);
  };
  if (desc->wType == OT_PAGEOBJ || desc->wType == OT_BKGNDOBJ) {
    WORD layer = layerRef(desc->wType, desc->dwId);
    if (!layer) return CDBREF_NULL;
    return MAKELONG(layer, desc->wType == OT_PAGEOBJ ? CDBPAGEREF_TAG : CDBBKGNDREF_TAG);
  }
  WORD layer = layerRef(desc->wParentKind, desc->idParent);
  if (!layer) return CDBREF_NULL;
  DWORD ref = CDBCREATEGRAPHICREF(st, desc->wType, layer, CDBFIND_BYID, 0, static_cast<OBJARG>(desc->dwId));
  CDBRELEASELAYER(layer);
  return ref;
}

DWORD CDBOBJECTTOREFVALUE(CDBSTATUS* st, const void* object) {
  *st = 0;
  HOBJFILE file = OBJGETFILE(st, object);
  WORD entry = file ? CDBFINDBOOKBYFILE(file) : 0;
  if (!entry) {
    if (!*st) *st = CDBSTATUS_GONE;
    return CDBREF_NULL;
  }
  const auto* p = static_cast<const BYTE*>(object);
  CDBOBJDESC d{};
  d.bookRef = MAKELONG(entry, CDBBOOKREF_TAG);
  d.wType = ql::load16(p - 2);
  if (d.wType == 1) {
    d.dwId = ql::store::bookEntryOf(entry)->idBook;
  } else if (d.wType == 38) {
    // A viewer's idnumber is its class's answer.
    const WORD saved = ql::store::sendMode();
    d.dwId = OBJEXPORTMSGNEAR(st, const_cast<void*>(object), GOPROP_IDNUMBER, 0, 0, OBJMODE_GET);
    ql::store::setSendMode(saved);
    if (*st) return CDBREF_NULL;
  } else if (d.wType == OT_PAGEOBJ || d.wType == OT_BKGNDOBJ) {
    d.dwId = OBJOPTOOH(st, object);
  } else {
    const BYTE* base = segBase(object);
    WORD principal = OBJPRINCIPALOO(st, object);
    if (d.wType == 22 && ql::store::context().hLayer) {
      CDBLAYER* l = layerOf(ql::store::context().hLayer);
      d.wParentKind = l && l->isPage() ? 5 : 4;
      d.idParent = l ? l->idObject : 0;
    } else {
      d.wParentKind = principal ? ql::load16(base + principal - 2) : 0;
      d.idParent = MAKELONG(principal, HIWORD(OBJOPTOOH(st, object)));
    }
    d.dwId = ql::load32(p);
  }
  return CDBMAKEREFFROMDESC(st, &d);
}

void CDBSTALEREFSOFOWNER(WORD owner) {
  for (WORD h : R().table) {
    CDBREF& r = rec(h);
    if (r.hLayer == owner || objectLayerOf(r) == owner) r.wHandle |= kStaleBit;
  }
}

void CDBSTALEREFSOFOBJECT(WORD owner, WORD type, DWORD id) {
  CDBLAYER* l = layerOf(owner);
  WORD other = type == 22 && l ? (l->isPage() ? l->hBkgndLayer : 0) : 0;
  auto& t = R().table;
  for (auto it = t.rbegin(); it != t.rend(); ++it) {
    CDBREF& r = rec(*it);
    const bool held = r.hLayer == owner || objectLayerOf(r) == owner || (other && r.hLayer == other);
    if (held && r.dwId == id) r.wHandle |= kStaleBit;
  }
}

void CDBREVALIDATEREF(WORD owner, WORD type, DWORD id, WORD handle) {
  for (WORD h : R().table) {
    CDBREF& r = rec(h);
    if ((r.hLayer != owner && objectLayerOf(r) != owner) || r.dwId != id || !(r.wHandle & kStaleBit)) continue;
    if (r.wType != type && !(type == 24 && r.wType == 23)) continue;
    r.wHandle = static_cast<WORD>(r.wHandle & ~kStaleBit);
    if (type == 23 || type == 24) r.wHandle = handle;
  }
}

void CDBDROPREFSFROMID(WORD owner, DWORD id) {
  for (WORD h : R().table) {
    CDBREF& r = rec(h);
    if ((r.hLayer == owner || objectLayerOf(r) == owner) && r.dwId >= id) r.wHandle = static_cast<WORD>(r.wHandle & kStaleBit);
  }
}

DWORD CDBREFMETRICS(WORD index) {
  const Refs& r = R();
  switch (index) {
    case 1: return r.answered;
    case 2: return r.created;
    case 3: return r.staleLookups;
    case 4: return static_cast<WORD>(r.table.capacity());
    case 5: return static_cast<WORD>(r.table.size());
    default: return 0;
  }
}

}  // extern "C"
