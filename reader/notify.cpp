// What the reader does for each notification of the object store (one
// table drives the dispatch), the painting of a client window, and the
// repaint of damaged areas that the display asks for (notification 44).
//
// Invariant: a notification for a window that is gone, or whose frame has
// no viewer record, does nothing. While updates are deferred, or the
// viewer must not paint, nothing is painted: the area stays damaged and the
// deferred update paints it later.
#include <cstdio>
#include <cstring>

#include "platform/user.h"
#include "ql30utl/units.h"
#include "reader/offscreen.h"
#include "reader/print_preview.h"
#include "reader/shell.h"
#include "reader/viewer.h"
#include "reader/viewer_window.h"
#include "reader/viewerstate.h"
#include "render/display.h"
#include "render/patterns.h"
#include "store/client.h"
#include "store/layer.h"
#include "store/objref.h"

namespace {

// Notification codes with a handling of their own.
enum : WORD {
  NOTE_REDRAW = 40, NOTE_NOUNDO = 41, NOTE_PRINT = 43, NOTE_BLIT = 44, NOTE_PAGESIZE = 46, NOTE_RENUMBER = 47,
  NOTE_SELECTION = 48, NOTE_CARET = 49, NOTE_CARETWORDS = 50, NOTE_FOCUSOBJECT = 51, NOTE_FOCUSRECT = 54,
  NOTE_DAMAGE = 56, NOTE_IMPORT = 60, NOTE_PAGETOCLIENT = 63,
  NOTE_RESOURCES = 55, NOTE_FRAME = 65, NOTE_FRAME2 = 69, NOTE_EVENT = 80, NOTE_VIEWER = 74,
};
constexpr WORD kIdNoUndo = 7007;
constexpr WORD kResourcesRepaint = 14;

RECT rectOf(int l, int t, int r, int b) {
  return RECT{static_cast<SHORT>(l), static_cast<SHORT>(t), static_cast<SHORT>(r), static_cast<SHORT>(b)};
}

struct Call {
  WORD code, w1, w2;
  CDBNOTIFYPARAM* param;
  HWND frame;
  VIEWERREC* viewer;
  DWORD arg() const { return param->dwArg; }
  void* argPtr() const { return PlatformPtrFromLParam(static_cast<LPARAM>(param->dwArg)); }
  void* wordsPtr() const { return PlatformPtrFromLParam(static_cast<LPARAM>(MAKELONG(w2, w1))); }
};

// The tail every ordinary code ends with: nothing while updates are held.
DWORD commonTail(const Call& c) {
  ql::reader::Shell& s = ql::reader::shell();
  VIEWERREC* v = c.viewer;
  // A page being printed draws into the printer whatever its window shows
  // (hidden while the reader starts, smaller than the page, scrolled).
  if (c.code == NOTE_BLIT && ql::render::printing()) {
    auto* request = static_cast<IMDRAWREQUEST*>(c.argPtr());
    CDBSTATUS st = 0;
    if (request && request->hdc && request->lpfnDraw) request->lpfnDraw(&st, request);
    return 1;
  }
  if (s.fDeferredUpdate || (v->bFlags3 & VRF_NOPAINT)) return 0;
  switch (c.code) {
    case NOTE_REDRAW:
      if (v->bFlags3 & VRF_NEEDSUPDATE) PostMessage(c.frame, ql::reader::QLM_UPDATEVIEWER, 0, 0);
      return 1;
    case NOTE_NOUNDO:
      return APPMESSAGEBOX(kIdNoUndo, MB_ICONHAND | MB_OKCANCEL) == IDCANCEL ? 0 : 1;
    case NOTE_BLIT:
      if (!IsIconic(c.frame) && IsWindowVisible(c.frame) && !(v->bNoDamage & VRF_NODAMAGE))
        CLIENTREPAINTDAMAGE(v, static_cast<IMDRAWREQUEST*>(c.argPtr()), TRUE);
      return 1;
    default:
      return 1;
  }
}

DWORD onRedraw(const Call& c) {
  if (!ql::reader::shell().fPreviewMode) c.viewer->bFlags3 |= VRF_NEEDSUPDATE;
  return commonTail(c);
}

DWORD onPageSize(const Call& c) {
  VIEWERREC* v = c.viewer;
  SIZE px{PXTTOCXT(static_cast<SHORT>(c.w1)), PYTTOCYT(static_cast<SHORT>(c.w2))};
  if (px.cx != v->szPagePixels.cx || px.cy != v->szPagePixels.cy) v->szPagePixels = px;
  return 1;
}

// The shown book's pages were renumbered (the kind in the 32-bit argument,
// the positions in the two words). The current page's number is read again
// from the page the store client views, which the renumbering moved along.
DWORD onRenumber(const Call& c) {
  ql::reader::Shell& s = ql::reader::shell();
  if (c.viewer != s.lpCurViewer || !s.lpMainViewer) return 1;
  VIEWERREC* m = s.lpMainViewer;
  CDBINSTANCE* in = ql::store::instanceOf(m->hClient);
  CDBCLIENTSTATE* cs = in ? ql::store::clientStateOf(in->hClientState) : nullptr;
  const CDBLAYER* page = cs ? ql::store::layerOf(cs->hPageLayer) : nullptr;
  if (page && page->isPage()) m->dwPageNumber = DWORD{page->iPage} + 1;
  return 1;
}

DWORD onDamage(const Call& c) {
  VIEWERREC* v = c.viewer;
  const RECT* r = static_cast<const RECT*>(c.argPtr());
  if (!v->hwndClient || !IsWindow(v->hwndClient) || !r) return 0;
  // Page pixels to client pixels: the zoom scales the whole rectangle, and
  // the scroll offsets move it.
  RECT out = rectOf((r->left - v->ptScroll.x) * v->zoom, (r->top - v->ptScroll.y) * v->zoom,
                    (r->right - v->ptScroll.x) * v->zoom, (r->bottom - v->ptScroll.y) * v->zoom);
  InvalidateRect(v->hwndClient, &out, FALSE);
  return 0;
}

DWORD onPageToClient(const Call& c) {
  POINT p{static_cast<SHORT>(LOWORD(c.arg())), static_cast<SHORT>(HIWORD(c.arg()))};
  POINT q = PAGETOCLIENT(p, static_cast<SHORT>(c.viewer->ptScroll.x), static_cast<SHORT>(c.viewer->ptScroll.y),
                         static_cast<SHORT>(c.viewer->zoom));
  return MAKELONG(static_cast<WORD>(q.x), static_cast<WORD>(q.y));
}

DWORD onFrame(const Call& c) {
  InvalidateRect(c.frame, nullptr, FALSE);
  return commonTail(c);
}

DWORD onSelection(const Call& c) {
  const auto* record = static_cast<const BYTE*>(c.argPtr());
  const auto* textState = static_cast<const BYTE*>(c.wordsPtr());
  return ql::reader::noteSelection(c.viewer, c.frame, record, textState);
}
DWORD onCaret(const Call& c) { return ql::reader::noteCaret(c.viewer, static_cast<const FOCUSINFO*>(c.argPtr())); }
DWORD onFocusObject(const Call& c) { return ql::reader::noteFocusObject(c.viewer, c.arg()); }
DWORD onFocusRect(const Call& c) {
  return ql::reader::noteFocusRect(c.viewer, c.param->hwnd, static_cast<const RECT*>(c.argPtr()));
}
// Graphic import: no import filters are loaded, so no record is filled.
DWORD onImport(const Call&) { return 0; }

// Resources of the book changed: kind 14 repaints the whole frame.
DWORD onResources(const Call& c) {
  if (c.w2 == kResourcesRepaint && !IsIconic(c.frame)) InvalidateRect(c.frame, nullptr, TRUE);
  return 1;
}

// A setting of the viewer the window shows changed: the code in the first
// word, the two argument words in the 32-bit argument.
DWORD onViewerChanged(const Call& c) {
  VIEWERCOMMAND(nullptr, ql::reader::kNullRef, VCMD_CHANGED, c.frame, c.w1, LOWORD(c.arg()), HIWORD(c.arg()));
  return 1;
}

// A script event of an object: the event record (the 32-bit argument)
// holds the event number and, at 2, the object's reference, valid during
// the call. The frame sends the event on; KeyMnemonic is posted, with a use
// of its own of the reference.
DWORD onEvent(const Call& c) {
  const BYTE* ev = static_cast<const BYTE*>(c.argPtr());
  if (!ev) return 1;
  ql::reader::ObjectEvent e;
  e.number = c.w2;
  e.object = ql::load32(ev + 2);
  if (e.object == 0 || e.object == CDBREF_NULL) return 1;
  if (e.number == ql::reader::kEventKeyMnemonic) {
    PostMessage(c.frame, ql::reader::QLM_KEYMNEMONIC, 0, static_cast<LPARAM>(CDBREFVALUE(e.object)));
    return 1;
  }
  ql::reader::eventArguments(&e, ev);
  LPARAM token = PlatformLParamFromPtr(&e);
  SendMessage(c.frame, ql::reader::QLM_OBJECTEVENT, e.number, token);
  PlatformReleaseLParam(token);
  ql::reader::freeEventArguments(&e);
  return 1;
}

struct Handler {
  WORD code;
  DWORD (*run)(const Call&);
};
const Handler kHandlers[] = {
    {NOTE_REDRAW, onRedraw},       {NOTE_NOUNDO, commonTail},   {NOTE_PRINT, [](const Call&) -> DWORD { return 1; }},
    {NOTE_BLIT, commonTail},       {NOTE_PAGESIZE, onPageSize}, {NOTE_RENUMBER, onRenumber},
    {NOTE_SELECTION, onSelection}, {NOTE_CARET, onCaret},       {NOTE_CARETWORDS, [](const Call&) -> DWORD { return 1; }},
    {NOTE_FOCUSOBJECT, onFocusObject}, {NOTE_FOCUSRECT, onFocusRect}, {NOTE_IMPORT, onImport},
    {NOTE_DAMAGE, onDamage},       {NOTE_PAGETOCLIENT, onPageToClient},
    {NOTE_FRAME, onFrame},         {NOTE_FRAME2, onFrame},      {NOTE_EVENT, onEvent},
    {NOTE_RESOURCES, onResources}, {NOTE_VIEWER, onViewerChanged},
};

// The area of a client, in page pixels, that a draw request may touch.
bool clippedArea(const VIEWERREC* v, const RECT& request, RECT* out) {
  RECT client;
  GetClientRect(v->hwndClient, &client);
  int z = v->zoom > 0 ? v->zoom : 1;
  RECT a = rectOf(client.left / z + v->ptScroll.x, client.top / z + v->ptScroll.y,
                  (client.right + z - 1) / z + v->ptScroll.x, (client.bottom + z - 1) / z + v->ptScroll.y);
  return IntersectRect(out, &a, &request) != FALSE;
}

}  // namespace

