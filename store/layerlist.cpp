// The layer object list of pages and backgrounds.
#include "store/layerlist.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "memory/alloc_retry.h"
#include "platform/kernel.h"
#include "store/arena.h"
#include "store/msgids.h"
#include "store/objstore_internal.h"
#include "store/propids.h"
#include "store/status.h"

namespace ql::store {

namespace {

// All members start null, so each use below tests its pointer before calling. setLayerListServices
// replaces the whole table in one step.
LayerListServices g_services{};
// Size of the stack arrays handed to clientsShowing, and the limit passed along with them.
constexpr WORD kMaxClients = 256;

const LayerListServices& svc() { return g_services; }

// An object of the layer's segment, checked against its block.
// The objects in use of a segment, by offset, from one walk of its arena:
// lookups of many offsets in one message then cost a search each.
struct SegIndex {
  // Sorted by offset without a sort, because the walk meets the blocks in rising order. The binary
  // search in bytes() depends on that.
  std::vector<std::pair<WORD, WORD>> objs;  // object offset, its bytes
  DWORD mark;                               // the arena's size, object count and first free block
  // List::obj compares this value with a fresh one to decide whether the index still describes the
  // arena. It reads only header words, so the test costs far less than a new walk.
  static DWORD markOf(const BYTE* base) {
    return DWORD(arena::size(base)) ^ (DWORD(ql::load16(base + 14)) << 16) ^ (DWORD(ql::load16(base + 10)) << 1);
  }
  // A block at blk has a two-byte header, then room bytes whose first word is the object's type;
  // the object itself starts at blk + 4. A block at 100 with room 20 gives an object at 104 of 18
  // bytes, and the next block is at 122. A block that would run past the arena's end stops the
  // walk, so a damaged size is not followed.
  explicit SegIndex(const BYTE* base) : mark(markOf(base)) {
    const WORD end = arena::end(base);
    for (WORD blk = arena::kFirstBlock; blk < end;) {
      const WORD room = arena::room(base, blk);
      if (arena::inUse(base, blk) && room >= 2) objs.emplace_back(static_cast<WORD>(blk + 4), static_cast<WORD>(room - 2));
      const DWORD next = DWORD(blk) + room + 2;
      if (next <= blk || next > end) break;
      blk = static_cast<WORD>(next);
    }
  }
  // Answers 0 for an offset that is not the exact start of an object in use, which is how callers
  // learn that an entry is damaged. The search key pairs the offset with size 0, so it sorts at or
  // before the entry wanted.
  DWORD bytes(WORD off) const {
    auto it = std::lower_bound(objs.begin(), objs.end(), std::make_pair(off, WORD(0)));
    return it != objs.end() && it->first == off ? it->second : 0;
  }
};

// A view of one object by segment base and offset; it owns nothing. The size is taken once, at
// construction, so a view must be made again after anything that may free or resize the object.
// The accessors answer 0 when the object is too small to hold the field: the id is the first four
// bytes, the owner's offset the word at 4, the name's handle the word at 6, and the type the word
// just before the object.
struct Obj {
  BYTE* base;
  WORD off;
  DWORD size;
  Obj(BYTE* b, WORD o) : base(b), off(o), size(objectBytes(b, o)) {}
  Obj(BYTE* b, WORD o, DWORD n) : base(b), off(o), size(n) {}
  DWORD bytes() const { return size; }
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
    // The terminating zero must lie inside the name's own object, or a string compare by the
    // caller would read on into whatever follows it.
    if (!n || !std::memchr(base + h, 0, n)) return nullptr;
    return reinterpret_cast<const char*>(base + h);
  }
};

// Works on the list record in place. The record holds the order array's capacity at 0, the entry
// count at 2, the next object id at 4 and the array's near handle at 12. Sizes and the segment
// index are cached in mutable members, so const lookups can fill them.
struct List {
  BYTE* rec;
  BYTE* base;

