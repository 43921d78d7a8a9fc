// The calls family: built-in calls (CALLBIC*, and the operator calls
// CALLBIP* with their short forms), library routines (CALLEXT*, HSTRTOVAL),
// an object's text as a descriptor (TEXTDESC), and the built-ins' checked
// view of the value stack (BuiltinCall).
//
// Invariants: a built-in runs protected and with the native depth counted
// (also when it unwinds the script); a built-in reaches the stack only
// through BuiltinCall, which checks every offset against the stack's end
// and reports 2/116 instead of reading outside.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/kernel.h"
#include "ql30cmp/builtins.h"
#include "script/exec_steps.h"
#include "script/external.h"
#include "script/opcodes.h"
#include "values/heap.h"
#include "store/objtext.h"
#include "text/fieldclass.h"

namespace ql::script::machine {

namespace {

// The numbers the compiler calls (those with a descriptor); the others are
// spare and share a routine that does nothing.
bool hasDescriptor(WORD n) { return ql::cmp::descriptor(n) != nullptr; }

}  // namespace

DWORD callBuiltin(WORD index, WORD argBytes) {
  Machine& m = M();
  if (index >= kBuiltinCount) damaged();
  Builtin fn = m.builtins[index];
  if (!fn && !hasDescriptor(index)) return 0;  // a spare number: nothing happens
  if (!fn) {
    std::string what = "fonction int\xE9gr\xE9" "e " + std::to_string(index);
    notAvailable(what.c_str());
  }
  BuiltinCall call{m.ctx, index, argBytes};
  struct Depth {
    unsigned& d;
    explicit Depth(unsigned& x) : d(x) { ++d; }
    ~Depth() { --d; }  // also when the built-in unwinds the script
  } depth(m.nativeDepth);
  Protect p;
  return fn(call);
}

namespace {

// The short form of an operator call (executor.h), when it applies: true
// with the operands taken off the stack and the routine's answer in *r;
// false leaves everything for the routine itself.
bool shortCall(WORD index, DWORD* r) {
  Machine& m = M();
  if (index >= kBuiltinCount) return false;
  const Machine::Short& f = m.shortForms[index];
  if (f.form == ShortForm::None || m.builtins[index] != f.fn || m.ctx->err.wClass) return false;
  const BYTE* p = m.stack.data() + m.sp;
  DWORD held = kStackSize - m.sp;
  switch (f.form) {
    case ShortForm::Add: case ShortForm::Sub: case ShortForm::Mul:
    case ShortForm::Increment: case ShortForm::Decrement: {
      // On top the result slot's offset, below it the operands (the first deepest).
      bool unary = f.form == ShortForm::Increment || f.form == ShortForm::Decrement;
      DWORD n = unary ? 12 : 22;
      if (held < n) return false;
      WORD slot = load16(p);
      Accumulator a = readAcc(p + (unary ? 2 : 12));
      Accumulator b;
      b.l = f.form == ShortForm::Increment ? 1 : -1;
      if (!unary) b = readAcc(p + 2);
      DWORD after = m.sp + n;
      if (slot < after || slot > kStackSize - kAccumulatorSize) return false;
      Accumulator out;
      if (!shortArithmetic(f.form, a, b, &out)) return false;
      m.sp = after;
      writeAcc(m.stack.data() + slot, out);
      *r = farPointer(SEG_STACK, slot);
      return true;
    }
    case ShortForm::Less: case ShortForm::LessEqual: case ShortForm::Equal: case ShortForm::NotEqual: {
      if (held < 8) return false;
      int t = shortComparison(m.ctx, f.form, load32(p + 4), load32(p));
      if (t < 0) return false;
      m.sp += 8;
      *r = t ? 1 : 0;
      return true;
    }
    case ShortForm::None: break;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Object texts and library routines.

constexpr unsigned kBuiltinGetText = 144;  // the text-property get built-in

// TEXTDESC: the object value on top becomes the far pointer of its text
// (read through the text-property built-in), with a descriptor above it
// (start 0 and the text's length), as CSTRDESC makes for C texts.
void textDescriptor() {
  Machine& m = M();
  VALUE object = checked(top32());
  push16(GOPROP_TEXT);
  DWORD r = callBuiltin(kBuiltinGetText, 0);
  checkError();
  VALUE text = r == VALUE_EMPTY ? VALUE_EMPTY : checked(r);
  const char* p = nullptr;
  DWORD length = 0;
  if (text != VALUE_EMPTY && !ql::value::stringView(m.ctx, text, &p, &length)) damaged();
  (void)object;
  push32(textPointer(text));
  BYTE d[10] = {};
  store16(d + 6, static_cast<WORD>(std::min<DWORD>(length, 0xFFFF)));
  pushBytes(d, 10);
}

// CALLEXTW and CALLEXTD: the linked routine of that number (external.h).
DWORD g_lastExternal = 0;    // what the last CALLEXTD answered, for HSTRTOVAL
bool g_haveExternal = false;
WORD g_externalStatus = 0;

void callExternal(DWORD number, bool dword) {
  Machine& m = M();
  const ExternalRoutine* e = externalRoutine(number);
  if (!e) notAvailable("fonction de biblioth\xE8que");
  WORD argBytes = e->argBytes;
  Builtin fn = e->fn;
  need(argBytes);
  DWORD r = 0;
  {
    BuiltinCall call{m.ctx, 0, argBytes};
    Protect p;
    ++m.nativeDepth;
    struct Down {
      unsigned& d;
      ~Down() { --d; }
    } down{m.nativeDepth};
    r = fn(call);
  }
  need(argBytes);
  m.sp += argBytes;
  g_haveExternal = dword;
  g_lastExternal = dword ? r : 0;
  if (dword) push32(r);
  else push16(static_cast<WORD>(r));
  m.reg = r;
  checkError();
}

// HSTRTOVAL: a library text (high word a status, low word the global handle
// of a text) becomes a string of the current frame and its handle is freed.
// Only the dword the last CALLEXTD answered is taken: any other word is
// damaged code, never a handle to free.
VALUE externalText(DWORD d) {
  Machine& m = M();
  if (!g_haveExternal || d != g_lastExternal) damaged();
  g_haveExternal = false;
  g_externalStatus = HIWORD(d);
  auto h = static_cast<HGLOBAL>(LOWORD(d));
  if (!h) return VALUE_EMPTY;
  VALUE v = VALUE_EMPTY;
  if (const char* p = static_cast<const char*>(GlobalLock(h))) {
    DWORD size = GlobalSize(h);
    DWORD n = static_cast<DWORD>(strnlen(p, size));
    Protect pr;
    if (n && !VALUENEWSTRING(m.ctx, &v, p, n)) v = VALUE_EMPTY;
    GlobalUnlock(h);
  }
  GlobalFree(h);
  checkError();
  return v;
}

}  // namespace

void resetExternalState() {
  g_haveExternal = false;
  g_externalStatus = 0;
}

// ---------------------------------------------------------------------------
// The steps.

void stepCallBuiltin(const BYTE* o, BYTE op) {
  Machine& m = M();
  WORD argBytes = o[2];
  need(argBytes);
  DWORD r = callBuiltin(w0Of(o), argBytes);
  need(argBytes);
  m.sp += argBytes;
  if (op == CALLBICW) push16(static_cast<WORD>(r));
  if (op == CALLBICD) push32(r);
  m.reg = r;
  checkError();
}

void stepCallOperator(const BYTE* o, BYTE op) {
  DWORD r = 0;
  if (!shortCall(w0Of(o), &r)) r = callBuiltin(w0Of(o), 0);
  if (op == CALLBIPW) push16(static_cast<WORD>(r));
  if (op == CALLBIPD) push32(r);
  M().reg = r;
  checkError();
}

void stepObjectText(const BYTE*, BYTE) { textDescriptor(); }
void stepCallExternal(const BYTE* o, BYTE op) { callExternal(load32(o), op == CALLEXTD); }
void stepExternalText(const BYTE*, BYTE) { setTop32(externalText(top32())); }

}  // namespace ql::script::machine

namespace ql::script {

using namespace machine;

// ---------------------------------------------------------------------------
// Built-in access.

WORD BuiltinCall::arg16(unsigned offset) {
  BYTE* p = stackBytes(M().sp + offset, 2);
  return p ? load16(p) : 0;
}
DWORD BuiltinCall::arg32(unsigned offset) {
  BYTE* p = stackBytes(M().sp + offset, 4);
  return p ? load32(p) : 0;
}
Accumulator BuiltinCall::argAcc(unsigned offset) {
  BYTE* p = stackBytes(M().sp + offset, 10);
  return p ? readAcc(p) : Accumulator{};
}
WORD BuiltinCall::pop16() {
  WORD w = arg16(0);
  if (!ctx->err.wClass) M().sp += 2;
  return w;
}
DWORD BuiltinCall::pop32() {
  DWORD d = arg32(0);
  if (!ctx->err.wClass) M().sp += 4;
  return d;
}
Accumulator BuiltinCall::popAcc() {
  Accumulator a = argAcc(0);
  if (!ctx->err.wClass) M().sp += 10;
  return a;
}
BYTE* BuiltinCall::stackBytes(DWORD offset, DWORD length) {
  if (offset < M().sp || offset > kStackSize || length > kStackSize - offset) {
    if (!ctx->err.wClass) CDBSETPLERR(ctx, 2, ERR_DAMAGED, 0);
    if (!ctx->err.wClass) ctx->err.wClass = 2;
    return nullptr;
  }
  return M().stack.data() + offset;
}
DWORD BuiltinCall::stackPointer() const { return M().sp; }

VALUE BuiltinCall::handlerArgument(unsigned n) {
  Machine& m = M();
  if (m.level == 0 || m.bp > kStackSize - 8) return VALUE_EMPTY;
  WORD desc = load16(at(m.bp + 6, 2));
  DWORD passed = desc & 0xFF, total = std::max<DWORD>(passed, desc >> 8);
  if (n == 0) {
    VALUE v = 0;
    VALUENEWFROMLONG(ctx, &v, static_cast<LONG>(passed / 4));
    return v;
  }
  if (4 * n > passed) return VALUE_EMPTY;
  return load32(at(m.bp + 8 + total - 4 * n, 4));
}

bool BuiltinCall::text(DWORD far, const char** out, DWORD* length) {
  if (!far) {
    *out = "";
    *length = 0;
    return true;
  }
  if (VALUEKIND(far) != VK_NONE) {
    // A script value taken as it comes: its text, made as a heap string of
    // the current frame when the value is no text itself.
    const VALUE v = far;
    *out = "";
    *length = 0;
    if (!checkedValue(v)) {
      if (!ctx->err.wClass) CDBSETPLERR(ctx, 2, ERR_DAMAGED, 0);
      if (!ctx->err.wClass) ctx->err.wClass = 2;
      return false;
    }
    if (ql::value::stringView(ctx, v, out, length)) return true;
    VALUE t = 0;
    if (!VALUETOSTRING(ctx, &t, v)) {
      if (!ctx->err.wClass) CDBSETPLERR(ctx, 3, ql::value::ERR_NOTNUMBER, v);
      return false;
    }
    if (ql::value::stringView(ctx, t, out, length)) return true;
    if (!ctx->err.wClass) CDBSETPLERR(ctx, 2, ERR_DAMAGED, 0);
    return false;
  }
  const BYTE* base = nullptr;
  DWORD size = 0;
  DWORD off = far & 0xFFFF;
  const void* z = nullptr;
  if (readable(static_cast<WORD>(far >> 16), &base, &size) && off < size) z = std::memchr(base + off, 0, size - off);
  if (!z) {
    if (!ctx->err.wClass) CDBSETPLERR(ctx, 2, ERR_DAMAGED, 0);
    if (!ctx->err.wClass) ctx->err.wClass = 2;
    *out = "";
    *length = 0;
    return false;
  }
  *out = reinterpret_cast<const char*>(base + off);
  *length = static_cast<DWORD>(static_cast<const BYTE*>(z) - (base + off));
  return true;
}

Accumulator loadAccumulator(const BYTE* p) { return readAcc(p); }
bool validValue(VALUE v) { return M().ctx && checkedValue(v); }
void storeAccumulator(BYTE* p, const Accumulator& a) { writeAcc(p, a); }

WORD lastExternalStatus() { return g_externalStatus; }


void setShortForm(unsigned index, Builtin fn, ShortForm form) {
  if (index < kBuiltinCount) M().shortForms[index] = Machine::Short{fn, form};
}

Builtin setBuiltin(unsigned index, Builtin fn) {
  if (index >= kBuiltinCount) return nullptr;
  Builtin old = M().builtins[index];
  M().builtins[index] = fn;
  return old;
}

}  // namespace ql::script
