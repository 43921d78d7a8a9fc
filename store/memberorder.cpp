// Member order of containers (store/memberorder.h).
#include "store/memberorder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "memory/alloc_retry.h"
#include "platform/kernel.h"
#include "store/layerlist.h"
#include "store/members.h"
#include "store/status.h"

namespace ql::store {
namespace {

// Keeps the order of members in pages, backgrounds and groups, and the parent words that point
// back from members to their container. The functions that change an order share one path:
// Order::read copies it out of the segment into a vector, the copy is edited, and Order::write
// resizes the stored array and puts the copy back. Parent words are set after that write has
// succeeded, so a failed write does not leave them naming a container that lacks the member. The
// callbacks in this shared table report moves within groups and restored group orders; attaching
// and detaching do not call them.
MemberOrderServices g_services;

using Entry = std::array<BYTE, MEMBERORDER_ENTRY>;

// The first word of an entry is the member's offset for both kinds of container, so searching and
// moving need not know which kind they work on.
WORD entryMember(const Entry& e) { return ql::load16(e.data()); }

enum class Kind { None, Layer, Group };

// The argument is the type word stored two bytes before a record. None covers the types that keep
// no member order.
Kind kindOfType(WORD type) {
  if (type == OBJTYPE_PAGE || type == OBJTYPE_BACKGROUND) return Kind::Layer;
  if (type == OBJTYPE_GROUP) return Kind::Group;
  return Kind::None;
}

// A container and its members, read with every handle checked.
struct Order {
  BYTE* base = nullptr;
  WORD off = 0;       // the container's offset
  Kind kind = Kind::None;
  WORD list = 0;      // layers: the list record
  WORD cap = 0;       // layers: the capacity of the order array
  WORD array = 0;     // handle of the array
  // A private copy: edits here reach the segment only through write, so a caller can give up
  // halfway without undoing anything.
  std::vector<Entry> entries;

