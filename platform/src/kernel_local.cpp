// Local heaps: blocks carved out of a range of one global block.
//
// The bytes of every local block live inside the global block (the heap's
// "segment"), so code that locks the segment finds them at their offsets. The
// bookkeeping (where each block lies, its flags and lock count) is kept apart
// from those bytes, so a caller that overruns a block cannot damage the heap.
//
// Handles are nonzero 16-bit values unique within the heap:
//  - a fixed block's handle is its offset in the segment (a multiple of 4);
//  - a moveable block's handle is 2 modulo 4, from a table of its own; fresh
//    handles are handed out first and freed ones come back oldest first.
// The heap never extends past the end of its global block, nor past the end
// given to LocalInit: an allocation that does not fit returns 0.
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "kernel_internal.h"
#include "platform/kernel.h"

namespace {

constexpr UINT kDefaultSegmentSize = 0xFFF0;
constexpr UINT kDefaultHeapStart = 16;

struct LBlock {
  UINT off = 0;
  UINT size = 0;   // bytes asked for
  UINT span = 0;   // bytes taken in the segment (size rounded up to 4)
  uint32_t locks = 0;
  bool moveable = false;
  bool discardable = false;
  bool discarded = false;
};

UINT spanFor(UINT size) { return static_cast<UINT>((static_cast<DWORD>(size ? size : 1) + 3u) & ~3u); }

struct Heap {
  HGLOBAL seg = 0;
  DWORD start = 0;  // first usable offset (multiple of 4, never 0)
  DWORD end = 0;    // end of the range given to LocalInit (exclusive)
  std::map<UINT, HLOCAL> placed;               // offset -> handle of blocks with bytes
  std::unordered_map<HLOCAL, LBlock> blocks;   // every live handle
  std::deque<HLOCAL> freedMoveable;            // oldest first
  DWORD nextMoveable = 2;

  DWORD limit() const {
    DWORD size = 0;
    ql::platform::kernel_detail::globalBytes(seg, &size);
    return end < size ? end : size;
  }
  uint8_t* base() const { return ql::platform::kernel_detail::globalBytes(seg, nullptr); }
  bool liveBlocks() const { return !blocks.empty(); }

  LBlock* find(HLOCAL h) {
    auto it = blocks.find(h);
    return it == blocks.end() ? nullptr : &it->second;
  }

  // First gap of `span` bytes at or above start; `skip` is treated as free.
  bool findGap(UINT span, HLOCAL skip, DWORD* at) const {
    DWORD cursor = start, lim = limit();
    for (const auto& [off, h] : placed) {
      if (h == skip) continue;
      if (off >= cursor && off - cursor >= span) break;
      DWORD e = off + blocks.at(h).span;
      if (e > cursor) cursor = e;
    }
    if (cursor > lim || lim - cursor < span) return false;
    *at = cursor;
    return true;
  }

  DWORD largestGap() const {
    DWORD cursor = start, lim = limit(), best = 0;
    for (const auto& [off, h] : placed) {
      if (off > cursor && off - cursor > best) best = off - cursor;
      DWORD e = off + blocks.at(h).span;
      if (e > cursor) cursor = e;
    }
    if (lim > cursor && lim - cursor > best) best = lim - cursor;
    return best;
  }

  // Slides unlocked moveable blocks toward the start of the heap.
  void compact() {
    uint8_t* b = base();
    if (!b) return;
    std::map<UINT, HLOCAL> moved;
    DWORD cursor = start;
    for (const auto& [off, h] : placed) {
      LBlock& blk = blocks.at(h);
      if (blk.moveable && blk.locks == 0 && off > cursor) {
        std::memmove(b + cursor, b + off, blk.size);
        blk.off = static_cast<UINT>(cursor);
      }
      moved.emplace(blk.off, h);
      cursor = blk.off + blk.span;
    }
    placed.swap(moved);
  }

  // Drops the bytes of unlocked discardable blocks.
  bool discardSome() {
    bool any = false;
    for (auto it = placed.begin(); it != placed.end();) {
      LBlock& blk = blocks.at(it->second);
      if (blk.discardable && blk.moveable && blk.locks == 0) {
        blk.discarded = true;
        blk.size = blk.span = 0;
        it = placed.erase(it);
        any = true;
      } else {
        ++it;
      }
    }
    return any;
  }

  // Finds room for `span` bytes, compacting and then discarding when allowed.
  bool room(UINT span, bool mayCompact, HLOCAL skip, DWORD* at) {
    if (findGap(span, skip, at)) return true;
    if (!mayCompact) return false;
    compact();
    if (findGap(span, skip, at)) return true;
    if (discardSome()) {
      compact();
      if (findGap(span, skip, at)) return true;
    }
    return false;
  }

