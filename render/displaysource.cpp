// What the display reads of loaded books: page sizes and the objects of a
// layer's object list.
#include "render/classes.h"
#include "render/display.h"
#include "render/gobject.h"
#include "store/client.h"
#include "store/dispatch.h"
#include "store/layer.h"
#include "store/layerlist.h"
#include "store/members.h"
#include "store/propids.h"

namespace ql::render {
namespace {

// An object of type 11 is the only kind whose members are described, and byte 50 of a record is
// copied unchanged into textBits.
constexpr WORD kGroup = 11, kTextByte = 50;
// Bounds both the descent into nested groups and the climb through parents, so a record chain that
// loops back on itself still ends.
constexpr int kMaxDepth = 16;

// Null when the book has no file, no loaded layer is found or the layer holds no object, so
// callers must test the result.
void* layerObject(WORD book, OBJID id, BOOL page) {
  HOBJFILE file = ql::store::entryFile(book);
  if (!file) return nullptr;
  WORD l = CDBFINDLOADEDLAYER(page, id, file);
  CDBLAYER* rec = l ? ql::store::layerOf(l) : nullptr;
  return rec ? rec->lpObject : nullptr;
}

// The answer packs the width in the low word and the height in the high word. The send mode is
// left at OBJMODE_MESSAGE, whatever it was before the call.
DWORD getSize(CDBSTATUS* st, void* object) {
  DWORD r = OBJEXPORTMSGNEAR(st, object, GOPROP_SIZE, 0, 0, OBJMODE_GET);
  ql::store::setSendMode(OBJMODE_MESSAGE);
  return r;
}

IMDRAWOBJECT describe(const GraphicObjectView& v, int depth);

// Recurses through describe(), one level deeper per nested group. A group reached at depth 16 is
// still listed, but with no members.
void membersOf(const GraphicObjectView& g, std::vector<IMDRAWOBJECT>& out, int depth) {
  if (depth >= kMaxDepth) return;
  WORD count = g.word(GROUP_COUNT).value_or(0);
  WORD size = 0;
  const uint8_t* arr = g.nearObject(g.word(GROUP_MEMBERS).value_or(0), &size);
  if (!arr) return;
  // The stored count is not relied on alone: an entry is read only if it lies wholly within the
  // array's size.
  for (WORD i = 0; i < count && (i + 1) * GROUPENTRY_SIZE <= size; ++i) {
    uint8_t* rec = g.nearObject(ql::load16(arr + i * GROUPENTRY_SIZE), nullptr);
    GraphicObjectView m = rec ? GraphicObjectView::of(rec) : GraphicObjectView{};
    if (m.valid()) out.push_back(describe(m, depth + 1));
  }
}

IMDRAWOBJECT describe(const GraphicObjectView& v, int depth) {
  IMDRAWOBJECT o;
  CDBSTATUS st = 0;
  o.offset = LOWORD(OBJOPTOOH(&st, v.data()));
  o.type = v.type();
  o.flags = v.flags();
  const GRAPHICCLASSROW* row = graphicClassRow(o.type);
  // A type without a class row counts as not being text.
  o.text = row && (row->flags & (1u << CLS_FTEXT));
  o.textBits = v.byte(kTextByte).value_or(0);
  if (o.type == kGroup) membersOf(v, o.members, depth);
  return o;
}

}  // namespace

// Writes cx and cy only on success and *st only on failure. A size of 0x01E00280, for example,
// gives cx 640 and cy 480.
BOOL bookPageSize(CDBSTATUS* st, WORD book, OBJID background, SHORT* cx, SHORT* cy) {
  DWORD size = 0;
  CDBSTATUS s = 0;
  if (void* bk = layerObject(book, background, FALSE)) size = getSize(&s, bk);
  if (!size) {
    // Backgrounds take the page size of their book.
    void* b = ql::store::entryObject(book);
    // Clears what the background's request left, so that only the book's answer decides the
    // result.
    s = 0;
    if (b) size = getSize(&s, b);
  }
  if (!size || s) {
    *st = s ? s : CDBSTATUS_GONE;
    return FALSE;
  }
  *cx = static_cast<SHORT>(LOWORD(size));
  *cy = static_cast<SHORT>(HIWORD(size));
  return TRUE;
}

// Lists objects in the order of the layer's order array, leaving out entries that lead to no valid
// record, so the result can be shorter than the stored count.
BOOL layerObjectsOf(CDBSTATUS* st, void* layer, std::vector<IMDRAWOBJECT>* out) {
  out->clear();
  BYTE* list = ql::store::layerListOf(layer);
  if (!list) return TRUE;  // a layer that never held an object
  GraphicObjectView lv = GraphicObjectView::of(list);
  WORD n = lv.word(2).value_or(0);
  WORD size = 0;
  const uint8_t* order = lv.nearObject(lv.word(12).value_or(0), &size);
  // A count of zero without an array is simply an empty list; only a positive count makes the
  // missing array damage.
  if (n && !order) {
    *st = CDBSTATUS_DAMAGED;
    return FALSE;
  }
  // Offsets take two bytes each: with n = 5 and size = 6, entries 0 to 2 are read and the loop
  // stops at 3.
  for (WORD i = 0; i < n && (i + 1) * 2 <= size; ++i) {
    uint8_t* rec = lv.nearObject(ql::load16(order + 2 * i), nullptr);
    GraphicObjectView v = rec ? GraphicObjectView::of(rec) : GraphicObjectView{};
    if (v.valid()) out->push_back(describe(v, 0));
  }
  return TRUE;
}

BOOL bookLayerObjects(CDBSTATUS* st, WORD book, OBJID layer, BOOL page, std::vector<IMDRAWOBJECT>* out) {
  // Cleared here too, because the return for a layer that is not loaded never reaches
  // layerObjectsOf().
  out->clear();
  void* l = layerObject(book, layer, page);
  if (!l) return TRUE;  // not loaded: nothing to draw yet
  return layerObjectsOf(st, l, out);
}

void* viewLayerObject(const IMVIEW& view, int layer) {
  if (layer == 0) return layerObject(view.book, view.idBackground, FALSE);
  if (view.backgroundAlone()) return nullptr;
  return layerObject(view.book, view.idPage, TRUE);
}

int layerInView(const IMVIEW& view, const void* layer) {
  // Without this test a null layer would match a view whose own layer is not loaded, since
  // viewLayerObject() gives null for that.
  if (!layer) return -1;
  if (viewLayerObject(view, 0) == layer) return 0;
  if (viewLayerObject(view, 1) == layer) return 1;
  return -1;
}

// Climbs from parent to parent, passing through groups, until it meets a background or page. When
// none is found the result is null and *layer stays -1.
void* owningLayer(void* object, int* layer) {
  GraphicObjectView v = GraphicObjectView::of(object);
  *layer = -1;
  for (int depth = 0; v.valid() && depth <= kMaxDepth; ++depth) {
    uint8_t* owner = v.nearObject(v.parent(), nullptr);
    if (!owner) return nullptr;
    // The type word lies in the two bytes just before the record.
    WORD type = ql::load16(owner - 2);
    if (type == 4 || type == OBJTYPE_PAGE) {  // a background or a page
      *layer = type == 4 ? 0 : 1;
      return owner;
    }
    v = GraphicObjectView::of(owner);
  }
  return nullptr;
}

int layerOfObject(void* object) {
  int layer = -1;
  owningLayer(object, &layer);
  return layer;
}

namespace {

WORD instanceOfState(WORD clientState) {
  CDBCLIENTSTATE* cs = ql::store::clientStateOf(clientState);
  return cs ? cs->hInstance : 0;
}

// Stops at max entries, so a result equal to max can mean that further clients show the layer.
WORD statesShowing(void* layer, WORD* out, WORD max) {
  WORD n = 0, count = 0;
  const auto& table = ql::store::instanceTable(&n);
  for (WORD i = 0; i < n && count < max; ++i) {
    IMCLIENTREC* c = clientRec(table[i]);
    CDBINSTANCE* in = ql::store::instanceOf(table[i]);
    if (c && c->view && in && layerInView(*c->view, layer) >= 0) out[count++] = in->hClientState;
  }
  return count;
}

void damageIn(WORD clientState, void* object) {
  if (WORD i = instanceOfState(clientState)) IMDAMAGEOBJECT(i, -2, -1, object);
}

// Every client that shows the layer: the layer's levels are drawn again.
void redrawLayer(void* layer) {
  WORD n = 0;
  const auto& table = ql::store::instanceTable(&n);
  std::vector<WORD> shown;
  for (WORD i = 0; i < n; ++i) {
    IMCLIENTREC* c = clientRec(table[i]);
    int l = c && c->view ? layerInView(*c->view, layer) : -1;
    if (l < 0) continue;
    IMDAMAGEALL(table[i], l);
    // Each layer has two levels: layer 0 is drawn in levels 0 and 2, layer 1 in levels 1 and 3.
    IMDAMAGEALL(table[i], l + 2);
    shown.push_back(table[i]);
  }
  // Screens are synchronised only after every showing client has its damage.
  for (WORD h : shown) {
    CDBSTATUS st = 0;
    CDBSYNCSCREENS(&st, h);
  }
}

// The bounds come from the object's own record, which must therefore still be readable when this
// is called.
void damageRemoved(void* layer, void* object) {
  GraphicObjectView v = GraphicObjectView::of(object);
  std::optional<RECT> b = v.valid() ? v.bounds() : std::nullopt;
  if (!b) return;
  WORD n = 0;
  const auto& table = ql::store::instanceTable(&n);
  for (WORD i = 0; i < n; ++i) {
    IMCLIENTREC* c = clientRec(table[i]);
    int l = c && c->view ? layerInView(*c->view, layer) : -1;
    // What lay under it shows again: full damage at the layer's level.
    if (l >= 0) IMDAMAGELAYERVIEWS(table[i], l, &*b, FALSE);
  }
}

// The client of the last successful search, or 0; it is checked again before each use, as its view
// may have changed.
WORD g_lastFound = 0;

// Prefers the remembered client while it still matches, otherwise takes the first match in table
// order. A failed search returns 0 and leaves the remembered client as it was.
template <class F>
WORD findClient(F shows) {
  if (g_lastFound) {
    IMCLIENTREC* c = clientRec(g_lastFound);
    if (c && c->view && shows(*c->view)) return g_lastFound;
  }
  WORD n = 0;
  const auto& table = ql::store::instanceTable(&n);
  for (WORD i = 0; i < n; ++i) {
    IMCLIENTREC* c = clientRec(table[i]);
    if (c && c->view && shows(*c->view)) return g_lastFound = table[i];
  }
  return 0;
}

}  // namespace

}  // namespace ql::render

