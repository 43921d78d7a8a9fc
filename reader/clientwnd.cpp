// The client window of every book window: it paints the page and passes
// mouse, key and timer input on to the tracking of the window's objects
// (the input hooks, which turn them into the objects' script messages);
// and the reader's keyboard hook.
#include "platform/user.h"
#include "reader/cursor.h"
#include "reader/libtext.h"
#include "reader/shell.h"
#include "reader/statusbar.h"
#include "reader/tracking_fields.h"
#include "reader/tracking_shell.h"
#include "reader/viewer.h"
#include "reader/viewer_window.h"

namespace {

// Bits of a key message's lParam, and the Help button of a dialog.
constexpr DWORD kKeyAltBit = 1u << 29, kKeyRepeatBit = 1u << 30, kKeyUpBit = 1u << 31;
constexpr WPARAM kHelpButton = 3;

ql::reader::InputHooks g_hooks;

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

void CLIENTMOUSE(VIEWERREC* viewer, LPARAM lParam, WPARAM wParam, UINT message, HWND) {
  if (!g_hooks.trackMouse) return;
  CDBSTATUS st = 0;
  g_hooks.trackMouse(&st, message, wParam, lParam, viewer);
}

LRESULT VORLANCLIENTWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  ql::reader::Shell& s = ql::reader::shell();
  VIEWERREC* v = VIEWERFROMWINDOW(GetParent(hwnd));
  if (!v || !v->hwndFrame) return DefWindowProc(hwnd, message, wParam, lParam);
  if (v->fAutoCloseArmed && ql::reader::autoCloseMessage(v, hwnd, message, wParam, lParam)) return 0;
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
    case WM_TIMER:
      if (g_hooks.routeKey) g_hooks.routeKey(v, message, wParam);
      return 0;
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT && g_hooks.trackMouse) {
        CURSORSHOWFOR(ql::reader::trackWindowOf(v));
        return TRUE;
      }
      return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      if (GetFocus() != hwnd) SetFocus(hwnd);
      CLIENTMOUSE(v, lParam, wParam, message, hwnd);
      return 0;
    case WM_MOUSEMOVE:
      // The status bar is told the point first (page pixels).
      if (v->hwndStatus)
        STATUSBARSETPOSITION(v, static_cast<SHORT>(LOWORD(lParam)) / viewerZoom(v) + v->ptScroll.x,
                             static_cast<SHORT>(HIWORD(lParam)) / viewerZoom(v) + v->ptScroll.y);
      CLIENTMOUSE(v, lParam, wParam, message, hwnd);
      return 0;
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_NCMOUSEMOVE:
      CLIENTMOUSE(v, lParam, wParam, message, hwnd);
      return 0;
    case WM_MOUSEWHEEL:
      ql::reader::wheelTurned(v, hwnd, wParam, lParam);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      return 0;
    case WM_DROPFILES:
      ql::reader::clientDropFiles(v, static_cast<HANDLE>(wParam));
      return 0;
    case WM_CUT:
    case WM_COPY:
    case WM_CLEAR:
    case WM_PASTE:
      ql::reader::clientClipboard(v, message);
      return 0;
    case ql::reader::QLM_FOCUSMOVE:
      ql::reader::clientMoveFocus(hwnd, lParam);
      return 0;
    case ql::reader::QLM_VIEWERSTYLES:  // an armed auto-close viewer took it above
      if (v->vViewer != ql::reader::kNullRef) VIEWERCOMMAND(nullptr, v->vViewer, VCMD_STYLES, 0, 0, 0, 0);
      return 0;
    default:
      if (LRESULT r = 0; ql::reader::answerLibraryText(message, wParam, lParam, &r)) return r;
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

// The reader's keyboard hook sees keys before any window. F1 pressed in a
// window of the reader that is no book window (a dialog, a control) asks
// the main frame for that window's context help; in a book window it
// reaches the window. (The visual operations a key could cancel are not
// made by this reader yet.)
LRESULT KEYHOOKPROC(int code, WPARAM wParam, LPARAM lParam) {
  ql::reader::Shell& s = ql::reader::shell();
  const DWORD bits = static_cast<DWORD>(lParam);
  const bool press = (bits & kKeyUpBit) == 0, repeat = (bits & kKeyRepeatBit) != 0, alt = (bits & kKeyAltBit) != 0;
  if (code >= 0 && code != HC_NOREMOVE && wParam == VK_F1 && press && !repeat && !alt && GetKeyState(VK_SHIFT) >= 0 &&
      GetKeyState(VK_CONTROL) >= 0 && !GetCapture()) {
    if (s.hdlgModeless && GetActiveWindow() == s.hdlgModeless) {
      SendMessage(s.hdlgModeless, WM_COMMAND, kHelpButton, 0);
    } else {
      HWND w = GetFocus();
      while (w && GetParent(w) && GetParent(GetParent(w))) w = GetParent(w);
      if (w && !VIEWERFROMWINDOW(w) && s.hwndMain) {
        PostMessage(s.hwndMain, ql::reader::QLM_CONTEXTHELP, w, 0);
        return 1;
      }
    }
  }
  return CallNextHookEx(s.hhkKeyboard, code, wParam, lParam);
}

}  // extern "C"