  HLOCAL takeMoveableHandle() {
    if (nextMoveable <= 0xFFFE) {
      HLOCAL h = static_cast<HLOCAL>(nextMoveable);
      nextMoveable += 4;
      return h;
    }
    if (freedMoveable.empty()) return 0;
    HLOCAL h = freedMoveable.front();
    freedMoveable.pop_front();
    return h;
  }
};

struct LocalState {
  std::unordered_map<HGLOBAL, std::unique_ptr<Heap>> heaps;  // by segment
  HGLOBAL defaultSeg = 0;
  UINT dataSegment = 0;
};

LocalState& state() {
  static LocalState s;
  return s;
}

Heap* heapOf(HGLOBAL seg) {
  auto& hs = state().heaps;
  auto it = hs.find(seg);
  return it == hs.end() ? nullptr : it->second.get();
}

bool initHeap(HGLOBAL seg, DWORD start, DWORD end) {
  DWORD size = 0;
  if (!ql::platform::kernel_detail::globalBytes(seg, &size)) return false;
  DWORD first = (start + 3u) & ~3u;
  if (first == 0) first = 4;
  if (end <= first || first >= size) return false;
  Heap* old = heapOf(seg);
  if (old && old->liveBlocks()) return false;  // never wipe blocks still in use
  auto heap = std::make_unique<Heap>();
  heap->seg = seg;
  heap->start = first;
  heap->end = end;
  state().heaps[seg] = std::move(heap);
  ql::platform::kernel_detail::markLocalSegment(seg);
  return true;
}

HGLOBAL ensureDefaultSegment() {
  LocalState& s = state();
  if (s.defaultSeg && heapOf(s.defaultSeg)) return s.defaultSeg;
  HGLOBAL seg = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kDefaultSegmentSize);
  if (!seg) return 0;
  if (!initHeap(seg, kDefaultHeapStart, kDefaultSegmentSize)) {
    GlobalFree(seg);
    return 0;
  }
  s.defaultSeg = seg;
  return seg;
}

// The heap the Local routines work on now; created on first use for the default.
Heap* current() {
  LocalState& s = state();
  if (s.dataSegment) return heapOf(s.dataSegment);
  HGLOBAL seg = ensureDefaultSegment();
  return seg ? heapOf(seg) : nullptr;
}

}  // namespace

namespace ql::platform::kernel_detail {
void localSegmentGone(HGLOBAL h) {
  LocalState& s = state();
  s.heaps.erase(h);
  if (s.defaultSeg == h) s.defaultSeg = 0;
}

HGLOBAL currentDataSegment() {
  LocalState& s = state();
  return s.dataSegment ? s.dataSegment : s.defaultSeg;
}
}  // namespace ql::platform::kernel_detail

extern "C" {

UINT PlatformSetDataSegment(UINT segment) {
  UINT old = state().dataSegment;
  state().dataSegment = segment;
  return old;
}

BOOL LocalInit(UINT segment, UINT start, UINT end) {
  LocalState& s = state();
  if (segment == 0) segment = s.dataSegment;
  if (segment == 0) {
    // The default heap serves every module of the process: when it already
    // holds blocks it stays as it is.
    if (s.defaultSeg) {
      Heap* h = heapOf(s.defaultSeg);
      if (h && h->liveBlocks()) return TRUE;
      GlobalFree(s.defaultSeg);
      s.defaultSeg = 0;
    }
    HGLOBAL seg = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, end);
    if (!seg) return FALSE;
    if (!initHeap(seg, start, end)) {
      GlobalFree(seg);
      return FALSE;
    }
    s.defaultSeg = seg;
    return TRUE;
  }
  return initHeap(static_cast<HGLOBAL>(segment), start, end) ? TRUE : FALSE;
}

HLOCAL LocalAlloc(UINT flags, UINT bytes) {
  Heap* heap = current();
  if (!heap) return 0;
  const bool moveable = (flags & LMEM_MOVEABLE) != 0;
  LBlock blk;
  blk.moveable = moveable;
  blk.discardable = moveable && (flags & LMEM_DISCARDABLE) != 0;
  if (bytes == 0) {
    if (!moveable) return 0;
    HLOCAL h = heap->takeMoveableHandle();
    if (!h) return 0;
    blk.discarded = true;  // a moveable block of no bytes starts out discarded
    heap->blocks.emplace(h, blk);
    return h;
  }
  HLOCAL h = 0;
  if (moveable) {
    h = heap->takeMoveableHandle();
    if (!h) return 0;
  }
  DWORD at = 0;
  const UINT span = spanFor(bytes);
  if (!heap->room(span, !(flags & LMEM_NOCOMPACT), 0, &at)) {
    if (moveable) heap->freedMoveable.push_back(h);
    return 0;
  }
  blk.off = static_cast<UINT>(at);
  blk.size = bytes;
  blk.span = span;
  if (!moveable) h = blk.off;
  if (flags & LMEM_ZEROINIT) std::memset(heap->base() + at, 0, bytes);
  heap->blocks.emplace(h, blk);
  heap->placed.emplace(blk.off, h);
  return h;
}

