// Code segments and far pointers: the exit stubs and the native system
// message stubs, the registered blocks, heap blocks as read-only segments,
// and the checked resolution of a far pointer to bytes.
//
// Invariants: a segment's bytes are reached only through segmentOf() or
// readable(), and resolve() answers only bytes inside the named segment
// (writes only on the stack); a bad pointer is damaged code.
#include <algorithm>
#include <cstring>

#include "platform/kernel.h"
#include "script/exec_steps.h"
#include "script/opcodes.h"
#include "script/send.h"
#include "store/status.h"
#include "values/heap.h"

namespace ql::script::machine {

namespace {

// The stub segment: the three exit stubs, then one 3-byte stub per system
// message 0-262 at kSysMsgStubs + 3n: SYSMSG n for a message whose default
// is native (SYSMSGVAL for 225, which answers a value), STUBRET for the others.
struct StubSegment {
  BYTE bytes[kSysMsgStubs + kSysMsgStubSize * kSysMsgCount] = {STUBRET, EXITREG, EXITPOP};
  StubSegment() {
    constexpr WORD kValueMessage = 225;
    for (WORD n = 0; n < kSysMsgCount; ++n) {
      BYTE* p = bytes + kSysMsgStubs + kSysMsgStubSize * n;
      bool native = n == kValueMessage || hasNativeDefault(n);
      p[0] = !native ? STUBRET : n == kValueMessage ? SYSMSGVAL : SYSMSG;
      store16(p + 1, native ? n : 0);
    }
  }
};
const StubSegment g_stubSegment;

}  // namespace

const BYTE* const kStubs = g_stubSegment.bytes;
const DWORD kStubsSize = sizeof(StubSegment::bytes);
const CodeSegment kStubSegment{kStubs, kStubsSize, nullptr, nullptr};

namespace {

// The end of the code segment (or the stubs) that holds an address, 0 for
// none: the values layer bounds the constants of code values with it.
uintptr_t codeEndOf(uintptr_t address) {
  auto within = [address](const BYTE* base, DWORD size) {
    auto b = reinterpret_cast<uintptr_t>(base);
    return base && address >= b && address < b + size;
  };
  if (within(kStubs, kStubsSize)) return reinterpret_cast<uintptr_t>(kStubs) + kStubsSize;
  for (const CodeSegment& c : M().segs)
    if (within(c.base, c.size)) return reinterpret_cast<uintptr_t>(c.base) + c.size;
  return 0;
}
[[maybe_unused]] const bool kCodeEndInstalled = (ql::value::setCodeEndQuery(&codeEndOf), true);

// The bytes of a heap block: its base and the size the platform gives it.
bool heapSegment(WORD seg, const BYTE** base, DWORD* size) {
  HEAP* heap = M().ctx ? M().ctx->lpHeap : nullptr;
  if (!heap || seg < SEG_HEAP_FIRST || seg - SEG_HEAP_FIRST >= heap->nBlocks) return false;
  unsigned b = seg - SEG_HEAP_FIRST;
  if (b >= ql::mem::MAX_BLOCKS || !heap->selBlocks[b] || !heap->blockBase[b]) return false;
  *base = heap->blockBase[b];
  *size = static_cast<DWORD>(std::min<uint64_t>(GlobalSize(heap->selBlocks[b]), 0x10000));
  return true;
}

}  // namespace

// The segment's base and size for reading, or false.
bool readable(WORD seg, const BYTE** base, DWORD* size) {
  if (seg == SEG_STACK) {
    *base = M().stack.data();
    *size = kStackSize;
    return true;
  }
  if (const CodeSegment* c = segmentOf(seg)) {
    *base = c->base;
    *size = c->size;
    return true;
  }
  return heapSegment(seg, base, size);
}

// Bytes at a far pointer: the stack (read and write), a code segment or a
// heap block (read only).
BYTE* resolve(DWORD far, DWORD n, bool write) {
  WORD seg = static_cast<WORD>(far >> 16);
  DWORD off = far & 0xFFFF;
  if (seg == SEG_STACK) return at(off, n);
  const BYTE* hb = nullptr;
  DWORD hs = 0;
  if (!write && heapSegment(seg, &hb, &hs)) {
    if (off > hs || n > hs - off) damaged();
    return const_cast<BYTE*>(hb + off);
  }
  const CodeSegment* c = segmentOf(seg);
  if (!c || write || off > c->size || n > c->size - off) damaged();
  return const_cast<BYTE*>(c->base + off);
}

}  // namespace ql::script::machine

namespace ql::script {

DWORD nativeDefaultStub(WORD n) {
  using namespace machine;
  if (n >= kSysMsgCount) return 0;
  return farPointer(SEG_STUBS, static_cast<WORD>(kSysMsgStubs + kSysMsgStubSize * n));
}

}  // namespace ql::script

using namespace ql::script;
using namespace ql::script::machine;
using ql::load16;

extern "C" {

WORD PLREGISTERBLOCK(const BYTE* block, DWORD size, WORD* status) {
  WORD dummy;
  if (!status) status = &dummy;
  *status = ERR_DAMAGED;
  if (!block || size < 18 || size > 0xFFFF) return 0;
  WORD format = load16(block);
  if (format != 0x0221) {
    if (format < 0x0221) *status = CDBSTATUS_SCRIPT_OTHER_VERSION;
    return 0;
  }
  WORD index = load16(block + 6), codeOff = load16(block + 8);
  if (index != 16) return 0;
  WORD n = load16(block + 16);
  if (DWORD{codeOff} != 18u + 4u * n || codeOff > size) return 0;
  for (WORD k = 0; k < n; ++k) {
    DWORD h = DWORD{codeOff} + load16(block + 20 + 4 * k);
    if (h + 29 > size) return 0;
  }
  for (unsigned i = 0; i < kMaxCodeSegments; ++i) {
    CodeSegment& c = M().segs[i];
    if (!c.base) {
      c.base = block;
      c.size = size;
      ++M().segmentEpoch;
      *status = 0;
      return static_cast<WORD>(SEG_CODE_FIRST + i);
    }
  }
  *status = ERR_NOFRAME;
  return 0;
}

void PLUNREGISTERBLOCK(WORD segment) {
  if (segment >= SEG_CODE_FIRST && segment - SEG_CODE_FIRST < int(kMaxCodeSegments))
    M().segs[segment - SEG_CODE_FIRST] = CodeSegment{};
  ++M().segmentEpoch;
}

DWORD PLHANDLERADDRESS(WORD segment, UINT index) {
  const CodeSegment* c = segmentOf(segment);
  if (!c || segment == SEG_STUBS) return 0;
  WORD n = load16(c->base + 16);
  if (index >= n) return 0;
  DWORD off = DWORD{load16(c->base + 8)} + load16(c->base + 20 + 4 * index) + 29;
  if (off >= c->size || off > 0xFFFF) return 0;
  return farPointer(segment, static_cast<WORD>(off));
}

BOOL PLCODESEGMENTBYTES(WORD segment, const BYTE** base, DWORD* size) {
  const CodeSegment* c = segmentOf(segment);
  if (!c || segment < SEG_CODE_FIRST || !base || !size) return FALSE;
  *base = c->base;
  *size = c->size;
  return TRUE;
}

}  // extern "C"
