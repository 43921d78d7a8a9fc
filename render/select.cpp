// The selection list of each instance, the selection notification, the
// property requests of the selected objects and the table of the selection
// commands (the clipboard ones are in selectclip.cpp).
//
// Invariants: a selection lists objects of its instance's current layer's
// drawing order, each once, in drawing order; a command that changes
// objects without recording them for undo discards the undo log, so that the
// log never names a state the objects have left.
#include "render/select.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/user.h"
#include "render/classes.h"
#include "render/combo.h"
#include "render/create.h"
#include "render/display.h"
#include "render/focus.h"
#include "render/gobject.h"
#include "render/group.h"
#include "render/hittest.h"
#include "render/propids.h"
#include "render/select_internal.h"
#include "render/undo.h"
#include "render/undo_internal.h"
#include "store/client.h"
#include "store/layer.h"
#include "store/dispatch.h"
#include "store/layerlist.h"
#include "store/members.h"
#include "store/pagelist.h"

namespace ql::render::sel {
namespace {

// The layer numbers handed to viewLayerObject: THREADCURRENTLAYER picks one of the two by the
// client's view state, backgroundOf asks for the first.
constexpr int kBackground = 0, kPage = 1;
constexpr int kMaxDepth = GROUP_MAXDEPTH_HERE;

// An instance gets its entry the first time selectionFor asks for it. A std::map keeps references
// to its values valid while other entries are added, so a Selection& held across calls stays good
// until resetSelectionForTesting empties the map.
std::map<WORD, Selection>& selections() {
  static std::map<WORD, Selection> m;
  return m;
}

// Clears the status before sending, so afterwards *st speaks for this one message. In a loop of
// calls an earlier failure is lost unless the loop tests *st between them.
DWORD tell(CDBSTATUS* st, void* object, WORD number, OBJARG a = 0, OBJARG b = 0) {
  *st = 0;
  return OBJMSGNEAR(st, object, number, a, b);
}

std::optional<RECT> boundsOf(void* object) { return GraphicObjectView::of(object).bounds(); }

bool visible(void* object) { return GraphicObjectView::of(object).flag(GOF_VISIBLE); }

// The argument block of GOMSG_GROUP and GOMSG_UNGROUP: a count word, then one word for each
// offset. Two objects at 0x120 and 0x180 make 6 bytes holding the words 2, 0x120, 0x180.
std::vector<BYTE> selectionBlock(const std::vector<WORD>& objects) {
  std::vector<BYTE> b(2 + 2 * objects.size());
  ql::store16(b.data(), static_cast<WORD>(objects.size()));
  for (size_t i = 0; i < objects.size(); ++i) ql::store16(b.data() + 2 + 2 * i, objects[i]);
  return b;
}

WORD clientStateOfInstance(WORD instance) {
  CDBINSTANCE* in = ql::store::instanceOf(instance);
  return in ? in->hClientState : 0;
}

// ---- the commands

struct Ctx {
  WORD instance;
  // Not null inside a command: CDBSENDSELECT answers SEL_ST_NOVIEW before it builds the context
  // when the instance has no current layer.
  void* layer;
  // The caller's two arguments as they came. What they mean depends on the command: the low word
  // of flags may be an offset, a type, an index or a mode, while cmdInRect reads a coordinate from
  // each of the four words.
  DWORD flags;
  DWORD arg;
  WORD lo() const { return LOWORD(flags); }
  WORD hi() const { return HIWORD(flags); }
};

// Exactly one selected object, or a status (55 several, 62 none).
uint8_t* theOne(CDBSTATUS* st, const Ctx& c) {
  // The result can also be null with *st still 0, when the listed offset has no valid record in
  // the layer, so callers test the pointer and not the status.
  const std::vector<WORD>& s = selectionFor(c.instance).objects;
  if (s.size() != 1) return *st = s.empty() ? SEL_ST_NONE : SEL_ST_SEVERAL, nullptr;
  return recordIn(c.layer, s[0]);
}

// Records an object's place for undo: its members first (a group's bounds
// are undone before its members' exact places), then its points and bounds.
// False with status 15 when the log could not keep an entry and the shell
// stopped the action (what it had recorded is undone already).
bool recordPlace(CDBSTATUS* st, WORD instance, void* layer, void* object, int depth = 0) {
  GraphicObjectView v = GraphicObjectView::of(object);
  // A member offset without a valid record is skipped. At kMaxDepth a nested group is still
  // recorded itself, but its members are no longer entered, which bounds the recursion.
  if (v.type() == GROUP_TYPE && depth < kMaxDepth)
    for (WORD m : ownedMembers(v).value_or(std::vector<WORD>{}))
      if (uint8_t* p = recordIn(layer, m); p && !recordPlace(st, instance, layer, p, depth + 1)) return false;
  // Step 0 saves the object's points, step 1 its bounds. Only UNDO_ST_MEMORY ends the action;
  // other statuses of the log are dropped, and a caller that gets true finds *st at 0.
  for (int step = 0; step < 2; ++step) {
    CDBSTATUS ls = 0;
    if (step == 0) UNDOSAVEOBJECT(&ls, instance, object);
    else UNDOLOGPROPERTY(&ls, instance, object, GOPROP_BOUNDS);
    if (ls == UNDO_ST_MEMORY) return *st = ls, false;
  }
  *st = 0;
  return true;
}

// A message that changes the object's place or points, recorded first in
// one undo group; nothing is sent when the log stopped the action.
DWORD changeRecorded(CDBSTATUS* st, const Ctx& c, void* object, WORD message, OBJARG a, OBJARG b) {
  UNDOBEGINGROUP(st, c.instance);
  DWORD r = 0;
  if (recordPlace(st, c.instance, c.layer, object)) {
    // The area is marked for redrawing before and after the message: first the place the object
    // leaves, then the place it has taken. Without the first call its old image would stay on the
    // screen.
    damageWhole(c.instance, object);
    r = tell(st, object, message, a, b);
    damageWhole(c.instance, object);
  }
  // The group is closed on both paths, also when recording stopped the action. It has a status of
  // its own so that closing cannot overwrite what the message or recordPlace left in *st.
  CDBSTATUS es = 0;
  UNDOENDGROUP(&es, c.instance);
  return r;
}

// Opens no undo group itself: cmdMove and cmdAlign hold one group around all their calls, so that
// moving several objects is undone as one step.
void moveBy(CDBSTATUS* st, const Ctx& c, void* object, int dx, int dy) {
  if (!recordPlace(st, c.instance, c.layer, object)) return;
  damageWhole(c.instance, object);
  tell(st, object, GOMSG_MOVE, static_cast<OBJARG>(dx), static_cast<OBJARG>(dy));
  damageWhole(c.instance, object);
}

// With the page itself selected the page is cleared instead of objects. Otherwise the objects go
// through the undo log, which is why UNDOCLEAR is not called here; the offsets are a copy and do
// not depend on the live list during the removal.
DWORD cmdClear(CDBSTATUS* st, Ctx& c) {
  if (pageItselfSelected(c.instance)) return clearPageCommand(st, c.instance, c.layer, UNDOOP_CLEARED);
  const std::vector<WORD> objects = selectedInOrder(c.instance, c.layer);
  if (objects.empty()) return *st = SEL_ST_NONE, 0;
  undoRemoveObjects(st, c.instance, c.layer, objects, UNDOOP_CLEARED);
  return 0;
}

DWORD cmdNone(CDBSTATUS*, Ctx& c) {
  // Replacing the whole Selection also closes the open group and drops the page and frame flags,
  // whereas selectOnly keeps the open group.
  selectionFor(c.instance) = Selection{};
  UNDOCLEAR(c.instance);
  return 0;
}

// Shared by the commands that select by a test. It looks at the candidates, so with a group open
// only that group's members can be chosen, and hidden objects are left out before pick sees them.
// The result is the number chosen; choosing none empties the selection without an error.
template <typename Pick>
DWORD selectWhere(Ctx& c, Pick pick) {
  std::vector<WORD> chosen;
  for (WORD off : candidates(c.instance, c.layer))
    if (uint8_t* p = recordIn(c.layer, off); p && visible(p) && pick(p)) chosen.push_back(off);
  selectOnly(c.instance, chosen);
  UNDOCLEAR(c.instance);
  return static_cast<DWORD>(chosen.size());
}

DWORD cmdAll(CDBSTATUS*, Ctx& c) {
  return selectWhere(c, [](void*) { return true; });
}
DWORD cmdByType(CDBSTATUS*, Ctx& c) {
  const WORD type = c.lo();
  return selectWhere(c, [type](void* p) { return GraphicObjectView::of(p).type() == type; });
}
DWORD cmdInRect(CDBSTATUS*, Ctx& c) {
  // Four signed words: flags holds left and top, arg holds right and bottom. Flags 0x000A0014 with
  // arg 0x00640078 give left 20, top 10, right 120, bottom 100. The casts to SHORT keep negative
  // coordinates: 0xFFF6 is -10, not 65526.
  const RECT r{static_cast<SHORT>(LOWORD(c.flags)), static_cast<SHORT>(HIWORD(c.flags)),
               static_cast<SHORT>(LOWORD(c.arg)), static_cast<SHORT>(HIWORD(c.arg))};
  return selectWhere(c, [&r](void* p) {
    auto b = boundsOf(p);
    // The object must lie wholly inside, and touching an edge counts as inside. For the rectangle
    // 20, 10, 120, 100 an object with exactly these bounds is chosen, one whose left is 19 is not.
    return b && b->left >= r.left && b->top >= r.top && b->right <= r.right && b->bottom <= r.bottom;
  });
}

DWORD cmdAdd(CDBSTATUS* st, Ctx& c) {
  SELADD(st, c.instance, c.lo(), FALSE);
  // A refused object leaves both the selection and the undo log as they were.
  if (!*st) UNDOCLEAR(c.instance);
  return 0;
}
DWORD cmdRemove(CDBSTATUS* st, Ctx& c) {
  SELREMOVE(st, c.instance, c.lo());
  UNDOCLEAR(c.instance);
  return 0;
}
// Differs from cmdAdd in two ways: the undo log is kept, and the kQuiet mark of its row stops the
// notification afterwards. Offset 0 is no object, so it is free to stand for the frame.
DWORD cmdAddQuiet(CDBSTATUS* st, Ctx& c) {
  if (!c.lo()) {
    // No object: the window's frame itself.
    selectFrame(c.instance);
    return 0;
  }
  SELADD(st, c.instance, c.lo(), TRUE);
  return 0;
}
DWORD cmdRemoveQuiet(CDBSTATUS* st, Ctx& c) {
  SELREMOVE(st, c.instance, c.lo());
  return 0;
}
// Mode 1 of GOMSG_FINDOBJECT looks up by identifier, here all 32 bits of flags; drawingOrder uses
// mode 0 with an index. The message's status is dropped and callers take 0 to mean that there is
// no such object.
WORD byId(Ctx& c) {
  CDBSTATUS st = 0;
  return static_cast<WORD>(OBJMSGNEAR(&st, c.layer, GOMSG_FINDOBJECT, 1, static_cast<OBJARG>(c.flags)));
}
DWORD cmdAddId(CDBSTATUS* st, Ctx& c) {
  const WORD off = byId(c);
  if (!off) return *st = SEL_ST_PAST, 0;
  SELADD(st, c.instance, off, FALSE);
  if (!*st) UNDOCLEAR(c.instance);
  return 0;
}
DWORD cmdRemoveId(CDBSTATUS* st, Ctx& c) {
  // An unknown identifier is no error here, unlike in cmdAddId, and the undo log is discarded
  // whether or not something was removed.
  if (const WORD off = byId(c)) SELREMOVE(st, c.instance, off);
  UNDOCLEAR(c.instance);
  return 0;
}

DWORD cmdPage(CDBSTATUS*, Ctx& c) {
  Selection& s = selectionFor(c.instance);
  // The object list and the page flag exclude each other: this empties the list when it sets the
  // flag, and SELADD clears the flags when it lists an object.
  s.objects.clear();
  s.flags = kPageItself;
  UNDOCLEAR(c.instance);
  return 0;
}

DWORD cmdHitTest(CDBSTATUS* st, Ctx& c) {
  const std::vector<WORD>& s = selectionFor(c.instance).objects;
  // Walks from the last drawn object to the first, so where handles overlap the one on top
  // answers. The first nonzero reply ends the search; when nothing is hit, statuses left by
  // objects that could not answer are cleared.
  for (auto it = s.rbegin(); it != s.rend(); ++it)
    if (uint8_t* p = recordIn(c.layer, *it))
      if (DWORD r = tell(st, p, GOMSG_HITHANDLES, static_cast<OBJARG>(c.arg), 0)) return r;
  *st = 0;
  return 0;
}

DWORD cmdKindOf(CDBSTATUS* st, Ctx& c) {
  const Selection& s = selectionFor(c.instance);
  // The flags are tested before the list, since the list is empty when the page or the frame is
  // selected and would otherwise report SEL_ST_NONE. An index past the end gives 0 without an
  // error, while cmdIdOf reports SEL_ST_PAST for it.
  if (s.flags & kPageItself) return SELKIND_PAGE;
  if (s.flags & kFrame) return SELKIND_FRAME;
  if (s.objects.empty()) return *st = SEL_ST_NONE, 0;
  if (c.lo() >= s.objects.size()) return 0;
  return GraphicObjectView::of(recordIn(c.layer, s.objects[c.lo()])).type();
}

DWORD cmdIdOf(CDBSTATUS* st, Ctx& c) {
  const Selection& s = selectionFor(c.instance);
  if (c.lo() >= s.objects.size()) return *st = SEL_ST_PAST, 0;
  return GraphicObjectView::of(recordIn(c.layer, s.objects[c.lo()])).id();
}

// Counts the object itself and, for a group, everything nested in it. A group holding two objects
// of a type and an inner group with a third gives 3 for that type, and 2 when the type asked for
// is GROUP_TYPE.
DWORD countType(BYTE* base, WORD off, WORD type, int depth) {
  GraphicObjectView v = GraphicObjectView::of(base + off);
  if (!v.valid()) return 0;
  DWORD n = v.type() == type ? 1 : 0;
  if (v.type() == GROUP_TYPE && depth < kMaxDepth)
    for (WORD m : ownedMembers(v).value_or(std::vector<WORD>{})) n += countType(base, m, type, depth + 1);
  return n;
}
DWORD cmdCountType(CDBSTATUS*, Ctx& c) {
  DWORD n = 0;
  for (WORD off : selectionFor(c.instance).objects) n += countType(baseOf(c.layer), off, c.lo(), 0);
  return n;
}

DWORD cmdGroup(CDBSTATUS* st, Ctx& c) {
  // The block is built in drawing order, not in the order of selecting. Fewer than two objects are
  // refused with SEL_ST_NONE, even when one is selected.
  const std::vector<WORD> objects = selectedInOrder(c.instance, c.layer);
  if (objects.size() < 2) return *st = SEL_ST_NONE, 0;
  std::vector<BYTE> block = selectionBlock(objects);
  tell(st, c.layer, GOMSG_GROUP, reinterpret_cast<OBJARG>(block.data()), clientStateOfInstance(c.instance));
  if (*st) return 0;
  // The new group holds the first object: it becomes the selection.
  const WORD group = GraphicObjectView::of(recordIn(c.layer, objects[0])).parent();
  selectOnly(c.instance, recordIn(c.layer, group) ? std::vector<WORD>{group} : std::vector<WORD>{});
  return 0;
}

DWORD cmdUngroup(CDBSTATUS* st, Ctx& c) {
  uint8_t* group = theOne(st, c);
  // Replaces the status of theOne: several selected objects, or one that is no group, are reported
  // as SEL_ST_NONE too.
  if (!group || GraphicObjectView::of(group).type() != GROUP_TYPE) return *st = SEL_ST_NONE, 0;
  // The members, the group's offset and the block are all taken before the message is sent and the
  // selection is emptied: afterwards the group no longer owns its members and the list no longer
  // names it. If the message fails, the selection stays empty.
  const std::vector<WORD> members = ownedMembers(GraphicObjectView::of(group)).value_or(std::vector<WORD>{});
  const WORD offsetOfGroup = selectionFor(c.instance).objects[0];
  std::vector<BYTE> block = selectionBlock(selectionFor(c.instance).objects);
  selectionFor(c.instance) = Selection{};
  tell(st, c.layer, GOMSG_UNGROUP, reinterpret_cast<OBJARG>(block.data()), clientStateOfInstance(c.instance));
  if (*st) return 0;
  // The group taken apart lives on in the log's entry; without one it goes now.
  if (!undoKeeps(c.instance, offsetOfGroup, UNDOOP_UNGROUPED)) {
    UNDOCLEAR(c.instance);
    CDBSTATUS ds = 0;
    GRAPHICDELETE(&ds, group);
  }
  selectOnly(c.instance, members);
  return 0;
}

DWORD cmdOrder(CDBSTATUS* st, Ctx& c) {
  const WORD mode = c.lo();
  if (mode > CDBORDER_BACKWARD) return *st = SEL_ST_UNKNOWN, 0;
  std::vector<WORD> objects = selectedInOrder(c.instance, c.layer);
  // Several objects keep their order among themselves: to the front and to
  // the back each goes in turn from the one that ends farthest; one step
  // forward or backward from the one that leads the way.
  if (mode == CDBORDER_BACK || mode == CDBORDER_FORWARD) std::reverse(objects.begin(), objects.end());
  // With A, B, C in drawing order, sending to the back handles C, B, A in turn: each goes behind
  // the one before, and the result is again A, B, C. A failure stops the loop, but objects already
  // moved keep their new places. Nothing here is recorded for undo, hence the UNDOCLEAR that
  // follows on success and failure alike.
  for (WORD off : objects) {
    tell(st, c.layer, GOMSG_REORDER, static_cast<OBJARG>(MAKELONG(0, off)), mode);
    if (*st) break;
  }
  UNDOCLEAR(c.instance);
  return 0;
}

DWORD cmdSetBounds(CDBSTATUS* st, Ctx& c) {
  uint8_t* object = theOne(st, c);
  // The rectangle arrives as a token in arg and has to be turned back into a pointer. A token that
  // yields null is refused before anything is recorded for undo.
  const void* rect = PlatformPtrFromLParam(static_cast<LPARAM>(c.arg));
  if (!object) return 0;
  if (!rect) return *st = SEL_ST_UNKNOWN, 0;
  return changeRecorded(st, c, object, GOMSG_SETBOUNDS, reinterpret_cast<OBJARG>(rect), 0);
}

DWORD cmdBoundsChanged(CDBSTATUS* st, Ctx& c) {
  DWORD r = 0;
  // Result and status are those of the last object told, because each tell starts with a fresh
  // status.
  for (WORD off : selectionFor(c.instance).objects)
    if (uint8_t* p = recordIn(c.layer, off)) r = tell(st, p, GOMSG_BOUNDSCHANGED, 0, 0);
  return r;
}

DWORD cmdMove(CDBSTATUS* st, Ctx& c) {
  const std::vector<WORD> objects = selectedInOrder(c.instance, c.layer);
  if (objects.empty()) return *st = SEL_ST_NONE, 0;
  // The distances are signed words: arg 0xFFFB000A moves by 10 across and -5 down.
  const int dx = static_cast<SHORT>(LOWORD(c.arg)), dy = static_cast<SHORT>(HIWORD(c.arg));
  UNDOBEGINGROUP(st, c.instance);
  // The test of *st ends the moving at the first failure, and also when the undo group could not
  // be begun. Objects moved before that are not put back by this loop.
  for (WORD off : objects)
    if (uint8_t* p = recordIn(c.layer, off); p && !*st) moveBy(st, c, p, dx, dy);
  CDBSTATUS es = 0;
  UNDOENDGROUP(&es, c.instance);
  return 0;
}

// Align rules: the edge or centre every object takes from the union.
enum : WORD { kLeft = 0, kRight = 1, kTop = 2, kBottom = 3, kVerticalCentres = 4, kHorizontalCentres = 5 };

DWORD cmdAlign(CDBSTATUS* st, Ctx& c) {
  const WORD rule = c.lo();
  if (rule > kHorizontalCentres) return *st = SEL_ST_UNKNOWN, 0;
  const std::vector<WORD> objects = selectedInOrder(c.instance, c.layer);
  if (objects.empty()) return *st = SEL_ST_NONE, 0;
  // The union is complete before the first object moves. If it were taken during the moves, the
  // edge to align to would shift with them.
  std::optional<RECT> u;
  for (WORD off : objects)
    if (auto b = boundsOf(recordIn(c.layer, off))) {
      if (!u) u = *b;
      UnionRect(&*u, &*u, &*b);
    }
  if (!u) return 0;
  UNDOBEGINGROUP(st, c.instance);
  for (WORD off : objects) {
    uint8_t* p = recordIn(c.layer, off);
    auto b = p ? boundsOf(p) : std::nullopt;
    if (!b) continue;
    // Each rule changes one direction. With a union from 10 to 110 and an object from 40 to 60
    // across, left gives dx -30, right gives +50, and the centres give 60 - 50 = +10.
    int dx = 0, dy = 0;
    switch (rule) {
      case kLeft: dx = u->left - b->left; break;
      case kRight: dx = u->right - b->right; break;
      case kTop: dy = u->top - b->top; break;
      case kBottom: dy = u->bottom - b->bottom; break;
      case kVerticalCentres: dx = (u->left + u->right) / 2 - (b->left + b->right) / 2; break;
      default: dy = (u->top + u->bottom) / 2 - (b->top + b->bottom) / 2; break;
    }
    // An object already in place is left alone, so it adds no undo entries and is not redrawn.
    if (dx || dy) moveBy(st, c, p, dx, dy);
  }
  CDBSTATUS es = 0;
  UNDOENDGROUP(&es, c.instance);
  return 0;
}

// ---- handles and vertices of the selected objects

constexpr WORD kSizingHandles = 8;
constexpr WORD kNotifyHandle = 42, kNotifyVertexHandle = 45;

// Sends a rectangle by token, because the notification carries numbers and not pointers. The token
// is released as soon as the notification returns, so the receiver must read the rectangle during
// the call.
void tellRect(WORD instance, WORD code, const RECT& r) {
  const LPARAM token = PlatformLParamFromPtr(&r);
  CDBNOTIFYINSTANCE(instance, code, 0, 0, static_cast<DWORD>(token));
  PlatformReleaseLParam(token);
}

DWORD cmdHandles(CDBSTATUS* st, Ctx& c) {
  // A nonzero low word asks about that one object, whether selected or not; 0 asks about the whole
  // selection.
  std::vector<WORD> objects = c.lo() ? std::vector<WORD>{c.lo()} : selectedInOrder(c.instance, c.layer);
  DWORD count = 0;
  for (WORD off : objects) {
    uint8_t* p = recordIn(c.layer, off);
    if (!p) continue;
    RECT rects[kSizingHandles] = {};
    const DWORD n = tell(st, p, GOMSG_HANDLERECTS, reinterpret_cast<OBJARG>(rects), kSizingHandles);
    // Only rectangles that fit the array are sent, even if the object reports more. An object that
    // fails sends nothing and adds nothing to the count, and its status is cleared so that the
    // others are still handled.
    for (DWORD i = 0; !*st && i < n && i < kSizingHandles; ++i) tellRect(c.instance, kNotifyHandle, rects[i]);
    count += *st ? 0 : n;
    *st = 0;
  }
  return count;
}

DWORD cmdVertexRects(CDBSTATUS* st, Ctx& c) {
  uint8_t* object = theOne(st, c);
  if (!object) return 0;
  std::vector<RECT> rects(kMaxVertices);
  const DWORD n = tell(st, object, GOMSG_VERTEXRECTS, reinterpret_cast<OBJARG>(rects.data()),
                       static_cast<OBJARG>(rects.size()));
  // The rectangles go out as notifications, one for each vertex and at most kMaxVertices; the
  // command's own result is 0 in every case.
  for (DWORD i = 0; !*st && i < n && i < rects.size(); ++i) tellRect(c.instance, kNotifyVertexHandle, rects[i]);
  return 0;
}

DWORD cmdHitVertices(CDBSTATUS* st, Ctx& c) {
  uint8_t* object = theOne(st, c);
  return object ? tell(st, object, GOMSG_HITVERTICES, static_cast<OBJARG>(c.flags), static_cast<OBJARG>(c.arg)) : 0;
}

DWORD cmdRecordVertex(CDBSTATUS* st, Ctx& c) {
  uint8_t* object = theOne(st, c);
  if (!object) return 0;
  // Records the vertex and changes nothing. The result is 1 when the log took the entry.
  return UNDOLOGVERTEX(st, c.instance, object, c.lo()) ? 1 : 0;
}

// A vertex edit of the one selected object, its points recorded first.
DWORD editVertex(CDBSTATUS* st, Ctx& c, WORD message, OBJARG a, OBJARG b) {
  uint8_t* object = theOne(st, c);
  return object ? changeRecorded(st, c, object, message, a, b) : 0;
}
// In these four the low word of flags goes out as the message's first argument. Setting and moving
// pass arg as the second, deleting and inserting pass 0.
DWORD cmdSetVertex(CDBSTATUS* st, Ctx& c) { return editVertex(st, c, GOMSG_SETVERTEX, c.lo(), static_cast<OBJARG>(c.arg)); }
DWORD cmdMoveVertex(CDBSTATUS* st, Ctx& c) { return editVertex(st, c, GOMSG_MOVEVERTEX, c.lo(), static_cast<OBJARG>(c.arg)); }
DWORD cmdDeleteVertex(CDBSTATUS* st, Ctx& c) { return editVertex(st, c, GOMSG_DELETEVERTEX, c.lo(), 0); }
DWORD cmdInsertVertex(CDBSTATUS* st, Ctx& c) { return editVertex(st, c, GOMSG_INSERTVERTEX, c.lo(), 0); }

// Empty on purpose of its table row: the row has no kQuiet mark, so CDBSENDSELECT sends the
// selection notification again after it.
DWORD cmdResend(CDBSTATUS*, Ctx&) { return 0; }
DWORD cmdFits(CDBSTATUS*, Ctx&) { return 1; }
DWORD cmdCopy(CDBSTATUS* st, Ctx& c) { return copyCommand(st, c.instance, c.layer, c.flags); }
DWORD cmdCut(CDBSTATUS* st, Ctx& c) { return cutCommand(st, c.instance, c.layer, c.flags); }
DWORD cmdPaste(CDBSTATUS* st, Ctx& c) { return pasteCommand(st, c.instance, c.layer, c.flags); }
DWORD cmdPasteLink(CDBSTATUS* st, Ctx& c) { return pasteCommand(st, c.instance, c.layer, c.flags, true); }
DWORD cmdDuplicate(CDBSTATUS* st, Ctx& c) { return duplicateCommand(st, c.instance, c.layer); }
DWORD cmdKeepProportions(CDBSTATUS* st, Ctx& c) { return keepProportionsCommand(st, c.instance, c.layer, c.flags); }
DWORD cmdRectTest(CDBSTATUS* st, Ctx& c) { return rectTestCommand(st, c.instance, c.layer, c.flags, c.arg); }
DWORD cmdOpenGroup(CDBSTATUS* st, Ctx& c) { return openGroupCommand(st, c.instance, c.layer, c.flags); }
DWORD cmdNewObject(CDBSTATUS* st, Ctx& c) { return newObjectCommand(st, c.instance, c.layer, c.flags, c.arg); }

// What CDBSENDSELECT leaves out after the command: kQuiet the selection notification, kNoCaret the
// FOCUSREFRESH. The marks are independent bits, and a row with 0 gets both calls.
enum : BYTE { kQuiet = 1, kNoCaret = 2 };
struct Command {
  WORD command;
  DWORD (*run)(CDBSTATUS*, Ctx&);
  BYTE marks;
};
constexpr Command kCommands[] = {
    {SEL_CUT, cmdCut, 0},
    {SEL_COPY, cmdCopy, kQuiet},
    {SEL_CLEAR, cmdClear, 0},
    {SEL_PASTE, cmdPaste, 0},
    {SEL_NONE, cmdNone, 0},
    {SEL_ALL, cmdAll, 0},
    {SEL_ADD, cmdAdd, 0},
    {SEL_REMOVE, cmdRemove, 0},
    {SEL_HITTEST, cmdHitTest, kQuiet},
    {SEL_GROUP, cmdGroup, 0},
    {SEL_UNGROUP, cmdUngroup, 0},
    {SEL_KINDOF, cmdKindOf, kQuiet},
    {SEL_ORDER, cmdOrder, kQuiet},
    {SEL_SETBOUNDS, cmdSetBounds, kNoCaret},
    {SEL_SETBOUNDS2, cmdSetBounds, kNoCaret},
    {SEL_BOUNDSCHANGED, cmdBoundsChanged, 0},
    {SEL_HANDLES, cmdHandles, kQuiet},
    {SEL_RECORDVERTEX, cmdRecordVertex, kNoCaret},
    {SEL_SETVERTEX, cmdSetVertex, kNoCaret},
    {SEL_MOVEVERTEX, cmdMoveVertex, 0},
    {SEL_VERTEXRECTS, cmdVertexRects, kQuiet},
    {SEL_HITVERTICES, cmdHitVertices, kQuiet},
    {SEL_DELETEVERTEX, cmdDeleteVertex, kNoCaret},
    {SEL_INSERTVERTEX, cmdInsertVertex, kNoCaret},
    {SEL_MOVE, cmdMove, kNoCaret},
    {SEL_MOVE2, cmdMove, kNoCaret},
    {SEL_MOVE3, cmdMove, 0},
    {SEL_PAGE, cmdPage, 0},
    {SEL_ALIGN, cmdAlign, kNoCaret},
    {SEL_INRECT, cmdInRect, 0},
    {SEL_IDOF, cmdIdOf, kQuiet},
    {SEL_BYTYPE, cmdByType, 0},
    {SEL_RESEND, cmdResend, 0},
    {SEL_COUNTTYPE, cmdCountType, kQuiet},
    {SEL_DUPLICATE, cmdDuplicate, 0},
    {SEL_ADDQUIET, cmdAddQuiet, kQuiet},
    {SEL_REMOVEQUIET, cmdRemoveQuiet, kQuiet},
    {SEL_ADDID, cmdAddId, 0},
    {SEL_REMOVEID, cmdRemoveId, 0},
    {SEL_FITS, cmdFits, kQuiet},
    {SEL_NEWOBJECT, cmdNewObject, 0},
    {SEL_KEEPPROPORTIONS, cmdKeepProportions, kNoCaret},
    {SEL_RECTTEST, cmdRectTest, kNoCaret},
    {SEL_OPENGROUP, cmdOpenGroup, 0},
    {SEL_PASTELINK, cmdPasteLink, 0},
};

}  // namespace

// Creates an empty selection when the instance has none. selectionOf and selectionFlags search
// with find instead, so that asking leaves the map unchanged.
Selection& selectionFor(WORD instance) { return selections()[instance]; }

BYTE* baseOf(void* layer) { return layer ? ql::store::segmentBase(layer) : nullptr; }

// The gate from an offset to a record: null for offset 0, for the layer's own record and for
// anything that is not a valid object. Selection lists keep offsets, and an offset may outlive its
// object, so it is looked up again at each use.
uint8_t* recordIn(void* layer, WORD offset) {
  GraphicObjectView lv = GraphicObjectView::of(layer);
  uint8_t* p = lv.valid() && offset ? lv.nearObject(offset, nullptr) : nullptr;
  return p && p != layer && GraphicObjectView::of(p).valid() ? p : nullptr;
}

std::vector<WORD> drawingOrder(void* layer) {
  std::vector<WORD> out;
  if (!layer) return out;
  CDBSTATUS st = 0;
  const WORD n = static_cast<WORD>(OBJMSGNEAR(&st, layer, GOMSG_OBJECTCOUNT, 0, 0));
  // Stops at the first failing message and returns what was gathered so far; an offset without a
  // valid record is left out.
  for (WORD i = 0; !st && i < n; ++i) {
    const WORD off = static_cast<WORD>(OBJMSGNEAR(&st, layer, GOMSG_FINDOBJECT, 0, i));
    if (!st && recordIn(layer, off)) out.push_back(off);
  }
  return out;
}

uint8_t* groupOfLayer(void* layer, WORD offset) {
  uint8_t* g = recordIn(layer, offset);
  if (!g || GraphicObjectView::of(g).type() != GROUP_TYPE) return nullptr;
  void* top = outermostGroup(g);
  // A nested group is not itself in the drawing order, so its outermost group is looked up there
  // instead. The pointer becomes an offset by subtracting the segment's base: 0x10240 with the
  // base at 0x10000 is 0x0240. Without an outer group the offset given is used.
  const WORD topOff = top ? static_cast<WORD>(static_cast<BYTE*>(top) - baseOf(layer)) : offset;
  const std::vector<WORD> order = drawingOrder(layer);
  return std::find(order.begin(), order.end(), topOff) != order.end() ? g : nullptr;
}

// The objects that may be selected now: the open group's members, or the layer's drawing order
// when no group is open. It also has a side effect: an open group that is no longer part of this
// layer is closed here.
std::vector<WORD> candidates(WORD instance, void* layer) {
  Selection& s = selectionFor(instance);
  uint8_t* g = s.openGroup ? groupOfLayer(layer, s.openGroup) : nullptr;
  if (!g) {
    s.openGroup = 0;
    return drawingOrder(layer);
  }
  return ownedMembers(GraphicObjectView::of(g)).value_or(std::vector<WORD>{});
}

std::vector<WORD> selectedInOrder(WORD instance, void* layer) {
  const std::vector<WORD>& s = selectionFor(instance).objects;
  std::vector<WORD> out;
  // Walking the candidates rather than the list gives drawing order and drops listed offsets that
  // are no candidates. Candidates 10, 20, 30 with the list 30, 10, 99 give 10, 30.
  for (WORD off : candidates(instance, layer))
    if (std::find(s.begin(), s.end(), off) != s.end()) out.push_back(off);
  return out;
}

WORD bindingOf(WORD instance, void* layer) {
  CDBINSTANCE* in = ql::store::instanceOf(instance);
  CDBCLIENTSTATE* cs = in ? ql::store::clientStateOf(in->hClientState) : nullptr;
  if (!cs) return 0;
  // The page binding is tried before the background one. The answer is the handle whose layer
  // object is the one given, or 0 when neither matches.
  for (WORD b : {cs->hPageLayer, cs->hBkgndLayer})
    if (CDBLAYER* l = b ? ql::store::layerOf(b) : nullptr; l && l->lpObject == layer) return b;
  return 0;
}

void* backgroundOf(WORD instance) {
  IMCLIENTREC* c = clientRec(instance);
  return c && c->view ? viewLayerObject(*c->view, kBackground) : nullptr;
}

void selectOnly(WORD instance, const std::vector<WORD>& objects) {
  Selection& s = selectionFor(instance);
  const WORD open = s.openGroup;
  // Clears the page and frame flags with the old list, but carries the open group over, since the
  // new objects may be its members. Repeated offsets are taken once: 5, 7, 5 becomes 5, 7.
  s = Selection{};
  s.openGroup = open;
  for (WORD off : objects)
    if (std::find(s.objects.begin(), s.objects.end(), off) == s.objects.end()) s.objects.push_back(off);
}

// Why the object at `offset` of the layer cannot join a selection whose
// candidates are `order`: 112 not one of them, 113 hidden; 0 when it can.
CDBSTATUS addRefusal(void* layer, WORD offset, const std::vector<WORD>& order) {
  uint8_t* object = recordIn(layer, offset);
  if (!object || std::find(order.begin(), order.end(), offset) == order.end()) return SEL_ST_CONTAINER;
  return visible(object) ? 0 : SEL_ST_HIDDEN;
}

}  // namespace ql::render::sel

