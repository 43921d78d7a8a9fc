// The script heap: frames, allocation, critical sections, mark and sweep,
// reference records, the heap registry and the collector callbacks.
#include "values/heap.h"

#include <cstring>
#include <new>

#include "memory/alloc_retry.h"
#include "memory/arena.h"
#include "memory/block.h"

using namespace ql::mem;

namespace {

constexpr const char* kHeap = "memory\\heap";
constexpr const char* kCdbHeap = "memory\\cdbheap";
// Ends the list of free registry slots.
constexpr WORD kNoSlot = 0xFFFF;
// The list of protected entries stops growing before it reaches this size, so its counts fit a
// WORD.
constexpr WORD kCritSectLimit = 0x4000;

// ---- The heap registry: every heap of every client ---------------------------
struct Registry {
  bool exists = false;
  WORD wCapacity = 0;
  // The heaps registered now. While the free list is empty the slots below this number are all
  // taken, so it is also the first unused slot.
  WORD wCount = 0;
  // Released slots form a list that starts here and runs through nextFree, which has one entry for
  // each entry of `slots`.
  WORD wFreeHead = kNoSlot;
  std::vector<HEAP*> slots;
  std::vector<WORD> nextFree;
};
Registry g_reg;

// Shared by all heaps. While a callback is null, the uses it would report are not counted.
ql::value::ReferenceCounter g_refs{nullptr, nullptr};

void addUse(DWORD ref) {
  if (g_refs.addUse) g_refs.addUse(ref);
}
void dropUse(DWORD ref) {
  if (g_refs.dropUse) g_refs.dropUse(ref);
}

// ---- Addresses ---------------------------------------------------------------
BYTE* seg(HEAP* heap, WORD block) { return heap->blockBase[block]; }
BYTE* at(HEAP* heap, DWORD a) { return heap->blockBase[addressBlock(a)] + addressOffset(a); }
WORD headLength(HEAP* heap, DWORD head) { return rd16(at(heap, head), FH_LENGTH); }
WORD arenaOf(DWORD head) { return static_cast<WORD>(addressOffset(head) + FH_ARENA); }
bool arenaReady(HEAP* heap, DWORD head) { return rd16(at(heap, head), FH_READY) != 0; }

// The arena of a head is set up by its first allocation and takes the rest of the head's length.
// Until then FH_READY is 0 and nothing may read the arena; resizing such a head just changes
// FH_LENGTH.
void ensureArena(HEAP* heap, DWORD head) {
  BYTE* h = at(heap, head);
  if (rd16(h, FH_READY)) return;
  WORD len = rd16(h, FH_LENGTH);
  QL_MEM_CHECK(len >= FH_HEAD_SIZE + ARENA_HEADER_SIZE, "lpFrame", kHeap);
  ARENAINIT(seg(heap, addressBlock(head)), arenaOf(head), static_cast<WORD>(len - FH_HEAD_SIZE));
  arenaHintReset(heap->arenaHint[addressBlock(head)], arenaOf(head));
  wr16(h, FH_READY, 1);
}

// The head, inside the frame whose own head is `fh`, of the storage that
// block `block` gives the frame; 0 when the block is not the frame's.
DWORD headInFrame(HEAP* heap, DWORD fh, WORD block) {
  if (!fh) return 0;  // a frame without storage yet
  if (addressBlock(fh) == block) return fh;
  // Additional blocks are chained by number, and 0 ends the chain. Their heads start at BH_HEAD,
  // while the frame's own head may lie further inside a block that it shares with lower frames.
  for (WORD b = rd16(at(heap, fh), FH_NEXT); b; b = rd16(seg(heap, b), BH_HEAD + FH_NEXT)) {
    if (b == block) return blockAddress(b, BH_HEAD);
  }
  return 0;
}

// Unlinks additional block `b` from the chain of the frame head `fh` and
// releases it.
void unlinkAndRelease(HEAP* heap, DWORD fh, WORD b) {
  BYTE* bh = seg(heap, b) + BH_HEAD;
  WORD prev = rd16(bh, FH_PREV);
  WORD next = rd16(bh, FH_NEXT);
  BYTE* f = at(heap, fh);
  // The first additional block has no predecessor, so the frame head's FH_NEXT takes its place in
  // the chain; likewise FH_LAST takes over for the last one. Removing the sole block leaves both
  // at 0.
  if (prev) wr16(seg(heap, prev), BH_HEAD + FH_NEXT, next); else wr16(f, FH_NEXT, next);
  if (next) wr16(seg(heap, next), BH_HEAD + FH_PREV, prev); else wr16(f, FH_LAST, prev);
  BLOCKRELEASE(heap, b);
}

// Whether heap address `a` (of a HEAPOBJ) names a live object.
bool liveObj(HEAP* heap, DWORD a) {
  // Takes an arbitrary address, so the order matters: each test makes the next read possible.
  // Passing does not prove that a piece starts here; freeObject asks the arena for that.
  WORD b = addressBlock(a), off = addressOffset(a);
  if (b >= MAX_BLOCKS || !heap->selBlocks[b]) return false;
  BYTE* s = seg(heap, b);
  // The busy word lies 2 bytes before the HEAPOBJ, which must itself fit in the block.
  if (off < 2 || (off & 1) || DWORD{off} + HEAPOBJ_SIZE > rd16(s, BH_SIZE)) return false;
  WORD frame = rd16(s, off + 2);
  if (frame >= heap->nFrames) return false;
  // The frame number in the object must agree with the block's place: that frame has to own
  // storage there.
  DWORD head = headInFrame(heap, heap->frames[frame].lpHead, b);
  if (!head) return false;
  DWORD first = DWORD{addressOffset(head)} + 26;
  // Frames can share a block, so the offset must also fall inside this head's own stretch, past
  // its bookkeeping.
  if (off < first || off >= DWORD{addressOffset(head)} + headLength(heap, head)) return false;
  return TSTBUSY(rd16(s, off - 2));
}

// Finds the reference record of the slot at heap address `slot`; answers
// the record's data offset (in the slot's block) or 0.
WORD locateSlot(HEAP* heap, DWORD slot) {
  WORD b = addressBlock(slot), off = addressOffset(slot);
  if (b >= MAX_BLOCKS || !heap->selBlocks[b]) return 0;
  BYTE* s = seg(heap, b);
  DWORD size = rd16(s, BH_SIZE);
  if ((off & 1) || DWORD{off} + 4 > size) return 0;
  DWORD end = 0;
  // HEAPFINDCDBVALUE closes each record with four 0xFF bytes. The search runs forward from the
  // slot to that end mark, and the start of the record follows from it by subtraction. Steps of 2
  // suit objects that are aligned to words only.
  for (DWORD p = off; p <= DWORD{off} + 84 && p + 4 <= size; p += 2) {
    if (rd16(s, p) == 0xFFFF && rd16(s, p + 2) == 0xFFFF) {
      end = p;
      break;
    }
  }
  if (!end || end < REFREC_END + HEAPOBJ_SIZE) return 0;
  DWORD rec = end - REFREC_END;
  if (!liveObj(heap, blockAddress(b, static_cast<WORD>(rec - HEAPOBJ_SIZE)))) return 0;
  // The mark bit is left out of the comparison, so records are found during a collection as well.
  if ((rd16(s, rec - HEAPOBJ_SIZE) & 0x7FFF) != (HEAP_KIND_CDBREF & 0x7FFF)) return 0;
  // The address must be the first byte of a slot: REFREC_SLOTS + 8 is the third slot, while
  // REFREC_SLOTS + 6 is refused.
  if (off < rec + REFREC_SLOTS || off >= rec + REFREC_END || (off - rec - REFREC_SLOTS) % 4 != 0)
    return 0;
  return static_cast<WORD>(rec);
}

// ---- The critical-section list -----------------------------------------------
// Nesting depth of critical sections; the flag stays set until the
// outermost section is left.
bool critAppend(HEAP* heap, DWORD entry) {
  // Grows the list in steps of CRITSECT_SIZE. When the limit or the memory is reached it answers
  // false and leaves the list and its counts as they were; the caller must then undo what it
  // wanted protected.
  if (heap->nCritSect == heap->nCritSectAlloc) {
    if (heap->nCritSectAlloc + CRITSECT_SIZE >= kCritSectLimit) return false;
    try {
      heap->lpCritSect.resize(heap->nCritSectAlloc + CRITSECT_SIZE);
    } catch (const std::bad_alloc&) {
      return false;
    }
    heap->nCritSectAlloc = static_cast<WORD>(heap->nCritSectAlloc + CRITSECT_SIZE);
  }
  heap->lpCritSect[heap->nCritSect++] = entry;
  return true;
}

// Whether heap address `a` lies in the storage of frame `frame`.
bool inFrameStorage(HEAP* heap, UINT frame, DWORD a) {
  DWORD fh = heap->frames[frame].lpHead;
  if (!fh) return false;
  WORD b = addressBlock(a);
  // The frame's own block can hold heads of other frames, so there the range decides. An
  // additional block belongs to one frame as a whole, so finding it in the chain is enough.
  if (b == addressBlock(fh)) {
    DWORD off = addressOffset(a);
    return off >= addressOffset(fh) && off < DWORD{addressOffset(fh)} + headLength(heap, fh);
  }
  return headInFrame(heap, fh, b) != 0;
}

// ---- Allocation --------------------------------------------------------------
WORD allocIn(HEAP* heap, DWORD head, WORD request) {
  // Answers the offset of the new HEAPOBJ in the block, or 0 when the piece does not fit.
  ensureArena(heap, head);
  return ARENAALLOC(seg(heap, addressBlock(head)), arenaOf(head), request, &heap->arenaHint[addressBlock(head)]);
}

// Grows the block of `head` in place when the head ends its block, so that
// a piece of `rounded` bytes fits. Answers whether it grew.
bool HEAPGROWARENA(HEAP* heap, WORD rounded, DWORD head) {
  WORD b = addressBlock(head);
  BYTE* s = seg(heap, b);
  BYTE* h = at(heap, head);
  DWORD size = rd16(s, BH_SIZE);
  DWORD len = rd16(h, FH_LENGTH);
  // Another head follows in this block, so bytes gained at the block's end would not adjoin this
  // head.
  if (size - len != addressOffset(head)) return false;
  bool ready = rd16(h, FH_READY) != 0;
  DWORD freeLen = ready ? len - FH_HEAD_SIZE - ARENAUSED(s, arenaOf(head)) : len - 2;
  if (freeLen >= rounded) return false;
  // Asks for the missing bytes and 4 more: with `rounded` 40 and 12 bytes free the request is 32.
  // The block may grow by a different amount, so the lengths below use `gained`.
  DWORD gained = BLOCKGROW(heap, b, rounded - freeLen + 4);
  if (!gained) return false;
  wr16(h, FH_LENGTH, static_cast<WORD>(len + gained));
  // An arena that is not set up yet needs no resizing, as ensureArena will take its size from the
  // new FH_LENGTH.
  if (ready) ARENARESIZE(s, arenaOf(head), 0, static_cast<WORD>(gained));
  return true;
}

// Heap address of a new HEAPOBJ in frame `frame`, or 0.
DWORD findSpace(HEAP* heap, UINT frame, WORD request, WORD rounded) {
  // The frame must have its storage already (see materialize). The newest block is tried first,
  // then the frame's other heads in chain order, each with a try at growing it; a new block is the
  // last resort.
  DWORD fh = heap->frames[frame].lpHead;
  WORD last = rd16(at(heap, fh), FH_LAST);
  DWORD target = last ? blockAddress(last, BH_HEAD) : fh;
  WORD o = allocIn(heap, target, request);
  if (!o && HEAPGROWARENA(heap, rounded, target)) o = allocIn(heap, target, request);
  if (o) return blockAddress(addressBlock(target), o);
  for (DWORD h = fh; h;) {
    if (h != target) {
      o = allocIn(heap, h, request);
      if (!o && HEAPGROWARENA(heap, rounded, h)) o = allocIn(heap, h, request);
      if (o) return blockAddress(addressBlock(h), o);
    }
    WORD next = rd16(at(heap, h), FH_NEXT);
    h = next ? blockAddress(next, BH_HEAD) : 0;
  }
  DWORD nh = BLOCKNEWFORFRAME(heap, fh, rounded);
  if (!nh) return 0;
  o = allocIn(heap, nh, request);
  // The new block was requested for a piece of this size, so failing to place it means damaged
  // bookkeeping, not lack of memory.
  QL_MEM_CHECK(o != 0, "lpNewFrame", kHeap);
  return blockAddress(addressBlock(nh), o);
}

// Frees the object whose HEAPOBJ is at heap address `obj`.
void freeObject(HEAP* heap, DWORD obj) {
  WORD b = addressBlock(obj), off = addressOffset(obj);
  BYTE* s = seg(heap, b);
  QL_MEM_CHECK(TSTBUSY(rd16(s, off - 2)), "*((LPWORD)((LPSTR)lpHObj-sizeof(WORD))) & 1", kHeap);
  WORD frame = rd16(s, off + 2);
  QL_MEM_CHECK(frame < heap->nFrames, "nFrame < HM(lpHeap)->nFrames", kHeap);
  DWORD fh = heap->frames[frame].lpHead;
  DWORD head = headInFrame(heap, fh, b);
  QL_MEM_CHECK(head != 0, "lpFrame", kHeap);
  // An entry of the critical-section list is emptied in place, so that the
  // counts that enclosing sections will restore keep their meaning.
  // A value word that a damaged or made-up compiled block names can point at
  // something that passes the cheap checks above without being a busy piece
  // of this arena: it is left alone rather than freed.
  const WORD arena = arenaOf(head);
  // The piece must start exactly at its busy word, 2 bytes before the HEAPOBJ. An arena without
  // busy pieces is settled by its count, before the search.
  if (rd16(s, arena + ARENA_BUSY_AT) == 0 ||
      arenaFindContaining(s, arena, static_cast<WORD>(off - 2)) != static_cast<WORD>(off - 2))
    return;
  for (WORD i = 0; i < heap->nCritSect; ++i) {
    if (heap->lpCritSect[i] == obj) heap->lpCritSect[i] = 0;
  }
  ARENAFREE(s, arena, off, &heap->arenaHint[b]);
  // An additional block goes back as soon as its last object is gone. The frame's own head stays
  // even when empty, because the frame and its chain hang on it. `s` must not be used after the
  // release.
  if (head != fh && ARENAISEMPTY(s, arena)) unlinkAndRelease(heap, fh, b);
}

// The sweep's question for each object: true keeps it. The mark is cleared on the way, so the next
// collection starts with unmarked objects.
bool keepMarked(BYTE* s, WORD obj) {
  WORD k = rd16(s, obj);
  if (!(k & HEAP_MARK_BIT)) return false;
  wr16(s, obj, static_cast<WORD>(k & ~HEAP_MARK_BIT));
  return true;
}

void setMark(BYTE* s, WORD obj) { wr16(s, obj, static_cast<WORD>(rd16(s, obj) | HEAP_MARK_BIT)); }

// The result keeps the kind bits of `ref` and puts the slot's own heap address below them. With
// ref 0x5C001234, block 3 and offset 0x0120 it is 0x5C030120.
DWORD slotResult(DWORD ref, WORD block, WORD slotOff) {
  return (ref & 0xFC000000u) | (DWORD{block} << 16) | slotOff;
}

void releaseHeapStorage(HEAP* heap) {
  DWORD fh = heap->frames[0].lpHead;
  if (fh) {
    // The chain goes first, because it starts in the head whose block is released next.
    BLOCKRELEASECHAIN(heap, fh);
    BLOCKRELEASE(heap, addressBlock(fh));
  }
  blockFreeSpares(heap);
}

// Drops the uses held by the reference records of the frame head `fh`.
void dropFrameReferences(HEAP* heap, DWORD fh) {
  for (DWORD rec = rd32(at(heap, fh), FH_CDBREF); rec; rec = rd32(at(heap, rec), REFREC_NEXT)) {
    BYTE* r = at(heap, rec);
    for (WORD i = 0; i < REFREC_SLOT_COUNT; ++i) {
      DWORD v = rd32(r, REFREC_SLOTS + 4u * i);
      if (v) {
        // Bit 0 of a slot is the collector's mark and not part of the reference. The slot is then
        // zeroed, so that another walk cannot give the same use back twice.
        dropUse(v & ~DWORD{1});
        wr32(r, REFREC_SLOTS + 4u * i, 0);
      }
    }
    wr16(r, REFREC_FREE, REFREC_SLOT_COUNT);
  }
}

template <class Fn>
void notifyAll(Fn&& fn) {
  // The registry is looked at afresh in each round, since a callback may register or remove heaps,
  // or end the registry, while the loop runs.
  for (WORD i = 0; g_reg.exists && i < g_reg.wCapacity && i < g_reg.slots.size(); ++i) {
    HEAP* h = g_reg.slots[i];
    if (h && h->lpfnUser) fn(h);
  }
}

uintptr_t stackMark() {
  // The address of a local variable records how deep the native stack is; it is a number for
  // comparing, not a pointer to follow. Bit 0 is cleared.
  volatile char here = 0;
  return reinterpret_cast<uintptr_t>(&here) & ~uintptr_t{1};
}

// The head of new frame `f` (every frame below it has one): frame 1 takes a
// block of its own; a higher frame is carved from the spare end of the head
// below it when 30 bytes or more are left there, else takes a new block.
// 0 when no block can be had.
DWORD carveHead(HEAP* heap, UINT f) {
  auto newBlockHead = [&]() -> DWORD {
    int b = BLOCKNEW(heap, 0, BLOCK_MIN_SIZE);
    return b < 0 ? 0 : blockAddress(static_cast<WORD>(b), BH_HEAD);
  };
  if (f == 1) return newBlockHead();
  DWORD lh = heap->lpCurFrame;
  BYTE* l = at(heap, lh);
  WORD len = rd16(l, FH_LENGTH);
  bool ready = rd16(l, FH_READY) != 0;
  // What the lower head must keep: its head and the used part of its arena, or 30 bytes when the
  // arena was never set up. For an unused head of length 500 that leaves 470 for the new head,
  // which starts 30 bytes further on.
  DWORD reserve = ready ? FH_HEAD_SIZE + ARENAUSED(seg(heap, addressBlock(lh)), arenaOf(lh)) : 30;
  long spare = static_cast<long>(len) - static_cast<long>(reserve);
  if (spare < 30) return newBlockHead();
  if (ready) ARENARESIZE(seg(heap, addressBlock(lh)), arenaOf(lh), 2, 0);
  wr16(l, FH_LENGTH, static_cast<WORD>(reserve));
  DWORD nh = lh + reserve;
  BYTE* n = at(heap, nh);
  // A zeroed head has no arena yet, no additional blocks and no reference records.
  std::memset(n, 0, FH_HEAD_SIZE);
  wr16(n, FH_LENGTH, static_cast<WORD>(spare));
  return nh;
}

// Gives every frame up to `frame` that was opened without storage
// (ql::value::openFrame) its head, lowest first, so that the frames with
// heads stay frames 0..k and lpCurFrame the top one's. False when a block
// cannot be had (the frames from there up stay without).
bool materialize(HEAP* heap, UINT frame) {
  if (heap->frames[frame].lpHead) return true;
  UINT first = frame;
  while (first > 1 && !heap->frames[first - 1].lpHead) --first;
  // Each new head becomes lpCurFrame at once, because carveHead cuts the following one from there.
  // After a failure the heads made so far stay in place.
  for (UINT f = first; f <= frame; ++f) {
    DWORD nh = carveHead(heap, f);
    if (!nh) return false;
    heap->frames[f].lpHead = nh;
    heap->lpCurFrame = nh;
  }
  return true;
}

}  // namespace

