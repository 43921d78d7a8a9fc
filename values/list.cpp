// Lists: chunks of value slots, pushed and popped at the top.
#include "values/list.h"

#include <cmath>
#include <cstring>
#include <string>

#include "values/container_internal.h"

using ql::load16;
using ql::load32;
using ql::store16;
using ql::store32;
using namespace ql::value;
using namespace ql::value::detail;

namespace {

BYTE* headOf(PLCONTEXT* ctx, VALUE list) {
  return static_cast<BYTE*>(HEAPVALUETOPOINTER(ctx->lpHeap, list));
}
bool isList(VALUE v) { return VALUEKIND(v) == VK_LIST; }

// A new chunk of `capacity` empty slots in `frame`, linked after the list's last.
BYTE* appendChunk(PLCONTEXT* ctx, BYTE* head, WORD frame, WORD capacity, WORD count) {
  // The chunk is filled in before it is linked, and a failed allocation leaves the list as it was.
  // The list's own SV_COUNT is not touched here; the caller must bring it into line with the slots
  // it counts as used.
  HEAP* heap = ctx->lpHeap;
  BYTE* c = allocIn(ctx, frame, 0, CH_DATA + 4u * capacity);
  if (!c) return nullptr;
  DWORD self = addressOf(heap, c);
  DWORD last = load32(head + SV_LAST);
  store32(c + CH_NEXT, 0);
  store32(c + CH_PREV, last);
  store16(c + CH_CAPACITY, capacity);
  store16(c + CH_COUNT, count);
  for (WORD i = 0; i < capacity; ++i) store32(c + CH_DATA + 4u * i, VALUE_EMPTY);
  if (last)
    store32(at(heap, last) + CH_NEXT, self);
  else
    store32(head + SV_FIRST, self);
  store32(head + SV_LAST, self);
  return c;
}

// The slot at position p counted from the bottom (0 = the first pushed). The
// walk starts from whichever is nearest: the first chunk, the last chunk or
// the cursor, and the cursor is left on the chunk found. Only the last chunk
// ever changes its count, so a cursor's position stays right until its chunk
// is freed (which clears it).
BYTE* slotAt(PLCONTEXT* ctx, BYTE* head, DWORD p) {
  HEAP* heap = ctx->lpHeap;
  const DWORD count = load16(head + SV_COUNT);
  if (p >= count) return nullptr;
  DWORD addr = load32(head + SV_CURSOR);
  DWORD base = load16(head + SV_CURSORPOS);
  BYTE* c = addr ? at(heap, addr) : nullptr;
  // Without a cursor the distance is set to the largest number, and the walk then starts at the
  // first chunk wherever p lies.
  const DWORD fromCursor = !c ? 0xFFFFFFFFu : p >= base ? p - base : base - p;
  if (!c || (p < fromCursor && p < count - p)) {
    addr = load32(head + SV_FIRST);
    base = 0;
  } else if (count - p < fromCursor) {
    addr = load32(head + SV_LAST);
    c = at(heap, addr);
    if (!c) return nullptr;
    // The last chunk's base follows from the totals: with 70 elements and 6 in the last chunk, it
    // starts at position 64.
    base = count - load16(c + CH_COUNT);
  }
  c = at(heap, addr);
  while (c && p < base) {  // backwards
    addr = load32(c + CH_PREV);
    c = at(heap, addr);
    // Going back, the base drops by the count of the chunk just reached, not of the one just left.
    if (c) base -= load16(c + CH_COUNT);
  }
  while (c && p >= base + load16(c + CH_COUNT)) {  // forwards
    base += load16(c + CH_COUNT);
    addr = load32(c + CH_NEXT);
    c = at(heap, addr);
  }
  if (!c) return nullptr;
  // Address and base are stored together, as the next walk trusts the pair. Reading a slot
  // therefore writes to the list head, even for callers that only look.
  store32(head + SV_CURSOR, addr);
  store16(head + SV_CURSORPOS, static_cast<WORD>(base));
  return c + CH_DATA + 4u * (p - base);
}

void clearCursor(BYTE* head) {
  store32(head + SV_CURSOR, 0);
  store16(head + SV_CURSORPOS, 0);
}

// The copy of `v` that a list in `frame` keeps.
BOOL elementCopy(PLCONTEXT* ctx, WORD frame, VALUE* out, VALUE v) {
  // Frame 0 is not passed on as a number; VALUECOPY is given VALUECOPY_OUTERMOST for it.
  return VALUECOPY(ctx, frame == 0 ? VALUECOPY_OUTERMOST : frame, out, v);
}

BOOL pushText(PLCONTEXT* ctx, VALUE list, const char* text, DWORD length) {
  if (length == 0) return STACKPUSHONE(ctx, list, VALUE_EMPTY);
  VALUE s;
  {
    // The string is made in the list's frame, not the current one; the scope ends before the push.
    FrameScope fs(ctx, frameOf(ctx, list));
    if (!VALUENEWSTRING(ctx, &s, text, length)) return FALSE;
  }
  return STACKPUSHONE(ctx, list, s);
}

// Pushes the items of text[0, length) split at commas, the last item first.
BOOL splitInto(PLCONTEXT* ctx, VALUE list, const char* text, DWORD length) {
  // Pushing from the back leaves the first item on top, where STACKELEMENT finds it as element 0.
  // "a,b,c" pushes c, b, a. Two commas in a row, or one at either end, give an empty item, and an
  // empty text gives a single empty item.
  DWORD end = length;
  for (;;) {
    DWORD start = end;
    while (start > 0 && text[start - 1] != ',') --start;
    if (!pushText(ctx, list, text + start, end - start)) return FALSE;
    if (start == 0) return TRUE;
    end = start - 1;
  }
}

// An element as a number for the native bridge: integers, longs, numbers
// and number texts.
BOOL elementAsDouble(PLCONTEXT* ctx, VALUE v, double* d) {
  switch (VALUEKIND(v)) {
    case VK_INTEGER:
      *d = VALUEINT(v);
      return TRUE;
    case VK_LONG: {
      BYTE b[4];
      VALUEVALUE(ctx, b, v);
      *d = static_cast<LONG>(load32(b));
      return TRUE;
    }
    case VK_CODENUMBER: case VK_STACKNUMBER: case VK_NUMBER: {
      BYTE b[8];
      VALUEVALUE(ctx, b, v);
      std::memcpy(d, b, 8);
      return TRUE;
    }
    default: {
      const char* p = nullptr;
      DWORD len = 0;
      if (stringView(ctx, v, &p, &len) && len > 0) {
        std::string text(p, len);
        // The conversion's own error is silenced so that only ERR_NOTNUMBER is recorded, with the
        // value itself. The old flag is put back, not cleared, since the caller may already be
        // running quietly.
        BYTE quiet = ctx->fNoErrors;
        ctx->fNoErrors = 1;
        BOOL ok = LPSTRTODOUBLE(ctx, d, text.c_str(), 0);
        ctx->fNoErrors = quiet;
        if (ok) return TRUE;
      }
      CDBSETPLERR(ctx, 3, ERR_NOTNUMBER, v);
      return FALSE;
    }
  }
}

}  // namespace

