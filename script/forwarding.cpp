// The forwarding contexts of messages with notices, the forwarding loop and
// its step built-in (script/forwarding.h).
#include "script/forwarding.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "script/assembler.h"
#include "script/executor.h"
#include "script/shell_hooks.h"
#include "store/objref.h"
#include "store/objtext.h"
#include "store/propids.h"

namespace ql::script {

namespace {

constexpr WORD kKindBook = 1, kKindBackground = 4, kKindPage = 5, kKindViewer = 38;  // CDBQUERYVALUE's kinds
constexpr size_t kListEntry = 8;                    // id (32), type (16), handler kind, layer kind

// The loop: calls the step until it answers 0, then leaves (a message
// handler: the null value).
constexpr const char* kLoopText =
    "handler forwarding\n"
    "ENTER 0\n"
    "NEWFRAME\n"
    "again:\n"
    "CALLBIPW 348\n"
    "JTW again\n"
    "LEAVE\n";

struct Notice {
  DWORD id;
  WORD type;
  WORD kind;   // PLSEND_NOTIFYBEFORE or PLSEND_NOTIFYAFTER
  WORD layer;  // kKindPage or kKindBackground
};

// A reference with one use, released with the context.
struct Use {
  DWORD ref = 0;
  Use() = default;
  explicit Use(DWORD r) : ref(r) {}
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;
  ~Use() {
    if (ref && ref != CDBREF_NULL) CDBDEREFVALUE(ref);
  }
};

struct Context {
  std::string name;
  bool notFound = false;
  SendResult found;  // the handler (or default) of the message
  Use foundIn, page, background;
  std::vector<Notice> notices;  // the before notices, then the after ones
  size_t step = 0;              // before notices, then the handler, then the after ones
  bool passOn = false;          // a pass-on delivery ran the loop: its mark goes to the handler
  ~Context() {
    if (found.foundIn) CDBDEREFVALUE(found.foundIn);
  }
};

std::map<WORD, std::unique_ptr<Context>> g_contexts;  // by the level the loop runs at
std::vector<BYTE> g_loop;

WORD kindOf(DWORD ref) {
  CDBSTATUS st = 0;
  CDBVALUEDESC d{};
  return ref && ref != CDBREF_NULL && CDBQUERYVALUE(&st, ref, &d) && !st ? load16(d.bytes) : 0;
}

// The page and background a target stands on: a background alone, a page
// and its background, an object the layer it lies on (groups climbed).
void fillLayers(Context& c, DWORD target) {
  CDBSTATUS st = 0;
  DWORD at = target ? CDBREFVALUE(target) : 0;
  constexpr int kMostClimb = 64;
  for (int i = 0; at && at != CDBREF_NULL && i < kMostClimb; ++i) {
    const WORD k = kindOf(at);
    if (k == kKindBackground) {
      c.background.ref = at;
      return;
    }
    if (k == kKindPage) {
      c.page.ref = at;
      c.background.ref = CDBPARENTVALUE(&st, at);
      return;
    }
    if (k == kKindBook) break;  // a book stands on no layer
    const DWORD up = CDBPARENTVALUE(&st, at);
    CDBDEREFVALUE(at);
    at = up;
  }
  if (at && at != CDBREF_NULL) CDBDEREFVALUE(at);
}

void readList(Context& c, DWORD list) {
  HGLOBAL h = static_cast<HGLOBAL>(static_cast<uintptr_t>(list));
  const DWORD size = GlobalSize(h);
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(h));
  if (p && size >= 2) {
    const WORD n = load16(p);
    for (WORD i = 0; i < n && 2 + kListEntry * (i + 1) <= size; ++i) {
      const BYTE* e = p + 2 + kListEntry * i;
      if (e[6] != PLSEND_NOTIFYBEFORE && e[6] != PLSEND_NOTIFYAFTER) continue;
      c.notices.push_back({load32(e), load16(e + 4), e[6], e[7]});
    }
  }
  if (p) GlobalUnlock(h);
  GlobalFree(h);
}

// A notice to one gathered object: its handler runs with the object as self.
void notify(PLCONTEXT* ctx, const Context& c, const Notice& n, WORD count, const VALUE* args) {
  const DWORD layer = n.layer == kKindPage ? c.page.ref : c.background.ref;
  if (!layer || layer == CDBREF_NULL) return;
  CDBSTATUS st = 0;
  Use object(CDBCREATEGRAPHICREF(&st, n.type, LOWORD(layer), CDBFIND_BYID, 0, n.id));
  if (st || !object.ref || object.ref == CDBREF_NULL) return;  // gone meanwhile
  sendFromBuiltin(ctx, c.name.c_str(), n.kind, count, args, object.ref);
  if (ctx->err.wClass) CDBRESETPLERR(ctx);  // a notice that fails does not stop the others
}

// (nothing) -> 1 while steps remain: the next notice or the handler.
DWORD forwardStep(BuiltinCall& call) {
  auto it = g_contexts.find(executorLevel());
  if (it == g_contexts.end()) return 0;
  Context& c = *it->second;
  // The message's arguments: the loop's own.
  std::vector<VALUE> args;
  const VALUE n = call.handlerArgument(0);
  const WORD count = VALUEKIND(n) == VK_INTEGER ? static_cast<WORD>(n & 0xFF) : 0;
  for (WORD i = 1; i <= count; ++i) {
    const VALUE v = call.handlerArgument(i);
    args.push_back(validValue(v) ? v : VALUE_EMPTY);
  }
  size_t before = 0;
  while (before < c.notices.size() && c.notices[before].kind == PLSEND_NOTIFYBEFORE) ++before;
  const size_t total = c.notices.size() + 1;
  const size_t step = c.step++;
  if (step < before) {
    notify(call.ctx, c, c.notices[step], count, args.data());
  } else if (step == before) {
    // The handler, for the object the message was sent to (the loop's self).
    if (!c.notFound) {
      SendResult r = c.found;
      c.found.foundIn = 0;  // the run gives its use back
      // A pass-on delivery of this message marks the handler, one level
      // deeper than the loop it delivered.
      const PassOnMark mark = c.passOn ? setPassOnMark(true) : PassOnMark{};
      runFound(call.ctx, nullptr, r, c.name.c_str(), PLSEND_MESSAGE, count, args.data(), runtimeVariable(4));
      if (c.passOn) {
        // Taken by the handler: it served its once.
        PassOnMark outer = mark;
        if (!passOnFor(static_cast<WORD>(executorLevel() + 1))) outer.on = false;
        restorePassOnMark(outer);
      }
      if (call.ctx->err.wClass) CDBRESETPLERR(call.ctx);
    }
  } else if (step < total) {
    notify(call.ctx, c, c.notices[step - 1], count, args.data());
  }
  if (c.step < total) return 1;
  g_contexts.erase(executorLevel());
  return 0;
}

}  // namespace

