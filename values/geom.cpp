// Points, rectangles and icons: makers, texts, parsers and kind methods.
#include "values/geom.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/kernel.h"
#include "values/container_internal.h"

using ql::load16;
using ql::load32;
using ql::store16;
using ql::store32;
using namespace ql::value;
using namespace ql::value::detail;

namespace {

// The characters that VALUEPARSECOORD skips before a coordinate.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// `data` is read after the allocation, so the copying callers pass bytes they have already taken
// to the stack. `out` is set on success only.
BOOL newFixed(PLCONTEXT* ctx, VALUE* out, WORD kind, const void* data, UINT size, WORD frame) {
  BYTE* p = allocIn(ctx, frame, kind, size);
  if (!p) return FALSE;
  std::memcpy(p, data, size);
  *out = HEAPPOINTERTOVALUE(ctx->lpHeap, p);
  return TRUE;
}

// The 4 or 8 bytes of a point or rectangle word.
bool coordsOf(PLCONTEXT* ctx, VALUE v, BYTE* data, UINT count) {
  // VALUEVALUE writes the whole native form, so the buffer has room for the larger one, a
  // rectangle. The caller receives just the 2 * count bytes it asked for.
  BYTE b[8];
  if (!VALUEVALUE(ctx, b, v)) return false;
  std::memcpy(data, b, 2 * count);
  return true;
}

BOOL coordsText(PLCONTEXT* ctx, VALUE* out, VALUE v, UINT count) {
  BYTE b[8];
  if (!coordsOf(ctx, v, b, count)) return FALSE;
  // Four numbers of at most six characters ("-32768") and three commas make 27 characters, so the
  // text cannot be cut off.
  char text[64];
  int n = 0;
  // The stored words are unsigned, and the cast gives the sign back: the words 0x000A and 0xFFFB
  // print as "10,-5".
  for (UINT i = 0; i < count; ++i)
    n += std::snprintf(text + n, sizeof text - n, i ? ",%d" : "%d", static_cast<int16_t>(load16(b + 2 * i)));
  return VALUENEWSTRING(ctx, out, text, static_cast<UINT>(n));
}

// Parses into a local array first, because VALUEPARSECOORD may have filled some numbers before it
// fails; `out` is written once the whole list has been accepted.
BOOL parseToBytes(PLCONTEXT* ctx, VALUE text, UINT count, WORD message, BYTE* out) {
  SHORT c[4];
  if (!VALUEPARSECOORD(ctx, text, count, c, message)) return FALSE;
  for (UINT i = 0; i < count; ++i) store16(out + 2 * i, static_cast<WORD>(c[i]));
  return TRUE;
}

// Points.
BOOL pointToString(PLCONTEXT* ctx, VALUE* out, VALUE v) { return coordsText(ctx, out, v, 2); }
BOOL pointFromString(PLCONTEXT* ctx, VALUE* out, VALUE text, DWORD) {
  BYTE b[4];
  if (!parseToBytes(ctx, text, 2, ERR_NOTPOINT, b)) return FALSE;
  return VALUENEWPOINT(ctx, out, b);
}
// The kind that lives on the interpreter's stack cannot be made from a text, so this fails for
// whatever text it gets.
BOOL stackPointFromString(PLCONTEXT* ctx, VALUE*, VALUE text, DWORD) {
  CDBSETPLERR(ctx, 3, ERR_NOTPOINT, text);
  return FALSE;
}
BOOL pointToC(PLCONTEXT* ctx, void* out, DWORD cbOut, VALUE text, DWORD) {
  // A short buffer is refused before parsing and leaves `out` untouched.
  if (cbOut < 4) return FALSE;
  return parseToBytes(ctx, text, 2, ERR_NOTPOINT, static_cast<BYTE*>(out));
}
// Serves both point kinds and makes a VK_POINT each time, so copying a stack point turns it into a
// heap object.
BOOL pointCopy(PLCONTEXT* ctx, WORD frame, VALUE* out, VALUE v) {
  BYTE b[4];
  return coordsOf(ctx, v, b, 2) && newFixed(ctx, out, VK_POINT, b, 4, frame);
}
// A stack point has no heap data whose address could be given.
uintptr_t stackPointData(HEAP*, VALUE) { return 0; }

// Rectangles.
BOOL rectToString(PLCONTEXT* ctx, VALUE* out, VALUE v) { return coordsText(ctx, out, v, 4); }
BOOL rectFromString(PLCONTEXT* ctx, VALUE* out, VALUE text, DWORD) {
  BYTE b[8];
  if (!parseToBytes(ctx, text, 4, ERR_NOTRECT, b)) return FALSE;
  return VALUENEWRECT(ctx, out, b);
}
BOOL rectToC(PLCONTEXT* ctx, void* out, DWORD cbOut, VALUE text, DWORD) {
  if (cbOut < 8) return FALSE;
  return parseToBytes(ctx, text, 4, ERR_NOTRECT, static_cast<BYTE*>(out));
}
BOOL rectCopy(PLCONTEXT* ctx, WORD frame, VALUE* out, VALUE v) {
  BYTE b[8];
  // The eight bytes are on the stack before newFixed allocates the copy.
  return coordsOf(ctx, v, b, 4) && newFixed(ctx, out, VK_RECT, b, 8, frame);
}

// Icons: the text is the data up to its first 0, never past its length.
BOOL iconToString(PLCONTEXT* ctx, VALUE* out, VALUE v) {
  const BYTE* p = static_cast<const BYTE*>(HEAPVALUETOPOINTER(ctx->lpHeap, v));
  WORD n = load16(p);
  // The search covers just the n data bytes. With n = 4 and the data 'A', 'B', 0, 'C' the length
  // becomes 2; without a zero all n bytes are the text.
  const void* zero = std::memchr(p + 2, 0, n);
  UINT len = zero ? static_cast<UINT>(static_cast<const BYTE*>(zero) - (p + 2)) : n;
  if (len == 0) {
    *out = VALUE_EMPTY;
    return TRUE;
  }
  std::string text(reinterpret_cast<const char*>(p + 2), len);  // the string may land in the same block
  return VALUENEWSTRING(ctx, out, text.data(), len);
}
// The native form: a movable, zeroed global block holding a copy of the data.
BOOL iconToC(PLCONTEXT* ctx, void* out, DWORD cbOut, VALUE v, DWORD) {
  // Unlike the point and rectangle versions, this one takes the icon value itself and not a text,
  // so the kind is checked.
  if (VALUEKIND(v) != VK_ICON || cbOut < sizeof(HGLOBAL)) return FALSE;
  const BYTE* p = static_cast<const BYTE*>(HEAPVALUETOPOINTER(ctx->lpHeap, v));
  WORD n = load16(p);
  // A movable block of size 0 would be a discarded one with nothing to lock, so an empty icon
  // still asks for one byte.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, n ? n : 1);
  void* dst = h ? GlobalLock(h) : nullptr;
  if (!dst) {
    if (h) GlobalFree(h);
    CDBSETPLERR(ctx, 2, ERR_NOMEMORY, 0);
    return FALSE;
  }
  std::memcpy(dst, p + 2, n);
  GlobalUnlock(h);
  // The 16-bit handle is the result. The block is left unlocked and passes to the caller, who has
  // to free it.
  store16(out, h);
  return TRUE;
}
BOOL iconCopy(PLCONTEXT* ctx, WORD frame, VALUE* out, VALUE v) {
  const BYTE* p = static_cast<const BYTE*>(HEAPVALUETOPOINTER(ctx->lpHeap, v));
  // VALUENEWICON allocates in the current frame, so `frame` is made current for the call.
  FrameScope fs(ctx, frame);
  return VALUENEWICON(ctx, out, p + 2, load16(p));
}

// Icons cannot be made from text; this fails without recording an error itself.
BOOL iconFromString(PLCONTEXT*, VALUE*, VALUE, DWORD) { return FALSE; }

// Differs from kPoint in two entries: the maker from text, which fails, and the data address,
// which is 0.
const VALUEMETHODS kStackPoint = {VCLASS_OTHER, pointToString, stackPointFromString, stackPointData, pointToC,
                                  pointCopy, VALUEVALIDATEDEFAULT, textSavedSize, textLoad, textSave};
const VALUEMETHODS kPoint = {VCLASS_OTHER, pointToString, pointFromString, heapDataPointer, pointToC,
                             pointCopy, VALUEVALIDATEDEFAULT, textSavedSize, textLoad, textSave};
const VALUEMETHODS kRect = {VCLASS_OTHER, rectToString, rectFromString, heapDataPointer, rectToC,
                            rectCopy, VALUEVALIDATEDEFAULT, textSavedSize, textLoad, textSave};
const VALUEMETHODS kIcon = {VCLASS_OTHER, iconToString, iconFromString, heapDataPointer, iconToC,
                            iconCopy, VALUEVALIDATEDEFAULT, textSavedSize, textLoad, textSave};
const KindMethodsRegistration kRegStackPoint(VK_STACKPOINT, &kStackPoint);
const KindMethodsRegistration kRegPoint(VK_POINT, &kPoint);
const KindMethodsRegistration kRegRect(VK_RECT, &kRect);
const KindMethodsRegistration kRegIcon(VK_ICON, &kIcon);

}  // namespace

