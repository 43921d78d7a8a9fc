// Arrays: dense chunk lists and sparse trees of chunk lists.
#include "values/array.h"

#include <algorithm>
#include <cstring>

#include "values/array_internal.h"
#include "values/colour.h"
#include "values/geom.h"

using ql::load16;
using ql::load32;
using ql::store16;
using ql::store32;
using namespace ql::value;
using namespace ql::value::detail;

namespace ql::value::detail {

BYTE* arrayHead(PLCONTEXT* ctx, VALUE array) {
  return static_cast<BYTE*>(HEAPVALUETOPOINTER(ctx->lpHeap, array));
}

BYTE* newArrayChunk(PLCONTEXT* ctx, WORD frame, UINT slotSize, UINT capacity, bool valueSlots) {
  BYTE* c = allocIn(ctx, frame, 0, CH_DATA + slotSize * capacity);
  if (!c) return nullptr;
  store32(c + CH_NEXT, 0);
  store32(c + CH_PREV, 0);
  store16(c + CH_CAPACITY, static_cast<WORD>(capacity));
  store16(c + CH_COUNT, 0);
  if (valueSlots)
    for (UINT i = 0; i < capacity; ++i) store32(c + CH_DATA + 4 * i, VALUE_EMPTY);
  else
    std::memset(c + CH_DATA, 0, slotSize * capacity);
  return c;
}

void linkLast(HEAP* heap, DWORD* first, BYTE* c) {
  DWORD self = addressOf(heap, c);
  if (!*first) {
    store32(c + CH_NEXT, self);
    store32(c + CH_PREV, self);
    *first = self;
    return;
  }
  BYTE* f = at(heap, *first);
  DWORD last = load32(f + CH_PREV);
  store32(c + CH_PREV, last);
  store32(c + CH_NEXT, *first);
  store32(at(heap, last) + CH_NEXT, self);
  store32(f + CH_PREV, self);
}

UINT slotSizeOf(const ArrayShape& s, UINT level) { return level + 1 < s.levels ? 4u : s.elemSize; }
bool valueSlotsOf(const ArrayShape& s, UINT level) { return level + 1 == s.levels && s.fValues; }

ArrayShape shapeOf(const BYTE* head) {
  ArrayShape s;
  s.sparse = load16(head + AV_SPARSE) != 0;
  s.fValues = load16(head + AV_VALUES) != 0;
  s.elemSize = load16(head + AV_ELEMSIZE);
  s.dims = load16(head + AV_DIMS);
  s.levels = s.sparse ? s.dims : 1;
  return s;
}

// Finds slot `index` (0-based) in the chunk list starting at `first`.
BYTE* findSlot(HEAP* heap, DWORD first, UINT slotSize, DWORD index) {
  if (!first) return nullptr;
  DWORD a = first;
  do {
    BYTE* c = at(heap, a);
    WORD n = load16(c + CH_COUNT);
    if (index < n) return c + CH_DATA + slotSize * index;
    index -= n;
    a = load32(c + CH_NEXT);
  } while (a != first);
  return nullptr;
}

void clearArrayCursor(BYTE* head) {
  store32(arrayCursor(head), 0);
  store32(arrayCursor(head) + 4, 0);
}

BYTE* findTopSlot(HEAP* heap, BYTE* head, UINT slotSize, DWORD index) {
  const DWORD first = load32(head + AV_FIRST);
  if (!first) return nullptr;
  BYTE* cur = arrayCursor(head);
  DWORD a = load32(cur);
  DWORD base = load32(cur + 4);
  BYTE* c = a ? at(heap, a) : nullptr;
  if (!c || index < base / 2) {  // nearer the first chunk than the cursor
    a = first;
    base = 0;
    c = at(heap, a);
  }
  // Backwards to the chunk that starts at or below the index.
  while (c && index < base) {
    if (a == first) return nullptr;  // a cursor out of step: not reached while chunks only grow at the end
    a = load32(c + CH_PREV);
    c = at(heap, a);
    if (c) base -= load16(c + CH_COUNT);
  }
  // Forwards until the chunk holds it; past the last chunk it is not there.
  while (c && index - base >= load16(c + CH_COUNT)) {
    base += load16(c + CH_COUNT);
    a = load32(c + CH_NEXT);
    c = a == first ? nullptr : at(heap, a);
  }
  if (!c) return nullptr;
  store32(cur, a);
  store32(cur + 4, base);
  return c + CH_DATA + slotSize * (index - base);
}

void visitList(PLCONTEXT* ctx, const ArrayShape& s, DWORD first, UINT level, const ChunkVisitor& fn) {
  if (!first) return;
  HEAP* heap = ctx->lpHeap;
  // The next link is read before the visit, which may free the chunk.
  DWORD a = first;
  for (;;) {
    BYTE* c = at(heap, a);
    DWORD next = load32(c + CH_NEXT);
    if (level + 1 < s.levels) {
      WORD n = load16(c + CH_COUNT);
      for (WORD i = 0; i < n; ++i) visitList(ctx, s, load32(c + CH_DATA + 4u * i), level + 1, fn);
    }
    fn(c, level);
    if (next == first) break;
    a = next;
  }
}

}  // namespace ql::value::detail

