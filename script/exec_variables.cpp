// The variables family: global variables (named, case-blind, kept in
// frame 0), the runtime variables, and the stores that copy what they keep
// (OP68, OP69, OP6A).
//
// Invariants: a global holds its own copy of every value that has a record
// (made in the outermost frame) and frees it when it is replaced or
// cleared; a runtime variable holds objects as counted references, the
// reference it held given back when it is replaced. The (generation,
// index) pair a local caches for a global is looked up again whenever its
// generation is not the machine's.
#include <string>

#include "platform/kernel.h"
#include "script/exec_steps.h"
#include "script/opcodes.h"
#include "values/heap.h"
#include "store/objref.h"
#include "store/objtext.h"

namespace ql::script::machine {

namespace {

// Global variables. The local pair at the displacement caches (generation,
// index); a pair of another generation looks the name up again.

constexpr size_t kMaxGlobals = 4096;

size_t globalIndex(WORD disp, WORD rel) {
  Machine& m = M();
  BYTE* pair = at(local(disp, 4), 4);
  if (load16(pair) == m.generation && load16(pair + 2) < m.globals.size()) return load16(pair + 2);
  const CodeSegment* c = segmentOf(m.seg);
  int64_t off = int64_t(m.ip) + static_cast<int16_t>(rel);
  if (!c || off < 0 || off >= c->size) damaged();
  const BYTE* name = c->base + off;
  const void* z = std::memchr(name, 0, c->size - off);
  if (!z || z == name) damaged();
  std::string key(reinterpret_cast<const char*>(name), static_cast<const BYTE*>(z) - name);
  size_t i = 0;
  for (; i < m.globals.size(); ++i) {
    if (lstrcmpi(m.globals[i].name.c_str(), key.c_str()) == 0) break;
  }
  if (i == m.globals.size()) {
    if (m.globals.size() >= kMaxGlobals) raise(2, ERR_NOFRAME);
    if (m.globals.capacity() == 0) m.globals.reserve(128);
    m.globals.push_back({key, VALUE_EMPTY});
  }
  store16(pair, m.generation);
  store16(pair + 2, static_cast<WORD>(i));
  return i;
}

}  // namespace

bool inlineValue(VALUE v) {
  WORD k = VALUEKIND(v);
  return k == VK_KEYWORD || k == VK_INTEGER || k == VK_HLSCOLOR || k == VK_SETKEYWORD || k == VK_RGBCOLOR;
}

namespace {

void dropGlobalValue(VALUE old) {
  Machine& m = M();
  if (!inlineValue(old) && VALUEISHEAPWORD(old) && m.ctx->lpHeap && HEAPISVALIDVALUE(m.ctx->lpHeap, old))
    VALUEFREE(m.ctx, old);
}

// OP6B: the global becomes the empty value; the value it held is freed.
void clearGlobal(WORD disp, WORD rel) {
  Machine& m = M();
  size_t i = globalIndex(disp, rel);
  VALUE old = m.globals[i].value;
  m.globals[i].value = VALUE_EMPTY;
  dropGlobalValue(old);
}

void popGlobal(WORD disp, WORD rel) {
  Machine& m = M();
  VALUE v = checked(pop32());
  size_t i = globalIndex(disp, rel);
  VALUE stored = v;
  if (!inlineValue(v)) stored = copyValue(v, VALUECOPY_OUTERMOST);
  VALUE old = m.globals[i].value;
  m.globals[i].value = stored;
  dropGlobalValue(old);
}
}  // namespace

// ---------------------------------------------------------------------------
// The steps.

void stepPushGlobal(const BYTE* o, BYTE) { push32(M().globals[globalIndex(w0Of(o), w1Of(o))].value); }
void stepPopGlobal(const BYTE* o, BYTE) { popGlobal(w0Of(o), w1Of(o)); }

void stepStoreCopy(const BYTE* o, BYTE) {
  // A store with copy: the value goes into the dword local as a copy
  // of the current frame's own, so the local never shares a list or
  // text with what it came from.
  DWORD dst = local(w0Of(o), 4);
  VALUE v = checked(pop32());
  if (!inlineValue(v)) v = copyValue(v, VALUECOPY_CURRENT);
  store32(at(dst, 4), v);
}

void stepStoreCopyFar(const BYTE* o, BYTE) {
  // The same through the far pointer held in a local, plus an offset
  // (the stack only: nothing else is writable).
  DWORD far = pointerOperand(o);
  VALUE v = checked(pop32());
  if (!inlineValue(v)) v = copyValue(v, VALUECOPY_CURRENT);
  store32(resolve(far, 4, true), v);
}

void stepPushGlobalCopy(const BYTE* o, BYTE) {
  // A global's value as a copy of the current frame (a list taken from
  // a global changes without changing the global).
  VALUE v = M().globals[globalIndex(w0Of(o), w1Of(o))].value;
  push32(inlineValue(v) ? v : copyValue(v, VALUECOPY_CURRENT));
}

void stepClearGlobal(const BYTE* o, BYTE) { clearGlobal(w0Of(o), w1Of(o)); }

void stepPushRuntime(const BYTE* o, BYTE) {
  Machine& m = M();
  if (o[0] >= kRuntimeVarCount) damaged();
  VALUE v = m.rtvars[o[0]];
  WORD k = VALUEKIND(v);
  if (k >= VK_BOOKREF && k <= VK_GRAPHICREF) {
    // An object reference (a send's target) goes to the code as its
    // object value, made in the running handler's frame.
    VALUE ov = VALUE_EMPTY;
    {
      Protect pr;
      if (!VALUEFROMCDBVALUE(m.ctx, &ov, v)) ov = VALUE_EMPTY;
    }
    checkError();
    v = ov;
  }
  push32(v);
}

void stepPopRuntime(const BYTE* o, BYTE) {
  Machine& m = M();
  if (o[0] >= kRuntimeVarCount) damaged();
  // Object values and references are kept as counted references; the
  // reference the slot held is given back.
  VALUE v = checked(pop32());
  WORD k = VALUEKIND(v);
  if (k >= VK_BOOKOBJ && k <= VK_GRAPHICOBJ) {
    DWORD ref = VALUEREFERENCE(m.ctx, v);
    checkError();
    v = ref ? ref : VALUE_EMPTY;
    k = VALUEKIND(v);
  }
  if (k >= VK_BOOKREF && k <= VK_GRAPHICREF) CDBREFVALUE(v);
  holdRuntime(o[0]);
  VALUE old = m.rtvars[o[0]];
  m.rtvars[o[0]] = v;
  if (VALUEKIND(old) >= VK_BOOKREF && VALUEKIND(old) <= VK_GRAPHICREF) CDBDEREFVALUE(old);
}

}  // namespace ql::script::machine
