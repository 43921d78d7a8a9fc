// The group class: members, bounds as their union, moving and sizing as
// one, the point test and the teardown of the members. See render/group.h.
#include "render/group.h"

#include <algorithm>
#include <cstring>

#include "ql30utl/units.h"
#include "render/classes.h"
#include "render/display.h"
#include "render/hittest.h"
#include "render/propids.h"
#include "render/shapes.h"
#include "store/layerlist.h"
#include "store/members.h"

namespace ql::render {
namespace {

constexpr WORD kObjectsEntry = 6;  // type word and id of a member in the `objects` block

// Gives a record's 16-bit offset, the form in which parent words and member entries name objects,
// so it can be compared with either directly.
WORD offsetOf(const void* record) {
  CDBSTATUS st = 0;
  return LOWORD(OBJOPTOOH(&st, record));
}

// A type without a class row counts as not drawn, so an unknown type number read from a book fails
// here before its row is used.
bool isDrawnType(WORD type) {
  const GRAPHICCLASSROW* row = graphicClassRow(type);
  return row && row->kind && (row->flags & (1u << CLS_FGRAPHIC));
}

// An offset that resolves to no record gives an invalid view. Callers test valid() unless the
// offset came from groupMembers, which has already checked it.
GraphicObjectView memberView(const GraphicObjectView& g, WORD off) {
  uint8_t* rec = g.nearObject(off, nullptr);
  return rec ? GraphicObjectView::of(rec) : GraphicObjectView{};
}

SHORT clamp16(long v) { return static_cast<SHORT>(std::clamp<long>(v, -32768, 32767)); }

// One coordinate mapped from the span [from0, from1] to [to0, to1].
SHORT mapCoord(SHORT v, SHORT from0, SHORT from1, SHORT to0, SHORT to1) {
  const long span = long(from1) - from0;
  // A span without width cannot be scaled, so the point is shifted and the division by zero
  // avoided: 100 mapped from [100, 100] to [300, 500] gives 300.
  if (span == 0) return clamp16(long(to0) + (long(v) - from0));
  // Multiplying before dividing keeps the fraction until the end: 150 mapped from [100, 300] to
  // [0, 100] gives 0 + 50 * 100 / 200 = 25. Dividing first would give 0.
  return clamp16(long(to0) + (long(v) - from0) * (long(to1) - to0) / span);
}

// Packs the edges as four 16-bit words in the order left, top, right, bottom. loadRectBytes reads
// the same layout and restores the sign, so -5 travels as 0xFFFB and comes back as -5.
void storeRectBytes(BYTE out[8], const RECT& r) {
  ql::store16(out, static_cast<WORD>(r.left));
  ql::store16(out + 2, static_cast<WORD>(r.top));
  ql::store16(out + 4, static_cast<WORD>(r.right));
  ql::store16(out + 6, static_cast<WORD>(r.bottom));
}

RECT loadRectBytes(const BYTE in[8]) {
  return RECT{static_cast<SHORT>(ql::load16(in)), static_cast<SHORT>(ql::load16(in + 2)),
              static_cast<SHORT>(ql::load16(in + 4)), static_cast<SHORT>(ql::load16(in + 6))};
}

// Sets a member's bounds through its class, quietly (the group recomputes
// its own afterwards).
bool setMemberBounds(CDBSTATUS* st, uint8_t* member, const RECT& r) {
  BYTE b[8];
  storeRectBytes(b, r);
  OBJEXPORTMSGNEAR(st, member, GOPROP_BOUNDSQUIET, reinterpret_cast<OBJARG>(b), sizeof b, OBJMODE_SET);
  // Message mode is selected again after the set, whether or not the set succeeded.
  ql::store::setSendMode(OBJMODE_MESSAGE);
  return *st == 0;
}

// Groups being torn down now: a damaged book whose groups own each other
// never frees one twice.
std::vector<const void*>& inTeardown() {
  // Used as a stack shared by nested destroyGroup calls, so its size is the current teardown
  // depth.
  static std::vector<const void*> v;
  return v;
}

void destroyGroup(GraphicObjectView& g) {
  auto& busy = inTeardown();
  if (std::find(busy.begin(), busy.end(), g.data()) != busy.end() || busy.size() >= GROUP_MAXDEPTH_HERE) return;
  busy.push_back(g.data());
  int layerKind = -1;
  void* layer = owningLayer(g.data(), &layerKind);
  // The list is copied out before anything is freed, because the count and array word are cleared
  // below. A damaged list becomes an empty one: no member is freed, but the group's own words are
  // still cleared.
  std::vector<WORD> owned = ownedMembers(g).value_or(std::vector<WORD>{});
  CDBSTATUS st = 0;
  for (WORD off : owned) {
    GraphicObjectView m = memberView(g, off);
    // Each offset is resolved again just before use, and a member that is itself a group under
    // teardown is left to the call already working on it.
    if (!m.valid() || std::find(busy.begin(), busy.end(), m.data()) != busy.end()) continue;
    // The id is read from the member's record, so the layer entry has to go before the record is
    // freed.
    if (layer) CDBREMOVEMEMBER(m.id(), layer, nullptr);
    OBJFREENEAR(&st, g.data(), off);
  }
  // The member array is plain data of the group's: never the group itself,
  // the segment's principal object or a record of a class.
  const WORD arr = g.word(part::kGroupMembers).value_or(0);
  // Both words are zeroed before the array is freed, so the group's record never names a freed
  // array.
  g.setWord(part::kGroupMembers, 0);
  g.setWord(part::kGroupCount, 0);
  WORD size = 0;
  if (uint8_t* a = arr ? g.nearObject(arr, &size) : nullptr) {
    // An object's type word lies in the two bytes before its record.
    const WORD type = ql::load16(a - 2);
    const GRAPHICCLASSROW* row = graphicClassRow(type);
    const OBJCLASS* cls = ql::store::classOf(type);
    const bool classRecord = (row && row->kind) || (cls && (cls->procs[OBJMODE_MESSAGE] || cls->procs[OBJMODE_GET]));
    if (arr != offsetOf(g.data()) && arr != OBJPRINCIPALOO(&st, g.data()) && !classRecord)
      OBJFREENEAR(&st, g.data(), arr);
  }
  busy.pop_back();
}

DWORD writeObjects(CDBSTATUS* st, const GraphicObjectView& g, OBJARG buffer, OBJARG size) {
  auto members = groupMembers(g);
  if (!members) {
    *st = CDBSTATUS_DAMAGED;
    return 0;
  }
  // A count word, then a type word and a 32-bit id for each member: three members need 2 + 3 * 6 =
  // 20 bytes, with the second entry's type at byte 8 and its id at byte 10.
  const size_t need = 2 + members->size() * kObjectsEntry;
  // The sign is tested before the cast, since a negative size would turn into a huge unsigned one
  // and pass.
  if (!buffer || size < 0 || static_cast<size_t>(size) < need) {
    *st = CDBSTATUS_BUFFER_TOO_SMALL;
    return 0;
  }
  auto* out = reinterpret_cast<BYTE*>(buffer);
  ql::store16(out, static_cast<WORD>(members->size()));
  for (size_t i = 0; i < members->size(); ++i) {
    GraphicObjectView m = memberView(g, (*members)[i]);
    ql::store16(out + 2 + i * kObjectsEntry, m.type());
    ql::store32(out + 4 + i * kObjectsEntry, m.id());
  }
  return static_cast<DWORD>(members->size());
}

}  // namespace

std::optional<std::vector<WORD>> groupMembers(const GraphicObjectView& g) {
  if (!g.valid() || g.type() != GROUP_TYPE) return std::nullopt;
  auto count = g.word(part::kGroupCount);
  auto arr = g.word(part::kGroupMembers);
  if (!count || !arr) return std::nullopt;
  std::vector<WORD> out;
  // An empty group is valid whatever its array word holds, so callers can tell an empty list from
  // nullopt, which means damaged.
  if (*count == 0) return out;
  WORD size = 0;
  const uint8_t* a = g.nearObject(*arr, &size);
  const WORD self = offsetOf(g.data());
  // Only whole entries count: with 10-byte entries, a 25-byte array holds two, so a count of 3 is
  // rejected before anything past the end is read.
  if (!a || *arr == self || size / part::kGroupEntry < *count) return std::nullopt;
  for (WORD i = 0; i < *count; ++i) {
    const WORD off = ql::load16(a + i * part::kGroupEntry);
    // The group's own offset and the array's become an invalid view, so they fail the same test as
    // an offset that names nothing. One bad entry rejects the whole list.
    GraphicObjectView m = off == self || off == *arr ? GraphicObjectView{} : memberView(g, off);
    if (!m.valid() || !isDrawnType(m.type()) || std::find(out.begin(), out.end(), off) != out.end())
      return std::nullopt;
    out.push_back(off);
  }
  return out;
}

// The result can be empty although groupMembers lists entries, when none of them names this group
// as parent.
std::optional<std::vector<WORD>> ownedMembers(const GraphicObjectView& g) {
  auto all = groupMembers(g);
  if (!all) return std::nullopt;
  const WORD self = offsetOf(g.data());
  std::vector<WORD> out;
  for (WORD off : *all)
    if (memberView(g, off).parent() == self) out.push_back(off);
  return out;
}

std::optional<RECT> groupUnion(const GraphicObjectView& g) {
  auto owned = ownedMembers(g);
  if (!owned || owned->empty()) return std::nullopt;
  std::optional<RECT> u;
  for (WORD off : *owned) {
    auto b = memberView(g, off).bounds();
    if (!b) continue;
    RECT r = *b;
    // The minimum and maximum below need left <= right and top <= bottom. Only the local copy is
    // turned; the member's stored bounds stay as they are.
    ORIENTRECT(&r);
    // Starting from the first member's rectangle keeps the origin out of the union: (10, 10, 50,
    // 40) and (30, 5, 90, 20) give (10, 5, 90, 40).
    if (!u) {
      u = r;
      continue;
    }
    u->left = std::min(u->left, r.left);
    u->top = std::min(u->top, r.top);
    u->right = std::max(u->right, r.right);
    u->bottom = std::max(u->bottom, r.bottom);
  }
  return u;
}

void* outermostGroup(void* object) {
  GraphicObjectView v = GraphicObjectView::of(object);
  void* found = nullptr;
  // The depth limit also ends the climb when damaged parent words form a loop.
  for (int depth = 0; v.valid() && depth <= GROUP_MAXDEPTH_HERE; ++depth) {
    uint8_t* owner = v.nearObject(v.parent(), nullptr);
    if (!owner || ql::load16(owner - 2) != GROUP_TYPE) break;
    found = owner;
    v = GraphicObjectView::of(owner);
  }
  return found;
}

}  // namespace ql::render

