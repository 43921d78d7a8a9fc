// Member tables of containers.
#include "store/members.h"

#include <cstring>
#include <map>

#include "memory/alloc_retry.h"
#include "platform/kernel.h"
#include "store/arena.h"
#include "store/msgids.h"
#include "store/objstore_internal.h"
#include "store/layer.h"
#include "store/status.h"
#include "store/hcache.h"
#include "store/objref.h"

namespace ql::store {

namespace {

// The layer record of a loaded page or background, 0 when none.
WORD layerOfContainer(void* container) {
  // The type word sits in the two bytes before an object's data, so `container` must point at the
  // start of a near object's data, not into its middle.
  const WORD type = ql::load16(static_cast<const BYTE*>(container) - 2);
  if (type != OBJTYPE_PAGE && type != OBJTYPE_BACKGROUND) return 0;
  CDBSTATUS st = 0;
  const OBJID id = OBJOPTOOH(&st, container);
  const HOBJFILE file = OBJGETFILE(&st, container);
  return id && file ? CDBFINDLOADEDLAYER(type == OBJTYPE_PAGE, id, file) : 0;
}

// Default for revalidateRefs. The member's type is read from the segment, so the member must
// already stand at `offset`; a container without a loaded layer is left alone.
void revalidateThroughLayer(CDBSTATUS*, void* container, WORD offset, OBJID id) {
  if (WORD layer = layerOfContainer(container)) CDBREVALIDATEREF(layer, objectTypeAt(container, offset), id, offset);
}

void staleThroughLayer(void* container, OBJID id, WORD type) {
  if (WORD layer = layerOfContainer(container)) CDBSTALEREFSOFOBJECT(layer, type, id);
}

// The four null slots and the two defaults follow the member order of MemberServices; code that
// calls a null slot tests it first.
MemberServices g_services{nullptr, nullptr, revalidateThroughLayer, staleThroughLayer, nullptr, nullptr};

// Built on first use, so a setContainerLayout call made during static initialisation already finds
// the two known classes in place.
std::map<WORD, ContainerLayout>& layouts() {
  static std::map<WORD, ContainerLayout> m = [] {
    std::map<WORD, ContainerLayout> d;
    d[OBJTYPE_BACKGROUND] = ContainerLayout{46, 85, 51};
    d[OBJTYPE_PAGE] = ContainerLayout{46, ContainerLayout::kNone, ContainerLayout::kNone};
    return d;
  }();
  return m;
}

}  // namespace

DWORD objectBytes(const BYTE* base, WORD offset) {
  if (!base || offset < arena::kFirstBlock + 4) return 0;
  // Walked from the first block: an offset inside another object may look
  // like a block of its own.
  const WORD blk = arena::blockOfObject(base, offset);
  if (!blk) return 0;
  // For example, a block with room for 32 bytes answers 30, which is 5 entries of 6 bytes.
  return static_cast<DWORD>(arena::room(base, blk)) - 2;  // the type word is not the object's
}

DWORD objectBytesFast(const BYTE* base, WORD offset) {
  if (!base || offset < arena::kFirstBlock + 4) return 0;
  const WORD end = arena::end(base);
  if (offset >= end) return 0;
  // The link word lies 4 bytes before the data: its low bit marks a block in use, the other bits
  // give the offset of the next block, 0 for the last one. With offset 100 and link 131 the next
  // block is at 130, so the object has 30 bytes.
  const WORD link = ql::load16(base + offset - 4);
  if (!(link & 1)) return 0;
  const WORD next = (link & 0xFFFE) <= 1 ? end : static_cast<WORD>(link & 0xFFFE);
  // A link that points backwards would make the subtraction below wrap, and one past the end would
  // let reads leave the arena.
  if (next <= offset || next > end) return 0;
  return static_cast<DWORD>(next - offset);
}

DWORD arrayBytes(const BYTE* base, WORD handle, WORD owner, bool exact) {
  if (!handle || handle == owner) return 0;
  // With a principal in the arena, the object of the first block is refused as an array.
  if (arena::hasPrincipal(base) && handle == arena::kFirstBlock + 4) return 0;
  const DWORD bytes = exact ? objectBytes(base, handle) : objectBytesFast(base, handle);
  if (!bytes) return 0;
  const WORD type = ql::load16(base + handle - 2);
  // Entry tables are type 0 and pass; types 1 to 7 and groups are records that must not be resized
  // as if they were arrays.
  if ((type >= 1 && type <= OBJTYPE_MEMBERTABLE) || type == OBJTYPE_GROUP) return 0;
  return bytes;
}

namespace {

// A member table at hand: its record and its segment.
struct Table {
  BYTE* rec = nullptr;
  BYTE* base = nullptr;

