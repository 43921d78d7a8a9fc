// Arenas inside heap blocks: bump allocation at the used mark, a first-fit
// free list with merging of neighbours, and the sweep of the collector.
#include "memory/arena.h"

#include "ql30utl/report.h"

#include <cstdio>
#include <cstdlib>

namespace ql::mem {

namespace {
AssertHook g_assertHook = nullptr;
constexpr const char* kArena = "memory\\arena";

WORD freeHead(const BYTE* seg, WORD arena) { return rd16(seg, arena + ARENA_FREE_AT); }
}  // namespace

AssertHook setAssertHook(AssertHook hook) {
  AssertHook old = g_assertHook;
  g_assertHook = hook;
  return old;
}

void assertFailed(const char* expr, const char* file, int line) {
  if (g_assertHook) g_assertHook(expr, file, line);
  ql::utl::assertionReport(expr, file, line);
}

WORD ARENAROUNDSIZE(DWORD size) {
  DWORD r = ((size + 1) & ~DWORD{1}) + 2;
  if (r > 0xFFFF) return 0;
  return static_cast<WORD>(r < ARENA_MIN_PIECE ? ARENA_MIN_PIECE : r);
}

void ARENAINIT(BYTE* seg, WORD arena, WORD length) {
  DWORD end = DWORD{arena} + length + (length & 1u);
  QL_MEM_CHECK(end <= MAX_SEG_SIZE, "(DWORD)wSize+A(lpArena)->oEnd <= (DWORD)MAX_SEG_SIZE", kArena);
  wr16(seg, arena + ARENA_MAGIC_AT, ARENA_MAGIC);
  wr16(seg, arena + ARENA_BUSY_AT, 0);
  wr16(seg, arena + ARENA_END_AT, static_cast<WORD>(end));
  wr16(seg, arena + ARENA_USED_AT, static_cast<WORD>(arena + ARENA_HEADER_SIZE));
  wr16(seg, arena + ARENA_FREE_AT, 0);
}

void ARENAPUTFREE(BYTE* seg, WORD arena, WORD piece) {
  WORD w = rd16(seg, piece);
  QL_MEM_CHECK(!TSTBUSY(w), "!TSTBUSY(lpoFree->wSize)", kArena);
  QL_MEM_CHECK(w != 0, "lpoFree->wSize", kArena);
  WORD head = freeHead(seg, arena);
  QL_MEM_CHECK(head != piece, "oNext!=LOWORD(lpoObject)", kArena);
  wr16(seg, piece + 2, head);
  wr16(seg, piece + 4, 0);
  if (head) wr16(seg, head + 4, piece);
  wr16(seg, arena + ARENA_FREE_AT, piece);
}

namespace {
// Unlinks a free piece from the free list without touching its size word.
void unlinkFree(BYTE* seg, WORD arena, WORD piece) {
  WORD next = rd16(seg, piece + 2);
  WORD prev = rd16(seg, piece + 4);
  QL_MEM_CHECK(next != piece, "oNext!= LOWORD(lpoObject)", kArena);
  if (prev) wr16(seg, prev + 2, next); else wr16(seg, arena + ARENA_FREE_AT, next);
  if (next) wr16(seg, next + 4, prev);
}
}  // namespace

void ARENATAKEFREE(BYTE* seg, WORD arena, WORD piece) {
  WORD w = rd16(seg, piece);
  QL_MEM_CHECK(!TSTBUSY(w), "!TSTBUSY(lpoObject->wSize)", kArena);
  QL_MEM_CHECK(w != 0, "lpoObject->wSize", kArena);
  unlinkFree(seg, arena, piece);
  wr16(seg, piece, static_cast<WORD>(w | 1));
}

void ARENACOALESCE(BYTE* seg, WORD arena, WORD piece) {
  DWORD used = rd16(seg, arena + ARENA_USED_AT);
  WORD w = rd16(seg, piece);
  DWORD size = pieceSize(w);
  for (;;) {
    DWORD next = piece + size;
    if (next >= used) break;
    WORD wn = rd16(seg, next);
    if (TSTBUSY(wn)) break;
    QL_MEM_CHECK(wn != 0, "lpObject->wSize", kArena);
    unlinkFree(seg, arena, static_cast<WORD>(next));
    size += wn;
  }
  wr16(seg, piece, static_cast<WORD>(size | (w & 1u)));
}

namespace {
// First fit over the free list from `from` until `stop` (0: the list's end),
// merging each piece with the free pieces behind it before judging it.
// `largest` takes the greatest merged size seen.
WORD searchFree(BYTE* seg, WORD arena, WORD from, WORD stop, WORD need, WORD& largest) {
  for (WORD p = from; p && p != stop; p = rd16(seg, p + 2)) {
    ARENACOALESCE(seg, arena, p);
    WORD have = rd16(seg, p);
    if (have >= need) return p;
    if (have > largest) largest = have;
  }
  return 0;
}

// Takes free piece `piece` off the list for a piece of `need` bytes: a
// remnant big enough to be a piece stays free in the piece's place on the list.
// Answers the free piece that followed on the list (the remnant if any).
WORD takePiece(BYTE* seg, WORD arena, WORD piece, WORD need) {
  WORD have = rd16(seg, piece);
  if (have - need >= ARENA_MIN_PIECE) {
    WORD tail = static_cast<WORD>(piece + need);
    WORD next = rd16(seg, piece + 2), prev = rd16(seg, piece + 4);
    wr16(seg, tail, static_cast<WORD>(have - need));
    wr16(seg, tail + 2, next);
    wr16(seg, tail + 4, prev);
    if (prev) wr16(seg, prev + 2, tail); else wr16(seg, arena + ARENA_FREE_AT, tail);
    if (next) wr16(seg, next + 4, tail);
    wr16(seg, piece, static_cast<WORD>(need | 1));
    return tail;
  }
  WORD next = rd16(seg, piece + 2);
  ARENATAKEFREE(seg, arena, piece);
  return next;
}
}  // namespace

WORD ARENAALLOC(BYTE* seg, WORD arena, WORD size, ArenaHint* hint) {
  QL_MEM_CHECK(size != 0, "wSize", kArena);
  WORD need = ARENAROUNDSIZE(size);
  if (need == 0) return 0;
  if (hint && hint->arena != arena) arenaHintReset(*hint, arena);
  WORD used = rd16(seg, arena + ARENA_USED_AT);
  WORD end = rd16(seg, arena + ARENA_END_AT);
  WORD piece = 0;
  if (DWORD{end} >= used && DWORD{end} - used >= need) {
    piece = used;
    wr16(seg, piece, static_cast<WORD>(need | 1));
    wr16(seg, arena + ARENA_USED_AT, static_cast<WORD>(used + need));
  } else {
    if (hint && need > hint->largest) return 0;
    WORD head = freeHead(seg, arena);
    WORD rover = hint && hint->rover ? hint->rover : head;
    WORD largest = 0;
    piece = searchFree(seg, arena, rover, 0, need, largest);
    // Wrap round to the rover. Should merging swallow the rover, the walk
    // runs on to the list's end: longer, never wrong.
    if (!piece && rover != head) piece = searchFree(seg, arena, freeHead(seg, arena), rover, need, largest);
    if (!piece) {
      if (hint) *hint = ArenaHint{arena, 0, largest};
      return 0;
    }
    WORD after = takePiece(seg, arena, piece, need);
    if (hint) hint->rover = after;
  }
  wr16(seg, arena + ARENA_BUSY_AT, static_cast<WORD>(rd16(seg, arena + ARENA_BUSY_AT) + 1));
  return static_cast<WORD>(piece + 2);
}

void ARENAFREE(BYTE* seg, WORD arena, WORD data, ArenaHint* hint) {
  WORD piece = static_cast<WORD>(data - 2);
  WORD w = rd16(seg, piece);
  QL_MEM_CHECK(TSTBUSY(w), "TSTBUSY(lpoObject->wSize)", kArena);
  wr16(seg, piece, pieceSize(w));
  ARENAPUTFREE(seg, arena, piece);
  ARENACOALESCE(seg, arena, piece);
  WORD busy = rd16(seg, arena + ARENA_BUSY_AT);
  QL_MEM_CHECK(busy != 0, "0", kArena);
  wr16(seg, arena + ARENA_BUSY_AT, static_cast<WORD>(busy - 1));
  if (hint) arenaHintReset(*hint, arena);
}

void ARENARESIZE(BYTE* seg, WORD arena, int mode, WORD bytes) {
  WORD end = rd16(seg, arena + ARENA_END_AT);
  WORD used = rd16(seg, arena + ARENA_USED_AT);
  if (mode == 0) {
    QL_MEM_CHECK(DWORD{bytes} + end <= MAX_SEG_SIZE,
                 "(DWORD)wSize+A(lpArena)->oEnd <= (DWORD)MAX_SEG_SIZE", kArena);
    wr16(seg, arena + ARENA_END_AT, static_cast<WORD>(end + bytes));
  } else if (mode == 2) {
    wr16(seg, arena + ARENA_END_AT, used);
  } else {
    QL_MEM_CHECK(false, "0", kArena);
  }
}

WORD arenaFindContaining(const BYTE* seg, WORD arena, WORD offset) {
  WORD found = 0;
  ARENAVISIT(seg, arena, [&](WORD p, WORD w) {
    if (offset >= p && offset < p + pieceSize(w)) {
      if (TSTBUSY(w)) found = p;
      return false;
    }
    return true;
  });
  return found;
}

}  // namespace ql::mem
