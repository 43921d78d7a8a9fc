// The script heap: one per client that runs scripts.
//
// A heap is a stack of frames. A client opens a frame for each running
// handler and closes it when the handler ends, which frees everything
// allocated in it at once. Inside a frame, objects can be freed one by one
// or collected: when the heaps have grown far enough, every registered
// client is asked through its collector callback to mark what it still holds
// and sweep. Each frame also keeps the object reference values that its
// object values stand for, with one use counted per reference.
//
// Every object starts with a 4-byte header (HEAPOBJ: kind word with the mark
// bit in bit 15, then the frame number) directly in front of its data; the
// routines below take the data address. An object is named in a value word
// as kind (bits 31-26), block number (bits 25-16) and the offset of its data
// inside the block (bits 15-0).
#pragma once

#include <cstdint>
#include <vector>

#include "memory/arena.h"
#include "memory/block.h"
#include "platform/types.h"

extern "C" {

// The collector callback of a client. Codes the heap sends:
//   0 (0, 0): collect now: mark what the client holds, sweep the frames it chooses.
//   1 (frame | bytes << 16, new place or 0): the code of the frame's handler
//     moved to `new place`, or (with 0) will go away: copy `bytes` bytes from
//     the handler record's start. Answers the frame's new owner.
//   3 (reference value, 0): an object is gone.
//   4 (book entry address, 0): a book is gone.
// The values are pointer-sized so that addresses travel whole.
typedef uintptr_t (*HEAPUSERCALLBACK)(UINT code, uintptr_t v1, uintptr_t v2);

}  // extern "C"

constexpr WORD HEAP_MAGIC = 0xCCDD;
constexpr WORD HEAP_MAX_FRAMES = 1024;
constexpr WORD CRITSECT_SIZE = 10;
constexpr WORD HEAPOBJ_SIZE = 4;
constexpr WORD HEAP_KIND_CDBREF = 0xCDBF;
constexpr WORD HEAP_MARK_BIT = 0x8000;
constexpr DWORD HEAP_GC_GROWTH = 0x40000;  // 262,144 bytes
constexpr WORD HEAP_LARGEST_PIECE = 65482;
constexpr WORD HEAP_ERR_SIZE = 8191;       // size not representable
constexpr WORD HEAP_ERR_NOMEMORY = 8058;   // out of memory
// The handler record begins this many bytes before a frame's owner.
constexpr uintptr_t HEAP_OWNER_BIAS = 29;

// Reference records: 90 data bytes of kind 0xCDBF.
constexpr WORD REFREC_NEXT = 0, REFREC_FREE = 4, REFREC_SLOTS = 6, REFREC_SLOT_COUNT = 20,
               REFREC_END = 86, REFREC_SIZE = 90;

struct HEAPFRAME {
  uintptr_t dwOwner;  // handler record + 29, or 0 for frame 0
  DWORD lpHead;       // heap address of the frame's own head; 0 while it has none (openFrame)
  uintptr_t wBp;      // stack mark of the routine that opened the frame
};

// The heap's blocks (memory/block.h) are its base: the blocks in use, the
// spares, and the bytes they hold (dwgcThreshold), with dwLastGC the bytes
// held at the last collection.
struct HEAP : ql::mem::BlockSet {
  WORD wMagic;
  DWORD lpCurFrame;   // heap address of the head of the top frame that has one
  WORD nFrames;       // frames in use, frame 0 counted: 1 to 1024
  WORD fInCritSect;
  WORD nCritSect;
  WORD nCritSectAlloc;
  // Critical-section list: heap addresses of HEAPOBJs, or of reference slots
  // with bit 0 set; 0 for an entry that was freed.
  std::vector<DWORD> lpCritSect;
  HEAPUSERCALLBACK lpfnUser;
  HEAPFRAME frames[HEAP_MAX_FRAMES];
  WORD wError;          // 8191 or 8058 after a failed HEAPALLOC
};

