// QLM_EXECUTE and QLM_EVALUATE: statements and expressions that companion
// libraries hand the reader as text, run by the script runtime outside the
// reader's own dispatch.
//
// Both are refused (0) while the reader closes or while the current viewer's
// frame is disabled by a modal window (statements are let through while the
// About box is the modal window). An evaluation never leaves a script error
// pending; statements leave one as any script run does.
#include "reader/libtext.h"

#include <cmath>
#include <cstring>

#include "platform/kernel.h"
#include "platform/user.h"
#include "reader/shell.h"
#include "reader/viewer.h"
#include "script/evaluate.h"
#include "script/executor.h"
#include "script/send.h"
#include "script/sysprops.h"
#include "store/objref.h"
#include "store/objtext.h"
#include "values/typecode.h"

namespace ql::reader {
namespace {

// Type codes of the value layer's native forms used here.
constexpr WORD kCodeInt32 = 2, kCodeNumber = 5, kCodePoint = 8;
// Script errors of a conversion.
constexpr WORD kClassArgument = 2, kCodeBadDllArgument = 8172;

// Ranges of the four small integer types, in type order.
constexpr int32_t kRange[4][2] = {{-128, 127}, {0, 255}, {-32768, 32767}, {0, 65535}};

bool g_aboutShown = false;

// Keeps syssuspend false for the life of a run when the flag asks for it.
class SuspendOff {
 public:
  explicit SuspendOff(WPARAM flag) : active_(flag != 0) {
    if (!active_) return;
    saved_ = script::settingWord(kSysSuspendProperty);
    script::setSettingWord(kSysSuspendProperty, 0);
  }
  ~SuspendOff() {
    if (active_) script::setSettingWord(kSysSuspendProperty, saved_);
  }
  SuspendOff(const SuspendOff&) = delete;
  SuspendOff& operator=(const SuspendOff&) = delete;

 private:
  bool active_;
  DWORD saved_ = 0;
};

bool frameDisabled() {
  const VIEWERREC* v = ql::reader::currentOrMainViewer();
  return v && v->hwndFrame && IsWindow(v->hwndFrame) && !IsWindowEnabled(v->hwndFrame);
}

bool refused(bool aboutLetsThrough) {
  const Shell& s = shell();
  if (!s.runtimeStarted || !script::runtimeContext() || s.fClosing || PLBUILTINONLY) return true;
  return frameDisabled() && !(aboutLetsThrough && g_aboutShown);
}

void badArgument(PLCONTEXT* ctx) { CDBSETPLERR(ctx, kClassArgument, kCodeBadDllArgument, 0); }

// Text from outside that arrives while no script runs speaks to the page
// of the current viewer, so that its handlers (and those above it) answer.
VALUE outsideTarget() {
  if (script::executorLevel() != 0) return VALUE_EMPTY;
  const VIEWERREC* v = ql::reader::currentOrMainViewer();
  return v && v->vPage != kNullRef ? v->vPage : VALUE_EMPTY;
}

// While an evaluation runs, a script error is noted instead of shown.
int g_quietDepth = 0;
bool g_quietError = false;

class QuietErrors {
 public:
  QuietErrors() : outerError_(g_quietError) {
    ++g_quietDepth;
    g_quietError = false;
  }
  ~QuietErrors() {
    --g_quietDepth;
    g_quietError = outerError_;
  }
  QuietErrors(const QuietErrors&) = delete;
  QuietErrors& operator=(const QuietErrors&) = delete;
  static bool failed() { return g_quietError; }

 private:
  bool outerError_;
};

}  // namespace

size_t resultWidth(WORD type) {
  switch (type) {
    case XDLL_INT8:
    case XDLL_UINT8: return 1;
    case XDLL_INT16:
    case XDLL_UINT16: return 2;
    case XDLL_INT32:
    case XDLL_UINT32:
    case XDLL_FLOAT:
    case XDLL_POINT: return 4;
    case XDLL_DOUBLE: return 8;
    default: return 0;
  }
}

void setAboutShown(bool shown) { g_aboutShown = shown; }

bool swallowErrorReport() {
  if (g_quietDepth == 0) return false;
  g_quietError = true;
  return true;
}

bool runQuietly(PLCOMPILEDBLOCK* block, VALUE self, VALUE* value) {
  *value = VALUE_EMPTY;
  PLCONTEXT* ctx = ql::script::runtimeContext();
  if (!ctx || !block) return false;
  if (ctx->err.wClass) PLERRRESET();
  QuietErrors quiet;
  {
    ql::script::ScopedSelf guard(ctx, self);
    *value = PLRUNCOMPILEDBLOCK(block);
  }
  if (ctx->err.wClass || QuietErrors::failed()) {
    PLERRRESET();
    return false;
  }
  return true;
}

std::optional<std::string> evaluateText(const std::string& expr, WORD maxBytes) {
  if (maxBytes == 0) return std::nullopt;
  std::string out(maxBytes, '\0');
  BYTE request[kEvalReqBytes] = {};
  LPARAM e = PlatformLParamFromPtr(expr.c_str()), r = PlatformLParamFromPtr(out.data());
  ql::store32(request + kEvalReqExpr, static_cast<uint32_t>(e));
  ql::store16(request + kEvalReqType, XDLL_TEXT);
  ql::store32(request + kEvalReqResult, static_cast<uint32_t>(r));
  ql::store16(request + kEvalReqSize, maxBytes);
  LRESULT ok = XDLLEVALUATE(0, request);
  PlatformReleaseLParam(r);
  PlatformReleaseLParam(e);
  if (!ok) return std::nullopt;
  out.resize(std::strlen(out.c_str()));
  return out;
}

bool answerLibraryText(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const Shell& s = shell();
  if (!message) return false;
  if (message == s.msgExecute) {
    *result = XDLLEXECUTE(wParam, static_cast<LPCSTR>(PlatformPtrFromLParam(lParam)));
    return true;
  }
  if (message == s.msgEvaluate) {
    *result = XDLLEVALUATE(wParam, static_cast<const BYTE*>(PlatformPtrFromLParam(lParam)));
    return true;
  }
  return false;
}

}  // namespace ql::reader

