// Text compiled and run on the spot. The block the compiler makes is
// registered as a code segment for the length of the run and dropped after
// it; what the code returns was copied into the caller's heap frame by its
// LEAVEVAL, so nothing of the result lives in the dropped block.
#include "script/evaluate.h"

#include <memory>
#include <vector>

#include "platform/kernel.h"
#include "ql30cmp/compile.h"
#include "script/executor.h"
#include "store/objref.h"
#include "store/objtext.h"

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

// The block compiled from a text, registered while it lives.
struct Compiled {
  std::vector<BYTE> bytes;
  WORD segment = 0;
  bool expression = false;
};

std::unique_ptr<Compiled> compileText(PLCONTEXT* ctx, const std::string& text, bool expression) {
  COMPILERESULT r{};
  if (!COMPILERCOMPILETEXT(&r, text.c_str(), CF_CODE | (expression ? kFormExpression : kFormCommand))) {
    CDBSETPLERR(ctx, 4, ERR_COMPILE, reinterpret_cast<uintptr_t>(r.szError));
    if (!ctx->err.wClass) ctx->err.wClass = 4;
    return nullptr;
  }
  if (r.hText) GlobalFree(r.hText);
  if (r.hDebug) GlobalFree(r.hDebug);
  auto c = std::make_unique<Compiled>();
  c->expression = expression;
  if (const BYTE* b = static_cast<const BYTE*>(GlobalLock(r.hCode))) {
    c->bytes.assign(b, b + r.cbCode);
    GlobalUnlock(r.hCode);
  }
  GlobalFree(r.hCode);
  WORD status = 0;
  c->segment = c->bytes.empty() ? 0 : PLREGISTERBLOCK(c->bytes.data(), static_cast<DWORD>(c->bytes.size()), &status);
  if (!c->segment) {
    CDBSETPLERR(ctx, 2, status ? status : ERR_DAMAGED, 0);
    if (!ctx->err.wClass) ctx->err.wClass = 2;
    return nullptr;
  }
  return c;
}

VALUE runCompiled(const Compiled& c) {
  PLEXECRECORD record{};
  VALUE v = PLEXECUTEARGS(&record, PLHANDLERADDRESS(c.segment, 0), 0, nullptr, c.expression ? TRUE : FALSE);
  return c.expression && v ? v : VALUE_EMPTY;
}

void dropCompiled(std::unique_ptr<Compiled> c) {
  if (c && c->segment) PLUNREGISTERBLOCK(c->segment);
}

}  // namespace

VALUE runText(PLCONTEXT* ctx, const std::string& text, bool expression) {
  std::unique_ptr<Compiled> c = compileText(ctx, text, expression);
  if (!c) return VALUE_EMPTY;
  VALUE v = runCompiled(*c);
  dropCompiled(std::move(c));
  return v;
}

void installEvaluate() {
  setBuiltin(BI_EXECUTE, execute);
  setBuiltin(BI_EVALUATE, evaluate);
}

}  // namespace ql::script

struct PLCOMPILEDBLOCK {
  std::unique_ptr<ql::script::Compiled> c;
};

extern "C" {

PLCOMPILEDBLOCK* PLCOMPILEANDCHECK(LPCSTR text, BOOL expression) {
  PLCONTEXT* ctx = ql::script::runtimeContext();
  if (!ctx) return nullptr;
  auto c = ql::script::compileText(ctx, text ? text : "", expression != FALSE);
  if (!c) return nullptr;
  return new PLCOMPILEDBLOCK{std::move(c)};
}

VALUE PLRUNCOMPILEDBLOCK(PLCOMPILEDBLOCK* block) {
  if (!block || !block->c) return VALUE_EMPTY;
  return ql::script::runCompiled(*block->c);
}

void PLFREEBLOCK(PLCOMPILEDBLOCK* block) {
  if (!block) return;
  ql::script::dropCompiled(std::move(block->c));
  delete block;
}

BOOL PLEXECUTETEXT(LPCSTR text, WORD flags, VALUE target) {
  (void)flags;
  PLCONTEXT* ctx = ql::script::runtimeContext();
  if (!ctx) return FALSE;
  if (ctx->err.wClass) CDBRESETPLERR(ctx);
  {
    ql::script::ScopedSelf self(ctx, target);
    ql::script::runText(ctx, text ? text : "", false);
  }
  if (ctx->err.wClass && ctx->err.wClass != 1) ql::script::reportSendError();
  return ctx->err.wClass ? FALSE : TRUE;
}

}  // extern "C"
