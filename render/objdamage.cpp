// Damage of single objects and groups, and the layer changes that go with it.
#include <cstdint>
#include <vector>

#include "render/display.h"
#include "render/gobject.h"
#include "store/layerlist.h"

namespace {

using namespace ql::render;

// The most members of a group that are damaged one at a time.
constexpr size_t kMaxDamagedMembers = 32;
// Bounds the recursion, so a group record that links back to itself cannot recurse without end;
// groups nested 16 deep or more add no members.
constexpr int kMaxDepth = 16;
constexpr WORD kGroup = 11;

// The member records of a group, recursively, in member order; stops once
// it holds `limit`.
void collect(const GraphicObjectView& g, std::vector<GraphicObjectView>& out, size_t limit, int depth) {
  if (depth >= kMaxDepth) return;
  WORD count = g.word(GROUP_COUNT).value_or(0);
  WORD size = 0;
  const uint8_t* arr = g.nearObject(g.word(GROUP_MEMBERS).value_or(0), &size);
  if (!arr) return;
  // The stored count is not relied on alone: entries that would reach past the block's size are
  // left out, and a member that does not resolve is skipped.
  for (WORD i = 0; i < count && (i + 1) * GROUPENTRY_SIZE <= size && out.size() < limit; ++i) {
    WORD off = ql::load16(arr + i * GROUPENTRY_SIZE);
    WORD n = 0;
    uint8_t* rec = g.nearObject(off, &n);
    GraphicObjectView m = rec ? GraphicObjectView::of(rec) : GraphicObjectView{};
    if (!m.valid()) continue;
    if (m.type() == kGroup) {
      collect(m, out, limit, depth + 1);
    } else {
      out.push_back(m);
    }
  }
}

// Only -2 asks which layer holds the object. Without that service the answer is -1, which the
// callers here reject, unlike IMLAYERCHANGED, where -1 means the layer in view.
int layerFrom(int layer, void* object) {
  if (layer != -2) return layer;
  const auto& s = ql::render::displayServices();
  return s.layerOfObject ? s.layerOfObject(object) : -1;
}

void damageObject(WORD client, int layer, int bit, WORD flags, void* object, bool ex) {
  // Looked up once for the whole group; its members are then damaged on the same layer.
  layer = layerFrom(layer, object);
  GraphicObjectView v = GraphicObjectView::of(object);
  if (!v.valid() || layer < 0 || layer > 1) return;
  if (v.type() != kGroup) {
    IMDAMAGEOBJECTRECT(client, layer, bit, flags, object, nullptr);
    return;
  }
  std::vector<GraphicObjectView> members;
  collect(v, members, SIZE_MAX, 0);
  if (members.size() > kMaxDamagedMembers) {
    if (!ex) {
      // Too many to damage one by one: the group's own bounds.
      v.setFlag(GOF_REDRAW, true);
      for (GraphicObjectView& m : members) m.setFlag(GOF_REDRAW, true);
      std::optional<RECT> b = v.bounds();
      if (b) IMDAMAGELAYERVIEWS(client, layer, &*b, FALSE);
      return;
    }
    // With 40 members, the first 32 are damaged below and the last 8 only get the redraw flag.
    for (size_t i = kMaxDamagedMembers; i < members.size(); ++i) members[i].setFlag(GOF_REDRAW, true);
    members.resize(kMaxDamagedMembers);
  }
  for (GraphicObjectView& m : members) IMDAMAGEOBJECTRECT(client, layer, bit, flags, m.data(), nullptr);
}

}  // namespace

using namespace ql::render;

extern "C" {

void IMLAYERCHANGED(WORD client, int layer, WORD flag, WORD flags) {
  IMCLIENTREC* c = ql::render::clientRec(client);
  if (!c) return;
  // 0 is the background, 1 the page.
  if (layer == -1) layer = c->fBackgroundView ? 0 : 1;
  const auto& s = ql::render::displayServices();
  if ((flags & 4) && s.markLayer) s.markLayer(client, layer, flag ? 0x08 : 0x10);
  if (flags & 3) {
    IMMARKLAYERSTALE(client, static_cast<WORD>(layer));
    if (s.markLayer) s.markLayer(client, layer, 0x18);
  }
  if (flags & 8) IMDAMAGEALL(client, 0);
}

// A null pageRect means the object's own bounds, and a negative bit is taken from the object's
// GOF_DIRECT flag.
void IMDAMAGEOBJECTRECT(WORD client, int layer, int bit, WORD flags, void* object, const RECT* pageRect) {
  layer = layerFrom(layer, object);
  GraphicObjectView v = GraphicObjectView::of(object);
  IMCLIENTREC* c = ql::render::clientRec(client);
  if (!v.valid() || !c || !c->view || layer < 0 || layer > 1) return;
  if (bit < 0) bit = v.flag(GOF_DIRECT) ? 1 : 0;
  std::optional<RECT> r = pageRect ? std::optional<RECT>(*pageRect) : v.bounds();
  // Set before the bounds are tested, so an object without bounds is still flagged although no
  // area is damaged.
  v.setFlag(GOF_REDRAW, true);
  if (!r) return;
  // 0x20 marks the layer stale whatever the low two bits say, and skips the choice between opaque
  // and transparent below.
  if (flags & 0x20) {
    IMLAYERCHANGED(client, layer, 1, 1);
    IMDAMAGELAYERVIEWS(client, layer, &*r, FALSE);
    return;
  }
  if (flags & 3) IMLAYERCHANGED(client, layer, 1, flags & 3);
  // Levels 0 and 1 are background and page with bit clear, 2 and 3 the same with it set: a page
  // object with bit 1 gives 1 + 2 = 3.
  int level = layer + 2 * (bit ? 1 : 0);
  // Such a page object takes the transparent path even when it is opaque.
  bool coveredFields = layer == 1 && (flags & 0x10) && c->view->bRecordFields == 0x81;
  if (!v.flag(GOF_TRANSPARENT) && !coveredFields) {
    // An opaque object is drawn again over what lies under it.
    IMDAMAGELAYERVIEWS(client, level, &*r, TRUE);
    const auto& s = ql::render::displayServices();
    if (bit == 0 && s.markLayer) s.markLayer(client, layer, 0x20);
  } else {
    // What shows through it is drawn again too.
    IMDAMAGELAYERVIEWS(client, layer, &*r, FALSE);
  }
}

void IMDAMAGEOBJECT(WORD client, int layer, int bit, void* object) { damageObject(client, layer, bit, 0, object, false); }

void IMDAMAGEOBJECTEX(WORD client, int layer, int bit, WORD flags, void* object) {
  damageObject(client, layer, bit, flags, object, true);
}

}  // extern "C"
