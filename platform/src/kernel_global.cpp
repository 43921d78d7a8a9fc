// Global memory: a table of 16-bit handles over owned byte blocks.
//
// Handles are indexes into one table (1..0xFFFE; 0xFFFF stands for "the
// current data segment" in LockSegment and is never handed out), so every
// lookup is one bounds check and one array access. Fresh handles are handed
// out first; once all have been used, freed handles come back in the order
// they were freed, so a stale handle stays invalid for as long as possible.
//
// Each block has a capacity: the size rounded up to a power of two (at least
// 64 bytes), except that a block of 4 KB to 64 KB reserves a whole 64 KB
// segment. A block grows in place within its capacity, so a locked block keeps
// its address; a locked or fixed block that would outgrow it fails instead of
// moving. An unlocked moveable block whose capacity changes moves to new
// storage (a new address) and keeps its handle.
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <array>
#include <bit>
#include <vector>

#include "kernel_internal.h"
#include "platform/gmem.h"
#include "platform/kernel.h"

#if defined(__SANITIZE_ADDRESS__)
#define QL_HAVE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QL_HAVE_ASAN 1
#endif
#endif
#ifdef QL_HAVE_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr DWORD kSegment = 0x10000;
constexpr DWORD kSegmentClass = 0x1000;  // from 4 KB a block reserves a whole segment
constexpr UINT kMaxHandle = 0xFFFE;
constexpr DWORD kDefaultBudget = 0x40000000;  // 1 GB

// 32 bytes, so that the table stays small in the cache; the flags are whole
// bytes, so that setting one is a plain store, not a read-modify-write.
struct Block {
  uint8_t* data = nullptr;
  DWORD size = 0;
  DWORD cap = 0;
  uint32_t locks = 0;
  HGLOBAL lruPrev = 0, lruNext = 0;  // toward older, toward newer
  bool live = false;
  bool moveable = false;
  bool discardable = false;
  bool shared = false;
  bool discarded = false;
  bool inLru = false;
  bool localHeap = false;  // a local heap was made in it: tell the local routines when it goes
};
static_assert(sizeof(Block) <= 32);

// Freed handles, oldest first, in a ring that holds every handle there can be
// (each freed handle is in it at most once).
class FreedHandles {
 public:
  bool empty() const { return count_ == 0; }
  void push(HGLOBAL h) {
    if (count_ == ring_.size()) return;  // cannot happen: each handle is in the ring once
    size_t at = head_ + count_;
    if (at >= ring_.size()) at -= ring_.size();
    ring_[at] = h;
    ++count_;
  }
  HGLOBAL pop() {
    HGLOBAL h = ring_[head_];
    if (++head_ == ring_.size()) head_ = 0;
    --count_;
    return h;
  }

 private:
  std::array<HGLOBAL, kMaxHandle> ring_{};
  size_t head_ = 0, count_ = 0;
};

struct Manager {
  std::vector<Block> table = std::vector<Block>(1);  // entry 0 is never used
  FreedHandles freed;
  UINT nextFresh = 1;
  DWORD live = 0;
  DWORD used = 0;
  DWORD budget = kDefaultBudget;
  HGLOBAL lruOldest = 0, lruNewest = 0;
};

// Never destroyed: blocks may still be freed by other static objects at exit,
// and blocks alive at exit stay reachable. Made on first use (the pointer is
// zero before any constructor runs, so static objects elsewhere may allocate)
// and at the latest while the library loads, before any thread can ask.
Manager* g_manager = nullptr;
[[gnu::noinline]] Manager& makeManager() {
  g_manager = new Manager;
  return *g_manager;
}
inline Manager& mgr() { return g_manager ? *g_manager : makeManager(); }
[[maybe_unused]] const bool g_managerMade = (mgr(), true);

Block* find(HGLOBAL h) {
  Manager& m = mgr();
  if (h == 0 || h >= m.table.size()) return nullptr;
  Block& b = m.table[h];
  return b.live ? &b : nullptr;
}

