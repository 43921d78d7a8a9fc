// Sending script messages: the search through the object store, the blocks
// it finds made addressable, the system defaults, and the runs.
#include "script/send.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ql30utl/sym.h"
#include "platform/cp1252.h"
#include "script/forwarding.h"
#include "script/sendcache.h"
#include "script/shell_hooks.h"
#include "script/sysbooks.h"
#include "ql30cmp/compile.h"
#include "store/script.h"
#include "store/status.h"
#include "store/objref.h"
#include "store/objtext.h"

namespace ql::script {

namespace {

constexpr WORD ERR_NOHANDLER = 8029;
constexpr WORD ERR_NOTOBJECT = 8151;
constexpr WORD ERR_NONAME = 8178;
constexpr unsigned kMaxBlocks = 32;

// Copies of the blocks where handlers were found, each registered as a code
// segment. The copy is the executor's: the book may move or drop its script
// while the handler runs. Identical blocks share one segment; the oldest
// goes when the table is full (code of it still running then ends with a
// damaged-code error, never reads freed memory).
struct Loaded {
  std::vector<BYTE> bytes;
  WORD segment = 0;
};
std::vector<std::unique_ptr<Loaded>> g_blocks;
FunctionFallback g_functionFallback = nullptr;

}  // namespace

WORD blockSegment(const std::vector<BYTE>& block, WORD* status) {
  for (auto& b : g_blocks)
    if (b->bytes == block) return b->segment;
  if (g_blocks.size() >= kMaxBlocks) {
    sendCacheForgetSegment(g_blocks.front()->segment);
    PLUNREGISTERBLOCK(g_blocks.front()->segment);
    g_blocks.erase(g_blocks.begin());
  }
  auto l = std::make_unique<Loaded>();
  l->bytes = block;
  l->segment = PLREGISTERBLOCK(l->bytes.data(), static_cast<DWORD>(l->bytes.size()), status);
  if (!l->segment) return 0;
  g_blocks.push_back(std::move(l));
  return g_blocks.back()->segment;
}

namespace {

// Numbers of the system messages that have a native default handler.
constexpr struct {
  WORD from, to;
} kNative[] = {{5, 5},     {8, 9},     {35, 37},   {42, 42},   {49, 62},   {64, 79},   {81, 102},
               {104, 104}, {107, 108}, {113, 114}, {116, 124}, {126, 128}, {135, 156}, {158, 164},
               {166, 178}, {187, 197}, {199, 199}, {208, 211}, {218, 221}, {224, 239}, {241, 253},
               {255, 260}, {262, 262}};

void raiseText(PLCONTEXT* ctx, WORD cls, WORD code, const std::string& text) {
  CDBSETPLERR(ctx, cls, code, reinterpret_cast<uintptr_t>(text.c_str()));
  if (!ctx->err.wClass) {  // errors switched off: the send still fails
    ctx->err.wClass = cls;
    ctx->err.wCode = code;
  }
}

PassOnMark g_passOn;

// Messages whose function call nobody answers still run their default.

// Whether the running handler is the one a pass-on delivery ran; takes the
// mark (it serves once).
bool takePassOn() {
  if (!passOnFor(executorLevel())) return false;
  g_passOn.on = false;
  return true;
}

// The window's own procedure answers, through the shell's default of 225,
// when the running handler is the one a pass-on delivery ran (once).
bool passOnDefault(SendResult& r) {
  if (!takePassOn() || !shellCommandHooks().runDefault) return false;
  r.nativeDefault = kPassOnMessage;
  r.how = Found::Default;
  r.code = kStubRetStub;
  return true;
}

// The default of a message nothing handles, by its number in the message table.
SendResult defaultHandler(PLCONTEXT* ctx, const char* name, WORD kind, WORD number) {
  SendResult r;
  if (number == kPassOnMessage) {
    // The nameless message, sent by number: outside a pass-on it is a
    // number without a name.
    if (passOnDefault(r)) return r;
    CDBSETPLERR(ctx, 2, ERR_NONAME, 0);
    if (!ctx->err.wClass) ctx->err.wClass = 2;
    return r;
  }
  if (!number) {
    SHORT n = SYMLOOKUPNUMBER(0, name);
    if (n > 0) number = static_cast<WORD>(n);
  }
  // The delivered handler passes a message on that nothing takes.
  if (!number && (kind == PLSEND_MESSAGE || kind == PLSEND_FUNCTION) && passOnDefault(r)) return r;
  if (number && number != kPassOnMessage) {
    if (hasNativeDefault(number)) {
      // The shell's own default: run by the caller of the search through
      // the shell's table; without a shell it is not available.
      if (!shellCommandHooks().runDefault && !shellCommandHooks().goTo) {
        raiseText(ctx, 4, ERR_NOTAVAILABLE, std::string("message syst\xE8me ") + name);
        return r;
      }
      r.nativeDefault = number;
    }
    r.how = Found::Default;
    r.code = kStubRetStub;  // nothing to do: the send succeeds
    return r;
  }
  if (kind == PLSEND_MESSAGE) raiseText(ctx, 4, ERR_NOHANDLER, name);
  return r;
}

}  // namespace

PassOnMark setPassOnMark(bool on) {
  const PassOnMark before = g_passOn;
  g_passOn = PassOnMark{on, executorLevel()};
  return before;
}
void restorePassOnMark(const PassOnMark& mark) { g_passOn = mark; }
bool passOnFor(WORD level) { return g_passOn.on && level == g_passOn.level + 1; }

bool hasNativeDefault(unsigned n) {
  for (const auto& r : kNative)
    if (n >= r.from && n <= r.to) return true;
  return false;
}

WORD handlerHash(const char* name, WORD kind) {
  unsigned sum = kind;
  for (const char* p = name; p && *p; ++p) {
    unsigned b = platform::cp1252::toLower(static_cast<uint8_t>(*p));
    sum += b * b;
  }
  return static_cast<WORD>(sum);
}

void resetSendBlocks() {
  resetForwarding();
  setSystemBooks({});
  sendCacheClear();
  for (auto& b : g_blocks) PLUNREGISTERBLOCK(b->segment);
  g_blocks.clear();
}

FunctionFallback setFunctionFallback(FunctionFallback fallback) {
  FunctionFallback old = g_functionFallback;
  g_functionFallback = fallback;
  return old;
}

SendResult findDefault(PLCONTEXT* ctx, const char* name, WORD kind, WORD number) {
  return defaultHandler(ctx, name, kind, number);
}

namespace {

// The search; a message's search that gathered objects to notify leaves
// their list in *gathered (the caller frees it).
SendResult searchHandler(PLCONTEXT* ctx, const char* name, WORD kind, WORD hash, VALUE target, WORD number,
                         DWORD* gathered) {
  SendResult r;
  // The nameless message has no handler of a script: only its default.
  if (number == kPassOnMessage) return defaultHandler(ctx, name, kind, number);
  if (!name) {
    CDBSETPLERR(ctx, 3, ERR_NOHANDLER, VALUE_EMPTY);
    if (!ctx->err.wClass) ctx->err.wClass = 3;
    return r;
  }
  // A function call is answered by the get handler of its name (`to get f`
  // answers `f(x)`); only a miss differs: no error, no code.
  WORD searchKind = kind == PLSEND_FUNCTION ? WORD{PLSEND_GET} : kind;
  if (!hash || kind == PLSEND_FUNCTION) hash = handlerHash(name, searchKind);
  DWORD ref = target;
  WORD k = VALUEKIND(target);
  if (k >= VK_BOOKOBJ && k <= VK_GRAPHICOBJ) {
    ref = VALUEREFERENCE(ctx, target);
    k = ref ? CDBREFKIND(ref) : 0;
  }
  if (target != VALUE_EMPTY && (!ref || k < VK_BOOKREF || k > VK_GRAPHICREF)) {
    CDBSETPLERR(ctx, 3, ERR_NOTOBJECT, target);
    if (!ctx->err.wClass) ctx->err.wClass = 3;
    return r;
  }
  // After the target's hierarchy, the system books; a send to no object
  // searches them alone (from the resume-after book on).
  std::vector<DWORD> sysBooks = target == VALUE_EMPTY ? takeSystemBookTargets() : systemBooks();
  if (target == VALUE_EMPTY) ref = CDBREF_EMPTY;
  if (target != VALUE_EMPTY || !sysBooks.empty()) {
    if (kind == PLSEND_MESSAGE || kind == PLSEND_FUNCTION || kind == PLSEND_GET || kind == PLSEND_SET ||
        kind == PLSEND_NOTIFYBEFORE || kind == PLSEND_NOTIFYAFTER) {
      CachedSend cached;
      if (target != VALUE_EMPTY && sendCacheLookup(ref, searchKind, hash, name, &cached)) {
        r.how = Found::Script;
        r.code = PLHANDLERADDRESS(cached.segment, cached.handler);
        r.foundIn = cached.foundIn;
        r.kept = true;
        if (r.code) return r;
        if (r.foundIn) CDBDEREFVALUE(r.foundIn);  // not expected: the segment went without the cache knowing
        r = SendResult{};
        sendCacheClear();
      }
      std::vector<BYTE> block;
      PLMSGREC rec;
      rec.wMode = 1;
      rec.bHandlerKind = static_cast<BYTE>(searchKind);
      rec.wHash = hash;
      rec.lpszName = name;
      if (kind == PLSEND_MESSAGE) {
        // The objects of the layers to notify: those with a notice handler
        // of the message (script/forwarding.h).
        rec.bListKind4 = PLSEND_NOTIFYBEFORE;
        rec.bListKind8 = PLSEND_NOTIFYAFTER;
        rec.wHash4 = handlerHash(name, PLSEND_NOTIFYBEFORE);
        rec.wHash8 = handlerHash(name, PLSEND_NOTIFYAFTER);
      }
      rec.dwTarget = ref;
      rec.cTargets = static_cast<WORD>(sysBooks.size());
      rec.lpTargets = sysBooks.empty() ? nullptr : sysBooks.data();
      rec.fNoCache = TRUE;  // the cache keeps code addresses, and the block is wanted whole
      rec.lpBlockOut = &block;
      CDBSTATUS st = 0;
      BOOL found = CDBSCRIPTSEARCH(&st, 0, &rec);
      // What the store's own cache keeps out stays out, and so do hits in
      // the system books (the resume-after book changes where they start).
      bool keep = !rec.fShared && !rec.dwObjectList && !rec.fFromList && target != VALUE_EMPTY;
      if (rec.dwObjectList) *gathered = rec.dwObjectList;
      if (found && rec.dwFoundRef != CDBREF_NULL && (st || !rec.lpCode || block.empty())) {
        CDBDEREFVALUE(rec.dwFoundRef);
        rec.dwFoundRef = CDBREF_NULL;
      }
      if (st) {
        // 121: a block of an older format; compiling it again on the fly is
        // not done here.
        CDBSETPLERR(ctx, 2, st, 0);
        if (!ctx->err.wClass) ctx->err.wClass = 2;
        return r;
      }
      if (found && rec.lpCode && !block.empty()) {
        WORD status = 0;
        WORD seg = blockSegment(block, &status);
        if (!seg) {
          if (rec.dwFoundRef != CDBREF_NULL) CDBDEREFVALUE(rec.dwFoundRef);
          CDBSETPLERR(ctx, 2, status ? status : ERR_DAMAGED, 0);
          if (!ctx->err.wClass) ctx->err.wClass = 2;
          return r;
        }
        r.how = Found::Script;
        r.code = PLHANDLERADDRESS(seg, rec.wHandler);
        if (!r.code) {
          CDBSETPLERR(ctx, 2, ERR_DAMAGED, 0);
          if (!ctx->err.wClass) ctx->err.wClass = 2;
          r.how = Found::None;
        }
        if (r.code && rec.dwFoundRef != CDBREF_NULL) r.foundIn = rec.dwFoundRef;
        else if (rec.dwFoundRef != CDBREF_NULL) CDBDEREFVALUE(rec.dwFoundRef);
        if (r.code && keep) {
          sendCacheInsert(ref, searchKind, hash, name, CachedSend{seg, rec.wHandler, r.foundIn});
          r.kept = true;
        }
        return r;
      }
    }
  }
  // System books are not kept by this reader: the search ends here.
  switch (kind) {
    case PLSEND_MESSAGE: return defaultHandler(ctx, name, kind, 0);
    case PLSEND_FUNCTION:  // a routine a script linked from a library, if any
      if (g_functionFallback) r.code = g_functionFallback(ctx, name);
      if (r.code) return r;
      if (number == kMsgAllowDrag || number == kMsgAllowDrop) return defaultHandler(ctx, name, kind, number);
      if (!number) passOnDefault(r);  // a function the delivered handler calls, answered by the window
      return r;
    case PLSEND_GET: case PLSEND_SET: raiseText(ctx, 4, ERR_NOHANDLER, name); return r;
    case PLSEND_NOTIFYBEFORE: case PLSEND_NOTIFYAFTER:
      // A notice nobody listens to: nothing runs, and that is no error.
      r.how = Found::Default;
      r.code = kStubRetStub;
      return r;
    default: return r;
  }
}

}  // namespace

SendResult findHandler(PLCONTEXT* ctx, const char* name, WORD kind, WORD hash, VALUE target, WORD number) {
  DWORD gathered = 0;
  SendResult r = searchHandler(ctx, name, kind, hash, target, number, &gathered);
  if (!gathered) return r;
  // Notices run around the message's handler through the forwarding loop;
  // a search that failed gives its error as it stands.
  if (kind == PLSEND_MESSAGE && !ctx->err.wClass && r.how != Found::None)
    return PLSETUPCHAIN(ctx, r, gathered, name, target);
  GlobalFree(static_cast<HGLOBAL>(static_cast<uintptr_t>(gathered)));
  return r;
}

namespace {

DWORD refOf(PLCONTEXT* ctx, VALUE v) {
  WORD k = VALUEKIND(v);
  DWORD ref = k >= VK_BOOKOBJ && k <= VK_GRAPHICOBJ ? VALUEREFERENCE(ctx, v) : v;
  k = ref ? CDBREFKIND(ref) : 0;
  return k >= VK_BOOKREF && k <= VK_GRAPHICREF ? ref : 0;
}

DWORD sendInstruction(PLCONTEXT* ctx, SendRequest& q) {
  WORD kind = q.kind & 0x0F;
  SendResult r;
  DWORD self = 0;
  if (q.kind & 0x80) {
    // A named forward: the search starts above the object whose script
    // holds the running handler; self stays the first target.
    CDBSTATUS st = 0;
    DWORD holder = refOf(ctx, runtimeVariable(3));
    DWORD here = (q.kind & 0x20) ? 0 : holder;  // 0x20: to the system
    DWORD above = here ? CDBPARENTVALUE(&st, here) : CDBREF_NULL;
    // Above a book come the system books: after this one when it is one
    // (also for a forward to the system, which would find itself again).
    if (above == CDBREF_NULL && holder && systemBookIndex(holder) >= 0) setResumeAfterBook(holder);
    r = findHandler(ctx, q.name, kind, q.hash, above == CDBREF_NULL ? VALUE_EMPTY : above);
    if (above != CDBREF_NULL) CDBDEREFVALUE(above);
    self = refOf(ctx, runtimeVariable(4));
  } else {
    r = findHandler(ctx, q.name, kind, q.hash, q.target, q.message);
    self = refOf(ctx, q.target);
  }
  if (r.how == Found::Script) {
    q.foundIn = r.foundIn;
    q.self = self ? CDBREFVALUE(self) : 0;
    q.settled = r.kept && !(q.kind & 0xC0);
  } else if (r.nativeDefault) {
    std::vector<VALUE> args;
    BuiltinCall call{ctx, 0, 0};
    if (q.ownArguments) {
      // A plain forward passes the running handler's own arguments on (a
      // `forward` in `menuItemSelected` gives the default its menu item).
      VALUE n = call.handlerArgument(0);
      WORD count = VALUEKIND(n) == VK_INTEGER ? static_cast<WORD>(n & 0xFF) : 0;
      for (WORD i = 1; i <= count; ++i) {
        VALUE v = call.handlerArgument(i);
        args.push_back(validValue(v) ? v : VALUE_EMPTY);
      }
    } else {
      // The arguments are still on the stack, the last pushed on top.
      WORD count = static_cast<WORD>(q.argBytes / 4);
      args.assign(count, VALUE_EMPTY);
      for (WORD i = 0; i < count; ++i) {
        VALUE v = call.arg32(4u * (count - 1 - i));
        args[i] = validValue(v) ? v : VALUE_EMPTY;
      }
    }
    WORD count = static_cast<WORD>(args.size());
    VALUE target = (q.kind & 0x80) ? runtimeVariable(4) : q.target;
    if (!runShellDefault(ctx, r.nativeDefault, q.name, count, args.data(), target)) return 0;
  }
  return r.code;
}

}  // namespace

// A script whose block is of an older format, compiled again from its
// stored text: the new block and the text as the compiler stores it.
bool recompileScript(const BYTE* text, WORD cbText, CDBSCRIPTCOPY* out) {
  COMPILERESULT expanded{};
  if (!COMPILEREXPANDTEXT(text, cbText, &expanded) || !expanded.hText) return false;
  std::string source;
  if (const char* p = static_cast<const char*>(GlobalLock(expanded.hText))) {
    source.assign(p, strnlen(p, expanded.cbText));
    GlobalUnlock(expanded.hText);
  }
  GlobalFree(expanded.hText);
  COMPILERESULT r{};
  if (!COMPILERCOMPILETEXT(&r, source.c_str(), CF_CODE)) return false;
  if (r.hDebug) GlobalFree(r.hDebug);
  out->bKind = 0;
  out->hBlock = r.hCode;
  out->cbBlock = r.cbCode;
  out->hText = r.hText;
  out->cbText = r.cbText;
  return true;
}

void installSends() {
  setSendHook(&sendInstruction);
  installForwarding();
  ql::store::setScriptRecompiler(&recompileScript);
}

}  // namespace ql::script

