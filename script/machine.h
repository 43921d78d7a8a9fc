// The executor's machine state and the inline accessors of its value stack,
// shared by the files of the executor (the dispatch in executor.cpp, the
// instruction families in exec_*.cpp, the fused steps in fused.cpp).
// Internal to the script runtime: nothing outside script/ includes it.
//
// Invariants: every stack access goes through at()/local()/need()/reserve(),
// which check it against the stack's end; an error leaves through raise() or
// damaged(), which report it and unwind to the innermost PLEXECUTE.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"
#include "script/executor.h"
#include "values/heap.h"

namespace ql::script::machine {

struct FusedTable;  // fused.h: the decoded form of one code segment

struct Unwind {};  // thrown to the innermost PLEXECUTE

struct CodeSegment {
  const BYTE* base = nullptr;
  DWORD size = 0;
  // After the caller's block went away while handlers of it still ran: the
  // executor's own copy (base points into it) and where the block was.
  std::shared_ptr<std::vector<BYTE>> own;
  const BYTE* oldBase = nullptr;
  // The decoded form of the bytes at base (fused.h), made on first use and
  // dropped with the segment or whenever base changes.
  mutable std::shared_ptr<FusedTable> fused;
};

struct Place {
  WORD seg = 0;
  DWORD off = 0;
};

constexpr int kAccumulatorSize = 10;  // a number's C form on the stack
constexpr VALUE kSelfTarget = 0;      // SENDNAME's target word for self
constexpr unsigned kRtFoundIn = 3;    // the runtime variable of the object the handler was found in
constexpr unsigned kRtSelf = 4;       // the runtime variable of self

struct Machine {
  PLCONTEXT* ctx = nullptr;
  DWORD framesClosed = 0;  // handler frames closed so far (LEAVE, LEAVEVAL)
  DWORD directCalls = 0;   // calls to self made in one fused step so far
  std::vector<BYTE> stack;
  DWORD sp = kStackSize, bp = kStackSize;
  WORD seg = 0;
  DWORD ip = 0, ipStart = 0;
  BYTE op = 0;
  WORD level = 0, savedSend = 0, lowWater = 0;
  PLEXECRECORD* chain = nullptr;
  bool running = false;
  DWORD reg = 0;
  Place base[HEAP_MAX_FRAMES + 1];
  Place lastEnter;
  VALUE rtvars[kRuntimeVarCount] = {};
  DWORD stackLimit = 0;
  unsigned nativeDepth = 0;
  uint64_t steps = 0, budget = 0;
  CodeSegment segs[kMaxCodeSegments];
  // Global variables: names (case-blind) and values kept in frame 0.
  struct Global {
    std::string name;
    VALUE value;
  };
  std::vector<Global> globals;
  WORD generation = 1;
  unsigned segmentEpoch = 0;  // changes whenever a block is registered or goes
  Builtin builtins[kBuiltinCount] = {};
  struct Short {
    Builtin fn = nullptr;  // the routine the short form stands for
    ShortForm form = ShortForm::None;
  };
  Short shortForms[kBuiltinCount] = {};
  ShellHooks hooks;
  SendHook sendHook = nullptr;
  // The target of a send instruction, waiting for the frame of the handler
  // it called: that frame makes it self (runtime variable 4) and gives the
  // caller's back when it closes. References here are counted, except a
  // borrowed one (pendingBorrowed bit i): the running frame's own value of
  // the variable, which its use keeps alive. A borrowed reference stays
  // borrowed only while the variable does not change: every change of
  // runtime variable 3 or 4 takes a use for it first (ownPending).
  DWORD pending[2] = {};  // runtime variables 3 and 4
  BYTE pendingBorrowed = 0;
  // Per frame: bit i, the frame took pending[i] (and gives the caller's back
  // when it closes); bit 2+i, it took a borrowed one, the caller's own
  // value, so nothing needs giving back while the variable is unchanged
  // (holdRuntime turns it into bit i before the variable changes).
  BYTE framesSelf[HEAP_MAX_FRAMES + 1] = {};
  VALUE savedSelf[HEAP_MAX_FRAMES + 1][2] = {};
  // The owned slot of the fused steps (fused.h): the local's stack offset,
  // the heap number it holds and the level that made it, while `owned`.
  bool fuse = true;  // fused steps on (setFusedSteps)
  bool owned = false;
  DWORD ownedAt = 0;
  VALUE ownedValue = 0;
  WORD ownedLevel = 0;
};

extern Machine g_machine;
inline Machine& M() { return g_machine; }

// ---------------------------------------------------------------------------
// Errors (executor.cpp): each reports the pending error and unwinds.

// PLRESUME, the error path: entered (never returned from) with the failing
// instruction's place, it reports the pending error and unwinds to the
// innermost protected record.
[[noreturn, gnu::cold, gnu::noinline]] void PLRESUME();
[[noreturn, gnu::cold, gnu::noinline]] void raise(WORD cls, WORD code, uintptr_t arg = 0);
[[noreturn, gnu::cold, gnu::noinline]] void damaged();
[[noreturn, gnu::cold, gnu::noinline]] void notAvailable(const char* what);
// Non-zero when a value word may be handed to the value routines
// (executor.h: validValue).
bool checkedValue(VALUE v);

// What a send answered from the sender's cache (SendRequest::settled):
// the target it went to, the code pointer, and the objects the handler's
// frame takes as runtime variables 3 and 4 (raw words, no use of their own).
struct SettledSend {
  bool settled = false;
  VALUE target = 0;
  DWORD code = 0, foundIn = 0, self = 0;
};
// SENDNAME once its operands are off the stack: the send runs and the far
// code pointer it found (0: none) is pushed.
SettledSend sendNamed(BYTE kind, WORD argBytes, WORD hash, DWORD name, VALUE target);
// ENTER n at `start` of the running segment `c` and the NEWFRAME after
// it, as the dispatch runs them.
void enterAndOpenFrame(const CodeSegment& c, DWORD start, BYTE n);
// Before runtime variable n changes: a borrowed pending reference takes a
// use of its own, and a frame that borrowed the variable takes one for the
// value it holds (given back when it closes, as for a value it took).
void holdRuntime(unsigned n);

inline void checkError() {
  if (M().ctx->err.wClass) PLRESUME();
}

// ---------------------------------------------------------------------------
// The value stack: offsets into the stack segment, every access checked.

[[gnu::always_inline]] inline BYTE* at(DWORD off, DWORD n) {
  Machine& m = M();
  if (off > kStackSize || n > kStackSize - off) damaged();
  return m.stack.data() + off;
}
[[gnu::always_inline]] inline void reserve(DWORD n) {
  Machine& m = M();
  if (m.sp < n) raise(2, ERR_TOODEEP);
  m.sp -= n;
}
[[gnu::always_inline]] inline void need(DWORD n) {
  if (n > kStackSize - M().sp) damaged();
}
[[gnu::always_inline]] inline void push16(WORD w) {
  reserve(2);
  store16(at(M().sp, 2), w);
}
[[gnu::always_inline]] inline void push32(DWORD d) {
  reserve(4);
  store32(at(M().sp, 4), d);
}
[[gnu::always_inline]] inline void pushBytes(const BYTE* p, DWORD n) {
  if (!n) return;  // a forward of a handler without arguments
  // The source may lie on the stack itself; the stack never moves (it is
  // made once at start), so the bytes are still there after the reserve.
  constexpr DWORD kSmall = 16;
  if (__builtin_constant_p(n) && n <= kSmall) {
    BYTE tmp[kSmall];
    std::memcpy(tmp, p, n);
    reserve(n);
    std::memcpy(at(M().sp, n), tmp, n);
    return;
  }
  reserve(n);
  std::memmove(at(M().sp, n), p, n);
}
[[gnu::always_inline]] inline WORD pop16() {
  need(2);
  WORD w = load16(at(M().sp, 2));
  M().sp += 2;
  return w;
}
[[gnu::always_inline]] inline DWORD pop32() {
  need(4);
  DWORD d = load32(at(M().sp, 4));
  M().sp += 4;
  return d;
}
[[gnu::always_inline]] inline void popBytes(BYTE* out, DWORD n) {
  need(n);
  std::memcpy(out, at(M().sp, n), n);
  M().sp += n;
}
[[gnu::always_inline]] inline DWORD top32() {
  need(4);
  return load32(at(M().sp, 4));
}
[[gnu::always_inline]] inline void setTop32(DWORD d) {
  need(4);
  store32(at(M().sp, 4), d);
}

[[gnu::always_inline]] inline Accumulator readAcc(const BYTE* p) {
  Accumulator a;
  a.tag = load16(p);
  if (a.tag == 1) {
    a.l = static_cast<LONG>(load32(p + 2));
  } else {
    std::memcpy(&a.d, p + 2, 8);
  }
  return a;
}
[[gnu::always_inline]] inline void writeAcc(BYTE* p, const Accumulator& a) {
  std::memset(p, 0, 10);
  store16(p, a.tag);
  if (a.tag == 1) {
    store32(p + 2, static_cast<DWORD>(a.l));
  } else {
    std::memcpy(p + 2, &a.d, 8);
  }
}
[[gnu::always_inline]] inline void pushAcc(const Accumulator& a) {
  reserve(10);
  writeAcc(at(M().sp, 10), a);
}
[[gnu::always_inline]] inline Accumulator popAcc() {
  need(10);
  Accumulator a = readAcc(at(M().sp, 10));
  M().sp += 10;
  return a;
}

[[gnu::always_inline]] inline DWORD local(WORD disp, DWORD n) {
  int64_t off = int64_t(M().bp) + static_cast<int16_t>(disp);
  if (off < 0 || off + n > kStackSize) damaged();
  return static_cast<DWORD>(off);
}

// ---------------------------------------------------------------------------
// Calls out of the executor: protected so that what the routine makes
// survives a collection until it is on the stack.

class Protect {
 public:
  Protect() : heap_(M().ctx->lpHeap), count_(heap_ ? ql::value::enterProtection(heap_) : 0) {}
  ~Protect() {
    if (heap_) ql::value::leaveProtection(heap_, count_);
  }

