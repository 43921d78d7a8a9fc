// Object scripts: the script word of each kind of object, checked views of
// own and shared scripts, the handler lookup in a compiled block, the search
// up the object hierarchy, and storing, freeing, copying and listing scripts.
#include "store/script.h"

#include <cstring>
#include <vector>

#include "platform/kernel.h"
#include "ql30utl/sym.h"
#include "store/booklist.h"
#include "store/client.h"
#include "store/layer.h"
#include "store/layerlist.h"
#include "store/msgids.h"
#include "store/pagelist.h"
#include "store/propids.h"
#include "store/resmgr.h"
#include "store/hcache.h"
#include "store/objref.h"

namespace ql::store {

namespace {

constexpr WORD kGraphicHead = 13;  // through the script word at 11
constexpr WORD kMaxOwnScript = 65520;
constexpr int kMaxClimb = 256;     // a damaged parent chain ends here

ScriptServices g_services{};
ql::store::ScriptRecompiler g_recompiler = nullptr;  // compiles a block of an older format again

WORD typeOf(const void* object) { return ql::load16(static_cast<const BYTE*>(object) - 2); }
WORD offsetOf(const void* p) {
  CDBSTATUS s = 0;
  return LOWORD(OBJOPTOOH(&s, p));
}
BYTE* segBaseOf(const void* p) { return const_cast<BYTE*>(static_cast<const BYTE*>(p)) - offsetOf(p); }
HOBJFILE fileOf(const void* p) {
  CDBSTATUS s = 0;
  return OBJGETFILE(&s, p);
}
bool isGraphic(WORD type) { return type != OT_BOOKOBJ && type != OT_BKGNDOBJ && type != OT_PAGEOBJ && type != 38; }

// A viewer's idnumber, as its class answers it.
DWORD viewerIdOf(const BYTE* viewer) {
  CDBSTATUS s = 0;
  const WORD saved = sendMode();
  const DWORD id = OBJEXPORTMSGNEAR(&s, const_cast<BYTE*>(viewer), GOPROP_IDNUMBER, 0, 0, OBJMODE_GET);
  setSendMode(saved);
  return s ? 0 : id;
}

// The principal object (page or background) of the segment of `p`.
BYTE* layerOfSegment(const void* p) {
  CDBSTATUS s = 0;
  WORD principal = OBJPRINCIPALOO(&s, p);
  if (!principal) return nullptr;
  BYTE* layer = segBaseOf(p) + principal;
  if (objectRoom(layer) < LAYER_FLAGBYTE + 1) return nullptr;
  WORD t = typeOf(layer);
  return t == OT_PAGEOBJ || t == OT_BKGNDOBJ ? layer : nullptr;
}

void* defaultParent(const void* object, WORD type) {
  const BYTE* in = static_cast<const BYTE*>(object);
  if (type == 24 && context().lpBkgnd) in = static_cast<const BYTE*>(context().lpBkgnd);
  WORD owner = ql::load16(static_cast<const BYTE*>(object) + 4);
  BYTE* layer = layerOfSegment(in);
  if (!owner || (layer && owner == offsetOf(layer))) return layer;
  BYTE* p = nearObject(in, owner, kGraphicHead);
  if (!p || p == object || !isGraphic(typeOf(p)) || typeOf(p) == 0) return layer;
  return p;
}

BYTE* bookOf(const void* object) {
  HOBJFILE f = fileOf(object);
  CDBBOOKENTRY* e = bookEntryOf(CDBFINDBOOKBYFILE(f));
  if (e && e->lpBook) return e->lpBook;
  const CDBCONTEXT& x = context();
  return x.lpBook && x.hBookFile == f ? static_cast<BYTE*>(x.lpBook) : nullptr;
}

BYTE* bkgndOfPage(const BYTE* page) {
  const CDBCONTEXT& x = context();
  if (x.lpPage == page && x.lpBkgnd) return static_cast<BYTE*>(x.lpBkgnd);
  if (objectRoom(page) < PAGE_RECORD_SIZE) return nullptr;
  WORD l = CDBFINDLOADEDLAYER(FALSE, ql::load32(page + PAGE_BKGND), fileOf(page));
  const CDBLAYER* rec = layerOf(l);
  return rec ? rec->lpObject : nullptr;
}

// The object a reference value names, loaded.
BYTE* objectOfRef(CDBSTATUS* st, DWORD ref) {
  WORD kind = CDBREFKIND(ref);
  if (ref == CDBREF_NULL || kind < 26 || kind > 28) {
    *st = CDBSTATUS_GONE;
    return nullptr;
  }
  if (kind == 26) {
    WORD entry = CDBRESOLVEBOOK(st, 2, ref);
    CDBBOOKENTRY* e = entry ? bookEntryOf(entry) : nullptr;
    if (!e || !e->lpBook) {
      if (!*st) *st = CDBSTATUS_GONE;
      return nullptr;
    }
    return e->lpBook;
  }
  WORD layer = LOWORD(ref);
  WORD handle = 0;
  if (kind == 28) {
    CDBREF* r = CDBRESOLVEREF(st, ref);
    if (!r) return nullptr;
    if (r->wType == 38) {  // a viewer lies in its book's segment
      CDBBOOKENTRY* e = bookEntryOf(r->hBookEntry);
      BYTE* v = e && e->lpBook ? nearObject(e->lpBook, static_cast<WORD>(r->wHandle & ~1), 1) : nullptr;
      if (!v) *st = CDBSTATUS_GONE;
      return v;
    }
    layer = ql::store::objectLayerOf(*r);  // a record field named through a page lives on its background
    handle = static_cast<WORD>(r->wHandle & ~1);
  }
  if (!layerOf(layer) || !CDBLOADLAYER(st, layer, 1)) {
    if (!*st) *st = CDBSTATUS_GONE;
    return nullptr;
  }
  BYTE* object = layerOf(layer)->lpObject;
  if (handle) object = nearObject(object, handle, kGraphicHead);
  if (!object) *st = CDBSTATUS_GONE;
  return object;
}

// The handler of a hit is cached only when its code stays in place: an own
// script of a locked object. A shared script's data is locked for the look.
bool g_hitShared = false;

void fillFound(PLMSGREC* rec, BYTE* object) {
  WORD type = typeOf(object);
  rec->wFoundKind = type;
  rec->idFoundOwner = 0;
  rec->fOwnerIsPage = FALSE;
  CDBSTATUS s = 0;
  if (type == OT_BOOKOBJ) {
    CDBBOOKENTRY* e = bookEntryOf(CDBFINDBOOKBYFILE(fileOf(object)));
    rec->dwFoundId = e ? e->idBook : OBJOPTOOH(&s, object);
  } else if (type == 38) {
    rec->dwFoundId = viewerIdOf(object);
  } else if (!isGraphic(type)) {
    rec->dwFoundId = OBJOPTOOH(&s, object);
  } else {
    rec->dwFoundId = ql::load32(object);
    BYTE* layer = layerOfSegment(object);
    if (type == 24 && context().lpBkgnd) layer = static_cast<BYTE*>(context().lpBkgnd);
    if (layer) {
      rec->idFoundOwner = OBJOPTOOH(&s, layer);
      rec->fOwnerIsPage = typeOf(layer) == OT_PAGEOBJ;
    }
  }
}

DWORD refOfFound(CDBSTATUS* st, const PLMSGREC* rec, const BYTE* object) {
  WORD entry = CDBFINDBOOKBYFILE(fileOf(object));
  if (!entry) return CDBREF_NULL;
  CDBOBJDESC d{};
  d.bookRef = CDBMAKEBOOKREF(entry);
  d.wType = rec->wFoundKind;
  d.dwId = rec->dwFoundId;
  if (isGraphic(d.wType)) {
    d.wParentKind = rec->fOwnerIsPage ? OT_PAGEOBJ : OT_BKGNDOBJ;
    d.idParent = rec->idFoundOwner;
  }
  // The book reference made here holds a use of its own: it is the answer
  // for a book, else it goes once the object's reference is made.
  if (d.wType == OT_BOOKOBJ) return d.bookRef;
  DWORD ref = CDBMAKEREFFROMDESC(st, &d);
  CDBDEREFVALUE(d.bookRef);
  return ref;
}

}  // namespace

ScriptServices setScriptServices(const ScriptServices& services) {
  ScriptServices old = g_services;
  g_services = services;
  return old;
}

bool scriptSlotOf(const void* object, WORD* script, BYTE* kind) {
  *script = 0;
  *kind = 0;
  if (!object) return false;
  const BYTE* o = static_cast<const BYTE*>(object);
  WORD room = objectRoom(o);
  if (!room) return false;
  WORD type = typeOf(o);
  switch (type) {
    case OT_BOOKOBJ:
      if (room < BOOK_RECORD_SIZE) return false;
      *script = ql::load16(o + BOOK_SCRIPT);
      *kind = o[BOOK_FLAGS1] & 3;
      return true;
    case OT_PAGEOBJ:
    case OT_BKGNDOBJ:
      if (room < LAYER_FLAGBYTE + 1) return false;
      *script = ql::load16(o + LAYER_SCRIPT);
      *kind = o[LAYER_FLAGBYTE] & 3;
      return true;
    case 38:
      return g_services.viewerScript && g_services.viewerScript(object, script, kind);
    case 0:
    case OT_LISTCHUNK:
      return false;
    default:
      if (type > OBJ_MAXTYPE || type >= 40 || room < kGraphicHead) return false;
      *script = ql::load16(o + 11);
      *kind = o[10] & 3;
      return true;
  }
}

bool setScriptSlot(void* object, WORD script, BYTE kind) {
  WORD w = 0;
  BYTE k = 0;
  if (!scriptSlotOf(object, &w, &k)) return false;
  auto* o = static_cast<BYTE*>(object);
  switch (typeOf(o)) {
    case OT_BOOKOBJ:
      ql::store16(o + BOOK_SCRIPT, script);
      o[BOOK_FLAGS1] = static_cast<BYTE>((o[BOOK_FLAGS1] & ~3) | (kind & 3));
      break;
    case OT_PAGEOBJ:
    case OT_BKGNDOBJ:
      ql::store16(o + LAYER_SCRIPT, script);
      o[LAYER_FLAGBYTE] = static_cast<BYTE>((o[LAYER_FLAGBYTE] & ~3) | (kind & 3));
      break;
    case 38:
      return false;  // the viewer class keeps its own record
    default:
      ql::store16(o + 11, script);
      o[10] = static_cast<BYTE>((o[10] & ~3) | (kind & 3));
      break;
  }
  OBJTOUCH(o);
  return true;
}

bool openScript(CDBSTATUS* st, HOBJFILE file, const void* object, WORD script, BYTE kind, SCRIPTVIEW* v) {
  *v = SCRIPTVIEW{};
  if (!script || (kind != SCRIPT_OWN && kind != SCRIPT_SHARED)) return true;
  if (kind == SCRIPT_OWN) {
    const BYTE* p = nearObject(object, script, 4);
    if (!p) {
      *st = CDBSTATUS_DAMAGED;
      return false;
    }
    DWORD room = objectRoom(p);
    WORD bl = ql::load16(p);
    if (DWORD{4} + bl > room) {
      *st = CDBSTATUS_DAMAGED;
      return false;
    }
    WORD tl = ql::load16(p + 2 + bl);
    if (DWORD{4} + bl + tl > room) {
      *st = CDBSTATUS_DAMAGED;
      return false;
    }
    v->block = p + 2;
    v->cbBlock = bl;
    v->text = p + 4 + bl;
    v->cbText = tl;
    return true;
  }
  CDBSTATUS ls = 0;
  DWORD size = 0;
  auto* data = static_cast<const BYTE*>(RESMGRLOCKRESOURCE(&ls, file, RES_SCRIPT, script, &size));
  if (!data) {
    *st = ls && ls != CDBSTATUS_BAD_RESOURCE_REF && ls != CDBSTATUS_GONE ? ls : CDBSTATUS_SCRIPT_NOT_WRITTEN;
    return false;
  }
  v->locked = data;
  WORD bl = size >= 4 ? ql::load16(data + 2) : 0;
  if (size < 4 || DWORD{4} + bl > size) {
    releaseScript(v);
    *st = CDBSTATUS_DAMAGED;
    return false;
  }
  v->block = data + 4;
  v->cbBlock = bl;
  if (WORD textRes = ql::load16(data)) {
    DWORD tsize = 0;
    auto* t = static_cast<const BYTE*>(RESMGRLOCKRESOURCE(&ls, file, RES_SCRIPTDATA, textRes, &tsize));
    if (!t) {
      releaseScript(v);
      *st = CDBSTATUS_SCRIPT_NOT_WRITTEN;
      return false;
    }
    v->lockedText = t;
    WORD tl = tsize >= 2 ? ql::load16(t) : 0;
    if (tsize < 2 || DWORD{2} + tl > tsize) {
      releaseScript(v);
      *st = CDBSTATUS_DAMAGED;
      return false;
    }
    v->text = t + 2;
    v->cbText = tl;
  }
  return true;
}

void releaseScript(SCRIPTVIEW* v) {
  CDBSTATUS s = 0;
  if (v->locked) RESMGRUNLOCKRESOURCE(&s, v->locked);
  if (v->lockedText) RESMGRUNLOCKRESOURCE(&s, v->lockedText);
  *v = SCRIPTVIEW{};
}

void freeScriptCopy(CDBSCRIPTCOPY* c) {
  if (c->hBlock) GlobalFree(c->hBlock);
  if (c->hText) GlobalFree(c->hText);
  *c = CDBSCRIPTCOPY{};
}

ScriptRecompiler setScriptRecompiler(ScriptRecompiler recompile) {
  ScriptRecompiler old = g_recompiler;
  g_recompiler = recompile;
  return old;
}

bool setObjectScript(CDBSTATUS* st, void* object, const CDBSCRIPTCOPY* copy) {
  WORD w = 0;
  BYTE k = 0;
  if (!scriptSlotOf(object, &w, &k)) {
    *st = CDBSTATUS_BAD_VALUE;
    return false;
  }
  DWORD r = CDBSTOREOBJECTSCRIPT(st, object, w, k, copy);
  if (*st) return false;
  setScriptSlot(object, LOWORD(r), static_cast<BYTE>(HIWORD(r)));
  return true;
}

}  // namespace ql::store