using namespace ql::render;

extern "C" {

WORD IMCLIENTOFOBJECT(void* object) {
  int layer = -1;
  void* owner = owningLayer(object, &layer);
  if (!owner) return 0;
  return findClient([&](const IMVIEW& v) { return layerInView(v, owner) == layer; });
}

// Compares only the view's ids, so the background need not be loaded. It shares the remembered
// client with IMCLIENTOFOBJECT.
WORD IMCLIENTOFBACKGROUND(WORD book, OBJID background) {
  return findClient([&](const IMVIEW& v) { return v.book == book && v.idBackground == background; });
}

void IMINVALIDATEOBJECT(void* object) {
  WORD c = IMCLIENTOFOBJECT(object);
  if (!c) return;
  // Cannot be -1 here, because a client is found only for an object with an owning layer.
  int layer = layerOfObject(object);
  IMDAMAGEOBJECT(c, layer, -1, object);
  IMLAYERCHANGED(c, layer, 1, 4);
}

}  // extern "C"

namespace ql::render {

// Fills only the services that are still empty, so hooks set earlier are kept and a second call
// replaces nothing.
void installLayerListHooks() {
  ql::store::LayerListServices s = ql::store::layerListServices();
  if (!s.clientsShowing) s.clientsShowing = statesShowing;
  if (!s.currentClient) s.currentClient = [] { return ql::store::context().hClientState; };
  if (!s.damageObject) s.damageObject = damageIn;
  if (!s.damageNewObject) s.damageNewObject = damageIn;
  if (!s.invalidateObject) s.invalidateObject = damageIn;
  if (!s.layerChanged)
    s.layerChanged = [](WORD clientState, WORD flags) {
      if (WORD i = instanceOfState(clientState)) IMLAYERCHANGED(i, -1, 1, flags);
    };
  if (!s.redrawViews) s.redrawViews = redrawLayer;
  if (!s.damageRemoved) s.damageRemoved = damageRemoved;
  if (!s.syncScreens)
    s.syncScreens = [] {
      CDBSTATUS st = 0;
      if (WORD i = ql::store::context().hInstance) CDBSYNCSCREENS(&st, i);
    };
  // The changes were made on a local copy and take effect only with this call.
  ql::store::setLayerListServices(s);
}

}  // namespace ql::render
