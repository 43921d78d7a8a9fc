// The magnified repaint of a damaged area: at a zoom other than 1 the
// levels are drawn at page size into an off-screen image, which is then
// stretched onto the client, so that everything on the page (one-pixel
// lines included) is magnified alike. When the image cannot be had the
// area is drawn straight through the zoomed mapping, and the reader says
// once (7021) that directly drawn objects may look wrong, until an image
// can be had again. The box waits for the loop's idle work: shown in the
// middle of a repaint, its place would be validated by the repaint's end
// and never drawn again.
#include <algorithm>

#include "platform/gdi.h"
#include "platform/user.h"
#include "reader/offscreen.h"
#include "reader/shell.h"
#include "reader/viewer.h"

namespace {

constexpr WORD kIdLowMemoryZoom = 7021;
constexpr int kMinImageSide = 8;

bool g_refuseForTesting = false;
bool g_mayWarn = true;  // the warning may be shown (again after an image was had)
bool g_warnPending = false;  // to be shown once the loop is idle

}  // namespace

namespace ql::reader {

void refuseOffscreenForTesting(bool refuse) {
  g_refuseForTesting = refuse;
  if (!refuse) g_mayWarn = true;
  g_warnPending = false;
}

bool IMAGEBLTPROC(HDC screen, const RECT& area, const VIEWERREC& v, HDC image) {
  const int zoom = v.zoom > 0 ? v.zoom : 1;
  const int w = area.right - area.left, h = area.bottom - area.top;
  return StretchBlt(screen, (area.left - v.ptScroll.x) * zoom, (area.top - v.ptScroll.y) * zoom, w * zoom, h * zoom,
                    image, area.left, area.top, w, h, SRCCOPY) != FALSE;
}

bool drawMagnified(VIEWERREC* v, IMDRAWREQUEST* request, HDC screen, const RECT& area) {
  const int w = area.right - area.left, h = area.bottom - area.top;
  HDC image = g_refuseForTesting ? 0 : CreateCompatibleDC(screen);
  HBITMAP bits = image ? CreateCompatibleBitmap(screen, std::max(w, kMinImageSide), std::max(h, kMinImageSide)) : 0;
  if (!bits) {
    if (image) DeleteDC(image);
    return false;
  }
  HGDIOBJ old = SelectObject(image, bits);
  // Page pixels: the area's corner is the image's first pixel.
  SetWindowOrg(image, area.left, area.top);
  request->hdc = image;
  request->rcArea = area;
  CDBSTATUS st = 0;
  request->lpfnDraw(&st, request);
  IMAGEBLTPROC(screen, area, *v, image);
  SelectObject(image, old);
  DeleteObject(bits);
  DeleteDC(image);
  g_mayWarn = true;
  return true;
}

void warnOffscreenFailed(const IMDRAWREQUEST& request) {
  if (!g_mayWarn || !request.fDirectLevels) return;
  g_mayWarn = false;
  g_warnPending = true;
}

void showPendingOffscreenWarning() {
  if (!g_warnPending) return;
  g_warnPending = false;
  APPMESSAGEBOX(kIdLowMemoryZoom, MB_SYSTEMMODAL | MB_ICONINFORMATION);
}

}  // namespace ql::reader
