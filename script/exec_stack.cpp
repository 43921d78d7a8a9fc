// The stack family: pushes of locals, immediates, numbers and addresses,
// pops into locals, drops and duplicates, reads and writes through far
// pointers held in locals, and the small word arithmetic.
//
// Invariants: every access goes through the checked accessors of machine.h
// (local(), at(), push/pop) or resolve(); nothing here reads outside the
// stack or the segment a far pointer names.
#include <cstring>

#include "script/exec_hot.h"
#include "script/exec_steps.h"
#include "script/opcodes.h"

namespace ql::script::machine {

void stepPushLocal(const BYTE* o, BYTE op) { pushLocal(o, op); }

void stepPushImmediate(const BYTE* o, BYTE op) { pushImmediate(o, op); }

void stepPushNumber(const BYTE* o, BYTE op) {
  Accumulator a;
  a.l = static_cast<LONG>(op == PUSHNB ? o[0] : op == PUSHNW ? w0Of(o) : load32(o));
  pushAcc(a);
}

void stepPushCode(const BYTE* o, BYTE op) {
  Machine& m = M();
  int64_t t = int64_t(m.ip) + static_cast<int16_t>(w0Of(o));
  if (t < 0 || t > 0xFFFF) damaged();
  if (op == PUSHCODEN) {
    push16(static_cast<WORD>(t));
  } else {
    push32(farPointer(m.seg, static_cast<WORD>(t)));
  }
}

void stepPushLocalAddress(const BYTE* o, BYTE op) {
  if (op == PUSHLADDRN) push16(static_cast<WORD>(local(w0Of(o), 0)));
  else push32(farPointer(SEG_STACK, static_cast<WORD>(local(w0Of(o), 0))));
}

void stepPushStackAddress(const BYTE* o, BYTE) {
  DWORD a = M().sp + w0Of(o);
  if (a > kStackSize) damaged();
  push16(static_cast<WORD>(a));
}

void stepPopLocal(const BYTE* o, BYTE op) {
  switch (op) {
    case POPLB: {
      DWORD dst = local(w0Of(o), 1);
      *at(dst, 1) = static_cast<BYTE>(pop16());
      break;
    }
    case POPLW: { DWORD dst = local(w0Of(o), 2); store16(at(dst, 2), pop16()); break; }
    case POPLD: { DWORD dst = local(w0Of(o), 4); store32(at(dst, 4), pop32()); break; }
    default: {  // POPLQ POPLT
      DWORD n = op == POPLQ ? 8 : 10;
      DWORD dst = local(w0Of(o), n);
      BYTE b[10];
      popBytes(b, n);
      std::memcpy(at(dst, n), b, n);
      break;
    }
  }
}

void stepDrop(const BYTE* o, BYTE) {
  Machine& m = M();
  auto n = static_cast<int16_t>(w0Of(o));
  if (n >= 0) {
    need(DWORD(n));
    m.sp += DWORD(n);
  } else if (n == -kAccumulatorSize) {  // a result slot: the common case
    reserve(kAccumulatorSize);
    std::memset(at(m.sp, kAccumulatorSize), 0, kAccumulatorSize);
  } else {
    reserve(DWORD(-n));
    std::memset(at(m.sp, DWORD(-n)), 0, DWORD(-n));
  }
}

void stepDup(const BYTE* o, BYTE) {
  need(o[0]);
  pushBytes(at(M().sp, o[0]), o[0]);
}

void stepNip(const BYTE*, BYTE) {
  DWORD t = pop32();
  pop32();
  push32(t);
}

DWORD pointerOperand(const BYTE* o) {
  DWORD far = load32(at(local(w0Of(o), 4), 4));
  DWORD off = (far & 0xFFFF) + w1Of(o);
  if (off > 0xFFFF) damaged();
  return (far & 0xFFFF0000u) | off;
}

void stepPointerGet(const BYTE* o, BYTE op) {
  static const DWORD sizes[5] = {1, 2, 4, 8, 10};
  DWORD n = sizes[op - PTRGETB];
  const BYTE* p = resolve(pointerOperand(o), n, false);
  if (n == 1) {
    push16(*p);
  } else {
    pushBytes(p, n);
  }
}

void stepPointerSet(const BYTE* o, BYTE op) {
  static const DWORD sizes[5] = {2, 2, 4, 8, 10};
  DWORD n = sizes[op - PTRSETB];
  DWORD far = pointerOperand(o);
  BYTE b[10];
  popBytes(b, n);
  BYTE* p = resolve(far, op == PTRSETB ? 1 : n, true);
  std::memcpy(p, b, op == PTRSETB ? 1 : n);
}

void stepIncrement(const BYTE*, BYTE) { setTop32(top32() + 1); }

void stepIncrementLocal(const BYTE* o, BYTE) { incrementLocal(o); }

void stepGreaterEqual(const BYTE*, BYTE) { greaterEqual(); }

void stepLoadC(const BYTE* o, BYTE) {
  WORD off = pop16();
  DWORD n = o[0] == 10 ? 8 : o[0] == 93 ? 4 : 10;
  pushBytes(at(off, n), n);
}

}  // namespace ql::script::machine