using namespace ql::store;

namespace {

// Gathering the object list of a message: the objects of a layer whose
// scripts answer the message with a handler of kind 4 or of kind 8.
struct Gathered {
  OBJID id;
  WORD type;
  BYTE handlerKind;
  BYTE layerKind;
};

struct GatherWalk {
  const PLMSGREC* rec;
  BYTE layerKind;
  std::vector<Gathered>* kind4;
  std::vector<Gathered>* kind8;
};

// Whether the object's script holds a handler of `kind` with this hash for
// the message. A script that cannot be read, or a block of another version,
// holds none here: the list is a help to the sender, not the search itself.
bool answers(const void* object, WORD script, BYTE kind, const PLMSGREC& rec, BYTE handlerKind, WORD hash) {
  PLMSGREC probe{};
  probe.bHandlerKind = handlerKind;
  probe.wHash = hash;
  probe.lpszName = rec.lpszName;
  CDBSTATUS s = 0;
  return CDBFINDHANDLERINSCRIPT(&s, object, script, kind, &probe) && !s;
}

DWORD gatherProc(void* segment, WORD offset, OBJID id, WORD type, void* data) {
  auto* w = static_cast<GatherWalk*>(data);
  const BYTE* object = static_cast<const BYTE*>(segment) + offset;
  WORD script = 0;
  BYTE kind = 0;
  if (!scriptSlotOf(object, &script, &kind) || !script) return 0;
  if (answers(object, script, kind, *w->rec, w->rec->bListKind4, w->rec->wHash4))
    w->kind4->push_back({id, type, w->rec->bListKind4, w->layerKind});
  if (answers(object, script, kind, *w->rec, w->rec->bListKind8, w->rec->wHash8))
    w->kind8->push_back({id, type, w->rec->bListKind8, w->layerKind});
  return 0;
}

// The default gathering: the background's objects and then the page's, in
// drawing order (groups and fields entered right after themselves), first
// those with a handler of kind 4 and then those with one of kind 8. The list
// is a moveable global block (u16 count, then per object u32 id number, u16
// type, u8 handler kind, u8 layer kind 4 background or 5 page) whose handle
// the record keeps; nothing found leaves the record without a list.
void gatherLayerObjects(CDBSTATUS* st, PLMSGREC* rec, const void* bkgnd, const void* page) {
  if (!rec->lpszName) return;
  std::vector<Gathered> kind4, kind8;
  for (const void* layer : {bkgnd, page}) {
    BYTE* list = layer ? layerListOf(layer) : nullptr;
    if (!list) continue;
    GatherWalk walk{rec, static_cast<BYTE>(typeOf(layer) == OT_PAGEOBJ ? FOUND_PAGE : FOUND_BKGND), &kind4, &kind8};
    LAYERVISITARGS args{0, &walk};
    CDBSTATUS vs = 0;
    OBJMSGNEAR(&vs, list, GOMSG_VISIT, reinterpret_cast<OBJARG>(&gatherProc), reinterpret_cast<OBJARG>(&args));
  }
  kind4.insert(kind4.end(), kind8.begin(), kind8.end());
  if (kind4.empty()) return;
  if (kind4.size() > (65535 - 2) / 8) kind4.resize((65535 - 2) / 8);
  const DWORD n = 2 + 8 * static_cast<DWORD>(kind4.size());
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
  auto* p = h ? static_cast<BYTE*>(GlobalLock(h)) : nullptr;
  if (!p) {
    if (h) GlobalFree(h);
    *st = CDBSTATUS_NO_MEMORY;
    return;
  }
  ql::store16(p, static_cast<WORD>(kind4.size()));
  for (size_t k = 0; k < kind4.size(); ++k) {
    BYTE* e = p + 2 + 8 * k;
    ql::store32(e, kind4[k].id);
    ql::store16(e + 4, kind4[k].type);
    e[6] = kind4[k].handlerKind;
    e[7] = kind4[k].layerKind;
  }
  GlobalUnlock(h);
  rec->dwObjectList = h;
}

// The search up from one object. The climb visits each object's script and
// goes on to the object above it.
BOOL searchFrom(CDBSTATUS* st, PLMSGREC* rec, BYTE* object) {
  bool collected = false;
  for (int steps = 0; object; ++steps) {
    if (steps == kMaxClimb) {
      *st = CDBSTATUS_DAMAGED;
      return FALSE;
    }
    WORD type = typeOf(object);
    bool layer = type == OT_PAGEOBJ || type == OT_BKGNDOBJ;
    if (layer && !collected && !rec->dwObjectList && rec->bHandlerKind == HANDLER_KIND_MESSAGE &&
        rec->wMode != 2) {
      collected = true;
      BYTE* bk = type == OT_BKGNDOBJ ? object : bkgndOfPage(object);
      auto gather = g_services.collectLayerObjects ? g_services.collectLayerObjects : gatherLayerObjects;
      gather(st, rec, bk, type == OT_PAGEOBJ ? object : nullptr);
      if (*st) return FALSE;
    }
    WORD script = 0;
    BYTE kind = 0;
    if (scriptSlotOf(object, &script, &kind) && script &&
        CDBFINDHANDLERINSCRIPT(st, object, script, kind, rec)) {
      g_hitShared = kind == SCRIPT_SHARED;
      rec->fShared = g_hitShared ? TRUE : FALSE;
      fillFound(rec, object);
      if (*st == CDBSTATUS_SCRIPT_OTHER_VERSION) return FALSE;
      CDBSTATUS rs = 0;
      rec->dwFoundRef = refOfFound(&rs, rec, object);
      return TRUE;
    }
    if (*st || rec->wMode != 1) return FALSE;
    switch (type) {
      case OT_BOOKOBJ: object = nullptr; break;
      case 38:
      case OT_BKGNDOBJ: object = bookOf(object); break;
      case OT_PAGEOBJ: {
        BYTE* bk = bkgndOfPage(object);
        object = bk ? bk : bookOf(object);
        break;
      }
      default:
      {
        auto* up = static_cast<BYTE*>(g_services.parentOf ? g_services.parentOf(object, type)
                                                           : defaultParent(object, type));
        object = up ? up : bookOf(object);
        break;
      }
    }
  }
  return FALSE;
}

BOOL searchTarget(CDBSTATUS* st, PLMSGREC* rec, DWORD target) {
  if (target == CDBREF_EMPTY) return FALSE;
  BYTE* object = objectOfRef(st, target);
  if (!object) return FALSE;
  return searchFrom(st, rec, object);
}

bool sameName(const BYTE* name, WORD len, LPCSTR want) {
  WORD wl = static_cast<WORD>(std::strlen(want));
  if (wl != len) return false;
  for (WORD i = 0; i < len; ++i) {
    auto a = static_cast<unsigned char>(name[i]), b = static_cast<unsigned char>(want[i]);
    if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a + 32);
    if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b + 32);
    if (a != b) return false;
  }
  return true;
}