  explicit List(void* p) : rec(static_cast<BYTE*>(p)), base(segmentBase(p)) {}
  WORD capacity() const { return ql::load16(rec); }
  WORD handle() const { return ql::load16(rec + 12); }
  // The handle when it names a sound array, else 0: a damaged handle is
  // never resized or freed, since it may name another object.
  WORD array() const { return bytes() ? handle() : 0; }
  // The array's bytes, found once per handle: a walk of the arena. Anything
  // that may resize the array (or a call out that may) forgets it.
  DWORD bytes() const {
    if (handle() != known_) {
      known_ = handle();
      bytes_ = arrayBytes(base, known_, static_cast<WORD>(rec - base));
    }
    return bytes_;
  }
  // Call this after any call out that may allocate, free or resize in the segment. The size cache
  // is keyed by the handle alone, so it would not notice an array resized in place.
  void refresh() const {
    known_ = 0xFFFF;
    index_.reset();
  }
  mutable WORD known_ = 0xFFFF;
  mutable DWORD bytes_ = 0;
  // Takes the smaller of the recorded capacity and what the array can really hold. With a capacity
  // of 20 but an array of 24 bytes the answer is 12, so a damaged capacity cannot lead an index
  // past the array.
  WORD room() const {
    DWORD n = bytes() / 2;
    return static_cast<WORD>(n < capacity() ? n : capacity());
  }
  // The stored count is cut to room(), which keeps every loop up to count() inside the array. With
  // no valid array it is 0.
  WORD count() const {
    WORD n = ql::load16(rec + 2), r = room();
    return n < r ? n : r;
  }
  // Does no range check of its own: the index must be below count(), or below room() when a new
  // order is being written.
  WORD at(WORD i) const { return ql::load16(base + handle() + 2 * i); }
  void setAt(WORD i, WORD off) { ql::store16(base + handle() + 2 * i, off); }
  void setCount(WORD n) { ql::store16(rec + 2, n); }
  void setCapacity(WORD n) { ql::store16(rec, n); }
  void setHandle(WORD h) { ql::store16(rec + 12, h); }
  DWORD nextId() const { return ql::load32(rec + 4); }
  void setNextId(DWORD v) { ql::store32(rec + 4, v); }
  // Builds the index on the first lookup and again when the arena's mark has changed, so a loop
  // over the whole list normally pays for one walk.
  Obj obj(WORD off) const {
    if (!index_ || index_->mark != SegIndex::markOf(base)) index_ = std::make_shared<SegIndex>(base);
    return Obj(base, off, index_->bytes(off));
  }
  mutable std::shared_ptr<SegIndex> index_;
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
  // With no valid array, array() passes 0 and a new one is asked for. The request covers the type
  // word as well: 20 entries need 42 bytes. On failure the record keeps its old handle and
  // capacity. The count is left alone, so the caller must set it when it changes.
  bool resize(CDBSTATUS* st, WORD cap) {
    const WORD h = newOrResizeNear(st, rec, base, array(), DWORD(cap) * 2 + 2);  // with the type word
    if (!h) return false;
    setHandle(h);
    setCapacity(cap);
    refresh();
    return true;
  }
  // Moves the entry at i to t, the entries between moving one place towards i.
  void move(WORD i, WORD t) {
    // The moved entry is held aside while the others close the gap. In A B C D, moving position 0
    // to 2 gives B C A D, and moving 3 to 1 gives A D B C.
    const WORD off = at(i);
    if (i < t)
      for (WORD k = i; k < t; ++k) setAt(k, at(static_cast<WORD>(k + 1)));
    else
      for (WORD k = i; k > t; --k) setAt(k, at(static_cast<WORD>(k - 1)));
    setAt(t, off);
    OBJTOUCH(rec);
  }
  // The index must be that of an existing entry; with an empty list the count would wrap. Only the
  // order changes here, and neither the object nor the member table is touched.
  void removeAt(WORD i) {
    const WORD n = count();
    for (WORD k = i; k + 1 < n; ++k) setAt(k, at(static_cast<WORD>(k + 1)));
    setCount(static_cast<WORD>(n - 1));
    OBJTOUCH(rec);
  }
};

// The next object id, then the counter rises (87 when it is exhausted).
DWORD listProcNextId(CDBSTATUS* st, List& l) {
  const DWORD id = l.nextId();
  // The highest value is kept back as the mark of an exhausted counter and is never handed out. A
  // 0 answer comes with a status, and that status is what callers test.
  if (id == 0xFFFFFFFF) {
    *st = CDBSTATUS_CONTAINER_FULL;
    return 0;
  }
  l.setNextId(id + 1);
  OBJTOUCH(l.rec);
  return id;
}

// An offset that names no object in use is passed over with answer 0 and the status as it was, so
// one damaged entry does not stop a loop over the rest.
DWORD sendTo(CDBSTATUS* st, const Obj& o, WORD msg, OBJARG a, OBJARG b) {
  if (!o.valid()) return 0;
  return OBJMSGNEAR(st, o.ptr(), msg, a, b);
}

// The visit of message 0x306A.
DWORD visit(CDBSTATUS* st, List& l, LAYERVISITPROC proc, const LAYERVISITARGS* args) {
  if (!proc || !args) return 0;
  // The low two bits choose the descent: 0 enters a container right after its own visit, 1 leaves
  // all containers until the whole list has been visited, 2 and 3 do not descend. Bit 2 reverses
  // the order. A low byte from 16 to 31 also keeps fields closed. So 0x15 runs backwards and
  // enters groups only, after the list, themselves in reversed order.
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
    // Looked up at the moment of the visit, since an earlier call of the procedure may have freed
    // this object after the order was copied.
    Obj o = l.obj(off);
    if (!o.valid()) continue;
    const WORD type = o.type();
    // A non-zero answer from the procedure ends the whole visit, and visit passes on 1. A nested
    // container that answers non-zero ends it in the same way.
    if (proc(l.base, off, o.id(), type, args->lpData)) return 1;
    if (mode <= 1 && descends(type)) {
      if (mode == 1) {
        later.push_back(off);
      } else if (sendTo(st, o, GOMSG_VISIT, reinterpret_cast<OBJARG>(proc), reinterpret_cast<OBJARG>(args))) {
        return 1;
      }
    }
  }
  for (WORD off : later)
    if (sendTo(st, l.obj(off), GOMSG_VISIT, reinterpret_cast<OBJARG>(proc), reinterpret_cast<OBJARG>(args))) return 1;
  return 0;
}

// Counting and finding record fields and objects by type, in visiting order.
struct TypeCount {
  WORD type;
  DWORD n;
  DWORD wanted;  // for the n-th search
  OBJID found;
  // False counts all matches; true stops at the match whose zero-based number is wanted.
  bool search;
};
DWORD countProc(void*, WORD, OBJID id, WORD type, void* data) {
  auto* c = static_cast<TypeCount*>(data);
  // In a search, n is the number of matches already passed. With wanted = 2 the first two matches
  // raise n to 2, and the third is stored in found and stops the visit. The answer 1 is what tells
  // the caller that found is valid.
  if (type != c->type) return 0;
  if (c->search && c->n == c->wanted) {
    c->found = id;
    return 1;
  }
  ++c->n;
  return 0;
}

DWORD countByType(CDBSTATUS* st, List& l, WORD type) {
  // Flags 0 visit forwards and enter groups and fields. The same procedure and argument block
  // travel with the visit message to each container, so nested objects can add to the same
  // counter.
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
    // The call just made may have changed the segment, so the object is looked up afresh before
    // its address is passed on.
    l.refresh();
    if (s.damageObject) s.damageObject(c, l.obj(off).ptr());
    const WORD* sel = s.selection ? s.selection(c) : nullptr;
    // A selection block holds its count in word 0 and the offsets after it. With one object or
    // none, the selection has no inner order that a reorder could upset.
    if (!sel || sel[0] <= 1) continue;
    bool holds = false;
    for (WORD k = 1; k <= sel[0]; ++k) holds = holds || sel[k] == off;
    if (!holds) continue;
    CDBSTATUS st = 0;
    // Removing and adding the object again lets the selection enter it anew after the reorder.
    // Clients other than the current one also lose their undo record and are told of the change.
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
    // A position past the end gives the last entry: with five entries, 9 answers the one at 4. An
    // empty list gives 0.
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
      // The comparison ignores case, and the first match in list order wins when names repeat.
      if (name && lstrcmpi(name, want) == 0) return l.at(i);
    }
  }
  return 0;
}

