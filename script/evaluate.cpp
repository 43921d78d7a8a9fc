// Text compiled and run on the spot. The block the compiler makes is
// registered as a code segment for the length of the run and dropped after
// it; what the code returns was copied into the caller's heap frame by its
// LEAVEVAL, so nothing of the result lives in the dropped block.
#include "script/evaluate.h"

#include <vector>

#include "platform/kernel.h"
#include "ql30cmp/compile.h"
#include "script/executor.h"

namespace ql::script {

namespace {

constexpr WORD ERR_COMPILE = 8090;  // class 4: the text does not compile
constexpr unsigned BI_EXECUTE = 29, BI_EVALUATE = 191;
constexpr WORD kFormCommand = 2, kFormExpression = 3;

// (block reference 8 bytes, word, word, self, text): the text's argument is
// on top; the compiler's implicit arguments below it are not needed here.
DWORD runArgument(BuiltinCall& c, bool expression) {
  VALUE text = c.pop32();
  c.pop32();  // self
  c.pop16();
  c.pop16();
  c.pop32();
  c.pop32();  // the block reference
  if (c.ctx->err.wClass) return VALUE_EMPTY;
  const char* p = nullptr;
  DWORD n = 0;
  if (!c.text(text, &p, &n)) return VALUE_EMPTY;
  return runText(c.ctx, std::string(p ? p : "", n), expression);
}

DWORD execute(BuiltinCall& c) { return runArgument(c, false); }
DWORD evaluate(BuiltinCall& c) { return runArgument(c, true); }

}  // namespace

VALUE runText(PLCONTEXT* ctx, const std::string& text, bool expression) {
  COMPILERESULT r{};
  if (!COMPILERCOMPILETEXT(&r, text.c_str(), CF_CODE | (expression ? kFormExpression : kFormCommand))) {
    CDBSETPLERR(ctx, 4, ERR_COMPILE, reinterpret_cast<uintptr_t>(r.szError));
    if (!ctx->err.wClass) ctx->err.wClass = 4;
    return VALUE_EMPTY;
  }
  if (r.hText) GlobalFree(r.hText);
  if (r.hDebug) GlobalFree(r.hDebug);
  std::vector<BYTE> block;
  if (const BYTE* b = static_cast<const BYTE*>(GlobalLock(r.hCode))) {
    block.assign(b, b + r.cbCode);
    GlobalUnlock(r.hCode);
  }
  GlobalFree(r.hCode);
  WORD status = 0;
  WORD segment = block.empty() ? 0 : PLREGISTERBLOCK(block.data(), static_cast<DWORD>(block.size()), &status);
  if (!segment) {
    CDBSETPLERR(ctx, 2, status ? status : ERR_DAMAGED, 0);
    if (!ctx->err.wClass) ctx->err.wClass = 2;
    return VALUE_EMPTY;
  }
  PLEXECRECORD record{};
  VALUE v = PLEXECUTEARGS(&record, PLHANDLERADDRESS(segment, 0), 0, nullptr, expression ? TRUE : FALSE);
  PLUNREGISTERBLOCK(segment);
  return expression && v ? v : VALUE_EMPTY;
}

void installEvaluate() {
  setBuiltin(BI_EXECUTE, execute);
  setBuiltin(BI_EVALUATE, evaluate);
}

}  // namespace ql::script
