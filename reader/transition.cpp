// The transition driver over the effects engine (see transition.h): the
// settings, their mapping, the copy with the effect, the page change shown
// through it, and the script commands that set an effect.
#include "reader/transition.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "ql30utl/fx.h"
#include "ql30utl/libmain.h"
#include "ql30utl/units.h"
#include "reader/shell.h"
#include "reader/viewer.h"
#include "ql30cmp/builtins.h"
#include "script/executor.h"
#include "script/propvalue.h"
#include "script/shell_hooks.h"
#include "store/layer.h"
#include "store/propids.h"

namespace ql::reader {

namespace {

using ql::script::BuiltinCall;
using ql::script::setBuiltin;

constexpr WORD kIdNoMemory = 13;
constexpr DWORD kSrcCopy = 0x00CC0020;
constexpr WORD kFxDestNone = 0, kFxDestColour = 1;
// Built-in numbers of the commands.
constexpr unsigned kBiFxDissolve = 13, kBiFxWipe = 14, kBiFxZoom = 15, kBiTransition = 411;
constexpr WORD kFxSpeedSlow = 72;            // the keyword `slow` (normal and fast: transition.h)

FxSettings g_fx;
// The picture of the page shown before the change (while an effect waits).
HBITMAP g_old = 0;
int g_oldWidth = 0, g_oldHeight = 0;

void dropOldPage() {
  if (g_old) DeleteObject(g_old);
  g_old = 0;
  g_oldWidth = g_oldHeight = 0;
}
bool g_engineReady = false;
FrameObserver g_observer = nullptr;
unsigned g_frame = 0;

// While an effect runs with an observer, every wait between two frames
// tells it which frame has just been drawn.
void frameWait(DWORD ms) {
  ++g_frame;
  if (g_observer) g_observer(g_frame);
  if (ms && ms != 0xFFFFFFFFu) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

WORD engineType(const char* keyword) {
  int id = ORVAQLNFXEFFECTSTRINGTOID(keyword);
  return id < 0 ? WORD{0} : static_cast<WORD>(id);
}

bool isSpeedWord(WORD w) { return w == kFxSpeedSlow || w == kFxSpeedNormal || w == kFxSpeedFast; }

// Where a transition goes: to a colour (the page comes out of it), or to a
// page, which the reader then shows through the effect. The empty value
// leaves both alone.
struct Destination {
  bool colour = false;
  DWORD rgb = 0;   // 0x00BBGGRR
  DWORD page = 0;  // a page reference (the value's own, no use added)
};
bool destinationOf(PLCONTEXT* ctx, VALUE v, Destination* out) {
  *out = {};
  if (v == VALUE_EMPTY) return true;
  const DWORD ref = ql::script::referenceOf(ctx, v);
  if (ref && HIWORD(ref) == CDBPAGEREF_TAG) {
    out->page = ref;
    return true;
  }
  // Colours convert as the colour properties' values do.
  ql::script::PropertyInfo p;
  std::string why;
  ql::script::SetterArg arg;
  if (!ql::script::propertyById(GOPROP_RGBFILL, &p, &why) || !ql::script::toSetterArg(ctx, p, v, &arg)) return false;
  out->colour = true;
  out->rgb = static_cast<DWORD>(arg.a) & 0xFFFFFF;
  return true;
}

// The settings made, the destination page (if any) is shown through them.
void goToDestination(PLCONTEXT* ctx, const Destination& d) {
  if (!d.page) return;
  const ql::script::ShellCommandHooks& hooks = ql::script::shellCommandHooks();
  if (hooks.goTo) hooks.goTo(ctx, d.page);
}

// fxdissolve / fxwipe / fxzoom: the effect with the words the command
// carries (the direction in the low byte, the speed in the high one; a
// speed alone may stand in the low byte), a destination and a point.
DWORD fxCommand(BuiltinCall& c, const char* effect, bool withPoint) {
  DWORD point = withPoint ? c.pop32() : 0;
  VALUE destination = c.pop32();
  WORD word = c.pop16();
  if (c.ctx->err.wClass) return 0;
  Destination to;
  if (!destinationOf(c.ctx, destination, &to)) return 0;
  FxSettings s;
  s.set = true;
  s.type = engineType(effect);
  const WORD low = word & 0xFF, high = static_cast<WORD>(word >> ql::cmp::kFxSpeedShift);
  if (isSpeedWord(low)) s.speed = low;
  else s.style = low;
  if (high) s.speed = high;
  if (withPoint && point) {
    s.flags |= kFxPointGiven;
    s.point = POINT{static_cast<int16_t>(LOWORD(point)), static_cast<int16_t>(HIWORD(point))};
  }
  if (to.colour) {
    s.destination = 0;
    s.colour = to.rgb;
  }
  setFxSettings(s);
  goToDestination(c.ctx, to);
  return 0;
}

DWORD biFxDissolve(BuiltinCall& c) { return fxCommand(c, "dissolve", false); }
DWORD biFxWipe(BuiltinCall& c) { return fxCommand(c, "wipe", false); }
DWORD biFxZoom(BuiltinCall& c) { return fxCommand(c, "zoom", true); }

// transition TEXT: an effect described in the engine's own words
// ("wipe right fast"); a text naming no effect shows the page plainly.
// `at P` and `to D` go into the record the text makes.
DWORD biTransition(BuiltinCall& c) {
  const DWORD point = c.pop32();
  const VALUE destination = c.pop32();
  c.pop16();  // the words: the text carries them
  DWORD text = c.pop32();
  if (c.ctx->err.wClass) return 0;
  const char* p = nullptr;
  DWORD n = 0;
  if (!c.text(text, &p, &n)) return 0;
  Destination to;
  if (!destinationOf(c.ctx, destination, &to)) return 0;
  FxSettings s;
  s.set = true;
  WORD status = 0;
  s.prepared = ORVAQLNFXPARSESTRING(std::string(p, n).c_str(), &status);
  if (s.prepared && point) ORVAQLNFXSETPOINT(s.prepared, 1, point);
  if (s.prepared && to.colour) ORVAQLNFXSETDESTINATION(s.prepared, kFxDestColour, to.rgb);
  setFxSettings(s);
  goToDestination(c.ctx, to);
  return 0;
}

}  // namespace

FxSettings& fxSettings() { return g_fx; }

void setFxSettings(const FxSettings& s) {
  if (g_fx.prepared && g_fx.prepared != s.prepared) ORVAQLNFXDESTROYINFO(g_fx.prepared);
  g_fx = s;
}

void clearFxSettings() {
  setFxSettings(FxSettings{});
  dropOldPage();
}

WORD fxSpeedOf(WORD w) { return w == kFxSpeedNormal ? 1 : w == kFxSpeedFast ? 2 : 0; }

WORD fxStyleOf(WORD w) {
  switch (w) {
    case 5: return 2;
    case 7: return 0;
    case 8: return 1;
    case 9: return 5;
    default: return 3;
  }
}

WORD fxDirectionOf(WORD w) { return w == kFxStyleIn ? 0 : 1; }

FrameObserver setTransitionFrameObserver(FrameObserver observer) {
  FrameObserver old = g_observer;
  g_observer = observer;
  return old;
}

void installTransitionCommands() {
  setBuiltin(kBiFxDissolve, biFxDissolve);
  setBuiltin(kBiFxWipe, biFxWipe);
  setBuiltin(kBiFxZoom, biFxZoom);
  setBuiltin(kBiTransition, biTransition);
}

}  // namespace ql::reader

using ql::reader::g_fx;

extern "C" {

BOOL FXRUNTRANSITION(HDC dst, HDC src, const RECT* rect) {
  if (!rect) return FALSE;
  if (!ql::reader::g_engineReady) {
    if (!INITQLNFX()) return FALSE;  // the caller's plain copy stands
    ql::reader::g_engineReady = true;
  }
  HGLOBAL info = g_fx.prepared;
  g_fx.prepared = 0;  // the record is the driver's now
  if (!info) {
    info = ORVAQLNFXCREATEINFO();
    if (!info) {
      APPMESSAGEBOX(ql::reader::kIdNoMemory, MB_ICONSTOP);
      return FALSE;
    }
    ORVAQLNFXSETTYPE(info, g_fx.type);
    ORVAQLNFXSETSPEED(info, ql::reader::fxSpeedOf(g_fx.speed), 0);
    ORVAQLNFXSETSTYLE(info, ql::reader::fxStyleOf(g_fx.style));
    ORVAQLNFXSETDIRECTION(info, ql::reader::fxDirectionOf(g_fx.style));
    if (g_fx.flags & (ql::reader::kFxPointGiven | ql::reader::kFxPointGiven2))
      ORVAQLNFXSETPOINT(info, 1, MAKELONG(g_fx.point.x, g_fx.point.y));
    if ((g_fx.destination & 0xF0) == ql::reader::kFxNoColour) ORVAQLNFXSETDESTINATION(info, ql::reader::kFxDestNone, 0);
    else ORVAQLNFXSETDESTINATION(info, ql::reader::kFxDestColour, g_fx.colour);
  }
  ORVAQLNFXSETASYNC(info, 0);
  const int w = rect->right - rect->left, h = rect->bottom - rect->top;
  if (ql::reader::g_observer) PlatformSetWaitHook(ql::reader::frameWait);
  BOOL ok = ORVAQLNFXBITBLT(dst, rect->left, rect->top, w, h, src, rect->left, rect->top, ql::reader::kSrcCopy, info);
  if (ql::reader::g_observer) {
    PlatformSetWaitHook(nullptr);
    ++ql::reader::g_frame;  // the last frame is drawn with no wait after it
    ql::reader::g_observer(ql::reader::g_frame);
  }
  ORVAQLNFXDESTROYINFO(info);
  return ok;
}

void TRANSITIONKEEPOLDPAGE(VIEWERREC* v) {
  ql::reader::dropOldPage();
  if (!g_fx.set || !v || !v->hwndClient || !IsWindowVisible(v->hwndClient)) return;
  RECT rc;
  GetClientRect(v->hwndClient, &rc);
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  HDC dc = w > 0 && h > 0 ? GetDC(v->hwndClient) : 0;
  if (!dc) return;
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bm = mem ? CreateCompatibleBitmap(dc, w, h) : 0;
  if (bm) {
    HGDIOBJ old = SelectObject(mem, bm);
    BitBlt(mem, 0, 0, w, h, dc, 0, 0, ql::reader::kSrcCopy);
    SelectObject(mem, old);
    ql::reader::g_old = bm;
    ql::reader::g_oldWidth = w;
    ql::reader::g_oldHeight = h;
  }
  if (mem) DeleteDC(mem);
  ReleaseDC(v->hwndClient, dc);
}

BOOL TRANSITIONSHOWPAGE(VIEWERREC* v) {
  if (!g_fx.set || !v || !v->hwndClient || !IsWindowVisible(v->hwndClient)) {
    if (g_fx.set) ql::reader::clearFxSettings();
    return FALSE;
  }
  RECT rc;
  GetClientRect(v->hwndClient, &rc);
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  if (w <= 0 || h <= 0) {
    ql::reader::clearFxSettings();
    return FALSE;
  }
  HDC dc = GetDC(v->hwndClient);
  HDC mem = dc ? CreateCompatibleDC(dc) : 0;
  HBITMAP bm = mem ? CreateCompatibleBitmap(dc, w, h) : 0;
  BOOL shown = FALSE;
  if (bm) {
    HGDIOBJ old = SelectObject(mem, bm);
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    FillRect(mem, &rc, white);
    // The new page, drawn off the screen, then copied through the effect.
    auto sx = static_cast<SHORT>(v->ptScroll.x), sy = static_cast<SHORT>(v->ptScroll.y);
    UINT z = static_cast<UINT>(v->zoom > 0 ? v->zoom : 1);
    POINT a = CLIENTTOPAGE(POINT{rc.left, rc.top}, sx, sy, z);
    POINT b = CLIENTTOPAGE(POINT{rc.right, rc.bottom}, sx, sy, z);
    RECT page{a.x, a.y, b.x, b.y};
    CDBSTATUS st = 0;
    ql::reader::paintPage(&st, v->hClient, &page, mem);
    // The effect runs from the picture shown before the change (the store
    // may have drawn the new page into the client already).
    if (ql::reader::g_old) {
      HDC was = CreateCompatibleDC(dc);
      if (was) {
        HGDIOBJ keep = SelectObject(was, ql::reader::g_old);
        BitBlt(dc, 0, 0, std::min(w, ql::reader::g_oldWidth), std::min(h, ql::reader::g_oldHeight), was, 0, 0,
               ql::reader::kSrcCopy);
        SelectObject(was, keep);
        DeleteDC(was);
      }
    }
    if (!FXRUNTRANSITION(dc, mem, &rc)) BitBlt(dc, 0, 0, w, h, mem, 0, 0, ql::reader::kSrcCopy);
    SelectObject(mem, old);
    DeleteObject(bm);
    ValidateRect(v->hwndClient, nullptr);
    shown = TRUE;
  }
  if (mem) DeleteDC(mem);
  if (dc) ReleaseDC(v->hwndClient, dc);
  ql::reader::clearFxSettings();
  return shown;
}

}  // extern "C"
