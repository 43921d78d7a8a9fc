// Object segments in memory: loading on demand, locking, the cache of loaded
// segments under a memory budget, and the objects inside segments.
#include <algorithm>
#include <array>
#include <vector>
#include <cstring>

#include "store/arena.h"
#include "store/dispatch.h"
#include "store/hcache.h"
#include "store/objstore_internal.h"
#include "store/rebuild.h"

namespace ql::store {

namespace {
// Called by loadSegment on a checked image read from its book place; null means no call.
SegmentLoadHook g_loadHook = nullptr;

constexpr DWORD kMinSegMemory = 4096;  // keeps room to grow in place up to 64 KB while locked

ObjFile* ownerOf(const LoadedSeg& s) { return s.file ? fileOf(s.file) : nullptr; }

// A null entry counts as unprotected, so discardOne can pick such a segment in an early pass.
bool isProtected(const LoadedSeg& s, const SegEntry* e) {
  const auto& keep = store().keepTypes;
  return e && std::find(keep.begin(), keep.end(), e->type) != keep.end();
}

// Gives null once the segment has been cut from its file (file 0), as happens when it is freed
// while a caller still holds it.
SegEntry* entryOf(const LoadedSeg& s) {
  ObjFile* f = ownerOf(s);
  if (!f) return nullptr;
  CDBSTATUS st = 0;
  return findEntry(&st, *f, s.segId, false);
}

// Summed afresh from the arena sizes, so a segment that has grown counts at its present size. The
// 4096-byte floor of small blocks is not counted.
DWORD loadedBytes() {
  DWORD sum = 0;
  for (const auto& s : store().segs)
    if (s) sum += s->memSize();
  return sum;
}

size_t loadedCount() {
  size_t n = 0;
  for (const auto& s : store().segs)
    if (s) ++n;
  return n;
}

// Discards the oldest unlocked segment of the given pass; false when none.
bool discardOne(int pass, WORD except) {
  // Pass 0 takes only unprotected segments without changes, pass 1 also changed ones, pass 2
  // protected ones too. Within a pass the lowest stamp goes first: of stamps 5 and 9, 5 is
  // dropped. Handles are the slot index plus one, so best 0 means nothing was found.
  Store& S = store();
  WORD best = 0;
  for (size_t i = 0; i < S.segs.size(); ++i) {
    const LoadedSeg* s = S.segs[i].get();
    if (!s || s->base[4] != 0 || s->freedDuringCall || static_cast<WORD>(i + 1) == except) continue;
    const SegEntry* e = entryOf(*s);
    bool prot = isProtected(*s, e);
    bool ok = pass == 0 ? !prot && !s->changed : pass == 1 ? !prot : true;
    if (!ok) continue;
    if (!best || s->stamp < S.segs[best - 1]->stamp) best = static_cast<WORD>(i + 1);
  }
  if (!best) return false;
  LoadedSeg* s = S.segs[best - 1].get();
  // Unloading does not write, so changes must reach the work file first. If the write fails the
  // segment stays loaded and the caller sees that nothing was discarded.
  if (s->changed) {
    ObjFile* f = ownerOf(*s);
    SegEntry* e = entryOf(*s);
    CDBSTATUS st = 0;
    if (!f || !e || !writeSegmentToWork(&st, *f, *e)) return false;
  }
  unloadSegment(best);
  return true;
}

// Makes room for `bytes` more under the budget and the cache's capacity.
bool makeRoom(DWORD bytes, WORD except = 0) {
  // Each round measures again and drops one segment, the gentlest pass first. When no pass finds
  // one, the handler cache is purged once and the passes run again. After that a full table fails,
  // while a mere excess of bytes is let through: with a budget of 100000, 90000 loaded and all of
  // it locked, a request for 20000 still succeeds.
  Store& S = store();
  bool purged = false;
  for (;;) {
    bool overCount = loadedCount() >= S.capacity;
    bool overBudget = loadedBytes() + bytes > S.budget;
    if (!overCount && !overBudget) return true;
    bool done = false;
    for (int pass = 0; pass < 3 && !done; ++pass) done = discardOne(pass, except);
    if (done) continue;
    if (!purged) {  // the compiled handlers give their memory back
      HCACHEPURGE();
      purged = true;
      continue;
    }
    // The budget is a target; the number of loaded segments is a limit.
    return !overCount;
  }
}

// Takes the first empty slot, so a handle is used again after its segment is unloaded and must not
// be kept beyond that. The entry in byBase is what lets segAt find the segment from an address.
WORD registerSeg(std::unique_ptr<LoadedSeg> seg) {
  Store& S = store();
  size_t i = 0;
  while (i < S.segs.size() && S.segs[i]) ++i;
  if (i == S.segs.size()) S.segs.emplace_back();
  S.byBase[seg->base] = static_cast<WORD>(i + 1);
  S.segs[i] = std::move(seg);
  return static_cast<WORD>(i + 1);
}

// A pinned, zero-filled block for a segment image of memSize bytes.
HGLOBAL allocSegMemory(DWORD memSize, uint8_t** base) {
  // The GlobalLock taken below is held until the segment is unloaded, so base stays valid all that
  // time. It is separate from the callers' lock count in byte 4 of the head.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, std::max(memSize, kMinSegMemory));
  if (!h) return 0;
  *base = static_cast<uint8_t*>(GlobalLock(h));
  if (!*base) {
    GlobalFree(h);
    return 0;
  }
  return h;
}

void touch(LoadedSeg& s) {
  s.stamp = ++store().stamp;
}

// The changed flag makes discardOne write the segment before dropping it, and the new generation
// tells this content from what was there before. A segment without an owner marks only itself.
void markChanged(LoadedSeg& s) {
  s.changed = true;
  s.generation = newSegmentGeneration();
  if (ObjFile* f = ownerOf(s)) f->flags |= kFileChanged;
}

// Accepts any address inside the image, not just an object's start. A segment already freed but
// still held is refused like an unknown address.
LoadedSeg* segForPointer(CDBSTATUS* st, const void* p, WORD* h = nullptr) {
  LoadedSeg* s = segAt(p, h);
  if (!s || s->freedDuringCall) {
    *st = CDBSTATUS_BAD_HANDLE;
    return nullptr;
  }
  return s;
}

void lockSeg(LoadedSeg& s) {
  // The count is a single byte: one more lock would wrap it to 0, and the segment would look free
  // to discard while callers still hold pointers into it.
  if (s.base[4] == 255) CDBFATALHERE();  // a 256th lock
  s.base[4]++;
  touch(s);
}

// Grows the arena of a locked segment so that a request of n bytes fits.
bool growArena(CDBSTATUS* st, LoadedSeg& s, DWORD n) {
  uint8_t* m = s.base;
  // Room for the whole request is added, whatever free space the arena already has, so the
  // caller's second attempt does not depend on joining scattered free blocks.
  DWORD extra = arena::need(n);
  DWORD newArena = arena::size(m) + extra;
  if (newArena > kMaxArena) {
    *st = CDBSTATUS_LAYER_FULL;
    return false;
  }
  DWORD newMem = 8 + newArena;
  // Without GMEM_MOVEABLE a locked block can only be resized where it stands, which keeps the
  // callers' pointers valid. Nothing is resized while the block is still large enough, as with a
  // small arena in its 4096 bytes.
  if (newMem > GlobalSize(s.mem) && !GlobalReAlloc(s.mem, newMem, GMEM_ZEROINIT)) {
    *st = CDBSTATUS_NO_MEMORY;
    return false;
  }
  // This extra lock only asks for the address, so both outcomes give it back; the lock that pins
  // the segment remains.
  if (GlobalLock(s.mem) != m) {  // a locked segment never moves
    GlobalUnlock(s.mem);
    *st = CDBSTATUS_NO_MEMORY;
    return false;
  }
  GlobalUnlock(s.mem);
  ObjFile* f = ownerOf(s);
  SegEntry* e = entryOf(s);
  if (!f || !e) {
    *st = CDBSTATUS_BAD_HANDLE;
    return false;
  }
  arena::grow(m, static_cast<WORD>(extra), &s.starts);
  if (!reserveBook(st, *f, e->blk, newArena + 2)) return false;
  // The work copy has the old length, so its space is returned and the next write to the work file
  // starts without a position. The callers mark the segment changed once their request has been
  // met.
  if (e->blk.workPos) {
    f->workFree.release(e->blk.workPos, e->blk.length);
    e->blk.workPos = 0;
  }
  // The stored image is the two-byte segment id plus the arena: an arena of 100 bytes has length
  // 102 and takes 108 bytes in memory, the first 6 bytes of the head not being stored.
  e->blk.length = newArena + 2;
  return true;
}

// A new segment of `arenaBytes` in file `fh`: an id, book space and memory.
// `fill` writes the arena into the zeroed memory (head and id are set here).
// Returns the segment's id, or sets the status and leaves the file as it was.
template <typename Fill>
bool createSegment(CDBSTATUS* st, HOBJFILE fh, ObjFile& f, WORD type, DWORD arenaBytes, WORD* idOut, Fill fill) {
  WORD id = 0;
  if (!newSegId(st, f, &id)) return false;
  SegEntry* e = findEntry(st, f, id, true, false);
  if (!e) return false;
  // Every failure from here on goes through this, which returns the book space and the id's count
  // and clears the entry. Memory is not its business: a failure after allocation must free the
  // block itself.
  auto undo = [&](BYTE code) {
    releaseSpace(f, e->blk);
    countDown(f, id);
    *e = SegEntry{};
    *st = code;
    return false;
  };
  e->used = true;
  e->segId = id;
  e->type = type;
  e->blk = Block{};
  e->blk.length = arenaBytes + 2;
  e->blk.changed = true;
  if (!reserveBook(st, f, e->blk, e->blk.length)) return undo(CDBSTATUS_BOOK_FULL);
  if (!makeRoom(8 + arenaBytes)) return undo(CDBSTATUS_NO_MEMORY);
  auto seg = std::make_unique<LoadedSeg>();
  seg->file = fh;
  seg->segId = id;
  seg->mem = allocSegMemory(8 + arenaBytes, &seg->base);
  if (!seg->mem) return undo(CDBSTATUS_NO_MEMORY);
  if (!fill(seg->base)) {
    GlobalUnlock(seg->mem);
    GlobalFree(seg->mem);
    return undo(CDBSTATUS_DAMAGED);
  }
  // The head is written after fill because fill may have copied another segment's head. OBJCOPYSEG
  // takes its image while the source is locked; without resetting byte 4 the copy would start with
  // a lock nobody gives back.
  ql::store16(seg->base, fh);
  seg->base[4] = 0;
  ql::store16(seg->base + 6, id);
  // The content exists only in memory so far, so it has to count as changed or a discard would
  // lose it.
  seg->changed = true;
  touch(*seg);
  WORD h = registerSeg(std::move(seg));
  // The handle is known only after registering, and seg has been moved from by then, so the head
  // is reached through segOf.
  ql::store16(segOf(h)->base + 2, h);
  e->loaded = h;
  f.flags |= kFileChanged;
  *idOut = id;
  return true;
}

}  // namespace

void setSegmentLoadHook(SegmentLoadHook hook) { g_loadHook = hook; }

DWORD LoadedSeg::memSize() const { return 8u + arena::size(base); }

void lockLoadedSeg(LoadedSeg& s) { lockSeg(s); }

// Gives null for handle 0, a handle beyond the table and an emptied slot, so callers can pass on a
// failed loadSegment's result unchecked.
LoadedSeg* segOf(WORD h) {
  Store& S = store();
  return h && h <= S.segs.size() ? S.segs[h - 1].get() : nullptr;
}

namespace {
// Which loaded segment holds an address, remembered per 4 KB page of the
// address: most calls ask about the few segments in use. A hint names a
// loaded segment (hints go when their segment is unloaded) and is checked
// against that segment's memory every time. The page number is folded with
// its high bits before it picks a slot: segment images sit at a steady
// stride, and a plain mask of the page number put every sixteenth one of
// 64 KB in the same slots, each lookup there pushing the other out.
constexpr size_t kSegHintSlots = 1024;
constexpr unsigned kSegHintPageBits = 12;
constexpr unsigned kSegHintFoldBits = 10;  // log2 of kSegHintSlots
struct SegHint {
  LoadedSeg* seg = nullptr;
  WORD handle = 0;
};
std::array<SegHint, kSegHintSlots> g_segHints{};

// For example, page numbers 0x10 and 0x410 would both fall in slot 16 under a plain mask; folded,
// the second gives 0x410 xor 1, which is slot 17.
size_t hintSlot(const uint8_t* p) {
  const uintptr_t page = reinterpret_cast<uintptr_t>(p) >> kSegHintPageBits;
  return (page ^ (page >> kSegHintFoldBits) ^ (page >> (2 * kSegHintFoldBits))) & (kSegHintSlots - 1);
}
}  // namespace

// Must run before the LoadedSeg is destroyed, since segAt reads through the hint's pointer. All
// slots are searched because a segment may have a hint for each page it covers.
void forgetSegHints(const LoadedSeg* s) {
  for (SegHint& h : g_segHints)
    if (h.seg == s) h = SegHint{};
}

// On a missed hint, the entry before upper_bound is the highest base not above the address. With
// 0x1000-byte segments at 0x10000 and 0x30000, address 0x30010 finds the second, while 0x12000
// steps back to the first, lies past its end and gives null. Freed segments still held are
// returned too, so callers test freedDuringCall themselves.
LoadedSeg* segAt(const void* p, WORD* handle) {
  auto pb = static_cast<const uint8_t*>(p);
  if (!p) return nullptr;
  SegHint& hint = g_segHints[hintSlot(pb)];
  if (LoadedSeg* s = hint.seg; s && pb >= s->base && pb < s->base + 8u + arena::size(s->base)) {
    if (handle) *handle = hint.handle;
    return s;
  }
  Store& S = store();
  auto it = S.byBase.upper_bound(pb);
  if (it == S.byBase.begin()) return nullptr;
  --it;
  LoadedSeg* s = segOf(it->second);
  if (!s || pb >= s->base + s->memSize()) return nullptr;
  hint = SegHint{s, it->second};
  if (handle) *handle = it->second;
  return s;
}

namespace {
// The type a segment's entry records is its principal object's type; a
// segment whose principal says otherwise is damaged.
bool principalMatches(const uint8_t* base, const SegEntry& e) {
  // A segment without a principal object, or whose first block is free, has no type to compare and
  // passes.
  if (!arena::hasPrincipal(base) || !arena::inUse(base, arena::kFirstBlock)) return true;
  return ql::load16(base + arena::kFirstBlock + 2) == e.type;
}
}  // namespace

WORD loadSegment(CDBSTATUS* st, HOBJFILE fh, SegEntry& e) {
  Store& S = store();
  // A hit only renews the stamp; it neither locks nor reads. The handle stays good only until
  // something makes room, so OBJLOCK locks straight after.
  if (e.loaded && segOf(e.loaded)) {
    ++S.hits;
    touch(*segOf(e.loaded));
    return e.loaded;
  }
  ++S.misses;
  ObjFile* f = fileOf(fh);
  if (!f) {
    *st = CDBSTATUS_BAD_HANDLE;
    return 0;
  }
  DWORD memSize = kSegHead + e.blk.length;
  if (!makeRoom(memSize)) {
    *st = CDBSTATUS_NO_MEMORY;
    return 0;
  }
  auto seg = std::make_unique<LoadedSeg>();
  seg->file = fh;
  seg->segId = e.segId;
  seg->mem = allocSegMemory(memSize, &seg->base);
  if (!seg->mem) {
    *st = CDBSTATUS_NO_MEMORY;
    return 0;
  }
  // The tests build on one another: the block is read, its id and arena size must agree with the
  // entry, and only then is the arena walked by verify. The image lands at kSegHead, so the lock
  // count before it keeps the zero of the fresh memory.
  if (!readBlock(st, *f, e.blk, seg->base + kSegHead) || ql::load16(seg->base + 6) != e.segId ||
      8u + arena::size(seg->base) != memSize || !arena::verify(seg->base, memSize) ||
      !principalMatches(seg->base, e)) {
    // A status set by the read is kept; a read that succeeded but failed a test becomes
    // CDBSTATUS_DAMAGED.
    if (!*st || *st == CDBSTATUS_IO_ERROR) *st = *st ? *st : CDBSTATUS_DAMAGED;
    GlobalUnlock(seg->mem);
    GlobalFree(seg->mem);
    return 0;
  }
  ql::store16(seg->base, fh);
  // A work copy was written from memory, so only an image coming from its book place is passed to
  // the hook.
  if (g_loadHook && !e.blk.workPos) g_loadHook(seg->base, memSize);
  touch(*seg);
  WORD h = registerSeg(std::move(seg));
  ql::store16(segOf(h)->base + 2, h);
  e.loaded = h;
  return h;
}

// A segment that is not loaded has nothing to write and counts as success. On failure the changed
// flag stays set, so a later attempt writes it again.
bool writeSegmentToWork(CDBSTATUS* st, ObjFile& f, SegEntry& e) {
  LoadedSeg* s = segOf(e.loaded);
  if (!s) return true;
  if (!writeWork(st, f, e.blk, s->base + kSegHead)) return false;
  s->changed = false;
  return true;
}

// Neither looks at the lock count nor saves changes; the caller must have settled both. The entry
// is cleared only if it still names this handle, and the index and hints go before the memory they
// point to.
void unloadSegment(WORD h) {
  Store& S = store();
  LoadedSeg* s = segOf(h);
  if (!s) return;
  if (SegEntry* e = entryOf(*s); e && e->loaded == h) e->loaded = 0;
  S.byBase.erase(s->base);
  forgetSegHints(s);
  GlobalUnlock(s->mem);
  GlobalFree(s->mem);
  S.segs[h - 1].reset();
}

void dropFileSegments(HOBJFILE fh) {
  Store& S = store();
  for (size_t i = 0; i < S.segs.size(); ++i) {
    LoadedSeg* s = S.segs[i].get();
    if (!s || s->file != fh) continue;
    // The segment stays in byBase although its file is gone, because the holder's OBJUNLOCK must
    // still find it by address.
    if (s->base[4]) {  // still held by a caller: forget the owner, free at the last unlock
      s->file = 0;
      ql::store16(s->base, 0);
      s->freedDuringCall = true;
    } else {
      unloadSegment(static_cast<WORD>(i + 1));
    }
  }
}

bool segmentFreed(const void* p) {
  LoadedSeg* s = segAt(p);
  return s && s->freedDuringCall;
}

// Unlike unloadSegment there is no entry to clear, since the segment was cut from its file when it
// was freed. OBJUNLOCK calls this when the count reaches 0.
void releaseFreedSegment(const void* p) {
  WORD h = 0;
  LoadedSeg* s = segAt(p, &h);
  if (s && s->freedDuringCall) {
    store().byBase.erase(s->base);
    forgetSegHints(s);
    GlobalUnlock(s->mem);
    GlobalFree(s->mem);
    store().segs[h - 1].reset();
  }
}

// Nothing is discarded here; new limits take effect when makeRoom next runs.
void setCacheLimits(DWORD budget, size_t capacity) {
  store().budget = budget;
  store().capacity = capacity;
}

void compactForSave(ObjFile& f, SegEntry& e, DWORD minFree) {
  LoadedSeg* s = segOf(e.loaded);
  if (!s || !arena::verify(s->base, s->memSize())) return;
  const DWORD freeB = arena::freeBytes(s->base);
  const DWORD used = arena::size(s->base) - 8u - freeB;
  // Skipped only when the free space is both below minFree and under a fifth of the used bytes.
  // With minFree 512 and 2000 used, 300 free is left alone (1500 is less than 2000), but 500 free
  // is compacted.
  if (freeB < minFree && freeB * 5 < used) return;
  // Pages, backgrounds and resource segments and lists are rebuilt into a
  // fresh arena in the same memory (the principal object keeps its place);
  // any other kind, or a rebuild that cannot be made, is only tidied.
  CDBSTATUS rs = 0;
  rebuildInPlace(&rs, s->file, *s, e.type);
  const WORD cut = arena::tidy(s->base, &s->starts);
  if (!cut || cut >= e.blk.length) return;
  // Only the tail is given back, in the book and the work file alike: length 1002 with a cut of
  // 200 keeps 802 bytes and releases the 200 that follow them.
  const DWORD kept = e.blk.length - cut;
  if (e.blk.bookPos) f.bookFree.release(e.blk.bookPos + kept, cut);
  if (e.blk.workPos) f.workFree.release(e.blk.workPos + kept, cut);
  e.blk.length = kept;
  s->changed = true;
}

namespace {
// Goes down only through loaded nodes, so nothing is read in for compacting. Unless everyLoaded is
// set, a leaf's segment is taken only if it has changed or has a work copy.
void compactNode(ObjFile& f, Node& n, DWORD minFree, bool everyLoaded) {
  if (!n.loaded) return;
  if (n.isLeaf()) {
    for (auto& e : n.segs) {
      LoadedSeg* s = e.used ? segOf(e.loaded) : nullptr;
      if (s && (everyLoaded || s->changed || e.blk.workPos)) compactForSave(f, e, minFree);
    }
    return;
  }
  for (auto& k : n.kids)
    if (k) compactNode(f, *k, minFree, everyLoaded);
}
}  // namespace

void compactBeforeSave(ObjFile& f, HOBJFILE file, DWORD minFree, bool everyLoaded) {
  // The snapshot table must be opened before any segment is compacted, applied once all are done,
  // and then closed. If it cannot be opened, nothing is compacted.
  if (!f.root || !OBJSNAPSHOTTABLE(1)) return;
  compactNode(f, *f.root, minFree, everyLoaded);
  applyResourceSnapshots(file);
  OBJSNAPSHOTTABLE(0);
}

bool objectStartsAt(CDBSTATUS* st, HOBJFILE file, OBJID id) {
  // Locks at offset 0 so that a low word beyond the segment gives a plain false. The status is set
  // only when the segment itself cannot be locked.
  void* p = OBJLOCK(st, file, MAKELONG(0, HIWORD(id)));
  if (!p) return false;
  LoadedSeg* s = segAt(p);
  const bool ok = s && arena::blockOfObject(s->base, LOWORD(id), s->starts) != 0;
  CDBSTATUS ignore = 0;
  OBJUNLOCK(&ignore, p);
  return ok;
}

}  // namespace ql::store

