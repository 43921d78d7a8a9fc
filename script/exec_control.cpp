// The control family: jumps, calls and forwarded calls, the frames a
// handler opens and closes (ENTER, NEWFRAME, LEAVE, LEAVEVAL) and the
// returns.
//
// Invariants: a machine frame is laid out, from the frame pointer up, as
// the caller's link word, the return pointer, the argument descriptor
// (passed bytes low, declared bytes high) and the arguments; every heap
// frame a handler opens is closed by its LEAVE/LEAVEVAL or by the unwinding
// of PLEXECUTE, and a frame that took a send's target gives the caller's
// self back when it closes.
#include <algorithm>
#include <cstring>

#include "script/debugger.h"
#include "script/exec_frames.h"
#include "script/exec_hot.h"
#include "script/exec_steps.h"
#include "script/opcodes.h"
#include "store/hcache.h"
#include "store/objref.h"
#include "values/heap.h"

namespace ql::script::machine {

// Leaves the running handler's machine frame and continues at its return
// pointer.
void returnFromFrame() {
  Machine& m = M();
  if (m.bp > kStackSize - 8) damaged();
  m.sp = m.bp;
  WORD link = pop16();
  DWORD ret = pop32();
  WORD desc = pop16();
  DWORD args = std::max<DWORD>(desc & 0xFF, desc >> 8);
  need(args);
  m.sp += args;
  m.bp = static_cast<DWORD>(link) - 1u;
  jumpFar(ret);
}

namespace {

void enter(BYTE n) {
  Machine& m = M();
  need(6);
  WORD desc = load16(at(m.sp + 4, 2));
  BYTE passed = static_cast<BYTE>(desc & 0xFF);
  if (passed < n) {
    DWORD gap = n - passed;
    BYTE head[6];
    popBytes(head, 6);
    need(passed);
    reserve(gap + 6);
    BYTE* p = at(m.sp, gap + 6);
    std::memcpy(p, head, 6);
    for (DWORD i = 0; i < gap; i += 4) {
      BYTE nul[4];
      store32(nul, VALUE_EMPTY);
      std::memcpy(p + 6 + i, nul, std::min<DWORD>(4, gap - i));
    }
  }
  store16(at(m.sp + 4, 2), static_cast<WORD>(passed | (WORD{n} << 8)));
  push16(static_cast<WORD>(m.bp + 1));
  m.bp = m.sp;
  m.lastEnter = Place{m.seg, m.ipStart};
}

void newFrame() {
  Machine& m = M();
  HEAP* heap = m.ctx->lpHeap;
  bool tooDeep = m.sp <= kStackReserve || m.sp - kStackReserve <= m.stackLimit;
  bool made = false;
  if (!tooDeep && heap && m.level < HEAP_MAX_FRAMES) {
    const BYTE* owner = m.lastEnter.seg == SEG_STUBS ? kStubs : nullptr;
    if (const CodeSegment* c = segmentOf(m.lastEnter.seg)) owner = c->base;
    uintptr_t addr = owner ? reinterpret_cast<uintptr_t>(owner) + m.lastEnter.off : 0;
    // The frame gets its storage when the handler first makes a heap value.
    made = ql::value::openFrame(heap, addr);
  }
  if (!made) {
    // The handler never started: its frame goes and the error belongs to
    // the caller's call.
    returnFromFrame();
    m.ipStart = m.ip ? m.ip - 1 : 0;
    const CodeSegment* c = segmentOf(m.seg);
    m.op = c && m.ipStart < c->size ? c->base[m.ipStart] : 0;
    raise(2, tooDeep ? ERR_TOODEEP : ERR_NOFRAME);
  }
  frameOpened(m.lastEnter);
}

}  // namespace


// The caller's self comes back when a frame that took a send's target closes.
void restoreSelf(WORD level) {
  Machine& m = M();
  if (level > HEAP_MAX_FRAMES || !m.framesSelf[level]) return;
  if (m.framesSelf[level] & 3) ownPending();
  for (int i = 0; i < 2; ++i) {
    if (!(m.framesSelf[level] & (1 << i))) continue;
    CDBDEREFVALUE(m.rtvars[3 + i]);
    m.rtvars[3 + i] = m.savedSelf[level][i];
  }
  m.framesSelf[level] = 0;
}

void dropPendingSelf() {
  Machine& m = M();
  for (int i = 0; i < 2; ++i) {
    if (m.pending[i] && !(m.pendingBorrowed & (1 << i))) CDBDEREFVALUE(m.pending[i]);
    m.pending[i] = 0;
  }
  m.pendingBorrowed = 0;
}

void ownPending() {
  Machine& m = M();
  for (int i = 0; i < 2; ++i) {
    if (m.pending[i] && (m.pendingBorrowed & (1 << i))) CDBREFVALUE(m.pending[i]);
  }
  m.pendingBorrowed = 0;
}

void holdRuntime(unsigned n) {
  Machine& m = M();
  if (n != kRtFoundIn && n != kRtSelf) return;
  if (m.pendingBorrowed) ownPending();
  const unsigned i = n - kRtFoundIn;
  // The frame whose value the variable holds: the innermost that took one
  // (frames that took none share their caller's).
  for (WORD l = std::min<WORD>(m.level, HEAP_MAX_FRAMES); l > 0; --l) {
    BYTE& taken = m.framesSelf[l];
    if (taken & (1 << i)) return;  // a use of its own already
    if (!(taken & (kBorrowedSelf << i))) continue;
    // From now on that frame holds the variable as if it had taken it: the
    // value has a use of its own, and the caller's comes back at the close.
    taken = static_cast<BYTE>((taken & ~(kBorrowedSelf << i)) | (1 << i));
    m.savedSelf[l][i] = m.rtvars[n];
    CDBREFVALUE(m.rtvars[n]);
    return;
  }
}

namespace {

void leaveFrame() {
  Machine& m = M();
  if (!m.chain || m.level <= m.chain->wLevel) damaged();
  ++m.framesClosed;
  if (m.savedSend == m.level) --m.savedSend;
  restoreSelf(m.level);
  --m.level;
  m.lowWater = std::min(m.lowWater, m.level);
  ql::value::closeFrame(m.ctx->lpHeap);
  m.ctx->nFrame = m.level;
}

}  // namespace


namespace {

[[gnu::noinline]] void enterAndOpenFrameInSteps(DWORD start, BYTE n) {
  Machine& m = M();
  m.ipStart = start;
  m.op = ENTER;
  m.ip = start + 2;
  enter(n);
  m.ipStart = start + 2;
  m.op = NEWFRAME;
  m.ip = start + 3;
  newFrame();
}

}  // namespace

void enterAndOpenFrame(const CodeSegment& c, DWORD start, BYTE n) {
  if (!enterDirect(c, start, n)) enterAndOpenFrameInSteps(start, n);
}

// ---------------------------------------------------------------------------
// The steps.

void stepJump(const BYTE* o, BYTE op) { jump(o, op); }

void stepJumpIndirect(const BYTE*, BYTE) {
  DWORD far = pop32();
  jumpFar(load32(resolve(far, 4, false)));
}

void stepJumpFar(const BYTE*, BYTE) { jumpFar(pop32()); }

void stepJumpLabel(const BYTE*, BYTE) {
  Machine& m = M();
  WORD label = pop16();
  Place b = codeBase();
  m.seg = b.seg;
  m.ip = b.off + label;
}

void stepPushLabel(const BYTE* o, BYTE) {
  Machine& m = M();
  Place b = codeBase();
  int64_t t = int64_t(m.ip) + static_cast<int16_t>(w0Of(o)) - b.off;
  if (b.seg != m.seg || t < 0 || t > 0xFFFF) damaged();
  push16(static_cast<WORD>(t));
}

void stepCall(const BYTE*, BYTE) {
  Machine& m = M();
  WORD desc = pop16();
  DWORD callee = pop32();
  push16(desc);
  push32(farPointer(m.seg, static_cast<WORD>(m.ip)));
  jumpFar(callee);
}

void stepForwardCall(const BYTE*, BYTE) {
  Machine& m = M();
  DWORD callee = pop32();
  if (m.bp > kStackSize - 8) damaged();
  WORD desc = load16(at(m.bp + 6, 2));
  DWORD args = std::max<DWORD>(desc & 0xFF, desc >> 8);
  pushBytes(at(m.bp + 8, args), args);
  push16(static_cast<WORD>(args));
  push32(farPointer(m.seg, static_cast<WORD>(m.ip)));
  jumpFar(callee);
}

void stepEnter(const BYTE* o, BYTE) { enter(o[0]); }
void stepNewFrame(const BYTE*, BYTE) { newFrame(); }

void stepLeave(const BYTE*, BYTE) {
  leaveFrame();
  M().reg = 0;
  returnFromFrame();
}


[[gnu::noinline]] void leaveValueInSteps() {
  Machine& m = M();
  VALUE v = pop32();
  WORD k = VALUEKIND(v);
  if (!m.chain || m.level <= m.chain->wLevel) damaged();
  if (k >= 4 && k != VK_SETKEYWORD) v = copyValue(v, m.level - 1);
  leaveFrame();
  m.reg = v;
  returnFromFrame();
  push32(v);
}

void stepLeaveValue(const BYTE*, BYTE) {
  if (!leaveValueDirect()) leaveValueInSteps();
}

void stepReturn(const BYTE*, BYTE op) {
  Machine& m = M();
  if (op == RET) {
    m.reg = 0;
    returnFromFrame();
    return;
  }
  DWORD v = pop32();  // RETD
  m.reg = v;
  returnFromFrame();
  push32(v);
}

void stepStubReturn(const BYTE*, BYTE) {
  Machine& m = M();
  m.reg = 0;
  DWORD ret = pop32();
  WORD desc = pop16();
  need(desc & 0xFF);
  m.sp += desc & 0xFF;
  jumpFar(ret);
}

// A break byte: the debugger's hook sees the handler stopped here; then the
// instruction the byte covers runs, read again with the breakpoints
// disarmed, and they are armed again (also when it fails). A break that
// covers nothing is passed over.
void stepBreak(const BYTE*, BYTE) {
  Machine& m = M();
  const DWORD at = m.ipStart;
  const WORD seg = m.seg;
  if (BreakHook hook = breakHook()) hook(m.ctx, ErrorPlace{seg, at, BREAK, m.level});
  constexpr WORD kArm = 1, kDisarm = 2;
  struct Armed {
    ~Armed() { CDBBREAKPOINTSTATE(kArm); }
  } armedAgain;
  CDBBREAKPOINTSTATE(kDisarm);
  const CodeSegment* c = segmentOf(seg);
  if (!c || at >= c->size || c->base[at] == BREAK) return;
  // The dispatch counted the break byte as the covered instruction's step:
  // it is given back for the instruction to count once.
  if (m.budget) --m.steps;
  if (runPlain(c->base, c->size, at)) return;
  if (m.budget) ++m.steps;
  if (m.budget && m.steps >= m.budget) raise(1, 0);  // the budget ends here, as the dispatch would
  damaged();
}
void stepEnd(const BYTE*, BYTE) { damaged(); }

}  // namespace ql::script::machine
