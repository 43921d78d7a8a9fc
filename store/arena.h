// The arena of an object segment: blocks of objects in one memory image.
// Offsets count from the start of the segment's memory (the arena head is
// at offset 8, the first block at 16).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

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

// Where the blocks of one arena start, kept beside the arena (never stored)
// so that finding the block of an object offset takes no walk. The arena
// routines that take an index keep it in step; it notes the arena head it was
// last in step with and is rebuilt by a walk when the head differs (the
// memory changed outside those routines). Whoever replaces an arena's memory
// (reads it from a file, copies it in) drops the index.
class BlockIndex {
 public:
  void drop() { built_ = false; }
  // True when a block starts at `blk` (built first when needed).
  bool startsAt(const uint8_t* m, WORD blk) {
    if (!built_ || std::memcmp(head_.data(), m + kHead, head_.size()) != 0) build(m);
    return (bits_[blk >> 7] & bit(blk)) != 0;
  }
  void add(WORD blk) { bits_[blk >> 7] |= bit(blk); }
  void remove(WORD blk) { bits_[blk >> 7] &= ~bit(blk); }
  // Notes the arena head as the one the index is in step with.
  void seal(const uint8_t* m) {
    if (built_) std::memcpy(head_.data(), m + kHead, head_.size());
  }
  bool built() const { return built_; }

 private:
  static uint64_t bit(WORD blk) { return uint64_t{1} << ((blk >> 1) & 63); }
  void build(const uint8_t* m);
  std::vector<uint64_t> bits_;  // one bit per even offset
  std::array<uint8_t, 8> head_{};
  bool built_ = false;
};

void setCount(uint8_t* m, WORD count, bool principal);
// Makes an empty arena of `bytes` (even) at memory offset 8.
void init(uint8_t* m, WORD bytes);
// First-fit allocation of n data bytes: the block's offset, 0 when nothing fits.
WORD alloc(uint8_t* m, DWORD n, BlockIndex* idx = nullptr);
// Frees the block at `blk`; false when it is not a block in use.
bool free(uint8_t* m, WORD blk, BlockIndex* idx = nullptr);
// Grows the arena by `extra` bytes at its end (the memory must hold them).
void grow(uint8_t* m, WORD extra, BlockIndex* idx = nullptr);
// Resizes the object in block `blk` to n data bytes: its new block (the data
// moves when the block does), 0 when the arena has no room.
WORD realloc(uint8_t* m, WORD blk, DWORD n, BlockIndex* idx = nullptr);
// Room for data in a block.
WORD room(const uint8_t* m, WORD blk);
bool inUse(const uint8_t* m, WORD blk);
// Walks every link: true when the arena is sound (links forward and inside,
// free list consistent, count right, sizes add up).
bool verify(const uint8_t* m, DWORD memSize);
DWORD freeBytes(const uint8_t* m);
// Merges each run of free blocks into one and drops a free block at the end
// of the arena (no object moves): the bytes the arena shrank by.
WORD tidy(uint8_t* m, BlockIndex* idx = nullptr);
// The largest free block's data room.
DWORD largestFree(const uint8_t* m);
// Calls visit(object, type, room) for each block in use in arena order (the
// object's offset, block + 4; its type word; the block's room for data, the
// type word included) until visit answers false. The walk follows the block
// links and ends at a link that does not go forward or leaves the arena.
template <typename Visit>
void forEachInUse(const uint8_t* m, Visit&& visit) {
  for (WORD blk = kFirstBlock; m && blk < end(m);) {
    const WORD next = ql::load16(m + blk) & 0xFFFE;
    if (inUse(m, blk) && !visit(static_cast<WORD>(blk + 4), ql::load16(m + blk + 2), room(m, blk))) return;
    if (next <= blk) return;
    blk = next;
  }
}
// The block holding the data at `offset` (an object offset: block + 4), or 0.
WORD blockOfObject(const uint8_t* m, WORD offset);
// The same answer through the arena's index (no walk while it is in step).
WORD blockOfObject(const uint8_t* m, WORD offset, BlockIndex& idx);

}  // namespace ql::store::arena