  // False (status 116) when the container's list does not fit its objects.
  bool read(CDBSTATUS* st, BYTE* segBase, WORD container) {
    base = segBase;
    off = container;
    entries.clear();
    // A size of zero is refused before the type word in front of the record is read, because the
    // offset may come from a damaged parent word.
    if (!objectBytes(base, off)) return damaged(st);
    kind = kindOfType(ql::load16(base + off - 2));
    BYTE* c = base + off;
    if (kind == Kind::Group) {
      if (objectBytes(base, off) < GROUP_SIZE) return damaged(st);
      const WORD n = ql::load16(c + GROUP_COUNT);
      array = ql::load16(c + GROUP_MEMBERS);
      if (!n) {
        array = 0;  // an empty group owns no array: a stale handle is never freed
        return true;
      }
      // The stored count is held against the real size of the array before copying: 3 members need
      // at least 30 bytes.
      if (array == off || objectBytes(base, array) < DWORD(n) * MEMBERORDER_ENTRY) return damaged(st);
      for (WORD i = 0; i < n; ++i) {
        Entry e;
        std::memcpy(e.data(), base + array + i * MEMBERORDER_ENTRY, MEMBERORDER_ENTRY);
        entries.push_back(e);
      }
      return ownsArray(st);
    }
    if (kind == Kind::Layer) {
      if (objectBytes(base, off) < LAYER_LISTHANDLE + 2) return damaged(st);
      list = ql::load16(c + LAYER_LISTHANDLE);
      // The size must pass first, since the type word is only worth reading once the handle is
      // known to name an object.
      if (list == off || objectBytes(base, list) < LAYEROBJLIST_SIZE ||
          ql::load16(base + list - 2) != OBJTYPE_LAYERLIST)
        return damaged(st);
      const BYTE* l = base + list;
      cap = ql::load16(l);
      const WORD n = ql::load16(l + 2);
      array = ql::load16(l + 12);
      if (n > cap) return damaged(st);
      if (array) {
        // Measured by capacity, not by count, because write fills spare places without resizing:
        // capacity 10 with 7 objects still needs 20 bytes.
        if (array == off || array == list || objectBytes(base, array) < DWORD(cap) * 2) return damaged(st);
      } else if (cap || n) {
        // A missing array is accepted only when capacity and count are both 0, the state of a list
        // that never held an object.
        return damaged(st);
      }
      for (WORD i = 0; i < n; ++i) {
        // Layers store offsets only, so the eight bound bytes stay zero here and write does not
        // store them.
        Entry e{};
        ql::store16(e.data(), ql::load16(base + array + 2 * i));
        entries.push_back(e);
      }
      return ownsArray(st);
    }
    return damaged(st);
  }
  // An array that is also one of the members would move a member's record when resized.
  bool ownsArray(CDBSTATUS* st) const {
    if (array && find(array) >= 0) return damaged(st);
    return true;
  }
  static bool damaged(CDBSTATUS* st) {
    *st = CDBSTATUS_DAMAGED;
    return false;
  }
  int find(WORD member) const {
    for (size_t i = 0; i < entries.size(); ++i)
      if (entryMember(entries[i]) == member) return static_cast<int>(i);
    return -1;
  }
  // Writes the entries back, resizing the array by the container's rule. On
  // failure nothing is changed.
  bool write(CDBSTATUS* st) {
    *st = 0;
    const DWORD n = static_cast<DWORD>(entries.size());
    if (kind == Kind::Group) {
      if (n == 0) {
        // Whatever the free leaves in the status is cleared afterwards, since the emptied group is
        // still recorded as a success.
        if (array) OBJFREENEAR(st, base + off, array);
        *st = 0;
        array = 0;
      } else {
        // Keeps the byte size within the low word of the packed argument: 6552 members take 65522
        // bytes and pass, 6553 would take 65532 and are refused.
        if (n * MEMBERORDER_ENTRY + 2 > 65526) return damaged(st);
        WORD to = 0;
        if (array) {
          // The low word carries the new size and the high word the existing handle; a new array
          // passes 0 there. Three members ask for 32 bytes.
          to = OBJREALLOCNEAR(st, base + off, MAKELONG(n * MEMBERORDER_ENTRY + 2, array));
        } else if (void* p = OBJNEWNEAR(st, base + off, MAKELONG(n * MEMBERORDER_ENTRY + 2, 0))) {
          to = static_cast<WORD>(static_cast<BYTE*>(p) - base);
        }
        if (!to) return false;
        array = to;
        for (DWORD i = 0; i < n; ++i) std::memcpy(base + array + i * MEMBERORDER_ENTRY, entries[i].data(), MEMBERORDER_ENTRY);
      }
      // Count and handle change only once the array has its new size and contents, so a failed
      // allocation leaves the record describing the old array.
      ql::store16(base + off + GROUP_COUNT, static_cast<WORD>(n));
      ql::store16(base + off + GROUP_MEMBERS, array);
      OBJTOUCH(base + off);
      return true;
    }
    // A layer: grow by 5 when full, shrink by 5 while more than 5 are spare.
    DWORD newCap = cap;
    while (n > newCap) newCap += LAYERLIST_STEP;
    while (newCap >= n + LAYERLIST_STEP + 1 && newCap >= LAYERLIST_STEP) newCap -= LAYERLIST_STEP;
    // By now the capacity is settled: 11 objects in a full array of 10 give 15, 9 objects in 15
    // give 10, and 10 objects in 15 keep 15, as only 5 are spare.
    if (newCap * 2 + 2 > 65526) return damaged(st);
    // With an unchanged capacity the array is rewritten in place and no allocation can fail. A
    // layer that becomes empty keeps its array, unlike a group.
    if (newCap != cap || !array) {
      WORD to = 0;
      if (array) {
        to = OBJREALLOCNEAR(st, base + off, MAKELONG(newCap * 2 + 2, array));
      } else if (void* p = OBJNEWNEAR(st, base + off, MAKELONG(newCap * 2 + 2, 0))) {
        to = static_cast<WORD>(static_cast<BYTE*>(p) - base);
      }
      if (!to) return false;
      array = to;
      cap = static_cast<WORD>(newCap);
    }
    BYTE* l = base + list;
    for (DWORD i = 0; i < n; ++i) ql::store16(base + array + 2 * i, entryMember(entries[i]));
    ql::store16(l, cap);
    ql::store16(l + 2, static_cast<WORD>(n));
    ql::store16(l + 12, array);
    OBJTOUCH(l);
    return true;
  }
};

WORD offsetIn(const BYTE* base, const void* p) { return static_cast<WORD>(static_cast<const BYTE*>(p) - base); }

// The entry of a member joining a group: its offset and its bounds.
Entry entryFor(const BYTE* base, WORD member) {
  Entry e{};
  ql::store16(e.data(), member);
  // Bounds are copied only if the record reaches byte 23 (15 plus 8); for a shorter record they
  // stay zero.
  if (objectBytes(base, member) >= GRAPHIC_BOUNDS + 8) std::memcpy(e.data() + 2, base + member + GRAPHIC_BOUNDS, 8);
  return e;
}

// The page or background a group lies on, following parent words.
void* holderOf(BYTE* base, WORD group) {
  WORD at = group;
  // The limit of 64 steps ends the walk when damaged parent words form a loop; the answer is then
  // null, as for a group that lies on no layer.
  for (int depth = 0; depth < 64 && at; ++depth) {
    if (!objectBytes(base, at)) return nullptr;
    if (kindOfType(ql::load16(base + at - 2)) == Kind::Layer) return base + at;
    if (objectBytes(base, at) < GRAPHIC_PARENT + 2) return nullptr;
    at = ql::load16(base + at + GRAPHIC_PARENT);
  }
  return nullptr;
}

// Checks what a caller hands over: the object is a graphic record, the
// container a list container of the same segment.
bool attachArgs(CDBSTATUS* st, void* object, void* container, BYTE** base) {
  *base = segmentBase(object);
  // Both must lie in one segment because parent words and entries are near offsets, which mean
  // nothing in another segment.
  if (!*base || segmentBase(container) != *base) {
    *st = CDBSTATUS_BAD_HANDLE;
    return false;
  }
  if (objectBytes(*base, offsetIn(*base, object)) < GRAPHIC_PARENT + 2) {
    *st = CDBSTATUS_DAMAGED;
    return false;
  }
  if (kindOfType(ql::load16(static_cast<BYTE*>(container) - 2)) == Kind::None) CDBFATALHERE();
  return true;
}

// The target index counts places after the entry has been taken out: moving 0 to 2 in A B C D
// gives B C A D.
void moveEntry(std::vector<Entry>& es, size_t from, size_t to) {
  Entry e = es[from];
  es.erase(es.begin() + static_cast<long>(from));
  es.insert(es.begin() + static_cast<long>(to), e);
}

bool groupOrder(CDBSTATUS* st, const void* group, Order* o) {
  BYTE* base = segmentBase(group);
  if (!base) {
    *st = CDBSTATUS_BAD_HANDLE;
    return false;
  }
  if (kindOfType(ql::load16(static_cast<const BYTE*>(group) - 2)) != Kind::Group) CDBFATALHERE();
  return o->read(st, base, offsetIn(base, group));
}

}  // namespace

// Answers the former table, so a caller can put it back later.
MemberOrderServices setMemberOrderServices(const MemberOrderServices& services) {
  MemberOrderServices old = g_services;
  g_services = services;
  return old;
}

}  // namespace ql::store