using namespace ql::store;
namespace arena = ql::store::arena;

extern "C" {

// The offset is checked against the segment's size, not against the start of an object. Each
// successful call adds one lock that an OBJUNLOCK must give back; failures leave none.
void* OBJLOCK(CDBSTATUS* st, HOBJFILE file, OBJID id) {
  *st = 0;
  ObjFile* f = fileOf(file);
  if (!f) {
    *st = CDBSTATUS_BAD_HANDLE;
    return nullptr;
  }
  SegEntry* e = findEntry(st, *f, HIWORD(id));
  if (!e) return nullptr;
  WORD h = loadSegment(st, file, *e);
  LoadedSeg* s = segOf(h);
  if (!s) return nullptr;
  if (LOWORD(id) >= s->memSize()) {
    *st = CDBSTATUS_DAMAGED;
    return nullptr;
  }
  lockSeg(*s);
  return s->base + LOWORD(id);
}

void* OBJLOCKSEG(CDBSTATUS* st, HOBJFILE file, WORD segId) {
  void* p = OBJLOCK(st, file, MAKELONG(arena::kFirstBlock + 4, segId));
  if (p && !arena::hasPrincipal(segAt(p)->base)) {
    // The status is set after the unlock because OBJUNLOCK begins by clearing it.
    OBJUNLOCK(st, p);
    *st = CDBSTATUS_DAMAGED;
    return nullptr;
  }
  return p;
}

void* OBJLOCKNEAR(CDBSTATUS* st, const void* inSegment, WORD offset) {
  *st = 0;
  LoadedSeg* s = segForPointer(st, inSegment);
  if (!s) return nullptr;
  if (offset >= s->memSize()) {
    *st = CDBSTATUS_DAMAGED;
    return nullptr;
  }
  lockSeg(*s);
  return s->base + offset;
}

void OBJUNLOCK(CDBSTATUS* st, const void* object) {
  *st = 0;
  WORD h = 0;
  LoadedSeg* s = segAt(object, &h);
  if (!s) {
    // Not in a segment: a plain global block handed out by the store, given back.
    HGLOBAL g = GlobalPtrHandle(object);
    if (!g) {
      *st = CDBSTATUS_BAD_HANDLE;
      return;
    }
    while (GlobalFlags(g) & GMEM_LOCKCOUNT) GlobalUnlock(g);
    GlobalFree(g);
    return;
  }
  if (s->base[4] == 0) CDBFATALHERE();  // unlock of an unlocked segment
  s->base[4]--;
  // Giving a segment back counts as use, so one just unlocked is among the last to be discarded.
  touch(*s);
  if (s->freedDuringCall && s->base[4] == 0) releaseFreedSegment(object);
}

OBJID OBJNEWSEG(CDBSTATUS* st, HOBJFILE file, WORD type, WORD size) {
  *st = 0;
  ObjFile* f = fileOf(file);
  if (!f) {
    *st = CDBSTATUS_BAD_HANDLE;
    return 0;
  }
  const WORD n = size < 2 ? 2 : size;
  const DWORD arenaBytes = 8 + arena::need(n);
  if (size > kMaxRequest || arenaBytes > kMaxArena) {
    *st = CDBSTATUS_LAYER_FULL;
    return 0;
  }
  WORD id = 0;
  bool ok = createSegment(st, file, *f, type, arenaBytes, &id, [&](uint8_t* m) {
    arena::init(m, static_cast<WORD>(arenaBytes));
    // The principal object is known by its place, so the first allocation must land on the first
    // block; anything else makes createSegment undo the segment.
    if (arena::alloc(m, n) != arena::kFirstBlock) return false;
    arena::setCount(m, arena::count(m), true);
    ql::store16(m + arena::kFirstBlock + 2, type);
    return true;
  });
  return ok ? MAKELONG(static_cast<WORD>(arena::kFirstBlock + 4), id) : 0;
}

void* OBJNEWNEAR(CDBSTATUS* st, const void* inSegment, DWORD sizeAndType) {
  *st = 0;
  LoadedSeg* s = segForPointer(st, inSegment);
  if (!s) return nullptr;
  const WORD size = LOWORD(sizeAndType) < 2 ? 2 : LOWORD(sizeAndType);
  if (size > kMaxRequest) {
    *st = CDBSTATUS_LAYER_FULL;
    return nullptr;
  }
  // Tries the free space first, then grows the arena once and tries again. The segment does not
  // move, so pointers to its other objects stay valid.
  WORD blk = arena::alloc(s->base, size, &s->starts);
  if (!blk) {
    if (!growArena(st, *s, size)) return nullptr;
    blk = arena::alloc(s->base, size, &s->starts);
    if (!blk) {
      *st = CDBSTATUS_DAMAGED;
      return nullptr;
    }
  }
  ql::store16(s->base + blk + 2, HIWORD(sizeAndType));
  markChanged(*s);
  return s->base + blk + 4;
}

// The high word is the object's present offset, the low word its new size. The object may move
// within the segment, so the caller must use the returned offset from then on; 0 means failure.
WORD OBJREALLOCNEAR(CDBSTATUS* st, const void* inSegment, DWORD sizeAndOffset) {
  *st = 0;
  LoadedSeg* s = segForPointer(st, inSegment);
  if (!s) return 0;
  const WORD size = LOWORD(sizeAndOffset) < 2 ? 2 : LOWORD(sizeAndOffset);
  WORD blk = arena::blockOfObject(s->base, HIWORD(sizeAndOffset), s->starts);
  if (!blk || size > kMaxRequest) {
    *st = blk ? CDBSTATUS_LAYER_FULL : CDBSTATUS_DAMAGED;
    return 0;
  }
  WORD to = arena::realloc(s->base, blk, size, &s->starts);
  if (!to) {
    if (!growArena(st, *s, size)) return 0;
    to = arena::realloc(s->base, blk, size, &s->starts);
    if (!to) {
      *st = CDBSTATUS_DAMAGED;
      return 0;
    }
  }
  markChanged(*s);
  return static_cast<WORD>(to + 4);
}

BOOL OBJFREENEAR(CDBSTATUS* st, const void* inSegment, WORD offset) {
  *st = 0;
  WORD h = 0;
  LoadedSeg* s = segForPointer(st, inSegment, &h);
  if (!s) return FALSE;
  WORD blk = arena::blockOfObject(s->base, offset, s->starts);
  if (!blk) {
    *st = CDBSTATUS_DAMAGED;
    return FALSE;
  }
  // The object's class is told first and can refuse: a non-zero answer or a status leaves the
  // object in place.
  if (sendFree(st, s, offset) || *st) return FALSE;
  s = segOf(h);  // the class may have changed the segment
  if (!s || s->freedDuringCall) return TRUE;
  if (!arena::free(s->base, blk, &s->starts)) {
    *st = CDBSTATUS_DAMAGED;
    return FALSE;
  }
  // A segment with no objects left is freed whole. If a caller still holds it, its memory lasts
  // until the last unlock.
  if (arena::count(s->base) == 0) {
    ObjFile* f = ownerOf(*s);
    return f ? OBJFREESEG(st, s->file, MAKELONG(0, s->segId)) : FALSE;
  }
  markChanged(*s);
  return TRUE;
}

BOOL OBJFREE(CDBSTATUS* st, HOBJFILE file, OBJID id) {
  void* p = OBJLOCK(st, file, id);
  if (!p) return FALSE;
  BOOL ok = OBJFREENEAR(st, p, LOWORD(id));
  CDBSTATUS ignore = 0;
  // If the free emptied the segment and nobody else holds it, this unlock is what releases the
  // memory.
  OBJUNLOCK(&ignore, p);
  return ok;
}

BOOL OBJFREESEG(CDBSTATUS* st, HOBJFILE file, OBJID id) {
  *st = 0;
  ObjFile* f = fileOf(file);
  if (!f) {
    *st = CDBSTATUS_BAD_HANDLE;
    return FALSE;
  }
  const WORD segId = HIWORD(id);
  SegEntry* e = findEntry(st, *f, segId);
  if (!e) return FALSE;
  // The handle is read before the entry is cleared, since the entry is the only link from the id
  // to the loaded image.
  WORD h = e->loaded;
  releaseSpace(*f, e->blk);
  countDown(*f, segId);
  *e = SegEntry{};
  if (LoadedSeg* s = segOf(h)) {
    if (s->base[4]) {  // a caller still holds it: freed at its last unlock
      s->file = 0;
      ql::store16(s->base, 0);
      s->freedDuringCall = true;
    } else {
      unloadSegment(h);
    }
  }
  f->flags |= kFileChanged;
  return TRUE;
}

void* OBJTOUCH(const void* object) {
  LoadedSeg* s = segAt(object);
  if (!s || s->freedDuringCall) return nullptr;
  markChanged(*s);
  return const_cast<void*>(object);
}

OBJID OBJOOTOOH(CDBSTATUS* st, HGLOBAL selector, WORD offset) {
  *st = 0;
  for (const auto& s : store().segs)
    if (s && s->mem == selector && !s->freedDuringCall) return MAKELONG(offset, s->segId);
  return 0;
}

OBJID OBJOPTOOH(CDBSTATUS* st, const void* object) {
  *st = 0;
  LoadedSeg* s = segAt(object);
  if (!s || s->freedDuringCall) return 0;
  return MAKELONG(static_cast<WORD>(static_cast<const uint8_t*>(object) - s->base), s->segId);
}

WORD OBJPRINCIPALOO(CDBSTATUS* st, const void* inSegment) {
  *st = 0;
  LoadedSeg* s = segForPointer(st, inSegment);
  return s && arena::hasPrincipal(s->base) ? static_cast<WORD>(arena::kFirstBlock + 4) : 0;
}

HOBJFILE OBJGETFILE(CDBSTATUS* st, const void* inSegment) {
  *st = 0;
  LoadedSeg* s = segForPointer(st, inSegment);
  return s ? s->file : 0;
}

// The low word is 1 for a changed segment and the high word is its handle: a changed segment with
// handle 3 gives 0x00030001.
DWORD OBJSEGSTATE(CDBSTATUS* st, const void* inSegment) {
  *st = 0;
  WORD h = 0;
  LoadedSeg* s = segForPointer(st, inSegment, &h);
  return s ? MAKELONG(s->changed ? 1 : 0, h) : 0;
}

WORD OBJNEARSIZE(CDBSTATUS* st, const void* inSegment, WORD offset) {
  *st = 0;
  LoadedSeg* s = segForPointer(st, inSegment);
  if (!s) return 0;
  WORD blk = arena::blockOfObject(s->base, offset, s->starts);
  if (!blk) {
    *st = CDBSTATUS_DAMAGED;
    return 0;
  }
  return static_cast<WORD>(arena::room(s->base, blk) - 2);  // the type word is not data
}

}  // extern "C"

