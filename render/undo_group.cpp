// The undo log's entries for grouping (5) and ungrouping (6): the group
// made is taken apart again; the group taken apart stays alive out of its
// layer, with the layer's order from before, and is put back together.
//
// Invariants: a kept group is freed only while it is out of its layer's
// drawing order, and then only itself (its members no longer name it); a
// regrouping runs only when the layer's order is the old one with the
// members in the group's place.
#include <cstring>

#include "platform/kernel.h"
#include "render/create.h"
#include "render/display.h"
#include "render/gobject.h"
#include "render/select.h"
#include "render/select_internal.h"
#include "render/undo_internal.h"
#include "store/client.h"
#include "store/layer.h"
#include "store/layerlist.h"
#include "store/members.h"

namespace ql::render::undolog {

// A group made (5) or taken apart (6). A group taken apart stays alive out
// of its layer with its member array as it was; `order` is the layer's
// drawing order from before. It leaves with the entry while still apart.
struct KeptGroup {
  WORD layerHandle = 0;
  OBJID layerId = 0;
  WORD offset = 0;
  OBJID id = 0;
  HGLOBAL order = 0;
  bool apart = false;
  // A group taken apart inside another: that group's offset and its member
  // entries (10 bytes each) from before.
  WORD container = 0;
  std::vector<BYTE> containerEntries;
  void* layerObject() const { return layerByRecord(layerHandle, layerId); }
  ~KeptGroup() {
    if (order) GlobalFree(order);
    void* l = apart ? layerObject() : nullptr;
    uint8_t* g = l ? objectAt(l, offset, GROUP_TYPE, id) : nullptr;
    CDBSTATUS ps = 0;
    // Only a group out of the drawing order is one this entry keeps; its
    // members no longer name it, so its teardown frees only itself.
    if (!g || (OBJMSGNEAR(&ps, l, GOMSG_GETLAYER, offset, 0), ps == 0)) return;
    CDBSTATUS st = 0;
    GRAPHICDELETE(&st, g);
  }
};

// ---- grouping and ungrouping

// The layer's drawing order an order snapshot holds; empty when it holds none.
std::vector<WORD> orderOfSnapshot(HGLOBAL h) {
  std::vector<WORD> out;
  const auto* p = h ? static_cast<const BYTE*>(GlobalLock(h)) : nullptr;
  if (!p) return out;
  const WORD n = ql::load16(p + 2);
  if (GlobalSize(h) >= 4u + 2u * n)
    for (WORD i = 0; i < n; ++i) out.push_back(ql::load16(p + 4 + 2 * i));
  GlobalUnlock(h);
  return out;
}

// The group an object lies in directly (null: it lies on the layer).
uint8_t* containerOf(void* layer, const uint8_t* object) {
  uint8_t* p = sel::recordIn(layer, GraphicObjectView::of(const_cast<uint8_t*>(object)).parent());
  return p && GraphicObjectView::of(p).type() == GROUP_TYPE ? p : nullptr;
}

// The member offsets of a group's entries.
std::vector<WORD> offsetsOf(const std::vector<BYTE>& entries) {
  std::vector<WORD> out;
  for (size_t i = 0; i + GROUPENTRY_SIZE <= entries.size(); i += GROUPENTRY_SIZE) out.push_back(ql::load16(&entries[i]));
  return out;
}

// The old order with the group's members in the group's place.
std::vector<WORD> withMembers(const std::vector<WORD>& old, WORD group, const std::vector<WORD>& members) {
  std::vector<WORD> out;
  for (WORD off : old) {
    if (off == group) out.insert(out.end(), members.begin(), members.end());
    else out.push_back(off);
  }
  return out;
}

// Puts the group back among its container's members: the container's
// entries as they were before (its array grown back to their size).
bool restoreContainer(CDBSTATUS* st, void* layer, const KeptGroup& k) {
  uint8_t* c = sel::recordIn(layer, k.container);
  if (!c) return *st = UNDO_ST_GONE, false;
  GraphicObjectView v = GraphicObjectView::of(c);
  const WORD bytes = static_cast<WORD>(k.containerEntries.size() + 2);
  const WORD h = OBJREALLOCNEAR(st, c, MAKELONG(bytes, v.word(GROUP_MEMBERS).value_or(0)));
  if (!h || *st) return *st = *st ? *st : BYTE{UNDO_ST_MEMORY}, false;
  BYTE* base = baseOf(layer);
  std::memcpy(base + h, k.containerEntries.data(), k.containerEntries.size());
  GraphicObjectView w = GraphicObjectView::of(sel::recordIn(layer, k.container));
  w.setWord(GROUP_MEMBERS, h);
  w.setWord(GROUP_COUNT, static_cast<WORD>(k.containerEntries.size() / GROUPENTRY_SIZE));
  OBJTOUCH(w.data());
  return true;
}

// A group made: taken apart again (the store records 6 for it).
bool undoGrouped(CDBSTATUS* st, const Replay& r, Entry& e) {
  if (!e.group || !objectAt(r.layer, e.object, GROUP_TYPE, e.id) || !sel::groupOfLayer(r.layer, e.object))
    return *st = UNDO_ST_GONE, false;
  const WORD block[] = {1, e.object};
  const CDBINSTANCE* in = ql::store::instanceOf(r.instance);
  *st = 0;
  OBJMSGNEAR(st, r.layer, GOMSG_UNGROUP, reinterpret_cast<OBJARG>(block), in ? in->hClientState : 0);
  return *st == 0;
}

// A group taken apart: put together again from its kept array, the layer's
// order as it was before, and recorded as made (5).
bool undoUngrouped(CDBSTATUS* st, const Replay& r, Entry& e) {
  KeptGroup* k = e.group.get();
  uint8_t* g = k && k->apart && k->layerObject() == r.layer ? objectAt(r.layer, e.object, GROUP_TYPE, e.id) : nullptr;
  auto members = g ? groupMembers(GraphicObjectView::of(g)) : std::nullopt;
  if (!members || members->empty()) return *st = UNDO_ST_GONE, false;
  // Its container's order now must be the old one with the members in the
  // group's place: the layer's, or the group it lay in.
  if (k->container) {
    uint8_t* c = sel::recordIn(r.layer, k->container);
    auto now = c ? groupMembers(GraphicObjectView::of(c)) : std::nullopt;
    if (!now || *now != withMembers(offsetsOf(k->containerEntries), e.object, *members) ||
        !sel::groupOfLayer(r.layer, k->container))
      return *st = UNDO_ST_GONE, false;
    if (!restoreContainer(st, r.layer, *k)) return false;
  } else {
    if (withMembers(orderOfSnapshot(k->order), e.object, *members) != sel::drawingOrder(r.layer))
      return *st = UNDO_ST_GONE, false;
    const CDBINSTANCE* in = ql::store::instanceOf(r.instance);
    CDBRESTOREORDER(st, ql::store::layerListOf(r.layer), k->order, in ? in->hClientState : 0);
    if (*st) return false;
  }
  BYTE* base = baseOf(r.layer);
  for (WORD m : *members) {
    ql::store16(base + m + head::kParent, e.object);
    OBJTOUCH(base + m);
  }
  CDBADDMEMBERTO(st, e.object, e.id, r.layer, nullptr, 1);
  *st = 0;
  k->apart = false;
  IMINVALIDATEDRAWLISTS();
  damageWhole(r.instance, g, true);
  CDBSTATUS as = 0;
  UNDOADDENTRY(&as, r.instance, e.object, UNDOOP_GROUPED, 0, 0);
  sel::selectOnly(r.instance, {e.object});
  return true;
}

}  // namespace ql::render::undolog

