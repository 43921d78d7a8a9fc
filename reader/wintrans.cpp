// Window message translation: window records, their translations, the
// replacement window procedure and the built-ins that scripts call
// (`translatewindowmessage`, `untranslatewindowmessage`,
// `untranslateallwindowmessages`).
//
// Invariants: a record is in g_windows until released; a delivery holds its
// record and translation by shared ownership, so one released meanwhile
// (marked deleted) lives until the delivery returns. A record's window is 0
// once the window is destroyed. Each translation in a list holds one use of
// its target's reference.
#include "reader/wintrans.h"

#include <algorithm>
#include <list>
#include <memory>
#include <string>

#include "reader/libtext.h"
#include "reader/shell.h"
#include "reader/viewer.h"
#include "script/executor.h"
#include "script/send.h"
#include "script/shell_hooks.h"
#include "values/geom.h"
#include "store/objref.h"
#include "store/objtext.h"
#include "values/value.h"

namespace ql::reader {
namespace {

// Built-in numbers the compiler calls.
constexpr unsigned kBiAdd = 4, kBiRemove = 5, kBiReleaseAll = 6, kBiSelect = 213;
// Script errors.
constexpr WORD kErrBadWindow = 8200, kErrNotObject = 8151;
// A target in keyword set 144 names no object.
constexpr WORD kKeywordSet144 = 0x7C90;
// How the compiler marks a `get` entry, and its order codes.
constexpr WORD kWhenGet = 16, kWhenMask = 15;

struct Translation {
  bool deleted = false;
  WORD message = 0;
  WORD mode = 0;
  WORD resultType = XDLL_NONE;
  DWORD target = kNullRef;  // a reference with one use, or the null reference
  std::string name;
};

struct WindowRec {
  bool deleted = false;
  HWND window = 0;
  LONG oldProc = 0;
  std::list<std::shared_ptr<Translation>> translations;
};

std::list<std::shared_ptr<WindowRec>> g_windows;  // newest first
std::shared_ptr<WindowRec> g_current;

std::shared_ptr<WindowRec> findRecord(HWND window) {
  if (g_current && !g_current->deleted && g_current->window == window) return g_current;
  for (auto& r : g_windows)
    if (!r->deleted && r->window == window) return r;
  return nullptr;
}

void dropTarget(Translation& t) {
  if (t.target != kNullRef) CDBDEREFVALUE(t.target);
  t.target = kNullRef;
}

// Takes a translation out of its window's list (the caller may still hold it).
void unlinkTranslation(WindowRec& w, std::shared_ptr<Translation> t) {  // by value: t may be an element of the list
  t->deleted = true;
  dropTarget(*t);
  w.translations.remove(t);
}

void restoreProc(WindowRec& w) {
  if (w.window && IsWindow(w.window) && w.oldProc) SetWindowLong(w.window, GWL_WNDPROC, w.oldProc);
}

void releaseRecord(std::shared_ptr<WindowRec> w) {  // by value: w may be an element of the list
  restoreProc(*w);
  while (!w->translations.empty()) unlinkTranslation(*w, w->translations.front());
  w->deleted = true;
  g_windows.remove(w);
  if (g_current == w) g_current = g_windows.empty() ? nullptr : g_windows.front();
}

bool mayRunScripts() {
  const Shell& s = shell();
  return s.runtimeStarted && script::runtimeContext() && !s.fClosing && !PLBUILTINONLY;
}

LRESULT callOld(const WindowRec& w, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC old = PlatformLongToProc(w.oldProc);
  return old ? CallWindowProc(old, window, message, wParam, lParam) : DefWindowProc(window, message, wParam, lParam);
}

// The target of a delivery: the translation's, else the page of the current
// viewer (what outside input speaks to).
VALUE deliveryTarget(const Translation& t) {
  if (t.target != kNullRef) return t.target;
  const VIEWERREC* v = ql::reader::currentOrMainViewer();
  return v && v->vPage != kNullRef ? v->vPage : VALUE_EMPTY;
}

// Runs the translation's handler with the message's words. Answers whether
// a handler took it; *value is the handler's result converted as the
// translation asks (widened to 32 bits), 0 for a message.
bool deliver(Translation& t, HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* value) {
  *value = 0;
  PLCONTEXT* ctx = script::runtimeContext();
  if (!ctx) return false;
  const bool function = t.resultType < XDLL_NONE;
  const WORD kind = function ? PLSEND_FUNCTION : PLSEND_MESSAGE;
  VALUE target = deliveryTarget(t);
  if (target == VALUE_EMPTY) return false;
  const WORD lo = LOWORD(static_cast<DWORD>(lParam)), hi = HIWORD(static_cast<DWORD>(lParam));
  VALUE args[6] = {VALUEFROMINT(window), VALUEFROMINT(static_cast<WORD>(message)),
                   VALUEFROMINT(static_cast<WORD>(wParam)), VALUEFROMINT(lo), VALUEFROMINT(hi), VALUE_EMPTY};
  const short xy[2] = {static_cast<short>(hi), static_cast<short>(lo)};
  if (!VALUENEWPOINT(ctx, &args[5], xy)) args[5] = VALUE_EMPTY;
  script::SendResult found = script::findHandler(ctx, t.name.c_str(), kind, 0, target);
  bool took = false;
  if (ctx->err.wClass == 0 && found.how != script::Found::None) {
    PLEXECRECORD record{};
    VALUE result = script::runFound(ctx, &record, found, t.name.c_str(), kind, 6, args, target);
    took = true;
    if (ctx->err.wClass == 0 && function) {
      BYTE native[8] = {};
      if (XDLLCONVERTVALUE(ctx, result, t.resultType, native, nullptr)) {
        switch (t.resultType) {
          case XDLL_INT8: *value = static_cast<int8_t>(native[0]); break;
          case XDLL_UINT8: *value = native[0]; break;
          case XDLL_INT16: *value = static_cast<int16_t>(ql::load16(native)); break;
          case XDLL_UINT16: *value = ql::load16(native); break;
          default: *value = static_cast<LRESULT>(ql::load32(native)); break;
        }
      }
    }
  }
  // A run gives the found object's use back itself.
  if (!took && found.foundIn) CDBDEREFVALUE(found.foundIn);
  if (ctx->err.wClass) {
    PLERRRESET();
    *value = 0;
  }
  return took;
}

// The delivery of a translation `on` that runs: whether its handler passed
// the message on to the window's own procedure, and what that answered.
struct PassedOn {
  bool active = false;
  bool called = false;
  LRESULT result = 0;
  HWND window = 0;  // the delivery's message
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};
PassedOn g_passedOn;

// Built-ins. The compiler pushes each argument as a word (window handles
// and message numbers), the handler's name as a code string and the target
// as a value; the last pushed comes off first.
DWORD selectBuiltin(script::BuiltinCall& c) {
  WORD window = c.pop16();
  if (c.ctx->err.wClass) return 0;
  return XDLLSELECTWINDOW(window);
}

DWORD addBuiltin(script::BuiltinCall& c) {
  const VALUE target = c.pop32();
  const WORD returned = c.pop16();
  const DWORD name = c.pop32();
  const WORD message = c.pop16();
  const WORD when = c.pop16();
  if (c.ctx->err.wClass) return 0;
  const char* p = nullptr;
  DWORD n = 0;
  if (!c.text(name, &p, &n)) return 0;
  WORD order = static_cast<WORD>((when & kWhenMask) - 1);
  if (order > kTranslateOn) order = kTranslateBefore;
  WORD type = (when & kWhenGet) ? std::min<WORD>(returned, XDLL_TEXT) : WORD{XDLL_NONE};
  return XDLLADDTRANSLATION(order, type, std::string(p ? p : "", n).c_str(), message, target);
}

DWORD removeBuiltin(script::BuiltinCall& c) {
  WORD b = c.pop16();
  WORD a = c.pop16();
  if (c.ctx->err.wClass) return 0;
  return XDLLREMOVETRANSLATION(a, b);
}

DWORD releaseAllBuiltin(script::BuiltinCall& c) {
  WORD window = c.pop16();
  if (c.ctx->err.wClass) return 0;
  if (window) return XDLLREMOVETRANSLATION(window, 0);
  XDLLRELEASEALL();
  return 1;
}

}  // namespace

void installWindowTranslation() {
  script::setBuiltin(kBiSelect, selectBuiltin);
  script::setBuiltin(kBiAdd, addBuiltin);
  script::setBuiltin(kBiRemove, removeBuiltin);
  script::setBuiltin(kBiReleaseAll, releaseAllBuiltin);
}

bool passOnDefault(WORD number, WORD, const VALUE*) {
  if (number != script::kPassOnMessage || !g_passedOn.active) return false;
  std::shared_ptr<WindowRec> r;
  for (auto& x : g_windows)
    if (x->window == g_passedOn.window) r = x;
  if (!r) return true;  // the window went meanwhile: nothing to answer
  g_passedOn.called = true;
  g_passedOn.result = callOld(*r, g_passedOn.window, g_passedOn.message, g_passedOn.wParam, g_passedOn.lParam);
  // The procedure's result is what the pass-on answers, as a number.
  PLCONTEXT* ctx = script::runtimeContext();
  VALUE answer = 0;
  if (ctx && VALUENEWFROMLONG(ctx, &answer, static_cast<LONG>(g_passedOn.result))) script::answerDefault(answer);
  return true;
}

size_t translatedWindowCount() { return g_windows.size(); }

}  // namespace ql::reader

