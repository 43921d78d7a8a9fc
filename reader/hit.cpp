// The object under a point of a book window: the display's hit test over
// the viewer's page, answered as a reference to the object (the outermost
// group for an object in a group), which is what the objects' scripts get.
#include "ql30utl/units.h"
#include "reader/shell.h"
#include "reader/viewer.h"
#include "render/hittest.h"
#include "values/objref.h"
#include "values/objtext.h"

namespace {
constexpr WORD kLayerBackground = 4;
}

namespace ql::reader {

DWORD objectUnderPoint(VIEWERREC* v, POINT client) {
  if (!v || !v->hClient) return kNullRef;
  auto sx = static_cast<SHORT>(v->ptScroll.x), sy = static_cast<SHORT>(v->ptScroll.y);
  POINT page = CLIENTTOPAGE(client, sx, sy, static_cast<UINT>(v->zoom > 0 ? v->zoom : 1));
  CDBSTATUS st = 0;
  HITINFO info;
  info.pt = page;
  if (!CDBOBJECTATPOINT(&st, page, v->hClient, &info) || !info.fFound) return kNullRef;
  VALUE layer = info.wLayerKind == kLayerBackground ? v->vBackground : v->vPage;
  if (layer == kNullRef) return kNullRef;
  DWORD ref = kNullRef;
  Shell& s = shell();
  if (!CDBVALUENEWGRAPHICREF(&s.ctx, &ref, layer, info.wFoundKind, CDBFIND_BYID, static_cast<OBJARG>(info.idFound))) {
    CDBRESETPLERR(&s.ctx);
    return kNullRef;
  }
  return ref;
}

}  // namespace ql::reader