constexpr DWORD kSmallestCapacity = 64;

DWORD capacityFor(DWORD size) {
  if (size == 0) return 0;
  if (size <= kSmallestCapacity) return kSmallestCapacity;
  if (size < kSegmentClass) return std::bit_ceil(size);
  if (size <= kSegment) return kSegment;
  if (size > 0x80000000u) return size;  // no larger power of two in 32 bits
  return std::bit_ceil(size);
}

void poison(const Block& b) {
#ifdef QL_HAVE_ASAN
  if (b.data && b.cap > b.size) ASAN_POISON_MEMORY_REGION(b.data + b.size, b.cap - b.size);
#else
  (void)b;
#endif
}

void unpoison(const Block& b) {
#ifdef QL_HAVE_ASAN
  if (b.data) ASAN_UNPOISON_MEMORY_REGION(b.data, b.cap);
#else
  (void)b;
#endif
}

// Storage of small blocks is kept for reuse when a block is freed or
// discarded: a block's life is then an entry of the table and a buffer from
// its size's shelf, not a malloc and a free. One shelf per power-of-two
// capacity from 64 bytes below the segment class; each keeps at most
// kShelfDepth buffers. Kept buffers are poisoned whole under ASan, so a
// stale pointer into one is still caught.
constexpr int kShelfFirstLog = 6;                   // 64 bytes
constexpr int kShelfLastLog = 11;                   // 2 KB (4 KB and up reserve a segment)
constexpr int kShelves = kShelfLastLog - kShelfFirstLog + 1;
constexpr size_t kShelfDepth = 64;

// One shelf: a stack of at most kShelfDepth buffers, in place.
struct Shelf {
  std::array<uint8_t*, kShelfDepth> items{};
  size_t count = 0;
  bool empty() const { return count == 0; }
  bool full() const { return count == kShelfDepth; }
  uint8_t* pop() { return items[--count]; }
  void push(uint8_t* p) { items[count++] = p; }
};
struct Shelves {
  std::array<Shelf, kShelves> kept;
};
Shelves* g_shelves = nullptr;  // made and kept like the manager
[[gnu::noinline]] Shelves& makeShelves() {
  g_shelves = new Shelves;
  return *g_shelves;
}
inline Shelves& shelves() { return g_shelves ? *g_shelves : makeShelves(); }
[[maybe_unused]] const bool g_shelvesMade = (shelves(), true);

int shelfOf(DWORD cap) {
  if (cap < (1u << kShelfFirstLog) || cap > (1u << kShelfLastLog) || (cap & (cap - 1))) return -1;
  return std::countr_zero(cap) - kShelfFirstLog;
}

uint8_t* newStorage(DWORD cap) {
  if (!cap) return nullptr;
  int shelf = shelfOf(cap);
  if (shelf >= 0) {
    Shelf& kept = shelves().kept[static_cast<size_t>(shelf)];
    if (!kept.empty()) {
      uint8_t* p = kept.pop();
#ifdef QL_HAVE_ASAN
      ASAN_UNPOISON_MEMORY_REGION(p, cap);
#endif
      return p;
    }
  }
  return static_cast<uint8_t*>(std::malloc(cap));
}

// Gives back storage that newStorage made: to its shelf, or to the system.
void giveBack(uint8_t* data, DWORD cap) {
  if (!data) return;
  int shelf = shelfOf(cap);
  auto* kept = shelf >= 0 ? &shelves().kept[static_cast<size_t>(shelf)] : nullptr;
  if (kept && !kept->full()) {
#ifdef QL_HAVE_ASAN
    ASAN_POISON_MEMORY_REGION(data, cap);
#endif
    kept->push(data);
  } else {
    std::free(data);
  }
}

void releaseStorage(Block& b) {
  unpoison(b);
  giveBack(b.data, b.cap);
  b.data = nullptr;
  b.cap = 0;
}

