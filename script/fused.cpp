// Fused steps (fused.h): recognising the sequences once per code offset and
// running them as one step, with the owned slot that lets a loop update a
// heap number in place.
#include "script/fused.h"

#include <cstring>
#include <vector>

#include "script/exec_frames.h"
#include "script/exec_steps.h"
#include "script/machine.h"
#include "script/opcodes.h"
#include "script/sendcache.h"
#include "store/objref.h"

namespace ql::script::machine {

namespace {

constexpr WORD kResultSlot = static_cast<WORD>(-kAccumulatorSize);  // DROP -10: a result slot
constexpr WORD kSlotAbove = 20;  // PUSHSPADDR 20: the slot above two accumulators
constexpr BYTE kAccumulatorType = 33;
// Stack bytes the sequences push at most below the stack pointer they start at.
constexpr DWORD kArithmeticDepth = kAccumulatorSize + 2 * kAccumulatorSize + 2;
constexpr DWORD kCompareDepth = 4 + kAccumulatorSize;
// Stack bytes a value word grows by when it becomes an accumulator in place.
constexpr DWORD kGrowth = kAccumulatorSize - 4;

// Reads instructions one by one out of a segment, each checked to end inside it.
class Reader {
 public:
  Reader(const BYTE* base, DWORD size, DWORD pos) : base_(base), size_(size), pos_(pos), start_(pos) {}
  // The next instruction, or false when the segment ends or cuts it.
  bool next() {
    if (pos_ >= size_) return false;
    BYTE o = base_[pos_];
    DWORD len = detail::kDispatchLength[o];
    if (!len || len > size_ - pos_) return false;
    op = o;
    operands = base_ + pos_ + 1;
    at = pos_;
    pos_ += len;
    ++count;
    return true;
  }
  bool next(Op want) { return next() && op == static_cast<BYTE>(want); }
  const BYTE* base() const { return base_; }
  DWORD size() const { return size_; }
  WORD w0() const { return load16(operands); }
  // Offsets from the start of the sequence.
  DWORD offset() const { return at - start_; }
  DWORD length() const { return pos_ - start_; }
  // Looks at the next instruction without taking it.
  bool peek(Op want) const {
    return pos_ < size_ && base_[pos_] == static_cast<BYTE>(want) &&
           detail::kDispatchLength[base_[pos_]] <= size_ - pos_;
  }

  BYTE op = 0;
  const BYTE* operands = nullptr;
  DWORD at = 0;
  unsigned count = 0;  // instructions read

