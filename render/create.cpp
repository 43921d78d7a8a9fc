// Making and deleting drawn objects on a page or background, or inside a
// group: the record, its id, its creation defaults, its place in the drawing
// order or the group's member array, the layer's member table, and damage.
//
// Group member arrays hold 10-byte entries (member offset, then the member's
// bounds) and the group's bounds are the union of its members'; a group
// without members keeps the bounds it was made with.
#include "render/create.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "render/classes.h"
#include "render/display.h"
#include "render/gobject.h"
#include "render/layerbind.h"
#include "render/propids.h"
#include "store/layer.h"
#include "store/layerlist.h"
#include "store/members.h"

namespace ql::render {
namespace {

constexpr WORD kAppend = 0xFFFF;  // a position past the end: the last place
constexpr int kMaxDepth = GROUP_MAXDEPTH;

bool isLayerType(WORD t) { return t == OBJTYPE_PAGE || t == OBJTYPE_BACKGROUND; }
WORD typeOf(const void* object) { return ql::load16(static_cast<const BYTE*>(object) - 2); }

WORD offsetOf(const void* object) {
  CDBSTATUS st = 0;
  return LOWORD(OBJOPTOOH(&st, object));
}

BYTE* segmentBase(void* object) { return static_cast<BYTE*>(object) - offsetOf(object); }

RECT normalised(const RECT& r) {
  RECT n;
  n.left = std::min(r.left, r.right);
  n.right = std::max(r.left, r.right);
  n.top = std::min(r.top, r.bottom);
  n.bottom = std::max(r.top, r.bottom);
  return n;
}

// The member offsets of a group, as far as its array holds them.
std::vector<WORD> membersOf(const GraphicObjectView& g) {
  std::vector<WORD> out;
  WORD size = 0;
  const uint8_t* arr = g.nearObject(g.word(GROUP_MEMBERS).value_or(0), &size);
  const WORD n = g.word(GROUP_COUNT).value_or(0);
  for (WORD i = 0; arr && i < n && (i + 1) * GROUPENTRY_SIZE <= size; ++i)
    out.push_back(ql::load16(arr + i * GROUPENTRY_SIZE));
  return out;
}

// Writes a group's member array anew: (offset, bounds) per member.
bool setMembers(CDBSTATUS* st, void* group, const std::vector<WORD>& members) {
  BYTE* base = segmentBase(group);
  GraphicObjectView g = GraphicObjectView::of(group);
  WORD h = g.word(GROUP_MEMBERS).value_or(0);
  WORD room = 0;
  if (h && !g.nearObject(h, &room)) h = 0;  // a damaged link is not reused
  if (members.empty()) {
    if (h) OBJFREENEAR(st, group, h);
    g.setWord(GROUP_MEMBERS, 0);
    g.setWord(GROUP_COUNT, 0);
    OBJTOUCH(group);
    return true;
  }
  const DWORD bytes = DWORD(members.size()) * GROUPENTRY_SIZE + 2;  // the store counts the type word
  if (bytes > 0xFFF0) {
    *st = CDBSTATUS_LAYER_FULL;
    return false;
  }
  if (h) {
    h = OBJREALLOCNEAR(st, group, MAKELONG(static_cast<WORD>(bytes), h));
  } else {
    auto* p = static_cast<BYTE*>(OBJNEWNEAR(st, group, MAKELONG(static_cast<WORD>(bytes), 0)));
    h = p ? static_cast<WORD>(p - base) : 0;
  }
  if (!h) return false;
  for (size_t i = 0; i < members.size(); ++i) {
    BYTE* e = base + h + GROUPENTRY_SIZE * i;
    ql::store16(e, members[i]);
    GraphicObjectView m = GraphicObjectView::of(base + members[i]);
    RECT r = m.bounds().value_or(RECT{});
    ql::store16(e + 2, static_cast<WORD>(r.left));
    ql::store16(e + 4, static_cast<WORD>(r.top));
    ql::store16(e + 6, static_cast<WORD>(r.right));
    ql::store16(e + 8, static_cast<WORD>(r.bottom));
  }
  GraphicObjectView again = GraphicObjectView::of(group);
  again.setWord(GROUP_MEMBERS, h);
  again.setWord(GROUP_COUNT, static_cast<WORD>(members.size()));
  OBJTOUCH(group);
  return true;
}

// Whether `type` may be made by GRAPHICCREATE: drawn classes with a record
// size; groups always (their members are kept here); the others once their
// class has procedures.
bool creatable(WORD type, bool* classMissing) {
  *classMissing = false;
  const GRAPHICCLASSROW* row = graphicClassRow(type);
  if (!row || !row->kind || !row->size || !(row->flags & (1u << CLS_FGRAPHIC))) return false;
  if (type == OBJTYPE_GROUP) return true;
  const OBJCLASS* cls = ql::store::classOf(type);
  if (!cls || !cls->procs[OBJMODE_MESSAGE]) {
    *classMissing = true;
    return false;
  }
  return true;
}

void damage(void* object) { IMINVALIDATEOBJECT(object); }

// A new object of a layer that is bound (shown) takes its pens and brushes
// as the layer's other objects did when it was bound.
void takeGdiIfShown(void* layer, void* object) {
  for (WORD h : ql::store::layersShowing(layer)) {
    const LayerBindState* b = layerBindState(h);
    if (!b || !b->bound) continue;
    CDBSTATUS st = 0;
    OBJBINDGDI(&st, h, object, BIND_TAKE);
    return;
  }
}

// The groups that hold an object, itself included when it is one.
int groupDepth(void* object) {
  BYTE* base = segmentBase(object);
  int depth = 0;
  for (BYTE* p = static_cast<BYTE*>(object); p && typeOf(p) == OBJTYPE_GROUP && depth <= kMaxDepth; ++depth) {
    const WORD owner = GraphicObjectView::of(p).parent();
    p = owner ? base + owner : nullptr;
  }
  return depth;
}


// Deletes a drawn object; a group's members first. Groups come from books:
// a member that is the group itself or a group being deleted around it (a
// cycle of owners), or that is no drawn object, is passed over.
bool deleteObject(CDBSTATUS* st, void* object, std::vector<WORD>& inProgress) {
  *st = 0;
  GraphicObjectView v = object ? GraphicObjectView::of(object) : GraphicObjectView{};
  void* layer = v.valid() ? layerOfRecord(object) : nullptr;
  const GRAPHICCLASSROW* row = v.valid() ? graphicClassRow(v.type()) : nullptr;
  if (!layer || object == layer || !row || !row->kind || !(row->flags & (1u << CLS_FGRAPHIC))) {
    *st = CDBSTATUS_BAD_VALUE;
    return false;
  }
  BYTE* base = segmentBase(layer);
  const WORD off = offsetOf(object);
  damage(object);
  if (v.type() == OBJTYPE_GROUP) {
    // Members go first, last one first; then the array.
    inProgress.push_back(off);
    std::vector<WORD> members = membersOf(v);
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
      if (std::find(inProgress.begin(), inProgress.end(), *it) != inProgress.end()) continue;
      CDBSTATUS ms = 0;
      BYTE* m = base + *it;
      GraphicObjectView mv = GraphicObjectView::of(m);
      if (mv.valid() && mv.parent() == off) deleteObject(&ms, m, inProgress);
    }
    inProgress.pop_back();
    CDBSTATUS fs = 0;
    setMembers(&fs, object, {});
  }
  GraphicObjectView self = GraphicObjectView::of(object);
  const OBJID id = self.id();
  const WORD owner = self.parent();
  GraphicObjectView ownerView = owner ? GraphicObjectView::of(base + owner) : GraphicObjectView{};
  if (ownerView.valid() && ownerView.type() == OBJTYPE_GROUP && owner != off) {
    std::vector<WORD> members = membersOf(ownerView);
    members.erase(std::remove(members.begin(), members.end(), off), members.end());
    CDBSTATUS ms = 0;
    setMembers(&ms, base + owner, members);
    CDBREMOVEMEMBER(id, layer, nullptr);
    refreshGroupBounds(base + owner);
    // A damaged book may list a group's member in the drawing order too.
    CDBSTATUS ls = 0;
    OBJMSGNEAR(&ls, layer, GOMSG_GETLAYER, off, 0);
    if (!ls) OBJMSGNEAR(&ls, layer, GOMSG_REMOVEENTRY, off, 0);
  } else {
    OBJMSGNEAR(st, layer, GOMSG_REMOVEENTRY, off, 0);
    if (*st == CDBSTATUS_NOT_IN_CONTAINER) {
      // Neither in the drawing order nor in a group that holds it.
      *st = 0;
      CDBREMOVEMEMBER(id, layer, nullptr);
    }
    if (*st) return false;
  }
  return OBJFREENEAR(st, layer, off) != 0;
}
}  // namespace

