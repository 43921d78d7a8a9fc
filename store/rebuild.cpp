// Rebuilding an object segment into a fresh arena: its objects are copied one
// after another, starting from the principal object and following the near
// handles the objects hold, so that objects no handle reaches and the free
// room between objects are left behind. Only resource lists are rebuilt here;
// any other segment answers "not rebuilt" (status 1) and is written as it is.
//
// Invariants: the principal object stays the first block (its id does not
// change); the source segment is only read; a rebuild that fails leaves the
// target to be thrown away and the status says why.
#include <algorithm>
#include <cstring>
#include <vector>

#include "store/arena.h"
#include "store/members.h"
#include "store/objstore_internal.h"

namespace ql::store {
namespace {

constexpr BYTE kNotRebuilt = 1, kDamaged = 116;
constexpr WORD kResourceList = 40;
// The resource list record and its tables.
constexpr WORD kListBytes = 18, kListCapacity = 0, kListCount = 2, kListSegCapacity = 10, kListSegTable = 12,
               kListEntries = 14, kListNames = 16;
constexpr DWORD kSegEntryBytes = 6, kEntryBytes = 8, kNameEntryBytes = 4;
constexpr WORD kEmptyListCapacity = 8;

// Appends a copy of `n` data bytes of type `type` to the fresh arena: the
// new object's handle, 0 when it does not fit.
WORD append(BYTE* fresh, WORD type, const BYTE* data, DWORD n) {
  if (n == 0) return 0;
  const WORD blk = arena::alloc(fresh, n + 2);
  if (!blk) return 0;
  ql::store16(fresh + blk + 2, type);
  std::memcpy(fresh + blk + 4, data, n);
  return static_cast<WORD>(blk + 4);
}

// Copies the object at `handle` of the source (at least `least` bytes, `take`
// of them copied; 0 takes it whole): its new handle, or 0 and a status.
WORD copyObject(CDBSTATUS* st, const BYTE* src, BYTE* fresh, WORD handle, DWORD least, DWORD take = 0) {
  const DWORD have = handle ? objectBytes(src, handle) : 0;
  if (!have || have < least) {
    *st = kDamaged;
    return 0;
  }
  const WORD h = append(fresh, ql::load16(src + handle - 2), src + handle, take ? take : have);
  if (!h) *st = kDamaged;
  return h;
}

bool rebuildResourceList(CDBSTATUS* st, const BYTE* src, BYTE* fresh) {
  const WORD list = arena::kFirstBlock + 4;
  if (!arena::hasPrincipal(src) || objectBytes(src, list) < kListBytes) {
    *st = kDamaged;
    return false;
  }
  const BYTE* r = src + list;
  if (append(fresh, kResourceList, r, kListBytes) != list) {
    *st = kDamaged;
    return false;
  }
  arena::setCount(fresh, arena::count(fresh), true);
  BYTE* nr = fresh + list;
  // The segment table, as long as its capacity.
  const WORD segCap = ql::load16(r + kListSegCapacity);
  if (WORD h = ql::load16(r + kListSegTable); h && segCap) {
    const WORD n = copyObject(st, src, fresh, h, segCap * kSegEntryBytes, segCap * kSegEntryBytes);
    if (!n) return false;
    ql::store16(nr + kListSegTable, n);
  } else {
    ql::store16(nr + kListSegTable, 0);
  }
  // The entry and name tables shrink to the entries in use (8 for none).
  const WORD count = ql::load16(r + kListCount);
  if (count > ql::load16(r + kListCapacity)) {
    *st = kDamaged;
    return false;
  }
  const WORD cap = count ? count : kEmptyListCapacity;
  const DWORD entryBytes = cap * kEntryBytes, nameBytes = cap * kNameEntryBytes;
  const WORD oldEntries = ql::load16(r + kListEntries), oldNames = ql::load16(r + kListNames);
  const DWORD haveEntries = objectBytes(src, oldEntries), haveNames = objectBytes(src, oldNames);
  if (haveEntries < count * kEntryBytes || haveNames < count * kNameEntryBytes) {
    *st = kDamaged;
    return false;
  }
  std::vector<BYTE> entries(entryBytes, 0), names(nameBytes, 0);
  std::memcpy(entries.data(), src + oldEntries, std::min(entryBytes, haveEntries));
  std::memcpy(names.data(), src + oldNames, std::min(nameBytes, haveNames));
  const WORD ne = append(fresh, ql::load16(src + oldEntries - 2), entries.data(), entryBytes);
  const WORD nn = ne ? append(fresh, ql::load16(src + oldNames - 2), names.data(), nameBytes) : 0;
  if (!nn) {
    *st = kDamaged;
    return false;
  }
  nr = fresh + list;
  ql::store16(nr + kListCapacity, cap);
  ql::store16(nr + kListEntries, ne);
  ql::store16(nr + kListNames, nn);
  // Each name is copied whole.
  for (WORD i = 0; i < count; ++i) {
    const WORD name = ql::load16(fresh + nn + i * kNameEntryBytes);
    if (!name) continue;
    const WORD copy = copyObject(st, src, fresh, name, 2);
    if (!copy) return false;
    ql::store16(fresh + nn + i * kNameEntryBytes, copy);
  }
  return true;
}

}  // namespace

bool rebuildInto(CDBSTATUS* st, const BYTE* source, BYTE* target, WORD principalType) {
  *st = 0;
  if (principalType != kResourceList) {
    *st = kNotRebuilt;
    return false;
  }
  return rebuildResourceList(st, source, target);
}

}  // namespace ql::store

extern "C" WORD OBJREBUILDSEG(CDBSTATUS* st, void* target, HOBJFILE file, OBJID id, WORD type, WORD mode) {
  *st = 0;
  if (mode != 0) {  // copies for another file are written as they are
    *st = 1;
    return 0;
  }
  void* p = OBJLOCK(st, file, MAKELONG(0, HIWORD(id)));
  if (!p) return 0;
  ql::store::LoadedSeg* s = ql::store::segAt(p);
  const bool ok = s && ql::store::rebuildInto(st, s->base, static_cast<BYTE*>(target), type);
  CDBSTATUS ignore = 0;
  OBJUNLOCK(&ignore, p);
  return ok ? 1 : 0;
}
