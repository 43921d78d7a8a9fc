// The executor's instruction families: the step routine of every opcode and
// the helpers the families share. The dispatch (executor.cpp) reads one
// table, opcode to step routine; each family file holds the steps of one
// kind of instruction:
//   exec_stack.cpp      pushes, pops, locals, pointers and stack words
//   exec_control.cpp    jumps, calls, frames and returns
//   exec_values.cpp     conversions between values, C forms and numbers
//   exec_calls.cpp      built-in and library calls, the built-ins' view of the stack
//   exec_sends.cpp      message sends and the native system defaults
//   exec_variables.cpp  global and runtime variables, stores with copy
//   exec_chunks.cpp     the chunk instructions
//   exec_segments.cpp   code segments, far pointers and the exit stubs
// The bodies of the plain instructions a loop runs most, which the dispatch
// runs in place, are in exec_hot.h.
// Internal to the script runtime: nothing outside script/ includes it.
//
// Invariants: a step runs with m.ip already past its instruction (m.ipStart
// and m.op name it for the error place) and `o` pointing at its operands,
// which the dispatch has checked lie inside the segment. A step leaves
// through raise()/damaged() on any fault (machine.h).
#pragma once

#include <cstdint>
#include <string>

#include "platform/types.h"
#include "script/executor.h"
#include "script/machine.h"
#include "script/opcodes.h"

