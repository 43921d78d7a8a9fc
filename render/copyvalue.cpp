// CDBCOPYOBJECTVALUE: a graphic object, named by its reference value, copied
// into the page or background another reference names, through the object
// store's transfer stream (a new object with a new id at the end of the
// destination's drawing order). A pair of references of kinds that do not
// fit raises script error class 3, code 8381, and answers the null reference.
#include "render/select.h"

#include "render/gobject.h"
#include "render/layerbind.h"
#include "render/select_internal.h"
#include "store/layer.h"
#include "store/members.h"
#include "store/transfer.h"
#include "values/objref.h"
#include "values/value.h"

namespace {

constexpr WORD kKindLayer = 27, kKindGraphic = 28;
constexpr WORD kErrorClass = 3, kErrorKinds = 8381;
constexpr BYTE kStatusCannot = 54;

// The loaded page or background a layer reference names; null otherwise.
BYTE* layerOfRef(DWORD ref) {
  CDBLAYER* l = CDBREFKIND(ref) == kKindLayer ? ql::store::layerOf(LOWORD(ref)) : nullptr;
  return l ? l->lpObject : nullptr;
}

}  // namespace

extern "C" {

DWORD CDBCOPYOBJECTVALUE(CDBSTATUS* st, PLCONTEXT* ctx, DWORD source, DWORD destination, WORD flags) {
  (void)flags;
  *st = 0;
  if (CDBREFKIND(source) != kKindGraphic || CDBREFKIND(destination) != kKindLayer) {
    if (ctx) CDBSETPLERR(ctx, kErrorClass, kErrorKinds, 0);
    return CDBREF_NULL;
  }
  CDBREF* r = CDBRESOLVEREF(st, source);
  CDBLAYER* fromLayer = r && !*st ? ql::store::layerOf(ql::value::objectLayerOf(*r)) : nullptr;
  BYTE* from = fromLayer ? fromLayer->lpObject : nullptr;
  BYTE* to = layerOfRef(destination);
  if (!r || !from || !to) return *st = *st ? *st : kStatusCannot, CDBREF_NULL;
  const WORD off = static_cast<WORD>(r->wHandle & ~1u);
  ql::render::GraphicObjectView v =
      ql::render::GraphicObjectView::of(ql::store::segmentBase(from) + off);
  if (!v.valid() || v.id() != r->dwId) return *st = kStatusCannot, CDBREF_NULL;
  const WORD list[] = {1, off};
  HGLOBAL stream = CDBWRITEOBJECTLIST(st, from, list);
  if (!stream) return CDBREF_NULL;
  // The copy takes pens and brushes when the destination is bound (shown).
  const ql::render::LayerBindState* bound = ql::render::layerBindState(LOWORD(destination));
  const WORD binding = bound && bound->bound ? LOWORD(destination) : 0;
  const std::vector<WORD> made = ql::render::sel::readObjectsInto(st, to, binding, stream);
  GlobalFree(stream);
  if (made.size() != 1) return CDBREF_NULL;
  return CDBOBJECTTOREFVALUE(st, ql::store::segmentBase(to) + made[0]);
}

}  // extern "C"
