// The operator and comparison built-ins. Every one removes its own
// arguments (first operand pushed first). Numeric operators take
// accumulators and, on top, the stack offset of the 10-byte result slot
// reserved before them; they write the result there and answer its far
// address. Texts arrive as far pointers to zero-terminated text (null: the
// empty text); logical results are words 1 or 0.
#include "script/operators.h"

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/kernel.h"
#include "script/executor.h"
#include "values/compare.h"
#include "values/date.h"
#include "values/heap.h"
#include "values/list.h"
#include "values/matherr.h"
#include "values/typecode.h"

namespace ql::script {

namespace {

// Longest text a join may make, in bytes, the separating space included. With the two-byte length
// word in front, the largest string takes 65502 bytes and so still fits in 16 bits.
constexpr WORD kMaxJoin = 65500;

// Stores a result in the caller's 10-byte slot and answers the slot's far address, which the
// built-ins return as their own answer. When the slot can't be reached, nothing is written and the
// answer is 0.
DWORD finish(BuiltinCall& call, WORD slot, const Accumulator& r) {
  BYTE* p = call.stackBytes(slot, 10);
  if (!p) return 0;
  storeAccumulator(p, r);
  return farPointer(SEG_STACK, slot);
}

// Tag 0 marks the number as the double in `d`; tag 1 marks the integer in `l`. An operator that
// must never answer an integer wraps its result here.
Accumulator dbl(double d) {
  Accumulator a;
  a.tag = 0;
  a.d = d;
  return a;
}

// Raises 4/8110 when the unit flagged a fault since the last clear.
void checkFloat(BuiltinCall& call) {
  // Reading the status also starts a new period, so callers read it once before computing to drop
  // old flags, and here again to see only their own.
  WORD s = MATHERRFLOAT();
  if (!(s & FPS_EXCEPTIONS)) return;
  // Several flags may be set at once but one name is reported, the first in this order. The name
  // travels as a pointer, which stays good after the return because the names are string literals.
  const char* name = (s & FPS_ZERODIVIDE) ? "Divide by zero"
                     : (s & FPS_OVERFLOW) ? "Overflow"
                     : (s & FPS_UNDERFLOW) ? "Underflow"
                     : (s & FPS_DENORMAL) ? "Denormal"
                                          : "Invalid";
  CDBSETPLERR(call.ctx, 4, ql::value::ERR_MATH, reinterpret_cast<uintptr_t>(name));
}

enum class Arith { Add, Sub, Mul };

// Shared body of add, subtract, multiply and the two steps by one. The unary forms take their
// second operand from `delta`, so they pop one accumulator instead of two. Two integers give an
// integer while the result fits in 32 bits, otherwise the sum is done in doubles: 2147483647 + 1
// answers the double 2147483648.
DWORD arith(BuiltinCall& call, Arith op, bool unary, LONG delta) {
  WORD slot = call.pop16();
  Accumulator b;
  if (unary) {
    b.l = delta;
  } else {
    b = call.popAcc();
  }
  Accumulator a = call.popAcc();
  // Tested only after all the pops, so the arguments leave the stack even when an error is
  // pending.
  if (call.ctx->err.wClass) return 0;
  if (a.tag == 1 && b.tag == 1) {
    // 64 bits hold every case: the largest product of two 32-bit integers is 2^62.
    int64_t r = op == Arith::Add ? int64_t(a.l) + b.l : op == Arith::Sub ? int64_t(a.l) - b.l : int64_t(a.l) * b.l;
    if (r >= INT32_MIN && r <= INT32_MAX) {
      Accumulator out;
      out.l = static_cast<LONG>(r);
      return finish(call, slot, out);
    }
  }
  double x = a.value(), y = b.value();
  double r = op == Arith::Add ? x + y : op == Arith::Sub ? x - y : x * y;
  // The result is stored before faults are looked at, so the slot holds the infinity or
  // not-a-number even when an error is raised.
  DWORD far = finish(call, slot, dbl(r));
  // The unit's faults follow from the result (testing the unit's flags on
  // every turn costs more than the addition): a not-a-number from numbers
  // is invalid, an infinity from finite numbers an overflow. Only a tiny
  // product may be an underflow: the unit says, computing it again.
  const char* fault = nullptr;
  // Operands that were already infinite or not a number pass on silently: infinity + 1 raises
  // nothing. Infinity - infinity is "Invalid", and 1e308 * 10 is "Overflow".
  if (std::isnan(r) && !std::isnan(x) && !std::isnan(y)) fault = "Invalid";
  else if (std::isinf(r) && std::isfinite(x) && std::isfinite(y)) fault = "Overflow";
  if (fault) {
    MATHERRFLOAT();  // the flags this raised are reported here, not later
    CDBSETPLERR(call.ctx, 4, ql::value::ERR_MATH, reinterpret_cast<uintptr_t>(fault));
  } else if (op == Arith::Mul && x != 0 && y != 0 && std::fabs(r) < DBL_MIN) {
    // Clears older flags so that checkFloat sees those of the repeated product only. For example
    // 1e-200 * 1e-200 comes out as 0 and is reported as an underflow.
    MATHERRFLOAT();
    // Volatile makes the multiplication really happen at run time; otherwise it could be folded or
    // dropped, and no flag would be set.
    volatile double vx = x, vy = y;
    volatile double again = vx * vy;
    (void)again;
    checkFloat(call);
  }
  return far;
}

DWORD add(BuiltinCall& c) { return arith(c, Arith::Add, false, 0); }
DWORD sub(BuiltinCall& c) { return arith(c, Arith::Sub, false, 0); }
DWORD mul(BuiltinCall& c) { return arith(c, Arith::Mul, false, 0); }
DWORD increment(BuiltinCall& c) { return arith(c, Arith::Add, true, 1); }
// Decrement is an addition of -1, so it shares the integer range test and the fault tests of add.
DWORD decrement(BuiltinCall& c) { return arith(c, Arith::Add, true, -1); }

enum class Div { Divide, Quotient, Modulo, Power };

// Shared body of divide, quotient, modulo and power. Unlike arith it works in doubles throughout,
// so 6 divided by 3 answers the double 2, not an integer.
DWORD division(BuiltinCall& call, Div op) {
  WORD slot = call.pop16();
  Accumulator b = call.popAcc();
  Accumulator a = call.popAcc();
  if (call.ctx->err.wClass) return 0;
  // Volatile keeps the compiler from computing the operation ahead of time, which would leave the
  // floating-point flags untouched.
  volatile double x = a.value(), y = b.value();
  if (op == Div::Power) {
    errno = 0;
    // The flags are sticky, so without this clear an earlier fault would be blamed on this power.
    std::feclearexcept(FE_ALL_EXCEPT);
    double r = std::pow(x, y);
    int kind = 0;
    // The first matching fault wins. 0 to the power -1 gives kind 2, and -8 to the power 0.5 gives
    // kind 1. An underflow counts only when a nonzero base ended at exactly 0, as with 10 to the
    // power -400; a tiny but nonzero result is accepted.
    if (std::fetestexcept(FE_DIVBYZERO)) kind = 2;
    else if (std::fetestexcept(FE_INVALID)) kind = 1;
    else if (std::fetestexcept(FE_OVERFLOW)) kind = 3;
    else if (std::fetestexcept(FE_UNDERFLOW) && r == 0 && x != 0) kind = 4;
    MATHERRFLOAT();  // the hook reports power faults, not the unit's status
    DWORD far = finish(call, slot, dbl(r));
    if (kind) {
      MATHEXCEPTIONREC e{kind, "pow", x, y, r};
      MATHEXCEPTION(&e);
      MATHERROR(call.ctx);
    }
    return far;
  }
  // A zero divisor answers 0 without a fault, and leaves before fmod, which would give a
  // not-a-number.
  if (op == Div::Modulo && y == 0) return finish(call, slot, dbl(0));
  MATHERRFLOAT();
  double r;
  if (op == Div::Divide) {
    r = x / y;
  } else if (op == Div::Quotient) {
    // Cut toward zero, which matches the modulo below: -7 and 2 give quotient -3 and remainder -1,
    // and -3 * 2 - 1 is -7 again.
    r = std::trunc(x / y);
  } else {
    r = std::fmod(x, y);  // the sign of the dividend
  }
  DWORD far = finish(call, slot, dbl(r));
  checkFloat(call);
  return far;
}

DWORD divide(BuiltinCall& c) { return division(c, Div::Divide); }
DWORD quotient(BuiltinCall& c) { return division(c, Div::Quotient); }
DWORD modulo(BuiltinCall& c) { return division(c, Div::Modulo); }
DWORD power(BuiltinCall& c) { return division(c, Div::Power); }

// Doubles lose their fraction toward zero: -2.7 becomes -2. The range is tested before the cast
// because casting a double that doesn't fit is undefined in C++; 3e9 answers INT32_MIN.
int32_t toInt(const Accumulator& a) {
  if (a.tag == 1) return a.l;
  double t = std::trunc(a.d);
  // Out of range (and not a number): the unit's "integer indefinite".
  if (!(t >= -2147483648.0 && t <= 2147483647.0)) return INT32_MIN;
  return static_cast<int32_t>(t);
}

// A negative count shifts right and keeps the sign: -8 by -1 is -4. Only the low 8 bits of the
// count matter, so 256 shifts by nothing, while 32 to 255 clear the value going left and leave 0
// or -1 going right.
int32_t shiftLeft(int32_t v, int64_t count) {
  if (count < 0) {
    unsigned n = static_cast<unsigned>(-count) & 0xFF;
    return v >> (n >= 32 ? 31 : n);
  }
  unsigned n = static_cast<unsigned>(count) & 0xFF;
  // Counts of 32 and more are answered apart because C++ leaves such shifts undefined. The shift
  // runs on the unsigned form so bits may fall off the top.
  return n >= 32 ? 0 : static_cast<int32_t>(static_cast<uint32_t>(v) << n);
}

enum class Bits { And, Or, Xor, Not, Shl, Shr };

DWORD bits(BuiltinCall& call, Bits op) {
  WORD slot = call.pop16();
  Accumulator b;
  // Not has a single operand; popping a second one would take a word that belongs to the caller.
  if (op != Bits::Not) b = call.popAcc();
  Accumulator a = call.popAcc();
  if (call.ctx->err.wClass) return 0;
  int32_t x = toInt(a), y = toInt(b), r = 0;
  switch (op) {
    case Bits::And: r = x & y; break;
    case Bits::Or: r = x | y; break;
    case Bits::Xor: r = x ^ y; break;
    case Bits::Not: r = ~x; break;
    case Bits::Shl: r = shiftLeft(x, y); break;
    // Widened before negating, since -INT32_MIN doesn't fit in 32 bits. That count becomes 2^31,
    // whose low 8 bits are 0, so the value stays unchanged.
    case Bits::Shr: r = shiftLeft(x, -int64_t(y)); break;
  }
  Accumulator out;
  out.l = r;
  return finish(call, slot, out);
}

DWORD bitAnd(BuiltinCall& c) { return bits(c, Bits::And); }
DWORD bitOr(BuiltinCall& c) { return bits(c, Bits::Or); }
DWORD bitXor(BuiltinCall& c) { return bits(c, Bits::Xor); }
DWORD bitNot(BuiltinCall& c) { return bits(c, Bits::Not); }
DWORD shl(BuiltinCall& c) { return bits(c, Bits::Shl); }
DWORD shr(BuiltinCall& c) { return bits(c, Bits::Shr); }

// Two texts, first pushed first.
struct Texts {
  // Own copies of both texts, so they don't depend on the stack or heap staying put. They are
  // meaningful only when `ok` is set.
  std::string a, b;
  bool ok;
};
// Pops the second text first, as it lies on top. With an error pending, or a text that can't be
// read, `ok` stays false and the callers answer 0.
Texts twoTexts(BuiltinCall& call) {
  DWORD fb = call.pop32();
  DWORD fa = call.pop32();
  Texts t{{}, {}, false};
  if (call.ctx->err.wClass) return t;
  const char* p = nullptr;
  DWORD n = 0;
  if (!call.text(fa, &p, &n)) return t;
  t.a.assign(p, n);
  if (!call.text(fb, &p, &n)) return t;
  t.b.assign(p, n);
  t.ok = true;
  return t;
}

// The joined text is written once, straight into the new string: nothing
// in the heap moves, so the two texts stay where they are while it is made.
DWORD join(BuiltinCall& call, bool space) {
  DWORD fb = call.pop32();
  DWORD fa = call.pop32();
  if (call.ctx->err.wClass) return VALUE_EMPTY;
  const char *pa = nullptr, *pb = nullptr;
  DWORD na = 0, nb = 0;
  if (!call.text(fa, &pa, &na) || !call.text(fb, &pb, &nb)) return VALUE_EMPTY;
  // Summed as size_t so that the limit is tested on the full length where size_t is wider than a
  // DWORD.
  size_t length = size_t{na} + nb + (space ? 1 : 0);
  if (length > kMaxJoin) {
    CDBSETPLERR(call.ctx, 2, 8191, 0);
    return VALUE_EMPTY;
  }
  VALUE v = VALUE_EMPTY;
  // Two empty texts joined plainly need no heap string. With the space the length is at least 1,
  // so two empty texts give a single space.
  if (length == 0) return v;
  // No source text is passed: the call only makes room for `length` bytes, which are filled below.
  if (!VALUENEWSTRING(call.ctx, &v, nullptr, static_cast<UINT>(length))) return VALUE_EMPTY;
  auto* p = static_cast<BYTE*>(HEAPVALUETOPOINTER(call.ctx->lpHeap, v));
  if (!p) return VALUE_EMPTY;
  BYTE* w = p + 2;  // after the length word
  // An empty text is skipped because memcpy needs a valid pointer even for zero bytes.
  if (na) std::memcpy(w, pa, na);
  if (space) w[na] = ' ';
  if (nb) std::memcpy(w + na + (space ? 1 : 0), pb, nb);
  return v;
}
DWORD joinPlain(BuiltinCall& c) { return join(c, false); }
DWORD joinSpace(BuiltinCall& c) { return join(c, true); }

bool holds(const std::string& text, const std::string& part) { return VALUESTRSTRI(text.c_str(), part.c_str()) != nullptr; }

DWORD contains(BuiltinCall& c) {
  Texts t = twoTexts(c);
  return t.ok && holds(t.a, t.b) ? 1 : 0;
}
// The same search as contains with the roles swapped: here the first text is looked for in the
// second.
DWORD isIn(BuiltinCall& c) {
  Texts t = twoTexts(c);
  return t.ok && holds(t.b, t.a) ? 1 : 0;
}
// Not simply the opposite of isIn: when a text can't be read, both answer 0.
DWORD isNotIn(BuiltinCall& c) {
  Texts t = twoTexts(c);
  return t.ok && !holds(t.b, t.a) ? 1 : 0;
}
DWORD logicalNot(BuiltinCall& c) { return c.pop16() == 0 ? 1 : 0; }

// A value argument: damaged code unless the word may be read.
bool valueArg(BuiltinCall& call, VALUE v) {
  // Callers must pass this test before they look at a value's kind. An error that is already
  // pending is kept, and the class is forced to 2 if it is still clear, so a refused value always
  // leaves an error behind.
  if (validValue(v)) return true;
  if (!call.ctx->err.wClass) CDBSETPLERR(call.ctx, 2, ERR_DAMAGED, 0);
  if (!call.ctx->err.wClass) call.ctx->err.wClass = 2;
  return false;
}

// What counts as empty depends on the kind: a list without items, a text of length 0, and
// otherwise only VALUE_EMPTY itself.
bool isEmpty(BuiltinCall& call, VALUE v) {
  if (!valueArg(call, v)) return false;
  switch (VALUEKIND(v)) {
    case VK_LIST: return STACKGETSIZE(call.ctx, v) == 0;
    case VK_CODESTRING: case VK_STACKSTRING: case VK_STRING: {
      const char* p = nullptr;
      DWORD n = 0;
      return ql::value::stringView(call.ctx, v, &p, &n) && n == 0;
    }
    default: return v == VALUE_EMPTY;
  }
}
DWORD empty(BuiltinCall& c) { return isEmpty(c, c.pop32()) ? 1 : 0; }
DWORD notEmpty(BuiltinCall& c) { return isEmpty(c, c.pop32()) ? 0 : 1; }

// The four tests of a three-way result.
enum class Test { Eq, Ne, Lt, Le };
// Takes the sign of `r`, so callers must sort out the unordered answer 2 first; it would pass here
// as "greater".
DWORD test(int r, Test t) {
  switch (t) {
    case Test::Eq: return r == 0;
    case Test::Ne: return r != 0;
    case Test::Lt: return r < 0;
    default: return r <= 0;
  }
}

// Unreadable texts answer 0 for every test, "not equal" included.
template <Test T>
DWORD textCompare(BuiltinCall& c) {
  Texts t = twoTexts(c);
  return t.ok ? test(lstrcmpi(t.a.c_str(), t.b.c_str()), T) : 0;
}
template <Test T>
DWORD nameCompare(BuiltinCall& c) {
  Texts t = twoTexts(c);
  return t.ok ? test(COMPAREASNAME(t.a.c_str(), t.b.c_str()), T) : 0;
}
// Operands that are no dates yet (texts) are read as dates first; one that
// is no date is the conversion's error.
template <Test T>
DWORD dateCompare(BuiltinCall& c) {
  VALUE b = c.pop32();
  VALUE a = c.pop32();
  if (c.ctx->err.wClass || !valueArg(c, a) || !valueArg(c, b)) return 0;
  VALUE da = a, db = b;
  // Only an operand that isn't a date is converted, the first one before the second, so when both
  // are bad the first decides the error.
  if (VALUEKIND(a) != VK_DATE && !VALUEAS(c.ctx, VK_DATE, &da, a)) return 0;
  if (VALUEKIND(b) != VK_DATE && !VALUEAS(c.ctx, VK_DATE, &db, b)) return 0;
  return test(VALUECOMPAREDATE(c.ctx, da, db), T);
}

// Two integers are compared as they are. A mixed pair goes through doubles, which hold every
// 32-bit integer exactly, so nothing is lost.
int compareNumbers(const Accumulator& a, const Accumulator& b) {
  if (a.tag == 1 && b.tag == 1) return a.l < b.l ? -1 : a.l > b.l ? 1 : 0;
  double x = a.value(), y = b.value();
  return x < y ? -1 : x > y ? 1 : (x == y ? 0 : 2);  // 2: unordered, neither less nor greater nor equal
}
template <Test T>
DWORD numberCompare(BuiltinCall& c) {
  Accumulator b = c.popAcc();
  Accumulator a = c.popAcc();
  if (c.ctx->err.wClass) return 0;
  int r = compareNumbers(a, b);
  // An unordered pair answers 1 to the equality test and 0 to the others. anyEqual differs: there
  // an unordered pair is unequal.
  if (r == 2) return T == Test::Eq ? 1 : 0;  // neither less nor greater
  return test(r, T);
}

// Answers whether the first number is still within the second, in the direction of the loop. Equal
// numbers answer 1 both ways, so the bound itself is included.
DWORD loopNumbers(BuiltinCall& c) {
  WORD down = c.pop16();
  Accumulator b = c.popAcc();
  Accumulator a = c.popAcc();
  if (c.ctx->err.wClass) return 0;
  int r = compareNumbers(a, b);
  if (r == 2) return 0;  // a bound that is not a number ends the loop
  return down ? r >= 0 : r <= 0;
}
// The same test for operands pushed as plain 32-bit integers rather than accumulators, so the two
// loop built-ins can't stand in for each other.
DWORD loopIntegers(BuiltinCall& c) {
  WORD down = c.pop16();
  auto b = static_cast<int32_t>(c.pop32());
  auto a = static_cast<int32_t>(c.pop32());
  if (c.ctx->err.wClass) return 0;
  return down ? a >= b : a <= b;
}

bool isKeyword(VALUE v) { return VALUEKIND(v) == VK_KEYWORD || VALUEKIND(v) == VK_SETKEYWORD; }

// The text of a value, or false.
bool textOf(PLCONTEXT* ctx, VALUE v, std::string* out) {
  // Converts to type 9 and copies the characters out. The converted text is freed only if it is a
  // heap value other than `v`, and only after the copy, because `p` points into it. An empty value
  // leaves `out` as it was, so callers pass a fresh string.
  VALUE t = 0;
  if (!VALUEAS(ctx, 9, &t, v)) return false;
  const char* p = nullptr;
  DWORD n = 0;
  bool ok = t == VALUE_EMPTY || ql::value::stringView(ctx, t, &p, &n);
  if (ok && p) out->assign(p, n);
  if (t != v && VALUEISHEAPWORD(t)) VALUEFREE(ctx, t);
  return ok;
}

// Tries numbers first, then texts ignoring case; a keyword replaces the number step with a
// conversion to its own type. So the texts "10" and "10.0" are equal, as numbers. The guard
// silences errors during the attempts and restores the old setting on every return.
bool anyEqual(PLCONTEXT* ctx, VALUE a, VALUE b) {
  struct Quiet {
    PLCONTEXT* c;
    BYTE old;
    explicit Quiet(PLCONTEXT* cx) : c(cx), old(cx->fNoErrors) { c->fNoErrors = 1; }
    ~Quiet() { c->fNoErrors = old; }
  } quiet(ctx);
  // Cleared so that the code tested before the text comparison can only come from the conversions
  // made here.
  ctx->err.wCode = 0;
  if (!isKeyword(a) && !isKeyword(b)) {
    BYTE na[VALUE_NATIVE_MAX] = {}, nb[VALUE_NATIVE_MAX] = {};
    if (VALUEASC(ctx, 33, na, a) && VALUEASC(ctx, 33, nb, b)) {
      Accumulator x = loadAccumulator(na), y = loadAccumulator(nb);
      return compareNumbers(x, y) == 0;
    }
  } else {
    // Two plain keywords are equal only as the same word. Otherwise the other value is converted
    // to the keyword's type, which is 1 for a plain keyword and bits 16 to 25 of the word for a
    // set keyword: 0x00050003 would give type 5.
    VALUE k = isKeyword(a) ? a : b;
    VALUE other = isKeyword(a) ? b : a;
    if (VALUEKIND(k) == VK_KEYWORD && VALUEKIND(other) == VK_KEYWORD) return k == other;
    WORD type = VALUEKIND(k) == VK_KEYWORD ? 1 : static_cast<WORD>(((k >> 16) & 0x3FF));
    VALUE conv = 0;
    if (VALUEAS(ctx, type, &conv, other)) return conv == k;
  }
  // This code settles the matter as unequal, without trying the texts.
  if (ctx->err.wCode == 8058) return false;
  std::string ta, tb;
  if (!textOf(ctx, a, &ta) || !textOf(ctx, b, &tb)) return false;
  return lstrcmpi(ta.c_str(), tb.c_str()) == 0;
}

// The order of two values of no declared type: as numbers when both
// convert to numbers, else as texts ignoring case. Conversions are silent.
// Answers -1, 0, 1, or 2 when the numbers are unordered.
int anyOrder(PLCONTEXT* ctx, VALUE a, VALUE b, bool* ok) {
  struct Quiet {
    PLCONTEXT* c;
    BYTE old;
    explicit Quiet(PLCONTEXT* cx) : c(cx), old(cx->fNoErrors) { c->fNoErrors = 1; }
    ~Quiet() { c->fNoErrors = old; }
  } quiet(ctx);
  *ok = true;
  if (VALUEKIND(a) == VK_INTEGER && VALUEKIND(b) == VK_INTEGER) {
    // Two small integers: their 26-bit payloads, sign-extended.
    auto n = [](VALUE v) { return static_cast<int32_t>(v << 6) >> 6; };
    // The shift left drops the six tag bits and the shift back spreads the sign: payload 0x3FFFFFF
    // is -1, and 0x1FFFFFF is 33554431.
    return n(a) < n(b) ? -1 : n(a) > n(b) ? 1 : 0;
  }
  ctx->err.wCode = 0;
  BYTE na[VALUE_NATIVE_MAX] = {}, nb[VALUE_NATIVE_MAX] = {};
  // Both must convert, or neither is used as a number: "10" is greater than "9", but against "9a"
  // it is compared as text and comes first.
  if (VALUEASC(ctx, 33, na, a) && VALUEASC(ctx, 33, nb, b))
    return compareNumbers(loadAccumulator(na), loadAccumulator(nb));
  std::string ta, tb;
  if (!textOf(ctx, a, &ta) || !textOf(ctx, b, &tb)) {
    *ok = false;
    return 0;
  }
  int r = lstrcmpi(ta.c_str(), tb.c_str());
  // Reduced to -1, 0 or 1, because a raw result of 2 would be taken for "unordered".
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}
template <Test T>
DWORD anyCompare(BuiltinCall& c) {
  VALUE b = c.pop32();
  VALUE a = c.pop32();
  if (c.ctx->err.wClass || !valueArg(c, a) || !valueArg(c, b)) return 0;
  bool ok = true;
  int r = anyOrder(c.ctx, a, b, &ok);
  // Values that can't be ordered answer 0 to every test, so neither "less" nor "less or equal"
  // holds.
  if (!ok || r == 2) return 0;
  return test(r, T);
}

DWORD anyEq(BuiltinCall& c) {
  VALUE b = c.pop32();
  VALUE a = c.pop32();
  if (c.ctx->err.wClass || !valueArg(c, a) || !valueArg(c, b)) return 0;
  return anyEqual(c.ctx, a, b) ? 1 : 0;
}
// Answers the opposite of anyEq for readable arguments, but 0 like it when an error is pending or
// a value is refused.
DWORD anyNe(BuiltinCall& c) {
  VALUE b = c.pop32();
  VALUE a = c.pop32();
  if (c.ctx->err.wClass || !valueArg(c, a) || !valueArg(c, b)) return 0;
  return anyEqual(c.ctx, a, b) ? 0 : 1;
}

}  // namespace

// Ties each built-in number to its function. The comparison templates are instantiated here, once
// per test, and BI_NUMLT and BI_NUMLT2 share one function.
void installOperators() {
  struct Entry {
    unsigned n;
    Builtin fn;
  } const entries[] = {
      {BI_PLUS, add}, {BI_MINUS, sub}, {BI_TIMES, mul}, {BI_INCREMENT, increment}, {BI_DECREMENT, decrement},
      {BI_DIVIDE, divide}, {BI_DIV, quotient}, {BI_MOD, modulo}, {BI_POWER, power},
      {BI_BITAND, bitAnd}, {BI_BITOR, bitOr}, {BI_BITXOR, bitXor}, {BI_BITNOT, bitNot}, {BI_SHL, shl},
      {BI_SHR, shr}, {BI_JOIN, joinPlain}, {BI_JOINSPACE, joinSpace}, {BI_CONTAINS, contains},
      {BI_ISIN, isIn}, {BI_ISNOTIN, isNotIn}, {BI_NOT, logicalNot}, {BI_EMPTY, empty}, {BI_NOTEMPTY, notEmpty},
      {BI_TEXTEQ, textCompare<Test::Eq>}, {BI_TEXTNE, textCompare<Test::Ne>},
      {BI_TEXTLT, textCompare<Test::Lt>}, {BI_TEXTLE, textCompare<Test::Le>},
      {BI_NAMEEQ, nameCompare<Test::Eq>}, {BI_NAMENE, nameCompare<Test::Ne>},
      {BI_NAMELT, nameCompare<Test::Lt>}, {BI_NAMELE, nameCompare<Test::Le>},
      {BI_DATEEQ, dateCompare<Test::Eq>}, {BI_DATENE, dateCompare<Test::Ne>},
      {BI_DATELT, dateCompare<Test::Lt>}, {BI_DATELE, dateCompare<Test::Le>},
      {BI_NUMEQ, numberCompare<Test::Eq>}, {BI_NUMLT, numberCompare<Test::Lt>},
      {BI_NUMLT2, numberCompare<Test::Lt>}, {BI_NUMLE, numberCompare<Test::Le>},
      {BI_ANYEQ, anyEq}, {BI_ANYNE, anyNe},
      {BI_ANYLT, anyCompare<Test::Lt>}, {BI_ANYLE, anyCompare<Test::Le>}, {BI_LOOPINT, loopIntegers}, {BI_LOOPNUM, loopNumbers},
  };
  for (const Entry& e : entries) setBuiltin(e.n, e.fn);
  // These nine built-ins are registered a second time with a short form. Number and function
  // repeat the entries above, so a change to one table must be made in the other too.
  const struct {
    unsigned n;
    Builtin fn;
    ShortForm form;
  } shortForms[] = {
      {BI_PLUS, add, ShortForm::Add}, {BI_MINUS, sub, ShortForm::Sub}, {BI_TIMES, mul, ShortForm::Mul},
      {BI_INCREMENT, increment, ShortForm::Increment}, {BI_DECREMENT, decrement, ShortForm::Decrement},
      {BI_ANYLT, anyCompare<Test::Lt>, ShortForm::Less}, {BI_ANYLE, anyCompare<Test::Le>, ShortForm::LessEqual},
      {BI_ANYEQ, anyEq, ShortForm::Equal}, {BI_ANYNE, anyNe, ShortForm::NotEqual},
  };
  for (const auto& f : shortForms) setShortForm(f.n, f.fn, f.form);
}

}  // namespace ql::script
