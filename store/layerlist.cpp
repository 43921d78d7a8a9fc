// The layer object list of pages and backgrounds.
#include "store/layerlist.h"

#include <cstring>
#include <vector>

#include "memory/alloc_retry.h"
#include "platform/kernel.h"
#include "store/status.h"

namespace ql::store {

namespace {

LayerListServices g_services{};
constexpr WORD kMaxClients = 256;

const LayerListServices& svc() { return g_services; }

// An object of the layer's segment, checked against its block.
struct Obj {
  BYTE* base;
  WORD off;
  DWORD bytes() const { return objectBytes(base, off); }
  bool valid() const { return bytes() != 0; }
  BYTE* ptr() const { return base + off; }
  WORD type() const { return valid() ? ql::load16(base + off - 2) : 0; }
  OBJID id() const { return bytes() >= 4 ? ql::load32(ptr()) : 0; }
  WORD owner() const { return bytes() >= 6 ? ql::load16(ptr() + 4) : 0; }
  // The zero-terminated name, or null.
  const char* name() const {
    if (bytes() < 8) return nullptr;
    const WORD h = ql::load16(ptr() + 6);
    const DWORD n = objectBytes(base, h);
    if (!n || !std::memchr(base + h, 0, n)) return nullptr;
    return reinterpret_cast<const char*>(base + h);
  }
};

struct List {
  BYTE* rec;
  BYTE* base;