namespace {

bool isArray(VALUE v) { return VALUEKIND(v) == VK_ARRAY; }

BOOL notArray(PLCONTEXT* ctx, VALUE v) {
  CDBSETPLERR(ctx, 3, ERR_NOTARRAY, v);
  return FALSE;
}

UINT chunkCapacity(UINT slotSize, DWORD wanted) {
  UINT most = ARRAYCHUNK_MAX_BYTES / slotSize;
  UINT least = std::max<UINT>(1, ARRAYCHUNK_DEFAULT_BYTES / slotSize);
  if (wanted == 0) return std::min(least, most);
  return static_cast<UINT>(std::min<DWORD>(wanted, most));
}

// Appends slots to the list at *first until it holds `index` + 1 of them.
BOOL growTo(PLCONTEXT* ctx, WORD frame, DWORD* first, UINT slotSize, bool valueSlots, DWORD index) {
  HEAP* heap = ctx->lpHeap;
  DWORD total = 0;
  BYTE* last = nullptr;
  if (*first) {
    DWORD a = *first;
    do {
      BYTE* c = at(heap, a);
      total += load16(c + CH_COUNT);
      last = c;
      a = load32(c + CH_NEXT);
    } while (a != *first);
  }
  DWORD want = index + 1;
  while (total < want) {
    if (last && load16(last + CH_COUNT) < load16(last + CH_CAPACITY)) {
      WORD n = load16(last + CH_COUNT);
      DWORD room = load16(last + CH_CAPACITY) - n;
      DWORD add = std::min(room, want - total);
      store16(last + CH_COUNT, static_cast<WORD>(n + add));
      total += add;
      continue;
    }
    // A new level gets room for the index or a default chunk; later chunks
    // hold what is still missing, between the default and the largest chunk.
    DWORD missing = want - total;
    UINT cap = *first ? std::max(chunkCapacity(slotSize, 0), chunkCapacity(slotSize, missing))
                      : std::max(chunkCapacity(slotSize, 0), chunkCapacity(slotSize, want));
    last = newArrayChunk(ctx, frame, slotSize, cap, valueSlots);
    if (!last) return FALSE;
    linkLast(heap, first, last);
  }
  return TRUE;
}

// Checks the index count and each index; the 0-based indices go to idx.
BOOL checkIndices(PLCONTEXT* ctx, const BYTE* head, UINT nIndices, const LONG* indices, DWORD* idx) {
  UINT dims = load16(head + AV_DIMS);
  if (nIndices != dims || !indices) {
    CDBSETPLERR(ctx, 2, ERR_ARRAYSHAPE, 0);
    return FALSE;
  }
  bool sparse = load16(head + AV_SPARSE) != 0;
  for (UINT k = 0; k < dims; ++k) {
    LONG i = indices[k];
    LONG limit = sparse ? 0xFFFF : load16(head + AV_DIM0 + 4 * k);
    if (i < 1 || i > limit) {
      CDBSETPLERR(ctx, 2, ERR_ARRAYINDEX, static_cast<DWORD>(i));
      return FALSE;
    }
    idx[k] = static_cast<DWORD>(i - 1);
  }
  return TRUE;
}

// The element's slot, or null when a sparse element does not exist (yet).
BYTE* elementSlot(PLCONTEXT* ctx, BYTE* head, const DWORD* idx) {
  HEAP* heap = ctx->lpHeap;
  ArrayShape s = shapeOf(head);
  if (!s.sparse) {
    DWORD e = 0;
    for (UINT k = 0; k < s.dims; ++k) e += idx[k] * load16(head + AV_DIM0 + 4 * k + 2);
    return findTopSlot(heap, head, s.elemSize, e);
  }
  DWORD first = load32(head + AV_FIRST);
  for (UINT level = 0; level < s.dims; ++level) {
    BYTE* slot = level == 0 ? findTopSlot(heap, head, slotSizeOf(s, level), idx[level])
                            : findSlot(heap, first, slotSizeOf(s, level), idx[level]);
    if (!slot || level + 1 == s.dims) return slot;
    first = load32(slot);
  }
  return nullptr;
}

// The sparse element's slot, made with the levels and slots that lead to it.
BYTE* makeSparseSlot(PLCONTEXT* ctx, BYTE* head, WORD frame, const DWORD* idx) {
  HEAP* heap = ctx->lpHeap;
  ArrayShape s = shapeOf(head);
  DWORD first = load32(head + AV_FIRST);
  BYTE* link = nullptr;  // the parent slot holding `first`, or null for the top level
  BYTE* slot = nullptr;
  for (UINT level = 0; level < s.dims; ++level) {
    UINT size = slotSizeOf(s, level);
    auto find = [&] {
      return level == 0 ? findTopSlot(heap, head, size, idx[level]) : findSlot(heap, first, size, idx[level]);
    };
    slot = find();  // a slot that exists already needs no growing (and no walk to count the slots)
    if (!slot) {
      if (!growTo(ctx, frame, &first, size, valueSlotsOf(s, level), idx[level])) return nullptr;
      if (link) {
        store32(link, first);
      } else {
        store32(head + AV_FIRST, first);
        store32(head + AV_LAST, load32(at(heap, first) + CH_PREV));
      }
      slot = find();
    }
    if (level + 1 < s.dims) {
      link = slot;
      first = load32(slot);
    }
  }
  for (UINT k = 0; k < s.dims; ++k) {
    BYTE* d = head + AV_DIM0 + 4 * k;
    if (load16(d) < idx[k] + 1) store16(d, static_cast<WORD>(idx[k] + 1));
  }
  return slot;
}

// What a missing sparse element reads as.
void missingElement(const ArrayShape& s, void* out) {
  if (s.fValues) {
    store32(static_cast<BYTE*>(out), VALUE_EMPTY);
    return;
  }
  std::memset(out, 0, s.elemSize);
  if (s.elemSize == 10) store16(static_cast<BYTE*>(out), 1);
}

// Runs a sparse operation inside a critical section, in the array's frame.
struct SparseScope {
  SparseScope(PLCONTEXT* ctx, WORD frame) : cs(ctx->lpHeap), fs(ctx, frame) {}
  CritScope cs;
  FrameScope fs;
};

}  // namespace