extern "C" {

HEAP* HEAPREGISTER(HEAPUSERCALLBACK lpfnUser);
void HEAPDEREGISTER(HEAP* heap);
BOOL HEAPCREATEFRAME(HEAP* heap, uintptr_t dwOwner);
void HEAPRELEASEFRAME(HEAP* heap);
void* HEAPALLOC(HEAP* heap, UINT nFrame, UINT wKind, UINT wSize);
void HEAPFREE(HEAP* heap, void* data);
UINT HEAPENTERCRITSECT(HEAP* heap);
void HEAPLEAVECRITSECT(HEAP* heap, UINT count);
DWORD HEAPPOINTERTOVALUE(HEAP* heap, const void* data);
void* HEAPVALUETOPOINTER(HEAP* heap, DWORD value);
UINT HEAPVALUETOFRAME(HEAP* heap, DWORD value);
uintptr_t HEAPGETHANDLER(HEAP* heap, UINT nFrame);
uintptr_t HEAPGETBPFRAME(HEAP* heap, UINT nFrame);
void HEAPMARKFRAME(HEAP* heap, void* data);
BOOL HEAPMARKPOINTER(HEAP* heap, UINT nFrame, const void* p);
void HEAPSWEEPFRAME(HEAP* heap, UINT nFrame);
// Finds or adds reference `ref` in the frame's reference records; the result
// names the slot. Answers 1 when an existing slot was found, 0 after adding
// one or on failure (result 0).
BOOL HEAPFINDCDBVALUE(HEAP* heap, UINT nFrame, DWORD ref, DWORD* result);

// Routines for the rest of the library.
void HEAPCOLLECTALL(void);
// Frames whose owner lies in [start, start + length) (one handler record)
// are told that the record now lies at newPlace; the callback's answer
// becomes their owner, and later frames of the same record share that copy.
void HEAPRELOCATECODE(const void* start, DWORD length, void* newPlace);
// Frames whose owner lies in [start, start + length) are told to copy their
// handler record, which is about to go away.
void HEAPSAVECODE(const void* start, DWORD length);
void HEAPNOTIFYOBJECTGONE(DWORD ref);
void HEAPNOTIFYBOOKGONE(void* bookEntry);
BOOL HEAPISVALIDVALUE(HEAP* heap, DWORD value);
BOOL HEAPISLIVEOBJ(HEAP* heap, const void* heapObj);
BOOL HEAPLOCATECDBSLOT(HEAP* heap, DWORD value, BYTE** slot, BYTE** record);
DWORD HEAPGETCDBVALUE(HEAP* heap, DWORD value);
UINT HEAPCDBVALUEFRAME(HEAP* heap, DWORD value);
BOOL HEAPCDBVALUEVALID(HEAP* heap, DWORD value);
void HEAPMARKCDBVALUE(HEAP* heap, DWORD value, UINT nFrame);
void HEAPFREECDBVALUE(HEAP* heap, DWORD value);

}  // extern "C"

namespace ql::value {

// HEAPENTERCRITSECT and HEAPLEAVECRITSECT, inline for the executor's calls
// out (one pair around every built-in and value routine).
inline UINT enterProtection(HEAP* heap) {
  heap->fInCritSect = static_cast<WORD>(heap->fInCritSect + 1);
  return heap->nCritSect;
}
inline void leaveProtection(HEAP* heap, UINT count) {
  if (count < heap->nCritSect) heap->nCritSect = static_cast<WORD>(count);
  if (heap->fInCritSect) heap->fInCritSect = static_cast<WORD>(heap->fInCritSect - 1);
}

// A frame opened without storage, for the executor's handler frames: the
// frame counts, has its owner (HEAPGETHANDLER, HEAPSAVECODE and
// HEAPRELOCATECODE find it) and its stack mark at once, but gets its head
// only when something is put into it or asked of it (HEAPALLOC,
// HEAPFINDCDBVALUE, or HEAPCREATEFRAME above it), every frame below it
// first: the frames with heads are always frames 0..k. A handler that makes
// no heap value costs no carving then. False past HEAP_MAX_FRAMES.
inline BOOL openFrame(HEAP* heap, uintptr_t owner) {
  if (heap->nFrames >= HEAP_MAX_FRAMES) return FALSE;
  const auto mark = reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) & ~uintptr_t{1};
  heap->frames[heap->nFrames] = HEAPFRAME{owner, 0, mark};
  ++heap->nFrames;
  return TRUE;
}
// HEAPRELEASEFRAME, with a frame that never got storage closed inline.
inline void closeFrame(HEAP* heap) {
  const UINT f = heap->nFrames - 1u;
  if (f > 0 && !heap->frames[f].lpHead) {
    heap->nFrames = static_cast<WORD>(f);
    heap->frames[f] = HEAPFRAME{};
    return;
  }
  HEAPRELEASEFRAME(heap);
}

// Use counting of object reference values, provided by the object store.
// Until it is installed, references are kept in slots without counting.
struct ReferenceCounter {
  void (*addUse)(DWORD ref);
  void (*dropUse)(DWORD ref);
};
ReferenceCounter setReferenceCounter(ReferenceCounter counter);

// Views of the heap for tools and tests.
WORD registryCapacity();  // 0 when no registry exists
WORD registryCount();
WORD frameObjectCount(HEAP* heap, UINT nFrame);  // busy objects of the frame
WORD frameBlockCount(HEAP* heap, UINT nFrame);   // the head's block plus additional blocks

}  // namespace ql::value
