// The script session of qltool's send, eval and exec commands.
#include "script_session.h"

#include <cstdio>

#include "platform/cp1252.h"
#include "script/executor.h"
#include "script/language.h"
#include "script/send.h"

namespace {

int g_errors = 0;

void report(PLCONTEXT* ctx, const ql::script::ErrorPlace&) {
  std::string text;
  const char* p = nullptr;
  DWORD n = 0;
  if (ctx->err.vMessage != VALUE_EMPTY && ql::value::stringView(ctx, ctx->err.vMessage, &p, &n))
    text = ql::cp1252::toUtf8(std::string(p, n));
  std::printf("error %u/%u: %s\n", ctx->err.wClass, ctx->err.wCode, text.c_str());
  ++g_errors;
}

}  // namespace

ScriptSession::ScriptSession() {
  g_errors = 0;
  heap_ = HEAPREGISTER(PLCALLBACK);
  ctx_.lpHeap = heap_;
  ctx_.err.vMessage = VALUE_EMPTY;
  ctx_.vCurPage = ctx_.vCurBkgnd = ctx_.vDateFormat = ctx_.vTimeFormat = VALUE_NULLREF;
  VALUEINIT(&ctx_);
  PLRUNTIMEINIT(&ctx_);
  ql::script::installLanguage();
  ql::script::installSends();
  ql::script::ShellHooks hooks;
  hooks.reportError = report;
  ql::script::setShellHooks(hooks);
}

ScriptSession::~ScriptSession() {
  ql::script::setShellHooks({});
  ql::script::setSendHook(nullptr);
  PLRUNTIMEEXIT();
  while (heap_ && heap_->nFrames > 1) HEAPRELEASEFRAME(heap_);
  if (heap_) HEAPDEREGISTER(heap_);
}

int ScriptSession::errors() const { return g_errors; }

std::string ScriptSession::textOf(VALUE v) {
  std::string out;
  VALUE tv = 0;
  ql::value::QuietScope quiet;
  if (v != VALUE_EMPTY && VALUETOSTRING(&ctx_, &tv, v)) {
    const char* p = nullptr;
    DWORD n = 0;
    if (ql::value::stringView(&ctx_, tv, &p, &n)) out = ql::cp1252::toUtf8(std::string(p, n));
    if (tv != v) VALUEFREE(&ctx_, tv);
  }
  return out;
}

void ScriptSession::printResult(VALUE v) {
  std::printf("result 0x%08x", v);
  std::string t = textOf(v);
  if (v != VALUE_EMPTY && !t.empty()) std::printf(" \"%s\"", t.c_str());
  std::printf("\n");
}