using namespace ql::reader;

extern "C" {

BOOL XDLLSELECTWINDOW(HWND window) {
  PLCONTEXT* ctx = ql::script::runtimeContext();
  if (!window || !IsWindow(window)) {
    g_current = nullptr;
    if (ctx) CDBSETPLERR(ctx, 2, kErrBadWindow, window);
    return FALSE;
  }
  if (auto r = findRecord(window)) {
    g_current = r;
    return TRUE;
  }
  auto r = std::make_shared<WindowRec>();
  r->window = window;
  r->oldProc = SetWindowLong(window, GWL_WNDPROC, PlatformProcToLong(XDLLTRANSWINPROC));
  g_windows.push_front(r);
  g_current = r;
  return TRUE;
}

BOOL XDLLADDTRANSLATION(WORD mode, WORD resultType, LPCSTR name, WORD message, VALUE target) {
  PLCONTEXT* ctx = ql::script::runtimeContext();
  if (HIWORD(target) == kKeywordSet144) {
    if (ctx) CDBSETPLERR(ctx, 3, kErrNotObject, target);
    return FALSE;
  }
  if (!g_current || g_current->deleted || !name) return TRUE;
  WindowRec& w = *g_current;
  std::shared_ptr<Translation> t;
  for (auto& x : w.translations)
    if (x->message == message) t = x;
  if (t) {
    // A delivery may be running through it: give it up and make a new one.
    unlinkTranslation(w, t);
  }
  t = std::make_shared<Translation>();
  t->message = message;
  t->mode = mode > kTranslateOn ? WORD{kTranslateBefore} : mode;
  t->resultType = resultType > XDLL_NONE ? WORD{XDLL_NONE} : resultType;
  t->name = name;
  DWORD ref = kNullRef;
  if (ctx && target != kNullRef && target != VALUE_EMPTY) {
    WORD k = VALUEKIND(target);
    ref = (k >= VK_BOOKOBJ && k <= VK_GRAPHICOBJ) ? VALUEREFERENCE(ctx, target) : target;
    if (ref && ref != kNullRef) ref = CDBREFVALUE(ref);
    else ref = kNullRef;
  }
  t->target = ref;
  w.translations.push_front(t);
  return TRUE;
}

BOOL XDLLREMOVETRANSLATION(WORD a, WORD b) {
  if (b == 0 && a && IsWindow(a)) {
    if (auto r = findRecord(a)) releaseRecord(r);
    return TRUE;
  }
  auto r = findRecord(b);
  if (!r) return TRUE;
  std::shared_ptr<Translation> t;
  for (auto& x : r->translations)
    if (x->message == a) t = x;
  if (t) unlinkTranslation(*r, t);
  if (r->translations.empty()) releaseRecord(r);
  return TRUE;
}

void XDLLRELEASEALL(void) {
  while (!g_windows.empty()) releaseRecord(g_windows.front());
  g_current = nullptr;
}

void XDLLRESTOREALL(void) {
  for (auto& r : g_windows) restoreProc(*r);
}

WNDPROC XDLLGETOLDPROC(HWND window) {
  auto r = findRecord(window);
  return r ? PlatformLongToProc(r->oldProc) : nullptr;
}

LRESULT XDLLTRANSWINPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<WindowRec> r;
  for (auto& x : g_windows)
    if (x->window == window) r = x;
  if (!r) return DefWindowProc(window, message, wParam, lParam);
  std::shared_ptr<Translation> t;
  if (mayRunScripts())
    for (auto& x : r->translations)
      if (x->message == message) t = x;
  LRESULT result = 0;
  if (!t) {
    result = callOld(*r, window, message, wParam, lParam);
  } else {
    LRESULT scriptResult = 0, own = 0;
    const bool wantsScriptResult = t->resultType < XDLL_NONE;
    auto alive = [&] { return r->window && IsWindow(window); };
    switch (t->mode) {
      case kTranslateBefore:
        deliver(*t, window, message, wParam, lParam, &scriptResult);
        if (alive()) own = callOld(*r, window, message, wParam, lParam);
        break;
      case kTranslateAfter:
        own = callOld(*r, window, message, wParam, lParam);
        if (alive() && !t->deleted) deliver(*t, window, message, wParam, lParam, &scriptResult);
        break;
      case kTranslateInstead:
        deliver(*t, window, message, wParam, lParam, &scriptResult);
        break;
      case kTranslateOn: {
        // A message the handler passes on goes to the procedure as well.
        const PassedOn outer = g_passedOn;
        g_passedOn = PassedOn{true, false, 0, window, message, wParam, lParam};
        const ql::script::PassOnMark mark = ql::script::setPassOnMark(true);
        const bool took = deliver(*t, window, message, wParam, lParam, &scriptResult);
        ql::script::restorePassOnMark(mark);
        if (!took && alive()) own = callOld(*r, window, message, wParam, lParam);
        else if (g_passedOn.called) own = g_passedOn.result;
        g_passedOn = outer;
        break;
      }
    }
    result = wantsScriptResult ? scriptResult : own;
  }
  if (message == WM_NCDESTROY) {
    // The window is going: its record goes with it.
    if (!r->deleted) releaseRecord(r);
    r->window = 0;
  }
  return result;
}

}  // extern "C"
