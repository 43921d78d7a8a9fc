// Rebuilding object segments at a save: the objects of a page, background,
// resource list or resource segment are copied one after another into a
// fresh arena, starting from the principal object and following the near
// handles the objects hold, so that objects no handle reaches and the free
// room between objects are left behind.
//
// Invariants: the principal object stays the first block, so its id and
// every pointer to it stay valid; other objects move, and every holder of
// their offsets (reference records, selection lists, the listeners below)
// is told the new offsets before anything reads them again. A rebuild that
// fails leaves the segment as it was.
#pragma once

#include <functional>

#include "platform/types.h"
#include "store/objfile.h"

// Outcomes of a rebuild, in the status byte.
enum : BYTE { OBJREBUILD_DONE = CDBSTATUS_OK, OBJREBUILD_NOTREBUILT = CDBSTATUS_NOT_REBUILT,
              OBJREBUILD_NOMEMORY = CDBSTATUS_NO_MEMORY, OBJREBUILD_DAMAGED = CDBSTATUS_DAMAGED,
              OBJREBUILD_FAILED = CDBSTATUS_WRONG_STATE };
// Modes of OBJREBUILDSEG: 0 for the segment in place, 1 for a copy written
// to another book file (no holder of the open book is touched).
enum : WORD { OBJREBUILD_INPLACE = 0, OBJREBUILD_COPY = 1 };
constexpr WORD OBJREBUILD_KINDS = 19;  // resource kinds with a snapshot

extern "C" {
// OBJREBUILDSEG (store/objfile.h) rebuilds the segment of a principal into
// the memory of a fresh segment whose arena is as large as the source's (one
// free block); its status tells the outcome, the word is 1 when rebuilt.
// Flag non-zero makes the table of resource-list snapshots (0 when it
// cannot be had); flag 0 frees every snapshot and the table (1).
WORD OBJSNAPSHOTTABLE(WORD flag);
// Overwrites the entry table of the resource list `list` of `kind` with the
// snapshot a rebuild of that kind's resource segments took: 1 when done.
WORD OBJRESLISTSAVEHOOK(CDBSTATUS* st, void* list, WORD unused, WORD kind);
}

namespace ql::store {
// The new offset of an object of a rebuilt segment, 0 when it was left behind.
using RebuiltOffset = std::function<WORD(WORD oldOffset)>;
// Called after a segment of memory `base` (its principal object kept in
// place) was rebuilt: holders of offsets into it translate them.
using SegmentRebuiltHook = void (*)(const BYTE* base, const RebuiltOffset& newOffset);
void addSegmentRebuiltHook(SegmentRebuiltHook hook);
// Asked before a segment of memory `base` is rebuilt in place: true keeps it
// as it is (a holder keeps offsets it cannot translate, or objects out of
// their layer that no handle of the layer reaches).
using SegmentRebuildVeto = bool (*)(const BYTE* base);
void addSegmentRebuildVeto(SegmentRebuildVeto veto);
// Counters of the rebuilds done since the start: segments rebuilt in place.
DWORD rebuiltSegments();
}  // namespace ql::store