extern "C" {

BOOL VALUENEWPOINT(PLCONTEXT* ctx, VALUE* out, const void* xy) {
  return newFixed(ctx, out, VK_POINT, xy, 4, ctx->nFrame);
}

BOOL VALUENEWRECT(PLCONTEXT* ctx, VALUE* out, const void* numbers) {
  return newFixed(ctx, out, VK_RECT, numbers, 8, ctx->nFrame);
}

BOOL VALUENEWICON(PLCONTEXT* ctx, VALUE* out, const void* data, UINT length) {
  // The length prefix takes 2 bytes, so 65533 data bytes are the most that a 16-bit size can
  // describe. Null data is accepted when the length is 0.
  if (length > 0xFFFF - 2u || (length && !data)) {
    CDBSETPLERR(ctx, 2, ERR_NOMEMORY, 0);
    return FALSE;
  }
  BYTE* p = allocIn(ctx, ctx->nFrame, VK_ICON, 2u + length);
  if (!p) return FALSE;
  store16(p, static_cast<WORD>(length));
  if (length) std::memmove(p + 2, data, length);
  *out = HEAPPOINTERTOVALUE(ctx->lpHeap, p);
  return TRUE;
}

BOOL VALUEPARSECOORD(PLCONTEXT* ctx, VALUE text, UINT count, SHORT* out, WORD message) {
  const char* p = nullptr;
  DWORD len = 0;
  bool ok = text != VALUE_EMPTY && stringView(ctx, text, &p, &len);
  {
    // Errors of the number conversions are held back, so that a bad item is reported once, with
    // the caller's message. The old setting returns before that message is recorded.
    BYTE quiet = ctx->fNoErrors;
    ctx->fNoErrors = 1;
    DWORD pos = 0;
    for (UINT k = 0; ok && k < count; ++k) {
      while (pos < len && isBlank(p[pos])) ++pos;
      DWORD start = pos;
      while (pos < len && p[pos] != ',') ++pos;
      // An item may not be empty, so "1,,2" fails, and must fit the local buffer with its closing
      // zero.
      if (pos - start > COORD_MAX_CHARS || pos == start) {
        ok = false;
        break;
      }
      char item[COORD_MAX_CHARS + 1];
      std::memcpy(item, p + start, pos - start);
      item[pos - start] = 0;
      double d;
      LONG l;
      // Fractions are rounded to whole numbers. The accepted range is symmetric, so -32768 is
      // refused although a SHORT could hold it.
      ok = LPSTRTODOUBLE(ctx, &d, item, 0) && VALUEROUND(ctx, &l, d, TRUE) && l >= -32767 && l <= 32767;
      if (ok) out[k] = static_cast<SHORT>(l);
      if (pos < len) ++pos;  // the comma
    }
    // Text left over means too many items: for count 2, "1,2,3" stops at the "3" and fails. Too
    // few items fail earlier, as an empty item.
    ok = ok && pos == len;
    ctx->fNoErrors = quiet;
  }
  if (!ok) CDBSETPLERR(ctx, 3, message, text);
  return ok;
}

}  // extern "C"
