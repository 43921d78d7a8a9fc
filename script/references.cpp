// Parameters passed by reference, and the arguments of the running handler
// (`argument n`). A handler hands back the final value of
// each by-reference parameter just before it leaves (built-in 173); its
// caller, right after the call, takes back the arguments it passed as
// variables (built-in 174) and stores them into those variables.
//
// Invariants: what was handed back belongs to the caller's heap frame (a
// copy is made there, as a returned value is), to the caller's level and to
// the one handler frame that closed last; a take at any other moment finds
// nothing. The last take of a call site drops whatever is left.
#include "script/references.h"

#include <array>

#include "ql30cmp/builtins.h"
#include "script/executor.h"
#include "values/heap.h"
#include "values/typecode.h"
#include "values/value.h"

namespace ql::script {

namespace {

constexpr unsigned kMaxReferences = 64;
constexpr WORD kLastTake = 0x8000;
constexpr unsigned BI_ARGUMENT = 61;

struct Pending {
  std::array<VALUE, kMaxReferences> values{};
  std::array<bool, kMaxReferences> set{};
  WORD level = 0;       // the caller's level
  DWORD closing = 0;    // framesClosed() + 1: the close of the handler that handed them back
  bool any = false;
};
Pending g_pending;

void dropAll() {
  g_pending.set.fill(false);
  g_pending.values.fill(0);
  g_pending.any = false;
}

// (value, index i): parameter i's value, copied into the caller's frame.
DWORD keepReference(BuiltinCall& c) {
  WORD i = c.pop16();
  VALUE v = c.pop32();
  if (c.ctx->err.wClass || !validValue(v)) return 0;
  WORD level = executorLevel();
  if (level == 0 || i >= kMaxReferences) return 0;
  DWORD closing = framesClosed() + 1;
  if (g_pending.any && (g_pending.level != level - 1 || g_pending.closing != closing)) dropAll();
  WORD k = VALUEKIND(v);
  VALUE kept = v;
  if (k >= VK_CODESTRING && k != VK_SETKEYWORD && k != VK_RGBCOLOR) {
    if (!VALUECOPY(c.ctx, level - 1, &kept, v)) return 0;
  }
  g_pending.values[i] = kept;
  g_pending.set[i] = true;
  g_pending.level = static_cast<WORD>(level - 1);
  g_pending.closing = closing;
  g_pending.any = true;
  return 0;
}

// (index j | 0x8000 on the last): the value handed back for argument j, or 0.
DWORD takeReference(BuiltinCall& c) {
  WORD w = c.pop16();
  WORD j = w & 0x7FFF;
  VALUE out = 0;
  if (g_pending.any && g_pending.level == executorLevel() && g_pending.closing == framesClosed() &&
      j < kMaxReferences && g_pending.set[j]) {
    out = g_pending.values[j];
    g_pending.set[j] = false;
  }
  if (w & kLastTake) dropAll();
  return out;
}

// (n) -> argument n of the running handler; 0 their count.
DWORD argument(BuiltinCall& c) {
  VALUE n = c.pop32();
  if (c.ctx->err.wClass || !validValue(n)) return VALUE_EMPTY;
  BYTE native[VALUE_NATIVE_MAX] = {};
  constexpr WORD kWordCode = 35;
  if (!VALUECONVERTTOC(c.ctx, kWordCode, native, n)) return VALUE_EMPTY;
  return c.handlerArgument(static_cast<unsigned>(native[0] | (native[1] << 8)));
}

}  // namespace

void markPendingReferences(PLCONTEXT* ctx) {
  if (!g_pending.any) return;
  for (unsigned i = 0; i < kMaxReferences; ++i)
    if (g_pending.set[i] && VALUEISHEAPWORD(g_pending.values[i]) && HEAPISVALIDVALUE(ctx->lpHeap, g_pending.values[i]))
      VALUEMARK(ctx, g_pending.values[i]);
}

void installReferences() {
  setBuiltin(BI_ARGUMENT, argument);
  dropAll();
  setBuiltin(ql::cmp::kBiKeepReference, keepReference);
  setBuiltin(ql::cmp::kBiTakeReference, takeReference);
}

}  // namespace ql::script
