// The retrying allocators and the purge steps they run.
#include "memory/alloc_retry.h"

#include <cstddef>

namespace ql::mem {
namespace {

// Purge::count closes the enum, so a purge added before it enlarges the table by itself.
constexpr size_t kPurges = static_cast<size_t>(Purge::count);

WORD g_step = 0;
PurgeStep g_purges[kPurges] = {};
Allocators g_alloc{LocalAlloc, LocalReAlloc, GlobalAlloc, GlobalReAlloc};

CallOutWrapper g_wrap = nullptr;

void run(Purge which) {
  if (PurgeStep p = g_purges[static_cast<size_t>(which)]) p();
}

void purgeCache() { run(Purge::handlerCache); }

void collectAll() {
  // The null test comes before the wrapper is chosen, so g_wrap is never handed a null collector.
  PurgeStep collect = g_purges[static_cast<size_t>(Purge::scriptHeaps)];
  if (!collect) return;
  if (g_wrap)
    g_wrap(collect);
  else
    collect();
}

void purgeLayers() { run(Purge::unshownLayers); }

void purgeLayersThenCache() {
  purgeLayers();
  purgeCache();
}

using Step = void (*)();
// The array length becomes N in withRetry, so adding a step here also lengthens the retry.
constexpr Step kLocalSteps[] = {purgeCache, collectAll};
constexpr Step kGlobalSteps[] = {purgeCache, collectAll, purgeLayersThenCache};

// Runs `attempt` until it gives a handle or the steps are spent. While a
// step runs the counter names the step after it, where a nested call starts;
// every call puts the counter back as it found it.
template <typename H, size_t N, typename F>
H withRetry(const Step (&steps)[N], F attempt) {
  // 0 for an outermost call. A global allocation made while collectAll runs as a step enters with
  // 2, leaving it only purgeLayersThenCache.
  const WORD entry = g_step;
  WORD step = entry;
  for (;;) {
    H h = attempt();
    // The attempt precedes this test, so a call with no steps left still tries once. A local call
    // nested in the third global step enters with 3 against N = 2, hence >=.
    if (h || step >= N) {
      g_step = entry;
      return h;
    }
    ++step;
    // Must be set before the step runs, or a nested failure would start the same step again.
    g_step = step;
    steps[step - 1]();
  }
}

}  // namespace

PurgeStep setPurgeStep(Purge which, PurgeStep step) {
  // Purge::count itself is refused too; the null answer looks the same as an empty slot.
  if (static_cast<size_t>(which) >= kPurges) return nullptr;
  PurgeStep& slot = g_purges[static_cast<size_t>(which)];
  PurgeStep old = slot;
  slot = step;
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
  // Null members are replaced here, so the retry lambdas can call through g_alloc without testing.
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
  // A failed LocalReAlloc leaves the old block valid, so the same handle can be tried again.
  return withRetry<HLOCAL>(kLocalSteps, [&] { return g_alloc.localReAlloc(h, bytes, flags); });
}

HGLOBAL GLOBALALLOCRETRY(UINT flags, DWORD bytes) {
  return withRetry<HGLOBAL>(kGlobalSteps, [&] { return g_alloc.globalAlloc(flags, bytes); });
}

HGLOBAL GLOBALREALLOCRETRY(HGLOBAL h, DWORD bytes, UINT flags) {
  return withRetry<HGLOBAL>(kGlobalSteps, [&] { return g_alloc.globalReAlloc(h, bytes, flags); });
}

void HCACHEOUTOFGLOBAL(void) {
  purgeLayersThenCache();
  collectAll();
}

void MEMPURGECACHES(void) {
  purgeCache();
  collectAll();
}

}  // extern "C"
