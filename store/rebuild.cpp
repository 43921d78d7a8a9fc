// Rebuilding an object segment into a fresh arena (see rebuild.h): the
// copier, the resource list and resource segment rebuilds, the snapshots of
// resource-list entry tables that carry the new ids of moved data objects to
// their lists, and the in-place rebuild a save makes with the translation of
// every holder of offsets into the segment.
//
// Invariants: the principal object stays the first block (its id does not
// change); the source segment is only read until the fresh arena is whole
// and sound; a rebuild that fails leaves the segment as it was and the
// status says why.
#include "store/rebuild.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/kernel.h"
#include "store/booklist.h"
#include "store/client.h"
#include "store/layer.h"
#include "store/members.h"
#include "store/objstore_internal.h"
#include "store/pagelist.h"
#include "store/rebuild_internal.h"
#include "store/objref.h"

namespace ql::store::rebuild {

bool Copier::fail(BYTE code) {
  if (!*st) *st = code;
  return false;
}

WORD Copier::find(WORD old) const {
  auto it = moved.find(old);
  return it == moved.end() ? 0 : it->second;
}

DWORD Copier::bytes(WORD obj) const { return objectBytes(fresh, obj); }

WORD Copier::copy(WORD handle, DWORD least) {
  // An object reached again (two handles naming one object) must still be
  // large enough for what the second holder reads of it.
  if (WORD done = find(handle)) return objectBytes(fresh, done) >= least ? done : (fail(OBJREBUILD_DAMAGED), 0);
  const DWORD have = handle ? objectBytes(src, handle) : 0;
  if (!have || have < least) return fail(OBJREBUILD_DAMAGED), 0;
  const WORD blk = arena::alloc(fresh, have + 2);
  if (!blk) return fail(OBJREBUILD_DAMAGED), 0;
  ql::store16(fresh + blk + 2, ql::load16(src + handle - 2));
  std::memcpy(fresh + blk + 4, src + handle, have);
  const WORD h = static_cast<WORD>(blk + 4);
  moved[handle] = h;
  return h;
}

bool Copier::link(WORD obj, WORD at, DWORD least) {
  const WORD old = word(obj, at);
  if (!old) return true;
  const WORD h = copy(old, least);
  if (!h) return false;
  setWord(obj, at, h);
  return true;
}

}  // namespace ql::store::rebuild