extern "C" {

BOOL VALUENEWSTACK(PLCONTEXT* ctx, VALUE* out, UINT n) {
  HEAP* heap = ctx->lpHeap;
  CritScope cs(heap);
  BYTE* head = allocIn(ctx, ctx->nFrame, VK_LIST, SV_SIZE);
  if (!head) return FALSE;
  store16(head + SV_COUNT, 0);
  store32(head + SV_FIRST, 0);
  store32(head + SV_LAST, 0);
  clearCursor(head);
  // The n slots are counted as used from the start and hold the empty value. The last chunk gets
  // just the capacity it needs, so it is full and the next push adds a new chunk.
  for (UINT left = n; left > 0;) {
    auto cap = static_cast<WORD>(left < STACKCHUNK_SLOTS ? left : STACKCHUNK_SLOTS);
    if (!appendChunk(ctx, head, ctx->nFrame, cap, cap)) return FALSE;
    left -= cap;
  }
  store16(head + SV_COUNT, static_cast<WORD>(n));
  *out = HEAPPOINTERTOVALUE(heap, head);
  return TRUE;
}

UINT STACKGETSIZE(PLCONTEXT* ctx, VALUE list) {
  if (!isList(list)) return 0;
  return load16(headOf(ctx, list) + SV_COUNT);
}

BOOL STACKELEMENT(PLCONTEXT* ctx, VALUE* out, VALUE list, UINT n) {
  if (!isList(list)) {
    CDBSETPLERR(ctx, 2, ERR_BADINDEX, n);
    return FALSE;
  }
  BYTE* head = headOf(ctx, list);
  DWORD count = load16(head + SV_COUNT);
  // Callers count from the top and slotAt from the bottom: in a list of 5, n = 0 is position 4 and
  // n = 4 is position 0. The bound is tested first, because the unsigned subtraction would wrap.
  BYTE* slot = n < count ? slotAt(ctx, head, count - 1 - n) : nullptr;
  if (!slot) {
    CDBSETPLERR(ctx, 2, ERR_BADINDEX, n);
    return FALSE;
  }
  // A slot holding 0 is handed out as the null reference, so callers do not see a raw zero.
  VALUE v = load32(slot);
  *out = v ? v : VALUE_NULLREF;
  return TRUE;
}

BOOL STACKSETELEMENT(PLCONTEXT* ctx, VALUE list, UINT n, VALUE v) {
  if (!isList(list) || n >= STACKGETSIZE(ctx, list)) {
    CDBSETPLERR(ctx, 2, ERR_BADINDEX, n);
    return FALSE;
  }
  VALUE copy;
  // The copy is made before the slot is touched, so a failed copy leaves the old element in place.
  if (!elementCopy(ctx, frameOf(ctx, list), &copy, v)) return FALSE;
  BYTE* head = headOf(ctx, list);
  store32(slotAt(ctx, head, load16(head + SV_COUNT) - 1u - n), copy);
  return TRUE;
}

BOOL STACKPUSHONE(PLCONTEXT* ctx, VALUE list, VALUE v) {
  if (!isList(list)) {
    CDBSETPLERR(ctx, 2, ERR_BADINDEX, 0);
    return FALSE;
  }
  HEAP* heap = ctx->lpHeap;
  BYTE* head = headOf(ctx, list);
  WORD count = load16(head + SV_COUNT);
  if (count >= STACK_MAX_COUNT) {
    CDBSETPLERR(ctx, 2, ERR_NOMEMORY, 0);
    return FALSE;
  }
  WORD frame = frameOf(ctx, list);
  CritScope cs(heap);
  VALUE copy;
  if (!elementCopy(ctx, frame, &copy, v)) return FALSE;
  BYTE* last = at(heap, load32(head + SV_LAST));
  // Only the last chunk takes new elements. A new one is added when there is none or the last is
  // full, so each chunk before the last keeps the count it had; slotAt depends on that.
  if (!last || load16(last + CH_COUNT) >= load16(last + CH_CAPACITY)) {
    last = appendChunk(ctx, head, frame, STACKCHUNK_SLOTS, 0);
    if (!last) return FALSE;
  }
  WORD n = load16(last + CH_COUNT);
  // The slot is written before the two counts are raised. Chunk count and list count must move
  // together, since slotAt derives the last chunk's base from both.
  store32(last + CH_DATA + 4u * n, copy);
  store16(last + CH_COUNT, static_cast<WORD>(n + 1));
  store16(head + SV_COUNT, static_cast<WORD>(count + 1));
  return TRUE;
}

BOOL STACKPUSH(PLCONTEXT* ctx, VALUE list, VALUE v) {
  switch (VALUEKIND(v)) {
    case VK_KEYWORD: case VK_INTEGER: case VK_CODENUMBER: case VK_STACKNUMBER: case VK_NUMBER:
    case VK_LONG: case VK_BOOKOBJ: case VK_LAYEROBJ: case VK_GRAPHICOBJ:
      return STACKPUSHONE(ctx, list, v);
    case VK_STACKPOINT: case VK_POINT: case VK_RECT: {
      BYTE data[8];
      if (!VALUEVALUE(ctx, data, v)) return FALSE;
      int n = VALUEKIND(v) == VK_RECT ? 4 : 2;
      // The coordinates are pushed from the last to the first, so the first one ends on top: a
      // point (3, 7) pushes 7 and then 3, and element 0 is 3. A rectangle has four 16-bit
      // coordinates, a point two.
      for (int i = n - 1; i >= 0; --i) {
        auto c = static_cast<int16_t>(load16(data + 2 * i));
        if (!STACKPUSHONE(ctx, list, VALUEFROMINT(c))) return FALSE;
      }
      return TRUE;
    }
    case VK_LIST: {
      // When the target is no list, STACKPUSHONE is called for its error message and its FALSE.
      if (!isList(list)) return STACKPUSHONE(ctx, list, v);
      // The size is read once, before the loop. A list of 3 pushed onto itself thus ends with 6
      // elements, where a size read anew each time would keep growing.
      DWORD n = STACKGETSIZE(ctx, v);
      for (DWORD p = 0; p < n; ++p) {
        // Positions from the bottom stay put while pushing, even onto itself.
        VALUE e = load32(slotAt(ctx, headOf(ctx, v), p));
        if (!STACKPUSHONE(ctx, list, e ? e : VALUE_NULLREF)) return FALSE;
      }
      return TRUE;
    }
    default: {
      if (!isList(list)) return STACKPUSHONE(ctx, list, v);
      return STACKSPLITTEXT(ctx, list, v);
    }
  }
}

BOOL STACKPOP(PLCONTEXT* ctx, VALUE list, VALUE* out) {
  if (!isList(list) || STACKGETSIZE(ctx, list) == 0) {
    CDBSETPLERR(ctx, 2, ERR_POPEMPTY, 0);
    return FALSE;
  }
  HEAP* heap = ctx->lpHeap;
  BYTE* head = headOf(ctx, list);
  BYTE* last = at(heap, load32(head + SV_LAST));
  // A list that is not empty has at least one element in its last chunk, because emptied chunks
  // are unlinked below. So this subtraction does not go under zero.
  WORD n = static_cast<WORD>(load16(last + CH_COUNT) - 1);
  VALUE v = load32(last + CH_DATA + 4u * n);
  *out = v ? v : VALUE_NULLREF;
  // The element passes to the caller without being freed. The slot is blanked so that the list
  // holds no second reference to it.
  store32(last + CH_DATA + 4u * n, VALUE_EMPTY);
  store16(last + CH_COUNT, n);
  store16(head + SV_COUNT, static_cast<WORD>(load16(head + SV_COUNT) - 1));
  DWORD prev = load32(last + CH_PREV);
  // An emptied chunk is freed only when another precedes it. The first chunk stays, even with no
  // elements, and serves the next push.
  if (n == 0 && prev) {
    store32(at(heap, prev) + CH_NEXT, 0);
    store32(head + SV_LAST, prev);
    // The cursor must not outlive its chunk. On any other chunk it stays right, because the
    // positions before the popped one do not move.
    if (load32(head + SV_CURSOR) == addressOf(heap, last)) clearCursor(head);
    HEAPFREE(heap, last);
  }
  return TRUE;
}

BOOL STACKTOTEXT(PLCONTEXT* ctx, VALUE* out, VALUE list) {
  std::string text;
  DWORD count = STACKGETSIZE(ctx, list);
  for (DWORD n = 0; n < count; ++n) {
    VALUE e, s;
    if (!STACKELEMENT(ctx, &e, list, n)) return FALSE;
    // The elements run from the top, the order that splitInto restores. An empty element still
    // gets its comma, so two empty elements give "," while a single one gives the empty value.
    if (e == VALUE_EMPTY) {  // the empty value's text is empty
      if (n) text += ',';
      continue;
    }
    if (!VALUETOSTRING(ctx, &s, e)) return FALSE;
    const char* p = nullptr;
    DWORD len = 0;
    stringView(ctx, s, &p, &len);
    if (n) text += ',';
    text.append(p ? p : "", len);
    // The text was appended first because p points into s. A string that is the element itself
    // belongs to the list and must not be freed.
    if (s != e) VALUEFREE(ctx, s);
    if (text.size() >= VALUE_STRING_LIMIT) break;  // too long: VALUENEWSTRING refuses it below
  }
  if (text.empty()) {
    *out = VALUE_EMPTY;
    return TRUE;
  }
  return VALUENEWSTRING(ctx, out, text.data(), static_cast<UINT>(text.size()));
}

BOOL STACKSPLITTEXT(PLCONTEXT* ctx, VALUE list, VALUE text) {
  VALUE s;
  if (!VALUETOSTRING(ctx, &s, text)) return FALSE;
  const char* p = nullptr;
  DWORD len = 0;
  stringView(ctx, s, &p, &len);
  // The items are pushed from a copy: the text may live in the list itself.
  std::string copy(p ? p : "", len);
  if (s != text) VALUEFREE(ctx, s);
  return splitInto(ctx, list, copy.data(), static_cast<DWORD>(copy.size()));
}

BOOL VALUELISTFROMARRAY(PLCONTEXT* ctx, VALUE* out, UINT count, const void* data, UINT elementSize,
                        BOOL fSigned) {
  if (count == 0) {
    *out = VALUE_EMPTY;
    return TRUE;
  }
  if (!data) {
    *out = VALUE_NULLREF;
    return FALSE;
  }
  if (elementSize != 1 && elementSize != 2 && elementSize != 4) {
    CDBSETPLERR(ctx, 2, ERR_BADINDEX, elementSize);
    return FALSE;
  }
  CritScope cs(ctx->lpHeap);
  VALUE list;
  if (!VALUENEWSTACK(ctx, &list, 0)) return FALSE;
  const auto* b = static_cast<const BYTE*>(data);
  // The array is pushed from its end, so data[0] becomes element 0 at the top, matching the order
  // in which VALUELISTTOARRAY writes.
  for (UINT k = count; k-- > 0;) {
    const BYTE* e = b + k * elementSize;
    VALUE v;
    BOOL ok;
    if (elementSize == 1) {
      ok = VALUENEWLONG(ctx, &v, fSigned ? static_cast<int8_t>(*e) : *e);
    } else if (elementSize == 2) {
      WORD w = load16(e);
      ok = VALUENEWLONG(ctx, &v, fSigned ? static_cast<int16_t>(w) : w);
    } else {
      DWORD d = load32(e);
      // An unsigned number from 0x80000000 up does not fit a LONG and would turn negative, so it
      // is kept as a double: 0xFFFFFFFF becomes 4294967295.0.
      if (!fSigned && d >= 0x80000000u)
        ok = VALUENEWDOUBLE(ctx, &v, static_cast<double>(d));
      else
        ok = VALUENEWLONG(ctx, &v, static_cast<LONG>(d));
    }
    if (!ok || !STACKPUSHONE(ctx, list, v)) return FALSE;
  }
  *out = list;
  return TRUE;
}

BOOL VALUELISTTOARRAY(PLCONTEXT* ctx, VALUE list, void* data, UINT elementSize, BOOL fSigned, UINT room) {
  if (list == VALUE_EMPTY) return TRUE;
  if (elementSize != 1 && elementSize != 2 && elementSize != 4) {
    CDBSETPLERR(ctx, 2, ERR_BADINDEX, elementSize);
    return FALSE;
  }
  DWORD count = isList(list) ? STACKGETSIZE(ctx, list) : 0;
  // The room is tested before anything is written, so a list that is too long leaves the array
  // untouched. A bad element found later does not undo the slots already filled.
  if (!isList(list) || count > room || !data) {
    CDBSETPLERR(ctx, 2, ERR_BADINDEX, count);
    return FALSE;
  }
  auto* b = static_cast<BYTE*>(data);
  for (DWORD i = 0; i < count; ++i) {
    VALUE e;
    double d;
    if (!STACKELEMENT(ctx, &e, list, i) || !elementAsDouble(ctx, e, &d)) return FALSE;
    DWORD bits;
    // Values above 2147483647 do not fit the LONG that VALUEROUND fills, so unsigned 4-byte
    // elements take their own path. The fraction is cut off: 7.9 gives 7. The negated test also
    // refuses a NaN, for which both comparisons are false.
    if (elementSize == 4 && !fSigned) {
      double t = std::trunc(d);
      if (!(t >= 0 && t <= 4294967295.0)) {
        CDBSETPLERR(ctx, 3, ERR_OUTOFRANGE, e);
        return FALSE;
      }
      bits = static_cast<DWORD>(t);
    } else {
      LONG l;
      if (!VALUEROUND(ctx, &l, d, TRUE)) return FALSE;
      bits = static_cast<DWORD>(l);
    }
    BYTE* slot = b + i * elementSize;
    if (elementSize == 1)
      *slot = static_cast<BYTE>(bits);
    else if (elementSize == 2)
      store16(slot, static_cast<WORD>(bits));
    else
      store32(slot, bits);
  }
  return TRUE;
}

}  // extern "C"

