// The sends family: sends by name, by system message number, to the
// system and to the viewer's target, the forwarding of the running
// handler's message, and the stubs of system messages whose default is
// native (SYSMSG, SYSMSGVAL).
//
// Invariants: the target and the object a handler was found in wait in
// Machine::pending, each with a use of its own, until the frame of the
// handler takes them (NEWFRAME) or the next send drops them; an error of
// the sender gives both uses back before it unwinds.
#include <cstring>
#include <string>
#include <vector>

#include "ql30utl/sym.h"
#include "script/exec_steps.h"
#include "script/opcodes.h"
#include "script/send.h"
#include "script/shell_hooks.h"
#include "values/heap.h"
#include "store/objref.h"
#include "store/objtext.h"

namespace ql::script::machine {

namespace {

constexpr unsigned kRtViewerTarget = 2;  // the current viewer's target
constexpr WORD ERR_NONAME = 8178;         // a message number without a name

// The name of a send instruction: a far pointer to its text, or with kind
// bit 0x40 a script value (then hashed by the sender: *hash becomes 0).
std::string sendName(DWORD name, BYTE kind, WORD* hash) {
  Machine& m = M();
  std::string text;
  if (kind & 0x40) {
    VALUE v = checked(name);
    VALUE t = 0;
    const char* p = nullptr;
    DWORD n = 0;
    Protect pr;
    if (VALUETOSTRING(m.ctx, &t, v) && ql::value::stringView(m.ctx, t, &p, &n)) text.assign(p, n);
    if (t && t != v) VALUEFREE(m.ctx, t);
    *hash = 0;
  } else {
    BuiltinCall call{m.ctx, 0, 0};
    const char* p = nullptr;
    DWORD n = 0;
    if (!call.text(name, &p, &n)) damaged();
    text.assign(p, n);
  }
  checkError();
  return text;
}

// Target word 0 is self: the running handler's object as it is kept (a
// reference), without making a script value of it.
VALUE sendTarget(VALUE target) {
  Machine& m = M();
  if (target == kSelfTarget) return m.rtvars[kRtSelf] ? m.rtvars[kRtSelf] : VALUE_EMPTY;
  return target == VALUE_EMPTY ? target : checked(target);
}

// The name of system message n from the message table; 2/8178 without one.
std::string messageName(WORD n) {
  char name[34] = {};
  if (!SYMLOOKUPNAME(0, n, name) || !name[0]) raise(2, ERR_NONAME);
  return name;
}

// Runs a send instruction's request through the sender and pushes the far
// code pointer it found. The target found waits for the frame the handler
// opens (a stub opens none).
void runSend(SendRequest& r, bool missIsStub) {
  Machine& m = M();
  if (!m.sendHook) notAvailable("message");
  DWORD found = 0;
  {
    Protect pr;
    found = m.sendHook(m.ctx, r);
  }
  if (m.ctx->err.wClass) {
    if (r.foundIn) CDBDEREFVALUE(r.foundIn);
    if (r.self) CDBDEREFVALUE(r.self);
  }
  checkError();
  if (!found && missIsStub) found = kStubRetStub;
  takeFound(r.foundIn, r.self, found);
}

}  // namespace


SettledSend sendNamed(BYTE kind, WORD argBytes, WORD hash, DWORD name, VALUE target) {
  SendRequest r;
  r.kind = kind;
  r.argBytes = argBytes;
  r.hash = hash;
  std::string text = sendName(name, r.kind, &r.hash);
  r.name = text.c_str();
  r.target = sendTarget(target);
  runSend(r, false);
  SettledSend out;
  if (r.settled) {
    out.settled = true;
    out.target = r.target;
    out.code = load32(at(M().sp, 4));
    out.foundIn = r.foundIn;
    out.self = r.self;
  }
  return out;
}

namespace {

// SYSMSG and SYSMSGVAL: the stub of a system message whose default is
// native, called as a handler is (the return pointer on top, then the
// argument descriptor and the arguments, the first deepest). The default
// runs with the arguments and self; the stub then returns as STUBRET does,
// SYSMSGVAL with the default's answer as its result (the null value when
// the shell's default gives none).
void systemDefault(WORD number, bool withValue) {
  Machine& m = M();
  need(6);
  DWORD ret = load32(at(m.sp, 4));
  WORD desc = load16(at(m.sp + 4, 2));
  DWORD passed = desc & 0xFF;
  need(6 + passed);
  WORD count = static_cast<WORD>(passed / 4);
  std::vector<VALUE> args(count, VALUE_EMPTY);
  for (WORD i = 0; i < count; ++i) {
    VALUE v = load32(at(m.sp + 6 + passed - 4u * (i + 1u), 4));
    args[i] = checkedValue(v) ? v : VALUE_EMPTY;
  }
  char name[34] = {};
  SYMLOOKUPNAME(0, number, name);
  VALUE target = m.rtvars[kRtSelf] ? m.rtvars[kRtSelf] : VALUE_EMPTY;
  {
    Protect p;
    runShellDefault(m.ctx, number, name, count, args.data(), target);
  }
  checkError();
  m.sp += 6 + passed;
  jumpFar(ret);
  const VALUE answer = withValue ? defaultAnswer() : 0;
  m.reg = answer;
  if (withValue) push32(answer);
}

}  // namespace

// ---------------------------------------------------------------------------
// The steps.

void stepSendName(const BYTE* o, BYTE) {
  Machine& m = M();
  if (!m.sendHook) notAvailable("message");
  WORD argBytes = pop16(), hash = pop16();
  DWORD name = pop32();
  sendNamed(o[0], argBytes, hash, name, pop32());
}

void stepSendNumber(const BYTE* o, BYTE op) {
  Machine& m = M();
  if (!m.sendHook) notAvailable("message");
  // By system message number: SENDNUM takes the argument bytes and a
  // hash word (unused: the sender hashes) from the stack, SEND6D the
  // argument bytes from its operand; both then the target.
  SendRequest r;
  r.kind = static_cast<BYTE>(o[0] & 0x0F);
  if (op == SENDNUM) {
    r.argBytes = pop16();
    pop16();
  } else {
    r.argBytes = load16(o + 3);
  }
  // The nameless pass-on message has no name: the sender answers it.
  r.message = w0Of(o + 1);
  std::string text = r.message == kPassOnMessage ? std::string() : messageName(r.message);
  r.name = text.c_str();
  r.target = sendTarget(pop32());
  runSend(r, false);
}

void stepSendSystem(const BYTE* o, BYTE op) {
  Machine& m = M();
  if (!m.sendHook) notAvailable("message");
  // A send by name to the system (SEND70: no object's script, the
  // system books and defaults only) or to the viewer's target (SEND76,
  // runtime variable 2). The operand word is the name's hash.
  SendRequest r;
  r.kind = o[0];
  r.argBytes = pop16();
  r.hash = w0Of(o + 1);
  std::string text = sendName(pop32(), r.kind, &r.hash);
  r.name = text.c_str();
  r.target = op == SEND70 ? VALUE_EMPTY : (m.rtvars[kRtViewerTarget] ? m.rtvars[kRtViewerTarget] : VALUE_EMPTY);
  if (op == SEND70) r.kind = static_cast<BYTE>(r.kind | 0x20);
  runSend(r, false);
}

void stepForward(const BYTE* o, BYTE) {
  Machine& m = M();
  if (!m.sendHook) notAvailable("message");
  // forward: the running handler's message goes on above the object
  // whose script holds it (operand 1: straight to the system).
  Place b = m.level ? m.base[m.level] : Place{};
  const CodeSegment* hc = segmentOf(b.seg);
  if (!hc || b.seg == SEG_STUBS || b.off < 29) damaged();
  DWORD record = b.off - 29;
  if (record + 7 > hc->size) damaged();
  DWORD nameAt = record + load16(hc->base + record + 5);
  const void* z = nameAt < hc->size ? std::memchr(hc->base + nameAt, 0, hc->size - nameAt) : nullptr;
  if (!z) damaged();
  std::string text(reinterpret_cast<const char*>(hc->base + nameAt));
  SendRequest r;
  r.kind = static_cast<BYTE>((hc->base[record] & 0x0F) | 0x80 | (o[0] ? 0x20 : 0));
  r.name = text.c_str();
  r.ownArguments = true;
  runSend(r, true);  // nothing above answers a function: nothing to do
}

void stepSystemDefault(const BYTE* o, BYTE op) { systemDefault(w0Of(o), op == SYSMSGVAL); }

}  // namespace ql::script::machine

