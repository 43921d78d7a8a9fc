// Lists (kind 16): values pushed and popped at the top, indexed from the top
// (element 0 is the most recently pushed).
//
// STACKVALUE, the list's head (heap object of kind 16, 16 bytes): element
// count (u16), first chunk, last chunk, then the read cursor: the chunk last
// read (0 for none) and the position of its first slot counted from the
// bottom (u16), so that reads next to the last one take no walk. STACKCHUNK (heap object of kind 0 in
// the list's frame): next chunk, previous chunk, capacity (u16), count (u16),
// then `capacity` value slots. Elements fill the chunks in order from the
// first; the top of the list is the last element of the last chunk. Links
// are heap addresses (values/container_internal.h).
#pragma once

#include "values/value.h"

extern "C" {

constexpr WORD SV_COUNT = 0, SV_FIRST = 2, SV_LAST = 6, SV_CURSOR = 10, SV_CURSORPOS = 14, SV_SIZE = 16;
constexpr WORD STACKCHUNK_SLOTS = 25;
constexpr DWORD STACK_MAX_COUNT = 0xFFFF;  // the count is 16 bits: a longer list is refused

BOOL VALUENEWSTACK(PLCONTEXT* ctx, VALUE* out, UINT n);
UINT STACKGETSIZE(PLCONTEXT* ctx, VALUE list);
BOOL STACKELEMENT(PLCONTEXT* ctx, VALUE* out, VALUE list, UINT n);
BOOL STACKSETELEMENT(PLCONTEXT* ctx, VALUE list, UINT n, VALUE v);
BOOL STACKPUSHONE(PLCONTEXT* ctx, VALUE list, VALUE v);
BOOL STACKPUSH(PLCONTEXT* ctx, VALUE list, VALUE v);
BOOL STACKPOP(PLCONTEXT* ctx, VALUE list, VALUE* out);
// The list's text: the elements' texts from the top down, separated by ",".
BOOL STACKTOTEXT(PLCONTEXT* ctx, VALUE* out, VALUE list);
// Pushes the items of a text split at commas; the first item ends on top.
BOOL STACKSPLITTEXT(PLCONTEXT* ctx, VALUE list, VALUE text);

// The bridge to native routines that take arrays of integers (element sizes
// 1, 2 and 4). From an array: element i from the top is data[i]. To an array:
// at most `room` elements are written; a longer list, or another element
// size, records class 2, 56 and writes nothing.
BOOL VALUELISTFROMARRAY(PLCONTEXT* ctx, VALUE* out, UINT count, const void* data, UINT elementSize,
                        BOOL fSigned);
BOOL VALUELISTTOARRAY(PLCONTEXT* ctx, VALUE list, void* data, UINT elementSize, BOOL fSigned, UINT room);

}  // extern "C"

namespace ql::value {

constexpr WORD ERR_BADINDEX = 56;      // class 2: a number out of the command's limits
constexpr WORD ERR_POPEMPTY = 8098;    // class 2: pop from an empty list

// Release and marking of a list: the elements, every chunk, then the head.
void listFree(PLCONTEXT* ctx, VALUE list);
void listMark(PLCONTEXT* ctx, VALUE list);
// A copy of the list and its elements in the given frame.
BOOL listCopy(PLCONTEXT* ctx, WORD nFrame, VALUE* out, VALUE list);
// Chunks of the list, for tests and tools.
WORD listChunkCount(PLCONTEXT* ctx, VALUE list);

}  // namespace ql::value