namespace ql::store {
namespace {

using rebuild::Copier;

constexpr WORD kResourceList = 40, kResourceSeg = 41;
constexpr WORD kPrincipal = arena::kFirstBlock + 4;
// The resource list record and its tables.
constexpr WORD kListBytes = 18, kListCapacity = 0, kListCount = 2, kListSegCapacity = 10, kListSegTable = 12,
               kListEntries = 14, kListNames = 16;
constexpr DWORD kSegEntryBytes = 6, kEntryBytes = 8, kNameEntryBytes = 4;
constexpr WORD kEmptyListCapacity = 8;
constexpr WORD kEntryId = 2;
// Resource segment record (form word, data objects, kind) and data objects.
constexpr WORD kSegForm = 0, kSegKind = 4, kSegRecordBytes = 6, kOldSegForm = 512;
constexpr DWORD kDataBytes = 11;
constexpr WORD kDataFlags = 8, kDataNear = 9;
constexpr BYTE kDataHuge = 0x01;
constexpr WORD kListHeaderLong = 20;  // header long of kind k's list: 20 + 4k
constexpr WORD kRecordFieldType = 22;
constexpr WORD kStaleBit = 1;

bool damaged(Copier& c) { return c.fail(OBJREBUILD_DAMAGED); }

// Appends `n` bytes of `type` to the fresh arena: the new handle, 0 when it
// does not fit.
WORD append(BYTE* fresh, WORD type, const BYTE* data, DWORD n) {
  if (n == 0) return 0;
  const WORD blk = arena::alloc(fresh, n + 2);
  if (!blk) return 0;
  ql::store16(fresh + blk + 2, type);
  std::memcpy(fresh + blk + 4, data, n);
  return static_cast<WORD>(blk + 4);
}

bool rebuildResourceList(Copier& c) {
  const BYTE* src = c.src;
  if (!arena::hasPrincipal(src) || objectBytes(src, kPrincipal) < kListBytes) return damaged(c);
  const BYTE* r = src + kPrincipal;
  if (append(c.fresh, kResourceList, r, kListBytes) != kPrincipal) return damaged(c);
  c.moved[kPrincipal] = kPrincipal;
  arena::setCount(c.fresh, arena::count(c.fresh), true);
  // The segment table, as long as its capacity.
  const WORD segCap = ql::load16(r + kListSegCapacity);
  if (ql::load16(r + kListSegTable) && segCap) {
    if (!c.link(kPrincipal, kListSegTable, segCap * kSegEntryBytes)) return false;
  } else {
    c.setWord(kPrincipal, kListSegTable, 0);
  }
  // The entry and name tables shrink to the entries in use (8 for none).
  const WORD count = ql::load16(r + kListCount);
  if (count > ql::load16(r + kListCapacity)) return damaged(c);
  const WORD cap = count ? count : kEmptyListCapacity;
  const DWORD entryBytes = cap * kEntryBytes, nameBytes = cap * kNameEntryBytes;
  const WORD oldEntries = ql::load16(r + kListEntries), oldNames = ql::load16(r + kListNames);
  const DWORD haveEntries = objectBytes(src, oldEntries), haveNames = objectBytes(src, oldNames);
  if (haveEntries < count * kEntryBytes || haveNames < count * kNameEntryBytes) return damaged(c);
  std::vector<BYTE> entries(entryBytes, 0), names(nameBytes, 0);
  std::memcpy(entries.data(), src + oldEntries, std::min(entryBytes, haveEntries));
  std::memcpy(names.data(), src + oldNames, std::min(nameBytes, haveNames));
  // A list that never held an entry may have no tables yet: they are made.
  auto typeOf = [src](WORD h, DWORD have) { return have ? ql::load16(src + h - 2) : WORD{0}; };
  const WORD ne = append(c.fresh, typeOf(oldEntries, haveEntries), entries.data(), entryBytes);
  const WORD nn = ne ? append(c.fresh, typeOf(oldNames, haveNames), names.data(), nameBytes) : 0;
  if (!nn) return damaged(c);
  if (haveEntries) c.moved[oldEntries] = ne;
  if (haveNames) c.moved[oldNames] = nn;
  c.setWord(kPrincipal, kListCapacity, cap);
  c.setWord(kPrincipal, kListEntries, ne);
  c.setWord(kPrincipal, kListNames, nn);
  // Each name is copied whole.
  for (WORD i = 0; i < count; ++i)
    if (!c.link(nn, static_cast<WORD>(i * kNameEntryBytes), 2)) return false;
  return true;
}

// The snapshots of resource-list entry tables that live through one save.
struct Snapshots {
  HGLOBAL table = 0;
  std::array<HGLOBAL, OBJREBUILD_KINDS> blocks{};
  std::array<DWORD, OBJREBUILD_KINDS> sizes{};
};
Snapshots& snaps() {
  static Snapshots s;
  return s;
}

BYTE* snapshotOf(WORD kind, DWORD* size) {
  Snapshots& s = snaps();
  if (!s.table || kind >= OBJREBUILD_KINDS || !s.blocks[kind]) return nullptr;
  *size = s.sizes[kind];
  return static_cast<BYTE*>(GlobalLock(s.blocks[kind]));
}

// The data objects of a resource segment that its kind's list names; the new
// ids go into the kind's snapshot, which the save carries into the list.
bool rebuildResourceSegment(Copier& c, HOBJFILE file, WORD segId) {
  if (!snaps().table) return c.fail(OBJREBUILD_NOMEMORY);
  if (!arena::hasPrincipal(c.src) || objectBytes(c.src, kPrincipal) < kSegRecordBytes) return damaged(c);
  if (ql::load16(c.src + kPrincipal + kSegForm) <= kOldSegForm) return c.fail(OBJREBUILD_NOTREBUILT);
  if (c.copy(kPrincipal, kSegRecordBytes) != kPrincipal) return damaged(c);
  arena::setCount(c.fresh, arena::count(c.fresh), true);
  const WORD kind = c.word(kPrincipal, kSegKind);
  if (kind >= OBJREBUILD_KINDS) return damaged(c);
  CDBSTATUS ls = 0;
  const OBJID listId = OBJGETHDRLONG(&ls, file, static_cast<WORD>(kListHeaderLong + 4 * kind));
  auto* list = listId ? static_cast<BYTE*>(OBJLOCK(&ls, file, listId)) : nullptr;
  if (!list) return damaged(c);
  struct Unlock {
    BYTE* p;
    ~Unlock() {
      CDBSTATUS us = 0;
      OBJUNLOCK(&us, p);
    }
  } unlock{list};
  const BYTE* lbase = segmentBase(list);
  const WORD cap = ql::load16(list + kListCapacity), count = ql::load16(list + kListCount);
  const WORD entries = ql::load16(list + kListEntries);
  if (ql::load16(list - 2) != kResourceList || count > cap || objectBytes(lbase, entries) < DWORD(cap) * kEntryBytes)
    return damaged(c);
  Snapshots& s = snaps();
  if (!s.blocks[kind]) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, std::max<DWORD>(1, DWORD(cap) * kEntryBytes));
    if (!h) return c.fail(OBJREBUILD_NOMEMORY);
    std::memcpy(GlobalLock(h), lbase + entries, DWORD(cap) * kEntryBytes);
    GlobalUnlock(h);
    s.blocks[kind] = h;
    s.sizes[kind] = DWORD(cap) * kEntryBytes;
  }
  const DWORD snapEntries = s.sizes[kind] / kEntryBytes;
  c.snapKind = kind;
  for (WORD i = 0; i < count && i < snapEntries; ++i) {
    const OBJID data = ql::load32(lbase + entries + i * kEntryBytes + kEntryId);
    if (!data || HIWORD(data) != segId) continue;
    const WORD d = c.copy(LOWORD(data), kDataBytes);
    if (!d || !((c.fresh[d + kDataFlags] & kDataHuge) || c.link(d, kDataNear))) return false;
    c.snapIds.emplace_back(i, MAKELONG(d, segId));
  }
  return true;
}

