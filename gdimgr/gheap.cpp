// Global heaps. Each routine runs one local-heap call with the heap's
// segment as the current data segment and gives its result back unchanged.
#include "ql30utl/gheap.h"

#include <cstring>

#include "platform/kernel.h"

namespace {

constexpr UINT kInstanceArea = 16;

// Selects the heap's segment for the life of the object.
class DataSegment {
 public:
  explicit DataSegment(UINT selector) : previous_(PlatformSetDataSegment(selector)) {}
  ~DataSegment() { PlatformSetDataSegment(previous_); }
  DataSegment(const DataSegment&) = delete;
  DataSegment& operator=(const DataSegment&) = delete;

 private:
  UINT previous_;
};

// A selector that names no global block must not reach the local heap
// routines as a data segment (they would fall back to another heap).
bool isSegment(UINT selector) { return selector != 0 && GlobalSize(static_cast<HGLOBAL>(selector)) != 0; }

}  // namespace

extern "C" {

UINT GHEAPCREATE(UINT headerSize, UINT heapSize, UINT globalFlags) {
  DWORD total = static_cast<DWORD>(heapSize) + headerSize + kInstanceArea;
  HGLOBAL seg = GlobalAlloc(globalFlags, total);
  if (!seg) return 0;
  // The heap's bounds are 16-bit sums: a heap that does not fit 64 KB fails.
  UINT start = static_cast<UINT>(headerSize + kInstanceArea);
  UINT end = static_cast<UINT>(heapSize + headerSize + kInstanceArea);
  if (!LocalInit(seg, start, end)) {
    GlobalFree(seg);
    return 0;
  }
  auto* bytes = static_cast<uint8_t*>(GlobalLock(seg));
  if (!bytes) {
    GlobalFree(seg);
    return 0;
  }
  std::memset(bytes + kInstanceArea, 0, headerSize);
  GlobalUnlock(seg);
  return seg;
}

HGLOBAL GHEAPDELETE(UINT selector) {
  if (!isSegment(selector)) return 0;
  return GlobalFree(static_cast<HGLOBAL>(selector));
}

HLOCAL GHEAPALLOC(UINT selector, UINT localFlags, UINT bytes) {
  if (!isSegment(selector)) return 0;
  DataSegment ds(selector);
  return LocalAlloc(localFlags, bytes);
}

HLOCAL GHEAPFREE(UINT selector, HLOCAL h) {
  if (!isSegment(selector)) return h;
  DataSegment ds(selector);
  return LocalFree(h);
}

UINT GHEAPLOCK(UINT selector, HLOCAL h) {
  if (!isSegment(selector)) return 0;
  DataSegment ds(selector);
  auto* p = static_cast<uint8_t*>(LocalLock(h));
  auto* base = static_cast<uint8_t*>(GlobalFarPtr(MAKELONG(0, static_cast<WORD>(selector))));
  if (!p || !base) return 0;
  return static_cast<UINT>(p - base);
}

BOOL GHEAPUNLOCK(UINT selector, HLOCAL h) {
  if (!isSegment(selector)) return 0;
  DataSegment ds(selector);
  return LocalUnlock(h);
}

UINT GHEAPSIZE(UINT selector, HLOCAL h) {
  if (!isSegment(selector)) return 0;
  DataSegment ds(selector);
  return LocalSize(h);
}

HLOCAL GHEAPREALLOC(UINT selector, HLOCAL h, UINT bytes, UINT flags) {
  if (!isSegment(selector)) return 0;
  DataSegment ds(selector);
  return LocalReAlloc(h, bytes, flags);
}

}  // extern "C"
