// fill A with T [in [d] [e] … order]: the items of T (a list, or a text
// split at its commas) go into the elements of array A one after another.
// The order names the dimensions from the one that changes slowest to the
// one that changes fastest; without one, the first dimension changes
// slowest and the last fastest (row by row); dimensions it leaves out follow
// in their own order. So `fill a with L in [2] [1] order` fills a 2-D array
// column by column. Elements past the last item keep what they held; items
// past the last element are left out. An open (dynamic) dimension takes as
// many indexes as the items need when it changes slowest.
//
// A that is no array is 3/8267; an order naming a dimension the array has
// not, or one twice, or an open dimension that does not change slowest, is
// 2/56.
#include <vector>

#include "script/builtin_args.h"
#include "script/builtin_families.h"
#include "values/array.h"
#include "values/list.h"

namespace ql::script {

namespace {

constexpr unsigned kBiFill = 260;
constexpr unsigned kOrderArgs = 4;  // the dimensions an order can name
constexpr UINT kInfoWords = 5;      // fSparse, fValues, type, element size, dimension count
constexpr WORD ERR_LIMITS = 56;

// The items of T as values, first item first.
bool itemsOf(BuiltinCall& call, VALUE t, std::vector<VALUE>* out) {
  if (t == VALUE_EMPTY) return true;
  VALUE list = t;
  if (!validValue(t)) {
    CDBSETPLERR(call.ctx, 2, ERR_DAMAGED, 0);
    return false;
  }
  if (VALUEKIND(t) != VK_LIST && (!VALUENEWSTACK(call.ctx, &list, 0) || !STACKSPLITTEXT(call.ctx, list, t)))
    return false;
  const UINT n = STACKGETSIZE(call.ctx, list);
  for (UINT i = 0; i < n; ++i) {  // element 0 is the top: the first item
    VALUE e = VALUE_EMPTY;
    if (!STACKELEMENT(call.ctx, &e, list, i)) return false;
    out->push_back(e);
  }
  return true;
}

// The dimensions from slowest to fastest; false when the order is not one.
bool orderOf(const BuiltinArgs& a, WORD given, WORD dims, std::vector<WORD>* out) {
  std::vector<bool> used(dims, false);
  for (unsigned i = 0; i < given && i < kOrderArgs; ++i) {
    const WORD d = a.word(3 + i);
    if (d < 1 || d > dims || used[d - 1]) return false;
    used[d - 1] = true;
    out->push_back(static_cast<WORD>(d - 1));
  }
  for (WORD d = 0; d < dims; ++d)
    if (!used[d]) out->push_back(d);
  return true;
}

DWORD fill(BuiltinCall& call) {
  BuiltinArgs a;
  if (!a.take(call)) return 0;
  const VALUE array = a.value(0);
  if (!validValue(array) || VALUEKIND(array) != VK_ARRAY) {
    CDBSETPLERR(call.ctx, 3, ql::value::ERR_NOTARRAY, validValue(array) ? array : VALUE_EMPTY);
    return 0;
  }
  WORD info[kInfoWords + ARRAY_MAX_DIMS] = {};
  std::vector<VALUE> items;
  if (!VALUEARRAYINFO(call.ctx, array, info, kInfoWords + ARRAY_MAX_DIMS) || !itemsOf(call, a.value(1), &items))
    return 0;
  const WORD dims = info[4];
  const WORD* sizes = info + kInfoWords;
  std::vector<WORD> order;
  bool ok = dims > 0 && orderOf(a, a.word(2), dims, &order);
  for (size_t k = 1; ok && k < order.size(); ++k) ok = sizes[order[k]] != 0;  // only the slowest may be open
  if (!ok) {
    CDBSETPLERR(call.ctx, 2, ERR_LIMITS, 0);
    return 0;
  }
  std::vector<LONG> index(dims, 1);
  for (VALUE item : items) {
    if (sizes[order[0]] && index[order[0]] > sizes[order[0]]) break;  // every element has its item
    BYTE element[4];
    ql::store32(element, item);
    if (!VALUEARRAYSET(call.ctx, array, dims, index.data(), element, sizeof element)) return 0;
    // The next element: the fastest dimension first, carrying into slower ones.
    for (size_t k = order.size(); k-- > 0;) {
      const WORD d = order[k];
      if (k == 0 || index[d] < sizes[d]) {
        ++index[d];
        break;
      }
      index[d] = 1;
    }
  }
  return 0;
}

}  // namespace

void installFill() { setBuiltin(kBiFill, fill); }

}  // namespace ql::script
