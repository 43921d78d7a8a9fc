// Finding the instance that shows the layer of an object: among the instances
// whose client views a page or background of the book, the one whose window
// is the given one wins, else the last one found in table order.
#include "store/arena.h"
#include "store/client.h"
#include "store/layer.h"
#include "store/objfile.h"

namespace {

using ql::store::clientStateOf;
using ql::store::instanceOf;
using ql::store::instanceTable;
using ql::store::layerOf;

OBJID layerId(WORD layer) {
  const CDBLAYER* l = layer ? layerOf(layer) : nullptr;
  return l ? l->idObject : 0;
}

// The principal object of the segment an id names.
OBJID principalOf(OBJID id) { return MAKELONG(ql::store::arena::kFirstBlock + 4, HIWORD(id)); }

template <typename Accept>
WORD findInstance(HWND hwnd, WORD book, Accept accept) {
  WORD n = 0;
  const auto& table = instanceTable(&n);
  WORD found = 0;
  for (WORD i = 0; i < n; ++i) {
    const CDBINSTANCE* in = instanceOf(table[i]);
    const CDBCLIENTSTATE* cs = in ? clientStateOf(in->hClientState) : nullptr;
    if (!cs || cs->hBookEntry != book || !accept(layerId(cs->hPageLayer), layerId(cs->hBkgndLayer))) continue;
    if (hwnd && in->hwnd == hwnd) return table[i];
    found = table[i];
  }
  return found;
}

}  // namespace

extern "C" {

WORD CDBFINDINSTANCEOFLAYERID(HWND hwnd, WORD book, OBJID id) {
  if (!id) return 0;
  const OBJID principal = principalOf(id);
  return findInstance(hwnd, book, [&](OBJID page, OBJID bkgnd) { return page == principal || bkgnd == principal; });
}

WORD CDBFINDINSTANCEOFLAYER(HWND hwnd, WORD book, const void* object) {
  CDBSTATUS st = 0;
  const OBJID id = object ? OBJOPTOOH(&st, object) : 0;
  if (!id || st) return 0;
  const OBJID principal = principalOf(id);
  // A background is accepted when the current client views a background, or
  // when the view's page is the current client's page.
  const CDBCLIENTSTATE* cur = clientStateOf(ql::store::context().hClientState);
  const bool curViewsBkgnd = cur && (cur->wState & CDBVIEW_MASK) == CDBVIEW_BKGND;
  const OBJID curPage = cur ? layerId(cur->hPageLayer) : 0;
  return findInstance(hwnd, book, [&](OBJID page, OBJID bkgnd) {
    return page == principal || (bkgnd == principal && (curViewsBkgnd || (page && page == curPage)));
  });
}

}  // extern "C"
