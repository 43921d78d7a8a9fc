// Links between the memory managers inside the platform library.
#pragma once

#include "platform/types.h"

namespace ql::platform::kernel_detail {

// The bytes of a live global block and its size, without locking it; null for
// a bad or discarded handle.
uint8_t* globalBytes(HGLOBAL h, DWORD* size);

// Called by the global manager when a block's bytes go away (freed or
// discarded), so that a local heap living in it is dropped.
void localSegmentGone(HGLOBAL h);
// Called by the local routines when they make a heap in global block `h`, so
// that its going is told to them (and only its going: blocks without a local
// heap are freed without asking).
void markLocalSegment(HGLOBAL h);

// The global block that holds the heap the Local routines work on now (the
// selected data segment, or the default heap's block); 0 when there is none.
HGLOBAL currentDataSegment();

}  // namespace ql::platform::kernel_detail
