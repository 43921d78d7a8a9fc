// Painting windows: CDBPAINTCLIENT decides whether a window can be
// refreshed from the off-screen images as they are or the levels must be
// drawn; IMBITBLT copies from an image; the image effects; the clip
// selection that printers without region clipping need.
//
// Invariants: a draw request and its copy record live on the stack of the
// call that sends notification 44 and are never kept by the shell.
#include <strings.h>

#include <algorithm>

#include "platform/surface.h"
#include "platform/user.h"
#include "ql30utl/units.h"
#include "render/drawlevels_internal.h"
#include "render/gobject.h"
#include "render/patterns.h"
#include "store/client.h"

namespace ql::render {
namespace {

// A paint takes one of two paths. When IMIMAGESCURRENT finds the off-screen images usable,
// CDBPAINTCLIENT sends a copy request to the client, whose draw routine IMBITBLTPROC ends in
// IMBITBLT; otherwise it marks damage at a level and has the damage redrawn. IMSHOWBMP sends the
// same kind of request for one image slot of each client that has it. The output flags in the
// shared drawing state steer printing and clipping, so they are set before anything is drawn and
// cleared after a printout.
constexpr WORD kNotifyRedraw = 44;
constexpr BYTE kNoSlot = 255;

bool hasImages(BYTE state) { return state == IMSTATE_ONE || state == IMSTATE_TWO; }

// Whether an image slot holds a picture: slot 0 with any images, slot 1
// only with two.
bool slotHolds(const IMDISPLAYREC& d, BYTE slot) {
  if (slot == 0) return hasImages(d.bImageState) && d.slot[0].dc;
  return slot == 1 && d.bImageState == IMSTATE_TWO && d.slot[1].dc;
}

RECT pageToPixels(const RECT& r) {
  // Coordinates are narrowed to 16 bits before the conversion, so page rectangles must lie within
  // -32768 to 32767.
  return RECT{PXTTOCXT(static_cast<SHORT>(r.left)), PYTTOCYT(static_cast<SHORT>(r.top)),
              PXTTOCXT(static_cast<SHORT>(r.right)), PYTTOCYT(static_cast<SHORT>(r.bottom))};
}

void joinRect(RECT& into, const RECT& r) {
  // An empty rectangle adds nothing, and an empty target is replaced rather than extended:
  // {10,10,50,40} joined with {30,0,60,20} gives {10,0,60,40}.
  if (r.left >= r.right || r.top >= r.bottom) return;
  if (into.left >= into.right || into.top >= into.bottom) into = r;
  else UnionRect(&into, &into, &r);
}

void sendCopy(WORD client, HDC hdc, const IMCOPYREC& copy, const RECT& joined) {
  IMDRAWREQUEST req{};
  req.hdc = hdc;
  // The joined area is information for the receiver only; IMBITBLTPROC passes no area, so the copy
  // itself covers copy.area.
  req.rcArea = joined;
  req.lpfnDraw = IMBITBLTPROC;
  req.hClient = client;
  req.lpCopy = &copy;
  CDBDONOTIFY(client, kNotifyRedraw, 0, 0, static_cast<DWORD>(PlatformLParamFromPtr(&req)));
}

}  // namespace

int clipMode() {
  WORD f = drawingState().outputFlags;
  // Region clipping wins when both clip bits are set.
  if (f & IMOUT_CLIPREGIONS) return 2;
  if (f & IMOUT_CLIPRECTS) return 1;
  return 0;
}

}  // namespace ql::render

using namespace ql::render;