extern "C" {

DWORD VORLANNOTIFYPROC(WORD code, WORD w1, WORD w2, CDBNOTIFYPARAM* param) {
  if (!param || !param->hwnd || !IsWindow(param->hwnd)) return 1;
  HWND frame = GetParent(param->hwnd);
  if (!frame) return 1;
  VIEWERREC* viewer = VIEWERFROMWINDOW(frame);
  if (!viewer) return 0;
  // While the print preview shows, the main client's notices are its own
  // (the pages its sheets draw are printed, and go the printing way).
  if (ql::reader::previewOpen() && viewer == ql::reader::shell().lpMainViewer && !ql::render::printing())
    return PREVIEWNOTIFYPROC(code, w1, param->dwArg);
  Call c{code, w1, w2, param, frame, viewer};
  for (const Handler& h : kHandlers)
    if (h.code == code) return h.run(c);
  return commonTail(c);
}

BOOL CLIENTPAINT(VIEWERREC* viewer) {
  ql::reader::Shell& s = ql::reader::shell();
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(viewer->hwndClient, &ps);
  RECT r = ps.rcPaint;
  if (IsRectEmpty(&r)) {
    EndPaint(viewer->hwndClient, &ps);
    return TRUE;
  }
  if (s.fRepaintAll) {
    EndPaint(viewer->hwndClient, &ps);
    s.fRepaintAll = 0;
    InvalidateRect(viewer->hwndClient, nullptr, TRUE);
    return TRUE;
  }
  if (s.fDeferredUpdate || (viewer->bFlags3 & VRF_NOPAINT)) {
    EndPaint(viewer->hwndClient, &ps);
    return TRUE;
  }
  if (viewer->zoom != 1) {
    r.right += viewer->zoom;
    r.bottom += viewer->zoom;
  }
  auto sx = static_cast<SHORT>(viewer->ptScroll.x), sy = static_cast<SHORT>(viewer->ptScroll.y);
  UINT z = static_cast<UINT>(viewer->zoom > 0 ? viewer->zoom : 1);
  POINT a = CLIENTTOPAGE(POINT{r.left, r.top}, sx, sy, z);
  POINT b = CLIENTTOPAGE(POINT{r.right, r.bottom}, sx, sy, z);
  RECT page{a.x, a.y, b.x, b.y};
  CDBSTATUS st = 0;
  ql::reader::paintPage(&st, viewer->hClient, &page, hdc);
  EndPaint(viewer->hwndClient, &ps);
  return st == 0 || st == CDBSTATUS_SHOWN ? TRUE : FALSE;
}

// Draws what the display's request asks for into the client window: the
// request's area cut to the part of the page the client shows.
void CLIENTREPAINTDAMAGE(VIEWERREC* viewer, IMDRAWREQUEST* request, BOOL fDamageOnly) {
  ql::reader::Shell& s = ql::reader::shell();
  if (!request || !viewer->hwndClient) return;
  const IMDRAWREQUEST saved = *request;
  RECT area;
  if (!clippedArea(viewer, request->rcArea, &area)) return;
  bool ownDc = !request->hdc;
  HDC hdc = ownDc ? GetDC(viewer->hwndClient) : request->hdc;
  if (!hdc) return;
  CDBSTATUS st = 0;
  bool untitledStart = s.nStartState && viewer == s.lpMainViewer && fDamageOnly &&
                       (VLCDBFILESTATUS(&st, viewer->hClient) & 1) == 0;
  // Magnified, the levels are drawn at page size off the screen and
  // stretched; without an image they are drawn through the zoomed mapping.
  bool magnified = false, warn = false;
  if (viewer->zoom != 1 && request->lpfnDraw && !untitledStart) {
    magnified = ql::reader::drawMagnified(viewer, request, hdc, area);
    warn = !magnified;
  }
  if (!magnified) {
    int savedDc = 0;
    if (viewer->zoom != 1 || viewer->ptScroll.x || viewer->ptScroll.y) {
      savedDc = SaveDC(hdc);
      if (viewer->zoom != 1) {
        SetMapMode(hdc, MM_ANISOTROPIC);
        SetWindowExt(hdc, 1, 1);
        SetViewportExt(hdc, viewer->zoom, viewer->zoom);
      }
      SetWindowOrg(hdc, viewer->ptScroll.x, viewer->ptScroll.y);
    }
    request->hdc = hdc;
    request->rcArea = area;
    if (!request->lpfnDraw) {
      // Nothing can draw the levels: the page shows blank, and its damage is
      // done with.
      FILLRECTCOLOR(hdc, &area, RGB(255, 255, 255));
      for (int level = 0; level < IM_LEVELS; ++level) IMCLEARDAMAGE(request->hClient, level);
    } else if (untitledStart) {
      FILLRECTCOLOR(hdc, &area, RGB(255, 255, 255));
    } else {
      request->lpfnDraw(&st, request);
    }
    if (savedDc) RestoreDC(hdc, savedDc);
  }
  ql::reader::noteRepaint(area);
  if (ownDc) {
    ReleaseDC(viewer->hwndClient, hdc);
    // What was drawn is up to date: no paint of the window needs to draw it
    // again (the page covers every pixel of its area).
    RECT drawn = rectOf((area.left - viewer->ptScroll.x) * viewer->zoom, (area.top - viewer->ptScroll.y) * viewer->zoom,
                        (area.right - viewer->ptScroll.x) * viewer->zoom, (area.bottom - viewer->ptScroll.y) * viewer->zoom);
    ValidateRect(viewer->hwndClient, &drawn);
  }
  *request = saved;
  if (warn) ql::reader::warnOffscreenFailed(saved);
}

void FILLRECTCOLOR(HDC hdc, const RECT* rect, COLORREF colour) {
  COLORREF old = SetBkColor(hdc, colour);
  ExtTextOut(hdc, rect->left, rect->top, ETO_OPAQUE, rect, "", 0, nullptr);
  SetBkColor(hdc, old);
}

}  // extern "C"
