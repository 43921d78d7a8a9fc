// Arenas: runs of pieces inside one heap block, carved from the front by a
// used mark and reused through a free list.
//
// An arena lives at a 16-bit offset inside a block (a "segment" of at most
// 65,520 bytes); every offset it stores counts from the start of that block.
// The routines take the block's base address and the arena's offset.
//
//   ARENA header (10 bytes)        piece
//     +0 wArenaMagic 0xBBAA          +0 wSize   even; bit 0 set while busy
//     +2 nBusy                       +2 data    (busy)
//     +4 oEnd   end of the arena     +2 oNext   (free) next free piece, 0 none
//     +6 oUsed  the used mark        +4 oPrev   (free) previous free piece
//     +8 oFree  first free piece
//
// A piece counts its own size word and is never smaller than 6 bytes.
//
// The owner of an arena may keep an ArenaHint beside it (outside the arena's
// bytes) and pass it to every routine that changes the arena. The hint holds
// a rover (the free piece where the next search begins) and an upper bound on
// the largest free piece, so that a search neither starts again over the
// small remnants at the front of the list nor walks a list that cannot serve
// the request. Without a hint the routines search first-fit from the head.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace ql::mem {

constexpr WORD ARENA_MAGIC = 0xBBAA;
constexpr WORD ARENA_HEADER_SIZE = 10;
constexpr WORD ARENA_MIN_PIECE = 6;
constexpr DWORD MAX_SEG_SIZE = 0xFFF0;  // 65,520

// Field offsets inside the arena header.
constexpr WORD ARENA_MAGIC_AT = 0, ARENA_BUSY_AT = 2, ARENA_END_AT = 4, ARENA_USED_AT = 6,
               ARENA_FREE_AT = 8;

inline WORD rd16(const BYTE* seg, DWORD off) { return ql::load16(seg + off); }
inline void wr16(BYTE* seg, DWORD off, WORD v) { ql::store16(seg + off, v); }
inline DWORD rd32(const BYTE* seg, DWORD off) { return ql::load32(seg + off); }
inline void wr32(BYTE* seg, DWORD off, DWORD v) { ql::store32(seg + off, v); }

// What the owner of an arena knows about its free list between calls. It is
// sound only while every change of the arena passes it (or resets it).
struct ArenaHint {
  static constexpr WORD kUnknown = 0xFFFF;
  WORD arena = 0;            // the arena described; 0 for none
  WORD rover = 0;            // a free piece on the list where searches start; 0 the head
  WORD largest = kUnknown;   // no free piece, even merged with its neighbours, is larger
};
inline void arenaHintReset(ArenaHint& hint, WORD arena) { hint = ArenaHint{arena, 0, ArenaHint::kUnknown}; }

inline bool TSTBUSY(WORD size) { return (size & 1) != 0; }
inline WORD pieceSize(WORD sizeWord) { return static_cast<WORD>(sizeWord & ~1u); }

// Assertion report of the memory routines: "Expression X, File F, Line N".
// The default report writes to standard error and ends the program; tests
// install a hook that throws instead.
using AssertHook = void (*)(const char* expr, const char* file, int line);
AssertHook setAssertHook(AssertHook hook);
[[noreturn]] void assertFailed(const char* expr, const char* file, int line);

#define QL_MEM_CHECK(cond, text, path) \
  ((cond) ? static_cast<void>(0) : ::ql::mem::assertFailed(text, path, __LINE__))

// The piece size of a request: rounded up to even, plus the size word, at
// least 6; 0 when it does not fit 16 bits.
WORD ARENAROUNDSIZE(DWORD size);

void ARENAINIT(BYTE* seg, WORD arena, WORD length);
// Offset of the data of a new piece of at least `size` data bytes (behind its
// size word), or 0 when the arena has no room. A piece taken from the free
// list is split when more than 5 bytes remain; the remnant takes the piece's
// place on the list. With a hint the search starts at its rover and wraps
// round to it (next fit); a request larger than its bound fails at once.
WORD ARENAALLOC(BYTE* seg, WORD arena, WORD size, ArenaHint* hint = nullptr);
// Frees the busy piece whose data starts at `data`. The hint's rover and
// bound start afresh (the freed piece can merge with what lies behind it).
void ARENAFREE(BYTE* seg, WORD arena, WORD data, ArenaHint* hint = nullptr);
inline bool ARENAISEMPTY(const BYTE* seg, WORD arena) { return rd16(seg, arena + ARENA_BUSY_AT) == 0; }
inline WORD ARENAUSED(const BYTE* seg, WORD arena) {
  return static_cast<WORD>(rd16(seg, arena + ARENA_USED_AT) - arena);
}
// Mode 0 moves the end out by `bytes`; mode 2 sets the end to the used mark.
void ARENARESIZE(BYTE* seg, WORD arena, int mode, WORD bytes);

