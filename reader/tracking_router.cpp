// The tracking router: every message of a book window's client goes through
// TRACKMOUSEEVENT, which queues the button-ups and double-clicks that arrive
// while a button-down is being handled and replays them after it; the
// window's focus state in the store; the object under a point; and the
// mouse script messages with their arguments.
//
// Invariants: at most one button-down is in progress program-wide; the
// queue never holds more than kMaxQueued messages and is empty whenever no
// button-down is in progress.
#include <array>

#include "reader/tracking_internal.h"
#include "ql30utl/units.h"
#include "script/executor.h"
#include "script/send.h"
#include "values/geom.h"
#include "store/objref.h"

namespace ql::reader {

namespace {

TRACKSERVICES g_services;

struct Queued {
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  TRACKWINDOW* w = nullptr;
};

struct Progress {
  UINT buttonDown = 0;  // the button-down being handled, 0 when none
  std::array<Queued, kMaxQueued> queue{};
  unsigned queued = 0;
  BYTE* status = nullptr;  // of the message in progress
  TRACKWINDOW* lastPointer = nullptr;
} g;

constexpr WORD kLogicalSet = 128;  // the keyword set of true and false
constexpr WORD kFocusKindMask = 0x000F, kFocusStateShift = 4, kFocusStateMask = 0x000F;
constexpr WORD kFocusFollowUp = 0x100, kFocusIfAllowed = 0x1000;
constexpr WORD kKindText = 3, kKindSelection = 4, kKindTextField = 5, kKindObject = 6, kKindBackground = 7;
constexpr WORD kKindNone = 0;
constexpr BYTE kStatusTryAgain = 66;
constexpr WORD kBackgroundLayer = 5;
constexpr WORD kSameObject = 8;  // CDBSAMEVALUEP: both name one object

bool stopsButtonDown(UINT m) {
  return m == TRACK_CANCEL || m == TRACK_END || m == TRACK_RESET || m == TRACK_REFRESH;
}

// Which messages wait for the button-down in progress.
bool queueable(UINT m, UINT down) {
  switch (m) {
    case WM_LBUTTONUP: case WM_RBUTTONUP: return true;
    case WM_LBUTTONDBLCLK: return down == WM_LBUTTONDOWN;
    case WM_RBUTTONDBLCLK: return down == WM_RBUTTONDOWN;
    default: return false;
  }
}

// The focus state a code's bits 4 to 7 ask for.
WORD activityOf(WORD code, const TRACKWINDOW* w) {
  switch ((code >> kFocusStateShift) & kFocusStateMask) {
    case 1: {
      // 2 when this window (or a window inside it) is active, 1 when another
      // window of the program is, else 0.
      HWND active = GetActiveWindow();
      HWND frame = w->hwndFrame ? w->hwndFrame : GetParent(w->hwnd);
      if (!active) return 0;
      if (active == frame || active == w->hwnd || (frame && IsChild(frame, active)) || IsChild(active, w->hwnd))
        return 2;
      return 1;
    }
    case 2: return 1;
    case 3: return 2;
    default: return 0;
  }
}

bool isTextObject(WORD type) { return type == OBJTYPE_FIELD || type == OBJTYPE_RECORDFIELD; }

}  // namespace

TRACKSERVICES setTrackServices(const TRACKSERVICES& services) {
  TRACKSERVICES old = g_services;
  g_services = services;
  return old;
}
const TRACKSERVICES& trackServices() { return g_services; }

POINT clientToPage(const TRACKWINDOW* w, POINT client) {
  return CLIENTTOPAGE(client, w->xScroll, w->yScroll, w->wZoom ? w->wZoom : 1);
}

void forgetTrackWindow(TRACKWINDOW* w) {
  if (!w) return;
  unsigned kept = 0;
  for (unsigned i = 0; i < g.queued; ++i)
    if (g.queue[i].w != w) g.queue[kept++] = g.queue[i];
  g.queued = kept;
  if (g.lastPointer == w) g.lastPointer = nullptr;
  track::releaseCapture(w);
  track::release(w->hit);
  track::release(w->dwPointer);
  track::release(w->dwDragTarget);
  ++w->wGeneration;
  w->state = TrackState::None;
}

VALUE logicalValue(bool b) {
  return MAKEVALUE(VK_SETKEYWORD, (DWORD{kLogicalSet} << 16) | (b ? 1u : 0u));
}

namespace track {

void cancel() {
  if (g.status) *g.status = kStatusCancel;
}
bool cancelled() { return g.status && *g.status == kStatusCancel; }
TRACKWINDOW*& lastPointerWindow() { return g.lastPointer; }

void release(DWORD& ref) {
  if (ref != CDBREF_NULL && ref != 0) CDBDEREFVALUE(ref);
  ref = CDBREF_NULL;
}
void release(TRACKHIT& hit) {
  release(hit.dwObject);
  hit = TRACKHIT{};
}
bool sameObject(DWORD a, DWORD b) {
  if (a == b) return true;
  if (a == CDBREF_NULL || b == CDBREF_NULL) return false;
  return CDBSAMEVALUEP(a, b, kSameObject) != FALSE;
}

POINT clientPoint(LPARAM lParam) {
  POINT p;
  p.x = static_cast<int16_t>(LOWORD(static_cast<DWORD>(lParam)));
  p.y = static_cast<int16_t>(HIWORD(static_cast<DWORD>(lParam)));
  return p;
}
bool isButtonDown(UINT m) {
  return m == WM_LBUTTONDOWN || m == WM_LBUTTONDBLCLK || m == WM_RBUTTONDOWN || m == WM_RBUTTONDBLCLK;
}
bool isLeft(UINT m) { return m == WM_LBUTTONDOWN || m == WM_LBUTTONDBLCLK || m == WM_LBUTTONUP; }
bool isDoubleClick(UINT m) { return m == WM_LBUTTONDBLCLK || m == WM_RBUTTONDBLCLK; }

void releaseCapture(TRACKWINDOW* w) {
  if (w->hwnd && GetCapture() == w->hwnd) ReleaseCapture();
}

DWORD now() { return GetTickCount(); }

BOOL sendScript(TRACKWINDOW* w, DWORD target, WORD message, WORD count, const VALUE* args, VALUE* result) {
  if (target == CDBREF_NULL || !target) return TRUE;
  VALUE ignored = VALUE_EMPTY;
  if (!result) result = &ignored;
  *result = VALUE_EMPTY;
  // No tick of the press while a handler runs: a box it shows waits on
  // input alone.
  const bool resume = w->fTicking != 0;
  if (resume) stopTicks(w);
  BOOL ok = TRUE;
  if (g_services.sendScript) {
    ok = g_services.sendScript(w, target, message, count, args, result);
  } else {
    PLCONTEXT* ctx = script::runtimeContext();
    if (!ctx) return TRUE;
    PLEXECRECORD rec{};
    *result = PLSENDMESSAGE(&rec, MAKELONG(PLSEND_MESSAGE, message), count, args, target);
    if (ctx->err.wClass) {
      // Reported already; cleared here, and the rest of the sequence is off.
      CDBRESETPLERR(ctx);
      ok = FALSE;
    }
  }
  if (resume && (w->state == TrackState::Pressed || w->state == TrackState::Drag)) startTicks(w);
  if (!ok) cancel();
  return ok;
}

BOOL sendMouse(TRACKWINDOW* w, POINT page, WORD message, const TRACKHIT& object) {
  // The press messages reach buttons, fields and combo boxes only when they
  // take mouse messages or show their presses themselves.
  switch (message) {
    case MSG_BUTTONDOWN: case MSG_BUTTONDOUBLECLICK: case MSG_BUTTONUP: case MSG_BUTTONSTILLDOWN:
    case MSG_RIGHTBUTTONDOWN: case MSG_RIGHTBUTTONDOUBLECLICK: case MSG_RIGHTBUTTONUP: case MSG_BUTTONCLICK:
      if (object.dwObject != CDBREF_NULL &&
          (object.wType == OBJTYPE_BUTTON || isTextObject(object.wType) || object.wType == OBJTYPE_COMBOBOX) &&
          !(object.bFlags & HITF_OWNPRESS) && !(object.bFlags2 & HITF2_MOUSE))
        return TRUE;
      break;
    default: break;
  }
  DWORD target = object.dwObject;
  if (target == CDBREF_NULL) target = g_services.pageOf ? g_services.pageOf(w) : CDBREF_NULL;
  if (target == CDBREF_NULL) return TRUE;
  VALUE args[4] = {VALUE_EMPTY, logicalValue(GetKeyState(VK_SHIFT) < 0), logicalValue(GetKeyState(VK_CONTROL) < 0),
                   logicalValue(GetKeyState(VK_RBUTTON) < 0)};
  if (PLCONTEXT* ctx = script::runtimeContext()) {
    BYTE xy[4];
    ql::store16(xy, static_cast<WORD>(page.x));
    ql::store16(xy + 2, static_cast<WORD>(page.y));
    if (!VALUENEWPOINT(ctx, &args[0], xy)) args[0] = VALUE_EMPTY;
  }
  WORD count = message == MSG_BUTTONSTILLDOWN ? 4 : 3;
  return sendScript(w, target, message, count, args, nullptr);
}

}  // namespace track

}  // namespace ql::reader