  explicit List(void* p) : rec(static_cast<BYTE*>(p)), base(segmentBase(p)) {}
  WORD capacity() const { return ql::load16(rec); }
  WORD handle() const { return ql::load16(rec + 12); }
  WORD room() const {
    if (!handle()) return 0;
    DWORD n = objectBytes(base, handle()) / 2;
    return static_cast<WORD>(n < capacity() ? n : capacity());
  }
  WORD count() const {
    WORD n = ql::load16(rec + 2), r = room();
    return n < r ? n : r;
  }
  WORD at(WORD i) const { return ql::load16(base + handle() + 2 * i); }
  void setAt(WORD i, WORD off) { ql::store16(base + handle() + 2 * i, off); }
  void setCount(WORD n) { ql::store16(rec + 2, n); }
  void setCapacity(WORD n) { ql::store16(rec, n); }
  void setHandle(WORD h) { ql::store16(rec + 12, h); }
  DWORD nextId() const { return ql::load32(rec + 4); }
  void setNextId(DWORD v) { ql::store32(rec + 4, v); }
  Obj obj(WORD off) const { return Obj{base, off}; }
  // The page or background that owns the list: the segment's principal object.
  BYTE* layer() const {
    CDBSTATUS st = 0;
    WORD p = OBJPRINCIPALOO(&st, rec);
    return p ? base + p : nullptr;
  }
  int find(WORD off) const {
    for (WORD i = 0; i < count(); ++i)
      if (at(i) == off) return i;
    return -1;
  }
  bool resize(CDBSTATUS* st, WORD cap) {
    const WORD bytes = static_cast<WORD>(cap * 2 + 2);  // with the type word
    if (!handle()) {
      auto* p = static_cast<BYTE*>(OBJNEWNEAR(st, rec, MAKELONG(bytes, 0)));
      if (!p) return false;
      setHandle(static_cast<WORD>(p - base));
    } else {
      WORD h = OBJREALLOCNEAR(st, rec, MAKELONG(bytes, handle()));
      if (!h) return false;
      setHandle(h);
    }
    setCapacity(cap);
    return true;
  }
  // Moves the entry at i to t, the entries between moving one place towards i.
  void move(WORD i, WORD t) {
    const WORD off = at(i);
    if (i < t)
      for (WORD k = i; k < t; ++k) setAt(k, at(static_cast<WORD>(k + 1)));
    else
      for (WORD k = i; k > t; --k) setAt(k, at(static_cast<WORD>(k - 1)));
    setAt(t, off);
    OBJTOUCH(rec);
  }
  void removeAt(WORD i) {
    const WORD n = count();
    for (WORD k = i; k + 1 < n; ++k) setAt(k, at(static_cast<WORD>(k + 1)));
    setCount(static_cast<WORD>(n - 1));
    OBJTOUCH(rec);
  }
};

DWORD sendTo(CDBSTATUS* st, const Obj& o, WORD msg, OBJARG a, OBJARG b) {
  if (!o.valid()) return 0;
  return OBJMSGNEAR(st, o.ptr(), msg, a, b);
}

// The visit of message 0x306A.
DWORD visit(CDBSTATUS* st, List& l, LAYERVISITPROC proc, const LAYERVISITARGS* args) {
  if (!proc || !args) return 0;
  const WORD flags = args->wFlags;
  const bool backwards = flags & 4;
  const WORD mode = flags & 3;
  const bool noFields = (flags & 0xFF) >= 16 && (flags & 0xFF) <= 31;
  auto descends = [&](WORD type) { return type == OBJTYPE_GROUP || (type == OBJTYPE_FIELD && !noFields); };
  // The offsets are taken first: a procedure may change the order.
  std::vector<WORD> order;
  for (WORD i = 0; i < l.count(); ++i) order.push_back(l.at(i));
  if (backwards) std::vector<WORD>(order.rbegin(), order.rend()).swap(order);
  std::vector<WORD> later;
  for (WORD off : order) {
    Obj o = l.obj(off);
    if (!o.valid()) continue;
    const WORD type = o.type();
    if (proc(l.base, off, o.id(), type, args->lpData)) return 1;
    if (mode <= 1 && descends(type)) {
      if (mode == 1) {
        later.push_back(off);
      } else if (sendTo(st, o, CDBMSG_VISIT, reinterpret_cast<OBJARG>(proc), reinterpret_cast<OBJARG>(args))) {
        return 1;
      }
    }
  }
  for (WORD off : later)
    if (sendTo(st, l.obj(off), CDBMSG_VISIT, reinterpret_cast<OBJARG>(proc), reinterpret_cast<OBJARG>(args)))
      return 1;
  return 0;
}

// Counting and finding record fields and objects by type, in visiting order.
struct TypeCount {
  WORD type;
  DWORD n;
  DWORD wanted;  // for the n-th search
  OBJID found;
  bool search;
};
DWORD countProc(void*, WORD, OBJID id, WORD type, void* data) {
  auto* c = static_cast<TypeCount*>(data);
  if (type != c->type) return 0;
  if (c->search && c->n == c->wanted) {
    c->found = id;
    return 1;
  }
  ++c->n;
  return 0;
}

DWORD countByType(CDBSTATUS* st, List& l, WORD type) {
  TypeCount c{type, 0, 0, 0, false};
  LAYERVISITARGS args{0, &c};
  visit(st, l, countProc, &args);
  return c.n;
}

// The refresh of the clients after a reorder.
void refreshOrderViews(List& l, WORD off) {
  const LayerListServices& s = svc();
  if (!s.clientsShowing) return;
  BYTE* layer = l.layer();
  WORD clients[kMaxClients];
  const WORD n = s.clientsShowing(layer, clients, kMaxClients);
  const WORD current = s.currentClient ? s.currentClient() : 0;
  for (WORD i = 0; i < n && i < kMaxClients; ++i) {
    const WORD c = clients[i];
    if (s.layerChanged) s.layerChanged(c, 1);
    if (s.damageObject) s.damageObject(c, l.obj(off).ptr());
    const WORD* sel = s.selection ? s.selection(c) : nullptr;
    if (!sel || sel[0] <= 1) continue;
    bool holds = false;
    for (WORD k = 1; k <= sel[0]; ++k) holds = holds || sel[k] == off;
    if (!holds) continue;
    CDBSTATUS st = 0;
    if (s.selRemove) s.selRemove(&st, c, off);
    if (s.selAdd) s.selAdd(&st, c, off);
    if (c != current) {
      if (s.undoClear) s.undoClear(c);
      if (s.selNotify) s.selNotify(c);
    }
  }
}

// The position of the object whose id number is `id`, or -1.
int findById(const List& l, OBJID id) {
  for (WORD i = 0; i < l.count(); ++i)
    if (l.obj(l.at(i)).id() == id && l.obj(l.at(i)).valid()) return i;
  return -1;
}

// The object by mode 0 (position) or 2 (name); 0 when none.
WORD findBy(const List& l, WORD mode, OBJARG key) {
  const WORD n = l.count();
  if (mode == 0) {
    if (!n) return 0;
    const DWORD pos = static_cast<DWORD>(key);
    return l.at(static_cast<WORD>(pos >= n ? n - 1 : pos));
  }
  if (mode == 1) {
    int i = findById(l, static_cast<OBJID>(key));
    return i < 0 ? 0 : l.at(static_cast<WORD>(i));
  }
  if (mode == 2) {
    const char* want = reinterpret_cast<const char*>(key);
    if (!want) return 0;
    for (WORD i = 0; i < n; ++i) {
      const char* name = l.obj(l.at(i)).name();
      if (name && lstrcmpi(name, want) == 0) return l.at(i);
    }
  }
  return 0;
}

DWORD insertObject(CDBSTATUS* st, List& l, WORD position, WORD off) {
  BYTE* layer = l.layer();
  Obj o = l.obj(off);
  if (!layer || !o.valid()) {
    *st = 116;
    return 0;
  }
  const WORD n = l.count();
  if (position > n) position = n;
  const OBJID id = o.id();
  CDBADDMEMBER(st, off, id, layer, 1);
  if (*st) return 0;
  void* target = svc().newObjectTarget ? svc().newObjectTarget() : nullptr;
  if (target) {
    OBJMSGNEAR(st, target, CDBMSG_TOGROUP, off, static_cast<OBJARG>(id));
    if (*st) CDBREMOVEMEMBER(id, layer, nullptr);
  } else {
    if (n >= l.room() && !l.resize(st, static_cast<WORD>(l.room() + LAYERLIST_STEP))) {
      CDBREMOVEMEMBER(id, layer, nullptr);
      return 0;
    }
    for (WORD k = n; k > position; --k) l.setAt(k, l.at(static_cast<WORD>(k - 1)));
    l.setAt(position, off);
    l.setCount(static_cast<WORD>(n + 1));
    OBJTOUCH(l.rec);
  }
  if (svc().redrawViews) svc().redrawViews(layer);
  return 0;
}

DWORD removeObject(CDBSTATUS* st, List& l, WORD off) {
  BYTE* layer = l.layer();
  Obj o = l.obj(off);
  if (!layer || !o.valid()) {
    *st = 7;
    return 0;
  }
  const WORD owner = o.owner();
  if (owner && l.obj(owner).type() == OBJTYPE_GROUP) sendTo(st, l.obj(owner), CDBMSG_LEAVEGROUP, off, 0);
  *st = 0;
  int i = l.find(off);
  if (i >= 0) l.removeAt(static_cast<WORD>(i));
  CDBREMOVEMEMBER(o.id(), layer, nullptr);
  if (svc().refreshLayerViews) svc().refreshLayerViews(layer);
  if (svc().damageRemoved) svc().damageRemoved(layer, o.ptr());
  if (svc().redrawViews) svc().redrawViews(layer);
  OBJTOUCH(l.rec);
  return 0;
}

void teardown(List& l) {
  CDBSTATUS st = 0;
  // Each object is freed through its class; the order is read again each time.
  while (l.count()) {
    const WORD n = l.count();
    const WORD off = l.at(static_cast<WORD>(n - 1));
    l.setCount(static_cast<WORD>(n - 1));
    if (l.obj(off).valid()) OBJFREENEAR(&st, l.rec, off);
  }
  if (l.handle()) OBJFREENEAR(&st, l.rec, l.handle());
  l.setHandle(0);
  l.setCapacity(0);
}

HGLOBAL snapshot(CDBSTATUS* st, List& l) {
  const WORD n = l.count();
  HGLOBAL h = GLOBALALLOCRETRY(GMEM_MOVEABLE, LAYERSNAPSHOT_HEAD + 2u * n);
  auto* p = h ? static_cast<BYTE*>(GlobalLock(h)) : nullptr;
  if (!p) {
    if (h) GlobalFree(h);
    *st = 13;
    return 0;
  }
  ql::store16(p, l.room() ? l.capacity() : 0);
  ql::store16(p + 2, n);
  for (WORD i = 0; i < n; ++i) ql::store16(p + 4 + 2 * i, l.at(i));
  GlobalUnlock(h);
  return h;
}

DWORD listTyped(CDBSTATUS* st, List& l, WORD wanted, WORD capacity, LAYERTYPEDENTRY* out) {
  if (!capacity || !out) return 0;
  WORD taken = 0;
  for (WORD i = 0; i < l.count() && taken < capacity; ++i) {
    Obj o = l.obj(l.at(i));
    if (!o.valid()) continue;
    const WORD type = o.type();
    if (type == wanted || (wanted == 32 && type == OBJTYPE_FIELD) || type == OBJTYPE_RECORDFIELD) {
      out[taken].wType = type;
      out[taken].id = o.id();
      ++taken;
    }
    if (type == OBJTYPE_GROUP && taken < capacity) {
      const WORD room = static_cast<WORD>(capacity - taken);
      taken = static_cast<WORD>(taken + sendTo(st, o, CDBMSG_LISTTYPED, MAKELONG(wanted, room),
                                               reinterpret_cast<OBJARG>(out + taken)));
      *st = 0;
      if (taken > capacity) taken = capacity;
    }
  }
  return taken;
}

DWORD listProc(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  List l(object);
  if (!l.base) {
    *st = 6;
    return 0;
  }
  switch (number) {
    case OBJMSG_FREE:
      teardown(l);
      return 0;
    case CDBMSG_INSERTOBJECT:
      return insertObject(st, l, static_cast<WORD>(a), static_cast<WORD>(b));
    case CDBMSG_REMOVEOBJECT:
      return removeObject(st, l, static_cast<WORD>(a));
    case CDBMSG_COUNTBYTYPE:
      return countByType(st, l, static_cast<WORD>(a));
    case CDBMSG_OBJECTCOUNT:
      return l.count();
    case CDBMSG_FINDOBJECT:
      return findBy(l, static_cast<WORD>(a), b);
    case CDBMSG_ORDERTEST: {
      for (WORD i = 0; i < l.count(); ++i) {
        if (l.at(i) == static_cast<WORD>(a)) return 1;
        if (l.at(i) == static_cast<WORD>(b)) return 0;
      }
      *st = 54;
      return 0;
    }
    case CDBMSG_REORDER: {
      const DWORD packed = static_cast<DWORD>(a);
      CDBREORDEROBJECT(st, object, HIWORD(packed), LOWORD(packed), static_cast<WORD>(b));
      return 0;
    }
    case CDBMSG_POSITIONOF: {
      int i = l.find(static_cast<WORD>(a));
      if (i < 0) *st = 7;
      return i < 0 ? 0 : static_cast<DWORD>(i);
    }
    case CDBMSG_MOVETO: {
      int i = l.find(static_cast<WORD>(a));
      if (i < 0) {
        *st = 7;
        return 0;
      }
      const DWORD want = static_cast<DWORD>(b);
      const WORD t = static_cast<WORD>(want >= l.count() ? l.count() - 1 : want);
      if (t != i) {
        l.move(static_cast<WORD>(i), t);
        if (svc().refreshLayerViews) svc().refreshLayerViews(l.layer());
      }
      return 0;
    }
    case CDBMSG_NEXTID: {
      const DWORD id = l.nextId();
      if (id == 0xFFFFFFFF) {
        *st = 87;
        return 0;
      }
      l.setNextId(id + 1);
      OBJTOUCH(l.rec);
      return id;
    }
    case CDBMSG_SETNEXTID:
      l.setNextId(static_cast<DWORD>(a));
      OBJTOUCH(l.rec);
      return 0;
    case CDBMSG_IDOF: {
      const WORD mode = static_cast<WORD>(a);
      if (mode != 0 && mode != 2) {
        *st = 54;
        return 0;
      }
      const WORD off = findBy(l, mode, b);
      if (!off) *st = 66;
      return off ? l.obj(off).id() : 0;
    }
    case CDBMSG_SNAPSHOT:
      return snapshot(st, l);
    case CDBMSG_RESTOREORDER:
      CDBRESTOREORDER(st, object, static_cast<HGLOBAL>(a), static_cast<WORD>(b));
      return 0;
    case CDBMSG_RECORDFIELDCOUNT:
      return countByType(st, l, OBJTYPE_RECORDFIELD);
    case CDBMSG_RECORDFIELDAT: {
      TypeCount c{OBJTYPE_RECORDFIELD, 0, static_cast<DWORD>(a), 0, true};
      LAYERVISITARGS args{0, &c};
      if (!visit(st, l, countProc, &args)) {
        *st = 56;
        return 0;
      }
      return c.found;
    }
    case CDBMSG_VISIT:
      return visit(st, l, reinterpret_cast<LAYERVISITPROC>(a), reinterpret_cast<const LAYERVISITARGS*>(b));
    case CDBMSG_LISTTYPED: {
      const DWORD packed = static_cast<DWORD>(a);
      return listTyped(st, l, LOWORD(packed), HIWORD(packed), reinterpret_cast<LAYERTYPEDENTRY*>(b));
    }
    case CDBMSG_REORDERBYID: {
      int i = findById(l, static_cast<OBJID>(b));
      if (i < 0) {
        *st = 66;
        return 0;
      }
      const WORD off = l.at(static_cast<WORD>(i));
      if (svc().undoAddEntry) {
        const WORD client = svc().currentClient ? svc().currentClient() : 0;
        svc().undoAddEntry(st, client, off, 10, CDBPROP_LAYER, static_cast<DWORD>(i));
        *st = 0;
      }
      CDBREORDEROBJECT(st, object, off, 0, static_cast<WORD>(a));
      if (svc().syncScreens) svc().syncScreens();
      return 0;
    }
    case CDBMSG_BROADCAST: {
      std::vector<WORD> order;
      for (WORD i = 0; i < l.count(); ++i) order.push_back(l.at(i));
      for (WORD off : order) {
        DWORD r = sendTo(st, l.obj(off), CDBMSG_BROADCAST, a, b);
        if (r || *st) return r;
      }
      return 0;
    }
    default:
      return 0;
  }
}

DWORD listGetter(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  if (number != CDBPROP_OBJECTS) {
    *st = 127;
    return 0;
  }
  List l(object);
  const WORD n = l.base ? l.count() : 0;
  if (static_cast<DWORD>(b) < n) {
    *st = 18;
    return 0;
  }
  auto* out = reinterpret_cast<BYTE*>(a);
  for (WORD i = 0; i < n && out; ++i) {
    Obj o = l.obj(l.at(i));
    ql::store16(out + 6 * i, o.type());
    ql::store32(out + 6 * i + 2, o.id());
  }
  return n;
}

DWORD listSetter(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  if (number != CDBPROP_VISIBLE) {
    *st = 127;
    return 0;
  }
  List l(object);
  if (!l.base) return 0;
  std::vector<WORD> order;
  for (WORD i = 0; i < l.count(); ++i) order.push_back(l.at(i));
  for (WORD off : order) {
    setSendMode(OBJMODE_SET);
    sendTo(st, l.obj(off), CDBPROP_VISIBLE, a, b);
    if (*st) break;
  }
  setSendMode(OBJMODE_SET);
  return 0;
}

const bool g_registered = [] {
  OBJCLASS cls{};
  cls.procs[OBJMODE_MESSAGE] = listProc;
  cls.procs[OBJMODE_GET] = listGetter;
  cls.procs[OBJMODE_SET] = listSetter;
  cls.recordSize = LAYEROBJLIST_SIZE;
  setClass(OBJTYPE_LAYERLIST, cls);
  return true;
}();

}  // namespace

BYTE* layerListOf(const void* layer) {
  BYTE* base = segmentBase(layer);
  if (!base) return nullptr;
  const WORD h = ql::load16(static_cast<const BYTE*>(layer) + LAYER_LISTHANDLE);
  if (objectBytes(base, h) < LAYEROBJLIST_SIZE || ql::load16(base + h - 2) != OBJTYPE_LAYERLIST) return nullptr;
  return base + h;
}

LayerListServices setLayerListServices(const LayerListServices& services) {
  LayerListServices old = g_services;
  g_services = services;
  return old;
}
const LayerListServices& layerListServices() { return g_services; }

}  // namespace ql::store