// Internal steps, visible for tests of the free list.
void ARENAPUTFREE(BYTE* seg, WORD arena, WORD piece);
void ARENATAKEFREE(BYTE* seg, WORD arena, WORD piece);
void ARENACOALESCE(BYTE* seg, WORD arena, WORD piece);

// Visits the pieces from the first to the used mark in address order; `fn`
// gets the piece offset and its size word and answers false to stop.
template <class Fn>
void ARENAVISIT(const BYTE* seg, WORD arena, Fn&& fn) {
  DWORD used = rd16(seg, arena + ARENA_USED_AT);
  DWORD p = arena + ARENA_HEADER_SIZE;
  while (p < used) {
    WORD w = rd16(seg, p);
    QL_MEM_CHECK(pieceSize(w) != 0, "lpoObject->wSize", "memory\\arena");
    if (!fn(static_cast<WORD>(p), w)) return;
    p += pieceSize(w);
  }
}

// Sweeps the arena: a busy piece that `keep(seg, dataOffset)` accepts stays;
// every other piece joins a free run; the runs form the new free list in
// address order. An arena left with no busy piece is reset to empty.
// Answers the busy count afterwards. A hint starts at the head again, bounded
// by the largest run (every run is whole: a run ends at a kept piece).
template <class Keep>
WORD ARENASWEEP(BYTE* seg, WORD arena, Keep&& keep, ArenaHint* hint = nullptr) {
  DWORD used = rd16(seg, arena + ARENA_USED_AT);
  DWORD p = arena + ARENA_HEADER_SIZE;
  WORD busy = rd16(seg, arena + ARENA_BUSY_AT);
  WORD head = 0, tail = 0, largest = 0;
  while (p < used) {
    WORD w = rd16(seg, p);
    WORD sz = pieceSize(w);
    QL_MEM_CHECK(sz != 0, "lpoObject->wSize", "memory\\arena");
    if (TSTBUSY(w)) {
      if (keep(seg, static_cast<WORD>(p + 2))) {
        p += sz;
        continue;
      }
      --busy;
    }
    // A free run starts here and takes in what follows while it is free or
    // rejected.
    DWORD run = p;
    p += sz;
    WORD keptSize = 0;  // a kept piece that ends the run, already judged
    while (p < used) {
      WORD w2 = rd16(seg, p);
      WORD sz2 = pieceSize(w2);
      QL_MEM_CHECK(sz2 != 0, "lpoObject->wSize", "memory\\arena");
      if (TSTBUSY(w2)) {
        if (keep(seg, static_cast<WORD>(p + 2))) {
          keptSize = sz2;
          break;
        }
        --busy;
      }
      p += sz2;
    }
    wr16(seg, run, static_cast<WORD>(p - run));
    if (p - run > largest) largest = static_cast<WORD>(p - run);
    wr16(seg, run + 2, 0);
    wr16(seg, run + 4, tail);
    if (tail) wr16(seg, tail + 2, static_cast<WORD>(run)); else head = static_cast<WORD>(run);
    tail = static_cast<WORD>(run);
    p += keptSize;
  }
  wr16(seg, arena + ARENA_BUSY_AT, busy);
  if (busy == 0) {
    wr16(seg, arena + ARENA_USED_AT, static_cast<WORD>(arena + ARENA_HEADER_SIZE));
    wr16(seg, arena + ARENA_FREE_AT, 0);
  } else {
    wr16(seg, arena + ARENA_FREE_AT, head);
  }
  if (hint) *hint = ArenaHint{arena, 0, busy == 0 ? WORD{0} : largest};
  return busy;
}

// Offset of the busy piece whose extent contains `offset`, or 0.
WORD arenaFindContaining(const BYTE* seg, WORD arena, WORD offset);

// Passes the busy piece that contains `offset` (its data offset) to `mark`.
template <class Mark>
void ARENAMARKCONTAINING(BYTE* seg, WORD arena, Mark&& mark, WORD offset) {
  WORD piece = arenaFindContaining(seg, arena, offset);
  if (piece) mark(seg, static_cast<WORD>(piece + 2));
}

}  // namespace ql::mem