DWORD insertObject(CDBSTATUS* st, List& l, WORD position, WORD off) {
  // The object enters the member table first, then either the group named by newObjectTarget or
  // the layer's order. If the later step fails, the member table entry is taken back, so the table
  // does not name an object that the order lacks. A position beyond the count means the end.
  BYTE* layer = l.layer();
  Obj o = l.obj(off);
  if (!layer || !o.valid()) {
    *st = CDBSTATUS_DAMAGED;
    return 0;
  }
  const WORD n = l.count();
  if (position > n) position = n;
  const OBJID id = o.id();
  CDBADDMEMBER(st, off, id, layer, 1);
  if (*st) return 0;
  // Adding the member may have allocated in the segment, so sizes found before it no longer count.
  l.refresh();
  void* target = svc().newObjectTarget ? svc().newObjectTarget() : nullptr;
  if (target) {
    OBJMSGNEAR(st, target, GOMSG_TOGROUP, off, static_cast<OBJARG>(id));
    if (*st) CDBREMOVEMEMBER(id, layer, nullptr);
  } else {
    if (n >= l.room() && !l.resize(st, static_cast<WORD>(l.room() + LAYERLIST_STEP))) {
      CDBREMOVEMEMBER(id, layer, nullptr);
      return 0;
    }
    // Runs from the end down so that no entry is overwritten before it is copied: inserting X at 1
    // in A B C gives A X B C.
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
    *st = CDBSTATUS_NOT_IN_CONTAINER;
    return 0;
  }
  // The owner word names the layer for a direct object and the group for a grouped one, so the
  // owner's type tells the two apart. A grouped object is taken out of its group before the list
  // is searched.
  const WORD owner = o.owner();
  if (owner && l.obj(owner).type() == OBJTYPE_GROUP) sendTo(st, l.obj(owner), GOMSG_LEAVEGROUP, off, 0);
  *st = 0;
  l.refresh();
  // Not finding the object here is no error, since a grouped object need not stand in the layer's
  // own order. It still has to leave the member table. The record must exist throughout, as its id
  // and address are used below.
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
    // Takes the last entry and lowers the count before freeing it, so a class procedure that looks
    // at the list no longer finds the object. The count falls on each pass, which ends the loop
    // even when an entry is damaged and gets skipped.
    const WORD n = l.count();
    const WORD off = l.at(static_cast<WORD>(n - 1));
    l.setCount(static_cast<WORD>(n - 1));
    // A damaged order may name the list, its layer or another store record.
    const WORD type = l.obj(off).type();
    if (type > OBJTYPE_MEMBERTABLE && off != static_cast<WORD>(l.rec - l.base)) OBJFREENEAR(&st, l.rec, off);
    l.refresh();  // the object's class may have changed the list
  }
  // The objects are gone by now and the count is 0. A handle that names no valid array makes
  // array() answer 0, so nothing else in the segment is freed by mistake.
  if (l.array()) OBJFREENEAR(&st, l.rec, l.array());
  l.setHandle(0);
  l.setCapacity(0);
}

// The block holds the capacity, the count and then the offsets, one word each, and CDBRESTOREORDER
// reads it back in that layout. The caller receives the handle and has to see that it is freed.
// Offsets are stored rather than copies of objects, so the snapshot has meaning only while those
// objects keep their places.
HGLOBAL snapshot(CDBSTATUS* st, List& l) {
  const WORD n = l.count();
  HGLOBAL h = GLOBALALLOCRETRY(GMEM_MOVEABLE, LAYERSNAPSHOT_HEAD + 2u * n);
  auto* p = h ? static_cast<BYTE*>(GlobalLock(h)) : nullptr;
  if (!p) {
    if (h) GlobalFree(h);
    *st = CDBSTATUS_NO_MEMORY;
    return 0;
  }
  // The count is already cut to room(), so storing room() guarantees that the count does not
  // exceed the capacity, which a restore insists on.
  ql::store16(p, l.room());  // the capacity the order array really has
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
    // Record fields are listed whatever type was asked for, and a request for type 32 takes in
    // fields too.
    if (type == wanted || (wanted == 32 && type == OBJTYPE_FIELD) || type == OBJTYPE_RECORDFIELD) {
      out[taken].wType = type;
      out[taken].id = o.id();
      ++taken;
    }
    if (type == OBJTYPE_GROUP && taken < capacity) {
      // A group gets only the space that is left: with capacity 10 and 4 entries taken it may
      // write 6, starting at the fifth slot. The packed word has the type in the low half and the
      // space in the high half, as the message handler unpacks it.
      const WORD room = static_cast<WORD>(capacity - taken);
      taken = static_cast<WORD>(
          taken + sendTo(st, o, GOMSG_LISTTYPED, MAKELONG(wanted, room), reinterpret_cast<OBJARG>(out + taken)));
      l.refresh();
      *st = 0;
      // The group's answer is not relied on; a larger number would push the next write past the
      // caller's array.
      if (taken > capacity) taken = capacity;
    }
  }
  return taken;
}

// ---- Groups ------------------------------------------------------------

struct Rect {
  SHORT l = 0, t = 0, r = 0, b = 0;
};

Rect boundsOf(const Obj& o) {
  Rect x;
  // An object too small to hold bounds gives an all-zero rectangle. setMembers relies on this when
  // it writes placeholder entries.
  if (o.bytes() < GRAPHIC_BOUNDS + 8) return x;
  const BYTE* p = o.ptr() + GRAPHIC_BOUNDS;
  x.l = static_cast<SHORT>(ql::load16(p));
  x.t = static_cast<SHORT>(ql::load16(p + 2));
  x.r = static_cast<SHORT>(ql::load16(p + 4));
  x.b = static_cast<SHORT>(ql::load16(p + 6));
  return x;
}