 private:
  HEAP* heap_;
  UINT count_;
};
// ---------------------------------------------------------------------------
// Numbers.

constexpr LONG kInlineMin = VALUE_INT_MIN, kInlineMax = VALUE_INT_MAX;  // integers held in a value word
// Whole doubles the value layer makes integer words, and longs.
constexpr LONG kWholeInlineMin = -33554431, kWholeInlineMax = 33554430;
constexpr double kLongMin = -2147483647.0, kLongMax = 2147483646.0;

// The value a double becomes: an integer word, a heap long or a heap double.
enum class NumberShape : BYTE { Inline, Long, Double };
inline NumberShape shapeOfDouble(double d) {
  if (!(d >= kLongMin && d <= kLongMax) || d != static_cast<double>(static_cast<LONG>(d))) return NumberShape::Double;
  auto n = static_cast<LONG>(d);
  return n >= kWholeInlineMin && n <= kWholeInlineMax ? NumberShape::Inline : NumberShape::Long;
}

// NUMTOVAL: the accumulator as a script value of the current frame (error
// raised when it cannot be made).
VALUE numberValue(const Accumulator& a);

// The arithmetic short forms (Add, Sub, Mul): two integers whose result fits
// 32 bits, else in doubles when the result is a finite normal number (or a
// zero sum or difference). False leaves the operands to the routine, which
// reports the faults.
inline bool shortArithmetic(ShortForm form, const Accumulator& a, const Accumulator& b, Accumulator* out) {
  if (a.tag == 1 && b.tag == 1) {
    int64_t x = form == ShortForm::Sub ? int64_t(a.l) - b.l
                : form == ShortForm::Mul ? int64_t(a.l) * b.l
                                         : int64_t(a.l) + b.l;
    if (x < INT32_MIN || x > INT32_MAX) return false;
    out->tag = 1;
    out->l = static_cast<LONG>(x);
    return true;
  }
  double x = a.value(), y = b.value();
  double d = form == ShortForm::Sub ? x - y : form == ShortForm::Mul ? x * y : x + y;
  if (!std::isfinite(d) || (d != 0 && std::fabs(d) < DBL_MIN) || (d == 0 && form == ShortForm::Mul)) return false;
  out->tag = 0;
  out->d = d;
  return true;
}

// The comparison short forms (Less, LessEqual, Equal, NotEqual) of two
// integer words: -1 when either is no integer word (the routine's),
// else the truth, with the error code cleared as the equality routines
// leave it.
inline int shortComparison(PLCONTEXT* ctx, ShortForm form, VALUE a, VALUE b) {
  if (VALUEKIND(a) != VK_INTEGER || VALUEKIND(b) != VK_INTEGER) return -1;
  LONG x = VALUEINT(a), y = VALUEINT(b);
  bool t = form == ShortForm::Less        ? x < y
           : form == ShortForm::LessEqual ? x <= y
           : form == ShortForm::Equal     ? x == y
                                          : x != y;
  if (form == ShortForm::Equal || form == ShortForm::NotEqual) ctx->err.wCode = 0;
  return t;
}

}  // namespace ql::script::machine
