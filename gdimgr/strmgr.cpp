// The string manager: numbered texts read piecemeal from the group resources
// of this library, with a cache of the 64 texts used last.
#include "ql30utl/strmgr.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/kernel.h"
#include "ql30utl/libmain.h"

namespace ql::utl::strmgr {
namespace {

// Reads a group resource of this library piecemeal through a file handle
// that the resource layer bounds to the resource's bytes.
class ResourceReader final : public GroupReader {
 public:
  explicit ResourceReader(HFILE f) : f_(f) {}
  ~ResourceReader() override { _lclose(f_); }
  long read(void* buffer, unsigned bytes) override {
    LONG n = _hread(f_, buffer, static_cast<LONG>(bytes));
    return n < 0 ? -1 : static_cast<long>(n);
  }
  bool skip(long bytes) override { return bytes >= 0 && _llseek(f_, static_cast<LONG>(bytes), 1) != -1; }

 private:
  HFILE f_;
};

HINSTANCE ownModule() { return ql::utl::libraryInstance(); }

class ResourceSource final : public GroupSource {
 public:
  std::unique_ptr<GroupReader> open(WORD group) override {
    HINSTANCE inst = ownModule();
    if (!inst) return nullptr;
    HRSRC r = FindResource(inst, MAKEINTRESOURCE(group), MAKEINTRESOURCE(RT_STRMGRGROUP));
    if (!r) return nullptr;
    HFILE f = AccessResource(inst, r);
    if (f == HFILE_ERROR) return nullptr;
    return std::make_unique<ResourceReader>(f);
  }
};

struct Record {
  WORD group;
  WORD id;
  WORD stamp;
  HLOCAL text;
};

// The cache: records kept contiguous from index 0, and a wrapping clock that
// moves at every hit and every insertion.
Record g_records[kCacheSize];
int g_count = 0;
WORD g_clock = 0;
Stats g_stats;
unsigned g_failAllocs = 0;
ResourceSource g_resources;
GroupSource* g_source = &g_resources;

// Counts what the reader costs.
class CountingReader {
 public:
  explicit CountingReader(std::unique_ptr<GroupReader> r) : r_(std::move(r)) {}
  bool readAll(void* buffer, unsigned bytes) {
    ++g_stats.reads;
    long n = r_->read(buffer, bytes);
    if (n > 0) g_stats.bytes += static_cast<unsigned>(n);
    return n == static_cast<long>(bytes);
  }
  bool skip(long bytes) { return r_->skip(bytes); }

 private:
  std::unique_ptr<GroupReader> r_;
};

// The cached texts live in a local heap of the string manager's own, made on
// first use and released when the program ends.
constexpr UINT kHeapSize = 0xFFF0;
HGLOBAL g_heap = 0;

void clearRecords();

void releaseHeap() {
  clearRecords();
  if (g_heap) GlobalFree(g_heap);
  g_heap = 0;
}

bool ensureHeap() {
  if (g_heap) return true;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kHeapSize);
  if (!h) return false;
  UINT old = PlatformSetDataSegment(h);
  BOOL ok = LocalInit(h, 0, kHeapSize);
  PlatformSetDataSegment(old);
  if (!ok) {
    GlobalFree(h);
    return false;
  }
  g_heap = h;
  std::atexit(releaseHeap);
  return true;
}

// Makes the string manager's heap current for one local-heap call.
class InHeap {
 public:
  InHeap() : old_(PlatformSetDataSegment(g_heap)) {}
  ~InHeap() { PlatformSetDataSegment(old_); }
  InHeap(const InHeap&) = delete;
  InHeap& operator=(const InHeap&) = delete;

 private:
  UINT old_;
};

HLOCAL allocText(UINT bytes) {
  if (g_failAllocs) {
    --g_failAllocs;
    return 0;
  }
  if (!ensureHeap()) return 0;
  InHeap in;
  return LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, bytes);
}

void freeText(HLOCAL h) {
  InHeap in;
  LocalFree(h);
}

void* lockText(HLOCAL h) {
  InHeap in;
  return LocalLock(h);
}

void unlockText(HLOCAL h) {
  InHeap in;
  LocalUnlock(h);
}

// Drops the least recently used record: the greatest age (clock - stamp,
// unsigned 16-bit, so the wrap does no harm); among equal ages the higher
// index. The last record takes its place.
void dropOne() {
  if (g_count == 0) return;
  int victim = 0;
  WORD oldest = 0;
  for (int i = 0; i < g_count; ++i) {
    WORD age = static_cast<WORD>(g_clock - g_records[i].stamp);
    if (i == 0 || age >= oldest) {
      victim = i;
      oldest = age;
    }
  }
  freeText(g_records[victim].text);
  g_records[victim] = g_records[g_count - 1];
  --g_count;
  ++g_stats.dropped;
}