// The new ids a committed resource-segment rebuild gave its data objects go
// into the kind's snapshot; a rebuild that was thrown away leaves it alone.
void commitSnapshotIds(const Copier& c) {
  DWORD snapBytes = 0;
  BYTE* snap = c.snapIds.empty() ? nullptr : snapshotOf(c.snapKind, &snapBytes);
  if (!snap) return;
  for (const auto& [i, id] : c.snapIds)
    if ((i + 1u) * kEntryBytes <= snapBytes) ql::store32(snap + i * kEntryBytes + kEntryId, id);
  GlobalUnlock(snaps().blocks[c.snapKind]);
}

bool rebuildAny(Copier& c, HOBJFILE file, WORD segId, WORD type) {
  switch (type) {
    case OT_BKGNDOBJ:
    case OT_PAGEOBJ:
      return rebuild::rebuildLayer(c, type);
    case kResourceList:
      return rebuildResourceList(c);
    case kResourceSeg:
      return rebuildResourceSegment(c, file, segId);
    default:
      return c.fail(OBJREBUILD_NOTREBUILT);
  }
}

std::vector<SegmentRebuiltHook>& hooks() {
  static std::vector<SegmentRebuiltHook> h;
  return h;
}
std::vector<SegmentRebuildVeto>& vetoes() {
  static std::vector<SegmentRebuildVeto> v;
  return v;
}
DWORD g_rebuilt = 0;

// True when the layer record shows the principal `id` of the book `file`.
bool layerShows(WORD layer, HOBJFILE file, OBJID id) {
  CDBLAYER* l = layerOf(layer);
  if (!l || l->idObject != id) return false;
  CDBBOOKENTRY* e = bookEntryOf(l->hBookEntry);
  return e && e->hObjFile == file;
}

// Layer records that keep the segment's principal object locked.
int layerLocks(const BYTE* principal) { return static_cast<int>(layersShowing(principal).size()); }