namespace ql::script {

using namespace machine;

void reportSendError() {
  Machine& m = M();
  PLCONTEXT* ctx = m.ctx;
  if (!ctx || !ctx->err.wClass) return;
  ErrorPlace place{0, 0, 0, m.level};
  if (m.hooks.reportError) m.hooks.reportError(ctx, place);
  if (ctx->err.wClass) CDBRESETPLERR(ctx);
  if (m.level == 0) ctx->err.wClass = 1;
}

SendHook setSendHook(SendHook hook) {
  SendHook old = M().sendHook;
  M().sendHook = hook;
  return old;
}

ScopedSelf::ScopedSelf(PLCONTEXT* ctx, VALUE target) {
  if (target == VALUE_EMPTY) return;
  swapped_ = true;
  saved_ = runtimeVariable(kRtSelf);
  DWORD ref = target;
  if (VALUEKIND(target) >= VK_BOOKOBJ && VALUEKIND(target) <= VK_GRAPHICOBJ) ref = VALUEREFERENCE(ctx, target);
  setRuntimeVariable(kRtSelf, CDBREFVALUE(ref));
}

ScopedSelf::~ScopedSelf() {
  if (!swapped_) return;
  CDBDEREFVALUE(runtimeVariable(kRtSelf));
  setRuntimeVariable(kRtSelf, saved_);
}

}  // namespace ql::script
