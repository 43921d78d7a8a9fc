// The script session: one set-up of heap, context, runtime and language.
#include "session/session.h"

#include "platform/cp1252.h"
#include "script/language.h"
#include "script/send.h"
#include "values/intl.h"

namespace ql::session {
namespace {

// The session whose runtime reports errors now (one at a time).
Session* g_reporting = nullptr;

// Gives back a heap with every frame above the outermost.
void releaseHeap(HEAP* heap) {
  while (heap->nFrames > 1) HEAPRELEASEFRAME(heap);
  // The loop stops at one frame, so the outermost goes with the heap itself.
  HEAPDEREGISTER(heap);
}

}  // namespace

// language and sends keep their default of true, but the Session constructor reads them only when
// runtime is set.
Options valuesOnly() {
  Options o;
  o.collector = false;
  o.runtime = false;
  return o;
}

Options languageOnly() {
  Options o;
  o.sends = false;
  return o;
}

Options valuesInFrame(const void* frameCode) {
  Options o = valuesOnly();
  o.frame = true;
  o.frameCode = frameCode;
  return o;
}

// The fields are set before VALUEINIT can fail, because startValues calls stopContext on a context
// whose start failed. Without formats, both format values stay VALUE_NULLREF.
bool startContext(PLCONTEXT& ctx, HEAP* heap, bool formats) {
  ctx.lpHeap = heap;
  ctx.err.vMessage = VALUE_EMPTY;
  ctx.vCurPage = ctx.vCurBkgnd = VALUE_NULLREF;
  ctx.vDateFormat = ctx.vTimeFormat = VALUE_NULLREF;
  if (!VALUEINIT(&ctx)) return false;
  if (formats) VALUELOADINTLPKT(&ctx);
  return true;
}

void stopContext(PLCONTEXT& ctx) {
  CDBRESETPLERR(&ctx);
  ql::value::releaseIntlPacket(&ctx);
}

HEAP* startValues(PLCONTEXT& ctx, bool collector, bool formats) {
  HEAP* heap = HEAPREGISTER(collector ? PLCALLBACK : nullptr);
  if (!heap) return nullptr;
  if (!startContext(ctx, heap, formats)) {
    // The context is emptied while its heap is still registered, the same order stopValues keeps.
    stopContext(ctx);
    HEAPDEREGISTER(heap);
    return nullptr;
  }
  return heap;
}

void stopValues(PLCONTEXT& ctx, HEAP* heap) {
  if (!heap) return;
  stopContext(ctx);
  releaseHeap(heap);
}

HEAP* startRuntime(PLCONTEXT& ctx, bool formats) {
  HEAP* heap = startValues(ctx, true, formats);
  // A runtime that did not start gets no PLRUNTIMEEXIT; only the value layer beneath it is undone.
  if (heap && !PLRUNTIMEINIT(&ctx)) {
    stopValues(ctx, heap);
    return nullptr;
  }
  return heap;
}

void stopRuntime(PLCONTEXT& ctx, HEAP* heap) {
  if (!heap) return;
  // The hooks are cleared before the runtime exits, so the exit runs without the session's report
  // hook installed.
  ql::script::setShellHooks({});
  ql::script::setSendHook(nullptr);
  PLRUNTIMEEXIT();
  stopValues(ctx, heap);
}

std::string errorMessage(PLCONTEXT* ctx) {
  const char* p = nullptr;
  DWORD n = 0;
  // The view is a pointer and a length, so the text is copied by its length and not up to a
  // terminator.
  if (ctx->err.vMessage == VALUE_EMPTY || !ql::value::stringView(ctx, ctx->err.vMessage, &p, &n)) return {};
  return ql::platform::cp1252::toUtf8(std::string(p, n));
}

// ok_ turns true only on the last line, so each early return leaves it false. A session whose
// frame could not be made still has heap_ set, and the destructor tests heap_ rather than ok_ to
// stop it.
Session::Session(const Options& options) : options_(options) {
  if (options.runtime) {
    heap_ = startRuntime(ctx_, options.formats);
    if (!heap_) return;
    if (options.language) ql::script::installLanguage();
    if (options.sends) ql::script::installSends();
    // The hook is a plain static function with no session argument, so report finds its session
    // through g_reporting, which is set before the hook goes in.
    g_reporting = this;
    ql::script::ShellHooks hooks;
    hooks.reportError = &Session::report;
    ql::script::setShellHooks(hooks);
  } else {
    heap_ = startValues(ctx_, options.collector, options.formats);
    if (!heap_) return;
  }
  if (options.frame) {
    if (!HEAPCREATEFRAME(heap_, reinterpret_cast<uintptr_t>(options.frameCode))) return;
    // Frame 0 comes with the heap, so the one just created has index 1.
    ctx_.nFrame = 1;
  }
  ok_ = true;
}

Session::~Session() {
  if (!heap_) return;
  if (options_.runtime) {
    // Cleared before the runtime stops, so a report during the stop would be dropped instead of
    // reaching a session that is going away.
    if (g_reporting == this) g_reporting = nullptr;
    stopRuntime(ctx_, heap_);
    return;
  }
  stopValues(ctx_, heap_);
}

void Session::report(PLCONTEXT* ctx, const ql::script::ErrorPlace& place) {
  Session* s = g_reporting;
  if (!s) return;
  // Class, code and message are copied out, so the record outlives a later reset of the context's
  // error.
  Reported r{ctx->err.wClass, ctx->err.wCode, errorMessage(ctx), place};
  s->reported_.push_back(r);
  // The listener gets a reference into reported_, good only until that vector next changes.
  if (s->listener_) s->listener_(s->reported_.back());
}

VALUE Session::text(std::string_view s) {
  VALUE v = VALUE_EMPTY;
  if (!s.empty()) VALUENEWSTRING(&ctx_, &v, s.data(), static_cast<DWORD>(s.size()));
  return v;
}

std::string Session::textOf(VALUE v) {
  std::string out;
  VALUE tv = 0;
  ql::value::QuietScope quiet;
  if (v != VALUE_EMPTY && VALUETOSTRING(&ctx_, &tv, v)) {
    const char* p = nullptr;
    DWORD n = 0;
    if (ql::value::stringView(&ctx_, tv, &p, &n)) out = ql::platform::cp1252::toUtf8(std::string(p, n));
    // When the conversion hands back v itself, the value is still the caller's and must not be
    // freed; only a newly made string is.
    if (tv != v) VALUEFREE(&ctx_, tv);
  }
  return out;
}

}  // namespace ql::session
