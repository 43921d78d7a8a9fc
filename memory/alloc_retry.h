// Retrying allocators: the server library's way to local and global memory.
//
// A failed allocation does not give up at once: it frees memory step by step
// and tries again after each step. Local allocations purge the handler cache,
// then collect every script heap, then fail. Global allocations add a third
// step: the layers that no client shows are purged and the handler cache is
// purged once more. After the last step the call answers 0.
//
// The purges belong to the layers above (the handler cache and the layers to
// the object store, the collection to the script heap): each registers its
// purge here, and a purge that none registered is passed over.
//
// The step counter is shared by the four allocators. A step may itself
// allocate; when such a nested allocation fails it goes on from the step
// after the one its caller is running, so no step ever runs inside itself
// and a failing chain always ends. When an outermost call ends, by success
// or failure, the counter is 0 again.
#pragma once

#include "platform/kernel.h"

extern "C" {

HLOCAL LOCALALLOCRETRY(UINT flags, UINT bytes);
HLOCAL LOCALREALLOCRETRY(HLOCAL h, UINT bytes, UINT flags);
HGLOBAL GLOBALALLOCRETRY(UINT flags, DWORD bytes);
HGLOBAL GLOBALREALLOCRETRY(HGLOBAL h, DWORD bytes, UINT flags);

// Frees what can be freed when global memory has run out: the unshown
// layers, the handler cache, then every script heap's garbage.
void HCACHEOUTOFGLOBAL(void);
// The handler cache, then every script heap's garbage.
void MEMPURGECACHES(void);

}  // extern "C"

namespace ql::mem {

// The purges the steps run, each registered by the layer that owns it.
enum class Purge : WORD {
  handlerCache,   // the handler cache
  scriptHeaps,    // the collection of every script heap's garbage
  unshownLayers,  // the pages and backgrounds that no client shows
  count,          // how many purges there are (itself none)
};
using PurgeStep = void (*)();
// Registers the purge (null: none) and answers the one before.
PurgeStep setPurgeStep(Purge which, PurgeStep step);

// The collection of every script heap calls out to the clients' collector
// callbacks, which may re-enter the object store for another client. The
// store installs a wrapper that keeps its current client around the call.
using CallOutWrapper = void (*)(void (*callOut)());
CallOutWrapper setCallOutWrapper(CallOutWrapper wrap);

// The shared step counter: 0 between calls.
WORD retryStep();

// The calls the allocators wrap; tests replace them to fail on demand.
struct Allocators {
  HLOCAL (*localAlloc)(UINT flags, UINT bytes);
  HLOCAL (*localReAlloc)(HLOCAL h, UINT bytes, UINT flags);
  HGLOBAL (*globalAlloc)(UINT flags, DWORD bytes);
  HGLOBAL (*globalReAlloc)(HGLOBAL h, DWORD bytes, UINT flags);
};
// Installs `a` (null members: the platform's calls) and returns the previous set.
Allocators setAllocators(const Allocators& a);

}  // namespace ql::mem
