#include "store/hcache.h"

#include <array>
#include <cstring>

#include "memory/alloc_retry.h"
#include "platform/kernel.h"
#include "ql30utl/sym.h"
#include "store/dispatch.h"
#include "values/heap.h"

namespace ql::store::hcache {
namespace {

struct Entry {
  WORD wKey = 0;
  BYTE bType = 0;
  BYTE bFlags = 0;
  HLOCAL hName = 0;
  DWORD dwFoundIn = CDBREF_NULL;
  DWORD dwTarget = CDBREF_EMPTY;
  DWORD dwObjectId = 0;
  const BYTE* lpCode = nullptr;
  WORD wHandler = 0;
  WORD fExtra = 0;
};

enum Stat { kHits, kNoHandlerHits, kInserts, kNoHandlerInserts, kPurges, kMisses, kStats };

struct Cache {
  HGLOBAL seg = 0;  // the cache's block; the name heap lies inside it
  WORD wCount = 0;
  std::array<WORD, HCACHE_MAX> wKeys{};
  std::array<WORD, HCACHE_MAX> wIndex{};
  std::array<Entry, HCACHE_MAX> entries{};
  std::array<DWORD, kStats> stats{};
};

Cache g_cache;
bool g_enabled = true;
ReferenceOps g_refs{};
ChangeListener g_listener = nullptr;

void notifyChange() {
  if (g_listener) g_listener();
}

void addUse(DWORD ref) {
  if (g_refs.addUse && isCountedReference(ref)) g_refs.addUse(ref);
}
void dropUse(DWORD ref) {
  if (g_refs.dropUse && isCountedReference(ref)) g_refs.dropUse(ref);
}

// Runs `f` with the cache's name heap as the local heap.
template <typename F>
auto inNameHeap(F f) {
  UINT old = PlatformSetDataSegment(g_cache.seg);
  auto r = f();
  PlatformSetDataSegment(old);
  return r;
}

bool create() {
  if (g_cache.seg) return true;
  HGLOBAL seg = GLOBALALLOCRETRY(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, HCACHE_BLOCK_SIZE);
  if (!seg) return false;
  if (!LocalInit(seg, HCACHE_NAMES_START, HCACHE_BLOCK_SIZE)) {
    GlobalFree(seg);
    return false;
  }
  g_cache.seg = seg;
  g_cache.wCount = 0;
  return true;
}

HLOCAL copyName(LPCSTR name) {
  size_t n = std::strlen(name) + 1;
  if (n > HCACHE_BLOCK_SIZE) return 0;
  return inNameHeap([&] {
    HLOCAL h = LocalAlloc(LMEM_FIXED, static_cast<UINT>(n));
    if (h) {
      void* p = LocalLock(h);
      std::memcpy(p, name, n);
      LocalUnlock(h);
    }
    return h;
  });
}

void freeName(HLOCAL h) {
  if (!h) return;
  inNameHeap([&] { return LocalFree(h); });
}

bool nameIs(const Entry& e, LPCSTR name) {
  if (!e.hName) return false;
  return inNameHeap([&] {
    auto stored = static_cast<const char*>(LocalLock(e.hName));
    bool same = stored && SYMCOMPARE(stored, static_cast<WORD>(std::strlen(stored)), name,
                                     static_cast<WORD>(std::strlen(name)));
    LocalUnlock(e.hName);
    return same;
  });
}

void dropEntry(Entry& e) {
  dropUse(e.dwFoundIn);
  if (!(e.bFlags & HCACHE_BOUND)) dropUse(e.dwTarget);
  freeName(e.hName);
  e = Entry{};
}

bool targetMatches(const Entry& e, const HCACHESEARCH& s) {
  if (s.fBound) return (e.bFlags & HCACHE_BOUND) && e.dwObjectId == s.dwObjectId;
  if (e.bFlags & HCACHE_BOUND) return false;
  DWORD target = s.dwTarget ? s.dwTarget : CDBREF_EMPTY;
  if (e.dwTarget == target) return true;
  return s.wTargetType == 22 && g_refs.sameRecordField && e.dwTarget != CDBREF_EMPTY &&
         g_refs.sameRecordField(e.dwTarget, target);
}

// The handler's code found again in its object's loaded script.
const BYTE* locateAgain(const Entry& e) {
  if (!g_refs.scriptOf) return nullptr;
  HGLOBAL script = g_refs.scriptOf(e.dwFoundIn);
  if (!script) return nullptr;
  auto base = static_cast<const BYTE*>(GlobalLock(script));
  DWORD size = GlobalSize(script);
  const BYTE* rec = base ? handlerRecord(base, size, e.wHandler) : nullptr;
  GlobalUnlock(script);
  return rec ? rec + CSHANDLER_CODE : nullptr;
}

// Entries whose code lies in [start, start + length) must locate it again.
void markRelocate(const BYTE* start, DWORD length) {
  for (WORD i = 0; i < g_cache.wCount; ++i) {
    Entry& e = g_cache.entries[g_cache.wIndex[i]];
    if ((e.bFlags & 0x7F) != HCACHE_CODE) continue;
    if (!e.lpCode || e.lpCode < start || e.lpCode >= start + length) continue;
    e.bFlags = static_cast<BYTE>((e.bFlags & HCACHE_BOUND) | HCACHE_RELOCATE);
  }
}

}  // namespace

ReferenceOps setReferenceOps(const ReferenceOps& ops) {
  ReferenceOps old = g_refs;
  g_refs = ops;
  return old;
}

bool isCountedReference(DWORD ref) {
  DWORD kind = ref >> 26;
  return kind >= 26 && kind <= 28;
}

bool setEnabled(bool on) {
  bool old = g_enabled;
  g_enabled = on;
  return old;
}

WORD count() { return g_cache.wCount; }

bool entryAt(WORD pos, EntryView* out) {
  if (pos >= g_cache.wCount || !out) return false;
  const Entry& e = g_cache.entries[g_cache.wIndex[pos]];
  *out = EntryView{e.wKey, e.bType, e.bFlags, e.dwFoundIn, e.dwTarget, e.dwObjectId, e.lpCode, e.wHandler, {}};
  if (e.hName) {
    inNameHeap([&] {
      auto stored = static_cast<const char*>(LocalLock(e.hName));
      std::strncpy(out->name, stored ? stored : "", sizeof out->name - 1);
      return LocalUnlock(e.hName);
    });
  }
  return true;
}

void reset() {
  detail::resetBreaks();
  HCACHEPURGE();
  if (g_cache.seg) GlobalFree(g_cache.seg);
  g_cache = Cache{};
}

namespace detail {

const ReferenceOps& referenceOps() { return g_refs; }

void cacheUseCopy(DWORD object, WORD handler, WORD entry, const BYTE* code) {
  for (WORD i = 0; i < g_cache.wCount; ++i) {
    Entry& e = g_cache.entries[g_cache.wIndex[i]];
    BYTE kind = e.bFlags & 0x7F;
    if (kind != HCACHE_CODE && kind != HCACHE_RELOCATE) continue;
    if (e.dwFoundIn != object || e.wHandler != handler) continue;
    e.bFlags = static_cast<BYTE>((e.bFlags & HCACHE_BOUND) | HCACHE_BREAKCOPY);
    e.lpCode = code;
    e.wHandler = entry;
  }
}

void cacheLeaveCopy(WORD entry) {
  WORD handler = breakHandlerOf(entry);
  for (WORD i = 0; i < g_cache.wCount; ++i) {
    Entry& e = g_cache.entries[g_cache.wIndex[i]];
    if ((e.bFlags & 0x7F) != HCACHE_BREAKCOPY || e.wHandler != entry) continue;
    e.bFlags = static_cast<BYTE>((e.bFlags & HCACHE_BOUND) | HCACHE_RELOCATE);
    e.lpCode = nullptr;
    e.wHandler = handler;
  }
}

}  // namespace detail

WORD handlerCount(const BYTE* block, DWORD size) {
  if (!block || size < 16 || load16(block) != CSBLOCK_FORMAT) return 0;
  WORD index = load16(block + 6);
  if (DWORD{index} + 2 > size) return 0;
  WORD n = load16(block + index);
  // Entries beyond the block do not count.
  DWORD room = (size - index - 2) / 4;
  return static_cast<WORD>(n < room ? n : room);
}

const BYTE* handlerRecord(const BYTE* block, DWORD size, WORD number) {
  if (number >= handlerCount(block, size)) return nullptr;
  WORD index = load16(block + 6);
  WORD base = load16(block + 8);
  DWORD at = DWORD{base} + load16(block + index + 4u + 4u * number);
  if (at + CSHANDLER_CODE > size) return nullptr;
  return block + at;
}

DWORD handlerRecordLength(const BYTE* block, DWORD size, const BYTE* record) {
  if (!block || !record || record < block) return 0;
  auto at = static_cast<DWORD>(record - block);
  if (at + 7 > size) return 0;
  WORD nameOff = load16(record + 5);
  if (DWORD{nameOff} + at >= size) return 0;
  DWORD room = size - at - nameOff;
  size_t n = strnlen(reinterpret_cast<const char*>(record + nameOff), room);
  if (n == room) return 0;
  DWORD len = nameOff + static_cast<DWORD>(n) + 1;
  return len > 0xFFFF ? 0 : len;
}

void setChangeListener(ChangeListener fn) { g_listener = fn; }

}  // namespace ql::store::hcache

