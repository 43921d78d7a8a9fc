// The generic value operations: dispatch through the kinds' method records,
// validation, freeing and marking, copies between frames, and the saved form
// of values in byte streams.
#include "values/value.h"

#include <array>
#include <cstring>

#include "values/value_internal.h"

namespace ql::value {

namespace {

LibraryState g_state;
// VALUEINIT copies this pointer into each context it sets up, so a table set later reaches only
// contexts initialised after that.
const WORD* g_constraints = nullptr;

BOOL failToString(PLCONTEXT*, VALUE*, VALUE) { return FALSE; }
BOOL failFromString(PLCONTEXT*, VALUE*, VALUE, DWORD) { return FALSE; }
uintptr_t noData(HEAP*, VALUE) { return 0; }
BOOL failToC(PLCONTEXT*, void*, DWORD, VALUE, DWORD) { return FALSE; }
BOOL failCopy(PLCONTEXT*, WORD, VALUE*, VALUE) { return FALSE; }

// Kinds held in the word whose family lives elsewhere start with what the
// word alone allows: the payload as data, the word unchanged as copy, the
// word form when saved. Their text forms come with their families.
uintptr_t payloadData(HEAP*, VALUE v) { return VALUEPAYLOAD(v); }

constexpr VALUEMETHODS kWordKindStart = {
    VCLASS_OTHER, failToString, failFromString, payloadData, failToC, copyWordUnchanged,
    VALUEVALIDATEDEFAULT, wordSavedSize, wordLoad, wordSave};

// Heap kinds whose family lives elsewhere: validation and, for text-saved
// kinds, nothing saved until their text form exists.
constexpr VALUEMETHODS kHeapKindStart = {
    VCLASS_OTHER, failToString, failFromString, heapDataPointer, failToC, failCopy,
    VALUEVALIDATEDEFAULT, nullptr, nullptr, nullptr};

// Until its family installs a record, an object value has no data address and its copy method
// fails. VALUECOPY then succeeds only through its shortcut for a value that already lies in the
// numbered frame.
constexpr VALUEMETHODS kObjectKindStart = {
    VCLASS_OBJECT, failToString, failFromString, noData, failToC, failCopy,
    VALUEVALIDATEDEFAULT, nullptr, nullptr, nullptr};

// VALUEVALIDATEDEFAULT answers FALSE for kinds 26 to 28, so a reference counts as valid only once
// its family installs a validate method of its own.
constexpr VALUEMETHODS kReferenceKindStart = {
    VCLASS_OTHER, failToString, failFromString, noData, failToC, failCopy,
    VALUEVALIDATEDEFAULT, nullptr, nullptr, nullptr};

// The table is constant-initialised, so families that install their records
// from static objects at load time always find it ready.
constinit std::array<const VALUEMETHODS*, VK_COUNT> g_methods = {
    &kNoMethods,          // 0
    &kWordKindStart,      // 1 keyword
    &kIntegerMethods,     // 2
    &kWordKindStart,      // 3 HLS colour
    &kCodeStringMethods,  // 4
    &kCodeNumberMethods,  // 5
    &kStackStringMethods, // 6
    &kStackNumberMethods, // 7
    &kHeapKindStart,      // 8 point on the stack (its family brings the methods)
    &kHeapStringMethods,  // 9
    &kHeapNumberMethods,  // 10
    &kHeapLongMethods,    // 11
    &kHeapKindStart,      // 12
    &kHeapKindStart,      // 13
    &kHeapKindStart,      // 14
    &kHeapKindStart,      // 15
    &kHeapKindStart,      // 16
    &kHeapKindStart,      // 17
    &kHeapKindStart,      // 18
    &kHeapKindStart,      // 19
    &kObjectKindStart,    // 20
    &kObjectKindStart,    // 21
    &kObjectKindStart,    // 22
    &kNoMethods,          // 23
    &kNoMethods,          // 24
    &kHeapKindStart,      // 25
    &kReferenceKindStart, // 26
    &kReferenceKindStart, // 27
    &kReferenceKindStart, // 28
    &kNoMethods,          // 29
    &kNoMethods,          // 30
    &kWordKindStart,      // 31 keyword of a set
    &kWordKindStart,      // 32 RGB colour
};

// An empty hook means generic freeing or marking by the heap. For the reference kinds an empty
// release hook means that freeing does nothing.
constinit std::array<KindHooks, VK_COUNT> g_hooks{};

// The range also takes in the object kinds, connections and requests, so VALUEFREE has to sort
// these out after the test.
bool heapKind(WORD k) { return k >= VK_STRING && k <= VK_RESOURCE; }
bool objectKind(WORD k) { return k >= VK_BOOKOBJ && k <= VK_GRAPHICOBJ; }

}  // namespace

const VALUEMETHODS kNoMethods = {VCLASS_OTHER, failToString, failFromString, noData, failToC,
                                 failCopy,     nullptr,      nullptr,        nullptr, nullptr};

LibraryState& state() { return g_state; }
// Only the two flags are reset; charInfo keeps what VALUEINIT put there.
void resetStateForTesting() {
  g_state.fReportErrors = true;
  g_state.fNumberRejected = false;
}

// Any 16-bit number may arrive here, since loadValue passes the kind word straight from a stream.
// Numbers past the table get the empty record, so the result can be used without a check.
const VALUEMETHODS& methodsOf(WORD kind) { return kind < VK_COUNT ? *g_methods[kind] : kNoMethods; }

// The table keeps the pointer and not a copy, so the record must live as long as it is installed.
// The old record is returned so that a caller can put it back; a bad kind or a null record changes
// nothing and gives null.
const VALUEMETHODS* installKindMethods(WORD kind, const VALUEMETHODS* methods) {
  if (kind >= VK_COUNT || !methods) return nullptr;
  const VALUEMETHODS* old = g_methods[kind];
  g_methods[kind] = methods;
  return old;
}

// Hooks are stored by value, unlike method records. An empty result may mean either that no hooks
// were set or that the kind is out of range.
KindHooks installKindHooks(WORD kind, KindHooks hooks) {
  if (kind >= VK_COUNT) return {};
  KindHooks old = g_hooks[kind];
  g_hooks[kind] = hooks;
  return old;
}

void setConstraintTable(const WORD* table) { g_constraints = table; }

// Built on the first call and shared by every context that uses the defaults. Fields not named
// here stay zero from the value initialisation.
const INTLPKT& defaultIntl() {
  static const INTLPKT packet = [] {
    INTLPKT p{};
    p.iCountry = 1;
    p.iCurrDigits = 2;
    p.iDigits = 2;
    p.iMeasure = 1;
    std::strcpy(p.s1159, "AM");
    std::strcpy(p.s2359, "PM");
    std::strcpy(p.sCurrency, "$");
    std::strcpy(p.sDecimal, ".");
    std::strcpy(p.sLanguage, "usa");
    std::strcpy(p.sList, ",");
    std::strcpy(p.sLongDate, "dddd, MMMM d, yyyy");
    std::strcpy(p.sShortDate, "M/d/yy");
    std::strcpy(p.sThousand, ",");
    std::strcpy(p.sTime, ":");
    std::strcpy(p.sDate, "/");
    return p;
  }();
  return packet;
}

// Object values have their own heap check, so the kind decides which one is asked. Without a heap
// no such word is valid.
bool validHeapWord(HEAP* heap, VALUE v) {
  if (!heap) return false;
  WORD k = VALUEKIND(v);
  if (objectKind(k)) return HEAPCDBVALUEVALID(heap, v) != 0;
  return HEAPISVALIDVALUE(heap, v) != 0;
}

// Words that are not heap words pass unexamined. The offsets of code and stack constants are
// checked later, when constantData resolves them.
bool usable(PLCONTEXT* ctx, VALUE v) {
  if (!VALUEISHEAPWORD(v)) return true;
  return validHeapWord(ctx->lpHeap, v);
}

// ---- Shared method pieces ----------------------------------------------------------

BOOL copyWordUnchanged(PLCONTEXT*, WORD, VALUE* out, VALUE v) {
  *out = v;
  return TRUE;
}

// No validation happens here, so the word must have passed usable or validHeapWord first.
uintptr_t heapDataPointer(HEAP* heap, VALUE v) {
  return reinterpret_cast<uintptr_t>(HEAPVALUETOPOINTER(heap, v));
}

// Counts the word alone; VALUESAVEDSIZE adds 2 for the kind word, so a saved integer takes 6
// bytes.
DWORD wordSavedSize(PLCONTEXT*, VALUE) { return 4; }

BOOL wordSave(PLCONTEXT* ctx, VALUE v, const VALUESTREAM* s) {
  if (!room(ctx, s, 4)) return FALSE;
  ql::store32(s->lpPos, v);
  return TRUE;
}

// A stored word is trusted only when it is a well-formed word of the kind
// its kind word names: a damaged book must never plant a heap word.
bool wellFormedWord(WORD kind, VALUE v) {
  if (VALUEKIND(v) != kind) return false;
  switch (kind) {
    // The ten bits above the low 16 carry nothing in a plain keyword, so a set bit there marks a
    // malformed word.
    case VK_KEYWORD: return (v & 0x03FF0000u) == 0;
    case VK_INTEGER: return true;
    case VK_HLSCOLOR:
    // A colour fills the low 24 bits, so the two bits between it and the kind must be clear.
    case VK_RGBCOLOR: return (v & 0x03000000u) == 0;
    case VK_SETKEYWORD: {
      DWORD set = (v >> 16) & 0x3FF;
      return set >= 128 && set <= 192;
    }
    // Kinds that refer to the heap, the code or the stack end here, so a word loader installed for
    // one of them would reject every record.
    default: return false;
  }
}

BOOL wordLoad(PLCONTEXT* ctx, const VALUESTREAM* s, WORD kind, VALUE* out, DWORD* used) {
  if (!available(ctx, s, 4)) return FALSE;
  VALUE v = ql::load32(s->lpPos);
  if (!wellFormedWord(kind, v)) return damaged(ctx);
  *out = v;
  *used = 4;
  return TRUE;
}

// The size covers a 2-byte length, the characters and a closing zero: "abc" gives 3 + 3 = 6, and 8
// once VALUESAVEDSIZE adds the kind word. A result of 0 means the value cannot be saved as text.
DWORD textSavedSize(PLCONTEXT* ctx, VALUE v) {
  VALUE text = 0;
  if (!VALUETOSTRING(ctx, &text, v)) return 0;
  DWORD n = 0;
  const char* p = nullptr;
  DWORD size = 0;
  if (text != VALUE_EMPTY && stringView(ctx, text, &p, &n)) size = n + 3;
  // The conversion may hand back v itself, which still belongs to the caller, so only a new text
  // is freed.
  if (text != v) VALUEFREE(ctx, text);
  return size;
}

BOOL textSave(PLCONTEXT* ctx, VALUE v, const VALUESTREAM* s) {
  VALUE text = 0;
  if (!VALUETOSTRING(ctx, &text, v)) return FALSE;
  const char* p = nullptr;
  DWORD n = 0;
  BOOL ok = FALSE;
  // VALUE_EMPTY is refused here just as textSavedSize reports 0 for it, which keeps the two in
  // step. The bytes are written before the free below because p points into the text.
  if (text != VALUE_EMPTY && stringView(ctx, text, &p, &n) && room(ctx, s, n + 3)) {
    writeText(s->lpPos, p, n);
    ok = TRUE;
  }
  if (text != v) VALUEFREE(ctx, text);
  return ok;
}

BOOL textLoad(PLCONTEXT* ctx, const VALUESTREAM* s, WORD, VALUE* out, DWORD* used) {
  if (!available(ctx, s, 2)) return FALSE;
  WORD n = ql::load16(s->lpPos);
  // The length word had to be checked before it could be read; now the whole record must fit. A
  // length of 3 needs 6 bytes. The closing zero is counted but its value is not looked at.
  if (!available(ctx, s, DWORD{n} + 3)) return FALSE;
  // A length of 0 would make VALUENEWSTRING measure the text: an empty string is made without one.
  const char* text = n ? reinterpret_cast<const char*>(s->lpPos + 2) : nullptr;
  if (!VALUENEWSTRING(ctx, out, text, n)) return FALSE;
  *used = DWORD{n} + 3;
  return TRUE;
}

// The caller must have made sure of n + 3 bytes. For "ab" that is 5: the length 2, the two
// characters and the zero.
void writeText(BYTE* at, const char* text, DWORD n) {
  ql::store16(at, static_cast<WORD>(n));
  if (n) std::memcpy(at + 2, text, n);
  at[2 + n] = 0;
}

bool room(PLCONTEXT* ctx, const VALUESTREAM* s, DWORD n) {
  // The order of the pointers is tested first, because a negative difference cast to size_t would
  // become huge and pass.
  if (s->lpPos <= s->lpEnd && static_cast<size_t>(s->lpEnd - s->lpPos) >= n) return true;
  CDBSETPLERR(ctx, 2, ERR_BUFFERSMALL, 0);
  return false;
}

// Same test as room, but too few bytes while reading mean damaged data, while in writing they mean
// a small buffer.
bool available(PLCONTEXT* ctx, const VALUESTREAM* s, DWORD n) {
  if (s->lpPos <= s->lpEnd && static_cast<size_t>(s->lpEnd - s->lpPos) >= n) return true;
  damaged(ctx);
  return false;
}

// Returns FALSE so that a loader can report the error and fail in one statement.
BOOL damaged(PLCONTEXT* ctx) {
  CDBSETPLERR(ctx, 2, ERR_DAMAGED, 0);
  return FALSE;
}

// The result points into the value's own storage and must not be used after the value is freed.
// When the value is not readable text, neither output is written and no error is set here.
bool stringView(PLCONTEXT* ctx, VALUE v, const char** text, DWORD* length) {
  if (v == VALUE_EMPTY) {
    *text = "";
    *length = 0;
    return true;
  }
  switch (VALUEKIND(v)) {
    case VK_STRING: {
      // Checked again here because callers such as VALUESTRINGPOINTER pass the word on without
      // calling usable.
      if (!validHeapWord(ctx->lpHeap, v)) return false;
      const BYTE* p = static_cast<const BYTE*>(HEAPVALUETOPOINTER(ctx->lpHeap, v));
      *length = ql::load16(p);
      *text = reinterpret_cast<const char*>(p + 2);
      return true;
    }
    case VK_CODESTRING:
    case VK_STACKSTRING: {
      const BYTE* p = constantData(ctx, v, 1);
      if (!p) return false;
      *text = reinterpret_cast<const char*>(p);
      *length = static_cast<DWORD>(std::strlen(*text));
      return true;
    }
    default: return false;
  }
}

namespace {
// Optional: constantData limits code constants only when a query is set and returns a non-zero end
// for the block.
CodeEndQuery g_codeEnd = nullptr;
}  // namespace

CodeEndQuery setCodeEndQuery(CodeEndQuery query) {
  CodeEndQuery old = g_codeEnd;
  g_codeEnd = query;
  return old;
}

// Bits 16 to 25 hold the frame and the low 16 bits the offset, so a payload of 0x00030010 means
// offset 0x10 in the code of frame 3. No heap, a frame out of range or a frame without a handler
// gives 0.
uintptr_t codeConstantAddress(HEAP* heap, VALUE v) {
  UINT frame = (v >> 16) & 0x3FF;
  if (!heap || frame >= heap->nFrames) return 0;
  uintptr_t code = HEAPGETHANDLER(heap, frame);
  return code ? code + (v & 0xFFFF) : 0;
}

// `need` is the number of bytes the caller will read. For strings the terminator must also be
// found inside the block or stack, since stringView runs strlen on the result.
const BYTE* constantData(PLCONTEXT* ctx, VALUE v, DWORD need) {
  WORD k = VALUEKIND(v);
  WORD off = static_cast<WORD>(v & 0xFFFF);
  if (k == VK_CODESTRING || k == VK_CODENUMBER) {
    uintptr_t at = codeConstantAddress(ctx->lpHeap, v);
    if (!at) return nullptr;
    const uintptr_t code = at - off;
    // A code value made up by a damaged block must not name bytes past its code.
    const BYTE* p = reinterpret_cast<const BYTE*>(at);
    if (uintptr_t end = g_codeEnd ? g_codeEnd(code) : 0) {
      // With code at 1000, offset 96, need 8 and end 1100, the read would stop at 1104, so it is
      // refused.
      if (code + off + need > end) return nullptr;
      if (k == VK_CODESTRING && !std::memchr(p, 0, end - (code + off))) return nullptr;
    }
    return p;
  }
  if (k == VK_STACKSTRING || k == VK_STACKNUMBER || k == VK_STACKPOINT) {
    if (!ctx->lpStack || off >= ctx->cbStack) return nullptr;
    const BYTE* p = ctx->lpStack + off;
    DWORD left = ctx->cbStack - off;
    if (k == VK_STACKSTRING) {
      if (!std::memchr(p, 0, left)) return nullptr;
      return p;
    }
    // With a stack of 100 bytes and offset 96, 4 bytes are left: a point fits, a number of 8 bytes
    // does not.
    return left >= need ? p : nullptr;
  }
  return nullptr;
}

}  // namespace ql::value