namespace ql::script {

// A send from outside a running handler's instruction: the handler found
// from `searchFrom` runs with `runFor` as self, and a failed search or a
// failing default is reported at once. `number` is the system message
// number of a send by number; `defaultsOnly` searches no script.
VALUE sendAndReport(PLEXECRECORD* record, LPCSTR name, WORD kind, WORD count, const VALUE* args,
                    VALUE searchFrom, VALUE runFor, WORD number = 0, bool defaultsOnly = false) {
  PLCONTEXT* ctx = runtimeContext();
  if (!ctx) return VALUE_EMPTY;
  // The mark an earlier failed run left (class 1) is not this send's error.
  if (ctx->err.wClass) CDBRESETPLERR(ctx);
  SendResult r = defaultsOnly ? findDefault(ctx, name, kind, number)
                              : findHandler(ctx, name, kind, 0, searchFrom, number);
  if (ctx->err.wClass) {
    reportSendError();
    return VALUE_EMPTY;
  }
  VALUE v = runFound(ctx, record, r, name, kind, count, args, runFor);
  if (r.nativeDefault && ctx->err.wClass) reportSendError();
  return v;
}

}  // namespace ql::script

extern "C" {

VALUE PLSENDBYNAMEARGS(PLEXECRECORD* record, LPCSTR name, WORD kind, WORD count, const VALUE* args,
                       VALUE target) {
  return ql::script::sendAndReport(record, name, kind, count, args, target, target);
}

}  // extern "C"