namespace ql::render {

// Tests against the whole drawing order and ignores an open group, while joinRefusal tests against
// the candidates. A member of the open group can therefore pass there and be refused here.
CDBSTATUS aloneRefusal(WORD instance, WORD offset) {
  void* layer = THREADCURRENTLAYER(instance);
  return sel::addRefusal(layer, offset, sel::drawingOrder(layer));
}

CDBSTATUS joinRefusal(WORD instance, WORD offset) {
  void* layer = THREADCURRENTLAYER(instance);
  return sel::addRefusal(layer, offset, sel::candidates(instance, layer));
}

std::vector<WORD> selectionOf(WORD instance) {
  auto it = sel::selections().find(instance);
  return it == sel::selections().end() ? std::vector<WORD>{} : it->second.objects;
}

BYTE selectionFlags(WORD instance) {
  auto it = sel::selections().find(instance);
  return it == sel::selections().end() ? 0 : it->second.flags;
}

bool isSelected(WORD instance, const void* object) {
  void* layer = THREADCURRENTLAYER(instance);
  BYTE* base = sel::baseOf(layer);
  if (!base || !object) return false;
  const WORD off = static_cast<WORD>(static_cast<const BYTE*>(object) - base);
  const std::vector<WORD> s = selectionOf(instance);
  // The cast to WORD wraps, so an object 0x10040 past the base would look like offset 0x0040.
  // Looking the offset up again and comparing the pointers rules out such a false match.
  return std::find(s.begin(), s.end(), off) != s.end() && sel::recordIn(layer, off) == object;
}

void selectionObjectGone(void* layer, WORD offset) {
  // Offsets have meaning within one layer, so only instances now showing this layer lose the
  // entry. The same number in another instance's list names a different object.
  for (auto& [instance, s] : sel::selections())
    if (THREADCURRENTLAYER(instance) == layer) s.objects.erase(std::remove(s.objects.begin(), s.objects.end(), offset), s.objects.end());
}

void resetSelectionForTesting() { sel::selections().clear(); }

namespace {
// The hit services that were in place before installSelectionHooks; textBitsOf passes objects that
// are not combo boxes on to them.
HitServices g_oldHits;

// A combo box that can be edited reports HIT_EDITABLE, and its exclude-from-
// tab bit as HIT_TEXTSTYLE1; other text objects ask the text engine's hook.
WORD textBitsOf(const void* object) {
  GraphicObjectView v = GraphicObjectView::of(const_cast<void*>(object));
  if (auto f = v.type() == combo::kType ? combo::comboFields(v) : std::nullopt)
    return static_cast<WORD>((f->on(combo::kEditable) ? HIT_EDITABLE : 0) | (f->on(combo::kExcludeTab) ? HIT_TEXTSTYLE1 : 0));
  return g_oldHits.textBits ? g_oldHits.textBits(object) : 0;
}
}  // namespace

namespace {

WORD instanceOfState(WORD clientState) {
  CDBCLIENTSTATE* cs = ql::store::clientStateOf(clientState);
  return cs ? cs->hInstance : 0;
}

// The layer list's view of the selections, keyed by client state: a count
// word and the offsets, kept until the next ask for that client.
const WORD* listSelection(WORD clientState) {
  static std::map<WORD, std::vector<WORD>> asked;
  // Each client has its own buffer, so asking for one leaves the pointer given for another valid.
  // Two objects at 0x40 and 0x90 are laid out as 2, 0x40, 0x90.
  std::vector<WORD>& b = asked[clientState];
  const std::vector<WORD> s = selectionOf(instanceOfState(clientState));
  b.assign(1, static_cast<WORD>(s.size()));
  b.insert(b.end(), s.begin(), s.end());
  return b.data();
}

// After grouping, a client that had members selected has the group instead;
// after ungrouping, one that had the group has its members.
void refreshAfterGrouping(WORD clientState, void*, WORD group, const WORD* members, WORD count, bool grouped) {
  sel::Selection& s = sel::selectionFor(instanceOfState(clientState));
  auto has = [&](WORD off) { return std::find(s.objects.begin(), s.objects.end(), off) != s.objects.end(); };
  auto drop = [&](WORD off) { s.objects.erase(std::remove(s.objects.begin(), s.objects.end(), off), s.objects.end()); };
  if (grouped) {
    // The group is added only if at least one member was selected, so a client with none of them
    // keeps its selection unchanged. The tests with has keep each offset in the list once.
    bool any = false;
    for (WORD i = 0; i < count; ++i)
      if (has(members[i])) {
        any = true;
        drop(members[i]);
      }
    if (any && !has(group)) s.objects.push_back(group);
  } else if (has(group)) {
    drop(group);
    for (WORD i = 0; i < count; ++i)
      if (!has(members[i])) s.objects.push_back(members[i]);
  }
}

void installListHooks() {
  // Fills only the services that are still null. A hook set earlier by other code stays, and
  // running this again changes nothing.
  ql::store::LayerListServices l = ql::store::layerListServices();
  if (!l.selection) l.selection = listSelection;
  if (!l.selRemove)
    l.selRemove = [](CDBSTATUS* st, WORD clientState, WORD offset) { return SELREMOVE(st, instanceOfState(clientState), offset); };
  if (!l.selAdd) l.selAdd = [](CDBSTATUS* st, WORD clientState, WORD offset) { SELADD(st, instanceOfState(clientState), offset, TRUE); };
  if (!l.undoClear) l.undoClear = [](WORD clientState) { UNDOCLEAR(instanceOfState(clientState)); };
  if (!l.selNotify) l.selNotify = [](WORD clientState) { SELNOTIFY(instanceOfState(clientState)); };
  if (!l.selClear) l.selClear = [](WORD clientState) { sel::selectionFor(instanceOfState(clientState)) = sel::Selection{}; };
  if (!l.refreshSelections) l.refreshSelections = refreshAfterGrouping;
  if (!l.undoAddEntry)
    l.undoAddEntry = [](CDBSTATUS* st, WORD clientState, WORD offset, WORD op, DWORD v1, DWORD v2) {
      return UNDOADDENTRY(st, instanceOfState(clientState), offset, op, v1, v2);
    };
  ql::store::setLayerListServices(l);
}

}  // namespace

void installSelectionHooks() {
  // The hit services may be chained just once. On a second pass g_oldHits would receive textBitsOf
  // itself, which would then call itself without end for any object that is not a combo box.
  static bool done = false;
  if (!done) {
    done = true;
    // Setting empty services returns the current ones, which is how they are read. They are put
    // back below with two hooks replaced.
    HitServices h = setHitServices({});
    g_oldHits = h;
    h.isSelected = isSelected;
    h.textBits = textBitsOf;
    setHitServices(h);
  }
  ql::store::LayerServices s = ql::store::layerServices();
  s.selClear = [](WORD clientState) {
    // A client state that cannot be found is ignored, so no selection is made for an instance that
    // does not exist.
    if (CDBCLIENTSTATE* cs = ql::store::clientStateOf(clientState)) sel::selectionFor(cs->hInstance) = sel::Selection{};
  };
  s.undoClear = [](WORD clientState) -> BYTE {
    if (CDBCLIENTSTATE* cs = ql::store::clientStateOf(clientState)) UNDOCLEAR(cs->hInstance);
    return 0;
  };
  ql::store::setLayerServices(s);
  installListHooks();
  // The same read by replacing: the services are taken out, logMove is filled in if it was null,
  // and the set is put back. Leaving out the last call would lose the other hooks.
  ql::store::BookObjectServices b = ql::store::setBookObjectServices({});
  if (!b.logMove) b.logMove = undolog::logPageMove;
  ql::store::setBookObjectServices(b);
}

namespace {
// The line style and pattern bytes of the one selected object as its class
// row places them, and the two words of its line ends (0x413D) when it has them.
void describeLines(GraphicObjectView& v, BYTE* info) {
  if (const GRAPHICCLASSROW* row = graphicClassRow(v.type())) {
    // The class row holds byte offsets into the record, and 0 means that the class has no such
    // byte. The field in info then keeps the 0 it was cleared to.
    if (row->lineStyle) info[selinfo::kLineStyle] = v.byte(row->lineStyle).value_or(0);
    if (row->pattern) info[selinfo::kPattern] = v.byte(row->pattern).value_or(0);
  }
  CDBSTATUS st = 0;
  const DWORD ends = OBJEXPORTMSGNEAR(&st, v.data(), GOPROP_LINEENDS, 0, 0, OBJMODE_GET);
  // The get leaves the send mode changed, so it is set back to messages before anything else is
  // sent. A class without line ends answers with a status, and its field stays 0.
  ql::store::setSendMode(OBJMODE_MESSAGE);
  if (!st) ql::store32(info + selinfo::kLineEnds, ends);
}
}  // namespace

}  // namespace ql::render

