// Floating-point errors: the unit's status through <cfenv>, the kept record
// of a failed math function, and their script errors.
#include "values/matherr.h"

#include <cfenv>
#include <string>

#include "ql30utl/strmgr.h"

namespace ql::value {
namespace {

struct Pending {
  bool have = false;
  int type = 0;
  std::string name;
  double arg1 = 0, arg2 = 0;
};
Pending gPending;

std::string errorText(int kind) {
  char buf[64];
  if (!LOADRESSTR(static_cast<SHORT>(kMathTextBase + kind), buf, sizeof buf)) return {};
  return buf;
}

}  // namespace

int mathStatusKind(WORD status) {
  if (status & FPS_ZERODIVIDE) return -1;
  if (status & FPS_OVERFLOW) return 3;
  if (status & FPS_UNDERFLOW) return 4;
  if (status & FPS_DENORMAL) return -2;
  return -3;
}

}  // namespace ql::value

using namespace ql::value;

extern "C" {

WORD MATHERRFLOAT(void) {
  // The denormal-operand flag is not part of the standard status and is not
  // reported on this machine.
  int raised = std::fetestexcept(FE_ALL_EXCEPT);
  if (raised) std::feclearexcept(raised);  // clearing costs far more than testing: only when needed
  WORD s = 0;
  if (raised & FE_INVALID) s |= FPS_INVALID;
  if (raised & FE_DIVBYZERO) s |= FPS_ZERODIVIDE;
  if (raised & FE_OVERFLOW) s |= FPS_OVERFLOW;
  if (raised & FE_UNDERFLOW) s |= FPS_UNDERFLOW;
  return s;
}

int MATHEXCEPTION(const MATHEXCEPTIONREC* e) {
  if (!e) return 1;
  gPending.have = true;
  gPending.type = e->type;
  gPending.name = e->name ? e->name : "";
  gPending.arg1 = e->arg1;
  gPending.arg2 = e->arg2;
  return 1;
}

void MATHERROR(PLCONTEXT* ctx) {
  if (gPending.have) {
    Pending p = std::move(gPending);
    gPending = Pending();
    int kind = p.type >= 1 && p.type <= 6 ? p.type : -3;
    std::string what = errorText(kind);
    char pattern[128];
    if (!LOADRESSTR(static_cast<SHORT>(ERR_MATHFUNCTION), pattern, sizeof pattern)) pattern[0] = 0;
    const char* texts[2] = {what.c_str(), p.name.c_str()};
    const double reals[2] = {p.arg1, p.arg2};
    ql::value::FormatArgs a;
    a.texts = texts;
    a.textCount = 2;
    a.reals = reals;
    a.realCount = 2;
    std::string message = ql::value::formatMessage(pattern, a);
    VALUE v = VALUE_EMPTY;
    if (!VALUENEWSTRING(ctx, &v, message.c_str(), static_cast<UINT>(message.size()))) return;
    CDBSETPLERR(ctx, 3, ERR_MATHTEXT, v);
    return;
  }
  WORD status = ctx->wFpStatus;
  ctx->wFpStatus = 0;
  if (!status) status = MATHERRFLOAT();
  std::string what = errorText(mathStatusKind(status & FPS_EXCEPTIONS));
  CDBSETPLERR(ctx, 4, ERR_MATH, reinterpret_cast<uintptr_t>(what.c_str()));
}

}  // extern "C"