namespace ql::script {

VALUE runFound(PLCONTEXT* ctx, PLEXECRECORD* record, const SendResult& r, const char* name, WORD kind,
               WORD count, const VALUE* args, VALUE target) {
  PLEXECRECORD local{};
  if (!record) record = &local;
  // The shell's default of a system message runs in its place, and
  // answers what it gives (message 225: the window procedure's result).
  if (r.nativeDefault) {
    if (!runShellDefault(ctx, r.nativeDefault, name, count, args, target)) return VALUE_EMPTY;
    return defaultAnswer();
  }
  // A default stub has nothing to run: the send succeeds with the null value.
  if (r.how != Found::Script) return VALUE_EMPTY;
  // Self is the target and variable 3 the object whose script holds the
  // handler while it runs; the caller's come back after.
  VALUE self = runtimeVariable(4), foundIn = runtimeVariable(3);
  DWORD ref = target;
  if (VALUEKIND(target) >= VK_BOOKOBJ && VALUEKIND(target) <= VK_GRAPHICOBJ) ref = VALUEREFERENCE(ctx, target);
  // A send to no object (the system books alone) runs without a self.
  bool object = ref && CDBREFKIND(ref) >= VK_BOOKREF && CDBREFKIND(ref) <= VK_GRAPHICREF;
  setRuntimeVariable(4, object ? CDBREFVALUE(ref) : VALUE_EMPTY);
  setRuntimeVariable(3, r.foundIn ? r.foundIn : VALUE_EMPTY);
  VALUE v = PLEXECUTEARGS(record, r.code, count, args, kind == PLSEND_FUNCTION ? TRUE : FALSE);
  if (object) CDBDEREFVALUE(runtimeVariable(4));
  if (r.foundIn) CDBDEREFVALUE(r.foundIn);
  setRuntimeVariable(4, self);
  setRuntimeVariable(3, foundIn);
  // A message handler that leaves without a value answers the null value.
  return v ? v : VALUE_EMPTY;
}

VALUE sendFromBuiltin(PLCONTEXT* ctx, const char* name, WORD kind, WORD count, const VALUE* args, VALUE target) {
  SendResult r = findHandler(ctx, name, kind, 0, target);
  if (ctx->err.wClass) return VALUE_EMPTY;
  return runFound(ctx, nullptr, r, name, kind, count, args, target);
}

}  // namespace ql::script

