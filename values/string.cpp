// String values: heap strings (kind 9), string constants of handler code
// (kind 4) and strings on the interpreter's stack (kind 6), and the text
// helpers shared with the conversions.
#include <cstring>

#include "values/value.h"
#include "values/value_internal.h"

namespace ql::value {

namespace {

BOOL stringToString(PLCONTEXT*, VALUE* out, VALUE v) {
  *out = v;
  return TRUE;
}

BOOL stringFromString(PLCONTEXT*, VALUE*, VALUE, DWORD) { return FALSE; }

// The interpreter's stack is known to the context, not the heap: the
// generic routines reach it through constantData.
uintptr_t stackData(HEAP*, VALUE) { return 0; }

// The text's bytes without a terminating 0; the empty value writes one 0.
BOOL stringToC(PLCONTEXT* ctx, void* out, DWORD cbOut, VALUE text, DWORD) {
  const char* p = nullptr;
  DWORD n = 0;
  if (!stringView(ctx, text, &p, &n)) return FALSE;
  if (text == VALUE_EMPTY) {
    if (cbOut < 1) return FALSE;
    *static_cast<char*>(out) = 0;
    return TRUE;
  }
  if (n > cbOut) return FALSE;
  if (n) std::memcpy(out, p, n);
  return TRUE;
}

BOOL stringCopy(PLCONTEXT* ctx, WORD nFrame, VALUE* out, VALUE v) {
  if (v == VALUE_EMPTY) {
    *out = v;
    return TRUE;
  }
  const char* p = nullptr;
  DWORD n = 0;
  if (!stringView(ctx, v, &p, &n)) return FALSE;
  FrameScope scope(ctx, nFrame);
  if (!VALUENEWSTRING(ctx, out, nullptr, n)) return FALSE;
  // The source is read again after the allocation: nothing moves in a heap,
  // but a constant's address is only as good as its frame.
  if (!stringView(ctx, v, &p, &n)) return FALSE;
  if (n) std::memcpy(const_cast<char*>(VALUESTRINGPOINTER(ctx, *out)), p, n);
  return TRUE;
}

DWORD stringSavedSize(PLCONTEXT* ctx, VALUE v) {
  const char* p = nullptr;
  DWORD n = 0;
  if (!stringView(ctx, v, &p, &n)) return 0;
  return n + 3;
}

BOOL stringSave(PLCONTEXT* ctx, VALUE v, const VALUESTREAM* s) {
  const char* p = nullptr;
  DWORD n = 0;
  if (!stringView(ctx, v, &p, &n) || n >= VALUE_STRING_LIMIT || !room(ctx, s, n + 3)) return FALSE;
  writeText(s->lpPos, p, n);
  return TRUE;
}

}  // namespace

const VALUEMETHODS kCodeStringMethods = {VCLASS_STRING, stringToString, stringFromString, codeConstantAddress,
                                         stringToC,     stringCopy,     VALUEVALIDATEDEFAULT,
                                         stringSavedSize, textLoad,     stringSave};
const VALUEMETHODS kStackStringMethods = {VCLASS_STRING, stringToString, stringFromString, stackData,
                                          stringToC,     stringCopy,     VALUEVALIDATEDEFAULT,
                                          stringSavedSize, textLoad,     stringSave};
const VALUEMETHODS kHeapStringMethods = {VCLASS_STRING, stringToString, stringFromString, heapDataPointer,
                                         stringToC,     stringCopy,     VALUEVALIDATEDEFAULT,
                                         stringSavedSize, textLoad,     stringSave};

}  // namespace ql::value

using namespace ql::value;

namespace {

char foldAZ(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

}  // namespace

extern "C" {

BOOL VALUENEWSTRING(PLCONTEXT* ctx, VALUE* out, LPCSTR text, UINT length) {
  DWORD n = length ? length : (text ? static_cast<DWORD>(std::strlen(text)) : 0);
  if (n >= VALUE_STRING_LIMIT) {
    CDBSETPLERR(ctx, 2, ERR_TOOLONG, 0);
    return FALSE;
  }
  HEAP* heap = ctx->lpHeap;
  auto* p = heap ? static_cast<BYTE*>(HEAPALLOC(heap, ctx->nFrame, VK_STRING, static_cast<UINT>(n + 3))) : nullptr;
  if (!p) {
    CDBSETPLERR(ctx, 2, heap ? heap->wError : ERR_NOMEMORY, 0);
    return FALSE;
  }
  ql::store16(p, static_cast<WORD>(n));
  // Bytes the caller fills later start cleared, so no earlier object's data shows through.
  if (text) std::memcpy(p + 2, text, n);
  else std::memset(p + 2, 0, n);
  p[2 + n] = 0;
  *out = HEAPPOINTERTOVALUE(heap, p);
  return TRUE;
}

LPSTR VALUESTRIPCURRENCY(LPSTR text, LPCSTR mark) {
  if (!text || !mark || !*mark) return text;
  size_t m = std::strlen(mark);
  char* w = text;
  for (const char* r = text; *r;) {
    size_t i = 0;
    while (i < m && r[i] && foldAZ(r[i]) == foldAZ(mark[i])) ++i;
    if (i == m) {
      r += m;
    } else {
      *w++ = *r++;
    }
  }
  *w = 0;
  return text;
}

LPSTR VALUECLEANSTRING(LPSTR dest, UINT size, LPCSTR text, UINT length) {
  if (!dest || size == 0) return dest;
  size_t n = length ? length : (text ? std::strlen(text) : 0);
  if (!text) n = 0;
  n = std::min<size_t>(n, size - 1u);
  size_t a = 0, b = n;
  while (a < b && (text[a] == ' ' || text[a] == '\t')) ++a;
  while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t')) --b;
  if (b > a) std::memmove(dest, text + a, b - a);
  dest[b - a] = 0;
  return dest;
}

LPCSTR VALUESTRSTRI(LPCSTR text, LPCSTR pattern) {
  if (!text || !pattern || !*text || !*pattern) return nullptr;
  for (const char* t = text; *t; ++t) {
    const char* a = t;
    const char* b = pattern;
    while (*a && *b && foldAZ(*a) == foldAZ(*b)) {
      ++a;
      ++b;
    }
    if (!*b) return t;
    if (!*a) return nullptr;
  }
  return nullptr;
}

}  // extern "C"