namespace ql::script::machine {

// One instruction's routine: its operands and its opcode (steps shared by
// a family of opcodes tell them apart by it).
using Step = void (*)(const BYTE* o, BYTE op);

// The dispatch table (executor.cpp): 256 steps, null for the two exits and
// the reserved numbers.
extern const Step* const kSteps;

// One plain instruction at `start` of a segment's bytes, run as the dispatch runs
// it (its step counted against the budget, the owned slot's claim dropped);
// false, having changed nothing, when the dispatch must take it (an exit, a
// reserved number, an instruction past the segment's end, or a budget
// spent), so that it stops or fails at its place.
[[gnu::always_inline]] inline bool runPlain(const BYTE* base, DWORD size, DWORD start) {
  Machine& m = M();
  const BYTE op = base[start];
  const Step step = kSteps[op];
  const DWORD len = detail::kDispatchLength[op];
  if (!step || len > size - start || (m.budget && m.steps >= m.budget)) return false;
  if (m.budget) ++m.steps;
  m.ipStart = start;
  m.owned = false;
  m.op = op;
  m.ip = start + len;
  step(base + start + 1, op);
  return true;
}

inline WORD w0Of(const BYTE* o) { return load16(o); }
inline WORD w1Of(const BYTE* o) { return load16(o + 2); }

constexpr BYTE kAccumulatorType = 33;   // the C form of numbers: an accumulator

// ---------------------------------------------------------------------------
// Code segments and far pointers (exec_segments.cpp).

// The stub segment: the three exit stubs, then one 3-byte stub per system
// message 0-262 at kSysMsgStubs + 3n.
constexpr size_t kSysMsgStubs = 3, kSysMsgStubSize = 3, kSysMsgCount = 263;
extern const BYTE* const kStubs;
extern const DWORD kStubsSize;
extern const CodeSegment kStubSegment;

inline const CodeSegment* segmentOf(WORD seg) {
  if (seg == SEG_STUBS) return &kStubSegment;
  if (seg < SEG_CODE_FIRST || seg - SEG_CODE_FIRST >= int(kMaxCodeSegments)) return nullptr;
  const CodeSegment& c = M().segs[seg - SEG_CODE_FIRST];
  return c.base ? &c : nullptr;
}
// The segment's base and size for reading, or false.
bool readable(WORD seg, const BYTE** base, DWORD* size);
// Bytes at a far pointer: the stack (read and write), a code segment or a
// heap block (read only).
BYTE* resolve(DWORD far, DWORD n, bool write);

inline void jumpFar(DWORD far) {
  Machine& m = M();
  m.seg = static_cast<WORD>(far >> 16);
  m.ip = far & 0xFFFF;
}
inline void jumpRel(WORD rel) {
  Machine& m = M();
  int64_t t = int64_t(m.ip) + static_cast<int16_t>(rel);
  m.ip = t < 0 ? 0xFFFFFFFFu : static_cast<DWORD>(t);
}
inline Place codeBase() {
  Machine& m = M();
  if (m.level == 0) damaged();
  return m.base[m.level];
}

// The far pointer in the dword local at the first operand, moved on by the
// second word operand: where a pointer instruction reads or writes
// (exec_stack.cpp).
DWORD pointerOperand(const BYTE* o);

// ---------------------------------------------------------------------------
// Frames (exec_control.cpp).

constexpr BYTE kBorrowedSelf = 4;      // Machine::framesSelf: bit 2+i, variable 3+i borrowed

void returnFromFrame();
void restoreSelf(WORD level);
void dropPendingSelf();
// Borrowed pending references take uses of their own (before runtime
// variable 3 or 4 changes).
void ownPending();

// The end of every send: the frame the found code opens will take foundIn
// and self (each with a use for it); the code pointer is pushed.
// `borrowed` bit 0 (foundIn) and bit 1 (self): the value is the running
// frame's own value of that variable and comes without a use.
inline void takeFound(DWORD foundIn, DWORD self, DWORD found, BYTE borrowed = 0) {
  Machine& m = M();
  if (m.pending[0] || m.pending[1]) dropPendingSelf();
  m.pending[0] = foundIn;
  m.pending[1] = self;
  m.pendingBorrowed = borrowed;
  if ((found >> 16) < SEG_CODE_FIRST) dropPendingSelf();
  push32(found);
}

// ---------------------------------------------------------------------------
// Values (exec_values.cpp).

// A value word about to reach the value routines: damaged code unless valid.
VALUE checked(VALUE v);
bool inConstraint(const PLCONTEXT* ctx, WORD type, VALUE v);
bool kindMatches(WORD type, VALUE v);
// The far pointer of a value's text (type 9).
DWORD textPointer(VALUE v);
VALUE copyValue(VALUE v, int frame);

// ---------------------------------------------------------------------------
// Calls (exec_calls.cpp).

DWORD callBuiltin(WORD index, WORD argBytes);
// Forgets the last library text (a new run of the runtime).
void resetExternalState();

// ---------------------------------------------------------------------------
// Variables (exec_variables.cpp).

// Kinds held whole in the value word (no record to copy or free).
bool inlineValue(VALUE v);

// ---------------------------------------------------------------------------
// The steps, by family.

// exec_stack.cpp
void stepPushLocal(const BYTE* o, BYTE op);      // PUSHLB PUSHLW PUSHLD PUSHLQ PUSHLT
void stepPushImmediate(const BYTE* o, BYTE op);  // PUSHIB PUSHIW PUSHID PUSHIQ
void stepPushNumber(const BYTE* o, BYTE op);     // PUSHNB PUSHNW PUSHND
void stepPushCode(const BYTE* o, BYTE op);       // PUSHCODEN PUSHCODEF PUSHCODEF2
void stepPushLocalAddress(const BYTE* o, BYTE op);  // PUSHLADDRN PUSHLADDRF
void stepPushStackAddress(const BYTE* o, BYTE op);  // PUSHSPADDR
void stepPopLocal(const BYTE* o, BYTE op);       // POPLB POPLW POPLD POPLQ POPLT
void stepDrop(const BYTE* o, BYTE op);
void stepDup(const BYTE* o, BYTE op);
void stepNip(const BYTE* o, BYTE op);
void stepPointerGet(const BYTE* o, BYTE op);     // PTRGETB .. PTRGETT
void stepPointerSet(const BYTE* o, BYTE op);     // PTRSETB .. PTRSETT
void stepIncrement(const BYTE* o, BYTE op);      // INCD
void stepIncrementLocal(const BYTE* o, BYTE op); // INCLD
void stepGreaterEqual(const BYTE* o, BYTE op);   // GED
void stepLoadC(const BYTE* o, BYTE op);          // LOADC

// exec_control.cpp
void stepJump(const BYTE* o, BYTE op);           // JMP JTW JFW JFD JTD JNZKEEP
void stepJumpIndirect(const BYTE* o, BYTE op);   // JMPIND
void stepJumpFar(const BYTE* o, BYTE op);        // JMPFAR
void stepJumpLabel(const BYTE* o, BYTE op);      // JMPLABEL
void stepPushLabel(const BYTE* o, BYTE op);      // PUSHLABEL
void stepCall(const BYTE* o, BYTE op);
void stepForwardCall(const BYTE* o, BYTE op);
void stepEnter(const BYTE* o, BYTE op);
void stepNewFrame(const BYTE* o, BYTE op);
void stepLeave(const BYTE* o, BYTE op);
void stepLeaveValue(const BYTE* o, BYTE op);
void stepReturn(const BYTE* o, BYTE op);         // RET RETD
void stepStubReturn(const BYTE* o, BYTE op);
void stepBreak(const BYTE* o, BYTE op);
void stepEnd(const BYTE* o, BYTE op);

// exec_values.cpp
void stepTypeCheck(const BYTE* o, BYTE op);
void stepToC(const BYTE* o, BYTE op);
void stepFromC(const BYTE* o, BYTE op);          // FROMCB FROMCW FROMCD
void stepNumberToValue(const BYTE* o, BYTE op);
void stepFloatToValue(const BYTE* o, BYTE op);   // DBLTOVAL FLTTOVAL
void stepNumberConvert(const BYTE* o, BYTE op);
void stepNoArray(const BYTE* o, BYTE op);
void stepCopy(const BYTE* o, BYTE op);           // COPYLIST COPYVAL OWNSTR
void stepCodeConstant(const BYTE* o, BYTE op);   // CODESTR CODENUM
void stepTextDescriptor(const BYTE* o, BYTE op); // CSTRDESC
void stepDescriptorToValue(const BYTE* o, BYTE op);

// exec_calls.cpp
void stepCallBuiltin(const BYTE* o, BYTE op);    // CALLBIC CALLBICW CALLBICD
void stepCallOperator(const BYTE* o, BYTE op);   // CALLBIP CALLBIPW CALLBIPD
void stepObjectText(const BYTE* o, BYTE op);     // TEXTDESC
void stepCallExternal(const BYTE* o, BYTE op);   // CALLEXTW CALLEXTD
void stepExternalText(const BYTE* o, BYTE op);   // HSTRTOVAL

// exec_sends.cpp
void stepSendName(const BYTE* o, BYTE op);
void stepSendNumber(const BYTE* o, BYTE op);     // SENDNUM SEND6D
void stepSendSystem(const BYTE* o, BYTE op);     // SEND70 SEND76
void stepForward(const BYTE* o, BYTE op);        // SEND6C
void stepSystemDefault(const BYTE* o, BYTE op);  // SYSMSG SYSMSGVAL

// exec_variables.cpp
void stepPushGlobal(const BYTE* o, BYTE op);
void stepPopGlobal(const BYTE* o, BYTE op);
void stepStoreCopy(const BYTE* o, BYTE op);      // OP68
void stepStoreCopyFar(const BYTE* o, BYTE op);   // OP69
void stepPushGlobalCopy(const BYTE* o, BYTE op); // OP6A
void stepClearGlobal(const BYTE* o, BYTE op);    // OP6B
void stepPushRuntime(const BYTE* o, BYTE op);    // PUSHRTVAR
void stepPopRuntime(const BYTE* o, BYTE op);     // POPRTVAR

// exec_chunks.cpp
void stepChunkGet(const BYTE* o, BYTE op);       // CHUNKFIND CHUNKGET
void stepChunkPut(const BYTE* o, BYTE op);       // CHUNKOP34 CHUNKOP6E
void stepChunkDelete(const BYTE* o, BYTE op);    // CHUNKOP35
void stepChunkCount(const BYTE* o, BYTE op);     // CHUNKOP36
void stepChunkPosition(const BYTE* o, BYTE op);  // CHUNKOP37 CHUNKOP38

}  // namespace ql::script::machine
