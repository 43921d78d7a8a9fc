// Memory streams and identifier maps.
#include "store/stream.h"

#include <cstring>

#include "memory/alloc_retry.h"
#include "platform/kernel.h"
#include "store/resmgr.h"
#include "store/status.h"

namespace {

// STREAMREADCLOSE hands lpTables to the resource manager without a count, so both sides must agree
// on its size.
static_assert(RESIMPORT_KINDS == RES_KINDS, "one import table per resource kind");

constexpr DWORD kHeader = 4;
// A request to the segment counts the object's type word: a record of n
// bytes asks for n + 2, and a request may not pass 65,526 bytes.
constexpr DWORD kTypeWord = 2;
// 65,524 bytes: with the type word added the request is 65,526, which still fits the WORD it is
// cast to.
constexpr DWORD kMaxNear = 65526 - kTypeWord;  // the largest record a segment object holds

void freeLockedBlock(HGLOBAL h) {
  // The block may still be locked, so its lock count is brought down to zero before it is freed.
  if (!h) return;
  while (GlobalFlags(h) & GMEM_LOCKCOUNT) GlobalUnlock(h);
  GlobalFree(h);
}

// Copies n bytes of the item at the writer's position; room is reserved.
void put(STREAMWRITER* w, const void* src, DWORD n) {
  if (n) std::memcpy(w->lpData + w->lPos, src, n);
  w->lPos += n;
}

bool writable(const STREAMWRITER* w) { return w && w->hBlock && w->lpData; }

// Advances the reader by n: the old position when the n bytes are there,
// else false (the position stays past L for good).
inline bool take(STREAMREADER* r, DWORD n, DWORD* at) {
  if (!r || !r->lpData) return false;
  const DWORD pos = r->lPos;
  // The sum is made in 64 bits so that a huge n cannot wrap back into the block: position 4 plus
  // 0xFFFFFFFF is 0x100000003, which is stored as 0xFFFFFFFF and fails the test against L.
  const uint64_t next = uint64_t(pos) + n;
  r->lPos = next > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(next);
  if (next > r->lLength) return false;
  *at = pos;
  return true;
}

// Reads a near-sized length long and checks that its bytes are there;
// sets the status as the item readers answer. 0 with status 0: empty item.
DWORD nearItemLength(CDBSTATUS* st, STREAMREADER* r, bool* ok) {
  *ok = false;
  DWORD n = STREAMREADLONG(st, r);
  if (*st || n == 0) return 0;
  // Only the length has been consumed here; the position stays at the first byte of the refused
  // item.
  if (n > kMaxNear) {
    *st = CDBSTATUS_LAYER_FULL;  // larger than any object of a segment
    return 0;
  }
  if (ql::store::streamRemaining(r) < n) {
    DWORD at = 0;
    // This take is meant to fail: it moves the position past L, so later reads fail too instead of
    // taking the item's bytes for new items.
    take(r, n, &at);
    *st = CDBSTATUS_STREAM_SHORT;
    return 0;
  }
  *ok = true;
  return n;
}

}  // namespace

namespace ql::store {

void streamWriteDiscard(STREAMWRITER* w) {
  if (!w) return;
  freeLockedBlock(w->hBlock);
  *w = STREAMWRITER{};
}

RESIMPORTMAP* streamResMap(STREAMREADER* r) {
  return r && r->hResMap ? static_cast<RESIMPORTMAP*>(GlobalLock(r->hResMap)) : nullptr;
}

void streamResMapUnlock(STREAMREADER* r) {
  if (r && r->hResMap) GlobalUnlock(r->hResMap);
}

DWORD streamRemaining(const STREAMREADER* r) {
  // After a failed read lPos is beyond lLength, and the unsigned difference would wrap to a huge
  // count without this test.
  return r && r->lpData && r->lPos <= r->lLength ? r->lLength - r->lPos : 0;
}

}  // namespace ql::store

