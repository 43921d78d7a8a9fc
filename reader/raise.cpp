// The reader's one way of raising a script error (see raise.h).
#include "reader/raise.h"

namespace ql::reader {

void raiseError(PLCONTEXT* ctx, WORD cls, WORD code, uintptr_t arg) {
  CDBSETPLERR(ctx, cls, code, arg);
  if (!ctx->err.wClass) {
    ctx->err.wClass = cls;
    ctx->err.wCode = code;
  }
}

}  // namespace ql::reader