extern "C" {

BOOL ARRAYHOLDSVALUES(UINT typeCode, UINT elementSize) {
  if (elementSize != 4) return FALSE;
  switch (typeCode) {
    case 3: case 11: case 12: case 32: case 37: case 38: case 39:
      return FALSE;
    default:
      return TRUE;
  }
}

BOOL VALUENEWARRAY(PLCONTEXT* ctx, VALUE* out, UINT typeCode, UINT elementSize, UINT dims, const WORD* sizes) {
  return newArray(ctx, out, typeCode, elementSize, dims, sizes, false);
}

BOOL VALUEARRAYINFO(PLCONTEXT* ctx, VALUE array, WORD* description, UINT room) {
  if (!isArray(array)) return notArray(ctx, array);
  const BYTE* head = arrayHead(ctx, array);
  UINT dims = load16(head + AV_DIMS);
  if (!description || room < 5 + dims) {
    CDBSETPLERR(ctx, 2, ERR_ARRAYSHAPE, 0);
    return FALSE;
  }
  description[0] = load16(head + AV_SPARSE);
  description[1] = load16(head + AV_VALUES);
  description[2] = load16(head + AV_TYPE);
  description[3] = load16(head + AV_ELEMSIZE);
  description[4] = static_cast<WORD>(dims);
  for (UINT k = 0; k < dims; ++k) description[5 + k] = load16(head + AV_DIM0 + 4 * k);
  return TRUE;
}

BOOL VALUEARRAYCHKDIMS(PLCONTEXT* ctx, VALUE array, int typeCode, UINT dimsAndFlag, const WORD* sizes) {
  if (!isArray(array)) return notArray(ctx, array);
  const BYTE* head = arrayHead(ctx, array);
  UINT dims = dimsAndFlag & 0xFF;
  bool flag = (dimsAndFlag >> 8) != 0;
  bool ok = load16(head + AV_DIMS) == dims;
  if (ok && typeCode != -1) {
    ok = load16(head + AV_TYPE) == static_cast<WORD>(typeCode);
    if (ok && !(load16(head + AV_SPARSE) && !flag)) {
      for (UINT k = 0; ok && k < dims; ++k)
        ok = !sizes || sizes[k] == 0 || sizes[k] == load16(head + AV_DIM0 + 4 * k);
    }
  }
  if (!ok) CDBSETPLERR(ctx, 2, ERR_ARRAYSHAPE, 0);
  return ok;
}

BOOL VALUEARRAYGET(PLCONTEXT* ctx, void* out, UINT room, VALUE array, UINT nIndices, const LONG* indices) {
  if (!isArray(array)) return notArray(ctx, array);
  BYTE* head = arrayHead(ctx, array);
  ArrayShape s = shapeOf(head);
  if (!out || room < (s.fValues ? 4u : s.elemSize)) {
    CDBSETPLERR(ctx, 2, ERR_ARRAYSHAPE, 0);
    return FALSE;
  }
  DWORD idx[ARRAY_MAX_DIMS];
  if (!checkIndices(ctx, head, nIndices, indices, idx)) return FALSE;
  BYTE* slot;
  if (s.sparse) {
    SparseScope scope(ctx, frameOf(ctx, array));
    slot = elementSlot(ctx, head, idx);
  } else {
    slot = elementSlot(ctx, head, idx);
  }
  if (!slot) {
    missingElement(s, out);
    return TRUE;
  }
  if (!s.fValues) {
    std::memcpy(out, slot, s.elemSize);
    return TRUE;
  }
  VALUE copy;
  if (!VALUECOPY(ctx, VALUECOPY_CURRENT, &copy, load32(slot))) return FALSE;
  store32(static_cast<BYTE*>(out), copy);
  return TRUE;
}

BOOL VALUEARRAYGETVALUE(PLCONTEXT* ctx, VALUE* out, VALUE array, UINT nIndices, const LONG* indices) {
  if (!isArray(array)) return notArray(ctx, array);
  BYTE* head = arrayHead(ctx, array);
  ArrayShape s = shapeOf(head);
  if (s.fValues) {
    BYTE b[4];
    if (!VALUEARRAYGET(ctx, b, sizeof b, array, nIndices, indices)) return FALSE;
    *out = load32(b);
    return TRUE;
  }
  static thread_local BYTE buffer[ARRAYCHUNK_MAX_BYTES];
  if (!VALUEARRAYGET(ctx, buffer, sizeof buffer, array, nIndices, indices)) return FALSE;
  UINT size = s.elemSize;
  switch (load16(head + AV_TYPE)) {
    case 3: case 32:
      if (size < 4) break;
      return VALUENEWCOLOR(ctx, out, load32(buffer), load16(head + AV_TYPE) == 32);
    case 11: case 37: case 39:
      if (size < 4) break;
      return VALUENEWFROMLONG(ctx, out, static_cast<LONG>(load32(buffer)));
    case 38:
      if (size < 4) break;
      return VALUENEWFROMDOUBLE(ctx, out, static_cast<double>(load32(buffer)));
    case 34:
      if (size < 2) break;
      *out = VALUEFROMINT(static_cast<int16_t>(load16(buffer)));
      return TRUE;
    case 35:
      if (size < 2) break;
      *out = VALUEFROMINT(load16(buffer));
      return TRUE;
    case 12:
      if (size < 4) break;
      return VALUENEWPOINT(ctx, out, buffer);
    case 33:
      if (size < 10) break;
      if (load16(buffer) == 1) return VALUENEWFROMLONG(ctx, out, static_cast<LONG>(load32(buffer + 2)));
      {
        double d;
        std::memcpy(&d, buffer + 2, 8);
        return VALUENEWFROMDOUBLE(ctx, out, d);
      }
    case 128: {
      bool any = std::any_of(buffer, buffer + size, [](BYTE b) { return b != 0; });
      *out = MAKEVALUE(VK_SETKEYWORD, (DWORD{128} << 16) | (any ? 1u : 0u));
      return TRUE;
    }
    default:
      break;
  }
  *out = VALUE_EMPTY;
  return TRUE;
}

BOOL VALUEARRAYSET(PLCONTEXT* ctx, VALUE array, UINT nIndices, const LONG* indices, const void* element,
                   UINT size) {
  if (!isArray(array)) return notArray(ctx, array);
  BYTE* head = arrayHead(ctx, array);
  ArrayShape s = shapeOf(head);
  if (!element || size < (s.fValues ? 4u : s.elemSize)) {
    CDBSETPLERR(ctx, 2, ERR_ARRAYSHAPE, 0);
    return FALSE;
  }
  DWORD idx[ARRAY_MAX_DIMS];
  if (!checkIndices(ctx, head, nIndices, indices, idx)) return FALSE;
  WORD frame = frameOf(ctx, array);
  SparseScope scope(ctx, frame);
  VALUE copy = 0;
  if (s.fValues &&
      !VALUECOPY(ctx, frame == 0 ? VALUECOPY_OUTERMOST : frame, &copy, load32(static_cast<const BYTE*>(element))))
    return FALSE;
  BYTE* slot = s.sparse ? makeSparseSlot(ctx, head, frame, idx) : elementSlot(ctx, head, idx);
  if (!slot) return FALSE;
  if (s.fValues)
    store32(slot, copy);
  else
    std::memmove(slot, element, s.elemSize);
  return TRUE;
}

}  // extern "C"

