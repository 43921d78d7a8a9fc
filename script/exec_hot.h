// The plain instructions a loop of locals runs most (pushes of locals and
// immediates, the increment of a local, the word compare, the jumps), with
// their bodies visible to the dispatch. The step routines of these
// instructions (exec_stack.cpp, exec_control.cpp) are these same bodies; the
// dispatch runs them in place of a call through the step table. (Inside the
// fused chain every plain instruction goes through the table, by runPlain in
// exec_steps.h: the chain's body stays small, which measured faster there.)
// Internal to the script runtime.
//
// Invariants: a body here does exactly what its step routine does (it is
// the step routine's body), so an instruction behaves, fails and counts the
// same whichever way the dispatch reaches it.
#pragma once

#include "script/exec_steps.h"
#include "script/machine.h"
#include "script/opcodes.h"

namespace ql::script::machine {

// PUSHLB PUSHLW PUSHLD PUSHLQ PUSHLT
[[gnu::always_inline]] inline void pushLocal(const BYTE* o, BYTE op) {
  switch (op) {
    case PUSHLB: push16(*at(local(w0Of(o), 1), 1)); break;
    case PUSHLW: push16(load16(at(local(w0Of(o), 2), 2))); break;
    case PUSHLD: push32(load32(at(local(w0Of(o), 4), 4))); break;
    case PUSHLQ: pushBytes(at(local(w0Of(o), 8), 8), 8); break;
    default: pushBytes(at(local(w0Of(o), 10), 10), 10); break;  // PUSHLT
  }
}

// PUSHIB PUSHIW PUSHID PUSHIQ
[[gnu::always_inline]] inline void pushImmediate(const BYTE* o, BYTE op) {
  switch (op) {
    case PUSHIB: push16(o[0]); break;
    case PUSHIW: push16(w0Of(o)); break;
    case PUSHID: push32(load32(o)); break;
    default: pushBytes(o, 8); break;  // PUSHIQ
  }
}

// INCLD
[[gnu::always_inline]] inline void incrementLocal(const BYTE* o) {
  BYTE* p = at(local(w0Of(o), 4), 4);
  store32(p, load32(p) + 1);
}

// GED
[[gnu::always_inline]] inline void greaterEqual() {
  auto top = static_cast<int32_t>(pop32());
  auto next = static_cast<int32_t>(pop32());
  push16(top >= next ? 1 : 0);
}

// JMP JTW JFW JFD JTD JNZKEEP
[[gnu::always_inline]] inline void jump(const BYTE* o, BYTE op) {
  switch (op) {
    case JMP: jumpRel(w0Of(o)); break;
    case JTW: if (pop16() != 0) jumpRel(w0Of(o)); break;
    case JFW: if (pop16() == 0) jumpRel(w0Of(o)); break;
    case JFD: { DWORD d = pop32(); if ((d & 0xFFFF) == 0 && (d >> 16) == 0) jumpRel(w0Of(o)); break; }
    case JTD: { DWORD d = pop32(); if ((d & 0xFFFF) != 0 && (d >> 16) != 0) jumpRel(w0Of(o)); break; }
    default:  // JNZKEEP
      if (top32() == 0) {
        pop32();
      } else {
        jumpRel(w0Of(o));
      }
      break;
  }
}

// The instruction `op` with operands `o`, when it is one of the above, run
// in place (true); false for every other, which goes through the table.
[[gnu::always_inline]] inline bool runHotStep(const BYTE* o, BYTE op) {
  switch (op) {
    case PUSHLD: pushLocal(o, PUSHLD); return true;
    case PUSHID: pushImmediate(o, PUSHID); return true;
    case INCLD: incrementLocal(o); return true;
    case GED: greaterEqual(); return true;
    case JFW: jump(o, JFW); return true;
    case JTW: jump(o, JTW); return true;
    default: return false;
  }
}

}  // namespace ql::script::machine
