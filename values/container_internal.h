// Shared helpers of the list and array families: links inside the heap and
// allocation with the family's error.
//
// Links between the pieces of a list or an array (chunk to chunk, array
// level to child level) are 32-bit heap addresses: block number in the high
// word, offset of the piece's data in the low word; 0 means none (no object
// data ever starts at offset 0 of block 0).
#pragma once

#include "platform/types.h"
#include "values/heap.h"
#include "values/value.h"

namespace ql::value::detail {

inline BYTE* at(HEAP* heap, DWORD a) {
  return a ? heap->blockBase[(a >> 16) & 0x3FF] + (a & 0xFFFF) : nullptr;
}
// The heap address of an object of kind 0 (its value word is its address).
inline DWORD addressOf(HEAP* heap, const void* data) { return HEAPPOINTERTOVALUE(heap, data); }

// HEAPALLOC in the given frame; records class 2, 8058 and answers null when
// no storage can be had.
inline BYTE* allocIn(PLCONTEXT* ctx, UINT frame, UINT kind, UINT size) {
  void* p = HEAPALLOC(ctx->lpHeap, frame, kind, size);
  if (!p) CDBSETPLERR(ctx, 2, ERR_NOMEMORY, 0);
  return static_cast<BYTE*>(p);
}

// The frame that holds a heap word's object.
inline WORD frameOf(PLCONTEXT* ctx, VALUE v) {
  return static_cast<WORD>(HEAPVALUETOFRAME(ctx->lpHeap, v));
}

// Keeps what is made during its lifetime out of collections.
class CritScope {
 public:
  explicit CritScope(HEAP* heap) : heap_(heap), mark_(HEAPENTERCRITSECT(heap)) {}
  ~CritScope() { HEAPLEAVECRITSECT(heap_, mark_); }
  CritScope(const CritScope&) = delete;
  CritScope& operator=(const CritScope&) = delete;

 private:
  HEAP* heap_;
  UINT mark_;
};

// Chunk header shared by lists and arrays: next, previous, capacity, count.
constexpr WORD CH_NEXT = 0, CH_PREV = 4, CH_CAPACITY = 8, CH_COUNT = 10, CH_DATA = 12;

}  // namespace ql::value::detail
