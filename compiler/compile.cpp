// The compile driver and the library's exports: parse, generate, and hand
// the block, the stored text and the debug table back as global memory that
// the caller owns.
#include "ql30cmp/compile.h"

#include <cstring>

#include "platform/cp1252.h"
#include "platform/kernel.h"
#include "ql30cmp/block.h"
#include "ql30cmp/builtins.h"
#include "ql30cmp/codegen.h"
#include "ql30cmp/parser.h"
#include "ql30cmp/vocabulary.h"
#include "textpack.h"
#include "values/heap.h"

namespace ql::cmp {

namespace {

// Stored text: the word 1 (stored as it is), the text's length, its bytes.
constexpr WORD kTextStored = 1;  // stored text as it is
constexpr WORD kTextPacked = 2;  // stored text packed

// Returns 0 when the memory cannot be allocated or locked, with nothing left allocated. On success
// the handle is unlocked and belongs to whoever receives it.
HGLOBAL toGlobal(const std::vector<BYTE>& bytes) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(bytes.size()));
  if (!h) return 0;
  void* p = GlobalLock(h);
  if (!p) {
    GlobalFree(h);
    return 0;
  }
  if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
  GlobalUnlock(h);
  return h;
}

void setMessage(COMPILERESULT* r, const std::string& text) {
  // A long message is cut so that the terminator still fits in szError.
  size_t n = text.size() < sizeof r->szError - 1 ? text.size() : sizeof r->szError - 1;
  std::memcpy(r->szError, text.data(), n);
  r->szError[n] = 0;
}

// Sorts generator errors only; a parse error brings its own status. Ids 0 and 8 are limits, 10 and
// 11 parser errors, and the rest count as script errors.
WORD statusOf(int id) {
  if (id == 0 || id == 8) return CS_LIMIT;
  if (id == 10 || id == 11) return CS_PARSER;
  return CS_SCRIPT;
}

void failWith(COMPILERESULT* r, int id, WORD status, const TextSpan& at, const std::string& detail = {}) {
  r->wStatus = status;
  r->wError = static_cast<WORD>(id);
  r->wErrPos = static_cast<WORD>(at.pos);
  r->wErrLen = static_cast<WORD>(at.len);
  // An internal failure names what was missing after its message.
  std::string text = compileMessage(id);
  if (!detail.empty()) text += " " + detail;
  setMessage(r, text);
}

// Saves the input fields, zeroes the record and puts them back. Handles left from an earlier call
// are zeroed, not freed, so the caller must have taken or freed them before using the record
// again.
void clearResult(COMPILERESULT* r) {
  PLCONTEXT* ctx = r->lpContext;
  BYTE* frame = r->lpFrame;
  WORD off = r->wFrameOffset, w = r->wWord;
  DWORD a = r->dwWord1, b = r->dwWord2, env = r->dwEnv;
  std::memset(r, 0, sizeof *r);
  // The run-time environment is input: it stays.
  r->lpContext = ctx;
  r->lpFrame = frame;
  r->wFrameOffset = off;
  r->wWord = w;
  r->dwWord1 = a;
  r->dwWord2 = b;
  r->dwEnv = env;
}

// Whether a compile is running: compiles are not re-entrant.
bool g_compiling = false;

// Parses the text in the form the flags give and generates its handlers into
// the writer, under a private heap of the compile; a failure fills the result.
bool generateText(COMPILERESULT* r, std::string_view src, WORD flags, BlockWriter& writer) {
  // The test comes before Done exists: a refused inner call returns without running its
  // destructor, so the flag of the outer compile stays set.
  if (g_compiling) {
    failWith(r, 12, CS_SCRIPT, {});
    return false;
  }
  g_compiling = true;
  struct Done {
    ~Done() { g_compiling = false; }
  } done;
  // Form bits other than 2 and 3 mean a whole script, so flags of 0 parse as Script.
  StartForm form = StartForm::Script;
  if ((flags & CF_FORM_MASK) == 2) form = StartForm::Command;
  if ((flags & CF_FORM_MASK) == 3) form = StartForm::Expression;

  HEAP* heap = HEAPREGISTER(nullptr);
  if (!heap) {
    failWith(r, 0, CS_LIMIT, {});
    return false;
  }
  // Declared after done and before the parse result, so on every return the parse result goes
  // first, then the heap, then the running flag. Keep this order: the flag may drop only when the
  // heap is gone.
  struct HeapGuard {
    HEAP* h;
    ~HeapGuard() {
      while (h->nFrames > 1) HEAPRELEASEFRAME(h);
      HEAPDEREGISTER(h);
    }
  } guard{heap};
  if (!HEAPCREATEFRAME(heap, 0)) {
    failWith(r, 0, CS_LIMIT, {});
    return false;
  }

  ParseResult parsed = parse(src, form);
  if (!parsed.ok) {
    failWith(r, parsed.error.id, static_cast<WORD>(parsed.error.status), parsed.error.at);
    return false;
  }
  CodegenError ce;
  // The caller reads the writer after this function has returned and the heap is gone, so nothing
  // the generator leaves in it may point into that heap.
  if (!generate(parsed.tree, src, form, writer, ce)) {
    failWith(r, ce.id, statusOf(ce.id), ce.at, ce.text);
    return false;
  }
  return true;
}