using namespace ql::store;

extern "C" {

void CDBREORDEROBJECT(CDBSTATUS* st, void* list, WORD a, WORD b, WORD kind) {
  *st = 0;
  List l(list);
  if (!l.base) return;
  const int found = l.find(a);
  if (found < 0) return;
  const WORD i = static_cast<WORD>(found), n = l.count();
  const int pb = b ? l.find(b) : -1;
  int t = i;
  switch (kind) {
    case CDBORDER_FRONT:
      t = pb > i ? pb - 1 : n - 1;
      break;
    case CDBORDER_BACK:
      t = pb >= 0 && pb < i ? pb + 1 : 0;
      break;
    case CDBORDER_FORWARD:
      if (i + 1 >= n || (b && l.at(static_cast<WORD>(i + 1)) == b)) return;
      t = i + 1;
      break;
    case CDBORDER_BACKWARD:
      if (i == 0 || (b && l.at(static_cast<WORD>(i - 1)) == b)) return;
      t = i - 1;
      break;
    default:
      return;
  }
  if (t == i) return;
  l.move(i, static_cast<WORD>(t));
  refreshOrderViews(l, a);
}

void CDBRESTOREORDER(CDBSTATUS* st, void* list, HGLOBAL snap, WORD clientState) {
  *st = 0;
  List l(list);
  auto* p = snap ? static_cast<const BYTE*>(GlobalLock(snap)) : nullptr;
  if (!l.base || !p) {
    *st = p ? 6 : 13;
    return;
  }
  const WORD cap = ql::load16(p), n = ql::load16(p + 2);
  if (n > cap || GlobalSize(snap) < LAYERSNAPSHOT_HEAD + 2u * n) {
    GlobalUnlock(snap);
    *st = 116;
    return;
  }
  std::vector<WORD> fresh;
  for (WORD i = 0; i < n; ++i) fresh.push_back(ql::load16(p + 4 + 2 * i));
  GlobalUnlock(snap);
  std::vector<WORD> old;
  for (WORD i = 0; i < l.count(); ++i) old.push_back(l.at(i));
  WORD handle = 0;
  if (cap) {
    auto* e = static_cast<BYTE*>(OBJNEWNEAR(st, list, MAKELONG(static_cast<WORD>(cap * 2 + 2), 0)));
    if (!e) {
      *st = 13;
      return;
    }
    handle = static_cast<WORD>(e - l.base);
    for (WORD i = 0; i < n; ++i) ql::store16(e + 2 * i, fresh[i]);
  }
  const LayerListServices& s = svc();
  auto contains = [](const std::vector<WORD>& v, WORD off) {
    for (WORD x : v)
      if (x == off) return true;
    return false;
  };
  for (WORD off : fresh)
    if (!contains(old, off) && s.damageNewObject && l.obj(off).valid()) s.damageNewObject(clientState, l.obj(off).ptr());
  for (WORD off : old)
    if (!contains(fresh, off) && s.invalidateObject && l.obj(off).valid()) s.invalidateObject(clientState, l.obj(off).ptr());
  const WORD was = l.handle();
  l.setHandle(handle);
  l.setCapacity(cap);
  l.setCount(n);
  if (was) {
    CDBSTATUS ignore = 0;
    OBJFREENEAR(&ignore, list, was);
  }
  OBJTOUCH(list);
  if (s.rebuildPalette) s.rebuildPalette(clientState, l.layer());
  if (s.layerChanged) s.layerChanged(clientState, 1);
}

void CDBOBJECTPALETTECHECK(void* segment, void* object) {
  BYTE* base = segmentBase(segment);
  if (!base || !object) return;
  const Obj o{base, static_cast<WORD>(static_cast<BYTE*>(object) - base)};
  const DWORD bytes = o.bytes();
  const BYTE* r = o.ptr();
  bool rebuild = false;
  switch (o.type()) {
    case OBJTYPE_BUTTON:
      rebuild = bytes >= 42 && ql::load16(r + 40) != 0;
      break;
    case OBJTYPE_FIELD:
      rebuild = svc().fieldHasPictures && svc().fieldHasPictures(object);
      break;
    case 21:
    case 25:
      rebuild = bytes >= 59 && (ql::load16(r + 57) == 1 || (r[34] & 4));
      break;
    case 39:
      rebuild = bytes >= 47 && ql::load16(r + 45) != 0 && !(r[34] & 0x10);
      break;
    default:
      break;
  }
  if (rebuild && svc().rebuildPalette) {
    CDBSTATUS st = 0;
    WORD p = OBJPRINCIPALOO(&st, object);
    svc().rebuildPalette(svc().currentClient ? svc().currentClient() : 0, p ? base + p : nullptr);
  }
}

DWORD CDBVISITSENDMESSAGE(void* segment, WORD offset, OBJID id, WORD type, void* data) {
  auto* m = static_cast<CDBVISITMSG*>(data);
  BYTE* base = segmentBase(segment);
  if (!m || !m->lpStatus || !base || !objectBytes(base, offset)) return 0;
  if (m->lpfnFilter && !m->lpfnFilter(segment, offset, id, type)) return 0;
  OBJCALLMSGNEAR(m->lpStatus, base + offset, m->wMessage, m->a, m->b);
  return *m->lpStatus ? 1 : 0;
}

}  // extern "C"
