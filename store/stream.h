// Memory streams: a global block that holds items written one after another,
// with the used length in its first four bytes; the writer that fills one,
// the reader that takes one apart, and a small chained map of 16-bit keys to
// 16-bit values.
//
// Block layout (little-endian): u32 L, the used length counting these four
// bytes, then the items in the order written. A closed stream's block is L
// bytes long. Items: word (2 bytes), long (4), bytes (n raw bytes, the count
// known to both sides), block (u32 n, then n bytes), string (u16 n, then n
// characters, no terminator; a null string is the single word 0).
//
// A stream may come from outside (the clipboard, an undo record kept across
// a paste): the reader checks every length against L before it copies.
#pragma once

#include "platform/types.h"
#include "store/objfile.h"
#include "store/status.h"

// The writer: owned by the caller, usually on its stack. The block stays
// locked from open to close.
struct STREAMWRITER {
  HGLOBAL hBlock = 0;
  BYTE* lpData = nullptr;
  DWORD lPos = 0;       // next write position; 4 after open
  DWORD lCapacity = 0;  // current size of the block; 256 after open
};

// The reader. hResMap is the resource import map of this read (0 when it
// could not be made); the block stays the caller's throughout.
struct STREAMREADER {
  HGLOBAL hBlock = 0;
  HGLOBAL hResMap = 0;
  const BYTE* lpData = nullptr;
  DWORD lPos = 0;     // next read position; 4 after open
  DWORD lLength = 0;  // L as stored in the block
};

// One table per resource kind: each non-null entry points at a locked global
// table of (old resource number, new resource number) word pairs that the
// resource manager fills while it copies resources during a read (the tables
// are what RESMGRIMPORTMAPPED takes). The reader frees the tables with the
// map at close (RESMGRFREEIMPORTTABLES).
constexpr WORD RESIMPORT_KINDS = 19;
struct RESIMPORTMAP {
  WORD* lpTables[RESIMPORT_KINDS];
};

// A chunk of an identifier map; chunks are global blocks, kept locked.
constexpr WORD IDMAP_PAIRS = 64;
struct IDMAP {
  HGLOBAL hSelf;
  IDMAP* lpNext;
  WORD cUsed;
  struct {
    WORD wKey;
    WORD wValue;
  } pairs[IDMAP_PAIRS];
};

constexpr DWORD STREAM_FIRST_SIZE = 256;
constexpr DWORD STREAM_GROW_STEP = 256;
constexpr DWORD STREAM_COMPACT_ABOVE = 1024000;

extern "C" {

// Writer. Every write reserves room for its whole item first; when that
// fails nothing of the item is written and the position stays.
BOOL STREAMWRITEOPEN(STREAMWRITER* w);
BOOL STREAMWRITERESERVE(STREAMWRITER* w, DWORD n);
BOOL STREAMWRITEWORD(STREAMWRITER* w, WORD value);
BOOL STREAMWRITELONG(STREAMWRITER* w, DWORD value);
BOOL STREAMWRITEBYTES(STREAMWRITER* w, const void* src, WORD n);
BOOL STREAMWRITEBLOCK(STREAMWRITER* w, const void* src, DWORD n);
// A null string writes the word 0. A string longer than 65,535 characters
// cannot be written (its length would not fit the word): the write fails.
BOOL STREAMWRITESTRING(STREAMWRITER* w, LPCSTR s);
// Stores the length, unlocks and trims the block to exactly that length and
// hands it to the caller, who frees it with GlobalFree. When the trim fails
// the block is handed over as it is (longer than its stored length, which a
// reader accepts). 0 only for a writer that holds no block.
HGLOBAL STREAMWRITECLOSE(STREAMWRITER* w);

// Reader.
BOOL STREAMREADOPEN(STREAMREADER* r, HGLOBAL block);
void STREAMREADCLOSE(STREAMREADER* r);
// Advances by n; FALSE when that passes L (the position stays advanced, so
// every later read fails too); else copies the n bytes.
BOOL STREAMREADBYTES(STREAMREADER* r, void* dst, DWORD n);
WORD STREAMREADWORD(CDBSTATUS* st, STREAMREADER* r);
DWORD STREAMREADLONG(CDBSTATUS* st, STREAMREADER* r);
// A block item read into a new near object of `type` in the segment of
// `inSegment`: its offset, or 0 (the empty block: 0 with status 0).
WORD STREAMREADNEAR(CDBSTATUS* st, STREAMREADER* r, WORD type, const void* inSegment);
// A block item read into the principal object of a new segment of `file`.
OBJID STREAMREADSEG(CDBSTATUS* st, STREAMREADER* r, WORD type, HOBJFILE file);
// A string item read into a new zero-terminated near object (type 0).
WORD STREAMREADSTRING(CDBSTATUS* st, STREAMREADER* r, const void* inSegment);

// Identifier map. A null map given to add, find or set is an internal
// inconsistency (the fatal error).
IDMAP* IDMAPNEW(CDBSTATUS* st);
void IDMAPFREE(IDMAP* map);
BOOL IDMAPADD(CDBSTATUS* st, IDMAP* map, WORD key, WORD value);
WORD IDMAPFIND(const IDMAP* map, WORD key);
BOOL IDMAPSET(IDMAP* map, WORD key, WORD value);

}  // extern "C"

namespace ql::store {
// Unlocks and frees the block of a writer that is given up before close.
void streamWriteDiscard(STREAMWRITER* w);
// The reader's resource import map, locked, or null.
RESIMPORTMAP* streamResMap(STREAMREADER* r);
void streamResMapUnlock(STREAMREADER* r);
// Bytes left to read (0 once a read has failed).
DWORD streamRemaining(const STREAMREADER* r);
}  // namespace ql::store
