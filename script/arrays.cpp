// The array built-ins. An array is a value of kind 17 whose elements are
// script values; a dimension of size 0 (an open bound, `dynamic`) makes the
// array sparse: it grows as elements are stored. Indexes count from 1.
//
//   new (sizes: a list of numbers, or one number) -> the array
//   get (array, indexes: a list of numbers, or one number) -> the element
//   set (value, array, indexes)
//
// An index list is pushed in source order, so its first index is the list's
// bottom element. Reading an element never stored gives the empty value.
#include "script/arrays.h"

#include <vector>

#include "ql30cmp/builtins.h"
#include "script/executor.h"
#include "values/array.h"
#include "values/list.h"
#include "values/typecode.h"
#include "values/value.h"

namespace ql::script {

namespace {

constexpr UINT kValueType = 1;  // elements are script values
constexpr UINT kValueSize = 4;
constexpr UINT kMaxDims = 16;
constexpr WORD ERR_LIMITS = 56;
constexpr unsigned BI_DIMENSIONS = 261;

bool fail(PLCONTEXT* ctx, WORD cls, WORD code, VALUE v = VALUE_EMPTY) {
  CDBSETPLERR(ctx, cls, code, v);
  if (!ctx->err.wClass) ctx->err.wClass = cls;
  return false;
}

bool numberOf(PLCONTEXT* ctx, VALUE v, LONG* out) {
  constexpr WORD kLongCode = 37;
  BYTE native[VALUE_NATIVE_MAX] = {};
  if (!VALUECONVERTTOC(ctx, kLongCode, native, v)) return false;
  *out = static_cast<LONG>(native[0] | (native[1] << 8) | (native[2] << 16) | (DWORD{native[3]} << 24));
  return true;
}

// The numbers of an index or size argument, first index first.
bool numbersOf(BuiltinCall& c, VALUE v, std::vector<LONG>* out) {
  out->clear();
  if (!validValue(v)) return fail(c.ctx, 2, ERR_DAMAGED);
  if (VALUEKIND(v) != VK_LIST) {
    LONG n = 0;
    if (!numberOf(c.ctx, v, &n)) return false;
    out->push_back(n);
    return true;
  }
  UINT count = STACKGETSIZE(c.ctx, v);
  if (count == 0 || count > kMaxDims) return fail(c.ctx, 2, ql::value::ERR_ARRAYSHAPE);
  for (UINT i = count; i-- > 0;) {  // element 0 is the top: the last pushed
    VALUE e = VALUE_EMPTY;
    LONG n = 0;
    if (!STACKELEMENT(c.ctx, &e, v, i) || !numberOf(c.ctx, e, &n)) return false;
    out->push_back(n);
  }
  return true;
}

DWORD newArrayOf(BuiltinCall& c) {
  VALUE sizes = c.pop32();
  if (c.ctx->err.wClass) return VALUE_EMPTY;
  std::vector<LONG> n;
  if (!numbersOf(c, sizes, &n)) return VALUE_EMPTY;
  std::vector<WORD> dims;
  bool sparse = false;
  for (LONG s : n) {
    if (s < 0 || s > 65535) {
      fail(c.ctx, 2, ERR_LIMITS);
      return VALUE_EMPTY;
    }
    sparse |= s == 0;
    dims.push_back(static_cast<WORD>(s));
  }
  VALUE out = VALUE_EMPTY;
  if (!ql::value::newArray(c.ctx, &out, kValueType, kValueSize, static_cast<UINT>(dims.size()), dims.data(), sparse))
    return VALUE_EMPTY;
  return out;
}

bool arrayArg(BuiltinCall& c, VALUE a) {
  if (!validValue(a) || VALUEKIND(a) != VK_ARRAY) return fail(c.ctx, 3, ql::value::ERR_NOTARRAY, a);
  return true;
}

DWORD getElement(BuiltinCall& c) {
  VALUE idx = c.pop32();
  VALUE a = c.pop32();
  if (c.ctx->err.wClass || !arrayArg(c, a)) return VALUE_EMPTY;
  std::vector<LONG> i;
  if (!numbersOf(c, idx, &i)) return VALUE_EMPTY;
  VALUE out = VALUE_EMPTY;
  if (!VALUEARRAYGETVALUE(c.ctx, &out, a, static_cast<UINT>(i.size()), i.data())) return VALUE_EMPTY;
  return out ? out : VALUE_EMPTY;
}

DWORD setElement(BuiltinCall& c) {
  VALUE idx = c.pop32();
  VALUE a = c.pop32();
  VALUE v = c.pop32();
  if (c.ctx->err.wClass || !arrayArg(c, a) || !validValue(v)) return 0;
  std::vector<LONG> i;
  if (!numbersOf(c, idx, &i)) return 0;
  BYTE element[kValueSize];
  store32(element, v);
  VALUEARRAYSET(c.ctx, a, static_cast<UINT>(i.size()), i.data(), element, kValueSize);
  return 0;
}

// (array) -> the list of its dimension sizes, the first dimension on top
// (first in the list's text).
DWORD dimensions(BuiltinCall& c) {
  VALUE a = c.pop32();
  if (c.ctx->err.wClass || !arrayArg(c, a)) return VALUE_EMPTY;
  constexpr UINT kInfoWords = 5;  // fSparse, fValues, type, element size, dimension count
  WORD info[kInfoWords + kMaxDims + ARRAY_MAX_DIMS] = {};
  if (!VALUEARRAYINFO(c.ctx, a, info, kInfoWords + ARRAY_MAX_DIMS)) return VALUE_EMPTY;
  VALUE list = VALUE_EMPTY;
  if (!VALUENEWSTACK(c.ctx, &list, 0)) return VALUE_EMPTY;
  for (WORD d = info[4]; d-- > 0;) {  // the first dimension ends on top
    VALUE n = VALUEFROMINT(info[kInfoWords + d]);
    if (!STACKPUSH(c.ctx, list, n)) return VALUE_EMPTY;
  }
  return list;
}

}  // namespace

void installArrays() {
  setBuiltin(BI_DIMENSIONS, dimensions);
  setBuiltin(ql::cmp::kBiArrayNew, newArrayOf);
  setBuiltin(ql::cmp::kBiArrayGet, getElement);
  setBuiltin(ql::cmp::kBiArraySet, setElement);
}

}  // namespace ql::script