// Reference records and selection lists that name objects of the rebuilt
// layer take the new offsets; a reference whose object was left behind
// finds it again by its identifier (handle 0).
void translateHolders(HOBJFILE file, OBJID id, const RebuiltOffset& to) {
  for (WORD h : ql::store::graphicTable()) {
    CDBREF* r = ql::store::graphicRecordOf(h);
    if (!r || !r->wHandle || (r->wHandle & kStaleBit) || !r->hLayer) continue;
    WORD layer = r->hLayer;
    if (CDBLAYER* l = layerOf(layer); l && r->wType == kRecordFieldType && l->hBkgndLayer) layer = l->hBkgndLayer;
    if (layerShows(layer, file, id)) r->wHandle = to(r->wHandle);
  }
  WORD n = 0;
  const auto& clients = clientTable(&n);
  for (WORD i = 0; i < n; ++i) {
    CDBCLIENTSTATE* cs = clientStateOf(clients[i]);
    if (!cs) continue;
    const WORD view = cs->wState & CDBVIEW_MASK;
    const WORD layer = view == CDBVIEW_PAGE ? cs->hPageLayer : view == CDBVIEW_BKGND ? cs->hBkgndLayer : 0;
    const WORD sel = layer && layerShows(layer, file, id) ? selectionListOf(clients[i]) : 0;
    if (!sel) continue;
    UINT old = PlatformSetDataSegment(0);
    if (auto* p = static_cast<BYTE*>(LocalLock(sel))) {
      const WORD count = std::min(ql::load16(p + 2), ql::load16(p));
      WORD kept = 0;
      for (WORD k = 0; k < count; ++k)
        if (WORD moved = to(ql::load16(p + 4 + 2 * k))) ql::store16(p + 4 + 2 * kept++, moved);
      ql::store16(p + 2, kept);
      LocalUnlock(sel);
    }
    PlatformSetDataSegment(old);
  }
}

}  // namespace

void addSegmentRebuiltHook(SegmentRebuiltHook hook) {
  if (hook && std::find(hooks().begin(), hooks().end(), hook) == hooks().end()) hooks().push_back(hook);
}

void addSegmentRebuildVeto(SegmentRebuildVeto veto) {
  if (veto && std::find(vetoes().begin(), vetoes().end(), veto) == vetoes().end()) vetoes().push_back(veto);
}

DWORD rebuiltSegments() { return g_rebuilt; }

// Rebuilds the segment memory `source` (segment `segId` of `file`) into
// `target` (an arena made fresh with the source's arena size): true when
// rebuilt. With `done` the copier (where every object went, the snapshot ids)
// goes to the caller, who commits; without, the snapshot ids are committed
// here. Status 1 for a kind that is not rebuilt, 116 damaged, 13 no memory.
static bool rebuildInto(CDBSTATUS* st, HOBJFILE file, WORD segId, const BYTE* source, BYTE* target,
                        WORD principalType, Copier* done) {
  *st = 0;
  Copier c{st, source, target, {}, 0xFFFF, {}};
  const bool ok = rebuildAny(c, file, segId, principalType);
  if (!ok && !*st) *st = OBJREBUILD_FAILED;
  if (ok && done) *done = std::move(c);
  else if (ok) commitSnapshotIds(c);
  return ok;
}

namespace {
// Holds one lock on a segment while it is rebuilt: loading the list a
// resource segment names may push unlocked segments out of memory.
struct HoldSegment {
  BYTE* base;
  explicit HoldSegment(BYTE* b) : base(b) { ++base[4]; }
  ~HoldSegment() { --base[4]; }
  HoldSegment(const HoldSegment&) = delete;
  HoldSegment& operator=(const HoldSegment&) = delete;
};
}  // namespace

