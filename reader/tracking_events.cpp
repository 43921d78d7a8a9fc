// The tracking event step and the capture loop of a press.
//
// The event step tells every book window's tracking that the level or the
// set of windows changed. TRACKDISPATCH hands one message to the router and,
// when a press or drag has started, holds the capture on the window and
// pumps its messages until the press ends; nested dispatches (a handler
// that pumps messages itself) hand their message on and pump nothing.
//
// Invariants: the nesting depth is -1 whenever no dispatch runs; the
// capture taken here is released before the outermost dispatch returns.
#include <string>

#include "platform/kernel.h"
#include "reader/cursor.h"
#include "reader/tracking_internal.h"

namespace ql::reader {

namespace {

int g_nesting = -1;
bool g_capture = false;
HWND g_lastMouse = 0;
bool g_synthMove = false;
WORD g_lastEvent = 0;
bool g_suppressed = false;

constexpr unsigned kMaxWindows = 64;

bool pressing(const TRACKWINDOW* w) { return w->state == TrackState::Pressed || w->state == TrackState::Drag; }

bool tracks(const TRACKWINDOW* w) { return w->wTrackMode == TRACKMODE_READER || w->fAlwaysReader; }

WORD keyState() {
  WORD k = 0;
  if (GetKeyState(VK_CONTROL) < 0) k |= MK_CONTROL;
  if (GetKeyState(VK_SHIFT) < 0) k |= MK_SHIFT;
  if (GetKeyState(VK_LBUTTON) < 0) k |= MK_LBUTTON;
  if (GetKeyState(VK_RBUTTON) < 0) k |= MK_RBUTTON;
  if (GetKeyState(VK_MBUTTON) < 0) k |= MK_MBUTTON;
  return k;
}

// The mouse move that the pointer's place makes, when it is over the window.
bool synthMove(TRACKWINDOW* w, MSG* out) {
  POINT p;
  GetCursorPos(&p);
  if (WindowFromPoint(p) != w->hwnd) return false;
  ScreenToClient(w->hwnd, &p);
  *out = MSG{};
  out->hwnd = w->hwnd;
  out->message = WM_MOUSEMOVE;
  out->wParam = keyState();
  out->lParam = static_cast<LPARAM>(MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
  return true;
}

void takeCapture(TRACKWINDOW* w) {
  if (g_capture && GetCapture() == w->hwnd) return;
  SetCapture(w->hwnd);
  g_capture = true;
}

void dropCapture(TRACKWINDOW* w) {
  if (g_capture) track::releaseCapture(w);
  g_capture = false;
}

// Pumps the window's messages while its press lasts. Ticks, when the window
// asks for them, come from the press's own timer, so that waiting for them
// never delays input.
TRACKWINDOW* g_pressed = nullptr;  // the window whose capture loop runs innermost

void captureLoop(TRACKWINDOW* w) {
  TRACKWINDOW* outer = g_pressed;
  g_pressed = w;
  while (IsWindow(w->hwnd) && pressing(w) && GetCapture() == w->hwnd) {
    MSG msg{};
    bool have = false;
    if (g_synthMove) {
      g_synthMove = false;
      have = synthMove(w, &msg);
    }
    if (!have) have = PeekMessage(&msg, w->hwnd, 0, 0, PM_REMOVE | PM_NOYIELD) != FALSE;
    if (have) {
      if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST && msg.hwnd == w->hwnd) {
        g_lastMouse = msg.hwnd;
        BYTE st = 0;
        TRACKDISPATCH(&st, msg.message, msg.wParam, msg.lParam, w);
      } else if (msg.message == WM_TIMER && msg.hwnd == w->hwnd && msg.wParam == track::kTickTimer) {
        BYTE st = 0;
        TRACKDISPATCH(&st, WM_TIMER, 0, 0, w);
      } else {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
      continue;
    }
    // Nothing waits, and the headless display has no input to come: the
    // loop gives the capture back rather than wait for ever. The press
    // stays and ends with the button-up that comes later (posted, or from
    // the next script); only its ticks stop, so that later waits can end.
    if (std::string(PlatformDisplayName() ? PlatformDisplayName() : "") == "headless" && !PlatformInputPending()) {
      track::stopTicks(w);
      break;
    }
    if (!WaitMessage()) break;
  }
  g_pressed = outer;
}

}  // namespace

// A message box shown while an object is pressed stops its ticks: the box's
// own loop must not feed timer ticks into the press.
void stopTrackTicks() {
  if (g_pressed) track::stopTicks(g_pressed);
}

void setTrackEventsSuppressed(bool suppressed) { g_suppressed = suppressed; }
void requestSynthMove() { g_synthMove = true; }
HWND lastMouseWindow() { return g_lastMouse; }
int trackNesting() { return g_nesting; }

void resetTracking() {
  g_nesting = -1;
  g_capture = false;
  g_lastMouse = 0;
  g_synthMove = false;
  g_lastEvent = 0;
  g_suppressed = false;
  track::lastPointerWindow() = nullptr;
}

}  // namespace ql::reader

using namespace ql::reader;

extern "C" {

void TRACKSETMODE(TRACKWINDOW* w, WORD code) {
  if (!w) return;
  BYTE st = 0;
  TRACKMOUSEEVENT(&st, TRACK_CANCEL, 0, 0, w);
  if (code == TRACKMODE_AUTHOR) {
    w->wTrackMode = TRACKMODE_AUTHOR;
    CURSORSETNUMBER(w, CURSORFORTRACKCODE(code));
  } else if (code == TRACKMODE_READER) {
    w->wTrackMode = TRACKMODE_READER;
    TRACKDISPATCH(&st, TRACK_INIT, 0, 0, w);
    CURSORSETNUMBER(w, CURSORFORTRACKCODE(code));
  }
}

void TRACKPOST100(TRACKWINDOW* w) { TRACKSETMODE(w, TRACKMODE_READER); }

void TRACKEVENTSTEP(WORD code) {
  if (g_suppressed && code != TRACKMODE_READER) return;
  g_lastEvent = code;
  const TRACKSERVICES& s = trackServices();
  TRACKWINDOW* current = s.current ? s.current() : nullptr;
  TRACKWINDOW* list[kMaxWindows];
  unsigned n = s.windows ? s.windows(list, kMaxWindows) : 0;
  if (n > kMaxWindows) n = kMaxWindows;
  BYTE st = 0;
  for (unsigned i = 0; i < n; ++i) {
    TRACKWINDOW* w = list[i];
    if (!w || w == current) continue;
    if (code == TRACK_SHOWPAGE && w->fShowsPage) TRACKMOUSEEVENT(&st, TRACK_CANCEL, 0, 0, w);
    else if (w->fAlwaysReader) {
      if (w->wTrackMode != TRACKMODE_READER) TRACKSETMODE(w, TRACKMODE_READER);
    } else {
      TRACKSETMODE(w, code);
    }
    TRACKDISPATCH(&st, TRACK_END, 0, 0, w);
  }
  if (!current) return;
  if (!current->fAlwaysReader || code == TRACKMODE_READER) TRACKSETMODE(current, code);
  else if (current->wTrackMode != TRACKMODE_READER) TRACKSETMODE(current, TRACKMODE_READER);
  else TRACKDISPATCH(&st, TRACK_RELEASE, 0, 0, current);
}

DWORD TRACKDISPATCH(BYTE* status, UINT message, WPARAM wParam, LPARAM lParam, TRACKWINDOW* w) {
  BYTE local = 0;
  if (!status) status = &local;
  *status = 0;
  if (!w) return 1;
  ++g_nesting;
  if (message == TRACK_INIT || message == TRACK_RELEASE) {
    g_lastMouse = 0;
    g_synthMove = false;
  }
  DWORD result = 1;
  if (tracks(w)) result = TRACKMOUSEEVENT(status, message, wParam, lParam, w);
  if (result != 1 || *status || !pressing(w)) {
    if (result != 1 || *status || g_nesting == 0) dropCapture(w);
    --g_nesting;
    return result;
  }
  takeCapture(w);
  if (g_nesting == 0) {
    captureLoop(w);
    dropCapture(w);
  }
  --g_nesting;
  return 1;
}

void TRACKINITRECORD(TRACKWINDOW* w) {
  if (!w) return;
  TRACKWINDOW fresh;
  // The window's own settings stay; the tracking starts over.
  fresh.hwnd = w->hwnd;
  fresh.hwndFrame = w->hwndFrame;
  fresh.lpViewer = w->lpViewer;
  fresh.wClient = w->wClient;
  fresh.wTrackMode = w->wTrackMode;
  fresh.fAlwaysReader = w->fAlwaysReader;
  fresh.fShowsPage = w->fShowsPage;
  fresh.fWantsTicks = w->fWantsTicks;
  fresh.xScroll = w->xScroll;
  fresh.yScroll = w->yScroll;
  fresh.wZoom = w->wZoom;
  fresh.hCursor = w->hCursor;
  fresh.wCursorSpec = w->wCursorSpec;
  fresh.fCustomCursor = w->fCustomCursor;
  track::release(w->hit);
  track::release(w->dwPointer);
  track::release(w->dwDragTarget);
  if (track::lastPointerWindow() == w) track::lastPointerWindow() = nullptr;
  *w = fresh;
  CURSORSETNUMBER(w, CURSORFORTRACKCODE(w->wTrackMode == TRACKMODE_READER ? TRACKMODE_READER : TRACKMODE_AUTHOR));
}

WORD TRACKLASTEVENT(void) { return g_lastEvent; }

}  // extern "C"
