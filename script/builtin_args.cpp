// Taking a standard built-in's arguments by its descriptor, and the shared
// result helpers. The descriptor fixes how many bytes each argument takes;
// the arguments lie in source order with the last one on top.
#include "script/builtin_args.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "ql30cmp/builtins.h"
#include "script/shell_hooks.h"
#include "values/list.h"
#include "store/objref.h"
#include "values/typecode.h"
#include "values/value.h"

namespace ql::script {

namespace {

constexpr WORD kAccumulatorCode = 33;  // the value layer's type code of the accumulator

// Bytes an argument of a descriptor type takes, the implicit ones as the
// code generator pushes them.
unsigned argSize(int type) {
  switch (type) {
    case ql::cmp::kArgBlockRef: return 8;
    case ql::cmp::kArgImplicitValue: case ql::cmp::kArgHandlerRef: return 4;
    case ql::cmp::kArgHandlerWord: case ql::cmp::kArgThreeGiven: case ql::cmp::kArgCodeState:
    case ql::cmp::kArgNextKind: case ql::cmp::kArgRemaining: return 2;
    default: return static_cast<unsigned>(ql::cmp::typeSize(type));
  }
}

}  // namespace

bool BuiltinArgs::take(BuiltinCall& call) {
  const ql::cmp::Descriptor* d = ql::cmp::descriptor(call.index);
  if (!d || d->order() != 1 || d->argCount > static_cast<int>(kMax)) {
    CDBSETPLERR(call.ctx, 2, ERR_DAMAGED, 0);
    return false;
  }
  count_ = static_cast<unsigned>(d->argCount);
  if (d->flags & ql::cmp::kBiResultSlot) slot_ = call.pop16();
  for (unsigned i = count_; i-- > 0;) {
    switch (argSize(d->args[i])) {
      case 10: acc_[i] = call.popAcc(); break;
      case 8: {  // the low double word lies nearer the top
        uint64_t lo = call.pop32(), hi = call.pop32();
        uint64_t bits = lo | (hi << 32);
        std::memcpy(&dbl_[i], &bits, sizeof bits);
        raw_[i] = static_cast<DWORD>(lo);
        break;
      }
      case 2: raw_[i] = call.pop16(); break;
      default: raw_[i] = call.pop32(); break;
    }
  }
  return call.ctx->err.wClass == 0;
}

bool argText(BuiltinCall& call, DWORD v, std::string* out) {
  out->clear();
  if (v == 0 || v == VALUE_EMPTY) return true;
  const char* p = nullptr;
  DWORD n = 0;
  if (!call.text(v, &p, &n)) return false;
  out->assign(p ? p : "", n);
  return true;
}

bool argNumber(BuiltinCall& call, VALUE v, double* out) {
  if (!validValue(v)) {
    CDBSETPLERR(call.ctx, 2, ERR_DAMAGED, 0);
    return false;
  }
  BYTE native[VALUE_NATIVE_MAX] = {};
  if (!VALUECONVERTTOC(call.ctx, kAccumulatorCode, native, v)) {
    if (!call.ctx->err.wClass) CDBSETPLERR(call.ctx, 3, ql::value::ERR_NOTNUMBER, v);
    return false;
  }
  *out = loadAccumulator(native).value();
  return true;
}

bool argItems(BuiltinCall& call, VALUE v, std::vector<VALUE>* out) {
  out->clear();
  if (!validValue(v)) {
    CDBSETPLERR(call.ctx, 2, ERR_DAMAGED, 0);
    return false;
  }
  VALUE list = v;
  if (VALUEKIND(v) != VK_LIST) {
    if (!VALUENEWSTACK(call.ctx, &list, 0)) return false;
    if (v != VALUE_EMPTY && !STACKSPLITTEXT(call.ctx, list, v)) return false;
  }
  UINT n = STACKGETSIZE(call.ctx, list);
  for (UINT i = 0; i < n; ++i) {
    VALUE e = VALUE_EMPTY;
    if (!STACKELEMENT(call.ctx, &e, list, i)) return false;
    out->push_back(e);
  }
  return true;
}

bool argNumbers(BuiltinCall& call, VALUE v, std::vector<double>* out) {
  out->clear();
  std::vector<VALUE> items;
  if (!argItems(call, v, &items)) return false;
  for (VALUE e : items) {
    double x = 0;
    if (!argNumber(call, e, &x)) return false;
    out->push_back(x);
  }
  return true;
}

VALUE newText(PLCONTEXT* ctx, const std::string& s) {
  VALUE v = VALUE_EMPTY;
  if (!s.empty() && !VALUENEWSTRING(ctx, &v, s.data(), static_cast<UINT>(s.size()))) return VALUE_EMPTY;
  return v;
}

VALUE newNumber(PLCONTEXT* ctx, double d) {
  VALUE v = VALUE_EMPTY;
  if (d == std::floor(d) && std::fabs(d) <= 2147483647.0) VALUENEWLONG(ctx, &v, static_cast<LONG>(d));
  else VALUENEWDOUBLE(ctx, &v, d);
  return v;
}

DWORD operandRef(PLCONTEXT* ctx, VALUE v) {
  // A reference is the store's to check (its tables answer a status for one
  // that names nothing); a value must be one the heap knows.
  WORD k = VALUEKIND(v);
  if (k >= VK_BOOKREF && k <= VK_GRAPHICREF) return v;
  return validValue(v) ? pageOperand(ctx, v) : 0;
}

DWORD thisPageRef(PLCONTEXT* ctx) {
  constexpr unsigned kRtSelf = 4;
  DWORD ref = operandRef(ctx, runtimeVariable(kRtThisPage));
  if (!ref) ref = pageOperand(ctx, 0);  // the context's current page
  if (!ref) ref = operandRef(ctx, runtimeVariable(kRtSelf));  // outside a shell: self
  return ref;
}

DWORD thisBookRef(PLCONTEXT* ctx) {
  constexpr unsigned kRtSelf = 4;
  DWORD ref = operandRef(ctx, runtimeVariable(kRtThisBook));
  if (!ref) ref = operandRef(ctx, runtimeVariable(kRtSelf));  // outside a shell: the book of self
  if (!ref) return 0;
  if (CDBREFKIND(ref) == VK_BOOKREF) return CDBREFVALUE(ref);
  CDBSTATUS st = 0;
  const DWORD book = CDBBOOKOFVALUE(&st, ref);
  return book == CDBREF_NULL ? 0 : book;
}

DWORD slotResult(BuiltinCall& call, const BuiltinArgs& args, double r) {
  Accumulator a;
  if (r == std::floor(r) && std::fabs(r) <= 2147483647.0) {
    a.l = static_cast<LONG>(r);
  } else {
    a.tag = 0;
    a.d = r;
  }
  BYTE* p = call.stackBytes(args.slot(), 10);
  if (!p) return 0;
  storeAccumulator(p, a);
  return farPointer(SEG_STACK, args.slot());
}

void raiseText(PLCONTEXT* ctx, WORD wClass, WORD code, const std::string& text) {
  CDBSETPLERR(ctx, wClass, code, reinterpret_cast<uintptr_t>(text.c_str()));
  if (!ctx->err.wClass) ctx->err.wClass = wClass;
}

}  // namespace ql::script
