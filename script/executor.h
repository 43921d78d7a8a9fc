// The executor of compiled handlers: a stack machine with 16-bit words and
// 16:16 far pointers, run over its own value stack.
//
// Memory the machine can reach is named by far pointers (segment, offset):
// segment 1 is the value stack, segment 2 the executor's exit stubs, and
// segments from 0x10 the compiled blocks registered with PLREGISTERBLOCK.
// Nothing else is addressable, and every access is checked against the end
// of its segment: compiled code is outside data and can never make the
// machine read or write outside its stack or its blocks. A fault of the
// code (an unknown opcode, a jump out of the block, a pop of more than the
// stack holds) is script error 2/116 and unwinds like any other error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"
#include "values/value.h"

extern "C" {

// The protected execution record: built by every native caller that enters
// the executor, linked into the executor's chain while the run lasts.
struct PLEXECRECORD {
  WORD wLevel;              // the executor's level at entry
  PLEXECRECORD* lpPrev;     // the enclosing record
  DWORD dwSavedCode;        // the code pointer of the interrupted run (far)
  UINT wSavedCount;         // the heap's protection count at entry
  DWORD dwSendState;        // the caller's send state (kept for the sends)
  WORD wSavedSendLevel;
  void* lpSendList;         // active message send records of this run (starts null)
  // Machine state restored when the run ends.
  DWORD dwSavedSp, dwSavedBp;
  WORD wHeapFrames;         // the heap's frame count at entry
};

// Starts and stops the executor of the reader over the client's context
// and heap. PLCALLBACK is the collector callback to register the heap with.
BOOL PLRUNTIMEINIT(PLCONTEXT* ctx);
void PLRUNTIMEEXIT(void);
uintptr_t PLCALLBACK(UINT code, uintptr_t v1, uintptr_t v2);

// Makes a compiled block addressable: answers its segment (0x10 and up), or
// 0 when the block is no valid handler block (older format: *status 121;
// damaged: 116; no free segment: 8058). The block must stay in place until
// it is unregistered.
WORD PLREGISTERBLOCK(const BYTE* block, DWORD size, WORD* status);
void PLUNREGISTERBLOCK(WORD segment);
// The far code pointer of handler `index` of a registered block (its first
// instruction), or 0.
DWORD PLHANDLERADDRESS(WORD segment, UINT index);
// The bytes of a registered block, for reading back where its code stopped
// (the error report); FALSE for a segment that holds no block.
BOOL PLCODESEGMENTBYTES(WORD segment, const BYTE** base, DWORD* size);

// Runs code as a handler called without arguments; answers its result, or
// the empty value after an error (at the outermost level the context's error
// class is then 1).
VALUE PLEXECUTE(PLEXECRECORD* record, DWORD code);
// The same with arguments (args[0] the first parameter) and the exit the
// caller chooses: popResult answers the value the handler returned (a
// function), else the result register (a message).
VALUE PLEXECUTEARGS(PLEXECRECORD* record, DWORD code, WORD count, const VALUE* args, BOOL popResult);
// Unwinds to the innermost record (from a built-in); PLSTOPSCRIPTS marks an
// error first.
void PLTHROW(void);
void PLSTOPSCRIPTS(void);

}  // extern "C"