// The index of a checked 0x221 block: its count and first entry.
bool blockIndex(const BYTE* block, DWORD size, WORD* count, const BYTE** entries, WORD* base) {
  if (size < 16 || ql::load16(block) != CSBLOCK_FORMAT) return false;
  WORD index = ql::load16(block + 6);
  if (DWORD{index} + 2 > size) return false;
  WORD n = ql::load16(block + index);
  if (DWORD{index} + 2 + DWORD{4} * n > size) return false;
  *count = n;
  *entries = block + index + 2;
  *base = ql::load16(block + 8);
  return true;
}

// The handler record at an index entry, with its name; null when either
// does not lie inside the block.
const BYTE* handlerAt(const BYTE* block, DWORD size, WORD base, const BYTE* entry, const BYTE** name, WORD* len) {
  DWORD at = DWORD{base} + ql::load16(entry + 2);
  if (at + 7 > size) return nullptr;
  const BYTE* h = block + at;
  DWORD nameAt = at + ql::load16(h + 5);
  if (nameAt >= size) return nullptr;
  const void* end = std::memchr(block + nameAt, 0, size - nameAt);
  if (!end) return nullptr;
  *name = block + nameAt;
  *len = static_cast<WORD>(static_cast<const BYTE*>(end) - *name);
  return h;
}