extern "C" {

// The reason matters only with FALSE: 0 when the images are of no use, 1 when the page differs or
// level 0 or 1 is damaged, 2 when there is a draw list or the display is frozen. A TRUE result
// also leaves it 0.
BOOL IMIMAGESCURRENT(WORD client, BYTE imageState, BOOL printingNow, WORD* reason) {
  *reason = 0;
  IMCLIENTREC* c = clientRec(client);
  IMDISPLAYREC* d = displayRec(client);
  CDBINSTANCE* in = ql::store::instanceOf(client);
  if (!c || !c->view || !d || !in || !hasImages(imageState) || printingNow || c->view->fDrawListStale) return FALSE;
  const IMVIEW& v = *c->view;
  if (d->imageBook != v.book || d->imageBackground != v.idBackground) return FALSE;
  bool otherPage = !v.backgroundAlone() && d->imagePage != v.idPage;
  // A single image of another page is useless, whereas with two images the failure is only reason
  // 1, as book and background still match.
  if (otherPage && imageState == IMSTATE_ONE) return FALSE;
  *reason = 1;
  if (otherPage || IMLEVELHASDAMAGE(client, 0) || IMLEVELHASDAMAGE(client, 1)) return FALSE;
  *reason = 2;
  if (!v.drawList.empty() || (in->fbDisplay & IMDISP_FROZEN)) return FALSE;
  *reason = 0;
  return TRUE;
}

CDBSTATUS CDBPAINTCLIENT(CDBSTATUS* st, WORD client, const RECT* area, HDC hdc, WORD printFlags, HRGN region) {
  *st = 0;
  IMCLIENTREC* c = clientRec(client);
  IMDISPLAYREC* d = displayRec(client);
  CDBINSTANCE* in = ql::store::instanceOf(client);
  if (!c || !c->view || !d || !in) return *st = CDBSTATUS_WRONG_STATE;
  drawingState().outputFlags = printFlags;
  const bool print = (printFlags & IMOUT_PRINTING) != 0;
  // The call gets the flags word itself, so whatever it changes there is what clipMode() sees
  // during this printout.
  if (print) IMPRINTERCAPS(&drawingState().outputFlags, hdc);
  RECT a = area ? *area : RECT{0, 0, c->view->cxPage, c->view->cyPage};
  // Only the left and top edges are clamped; right and bottom stay as the caller gave them.
  a.left = std::max<LONG>(a.left, 0);
  a.top = std::max<LONG>(a.top, 0);
  WORD reason = 0;
  if (IMIMAGESCURRENT(client, d->bImageState, print, &reason)) {
    IMCOPYREC copy;
    copy.client = client;
    // Slot 1 is shown only in background view with two images; otherwise the copy comes from slot
    // 0.
    copy.slot = c->fBackgroundView && d->bImageState == IMSTATE_TWO ? 1 : hasImages(d->bImageState) ? 0 : kNoSlot;
    copy.area = pageToPixels(a);
    RECT joined{};
    IMDAMAGEBOUNDS(client, &joined);
    joinRect(joined, copy.area);
    sendCopy(client, hdc, copy, joined);
    return *st;
  }
  // Reasons 0, 1 and 2 become the damage level of the same number.
  int level = reason == 0 ? 0 : reason == 1 ? 1 : 2;
  // A region given by the caller takes precedence over both the full-page damage of a printout and
  // the plain rectangle.
  if (region) {
    IMDAMAGEREGION(client, level, region);
  } else if (print) {
    IMDAMAGEALL(client, 0);
  } else {
    IMDAMAGERECT(client, level, &a);
  }
  // While the display is frozen the damage is marked but not drawn here.
  if (!(in->fbDisplay & IMDISP_FROZEN)) IMREDRAWDAMAGE(client, hdc);
  // The printout is over (or was never drawn): screen drawing follows.
  if (print) drawingState().outputFlags = 0;
  return *st;
}

BOOL IMBITBLT(IMDRAWREQUEST* request, const RECT* area, DWORD rop) {
  if (!request || !request->lpCopy || !request->hdc) return FALSE;
  const auto& copy = *static_cast<const IMCOPYREC*>(request->lpCopy);
  IMCLIENTREC* c = clientRec(copy.client);
  IMDISPLAYREC* d = displayRec(copy.client);
  if (!c || !c->view || !d) return FALSE;
  RECT r = area ? *area : copy.area;
  if (r.right <= r.left || r.bottom <= r.top) return FALSE;
  const IMVIEW& v = *c->view;
  if (c->fBackgroundView && copy.slot == 1 && v.iLevelStart[0] < 0) {
    // A background alone without objects: its fill is the picture.
    HRGN rgn = CreateRectRgn(r.left, r.top, r.right, r.bottom);
    DCSTATE* s = DCSTATENEW();
    void* background = drawLayerObject(v, 0);
    if (rgn && s && background) {
      DCSTATESETDC(s, request->hdc);
      if (HPALETTE pal = ql::platform::gdi::IsPaletteDisplay() ? drawingState().bindingPalette : 0) {
        CDBINSTANCE* in = ql::store::instanceOf(copy.client);
        HWND parent = in && in->hwnd ? GetParent(in->hwnd) : 0;
        // The palette is forced into the background when there is no window or when the parent is
        // itself a child window.
        SelectPalette(request->hdc, pal, !in || !in->hwnd || (parent && (GetWindowLong(parent, GWL_STYLE) & WS_CHILD)));
        RealizePalette(request->hdc);
      }
      IMFILLLAYER(s, rgn, background);
      // The DC belongs to the request, so the state lets go of it before being freed.
      s->hdc = 0;
    }
    if (s) DCSTATEFREE(s);
    if (rgn) DeleteObject(rgn);
    return rgn && background;
  }
  if (copy.slot > 1 || !slotHolds(*d, copy.slot)) return FALSE;
  const IMIMAGESLOT& s = d->slot[copy.slot];
  // Source and target use the same coordinates, so image pixels must line up with the pixels of
  // the target DC.
  return BitBlt(request->hdc, r.left, r.top, r.right - r.left, r.bottom - r.top, s.dc->hdc, r.left, r.top, rop);
}

BOOL IMBITBLTPROC(CDBSTATUS* st, IMDRAWREQUEST* request) {
  if (st) *st = 0;
  return IMBITBLT(request, nullptr, SRCCOPY);
}

void IMSHOWBMP(BYTE slot) {
  WORD n = 0;
  const auto& table = ql::store::instanceTable(&n);
  // The handles are copied first because each notification runs client code while the loop is
  // still going; every handle is then looked up again before use.
  std::vector<WORD> clients(table.begin(), table.begin() + n);
  for (auto it = clients.rbegin(); it != clients.rend(); ++it) {
    IMCLIENTREC* c = clientRec(*it);
    IMDISPLAYREC* d = displayRec(*it);
    if (!c || !c->view || !d || !slotHolds(*d, slot)) continue;
    IMCOPYREC copy;
    copy.client = *it;
    copy.slot = slot;
    copy.area = RECT{0, 0, d->slot[slot].cx, d->slot[slot].cy};
    RECT joined{};
    IMDAMAGEBOUNDS(*it, &joined);
    joinRect(joined, copy.area);
    // No DC is supplied, and IMBITBLT refuses a request without one, so the receiver has to fill
    // in hdc before it calls the draw routine.
    sendCopy(*it, 0, copy, joined);
  }
}

static void effect(BYTE slot, DWORD rop) {
  WORD client = ql::store::context().hInstance;
  IMDISPLAYREC* d = client ? displayRec(client) : nullptr;
  if (!d || !slotHolds(*d, slot)) return;
  const IMIMAGESLOT& s = d->slot[slot];
  // This changes only the off-screen image of the current instance; the window shows it after a
  // later copy, such as IMSHOWBMP.
  PatBlt(s.dc->hdc, 0, 0, s.cx, s.cy, rop);
}

void IMBLACKOUTBMP(BYTE slot) { effect(slot, BLACKNESS); }
// Inverting twice restores the image, unlike blacking it out.
void IMINVERTBMP(BYTE slot) { effect(slot, DSTINVERT); }

int IMSELECTCLIP(HDC hdc, HRGN region) {
  if (!printing() || clipMode() == 2) return SelectClipRgn(hdc, region);
  if (clipMode() == 1) {
    if (!region) {
      SelectClipRgn(hdc, 0);
    } else {
      RECT box{};
      GetRgnBox(region, &box);
      // Only the region's bounding box is used, and it narrows the clip already in force. A null
      // region resets the clip, so it must come between two unrelated regions. With clip mode 0
      // the DC is left as it is.
      IntersectClipRect(hdc, box.left, box.top, box.right, box.bottom);
    }
  }
  return SIMPLEREGION;
}

}  // extern "C"
