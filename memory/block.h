// Heap blocks: the storage under a script heap.
//
// A block is one global memory block that stays locked for its whole life,
// of 4,096 to 65,520 bytes (sizes 4,096 + k * 8,192, capped at 65,520). It
// starts with a block header and a frame head; the frame head carries an
// arena (memory/arena.h) over the rest of its length.
//
//   HEAPBLOCK (8 bytes)              HEAPFRAMEHEAD (14 bytes), then the ARENA
//     +0 nBlock   index in selBlocks   +0  wLength   bytes from the head to its end
//     +2 wSize    block size           +2  selNext   next additional block
//     +4 lpOwner  owner frame head     +4  selPrev   previous additional block
//                 (heap address)       +6  selLast   last additional block
//                                      +8  fArenaReady
//                                      +10 lpvCdbRef first reference record
//
// Links inside a heap are never native pointers: a heap address is the
// 32-bit pair block number (high word) : offset in the block (low word), and
// the chain links selNext, selPrev and selLast hold block numbers. Block 0 is
// always the first block of frame 0 and is never an additional block, so 0
// means "none" in the chain links and in heap addresses of frame heads.
//
// Blocks are global blocks of the platform, locked for their whole life. The
// platform gives a block of 4 KB to 64 KB the room of a whole 64 KB segment,
// so a locked block grows in place up to 65,520 bytes and never moves; a
// growth the platform refuses is an out-of-memory answer, never a move.
#pragma once

#include <cstdint>
#include <map>

#include "memory/arena.h"
#include "platform/types.h"

namespace ql::mem {

constexpr WORD MAX_BLOCKS = 1024;
constexpr DWORD MAX_BLOCK_SIZE = 0xFFF0;  // 65,520
constexpr DWORD BLOCK_MIN_SIZE = 4096;
constexpr DWORD BLOCK_STEP = 8192;
constexpr WORD MAX_SPARES = 5;

// Block header and frame head fields.
constexpr WORD BH_NUMBER = 0, BH_SIZE = 2, BH_OWNER = 4, BH_HEAD = 8, BH_HEADER_SIZE = 8;
constexpr WORD FH_LENGTH = 0, FH_NEXT = 2, FH_PREV = 4, FH_LAST = 6, FH_READY = 8, FH_CDBREF = 10,
               FH_ARENA = 14, FH_HEAD_SIZE = 14;
// Block header, frame head, arena header and the smallest piece.
constexpr WORD BLOCK_OVERHEAD = BH_HEADER_SIZE + FH_HEAD_SIZE + ARENA_HEADER_SIZE + ARENA_MIN_PIECE;

// The blocks of one owner (a script heap holds one set): the blocks in use by
// number, the spares kept, and the bytes the blocks in use hold. Only the
// routines below change it, except the owner's mark `dwLastGC`, which a
// release keeps at or below the bytes held.
struct BlockSet {
  WORD nBlocks = 0;       // entries of selBlocks in use
  WORD nSpareBlocks = 0;  // spare blocks kept: 0 to 5
  HGLOBAL selSpare[MAX_SPARES]{};
  BYTE* spareBase[MAX_SPARES]{};
  HGLOBAL selBlocks[MAX_BLOCKS]{};  // 0 marks a free entry
  BYTE* blockBase[MAX_BLOCKS]{};    // locked address of each block
  // Search hints of one arena per block (the last one allocated from, freed
  // into or swept); every change of a block's arena passes its hint.
  ArenaHint arenaHint[MAX_BLOCKS]{};
  DWORD dwLastGC = 0;       // the owner's mark (the bytes held at its last sweep)
  DWORD dwgcThreshold = 0;  // bytes held in the blocks in use
  std::map<uintptr_t, WORD> byAddress;  // block base address -> block number
};

inline DWORD blockAddress(WORD block, WORD offset) { return (DWORD{block} << 16) | offset; }
inline WORD addressBlock(DWORD a) { return static_cast<WORD>(a >> 16); }
inline WORD addressOffset(DWORD a) { return static_cast<WORD>(a & 0xFFFF); }

// The block size that holds `need` bytes: 4,096 + k * 8,192, capped at 65,520.
DWORD blockSeries(DWORD need);

// Storage of a block of the series size for `size`, from a spare when one is
// kept. Answers the block size, 0 when no storage can be had; fills the
// handle and the block's base address.
DWORD BLOCKGETSTORAGE(BlockSet* set, DWORD size, HGLOBAL* handle, BYTE** base);
// The first free entry of selBlocks (counted into nBlocks), or -1.
int BLOCKFINDSLOT(BlockSet* set);
// A new block with a blank frame head; `owner` is the heap address of the
// frame head whose chain it joins, or 0. Answers the block number or -1.
int BLOCKNEW(BlockSet* set, DWORD owner, DWORD size);
// A new block appended to the chain of the frame whose own head is `head`,
// big enough for a piece of `arenaSize` bytes. Answers the heap address of
// the new block's frame head, 0 when no block can be had.
DWORD BLOCKNEWFORFRAME(BlockSet* set, DWORD head, WORD arenaSize);
// Grows block `block` in place by at least `extra` bytes, rounded to the
// series; answers the bytes gained, 0 when it cannot grow.
DWORD BLOCKGROW(BlockSet* set, WORD block, DWORD extra);
// Releases a block: kept as a 4,096-byte spare while fewer than 5 are kept,
// else freed.
void BLOCKRELEASE(BlockSet* set, WORD block);
// Releases every additional block of the frame whose own head is `head`.
void BLOCKRELEASECHAIN(BlockSet* set, DWORD head);
// Frees the spare blocks (when the set's owner goes away).
void blockFreeSpares(BlockSet* set);

// The block whose storage contains `p` (or ends at it), or -1.
int blockFromAddress(const BlockSet* set, const void* p);

}  // namespace ql::mem