HGLOBAL copyToGlobal(const BYTE* p, WORD n) {
  if (!n) return 0;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
  void* d = h ? GlobalLock(h) : nullptr;
  if (!d) {
    if (h) GlobalFree(h);
    return 0;
  }
  std::memcpy(d, p, n);
  GlobalUnlock(h);
  return h;
}

// The bytes of a copy's block or text; null when the handle does not hold them.
const BYTE* lockCopy(HGLOBAL h, WORD n) {
  if (!n) return nullptr;
  if (!h || GlobalSize(h) < n) return nullptr;
  return static_cast<const BYTE*>(GlobalLock(h));
}

DWORD refOfObject(const void* object) {
  CDBSTATUS s = 0;
  DWORD ref = CDBOBJECTTOREFVALUE(&s, object);
  return s ? CDBREF_NULL : ref;
}

void dropRef(DWORD ref) {
  if (ref != CDBREF_NULL) CDBDEREFVALUE(ref);
}

void staleOld(const void* object, WORD script, BYTE kind, DWORD ref) {
  SCRIPTVIEW v;
  CDBSTATUS s = 0;
  if (openScript(&s, fileOf(object), object, script, kind, &v) && v.block)
    HCACHESTALERANGE(v.block, v.cbBlock, ref);
  releaseScript(&v);
}