namespace ql::script {

constexpr WORD SEG_STACK = 1;
constexpr WORD SEG_STUBS = 2;
constexpr WORD SEG_CODE_FIRST = 0x10;
constexpr unsigned kMaxCodeSegments = 240;
constexpr DWORD kStackSize = 0xFFF0;
constexpr DWORD kStackReserve = 10240;
constexpr unsigned kBuiltinCount = 491;
constexpr unsigned kRuntimeVarCount = 16;
constexpr unsigned kMaxNativeDepth = 128;  // nested entries from native code

constexpr DWORD farPointer(WORD seg, WORD off) { return (DWORD{seg} << 16) | off; }
constexpr DWORD kExitPopStub = farPointer(SEG_STUBS, 2);
constexpr DWORD kExitRegStub = farPointer(SEG_STUBS, 1);
constexpr DWORD kStubRetStub = farPointer(SEG_STUBS, 0);
// The stub of system message n (0-262) whose default is native: SYSMSG n
// (SYSMSGVAL for 225) in the stub segment, called as a handler is; 0 past 262.
DWORD nativeDefaultStub(WORD n);

// Error codes the executor raises (class 2 unless said).
constexpr WORD ERR_DAMAGED = 116;       // the code is damaged
constexpr WORD ERR_TOODEEP = 8118;      // stack reserve exhausted
constexpr WORD ERR_NOFRAME = 8058;      // no script-heap frame
constexpr WORD ERR_ARRAY = 8385;        // array where none is allowed
constexpr WORD ERR_NOTAVAILABLE = 8017; // class 4: an instruction or built-in this reader lacks

// The numeric accumulator: tag 1 a long, tag 0 a double.
struct Accumulator {
  WORD tag = 1;
  LONG l = 0;
  double d = 0;
  double value() const { return tag == 1 ? static_cast<double>(l) : d; }
};

// What a built-in sees of the machine: its arguments on the value stack, the
// last pushed at offset 0. Accessors answer 0 and record error 2/116 when
// the stack does not hold what is asked, so a built-in never reads outside
// the stack; it reports its own failures through CDBSETPLERR.
class BuiltinCall {
 public:
  PLCONTEXT* ctx;
  WORD index;
  WORD argBytes;  // the instruction's byte operand (0x1E-0x20), else 0
  WORD arg16(unsigned offset);
  DWORD arg32(unsigned offset);
  Accumulator argAcc(unsigned offset);
  // Callee-removes forms: take the argument off the stack.
  WORD pop16();
  DWORD pop32();
  Accumulator popAcc();
  // The address of `length` stack bytes at a stack offset (result slots), or
  // null with the error recorded.
  BYTE* stackBytes(DWORD offset, DWORD length);
  DWORD stackPointer() const;
  // Argument n (from 1) the caller passed to the running handler (the empty
  // value past the last); 0 gives their count.
  VALUE handlerArgument(unsigned n);
  // The text of a text-like argument: a far pointer to a zero-terminated
  // text (null: the empty text; what TOC 9 makes), or a script value taken as
  // it comes (how compiled code passes them), told apart by the word's kind:
  // far pointers have none. False with the error set when the pointer names
  // no text that ends inside its segment or the value has no text.
  bool text(DWORD far, const char** out, DWORD* length);
};

// The TOC instruction's conversion of a value to the C form of a type code
// (`out` holds VALUE_NATIVE_MAX bytes): a value of the type's own kind gives
// its word for the 2-byte forms, one whose kind the type's constraint admits
// is checked, any other is converted. False with the error raised (3/8144
// naming the value when the conversion named none). Needs no running code.
bool valueToC(PLCONTEXT* ctx, BYTE type, VALUE v, BYTE* out);

// Non-zero when a value word from the stack may be handed to the value
// routines: inline kinds, constants that lie inside their block or the
// stack, and heap values the heap knows. Code can push any word, so every
// word is checked before a value routine reads what it names.
bool validValue(VALUE v);

// Far pointers into the client's script heap: segment 0x100 + block number.
constexpr WORD SEG_HEAP_FIRST = 0x100;

// The accumulator's stack form (10 bytes).
Accumulator loadAccumulator(const BYTE* p);
void storeAccumulator(BYTE* p, const Accumulator& a);
using Builtin = DWORD (*)(BuiltinCall& call);

// Installs built-in `index` (0-490); answers the old routine. Empty entries
// of numbers the compiler calls raise 4/8017 naming the built-in; the spare
// numbers (no compiler descriptor) do nothing and answer 0.
Builtin setBuiltin(unsigned index, Builtin fn);

// Short forms of the hottest operators: while `fn` is the routine installed
// for built-in `index`, the executor computes the operands it accepts (two
// integer accumulators whose result fits 32 bits, two small integer words)
// itself, giving what the routine would give, and calls the routine for
// every other operand. A routine installed later over `fn` turns the short
// form off.
enum class ShortForm : BYTE { None, Add, Sub, Mul, Increment, Decrement, Less, LessEqual, Equal, NotEqual };
void setShortForm(unsigned index, Builtin fn, ShortForm form);

// Where an error stopped the code, for the report.
struct ErrorPlace {
  WORD segment;
  DWORD offset;  // of the failing instruction in its segment
  BYTE opcode;
  WORD level;
};
// The shell's side: the error report (it may clear the error; whatever is
// left is cleared after it) and the refresh after the outermost handler.
struct ShellHooks {
  void (*reportError)(PLCONTEXT* ctx, const ErrorPlace& place) = nullptr;
  void (*endOfScript)() = nullptr;
};
ShellHooks setShellHooks(ShellHooks hooks);

// What the send instructions hand to the message sender (script/send.h):
// the kind byte of the instruction (low nibble the handler kind, 0x40 the
// name came as a value, 0x80 a forward, with 0x20 to the system), the name, its hash (0: not given),
// the target value and the argument bytes left on the stack for the call.
// The sender answers the far code pointer to call, or 0 (a function nothing
// handles); it raises its errors through CDBSETPLERR.
// For a handler found it also gives, each with one use, what the handler's
// frame makes runtime variables 3 (the object whose script holds it) and 4
// (self, the object the message was first sent to); 0 leaves one as it is.
struct SendRequest {
  BYTE kind = 0;
  const char* name = nullptr;
  WORD hash = 0;
  VALUE target = 0;
  WORD argBytes = 0;
  bool ownArguments = false;  // a plain forward: the running handler's arguments go on (none on the stack)
  WORD message = 0;  // a send by system message number (SENDNUM, SEND6D): the number
  DWORD foundIn = 0, self = 0;  // out
  // Out: the answer came from the sender's cache of sends (sendcache.h), so
  // the same request gives it again, with the same foundIn and self, while
  // that cache's epoch stays.
  bool settled = false;
};
using SendHook = DWORD (*)(PLCONTEXT* ctx, SendRequest& request);
SendHook setSendHook(SendHook hook);
// The context the executor runs over (null before PLRUNTIMEINIT).
PLCONTEXT* runtimeContext();
// A send from native code that failed before anything ran: reports the
// pending error as the error path does (outermost: error class left at 1).
void reportSendError();

// Limits, for tests and the fuzz target: the lowest stack offset (the
// reserve is kept above it) and an instruction budget per outermost run
// (0: none; running out is error 1/0 and unwinds).
void setStackLimit(DWORD limit);
void setStepBudget(uint64_t steps);
// The dispatch runs the commonest instruction sequences as one step each
// (docs/runtime.md), with the same effects; off, every instruction runs
// alone (for tests that compare the two).
void setFusedSteps(bool on);

// Marks for the collector what the executor holds: the words of its stack,
// the runtime variables and the global variables.
void markExecutorRoots();

// State views for tests and tools.
WORD executorLevel();
// The number of handler frames closed since the runtime started: a built-in
// run just before a handler's LEAVE can tell its caller's next instruction
// from a later one.
DWORD framesClosed();
// The number of calls to self that the fused steps made in one step (the
// send, the call and the callee's ENTER and NEWFRAME) since the runtime
// started: tests see that the short way is taken.
DWORD directCalls();
DWORD stackPointer();
VALUE runtimeVariable(unsigned n);
void setRuntimeVariable(unsigned n, VALUE v);

// Self is `target` (an object value or a reference) for the life of this
// guard, and the caller's self comes back after; an empty target leaves
// self alone.
class ScopedSelf {
 public:
  ScopedSelf(PLCONTEXT* ctx, VALUE target);
  ~ScopedSelf();
  ScopedSelf(const ScopedSelf&) = delete;
  ScopedSelf& operator=(const ScopedSelf&) = delete;

 private:
  bool swapped_ = false;
  VALUE saved_ = VALUE_EMPTY;
};

}  // namespace ql::script