using namespace ql::render;
using namespace ql::render::undolog;

extern "C" {

BOOL UNDOADDENTRY(CDBSTATUS* st, WORD instance, WORD object, WORD op, DWORD v1, DWORD) {
  *st = 0;
  if (op != UNDOOP_GROUPED && op != UNDOOP_UNGROUPED) return *st = UNDO_ST_BADGROUP, FALSE;
  // An order snapshot handed in is the entry's from here, recorded or not.
  auto k = std::make_shared<KeptGroup>();
  if (op == UNDOOP_UNGROUPED) k->order = static_cast<HGLOBAL>(v1);
  void* layer = THREADCURRENTLAYER(instance);
  uint8_t* g = sel::recordIn(layer, object);
  if (!g || GraphicObjectView::of(g).type() != GROUP_TYPE || !recording(instance)) return TRUE;
  Entry e = entryFor(instance, g, op);
  const int index = layer == layerOf(instance, kBackground) ? kBackground : kPage;
  k->layerHandle = layerHandleOf(instance, index);
  CDBLAYER* l = k->layerHandle ? ql::store::layerOf(k->layerHandle) : nullptr;
  k->layerId = l ? l->idObject : 0;
  k->offset = object;
  k->id = e.id;
  k->apart = op == UNDOOP_UNGROUPED;
  // Taken apart inside another group: that group's entries as they are now.
  if (uint8_t* c = op == UNDOOP_UNGROUPED ? containerOf(layer, g) : nullptr) {
    GraphicObjectView cv = GraphicObjectView::of(c);
    const WORD n = cv.word(GROUP_COUNT).value_or(0);
    WORD room = 0;
    const uint8_t* entries = cv.nearObject(cv.word(GROUP_MEMBERS).value_or(0), &room);
    if (!entries || room < DWORD{n} * GROUPENTRY_SIZE) {
      // The ungrouping stops on a damaged container: the store frees its snapshot.
      k->order = 0;
      k->apart = false;
      return *st = UNDO_ST_GONE, FALSE;
    }
    k->container = static_cast<WORD>(c - baseOf(layer));
    k->containerEntries.assign(entries, entries + n * GROUPENTRY_SIZE);
  }
  KeptGroup* kept = k.get();
  e.group = std::move(k);
  if (keep(st, instance, std::move(e))) return TRUE;
  // The grouping stops: the store keeps its snapshot and frees it.
  kept->order = 0;
  kept->apart = false;
  return FALSE;
}

}  // extern "C"