using namespace ql::reader;

extern "C" {

BOOL XDLLCONVERTVALUE(PLCONTEXT* ctx, VALUE v, WORD type, BYTE* out, VALUE* text) {
  if (text) *text = VALUE_EMPTY;
  BYTE native[VALUE_NATIVE_MAX] = {};
  switch (type) {
    case XDLL_INT8:
    case XDLL_UINT8:
    case XDLL_INT16:
    case XDLL_UINT16:
    case XDLL_INT32: {
      if (!VALUEASC(ctx, kCodeInt32, native, v)) return FALSE;
      auto n = static_cast<int32_t>(ql::load32(native));
      if (type != XDLL_INT32 && (n < kRange[type][0] || n > kRange[type][1])) {
        badArgument(ctx);
        return FALSE;
      }
      ql::store32(out, static_cast<uint32_t>(n));
      return TRUE;
    }
    case XDLL_UINT32:
    case XDLL_FLOAT:
    case XDLL_DOUBLE: {
      if (!VALUEASC(ctx, kCodeNumber, native, v)) return FALSE;
      double d;
      std::memcpy(&d, native, sizeof d);
      if (type == XDLL_DOUBLE) {
        std::memcpy(out, &d, sizeof d);
      } else if (type == XDLL_FLOAT) {
        auto f = static_cast<float>(d);
        std::memcpy(out, &f, sizeof f);
      } else {
        if (!(d >= 0 && d <= 4294967295.0) || std::floor(d) != d) {
          badArgument(ctx);
          return FALSE;
        }
        ql::store32(out, static_cast<uint32_t>(d));
      }
      return TRUE;
    }
    case XDLL_POINT: {
      if (!VALUEASC(ctx, kCodePoint, native, v)) return FALSE;
      // The first coordinate in the high word, the second in the low.
      ql::store16(out, ql::load16(native + 2));
      ql::store16(out + 2, ql::load16(native));
      return TRUE;
    }
    case XDLL_TEXT: {
      VALUE s = VALUE_EMPTY;
      if (!VALUETOSTRING(ctx, &s, v)) return FALSE;
      if (text) *text = s;
      else if (s != v) VALUEFREE(ctx, s);
      return TRUE;
    }
    default: return TRUE;  // computed and dropped
  }
}

LRESULT XDLLEXECUTE(WPARAM suspend, LPCSTR text) {
  if (refused(true) || !text) return 0;
  SuspendOff off(suspend);
  BOOL ok = PLEXECUTETEXT(text, 5, outsideTarget());
  return ok ? 1 : 0;
}

LRESULT XDLLEVALUATE(WPARAM suspend, const BYTE* request) {
  if (refused(false) || !request) return 0;
  const auto* expr = static_cast<const char*>(PlatformPtrFromLParam(static_cast<LPARAM>(ql::load32(request + kEvalReqExpr))));
  const WORD type = ql::load16(request + kEvalReqType);
  BYTE* result = static_cast<BYTE*>(PlatformPtrFromLParam(static_cast<LPARAM>(ql::load32(request + kEvalReqResult))));
  const WORD size = ql::load16(request + kEvalReqSize);
  if (!expr) return 0;
  // A result that is asked for needs somewhere to go.
  if (!result && (type < XDLL_TEXT || (type == XDLL_TEXT && size))) return 0;

  PLCONTEXT* ctx = ql::script::runtimeContext();
  if (ctx->err.wClass) PLERRRESET();
  SuspendOff off(suspend);
  QuietErrors quiet;
  bool written = false;
  if (PLCOMPILEDBLOCK* block = PLCOMPILEANDCHECK(expr, TRUE)) {
    VALUE v = VALUE_EMPTY;
    {
      ql::script::ScopedSelf self(ctx, outsideTarget());
      v = ctx->err.wClass ? VALUE_EMPTY : PLRUNCOMPILEDBLOCK(block);
    }
    if (!ctx->err.wClass && !QuietErrors::failed()) {
      BYTE native[8] = {};
      VALUE s = VALUE_EMPTY;
      if (type == XDLL_TEXT && size == 0) {
        written = true;  // evaluated; nothing to write
      } else if (!XDLLCONVERTVALUE(ctx, v, type, native, &s)) {
        if (!ctx->err.wClass) CDBSETPLERR(ctx, 1, 0, 0);
      } else if (type == XDLL_TEXT) {
        const char* p = VALUESTRINGPOINTER(ctx, s);
        size_t n = p ? std::min<size_t>(VALUESTRINGLENGTH(ctx, s), size - 1u) : 0;
        if (p) n = strnlen(p, n);
        if (n) std::memcpy(result, p, n);
        result[n] = 0;
        if (s != v) VALUEFREE(ctx, s);
        written = true;
      } else {
        if (size_t w = resultWidth(type)) std::memcpy(result, native, w);
        written = true;
      }
    }
    PLFREEBLOCK(block);
  }
  if (ctx->err.wClass || QuietErrors::failed()) {
    PLERRRESET();
    return 0;
  }
  return written ? 1 : 0;
}

}  // extern "C"