using namespace ql::render;

extern "C" {

BOOL GROUPRECALCBOUNDS(CDBSTATUS* st, void* group) {
  GraphicObjectView g = GraphicObjectView::of(group);
  // Needed only to tell damage from emptiness, since groupUnion answers nullopt for both.
  auto members = ownedMembers(g);
  if (!members) {
    *st = CDBSTATUS_DAMAGED;
    return FALSE;
  }
  auto u = groupUnion(g);
  if (!u) return TRUE;  // an empty group keeps what it had
  // This group's bounds must be stored before the owner is recomputed below, because the owner's
  // union reads them.
  g.setRect(head::kBounds, *u);
  g.setRect(GROUP_RECT2, *u);
  OBJTOUCH(group);
  // An enclosing group takes the news too.
  if (uint8_t* owner = g.nearObject(g.parent(), nullptr); owner && ql::load16(owner - 2) == GROUP_TYPE)
    return GROUPRECALCBOUNDS(st, owner);
  return TRUE;
}

BOOL GROUPMOVE(CDBSTATUS* st, void* group, SHORT dx, SHORT dy) {
  GraphicObjectView g = GraphicObjectView::of(group);
  auto members = ownedMembers(g);
  if (!members) {
    *st = CDBSTATUS_DAMAGED;
    return FALSE;
  }
  for (WORD off : *members) {
    // Each member moves as it moves alone (vertices, arcs and damage its class's).
    OBJEXPORTMSGNEAR(st, memberView(g, off).data(), GOMSG_MOVE, dx, dy, OBJMODE_MESSAGE);
    // The first failure ends the move: members already moved stay moved, and the group's bounds
    // are not recomputed.
    if (*st) return FALSE;
  }
  // With members, the new bounds come from their union after the move; only an empty group has its
  // own rectangle shifted, each edge clamped to 16 bits.
  if (!members->empty()) return GROUPRECALCBOUNDS(st, group);
  auto b = g.bounds();
  if (b) g.setRect(head::kBounds, RECT{clamp16(long(b->left) + dx), clamp16(long(b->top) + dy),
                                       clamp16(long(b->right) + dx), clamp16(long(b->bottom) + dy)});
  return TRUE;
}

BOOL GROUPSETBOUNDS(CDBSTATUS* st, void* group, const RECT* bounds) {
  GraphicObjectView g = GraphicObjectView::of(group);
  auto members = ownedMembers(g);
  // A copy taken before any member changes, so every member is mapped from the same old rectangle
  // even if the group's stored bounds change during the loop.
  auto old = g.bounds();
  if (!members || !old) {
    *st = CDBSTATUS_DAMAGED;
    return FALSE;
  }
  RECT to = *bounds;
  ORIENTRECT(&to);
  for (WORD off : *members) {
    GraphicObjectView m = memberView(g, off);
    auto b = m.bounds();
    if (!b) continue;
    // Each edge is mapped on its own, so members that shared an edge still do. With the group
    // going from 0..200 to 100..500, a member at 50..100 lands at 200..300.
    RECT r{mapCoord(b->left, old->left, old->right, to.left, to.right),
           mapCoord(b->top, old->top, old->bottom, to.top, to.bottom),
           mapCoord(b->right, old->left, old->right, to.left, to.right),
           mapCoord(b->bottom, old->top, old->bottom, to.top, to.bottom)};
    if (!setMemberBounds(st, m.data(), r)) return FALSE;
  }
  if (members->empty()) {
    g.setRect(head::kBounds, to);
    g.setRect(GROUP_RECT2, to);
    return TRUE;
  }
  // The final bounds are the union of what the members took, which rounding can make differ
  // slightly from the rectangle asked for.
  return GROUPRECALCBOUNDS(st, group);
}

DWORD GROUPMSGPROC(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  GraphicObjectView g = GraphicObjectView::of(object);
  if (!g.valid()) {
    *st = CDBSTATUS_BAD_HANDLE;
    return 0;
  }
  switch (number) {
    case GOMSG_DESTROY:
      // The members are freed while the group's record can still list them; the graphic class then
      // handles the same message for the group itself.
      destroyGroup(g);
      return GRAPHICMSGPROC(st, object, number, a, b);
    case GOMSG_MOVE:
      GROUPMOVE(st, object, static_cast<SHORT>(a), static_cast<SHORT>(b));
      return 0;
    case GOMSG_SETBOUNDS: {
      if (!a) {
        *st = CDBSTATUS_BUFFER_TOO_SMALL;
        return 0;
      }
      GROUPSETBOUNDS(st, object, reinterpret_cast<const RECT*>(a));
      return 0;
    }
    case GOMSG_MEMBERBOUNDS:
      GROUPRECALCBOUNDS(st, object);
      return 0;
    case GOMSG_POINTTEST: {
      // Hit where a visible member is hit.
      auto members = ownedMembers(g);
      if (!members) return 0;
      // Both points and tolerances arrive packed, x in the low word and y in the high one; the
      // casts keep negative coordinates negative. A zero b selects the default tolerance.
      const POINT pt{static_cast<SHORT>(LOWORD(a)), static_cast<SHORT>(HIWORD(a))};
      const HITTOLERANCE tol = b ? HITTOLERANCE{static_cast<SHORT>(LOWORD(b)), static_cast<SHORT>(HIWORD(b))}
                                 : hitTolerance();
      // objectHit skips hidden members and sends this same message to a member that is a group, so
      // nested groups are searched too.
      for (auto it = members->rbegin(); it != members->rend(); ++it)
        if (objectHit(memberView(g, *it).data(), pt, tol)) return 1;
      return 0;
    }
    default:
      return GRAPHICMSGPROC(st, object, number, a, b);
  }
}

DWORD GROUPGETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  GraphicObjectView g = GraphicObjectView::of(object);
  if (!g.valid()) {
    *st = CDBSTATUS_BAD_HANDLE;
    return 0;
  }
  if (number == GOPROP_OBJECTS) return writeObjects(st, g, a, b);
  return GRAPHICGETPROP(st, object, number, a, b);
}