using namespace ql::store;

extern "C" {

BOOL CDBATTACHTOPARENT(CDBSTATUS* st, void* object, void* container, int position) {
  *st = 0;
  BYTE* base = nullptr;
  if (!attachArgs(st, object, container, &base)) return FALSE;
  const WORD me = offsetIn(base, object), to = offsetIn(base, container);
  if (me == to) {
    *st = CDBSTATUS_DAMAGED;
    return FALSE;
  }
  const WORD parent = ql::load16(base + me + GRAPHIC_PARENT);
  // The object leaves its old container before the new one is read. If a later step fails it stays
  // without a parent, and CDBSETPARENT relies on this when it puts the object back.
  if (parent && !CDBDETACHFROMPARENT(st, object)) return FALSE;
  Order o;
  if (!o.read(st, base, to)) return FALSE;
  if (int i = o.find(me); i >= 0) o.entries.erase(o.entries.begin() + i);  // never entered twice
  const size_t n = o.entries.size();
  // With 3 members, -1 and 7 both mean place 3, the end, while 1 makes the object the second
  // member. The count is taken after a stale entry of the object was removed.
  const size_t at = position < 0 || static_cast<size_t>(position) > n ? n : static_cast<size_t>(position);
  o.entries.insert(o.entries.begin() + static_cast<long>(at), entryFor(base, me));
  if (!o.write(st)) return FALSE;
  ql::store16(base + me + GRAPHIC_PARENT, to);
  OBJTOUCH(object);
  return TRUE;
}

BOOL CDBDETACHFROMPARENT(CDBSTATUS* st, void* object) {
  *st = 0;
  BYTE* base = segmentBase(object);
  if (!base) {
    *st = CDBSTATUS_BAD_HANDLE;
    return FALSE;
  }
  const WORD me = offsetIn(base, object);
  if (objectBytes(base, me) < GRAPHIC_PARENT + 2) {
    *st = CDBSTATUS_DAMAGED;
    return FALSE;
  }
  const WORD parent = ql::load16(base + me + GRAPHIC_PARENT);
  // The status stays 0 here, which lets a caller tell an object without a container from a real
  // failure.
  if (!parent) return FALSE;
  Order o;
  if (!o.read(st, base, parent)) return FALSE;
  // An object missing from its container's list is no error: the parent word is still cleared
  // below, which brings the two back into agreement.
  if (int i = o.find(me); i >= 0) {
    o.entries.erase(o.entries.begin() + i);
    if (!o.write(st)) return FALSE;
  }
  ql::store16(base + me + GRAPHIC_PARENT, 0);
  OBJTOUCH(object);
  return TRUE;
}

BOOL CDBSETPARENT(CDBSTATUS* st, void* object, void* container) {
  *st = 0;
  BYTE* base = nullptr;
  if (!attachArgs(st, object, container, &base)) return FALSE;
  const WORD me = offsetIn(base, object);
  const WORD old = ql::load16(base + me + GRAPHIC_PARENT);
  // Naming the present container succeeds without moving the object to the end.
  if (old == offsetIn(base, container)) return TRUE;
  // Must be read before detaching, which erases the position needed for putting the object back.
  const int oldPos = CDBINDEXINPARENT(object);
  if (old && !CDBDETACHFROMPARENT(st, object)) return FALSE;
  if (CDBATTACHTOPARENT(st, object, container, -1)) return TRUE;
  if (old) {
    // A separate status keeps the reason for the first failure in the caller's status while the
    // object is put back.
    CDBSTATUS own = 0;
    CDBATTACHTOPARENT(&own, object, base + old, oldPos);
  }
  return FALSE;
}

int CDBINDEXINPARENT(const void* object) {
  BYTE* base = segmentBase(object);
  if (!base) return -1;
  const WORD me = offsetIn(base, object);
  if (objectBytes(base, me) < GRAPHIC_PARENT + 2) return -1;
  const WORD parent = ql::load16(base + me + GRAPHIC_PARENT);
  if (!parent || !objectBytes(base, parent) || kindOfType(ql::load16(base + parent - 2)) == Kind::None) return -1;
  Order o;
  CDBSTATUS st = 0;
  // The reason for a failed read is dropped; callers see -1, the same as for an object without a
  // container.
  if (!o.read(&st, base, parent)) return -1;
  return o.find(me);
}

BOOL CDBMEMBERORDERCOMPARE(CDBSTATUS* st, const void* group, WORD a, WORD b) {
  *st = 0;
  Order o;
  if (!groupOrder(st, group, &o)) return FALSE;
  // The first of the two met decides, so one member alone is enough for an answer with status 0,
  // and equal offsets answer 1 if present.
  for (const Entry& e : o.entries) {
    if (entryMember(e) == a) return TRUE;
    if (entryMember(e) == b) return FALSE;
  }
  *st = CDBSTATUS_BAD_VALUE;
  return FALSE;
}

void CDBREORDERMEMBER(WORD mode, WORD stop, WORD member, void* group) {
  CDBSTATUS st = 0;
  Order o;
  if (!groupOrder(&st, group, &o)) return;
  const int found = o.find(member);
  if (found < 0) return;
  const size_t i = static_cast<size_t>(found), n = o.entries.size();
  size_t to = i;
  switch (mode) {
    case CDBMEMBER_BEFORESTOP: {
      if (i + 1 < n && entryMember(o.entries[i + 1]) == stop) return;
      // With A B C S and member A, the search stops at 3 and the target is 2, giving B C A S. It
      // only looks forward, so a stop member that comes earlier counts as none.
      size_t j = i + 1;
      while (j < n && entryMember(o.entries[j]) != stop) ++j;
      to = j - 1;  // the place before the stop member, once the member is out (the end when there is none)
      break;
    }
    case CDBMEMBER_AFTERSTOP: {
      if (i > 0 && entryMember(o.entries[i - 1]) == stop) return;
      // The mirror case: with S A B M and member M, the search walks back to 1, giving S M A B.
      size_t j = i;
      while (j > 0 && entryMember(o.entries[j - 1]) != stop) --j;
      to = j;  // the place after the stop member (the start when there is none)
      break;
    }
    case CDBMEMBER_FORWARD:
      // A single step is refused at the end of the order and also when it would pass the stop
      // member.
      if (i + 1 >= n || entryMember(o.entries[i + 1]) == stop) return;
      to = i + 1;
      break;
    case CDBMEMBER_BACKWARD:
      if (i == 0 || entryMember(o.entries[i - 1]) == stop) return;
      to = i - 1;
      break;
    default:
      return;
  }
  if (to == i) return;
  moveEntry(o.entries, i, to);
  if (!o.write(&st)) return;
  // Reached only when the order really changed and was stored; calls that leave the member in
  // place return earlier without a notice.
  if (g_services.memberMoved) g_services.memberMoved(holderOf(o.base, o.off), group, member);
}

BOOL CDBSETMEMBERINDEX(CDBSTATUS* st, void* group, WORD member, WORD index) {
  *st = 0;
  Order o;
  if (!groupOrder(st, group, &o)) return FALSE;
  const int i = o.find(member);
  if (i < 0) {
    *st = CDBSTATUS_NOT_IN_CONTAINER;
    return FALSE;
  }
  // The subtraction cannot wrap, because finding the member proves that there is at least one
  // entry.
  const size_t to = std::min<size_t>(index, o.entries.size() - 1);
  if (to == static_cast<size_t>(i)) return TRUE;
  moveEntry(o.entries, static_cast<size_t>(i), to);
  if (!o.write(st)) return FALSE;
  if (g_services.memberMoved) g_services.memberMoved(holderOf(o.base, o.off), group, member);
  return TRUE;
}

WORD CDBLISTMEMBERS(CDBSTATUS* st, const void* group, MEMBERLISTENTRY* out, WORD capacity) {
  *st = 0;
  Order o;
  if (!groupOrder(st, group, &o)) return 0;
  const WORD n = static_cast<WORD>(o.entries.size());
  // Nothing is written in this case, and the count answered tells the caller how much room to
  // provide.
  if (capacity < n) {
    *st = CDBSTATUS_BUFFER_TOO_SMALL;
    return n;
  }
  for (WORD i = 0; i < n; ++i) {
    const WORD m = entryMember(o.entries[i]);
    // The id takes four bytes, so a shorter record is refused. Entries already written to the
    // output stay there, although the answer is 0.
    if (objectBytes(o.base, m) < 4) {
      *st = CDBSTATUS_DAMAGED;
      return 0;
    }
    out[i].wType = ql::load16(o.base + m - 2);
    out[i].id = ql::load32(o.base + m);
  }
  return n;
}

HGLOBAL CDBSAVEMEMBERORDER(CDBSTATUS* st, const void* group) {
  *st = 0;
  Order o;
  if (!groupOrder(st, group, &o)) return 0;
  const DWORD n = static_cast<DWORD>(o.entries.size());
  // Three members make a block of 32 bytes; an empty group gives a valid block of just the zero
  // count.
  HGLOBAL h = GLOBALALLOCRETRY(GMEM_MOVEABLE, 2 + n * MEMBERORDER_ENTRY);
  if (!h) {
    *st = CDBSTATUS_NO_MEMORY;
    return 0;
  }
  auto* p = static_cast<BYTE*>(GlobalLock(h));
  ql::store16(p, static_cast<WORD>(n));
  for (DWORD i = 0; i < n; ++i) std::memcpy(p + 2 + i * MEMBERORDER_ENTRY, o.entries[i].data(), MEMBERORDER_ENTRY);
  GlobalUnlock(h);
  return h;
}

BOOL CDBRESTOREMEMBERORDER(CDBSTATUS* st, void* group, HGLOBAL block) {
  *st = 0;
  Order o;
  if (!groupOrder(st, group, &o)) return FALSE;
  const DWORD size = block ? GlobalSize(block) : 0;
  auto* p = block ? static_cast<const BYTE*>(GlobalLock(block)) : nullptr;
  // The block may be larger than its entries need, since GlobalSize can exceed the size asked for,
  // but never smaller.
  if (!p || size < 2 || 2 + DWORD(ql::load16(p)) * MEMBERORDER_ENTRY > size) {
    if (p) GlobalUnlock(block);
    *st = CDBSTATUS_DAMAGED;
    return FALSE;
  }
  std::vector<Entry> fresh(ql::load16(p));
  for (size_t i = 0; i < fresh.size(); ++i) std::memcpy(fresh[i].data(), p + 2 + i * MEMBERORDER_ENTRY, MEMBERORDER_ENTRY);
  GlobalUnlock(block);
  // Every member the block names must be a record of this segment, and none twice.
  std::vector<WORD> seen;
  for (const Entry& e : fresh) {
    const WORD m = entryMember(e);
    // The group itself and its order array cannot be members: write may resize or free that array,
    // which would destroy the member's record.
    if (m == o.off || m == o.array || objectBytes(o.base, m) < GRAPHIC_PARENT + 2 ||
        ql::load16(o.base + m - 2) <= OBJTYPE_MEMBERTABLE ||
        std::find(seen.begin(), seen.end(), m) != seen.end()) {
      *st = CDBSTATUS_DAMAGED;
      return FALSE;
    }
    seen.push_back(m);
  }
  // The former entries are kept because members that the block leaves out need their parent words
  // cleared after the write.
  const std::vector<Entry> former = o.entries;
  o.entries = fresh;
  if (!o.write(st)) return FALSE;
  for (const Entry& e : former) {
    const WORD m = entryMember(e);
    // With former members A B and a block of B C, only A is cleared, and only if its parent word
    // still names this group. B and C are then pointed at the group.
    if (std::find(seen.begin(), seen.end(), m) == seen.end() && objectBytes(o.base, m) >= GRAPHIC_PARENT + 2 &&
        ql::load16(o.base + m + GRAPHIC_PARENT) == o.off)
      ql::store16(o.base + m + GRAPHIC_PARENT, 0);
  }
  for (WORD m : seen) ql::store16(o.base + m + GRAPHIC_PARENT, o.off);
  if (g_services.layerChanged) g_services.layerChanged(holderOf(o.base, o.off));
  return TRUE;
}

}  // extern "C"
