// The main window procedure, the frame handler that the main window and the
// viewers share, the creation of a frame's client window and scroll bars,
// and the exit question.
//
// Invariant: every message of a frame without a viewer record, or whose
// record has no frame window, goes to DefWindowProc.
#include "platform/user.h"
#include "reader/commands.h"
#include "reader/dde.h"
#include "reader/framemsgs.h"
#include "reader/libtext.h"
#include "reader/menustate.h"
#include "reader/mnemonics.h"
#include "reader/print_preview.h"
#include "reader/shell.h"
#include "reader/statusbar.h"
#include "reader/viewer.h"
#include "reader/viewer_window.h"
#include "script/executor.h"
#include "script/send.h"
#include "store/booklist.h"
#include "store/objref.h"
#include "store/objtext.h"

namespace {

constexpr WORD kIdNoMemory = 4015;

// Lays the client out over the whole client area of the frame (the scroll
// bars stay hidden: the page is shown at its size).
void layoutClient(VIEWERREC* v) {
  if (!v->hwndFrame || !v->hwndClient) return;
  RECT r;
  GetClientRect(v->hwndFrame, &r);
  ql::reader::layFrameBars(v, &r);
  MoveWindow(v->hwndClient, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  ql::reader::previewFollowClient(v);  // the print preview stands in the client's place
}

// The event of an object goes to the object as a script message.
void sendObjectEvent(VIEWERREC* v, const ql::reader::ObjectEvent* e) {
  if (!e || e->object == ql::reader::kNullRef || !e->object) return;
  VIEWERCALLSCRIPT(MAKELONG(0, e->number), e->count, e->args, e->object, v);
}

// The frame messages of the shared handler, one row each.
struct FrameRow {
  UINT message;
  LRESULT (*run)(HWND, WPARAM, LPARAM, VIEWERREC*);
};

LRESULT onClose(HWND hwnd, WPARAM, LPARAM, VIEWERREC* v) {
  ql::reader::Shell& s = ql::reader::shell();
  if (v == s.lpMainViewer) {
    if (BOOKQUERYQUIT()) s.fQuitRequest = s.bExitMode ? s.bExitMode : 2;
  }
  else DestroyWindow(hwnd);
  return 0;
}

LRESULT onSize(HWND, WPARAM, LPARAM, VIEWERREC* v) {
  layoutClient(v);
  return 0;
}

LRESULT onActivate(HWND hwnd, WPARAM wParam, LPARAM lParam, VIEWERREC* v) {
  if (LOWORD(wParam) == 0) {
    HWND f = GetFocus();
    v->hwndFocus = f && (f == hwnd || IsChild(hwnd, f)) ? f : 0;
    return 0;
  }
  if (!IsIconic(hwnd)) {
    HWND f = v->hwndFocus && IsWindow(v->hwndFocus) && IsWindowEnabled(v->hwndFocus) ? v->hwndFocus : v->hwndClient;
    if (f) {
      SetFocus(f);
      return 0;
    }
  }
  return DefWindowProc(hwnd, WM_ACTIVATE, wParam, lParam);
}

LRESULT onSetFocus(HWND, WPARAM, LPARAM, VIEWERREC* v) {
  if (ql::reader::shell().fClosing) return 0;
  if (v->hwndClient) SetFocus(v->hwndClient);
  return 0;
}

LRESULT onPaint(HWND hwnd, WPARAM wParam, LPARAM lParam, VIEWERREC* v) {
  ql::reader::Shell& s = ql::reader::shell();
  if (s.fClosing || s.fDeferredUpdate || (v->bFlags3 & VRF_NOPAINT)) return DefWindowProc(hwnd, WM_PAINT, wParam, lParam);
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  RECT rest = ps.rcPaint;
  if (v->hwndClient && IsWindowVisible(v->hwndClient) && v->szPagePixels.cx > 0 && v->szPagePixels.cy > 0) {
    // The page the client shows is the client's to paint: only the rest of
    // the frame (beyond the page, too) gets the workspace colour.
    RECT client;
    GetWindowRect(v->hwndClient, &client);
    MapWindowPoints(0, hwnd, reinterpret_cast<POINT*>(&client), 2);
    const int z = v->zoom > 0 ? v->zoom : 1;
    RECT page{static_cast<SHORT>(client.left - v->ptScroll.x * z), static_cast<SHORT>(client.top - v->ptScroll.y * z),
              static_cast<SHORT>(client.left + (v->szPagePixels.cx - v->ptScroll.x) * z),
              static_cast<SHORT>(client.top + (v->szPagePixels.cy - v->ptScroll.y) * z)};
    RECT shown;
    if (IntersectRect(&shown, &client, &page)) {
      RECT area = ps.rcPaint;
      SubtractRect(&rest, &area, &shown);
    }
  }
  if (!IsRectEmpty(&rest)) {
    HBRUSH b = CreateSolidBrush(GetSysColor(COLOR_APPWORKSPACE));
    FillRect(hdc, &rest, b);
    DeleteObject(b);
  }
  EndPaint(hwnd, &ps);
  return 0;
}

LRESULT onUpdateViewer(HWND, WPARAM wParam, LPARAM, VIEWERREC* v) {
  if (wParam == ql::reader::kUpdateStatusBar && (v->bLockFlags & VLF_STATUSPENDING)) STATUSBARSHOWCURRENT(v, TRUE);
  if (v->bFlags3 & VRF_NEEDSUPDATE) VIEWERUPDATE(v);
  return 0;
}

LRESULT onObjectEvent(HWND, WPARAM, LPARAM lParam, VIEWERREC* v) {
  sendObjectEvent(v, static_cast<const ql::reader::ObjectEvent*>(PlatformPtrFromLParam(lParam)));
  return 0;
}

// lParam: the object's reference, with a use for this message.
LRESULT onKeyMnemonic(HWND, WPARAM, LPARAM lParam, VIEWERREC* v) {
  ql::reader::ObjectEvent e;
  e.number = ql::reader::kEventKeyMnemonic;
  e.object = static_cast<DWORD>(lParam);
  sendObjectEvent(v, &e);
  if (e.object && e.object != ql::reader::kNullRef) CDBDEREFVALUE(e.object);
  return 0;
}

LRESULT onPalette(HWND hwnd, WPARAM wParam, LPARAM, VIEWERREC* v) {
  return ql::reader::onPalette(hwnd, ql::reader::shell().lastFrameMessage, wParam, v);
}

// The call gate: a store callback forwarded from another task runs here.
struct GateArgs {
  DWORD a, b, c;
};
LRESULT onCallGate(HWND, WPARAM wParam, LPARAM lParam, VIEWERREC*) {
  const auto* g = static_cast<const GateArgs*>(PlatformPtrFromLParam(lParam));
  if (!g || wParam != 0) return 0;
  auto* param = static_cast<CDBNOTIFYPARAM*>(PlatformPtrFromLParam(static_cast<LPARAM>(g->c)));
  return static_cast<LRESULT>(VORLANNOTIFYPROC(LOWORD(g->a), HIWORD(g->b), LOWORD(g->b), param));
}

// Alt and a key no menu item takes: a button's mnemonic, if one marks it.
LRESULT onMenuChar(HWND, WPARAM wParam, LPARAM, VIEWERREC* v) {
  return ql::reader::buttonMnemonic(v, static_cast<BYTE>(wParam)) ? MAKELONG(0, MNC_CLOSE) : 0;
}

// The program is activated or deactivated: the viewers that hide meanwhile
// go and come back.
LRESULT onActivateApp(HWND hwnd, WPARAM wParam, LPARAM lParam, VIEWERREC*) {
  VIEWERHIDEONDEACTIVATE(wParam ? TRUE : FALSE);
  return DefWindowProc(hwnd, WM_ACTIVATEAPP, wParam, lParam);
}

const FrameRow kFrameRows[] = {
    {WM_MENUCHAR, onMenuChar},
    {WM_CLOSE, onClose},
    {WM_SIZE, onSize},
    {WM_ACTIVATE, onActivate},
    {WM_SETFOCUS, onSetFocus},
    {WM_PAINT, onPaint},
    {ql::reader::QLM_UPDATEVIEWER, onUpdateViewer},
    {ql::reader::QLM_OBJECTEVENT, onObjectEvent},
    {ql::reader::QLM_KEYMNEMONIC, onKeyMnemonic},
    {ql::reader::QLM_CALLGATE, onCallGate},
    {WM_COMMAND, MENUONCOMMAND},
    {WM_INITMENUPOPUP, MENUONINITPOPUP},
    {WM_MENUSELECT, MENUONSELECT},
    {WM_GETMINMAXINFO, ql::reader::onMinMaxInfo},
    {WM_QUERYNEWPALETTE, onPalette},
    {WM_PALETTECHANGED, onPalette},
    {WM_ACTIVATEAPP, onActivateApp},
};

}  // namespace

extern "C" {

LRESULT FRAMEWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, VIEWERREC* viewer) {
  if (!viewer || !viewer->hwndFrame) return DefWindowProc(hwnd, message, wParam, lParam);
  ql::reader::shell().lastFrameMessage = message;
  if (LRESULT r = 0; ql::reader::answerLibraryText(message, wParam, lParam, &r)) return r;
  for (const FrameRow& r : kFrameRows)
    if (r.message == message) return r.run(hwnd, wParam, lParam, viewer);
  return DefWindowProc(hwnd, message, wParam, lParam);
}

LRESULT MAINWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  ql::reader::Shell& s = ql::reader::shell();
  s.lastFrameMessage = message;
  switch (message) {
    case WM_COMPACTING:
      return ql::reader::onCompacting();
    case WM_WININICHANGE:
      return ql::reader::onProfileChanged(lParam);
    case WM_NCACTIVATE: {
      LRESULT r = 0;
      if (ql::reader::keepActiveLook(hwnd, wParam, &r)) return r;
      return FRAMEWNDPROC(hwnd, message, wParam, lParam, VIEWERFROMWINDOW(hwnd));
    }
    case WM_CREATE: {
      const auto* cs = static_cast<const CREATESTRUCT*>(PlatformPtrFromLParam(lParam));
      s.hwndMain = hwnd;
      if (!VIEWERATTACHMAIN(hwnd) || !CLIENTCREATEWINDOWS(hwnd, cs ? cs->cx : 0, cs ? cs->cy : 0)) {
        s.hwndMain = 0;
        if (s.lpMainViewer) s.lpMainViewer->hwndFrame = 0;
        return -1;
      }
      return 0;
    }
    case WM_DESTROY:
      if (s.lpMainViewer) {
        s.lpMainViewer->hwndFrame = 0;
        s.lpMainViewer->hwndClient = 0;
      }
      s.hwndMain = 0;
      return 0;
    case WM_QUERYENDSESSION:
      return s.nMsgBoxDepth ? 0 : APPQUERYEXIT(wParam, message);
    case WM_ENDSESSION:
      APPQUERYEXIT(wParam, message);
      return 0;
    case WM_DDE_INITIATE:
      ql::reader::ddeServeInitiate(hwnd, static_cast<HWND>(wParam), lParam);
      return 0;
    default:
      return FRAMEWNDPROC(hwnd, message, wParam, lParam, VIEWERFROMWINDOW(hwnd));
  }
}