WORD makeResource(CDBSTATUS* st, HOBJFILE file, WORD kind, const BYTE* head, WORD headLen, const BYTE* body,
                  WORD bodyLen) {
  DWORD n = DWORD{headLen} + bodyLen;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, n);
  auto* p = h ? static_cast<BYTE*>(GlobalLock(h)) : nullptr;
  if (!p) {
    if (h) GlobalFree(h);
    *st = CDBSTATUS_NO_MEMORY;
    return 0;
  }
  std::memcpy(p, head, headLen);
  if (bodyLen) std::memcpy(p + headLen, body, bodyLen);
  WORD number = RESMGRMAKERESOURCE(st, file, kind, nullptr, n, p);
  GlobalUnlock(h);
  GlobalFree(h);
  if (!number) return 0;
  WORD stored = static_cast<WORD>(number + 1);
  CDBSTATUS as = 0;
  RESMGRADDREF(&as, file, kind, stored);  // the object's use
  return stored;
}

}  // namespace

extern "C" {

BOOL CDBFINDHANDLER(const BYTE* block, DWORD size, PLMSGREC* rec) {
  WORD n = 0, base = 0;
  const BYTE* entries = nullptr;
  if (!block || !rec->lpszName || !blockIndex(block, size, &n, &entries, &base)) return FALSE;
  for (WORD k = 0; k < n; ++k) {
    const BYTE* e = entries + 4 * k;
    if (ql::load16(e) != rec->wHash) continue;
    const BYTE* name = nullptr;
    WORD len = 0;
    const BYTE* h = handlerAt(block, size, base, e, &name, &len);
    if (!h || h[0] != rec->bHandlerKind || !sameName(name, len, rec->lpszName)) continue;
    if (static_cast<DWORD>(h - block) + CSHANDLER_CODE > size) continue;
    rec->wHandler = k;
    rec->lpCode = h + CSHANDLER_CODE;
    return TRUE;
  }
  return FALSE;
}

BOOL CDBFINDHANDLERINSCRIPT(CDBSTATUS* st, const void* object, WORD script, BYTE kind, PLMSGREC* rec) {
  SCRIPTVIEW v;
  if (!openScript(st, fileOf(object), object, script, kind, &v)) return FALSE;
  BOOL found = FALSE;
  if (v.block && v.cbBlock >= 2) {
    WORD format = ql::load16(v.block);
    if (format < CSBLOCK_FORMAT && g_recompiler && v.text && v.cbText) {
      // A block of an older format: compiled again from the stored text and
      // stored, then searched once more. A text that does not compile keeps
      // the older block (status 121).
      CDBSCRIPTCOPY fresh;
      bool made = g_recompiler(v.text, v.cbText, &fresh);
      releaseScript(&v);
      if (made) {
        CDBSTATUS ss = 0;
        bool stored = setObjectScript(&ss, const_cast<void*>(object), &fresh);
        freeScriptCopy(&fresh);
        WORD w = 0;
        BYTE k = 0;
        if (stored && scriptSlotOf(object, &w, &k) && w) {
          if (!openScript(st, fileOf(object), object, w, k, &v)) return FALSE;
          format = v.block && v.cbBlock >= 2 ? ql::load16(v.block) : 0;
        } else {
          rec->wBlockFormat = format;
          *st = ss ? ss : CDBSTATUS_SCRIPT_OTHER_VERSION;
          return TRUE;
        }
      } else {
        rec->wBlockFormat = format;
        *st = CDBSTATUS_SCRIPT_OTHER_VERSION;
        return TRUE;
      }
    }
    if (format < CSBLOCK_FORMAT) {
      rec->wBlockFormat = format;
      *st = CDBSTATUS_SCRIPT_OTHER_VERSION;
      found = TRUE;
    } else if (format > CSBLOCK_FORMAT) {
      rec->wBlockFormat = format;
      *st = CDBSTATUS_CANNOT_LOAD;
    } else {
      bool masked = rec->wMessage >= 1 && rec->wMessage <= 31 &&
                    (v.cbBlock < 6 || !(ql::load32(v.block + 2) & (DWORD{1} << (rec->wMessage - 1))));
      if (!masked) found = CDBFINDHANDLER(v.block, v.cbBlock, rec);
      if (found && rec->lpBlockOut) rec->lpBlockOut->assign(v.block, v.block + v.cbBlock);
    }
  }
  releaseScript(&v);
  return found;
}

BOOL CDBSEARCHUP(CDBSTATUS* st, PLMSGREC* rec) {
  *st = 0;
  return searchTarget(st, rec, rec->dwTarget);
}

BOOL CDBSCRIPTSEARCH(CDBSTATUS* st, WORD, PLMSGREC* rec) {
  *st = 0;
  g_hitShared = false;
  HCACHESEARCH cs;
  cs.lpszName = rec->lpszName;
  cs.wKey = rec->wHash;
  cs.bType = rec->bHandlerKind;
  cs.dwTarget = rec->dwTarget;
  cs.wTargetType = CDBREFKIND(rec->dwTarget) == 28 ? static_cast<WORD>(HIWORD(rec->dwTarget) & 0xFF) : 0;
  bool cache = rec->wMode != 0 && rec->lpszName && !(rec->wMode == 1 && rec->fNoCache);
  if (cache && HCACHELOOKUP(&cs)) {
    if (!cs.lpCode) return FALSE;
    rec->lpCode = cs.lpCode;
    rec->wHandler = cs.wHandler;
    rec->dwFoundRef = cs.dwFoundIn;
    return TRUE;
  }
  DWORD target = rec->dwTarget;
  WORD next = 0;
  rec->fFromList = FALSE;
  BOOL found = FALSE;
  for (;;) {
    found = searchTarget(st, rec, target);
    if (found || *st || rec->wMode != 1 || !rec->lpTargets || next >= rec->cTargets) break;
    target = rec->lpTargets[next++];
    rec->fFromList = TRUE;
  }
  if (!found) {
    if (cache && !*st && rec->wMode == 1 && (rec->wMessage || rec->bHandlerKind == 1 || rec->bHandlerKind == 2) &&
        !rec->dwObjectList)
      HCACHEINSERT(&cs, HCACHE_NOHANDLER);
    return FALSE;
  }
  if (rec->wMode != 0) {
    // A hit that gathered an object list is not cached either: the cache
    // would answer the next send without gathering it.
    if (cache && !g_hitShared && rec->dwFoundRef != CDBREF_NULL && !rec->dwObjectList) {
      cs.dwFoundIn = rec->dwFoundRef;
      cs.lpCode = rec->lpCode;
      cs.wHandler = rec->wHandler;
      HCACHEINSERT(&cs, HCACHE_CODE);
    }
    if (!rec->lpBlockOut) dropRef(rec->dwFoundRef);  // a sender keeps the use
  }
  return TRUE;
}

WORD CDBMAKESCRIPTTEXTRES(CDBSTATUS* st, HOBJFILE file, const BYTE* text, WORD length) {
  *st = 0;
  if (!length) return 0;
  BYTE head[2];
  ql::store16(head, length);
  return makeResource(st, file, RES_SCRIPTDATA, head, 2, text, length);
}

WORD CDBMAKESCRIPTBLOCKRES(CDBSTATUS* st, HOBJFILE file, WORD textRes, const BYTE* block, WORD length) {
  *st = 0;
  BYTE head[4];
  ql::store16(head, textRes);
  ql::store16(head + 2, length);
  return makeResource(st, file, RES_SCRIPT, head, 4, block, length);
}

DWORD CDBSTOREOBJECTSCRIPT(CDBSTATUS* st, void* object, WORD script, BYTE kind, const CDBSCRIPTCOPY* copy) {
  *st = 0;
  if (!copy || !copy->cbBlock) {
    CDBFREEOBJECTSCRIPT(object, script, kind);
    return 0;
  }
  const BYTE* block = lockCopy(copy->hBlock, copy->cbBlock);
  const BYTE* text = lockCopy(copy->hText, copy->cbText);
  auto unlock = [&] {
    if (block) GlobalUnlock(copy->hBlock);
    if (text) GlobalUnlock(copy->hText);
  };
  if (!block || (copy->cbText && !text)) {
    unlock();
    *st = CDBSTATUS_NO_MEMORY;
    return 0;
  }
  DWORD ref = refOfObject(object);
  staleOld(object, script, kind, ref);
  DWORD size = DWORD{4} + copy->cbBlock + copy->cbText;
  bool reused = false;
  WORD off = 0;
  if (size <= kMaxOwnScript) {
    if (kind == SCRIPT_OWN && script && nearObject(object, script, 4)) {
      off = OBJREALLOCNEAR(st, object, MAKELONG(static_cast<WORD>(size + 2), script));
      reused = off != 0;
    } else {
      auto* p = static_cast<BYTE*>(OBJNEWNEAR(st, object, MAKELONG(static_cast<WORD>(size + 2), 0)));
      off = p ? offsetOf(p) : 0;
    }
  } else {
    *st = CDBSTATUS_LAYER_FULL;
  }
  DWORD result = 0;
  if (off) {
    BYTE* p = segBaseOf(object) + off;
    ql::store16(p, copy->cbBlock);
    std::memcpy(p + 2, block, copy->cbBlock);
    ql::store16(p + 2 + copy->cbBlock, copy->cbText);
    if (copy->cbText) std::memcpy(p + 4 + copy->cbBlock, text, copy->cbText);
    OBJTOUCH(p);
    result = MAKELONG(off, SCRIPT_OWN);
  } else if (*st == CDBSTATUS_LAYER_FULL) {
    // The segment is full: the script is shared through two resources.
    *st = 0;
    HOBJFILE file = fileOf(object);
    WORD textRes = CDBMAKESCRIPTTEXTRES(st, file, text, copy->cbText);
    WORD blockRes = *st ? 0 : CDBMAKESCRIPTBLOCKRES(st, file, textRes, block, copy->cbBlock);
    if (!blockRes && textRes) {
      CDBSTATUS rs = 0;
      RESMGRRELEASE(&rs, file, RES_SCRIPTDATA, MAKELONG(1, textRes));
    }
    if (blockRes) result = MAKELONG(blockRes, SCRIPT_SHARED);
  }
  unlock();
  if (!result) {
    dropRef(ref);
    return 0;
  }
  if (!reused) CDBFREEOBJECTSCRIPT(object, script, kind);
  HCACHEPURGE();
  dropRef(ref);
  return result;
}

void CDBFREEOBJECTSCRIPT(const void* object, WORD script, BYTE kind) {
  if (!script || !object) return;
  DWORD ref = refOfObject(object);
  staleOld(object, script, kind, ref);
  CDBSTATUS s = 0;
  if (kind == SCRIPT_OWN) {
    if (nearObject(object, script, 2)) OBJFREENEAR(&s, object, script);
  } else if (kind == SCRIPT_SHARED) {
    HOBJFILE file = fileOf(object);
    DWORD size = 0;
    WORD textRes = 0;
    if (auto* d = static_cast<const BYTE*>(RESMGRLOCKRESOURCE(&s, file, RES_SCRIPT, script, &size))) {
      if (size >= 2) textRes = ql::load16(d);
      RESMGRUNLOCKRESOURCE(&s, d);
    }
    RESMGRRELEASE(&s, file, RES_SCRIPT, MAKELONG(1, script));
    if (textRes) RESMGRRELEASE(&s, file, RES_SCRIPTDATA, MAKELONG(1, textRes));
  }
  HCACHEPURGE();
  dropRef(ref);
}

BOOL CDBGETOBJECTSCRIPT(CDBSTATUS* st, HOBJFILE file, const void* object, WORD script, BYTE kind,
                        CDBSCRIPTCOPY* copy, BOOL lengthsOnly) {
  *st = 0;
  *copy = CDBSCRIPTCOPY{};
  copy->bKind = kind;
  SCRIPTVIEW v;
  if (!openScript(st, file, object, script, kind, &v)) return FALSE;
  copy->cbBlock = v.cbBlock;
  copy->cbText = v.cbText;
  BOOL ok = TRUE;
  if (!lengthsOnly) {
    copy->hBlock = copyToGlobal(v.block, v.cbBlock);
    copy->hText = copyToGlobal(v.text, v.cbText);
    if ((v.cbBlock && !copy->hBlock) || (v.cbText && !copy->hText)) {
      freeScriptCopy(copy);
      *st = CDBSTATUS_NO_MEMORY;
      ok = FALSE;
    }
  }
  releaseScript(&v);
  return ok;
}

DWORD CDBCOPYOBJECTSCRIPT(CDBSTATUS* st, void* object, HOBJFILE file, WORD script, BYTE kind, BOOL share) {
  *st = 0;
  if (!script) return 0;
  if (share && kind != SCRIPT_OWN && fileOf(object) == file) {
    // Both objects now hold the shared script: each holds a use of it.
    if (kind == SCRIPT_SHARED) {
      CDBSTATUS s = 0;
      DWORD size = 0;
      auto* d = static_cast<const BYTE*>(RESMGRLOCKRESOURCE(&s, file, RES_SCRIPT, script, &size));
      if (!d) {
        *st = CDBSTATUS_SCRIPT_NOT_WRITTEN;
        return 0;
      }
      WORD textRes = size >= 2 ? ql::load16(d) : 0;
      RESMGRUNLOCKRESOURCE(&s, d);
      RESMGRADDREF(&s, file, RES_SCRIPT, script);
      if (textRes) RESMGRADDREF(&s, file, RES_SCRIPTDATA, textRes);
    }
    setScriptSlot(object, script, kind);
    return MAKELONG(script, kind);
  }
  CDBSCRIPTCOPY c;
  if (!CDBGETOBJECTSCRIPT(st, kind == SCRIPT_OWN ? fileOf(object) : file, object, script, kind, &c, FALSE))
    return 0;
  DWORD r = CDBSTOREOBJECTSCRIPT(st, object, 0, 0, &c);
  freeScriptCopy(&c);
  return r;
}

BOOL CDBENUMSCRIPTHANDLERS(LPSTR buffer, WORD size, const CDBENUMHANDLERS* walk) {
  if (!walk || !walk->proc || !buffer || !size) return FALSE;
  SCRIPTVIEW v;
  CDBSTATUS s = 0;
  if (!openScript(&s, walk->file, walk->object, walk->wScript, walk->bKind, &v)) return FALSE;
  WORD n = 0, base = 0;
  const BYTE* entries = nullptr;
  BOOL stopped = FALSE;
  if (v.block && blockIndex(v.block, v.cbBlock, &n, &entries, &base)) {
    for (WORD k = 0; k < n && !stopped; ++k) {
      const BYTE* name = nullptr;
      WORD len = 0;
      const BYTE* h = handlerAt(v.block, v.cbBlock, base, entries + 4 * k, &name, &len);
      if (!h || (h[0] != HANDLER_KIND_LIST4 && h[0] != HANDLER_KIND_LIST8)) continue;
      WORD m = len < size ? len : static_cast<WORD>(size - 1);
      std::memcpy(buffer, name, m);
      buffer[m] = 0;
      stopped = walk->proc(buffer, h[0], walk->data) != 0;
    }
  }
  releaseScript(&v);
  return stopped;
}

WORD CDBTEXTTOBUFFER(CDBSTATUS* st, LPCSTR text, LPSTR buffer, WORD size) {
  *st = 0;
  if (!text) text = "";
  size_t n = std::strlen(text) + 1;
  if (n > size || !buffer) {
    *st = CDBSTATUS_BUFFER_TOO_SMALL;
    return static_cast<WORD>(n > 0xFFFF ? 0xFFFF : n);
  }
  std::memcpy(buffer, text, n);
  return static_cast<WORD>(n);
}

VALUE CDBTEXTTOVALUE(PLCONTEXT* ctx, CDBSTATUS* st, LPCSTR text) {
  *st = 0;
  if (!text || !*text || !ctx) return CDBREF_EMPTY;
  VALUE v = 0;
  if (!VALUENEWSTRING(ctx, &v, text, static_cast<UINT>(std::strlen(text)))) {
    *st = CDBSTATUS_NO_MEMORY;
    return CDBREF_EMPTY;
  }
  return v;
}

WORD OBJNEWTEXT(CDBSTATUS* st, const void* object, WORD old, LPCSTR text) {
  *st = 0;
  if (old && !nearObject(object, old, 1)) old = 0;  // not a text of this segment: left alone
  if (!text || !*text) {
    if (old) OBJFREENEAR(st, object, old);
    return 0;
  }
  size_t n = std::strlen(text) + 1;
  if (n > kMaxOwnScript) {
    *st = CDBSTATUS_LAYER_FULL;
    return 0;
  }
  WORD off = 0;
  if (old) {
    off = OBJREALLOCNEAR(st, object, MAKELONG(static_cast<WORD>(n + 2), old));
  } else {
    auto* p = static_cast<BYTE*>(OBJNEWNEAR(st, object, MAKELONG(static_cast<WORD>(n + 2), 0)));
    off = p ? offsetOf(p) : 0;
  }
  if (!off) return 0;
  BYTE* p = segBaseOf(object) + off;
  std::memcpy(p, text, n);
  OBJTOUCH(p);
  return off;
}

}  // extern "C"