void putRect(BYTE* p, const Rect& x) {
  ql::store16(p, static_cast<WORD>(x.l));
  ql::store16(p + 2, static_cast<WORD>(x.t));
  ql::store16(p + 4, static_cast<WORD>(x.r));
  ql::store16(p + 6, static_cast<WORD>(x.b));
}

// The size test comes with the type test so that callers can read the group's own fields without
// checking again.
bool isGroup(const Obj& o) { return o.type() == OBJTYPE_GROUP && o.bytes() >= GROUP_SIZE; }

// The members of a group, as far as its member array holds them.
std::vector<WORD> membersOf(const Obj& g) {
  std::vector<WORD> out;
  if (!isGroup(g)) return out;
  const WORD h = ql::load16(g.ptr() + GROUP_MEMBERS);
  const DWORD room = arrayBytes(g.base, h, g.off) / GROUPENTRY_SIZE;
  const WORD n = ql::load16(g.ptr() + GROUP_COUNT);
  // The loop ends at the smaller of the stored count and what the array holds, so a damaged count
  // reads nothing beyond it.
  for (WORD i = 0; i < n && i < room; ++i) out.push_back(ql::load16(g.base + h + GROUPENTRY_SIZE * i));
  return out;
}

// Writes a group's member array anew: entries of (offset, bounds).
bool setMembers(CDBSTATUS* st, const Obj& g, const std::vector<WORD>& members) {
  // Tested before the size is narrowed to a word, where a large member list would wrap round to a
  // small request.
  if (members.size() * GROUPENTRY_SIZE + 2 > kMaxRequest) {
    *st = CDBSTATUS_LAYER_FULL;
    return false;
  }
  const WORD bytes = static_cast<WORD>(members.size() * GROUPENTRY_SIZE + 2);
  WORD h = ql::load16(g.ptr() + GROUP_MEMBERS);
  if (arrayBytes(g.base, h, g.off)) {
    h = OBJREALLOCNEAR(st, g.ptr(), MAKELONG(bytes, h));
  } else {
    auto* p = static_cast<BYTE*>(OBJNEWNEAR(st, g.ptr(), MAKELONG(bytes, 0)));
    h = p ? static_cast<WORD>(p - g.base) : 0;
  }
  if (!h) return false;
  // Each entry takes the member's bounds as they are now. The members' owner words are not changed
  // here; the callers that move objects between containers do that themselves.
  for (size_t i = 0; i < members.size(); ++i) {
    BYTE* e = g.base + h + GROUPENTRY_SIZE * i;
    ql::store16(e, members[i]);
    putRect(e + 2, boundsOf(Obj{g.base, members[i]}));
  }
  ql::store16(g.ptr() + GROUP_MEMBERS, h);
  ql::store16(g.ptr() + GROUP_COUNT, static_cast<WORD>(members.size()));
  OBJTOUCH(g.ptr());
  return true;
}

// Levels of groups nested inside a group (0: no group among its members).
int nesting(const Obj& g, int depth) {
  // The depth argument starts at 0 and bounds the recursion, so a group that contains itself
  // through damage still comes to an end. A group whose only inner group holds plain objects
  // answers 1.
  if (depth > GROUP_MAXDEPTH + 1) return GROUP_MAXDEPTH + 1;  // a damaged chain: too deep
  int most = 0;
  for (WORD m : membersOf(g)) {
    Obj o{g.base, m};
    if (isGroup(o)) most = std::max(most, 1 + nesting(o, depth + 1));
  }
  return most;
}

// The number of groups that enclose an object.
int enclosing(const Obj& o) {
  int n = 0;
  // Follows the owner words outwards and stops at the layer, which is not a group. The limit on n
  // ends the climb if damaged owners form a ring.
  for (Obj p{o.base, o.owner()}; isGroup(p) && n <= GROUP_MAXDEPTH; p = Obj{o.base, p.owner()}) ++n;
  return n;
}

// The order of a container: a layer's list or a group's members.
std::vector<WORD> orderOf(const List& l, const Obj* group) {
  if (group) return membersOf(*group);
  std::vector<WORD> out;
  for (WORD i = 0; i < l.count(); ++i) out.push_back(l.at(i));
  return out;
}

// Writes a layer's order anew with capacity = count (the array may shrink).
bool setOrder(CDBSTATUS* st, List& l, const std::vector<WORD>& order) {
  const WORD n = static_cast<WORD>(order.size());
  // Growth comes before the first write, so a failure leaves the old order whole.
  if (n > l.room() && !l.resize(st, n)) return false;
  for (WORD i = 0; i < n; ++i) l.setAt(i, order[i]);
  l.setCount(n);
  if (n < l.room()) {
    // Shrinking comes last, and its status is dropped because the larger array remains usable. An
    // empty order keeps one slot.
    CDBSTATUS ignore = 0;
    l.resize(&ignore, n ? n : 1);
    l.setCount(n);
  }
  OBJTOUCH(l.rec);
  return true;
}