BOOL CLIENTCREATEWINDOWS(HWND frame, int width, int height) {
  ql::reader::Shell& s = ql::reader::shell();
  VIEWERREC* v = VIEWERFROMWINDOW(frame);
  if (!v) v = s.lpMainViewer;
  HWND vs = CreateWindow("SCROLLBAR", "", WS_CHILD | WS_CLIPSIBLINGS | SBS_VERT, width - s.cxScrollBar + 1, -1,
                         s.cxScrollBar, height - s.cyLine + 2, frame, ql::reader::kIdVScroll, s.hInstApp, nullptr);
  HWND hs = CreateWindow("SCROLLBAR", "", WS_CHILD | WS_CLIPSIBLINGS | SBS_HORZ, -1, height - s.cyLine + 1,
                         width - s.cxScrollBar + 2, s.cyLine, frame, ql::reader::kIdHScroll, s.hInstApp, nullptr);
  HWND client = CreateWindow("QLNClient", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0,
                             frame, ql::reader::kIdClient, s.hInstApp, nullptr);
  CDBSTATUS st = 0;
  if (!vs || !hs || !client || !v || !CDBREGISTERINSTWINDOW(&st, v->hClient, client, 0)) {
    for (HWND w : {vs, hs, client})
      if (w) DestroyWindow(w);
    APPMESSAGEBOX(kIdNoMemory, MB_ICONEXCLAMATION);
    return FALSE;
  }
  v->hwndVScroll = vs;
  v->hwndHScroll = hs;
  v->hwndClient = client;
  layoutClient(v);
  return TRUE;
}

BOOL APPQUERYEXIT(WPARAM wParam, UINT message) {
  ql::reader::Shell& s = ql::reader::shell();
  s.fClosing = (message == WM_ENDSESSION && wParam == 0) ? 0 : 1;
  if (message == WM_CLOSE && s.hwndMain && IsWindow(s.hwndMain)) DestroyWindow(s.hwndMain);
  return TRUE;
}

}  // extern "C"