using namespace ql::render;
using namespace ql::render::sel;

extern "C" {

void* THREADCURRENTLAYER(WORD instance) {
  IMCLIENTREC* c = clientRec(instance);
  if (!c || !c->view) return nullptr;
  CDBINSTANCE* in = ql::store::instanceOf(instance);
  CDBCLIENTSTATE* cs = in ? ql::store::clientStateOf(in->hClientState) : nullptr;
  // The background layer counts as current only when the client state says that the background is
  // being viewed. Without a client state the page layer is taken.
  const bool background = cs && (cs->wState & CDBVIEW_MASK) == CDBVIEW_BKGND;
  return viewLayerObject(*c->view, background ? kBackground : kPage);
}

BOOL SELADD(CDBSTATUS* st, WORD instance, WORD offset, BOOL skipCheck) {
  *st = 0;
  void* layer = THREADCURRENTLAYER(instance);
  // Only objects of the layer's drawing order are listed, or members of the
  // open group, with or without the container check (a group's members are
  // otherwise selected with their group).
  (void)skipCheck;
  // Refusals come before any change, so a failed add leaves the selection as it was. An object
  // already listed is a success and is not listed twice.
  if ((*st = addRefusal(layer, offset, candidates(instance, layer))) != 0) return FALSE;
  Selection& s = selectionFor(instance);
  if (std::find(s.objects.begin(), s.objects.end(), offset) != s.objects.end()) return TRUE;
  s.flags = 0;
  // Before the first listed object that is drawn after it.
  auto at = s.objects.begin();
  // GOMSG_ORDERTEST is asked whether the new object is drawn before the listed one. Adding B to A,
  // C passes A and stops at C, giving A, B, C. A failing test counts as no, so the object may go
  // to the end.
  for (; at != s.objects.end(); ++at) {
    CDBSTATUS os = 0;
    if (OBJMSGNEAR(&os, layer, GOMSG_ORDERTEST, offset, *at) && !os) break;
  }
  s.objects.insert(at, offset);
  return TRUE;
}

BOOL SELREMOVE(CDBSTATUS* st, WORD instance, WORD offset) {
  *st = 0;
  Selection& s = selectionFor(instance);
  auto it = std::find(s.objects.begin(), s.objects.end(), offset);
  // An object that was not listed gives FALSE with status 0: nothing to remove is not an error.
  if (it == s.objects.end()) return FALSE;
  s.objects.erase(it);
  return TRUE;
}

void SELCLEAR(WORD instance) {
  selectionFor(instance) = Selection{};
  SELNOTIFY(instance);
}

void SELNOTIFY(WORD instance) {
  void* layer = THREADCURRENTLAYER(instance);
  // The stale offsets must go first, because the code below takes records from the list without
  // testing them for null.
  Selection& s = selectionFor(instance);
  // Objects that left the layer since leave the list.
  s.objects.erase(std::remove_if(s.objects.begin(), s.objects.end(), [&](WORD off) { return !recordIn(layer, off); }),
                  s.objects.end());
  // The group the first selected object lies in is the open group.
  if (!s.objects.empty()) {
    // An object directly on the layer has no group as parent, so selecting it closes the open
    // group. With an empty list this step is skipped and the open group stays as it is.
    const WORD parent = GraphicObjectView::of(recordIn(layer, s.objects[0])).parent();
    s.openGroup = groupOfLayer(layer, parent) ? parent : 0;
  }
  // Cleared to zero so that what does not apply reads as 0: with several objects, for instance,
  // the identifier, flags, colours and line fields stay empty.
  BYTE info[selinfo::kSize] = {};
  WORD kind = SELKIND_NONE, count = 0;
  RECT u{0, 0, 0, 0};
  if (s.flags & kPageItself) {
    kind = SELKIND_PAGE;
    count = 1;
  } else if (s.flags & kFrame) {
    kind = SELKIND_FRAME;
    count = 1;
  } else if (!s.objects.empty()) {
    count = static_cast<WORD>(s.objects.size());
    kind = count == 1 ? GraphicObjectView::of(recordIn(layer, s.objects[0])).type() : WORD{SELKIND_SEVERAL};
    bool first = true;
    for (WORD off : s.objects)
      if (auto b = boundsOf(recordIn(layer, off))) {
        // The first bounds are taken as they are and later ones are united with them. Objects
        // without bounds are passed over, and if none has any, the rectangle stays 0, 0, 0, 0.
        if (first) u = *b;
        else UnionRect(&u, &u, &*b);
        first = false;
      }
  }
  ql::store16(info + selinfo::kKind, kind);
  ql::store16(info + selinfo::kCount, count);
  // The bounds are stored as 16-bit words; a negative coordinate keeps its bits, so -5 is stored
  // as 0xFFFB and must be read as signed.
  ql::store16(info + selinfo::kBounds, static_cast<WORD>(u.left));
  ql::store16(info + selinfo::kBounds + 2, static_cast<WORD>(u.top));
  ql::store16(info + selinfo::kBounds + 4, static_cast<WORD>(u.right));
  ql::store16(info + selinfo::kBounds + 6, static_cast<WORD>(u.bottom));
  const UndoState undo = undoStateOf(instance);
  ql::store16(info + selinfo::kUndoOp, undo.op);
  ql::store16(info + selinfo::kUndoRedo, undo.redo);
  OBJID id = 0;
  if (!(s.flags & (kPageItself | kFrame)) && s.objects.size() == 1) {
    GraphicObjectView v = GraphicObjectView::of(recordIn(layer, s.objects[0]));
    id = v.id();
    ql::store32(info + selinfo::kId, id);
    info[selinfo::kFlags] = v.flags();
    ql::store32(info + selinfo::kStroke, v.stroke());
    ql::store32(info + selinfo::kFill, v.fill());
    describeLines(v, info);
  }
  const LPARAM token = PlatformLParamFromPtr(info);
  // The identifier travels split into its high and low words, 0 for anything but a single object.
  // The token stands for a local array and is released right after, so the receiver must copy what
  // it wants to keep.
  CDBNOTIFYINSTANCE(instance, SEL_NOTIFY, HIWORD(id), LOWORD(id), static_cast<DWORD>(token));
  PlatformReleaseLParam(token);
}

DWORD CDBSENDSELECT(CDBSTATUS* st, WORD instance, WORD command, DWORD flags, DWORD arg) {
  *st = 0;
  void* layer = THREADCURRENTLAYER(instance);
  if (!layer) return *st = SEL_ST_NOVIEW, 0;
  const Command* row = nullptr;
  // The scan runs to the end of the table, so if a command number stood in two rows the later one
  // would be used.
  for (const Command& c : kCommands)
    if (c.command == command) row = &c;
  if (!row) return *st = SEL_ST_UNKNOWN, 0;
  Ctx c{instance, layer, flags, arg};
  const DWORD r = row->run(st, c);
  // The screens are synchronised with a separate status, which keeps the command's own status for
  // the caller. A failed command sends no notification, but the focus is still refreshed unless
  // its row has kNoCaret.
  CDBSTATUS ss = 0;
  CDBSYNCSCREENS(&ss, instance);
  if (!*st && !(row->marks & kQuiet)) SELNOTIFY(instance);
  if (!(row->marks & kNoCaret)) FOCUSREFRESH(instance);
  return r;
}

DWORD CDBGETSELECTPROP(CDBSTATUS* st, WORD instance, WORD property, OBJARG a, OBJARG b) {
  *st = 0;
  void* layer = THREADCURRENTLAYER(instance);
  const std::vector<WORD>& s = selectionFor(instance).objects;
  if (s.empty()) return *st = SEL_ST_NOPROP, 0;
  // A property is read from a single object; several are refused here, while CDBSETSELECTPROP sets
  // it on each of them.
  if (s.size() > 1) return *st = SEL_ST_SEVERAL, 0;
  uint8_t* object = recordIn(layer, s[0]);
  if (!object) return *st = SEL_ST_NOPROP, 0;
  const DWORD r = OBJEXPORTMSGNEAR(st, object, property, a, b, OBJMODE_GET);
  ql::store::setSendMode(OBJMODE_MESSAGE);
  return r;
}

DWORD CDBSETSELECTPROP(CDBSTATUS* st, WORD instance, WORD property, OBJARG a, OBJARG b) {
  *st = 0;
  void* layer = THREADCURRENTLAYER(instance);
  // A copy, unlike in the getter: the loop sends set messages to the objects, and its iterators
  // would be lost if the live list changed meanwhile.
  const std::vector<WORD> s = selectionFor(instance).objects;
  if (s.empty()) return *st = SEL_ST_NOPROP, 0;
  UNDOBEGINGROUP(st, instance);
  bool anyTook = false;
  DWORD r = 0;
  // Goes from the last drawn object to the first and stops at the first real error, leaving
  // objects already changed as they are. The result is the reply of the last object asked.
  for (auto it = s.rbegin(); it != s.rend() && !*st; ++it) {
    uint8_t* object = recordIn(layer, *it);
    if (!object) continue;
    CDBSTATUS ls = 0;
    // The old value must be logged before the set message replaces it. The log's status is
    // dropped, so the property is set even when no entry could be made.
    UNDOLOGPROPERTY(&ls, instance, object, property);
    CDBSTATUS ps = 0;
    r = OBJEXPORTMSGNEAR(&ps, object, property, a, b, OBJMODE_SET);
    ql::store::setSendMode(OBJMODE_MESSAGE);
    if (ps == CDBSTATUS_NOT_APPLICABLE) continue;  // this object has no such property; the others still take it
    *st = ps;
    anyTook = anyTook || ps == 0;
  }
  CDBSTATUS es = 0;
  UNDOENDGROUP(&es, instance);
  if (!*st && !anyTook) *st = CDBSTATUS_NOT_APPLICABLE;  // none of them had it
  // From here on the calls are made on failure too, since some objects may have changed before the
  // error; *st is left alone.
  CDBSTATUS ss = 0;
  CDBSYNCSCREENS(&ss, instance);
  FOCUSREFRESH(instance);
  SELNOTIFY(instance);
  return r;
}

}  // extern "C"