using namespace ql::reader;
using namespace ql::reader::track;

extern "C" {

DWORD TRACKMOUSEEVENT(BYTE* status, UINT message, WPARAM wParam, LPARAM lParam, TRACKWINDOW* w) {
  BYTE local = 0;
  if (!status) status = &local;
  *status = 0;
  if (!w) return 0;
  if (message == WM_MOUSEMOVE && g_services.statusPoint) g_services.statusPoint(w, clientPoint(lParam));
  if (g.buttonDown) {
    if (!stopsButtonDown(message)) {
      if (g.queued < kMaxQueued && queueable(message, g.buttonDown))
        g.queue[g.queued++] = Queued{message, wParam, lParam, w};
      return 1;
    }
    g.buttonDown = 0;
    g.queued = 0;
  }
  const bool down = isButtonDown(message);
  if (down) g.buttonDown = message;
  BYTE* outer = g.status;
  g.status = status;
  DWORD result = 1;
  if (w->state == TrackState::None) {
    initTracking(w);
    if (message != TRACK_INIT && message != TRACK_RELEASE) result = runState(w, message, wParam, lParam);
  } else {
    result = runState(w, message, wParam, lParam);
  }
  if (down) {
    // What arrived meanwhile, in order, while the window lives and nothing
    // cancelled the sequence.
    unsigned i = 0;
    for (; i < g.queued && IsWindow(w->hwnd) && *status == 0; ++i) {
      Queued q = g.queue[i];
      runState(q.w, q.message, q.wParam, q.lParam);
    }
    // Cancelled: when the press's own button-up was among what is dropped,
    // the button is up already, and the press ends without its messages.
    for (; i < g.queued; ++i) {
      Queued q = g.queue[i];
      if (q.w->state == TrackState::Pressed && (q.message == WM_LBUTTONUP) == (q.w->wPressMsg == MSG_BUTTONUP) &&
          (q.message == WM_LBUTTONUP || q.message == WM_RBUTTONUP))
        dropPress(q.w);
    }
    g.buttonDown = 0;
    g.queued = 0;
  }
  g.status = outer;
  return result;
}

DWORD HITOBJECTATPOINT(BYTE* status, POINT page, TRACKWINDOW* w, TRACKHIT* out) {
  BYTE local = 0;
  if (!status) status = &local;
  *status = 0;
  TRACKHIT hit;
  bool found = false;
  if (w && g_services.hitTest) found = g_services.hitTest(w, page, &hit) != FALSE;
  else if (w && w->wClient && g_services.pageOf) found = storeHitTest(w->wClient, g_services.pageOf(w), page, &hit) != FALSE;
  if (!found) hit = TRACKHIT{};
  if (out) *out = hit;
  else if (hit.dwObject != CDBREF_NULL) CDBDEREFVALUE(hit.dwObject);
  return out ? hit.dwObject : CDBREF_NULL;
}

void TRACKSETFOCUS(WORD code, TRACKWINDOW* w) {
  if (!w) return;
  if ((code & kFocusIfAllowed) && g_services.mayTakeFocus && !g_services.mayTakeFocus(w)) return;
  WORD kind = code & kFocusKindMask;
  const TRACKHIT& hit = w->hit;
  if (kind == kKindObject && (hit.wLayerKind == kBackgroundLayer || hit.wType == OBJTYPE_RECORDFIELD))
    kind = kKindBackground;
  WORD activity = activityOf(code, w);
  if (kind == kKindTextField && isTextObject(hit.wType) && hit.fEditable) activity = 1;
  if (g_services.setFocus) {
    BYTE st = g_services.setFocus(w, kind, hit.dwObject, activity);
    if (st == kStatusTryAgain && (kind == kKindText || kind == kKindSelection) && hit.dwObject != CDBREF_NULL)
      st = g_services.setFocus(w, kKindNone, hit.dwObject, activity);
    if (st) cancel();
  }
  if ((code & kFocusFollowUp) && g_services.focusFollowUp) g_services.focusFollowUp(w);
}

BOOL TRACKSENDMOUSE(TRACKWINDOW* w, POINT page, WORD message, DWORD object) {
  if (!w) return FALSE;
  TRACKHIT h;
  if (object == w->hit.dwObject) h = w->hit;
  h.dwObject = object;
  return sendMouse(w, page, message, h);
}

}  // extern "C"
