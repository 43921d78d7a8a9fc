// Where a script error stopped: the handler, the object whose script holds
// it and the line of the statement that failed, read back from the code the
// executor was running. The "Where" text of the expanded error information
// is made from it.
//
// The running block is the executor's copy; the holder's script text is
// compiled again with its debug table, and that table is used only when the
// handler's code compiled again is byte for byte the code that ran, so a
// line is never taken from a script that changed meanwhile. Without a known
// line the text gives line 0.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/kernel.h"
#include "ql30cmp/block.h"
#include "ql30cmp/compile.h"
#include "reader/errplace.h"
#include "reader/shell.h"
#include "store/propids.h"
#include "store/script.h"
#include "store/objref.h"
#include "store/objtext.h"

namespace {

constexpr WORD kIdWhere = 8080, kIdCommandWindow = 8097;
constexpr int kTextSize = 256;

ql::reader::ErrorWhere g_where;
int g_commandWindowRuns = 0;

std::string globalText(HGLOBAL h, DWORD size) {
  std::string out;
  if (!h || !size) return out;
  if (const char* p = static_cast<const char*>(GlobalLock(h))) {
    out.assign(p, strnlen(p, size));
    GlobalUnlock(h);
  }
  return out;
}

// The holder's script: its stored block and its text.
bool holderScript(DWORD ref, std::vector<BYTE>* block, std::string* text) {
  CDBSCRIPTCOPY copy;
  CDBSTATUS st = 0;
  if (!CDBGETVALUE(&st, ref, GOPROP_SCRIPT, reinterpret_cast<OBJARG>(&copy), 0) || st) {
    ql::store::freeScriptCopy(&copy);
    return false;
  }
  if (copy.hBlock && copy.cbBlock) {
    if (const BYTE* b = static_cast<const BYTE*>(GlobalLock(copy.hBlock))) {
      block->assign(b, b + copy.cbBlock);
      GlobalUnlock(copy.hBlock);
    }
  }
  if (copy.hText && copy.cbText) {
    if (const BYTE* p = static_cast<const BYTE*>(GlobalLock(copy.hText))) {
      COMPILERESULT r{};
      if (COMPILEREXPANDTEXT(p, copy.cbText, &r) && r.hText) *text = globalText(r.hText, r.cbText);
      if (r.hText) GlobalFree(r.hText);
      GlobalUnlock(copy.hText);
    }
  }
  ql::store::freeScriptCopy(&copy);
  return !block->empty() && !text->empty();
}

// Line breaks are CR LF, LF or a lone CR.
WORD lineAt(const std::string& text, size_t pos) {
  WORD line = 1;
  for (size_t i = 0; i < pos && i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) ++line;
  }
  return line;
}

std::vector<BYTE> handlerCode(const BYTE* block, size_t size, const ql::cmp::BlockHandler& h) {
  if (h.code + h.codeLength > size) return {};
  return std::vector<BYTE>(block + h.code, block + h.code + h.codeLength);
}

// The line of offset `pc` of handler `index` when the holder's text
// compiles again to the same code; 0 otherwise.
WORD lineOf(const std::string& text, size_t index, const std::vector<BYTE>& ran, WORD pc) {
  COMPILERESULT r{};
  if (!COMPILERCOMPILETEXT(&r, text.c_str(), CF_CODE | CF_DEBUG) || !r.hCode || !r.hDebug) {
    if (r.hCode) GlobalFree(r.hCode);
    if (r.hText) GlobalFree(r.hText);
    if (r.hDebug) GlobalFree(r.hDebug);
    return 0;
  }
  WORD line = 0;
  const BYTE* code = static_cast<const BYTE*>(GlobalLock(r.hCode));
  const BYTE* debug = static_cast<const BYTE*>(GlobalLock(r.hDebug));
  if (code && debug) {
    ql::cmp::BlockInfo again = ql::cmp::readBlock(code, r.cbCode);
    BYTE entry[ql::cmp::kDebugEntrySize];
    if (again.status == ql::cmp::BlockStatus::Ok && index < again.handlers.size() &&
        handlerCode(code, r.cbCode, again.handlers[index]) == ran &&
        COMPILERDEBUGENTRYFROMPCOFFSET(debug, r.cbDebug, static_cast<WORD>(index), pc, entry))
      line = lineAt(text, ql::load16(entry + 3));
  }
  if (code) GlobalUnlock(r.hCode);
  if (debug) GlobalUnlock(r.hDebug);
  GlobalFree(r.hCode);
  GlobalFree(r.hDebug);
  if (r.hText) GlobalFree(r.hText);
  return line;
}

}  // namespace

namespace ql::reader {

std::string objectName(DWORD ref) {
  PLCONTEXT* ctx = &ql::reader::shell().ctx;
  PLERRORBLOCK saved = ctx->err;
  ctx->err = PLERRORBLOCK{};
  ctx->err.vMessage = ql::reader::kEmpty;
  std::string out;
  VALUE name = 0;
  if (OBJECTNAME(ctx, &name, ref)) {
    const char* p = nullptr;
    DWORD n = 0;
    if (ql::value::stringView(ctx, name, &p, &n)) out.assign(p, n);
    VALUEFREE(ctx, name);
  }
  ctx->err = saved;
  return out;
}

ErrorWhere errorWhereOf(const ql::script::ErrorPlace& place, DWORD holder) {
  ErrorWhere w;
  w.fromCommandWindow = g_commandWindowRuns > 0;
  const BYTE* base = nullptr;
  DWORD size = 0;
  if (!PLCODESEGMENTBYTES(place.segment, &base, &size) || !base) return w;
  ql::cmp::BlockInfo info = ql::cmp::readBlock(base, size);
  if (info.status != ql::cmp::BlockStatus::Ok) return w;
  for (size_t i = 0; i < info.handlers.size(); ++i) {
    const ql::cmp::BlockHandler& h = info.handlers[i];
    if (place.offset < h.code || place.offset >= h.code + h.codeLength) continue;
    WORD k = holder ? CDBREFKIND(holder) : 0;
    bool object = k >= VK_BOOKREF && k <= VK_GRAPHICREF;
    // Text typed into the command window runs in no object's script.
    if (!object && w.fromCommandWindow) return w;
    w.found = true;
    w.handler = h.name;
    if (!object) return w;
    w.object = objectName(holder);
    std::vector<BYTE> block;
    std::string text;
    if (holderScript(holder, &block, &text))
      w.line = lineOf(text, i, handlerCode(base, size, h), static_cast<WORD>(place.offset - h.code));
    return w;
  }
  return w;
}

std::string whereText(const ErrorWhere& w) {
  char format[kTextSize] = {};
  if (!w.found) {
    if (w.fromCommandWindow && APPLOADSTRING(kIdCommandWindow, format, sizeof format)) return format;
    return {};
  }
  if (!APPLOADSTRING(kIdWhere, format, sizeof format)) return {};
  char text[kTextSize];
  std::snprintf(text, sizeof text, format, int{w.line}, w.handler.c_str(), w.object.c_str());
  return text;
}

void noteErrorPlace(const ql::script::ErrorPlace& place, DWORD holder) { g_where = errorWhereOf(place, holder); }
const ErrorWhere& lastErrorWhere() { return g_where; }
void forgetErrorPlace() { g_where = ErrorWhere{}; }

CommandWindowRun::CommandWindowRun() { ++g_commandWindowRuns; }
CommandWindowRun::~CommandWindowRun() { --g_commandWindowRuns; }

}  // namespace ql::reader