namespace ql::value {

BOOL newArray(PLCONTEXT* ctx, VALUE* out, UINT typeCode, UINT elementSize, UINT dims, const WORD* sizes,
              bool sparse) {
  if (dims < 1 || dims > ARRAY_MAX_DIMS || !sizes || elementSize < 1 || elementSize > ARRAYCHUNK_MAX_BYTES) {
    CDBSETPLERR(ctx, 2, ERR_ARRAYSHAPE, 0);
    return FALSE;
  }
  for (UINT k = 0; k < dims; ++k) sparse = sparse || sizes[k] == 0;
  // Strides and the count are worked out wide and refused when they do not
  // fit their 16-bit and 32-bit fields.
  uint64_t stride[ARRAY_MAX_DIMS];
  uint64_t count = 1;
  if (!sparse) {
    for (UINT k = dims; k-- > 0;) {
      stride[k] = count;
      count *= sizes[k];
      if (stride[k] > 0xFFFF || count > 0xFFFFFFFFu) {
        CDBSETPLERR(ctx, 2, ERR_ARRAYSHAPE, 0);
        return FALSE;
      }
    }
  }
  HEAP* heap = ctx->lpHeap;
  CritScope cs(heap);
  BYTE* head = allocIn(ctx, ctx->nFrame, VK_ARRAY, arrayHeadBytes(dims));
  if (!head) return FALSE;
  bool values = ARRAYHOLDSVALUES(typeCode, elementSize);
  store32(head + AV_COUNT, sparse ? 0 : static_cast<DWORD>(count));
  store16(head + AV_SPARSE, sparse ? 1 : 0);
  store16(head + AV_TYPE, static_cast<WORD>(typeCode));
  store16(head + AV_ELEMSIZE, static_cast<WORD>(elementSize));
  store16(head + AV_VALUES, values ? 1 : 0);
  store32(head + AV_FIRST, 0);
  store32(head + AV_LAST, 0);
  store16(head + AV_DIMS, static_cast<WORD>(dims));
  for (UINT k = 0; k < dims; ++k) {
    store16(head + AV_DIM0 + 4 * k, sizes[k]);
    store16(head + AV_DIM0 + 4 * k + 2, sparse ? 0 : static_cast<WORD>(stride[k]));
  }
  clearArrayCursor(head);
  if (!sparse) {
    DWORD first = 0;
    for (uint64_t left = count; left > 0;) {
      UINT cap = chunkCapacity(elementSize, static_cast<DWORD>(std::min<uint64_t>(left, 0xFFFFFFFFu)));
      BYTE* c = newArrayChunk(ctx, ctx->nFrame, elementSize, cap, values);
      if (!c) return FALSE;
      store16(c + CH_COUNT, static_cast<WORD>(cap));
      linkLast(heap, &first, c);
      store32(head + AV_FIRST, first);
      store32(head + AV_LAST, load32(at(heap, first) + CH_PREV));
      left -= cap;
    }
  }
  *out = HEAPPOINTERTOVALUE(heap, head);
  return TRUE;
}

// Calls `onValue` for every value an array holds and `onPiece` for every heap
// object it is made of, its head last.
template <typename OnValue, typename OnPiece>
void visitArray(PLCONTEXT* ctx, VALUE array, OnValue onValue, OnPiece onPiece) {
  BYTE* head = arrayHead(ctx, array);
  ArrayShape s = shapeOf(head);
  visitList(ctx, s, load32(head + AV_FIRST), 0, [&](BYTE* c, UINT level) {
    if (valueSlotsOf(s, level)) {
      WORD n = load16(c + CH_COUNT);
      for (WORD i = 0; i < n; ++i) onValue(load32(c + CH_DATA + 4u * i));
    }
    onPiece(c);
  });
  onPiece(head);
}

void arrayFree(PLCONTEXT* ctx, VALUE array) {
  HEAP* heap = ctx->lpHeap;
  visitArray(ctx, array, [&](VALUE v) { VALUEFREE(ctx, v); }, [&](BYTE* p) { HEAPFREE(heap, p); });
}

void arrayMark(PLCONTEXT* ctx, VALUE array) {
  HEAP* heap = ctx->lpHeap;
  visitArray(ctx, array, [&](VALUE v) { VALUEMARK(ctx, v); }, [&](BYTE* p) { HEAPMARKFRAME(heap, p); });
}

namespace {

// Copies the chunk list at `first` (and its child levels) into `frame`.
BOOL copyList(PLCONTEXT* ctx, const ArrayShape& s, WORD frame, DWORD first, UINT level, DWORD* out) {
  HEAP* heap = ctx->lpHeap;
  *out = 0;
  if (!first) return TRUE;
  UINT size = slotSizeOf(s, level);
  bool values = valueSlotsOf(s, level);
  DWORD a = first;
  do {
    BYTE* src = at(heap, a);
    WORD cap = load16(src + CH_CAPACITY), n = load16(src + CH_COUNT);
    BYTE* c = newArrayChunk(ctx, frame, size, cap, values);
    if (!c) return FALSE;
    store16(c + CH_COUNT, n);
    linkLast(heap, out, c);
    for (WORD i = 0; i < n; ++i) {
      BYTE* from = src + CH_DATA + size * i;
      BYTE* to = c + CH_DATA + size * i;
      if (level + 1 < s.levels) {
        DWORD child;
        if (!copyList(ctx, s, frame, load32(from), level + 1, &child)) return FALSE;
        store32(to, child);
      } else if (values) {
        VALUE v;
        if (!VALUECOPY(ctx, frame == 0 ? VALUECOPY_OUTERMOST : frame, &v, load32(from))) return FALSE;
        store32(to, v);
      } else {
        std::memcpy(to, from, size);
      }
    }
    a = load32(src + CH_NEXT);
  } while (a != first);
  return TRUE;
}

}  // namespace

BOOL arrayCopy(PLCONTEXT* ctx, WORD nFrame, VALUE* out, VALUE array) {
  HEAP* heap = ctx->lpHeap;
  CritScope cs(heap);
  BYTE* src = arrayHead(ctx, array);
  ArrayShape s = shapeOf(src);
  UINT headSize = AV_DIM0 + 4u * s.dims;
  BYTE* head = allocIn(ctx, nFrame, VK_ARRAY, arrayHeadBytes(s.dims));
  if (!head) return FALSE;
  std::memcpy(head, src, headSize);
  clearArrayCursor(head);
  store32(head + AV_FIRST, 0);
  store32(head + AV_LAST, 0);
  DWORD first;
  if (!copyList(ctx, s, nFrame, load32(src + AV_FIRST), 0, &first)) return FALSE;
  store32(head + AV_FIRST, first);
  store32(head + AV_LAST, first ? load32(at(heap, first) + CH_PREV) : 0);
  *out = HEAPPOINTERTOVALUE(heap, head);
  return TRUE;
}

}  // namespace ql::value