  // A table that is only read may be checked by its block words alone: what
  // it reads stays inside the arena. One that is changed is checked exactly.
  explicit Table(const void* p, bool exact = true)
      : rec(static_cast<BYTE*>(const_cast<void*>(p))), base(segmentBase(p)), exact_(exact) {}
  // Chosen once for the life of the view; bytes() uses it to pick the arena walk or the block word
  // check.
  bool exact_;
  bool ok() const { return rec && base; }
  WORD capacity() const { return ql::load16(rec); }
  WORD handle() const { return ql::load16(rec + 8); }
  // The handle when it names a sound array, else 0: a damaged handle is
  // never resized or freed, since it may name another object.
  WORD array() const { return bytes() ? handle() : 0; }
  // The array's bytes, found once per handle: a walk of the arena. Anything
  // that may resize the array (or a call out that may) forgets it.
  DWORD bytes() const {
    // A changed handle is noticed here by itself. An array resized in place keeps its handle,
    // which is why refresh() must be called after anything that may resize it.
    if (handle() != known_) {
      known_ = handle();
      bytes_ = arrayBytes(base, known_, static_cast<WORD>(rec - base), exact_);
    }
    return bytes_;
  }
  void refresh() const { known_ = 0xFFFF; }
  mutable WORD known_ = 0xFFFF;
  mutable DWORD bytes_ = 0;
  // Entries the entry table really holds room for.
  WORD room() const {
    // The smaller of the two bounds wins: a capacity word of 10 over an array of 32 bytes gives 32
    // / 6 = 5 entries.
    DWORD n = bytes() / MEMBERENTRY_SIZE;
    return static_cast<WORD>(n < capacity() ? n : capacity());
  }
  // Entries in use, never more than the entry table holds.
  WORD count() const {
    WORD n = ql::load16(rec + 2);
    WORD r = room();
    return n < r ? n : r;
  }
  // No bounds check: the caller keeps `i` within count(), or within room() when writing a new
  // entry. The address one past the last entry serves only as the end of a move.
  BYTE* entry(WORD i) const { return base + handle() + i * MEMBERENTRY_SIZE; }
  OBJID idAt(WORD i) const { return ql::load32(entry(i)); }
  WORD offsetAt(WORD i) const { return ql::load16(entry(i) + 4); }
  void setCount(WORD n) { ql::store16(rec + 2, n); }
  void setCapacity(WORD n) { ql::store16(rec, n); }
  void setHandle(WORD h) { ql::store16(rec + 8, h); }

  // Halving search: the index of `id`, or -1.
  int find(OBJID id) const {
    // Signed bounds let an empty table start with high = -1 and skip the loop. The ids compare as
    // unsigned numbers, the same order in which CDBINSERTMEMBERENTRY places them.
    int low = 0, high = static_cast<int>(count()) - 1;
    while (low <= high) {
      int mid = (low + high) / 2;
      OBJID at = idAt(static_cast<WORD>(mid));
      if (at == id) return mid;
      if (id < at) high = mid - 1;
      else low = mid + 1;
    }
    return -1;
  }

  // Resizes the entry table to `cap` entries (a new one when there is none).
  bool resize(CDBSTATUS* st, WORD cap) {
    // array() gives 0 for a missing or damaged handle, so a new array is made then. A capacity of
    // 5 asks for 5 * 6 + 2 = 32 bytes. On failure the record keeps its old handle and capacity.
    const WORD h = newOrResizeNear(st, rec, base, array(), DWORD(cap) * MEMBERENTRY_SIZE + 2);  // with the type word
    if (!h) return false;
    setHandle(h);
    setCapacity(cap);
    refresh();
    return true;
  }

