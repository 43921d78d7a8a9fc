// The commonest frame instructions written at once: a handler's ENTER with
// its NEWFRAME, and LEAVEVAL of a value held whole in its word. Shared by
// the control family (exec_control.cpp) and the fused steps (fused.cpp).
// Internal to the script runtime.
//
// Invariants: each routine answers false having changed nothing whenever
// any check of its instructions could fail or the full routine has work to
// do (missing arguments, a value to copy, a frame that cannot be had); the
// caller then runs the instructions as usual, so faults, errors and their
// places are the plain instructions'. Otherwise the machine is left exactly
// as the instructions leave it.
#pragma once

#include <algorithm>

#include "script/exec_steps.h"
#include "values/heap.h"
#include "values/value.h"

namespace ql::script::machine {

// The machine's side of a handler frame just opened in the heap: the level
// and its code base (`entered`, the ENTER the frame belongs to: passed by
// value, so that it is not read back from the record just written).
inline void levelOpened(Place entered) {
  Machine& m = M();
  ++m.level;
  m.base[m.level] = entered;
  m.ctx->nFrame = m.level;
}

// A frame opened by a call to self from a handler of self (recursion): both
// variables stay the caller's own values, borrowed by the frame.
inline void selfCallFrameOpened(Place entered) {
  Machine& m = M();
  levelOpened(entered);
  m.framesSelf[m.level] = kBorrowedSelf | (kBorrowedSelf << 1);
  m.pendingBorrowed = 0;
}

// A handler frame just opened, the send's target taken as self.
inline void frameOpened(Place entered) {
  Machine& m = M();
  if (m.pendingBorrowed == 3 && m.pending[0] && m.pending[1]) {
    m.pending[0] = m.pending[1] = 0;
    selfCallFrameOpened(entered);
    return;
  }
  levelOpened(entered);
  m.framesSelf[m.level] = 0;
  for (int i = 0; i < 2; ++i) {
    if (!m.pending[i]) continue;
    if (m.pendingBorrowed & (1 << i)) {
      // The caller's own value (nothing changed it since the send): the
      // variable stays as it is.
      m.framesSelf[m.level] |= static_cast<BYTE>(kBorrowedSelf << i);
      m.pending[i] = 0;
      continue;
    }
    m.framesSelf[m.level] |= static_cast<BYTE>(1 << i);
    m.savedSelf[m.level][i] = m.rtvars[3 + i];
    m.rtvars[3 + i] = m.pending[i];
    m.pending[i] = 0;
  }
  m.pendingBorrowed = 0;
}

// ENTER n and NEWFRAME when every argument was passed and the frame can be
// had: their effects written at once. False, with nothing changed, for
// every other case (the instructions then run one by one and fail at their
// place).
// `c` is the running segment, whose base owns the frame. `kSelfCall`: the
// call is one to self from a handler of self with no target pending, whose
// frame borrows both variables (the fused call step).
template <bool kSelfCall = false>
[[gnu::always_inline]] inline bool enterDirect(const CodeSegment& c, DWORD start, BYTE n) {
  Machine& m = M();
  const DWORD sp = m.sp;
  if (sp > kStackSize - 6 || sp < 2) return false;
  BYTE* s = m.stack.data();
  const WORD desc = load16(s + sp + 4);
  const BYTE passed = static_cast<BYTE>(desc & 0xFF);
  const DWORD top = sp - 2;  // after ENTER's link word
  HEAP* heap = m.ctx->lpHeap;
  if (passed < n || top <= kStackReserve || top - kStackReserve <= m.stackLimit || !heap ||
      m.level >= HEAP_MAX_FRAMES)
    return false;
  if (!ql::value::openFrame(heap, reinterpret_cast<uintptr_t>(c.base) + start)) return false;
  store16(s + sp + 4, static_cast<WORD>(passed | (WORD{n} << 8)));
  store16(s + top, static_cast<WORD>(m.bp + 1));
  m.sp = m.bp = top;
  const Place entered{m.seg, start};
  m.lastEnter = entered;
  m.ipStart = start + 2;
  m.op = NEWFRAME;
  m.ip = start + 3;
  if constexpr (kSelfCall) selfCallFrameOpened(entered);
  else frameOpened(entered);
  return true;
}

// LEAVEVAL of a value held whole in its word (nothing to copy into the
// caller's frame) from a sound frame: its effects written at once. False,
// with nothing changed, for every other case.
[[gnu::always_inline]] inline bool leaveValueDirect() {
  Machine& m = M();
  const DWORD sp = m.sp, bp = m.bp;
  if (sp > kStackSize - 4 || bp > kStackSize - 8) return false;
  BYTE* s = m.stack.data();
  const VALUE v = load32(s + sp);
  const WORD k = VALUEKIND(v);
  HEAP* heap = m.ctx->lpHeap;
  if ((k >= 4 && k != VK_SETKEYWORD) || !m.chain || m.level <= m.chain->wLevel || !heap) return false;
  const WORD desc = load16(s + bp + 6);
  const DWORD args = std::max<DWORD>(desc & 0xFF, desc >> 8);
  if (args > kStackSize - 8 - bp) return false;
  // The frame closes (as leaveFrame), then the handler returns (as
  // returnFromFrame) and the value goes onto the caller's stack.
  ++m.framesClosed;
  if (m.savedSend == m.level) --m.savedSend;
  if (BYTE& taken = m.framesSelf[m.level]) {
    if (taken & 3) restoreSelf(m.level);
    else taken = 0;  // borrowed only: nothing to give back
  }
  --m.level;
  m.lowWater = std::min(m.lowWater, m.level);
  ql::value::closeFrame(heap);
  m.ctx->nFrame = m.level;
  m.reg = v;
  const WORD link = load16(s + bp);
  const DWORD ret = load32(s + bp + 2);
  m.sp = bp + 8 + args - 4;
  store32(s + m.sp, v);
  m.bp = static_cast<DWORD>(link) - 1u;
  jumpFar(ret);
  return true;
}

// LEAVEVAL the long way, for what leaveValueDirect refuses: a value copied
// into the caller's frame, or a frame found damaged.
void leaveValueInSteps();

}  // namespace ql::script::machine
