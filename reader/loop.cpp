// The reader's message loop: one message per pump, the deferred viewer
// updates after each dispatched message, and the idle work while the queue
// is empty. The loop ends on the quit request alone: WM_QUIT is dispatched
// like any other message.
//
// Idle waits block on input (WaitMessage) once the idle work of a pass is
// done, so an idle reader takes no processor time; idle work still runs on
// every pass through the empty queue.
#include "platform/user.h"
#include "reader/textdlg.h"
#include "reader/commands.h"
#include "reader/dde.h"
#include "reader/offscreen.h"
#include "reader/print_preview.h"
#include "reader/shell.h"
#include "reader/statusbar.h"
#include "reader/viewer.h"
#include "render/display.h"
#include "script/collect.h"
#include "script/executor.h"
#include "values/heap.h"

namespace {

bool isMouseMessage(UINT m) { return m >= WM_MOUSEMOVE && m <= WM_MBUTTONDBLCLK; }

// The frame window under the cursor, or 0.
HWND frameUnderCursor() {
  POINT p;
  GetCursorPos(&p);
  HWND w = WindowFromPoint(p);
  while (w && !WINDOWISFRAME(w)) w = GetParent(w);
  return w && VIEWERFROMWINDOW(w) ? w : 0;
}

void leaveFrame(HWND old) {
  if (!old || !IsWindow(old)) return;
  POINT p;
  GetCursorPos(&p);
  SendMessage(old, WM_NCMOUSEMOVE, 0, MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
}

// Damage that handlers left (a property changed, an object moved) is
// repainted once the message that ran them is done.
void syncDamaged() {
  WORD i = 0;
  while (VIEWERREC* r = VIEWERENUM(&i, VEF_UNLOCKED)) {
    if (!r->hClient || (r->bFlags3 & VRF_NOPAINT)) continue;
    bool damaged = false;
    for (int level = 0; level < IM_LEVELS && !damaged; ++level) damaged = IMLEVELHASDAMAGE(r->hClient, level) != FALSE;
    if (!damaged) continue;
    CDBSTATUS st = 0;
    CDBSYNCSCREENS(&st, r->hClient);
  }
}

// The keyboard commands of the reader: page keys turn the current viewer's
// page. They are not taken while a window holds the mouse capture, or while
// the frame is disabled or iconic.
struct PageKey {
  UINT vk;
  bool previous;
};
const PageKey kPageKeys[] = {{VK_NEXT, false}, {VK_RIGHT, false}, {VK_PRIOR, true}, {VK_LEFT, true}};

bool translateKey(const MSG& msg) {
  ql::reader::Shell& s = ql::reader::shell();
  VIEWERREC* v = s.lpCurViewer;
  if (msg.message != WM_KEYDOWN || !v || !v->hwndFrame) return false;
  if (GetCapture() || !IsWindowEnabled(v->hwndFrame) || IsIconic(v->hwndFrame)) return false;
  if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return false;
  if (ql::reader::focusEditsText(v)) return false;  // the field being edited takes them
  HWND to = msg.hwnd;
  while (to && to != v->hwndFrame) to = GetParent(to);
  if (!to) return false;  // a key for another window (a dialog of the reader)
  for (const PageKey& k : kPageKeys)
    if (k.vk == msg.wParam) {
      BOOKTURNPAGE(k.previous, FALSE, 1, v);
      return true;
    }
  return false;
}

// The caret keys of a field being edited go to it, before the shortcuts
// that name them (Ctrl+Home, Ctrl+End).
bool editingKey(const MSG& msg) {
  constexpr UINT kCaretKeys[] = {VK_PRIOR, VK_NEXT, VK_END, VK_HOME, VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN};
  if (msg.message != WM_KEYDOWN || GetKeyState(VK_MENU) < 0) return false;
  for (UINT k : kCaretKeys)
    if (k == msg.wParam) return ql::reader::focusEditsText(ql::reader::shell().lpCurViewer);
  return false;
}

// What the viewers keep of the heap, for the idle collection.
void markViewerValues(PLCONTEXT* ctx) {
  for (WORD filter : {WORD{0}, WORD{VEF_DESTROYED}}) {
    WORD i = 0;
    while (VIEWERREC* r = VIEWERENUM(&i, filter))
      for (VALUE v : {r->vViewer, r->vPage, r->vBackground, r->vBook})
        if (VALUEISHEAPWORD(v) && HEAPISVALIDVALUE(ctx->lpHeap, v)) VALUEMARK(ctx, v);
  }
}

void idleWork() {
  ql::reader::Shell& s = ql::reader::shell();
  if (s.hwndMouseFrame) {
    HWND now = frameUnderCursor();
    if (now != s.hwndMouseFrame) {
      HWND old = s.hwndMouseFrame;
      s.hwndMouseFrame = now;
      leaveFrame(old);
    }
  }
  if (ql::script::executorLevel() == 0 && !s.fClosing) {
    // What frame 0 holds that nothing keeps goes; the marker is set each
    // time so that it follows the runtime of this start.
    ql::script::setHeldMarker(markViewerValues);
    PLCOLLECTIDLE();
    // Windows a modal step left disabled are given back, the latest first.
    while (ql::reader::disabledSetCount()) APPDISABLETASKWINDOWS(0, TRUE);
    VIEWERFREEDESTROYED();
    ql::reader::showPendingOffscreenWarning();
  }
  if (s.lpCurViewer && s.lpCurViewer->wTimer && s.lpCurViewer->hwndFrame)
    SendMessage(s.lpCurViewer->hwndFrame, WM_TIMER, s.lpCurViewer->wTimer, 0);
  // Client conversations left idle end now, unless a script keeps them.
  if (ql::reader::ddeIdleConversations() && s.hwndMain) DDETERMINATE(s.hwndMain, nullptr, nullptr, FALSE);
  if (s.idleHook) s.idleHook();
}

}  // namespace

extern "C" {

BOOL APPSYNTHMOUSEMOVE(MSG* msg, HWND filter) {
  ql::reader::Shell& s = ql::reader::shell();
  POINT p;
  GetCursorPos(&p);
  HWND w = WindowFromPoint(p);
  if (!w || !VIEWERFROMWINDOW(w) || !WINDOWISFRAME(w)) {
    s.fSynthMouseMove = 0;
    return FALSE;
  }
  if (filter && w != filter) return FALSE;
  ScreenToClient(w, &p);
  WPARAM keys = 0;
  struct KeyBit {
    int vk;
    WPARAM bit;
  };
  static const KeyBit kKeys[] = {{VK_CONTROL, MK_CONTROL}, {VK_SHIFT, MK_SHIFT}, {VK_LBUTTON, MK_LBUTTON},
                                 {VK_RBUTTON, MK_RBUTTON}, {VK_MBUTTON, MK_MBUTTON}};
  for (const KeyBit& k : kKeys)
    if (GetKeyState(k.vk) < 0) keys |= k.bit;
  *msg = MSG{};
  msg->hwnd = w;
  msg->message = WM_MOUSEMOVE;
  msg->wParam = keys;
  msg->lParam = MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
  return TRUE;
}

BOOL APPGETMESSAGE(MSG* msg) {
  ql::reader::Shell& s = ql::reader::shell();
  if (s.fSynthMouseMove && APPSYNTHMOUSEMOVE(msg, 0)) {
    s.fSynthMouseMove = 0;
    s.hwndMouseFrame = msg->hwnd;
    return TRUE;
  }
  for (;;) {
    if (PeekMessage(msg, 0, 0, 0, PM_REMOVE)) {
      if (isMouseMessage(msg->message) && msg->hwnd != s.hwndMouseFrame && WINDOWISFRAME(msg->hwnd) &&
          VIEWERFROMWINDOW(msg->hwnd)) {
        HWND old = s.hwndMouseFrame;
        s.hwndMouseFrame = msg->hwnd;
        leaveFrame(old);
      }
      return msg->message != WM_QUIT;
    }
    idleWork();
    if (s.fQuitRequest) {
      *msg = MSG{};
      return TRUE;
    }
    WaitMessage();
  }
}

BOOL APPPUMPMESSAGE(void) {
  ql::reader::Shell& s = ql::reader::shell();
  MSG msg{};
  APPGETMESSAGE(&msg);
  if (!msg.hwnd && !msg.message) return TRUE;  // the idle pass asked to quit
  // The host asks to end (its window was closed): the main window is asked
  // to close like any other close request.
  if (msg.message == WM_QUIT && !msg.hwnd && s.hwndMain) PostMessage(s.hwndMain, WM_CLOSE, 0, 0);
  // While a page number is typed into the status bar its keys are the field's;
  // the caret keys of a field being edited are the field's too.
  // The print preview's keys step its sheets.
  if (!STATUSBARISENTRYACTIVE(msg.hwnd) && !ql::reader::previewTakes(msg.hwnd) &&
      ((!editingKey(msg) && MENUTRANSLATEKEY(&msg)) || translateKey(msg)))
    return TRUE;
  if (!(s.hdlgModeless && IsDialogMessage(s.hdlgModeless, &msg))) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
    if (s.fDeferredUpdate && !s.fClosing) {
      s.fDeferredUpdate = 0;
      WORD i = 0;
      while (VIEWERREC* r = VIEWERENUM(&i, 0)) VIEWERUPDATE(r);
    } else if (!s.fClosing) {
      VIEWERFLUSHIDLE();
    }
    if (!s.fClosing && !s.fDeferredUpdate) syncDamaged();
  }
  return TRUE;
}

}  // extern "C"