  // Lowers the capacity by steps of 5 while more than 5 entries are spare.
  void shrink() {
    WORD cap = room() < capacity() ? room() : capacity();
    const WORD n = count();
    // Capacity 15 with 5 in use goes to 10 and stops there, since exactly 5 spare entries are
    // allowed. An emptied table therefore keeps a small array.
    WORD target = cap;
    while (target > n && target - n > MEMBERTABLE_STEP) target = static_cast<WORD>(target - MEMBERTABLE_STEP);
    if (target == capacity()) return;
    CDBSTATUS ignore = 0;
    // When target equals cap the array needs no resizing; just the capacity word was too high and
    // is brought down to the real room. If a resize fails, the larger capacity stays, which is
    // still true of the array.
    if (target == cap || resize(&ignore, target)) setCapacity(target);
  }

  void removeAt(WORD i) {
    const WORD n = count();
    // The ranges overlap, hence memmove. For the last entry the length is 0. `i` must be below
    // count(), or the length would go negative.
    std::memmove(entry(i), entry(static_cast<WORD>(i + 1)), static_cast<size_t>(n - i - 1) * MEMBERENTRY_SIZE);
    setCount(static_cast<WORD>(n - 1));
  }
};

WORD typeOfObject(const void* obj) { return ql::load16(static_cast<const BYTE*>(obj) - 2); }

bool isControlType(WORD t) {
  return t == OBJTYPE_BUTTON || t == OBJTYPE_FIELD || t == OBJTYPE_RECORDFIELD || t == OBJTYPE_HOTWORD ||
         t == OBJTYPE_HOTWORD2 || t == OBJTYPE_COMBOBOX;
}

// The count follows `delta`, but the change counter goes up by 1 for additions and removals alike,
// so a reader sees a change even when the count returns to an earlier value. Fields that the
// layout gives as kNone are skipped.
void adjustRecordFields(BYTE* container, int delta) {
  const ContainerLayout l = containerLayout(typeOfObject(container));
  if (l.recordFieldCount != ContainerLayout::kNone) {
    BYTE* p = container + l.recordFieldCount;
    ql::store16(p, static_cast<WORD>(ql::load16(p) + delta));
  }
  if (l.changeCounter != ContainerLayout::kNone) {
    BYTE* p = container + l.changeCounter;
    ql::store32(p, ql::load32(p) + 1);
  }
  OBJTOUCH(container);
}

// The procedure of type 7.
DWORD memberTableProc(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  // Destruction frees the array, so its handle is checked by the walk; the other messages handled
  // here do not change the table themselves and make do with the block word.
  Table t(object, number == GOMSG_DESTROY);
  if (!t.ok()) return 0;
  switch (number) {
    case GOMSG_DESTROY: {
      // array() must be asked before the capacity is cleared below in the record, and it answers 0
      // for a damaged handle, which is then not freed.
      if (t.array()) {
        CDBSTATUS ignore = 0;
        OBJFREENEAR(&ignore, object, t.array());
        t.setHandle(0);
      }
      t.setCapacity(0);
      t.setCount(0);
      return 0;
    }
    case GOMSG_COUNTBYTYPE: {
      const WORD sel = static_cast<WORD>(a);
      if (sel == 0xFFFF) return t.count();
      DWORD n = 0;
      for (WORD i = 0; i < t.count(); ++i) {
        WORD type = objectTypeAt(object, t.offsetAt(i));
        // A member whose offset names no object reads as type 0, so selector 0 counts it among the
        // non-controls.
        if (sel == 0 ? !isControlType(type) : type == sel) ++n;
      }
      return n;
    }
    case GOMSG_FINDOBJECT:
      return CDBFINDMEMBER(static_cast<OBJID>(a), object);
    case GOMSG_VISIT: {
      auto proc = reinterpret_cast<MEMBERVISITPROC>(a);
      if (!proc) return 0;
      // For example, b = 0x00020001 passes w1 = 1 and w2 = 2.
      const WORD w1 = LOWORD(static_cast<DWORD>(b)), w2 = HIWORD(static_cast<DWORD>(b));
      // The procedure may change the table: its entries are read again each time.
      for (WORD i = 0; i < t.count(); ++i) {
        proc(t.base, t.offsetAt(i), t.idAt(i), w1, w2);
        t.refresh();
      }
      return 0;
    }
    default:
      (void)st;
      return 0;
  }
}

// Its initialiser enters the class during static initialisation; the value itself carries no
// information.
const bool g_registered = [] {
  OBJCLASS cls{};
  cls.procs[OBJMODE_MESSAGE] = memberTableProc;
  cls.recordSize = MEMBERTABLE_SIZE;
  setClass(OBJTYPE_MEMBERTABLE, cls);
  return true;
}();

}  // namespace

// Replaces whatever layout the type had, the built-in ones included.
void setContainerLayout(WORD type, const ContainerLayout& layout) { layouts()[type] = layout; }

ContainerLayout containerLayout(WORD type) {
  auto it = layouts().find(type);
  // An unknown type gets a layout of kNone fields, which memberTableOf turns into null.
  return it == layouts().end() ? ContainerLayout{} : it->second;
}

BYTE* segmentBase(const void* p) {
  LoadedSeg* s = segAt(p);
  // A segment marked freedDuringCall counts as gone although its record is still found, so callers
  // get null instead of its memory.
  return s && !s->freedDuringCall ? s->base : nullptr;
}

DWORD newSegmentGeneration() {
  static DWORD last = 0;
  // Counting starts at 1, which leaves 0 free to mean "no segment" in segmentGeneration.
  return ++last;
}

DWORD segmentGeneration(const void* p) {
  LoadedSeg* s = segAt(p);
  return s && !s->freedDuringCall ? s->generation : 0;
}

WORD objectTypeAt(const void* inSegment, WORD offset) {
  const BYTE* base = segmentBase(inSegment);
  return base && objectBytes(base, offset) ? ql::load16(base + offset - 2) : 0;
}

BYTE* memberTableOf(const void* container, bool exact) {
  BYTE* base = segmentBase(container);
  if (!base) return nullptr;
  const ContainerLayout l = containerLayout(typeOfObject(container));
  if (l.memberTable == ContainerLayout::kNone) return nullptr;
  const WORD h = ql::load16(static_cast<const BYTE*>(container) + l.memberTable);
  const DWORD bytes = exact ? objectBytes(base, h) : objectBytesFast(base, h);
  // The size test comes first: a handle of 0 or one too low gives 0 bytes, so the type word is
  // read just for an offset that passed the check.
  if (bytes < MEMBERTABLE_SIZE || ql::load16(base + h - 2) != OBJTYPE_MEMBERTABLE) return nullptr;
  return base + h;
}

// Answers the previous set, so that a caller can put it back later. The whole set is replaced: to
// change one service, start from a copy of memberServices().
MemberServices setMemberServices(const MemberServices& services) {
  MemberServices old = g_services;
  g_services = services;
  return old;
}
const MemberServices& memberServices() { return g_services; }

}  // namespace ql::store

