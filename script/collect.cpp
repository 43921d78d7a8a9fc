// The idle collection of the script heap's base frame (script/collect.h).
// Marking covers the executor's roots, the values handed back by reference
// and not yet taken, the context's own values and the shell's (through its
// marker); the sweep of frame 0 then frees the rest of that frame.
#include "script/collect.h"

#include "script/executor.h"
#include "script/references.h"
#include "values/heap.h"

namespace {

ql::script::HeldMarker g_marker = nullptr;

void markWord(PLCONTEXT* ctx, VALUE v) {
  if (VALUEISHEAPWORD(v) && HEAPISVALIDVALUE(ctx->lpHeap, v)) VALUEMARK(ctx, v);
}

}  // namespace

namespace ql::script {

HeldMarker setHeldMarker(HeldMarker marker) {
  HeldMarker old = g_marker;
  g_marker = marker;
  return old;
}

}  // namespace ql::script

extern "C" {

void PLCOLLECTIDLE(void) {
  PLCONTEXT* ctx = ql::script::runtimeContext();
  if (!ctx || !ctx->lpHeap || ql::script::executorLevel() != 0 || ctx->lpHeap->nFrames != 1) return;
  ql::script::markExecutorRoots();
  ql::script::markPendingReferences(ctx);
  for (VALUE v : {ctx->err.vMessage, ctx->vCurPage, ctx->vCurBkgnd, ctx->vDateFormat, ctx->vTimeFormat}) markWord(ctx, v);
  if (g_marker) g_marker(ctx);
  HEAPSWEEPFRAME(ctx->lpHeap, 0);
}

}  // extern "C"