// ---- Exported routines -------------------------------------------------------------

extern "C" {

HEAP* HEAPREGISTER(HEAPUSERCALLBACK lpfnUser) {
  bool created = false;
  if (!g_reg.exists) {
    g_reg = Registry{};
    g_reg.exists = true;
    g_reg.wCapacity = 10;
    g_reg.slots.assign(10, nullptr);
    g_reg.nextFree.assign(10, kNoSlot);
    created = true;
  }
  // Undoes the registry only when this call created it and no heap has joined it.
  auto dropRegistry = [&] {
    if (created && g_reg.wCount == 0) g_reg = Registry{};
  };
  HEAP* heap = new (std::nothrow) HEAP{};
  if (!heap) {
    dropRegistry();
    return nullptr;
  }
  heap->wMagic = HEAP_MAGIC;
  int b = BLOCKNEW(heap, 0, BLOCK_MIN_SIZE);
  if (b < 0) {
    delete heap;
    dropRegistry();
    return nullptr;
  }
  heap->frames[0] = HEAPFRAME{0, blockAddress(static_cast<WORD>(b), BH_HEAD), 0};
  heap->lpCurFrame = heap->frames[0].lpHead;
  heap->nFrames = 1;
  heap->lpfnUser = lpfnUser;

  WORD slot;
  // Slots of heaps that have gone are used again before fresh ones.
  if (g_reg.wFreeHead != kNoSlot) {
    slot = g_reg.wFreeHead;
    g_reg.wFreeHead = g_reg.nextFree[slot];
  } else {
    if (g_reg.wCount >= g_reg.wCapacity) {
      // The registry makes room for 10 more slots and counts 9 of them.
      WORD cap = static_cast<WORD>(g_reg.wCapacity + 9);
      g_reg.slots.resize(cap, nullptr);
      g_reg.nextFree.resize(cap, kNoSlot);
      g_reg.wCapacity = cap;
    }
    slot = g_reg.wCount;
  }
  g_reg.slots[slot] = heap;
  g_reg.nextFree[slot] = kNoSlot;
  ++g_reg.wCount;
  return heap;
}

void HEAPDEREGISTER(HEAP* heap) {
  if (!heap) return;
  QL_MEM_CHECK(heap->wMagic == HEAP_MAGIC, "hHeapMgr", kHeap);
  QL_MEM_CHECK(heap->nFrames == 1, "HM(lpHeap)->nFrames == 1", kHeap);
  QL_MEM_CHECK(g_reg.exists, "zhHeaps", kHeap);
  // Without its callback the heap is passed over by notifyAll, so notices sent while the
  // references below are dropped no longer reach it.
  heap->lpfnUser = nullptr;
  // The references of frame 0 give their uses back with the heap.
  dropFrameReferences(heap, heap->frames[0].lpHead);
  releaseHeapStorage(heap);
  heap->lpCritSect.clear();
  for (WORD i = 0; i < g_reg.slots.size(); ++i) {
    if (g_reg.slots[i] == heap) {
      // The slot is emptied in place and put at the front of the free list, so the other heaps
      // keep theirs.
      g_reg.slots[i] = nullptr;
      g_reg.nextFree[i] = g_reg.wFreeHead;
      g_reg.wFreeHead = i;
      --g_reg.wCount;
      break;
    }
  }
  // The registry goes with the last heap; the next HEAPREGISTER starts a new one.
  if (g_reg.wCount == 0) g_reg = Registry{};
  heap->wMagic = 0;
  delete heap;
}

BOOL HEAPCREATEFRAME(HEAP* heap, uintptr_t dwOwner) {
  if (heap->nFrames >= HEAP_MAX_FRAMES) return FALSE;
  // A frame opened without storage must get its head first, since the new head may be cut from the
  // spare end of the one below.
  if (!materialize(heap, heap->nFrames - 1u)) return FALSE;
  DWORD nh = carveHead(heap, heap->nFrames);
  if (!nh) return FALSE;
  heap->lpCurFrame = nh;
  heap->frames[heap->nFrames] = HEAPFRAME{dwOwner, nh, stackMark()};
  ++heap->nFrames;
  return TRUE;
}

void HEAPRELEASEFRAME(HEAP* heap) {
  QL_MEM_CHECK(heap->nFrames > 1, "HM(lpHeap)->nFrames > 1", kHeap);
  UINT f = heap->nFrames - 1u;
  DWORD fh = heap->frames[f].lpHead;
  // Nothing above this frame exists, so lpCurFrame already names the highest frame that has a
  // head.
  if (!fh) {  // opened without storage and never given any: nothing to give back
    heap->nFrames = static_cast<WORD>(f);
    heap->frames[f] = HEAPFRAME{};
    return;
  }
  // A frame that held no reference and took no block of its own (a call
  // that made nothing) skips the walks.
  BYTE* head = at(heap, fh);
  if (rd32(head, FH_CDBREF)) dropFrameReferences(heap, fh);
  // Entries of the critical-section list that name the frame's storage go
  // with it.
  for (WORD i = 0; i < heap->nCritSect; ++i) {
    // An entry with bit 0 set names a reference slot, the others name objects; the bit is removed
    // to compare plain addresses. Entries are emptied, not taken out, so that saved counts still
    // fit.
    DWORD e = heap->lpCritSect[i] & ~DWORD{1};
    if (e && inFrameStorage(heap, f, e)) heap->lpCritSect[i] = 0;
  }
  heap->nFrames = static_cast<WORD>(f);
  if (rd16(head, FH_NEXT)) BLOCKRELEASECHAIN(heap, fh);
  else wr16(head, FH_LAST, 0);
  DWORD lh = heap->frames[f - 1].lpHead;
  heap->lpCurFrame = lh;
  // A head cut from the one below returns its bytes there: lengths 30 and 470 become 500 again. A
  // lower arena that is in use is widened by the same amount; one that is not will take its size
  // from FH_LENGTH later.
  if (addressBlock(fh) == addressBlock(lh)) {
    WORD len = headLength(heap, fh);
    BYTE* l = at(heap, lh);
    wr16(l, FH_LENGTH, static_cast<WORD>(rd16(l, FH_LENGTH) + len));
    if (rd16(l, FH_READY)) ARENARESIZE(seg(heap, addressBlock(lh)), arenaOf(lh), 0, len);
  } else {
    // This head began a block of its own, which is released whole.
    BLOCKRELEASE(heap, addressBlock(fh));
  }
  heap->frames[f] = HEAPFRAME{};
}

// May start a collection of all heaps, so a value that the callbacks do not mark and no critical
// section protects may be gone afterwards. Answers the address of the data, whose bytes are not
// cleared; on failure it answers null and sets wError.
void* HEAPALLOC(HEAP* heap, UINT nFrame, UINT wKind, UINT wSize) {
  QL_MEM_CHECK(nFrame < heap->nFrames, "nFrame < HM(lpHeap)->nFrames", kHeap);
  DWORD request = DWORD{wSize} + HEAPOBJ_SIZE;
  // 0 serves as the sign for a request too large for 16 bits, and is refused together with pieces
  // above the limit.
  WORD rounded = request > 0xFFFF ? 0 : ARENAROUNDSIZE(request);
  if (rounded == 0 || rounded > HEAP_LARGEST_PIECE) {
    heap->wError = HEAP_ERR_SIZE;
    return nullptr;
  }
  // dwLastGC holds dwgcThreshold as it stood after the last collection here, so the difference is
  // the growth since then. The new request counts before it is made.
  if (heap->dwgcThreshold - heap->dwLastGC + request > HEAP_GC_GROWTH) {
    HEAPCOLLECTALL();
    heap->dwLastGC = heap->dwgcThreshold;
  }
  DWORD obj = 0;
  if (!materialize(heap, nFrame)) {
    heap->wError = HEAP_ERR_NOMEMORY;
    return nullptr;
  }
  // The first failure triggers a collection and one more search; a second failure is final.
  for (int attempt = 0; attempt < 2 && !obj; ++attempt) {
    obj = findSpace(heap, nFrame, static_cast<WORD>(request), rounded);
    if (!obj && attempt == 0) HEAPCOLLECTALL();
  }
  if (!obj) {
    heap->wError = HEAP_ERR_NOMEMORY;
    return nullptr;
  }
  BYTE* s = seg(heap, addressBlock(obj));
  // Bit 15 of the kind word starts clear, so a new object is unmarked.
  wr16(s, addressOffset(obj), static_cast<WORD>(wKind & 0x7FFF));
  wr16(s, addressOffset(obj) + 2u, static_cast<WORD>(nFrame));
  // An object made in a critical section has to be on the list, or a sweep could take it before
  // anything refers to it. If it cannot be listed, it is freed again.
  if (heap->fInCritSect && !critAppend(heap, obj)) {
    freeObject(heap, obj);
    heap->wError = HEAP_ERR_NOMEMORY;
    return nullptr;
  }
  return s + addressOffset(obj) + HEAPOBJ_SIZE;
}

void HEAPFREE(HEAP* heap, void* data) {
  QL_MEM_CHECK(data != nullptr, "lpObject", kHeap);
  int b = blockFromAddress(heap, data);
  QL_MEM_CHECK(b >= 0, "selBlock", kHeap);
  auto off = static_cast<WORD>(static_cast<BYTE*>(data) - seg(heap, static_cast<WORD>(b)));
  // `data` is what HEAPALLOC answered; the HEAPOBJ lies directly before it.
  freeObject(heap, blockAddress(static_cast<WORD>(b), static_cast<WORD>(off - HEAPOBJ_SIZE)));
}

UINT HEAPENTERCRITSECT(HEAP* heap) { return ql::value::enterProtection(heap); }

void HEAPLEAVECRITSECT(HEAP* heap, UINT count) { ql::value::leaveProtection(heap, count); }

DWORD HEAPPOINTERTOVALUE(HEAP* heap, const void* data) {
  int b = blockFromAddress(heap, data);
  QL_MEM_CHECK(b >= 0, "selBlock", kHeap);
  const BYTE* s = seg(heap, static_cast<WORD>(b));
  auto off = static_cast<WORD>(static_cast<const BYTE*>(data) - s);
  WORD kind = static_cast<WORD>(rd16(s, off - HEAPOBJ_SIZE) & 0x7FFF);
  // Six bits of kind, ten of block number and sixteen of offset: kind 14 in block 2 at offset
  // 0x0100 gives 0x38020100.
  return (DWORD{kind & 0x3Fu} << 26) | (DWORD{rd16(s, BH_NUMBER)} << 16) | off;
}

void* HEAPVALUETOPOINTER(HEAP* heap, DWORD value) {
  WORD b = static_cast<WORD>((value >> 16) & 0x3FF);
  QL_MEM_CHECK(b < MAX_BLOCKS, "nBlock < MAX_BLOCKS", kHeap);
  // Makes sure that the block exists, not that the object is alive; HEAPISVALIDVALUE does the
  // fuller test.
  QL_MEM_CHECK(heap->selBlocks[b] != 0, "HM(lpHeap)->selBlocks[nBlock]", kHeap);
  return seg(heap, b) + (value & 0xFFFF);
}

UINT HEAPVALUETOFRAME(HEAP* heap, DWORD value) {
  // The frame number is the second word of the HEAPOBJ, directly before the data.
  return ql::load16(static_cast<BYTE*>(HEAPVALUETOPOINTER(heap, value)) - 2);
}

uintptr_t HEAPGETHANDLER(HEAP* heap, UINT nFrame) {
  QL_MEM_CHECK(nFrame < heap->nFrames, "nFrame < HM(lpHeap)->nFrames", kHeap);
  return heap->frames[nFrame].dwOwner;
}

uintptr_t HEAPGETBPFRAME(HEAP* heap, UINT nFrame) {
  QL_MEM_CHECK(nFrame < heap->nFrames, "nFrame < HM(lpHeap)->nFrames", kHeap);
  return heap->frames[nFrame].wBp;
}

void HEAPMARKFRAME(HEAP* heap, void* data) {
  auto* obj = static_cast<BYTE*>(data) - HEAPOBJ_SIZE;
  QL_MEM_CHECK(TSTBUSY(ql::load16(obj - 2)), "*((LPWORD)((LPSTR)lpHObj-sizeof(WORD))) & 1", kHeap);
  ql::store16(obj, static_cast<WORD>(ql::load16(obj) | HEAP_MARK_BIT));
}

// `p` may point anywhere inside an object. TRUE means that the address lies in the frame's
// storage, even when no object was there to mark.
BOOL HEAPMARKPOINTER(HEAP* heap, UINT nFrame, const void* p) {
  QL_MEM_CHECK(nFrame < heap->nFrames, "nFrame < HM(lpHeap)->nFrames", kHeap);
  int b = blockFromAddress(heap, p);
  if (b < 0) return FALSE;
  DWORD head = headInFrame(heap, heap->frames[nFrame].lpHead, static_cast<WORD>(b));
  if (!head) return FALSE;
  BYTE* s = seg(heap, static_cast<WORD>(b));
  auto off = static_cast<DWORD>(static_cast<const BYTE*>(p) - s);
  if (off < DWORD{addressOffset(head)} + 26 || off >= DWORD{addressOffset(head)} + headLength(heap, head))
    return FALSE;
  // An arena that was never set up holds no objects.
  if (arenaReady(heap, head)) ARENAMARKCONTAINING(s, arenaOf(head), setMark, static_cast<WORD>(off));
  return TRUE;
}

// Marking must be finished before this runs: objects and references of the frame without a mark
// are given up. Surviving ones come out unmarked.
void HEAPSWEEPFRAME(HEAP* heap, UINT nFrame) {
  QL_MEM_CHECK(nFrame < heap->nFrames, "nFrame < HM(lpHeap)->nFrames", kHeap);
  DWORD fh = heap->frames[nFrame].lpHead;
  if (!fh) return;  // no storage yet: nothing in it
  // 1. The frame's reference records are kept by the sweep of their slots.
  for (DWORD rec = rd32(at(heap, fh), FH_CDBREF); rec; rec = rd32(at(heap, rec), REFREC_NEXT))
    setMark(seg(heap, addressBlock(rec)), static_cast<WORD>(addressOffset(rec) - HEAPOBJ_SIZE));
  // 2. What critical sections are building stays, when it is still there.
  for (WORD i = 0; i < heap->nCritSect; ++i) {
    DWORD e = heap->lpCritSect[i];
    if (!e) continue;
    // Bit 0 tells the two sorts of entry apart: set for a reference slot, clear for an object.
    if (e & 1) {
      DWORD slot = e & ~DWORD{1};
      if (locateSlot(heap, slot)) {
        BYTE* sp = at(heap, slot);
        DWORD v = ql::load32(sp);
        // An empty slot stays 0; with the mark alone it would look like a reference.
        if (v) ql::store32(sp, v | 1);
      }
    } else if (liveObj(heap, e)) {
      setMark(seg(heap, addressBlock(e)), addressOffset(e));
    }
  }
  // 3. Unmarked references give their uses back; empty records leave.
  DWORD prev = 0;
  for (DWORD rec = rd32(at(heap, fh), FH_CDBREF); rec;) {
    BYTE* r = at(heap, rec);
    DWORD next = rd32(r, REFREC_NEXT);
    WORD freeSlots = rd16(r, REFREC_FREE);
    for (WORD i = 0; i < REFREC_SLOT_COUNT; ++i) {
      DWORD v = rd32(r, REFREC_SLOTS + 4u * i);
      // A marked reference loses its mark and stays. An unmarked one gives its use back and frees
      // its slot.
      if (v & 1) {
        wr32(r, REFREC_SLOTS + 4u * i, v & ~DWORD{1});
      } else if (v) {
        dropUse(v);
        wr32(r, REFREC_SLOTS + 4u * i, 0);
        ++freeSlots;
      }
    }
    wr16(r, REFREC_FREE, freeSlots);
    // A record whose slots are all free is taken out of the list and loses the mark from step 1,
    // so that the arena sweeps below free it. This step therefore has to come before them.
    if (freeSlots == REFREC_SLOT_COUNT) {
      BYTE* s = seg(heap, addressBlock(rec));
      WORD obj = static_cast<WORD>(addressOffset(rec) - HEAPOBJ_SIZE);
      wr16(s, obj, static_cast<WORD>(rd16(s, obj) & ~HEAP_MARK_BIT));
      if (prev) wr32(at(heap, prev), REFREC_NEXT, next); else wr32(at(heap, fh), FH_CDBREF, next);
    } else {
      prev = rec;
    }
    rec = next;
  }
  // 4. The frame head's own arena.
  if (arenaReady(heap, fh))
    ARENASWEEP(seg(heap, addressBlock(fh)), arenaOf(fh), keepMarked, &heap->arenaHint[addressBlock(fh)]);
  // 5. The additional blocks; an emptied one is released.
  for (WORD b = rd16(at(heap, fh), FH_NEXT); b;) {
    BYTE* s = seg(heap, b);
    // Read before the block may be released.
    WORD next = rd16(s, BH_HEAD + FH_NEXT);
    DWORD head = blockAddress(b, BH_HEAD);
    // A block whose arena was never set up counts as empty and is released too.
    WORD busy = arenaReady(heap, head) ? ARENASWEEP(s, arenaOf(head), keepMarked, &heap->arenaHint[b]) : 0;
    if (busy == 0) unlinkAndRelease(heap, fh, b);
    b = next;
  }
}

// TRUE means that the frame already held the reference, FALSE that a new slot was taken or that
// the call failed; a failure shows as *result being 0. The reference must be even, as bit 0 of a
// slot is the mark.
BOOL HEAPFINDCDBVALUE(HEAP* heap, UINT nFrame, DWORD ref, DWORD* result) {
  QL_MEM_CHECK(nFrame < heap->nFrames, "nFrame < HM(lpHeap)->nFrames", kCdbHeap);
  QL_MEM_CHECK((ref & 1) == 0, "((*lpvCdbRef) & 1)==0", kCdbHeap);
  if (!materialize(heap, nFrame)) {
    *result = 0;
    return FALSE;
  }
  DWORD fh = heap->frames[nFrame].lpHead;
  DWORD withFree = 0;
  for (DWORD rec = rd32(at(heap, fh), FH_CDBREF); rec; rec = rd32(at(heap, rec), REFREC_NEXT)) {
    BYTE* r = at(heap, rec);
    WORD freeSlots = rd16(r, REFREC_FREE);
    // Frame 0 does not look for an equal reference: each call there takes a slot and a use of its
    // own, which HEAPFREECDBVALUE can later give back alone.
    if (nFrame > 0 && freeSlots < REFREC_SLOT_COUNT) {
      for (WORD i = 0; i < REFREC_SLOT_COUNT; ++i) {
        if ((rd32(r, REFREC_SLOTS + 4u * i) & ~DWORD{1}) == ref) {
          *result = slotResult(ref, addressBlock(rec), static_cast<WORD>(addressOffset(rec) + REFREC_SLOTS + 4u * i));
          return TRUE;
        }
      }
    }
    // Remembers the first record with room while the search for an equal reference goes on. In
    // frame 0 nothing more is sought.
    if (!withFree && freeSlots > 0) {
      withFree = rec;
      if (nFrame == 0) break;
    }
  }
  if (!withFree) {
    auto* data = static_cast<BYTE*>(HEAPALLOC(heap, nFrame, HEAP_KIND_CDBREF, REFREC_SIZE));
    if (!data) {
      *result = 0;
      return FALSE;
    }
    int b = blockFromAddress(heap, data);
    withFree = blockAddress(static_cast<WORD>(b), static_cast<WORD>(data - seg(heap, static_cast<WORD>(b))));
    fh = heap->frames[nFrame].lpHead;
    std::memset(data, 0, REFREC_SIZE);
    // The new record is filled in completely, with the end mark that locateSlot looks for, before
    // the frame's list points to it.
    wr32(data, REFREC_NEXT, rd32(at(heap, fh), FH_CDBREF));
    wr16(data, REFREC_FREE, REFREC_SLOT_COUNT);
    wr32(data, REFREC_END, 0xFFFFFFFFu);
    wr32(at(heap, fh), FH_CDBREF, withFree);
  }
  BYTE* r = at(heap, withFree);
  WORD i = 0;
  while (i < REFREC_SLOT_COUNT && rd32(r, REFREC_SLOTS + 4u * i) != 0) ++i;
  QL_MEM_CHECK(i < REFREC_SLOT_COUNT, "wSize + sizeof(HEAPOBJ) > wFree", kCdbHeap);
  auto slotOff = static_cast<WORD>(addressOffset(withFree) + REFREC_SLOTS + 4u * i);
  // The slot is listed before it is filled, so a failure here leaves it empty and no use taken.
  // The 1 marks the entry as a slot.
  if (heap->fInCritSect && !critAppend(heap, blockAddress(addressBlock(withFree), slotOff) | 1)) {
    *result = 0;
    return FALSE;
  }
  wr32(r, REFREC_SLOTS + 4u * i, ref);
  wr16(r, REFREC_FREE, static_cast<WORD>(rd16(r, REFREC_FREE) - 1));
  addUse(ref);
  *result = slotResult(ref, addressBlock(withFree), slotOff);
  return FALSE;
}

void HEAPCOLLECTALL(void) {
  // Asks each heap's owner to collect, with code 0. The marking and sweeping happen through those
  // callbacks, not here.
  notifyAll([](HEAP* h) { h->lpfnUser(0, 0, 0); });
}

void HEAPNOTIFYOBJECTGONE(DWORD ref) {
  notifyAll([ref](HEAP* h) { h->lpfnUser(3, ref, 0); });
}

void HEAPNOTIFYBOOKGONE(void* bookEntry) {
  notifyAll([bookEntry](HEAP* h) { h->lpfnUser(4, reinterpret_cast<uintptr_t>(bookEntry), 0); });
}

void HEAPRELOCATECODE(const void* start, DWORD length, void* newPlace) {
  auto s = reinterpret_cast<uintptr_t>(start);
  auto place = reinterpret_cast<uintptr_t>(newPlace);
  notifyAll([&](HEAP* h) {
    for (UINT f = 0; f < h->nFrames && h->lpfnUser; ++f) {
      uintptr_t owner = h->frames[f].dwOwner;
      // Tests whether the owner lies in the moved range; the first comparison keeps the
      // subtraction from wrapping below `start`.
      if (owner < s || owner - s >= length) continue;
      // The callback gets the frame number in the low word and the length in the high word, and
      // answers the frame's new owner.
      uintptr_t answer = h->lpfnUser(1, MAKELONG(static_cast<WORD>(f), static_cast<WORD>(length)), place);
      h->frames[f].dwOwner = answer;
      // Later frames are offered the place where the code has landed, as told by the answer. An
      // answer of 0 leaves the place as it was.
      if (answer) place = answer - HEAP_OWNER_BIAS;
    }
  });
}

void HEAPSAVECODE(const void* start, DWORD length) {
  auto s = reinterpret_cast<uintptr_t>(start);
  notifyAll([&](HEAP* h) {
    for (UINT f = 0; f < h->nFrames && h->lpfnUser; ++f) {
      uintptr_t owner = h->frames[f].dwOwner;
      if (owner < s + HEAP_OWNER_BIAS || owner - s >= length) continue;
      // The record's length is its name offset plus the name and its zero,
      // all of which must lie inside the code block.
      auto rec = reinterpret_cast<const BYTE*>(owner - HEAP_OWNER_BIAS);
      auto recAt = static_cast<DWORD>(owner - HEAP_OWNER_BIAS - s);
      // The name offset is the word at byte 5, so 7 bytes of the record must lie inside the code
      // before it is read.
      if (recAt + 7 > length) continue;
      WORD nameOff = ql::load16(rec + 5);
      if (DWORD{nameOff} + recAt >= length) continue;
      DWORD room = length - recAt - nameOff;
      auto name = reinterpret_cast<const char*>(rec + nameOff);
      size_t n = strnlen(name, room);
      if (n == room) continue;
      // With length 100, a record at 40 and its name at offset 20, the name has 40 bytes of room;
      // five characters give a record length of 26. A name without a zero in its room was skipped
      // above.
      DWORD recLen = nameOff + static_cast<DWORD>(n) + 1;
      // The length travels in the high word of the callback's argument.
      if (recLen > 0xFFFF) continue;
      h->frames[f].dwOwner = h->lpfnUser(1, MAKELONG(static_cast<WORD>(f), static_cast<WORD>(recLen)), 0);
    }
  });
}

BOOL HEAPISLIVEOBJ(HEAP* heap, const void* heapObj) {
  int b = blockFromAddress(heap, heapObj);
  if (b < 0) return FALSE;
  auto off = static_cast<WORD>(static_cast<const BYTE*>(heapObj) - seg(heap, static_cast<WORD>(b)));
  // Expects the address of the HEAPOBJ, not that of the data behind it.
  return liveObj(heap, blockAddress(static_cast<WORD>(b), off));
}

BOOL HEAPISVALIDVALUE(HEAP* heap, DWORD value) {
  WORD b = static_cast<WORD>((value >> 16) & 0x3FF);
  WORD off = static_cast<WORD>(value & 0xFFFF);
  if (!heap->selBlocks[b]) return FALSE;
  BYTE* s = seg(heap, b);
  // An empty object at the very end of its block has its data offset at
  // the block's end.
  if (off < 6 || (off & 1) || off > rd16(s, BH_SIZE)) return FALSE;
  // The kind in the value must match the kind stored in the object, so a word that names the right
  // place under another kind is refused. The mark bit does not count.
  if ((rd16(s, off - HEAPOBJ_SIZE) & 0x7FFF) != (value >> 26)) return FALSE;
  return liveObj(heap, blockAddress(b, static_cast<WORD>(off - HEAPOBJ_SIZE)));
}

BOOL HEAPLOCATECDBSLOT(HEAP* heap, DWORD value, BYTE** slot, BYTE** record) {
  // Removes the kind bits, which leaves the block and offset of the slot.
  DWORD a = value & 0x03FFFFFFu;
  WORD rec = locateSlot(heap, a);
  if (!rec) return FALSE;
  BYTE* sp = at(heap, a);
  // A slot that has been emptied no longer holds a value, although its record is still there.
  if (ql::load32(sp) == 0) return FALSE;
  if (slot) *slot = sp;
  if (record) *record = seg(heap, addressBlock(a)) + rec;
  return TRUE;
}

DWORD HEAPGETCDBVALUE(HEAP* heap, DWORD value) {
  BYTE* slot = nullptr;
  if (!HEAPLOCATECDBSLOT(heap, value, &slot, nullptr)) return 0;
  DWORD v = ql::load32(slot);
  // A slot that carries the collector's mark answers 0, like one that is not found.
  return (v & 1) ? 0 : v;
}

UINT HEAPCDBVALUEFRAME(HEAP* heap, DWORD value) {
  BYTE* rec = nullptr;
  QL_MEM_CHECK(HEAPLOCATECDBSLOT(heap, value, nullptr, &rec), "*lpvCdbRef", kCdbHeap);
  return ql::load16(rec - 2);
}

BOOL HEAPCDBVALUEVALID(HEAP* heap, DWORD value) {
  return HEAPLOCATECDBSLOT(heap, value, nullptr, nullptr);
}

void HEAPMARKCDBVALUE(HEAP* heap, DWORD value, UINT nFrame) {
  BYTE* slot = nullptr;
  BYTE* rec = nullptr;
  if (!HEAPLOCATECDBSLOT(heap, value, &slot, &rec)) return;
  // References held by other frames are passed over, so a collection marks just what the frame
  // being swept owns.
  if (ql::load16(rec - 2) == nFrame) ql::store32(slot, ql::load32(slot) | 1);
}

void HEAPFREECDBVALUE(HEAP* heap, DWORD value) {
  BYTE* slot = nullptr;
  BYTE* rec = nullptr;
  if (!HEAPLOCATECDBSLOT(heap, value, &slot, &rec)) return;
  // In frame 0 equal references do not share a slot, so one can be freed without harm to another.
  // Those of higher frames leave by a sweep or with their frame.
  if (ql::load16(rec - 2) != 0) return;
  dropUse(ql::load32(slot) & ~DWORD{1});
  ql::store32(slot, 0);
  // The record stays in the list even when its last slot becomes free; the next sweep of the frame
  // removes it.
  ql::store16(rec + REFREC_FREE, static_cast<WORD>(ql::load16(rec + REFREC_FREE) + 1));
}

}  // extern "C"