using namespace ql::store;

extern "C" {

DWORD CDBADDMEMBERTO(CDBSTATUS* st, WORD member, OBJID id, void* container, void* table, WORD flag) {
  *st = 0;
  // With an explicit table `flag` has no effect, and neither the record-field counters nor the
  // reference values are touched. The answer is 0 in both cases, so the outcome is in `st`.
  if (table) CDBINSERTMEMBERENTRY(st, container, member, id, table);
  else CDBADDMEMBER(st, member, id, container, flag);
  return 0;
}

// The member object must already exist at offset `member`, since its type is read from there. An
// answer of 0 also stands for success without `flag`; callers tell failure by `st`.
WORD CDBADDMEMBER(CDBSTATUS* st, WORD member, OBJID id, void* container, WORD flag) {
  *st = 0;
  BYTE* table = memberTableOf(container);
  if (!table) {
    *st = CDBSTATUS_DAMAGED;
    return 0;
  }
  if (!CDBINSERTMEMBERENTRY(st, container, member, id, table)) return 0;
  const WORD type = objectTypeAt(container, member);
  if (type == OBJTYPE_RECORDFIELD) adjustRecordFields(static_cast<BYTE*>(container), +1);
  if (!flag && memberServices().revalidateRefs) memberServices().revalidateRefs(st, container, member, id);
  return flag ? type : 0;
}

BOOL CDBINSERTMEMBERENTRY(CDBSTATUS* st, void* segment, WORD member, OBJID id, void* table) {
  *st = 0;
  Table t(table);
  // Entries hold 16-bit offsets from the segment's start, so a table in another segment could not
  // name this member.
  if (!t.ok() || segmentBase(segment) != t.base) {
    *st = CDBSTATUS_BAD_HANDLE;
    return FALSE;
  }
  WORD n = t.count();
  const WORD room = t.room();
  // Growth starts from the room really there, not from the capacity word: 0 becomes 5, a full 5
  // becomes 10.
  if (n >= room && !t.resize(st, static_cast<WORD>(room + MEMBERTABLE_STEP))) return FALSE;
  WORD at = n;
  // An id above the last one goes straight to the end without a scan. Otherwise the last entry is
  // not below `id`, so the scan stops inside the table. With ids 3, 7, 9 a new 8 gets index 2 and
  // moves one entry up.
  if (n > 0 && id <= t.idAt(static_cast<WORD>(n - 1))) {
    at = 0;
    while (at < n && t.idAt(at) < id) ++at;
    if (t.idAt(at) == id) {
      // The same id at the same offset is accepted and changes no entry; the same id at another
      // offset would mean two members with one id, and is fatal.
      if (t.offsetAt(at) != member) CDBFATALHERE();
      return TRUE;  // already there
    }
    std::memmove(t.entry(static_cast<WORD>(at + 1)), t.entry(at), static_cast<size_t>(n - at) * MEMBERENTRY_SIZE);
  }
  ql::store32(t.entry(at), id);
  ql::store16(t.entry(at) + 4, member);
  t.setCount(static_cast<WORD>(n + 1));
  OBJTOUCH(table);
  // The service runs with the entry already in the table. On refusal the entry at `at` is taken
  // out again, so the service must not shift entries itself. Room gained by growing is kept.
  if (memberServices().registerMember && !memberServices().registerMember(st, segment, member, id)) {
    t.refresh();
    t.removeAt(at);
    if (!*st) *st = CDBSTATUS_NO_MEMORY;
    HCACHEPURGE();
    return FALSE;
  }
  HCACHEPURGE();
  return TRUE;
}

// The answer is the container's type whether or not the id was found, and 0 for a null container,
// so it does not tell if anything was removed.
WORD CDBREMOVEMEMBER(OBJID id, void* container, void* table) {
  if (!container) return 0;
  const WORD ctype = typeOfObject(container);
  if (!table) table = memberTableOf(container);
  if (!table) return ctype;
  Table t(table);
  const int i = t.find(id);
  if (i < 0) return ctype;
  // Offset and type are read before the entry goes, as the steps after the removal still need
  // them.
  const WORD offset = t.offsetAt(static_cast<WORD>(i));
  const WORD mtype = objectTypeAt(container, offset);
  if (memberServices().unregisterMember) memberServices().unregisterMember(container, offset, id);
  HCACHEPURGE();
  // The service may have caused a resize, so the array is measured again. The index `i` is not
  // searched anew: unregisterMember must leave the order of the entries as it is.
  t.refresh();
  t.removeAt(static_cast<WORD>(i));
  t.shrink();
  OBJTOUCH(table);
  if (ctype == OBJTYPE_BACKGROUND || ctype == OBJTYPE_PAGE) {
    // The counters, focus and references are settled after the entry is out, so a service that
    // looks the id up no longer finds it.
    if (mtype == OBJTYPE_RECORDFIELD) adjustRecordFields(static_cast<BYTE*>(container), -1);
    if (memberServices().dropFocus) memberServices().dropFocus(container, id, offset);
    if (memberServices().staleRefs) memberServices().staleRefs(container, id, mtype);
  } else if (ctype == OBJTYPE_DATAOBJECT && memberServices().staleResourceGraphicRefs) {
    memberServices().staleResourceGraphicRefs(container, id);
  }
  return ctype;
}

WORD CDBMEMBERCOUNT(const void* container) {
  const BYTE* table = memberTableOf(container, false);
  return table ? Table(table, false).count() : 0;
}

void CDBSETMEMBERCOUNT(void* container, WORD count) {
  BYTE* table = memberTableOf(container);
  if (!table) return;
  Table t(table);
  const WORD room = t.room();
  // Only the count word is written: raising it takes the entries beyond the old count as they
  // stand, so they must already be filled and sorted. The count is cut to the room, then spare
  // capacity is given back.
  t.setCount(count < room ? count : room);
  t.shrink();
  OBJTOUCH(table);
}

// Since 0 means "not found", it also covers a null table and one outside a live segment; no object
// can start at offset 0.
WORD CDBFINDMEMBER(OBJID id, const void* table) {
  if (!table) return 0;
  Table t(table, false);
  if (!t.ok()) return 0;
  const int i = t.find(id);
  return i < 0 ? 0 : t.offsetAt(static_cast<WORD>(i));
}

// The caller owns the block until it hands it to CDBRESTOREMEMBERTABLE. A container without a
// table yields a valid block with capacity and count 0, not an error.
HGLOBAL CDBSAVEMEMBERTABLE(CDBSTATUS* st, const void* container) {
  *st = 0;
  const BYTE* table = memberTableOf(container, false);
  WORD cap = 0, n = 0;
  if (table) {
    Table t(table, false);
    cap = t.room() ? t.capacity() : 0;
    // The saved capacity never exceeds what the array holds, so a restore asks for no more than
    // was really there.
    if (cap > t.room()) cap = t.room();
    n = t.count();
  }
  // The two header words plus the entries in use: 3 entries take 4 + 18 = 22 bytes. Spare entries
  // are not copied.
  HGLOBAL h = GLOBALALLOCRETRY(GMEM_MOVEABLE, 4u + DWORD(n) * MEMBERENTRY_SIZE);
  auto* p = h ? static_cast<BYTE*>(GlobalLock(h)) : nullptr;
  if (!p) {
    if (h) GlobalFree(h);
    *st = CDBSTATUS_NO_MEMORY;
    return 0;
  }
  ql::store16(p, cap);
  ql::store16(p + 2, n);
  if (n) std::memcpy(p + 4, Table(table, false).entry(0), static_cast<size_t>(n) * MEMBERENTRY_SIZE);
  GlobalUnlock(h);
  return h;
}

// Swaps the entry table as a whole; no member service is called, so registrations, focus and
// reference values are left to the caller.
BOOL CDBRESTOREMEMBERTABLE(CDBSTATUS* st, HGLOBAL saved, void* container) {
  *st = 0;
  auto* p = saved ? static_cast<const BYTE*>(GlobalLock(saved)) : nullptr;
  BOOL done = FALSE;
  BYTE* table = memberTableOf(container);
  if (!p || !table) {
    *st = p ? CDBSTATUS_DAMAGED : CDBSTATUS_NO_MEMORY;
  } else {
    const WORD cap = ql::load16(p), n = ql::load16(p + 2);
    // GlobalSize may exceed the size asked for, so a larger block is accepted. The request is
    // worked out in 32 bits: a capacity of 10923 needs 65540 bytes, which cut to 16 bits would
    // read as 4.
    if (n > cap || GlobalSize(saved) < 4u + DWORD(n) * MEMBERENTRY_SIZE ||
        DWORD(cap) * MEMBERENTRY_SIZE + 2 > kMaxRequest) {
      *st = CDBSTATUS_DAMAGED;
    } else {
      Table t(table);
      WORD fresh = 0;
      if (cap) {
        // The new array is made while the old one is still in place, so a failure here leaves the
        // container's table unchanged. A capacity of 0 makes no array and stores handle 0.
        auto* e = static_cast<BYTE*>(OBJNEWNEAR(st, table, MAKELONG(static_cast<WORD>(cap * MEMBERENTRY_SIZE + 2), 0)));
        if (!e) {
          *st = CDBSTATUS_NO_MEMORY;
        } else {
          fresh = static_cast<WORD>(e - t.base);
          if (n) std::memcpy(e, p + 4, static_cast<size_t>(n) * MEMBERENTRY_SIZE);
        }
      }
      if (!*st) {
        // Must come before setHandle, because array() looks at the handle in the record. The old
        // array is freed once the record no longer names it.
        const WORD old = t.array();
        t.setHandle(fresh);
        t.setCapacity(cap);
        t.setCount(n);
        if (old) {
          CDBSTATUS ignore = 0;
          OBJFREENEAR(&ignore, table, old);
        }
        OBJTOUCH(table);
        HCACHEPURGE();
        done = TRUE;
      }
    }
  }
  // Reached on success and failure alike: the handle is used up, and the caller must not free or
  // restore it again.
  if (p) GlobalUnlock(saved);
  if (saved) GlobalFree(saved);
  return done;
}

}  // extern "C"