bool rebuildInPlace(CDBSTATUS* st, HOBJFILE file, LoadedSeg& s, WORD type) {
  *st = 0;
  BYTE* principal = s.base + kPrincipal;
  const bool layer = type == OT_PAGEOBJ || type == OT_BKGNDOBJ;
  // Only the layer records may hold the segment: other holders keep pointers.
  if (s.base[4] > (layer ? layerLocks(principal) : 0)) return (*st = OBJREBUILD_NOTREBUILT), false;
  for (SegmentRebuildVeto v : vetoes())
    if (v(s.base)) return (*st = OBJREBUILD_NOTREBUILT), false;
  std::vector<uint8_t> fresh(s.memSize(), 0);
  std::memcpy(fresh.data(), s.base, arena::kHead);
  arena::init(fresh.data(), arena::size(s.base));
  Copier done{st, nullptr, nullptr, {}, 0xFFFF, {}};
  {
    HoldSegment hold(s.base);
    if (!rebuildInto(st, file, s.segId, s.base, fresh.data(), type, &done)) return false;
  }
  if (!arena::verify(fresh.data(), fresh.size())) return (*st = OBJREBUILD_DAMAGED), false;
  std::memcpy(s.base + arena::kHead, fresh.data() + arena::kHead, fresh.size() - arena::kHead);
  commitSnapshotIds(done);
  const std::map<WORD, WORD>& moved = done.moved;
  s.starts.drop();  // the blocks moved in behind the arena routines
  s.changed = true;
  s.generation = newSegmentGeneration();  // every object has a new place
  ++g_rebuilt;
  const RebuiltOffset to = [&moved](WORD old) -> WORD {
    auto it = moved.find(old);
    return it == moved.end() ? 0 : it->second;
  };
  if (layer) {
    const OBJID id = MAKELONG(kPrincipal, s.segId);
    translateHolders(file, id, to);
    // A page rebuilt resets the drawing word of its loaded background.
    if (type == OT_PAGEOBJ)
      for (WORD h : bkgndLayers())
        if (CDBLAYER* l = layerOf(h); l && l->lpObject && l->lpObject != reinterpret_cast<BYTE*>(-1) &&
                                      l->idObject == ql::load32(principal + PAGE_BKGND))
          ql::store16(l->lpObject + BKGND_ATTACHED, 0xF000);
  }
  for (SegmentRebuiltHook h : hooks()) h(s.base, to);
  return true;
}

bool applyResourceSnapshots(HOBJFILE file) {
  bool any = false;
  for (WORD k = 0; k < OBJREBUILD_KINDS; ++k) {
    if (!snaps().blocks[k]) continue;
    CDBSTATUS st = 0;
    const OBJID listId = OBJGETHDRLONG(&st, file, static_cast<WORD>(kListHeaderLong + 4 * k));
    void* list = listId ? OBJLOCK(&st, file, listId) : nullptr;
    if (!list) continue;
    if (OBJRESLISTSAVEHOOK(&st, list, 0, k)) {
      OBJTOUCH(list);
      any = true;
    }
    OBJUNLOCK(&st, list);
  }
  return any;
}

}  // namespace ql::store

using namespace ql::store;

extern "C" {

WORD OBJREBUILDSEG(CDBSTATUS* st, void* target, HOBJFILE file, OBJID id, WORD type, WORD mode) {
  *st = 0;
  if (!target || mode > OBJREBUILD_COPY) {
    *st = OBJREBUILD_FAILED;
    return 0;
  }
  void* p = OBJLOCK(st, file, MAKELONG(0, HIWORD(id)));
  if (!p) return 0;
  LoadedSeg* s = segAt(p);
  const bool ok = s && rebuildInto(st, file, HIWORD(id), s->base, static_cast<BYTE*>(target), type, nullptr);
  CDBSTATUS ignore = 0;
  OBJUNLOCK(&ignore, p);
  return ok ? 1 : 0;
}

WORD OBJSNAPSHOTTABLE(WORD flag) {
  auto& s = snaps();
  if (flag) {
    if (!s.table) s.table = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, OBJREBUILD_KINDS * sizeof(void*));
    return s.table ? 1 : 0;
  }
  for (HGLOBAL& b : s.blocks)
    if (b) GlobalFree(b), b = 0;
  s.sizes.fill(0);
  if (s.table) GlobalFree(s.table);
  s.table = 0;
  return 1;
}

WORD OBJRESLISTSAVEHOOK(CDBSTATUS* st, void* list, WORD, WORD kind) {
  auto* l = static_cast<BYTE*>(list);
  const BYTE* base = segmentBase(list);
  if (!l || !base || ql::load16(l - 2) != kResourceList) return 0;
  DWORD snapBytes = 0;
  BYTE* snap = snapshotOf(kind, &snapBytes);
  if (!snap) return 0;
  const WORD entries = ql::load16(l + kListEntries);
  const DWORD want = DWORD(ql::load16(l + kListCapacity)) * kEntryBytes;
  const bool ok = objectBytes(base, entries) >= want;
  if (ok) std::memcpy(const_cast<BYTE*>(base) + entries, snap, std::min(want, snapBytes));
  else *st = OBJREBUILD_DAMAGED;
  GlobalUnlock(snaps().blocks[kind]);
  return ok ? 1 : 0;
}

}  // extern "C"