// ---- LRU list of discardable blocks -------------------------------------------
void lruUnlink(HGLOBAL h) {
  Manager& m = mgr();
  Block& b = m.table[h];
  if (!b.inLru) return;
  if (b.lruPrev) m.table[b.lruPrev].lruNext = b.lruNext; else m.lruOldest = b.lruNext;
  if (b.lruNext) m.table[b.lruNext].lruPrev = b.lruPrev; else m.lruNewest = b.lruPrev;
  b.lruPrev = b.lruNext = 0;
  b.inLru = false;
}

void lruPushNewest(HGLOBAL h) {
  Manager& m = mgr();
  lruUnlink(h);
  Block& b = m.table[h];
  b.lruPrev = m.lruNewest;
  b.lruNext = 0;
  if (m.lruNewest) m.table[m.lruNewest].lruNext = h; else m.lruOldest = h;
  m.lruNewest = h;
  b.inLru = true;
}

void lruPushOldest(HGLOBAL h) {
  Manager& m = mgr();
  lruUnlink(h);
  Block& b = m.table[h];
  b.lruNext = m.lruOldest;
  b.lruPrev = 0;
  if (m.lruOldest) m.table[m.lruOldest].lruPrev = h; else m.lruNewest = h;
  m.lruOldest = h;
  b.inLru = true;
}

// ---- Discarding -------------------------------------------------------------------
void discard(HGLOBAL h) {
  Manager& m = mgr();
  Block& b = m.table[h];
  if (b.localHeap) ql::platform::kernel_detail::localSegmentGone(h);
  b.localHeap = false;
  m.used -= b.size;
  releaseStorage(b);
  b.size = 0;
  b.discarded = true;
}

DWORD freeBytes() {
  const Manager& m = mgr();
  return m.used >= m.budget ? 0 : m.budget - m.used;
}

// Discards unlocked discardable blocks, oldest first, until `need` bytes fit
// in the budget. `keep` is never discarded (the block being resized).
bool discardForRoom(DWORD need, HGLOBAL keep) {
  Manager& m = mgr();
  HGLOBAL h = m.lruOldest;
  while (freeBytes() < need && h) {
    HGLOBAL next = m.table[h].lruNext;
    Block& b = m.table[h];
    if (h != keep && b.locks == 0 && !b.discarded && b.size) discard(h);
    h = next;
  }
  return freeBytes() >= need;
}
inline bool makeRoom(DWORD need, HGLOBAL keep) { return freeBytes() >= need || discardForRoom(need, keep); }

HGLOBAL takeHandle() {
  Manager& m = mgr();
  if (m.nextFresh <= kMaxHandle) {
    HGLOBAL h = static_cast<HGLOBAL>(m.nextFresh++);
    m.table.emplace_back();
    return h;
  }
  if (m.freed.empty()) return 0;
  return m.freed.pop();
}

// Gives a discarded (or new) block storage of `bytes`.
bool fill(Block& b, DWORD bytes, bool zero) {
  b.cap = capacityFor(bytes);
  b.data = newStorage(b.cap);
  if (!b.data) {
    b.cap = 0;
    return false;
  }
  b.size = bytes;
  b.discarded = false;
  if (zero) std::memset(b.data, 0, bytes);
  poison(b);
  mgr().used += bytes;
  return true;
}

}  // namespace

namespace ql::platform::kernel_detail {
void markLocalSegment(HGLOBAL h) {
  if (Block* b = find(h)) b->localHeap = true;
}

uint8_t* globalBytes(HGLOBAL h, DWORD* size) {
  Block* b = find(h);
  if (!b || b->discarded) {
    if (size) *size = 0;
    return nullptr;
  }
  if (size) *size = b->size;
  return b->data;
}
}  // namespace ql::platform::kernel_detail