HLOCAL LocalReAlloc(HLOCAL h, UINT bytes, UINT flags) {
  Heap* heap = current();
  LBlock* pb = heap ? heap->find(h) : nullptr;
  if (!pb) return 0;
  LBlock& b = *pb;
  if (flags & LMEM_MODIFY) {
    b.discardable = b.moveable && (flags & LMEM_DISCARDABLE) != 0;
    return h;
  }
  if (bytes == 0) {
    if (!(flags & LMEM_MOVEABLE) || !b.moveable || b.locks) return 0;
    if (!b.discarded) {
      heap->placed.erase(b.off);
      b.discarded = true;
      b.size = b.span = 0;
    }
    return h;
  }
  const bool zero = (flags & LMEM_ZEROINIT) != 0;
  const bool mayCompact = !(flags & LMEM_NOCOMPACT);
  const UINT span = spanFor(bytes);
  DWORD at = 0;
  if (b.discarded) {
    if (!heap->room(span, mayCompact, 0, &at)) return 0;
    b.off = static_cast<UINT>(at);
    b.size = bytes;
    b.span = span;
    b.discarded = false;
    if (zero) std::memset(heap->base() + at, 0, bytes);
    heap->placed.emplace(b.off, h);
    return h;
  }
  // In place: a shrink, or a growth into the free bytes that follow.
  auto next = heap->placed.upper_bound(b.off);
  DWORD roomEnd = next == heap->placed.end() ? heap->limit() : next->first;
  if (b.off + static_cast<DWORD>(span) <= roomEnd) {
    if (zero && bytes > b.size) std::memset(heap->base() + b.off + b.size, 0, bytes - b.size);
    b.size = bytes;
    b.span = span;
    return h;
  }
  if (!b.moveable || b.locks) return 0;  // fixed and locked blocks keep their place
  // Move: keep the bytes aside in case compaction runs over the old place.
  std::vector<uint8_t> keep(heap->base() + b.off, heap->base() + b.off + b.size);
  const UINT oldOff = b.off;
  heap->placed.erase(oldOff);
  if (!heap->room(span, mayCompact, 0, &at)) {
    // Put the block back; the old span is free again after any compaction.
    if (!heap->findGap(b.span, 0, &at)) at = oldOff;
    b.off = static_cast<UINT>(at);
    std::memcpy(heap->base() + at, keep.data(), keep.size());
    heap->placed.emplace(b.off, h);
    return 0;
  }
  uint8_t* base = heap->base();
  std::memcpy(base + at, keep.data(), keep.size());
  if (zero) std::memset(base + at + b.size, 0, bytes - b.size);
  b.off = static_cast<UINT>(at);
  b.size = bytes;
  b.span = span;
  heap->placed.emplace(b.off, h);
  return h;
}

void* LocalLock(HLOCAL h) {
  Heap* heap = current();
  LBlock* b = heap ? heap->find(h) : nullptr;
  if (!b || b->discarded) return nullptr;
  DWORD segSize = 0;
  uint8_t* base = ql::platform::kernel_detail::globalBytes(heap->seg, &segSize);
  if (!base || static_cast<DWORD>(b->off) + b->size > segSize) return nullptr;  // segment shrank under it
  if (b->moveable) ++b->locks;
  return base + b->off;
}

BOOL LocalUnlock(HLOCAL h) {
  Heap* heap = current();
  LBlock* b = heap ? heap->find(h) : nullptr;
  if (!b || b->locks == 0) return FALSE;
  --b->locks;
  return b->locks ? TRUE : FALSE;
}

HLOCAL LocalFree(HLOCAL h) {
  Heap* heap = current();
  LBlock* b = heap ? heap->find(h) : nullptr;
  if (!b || b->locks) return h;  // a locked block is not freed
  if (!b->discarded) heap->placed.erase(b->off);
  if (b->moveable) heap->freedMoveable.push_back(h);
  heap->blocks.erase(h);
  return 0;
}

UINT LocalSize(HLOCAL h) {
  Heap* heap = current();
  LBlock* b = heap ? heap->find(h) : nullptr;
  return b && !b->discarded ? b->size : 0;
}

UINT LocalFlags(HLOCAL h) {
  Heap* heap = current();
  LBlock* b = heap ? heap->find(h) : nullptr;
  if (!b) return 0;
  UINT f = static_cast<UINT>(b->locks > LMEM_LOCKCOUNT ? LMEM_LOCKCOUNT : b->locks);
  if (b->discardable) f |= LMEM_DISCARDABLE;
  if (b->discarded) f |= LMEM_DISCARDED;
  return f;
}

UINT LocalCompact(UINT minFree) {
  Heap* heap = current();
  if (!heap) return 0;
  heap->compact();
  if (heap->largestGap() < minFree && heap->discardSome()) heap->compact();
  DWORD g = heap->largestGap();
  return static_cast<UINT>(g > 0xFFFF ? 0xFFFF : g);
}

}  // extern "C"
