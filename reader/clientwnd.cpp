// The client window of every book window: it paints the page and passes
// mouse and key input on to the objects; and the reader's keyboard hook.
//
// Mouse input goes to the tracking of objects when it is installed
// (InputHooks::trackMouse). Without it the shell's own press handling runs:
// a press sends ButtonDown to the object under the pointer (or the page),
// the release sends ButtonUp to the pressed object and, when the release is
// still over it, ButtonClick. Page keys turn the page when no key router
// takes them.
#include "platform/user.h"
#include "reader/shell.h"
#include "reader/viewer.h"
#include "values/objref.h"

namespace {

// System message numbers of the pointer messages.
enum : WORD { MSG_BUTTONDOWN = 4, MSG_BUTTONUP = 6, MSG_BUTTONCLICK = 212 };

ql::reader::InputHooks g_hooks;

DWORD objectAt(VIEWERREC* v, LPARAM lParam) {
  POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
  DWORD hit = g_hooks.hitObject ? g_hooks.hitObject(v, p) : ql::reader::objectUnderPoint(v, p);
  if (hit != ql::reader::kNullRef) return hit;
  return v->vPage != ql::reader::kNullRef ? CDBREFVALUE(v->vPage) : ql::reader::kNullRef;
}

void send(VIEWERREC* v, WORD number, DWORD target) {
  if (target == ql::reader::kNullRef) return;
  VIEWERCALLSCRIPT(MAKELONG(0, number), 0, nullptr, target, v);
}

void dropPress(VIEWERREC* v) {
  if (v->vPressObject != ql::reader::kNullRef) CDBDEREFVALUE(v->vPressObject);
  v->vPressObject = ql::reader::kNullRef;
  v->fPressed = false;
}

void ownPress(VIEWERREC* v, UINT message, LPARAM lParam, HWND hwnd) {
  if (message == WM_LBUTTONDOWN) {
    dropPress(v);
    v->vPressObject = objectAt(v, lParam);
    v->fPressed = true;
    SetCapture(hwnd);
    send(v, MSG_BUTTONDOWN, v->vPressObject);
  } else if (message == WM_LBUTTONUP && v->fPressed) {
    if (GetCapture() == hwnd) ReleaseCapture();
    DWORD pressed = v->vPressObject;
    v->vPressObject = ql::reader::kNullRef;
    v->fPressed = false;
    DWORD under = objectAt(v, lParam);
    send(v, MSG_BUTTONUP, pressed);
    // The handler may have changed the page and so dropped the objects.
    if (under != ql::reader::kNullRef && pressed != ql::reader::kNullRef && (under == pressed || CDBSAMEVALUEP(under, pressed, 4)))
      send(v, MSG_BUTTONCLICK, pressed);
    if (under != ql::reader::kNullRef) CDBDEREFVALUE(under);
    if (pressed != ql::reader::kNullRef) CDBDEREFVALUE(pressed);
  }
}

// Page keys of the shell: next and previous page.
struct PageKey {
  UINT vk;
  bool previous;
};
const PageKey kPageKeys[] = {{VK_NEXT, false}, {VK_RIGHT, false}, {VK_PRIOR, true}, {VK_LEFT, true}};

bool pageKey(VIEWERREC* v, UINT message, WPARAM wParam) {
  if (message != WM_KEYDOWN) return false;
  for (const PageKey& k : kPageKeys)
    if (k.vk == wParam) {
      BOOKTURNPAGE(k.previous, FALSE, 1, v);
      return true;
    }
  return false;
}

}  // namespace

namespace ql::reader {
InputHooks setInputHooks(const InputHooks& hooks) {
  InputHooks old = g_hooks;
  g_hooks = hooks;
  return old;
}
const InputHooks& inputHooks() { return g_hooks; }
}  // namespace ql::reader

extern "C" {

void CLIENTMOUSE(VIEWERREC* viewer, LPARAM lParam, WPARAM wParam, UINT message, HWND hwnd) {
  if (g_hooks.trackMouse) {
    CDBSTATUS st = 0;
    g_hooks.trackMouse(&st, message, wParam, lParam, viewer);
    return;
  }
  ownPress(viewer, message, lParam, hwnd);
}

LRESULT VORLANCLIENTWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  ql::reader::Shell& s = ql::reader::shell();
  VIEWERREC* v = VIEWERFROMWINDOW(GetParent(hwnd));
  if (!v || !v->hwndFrame) return DefWindowProc(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_PAINT:
      if (!s.fDeferredUpdate && !(v->bFlags3 & VRF_NOPAINT)) {
        CLIENTPAINT(v);
        return 0;
      }
      if (v->bFlags3 & VRF_NOPAINT) {
        RECT r;
        if (GetUpdateRect(hwnd, &r, FALSE)) {
          if (v->bFlags3 & VRF_PENDINGPAINT) UnionRect(&v->rcPendingPaint, &v->rcPendingPaint, &r);
          else v->rcPendingPaint = r;
          v->bFlags3 |= VRF_PENDINGPAINT;
        }
      }
      DefWindowProc(hwnd, message, wParam, lParam);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_DEADCHAR:
      if (!(g_hooks.routeKey && g_hooks.routeKey(v, message, wParam))) pageKey(v, message, wParam);
      return 0;
    case WM_TIMER:
      if (g_hooks.routeKey) g_hooks.routeKey(v, WM_TIMER, wParam);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      if (GetFocus() != hwnd) SetFocus(hwnd);
      CLIENTMOUSE(v, lParam, wParam, message, hwnd);
      return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_NCMOUSEMOVE:
      CLIENTMOUSE(v, lParam, wParam, message, hwnd);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      return 0;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

// The reader's keyboard hook sees keys before any window; it passes every
// key on (the visual operations it could cancel are not made by this
// reader yet).
LRESULT KEYHOOKPROC(int code, WPARAM wParam, LPARAM lParam) {
  return CallNextHookEx(ql::reader::shell().hhkKeyboard, code, wParam, lParam);
}

}  // extern "C"