DWORD GROUPSETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  GraphicObjectView g = GraphicObjectView::of(object);
  if (!g.valid()) {
    *st = CDBSTATUS_BAD_HANDLE;
    return 0;
  }
  switch (number) {
    case GOPROP_BOUNDS:
    case GOPROP_BOUNDSQUIET: {
      if (!a || b < 8) {
        *st = CDBSTATUS_BUFFER_TOO_SMALL;
        return 0;
      }
      RECT r = loadRectBytes(reinterpret_cast<const BYTE*>(a));
      if (!GROUPSETBOUNDS(st, object, &r)) return 0;
      // GROUPSETBOUNDS returns for an empty group without reaching GROUPRECALCBOUNDS, so in that
      // case the owning group is told only here.
      if (number == GOPROP_BOUNDS)
        if (uint8_t* owner = g.nearObject(g.parent(), nullptr); owner && ql::load16(owner - 2) == GROUP_TYPE)
          GROUPRECALCBOUNDS(st, owner);
      return *st ? 0 : 1;
    }
    case GOPROP_POSITION: {
      auto old = g.bounds();
      if (!old) return 0;
      // A position is turned into a distance from the current top left corner: a group at left 100
      // sent to 250 moves by 150.
      const SHORT dx = clamp16(long(static_cast<SHORT>(LOWORD(a))) - old->left);
      const SHORT dy = clamp16(long(static_cast<SHORT>(HIWORD(a))) - old->top);
      return GROUPMOVE(st, object, dx, dy) ? 1 : 0;
    }
    case GOPROP_SIZE: {
      auto old = g.bounds();
      if (!old) return 0;
      // The top left corner stays fixed. A negative width is turned round by GROUPSETBOUNDS: left
      // 100 with width -30 becomes 70..100.
      RECT r{old->left, old->top, clamp16(long(old->left) + static_cast<SHORT>(LOWORD(a))),
             clamp16(long(old->top) + static_cast<SHORT>(HIWORD(a)))};
      return GROUPSETBOUNDS(st, object, &r) ? 1 : 0;
    }
    case GOPROP_OBJECTS:
      *st = CDBSTATUS_NOT_APPLICABLE;  // members come and go through grouping, never by a set
      return 0;
    default:
      return GRAPHICSETPROP(st, object, number, a, b);
  }
}

}  // extern "C"