bool contains(const std::vector<WORD>& v, WORD x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// Runs in two halves. The first checks the selection, makes the group record, reserves its member
// array and files the undo entry, and any failure there gives back what was made. The second moves
// the members, writes the container's new order and refreshes the clients. The selection needs at
// least two objects, all from the same container.
void groupObjects(CDBSTATUS* st, List& l, const WORD* sel, WORD client) {
  const LayerListServices& s = svc();
  BYTE* layer = l.layer();
  if (!sel || sel[0] < 2 || !layer) {
    *st = CDBSTATUS_BAD_VALUE;
    return;
  }
  const std::vector<WORD> chosen(sel + 1, sel + 1 + sel[0]);
  const Obj first = l.obj(chosen[0]);
  const Obj parent = l.obj(first.owner());
  const bool inGroup = isGroup(parent);
  std::vector<WORD> order = orderOf(l, inGroup ? &parent : nullptr);
  // Choosing all the members of a group would leave the parent holding nothing but the new group,
  // so it is refused. On the layer itself, choosing everything is allowed.
  if (inGroup && chosen.size() >= order.size()) {
    *st = CDBSTATUS_NOT_SAME_CONTAINER;
    return;
  }
  for (size_t i = 0; i < chosen.size(); ++i)
    if (!contains(order, chosen[i]) || !l.obj(chosen[i]).valid() ||
        std::find(chosen.begin(), chosen.begin() + static_cast<long>(i), chosen[i]) != chosen.begin() + static_cast<long>(i)) {
      *st = CDBSTATUS_NOT_SAME_CONTAINER;  // not all in the one container, or one twice
      return;
    }
  // The grouping test: nesting stays within 16 levels.
  const int depth = 1 + enclosing(first);
  for (WORD o : chosen)
    if (isGroup(l.obj(o)) && nesting(l.obj(o), 0) > GROUP_MAXDEPTH - depth) {
      *st = CDBSTATUS_GROUPS_TOO_DEEP;
      return;
    }
  // Kept so that a failed grouping uses up no id: every later way out with an error puts the
  // counter back.
  const DWORD savedId = l.nextId();
  const DWORD id = listProcNextId(st, l);
  if (*st) return;
  auto* g = static_cast<BYTE*>(OBJNEWNEAR(st, l.rec, MAKELONG(GROUP_SIZE + 2, OBJTYPE_GROUP)));
  if (!g) {
    l.setNextId(savedId);
    return;
  }
  const Obj group{l.base, static_cast<WORD>(g - l.base)};
  ql::store32(g, id);
  g[GRAPHIC_FLAGS] = 1;  // visible
  // Shared by the failures that need the member table entry, the group record and the id counter
  // taken back. The member array is not freed here, so a caller that has one frees it first.
  auto undo = [&] {
    CDBREMOVEMEMBER(id, layer, nullptr);
    CDBSTATUS ignore = 0;
    OBJFREENEAR(&ignore, l.rec, group.off);
    l.setNextId(savedId);
  };
  // Reserves the array at its final size with zero offsets while failure can still be undone. The
  // later call with the real members then asks for the same number of bytes.
  if (!setMembers(st, group, std::vector<WORD>(chosen.size(), 0))) {
    undo();
    return;
  }
  CDBADDMEMBERTO(st, group.off, id, layer, nullptr, 1);
  if (*st) {
    const CDBSTATUS keep = *st;
    CDBSTATUS ignore = 0;
    OBJFREENEAR(&ignore, l.rec, ql::load16(g + GROUP_MEMBERS));
    ql::store16(g + GROUP_MEMBERS, 0);
    OBJFREENEAR(&ignore, l.rec, group.off);
    l.setNextId(savedId);
    *st = keep;
    return;
  }
  // The entry is filed before any owner word or order changes, so what it captures is the state
  // before grouping. A client of 0 skips undo and the selection work further down.
  if (client && s.undoAddEntry) {
    const DWORD snap = s.snapSelection ? s.snapSelection(st, l.rec, sel) : 0;
    const DWORD answer = *st ? 0 : s.sendToSelectionGroup ? s.sendToSelectionGroup(st, layer, sel) : 0;
    if (*st || !s.undoAddEntry(st, client, group.off, 5, snap, answer) || *st) {
      const CDBSTATUS keep = *st ? *st : CDBSTATUS_NO_MEMORY;
      CDBSTATUS ignore = 0;
      OBJFREENEAR(&ignore, l.rec, ql::load16(g + GROUP_MEMBERS));
      ql::store16(g + GROUP_MEMBERS, 0);
      undo();
      *st = keep;
      return;
    }
  }
  l.refresh();
  // From here nothing fails: the members move into the group.
  bool allDirect = true;
  Rect u = boundsOf(l.obj(chosen[0]));
  for (WORD o : chosen) {
    BYTE* p = l.obj(o).ptr();
    ql::store16(p + 4, group.off);
    // The group gets flag 0x20 only when all of its members carry it; one without it is enough to
    // leave it clear.
    allDirect = allDirect && (p[GRAPHIC_FLAGS] & 0x20);
    const Rect r = boundsOf(l.obj(o));
    u.l = std::min(u.l, r.l);
    u.t = std::min(u.t, r.t);
    u.r = std::max(u.r, r.r);
    u.b = std::max(u.b, r.b);
    OBJTOUCH(p);
  }
  CDBSTATUS ignore = 0;
  setMembers(&ignore, group, chosen);
  if (allDirect) g[GRAPHIC_FLAGS] |= 0x20;
  g[GROUP_FLAGS2] |= 1;
  // A rectangle without width or height is widened by one device unit, or by 15 when no service
  // supplies one: left and right both at 300 become 300 and 315.
  const SHORT unit = static_cast<SHORT>(s.deviceUnit ? s.deviceUnit() : 15);
  if (u.r == u.l) u.r = static_cast<SHORT>(u.r + unit);
  if (u.b == u.t) u.b = static_cast<SHORT>(u.b + unit);
  putRect(g + GRAPHIC_BOUNDS, u);
  putRect(g + GROUP_RECT2, u);
  // The group stands where the topmost selected object stood.
  std::vector<WORD> fresh;
  // The last chosen object in the order is the topmost, and the group takes its place while the
  // other chosen ones drop out. From A B C D with B and D chosen, the new order is A C G.
  WORD top = 0;
  for (WORD o : order)
    if (contains(chosen, o)) top = o;
  for (WORD o : order) {
    if (o == top) fresh.push_back(group.off);
    else if (!contains(chosen, o)) fresh.push_back(o);
  }
  // The container's list is rewritten, and the group's owner word is set to match: the parent
  // group, or the layer. The new order is shorter than the old one in both cases, since at least
  // two objects give way to one.
  if (inGroup) {
    setMembers(&ignore, parent, fresh);
    ql::store16(g + 4, parent.off);
  } else {
    setOrder(&ignore, l, fresh);
    ql::store16(g + 4, static_cast<WORD>(layer - l.base));
  }
  if (client) {
    WORD clients[kMaxClients];
    const WORD n = s.clientsShowing ? s.clientsShowing(layer, clients, kMaxClients) : 0;
    for (WORD i = 0; i < n; ++i) {
      // The other clients may still have the single objects selected, so theirs are refreshed and
      // their undo records cleared. The calling client is left out because its selection is
      // replaced below.
      if (clients[i] == client) continue;
      if (s.refreshSelections) s.refreshSelections(clients[i], layer, group.off, chosen.data(), sel[0], true);
      if (s.undoClear) s.undoClear(clients[i]);
    }
  }
  const WORD viewer = client ? client : s.currentClient ? s.currentClient() : 0;
  if (s.damageObject) s.damageObject(viewer, g);
  if (client) {
    if (s.selClear) s.selClear(client);
    if (s.selAdd) s.selAdd(&ignore, client, group.off);
  }
  OBJTOUCH(l.rec);
}

// The selection must hold exactly one object, and it must be a group. Its members take its place
// in the container and get its owner, after which the group leaves the member table and the
// members become the client's selection.
void ungroupObject(CDBSTATUS* st, List& l, const WORD* sel, WORD client) {
  const LayerListServices& s = svc();
  BYTE* layer = l.layer();
  if (!sel || sel[0] != 1 || !layer) {
    *st = CDBSTATUS_BAD_VALUE;
    return;
  }
  const Obj group = l.obj(sel[1]);
  if (!isGroup(group)) {
    *st = CDBSTATUS_NONE_SELECTED;
    return;
  }
  const std::vector<WORD> members = membersOf(group);
  const Obj parent = l.obj(group.owner());
  const bool inGroup = isGroup(parent);
  std::vector<WORD> order = orderOf(l, inGroup ? &parent : nullptr);
  if (!contains(order, group.off)) {
    *st = CDBSTATUS_NOT_IN_CONTAINER;
    return;
  }
  // Room first: the container grows by the members less the group.
  if (!inGroup && order.size() + members.size() > l.room() &&
      !l.resize(st, static_cast<WORD>(order.size() + members.size()))) {
    return;
  }
  if (client && s.undoAddEntry) {
    CDBSTATUS snapSt = 0;
    HGLOBAL snap = snapshot(&snapSt, l);
    // The snapshot is taken while the group still stands in the order. If the entry cannot be
    // filed, the block is freed here and nothing has been moved; once filed, this function no
    // longer frees it.
    if (snapSt || !s.undoAddEntry(st, client, group.off, 6, static_cast<DWORD>(snap), 0) || *st) {
      if (snap) GlobalFree(snap);
      if (!*st) *st = snapSt ? snapSt : CDBSTATUS_NO_MEMORY;
      return;
    }
  }
  l.refresh();
  std::vector<WORD> fresh;
  for (WORD o : order) {
    if (o != group.off) {
      fresh.push_back(o);
      continue;
    }
    // The members go in where the group stood, in their own order: A G D, with B and C in the
    // group, becomes A B C D. An entry too small to hold an owner word keeps its place but is not
    // written to.
    for (WORD m : members) {
      fresh.push_back(m);
      Obj mo = l.obj(m);
      if (mo.bytes() >= 6) {
        ql::store16(mo.ptr() + 4, group.owner());
        OBJTOUCH(mo.ptr());
      }
    }
  }
  CDBSTATUS ignore = 0;
  if (inGroup) setMembers(&ignore, parent, fresh);
  else setOrder(&ignore, l, fresh);
  if (s.layerChanged) s.layerChanged(client ? client : s.currentClient ? s.currentClient() : 0, 1);
  if (client) {
    WORD clients[kMaxClients];
    const WORD n = s.clientsShowing ? s.clientsShowing(layer, clients, kMaxClients) : 0;
    for (WORD i = 0; i < n; ++i) {
      if (clients[i] == client) continue;
      if (s.refreshSelections)
        s.refreshSelections(clients[i], layer, group.off, members.data(), static_cast<WORD>(members.size()), false);
      if (s.undoClear) s.undoClear(clients[i]);
    }
  }
  CDBREMOVEMEMBER(group.id(), layer, nullptr);
  if (client) {
    if (s.selClear) s.selClear(client);
    if (s.selAdd)
      for (WORD m : members) s.selAdd(&ignore, client, m);
  }
  OBJTOUCH(l.rec);
}

// The list class's message procedure. The meaning of a and b changes with each message, and near
// offsets arrive in their low words. Unknown numbers answer 0 without a status.
DWORD listProc(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  List l(object);
  if (!l.base) {
    *st = CDBSTATUS_BAD_HANDLE;
    return 0;
  }
  switch (number) {
    case GOMSG_DESTROY:
      teardown(l);
      return 0;
    case GOMSG_ADDENTRY:
      return insertObject(st, l, static_cast<WORD>(a), static_cast<WORD>(b));
    case GOMSG_REMOVEENTRY:
      return removeObject(st, l, static_cast<WORD>(a));
    case GOMSG_COUNTBYTYPE:
      return countByType(st, l, static_cast<WORD>(a));
    case GOMSG_OBJECTCOUNT:
      return l.count();
    case GOMSG_FINDOBJECT:
      return findBy(l, static_cast<WORD>(a), b);
    case GOMSG_ORDERTEST: {
      // Answers 1 when the first object stands before the second and 0 when it stands after.
      // Whichever is met first decides, so the other one need not be in the list.
      for (WORD i = 0; i < l.count(); ++i) {
        if (l.at(i) == static_cast<WORD>(a)) return 1;
        if (l.at(i) == static_cast<WORD>(b)) return 0;
      }
      *st = CDBSTATUS_BAD_VALUE;
      return 0;
    }
    case GOMSG_REORDER: {
      // The high word names the object to move, the low word the neighbour that limits the move (0
      // for none), and b the kind of move.
      const DWORD packed = static_cast<DWORD>(a);
      CDBREORDEROBJECT(st, object, HIWORD(packed), LOWORD(packed), static_cast<WORD>(b));
      return 0;
    }
    case GOMSG_GETLAYER: {
      int i = l.find(static_cast<WORD>(a));
      // Position 0 is a valid answer too, so callers must look at the status to tell a missing
      // object from the first one.
      if (i < 0) *st = CDBSTATUS_NOT_IN_CONTAINER;
      return i < 0 ? 0 : static_cast<DWORD>(i);
    }
    case GOMSG_SETLAYER: {
      int i = l.find(static_cast<WORD>(a));
      if (i < 0) {
        *st = CDBSTATUS_NOT_IN_CONTAINER;
        return 0;
      }
      const DWORD want = static_cast<DWORD>(b);
      // A position past the end becomes the last. The object was found just above, so the list is
      // not empty and count less one cannot wrap.
      const WORD t = static_cast<WORD>(want >= l.count() ? l.count() - 1 : want);
      if (t != i) {
        l.move(static_cast<WORD>(i), t);
        if (svc().refreshLayerViews) svc().refreshLayerViews(l.layer());
      }
      return 0;
    }
    case GOMSG_NEWID:
      return listProcNextId(st, l);
    case GOMSG_GROUP:
      groupObjects(st, l, reinterpret_cast<const WORD*>(a), static_cast<WORD>(b));
      return 0;
    case GOMSG_UNGROUP:
      ungroupObject(st, l, reinterpret_cast<const WORD*>(a), static_cast<WORD>(b));
      return 0;
    case GOMSG_SETNEXTID:
      l.setNextId(static_cast<DWORD>(a));
      OBJTOUCH(l.rec);
      return 0;
    case GOMSG_IDOF: {
      const WORD mode = static_cast<WORD>(a);
      if (mode != 0 && mode != 2) {
        *st = CDBSTATUS_BAD_VALUE;
        return 0;
      }
      const WORD off = findBy(l, mode, b);
      if (!off) *st = CDBSTATUS_GONE;
      return off ? l.obj(off).id() : 0;
    }
    case GOMSG_SNAPSHOT:
      return snapshot(st, l);
    case GOMSG_RESTOREORDER:
      CDBRESTOREORDER(st, object, static_cast<HGLOBAL>(a), static_cast<WORD>(b));
      return 0;
    case GOMSG_RECORDFIELDCOUNT:
      return countByType(st, l, OBJTYPE_RECORDFIELD);
    case GOMSG_RECORDFIELDAT: {
      // The number in a is zero-based and counts record fields in visiting order, those reached
      // through containers included.
      TypeCount c{OBJTYPE_RECORDFIELD, 0, static_cast<DWORD>(a), 0, true};
      LAYERVISITARGS args{0, &c};
      if (!visit(st, l, countProc, &args)) {
        *st = CDBSTATUS_OUT_OF_RANGE;
        return 0;
      }
      return c.found;
    }
    case GOMSG_VISIT:
      return visit(st, l, reinterpret_cast<LAYERVISITPROC>(a), reinterpret_cast<const LAYERVISITARGS*>(b));
    case GOMSG_LISTTYPED: {
      const DWORD packed = static_cast<DWORD>(a);
      return listTyped(st, l, LOWORD(packed), HIWORD(packed), reinterpret_cast<LAYERTYPEDENTRY*>(b));
    }
    case GOMSG_REORDERBYID: {
      int i = findById(l, static_cast<OBJID>(b));
      if (i < 0) {
        *st = CDBSTATUS_GONE;
        return 0;
      }
      const WORD off = l.at(static_cast<WORD>(i));
      if (svc().undoAddEntry) {
        const WORD client = svc().currentClient ? svc().currentClient() : 0;
        // The entry records the old position, so it has to be filed before the reorder. The status
        // is cleared afterwards: a failed undo entry does not hold the move back.
        svc().undoAddEntry(st, client, off, 10, GOPROP_LAYER, static_cast<DWORD>(i));
        *st = 0;
      }
      CDBREORDEROBJECT(st, object, off, 0, static_cast<WORD>(a));
      if (svc().syncScreens) svc().syncScreens();
      return 0;
    }
    case GOMSG_BROADCAST: {
      std::vector<WORD> order;
      for (WORD i = 0; i < l.count(); ++i) order.push_back(l.at(i));
      // Works from a copied order because a receiver may change the list. The first non-zero
      // answer or status ends the broadcast and is passed back.
      for (WORD off : order) {
        DWORD r = sendTo(st, l.obj(off), GOMSG_BROADCAST, a, b);
        if (r || *st) return r;
      }
      return 0;
    }
    default:
      return 0;
  }
}

DWORD listGetter(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  if (number != GOPROP_OBJECTS) {
    *st = CDBSTATUS_NOT_APPLICABLE;
    return 0;
  }
  List l(object);
  const WORD n = l.base ? l.count() : 0;
  // Here b is the number of entries the buffer can take, and it is checked even when the buffer is
  // null. A null buffer with a large enough b just gets the count.
  if (static_cast<DWORD>(b) < n) {
    *st = CDBSTATUS_BUFFER_TOO_SMALL;
    return 0;
  }
  auto* out = reinterpret_cast<BYTE*>(a);
  for (WORD i = 0; i < n && out; ++i) {
    Obj o = l.obj(l.at(i));
    // Each entry is six bytes, the type word and then the id, with no padding: entry 2 starts at
    // byte 12 and its id at byte 14.
    ql::store16(out + 6 * i, o.type());
    ql::store32(out + 6 * i + 2, o.id());
  }
  return n;
}

DWORD listSetter(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  if (number != GOPROP_VISIBLE) {
    *st = CDBSTATUS_NOT_APPLICABLE;
    return 0;
  }
  List l(object);
  if (!l.base) return 0;
  std::vector<WORD> order;
  for (WORD i = 0; i < l.count(); ++i) order.push_back(l.at(i));
  setSendMode(OBJMODE_SET);
  // The value goes to each object in turn, and the first status ends the loop. Objects already
  // reached keep the new value.
  for (WORD off : order) {
    sendTo(st, l.obj(off), GOPROP_VISIBLE, a, b);
    if (*st) break;
  }
  return 0;
}

// Registers the class procedures while static objects are initialised; the variable exists only to
// make that happen. Its order against the initialisers of other source files is not fixed by the
// language.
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

// Answers null unless the layer's handle names an object that is both large enough and of the list
// type, so callers may read the record's fields straight away.
BYTE* layerListOf(const void* layer) {
  BYTE* base = segmentBase(layer);
  if (!base) return nullptr;
  const WORD h = ql::load16(static_cast<const BYTE*>(layer) + LAYER_LISTHANDLE);
  if (objectBytes(base, h) < LAYEROBJLIST_SIZE || ql::load16(base + h - 2) != OBJTYPE_LAYERLIST) return nullptr;
  return base + h;
}

// Hands back the previous table so that a caller can put it in again later.
LayerListServices setLayerListServices(const LayerListServices& services) {
  LayerListServices old = g_services;
  g_services = services;
  return old;
}
const LayerListServices& layerListServices() { return g_services; }

}  // namespace ql::store

