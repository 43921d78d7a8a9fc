// CDBCOPYOBJECTVALUE: a graphic object, named by its reference value, copied
// into the page or background another reference names, through the object
// store's transfer stream (a new object with a new id at the end of the
// destination's drawing order), or every object of a page or background
// onto another. A pair of references of kinds that do not fit raises script
// error class 3, code 8381, and answers the null reference.
#include "render/select.h"

#include "platform/kernel.h"

#include "render/gobject.h"
#include "render/layerbind.h"
#include "render/select_internal.h"
#include "store/layer.h"
#include "store/members.h"
#include "store/transfer.h"
#include "store/objref.h"
#include "values/value.h"

namespace {

constexpr WORD kKindLayer = 27, kKindGraphic = 28;
constexpr WORD kErrorClass = 3, kErrorKinds = 8381;

// The loaded page or background a layer reference names; null otherwise.
BYTE* layerOfRef(DWORD ref) {
  CDBLAYER* l = CDBREFKIND(ref) == kKindLayer ? ql::store::layerOf(LOWORD(ref)) : nullptr;
  return l ? l->lpObject : nullptr;
}

WORD bindingOfRef(DWORD ref) {
  const ql::render::LayerBindState* bound = ql::render::layerBindState(LOWORD(ref));
  return bound && bound->bound ? LOWORD(ref) : 0;
}

// A page (or background) onto another: every object of the source, in its
// drawing order, copied to the end of the destination's; the destination's
// reference with one use for the caller.
DWORD copyLayer(CDBSTATUS* st, DWORD source, DWORD destination) {
  BYTE* from = layerOfRef(source);
  BYTE* to = layerOfRef(destination);
  if (!from || !to || from == to) return *st = CDBSTATUS_BAD_VALUE, CDBREF_NULL;
  const std::vector<WORD> order = ql::render::sel::drawingOrder(from);
  if (!order.empty()) {
    std::vector<WORD> list{static_cast<WORD>(order.size())};
    list.insert(list.end(), order.begin(), order.end());
    HGLOBAL stream = CDBWRITEOBJECTLIST(st, from, list.data());
    if (!stream) return CDBREF_NULL;
    const std::vector<WORD> made = ql::render::sel::readObjectsInto(st, to, bindingOfRef(destination), stream);
    GlobalFree(stream);
    if (made.size() != order.size()) return *st = *st ? *st : CDBSTATUS_BAD_VALUE, CDBREF_NULL;
  }
  return CDBREFVALUE(destination);
}

}  // namespace

extern "C" {

DWORD CDBCOPYOBJECTVALUE(CDBSTATUS* st, PLCONTEXT* ctx, DWORD source, DWORD destination, WORD flags) {
  (void)flags;
  *st = 0;
  if (CDBREFKIND(source) == kKindLayer && CDBREFKIND(destination) == kKindLayer) return copyLayer(st, source, destination);
  if (CDBREFKIND(source) != kKindGraphic || CDBREFKIND(destination) != kKindLayer) {
    if (ctx) CDBSETPLERR(ctx, kErrorClass, kErrorKinds, 0);
    return CDBREF_NULL;
  }
  CDBREF* r = CDBRESOLVEREF(st, source);
  CDBLAYER* fromLayer = r && !*st ? ql::store::layerOf(ql::store::objectLayerOf(*r)) : nullptr;
  BYTE* from = fromLayer ? fromLayer->lpObject : nullptr;
  BYTE* to = layerOfRef(destination);
  if (!r || !from || !to) return *st = *st ? *st : CDBSTATUS_BAD_VALUE, CDBREF_NULL;
  const WORD off = static_cast<WORD>(r->wHandle & ~1u);
  ql::render::GraphicObjectView v =
      ql::render::GraphicObjectView::of(ql::store::segmentBase(from) + off);
  if (!v.valid() || v.id() != r->dwId) return *st = CDBSTATUS_BAD_VALUE, CDBREF_NULL;
  const WORD list[] = {1, off};
  HGLOBAL stream = CDBWRITEOBJECTLIST(st, from, list);
  if (!stream) return CDBREF_NULL;
  // The copy takes pens and brushes when the destination is bound (shown).
  const std::vector<WORD> made = ql::render::sel::readObjectsInto(st, to, bindingOfRef(destination), stream);
  GlobalFree(stream);
  if (made.size() != 1) return CDBREF_NULL;
  return CDBOBJECTTOREFVALUE(st, ql::store::segmentBase(to) + made[0]);
}

}  // extern "C"
