// The values family: the checks a value word passes before it reaches the
// value routines, conversions between script values, C forms and
// accumulators (TYPECHK, TOC, FROMC*, NUMTOVAL, NUMCONV), copies, code
// constants and text descriptors.
//
// Invariants: no value word from the stack reaches a value routine unless
// checkedValue() accepts it (a damaged word is error 2/116); every value
// routine runs protected (Protect) so what it makes survives a collection
// until it is on the stack.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "script/exec_steps.h"
#include "script/opcodes.h"
#include "values/geom.h"
#include "values/heap.h"
#include "store/objtext.h"
#include "values/typecode.h"

namespace ql::script::machine {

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

bool checkedValue(VALUE v) {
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

namespace {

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

}  // namespace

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


namespace {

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
    // A dword past the long range is its unsigned number, not a negative long
    // that the dword's range would then refuse.
    constexpr BYTE kCodeDword = 38;  // 0 to 4294967295
    const BOOL made = type == kCodeDword && n < 0
                          ? VALUENEWFROMDOUBLE(M().ctx, &num, static_cast<double>(static_cast<DWORD>(n)))
                          : VALUENEWFROMLONG(M().ctx, &num, n);
    if (made) {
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

}  // namespace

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

namespace {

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

}  // namespace

// ---------------------------------------------------------------------------
// The steps.

void stepTypeCheck(const BYTE* o, BYTE) { typeCheck(o[0]); }

void stepToC(const BYTE* o, BYTE) {
  if (o[0] == kAccumulatorType && VALUEKIND(top32()) == VK_INTEGER) {
    // The commonest conversion, a small integer to an accumulator, in place.
    Accumulator a;
    a.l = static_cast<LONG>(static_cast<int32_t>(pop32() << 6) >> 6);
    pushAcc(a);
    return;
  }
  toC(o[0]);
}

void stepFromC(const BYTE* o, BYTE op) {
  switch (op) {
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
    default: fromC(o[0], static_cast<LONG>(pop32())); break;  // FROMCD
  }
}

void stepNumberToValue(const BYTE*, BYTE) { push32(numberValue(popAcc())); }

void stepFloatToValue(const BYTE*, BYTE op) {
  if (op == DBLTOVAL) {
    BYTE b[8];
    popBytes(b, 8);
    double d;
    std::memcpy(&d, b, 8);
    push32(newDouble(d));
    return;
  }
  DWORD bits = pop32();  // FLTTOVAL
  float f;
  std::memcpy(&f, &bits, 4);
  push32(newDouble(f));
}

void stepNumberConvert(const BYTE* o, BYTE) { numConv(w0Of(o)); }

void stepNoArray(const BYTE*, BYTE) {
  if (VALUEKIND(top32()) == VK_ARRAY) {
    setTop32(VALUE_EMPTY);
    raise(2, ERR_ARRAY);
  }
}

void stepCopy(const BYTE*, BYTE op) {
  switch (op) {
    case COPYLIST:
      if (VALUEKIND(top32()) == VK_LIST) setTop32(copyValue(top32(), VALUECOPY_CURRENT));
      break;
    case COPYVAL: setTop32(copyValue(top32(), VALUECOPY_CURRENT)); break;
    default: {  // OWNSTR
      WORD k = VALUEKIND(top32());
      if (k == VK_CODESTRING || k == VK_CODENUMBER) setTop32(copyValue(top32(), VALUECOPY_CURRENT));
      break;
    }
  }
}

void stepCodeConstant(const BYTE*, BYTE op) {
  push32(codeConstant(pop16(), op == CODESTR ? VK_CODESTRING : VK_CODENUMBER));
}

void stepTextDescriptor(const BYTE*, BYTE) {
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
}

void stepDescriptorToValue(const BYTE*, BYTE) {
  Machine& m = M();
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
}

}  // namespace ql::script::machine

namespace ql::script {

using machine::inConstraint;
using machine::kindMatches;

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