// ---- Looking inside ----------------------------------------------------------------

namespace ql::value {

// Hands back the previous callbacks, so that a caller can restore them.
ReferenceCounter setReferenceCounter(ReferenceCounter counter) {
  ReferenceCounter old = g_refs;
  g_refs = counter;
  return old;
}

WORD registryCapacity() { return g_reg.exists ? g_reg.wCapacity : 0; }
WORD registryCount() { return g_reg.exists ? g_reg.wCount : 0; }

WORD frameObjectCount(HEAP* heap, UINT nFrame) {
  DWORD fh = heap->frames[nFrame].lpHead;
  if (!fh) return 0;
  // Reference records are objects as well and are included in the count.
  unsigned n = arenaReady(heap, fh) ? rd16(at(heap, fh), FH_ARENA + ARENA_BUSY_AT) : 0;
  for (WORD b = rd16(at(heap, fh), FH_NEXT); b; b = rd16(seg(heap, b), BH_HEAD + FH_NEXT)) {
    DWORD head = blockAddress(b, BH_HEAD);
    if (arenaReady(heap, head)) n += rd16(at(heap, head), FH_ARENA + ARENA_BUSY_AT);
  }
  return static_cast<WORD>(n);
}

WORD frameBlockCount(HEAP* heap, UINT nFrame) {
  DWORD fh = heap->frames[nFrame].lpHead;
  if (!fh) return 0;
  // The block with the frame's own head counts as one, even when lower frames share it.
  WORD n = 1;
  for (WORD b = rd16(at(heap, fh), FH_NEXT); b; b = rd16(seg(heap, b), BH_HEAD + FH_NEXT)) ++n;
  return n;
}

}  // namespace ql::value

namespace {
// An allocation that fails collects every heap before it gives up.
const bool g_collectInstalled = (ql::mem::setPurgeStep(ql::mem::Purge::scriptHeaps, HEAPCOLLECTALL), true);
}  // namespace