extern "C" {

DWORD PLSYSMSGSTUB(WORD number) {
  constexpr WORD kLastMessage = 262;
  if (number > kLastMessage) return 0;
  if (ql::script::hasNativeDefault(number)) return ql::script::nativeDefaultStub(number);
  return ql::script::kStubRetStub;
}

VALUE PLSENDBYNAME(PLEXECRECORD* record, LPCSTR name, WORD kind, WORD count, const VALUE* args) {
  return PLSENDBYNAMEARGS(record, name, kind, count, args, ql::script::runtimeVariable(2));
}

VALUE PLFORWARDBYNAME(PLEXECRECORD* record, LPCSTR name, WORD kind, WORD count, const VALUE* args,
                      VALUE firstTarget, VALUE target) {
  // The handler found above `target` runs for the object the message was first sent to.
  return ql::script::sendAndReport(record, name, kind, count, args, target, firstTarget);
}

VALUE PLSENDTOVIEWERTARGET(PLEXECRECORD* record, DWORD message, WORD count, const VALUE* args) {
  return PLSENDMESSAGE(record, message, count, args, ql::script::runtimeVariable(2));
}

VALUE PLSENDTOVIEWERTARGET2(PLEXECRECORD* record, DWORD message, WORD count, const VALUE* args) {
  return PLSENDMESSAGE(record, message, count, args, ql::script::runtimeVariable(1));
}

VALUE PLSENDMESSAGE(PLEXECRECORD* record, DWORD message, WORD count, const VALUE* args, VALUE target) {
  PLCONTEXT* ctx = ql::script::runtimeContext();
  if (!ctx) return VALUE_EMPTY;
  if (ctx->err.wClass) CDBRESETPLERR(ctx);
  const WORD number = HIWORD(message);
  char name[34] = {};
  // The nameless pass-on message has no name to look up.
  if (number != ql::script::kPassOnMessage && (!SYMLOOKUPNAME(0, number, name) || !name[0])) {
    CDBSETPLERR(ctx, 2, ql::script::ERR_NONAME, 0);
    if (!ctx->err.wClass) ctx->err.wClass = 2;
    ql::script::reportSendError();
    return VALUE_EMPTY;
  }
  return ql::script::sendAndReport(record, name, LOWORD(message), count, args, target, target, number,
                                   PLBUILTINONLY != FALSE);
}

BOOL PLBUILTINONLY = FALSE;

}  // extern "C"
