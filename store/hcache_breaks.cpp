// Breakpoints: private copies of handler records with break opcodes.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "memory/alloc_retry.h"
#include "platform/kernel.h"
#include "store/status.h"
#include "store/hcache.h"
#include "values/heap.h"

namespace ql::store::hcache {
namespace {

// The live record is present, or gone with its block (the copy then keeps
// the last bytes seen). Code that moves drops its breakpoints instead of
// following the record, so no entry is ever in the relocated state.
enum : WORD { kLivePresent = 0, kLiveGone = 2 };

struct BreakEntry {
  WORD wKey = 0;
  BYTE bType = 0;
  std::string name;
  WORD wHandler = 0;
  DWORD dwObject = CDBREF_NULL;  // the null reference marks a free entry
  WORD wHandlerKey = 0;
  HGLOBAL hCopy = 0;
  BYTE* lpCopy = nullptr;
  WORD wLength = 0;
  BYTE* lpLive = nullptr;
  BYTE* lpLiveFirst = nullptr;
  WORD wState = kLivePresent;
  std::vector<WORD> breaks;
  std::vector<BYTE> original;  // the live bytes as last seen
  WORD nextFree = 0xFFFF;
  bool used() const { return dwObject != CDBREF_NULL; }
};

struct Table {
  WORD wCount = 0;
  WORD wFreeHead = 0xFFFF;
  std::array<BreakEntry, BREAKS_MAX> entries;
};

Table g_table;
bool g_armed = false;
InBook g_inBook = nullptr;

// The handler record in the object's loaded script, by its key.
BYTE* locate(DWORD ref, WORD key, WORD* number, WORD* length) {
  const ReferenceOps& ops = detail::referenceOps();
  HGLOBAL script = ops.scriptOf ? ops.scriptOf(ref) : 0;
  if (!script) return nullptr;
  auto* base = static_cast<BYTE*>(GlobalLock(script));
  DWORD size = GlobalSize(script);
  BYTE* found = nullptr;
  WORD n = base ? handlerCount(base, size) : 0;
  WORD index = base ? ql::load16(base + 6) : 0;
  for (WORD k = 0; k < n && !found; ++k) {
    if (ql::load16(base + index + 2u + 4u * k) != key) continue;
    const BYTE* rec = handlerRecord(base, size, k);
    DWORD len = rec ? handlerRecordLength(base, size, rec) : 0;
    if (len <= CSHANDLER_CODE) continue;
    found = const_cast<BYTE*>(rec);
    *number = k;
    *length = static_cast<WORD>(len);
  }
  if (base) GlobalUnlock(script);
  return found;
}

BreakEntry* find(DWORD ref, WORD key, WORD* number = nullptr) {
  for (WORD i = 0; i < g_table.wCount; ++i) {
    BreakEntry& b = g_table.entries[i];
    if (b.used() && b.dwObject == ref && b.wHandlerKey == key) {
      if (number) *number = i;
      return &b;
    }
  }
  return nullptr;
}

// The bytes the copy is made from: the live record while it is there.
const BYTE* source(const BreakEntry& b) { return b.wState == kLiveGone ? b.original.data() : b.lpLive; }

void fillCopy(BreakEntry& b, bool withBreaks) {
  const BYTE* from = source(b);
  if (from != b.original.data()) b.original.assign(from, from + b.wLength);
  std::memcpy(b.lpCopy, b.original.data(), b.wLength);
  if (!withBreaks) return;
  for (WORD off : b.breaks) b.lpCopy[CSHANDLER_CODE + off] = CS_BREAK_OPCODE;
}

bool offsetsFit(WORD length, WORD count, const WORD* offsets) {
  for (WORD i = 0; i < count; ++i)
    if (DWORD{CSHANDLER_CODE} + offsets[i] >= length) return false;
  return true;
}

void removeEntry(WORD number) {
  BreakEntry& b = g_table.entries[number];
  if (!b.used()) return;
  detail::cacheLeaveCopy(number);
  if (b.wState == kLiveGone) {
    // Frames on the copy keep their own copy of it.
    HEAPRELOCATECODE(b.lpCopy, b.wLength, nullptr);
  } else {
    HEAPRELOCATECODE(b.lpCopy, b.wLength, b.lpLive);
  }
  GlobalUnlock(b.hCopy);
  GlobalFree(b.hCopy);
  DWORD ref = b.dwObject;
  b = BreakEntry{};
  const ReferenceOps& ops = detail::referenceOps();
  if (ops.dropUse && isCountedReference(ref)) ops.dropUse(ref);
  if (number + 1 == g_table.wCount) {
    --g_table.wCount;
    // Free entries now at the end leave the table too.
    while (g_table.wCount && !g_table.entries[g_table.wCount - 1].used()) --g_table.wCount;
    WORD* link = &g_table.wFreeHead;
    while (*link != 0xFFFF) {
      if (*link >= g_table.wCount)
        *link = g_table.entries[*link].nextFree;
      else
        link = &g_table.entries[*link].nextFree;
    }
  } else {
    b.nextFree = g_table.wFreeHead;
    g_table.wFreeHead = number;
  }
}

template <typename Pred>
void removeWhere(Pred pred) {
  for (WORD i = g_table.wCount; i-- > 0;)
    if (i < g_table.wCount && g_table.entries[i].used() && pred(g_table.entries[i])) removeEntry(i);
}

bool liveIn(const BreakEntry& b, const BYTE* start, DWORD length) {
  return b.wState != kLiveGone && b.lpLive >= start && b.lpLive < start + length;
}

}  // namespace

InBook setInBook(InBook inBook) {
  InBook old = g_inBook;
  g_inBook = inBook;
  return old;
}

WORD breakCount() { return g_table.wCount; }

namespace detail {

const BYTE* breakCopyCode(DWORD object, WORD handler, WORD* entry) {
  for (WORD i = 0; i < g_table.wCount; ++i) {
    BreakEntry& b = g_table.entries[i];
    if (b.used() && b.dwObject == object && b.wHandler == handler) {
      *entry = i;
      return b.lpCopy + CSHANDLER_CODE;
    }
  }
  return nullptr;
}

const BYTE* breakCopyCodeOf(WORD entry) {
  if (entry >= g_table.wCount || !g_table.entries[entry].used()) return nullptr;
  return g_table.entries[entry].lpCopy + CSHANDLER_CODE;
}

WORD breakHandlerOf(WORD entry) { return entry < BREAKS_MAX ? g_table.entries[entry].wHandler : 0; }

void moveLiveFramesToCopies() {
  for (WORD i = 0; i < g_table.wCount; ++i) {
    BreakEntry& b = g_table.entries[i];
    if (b.used() && b.wState != kLiveGone) HEAPRELOCATECODE(b.lpLive, b.wLength, b.lpCopy);
  }
}

void dropBreaksOf(DWORD ref, const BYTE* start, DWORD length) {
  removeWhere([&](const BreakEntry& b) { return b.dwObject == ref || liveIn(b, start, length); });
}

void liveBlockGone(const BYTE* start, DWORD length) {
  for (WORD i = 0; i < g_table.wCount; ++i) {
    BreakEntry& b = g_table.entries[i];
    if (!b.used() || !liveIn(b, start, length)) continue;
    b.original.assign(b.lpLive, b.lpLive + b.wLength);
    b.wState = kLiveGone;
    b.lpLive = nullptr;
  }
}

void resetBreaks() {
  removeWhere([](const BreakEntry&) { return true; });
  g_table = Table{};
  g_armed = false;
}

}  // namespace detail
}  // namespace ql::store::hcache