using namespace ql::value;

// The plain settings: the value layer's own, until the settings family
// brings the profile-backed one (whose definition takes precedence).
extern "C" __attribute__((weak)) BOOL VALUELOADINTLPKT(PLCONTEXT* ctx) {
  // An already loaded packet is kept. The cast only fits the field's type: the packet is a shared
  // constant and must not be written through lpIntl.
  if (!ctx->lpIntl) ctx->lpIntl = const_cast<INTLPKT*>(&defaultIntl());
  return TRUE;
}

extern "C" {

BOOL VALUEINIT(PLCONTEXT* ctx) {
  // Clearing the pointer makes the next VALUELOADINTLPKT choose the settings afresh.
  ctx->lpIntl = nullptr;
  ctx->lpConstraints = g_constraints;
  state().charInfo = GETCHARINFO();
  return TRUE;
}

// The block belongs to the context's current frame. A missing heap is reported as out of memory,
// like a failed allocation.
void* VALUENEW(PLCONTEXT* ctx, UINT size) {
  void* p = ctx->lpHeap ? HEAPALLOC(ctx->lpHeap, ctx->nFrame, 0, size) : nullptr;
  if (!p) CDBSETPLERR(ctx, 2, ERR_NOMEMORY, 0);
  return p;
}

void VALUEDISPOSE(PLCONTEXT* ctx, void* data) {
  if (data && ctx->lpHeap) HEAPFREE(ctx->lpHeap, data);
}

void VALUEFREE(PLCONTEXT* ctx, VALUE v) {
  WORD k = VALUEKIND(v);
  // Must come before the hook lookup, which indexes a table of VK_COUNT entries.
  if (k >= VK_COUNT) return;
  HEAP* heap = ctx->lpHeap;
  const KindHooks& hooks = g_hooks[k];
  // References are handled before the heap tests, as they lie outside the heap kinds and only
  // their family knows how to give one up.
  if (k >= VK_BOOKREF && k <= VK_GRAPHICREF) {
    if (hooks.release) hooks.release(ctx, v);
    return;
  }
  if (!heapKind(k) || k == VK_CONNECTION || k == VK_REQUEST) return;
  // A stale or malformed word is passed over without an error.
  if (!validHeapWord(heap, v)) return;
  // A release hook replaces the generic freeing, so it must also give back the heap block itself.
  if (hooks.release) {
    hooks.release(ctx, v);
  } else if (objectKind(k)) {
    HEAPFREECDBVALUE(heap, v);
  } else {
    HEAPFREE(heap, HEAPVALUETOPOINTER(heap, v));
  }
}

void VALUEMARK(PLCONTEXT* ctx, VALUE v) {
  HEAP* heap = ctx->lpHeap;
  WORD k = VALUEKIND(v);
  if (!VALUEISHEAPWORD(v) || k == VK_CONNECTION || k == VK_REQUEST) return;
  if (!validHeapWord(heap, v)) return;
  if (g_hooks[k].mark) {
    g_hooks[k].mark(ctx, v);
  } else if (objectKind(k)) {
    // An object value is marked in the frame that holds it, which has to be looked up first.
    HEAPMARKCDBVALUE(heap, v, HEAPCDBVALUEFRAME(heap, v));
  } else {
    HEAPMARKFRAME(heap, HEAPVALUETOPOINTER(heap, v));
  }
}

BOOL VALUEVALIDATE(HEAP* heap, VALUE v) {
  const VALUEMETHODS& m = methodsOf(VALUEKIND(v));
  return m.validate ? m.validate(heap, v) : FALSE;
}

BOOL VALUEVALIDATEDEFAULT(HEAP* heap, VALUE v) {
  WORD k = VALUEKIND(v);
  // Kinds up to the stack point pass on their number alone; whether a constant's offset is in
  // range shows only when its data is fetched.
  if (k <= VK_STACKPOINT) return TRUE;
  if ((k >= VK_STRING && k <= VK_ICON) || k == VK_RESOURCE) return heap && HEAPISVALIDVALUE(heap, v);
  if (objectKind(k)) return heap && HEAPCDBVALUEVALID(heap, v);
  if (k >= VK_BOOKREF && k <= VK_GRAPHICREF) return FALSE;
  return k <= VK_RGBCOLOR;
}

BOOL VALUETOSTRING(PLCONTEXT* ctx, VALUE* out, VALUE v) {
  if (!usable(ctx, v)) return FALSE;
  return methodsOf(VALUEKIND(v)).toString(ctx, out, v);
}

BOOL VALUEFROMSTRING(PLCONTEXT* ctx, WORD wType, VALUE* out, VALUE text) {
  // All keyword sets share one method record, which gets the set's code as its last argument.
  // Other codes from VK_COUNT up, such as the constraints 33 to 94, fail here because they name no
  // single kind.
  if (wType >= 128 && wType <= 192) return methodsOf(VK_SETKEYWORD).fromString(ctx, out, text, wType);
  if (wType >= VK_COUNT) return FALSE;
  return methodsOf(wType).fromString(ctx, out, text, 0);
}

BOOL VALUETOC(PLCONTEXT* ctx, WORD wType, void* out, DWORD cbOut, VALUE text) {
  if (wType >= 128 && wType <= 192) return methodsOf(VK_SETKEYWORD).toC(ctx, out, cbOut, text, wType);
  if (wType >= VK_COUNT) return FALSE;
  return methodsOf(wType).toC(ctx, out, cbOut, text, 0);
}

// How much is written depends on the kind: 2 bytes for a keyword, 4 for an integer, colour, long
// or point, 8 for a number or rectangle, and an address for the rest. The caller must therefore
// know the kind or provide room for the largest.
BOOL VALUEVALUE(PLCONTEXT* ctx, void* out, VALUE v) {
  if (!usable(ctx, v)) return FALSE;
  WORD k = VALUEKIND(v);
  auto* o = static_cast<BYTE*>(out);
  switch (k) {
    case VK_CODENUMBER:
    case VK_STACKNUMBER:
    case VK_STACKPOINT: {
      DWORD n = k == VK_STACKPOINT ? 4 : 8;
      const BYTE* p = constantData(ctx, v, n);
      if (!p) return FALSE;
      std::memcpy(o, p, n);
      return TRUE;
    }
    case VK_NUMBER:
    case VK_RECT:
      std::memcpy(o, HEAPVALUETOPOINTER(ctx->lpHeap, v), 8);
      return TRUE;
    case VK_LONG:
    case VK_POINT:
      std::memcpy(o, HEAPVALUETOPOINTER(ctx->lpHeap, v), 4);
      return TRUE;
    case VK_KEYWORD:
    case VK_SETKEYWORD:
      ql::store16(o, static_cast<WORD>(v & 0xFFFF));
      return TRUE;
    case VK_INTEGER:
      ql::store32(o, static_cast<DWORD>(VALUEINT(v)));
      return TRUE;
    case VK_HLSCOLOR:
    case VK_RGBCOLOR:
      ql::store32(o, VALUEPAYLOAD(v));
      return TRUE;
    case VK_CODESTRING:
    case VK_STACKSTRING: {
      auto p = reinterpret_cast<uintptr_t>(constantData(ctx, v, 1));
      std::memcpy(o, &p, sizeof p);
      return TRUE;
    }
    default: {
      // Kinds without data, such as objects before their family installs methods, store a zero
      // address.
      uintptr_t p = methodsOf(k).dataPointer(ctx->lpHeap, v);
      std::memcpy(o, &p, sizeof p);
      return TRUE;
    }
  }
}

BOOL VALUECOPY(PLCONTEXT* ctx, int nFrame, VALUE* out, VALUE v) {
  HEAP* heap = ctx->lpHeap;
  if (!heap || !usable(ctx, v)) return FALSE;
  WORD k = VALUEKIND(v);
  WORD target;
  // The two symbolic frames skip the same-frame shortcut below, so they always go through the
  // kind's copy method.
  if (nFrame == VALUECOPY_CURRENT) {
    target = ctx->nFrame;
  } else if (nFrame == VALUECOPY_OUTERMOST) {
    target = 0;
  } else {
    if (nFrame < 0 || nFrame >= heap->nFrames) return FALSE;
    target = static_cast<WORD>(nFrame);
    // -1 stands for a value that lies in no frame and so cannot match nFrame.
    int own = -1;
    if (objectKind(k)) own = static_cast<int>(HEAPCDBVALUEFRAME(heap, v));
    else if (VALUEISHEAPWORD(v) && k != VK_CONNECTION && k != VK_REQUEST) own = static_cast<int>(HEAPVALUETOFRAME(heap, v));
    // The same word comes back, not a second copy, so freeing the result also frees v.
    if (own == nFrame) {
      *out = v;
      return TRUE;
    }
  }
  // The symbolic frames have not been compared with the heap's frame count yet.
  if (target >= heap->nFrames) return FALSE;
  // VALUENEW allocates in ctx->nFrame, so the copy method has to run with the target as the
  // current frame.
  FrameScope scope(ctx, target);
  return methodsOf(k).copy(ctx, target, out, v);
}

LPCSTR VALUESTRINGPOINTER(PLCONTEXT* ctx, VALUE v) {
  // stringView would give an empty text here; this function answers null instead, the same as for
  // a value that is no text.
  if (v == VALUE_EMPTY) return nullptr;
  const char* p = nullptr;
  DWORD n = 0;
  return stringView(ctx, v, &p, &n) ? p : nullptr;
}

DWORD VALUESTRINGLENGTH(PLCONTEXT* ctx, VALUE v) {
  const char* p = nullptr;
  DWORD n = 0;
  return stringView(ctx, v, &p, &n) ? n : 0;
}

DWORD VALUESAVEDSIZE(PLCONTEXT* ctx, VALUE v) {
  if (!usable(ctx, v)) return 0;
  const VALUEMETHODS& m = methodsOf(VALUEKIND(v));
  if (!m.savedSize) return 0;
  DWORD n = m.savedSize(ctx, v);
  // A 0 must stay 0, since it tells the caller that the value cannot be saved.
  return n ? n + 2 : 0;
}

BOOL VALUESAVESTREAM(PLCONTEXT* ctx, VALUE v, const VALUESTREAM* stream) {
  if (!usable(ctx, v)) return FALSE;
  WORD k = VALUEKIND(v);
  const VALUEMETHODS& m = methodsOf(k);
  if (!m.save || !room(ctx, stream, 2)) return FALSE;
  VALUESTREAM rest{stream->lpPos + 2, stream->lpEnd};
  if (!m.save(ctx, v, &rest)) return FALSE;
  // The kind word goes in last, so after a failed save its two bytes are untouched. The stream's
  // position is not moved; the caller advances by VALUESAVEDSIZE.
  ql::store16(stream->lpPos, k);
  return TRUE;
}

// The number of bytes read is dropped, so code that reads several values in a row needs loadValue.
VALUE VALUELOADSTREAM(PLCONTEXT* ctx, const VALUESTREAM* stream) {
  VALUE v = 0;
  DWORD used = 0;
  return ql::value::loadValue(ctx, stream, &v, &used) ? v : 0;
}

void VALUETYPEERROR(PLCONTEXT* ctx, WORD wClass, WORD wType, VALUE v) {
  CDBSETPLERR(ctx, wClass, typeMessage(wType), v);
}

}  // extern "C"

namespace ql::value {

bool loadValue(PLCONTEXT* ctx, const VALUESTREAM* stream, VALUE* out, DWORD* used) {
  *out = 0;
  *used = 0;
  if (!available(ctx, stream, 2)) return false;
  WORD k = ql::load16(stream->lpPos);
  const VALUEMETHODS& m = methodsOf(k);
  // A kind that has no loader cannot have been saved by its own methods, so the stream counts as
  // damaged.
  if (!m.load) return damaged(ctx);
  VALUESTREAM rest{stream->lpPos + 2, stream->lpEnd};
  DWORD n = 0;
  VALUE v = 0;
  // The loader fills locals, so on failure the caller sees zeros and no half-made result. For an
  // integer n is 4 and `used` becomes 6.
  if (!m.load(ctx, &rest, k, &v, &n)) return false;
  *out = v;
  *used = n + 2;
  return true;
}

}  // namespace ql::value