SendResult PLSETUPCHAIN(PLCONTEXT* ctx, const SendResult& found, DWORD objectList, const char* name,
                        VALUE target) {
  if (!objectList) return found;
  auto c = std::make_unique<Context>();
  readList(*c, objectList);
  if (c->notices.empty()) return found;
  if (g_loop.empty()) {
    AssembledBlock b = assemble(kLoopText);
    if (!b.ok()) return found;
    g_loop = b.bytes;
  }
  WORD status = 0;
  const WORD seg = blockSegment(g_loop, &status);
  const DWORD loop = seg ? PLHANDLERADDRESS(seg, 0) : 0;
  if (!loop) return found;  // without the loop the message runs as it would without notices
  c->name = name ? name : "";
  c->found = found;
  c->notFound = found.how == Found::None;
  if (found.foundIn) c->foundIn.ref = CDBREFVALUE(found.foundIn);
  DWORD ref = target;
  if (VALUEKIND(target) >= VK_BOOKOBJ && VALUEKIND(target) <= VK_GRAPHICOBJ) ref = VALUEREFERENCE(ctx, target);
  // A viewer stands for the page it shows (its `currentpage`, asked of the shell).
  DWORD shown = 0;
  if (kindOf(ref) == kKindViewer) {
    CDBSTATUS st = 0;
    shown = getObjectProperty(ctx, &st, ref, GOPROP_CURRENTPAGE, 0, 0);
    if (st || !kindOf(shown)) shown = 0;
    ref = shown;
  }
  fillLayers(*c, ref);
  if (shown) CDBDEREFVALUE(shown);
  c->passOn = passOnFor(static_cast<WORD>(executorLevel() + 1));
  g_contexts[static_cast<WORD>(executorLevel() + 1)] = std::move(c);
  SendResult r;
  r.how = Found::Script;
  r.code = loop;
  return r;
}

void installForwarding() { setBuiltin(kBuiltinForwardStep, forwardStep); }

void resetForwarding() { g_contexts.clear(); }

size_t forwardingContexts() { return g_contexts.size(); }

}  // namespace ql::script