// `vars`, when given, takes the named variables of each handler from the
// same compile.
BOOL compile(COMPILERESULT* r, LPCSTR text, WORD flags, std::vector<std::vector<HandlerVariable>>* vars = nullptr) {
  if (!r) return FALSE;
  bool runtime = flags & CF_RUNTIME;
  clearResult(r);
  // clearResult kept dwEnv as input, but only a run-time compile uses it; any other starts from 0.
  if (!runtime) r->dwEnv = 0;
  std::string_view src = text ? std::string_view(text) : std::string_view();
  BlockWriter writer;
  if (!generateText(r, src, flags, writer)) return FALSE;
  // Filled before the later steps, which can still fail, so a caller must not rely on the
  // variables when the compile returns FALSE.
  if (vars) *vars = writer.variables();
  std::vector<BYTE> debug = (flags & CF_DEBUG) ? writer.debugTable() : std::vector<BYTE>();
  // Without CF_CODE the compile serves as a check: no block or stored text is made, and the debug
  // table is handed back only if CF_DEBUG asked for it.
  if (!(flags & CF_CODE)) {
    if (!debug.empty()) {
      r->hDebug = toGlobal(debug);
      if (!r->hDebug) {
        failWith(r, 0, CS_LIMIT, {});
        return FALSE;
      }
      r->cbDebug = static_cast<WORD>(debug.size());
    }
    return TRUE;
  }
  std::vector<BYTE> packed;
  if (!runtime) packed = packText(src);
  if (writer.blockSize() > kMaxBlockSize) {
    failWith(r, 8, CS_LIMIT, {});
    return FALSE;
  }
  std::vector<BYTE> block = writer.block(!runtime, 0);
  HGLOBAL hCode = toGlobal(block);
  // An empty vector means there is nothing to hand over, and its handle stays 0. The test below
  // fails only where bytes exist but their handle does not, or where a size would not fit its WORD
  // field.
  HGLOBAL hText = packed.empty() ? 0 : toGlobal(packed);
  HGLOBAL hDebug = debug.empty() ? 0 : toGlobal(debug);
  if (!hCode || (!packed.empty() && !hText) || (!debug.empty() && !hDebug) || packed.size() > 0xFFFF ||
      debug.size() > 0xFFFF) {
    if (hCode) GlobalFree(hCode);
    if (hText) GlobalFree(hText);
    if (hDebug) GlobalFree(hDebug);
    failWith(r, 0, CS_LIMIT, {});
    return FALSE;
  }
  // The handles enter the result only after all of them exist, so a failed compile gives the
  // caller nothing to free. If hText failed after hCode was made, hCode was freed above.
  r->hCode = hCode;
  r->cbCode = static_cast<WORD>(block.size());
  r->hText = hText;
  r->cbText = static_cast<WORD>(packed.size());
  r->hDebug = hDebug;
  r->cbDebug = static_cast<WORD>(debug.size());
  r->wStatus = CS_OK;
  return TRUE;
}

