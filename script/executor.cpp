// The executor: dispatch, frames, built-in calls, the error path and the
// unwinding to the innermost protected execution record.
#include "script/executor.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/kernel.h"
#include "ql30utl/sym.h"
#include "script/chunks.h"
#include "script/external.h"
#include "script/fused.h"
#include "script/machine.h"
#include "script/opcodes.h"
#include "ql30cmp/builtins.h"
#include "script/send.h"
#include "script/shell_hooks.h"
#include "values/geom.h"
#include "values/heap.h"
#include "values/objref.h"
#include "values/objtext.h"
#include "values/typecode.h"

namespace ql::script {

namespace machine {

Machine g_machine;

// ---------------------------------------------------------------------------
// Errors.

void PLRESUME() {
  Machine& m = M();
  PLCONTEXT* ctx = m.ctx;
  if (!ctx->err.wClass) ctx->err.wClass = 1;
  ErrorPlace place{m.seg, m.ipStart, m.op, m.level};
  if (m.hooks.reportError) m.hooks.reportError(ctx, place);
  if (ctx->err.wClass) CDBRESETPLERR(ctx);
  throw Unwind{};
}

void raise(WORD cls, WORD code, uintptr_t arg) {
  Machine& m = M();
  CDBSETPLERR(m.ctx, cls, code, arg);
  if (!m.ctx->err.wClass) {  // errors switched off: the run still stops
    m.ctx->err.wClass = cls;
    m.ctx->err.wCode = code;
  }
  PLRESUME();
}

void damaged() { raise(2, ERR_DAMAGED); }

void notAvailable(const char* what) {
  std::string text = what;
  raise(4, ERR_NOTAVAILABLE, reinterpret_cast<uintptr_t>(text.c_str()));
}


VALUE numberValue(const Accumulator& a) {
  Machine& m = M();
  VALUE v = 0;
  if (a.tag == 1 && a.l >= kInlineMin && a.l <= kInlineMax) return VALUEFROMINT(a.l);  // held in the word itself
  {
    Protect p;
    if (a.tag == 1) {
      VALUENEWFROMLONG(m.ctx, &v, a.l);
    } else if (NumberShape shape = shapeOfDouble(a.d); shape != NumberShape::Double) {
      // A whole double is a small integer or a long, as the value layer
      // makes it, without its rounding in extended precision.
      auto n = static_cast<LONG>(a.d);
      if (shape == NumberShape::Inline) v = VALUEFROMINT(n);
      else VALUENEWLONG(m.ctx, &v, n);
    } else {
      VALUENEWDOUBLE(m.ctx, &v, a.d);
    }
  }
  checkError();
  return v;
}

}  // namespace machine

namespace {

using namespace machine;

// The stub segment: the three exit stubs, then one 3-byte stub per system
// message 0-262 at kSysMsgStubs + 3n: SYSMSG n for a message whose default
// is native (SYSMSGVAL for 225, which answers a value), STUBRET for the others.
constexpr size_t kSysMsgStubs = 3, kSysMsgStubSize = 3, kSysMsgCount = 263;
struct StubSegment {
  BYTE bytes[kSysMsgStubs + kSysMsgStubSize * kSysMsgCount] = {STUBRET, EXITREG, EXITPOP};
  StubSegment() {
    constexpr WORD kValueMessage = 225;
    for (WORD n = 0; n < kSysMsgCount; ++n) {
      BYTE* p = bytes + kSysMsgStubs + kSysMsgStubSize * n;
      bool native = n == kValueMessage || hasNativeDefault(n);
      p[0] = !native ? STUBRET : n == kValueMessage ? SYSMSGVAL : SYSMSG;
      store16(p + 1, native ? n : 0);
    }
  }
};
const StubSegment g_stubSegment;
const BYTE* const kStubs = g_stubSegment.bytes;
constexpr DWORD kStubsSize = sizeof(StubSegment::bytes);


// ---------------------------------------------------------------------------
// Code and far pointers.

const CodeSegment kStubSegment{kStubs, kStubsSize, nullptr, nullptr};

const CodeSegment* segmentOf(WORD seg) {
  if (seg == SEG_STUBS) return &kStubSegment;
  if (seg < SEG_CODE_FIRST || seg - SEG_CODE_FIRST >= int(kMaxCodeSegments)) return nullptr;
  const CodeSegment& c = M().segs[seg - SEG_CODE_FIRST];
  return c.base ? &c : nullptr;
}

// The end of the code segment (or the stubs) that holds an address, 0 for
// none: the values layer bounds the constants of code values with it.
uintptr_t codeEndOf(uintptr_t address) {
  auto within = [address](const BYTE* base, DWORD size) {
    auto b = reinterpret_cast<uintptr_t>(base);
    return base && address >= b && address < b + size;
  };
  if (within(kStubs, kStubsSize)) return reinterpret_cast<uintptr_t>(kStubs) + kStubsSize;
  for (const CodeSegment& c : M().segs)
    if (within(c.base, c.size)) return reinterpret_cast<uintptr_t>(c.base) + c.size;
  return 0;
}
[[maybe_unused]] const bool kCodeEndInstalled = (ql::value::setCodeEndQuery(&codeEndOf), true);

// The bytes of a heap block: its base and the size the platform gives it.
bool heapSegment(WORD seg, const BYTE** base, DWORD* size) {
  HEAP* heap = M().ctx ? M().ctx->lpHeap : nullptr;
  if (!heap || seg < SEG_HEAP_FIRST || seg - SEG_HEAP_FIRST >= heap->nBlocks) return false;
  unsigned b = seg - SEG_HEAP_FIRST;
  if (b >= ql::mem::MAX_BLOCKS || !heap->selBlocks[b] || !heap->blockBase[b]) return false;
  *base = heap->blockBase[b];
  *size = static_cast<DWORD>(std::min<uint64_t>(GlobalSize(heap->selBlocks[b]), 0x10000));
  return true;
}

// The segment's base and size for reading, or false.
bool readable(WORD seg, const BYTE** base, DWORD* size) {
  if (seg == SEG_STACK) {
    *base = M().stack.data();
    *size = kStackSize;
    return true;
  }
  if (const CodeSegment* c = segmentOf(seg)) {
    *base = c->base;
    *size = c->size;
    return true;
  }
  return heapSegment(seg, base, size);
}

// Bytes at a far pointer: the stack (read and write), a code segment or a
// heap block (read only).
BYTE* resolve(DWORD far, DWORD n, bool write) {
  WORD seg = static_cast<WORD>(far >> 16);
  DWORD off = far & 0xFFFF;
  if (seg == SEG_STACK) return at(off, n);
  const BYTE* hb = nullptr;
  DWORD hs = 0;
  if (!write && heapSegment(seg, &hb, &hs)) {
    if (off > hs || n > hs - off) damaged();
    return const_cast<BYTE*>(hb + off);
  }
  const CodeSegment* c = segmentOf(seg);
  if (!c || write || off > c->size || n > c->size - off) damaged();
  return const_cast<BYTE*>(c->base + off);
}

void jumpFar(DWORD far) {
  Machine& m = M();
  m.seg = static_cast<WORD>(far >> 16);
  m.ip = far & 0xFFFF;
}
void jumpRel(WORD rel) {
  Machine& m = M();
  int64_t t = int64_t(m.ip) + static_cast<int16_t>(rel);
  m.ip = t < 0 ? 0xFFFFFFFFu : static_cast<DWORD>(t);
}
Place codeBase() {
  Machine& m = M();
  if (m.level == 0) damaged();
  return m.base[m.level];
}


// The numbers the compiler calls (those with a descriptor); the others are
// spare and share a routine that does nothing.
bool hasDescriptor(WORD n) { return ql::cmp::descriptor(n) != nullptr; }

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
// Frames.

// Leaves the running handler's machine frame and continues at its return
// pointer.
void returnFromFrame() {
  Machine& m = M();
  if (m.bp > kStackSize - 8) damaged();
  m.sp = m.bp;
  WORD link = pop16();
  DWORD ret = pop32();
  WORD desc = pop16();
  DWORD args = std::max<DWORD>(desc & 0xFF, desc >> 8);
  need(args);
  m.sp += args;
  m.bp = static_cast<DWORD>(link) - 1u;
  jumpFar(ret);
}

void enter(BYTE n) {
  Machine& m = M();
  need(6);
  WORD desc = load16(at(m.sp + 4, 2));
  BYTE passed = static_cast<BYTE>(desc & 0xFF);
  if (passed < n) {
    DWORD gap = n - passed;
    BYTE head[6];
    popBytes(head, 6);
    need(passed);
    reserve(gap + 6);
    BYTE* p = at(m.sp, gap + 6);
    std::memcpy(p, head, 6);
    for (DWORD i = 0; i < gap; i += 4) {
      BYTE nul[4];
      store32(nul, VALUE_EMPTY);
      std::memcpy(p + 6 + i, nul, std::min<DWORD>(4, gap - i));
    }
  }
  store16(at(m.sp + 4, 2), static_cast<WORD>(passed | (WORD{n} << 8)));
  push16(static_cast<WORD>(m.bp + 1));
  m.bp = m.sp;
  m.lastEnter = Place{m.seg, m.ipStart};
}

void newFrame() {
  Machine& m = M();
  HEAP* heap = m.ctx->lpHeap;
  bool tooDeep = m.sp <= kStackReserve || m.sp - kStackReserve <= m.stackLimit;
  bool made = false;
  if (!tooDeep && heap && m.level < HEAP_MAX_FRAMES) {
    const BYTE* owner = m.lastEnter.seg == SEG_STUBS ? kStubs : nullptr;
    if (const CodeSegment* c = segmentOf(m.lastEnter.seg)) owner = c->base;
    uintptr_t addr = owner ? reinterpret_cast<uintptr_t>(owner) + m.lastEnter.off : 0;
    Protect p;
    made = HEAPCREATEFRAME(heap, addr);
  }
  if (!made) {
    // The handler never started: its frame goes and the error belongs to
    // the caller's call.
    returnFromFrame();
    m.ipStart = m.ip ? m.ip - 1 : 0;
    const CodeSegment* c = segmentOf(m.seg);
    m.op = c && m.ipStart < c->size ? c->base[m.ipStart] : 0;
    raise(2, tooDeep ? ERR_TOODEEP : ERR_NOFRAME);
  }
  ++m.level;
  m.base[m.level] = m.lastEnter;
  m.ctx->nFrame = m.level;
  m.framesSelf[m.level] = 0;
  for (int i = 0; i < 2; ++i) {
    if (!m.pending[i]) continue;
    m.framesSelf[m.level] |= static_cast<BYTE>(1 << i);
    m.savedSelf[m.level][i] = m.rtvars[3 + i];
    m.rtvars[3 + i] = m.pending[i];
    m.pending[i] = 0;
  }
}

// The caller's self comes back when a frame that took a send's target closes.
void restoreSelf(WORD level) {
  Machine& m = M();
  if (level > HEAP_MAX_FRAMES || !m.framesSelf[level]) return;
  for (int i = 0; i < 2; ++i) {
    if (!(m.framesSelf[level] & (1 << i))) continue;
    CDBDEREFVALUE(m.rtvars[3 + i]);
    m.rtvars[3 + i] = m.savedSelf[level][i];
  }
  m.framesSelf[level] = 0;
}

void dropPendingSelf() {
  Machine& m = M();
  for (DWORD& p : m.pending) {
    if (p) CDBDEREFVALUE(p);
    p = 0;
  }
}

void leaveFrame() {
  Machine& m = M();
  if (!m.chain || m.level <= m.chain->wLevel) damaged();
  ++m.framesClosed;
  if (m.savedSend == m.level) --m.savedSend;
  restoreSelf(m.level);
  --m.level;
  m.lowWater = std::min(m.lowWater, m.level);
  HEAPRELEASEFRAME(m.ctx->lpHeap);
  m.ctx->nFrame = m.level;
}

// ---------------------------------------------------------------------------
// Conversions.

}  // namespace

bool machine::checkedValue(VALUE v) {
  Machine& m = M();
  WORD k = VALUEKIND(v);
  switch (k) {
    case VK_CODESTRING: case VK_CODENUMBER: {
      WORD frame = (v >> 16) & 0x3FF;
      if (frame == 0 || frame > m.level) return false;
      Place b = m.base[frame];
      const CodeSegment* c = segmentOf(b.seg);
      DWORD off = b.off + (v & 0xFFFF);
      if (!c || off >= c->size) return false;
      if (k == VK_CODESTRING) return std::memchr(c->base + off, 0, c->size - off) != nullptr;
      return c->size - off >= 8;
    }
    case VK_STACKSTRING: return ql::value::constantData(m.ctx, v, 1) != nullptr;
    case VK_STACKNUMBER: return ql::value::constantData(m.ctx, v, 8) != nullptr;
    case VK_STACKPOINT: return ql::value::constantData(m.ctx, v, 4) != nullptr;
    default:
      if (k >= VK_COUNT) return false;
      if (VALUEISHEAPWORD(v) || (k >= VK_BOOKREF && k <= VK_GRAPHICREF))
        return m.ctx->lpHeap && VALUEVALIDATE(m.ctx->lpHeap, v);
      return true;
  }
}

namespace {

// A value word about to reach the value routines: damaged code unless valid.
VALUE checked(VALUE v) {
  if (!checkedValue(v)) damaged();
  return v;
}

bool inConstraint(const PLCONTEXT* ctx, WORD type, VALUE v) {
  const WORD* table = ctx->lpConstraints;
  if (!table || type < 33 || type > 94) return false;
  const WORD* list = table + (type - 33) * 8;
  WORD kind = VALUEKIND(v);
  for (int i = 0; i < 8 && list[i]; ++i) {
    if (list[i] < 0x7C00 ? list[i] == kind : (kind == VK_SETKEYWORD && (v >> 16) == list[i])) return true;
  }
  return false;
}

bool kindMatches(WORD type, VALUE v) {
  if (type >= 128) return (v >> 16) == DWORD{0x7C00u + type};
  return VALUEKIND(v) == type;
}

void typeCheck(BYTE type) {
  VALUE v = checked(top32());
  if (kindMatches(type, v)) return;
  VALUE out = v;
  BOOL ok;
  {
    Protect p;
    if (type >= 33 && type <= 127 && inConstraint(M().ctx, type, v)) {
      ok = VALUECHECK(M().ctx, type, &out, v, TRUE);
    } else {
      ok = VALUECONVERT(M().ctx, type, &out, v);
    }
  }
  if (!ok && !M().ctx->err.wClass) raise(3, ql::value::ERR_NOTNUMBER, v);
  checkError();
  setTop32(out);
}

// The far pointer of a value's text (type 9): heap strings in their block,
// code strings in their block, stack strings on the stack; other values are
// turned into a heap string of the current frame first.
DWORD textPointer(VALUE v) {
  Machine& m = M();
  if (v == VALUE_EMPTY) return 0;
  checked(v);
  WORD k = VALUEKIND(v);
  if (k == VK_CODESTRING || k == VK_STACKSTRING) {
    if (!ql::value::constantData(m.ctx, v, 1)) damaged();
    if (k == VK_STACKSTRING) return farPointer(SEG_STACK, static_cast<WORD>(v & 0xFFFF));
    WORD frame = (v >> 16) & 0x3FF;
    if (frame == 0 || frame > m.level) damaged();
    Place b = m.base[frame];
    DWORD off = b.off + (v & 0xFFFF);
    if (off > 0xFFFF) damaged();
    return farPointer(b.seg, static_cast<WORD>(off));
  }
  VALUE t = v;
  if (k != VK_STRING) {
    Protect p;
    if (!VALUETOSTRING(m.ctx, &t, v) && !m.ctx->err.wClass) raise(3, ql::value::ERR_NOTNUMBER, v);
  }
  checkError();
  if (t == VALUE_EMPTY || VALUEKIND(t) == VK_CODESTRING || VALUEKIND(t) == VK_STACKSTRING) return textPointer(t);
  if (VALUEKIND(t) != VK_STRING || !HEAPISVALIDVALUE(m.ctx->lpHeap, t)) damaged();
  DWORD off = (t & 0xFFFF) + 2;
  if (off > 0xFFFF) damaged();
  return farPointer(static_cast<WORD>(SEG_HEAP_FIRST + ((t >> 16) & 0x3FF)), static_cast<WORD>(off));
}

// A chunk kind taken from the stack: 1 to 4, else damaged code.
BYTE chunkKindOf(WORD k) {
  if (k < CHUNKK_CHAR || k > CHUNKK_ITEM) damaged();
  return static_cast<BYTE>(k);
}

constexpr VALUE kSelfTarget = 0;   // SENDNAME's target word for self
constexpr unsigned kRtSelf = 4;    // the runtime variable of self
constexpr BYTE kAccumulatorType = 33;            // the C form of numbers: an accumulator

void toC(BYTE type) {
  if (type == VK_STRING) {
    setTop32(textPointer(top32()));
    return;
  }
  VALUE v = checked(pop32());
  if (type == kAccumulatorType) {
    // Numbers as accumulators without the value layer's conversion: a
    // small integer from its word, a heap long or double from its record.
    Accumulator acc;
    bool direct = true;
    WORD k = VALUEKIND(v);
    if (k == VK_INTEGER) {
      acc.l = static_cast<LONG>(static_cast<int32_t>(v << 6) >> 6);
    } else if ((k == VK_LONG || k == VK_NUMBER) && M().ctx->lpHeap) {
      const BYTE* rec = static_cast<const BYTE*>(HEAPVALUETOPOINTER(M().ctx->lpHeap, v));
      if (!rec) {
        direct = false;
      } else if (k == VK_LONG) {
        acc.l = static_cast<LONG>(load32(rec));
      } else {
        acc.tag = 0;
        std::memcpy(&acc.d, rec, sizeof acc.d);
      }
    } else {
      direct = false;
    }
    if (direct) {
      BYTE b[10];
      storeAccumulator(b, acc);
      pushBytes(b, sizeof b);
      return;
    }
  }
  BYTE buf[VALUE_NATIVE_MAX + 16] = {};
  if (!valueToC(M().ctx, type, v, buf) && !M().ctx->err.wClass) raise(3, ql::value::ERR_NOTNUMBER, v);
  checkError();
  pushBytes(buf, cSizeOfType(type));
}

void fromC(BYTE type, LONG n) {
  VALUE out = 0;
  if (type >= 128) {
    out = (DWORD{0x7C00u + type} << 16) | (static_cast<DWORD>(n) & 0xFFFF);
  } else if (type == VK_KEYWORD) {
    out = MAKEVALUE(VK_KEYWORD, static_cast<DWORD>(n) & 0xFFFF);
  } else if (type == VK_POINT) {
    // A point's C form: x in the low word, y in the high word.
    Protect p;
    BYTE xy[4];
    ql::store32(xy, static_cast<DWORD>(n));
    if (!VALUENEWPOINT(M().ctx, &out, xy)) out = VALUE_EMPTY;
  } else {
    Protect p;
    VALUE num = 0;
    if (VALUENEWFROMLONG(M().ctx, &num, n)) {
      out = num;
      WORD k = VALUEKIND(num);
      if (type != k && type != VK_INTEGER && type != VK_LONG && type != 35) {
        if (!VALUECONVERT(M().ctx, type, &out, num) && !M().ctx->err.wClass) raise(3, ql::value::ERR_NOTNUMBER, num);
      }
    }
  }
  checkError();
  push32(out);
}

VALUE newDouble(double d) {
  VALUE out = 0;
  {
    Protect p;
    VALUENEWFROMDOUBLE(M().ctx, &out, d);
  }
  checkError();
  return out;
}

// NUMCONV: size codes 1 word, 2 dword, 5 accumulator.
void numConv(WORD form) {
  BYTE src = (form >> 4) & 0xF, dst = form & 0xF;
  BYTE range = (form >> 8) & 0x7F;
  bool isSigned = (form & 0x8000) != 0;
  bool known = (src == 1 || src == 2 || src == 5) && (dst == 1 || dst == 2 || dst == 5) && src != dst && range <= 3;
  if (!known && !(src == dst && (src == 1 || src == 2) && range <= 3)) damaged();
  int64_t x = 0;
  bool fraction = false;
  if (src == 1) {
    WORD w = pop16();
    x = isSigned ? int64_t(static_cast<int16_t>(w)) : int64_t(w);
  } else if (src == 2) {
    DWORD d = pop32();
    x = isSigned ? int64_t(static_cast<int32_t>(d)) : int64_t(d);
  } else {
    Accumulator a = popAcc();
    isSigned = true;
    if (a.tag == 1) {
      x = a.l;
    } else {
      double r = std::nearbyint(a.d);
      if (!std::isfinite(a.d) || r < -9.0e18 || r > 9.0e18) {
        fraction = true;
        x = INT64_MIN;
      } else {
        x = static_cast<int64_t>(r);
      }
    }
  }
  bool ok = !fraction;
  if (ok) {
    if (src == 1 && !isSigned && (range == 1 || range == 3) && x > 32767) ok = false;
    if (dst == 1) {
      switch (range) {
        case 0: ok = ok && x >= 0 && x <= 65535; break;
        case 1: ok = ok && x >= 0 && x <= 32767; break;
        case 2: ok = ok && x >= 1 && x <= 32767; break;
        default: ok = ok && x >= -32768 && x <= 32767; break;
      }
    } else if (dst == 2) {
      switch (range) {
        case 0: ok = ok && x >= 0 && x <= 0xFFFFFFFFll; break;
        case 1: ok = ok && x >= 0 && x <= 0x7FFFFFFFll; break;
        case 2: ok = ok && x >= 1 && x <= 0x7FFFFFFFll; break;
        default: ok = ok && x >= INT32_MIN && x <= INT32_MAX; break;
      }
    } else {
      ok = ok && x >= INT32_MIN && x <= INT32_MAX;
    }
  }
  if (!ok) {
    static const WORD wordCodes[4] = {8018, 8143, 8153, 8142};
    static const WORD dwordCodes[4] = {8215, 8140, 8141, 8140};
    WORD code = dst == 1 ? wordCodes[range] : dwordCodes[range];
    VALUE v = VALUE_EMPTY;
    {
      Protect p;
      ql::value::QuietScope quiet;
      if (fraction || !VALUENEWFROMLONG(M().ctx, &v, static_cast<LONG>(x))) v = VALUE_EMPTY;
    }
    raise(3, code, v);
  }
  if (dst == 1) {
    push16(static_cast<WORD>(x));
  } else if (dst == 2) {
    push32(static_cast<DWORD>(x));
  } else {
    Accumulator a;
    a.l = static_cast<LONG>(x);
    pushAcc(a);
  }
}

VALUE copyValue(VALUE v, int frame) {
  checked(v);
  VALUE out = v;
  BOOL ok;
  {
    Protect p;
    ok = VALUECOPY(M().ctx, frame, &out, v);
  }
  if (!ok && !M().ctx->err.wClass) raise(2, ql::value::ERR_NOMEMORY);
  checkError();
  return out;
}

// A code constant named by a label of the running handler: kind 4 (a text
// ending inside the block) or kind 5 (8 bytes inside it).
VALUE codeConstant(WORD label, WORD kind) {
  Place b = codeBase();
  const CodeSegment* c = segmentOf(b.seg);
  if (!c) damaged();
  DWORD off = b.off + label;
  if (label > 0xFFFF - b.off || off >= c->size) damaged();
  if (kind == VK_CODESTRING) {
    if (!std::memchr(c->base + off, 0, c->size - off)) damaged();
  } else if (c->size - off < 8) {
    damaged();
  }
  return MAKEVALUE(kind, (DWORD{M().level} << 16) | label);
}

// ---------------------------------------------------------------------------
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

bool inlineValue(VALUE v) {
  WORD k = VALUEKIND(v);
  return k == VK_KEYWORD || k == VK_INTEGER || k == VK_HLSCOLOR || k == VK_SETKEYWORD || k == VK_RGBCOLOR;
}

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

// ---------------------------------------------------------------------------
// Sends from code.

constexpr unsigned kRtViewerTarget = 2;  // the current viewer's target
constexpr WORD ERR_NONAME = 8178;         // a message number without a name

WORD w0Of(const BYTE* p) { return load16(p); }

// The name of a send instruction: a far pointer to its text, or with kind
// bit 0x40 a script value (then hashed by the sender: *hash becomes 0).
std::string sendName(DWORD name, BYTE kind, WORD* hash) {
  Machine& m = M();
  std::string text;
  if (kind & 0x40) {
    VALUE v = checked(name);
    VALUE t = 0;
    const char* p = nullptr;
    DWORD n = 0;
    Protect pr;
    if (VALUETOSTRING(m.ctx, &t, v) && ql::value::stringView(m.ctx, t, &p, &n)) text.assign(p, n);
    if (t && t != v) VALUEFREE(m.ctx, t);
    *hash = 0;
  } else {
    BuiltinCall call{m.ctx, 0, 0};
    const char* p = nullptr;
    DWORD n = 0;
    if (!call.text(name, &p, &n)) damaged();
    text.assign(p, n);
  }
  checkError();
  return text;
}

// Target word 0 is self: the running handler's object as it is kept (a
// reference), without making a script value of it.
VALUE sendTarget(VALUE target) {
  Machine& m = M();
  if (target == kSelfTarget) return m.rtvars[kRtSelf] ? m.rtvars[kRtSelf] : VALUE_EMPTY;
  return target == VALUE_EMPTY ? target : checked(target);
}

// The name of system message n from the message table; 2/8178 without one.
std::string messageName(WORD n) {
  char name[34] = {};
  if (!SYMLOOKUPNAME(0, n, name) || !name[0]) raise(2, ERR_NONAME);
  return name;
}

// Runs a send instruction's request through the sender and pushes the far
// code pointer it found. The target found waits for the frame the handler
// opens (a stub opens none).
void runSend(SendRequest& r, bool missIsStub) {
  Machine& m = M();
  if (!m.sendHook) notAvailable("message");
  DWORD found = 0;
  {
    Protect pr;
    found = m.sendHook(m.ctx, r);
  }
  if (m.ctx->err.wClass) {
    if (r.foundIn) CDBDEREFVALUE(r.foundIn);
    if (r.self) CDBDEREFVALUE(r.self);
  }
  checkError();
  if (!found && missIsStub) found = kStubRetStub;
  takeFound(r.foundIn, r.self, found);
}

}  // namespace

void machine::enterAndOpenFrame(DWORD start, BYTE n) {
  Machine& m = M();
  m.ipStart = start;
  m.op = ENTER;
  m.ip = start + 2;
  enter(n);
  m.ipStart = start + 2;
  m.op = NEWFRAME;
  m.ip = start + 3;
  newFrame();
}

void machine::takeFound(DWORD foundIn, DWORD self, DWORD found) {
  Machine& m = M();
  dropPendingSelf();
  m.pending[0] = foundIn;
  m.pending[1] = self;
  if ((found >> 16) < SEG_CODE_FIRST) dropPendingSelf();
  push32(found);
}

SettledSend machine::sendNamed(BYTE kind, WORD argBytes, WORD hash, DWORD name, VALUE target) {
  SendRequest r;
  r.kind = kind;
  r.argBytes = argBytes;
  r.hash = hash;
  std::string text = sendName(name, r.kind, &r.hash);
  r.name = text.c_str();
  r.target = sendTarget(target);
  runSend(r, false);
  SettledSend out;
  if (r.settled) {
    out.settled = true;
    out.target = r.target;
    out.code = load32(at(M().sp, 4));
    out.foundIn = r.foundIn;
    out.self = r.self;
  }
  return out;
}

namespace {

// SYSMSG and SYSMSGVAL: the stub of a system message whose default is
// native, called as a handler is (the return pointer on top, then the
// argument descriptor and the arguments, the first deepest). The default
// runs with the arguments and self; the stub then returns as STUBRET does,
// SYSMSGVAL with the default's answer (the null value when it gives none).
void systemDefault(WORD number, bool withValue) {
  Machine& m = M();
  need(6);
  DWORD ret = load32(at(m.sp, 4));
  WORD desc = load16(at(m.sp + 4, 2));
  DWORD passed = desc & 0xFF;
  need(6 + passed);
  WORD count = static_cast<WORD>(passed / 4);
  std::vector<VALUE> args(count, VALUE_EMPTY);
  for (WORD i = 0; i < count; ++i) {
    VALUE v = load32(at(m.sp + 6 + passed - 4u * (i + 1u), 4));
    args[i] = checkedValue(v) ? v : VALUE_EMPTY;
  }
  char name[34] = {};
  SYMLOOKUPNAME(0, number, name);
  VALUE target = m.rtvars[kRtSelf] ? m.rtvars[kRtSelf] : VALUE_EMPTY;
  VALUE answer = VALUE_EMPTY;
  {
    Protect p;
    runShellDefault(m.ctx, number, name, count, args.data(), target);
    answer = takeShellDefaultAnswer();
  }
  checkError();
  m.sp += 6 + passed;
  jumpFar(ret);
  m.reg = withValue ? answer : 0;
  if (withValue) push32(answer);
}

// ---------------------------------------------------------------------------
// Object texts and library routines.

constexpr unsigned kBuiltinGetText = 144;  // the text-property get built-in
constexpr WORD kPropText = 0x402E;         // the `text` property

// TEXTDESC: the object value on top becomes the far pointer of its text
// (read through the text-property built-in), with a descriptor above it
// (start 0 and the text's length), as CSTRDESC makes for C texts.
void textDescriptor() {
  Machine& m = M();
  VALUE object = checked(top32());
  push16(kPropText);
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

// ---------------------------------------------------------------------------
// The dispatch loop: runs until an exit stub is reached.

[[gnu::hot]] VALUE run(DWORD baseSp) {
  Machine& m = M();
  WORD cachedSeg = 0;
  unsigned cachedEpoch = m.segmentEpoch - 1;
  const CodeSegment* c = nullptr;
  // The segment's decoded form (fused.h), or with fusing off a table that
  // has no step; it stays while the segment epoch does (every change of a
  // segment changes it).
  const WORD* fused = noFusedSteps();
  const BYTE* const lengths = detail::kDispatchLength;
  for (;;) {
    if (m.budget && ++m.steps > m.budget) {
      m.ipStart = m.ip;
      raise(1, 0);
    }
    if (m.seg != cachedSeg || m.segmentEpoch != cachedEpoch) {
      c = segmentOf(m.seg);
      cachedSeg = m.seg;
      cachedEpoch = m.segmentEpoch;
      fused = c && m.fuse ? fusedTableOf(*c) : noFusedSteps();
    }
    m.ipStart = m.ip;
    if (!c || m.ip >= c->size) damaged();
    // A fused step where one starts; it counts its own instructions against
    // a budget, this one among them.
    if (__builtin_expect(fused[m.ip] != kFusedNone, 0)) {
      if (m.budget) --m.steps;
      if (runFused(*c)) continue;
      if (m.budget) ++m.steps;
    }
    const BYTE* code = c->base + m.ip;
    BYTE op = code[0];
    m.owned = false;  // the owned slot holds through fused steps only
    m.op = op;
    DWORD len = lengths[op];  // 0: reserved or unknown
    if (!len) damaged();
    if (len > c->size - m.ip) damaged();
    const BYTE* o = code + 1;
    m.ip += len;
    auto w0 = [&] { return load16(o); };
    auto w1 = [&] { return load16(o + 2); };
    switch (op) {
      case PUSHLB: push16(*at(local(w0(), 1), 1)); break;
      case PUSHLW: push16(load16(at(local(w0(), 2), 2))); break;
      case PUSHLD: push32(load32(at(local(w0(), 4), 4))); break;
      case PUSHLQ: pushBytes(at(local(w0(), 8), 8), 8); break;
      case PUSHLT: pushBytes(at(local(w0(), 10), 10), 10); break;
      case PUSHIB: push16(o[0]); break;
      case PUSHIW: push16(w0()); break;
      case PUSHID: push32(load32(o)); break;
      case PUSHIQ: pushBytes(o, 8); break;
      case PUSHNB: case PUSHNW: case PUSHND: {
        Accumulator a;
        a.l = static_cast<LONG>(op == PUSHNB ? o[0] : op == PUSHNW ? w0() : load32(o));
        pushAcc(a);
        break;
      }
      case PUSHCODEN: case PUSHCODEF: case PUSHCODEF2: {
        int64_t t = int64_t(m.ip) + static_cast<int16_t>(w0());
        if (t < 0 || t > 0xFFFF) damaged();
        if (op == PUSHCODEN) {
          push16(static_cast<WORD>(t));
        } else {
          push32(farPointer(m.seg, static_cast<WORD>(t)));
        }
        break;
      }
      case PUSHLADDRN: push16(static_cast<WORD>(local(w0(), 0))); break;
      case PUSHLADDRF: push32(farPointer(SEG_STACK, static_cast<WORD>(local(w0(), 0)))); break;
      case PUSHSPADDR: {
        DWORD a = m.sp + w0();
        if (a > kStackSize) damaged();
        push16(static_cast<WORD>(a));
        break;
      }
      case POPLB: {
        DWORD dst = local(w0(), 1);
        *at(dst, 1) = static_cast<BYTE>(pop16());
        break;
      }
      case POPLW: { DWORD dst = local(w0(), 2); store16(at(dst, 2), pop16()); break; }
      case POPLD: { DWORD dst = local(w0(), 4); store32(at(dst, 4), pop32()); break; }
      case POPLQ: case POPLT: {
        DWORD n = op == POPLQ ? 8 : 10;
        DWORD dst = local(w0(), n);
        BYTE b[10];
        popBytes(b, n);
        std::memcpy(at(dst, n), b, n);
        break;
      }
      case DROP: {
        auto n = static_cast<int16_t>(w0());
        if (n >= 0) {
          need(DWORD(n));
          m.sp += DWORD(n);
        } else if (n == -kAccumulatorSize) {  // a result slot: the common case
          reserve(kAccumulatorSize);
          std::memset(at(m.sp, kAccumulatorSize), 0, kAccumulatorSize);
        } else {
          reserve(DWORD(-n));
          std::memset(at(m.sp, DWORD(-n)), 0, DWORD(-n));
        }
        break;
      }
      case DUPN: need(o[0]); pushBytes(at(m.sp, o[0]), o[0]); break;
      case NIP4: { DWORD t = pop32(); pop32(); push32(t); break; }
      case PTRGETB: case PTRGETW: case PTRGETD: case PTRGETQ: case PTRGETT: {
        static const DWORD sizes[5] = {1, 2, 4, 8, 10};
        DWORD n = sizes[op - PTRGETB];
        DWORD far = load32(at(local(w0(), 4), 4));
        DWORD off = (far & 0xFFFF) + w1();
        if (off > 0xFFFF) damaged();
        const BYTE* p = resolve((far & 0xFFFF0000u) | off, n, false);
        if (n == 1) {
          push16(*p);
        } else {
          pushBytes(p, n);
        }
        break;
      }
      case PTRSETB: case PTRSETW: case PTRSETD: case PTRSETQ: case PTRSETT: {
        static const DWORD sizes[5] = {2, 2, 4, 8, 10};
        DWORD n = sizes[op - PTRSETB];
        DWORD far = load32(at(local(w0(), 4), 4));
        DWORD off = (far & 0xFFFF) + w1();
        if (off > 0xFFFF) damaged();
        BYTE b[10];
        popBytes(b, n);
        BYTE* p = resolve((far & 0xFFFF0000u) | off, op == PTRSETB ? 1 : n, true);
        std::memcpy(p, b, op == PTRSETB ? 1 : n);
        break;
      }
      case JMP: jumpRel(w0()); break;
      case JTW: if (pop16() != 0) jumpRel(w0()); break;
      case JFW: if (pop16() == 0) jumpRel(w0()); break;
      case JFD: { DWORD d = pop32(); if ((d & 0xFFFF) == 0 && (d >> 16) == 0) jumpRel(w0()); break; }
      case JTD: { DWORD d = pop32(); if ((d & 0xFFFF) != 0 && (d >> 16) != 0) jumpRel(w0()); break; }
      case JNZKEEP:
        if (top32() == 0) {
          pop32();
        } else {
          jumpRel(w0());
        }
        break;
      case JMPIND: {
        DWORD far = pop32();
        jumpFar(load32(resolve(far, 4, false)));
        break;
      }
      case JMPFAR: jumpFar(pop32()); break;
      case JMPLABEL: {
        WORD label = pop16();
        Place b = codeBase();
        m.seg = b.seg;
        m.ip = b.off + label;
        break;
      }
      case PUSHLABEL: {
        Place b = codeBase();
        int64_t t = int64_t(m.ip) + static_cast<int16_t>(w0()) - b.off;
        if (b.seg != m.seg || t < 0 || t > 0xFFFF) damaged();
        push16(static_cast<WORD>(t));
        break;
      }
      case CALL: {
        WORD desc = pop16();
        DWORD callee = pop32();
        push16(desc);
        push32(farPointer(m.seg, static_cast<WORD>(m.ip)));
        jumpFar(callee);
        break;
      }
      case FORWARDCALL: {
        DWORD callee = pop32();
        if (m.bp > kStackSize - 8) damaged();
        WORD desc = load16(at(m.bp + 6, 2));
        DWORD args = std::max<DWORD>(desc & 0xFF, desc >> 8);
        pushBytes(at(m.bp + 8, args), args);
        push16(static_cast<WORD>(args));
        push32(farPointer(m.seg, static_cast<WORD>(m.ip)));
        jumpFar(callee);
        break;
      }
      case ENTER: enter(o[0]); break;
      case NEWFRAME: newFrame(); break;
      case LEAVE:
        leaveFrame();
        m.reg = 0;
        returnFromFrame();
        break;
      case LEAVEVAL: {
        VALUE v = pop32();
        WORD k = VALUEKIND(v);
        if (!m.chain || m.level <= m.chain->wLevel) damaged();
        if (k >= 4 && k != VK_SETKEYWORD) v = copyValue(v, m.level - 1);
        leaveFrame();
        m.reg = v;
        returnFromFrame();
        push32(v);
        break;
      }
      case RETD: {
        DWORD v = pop32();
        m.reg = v;
        returnFromFrame();
        push32(v);
        break;
      }
      case RET: m.reg = 0; returnFromFrame(); break;
      case STUBRET: {
        m.reg = 0;
        DWORD ret = pop32();
        WORD desc = pop16();
        need(desc & 0xFF);
        m.sp += desc & 0xFF;
        jumpFar(ret);
        break;
      }
      case EXITREG: return m.reg;
      case EXITPOP: return m.sp + 4 <= baseSp ? pop32() : VALUE_EMPTY;
      case CALLBIC: case CALLBICW: case CALLBICD: {
        WORD argBytes = o[2];
        need(argBytes);
        DWORD r = callBuiltin(w0(), argBytes);
        need(argBytes);
        m.sp += argBytes;
        if (op == CALLBICW) push16(static_cast<WORD>(r));
        if (op == CALLBICD) push32(r);
        m.reg = r;
        checkError();
        break;
      }
      case CALLBIP: case CALLBIPW: case CALLBIPD: {
        DWORD r = 0;
        if (!shortCall(w0(), &r)) r = callBuiltin(w0(), 0);
        if (op == CALLBIPW) push16(static_cast<WORD>(r));
        if (op == CALLBIPD) push32(r);
        m.reg = r;
        checkError();
        break;
      }
      case INCD: setTop32(top32() + 1); break;
      case INCLD: { BYTE* p = at(local(w0(), 4), 4); store32(p, load32(p) + 1); break; }
      case GED: {
        auto top = static_cast<int32_t>(pop32());
        auto next = static_cast<int32_t>(pop32());
        push16(top >= next ? 1 : 0);
        break;
      }
      case TYPECHK: typeCheck(o[0]); break;
      case TOC:
        if (o[0] == kAccumulatorType && VALUEKIND(top32()) == VK_INTEGER) {
          // The commonest conversion, a small integer to an accumulator, in place.
          Accumulator a;
          a.l = static_cast<LONG>(static_cast<int32_t>(pop32() << 6) >> 6);
          pushAcc(a);
          break;
        }
        toC(o[0]);
        break;
      case FROMCB: {
        WORD w = pop16();
        LONG n = o[0] == 35 ? LONG(w & 0xFF) : LONG(static_cast<int8_t>(w & 0xFF));
        fromC(o[0], n);
        break;
      }
      case FROMCW: {
        WORD w = pop16();
        fromC(o[0], o[0] == 35 ? LONG(w) : LONG(static_cast<int16_t>(w)));
        break;
      }
      case FROMCD: fromC(o[0], static_cast<LONG>(pop32())); break;
      case LOADC: {
        WORD off = pop16();
        DWORD n = o[0] == 10 ? 8 : o[0] == 93 ? 4 : 10;
        pushBytes(at(off, n), n);
        break;
      }
      case NUMTOVAL: push32(numberValue(popAcc())); break;
      case DBLTOVAL: {
        BYTE b[8];
        popBytes(b, 8);
        double d;
        std::memcpy(&d, b, 8);
        push32(newDouble(d));
        break;
      }
      case FLTTOVAL: {
        DWORD bits = pop32();
        float f;
        std::memcpy(&f, &bits, 4);
        push32(newDouble(f));
        break;
      }
      case NUMCONV: numConv(w0()); break;
      case NOARRAY:
        if (VALUEKIND(top32()) == VK_ARRAY) {
          setTop32(VALUE_EMPTY);
          raise(2, ERR_ARRAY);
        }
        break;
      case COPYLIST:
        if (VALUEKIND(top32()) == VK_LIST) setTop32(copyValue(top32(), VALUECOPY_CURRENT));
        break;
      case COPYVAL: setTop32(copyValue(top32(), VALUECOPY_CURRENT)); break;
      case OWNSTR: {
        WORD k = VALUEKIND(top32());
        if (k == VK_CODESTRING || k == VK_CODENUMBER) setTop32(copyValue(top32(), VALUECOPY_CURRENT));
        break;
      }
      case PUSHRTVAR: {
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
        break;
      }
      case POPRTVAR: {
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
        VALUE old = m.rtvars[o[0]];
        m.rtvars[o[0]] = v;
        if (VALUEKIND(old) >= VK_BOOKREF && VALUEKIND(old) <= VK_GRAPHICREF) CDBDEREFVALUE(old);
        break;
      }
      case CODESTR: push32(codeConstant(pop16(), VK_CODESTRING)); break;
      case CODENUM: push32(codeConstant(pop16(), VK_CODENUMBER)); break;
      case CSTRDESC: {
        DWORD far = top32();
        DWORD length = 0;
        if (far) {
          const BYTE* p = resolve(far, 1, false);
          const BYTE* b = nullptr;
          DWORD size = 0;
          readable(static_cast<WORD>(far >> 16), &b, &size);
          const void* z = std::memchr(p, 0, size - (far & 0xFFFF));
          if (!z) damaged();
          length = static_cast<DWORD>(static_cast<const BYTE*>(z) - p);
        }
        BYTE d[10] = {};
        store16(d + 4, 0);
        store16(d + 6, static_cast<WORD>(std::min<DWORD>(length, 0xFFFF)));
        pushBytes(d, 10);
        break;
      }
      case DESCTOVAL: {
        BYTE d[10];
        popBytes(d, 10);
        DWORD far = pop32();
        WORD start = load16(d + 4), length = load16(d + 6);
        VALUE v = VALUE_EMPTY;
        if (far && length) {
          if ((far & 0xFFFF) + DWORD{start} > 0xFFFF) damaged();
          const BYTE* p = resolve(far + start, length, false);
          std::string text(reinterpret_cast<const char*>(p), length);
          Protect pr;
          VALUENEWSTRING(m.ctx, &v, text.data(), length);
        }
        checkError();
        push32(v);
        break;
      }
      case BREAK: break;
      case END: damaged();
      case TEXTDESC: textDescriptor(); break;
      case CALLEXTW: case CALLEXTD: callExternal(load32(o), op == CALLEXTD); break;
      case HSTRTOVAL: setTop32(externalText(top32())); break;
      case SENDNAME: {
        if (!m.sendHook) notAvailable("message");
        WORD argBytes = pop16(), hash = pop16();
        DWORD name = pop32();
        sendNamed(o[0], argBytes, hash, name, pop32());
        break;
      }
      case SENDNUM: case SEND6D: {
        if (!m.sendHook) notAvailable("message");
        // By system message number: SENDNUM takes the argument bytes and a
        // hash word (unused: the sender hashes) from the stack, SEND6D the
        // argument bytes from its operand; both then the target.
        SendRequest r;
        r.kind = static_cast<BYTE>(o[0] & 0x0F);
        if (op == SENDNUM) {
          r.argBytes = pop16();
          pop16();
        } else {
          r.argBytes = load16(o + 3);
        }
        std::string text = messageName(w0Of(o + 1));
        r.name = text.c_str();
        r.target = sendTarget(pop32());
        runSend(r, false);
        break;
      }
      case SEND70: case SEND76: {
        if (!m.sendHook) notAvailable("message");
        // A send by name to the system (SEND70: no object's script, the
        // system books and defaults only) or to the viewer's target (SEND76,
        // runtime variable 2). The operand word is the name's hash.
        SendRequest r;
        r.kind = o[0];
        r.argBytes = pop16();
        r.hash = w0Of(o + 1);
        std::string text = sendName(pop32(), r.kind, &r.hash);
        r.name = text.c_str();
        r.target = op == SEND70 ? VALUE_EMPTY : (m.rtvars[kRtViewerTarget] ? m.rtvars[kRtViewerTarget] : VALUE_EMPTY);
        if (op == SEND70) r.kind = static_cast<BYTE>(r.kind | 0x20);
        runSend(r, false);
        break;
      }
      case SEND6C: {
        if (!m.sendHook) notAvailable("message");
        // forward: the running handler's message goes on above the object
        // whose script holds it (operand 1: straight to the system).
        Place b = m.level ? m.base[m.level] : Place{};
        const CodeSegment* hc = segmentOf(b.seg);
        if (!hc || b.seg == SEG_STUBS || b.off < 29) damaged();
        DWORD record = b.off - 29;
        if (record + 7 > hc->size) damaged();
        DWORD nameAt = record + load16(hc->base + record + 5);
        const void* z = nameAt < hc->size ? std::memchr(hc->base + nameAt, 0, hc->size - nameAt) : nullptr;
        if (!z) damaged();
        std::string text(reinterpret_cast<const char*>(hc->base + nameAt));
        SendRequest r;
        r.kind = static_cast<BYTE>((hc->base[record] & 0x0F) | 0x80 | (o[0] ? 0x20 : 0));
        r.name = text.c_str();
        r.ownArguments = true;
        runSend(r, true);  // nothing above answers a function: nothing to do
        break;
      }
      case SYSMSG: case SYSMSGVAL: systemDefault(w0(), op == SYSMSGVAL); break;
      case PUSHGLOBAL: push32(M().globals[globalIndex(w0(), w1())].value); break;
      case POPGLOBAL: popGlobal(w0(), w1()); break;
      case OP68: {
        // A store with copy: the value goes into the dword local as a copy
        // of the current frame's own, so the local never shares a list or
        // text with what it came from.
        DWORD dst = local(w0(), 4);
        VALUE v = checked(pop32());
        if (!inlineValue(v)) v = copyValue(v, VALUECOPY_CURRENT);
        store32(at(dst, 4), v);
        break;
      }
      case OP69: {
        // The same through the far pointer held in a local, plus an offset
        // (the stack only: nothing else is writable).
        DWORD far = load32(at(local(w0(), 4), 4));
        DWORD off = (far & 0xFFFF) + w1();
        if (off > 0xFFFF) damaged();
        VALUE v = checked(pop32());
        if (!inlineValue(v)) v = copyValue(v, VALUECOPY_CURRENT);
        store32(resolve((far & 0xFFFF0000u) | off, 4, true), v);
        break;
      }
      case OP6A: {
        // A global's value as a copy of the current frame (a list taken from
        // a global changes without changing the global).
        VALUE v = M().globals[globalIndex(w0(), w1())].value;
        push32(inlineValue(v) ? v : copyValue(v, VALUECOPY_CURRENT));
        break;
      }
      case OP6B: clearGlobal(w0(), w1()); break;
      case CHUNKFIND: {
        // text, from, to -> the chunk's text
        VALUE to = checked(pop32());
        VALUE from = checked(pop32());
        VALUE text = checked(pop32());
        VALUE out = VALUE_EMPTY;
        {
          Protect p;
          chunkGet(m.ctx, o[0], text, from, to, &out);
        }
        checkError();
        push32(out);
        break;
      }
      case CHUNKOP34: {
        // text, from, to, piece, mode word -> the whole text with the piece put in
        WORD mode = pop16();
        VALUE piece = checked(pop32());
        VALUE to = checked(pop32());
        VALUE from = checked(pop32());
        VALUE text = checked(pop32());
        VALUE out = VALUE_EMPTY;
        {
          Protect p;
          chunkPut(m.ctx, o[0], text, from, to, piece, mode, &out);
        }
        checkError();
        push32(out);
        break;
      }
      case CHUNKGET: {
        // CHUNKFIND with the chunk kind from the stack (on top).
        BYTE kind = chunkKindOf(pop16());
        VALUE to = checked(pop32());
        VALUE from = checked(pop32());
        VALUE text = checked(pop32());
        VALUE out = VALUE_EMPTY;
        {
          Protect p;
          chunkGet(m.ctx, kind, text, from, to, &out);
        }
        checkError();
        push32(out);
        break;
      }
      case CHUNKOP6E: {
        // CHUNKOP34 with the chunk kind from the stack (on top).
        BYTE kind = chunkKindOf(pop16());
        WORD mode = pop16();
        VALUE piece = checked(pop32());
        VALUE to = checked(pop32());
        VALUE from = checked(pop32());
        VALUE text = checked(pop32());
        VALUE out = VALUE_EMPTY;
        {
          Protect p;
          chunkPut(m.ctx, kind, text, from, to, piece, mode, &out);
        }
        checkError();
        push32(out);
        break;
      }
      case CHUNKOP35: {
        // text, from, to -> the text without the chunk
        VALUE to = checked(pop32());
        VALUE from = checked(pop32());
        VALUE text = checked(pop32());
        VALUE out = VALUE_EMPTY;
        {
          Protect p;
          chunkDelete(m.ctx, o[0], text, from, to, &out);
        }
        checkError();
        push32(out);
        break;
      }
      case CHUNKOP36: {
        // text -> the number of its chunks
        VALUE text = checked(pop32());
        LONG n = 0;
        {
          Protect p;
          chunkCount(m.ctx, o[0], text, &n);
        }
        checkError();
        push32(VALUEFROMINT(n));
        break;
      }
      case CHUNKOP37: case CHUNKOP38: {
        // text, from, to -> the position of the chunk's first (37) or last
        // (38) character, 0 when the text has no such chunk
        VALUE to = checked(pop32());
        VALUE from = checked(pop32());
        VALUE text = checked(pop32());
        LONG first = 0, last = 0;
        {
          Protect p;
          chunkSpan(m.ctx, o[0], text, from, to, &first, &last);
        }
        checkError();
        push32(VALUEFROMINT(op == CHUNKOP37 ? first : last));
        break;
      }
      default: damaged();  // every opcode with a length is handled above
    }
  }
}

}  // namespace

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

DWORD nativeDefaultStub(WORD n) {
  if (n >= kSysMsgCount) return 0;
  return farPointer(SEG_STUBS, static_cast<WORD>(kSysMsgStubs + kSysMsgStubSize * n));
}

void setShortForm(unsigned index, Builtin fn, ShortForm form) {
  if (index < kBuiltinCount) M().shortForms[index] = Machine::Short{fn, form};
}

Builtin setBuiltin(unsigned index, Builtin fn) {
  if (index >= kBuiltinCount) return nullptr;
  Builtin old = M().builtins[index];
  M().builtins[index] = fn;
  return old;
}

ShellHooks setShellHooks(ShellHooks hooks) {
  ShellHooks old = M().hooks;
  M().hooks = hooks;
  return old;
}

PLCONTEXT* runtimeContext() { return M().ctx; }

void reportSendError() {
  Machine& m = M();
  PLCONTEXT* ctx = m.ctx;
  if (!ctx || !ctx->err.wClass) return;
  ErrorPlace place{0, 0, 0, m.level};
  if (m.hooks.reportError) m.hooks.reportError(ctx, place);
  if (ctx->err.wClass) CDBRESETPLERR(ctx);
  if (m.level == 0) ctx->err.wClass = 1;
}

SendHook setSendHook(SendHook hook) {
  SendHook old = M().sendHook;
  M().sendHook = hook;
  return old;
}

void setStackLimit(DWORD limit) { M().stackLimit = std::min(limit, kStackSize); }
void setStepBudget(uint64_t steps) { M().budget = steps; }
void setFusedSteps(bool on) { M().fuse = on; }
WORD executorLevel() { return M().level; }
DWORD framesClosed() { return M().framesClosed; }
DWORD stackPointer() { return M().sp; }
VALUE runtimeVariable(unsigned n) { return n < kRuntimeVarCount ? M().rtvars[n] : 0; }
void setRuntimeVariable(unsigned n, VALUE v) {
  if (n < kRuntimeVarCount) M().rtvars[n] = v;
}

ScopedSelf::ScopedSelf(PLCONTEXT* ctx, VALUE target) {
  if (target == VALUE_EMPTY) return;
  swapped_ = true;
  saved_ = runtimeVariable(kRtSelf);
  DWORD ref = target;
  if (VALUEKIND(target) >= VK_BOOKOBJ && VALUEKIND(target) <= VK_GRAPHICOBJ) ref = VALUEREFERENCE(ctx, target);
  setRuntimeVariable(kRtSelf, CDBREFVALUE(ref));
}

ScopedSelf::~ScopedSelf() {
  if (!swapped_) return;
  CDBDEREFVALUE(runtimeVariable(kRtSelf));
  setRuntimeVariable(kRtSelf, saved_);
}

bool valueToC(PLCONTEXT* ctx, BYTE type, VALUE v, BYTE* out) {
  if (kindMatches(type, v) && cSizeOfType(type) == 2) {
    store16(out, static_cast<WORD>(v & 0xFFFF));
    return true;
  }
  // Nothing is collected while the value routines work.
  HEAP* heap = ctx->lpHeap;
  const UINT depth = heap ? HEAPENTERCRITSECT(heap) : 0;
  const BOOL ok = type >= 33 && type <= 127 && inConstraint(ctx, type, v) ? VALUECHECK(ctx, type, out, v, FALSE)
                                                                          : VALUECONVERTTOC(ctx, type, out, v);
  if (heap) HEAPLEAVECRITSECT(heap, depth);
  if (ok) return true;
  if (!ctx->err.wClass) {
    CDBSETPLERR(ctx, 3, ql::value::ERR_NOTNUMBER, v);
    if (!ctx->err.wClass) ctx->err.wClass = 3;
  }
  return false;
}

}  // namespace ql::script

using namespace ql::script;
using ql::load16;
using ql::load32;

namespace ql::script {

void markExecutorRoots() {
  Machine& m = M();
  if (!m.ctx || !m.ctx->lpHeap) return;
  HEAP* heap = m.ctx->lpHeap;
  // The stack is untyped: every aligned word that names a live heap value
  // is kept. Nothing in the heap moves, so keeping too much is harmless.
  for (DWORD off = m.sp & ~1u; off + 4 <= kStackSize; off += 2) {
    VALUE v = load32(m.stack.data() + off);
    if (VALUEISHEAPWORD(v) && HEAPISVALIDVALUE(heap, v)) VALUEMARK(m.ctx, v);
  }
  for (VALUE v : m.rtvars) {
    if (VALUEISHEAPWORD(v) && HEAPISVALIDVALUE(heap, v)) VALUEMARK(m.ctx, v);
  }
  for (const auto& g : m.globals) {
    if (VALUEISHEAPWORD(g.value) && HEAPISVALIDVALUE(heap, g.value)) VALUEMARK(m.ctx, g.value);
  }
}

}  // namespace ql::script

extern "C" {

BOOL PLRUNTIMEINIT(PLCONTEXT* ctx) {
  Machine& m = M();
  if (!ctx) return FALSE;
  m.ctx = ctx;
  m.stack.assign(kStackSize, 0);
  m.sp = m.bp = kStackSize;
  m.level = m.savedSend = m.lowWater = 0;
  m.chain = nullptr;
  m.running = false;
  m.steps = 0;
  for (VALUE& v : m.rtvars) v = VALUE_EMPTY;
  m.pending[0] = m.pending[1] = 0;
  for (BYTE& f : m.framesSelf) f = 0;
  m.globals.clear();
  g_haveExternal = false;
  g_externalStatus = 0;
  ++m.generation;
  if (!m.generation) m.generation = 1;
  ctx->lpStack = m.stack.data();
  ctx->cbStack = kStackSize;
  ctx->nFrame = 0;
  return TRUE;
}

void PLRUNTIMEEXIT(void) {
  Machine& m = M();
  if (m.ctx) {
    m.ctx->lpStack = nullptr;
    m.ctx->cbStack = 0;
  }
  resetSendBlocks();
  m.ctx = nullptr;
  m.stack.clear();
  m.stack.shrink_to_fit();
  for (CodeSegment& c : m.segs) c = CodeSegment{};
  ++m.segmentEpoch;
}

uintptr_t PLCALLBACK(UINT code, uintptr_t v1, uintptr_t v2) {
  Machine& m = M();
  if (!m.ctx || !m.ctx->lpHeap) return 0;
  HEAP* heap = m.ctx->lpHeap;
  if (code == 0) {
    ql::script::markExecutorRoots();
    for (UINT f = 1; f < heap->nFrames; ++f) HEAPSWEEPFRAME(heap, f);
    return 0;
  }
  if (code == 1) {
    // A handler record of a running frame moves (v2 its new place) or goes
    // away (v2 0). Segments are named by number everywhere (code pointer,
    // return pointers, far pointers), so the segment is rebased onto the new
    // place or onto a copy of the block, and every name stays valid.
    uintptr_t owner = HEAPGETHANDLER(heap, v1 & 0xFFFF);
    for (CodeSegment& c : m.segs) {
      auto base = reinterpret_cast<uintptr_t>(c.base);
      auto old = reinterpret_cast<uintptr_t>(c.oldBase);
      uintptr_t at;
      if (c.base && owner >= base && owner - base < c.size) {
        at = owner - base;
      } else if (c.oldBase && owner >= old && owner - old < c.size) {
        at = owner - old;  // a later frame of a block already copied
        return base + at;
      } else {
        continue;
      }
      if (v2) {
        // Only this record is known to be at the new place: the copy holds
        // it at its old position and zeros elsewhere (code reaching them is
        // damaged code, never a read outside).
        DWORD recLen = static_cast<DWORD>(v1 >> 16);
        DWORD recAt = static_cast<DWORD>(at - HEAP_OWNER_BIAS);
        auto copy = std::make_shared<std::vector<BYTE>>(c.size, 0);
        if (at >= HEAP_OWNER_BIAS && recAt + recLen <= c.size)
          std::memcpy(copy->data() + recAt, reinterpret_cast<const void*>(v2), recLen);
        c.own = copy;
        c.oldBase = c.base;
        c.base = c.own->data();
        c.fused.reset();
        ++m.segmentEpoch;
        return reinterpret_cast<uintptr_t>(c.base) + at;
      }
      c.own = std::make_shared<std::vector<BYTE>>(c.base, c.base + c.size);
      c.oldBase = c.base;
      c.base = c.own->data();
      c.fused.reset();
      ++m.segmentEpoch;
      return reinterpret_cast<uintptr_t>(c.base) + at;
    }
    return v2 ? v2 + HEAP_OWNER_BIAS : owner;
  }
  return 0;
}

WORD PLREGISTERBLOCK(const BYTE* block, DWORD size, WORD* status) {
  WORD dummy;
  if (!status) status = &dummy;
  *status = ERR_DAMAGED;
  if (!block || size < 18 || size > 0xFFFF) return 0;
  WORD format = load16(block);
  if (format != 0x0221) {
    if (format < 0x0221) *status = 121;
    return 0;
  }
  WORD index = load16(block + 6), codeOff = load16(block + 8);
  if (index != 16) return 0;
  WORD n = load16(block + 16);
  if (DWORD{codeOff} != 18u + 4u * n || codeOff > size) return 0;
  for (WORD k = 0; k < n; ++k) {
    DWORD h = DWORD{codeOff} + load16(block + 20 + 4 * k);
    if (h + 29 > size) return 0;
  }
  for (unsigned i = 0; i < kMaxCodeSegments; ++i) {
    CodeSegment& c = M().segs[i];
    if (!c.base) {
      c.base = block;
      c.size = size;
      ++M().segmentEpoch;
      *status = 0;
      return static_cast<WORD>(SEG_CODE_FIRST + i);
    }
  }
  *status = ERR_NOFRAME;
  return 0;
}

void PLUNREGISTERBLOCK(WORD segment) {
  if (segment >= SEG_CODE_FIRST && segment - SEG_CODE_FIRST < int(kMaxCodeSegments))
    M().segs[segment - SEG_CODE_FIRST] = CodeSegment{};
  ++M().segmentEpoch;
}

DWORD PLHANDLERADDRESS(WORD segment, UINT index) {
  const CodeSegment* c = segmentOf(segment);
  if (!c || segment == SEG_STUBS) return 0;
  WORD n = load16(c->base + 16);
  if (index >= n) return 0;
  DWORD off = DWORD{load16(c->base + 8)} + load16(c->base + 20 + 4 * index) + 29;
  if (off >= c->size || off > 0xFFFF) return 0;
  return farPointer(segment, static_cast<WORD>(off));
}

BOOL PLCODESEGMENTBYTES(WORD segment, const BYTE** base, DWORD* size) {
  const CodeSegment* c = segmentOf(segment);
  if (!c || segment < SEG_CODE_FIRST || !base || !size) return FALSE;
  *base = c->base;
  *size = c->size;
  return TRUE;
}

VALUE PLEXECUTE(PLEXECRECORD* rec, DWORD code) { return PLEXECUTEARGS(rec, code, 0, nullptr, TRUE); }

VALUE PLEXECUTEARGS(PLEXECRECORD* rec, DWORD code, WORD count, const VALUE* args, BOOL popResult) {
  Machine& m = M();
  PLCONTEXT* ctx = m.ctx;
  if (!ctx || !rec) return VALUE_EMPTY;
  HEAP* heap = ctx->lpHeap;
  if (m.nativeDepth >= kMaxNativeDepth) {
    CDBSETPLERR(ctx, 2, ERR_TOODEEP, 0);
    return VALUE_EMPTY;
  }
  // The run starts unprotected; the caller's protection comes back at the end.
  WORD savedProtection = heap ? heap->fInCritSect : 0;
  if (heap) heap->fInCritSect = 0;
  rec->wLevel = m.level;
  rec->lpPrev = m.chain;
  rec->dwSavedCode = farPointer(m.seg, static_cast<WORD>(m.ip));
  rec->wSavedCount = heap ? heap->nCritSect : 0;
  rec->wSavedSendLevel = m.savedSend;
  rec->lpSendList = nullptr;
  rec->dwSavedSp = m.sp;
  rec->dwSavedBp = m.bp;
  rec->wHeapFrames = heap ? heap->nFrames : 0;
  WORD savedSeg = m.seg;
  DWORD savedIp = m.ip, savedStart = m.ipStart;
  BYTE savedOp = m.op;
  bool outermost = m.level == 0 && !m.running;
  if (outermost) m.steps = 0;
  m.chain = rec;
  ++m.nativeDepth;
  m.owned = false;

  auto restore = [&] {
    --m.nativeDepth;
    m.owned = false;
    dropPendingSelf();
    for (WORD l = m.level; l > rec->wLevel; --l) restoreSelf(l);
    m.chain = rec->lpPrev;
    m.sp = rec->dwSavedSp;
    m.bp = rec->dwSavedBp;
    m.seg = savedSeg;
    m.ip = savedIp;
    m.ipStart = savedStart;
    m.op = savedOp;
    m.savedSend = rec->wSavedSendLevel;
    if (heap) {
      while (heap->nFrames > rec->wHeapFrames && heap->nFrames > 1) HEAPRELEASEFRAME(heap);
      if (heap->nCritSect > rec->wSavedCount) heap->nCritSect = static_cast<WORD>(rec->wSavedCount);
      heap->fInCritSect = savedProtection;
    }
    m.level = rec->wLevel;
    ctx->nFrame = m.level;
  };
  auto finish = [&] {
    if (outermost && m.running) {
      m.running = false;
      if (heap) heap->fInCritSect = 0;
      if (m.hooks.endOfScript) m.hooks.endOfScript();
    }
  };

  try {
    if (count > 255 / 4) count = 255 / 4;
    for (WORD k = 0; k < count; ++k) push32(args ? args[k] : VALUE_EMPTY);
    push16(static_cast<WORD>((4 * count) | ((4 * count) << 8)));
    push32(popResult ? kExitPopStub : kExitRegStub);
    if (outermost) m.running = true;
    jumpFar(code);
    VALUE result = run(rec->dwSavedSp);
    restore();
    finish();
    return result;
  } catch (const Unwind&) {
    if (ctx->err.wClass) {
      ErrorPlace place{m.seg, m.ipStart, m.op, m.level};
      if (m.hooks.reportError) m.hooks.reportError(ctx, place);
      if (ctx->err.wClass) CDBRESETPLERR(ctx);
    }
    restore();
    finish();
    if (m.level == 0) ctx->err.wClass = 1;
    return VALUE_EMPTY;
  }
}

void PLTHROW(void) {
  if (M().chain) throw Unwind{};
}

void PLSTOPSCRIPTS(void) {
  Machine& m = M();
  if (!m.chain) return;
  if (!m.ctx->err.wClass) m.ctx->err.wClass = 1;
  throw Unwind{};
}

}  // extern "C"