using namespace ql::store::hcache;

extern "C" {

WORD CDBGETHANDLERBREAKCOUNT(DWORD ref, WORD key) {
  BreakEntry* b = find(ref, key);
  return b ? static_cast<WORD>(b->breaks.size()) : 0;
}

WORD CDBGETHANDLERBREAKS(DWORD ref, WORD key, WORD* buffer) {
  BreakEntry* b = find(ref, key);
  if (!b || !buffer) return 0;
  std::copy(b->breaks.begin(), b->breaks.end(), buffer);
  return static_cast<WORD>(b->breaks.size());
}

BOOL CDBSETHANDLERBREAKS(DWORD ref, WORD key, WORD count, const WORD* offsets) {
  WORD number = 0;
  BreakEntry* b = find(ref, key, &number);
  if (count == 0) {
    if (b) removeEntry(number);
    return TRUE;
  }
  if (!offsets) return FALSE;
  if (b) {
    if (!offsetsFit(b->wLength, count, offsets)) return FALSE;
    b->breaks.assign(offsets, offsets + count);
    fillCopy(*b, g_armed);
    return TRUE;
  }
  WORD handler = 0, length = 0;
  BYTE* live = locate(ref, key, &handler, &length);
  if (!live || !offsetsFit(length, count, offsets)) return FALSE;
  bool fromFree = g_table.wFreeHead != 0xFFFF;
  if (!fromFree && g_table.wCount >= BREAKS_MAX) return FALSE;
  // The copy is made before the entry counts as used: its allocation may
  // purge the cache, which walks the used entries.
  HGLOBAL hCopy = GLOBALALLOCRETRY(GMEM_MOVEABLE | GMEM_SHARE, length);
  auto* copy = hCopy ? static_cast<BYTE*>(GlobalLock(hCopy)) : nullptr;
  if (!copy) {
    if (hCopy) GlobalFree(hCopy);
    return FALSE;
  }
  fromFree = g_table.wFreeHead != 0xFFFF;
  if (!fromFree && g_table.wCount >= BREAKS_MAX) {
    GlobalUnlock(hCopy);
    GlobalFree(hCopy);
    return FALSE;
  }
  if (fromFree) {
    number = g_table.wFreeHead;
    g_table.wFreeHead = g_table.entries[number].nextFree;
  } else {
    number = g_table.wCount++;
  }
  BreakEntry& e = g_table.entries[number];
  e = BreakEntry{};
  e.wKey = key;
  e.bType = live[0];
  e.name = reinterpret_cast<const char*>(live + ql::load16(live + 5));
  e.wHandler = handler;
  e.dwObject = ref;
  e.wHandlerKey = key;
  e.hCopy = hCopy;
  e.lpCopy = copy;
  e.wLength = length;
  e.lpLive = e.lpLiveFirst = live;
  e.breaks.assign(offsets, offsets + count);
  const ReferenceOps& ops = detail::referenceOps();
  if (ops.addUse && isCountedReference(ref)) ops.addUse(ref);
  fillCopy(e, g_armed);
  HEAPRELOCATECODE(live, length, copy);
  detail::cacheUseCopy(ref, handler, number, copy + CSHANDLER_CODE);
  return TRUE;
}

void CDBCLEAROBJECTBREAKS(DWORD ref) {
  removeWhere([ref](const BreakEntry& b) { return b.dwObject == ref; });
}

WORD CDBBREAKPOINTSTATE(WORD operation) {
  if (operation > 2) CDBFATALHERE();
  for (WORD i = g_table.wCount; i-- > 0;) {
    if (i >= g_table.wCount || !g_table.entries[i].used()) continue;
    if (operation == 0)
      removeEntry(i);
    else
      fillCopy(g_table.entries[i], operation == 1);
  }
  g_armed = operation == 1;
  return g_armed ? 1 : 0;
}

WORD CDBGETBREAKOPCODE(DWORD ref, WORD key, WORD offset) {
  const BYTE* rec = nullptr;
  WORD length = 0;
  if (BreakEntry* b = find(ref, key)) {
    rec = source(*b);
    length = b->wLength;
  } else {
    WORD handler = 0;
    rec = locate(ref, key, &handler, &length);
  }
  if (!rec || DWORD{CSHANDLER_CODE} + offset >= length) return CS_BREAK_OPCODE;
  return rec[CSHANDLER_CODE + offset];
}

void BREAKSDROPOBJECT(DWORD ref) {
  CDBCLEAROBJECTBREAKS(ref);
  HEAPNOTIFYOBJECTGONE(ref);
}

void BREAKSDROPBOOK(void* bookEntry) {
  if (g_inBook) removeWhere([bookEntry](const BreakEntry& b) { return g_inBook(b.dwObject, bookEntry); });
  HEAPNOTIFYBOOKGONE(bookEntry);
  HCACHEPURGE();
}

}  // extern "C"