namespace ql::platform::gmem {
DWORD setBudget(DWORD bytes) {
  DWORD old = mgr().budget;
  mgr().budget = bytes;
  return old;
}
DWORD budget() { return mgr().budget; }
DWORD usedBytes() { return mgr().used; }
HGLOBAL textBlock(std::string_view text, UINT flags) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | flags, static_cast<DWORD>(text.size() + 1));
  if (!h) return 0;
  auto* p = static_cast<char*>(GlobalLock(h));
  if (!p) {
    GlobalFree(h);
    return 0;
  }
  if (!text.empty()) std::memcpy(p, text.data(), text.size());
  p[text.size()] = 0;
  GlobalUnlock(h);
  return h;
}
std::optional<std::string> takeText(DWORD result, int* code) {
  const HGLOBAL h = LOWORD(result);
  if (code) *code = h ? 0 : static_cast<SHORT>(HIWORD(result));
  if (!h) return std::nullopt;
  const char* p = static_cast<const char*>(GlobalLock(h));
  std::string s = p ? p : "";
  GlobalUnlock(h);
  GlobalFree(h);
  return s;
}

DWORD capacity(HGLOBAL h) {
  Block* b = find(h);
  return b && !b->discarded ? b->cap : 0;
}
}  // namespace ql::platform::gmem

extern "C" {

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
  const bool moveable = (flags & GMEM_MOVEABLE) != 0;
  if (bytes == 0 && !moveable) return 0;
  if (bytes) {
    const bool room = (flags & GMEM_NODISCARD) ? freeBytes() >= bytes : makeRoom(bytes, 0);
    if (!room) return 0;
  }
  HGLOBAL h = takeHandle();
  if (!h) return 0;
  Manager& m = mgr();
  Block& b = m.table[h];
  b = Block{};
  b.moveable = moveable;
  b.discardable = moveable && (flags & GMEM_DISCARDABLE) != 0;
  b.shared = (flags & GMEM_DDESHARE) != 0;
  if (bytes == 0) {
    b.discarded = true;  // a moveable block of no bytes starts out discarded
  } else if (!fill(b, bytes, (flags & GMEM_ZEROINIT) != 0)) {
    m.freed.push(h);
    return 0;
  }
  b.live = true;
  ++m.live;
  if (b.discardable) lruPushNewest(h);
  return h;
}

HGLOBAL GlobalReAlloc(HGLOBAL h, DWORD bytes, UINT flags) {
  Block* pb = find(h);
  if (!pb) return 0;
  Block& b = *pb;
  const bool zero = (flags & GMEM_ZEROINIT) != 0;

  if (flags & GMEM_MODIFY) {
    if ((flags & GMEM_MOVEABLE) && !b.moveable) b.moveable = true;
    b.discardable = b.moveable && (flags & GMEM_DISCARDABLE) != 0;
    if (b.discardable) { if (!b.inLru) lruPushNewest(h); }
    else lruUnlink(h);
    return h;
  }

  if (bytes == 0) {
    // A zero size with GMEM_MOVEABLE discards an unlocked moveable block.
    if (!(flags & GMEM_MOVEABLE) || !b.moveable || b.locks) return 0;
    if (!b.discarded) discard(h);
    return h;
  }

  if (b.discarded) {
    if (!makeRoom(bytes, h) || !fill(b, bytes, zero)) return 0;
    if (b.discardable) lruPushNewest(h);
    return h;
  }

  if (bytes > b.size && !makeRoom(bytes - b.size, h)) return 0;
  const DWORD newCap = capacityFor(bytes);
  const bool canMove = b.locks == 0 && (b.moveable || (flags & GMEM_MOVEABLE));
  Manager& m = mgr();
  if (newCap != b.cap && canMove) {
    uint8_t* data = newStorage(newCap);
    if (!data) return 0;
    unpoison(b);
    std::memcpy(data, b.data, bytes < b.size ? bytes : b.size);
    if (zero && bytes > b.size) std::memset(data + b.size, 0, bytes - b.size);
    giveBack(b.data, b.cap);
    b.data = data;
    b.cap = newCap;
  } else if (bytes <= b.cap) {
    unpoison(b);
    if (zero && bytes > b.size) std::memset(b.data + b.size, 0, bytes - b.size);
  } else {
    return 0;  // locked or fixed, and no room to grow in place
  }
  m.used = m.used - b.size + bytes;
  b.size = bytes;
  poison(b);
  return h;
}

