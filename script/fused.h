// Fused steps: the decoded form of a code segment, in which the commonest
// instruction sequences the compiler writes run as one step of the dispatch.
//
// A sequence is recognised once per code offset (lazily, the first time the
// dispatch reaches it) and remembered in the segment's FusedTable; the table
// lives beside the segment and goes with it whenever the segment's bytes
// change (registration, release, rebasing). The instruction encoding and the
// block are never changed: a fused step reads its operands from the
// decoded record and does exactly what its instructions do one by one.
//
// Invariants:
// - A fused step runs only when every check of its instructions would pass
//   and every operand takes the short form; otherwise it answers false having
//   changed nothing, and the dispatch runs the first instruction as usual, so
//   faults, errors and their places are those of the plain instructions.
// - After a fused step the stack pointer, the locals, the code pointer, the
//   result register and the failing-instruction registers are what the plain
//   instructions leave. Bytes below the stack pointer are scratch.
// - The owned slot: a local that holds a heap number the last fused step
//   made, which no other place has seen. Only fused steps (and the JMPs
//   between them) keep the claim; every other instruction drops it first.
//   While it holds, a fused step storing a number of the same kind into
//   that local writes the number into the heap record in place instead of
//   making another.
// - A loop runs its turns with the checks that hold for all of them made
//   once; a send-and-call to self may give the sender's cached answer again
//   (FusedOp::site) while the cache of sends, the segments and the send hook
//   stay what they were.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/types.h"
#include "script/machine.h"

namespace ql::script::machine {

// One operand of a fused step.
struct FusedOperand {
  enum Form : BYTE { Local, Constant };
  Form form = Local;
  int16_t disp = 0;  // Local: the local's displacement from the frame pointer
  LONG constant = 0; // Constant: the number (PUSHNB/PUSHNW/PUSHND, or a small value word)
};

struct FusedOp {
  enum Kind : BYTE {
    // [prefix;] DROP -10; a; b; PUSHSPADDR 20; CALLBIP k; NUMTOVAL [; POPLD c]
    // where a and b are PUSHLD d; TOC 33 or a PUSHN* constant.
    Arithmetic,
    // PUSHLD a; (PUSHLD b | PUSHNB/PUSHNW n; NUMTOVAL); CALLBIPW k; JFW/JTW r
    CompareJump,
    // PUSHID t; PUSHCODEF name; PUSHIW hash; PUSHIB n; SENDNAME k
    // [; JNZKEEP x ... x: PUSHIB d; CALL]: a send by name and, when it
    // finds a handler, the call of it.
    SendCall,
    // TOC 33; PUSHSPADDR 20; CALLBIP k; NUMTOVAL over a value on top and an
    // accumulator below it (two results joined: `f(x) + g(y)`).
    StackArithmetic,
    // ENTER n; NEWFRAME: where a call lands (n in `descriptor`).
    Enter,
    // [PUSHLD a;] LEAVEVAL: a handler's return of a value (count 2 with the
    // local pushed first).
    Leave,
  };
  Kind kind = Arithmetic;
  bool store = false;       // Arithmetic: ends with POPLD into `dest`
  // Arithmetic: an instruction before the DROP -10 that runs as part of
  // the step: another DROP -10 (a slot for a later result) or TOC 33 of an
  // integer word (the left operand of a later sum).
  enum Prefix : BYTE { NoPrefix, ReserveSlot, ToAccumulator };
  Prefix prefix = NoPrefix;
  // A prefixed step computing an argument: a local and a constant, the
  // result pushed (the shape runPrefixedIntegerStep may take).
  bool integerArgument = false;
  bool jumpIfTrue = false;  // CompareJump: JTW (else JFW)
  // CompareJump heading a loop: its body is loopSteps arithmetic steps
  // stored into locals (ops[loopFirst...]), then a JMP back to it.
  BYTE loopSteps = 0;
  WORD loopFirst = 0;
  WORD builtin = 0;         // the operator's built-in number
  FusedOperand a, b;
  int16_t dest = 0;         // POPLD's displacement
  int16_t rel = 0;          // the jump's relative offset
  WORD length = 0;          // bytes the whole sequence takes
  WORD lastAt = 0;          // offset from the start of the last instruction
  WORD valueAt = 0;         // Arithmetic: offset of NUMTOVAL from the start
  BYTE lastOp = 0;          // the last instruction's opcode
  BYTE count = 0;           // instructions in the sequence (SendCall: up to SENDNAME)
  // SendCall: the operands pushed, the name's offset in the segment, and
  // the call that follows a handler found (call false: none follows).
  DWORD target = 0;
  WORD nameAt = 0, hash = 0, argBytes = 0;
  BYTE sendKind = 0;
  bool call = false;
  WORD jumpAt = 0, callAt = 0, descriptor = 0;  // offsets in the segment
  // SendCall to self: the sender's last answer from its cache of sends,
  // given again without asking it while the cache's epoch, the registered
  // segments and the send hook all stay what they were.
  bool siteValid = false;
  unsigned siteEpoch = 0, siteSegments = 0;
  SendHook siteHook = nullptr;
  SettledSend site;
  // The site's handler lies in this segment and opens its frame at once
  // (ENTER n; NEWFRAME): n + 1; 0 when it does not.
  BYTE siteEnter = 0;
};

// The decoded form of one code segment: per code offset 0 (not looked at),
// 1 (no fused step starts here) or 2 + the index of its FusedOp.
struct FusedTable {
  std::vector<WORD> at;
  std::vector<FusedOp> ops;
};
constexpr WORD kFusedUnknown = 0, kFusedNone = 1, kFusedFirst = 2;

// Runs the fused step starting at the code pointer of segment `c`, if there
// is one and its operands take the short form, and the steps after it:
// true with the machine moved past what ran; false with nothing changed.
// Under a step budget a step runs only when all its instructions fit in
// what is left, and counts them.
bool runFused(const CodeSegment& c);
// The decoded form of a segment (FusedTable::at), made when there is none
// yet; the dispatch calls runFused wherever it is not kFusedNone.
const WORD* fusedTableOf(const CodeSegment& c);
// A decoded form in which no step starts anywhere (fusing off).
const WORD* noFusedSteps();

}  // namespace ql::script::machine