namespace ql::value {

void listFree(PLCONTEXT* ctx, VALUE list) {
  HEAP* heap = ctx->lpHeap;
  BYTE* head = headOf(ctx, list);
  BYTE* c = at(heap, load32(head + SV_FIRST));
  while (c) {
    // The link is read before the chunk is freed, and the elements are freed while their slots
    // still exist; the head goes last because it leads to the chunks.
    BYTE* next = at(heap, load32(c + CH_NEXT));
    WORD n = load16(c + CH_COUNT);
    for (WORD i = 0; i < n; ++i) VALUEFREE(ctx, load32(c + CH_DATA + 4u * i));
    HEAPFREE(heap, c);
    c = next;
  }
  HEAPFREE(heap, head);
}

void listMark(PLCONTEXT* ctx, VALUE list) {
  HEAP* heap = ctx->lpHeap;
  BYTE* head = headOf(ctx, list);
  for (BYTE* c = at(heap, load32(head + SV_FIRST)); c; c = at(heap, load32(c + CH_NEXT))) {
    WORD n = load16(c + CH_COUNT);
    // The head, the chunks and the elements are separate allocations, so each of them has to be
    // marked; marking the head alone would not reach the others.
    for (WORD i = 0; i < n; ++i) VALUEMARK(ctx, load32(c + CH_DATA + 4u * i));
    HEAPMARKFRAME(heap, c);
  }
  HEAPMARKFRAME(heap, head);
}

BOOL listCopy(PLCONTEXT* ctx, WORD nFrame, VALUE* out, VALUE list) {
  CritScope cs(ctx->lpHeap);
  VALUE copy;
  {
    // The scope decides the frame of the new head only. Each push takes its frame from the copy
    // itself, so the chunks and elements follow it after the scope has ended.
    FrameScope fs(ctx, nFrame);
    if (!VALUENEWSTACK(ctx, &copy, 0)) return FALSE;
  }
  DWORD n = STACKGETSIZE(ctx, list);
  for (DWORD p = 0; p < n; ++p) {
    // Going from the bottom up keeps the order. slotAt leaves its cursor on the source list, so
    // each step starts at or next to the right chunk instead of walking from the first.
    VALUE e = load32(slotAt(ctx, headOf(ctx, list), p));
    if (!STACKPUSHONE(ctx, copy, e ? e : VALUE_NULLREF)) return FALSE;
  }
  *out = copy;
  return TRUE;
}

WORD listChunkCount(PLCONTEXT* ctx, VALUE list) {
  if (!isList(list)) return 0;
  WORD k = 0;
  for (BYTE* c = at(ctx->lpHeap, load32(headOf(ctx, list) + SV_FIRST)); c;
       c = at(ctx->lpHeap, load32(c + CH_NEXT)))
    ++k;
  return k;
}

}  // namespace ql::value