extern "C" {

BOOL STREAMWRITEOPEN(STREAMWRITER* w) {
  *w = STREAMWRITER{};
  HGLOBAL h = GLOBALALLOCRETRY(GMEM_MOVEABLE | GMEM_ZEROINIT, STREAM_FIRST_SIZE);
  if (!h) return FALSE;
  auto* p = static_cast<BYTE*>(GlobalLock(h));
  if (!p) {
    GlobalFree(h);
    return FALSE;
  }
  w->hBlock = h;
  w->lpData = p;
  // The first four bytes are left for the length, which STREAMWRITECLOSE fills in.
  w->lPos = kHeader;
  w->lCapacity = STREAM_FIRST_SIZE;
  return TRUE;
}

BOOL STREAMWRITERESERVE(STREAMWRITER* w, DWORD n) {
  if (!writable(w)) return FALSE;
  const uint64_t needed = uint64_t(w->lPos) + n;
  if (needed <= w->lCapacity) return TRUE;
  // Rounds up to a multiple of the step, which must be a power of two for the mask to work: 257
  // needed bytes give 512, and 512 stay 512.
  const uint64_t raised = (needed + (STREAM_GROW_STEP - 1)) & ~uint64_t(STREAM_GROW_STEP - 1);
  if (raised > 0xFFFFFF00ull) return FALSE;
  const DWORD size = static_cast<DWORD>(raised);
  // Growth past 1,024,000 bytes goes ahead only if GlobalCompact reports at least that much free
  // in one piece.
  if (size > STREAM_COMPACT_ABOVE && GlobalCompact(size) < STREAM_COMPACT_ABOVE) return FALSE;
  GlobalUnlock(w->hBlock);
  HGLOBAL nh = GLOBALREALLOCRETRY(w->hBlock, size, GMEM_MOVEABLE | GMEM_ZEROINIT);
  if (!nh) {
    // A failed reallocation leaves the old block valid, so it is locked again and the writer keeps
    // what it has written.
    w->lpData = static_cast<BYTE*>(GlobalLock(w->hBlock));
    return FALSE;
  }
  w->hBlock = nh;
  // The block may have moved, so pointers taken from lpData before a reserve must not be used
  // after it.
  w->lpData = static_cast<BYTE*>(GlobalLock(nh));
  if (!w->lpData) return FALSE;
  w->lCapacity = size;
  return TRUE;
}

BOOL STREAMWRITEWORD(STREAMWRITER* w, WORD value) {
  if (!STREAMWRITERESERVE(w, 2)) return FALSE;
  BYTE b[2];
  ql::store16(b, value);
  put(w, b, 2);
  return TRUE;
}

BOOL STREAMWRITELONG(STREAMWRITER* w, DWORD value) {
  if (!STREAMWRITERESERVE(w, 4)) return FALSE;
  BYTE b[4];
  ql::store32(b, value);
  put(w, b, 4);
  return TRUE;
}

BOOL STREAMWRITEBYTES(STREAMWRITER* w, const void* src, WORD n) {
  // Writing nothing succeeds on an open writer, even with a null src.
  if (n == 0) return writable(w);
  if (!src || !STREAMWRITERESERVE(w, n)) return FALSE;
  put(w, src, n);
  return TRUE;
}

BOOL STREAMWRITEBLOCK(STREAMWRITER* w, const void* src, DWORD n) {
  // The first limit keeps n + 4 from wrapping to a small number. Count and bytes are reserved
  // together, so a count is never left without its data.
  if ((n && !src) || n > 0xFFFFFFFFu - 4 || !STREAMWRITERESERVE(w, n + 4)) return FALSE;
  BYTE b[4];
  ql::store32(b, n);
  put(w, b, 4);
  put(w, src, n);
  return TRUE;
}

BOOL STREAMWRITESTRING(STREAMWRITER* w, LPCSTR s) {
  const size_t len = s ? std::strlen(s) : 0;
  if (len > 0xFFFF || !STREAMWRITERESERVE(w, static_cast<DWORD>(len) + 2)) return FALSE;
  BYTE b[2];
  ql::store16(b, static_cast<WORD>(len));
  put(w, b, 2);
  put(w, s, static_cast<DWORD>(len));
  return TRUE;
}

HGLOBAL STREAMWRITECLOSE(STREAMWRITER* w) {
  if (!writable(w)) return 0;
  // The stored length counts its own four bytes: a stream holding one word stores 6.
  ql::store32(w->lpData, w->lPos);
  const DWORD length = w->lPos;
  HGLOBAL h = w->hBlock;
  GlobalUnlock(h);
  *w = STREAMWRITER{};
  if (GlobalSize(h) == length) return h;
  HGLOBAL trimmed = GLOBALREALLOCRETRY(h, length, 0);
  return trimmed ? trimmed : h;
}

BOOL STREAMREADOPEN(STREAMREADER* r, HGLOBAL block) {
  *r = STREAMREADER{};
  if (!block) return FALSE;
  auto* p = static_cast<const BYTE*>(GlobalLock(block));
  if (!p) return FALSE;
  const DWORD size = GlobalSize(block);
  // The length is loaded only when the block has room for it. A length below 4 is accepted, but
  // since reading starts at 4 every read then fails.
  const DWORD length = size >= kHeader ? ql::load32(p) : 0;
  if (size < kHeader || length > size) {
    GlobalUnlock(block);
    return FALSE;
  }
  r->hBlock = block;
  r->lpData = p;
  r->lLength = length;
  r->lPos = kHeader;
  // A failure here does not fail the open; hResMap stays 0 and streamResMap answers null.
  r->hResMap = GLOBALALLOCRETRY(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(RESIMPORTMAP));
  return TRUE;
}

void STREAMREADCLOSE(STREAMREADER* r) {
  if (!r) return;
  if (r->hBlock && r->lpData) GlobalUnlock(r->hBlock);
  if (r->hResMap) {
    // The tables go first, because the only pointers to them here are inside the map block.
    if (auto* map = static_cast<RESIMPORTMAP*>(GlobalLock(r->hResMap))) {
      RESMGRFREEIMPORTTABLES(map->lpTables);
      GlobalUnlock(r->hResMap);
    }
    GlobalFree(r->hResMap);
  }
  *r = STREAMREADER{};
}

BOOL STREAMREADBYTES(STREAMREADER* r, void* dst, DWORD n) {
  DWORD at = 0;
  if (!take(r, n, &at)) return FALSE;
  if (n) std::memcpy(dst, r->lpData + at, n);
  return TRUE;
}

WORD STREAMREADWORD(CDBSTATUS* st, STREAMREADER* r) {
  *st = 0;
  DWORD at = 0;
  if (!take(r, 2, &at)) {
    *st = CDBSTATUS_STREAM_SHORT;
    return 0;
  }
  return ql::load16(r->lpData + at);
}

DWORD STREAMREADLONG(CDBSTATUS* st, STREAMREADER* r) {
  *st = 0;
  DWORD at = 0;
  if (!take(r, 4, &at)) {
    *st = CDBSTATUS_STREAM_SHORT;
    return 0;
  }
  return ql::load32(r->lpData + at);
}

WORD STREAMREADNEAR(CDBSTATUS* st, STREAMREADER* r, WORD type, const void* inSegment) {
  bool ok = false;
  const DWORD n = nearItemLength(st, r, &ok);
  if (!ok) return 0;
  // The low word is the size with the type word, the high word the object's type.
  auto* obj = static_cast<BYTE*>(OBJNEWNEAR(st, inSegment, MAKELONG(static_cast<WORD>(n + kTypeWord), type)));
  if (!obj) return 0;
  STREAMREADBYTES(r, obj, n);  // the bytes are there: checked above
  // A separate status keeps the conversion from touching the caller's.
  CDBSTATUS ignore = 0;
  return LOWORD(OBJOPTOOH(&ignore, obj));
}

OBJID STREAMREADSEG(CDBSTATUS* st, STREAMREADER* r, WORD type, HOBJFILE file) {
  bool ok = false;
  const DWORD n = nearItemLength(st, r, &ok);
  if (!ok) return 0;
  OBJID id = OBJNEWSEG(st, file, type, static_cast<WORD>(n + kTypeWord));
  if (!id) return 0;
  void* obj = OBJLOCK(st, file, id);
  if (!obj) {
    CDBSTATUS ignore = 0;
    // The new segment is given back when it cannot be locked; st keeps what OBJLOCK left there.
    OBJFREE(&ignore, file, id);
    return 0;
  }
  STREAMREADBYTES(r, obj, n);
  CDBSTATUS ignore = 0;
  OBJUNLOCK(&ignore, obj);
  return id;
}

WORD STREAMREADSTRING(CDBSTATUS* st, STREAMREADER* r, const void* inSegment) {
  const WORD n = STREAMREADWORD(st, r);
  if (*st || n == 0) return 0;
  if (ql::store::streamRemaining(r) < n) {
    DWORD at = 0;
    take(r, n, &at);
    *st = CDBSTATUS_STREAM_SHORT;
    return 0;
  }
  // The terminator needs a byte of its own, so the longest string accepted is 65,523 characters.
  if (DWORD(n) + 1 > kMaxNear) {
    *st = CDBSTATUS_LAYER_FULL;
    return 0;
  }
  // For "abc" this asks for 6 bytes: three characters, the zero and the type word.
  auto* obj = static_cast<BYTE*>(OBJNEWNEAR(st, inSegment, MAKELONG(static_cast<WORD>(n + 1 + kTypeWord), 0)));
  if (!obj) return 0;
  STREAMREADBYTES(r, obj, n);
  obj[n] = 0;
  CDBSTATUS ignore = 0;
  return LOWORD(OBJOPTOOH(&ignore, obj));
}

IDMAP* IDMAPNEW(CDBSTATUS* st) {
  *st = 0;
  HGLOBAL h = GLOBALALLOCRETRY(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(IDMAP));
  auto* map = h ? static_cast<IDMAP*>(GlobalLock(h)) : nullptr;
  if (!map) {
    if (h) GlobalFree(h);
    *st = CDBSTATUS_NO_MEMORY;
    return nullptr;
  }
  // The chunk stays locked and remembers its own handle, which IDMAPFREE needs to release it.
  map->hSelf = h;
  return map;
}

void IDMAPFREE(IDMAP* map) {
  while (map) {
    // The link is read before the block that holds it is freed.
    IDMAP* next = map->lpNext;
    freeLockedBlock(map->hSelf);
    map = next;
  }
}

BOOL IDMAPADD(CDBSTATUS* st, IDMAP* map, WORD key, WORD value) {
  *st = 0;
  if (!map) CDBFATALHERE();
  while (map->lpNext) map = map->lpNext;
  // Pairs go to the last chunk; the 65th opens a second one. If that cannot be made, the map is
  // unchanged and st tells why. Keys are not checked for duplicates.
  if (map->cUsed >= IDMAP_PAIRS) {
    IDMAP* chunk = IDMAPNEW(st);
    if (!chunk) return FALSE;
    map->lpNext = chunk;
    map = chunk;
  }
  map->pairs[map->cUsed].wKey = key;
  map->pairs[map->cUsed].wValue = value;
  map->cUsed++;
  return TRUE;
}

// Chunks are searched in the order they were filled, so the first pair added under a key wins. The
// answer 0 means either no such key or a stored value of 0.
WORD IDMAPFIND(const IDMAP* map, WORD key) {
  if (!map) CDBFATALHERE();
  for (; map; map = map->lpNext)
    for (WORD i = 0; i < map->cUsed && i < IDMAP_PAIRS; ++i)
      if (map->pairs[i].wKey == key) return map->pairs[i].wValue;
  return 0;
}

// Changes the same pair that IDMAPFIND would return. A missing key is not added: the answer is
// FALSE and the caller has to use IDMAPADD.
BOOL IDMAPSET(IDMAP* map, WORD key, WORD value) {
  if (!map) CDBFATALHERE();
  for (; map; map = map->lpNext)
    for (WORD i = 0; i < map->cUsed && i < IDMAP_PAIRS; ++i)
      if (map->pairs[i].wKey == key) {
        map->pairs[i].wValue = value;
        return TRUE;
      }
  return FALSE;
}

}  // extern "C"