namespace ql::store {
WORD nearSizeAt(const void* object) {
  LoadedSeg* s = segAt(object);
  if (!s || s->freedDuringCall) return 0;
  const auto offset = static_cast<WORD>(static_cast<const uint8_t*>(object) - s->base);
  if (offset == 0 && s->segId == 0) return 0;  // OBJOPTOOH's "no object"
  WORD blk = arena::blockOfObject(s->base, offset, s->starts);
  return blk ? static_cast<WORD>(arena::room(s->base, blk) - 2) : 0;
}

// 0 means either an unchanged segment or an address in none; the status that would tell them apart
// is dropped.
DWORD segmentChangedAnswer(const void* inSegment) {
  CDBSTATUS s = 0;
  const auto changed = static_cast<SHORT>(LOWORD(OBJSEGSTATE(&s, inSegment)));
  return static_cast<DWORD>(static_cast<LONG>(changed));
}
}  // namespace ql::store

extern "C" {

OBJID OBJCOPYSEG(CDBSTATUS* st, HOBJFILE from, HOBJFILE to, OBJID id) {
  void* p = OBJLOCK(st, from, MAKELONG(0, HIWORD(id)));
  if (!p) return 0;
  LoadedSeg* src = segAt(p);
  const DWORD arenaBytes = arena::size(src->base);
  // The image is copied out because the source is unlocked before the new segment is made, and
  // making room for that one may discard the source.
  std::vector<uint8_t> image(src->base, src->base + 8 + arenaBytes);
  SegEntry* se = nullptr;
  if (ObjFile* ff = fileOf(from)) se = findEntry(st, *ff, HIWORD(id));
  WORD type = se ? se->type : 0;
  CDBSTATUS ignore = 0;
  OBJUNLOCK(&ignore, p);
  ObjFile* f = fileOf(to);
  if (!f) {
    *st = CDBSTATUS_BAD_HANDLE;
    return 0;
  }
  WORD segId = 0;
  bool ok = createSegment(st, to, *f, type, arenaBytes, &segId, [&](uint8_t* m) {
    std::memcpy(m, image.data(), image.size());
    return true;
  });
  // The arena is copied byte for byte, so the object keeps its offset and only the segment id
  // differs.
  return ok ? MAKELONG(LOWORD(id), segId) : 0;
}

WORD OBJSEGFREEPERCENT(CDBSTATUS* st, HOBJFILE file, OBJID id) {
  void* p = OBJLOCK(st, file, MAKELONG(0, HIWORD(id)));
  if (!p) return 0;
  const uint8_t* m = segAt(p)->base;
  DWORD grow = kMaxArena - arena::size(m);
  DWORD largest = arena::largestFree(m);
  // A free last block runs on into the room the arena can still grow by.
  bool lastFree = !(ql::load16(m + 12) & 1);
  // The word at 12 holds the last block's offset, with bit 0 set while it is in use. If that block
  // is free at 900 and the arena ends at 1000, it offers 98 bytes, which join the room still to
  // grow; if it is in use, only that growth counts.
  DWORD lastRoom = lastFree ? static_cast<DWORD>(arena::end(m) - (ql::load16(m + 12) & 0xFFFE) - 2) : 0;
  DWORD run = std::max(largest, lastRoom + grow);
  CDBSTATUS ignore = 0;
  OBJUNLOCK(&ignore, p);
  DWORD pct = run * 100 / kMaxArena;
  return static_cast<WORD>(pct > 100 ? 100 : pct);
}

}  // extern "C"