using namespace ql::store;

extern "C" {

// Moves object a within the list, with b as an optional neighbour it must not pass. In A B C D,
// bringing A to the front below C gives B A C D; without b it gives B C D A. Single steps do
// nothing at the end of the list or when the next place holds b. An object that is not in the list
// is ignored with status 0.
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

// Puts back an order saved by snapshot. The block is only read and unlocked, so it stays the
// caller's to free.
void CDBRESTOREORDER(CDBSTATUS* st, void* list, HGLOBAL snap, WORD clientState) {
  *st = 0;
  List l(list);
  auto* p = snap ? static_cast<const BYTE*>(GlobalLock(snap)) : nullptr;
  if (!l.base || !p) {
    *st = p ? CDBSTATUS_BAD_HANDLE : CDBSTATUS_NO_MEMORY;
    return;
  }
  const WORD cap = ql::load16(p), n = ql::load16(p + 2);
  // Checks the block before its offsets are read: the count must fit the capacity, the block must
  // really hold that many words, and the capacity must be a size the arena can be asked for.
  if (n > cap || GlobalSize(snap) < LAYERSNAPSHOT_HEAD + 2u * n || DWORD(cap) * 2 + 2 > kMaxRequest) {
    GlobalUnlock(snap);
    *st = CDBSTATUS_DAMAGED;
    return;
  }
  std::vector<WORD> fresh;
  for (WORD i = 0; i < n; ++i) fresh.push_back(ql::load16(p + 4 + 2 * i));
  GlobalUnlock(snap);
  std::vector<WORD> old;
  for (WORD i = 0; i < l.count(); ++i) old.push_back(l.at(i));
  WORD handle = 0;
  if (cap) {
    // The new array is made before the old one is let go, so running out of memory leaves the
    // present order untouched. A capacity of 0 needs no array, and the handle stays 0.
    auto* e = static_cast<BYTE*>(OBJNEWNEAR(st, list, MAKELONG(static_cast<WORD>(DWORD(cap) * 2 + 2), 0)));
    if (!e) {
      *st = CDBSTATUS_NO_MEMORY;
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
  // Objects that only the new order holds are drawn, and those that only the old order holds are
  // invalidated. This happens before the record is switched, and the caches are dropped after each
  // call out.
  for (WORD off : fresh)
    if (!contains(old, off) && s.damageNewObject && l.obj(off).valid()) {
      s.damageNewObject(clientState, l.obj(off).ptr());
      l.refresh();
    }
  for (WORD off : old)
    if (!contains(fresh, off) && s.invalidateObject && l.obj(off).valid()) {
      s.invalidateObject(clientState, l.obj(off).ptr());
      l.refresh();
    }
  // Read before the handle is replaced, and freed only once the record names the new array, so the
  // record never points at freed memory.
  const WORD was = l.array();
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
  // Each case compares the object's size with the end of the field it reads: a button needs 42
  // bytes for the word at 40. An invalid object has type 0 and falls through to the default.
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
    // The palette belongs to the page or background that is the segment's principal object; null
    // is passed when the segment names none.
    WORD p = OBJPRINCIPALOO(&st, object);
    svc().rebuildPalette(svc().currentClient ? svc().currentClient() : 0, p ? base + p : nullptr);
  }
}

// Has the form of a visit procedure, so it can be given to the visit message with a CDBVISITMSG as
// its data. Objects that the filter refuses are skipped and the visit goes on. A status set by the
// message answers 1, which stops the visit at that object.
DWORD CDBVISITSENDMESSAGE(void* segment, WORD offset, OBJID id, WORD type, void* data) {
  auto* m = static_cast<CDBVISITMSG*>(data);
  BYTE* base = segmentBase(segment);
  if (!m || !m->lpStatus || !base || !objectBytes(base, offset)) return 0;
  if (m->lpfnFilter && !m->lpfnFilter(segment, offset, id, type)) return 0;
  OBJCALLMSGNEAR(m->lpStatus, base + offset, m->wMessage, m->a, m->b);
  return *m->lpStatus ? 1 : 0;
}

void CDBGROUPOBJECTS(CDBSTATUS* st, void* list, const WORD* selection, WORD client) {
  *st = 0;
  List l(list);
  if (l.base) groupObjects(st, l, selection, client);
}

void CDBUNGROUPOBJECT(CDBSTATUS* st, void* list, const WORD* selection, WORD client) {
  *st = 0;
  List l(list);
  if (l.base) ungroupObject(st, l, selection, client);
}

}  // extern "C"
