// The debugger's questions about a running handler: where it stands in its
// script's text, and its named variables read and set in its frame. The
// script text is compiled again to learn the handler's statements and the
// frame slot of each name (the compiled block keeps neither); the values
// live in the context's stack, at the frame pointer plus the slot's
// displacement. Every slot is checked against the stack's end before it is
// read or written.
#include <algorithm>
#include <cstring>

#include "platform/cp1252.h"
#include "platform/kernel.h"
#include "ql30cmp/block.h"
#include "ql30cmp/compile.h"

namespace {

using ql::cmp::HandlerVariable;

// Line breaks are CR LF, LF or a lone CR.
WORD lineOfPosition(std::string_view text, size_t pos) {
  WORD line = 1;
  for (size_t i = 0; i < pos && i < text.size(); ++i)
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) ++line;
  return line;
}

bool variablesOf(LPCSTR text, WORD group, std::vector<HandlerVariable>& out) {
  std::vector<std::vector<HandlerVariable>> all;
  if (!text || !ql::cmp::handlerVariables(text, all) || group >= all.size()) return false;
  out = all[group];
  return true;
}

// The stack word of a slot, or null when it lies outside the stack.
BYTE* slotOf(PLCONTEXT* ctx, WORD frameOffset, int disp) {
  if (!ctx || !ctx->lpStack) return nullptr;
  long at = long{frameOffset} + disp;
  if (at < 0 || static_cast<unsigned long>(at) + 4 > ctx->cbStack) return nullptr;
  return ctx->lpStack + at;
}

void copyName(char* dst, const std::string& name) {
  std::memset(dst, 0, 33);
  std::memcpy(dst, name.data(), std::min<size_t>(name.size(), 32));
}

}  // namespace

namespace ql::cmp {

std::vector<COMPILERVARIABLE> frameVariables(PLCONTEXT* ctx, WORD frameOffset, LPCSTR text, WORD group) {
  std::vector<HandlerVariable> vars;
  if (!variablesOf(text, group, vars)) return {};
  std::vector<COMPILERVARIABLE> out(vars.size());
  for (size_t i = 0; i < vars.size(); ++i) {
    const HandlerVariable& v = vars[i];
    COMPILERVARIABLE& e = out[i];
    std::memset(&e, 0, sizeof e);
    copyName(e.szName, v.name);
    e.bWhere = v.global ? CV_SYSTEM : v.disp > 0 ? CV_PARAMETER : CV_LOCAL;
    e.nDisp = static_cast<SHORT>(v.disp);
    e.wType = static_cast<WORD>(v.type);
    e.fByRef = v.byRef ? TRUE : FALSE;
    const BYTE* slot = v.global ? nullptr : slotOf(ctx, frameOffset, v.disp);
    e.value = slot ? ql::load32(slot) : 0;
  }
  return out;
}

}  // namespace ql::cmp

extern "C" {

BOOL COMPILERDEBUG(LPCSTR text, WORD group, WORD pc, COMPILERDEBUGINFO* out) {
  if (!text || !out) return FALSE;
  COMPILERESULT r{};
  std::vector<std::vector<HandlerVariable>> all;
  if (!ql::cmp::compileWithVariables(&r, text, CF_CODE | CF_DEBUG, all)) return FALSE;
  BOOL ok = FALSE;
  const BYTE* code = r.hCode ? static_cast<const BYTE*>(GlobalLock(r.hCode)) : nullptr;
  const BYTE* debug = r.hDebug ? static_cast<const BYTE*>(GlobalLock(r.hDebug)) : nullptr;
  BYTE entry[ql::cmp::kDebugEntrySize];
  if (code && debug) {
    ql::cmp::BlockInfo block = ql::cmp::readBlock(code, r.cbCode);
    if (block.status == ql::cmp::BlockStatus::Ok && group < block.handlers.size() &&
        COMPILERDEBUGENTRYFROMPCOFFSET(debug, r.cbDebug, group, pc, entry) && group < all.size()) {
      const ql::cmp::BlockHandler& h = block.handlers[group];
      std::memset(out, 0, sizeof *out);
      copyName(out->szHandler, h.name);
      out->bKind = h.kind;
      out->wTextPos = ql::load16(entry + 3);
      out->wTextLen = ql::load16(entry + 5);
      out->wLine = lineOfPosition(text, out->wTextPos);
      out->wVariables = static_cast<WORD>(all[group].size());
      ok = TRUE;
    }
  }
  if (code) GlobalUnlock(r.hCode);
  if (debug) GlobalUnlock(r.hDebug);
  if (r.hCode) GlobalFree(r.hCode);
  if (r.hDebug) GlobalFree(r.hDebug);
  if (r.hText) GlobalFree(r.hText);
  return ok;
}

WORD COMPILERGETVARIABLES(PLCONTEXT* ctx, WORD frameOffset, LPCSTR text, WORD group, COMPILERVARIABLE* out,
                          WORD capacity) {
  std::vector<COMPILERVARIABLE> vars = ql::cmp::frameVariables(ctx, frameOffset, text, group);
  if (out) std::copy_n(vars.begin(), std::min<size_t>(vars.size(), capacity), out);
  return static_cast<WORD>(std::min<size_t>(vars.size(), 0xFFFF));
}

BOOL COMPILERSETVARIABLE(PLCONTEXT* ctx, WORD frameOffset, LPCSTR text, WORD group, LPCSTR name, VALUE value) {
  if (!ctx || !name) return FALSE;
  std::vector<HandlerVariable> vars;
  if (!variablesOf(text, group, vars)) return FALSE;
  std::string key(name);
  for (char& c : key) c = static_cast<char>(ql::platform::cp1252::toLower(static_cast<uint8_t>(c)));
  auto it = std::find_if(vars.begin(), vars.end(), [&](const HandlerVariable& v) { return v.name == key; });
  if (it == vars.end() || it->global) return FALSE;
  BYTE* slot = slotOf(ctx, frameOffset, it->disp);
  if (!slot) return FALSE;
  VALUE copy = 0;
  if (!VALUECOPY(ctx, -2, &copy, value)) return FALSE;
  ql::store32(slot, copy);
  return TRUE;
}

}  // extern "C"