using namespace ql::store::hcache;

extern "C" {

BOOL HCACHELOOKUP(HCACHESEARCH* s) {
  Cache& c = g_cache;
  if (!s || !s->lpszName || !g_enabled || !create()) {
    ++c.stats[kMisses];
    return FALSE;
  }
  for (WORD pos = 0; pos < c.wCount; ++pos) {
    if (c.wKeys[pos] != s->wKey) continue;
    Entry& e = c.entries[c.wIndex[pos]];
    if (e.bType != s->bType || !targetMatches(e, *s) || !nameIs(e, s->lpszName)) continue;
    BYTE kind = e.bFlags & 0x7F;
    const BYTE* code = nullptr;
    switch (kind) {
      case HCACHE_NOHANDLER:
        ++c.stats[kNoHandlerHits];
        break;
      case HCACHE_RELOCATE:
        code = locateAgain(e);
        if (!code) {
          ++c.stats[kMisses];
          return FALSE;
        }
        e.lpCode = code;
        e.bFlags = static_cast<BYTE>((e.bFlags & HCACHE_BOUND) | HCACHE_CODE);
        ++c.stats[kHits];
        break;
      case HCACHE_BREAKCOPY:
        code = detail::breakCopyCodeOf(e.wHandler);
        if (!code) {
          ++c.stats[kMisses];
          return FALSE;
        }
        e.lpCode = code;
        ++c.stats[kHits];
        break;
      default:
        code = e.lpCode;
        ++c.stats[kHits];
        break;
    }
    s->dwFoundIn = e.dwFoundIn;
    s->fExtra = e.fExtra;
    s->lpCode = code;
    s->wHandler = kind == HCACHE_BREAKCOPY ? detail::breakHandlerOf(e.wHandler) : e.wHandler;
    if (pos > 0) {
      std::swap(c.wKeys[pos], c.wKeys[pos - 1]);
      std::swap(c.wIndex[pos], c.wIndex[pos - 1]);
    }
    return TRUE;
  }
  ++c.stats[kMisses];
  return FALSE;
}

BOOL HCACHEINSERT(const HCACHESEARCH* s, BYTE kind) {
  if (!s || !s->lpszName) return FALSE;
  if (!g_enabled) return TRUE;
  if (!create()) return FALSE;
  Cache& c = g_cache;
  HLOCAL name = copyName(s->lpszName);
  if (!name) return FALSE;
  WORD pos = c.wCount;
  WORD number;
  if (c.wCount == HCACHE_MAX) {
    pos = HCACHE_MAX - 1;
    number = c.wIndex[pos];
    dropEntry(c.entries[number]);
  } else {
    number = c.wCount++;
  }
  Entry& e = c.entries[number];
  e.wKey = s->wKey;
  e.bType = s->bType;
  e.bFlags = static_cast<BYTE>(kind == HCACHE_CODE ? HCACHE_CODE : HCACHE_NOHANDLER);
  e.hName = name;
  if (e.bFlags == HCACHE_CODE) {
    e.dwFoundIn = s->dwFoundIn;
    addUse(e.dwFoundIn);
    e.lpCode = s->lpCode;
    ++c.stats[kInserts];
  } else {
    e.dwFoundIn = CDBREF_NULL;
    e.lpCode = nullptr;
    ++c.stats[kNoHandlerInserts];
  }
  if (s->fBound) {
    e.bFlags |= HCACHE_BOUND;
    e.dwObjectId = s->dwObjectId;
    e.dwTarget = CDBREF_EMPTY;
  } else {
    e.dwTarget = s->dwTarget ? s->dwTarget : CDBREF_EMPTY;
    if (e.dwTarget != CDBREF_EMPTY) addUse(e.dwTarget);
  }
  e.wHandler = s->wHandler;
  e.fExtra = s->fExtra;
  if ((e.bFlags & 0x7F) == HCACHE_CODE) {
    WORD entry = 0;
    if (const BYTE* copy = detail::breakCopyCode(e.dwFoundIn, e.wHandler, &entry)) {
      e.bFlags = static_cast<BYTE>((e.bFlags & HCACHE_BOUND) | HCACHE_BREAKCOPY);
      e.lpCode = copy;
      e.wHandler = entry;
    }
  }
  c.wKeys[pos] = e.wKey;
  c.wIndex[pos] = number;
  return TRUE;
}

void HCACHEPURGE(void) {
  Cache& c = g_cache;
  ++c.stats[kPurges];
  ql::store::hcache::notifyChange();
  if (!c.seg) return;
  // Entries are taken out before their references are dropped, so a drop
  // that comes back here finds an empty cache.
  WORD n = c.wCount;
  c.wCount = 0;
  for (WORD i = 0; i < n; ++i) dropEntry(c.entries[c.wIndex[i]]);
  detail::moveLiveFramesToCopies();
}

DWORD HCACHEMETRICS(WORD index) {
  switch (index) {
    case 1: return g_cache.stats[kHits];
    case 2: return g_cache.stats[kNoHandlerHits];
    case 3: return g_cache.stats[kInserts];
    case 4: return g_cache.stats[kNoHandlerInserts];
    case 5: return g_cache.stats[kPurges];
    case 6: return g_cache.wCount;
    case 7: return g_cache.stats[kMisses];
    default: return 0;
  }
}

void HCACHESTALESCRIPT(HGLOBAL block, DWORD ref) {
  if (!block) return;
  auto base = static_cast<const BYTE*>(GlobalLock(block));
  if (base) HCACHESTALERANGE(base, GlobalSize(block), ref);
  if (base) GlobalUnlock(block);
}

void HCACHESTALERANGE(const BYTE* base, DWORD size, DWORD ref) {
  ql::store::hcache::notifyChange();
  WORD n = base ? handlerCount(base, size) : 0;
  if (n) detail::dropBreaksOf(ref, base, size);
  for (WORD k = 0; k < n; ++k) {
    const BYTE* rec = handlerRecord(base, size, k);
    DWORD len = rec ? handlerRecordLength(base, size, rec) : 0;
    if (!len) continue;
    HEAPRELOCATECODE(rec, len, nullptr);
    // The entry's code address lies 29 bytes into the record, even when the
    // record's name ends before it.
    markRelocate(rec, len > CSHANDLER_CODE ? len : CSHANDLER_CODE + 1u);
  }
}

void HCACHESTALEBLOCK(HGLOBAL block) {
  if (!block) return;
  ql::store::hcache::notifyChange();
  auto base = static_cast<const BYTE*>(GlobalLock(block));
  if (!base) return;
  DWORD size = GlobalSize(block);
  HEAPSAVECODE(base, size);
  markRelocate(base, size);
  detail::liveBlockGone(base, size);
  GlobalUnlock(block);
}

}  // extern "C"

namespace {
// An allocation that fails purges the cache before it gives up.
const bool g_purgeInstalled = (ql::mem::setPurgeStep(ql::mem::Purge::handlerCache, HCACHEPURGE), true);
}  // namespace
