// The arena of an object segment: blocks of objects in one memory image.
// Offsets count from the start of the segment's memory (the arena head is
// at offset 8, the first block at 16).
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace ql::store::arena {

constexpr WORD kHead = 8;        // memory offset of the arena head
constexpr WORD kFirstBlock = 16; // memory offset of the first block
constexpr WORD kPrincipalFlag = 0x8000;

inline WORD size(const uint8_t* m) { return ql::load16(m + 8); }
inline WORD end(const uint8_t* m) { return static_cast<WORD>(kHead + size(m)); }
inline WORD count(const uint8_t* m) { return ql::load16(m + 14) & 0x7FFF; }
inline bool hasPrincipal(const uint8_t* m) { return ql::load16(m + 14) & kPrincipalFlag; }

// Bytes a request of n data bytes takes in the arena, block word included.
inline DWORD need(DWORD n) { return (n < 4 ? 4 : (n + 1) & ~1u) + 2; }

void setCount(uint8_t* m, WORD count, bool principal);
// Makes an empty arena of `bytes` (even) at memory offset 8.
void init(uint8_t* m, WORD bytes);
// First-fit allocation of n data bytes: the block's offset, 0 when nothing fits.
WORD alloc(uint8_t* m, DWORD n);
// Frees the block at `blk`; false when it is not a block in use.
bool free(uint8_t* m, WORD blk);
// Grows the arena by `extra` bytes at its end (the memory must hold them).
void grow(uint8_t* m, WORD extra);
// Resizes the object in block `blk` to n data bytes: its new block (the data
// moves when the block does), 0 when the arena has no room.
WORD realloc(uint8_t* m, WORD blk, DWORD n);
// Room for data in a block.
WORD room(const uint8_t* m, WORD blk);
bool inUse(const uint8_t* m, WORD blk);
// Walks every link: true when the arena is sound (links forward and inside,
// free list consistent, count right, sizes add up).
bool verify(const uint8_t* m, DWORD memSize);
DWORD freeBytes(const uint8_t* m);
// Merges each run of free blocks into one and drops a free block at the end
// of the arena (no object moves): the bytes the arena shrank by.
WORD tidy(uint8_t* m);
// The largest free block's data room.
DWORD largestFree(const uint8_t* m);
// The block holding the data at `offset` (an object offset: block + 4), or 0.
WORD blockOfObject(const uint8_t* m, WORD offset);

}  // namespace ql::store::arena