void* layerOfRecord(const void* object) {
  CDBSTATUS st = 0;
  const WORD p = OBJPRINCIPALOO(&st, object);
  if (!p || st) return nullptr;
  BYTE* layer = segmentBase(const_cast<void*>(object)) + p;
  return isLayerType(typeOf(layer)) ? layer : nullptr;
}

bool canCreate(WORD type) {
  bool missing = false;
  return creatable(type, &missing);
}

void refreshGroupBounds(void* group) {
  BYTE* base = segmentBase(group);
  for (int depth = 0; group && depth < kMaxDepth; ++depth) {
    GraphicObjectView g = GraphicObjectView::of(group);
    if (!g.valid() || g.type() != OBJTYPE_GROUP) return;
    const std::vector<WORD> members = membersOf(g);
    if (!members.empty()) {
      std::optional<RECT> u;
      for (WORD m : members) {
        std::optional<RECT> r = GraphicObjectView::of(base + m).bounds();
        if (!r) continue;
        if (!u) {
          u = *r;
        } else {
          u->left = std::min(u->left, r->left);
          u->top = std::min(u->top, r->top);
          u->right = std::max(u->right, r->right);
          u->bottom = std::max(u->bottom, r->bottom);
        }
      }
      if (u) {
        g.setRect(head::kBounds, *u);
        g.setRect(GROUP_RECT2, *u);
      }
      CDBSTATUS st = 0;
      setMembers(&st, group, members);  // the entries keep the members' bounds
    }
    const WORD owner = g.parent();
    BYTE* up = owner ? base + owner : nullptr;
    group = up && typeOf(up) == OBJTYPE_GROUP ? up : nullptr;
  }
}

}  // namespace ql::render