 private:
  const BYTE* base_;
  DWORD size_, pos_, start_;
};

// An accumulator operand: PUSHLD d; TOC 33, or PUSHNB/PUSHNW/PUSHND.
bool accumulatorOperand(Reader& r, FusedOperand* out) {
  if (!r.next()) return false;
  switch (r.op) {
    case PUSHLD:
      out->form = FusedOperand::Local;
      out->disp = static_cast<int16_t>(r.w0());
      return r.next(TOC) && r.operands[0] == kAccumulatorType;
    case PUSHNB: out->form = FusedOperand::Constant; out->constant = r.operands[0]; return true;
    case PUSHNW: out->form = FusedOperand::Constant; out->constant = r.w0(); return true;
    case PUSHND:
      out->form = FusedOperand::Constant;
      out->constant = static_cast<LONG>(load32(r.operands));
      return true;
    default: return false;
  }
}

// A value operand: PUSHLD d, or PUSHNB/PUSHNW n; NUMTOVAL (a small integer word).
bool valueOperand(Reader& r, FusedOperand* out) {
  if (!r.next()) return false;
  if (r.op == PUSHLD) {
    out->form = FusedOperand::Local;
    out->disp = static_cast<int16_t>(r.w0());
    return true;
  }
  if (r.op != PUSHNB && r.op != PUSHNW) return false;
  out->form = FusedOperand::Constant;
  out->constant = r.op == PUSHNB ? LONG{r.operands[0]} : LONG{r.w0()};
  return r.next(NUMTOVAL);
}

bool decodeArithmetic(Reader& r, FusedOp* f) {
  f->kind = FusedOp::Arithmetic;
  if (!r.next(DROP) || r.w0() != kResultSlot) return false;
  if (!accumulatorOperand(r, &f->a) || !accumulatorOperand(r, &f->b)) return false;
  if (!r.next(PUSHSPADDR) || r.w0() != kSlotAbove) return false;
  if (!r.next(CALLBIP) || r.w0() >= kBuiltinCount) return false;
  f->builtin = r.w0();
  if (!r.next(NUMTOVAL)) return false;
  f->valueAt = static_cast<WORD>(r.offset());
  if (r.peek(POPLD) && r.next(POPLD)) {
    f->store = true;
    f->dest = static_cast<int16_t>(r.w0());
  }
  return true;
}

// An arithmetic step after a DROP -10 or a TOC 33, which becomes its prefix.
bool decodePrefixedArithmetic(Reader& r, FusedOp* f) {
  if (!r.next()) return false;
  FusedOp::Prefix prefix;
  if (r.op == DROP && r.w0() == kResultSlot) prefix = FusedOp::ReserveSlot;
  else if (r.op == TOC && r.operands[0] == kAccumulatorType) prefix = FusedOp::ToAccumulator;
  else return false;
  if (!decodeArithmetic(r, f)) return false;
  f->prefix = prefix;
  f->integerArgument = !f->store && f->a.form == FusedOperand::Local && f->b.form == FusedOperand::Constant;
  return true;
}

bool decodeCompareJump(Reader& r, FusedOp* f) {
  f->kind = FusedOp::CompareJump;
  if (!r.next(PUSHLD)) return false;
  f->a.form = FusedOperand::Local;
  f->a.disp = static_cast<int16_t>(r.w0());
  if (!valueOperand(r, &f->b)) return false;
  if (!r.next(CALLBIPW) || r.w0() >= kBuiltinCount) return false;
  f->builtin = r.w0();
  if (!r.next() || (r.op != JFW && r.op != JTW)) return false;
  f->jumpIfTrue = r.op == JTW;
  f->rel = static_cast<int16_t>(r.w0());
  return true;
}

bool decodeSendCall(Reader& r, FusedOp* f) {
  f->kind = FusedOp::SendCall;
  if (!r.next(PUSHID)) return false;
  f->target = load32(r.operands);
  if (!r.next(PUSHCODEF)) return false;
  int64_t name = int64_t(r.at) + 3 + static_cast<int16_t>(r.w0());
  if (name < 0 || name > 0xFFFF) return false;
  f->nameAt = static_cast<WORD>(name);
  if (!r.next(PUSHIW)) return false;
  f->hash = r.w0();
  if (!r.next(PUSHIB)) return false;
  f->argBytes = r.operands[0];
  if (!r.next(SENDNAME)) return false;
  f->sendKind = r.operands[0];
  f->valueAt = static_cast<WORD>(r.offset());
  // The call after a handler found: JNZKEEP to a PUSHIB and a CALL.
  if (!r.peek(JNZKEEP)) return true;
  const DWORD jumpAt = r.at + 2;
  Reader j = r;
  if (!j.next(JNZKEEP)) return true;
  int64_t to = int64_t(jumpAt) + 3 + static_cast<int16_t>(j.w0());
  if (to < 0 || to > 0xFFFF - 3) return true;
  Reader t(j.base(), j.size(), static_cast<DWORD>(to));
  if (!t.next(PUSHIB)) return true;
  const WORD descriptor = t.operands[0];
  if (!t.next(CALL)) return true;
  f->call = true;
  f->jumpAt = static_cast<WORD>(jumpAt);
  f->callAt = static_cast<WORD>(t.at);
  f->descriptor = descriptor;
  return true;
}

bool decodeStackArithmetic(Reader& r, FusedOp* f) {
  f->kind = FusedOp::StackArithmetic;
  if (!r.next(TOC) || r.operands[0] != kAccumulatorType) return false;
  if (!r.next(PUSHSPADDR) || r.w0() != kSlotAbove) return false;
  if (!r.next(CALLBIP) || r.w0() >= kBuiltinCount) return false;
  f->builtin = r.w0();
  if (!r.next(NUMTOVAL)) return false;
  f->valueAt = static_cast<WORD>(r.offset());
  return true;
}

bool decodeEnter(Reader& r, FusedOp* f) {
  f->kind = FusedOp::Enter;
  if (!r.next(ENTER)) return false;
  f->descriptor = r.operands[0];
  return r.next(NEWFRAME);
}

bool decodeLeave(Reader& r, FusedOp* f) {
  f->kind = FusedOp::Leave;
  if (!r.next()) return false;
  if (r.op == PUSHLD) {
    f->a.form = FusedOperand::Local;
    f->a.disp = static_cast<int16_t>(r.w0());
    if (!r.next()) return false;
  }
  return r.op == LEAVEVAL;
}

// The record's length and last instruction, from the reader that read it.
void finish(const Reader& r, FusedOp* f) {
  f->length = static_cast<WORD>(r.length());
  f->lastAt = static_cast<WORD>(r.offset());
  f->lastOp = r.op;
  f->count = static_cast<BYTE>(r.count);
}

constexpr unsigned kMaxLoopSteps = 4;  // arithmetic steps of a loop's body run as one loop

// A compare-and-jump out of a loop whose body (at most kMaxLoopSteps
// arithmetic steps into locals) ends with a JMP back to it: its body steps
// go into the table one after the other.
void findLoop(const CodeSegment& c, FusedTable& t, DWORD off, FusedOp* f) {
  if (f->jumpIfTrue) return;
  FusedOp body[kMaxLoopSteps];
  DWORD p = off + f->length;
  for (unsigned n = 0; n <= kMaxLoopSteps; ++n) {
    if (p + 3 <= c.size && c.base[p] == JMP) {
      if (n == 0 || int64_t(p) + 3 + static_cast<int16_t>(load16(c.base + p + 1)) != int64_t(off)) return;
      if (t.ops.size() + n >= 0xFFFF - kFusedFirst) return;
      f->loopSteps = static_cast<BYTE>(n);
      f->loopFirst = static_cast<WORD>(t.ops.size());
      t.ops.insert(t.ops.end(), body, body + n);
      return;
    }
    if (n == kMaxLoopSteps) return;
    Reader r(c.base, c.size, p);
    if (!decodeArithmetic(r, &body[n]) || !body[n].store) return;
    finish(r, &body[n]);
    p += body[n].length;
  }
}

// What starts at `off`: kFusedNone or the tag of a new record.
WORD decodeAt(const CodeSegment& c, FusedTable& t, DWORD off) {
  using Decoder = bool (*)(Reader&, FusedOp*);
  static constexpr Decoder kDecoders[] = {decodeArithmetic, decodeCompareJump, decodeSendCall,
                                          decodeStackArithmetic, decodePrefixedArithmetic,
                                          decodeEnter, decodeLeave};
  if (t.ops.size() >= 0xFFFF - kFusedFirst - kMaxLoopSteps) return kFusedNone;
  for (Decoder d : kDecoders) {
    Reader r(c.base, c.size, off);
    FusedOp f;
    if (!d(r, &f)) continue;
    finish(r, &f);
    if (f.kind == FusedOp::CompareJump) findLoop(c, t, off, &f);
    t.ops.push_back(f);
    return static_cast<WORD>(kFusedFirst + t.ops.size() - 1);
  }
  return kFusedNone;
}

// The stack offset of a local of 4 bytes at or above `floor` (the stack
// pointer the sequence starts at, so that nothing it pushes overlaps it).
bool localAt(int16_t disp, DWORD floor, DWORD* out) {
  int64_t off = int64_t(M().bp) + disp;
  if (off < floor || off + 4 > kStackSize) return false;
  *out = static_cast<DWORD>(off);
  return true;
}

// The record of a heap value word (validated or owned), or null.
inline BYTE* recordOf(VALUE v) {
  HEAP* heap = M().ctx->lpHeap;
  WORD b = static_cast<WORD>((v >> 16) & 0x3FF);
  if (!heap || b >= ql::mem::MAX_BLOCKS || !heap->selBlocks[b]) return nullptr;
  return heap->blockBase[b] + (v & 0xFFFF);
}

bool ownedAt(DWORD off, VALUE v) {
  const Machine& m = M();
  return m.owned && m.ownedAt == off && m.ownedValue == v && m.ownedLevel == m.level;
}

// The tag of an operand that takes no short form.
constexpr WORD kNoNumber = 0xFFFF;

// The number in the record of a heap long (kind VK_LONG) or double.
inline Accumulator numberIn(const BYTE* rec, WORD kind) {
  Accumulator a;
  if (kind == VK_LONG) {
    a.l = static_cast<LONG>(load32(rec));
  } else {
    a.tag = 0;
    std::memcpy(&a.d, rec, sizeof a.d);
  }
  return a;
}

// A heap long or double operand, when it is valid (or the owned slot's);
// else tagged kNoNumber.
[[gnu::noinline]] Accumulator heapAccumulator(DWORD off, VALUE v) {
  WORD k = VALUEKIND(v);
  const BYTE* rec = nullptr;
  if ((k == VK_LONG || k == VK_NUMBER) && M().ctx->lpHeap && (ownedAt(off, v) || checkedValue(v))) rec = recordOf(v);
  if (rec) return numberIn(rec, k);
  Accumulator none;
  none.tag = kNoNumber;
  return none;
}

// The kind of heap value NUMTOVAL makes of an accumulator, 0 for a word.
WORD heapKindOf(const Accumulator& a) {
  if (a.tag == 1) return a.l >= kInlineMin && a.l <= kInlineMax ? 0 : VK_LONG;
  switch (shapeOfDouble(a.d)) {
    case NumberShape::Inline: return 0;
    case NumberShape::Long: return VK_LONG;
    case NumberShape::Double: break;
  }
  return VK_NUMBER;
}

// The owned slot's number rewritten in place, when the local at `off` is
// the owned slot and holds a heap number of the kind the result needs.
[[gnu::always_inline]] inline bool rewriteOwned(DWORD off, WORD kind, const Accumulator& r) {
  Machine& m = M();
  VALUE v = load32(m.stack.data() + off);
  if (VALUEKIND(v) != kind || !ownedAt(off, v)) return false;
  BYTE* rec = recordOf(v);
  if (!rec) return false;
  if (kind == VK_LONG) {
    store32(rec, static_cast<DWORD>(r.tag == 1 ? r.l : static_cast<LONG>(r.d)));
  } else {
    std::memcpy(rec, &r.d, sizeof r.d);
  }
  return true;
}

// The operator's short form while its routine is the one installed and no
// error is pending (as shortCall takes it); None otherwise.
ShortForm shortFormOf(WORD builtin) {
  const Machine& m = M();
  const Machine::Short& s = m.shortForms[builtin];
  if (m.builtins[builtin] != s.fn || m.ctx->err.wClass) return ShortForm::None;
  return s.form;
}

// A step's checks that hold while the stack and frame pointers, the
// built-ins and the error state stay: its operator's short form and the
// stack offsets of its locals.
constexpr DWORD kNoLocal = 0xFFFFFFFFu;  // the operand is a constant
struct Prepared {
  ShortForm form = ShortForm::None;
  DWORD a = kNoLocal, b = kNoLocal, dest = 0;
};

bool prepareOperand(const FusedOperand& o, DWORD floor, DWORD* off) {
  if (o.form == FusedOperand::Constant) {
    *off = kNoLocal;
    return true;
  }
  return localAt(o.disp, floor, off);
}

bool prepareArithmetic(const FusedOp& f, Prepared* p) {
  Machine& m = M();
  p->form = shortFormOf(f.builtin);
  if (p->form != ShortForm::Add && p->form != ShortForm::Sub && p->form != ShortForm::Mul) return false;
  const DWORD sp0 = m.sp;
  if (sp0 < kArithmeticDepth) return false;
  if (!prepareOperand(f.a, sp0, &p->a) || !prepareOperand(f.b, sp0, &p->b)) return false;
  return !f.store || localAt(f.dest, sp0, &p->dest);
}

[[gnu::always_inline]] inline bool prepareCompare(const FusedOp& f, Prepared* p) {
  p->form = shortFormOf(f.builtin);
  if (p->form != ShortForm::Less && p->form != ShortForm::LessEqual && p->form != ShortForm::Equal &&
      p->form != ShortForm::NotEqual)
    return false;
  const DWORD sp0 = M().sp;
  return sp0 >= kCompareDepth && localAt(f.a.disp, sp0, &p->a) && prepareOperand(f.b, sp0, &p->b);
}

// An accumulator operand of a prepared step as TOC 33 gives it, when it
// takes the short form (else tagged kNoNumber): a constant, an integer
// word, the owned slot's number, or a valid heap long or double.
[[gnu::always_inline]] inline Accumulator operandValue(const FusedOperand& o, DWORD off) {
  Accumulator a;
  if (off == kNoLocal) {
    a.l = o.constant;
    return a;
  }
  VALUE v = load32(M().stack.data() + off);
  if (VALUEKIND(v) == VK_INTEGER) {
    a.l = VALUEINT(v);
    return a;
  }
  if (ownedAt(off, v)) {  // made by a step: valid, a long or a double
    if (const BYTE* rec = recordOf(v)) return numberIn(rec, VALUEKIND(v));
  }
  return heapAccumulator(off, v);
}

enum class Ran { No, Yes, Made };  // Made: a value was made (a collection may have run)

// The far pointer CALLBIP leaves in the result register: the result slot.
inline DWORD resultSlotPointer(DWORD sp0) { return farPointer(SEG_STACK, static_cast<WORD>(sp0 - kAccumulatorSize)); }

// The arithmetic step once prepared: No with nothing changed when an
// operand or the result does not take the short form. Quiet (inside a
// loop): the code pointer, the result register and the failing-instruction
// registers are left for the loop to set when it stops, except when a value
// is made (they are set then, as always).
template <bool Quiet>
[[gnu::always_inline]] inline Ran executeArithmetic(const FusedOp& f, const Prepared& p, DWORD start) {
  Machine& m = M();
  const Accumulator a = operandValue(f.a, p.a);
  if (a.tag == kNoNumber) return Ran::No;
  const Accumulator b = operandValue(f.b, p.b);
  Accumulator r;
  if (b.tag == kNoNumber || !shortArithmetic(p.form, a, b, &r)) return Ran::No;
  // From here on the instructions' effects. CALLBIP leaves the slot's far
  // pointer in the register (the slot itself lies below the stack pointer
  // once NUMTOVAL took it: scratch); NUMTOVAL makes the value.
  const DWORD sp0 = m.sp;
  const bool store = f.store;
  const WORD lastAt = f.lastAt, length = f.length;  // a collection may take the record away
  const BYTE lastOp = f.lastOp;
  const WORD kind = heapKindOf(r);
  VALUE v;
  bool made = false;
  if (!kind) {
    v = VALUEFROMINT(r.tag == 1 ? r.l : static_cast<LONG>(r.d));  // held in the word itself
  } else if (store && rewriteOwned(p.dest, kind, r)) {
    v = m.ownedValue;
  } else {
    m.reg = resultSlotPointer(sp0);
    m.ipStart = start + f.valueAt;
    m.ip = m.ipStart + 1;
    m.op = NUMTOVAL;
    const Accumulator number = r;  // (r stays in registers)
    v = numberValue(number);  // may raise, at NUMTOVAL
    made = true;
  }
  const bool report = !Quiet || made;
  if (report) m.reg = resultSlotPointer(sp0);
  if (store) {
    store32(m.stack.data() + p.dest, v);
    if (report) {
      m.ipStart = start + lastAt;
      m.op = lastOp;
    }
    if (made) {  // the number was made here and is nowhere else
      m.owned = true;
      m.ownedAt = p.dest;
      m.ownedValue = v;
      m.ownedLevel = m.level;
    } else if (!kind && m.ownedAt == p.dest) {
      m.owned = false;
    }
  } else {
    m.sp = sp0 - 4;
    store32(m.stack.data() + m.sp, v);
    m.ipStart = start + lastAt;
    m.op = NUMTOVAL;
  }
  if (report || !store) m.ip = start + length;
  return made ? Ran::Made : Ran::Yes;
}

// The comparison once prepared: -1 when an operand is no integer word,
// else its truth. Nothing of the machine changes but the error code the
// routine clears.
[[gnu::always_inline]] inline int compareTruth(const FusedOp& f, const Prepared& p) {
  Machine& m = M();
  VALUE x = load32(m.stack.data() + p.a);
  VALUE y = p.b == kNoLocal ? VALUEFROMINT(f.b.constant) : load32(m.stack.data() + p.b);
  return shortComparison(m.ctx, p.form, x, y);
}

// The machine after the comparison's CALLBIPW and its jump.
void commitCompare(const FusedOp& f, DWORD start, bool t) {
  Machine& m = M();
  m.reg = t ? 1 : 0;
  m.ipStart = start + f.lastAt;
  m.op = f.lastOp;
  m.ip = start + f.length;
  if (t == f.jumpIfTrue) {
    int64_t to = int64_t(m.ip) + f.rel;
    m.ip = to < 0 ? 0xFFFFFFFFu : static_cast<DWORD>(to);
  }
}

// The commonest prefixed step, an integer word local plus or minus a
// constant pushed as an integer word (the argument of `f(n - 1)`), written at
// once: false with nothing changed for every other case, which the general
// path takes. The local must lie clear of the bytes the prefix writes.
[[gnu::noinline]] bool runPrefixedIntegerStep(const FusedOp& f, DWORD start) {
  Machine& m = M();
  const ShortForm form = shortFormOf(f.builtin);
  if (form != ShortForm::Add && form != ShortForm::Sub) return false;
  const DWORD sp = m.sp;
  const bool toAccumulator = f.prefix == FusedOp::ToAccumulator;
  if (sp > kStackSize - 4 || sp < kArithmeticDepth + kAccumulatorSize) return false;
  const DWORD sp1 = toAccumulator ? sp - kGrowth : sp - kAccumulatorSize;  // after the prefix
  const int64_t off = int64_t(m.bp) + f.a.disp;
  if (off < int64_t(sp) + 4 || off + 4 > kStackSize) return false;
  BYTE* const s = m.stack.data();
  const VALUE left = load32(s + sp);
  if (toAccumulator && VALUEKIND(left) != VK_INTEGER) return false;
  const VALUE x = load32(s + off);
  if (VALUEKIND(x) != VK_INTEGER) return false;
  const int64_t r = form == ShortForm::Sub ? int64_t(VALUEINT(x)) - f.b.constant : int64_t(VALUEINT(x)) + f.b.constant;
  if (r < kInlineMin || r > kInlineMax) return false;
  if (toAccumulator) {
    Accumulator a;
    a.l = VALUEINT(left);
    writeAcc(s + sp1, a);
  } else {
    std::memset(s + sp1, 0, kAccumulatorSize);
  }
  m.owned = false;  // the prefix is an instruction of its own: the claim goes
  m.sp = sp1 - 4;
  store32(s + m.sp, VALUEFROMINT(static_cast<LONG>(r)));
  m.reg = resultSlotPointer(sp1);
  m.ipStart = start + f.lastAt;
  m.op = NUMTOVAL;
  m.ip = start + f.length;
  return true;
}

// The prefix's effect (as DROP -10 or TOC 33 of an integer word leave the
// stack), then the step; when the step does not run, the stack is put back
// (the bytes below the stack pointer are scratch) and nothing ran.
[[gnu::noinline]] bool runPrefixedArithmetic(const FusedOp& f, DWORD start) {
  Machine& m = M();
  const DWORD sp = m.sp;
  BYTE* const s = m.stack.data();
  VALUE v = 0;
  if (f.prefix == FusedOp::ReserveSlot) {
    if (sp < kAccumulatorSize) return false;
    m.sp = sp - kAccumulatorSize;
    std::memset(s + m.sp, 0, kAccumulatorSize);
  } else {
    if (sp > kStackSize - 4 || sp < kGrowth) return false;
    v = load32(s + sp);
    if (VALUEKIND(v) != VK_INTEGER) return false;
    Accumulator a;
    a.l = VALUEINT(v);
    m.sp = sp - kGrowth;
    writeAcc(s + m.sp, a);
  }
  m.owned = false;  // an instruction of its own: the claim goes
  Prepared p;
  if (prepareArithmetic(f, &p) && executeArithmetic<false>(f, p, start) != Ran::No) return true;
  m.sp = sp;
  if (f.prefix == FusedOp::ToAccumulator) store32(s + sp, v);
  return false;
}

bool runArithmetic(const FusedOp& f, DWORD start) {
  if (f.prefix) return runPrefixedArithmetic(f, start);
  Prepared p;
  return prepareArithmetic(f, &p) && executeArithmetic<false>(f, p, start) != Ran::No;
}

bool runCompareJump(const FusedOp& f, DWORD start) {
  Prepared p;
  if (!prepareCompare(f, &p)) return false;
  int t = compareTruth(f, p);
  if (t < 0) return false;
  commitCompare(f, start, t != 0);
  return true;
}

// A loop whose test is the compare-and-jump `f` (jumping out when false) and
// whose body is its arithmetic steps, then a JMP back to the test: every
// check that holds for the whole loop is made once, then turns run until
// the test fails or a step does not take its short form (the dispatch goes
// on there). Answers whether anything ran.
[[gnu::noinline]] bool runLoop(const FusedOp& f, const FusedTable& t, DWORD start, unsigned epoch) {
  Machine& m = M();
  Prepared test, body[kMaxLoopSteps];
  const FusedOp* steps[kMaxLoopSteps];
  DWORD at[kMaxLoopSteps + 1];  // where each step starts; at[n] the JMP back
  unsigned counts[kMaxLoopSteps];
  const unsigned n = f.loopSteps;
  if (!prepareCompare(f, &test)) return false;
  at[0] = start + f.length;
  unsigned turn = f.count + 1;  // instructions of a whole turn, the JMP back included
  for (unsigned j = 0; j < n; ++j) {
    steps[j] = &t.ops[f.loopFirst + j];
    if (!prepareArithmetic(*steps[j], &body[j])) return false;
    at[j + 1] = at[j] + steps[j]->length;
    counts[j] = steps[j]->count;
    turn += counts[j];
  }
  // The turns run quietly; where they stop, the machine is set as the last
  // instruction run left it. Under a step budget only whole turns that fit
  // run, each instruction counted.
  const bool counted = m.budget != 0;
  const DWORD slot = resultSlotPointer(m.sp);
  for (bool first = true;; first = false) {
    int truth = counted && m.steps + turn > m.budget ? -1 : compareTruth(f, test);
    if (truth < 0) {
      if (first) return false;
      m.reg = slot;  // after the JMP back
      m.ipStart = at[n];
      m.op = JMP;
      m.ip = start;
      return true;
    }
    if (counted) m.steps += f.count;
    if (!truth) {
      commitCompare(f, start, false);
      return true;
    }
    for (unsigned j = 0; j < n; ++j) {
      Ran r = executeArithmetic<true>(*steps[j], body[j], at[j]);
      if (counted && r != Ran::No) m.steps += counts[j];
      if (r == Ran::Made && m.segmentEpoch != epoch) return true;  // a collection dropped the table
      if (r != Ran::No) continue;
      if (j == 0) {
        commitCompare(f, start, true);
      } else {
        m.reg = slot;
        m.ipStart = at[j - 1] + steps[j - 1]->lastAt;
        m.op = steps[j - 1]->lastOp;
        m.ip = at[j];
      }
      return true;
    }
    if (counted) ++m.steps;  // the JMP back
  }
}

// Stack bytes of StackArithmetic: the value on top, the accumulator below
// it and the result slot below that; TOC and PUSHSPADDR push 8 more.
constexpr DWORD kStackOperands = 4 + kAccumulatorSize + kAccumulatorSize, kStackPushes = 8;

bool runStackArithmetic(const FusedOp& f, DWORD start) {
  Machine& m = M();
  const ShortForm form = shortFormOf(f.builtin);
  if (form != ShortForm::Add && form != ShortForm::Sub && form != ShortForm::Mul) return false;
  const DWORD sp0 = m.sp;
  if (sp0 < kStackPushes || sp0 > kStackSize - kStackOperands) return false;
  const Accumulator b = operandValue(FusedOperand{}, sp0);  // the value TOC 33 converts
  if (b.tag == kNoNumber) return false;
  const Accumulator a = readAcc(m.stack.data() + sp0 + 4);
  Accumulator r;
  if (!shortArithmetic(form, a, b, &r)) return false;
  // CALLBIP leaves the sum in the slot and its pointer in the register;
  // NUMTOVAL takes it off and pushes the value.
  const DWORD slot = sp0 + 4 + kAccumulatorSize;
  const WORD length = f.length;  // a collection may take the record away
  m.reg = farPointer(SEG_STACK, static_cast<WORD>(slot));
  m.sp = slot + kAccumulatorSize;
  m.ipStart = start + f.valueAt;
  m.ip = m.ipStart + 1;
  m.op = NUMTOVAL;
  VALUE v = heapKindOf(r) ? numberValue(r) : VALUEFROMINT(r.tag == 1 ? r.l : static_cast<LONG>(r.d));
  m.sp -= 4;
  store32(m.stack.data() + m.sp, v);
  m.ip = start + length;
  if (m.ownedAt < m.sp) m.owned = false;  // a claim on what the step took off the stack
  return true;
}

// A handler's frame opens at `to` of the segment: ENTER n; NEWFRAME, whole
// inside it.
inline bool opensFrameAt(const CodeSegment& c, DWORD to) {
  return to < c.size && c.size - to >= 3 && c.base[to] == ENTER && c.base[to + 2] == NEWFRAME;
}

constexpr unsigned kCallCount = 3;  // JNZKEEP, PUSHIB, CALL
constexpr unsigned kEnterCount = 2;  // ENTER, NEWFRAME

// A handler of self calling a handler of self in its own segment, whose
// send the site gives again (both objects the running frame's own): the
// send, JNZKEEP, PUSHIB, CALL, ENTER and NEWFRAME written at once, as one
// call step that lays the callee's frame over the arguments already on the
// stack. False, with nothing changed, whenever any of those instructions
// could fail or has more to do than that (the caller then runs them in
// turn). The call's own words (the return pointer and the descriptor) are
// laid down, then the frame opens as a handler's ENTER and NEWFRAME open it
// (enterDirect), borrowing both objects as any call to self from a handler
// of self does. The words the send pushes and takes off again, below the
// final stack pointer, are scratch and not written (nor do the ones a
// refusal leaves below the stack pointer count).
[[gnu::noinline]] bool callDirect(const FusedOp& f, const CodeSegment& c) {
  Machine& m = M();
  constexpr DWORD kCalled = 4 + 2;  // return pointer, descriptor
  const DWORD sp = m.sp;            // the arguments on top
  if (sp > kStackSize || sp < kCalled || m.pending[0] || m.pending[1]) return false;
  BYTE* const s = m.stack.data();
  store32(s + sp - kCalled, farPointer(m.seg, static_cast<WORD>(f.callAt + 1)));
  store16(s + sp - 2, f.descriptor);
  m.sp = sp - kCalled;
  if (!enterDirect<true>(c, f.site.code & 0xFFFF, static_cast<BYTE>(f.siteEnter - 1))) {
    m.sp = sp;
    return false;
  }
  m.owned = false;  // instructions of their own: the claim goes
  ++m.directCalls;
  return true;
}

// The sender's last answer at a send to self may be given again: the
// cache of sends, the registered segments and the send hook are what they
// were, for the same self, with no error pending.
[[gnu::always_inline]] inline bool siteHolds(const FusedOp& f, VALUE self) {
  const Machine& m = M();
  return f.siteValid && f.site.target == self && f.siteHook == m.sendHook && f.siteEpoch == sendCacheEpoch() &&
         f.siteSegments == m.segmentEpoch && !m.ctx->err.wClass;
}

constexpr DWORD kSendPushes = 4 + 4 + 2 + 2;  // target, name, hash, argument bytes

unsigned sendAndCallInSteps(FusedOp& f, DWORD start, const CodeSegment& c, FusedTable* t, VALUE self);

// Answers the instructions it ran (0: none).
[[gnu::always_inline]] inline unsigned runSendCall(FusedOp& f, DWORD start, const CodeSegment& c, FusedTable* t) {
  Machine& m = M();
  if (!m.sendHook || m.sp < kSendPushes) return 0;
  const VALUE own = m.rtvars[kRtSelf];
  const VALUE self = own ? own : VALUE_EMPTY;
  // A call to self from a handler of self that the site gives again (both
  // objects the running frame's own): one step into the callee's frame.
  const unsigned most = f.count + kCallCount + kEnterCount;
  if (f.siteEnter && own && f.site.self == own && f.site.foundIn && f.site.foundIn == m.rtvars[kRtFoundIn] &&
      siteHolds(f, self) && (!m.budget || m.steps + most <= m.budget) && callDirect(f, c))
    return most;
  return sendAndCallInSteps(f, start, c, t, self);
}

// The send and what follows it, each instruction's effect in turn.
[[gnu::noinline]] unsigned sendAndCallInSteps(FusedOp& f, DWORD start, const CodeSegment& c, FusedTable* t,
                                              VALUE self) {
  Machine& m = M();
  const unsigned count = f.count;
  const WORD seg = m.seg;
  // What the call needs of the record, which the send may take away.
  const bool call = f.call;
  const WORD jumpAt = f.jumpAt, callAt = f.callAt, descriptor = f.descriptor;
  // The four pushes and SENDNAME's pops cancel out; the send runs as SENDNAME.
  m.ipStart = start + f.valueAt;
  m.op = SENDNAME;
  m.ip = start + f.length;
  const bool toSelf = f.target == kSelfTarget;
  const size_t index = static_cast<size_t>(&f - t->ops.data());
  const unsigned segments = m.segmentEpoch;
  if (toSelf && siteHolds(f, self)) {
    // What the sender would answer from its cache, with the uses it gives.
    // An object that is the running frame's own value of its variable is
    // borrowed (its use keeps it alive); any other takes a use.
    const VALUE foundIn = f.site.foundIn, siteSelf = f.site.self;
    BYTE borrowed = 0;
    if (foundIn) {
      if (foundIn == m.rtvars[kRtFoundIn]) borrowed |= 1;
      else CDBREFVALUE(foundIn);
    }
    if (siteSelf) {
      if (siteSelf == m.rtvars[kRtSelf]) borrowed |= 2;
      else CDBREFVALUE(siteSelf);
    }
    takeFound(foundIn, siteSelf, f.site.code, borrowed);
  } else {
    SettledSend s = sendNamed(f.sendKind, f.argBytes, f.hash, farPointer(m.seg, f.nameAt), f.target);
    // Kept only while the objects stay alive without uses of the site's
    // own: self is the running handler's, foundIn the cache entry's; and
    // only while the record is still there.
    // The send may have run code of this segment that decoded more
    // records (the table's records may have moved): the record is found
    // again by its index.
    if (toSelf && s.settled && (s.self == s.target || !s.self) && m.segmentEpoch == segments &&
        c.fused.get() == t && index < t->ops.size()) {
      FusedOp& g = t->ops[index];
      g.siteValid = true;
      g.site = s;
      g.siteEpoch = sendCacheEpoch();
      g.siteSegments = m.segmentEpoch;
      g.siteHook = m.sendHook;
      const DWORD to = s.code & 0xFFFF;
      g.siteEnter = g.call && (s.code >> 16) == seg && opensFrameAt(c, to) ? static_cast<BYTE>(c.base[to + 1] + 1) : 0;
    }
  }
  const DWORD found = load32(m.stack.data() + m.sp);
  // JNZKEEP and what follows run plain when nothing was found, and when the
  // send changed a segment (this one may be another copy now, or gone).
  if (!call || !found || m.segmentEpoch != segments) return count;
  // JNZKEEP jumps keeping the pointer; PUSHIB d; CALL.
  m.ipStart = jumpAt;
  m.op = JNZKEEP;
  m.ip = DWORD{callAt} - 2;
  if (m.sp < 2) return count + 1u;  // PUSHIB fails plain, at its place
  const DWORD s1 = m.sp;
  store16(m.stack.data() + s1 + 2, descriptor);
  store32(m.stack.data() + s1 - 2, farPointer(m.seg, static_cast<WORD>(callAt + 1)));
  m.sp = s1 - 2;
  m.ipStart = callAt;
  m.op = CALL;
  m.seg = static_cast<WORD>(found >> 16);
  m.ip = found & 0xFFFF;
  // A handler of this segment opens its frame at once (ENTER n; NEWFRAME),
  // when the budget has room for both.
  const DWORD to = m.ip;
  if (m.seg != seg || !opensFrameAt(c, to) ||
      (m.budget && m.steps + count + kCallCount + kEnterCount > m.budget))
    return count + kCallCount;
  m.owned = false;  // instructions of their own: the claim goes
  enterAndOpenFrame(c, to, c.base[to + 1]);
  return count + kCallCount + kEnterCount;
}

// [PUSHLD a;] LEAVEVAL: the instructions run (the pushed local goes
// straight to the caller when LEAVEVAL takes its short form). Answers the
// instructions run (0: none).
unsigned runLeave(const FusedOp& f, DWORD start) {
  Machine& m = M();
  m.owned = false;  // instructions of their own: the claim goes
  // What the step needs of the record (closing the frame may run code that
  // moves the records).
  const unsigned count = f.count;
  const WORD lastAt = f.lastAt;
  const DWORD sp = m.sp;
  if (count == 2) {
    const int64_t off = int64_t(m.bp) + f.a.disp;
    if (off < 0 || off + 4 > kStackSize || sp < 4) return 0;
    BYTE* s = m.stack.data();
    store32(s + sp - 4, load32(s + off));
    m.sp = sp - 4;
  } else {
    m.ipStart = start;
    m.op = LEAVEVAL;
    m.ip = start + 1;
  }
  // One place for the return written at once, with or without the push.
  if (leaveValueDirect()) {
    m.ipStart = start + lastAt;
    m.op = LEAVEVAL;
    return count;
  }
  if (count == 2) {
    m.sp = sp;  // the word below the stack pointer is scratch
    return 0;
  }
  leaveValueInSteps();  // the short form was refused above
  return 1;
}

}  // namespace

const WORD* fusedTableOf(const CodeSegment& c) {
  if (!c.fused) {
    c.fused = std::make_shared<FusedTable>();
    c.fused->at.assign(c.size, kFusedUnknown);
  }
  return c.fused->at.data();
}

const WORD* noFusedSteps() {
  static const std::vector<WORD> none(DWORD{0xFFFF} + 1, kFusedNone);  // any code offset
  return none.data();
}

bool runFused(const CodeSegment& c) {
  Machine& m = M();
  fusedTableOf(c);
  FusedTable* const t = c.fused.get();
  const WORD seg = m.seg;
  // Every drop of the table (and every change of a segment) moves the
  // epoch on: a table made again at the same address never passes for it.
  const unsigned epoch = m.segmentEpoch;
  // Steps run one after the other while they can, with the plain
  // instructions between them run as the dispatch runs them; the dispatch
  // takes over at an exit, at an instruction it must fail or stop at, and
  // whenever the code goes to another segment or the decoded form goes.
  bool ran = false;
  // While the table stays (every change of the segment's bytes drops it),
  // the segment's size and the table's offsets stand.
  const DWORD size = c.size;
  const BYTE* const base = c.base;
  WORD* const at = t->at.data();
  for (;;) {
    const DWORD start = m.ip;
    if (start >= size) return ran;
    WORD tag = at[start];
    if (tag == kFusedUnknown) tag = at[start] = decodeAt(c, *t, start);
    if (tag == kFusedNone) {
      const BYTE op = base[start];
      if (op != ENTER && op != JMP) {
        // Any other instruction runs as the dispatch would run it, and the
        // steps go on after it while it stays in this segment.
        if (!runPlain(base, size, start)) return ran;
        ran = true;
        if (m.segmentEpoch != epoch || m.seg != seg) return true;
        continue;
      }
      // A handler's ENTER and NEWFRAME (where a call lands, when no record
      // could be made for them) run as the dispatch runs them, and the
      // steps go on in the handler.
      if (opensFrameAt(c, start)) {
        if (m.budget && m.steps + 2 > m.budget) return ran;
        if (m.budget) m.steps += 2;
        m.owned = false;  // instructions of their own: the claim goes
        enterAndOpenFrame(c, start, c.base[start + 1]);
        ran = true;
        // Making the frame may have purged caches and dropped the table.
        if (m.segmentEpoch != epoch) return true;
        continue;
      }
      // A JMP between steps keeps the owned slot's claim (a loop's jump back).
      if (c.base[start] == JMP && c.size - start >= 3 && !(m.budget && m.steps >= m.budget)) {
        if (m.budget) ++m.steps;
        m.ipStart = start;
        m.op = JMP;
        int64_t to = int64_t(start) + 3 + static_cast<int16_t>(load16(c.base + start + 1));
        m.ip = to < 0 ? 0xFFFFFFFFu : static_cast<DWORD>(to);
        ran = true;
        continue;
      }
      if (!runPlain(base, size, start)) return ran;
      ran = true;
      if (m.segmentEpoch != epoch || m.seg != seg) return true;
      continue;
    }
    // (Records may move whenever code of the segment runs below a step:
    // the record is found afresh each time.)
    FusedOp& f = t->ops[tag - kFusedFirst];
    if (m.budget) {
      const unsigned most = f.count + (f.kind == FusedOp::SendCall && f.call ? kCallCount : 0);
      if (m.steps + most > m.budget) return ran;  // the plain instructions run out at their place
    }
    // One conditional branch per kind in place of a single jump through a
    // table: each learns what follows its own kind. The record's count is
    // taken first: a step that makes a value may run a collection that
    // drops the table, and with it the record.
    const unsigned count = f.count;
    unsigned done = 0;
    const FusedOp::Kind kind = f.kind;
    if (kind == FusedOp::CompareJump) {
      if (f.loopSteps) {
        if (!runLoop(f, *t, start, epoch)) return ran;
        ran = true;
        if (m.segmentEpoch != epoch) return true;
        continue;
      }
      // A test runs no code and stays in its segment: the next step follows.
      if (!runCompareJump(f, start)) return ran;
      if (m.budget) m.steps += count;
      ran = true;
      continue;
    } else if (kind == FusedOp::SendCall) {
      done = runSendCall(f, start, c, t);
    } else if (kind == FusedOp::Arithmetic) {
      // An argument held in its word makes no value: the next step follows.
      if (f.integerArgument && runPrefixedIntegerStep(f, start)) {
        if (m.budget) m.steps += count;
        ran = true;
        continue;
      }
      done = runArithmetic(f, start) ? count : 0;
    } else if (kind == FusedOp::Leave) {
      done = runLeave(f, start);
    } else if (kind == FusedOp::StackArithmetic) {
      done = runStackArithmetic(f, start) ? count : 0;
    } else {  // FusedOp::Enter
      m.owned = false;  // instructions of their own: the claim goes
      enterAndOpenFrame(c, start, static_cast<BYTE>(f.descriptor));
      done = count;
    }
    if (!done) return ran;
    if (m.budget) m.steps += done;
    ran = true;
    // A collection while the step made a value, or a send, may have dropped
    // the table; a call may have gone to another segment.
    if (m.segmentEpoch != epoch || m.seg != seg) return true;
  }
}

}  // namespace ql::script::machine
