// The list built-ins of the language: push onto a list, pop from it, and the
// functions of a list of numbers (average, max, min, sum).
//
// A list argument may be a list, the empty value (an empty list) or a text
// (its items split at commas). Push answers the list it pushed onto (a new
// one when it was given none), so the code stores it back into the
// container; pop takes the top element off the list in place.
#include "script/lists.h"

#include <cmath>

#include "script/executor.h"
#include "values/list.h"
#include "values/typecode.h"
#include "values/value.h"

namespace ql::script {

namespace {

constexpr unsigned BI_PUSH = 165, BI_POP = 166;
constexpr unsigned BI_AVERAGE = 117, BI_MAX = 118, BI_MIN = 119, BI_SUM = 120;
constexpr WORD ERR_NOTLIST = 8098;

// The list a value stands for: itself, or a new list of the current frame.
bool asList(BuiltinCall& c, VALUE v, VALUE* list) {
  if (!validValue(v)) {
    if (!c.ctx->err.wClass) CDBSETPLERR(c.ctx, 2, ERR_DAMAGED, 0);
    return false;
  }
  if (VALUEKIND(v) == VK_LIST) {
    *list = v;
    return true;
  }
  if (!VALUENEWSTACK(c.ctx, list, 0)) return false;
  if (v == VALUE_EMPTY) return true;
  return STACKSPLITTEXT(c.ctx, *list, v) != FALSE;
}

// (list, value) -> the list with the value on top.
DWORD push(BuiltinCall& c) {
  VALUE v = c.pop32();
  VALUE l = c.pop32();
  if (c.ctx->err.wClass || !validValue(v)) return VALUE_EMPTY;
  VALUE list = 0;
  if (!asList(c, l, &list)) return VALUE_EMPTY;
  if (!STACKPUSH(c.ctx, list, v)) return VALUE_EMPTY;
  return list;
}

// (list) -> its top element, taken off.
DWORD pop(BuiltinCall& c) {
  VALUE l = c.pop32();
  if (c.ctx->err.wClass) return VALUE_EMPTY;
  if (!validValue(l) || VALUEKIND(l) != VK_LIST || STACKGETSIZE(c.ctx, l) == 0) {
    CDBSETPLERR(c.ctx, 2, ERR_NOTLIST, 0);
    return VALUE_EMPTY;
  }
  VALUE out = VALUE_EMPTY;
  if (!STACKPOP(c.ctx, l, &out)) return VALUE_EMPTY;
  return out;
}

enum class Fold { Average, Max, Min, Sum };

// (list, result slot) -> the far address of the accumulator written there.
template <Fold F>
DWORD fold(BuiltinCall& c) {
  WORD slot = c.pop16();
  VALUE l = c.pop32();
  if (c.ctx->err.wClass) return 0;
  VALUE list = 0;
  if (!asList(c, l, &list)) return 0;
  UINT n = STACKGETSIZE(c.ctx, list);
  double r = F == Fold::Max ? -HUGE_VAL : F == Fold::Min ? HUGE_VAL : 0;
  for (UINT i = 0; i < n; ++i) {
    VALUE e = VALUE_EMPTY;
    if (!STACKELEMENT(c.ctx, &e, list, i)) return 0;
    BYTE native[VALUE_NATIVE_MAX] = {};
    if (!VALUECONVERTTOC(c.ctx, 33, native, e)) return 0;
    double x = loadAccumulator(native).value();
    switch (F) {
      case Fold::Max: r = std::fmax(r, x); break;
      case Fold::Min: r = std::fmin(r, x); break;
      default: r += x; break;
    }
  }
  if (n == 0) r = 0;
  else if (F == Fold::Average) r /= n;
  Accumulator a;
  if (r == std::floor(r) && std::fabs(r) <= 2147483647.0) {
    a.l = static_cast<LONG>(r);
  } else {
    a.tag = 0;
    a.d = r;
  }
  BYTE* p = c.stackBytes(slot, 10);
  if (!p) return 0;
  storeAccumulator(p, a);
  return farPointer(SEG_STACK, slot);
}

}  // namespace

void installLists() {
  setBuiltin(BI_PUSH, push);
  setBuiltin(BI_POP, pop);
  setBuiltin(BI_AVERAGE, fold<Fold::Average>);
  setBuiltin(BI_MAX, fold<Fold::Max>);
  setBuiltin(BI_MIN, fold<Fold::Min>);
  setBuiltin(BI_SUM, fold<Fold::Sum>);
}

}  // namespace ql::script
