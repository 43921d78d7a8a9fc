// Pieces of the array family shared by its files.
#pragma once

#include <functional>

#include "platform/types.h"

#include "values/array.h"
#include "values/container_internal.h"

namespace ql::value::detail {

struct ArrayShape {
  bool sparse = false;
  bool fValues = false;
  UINT elemSize = 0;
  UINT dims = 0;
  UINT levels = 0;  // chunk-list levels: the dimensions of a sparse array, else 1
};

BYTE* arrayHead(PLCONTEXT* ctx, VALUE array);
ArrayShape shapeOf(const BYTE* head);
UINT slotSizeOf(const ArrayShape& s, UINT level);
bool valueSlotsOf(const ArrayShape& s, UINT level);
// A new chunk of `capacity` slots (empty values, or zeros), count 0, not linked.
BYTE* newArrayChunk(PLCONTEXT* ctx, WORD frame, UINT slotSize, UINT capacity, bool valueSlots);
// Links a chunk last in the circle whose first chunk is *first.
void linkLast(HEAP* heap, DWORD* first, BYTE* c);
BYTE* findSlot(HEAP* heap, DWORD first, UINT slotSize, DWORD index);
// The read cursor after an array head's dimensions in memory (never saved:
// the saved head ends with the dimensions): the top-level chunk found last
// (u32 heap address, 0 for none) and the index of its first slot (u32). Chunks
// of the top level only ever grow at the end, so a cursor stays right.
constexpr UINT ARRAY_CURSOR_BYTES = 8;
inline UINT arrayHeadBytes(UINT dims) { return AV_DIM0 + 4u * dims + ARRAY_CURSOR_BYTES; }
inline BYTE* arrayCursor(BYTE* head) { return head + AV_DIM0 + 4u * load16(head + AV_DIMS); }
void clearArrayCursor(BYTE* head);
// findSlot for the top-level list of `head`, starting at its cursor when that
// is nearer, and leaving the cursor on the chunk found.
BYTE* findTopSlot(HEAP* heap, BYTE* head, UINT slotSize, DWORD index);

// Visits every chunk of the list at `first` and, below it, its child levels
// (children before their parent chunk).
using ChunkVisitor = std::function<void(BYTE* chunk, UINT level)>;
void visitList(PLCONTEXT* ctx, const ArrayShape& s, DWORD first, UINT level, const ChunkVisitor& fn);

}  // namespace ql::value::detail