// Reads one text of a group into a new local block; 0 when not found.
HLOCAL readText(WORD group, WORD id) {
  std::unique_ptr<GroupReader> raw = g_source->open(group);
  if (!raw) return 0;
  ++g_stats.opens;
  CountingReader in(std::move(raw));  // closes the resource on every path out

  BYTE header[kHeaderSize];
  if (!in.readAll(header, sizeof header)) return 0;
  WORD count = load16(header);
  if (id < load16(header + 2) || id > load16(header + 4)) return 0;

  BYTE chunk[kChunkEntries * kEntrySize];
  unsigned remaining = count;
  long seek = -1;
  unsigned size = 0;
  while (remaining > 0 && seek < 0) {
    unsigned k = remaining < kChunkEntries ? remaining : kChunkEntries;
    if (!in.readAll(chunk, k * kEntrySize)) return 0;
    remaining -= k;
    for (unsigned j = 0; j < k; ++j) {
      const BYTE* e = chunk + j * kEntrySize;
      if (load16(e) != id) continue;
      // Past the entries still unread, then to the text in the text area.
      seek = static_cast<long>(remaining) * kEntrySize + load16(e + 4);
      size = static_cast<unsigned>(load16(e + 2)) + 1;
      break;
    }
  }
  if (seek < 0) return 0;
  if (size > 0xFFFFu) return 0;  // longer than a local block can hold
  if (!in.skip(seek)) return 0;

  HLOCAL h = allocText(static_cast<UINT>(size));
  while (!h && g_count > 0) {
    dropOne();
    h = allocText(static_cast<UINT>(size));
  }
  if (!h) return 0;
  void* p = lockText(h);
  bool ok = p && in.readAll(p, size);
  if (p) {
    static_cast<char*>(p)[size - 1] = 0;  // the terminator, whatever the resource held
    unlockText(h);
  }
  if (!ok) {
    freeText(h);
    return 0;
  }
  return h;
}

// Copies a cached text, cut to size - 1 characters, always with a zero.
bool copyOut(HLOCAL h, char* buffer, UINT size) {
  const char* p = static_cast<const char*>(lockText(h));
  if (!p) return false;
  size_t n = std::strlen(p);
  if (n > static_cast<size_t>(size) - 1) n = static_cast<size_t>(size) - 1;
  std::memcpy(buffer, p, n);
  buffer[n] = 0;
  unlockText(h);
  return true;
}

void clearRecords() {
  while (g_count > 0) {
    freeText(g_records[g_count - 1].text);
    --g_count;
  }
}

}  // namespace

Stats stats() { return g_stats; }
void resetStats() { g_stats = Stats{}; }
int cachedCount() { return g_count; }

void clearCache(WORD clock) {
  clearRecords();
  g_clock = clock;
}

void setSourceForTesting(GroupSource* source) {
  clearCache();
  g_source = source ? source : &g_resources;
}

void failAllocationsForTesting(unsigned n) { g_failAllocs = n; }

}  // namespace ql::utl::strmgr

using namespace ql::utl::strmgr;

extern "C" {

BOOL GETSTRMGRSTRING(WORD group, WORD id, LPSTR buffer, UINT size) {
  if (size == 0) return FALSE;
  for (int i = g_count - 1; i >= 0; --i) {
    Record& r = g_records[i];
    if (r.group != group || r.id != id) continue;
    r.stamp = ++g_clock;
    ++g_stats.hits;
    return copyOut(r.text, buffer, size) ? TRUE : FALSE;
  }
  HLOCAL h = readText(group, id);
  if (!h) return FALSE;
  if (g_count == kCacheSize) dropOne();
  g_records[g_count++] = Record{group, id, ++g_clock, h};
  return copyOut(h, buffer, size) ? TRUE : FALSE;
}

BOOL LOADRESSTR(SHORT id, LPSTR buffer, UINT size) {
  int q = id / 1000;  // truncates toward zero
  WORD group;
  switch (q) {
    case 0: group = 6; break;
    case 1: case 3: case 4: case 5: case 7: case 8: case 9: group = static_cast<WORD>(q); break;
    default: return FALSE;
  }
  return GETSTRMGRSTRING(group, static_cast<WORD>(id), buffer, size);
}

}  // extern "C"