// Compiles into global memory, copies the bare handler code into the context's heap and returns
// that copy, or null. Failures past the first check are raised on the context; without a context
// or its heap it returns null and raises nothing.
void* runtimeCompile(PLCONTEXT* ctx, WORD frameOffset, WORD word, DWORD dw1, DWORD dw2, LPCSTR text, WORD flags) {
  COMPILERESULT r{};
  r.lpContext = ctx;
  r.lpFrame = ctx && ctx->lpStack && frameOffset < ctx->cbStack ? ctx->lpStack + frameOffset : nullptr;
  r.wFrameOffset = frameOffset;
  r.wWord = word;
  r.dwWord1 = dw1;
  r.dwWord2 = dw2;
  auto raise = [&](const char* message) {
    if (ctx) CDBSETPLERR(ctx, 4, 8090, reinterpret_cast<uintptr_t>(message));
    return nullptr;
  };
  if (!ctx || !ctx->lpHeap) return nullptr;
  if (!compile(&r, text ? text : "", flags)) return raise(r.szError);
  void* block = GlobalLock(r.hCode);
  // Empty code stands for both a failed lock and a block that runtimeCode refuses. Both end in
  // message 12 below.
  std::vector<BYTE> code = block ? runtimeCode(static_cast<const BYTE*>(block), r.cbCode) : std::vector<BYTE>();
  if (block) GlobalUnlock(r.hCode);
  // The code has been copied out by now. Both callers pass CF_RUNTIME, so no stored text was made
  // and only the block and a possible debug table need freeing.
  GlobalFree(r.hCode);
  if (r.hDebug) GlobalFree(r.hDebug);
  if (code.empty()) {
    setMessage(&r, compileMessage(12));
    return raise(r.szError);
  }
  // Allocated in the context's current heap frame, so the caller does not release it with
  // GlobalFree.
  void* p = HEAPALLOC(ctx->lpHeap, ctx->nFrame, 0, static_cast<UINT>(code.size()));
  if (!p) {
    setMessage(&r, compileMessage(0));
    return raise(r.szError);
  }
  std::memcpy(p, code.data(), code.size());
  return p;
}

// Low byte first: the bytes 34 12 read as 0x1234.
WORD rd16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

}  // namespace

// Works on a scratch result, so the error details are lost and only the return value tells of
// failure. No global memory is made.
bool handlerVariables(std::string_view text, std::vector<std::vector<HandlerVariable>>& out) {
  out.clear();
  COMPILERESULT r{};
  BlockWriter writer;
  if (!generateText(&r, text, 0, writer)) return false;
  out = writer.variables();
  return true;
}

BOOL compileWithVariables(COMPILERESULT* r, LPCSTR text, WORD flags,
                          std::vector<std::vector<HandlerVariable>>& vars) {
  vars.clear();
  BOOL ok = compile(r, text, flags, &vars);
  if (!ok) vars.clear();
  return ok;
}

// Stored text: the format word, the text's length, then the text as it is
// (format 1) or packed (format 2, compiler/textpack.h), whichever is shorter.
std::vector<BYTE> packText(std::string_view text) {
  // The four header bytes and the text must fit a WORD size together: 65531 bytes pass, 65532 give
  // an empty vector. Empty text is not refused; it yields the header alone.
  if (text.size() > 0xFFFF - 4) return {};
  std::vector<BYTE> packed = lzPack(text);
  // A tie keeps the text as it is. The length word written below is that of the unpacked text in
  // both formats.
  bool pack = packed.size() < text.size();
  WORD format = pack ? kTextPacked : kTextStored;
  std::vector<BYTE> out;
  out.reserve((pack ? packed.size() : text.size()) + 4);
  out.push_back(static_cast<BYTE>(format));
  out.push_back(static_cast<BYTE>(format >> 8));
  out.push_back(static_cast<BYTE>(text.size()));
  out.push_back(static_cast<BYTE>(text.size() >> 8));
  if (pack) out.insert(out.end(), packed.begin(), packed.end());
  else out.insert(out.end(), text.begin(), text.end());
  return out;
}

bool expandText(const BYTE* data, size_t size, std::string& text) {
  text.clear();
  if (!data || size < 4) return false;
  WORD format = rd16(data);
  size_t n = rd16(data + 2);
  if (format == kTextStored) {
    // The size must match exactly: a length word of 3 needs 7 bytes, and both missing and trailing
    // bytes are refused.
    if (size != 4 + n) return false;
    text.assign(reinterpret_cast<const char*>(data + 4), n);
  } else if (format == kTextPacked) {
    if (!lzExpand(data + 4, size - 4, n, text)) {
      text.clear();
      return false;
    }
  } else {
    return false;
  }
  // Text with a zero byte inside is refused, since the exports take and return text as
  // zero-terminated strings.
  return text.find('\0') == std::string::npos;
}

std::vector<BYTE> runtimeCode(const BYTE* block, size_t size) {
  BlockInfo info = readBlock(block, size);
  // Run-time code is a single handler. Its header is skipped and the rest of the block returned; a
  // block with no handlers or several gives an empty vector.
  if (info.status != BlockStatus::Ok || info.handlers.size() != 1) return {};
  size_t from = info.codeArea + kHandlerHeaderSize;
  if (from >= size) return {};
  return std::vector<BYTE>(block + from, block + size);
}

}  // namespace ql::cmp