using namespace ql::render;

extern "C" {

WORD GRAPHICCREATE(CDBSTATUS* st, void* container, WORD type, const RECT* bounds) {
  *st = 0;
  if (!container || !bounds) {
    *st = CDBSTATUS_BAD_VALUE;
    return 0;
  }
  const WORD containerType = typeOf(container);
  void* layer = isLayerType(containerType) ? container : containerType == OBJTYPE_GROUP ? layerOfRecord(container)
                                                                                          : nullptr;
  if (!layer) {
    *st = CDBSTATUS_BAD_VALUE;
    return 0;
  }
  bool missing = false;
  if (!creatable(type, &missing)) {
    *st = missing ? CDBSTATUS_NO_THUNK : CDBSTATUS_BAD_VALUE;
    return 0;
  }
  if (type == OBJTYPE_GROUP && groupDepth(container) >= kMaxDepth) {
    *st = CDBSTATUS_GROUPS_TOO_DEEP;
    return 0;
  }
  BYTE* base = segmentBase(layer);
  const WORD containerOff = offsetOf(container);
  BYTE* list = ql::store::layerListOf(layer);
  if (!list) {
    *st = CDBSTATUS_DAMAGED;
    return 0;
  }
  // Object ids count from 1: 0 stands for no object in references.
  if (ql::load32(list + 4) == 0) {
    ql::store32(list + 4, 1);
    OBJTOUCH(list);
  }
  const DWORD savedId = ql::load32(list + 4);
  const OBJID id = OBJMSGNEAR(st, layer, GOMSG_NEWID, 0, 0);
  if (*st) return 0;
  const GRAPHICCLASSROW* row = graphicClassRow(type);
  const WORD off = GRAPHICALLOC(st, layer, containerOff, MAKELONG(row->size, type));
  auto undoId = [&] {
    BYTE* l = ql::store::layerListOf(layer);
    if (l) ql::store32(l + 4, savedId);
  };
  if (!off) {
    undoId();
    return 0;
  }
  const RECT b = normalised(*bounds);
  {
    GraphicObjectView v = GraphicObjectView::of(base + off);
    v.setDword(head::kId, id);
    v.setRect(head::kBounds, b);
    if (type == OBJTYPE_GROUP) v.setRect(GROUP_RECT2, b);
    if (row->refRect) v.setRect(row->refRect, b);
  }
  // Creation defaults: a class that does not answer keeps the record as it is.
  OBJMSGNEAR(st, base + off, GOMSG_INIT, reinterpret_cast<OBJARG>(&b), 0);
  auto discard = [&](CDBSTATUS keep) {
    CDBSTATUS fs = 0;
    OBJFREENEAR(&fs, layer, off);
    undoId();
    *st = keep;
    return WORD{0};
  };
  if (*st) return discard(*st);
  if (containerType == OBJTYPE_GROUP) {
    CDBADDMEMBER(st, off, id, layer, 1);
    if (*st) return discard(*st);
    std::vector<WORD> members = membersOf(GraphicObjectView::of(container));
    members.push_back(off);
    if (!setMembers(st, container, members)) {
      const CDBSTATUS keep = *st ? *st : CDBSTATUS{13};
      CDBREMOVEMEMBER(id, layer, nullptr);
      return discard(keep);
    }
    refreshGroupBounds(container);
  } else {
    OBJMSGNEAR(st, layer, GOMSG_ADDENTRY, kAppend, off);
    if (*st) return discard(*st);
  }
  OBJTOUCH(base + off);
  takeGdiIfShown(layer, base + off);
  IMINVALIDATEDRAWLISTS();  // the views' draw lists take the new object in
  damage(base + off);
  return off;
}

BOOL GRAPHICDELETE(CDBSTATUS* st, void* object) {
  std::vector<WORD> inProgress;
  const bool ok = deleteObject(st, object, inProgress);
  IMINVALIDATEDRAWLISTS();  // no draw list may name the freed record
  return ok ? TRUE : FALSE;
}

}  // extern "C"