void* GlobalLock(HGLOBAL h) {
  Block* b = find(h);
  if (!b || b->discarded) return nullptr;
  if (b->moveable) ++b->locks;
  if (b->discardable) lruPushNewest(h);
  return b->data;
}

BOOL GlobalUnlock(HGLOBAL h) {
  Block* b = find(h);
  if (!b || b->locks == 0) return FALSE;
  --b->locks;
  return b->locks ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL h) {
  Block* b = find(h);
  if (!b || b->locks) return h;  // a locked block is not freed
  Manager& m = mgr();
  if (b->localHeap) ql::platform::kernel_detail::localSegmentGone(h);
  if (b->inLru) lruUnlink(h);
  m.used -= b->size;
  releaseStorage(*b);
  *b = Block{};
  --m.live;
  m.freed.push(h);
  return 0;
}

DWORD GlobalSize(HGLOBAL h) {
  Block* b = find(h);
  return b && !b->discarded ? b->size : 0;
}

UINT GlobalFlags(HGLOBAL h) {
  Block* b = find(h);
  if (!b) return 0;
  UINT f = static_cast<UINT>(b->locks > GMEM_LOCKCOUNT ? GMEM_LOCKCOUNT : b->locks);
  if (b->discardable) f |= GMEM_DISCARDABLE;
  if (b->discarded) f |= GMEM_DISCARDED;
  if (b->shared) f |= GMEM_DDESHARE;
  return f;
}

HGLOBAL GlobalDiscard(HGLOBAL h) { return GlobalReAlloc(h, 0, GMEM_MOVEABLE); }

DWORD GlobalHandle(UINT selector) {
  return find(static_cast<HGLOBAL>(selector)) ? MAKELONG(selector, selector) : 0;
}

DWORD GlobalCompact(DWORD minFree) {
  makeRoom(minFree, 0);
  return freeBytes();
}

DWORD GetFreeSpace(UINT) { return freeBytes(); }

void GlobalLRUNewest(HGLOBAL h) {
  Block* b = find(h);
  if (b && b->discardable) lruPushNewest(h);
}

void GlobalLRUOldest(HGLOBAL h) {
  Block* b = find(h);
  if (b && b->discardable) lruPushOldest(h);
}

void LockSegment(UINT selector) {
  if (selector == 0xFFFF) selector = ql::platform::kernel_detail::currentDataSegment();
  Block* b = find(static_cast<HGLOBAL>(selector));
  if (b && !b->discarded) ++b->locks;
}

void UnlockSegment(UINT selector) {
  if (selector == 0xFFFF) selector = ql::platform::kernel_detail::currentDataSegment();
  Block* b = find(static_cast<HGLOBAL>(selector));
  if (b && b->locks) --b->locks;
}

void* GlobalFarPtr(DWORD farPtr) {
  Block* b = find(HIWORD(farPtr));
  if (!b || b->discarded || LOWORD(farPtr) >= b->size) return nullptr;
  return b->data + LOWORD(farPtr);
}

DWORD GlobalHandleCount(void) { return mgr().live; }

// The handle of the live block whose bytes hold `p` (a search over the table:
// for the rare callers that are handed only an address).
HGLOBAL GlobalPtrHandle(const void* p) {
  if (!p) return 0;
  const auto* q = static_cast<const uint8_t*>(p);
  Manager& m = mgr();
  for (size_t h = 1; h < m.table.size(); ++h) {
    const Block& b = m.table[h];
    if (b.live && !b.discarded && b.data && q >= b.data && q < b.data + (b.size ? b.size : 1))
      return static_cast<HGLOBAL>(h);
  }
  return 0;
}

}  // extern "C"