using namespace ql::cmp;

extern "C" {

BOOL COMPILERCOMPILETEXT(COMPILERESULT* result, LPCSTR text, WORD flags) { return compile(result, text, flags); }

// Stores the text without parsing it, so a script with syntax errors is accepted here.
BOOL COMPILERJUSTSETTEXT(COMPILERESULT* result, LPCSTR text, WORD flags) {
  (void)flags;
  if (!result) return FALSE;
  clearResult(result);
  std::vector<BYTE> packed = packText(text ? text : "");
  HGLOBAL h = packed.empty() ? 0 : toGlobal(packed);
  if (!h) {
    result->wError = 0;
    result->wStatus = CS_LIMIT;
    setMessage(result, compileMessage(0));
    return FALSE;
  }
  result->hText = h;
  result->cbText = static_cast<WORD>(packed.size());
  return TRUE;
}

BOOL COMPILEREXPANDTEXT(const BYTE* data, DWORD size, COMPILERESULT* result) {
  if (!result) return FALSE;
  clearResult(result);
  std::string text;
  if (!expandText(data, size, text)) {
    result->wStatus = CS_SCRIPT;
    result->wError = 12;
    setMessage(result, compileMessage(12));
    return FALSE;
  }
  std::vector<BYTE> bytes(text.begin(), text.end());
  // The terminator is counted in cbText: "abc" comes back with a size of 4.
  bytes.push_back(0);
  HGLOBAL h = toGlobal(bytes);
  if (!h) {
    result->wStatus = CS_LIMIT;
    setMessage(result, compileMessage(0));
    return FALSE;
  }
  result->hText = h;
  result->cbText = static_cast<WORD>(bytes.size());
  return TRUE;
}

WORD COMPILERHASHNAME(LPCSTR name, WORD seed) { return hashHandlerName(name ? name : "", seed); }

DWORD COMPILERHASHVARNAME(LPCSTR name) {
  unsigned h = 0;
  for (const char* p = name; p && *p; ++p) {
    unsigned b = ql::platform::cp1252::toLower(static_cast<uint8_t>(*p));
    // The cut to 16 bits must come before the remainder, or longer names hash differently. "ab"
    // gives 97, then 12416 + 98 = 12514, less 8123 = 4391. A following "c" makes 562048, cut to
    // 37760, plus 99 = 37859, remainder 5367.
    h = ((((h * 128) & 0xFFFF) + b) & 0xFFFF) % 8123;
  }
  // The high word is the hash, the low word a second value from 1 to 8121, never 0. For "abc" they
  // are 5367 and 2754; a null or empty name gives 0 and 8121. Case does not matter, as each letter
  // was lowered first.
  return (static_cast<DWORD>(h) << 16) | (8121 - (h % 8121));
}

BOOL COMPILERPROPINFOFROMINDEX(BYTE* out, WORD index) {
  const WordTable* t = wordTable(kTableProperties);
  if (!out || !t || index >= t->count()) return FALSE;
  const WordTable::Entry& e = t->entries()[index];
  const PropertyRecord* p = objectProperty(e.number);
  if (!p) return FALSE;
  // The caller provides 35 bytes: the name in 0 to 32, the type in 33 and 34, low byte first. The
  // clearing also ends a 32-character name, which strncpy leaves without a terminator. A FALSE
  // return leaves the buffer untouched.
  std::memset(out, 0, 35);
  std::strncpy(reinterpret_cast<char*>(out), e.word, 32);
  WORD type = static_cast<WORD>(p->type);
  out[33] = static_cast<BYTE>(type);
  out[34] = static_cast<BYTE>(type >> 8);
  return TRUE;
}

// The 2 in the form bits compiles the text as a command; CFUNEVALUATE differs only in passing 3,
// for an expression.
void* CFUNEXECUTE(PLCONTEXT* ctx, WORD frameOffset, WORD word, DWORD dw1, DWORD dw2, LPCSTR text) {
  return runtimeCompile(ctx, frameOffset, word, dw1, dw2, text, CF_CODE | CF_RUNTIME | 2);
}

void* CFUNEVALUATE(PLCONTEXT* ctx, WORD frameOffset, WORD word, DWORD dw1, DWORD dw2, LPCSTR text) {
  return runtimeCompile(ctx, frameOffset, word, dw1, dw2, text, CF_CODE | CF_RUNTIME | 3);
}

void QLNVERSION(void) {}

}  // extern "C"
