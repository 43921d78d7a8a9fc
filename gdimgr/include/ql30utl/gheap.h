// Global heaps: a private local heap inside one global segment, named by
// the segment's selector (its global handle). The segment holds 16 bytes of
// heap instance area, then the caller's header of h bytes (zero-filled, at
// selector:16), then the local heap.
#pragma once

#include "platform/types.h"

extern "C" {

UINT GHEAPCREATE(UINT headerSize, UINT heapSize, UINT globalFlags);
HGLOBAL GHEAPDELETE(UINT selector);
HLOCAL GHEAPALLOC(UINT selector, UINT localFlags, UINT bytes);
HLOCAL GHEAPFREE(UINT selector, HLOCAL h);
UINT GHEAPLOCK(UINT selector, HLOCAL h);   // the block's offset in the segment, 0 on failure
BOOL GHEAPUNLOCK(UINT selector, HLOCAL h);
UINT GHEAPSIZE(UINT selector, HLOCAL h);
HLOCAL GHEAPREALLOC(UINT selector, HLOCAL h, UINT bytes, UINT flags);

}  // extern "C"
