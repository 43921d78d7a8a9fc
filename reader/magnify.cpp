// The magnify command of scripts: the current viewer shows its page
// magnified, drawn through the magnified repaint of the client (each page
// pixel becomes a square of N by N).
//
//   magnify N        the page at N times its size (1 is actual size); the
//                    point at the centre of what the window showed stays at
//                    the centre as far as the page allows
//   magnify          2 times from actual size, back to actual size otherwise
//   magnify N at P   as `magnify N`, with the page point P (page units) at the
//                    centre of the window
//
// N must be a whole number from 1 to kMostZoom (3/8095 naming it otherwise;
// 3/8144 when it is no number). The window keeps its size; the client's
// scroll position never shows past the page's edges.
#include "reader/magnify.h"

#include <algorithm>
#include <cmath>

#include "ql30utl/units.h"
#include "reader/shell.h"
#include "reader/viewer.h"
#include "reader/viewer_window.h"
#include "script/builtin_args.h"
#include "script/builtin_families.h"
#include "script/executor.h"

namespace {

using ql::script::BuiltinArgs;
using ql::script::BuiltinCall;

constexpr unsigned kBiMagnify = 25, kBiMagnifyAt = 217;
using ql::reader::kMostZoom;
constexpr int kToggleZoom = 2;


// The zoom a factor argument asks for; false with the error.
bool zoomOf(BuiltinCall& call, VALUE factor, int current, int* zoom) {
  if (factor == 0 || factor == VALUE_EMPTY) {
    *zoom = current == 1 ? kToggleZoom : 1;
    return true;
  }
  double n = 0;
  if (!ql::script::argNumber(call, factor, &n)) return false;
  if (!(n >= 1 && n <= kMostZoom) || n != std::floor(n)) {
    CDBSETPLERR(call.ctx, 3, ql::value::ERR_OUTOFRANGE, factor);
    return false;
  }
  *zoom = static_cast<int>(n);
  return true;
}

// The page pixels the client shows across and down at the viewer's zoom.
SIZE shownPixels(const VIEWERREC* v) {
  RECT c{};
  if (v->hwndClient) GetClientRect(v->hwndClient, &c);
  const int z = viewerZoom(v);
  return mkSize((c.right - c.left) / z, (c.bottom - c.top) / z);
}

// The scroll position that puts the page pixel `centre` in the middle of the
// client, kept inside the page.
POINT scrollFor(const VIEWERREC* v, POINT centre) {
  const SIZE shown = shownPixels(v);
  auto axis = [](LONG c, LONG visible, LONG page) {
    const LONG most = std::max<LONG>(0, page - visible);
    return std::clamp<LONG>(c - visible / 2, 0, most);
  };
  return mkPoint(axis(centre.x, shown.cx, v->szPagePixels.cx), axis(centre.y, shown.cy, v->szPagePixels.cy));
}

DWORD magnify(BuiltinCall& call, bool at) {
  BuiltinArgs a;
  if (!a.take(call)) return 0;
  VIEWERREC* v = ql::reader::currentOrMainViewer();
  int zoom = 1;
  if (!v) {
    ql::script::raiseText(call.ctx, 4, ql::script::ERR_NOTAVAILABLE, ql::script::builtinWord(kBiMagnify));
    return 0;
  }
  if (!zoomOf(call, a.value(0), viewerZoom(v), &zoom)) return 0;
  const DWORD p = a.dword(1);
  const POINT point = mkPoint(static_cast<SHORT>(LOWORD(p)), static_cast<SHORT>(HIWORD(p)));
  ql::reader::magnifyViewer(v, zoom, at ? &point : nullptr);
  return 0;
}

DWORD biMagnify(BuiltinCall& call) { return magnify(call, false); }
DWORD biMagnifyAt(BuiltinCall& call) { return magnify(call, true); }

}  // namespace

namespace ql::reader {

void magnifyViewer(VIEWERREC* v, int zoom, const POINT* pagePoint) {
  const SIZE before = shownPixels(v);
  POINT centre = mkPoint(v->ptScroll.x + before.cx / 2, v->ptScroll.y + before.cy / 2);
  if (pagePoint)
    centre = mkPoint(FMPXTTOCXT(pagePoint->x), FMPYTTOCYT(pagePoint->y));
  v->zoom = zoom;
  VIEWERRECALCLAYOUT(v);
  v->ptScroll = scrollFor(v, centre);
  if (v->hwndClient) InvalidateRect(v->hwndClient, nullptr, FALSE);
  if (v->hwndFrame) InvalidateRect(v->hwndFrame, nullptr, TRUE);  // the workspace around the page
}

void installMagnify() {
  ql::script::setBuiltin(kBiMagnify, biMagnify);
  ql::script::setBuiltin(kBiMagnifyAt, biMagnifyAt);
}

}  // namespace ql::reader
