#include "memory/alloc_retry.h"

#include "values/hcache.h"
#include "values/heap.h"

namespace ql::mem {
namespace {

WORD g_step = 0;
LayerPurge g_layerPurge = nullptr;
Allocators g_alloc{LocalAlloc, LocalReAlloc, GlobalAlloc, GlobalReAlloc};

CallOutWrapper g_wrap = nullptr;

void collectAll() {
  if (g_wrap)
    g_wrap(HEAPCOLLECTALL);
  else
    HEAPCOLLECTALL();
}

void purgeLayersThenCache() {
  if (g_layerPurge) g_layerPurge();
  HCACHEPURGE();
}

using Step = void (*)();
constexpr Step kLocalSteps[] = {HCACHEPURGE, collectAll};
constexpr Step kGlobalSteps[] = {HCACHEPURGE, collectAll, purgeLayersThenCache};

// Runs `attempt` until it gives a handle or the steps are spent. While a
// step runs the counter names the step after it, where a nested call starts;
// every call puts the counter back as it found it.
template <typename H, size_t N, typename F>
H withRetry(const Step (&steps)[N], F attempt) {
  const WORD entry = g_step;
  WORD step = entry;
  for (;;) {
    H h = attempt();
    if (h || step >= N) {
      g_step = entry;
      return h;
    }
    ++step;
    g_step = step;
    steps[step - 1]();
  }
}

}  // namespace

LayerPurge setLayerPurge(LayerPurge purge) {
  LayerPurge old = g_layerPurge;
  g_layerPurge = purge;
  return old;
}

CallOutWrapper setCallOutWrapper(CallOutWrapper wrap) {
  CallOutWrapper old = g_wrap;
  g_wrap = wrap;
  return old;
}

WORD retryStep() { return g_step; }

Allocators setAllocators(const Allocators& a) {
  Allocators old = g_alloc;
  g_alloc.localAlloc = a.localAlloc ? a.localAlloc : LocalAlloc;
  g_alloc.localReAlloc = a.localReAlloc ? a.localReAlloc : LocalReAlloc;
  g_alloc.globalAlloc = a.globalAlloc ? a.globalAlloc : GlobalAlloc;
  g_alloc.globalReAlloc = a.globalReAlloc ? a.globalReAlloc : GlobalReAlloc;
  return old;
}

}  // namespace ql::mem

using namespace ql::mem;

extern "C" {

HLOCAL LOCALALLOCRETRY(UINT flags, UINT bytes) {
  return withRetry<HLOCAL>(kLocalSteps, [&] { return g_alloc.localAlloc(flags, bytes); });
}

HLOCAL LOCALREALLOCRETRY(HLOCAL h, UINT bytes, UINT flags) {
  return withRetry<HLOCAL>(kLocalSteps, [&] { return g_alloc.localReAlloc(h, bytes, flags); });
}

HGLOBAL GLOBALALLOCRETRY(UINT flags, DWORD bytes) {
  return withRetry<HGLOBAL>(kGlobalSteps, [&] { return g_alloc.globalAlloc(flags, bytes); });
}

HGLOBAL GLOBALREALLOCRETRY(HGLOBAL h, DWORD bytes, UINT flags) {
  return withRetry<HGLOBAL>(kGlobalSteps, [&] { return g_alloc.globalReAlloc(h, bytes, flags); });
}

void HCACHEOUTOFGLOBAL(void) {
  if (g_layerPurge) g_layerPurge();
  HCACHEPURGE();
  collectAll();
}

void MEMPURGECACHES(void) {
  HCACHEPURGE();
  collectAll();
}

}  // extern "C"
