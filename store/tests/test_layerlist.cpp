// The layer object list: inserting and removing with the member table,
// finding by position, id and name, moving and reordering with the clients
// told, object ids, snapshots, visits with and without descent, typed
// listings, broadcasts, the list's property, and damaged lists from a book.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "store/arena.h"
#include "store/layerlist.h"
#include "container_fixture.h"
#include "store/msgids.h"
#include "store/propids.h"

namespace {

using containertest::ContainerTest;
using ql::store::LayerListServices;

// Stubs and services append one line here per call, so comparing the whole vector checks what was
// called and in which order. SetUp empties it, and a test that inserts objects first clears it
// again to drop the redraw lines.
std::vector<std::string> g_log;
void note(const std::string& s) { g_log.push_back(s); }

// A group (type 11) of the tests: its members are listed here by offset.
std::map<WORD, std::vector<WORD>> g_groupMembers;
// Start of the test segment. Objects are named by 16-bit offsets from it, so the class procedures
// subtract it from the pointer they get to learn which object was addressed. It must be set before
// the first message reaches them.
BYTE* g_base = nullptr;
DWORD g_broadcastAnswer = 0;
WORD g_broadcastStopAt = 0;
bool g_targetFails = false;

// Message procedure for groups. Members come from g_groupMembers instead of the group's own
// record, so the list's descent can be tested with nothing but offsets. In the grouping tests that
// map stays empty, and they read the group records directly.
DWORD groupProc(CDBSTATUS* st, void* obj, WORD number, OBJARG a, OBJARG b) {
  const WORD self = static_cast<WORD>(static_cast<BYTE*>(obj) - g_base);
  switch (number) {
    case GOMSG_VISIT: {
      auto proc = reinterpret_cast<LAYERVISITPROC>(a);
      auto* args = reinterpret_cast<const LAYERVISITARGS*>(b);
      // An unknown group gets an empty entry from operator[], so it visits nothing. An object
      // starts with its 32-bit id, and its type word stands in the two bytes before it.
      for (WORD m : g_groupMembers[self])
        if (proc(g_base, m, ql::load32(g_base + m), ql::load16(g_base + m - 2), args->lpData)) return 1;
      return 0;
    }
    case GOMSG_LEAVEGROUP:
      note("leave " + std::to_string(static_cast<WORD>(a)) + " from " + std::to_string(self));
      return 0;
    case GOMSG_TOGROUP:
      note("to group " + std::to_string(self) + ": " + std::to_string(static_cast<WORD>(a)));
      // A refusal is reported through the status; the answer is 0 either way. The note is written
      // first, so the log shows that the group was asked even when it refuses.
      if (g_targetFails) *st = CDBSTATUS_LAYER_FULL;
      return 0;
    case GOMSG_LISTTYPED: {
      auto* out = reinterpret_cast<LAYERTYPEDENTRY*>(b);
      WORD n = 0;
      // The low word carries the type asked for and the high word the number of entries that still
      // fit in the output.
      const WORD wanted = LOWORD(static_cast<DWORD>(a));
      for (WORD m : g_groupMembers[self]) {
        // The room is tested before a write, so a capacity of 0 writes nothing. With 2 slots asked
        // for and one used by a top-level button, the group gets room for 1 and stops after its
        // first member.
        if (n == HIWORD(static_cast<DWORD>(a))) break;
        const WORD type = ql::load16(g_base + m - 2);
        // A record field is taken whatever type is asked for, and a plain field is also taken when
        // 32 is asked for. Anything else must match exactly.
        if (type != wanted && type != OBJTYPE_RECORDFIELD && !(wanted == 32 && type == OBJTYPE_FIELD)) continue;
        out[n].wType = type;
        out[n].id = ql::load32(g_base + m);
        ++n;
      }
      return n;
    }
    default:
      return 0;
  }
}

// Message procedure of type 8. It logs a broadcast by object id and answers nonzero just for the
// object at g_broadcastStopAt, which lets a test choose where the broadcast ends.
DWORD shapeProc(CDBSTATUS* st, void* obj, WORD number, OBJARG a, OBJARG b) {
  const WORD self = static_cast<WORD>(static_cast<BYTE*>(obj) - g_base);
  if (number == GOMSG_BROADCAST) {
    note("broadcast " + std::to_string(ql::load32(obj)));
    return self == g_broadcastStopAt ? g_broadcastAnswer : 0;
  }
  return 0;
}
// Property setter of type 8: logs the property number, the value and the id, so a test can see
// which objects a property set on the list was handed on to.
DWORD shapeSetter(CDBSTATUS* st, void* obj, WORD number, OBJARG a, OBJARG) {
  note("set " + std::to_string(number) + "=" + std::to_string(a) + " on " + std::to_string(ql::load32(obj)));
  return 0;
}

// Services that record what they are asked.
std::vector<WORD> g_clients;
WORD g_current = 0;
std::map<WORD, std::vector<WORD>> g_selection;  // client -> offsets
// Owns the words that selection() returns a pointer to. The next call overwrites them, so a caller
// can use one client's selection at a time.
std::vector<WORD> g_selWords;
void* g_target = nullptr;

void* target() { return g_target; }
void redraw(void*) { note("redraw"); }
void refreshViews(void*) { note("refresh views"); }
void damageRemoved(void*, void* o) { note("damage removed " + std::to_string(ql::load32(o))); }
// Writes no more than max clients and answers how many it wrote, not how many there are.
WORD showing(void*, WORD* out, WORD max) {
  WORD n = 0;
  for (WORD c : g_clients)
    if (n < max) out[n++] = c;
  return n;
}
WORD current() { return g_current; }
void layerChanged(WORD c, WORD flags) { note("changed " + std::to_string(c) + " " + std::to_string(flags)); }
void damageObject(WORD c, void* o) { note("damage " + std::to_string(c) + " " + std::to_string(ql::load32(o))); }
void damageNew(WORD c, void* o) { note("new " + std::to_string(ql::load32(o))); }
void invalidate(WORD c, void* o) { note("gone " + std::to_string(ql::load32(o))); }
void palette(WORD c, void*) { note("palette " + std::to_string(c)); }
// Builds the selection form the list reads: the count first, then the offsets. Objects a and b
// give the words 2, a, b; a client with no entry gives null.
const WORD* selection(WORD c) {
  auto it = g_selection.find(c);
  if (it == g_selection.end()) return nullptr;
  g_selWords.assign(1, static_cast<WORD>(it->second.size()));
  g_selWords.insert(g_selWords.end(), it->second.begin(), it->second.end());
  return g_selWords.data();
}
// Reports success without touching g_selection, so a removal and a later add show up in the log
// alone.
BOOL selRemove(CDBSTATUS*, WORD c, WORD) {
  note("sel remove " + std::to_string(c));
  return TRUE;
}
void selAdd(CDBSTATUS*, WORD c, WORD) { note("sel add " + std::to_string(c)); }
void undoClear(WORD c) { note("undo clear " + std::to_string(c)); }
void selNotify(WORD c) { note("sel notify " + std::to_string(c)); }
BOOL undoAdd(CDBSTATUS*, WORD c, WORD, WORD op, DWORD v1, DWORD v2) {
  note("undo " + std::to_string(c) + " op " + std::to_string(op) + " " + std::to_string(v1) + " " + std::to_string(v2));
  return TRUE;
}
void sync() { note("sync"); }
bool g_undoFails = false;
// Switchable form of undoAdd: with g_undoFails set it answers FALSE and logs nothing, which makes
// an operation give up at its undo step.
BOOL undoAddMaybe(CDBSTATUS* st, WORD c, WORD o, WORD op, DWORD v1, DWORD v2) {
  if (g_undoFails) return FALSE;
  return undoAdd(st, c, o, op, v1, v2);
}
// Answers 100 plus the selected count, so the value can be recognised in an undo line: three
// selected objects give 103.
DWORD snapSel(CDBSTATUS*, void*, const WORD* sel) { return 100u + sel[0]; }
// A fixed answer, recognisable as the last value of the undo line that the grouping test expects.
DWORD toSelGroup(CDBSTATUS*, void*, const WORD*) { return 7; }
// The wording tells the two uses apart: "group of 3" after grouping three objects, "members 4"
// after ungrouping four.
void refreshSel(WORD c, void*, WORD, const WORD*, WORD n, bool grouped) {
  note("reselect " + std::to_string(c) + (grouped ? " group of " : " members ") + std::to_string(n));
}
void selClear(WORD c) { note("sel clear " + std::to_string(c)); }

// Fixture with an empty object list inside the test layer. It replaces three object classes and
// the whole service table with the recording functions above, and puts both back afterwards,
// because they are global to the library and would reach the tests that follow.
class LayerListTest : public ContainerTest {
 protected:
  void SetUp() override {
    ContainerTest::SetUp();
    CDBSTATUS st = 0;
    auto* l = static_cast<BYTE*>(OBJNEWNEAR(&st, layer_, MAKELONG(LAYEROBJLIST_SIZE + 2, OBJTYPE_LAYERLIST)));
    ASSERT_NE(l, nullptr);
    // The layer finds its list through this offset. Without it layerListOf would have nothing to
    // return and no message could be sent.
    ql::store16(layer_ + LAYER_LISTHANDLE, off(l));
    g_base = base();
    // The classes are copied before setClass overwrites them, as these copies are what TearDown
    // restores. Other types, such as buttons and record fields, keep the classes they have.
    for (WORD t : {WORD(8), OBJTYPE_FIELD, OBJTYPE_GROUP}) savedClasses_[t] = *ql::store::classOf(t);
    OBJCLASS group{};
    group.procs[OBJMODE_MESSAGE] = groupProc;
    ql::store::setClass(OBJTYPE_GROUP, group);
    OBJCLASS shape{};
    shape.procs[OBJMODE_MESSAGE] = shapeProc;
    shape.procs[OBJMODE_SET] = shapeSetter;
    ql::store::setClass(8, shape);
    ql::store::setClass(OBJTYPE_FIELD, OBJCLASS{});  // fields without a class unless a test gives one
    LayerListServices s{};
    s.newObjectTarget = target;
    s.redrawViews = redraw;
    s.refreshLayerViews = refreshViews;
    s.damageRemoved = damageRemoved;
    s.clientsShowing = showing;
    s.currentClient = current;
    s.layerChanged = layerChanged;
    s.damageObject = damageObject;
    s.damageNewObject = damageNew;
    s.invalidateObject = invalidate;
    s.rebuildPalette = palette;
    s.selection = selection;
    s.selRemove = selRemove;
    s.selAdd = selAdd;
    s.undoClear = undoClear;
    s.selNotify = selNotify;
    s.undoAddEntry = undoAddMaybe;
    s.syncScreens = sync;
    s.snapSelection = snapSel;
    s.sendToSelectionGroup = toSelGroup;
    s.refreshSelections = refreshSel;
    s.selClear = selClear;
    g_undoFails = false;
    // Setting the table answers the one that was installed before, which is kept for TearDown.
    oldServices_ = ql::store::setLayerListServices(s);
    // The globals outlive a test, so clients, selections, targets and forced answers are reset
    // here; a value left by one test would change the calls seen by the next.
    g_log.clear();
    g_groupMembers.clear();
    g_clients.clear();
    g_selection.clear();
    g_current = 0;
    g_target = nullptr;
    g_targetFails = false;
    g_broadcastAnswer = 0;
    g_broadcastStopAt = 0;
  }
  void TearDown() override {
    for (auto& [t, cls] : savedClasses_) ql::store::setClass(t, cls);  // the classes the library had
    ql::store::setLayerListServices(oldServices_);
    ContainerTest::TearDown();
  }
  BYTE* list() const { return ql::store::layerListOf(layer_); }
  // Sends one message to the list with a fresh status. Without `out` a nonzero status fails the
  // test; with `out` the status is handed over unchecked, which is what a test of a refusal needs.
  DWORD send(WORD msg, OBJARG a = 0, OBJARG b = 0, CDBSTATUS* out = nullptr) {
    CDBSTATUS st = 0;
    DWORD r = OBJMSGNEAR(&st, list(), msg, a, b);
    if (out) *out = st;
    else EXPECT_EQ(st, 0) << std::hex << msg;
    return r;
  }
  // Inserts a new object at the end (or at `pos`); its offset.
  WORD insert(DWORD id, WORD type = 8, const char* name = nullptr, WORD pos = 0xFFFF) {
    WORD o = newObject(type, id, name);
    send(GOMSG_ADDENTRY, pos, o);
    return o;
  }
  // The id numbers in drawing order.
  std::vector<DWORD> order() const {
    std::vector<DWORD> out;
    // The word at 2 is the count and the word at 12 the offset of the order array, which holds one
    // 16-bit object offset per position. For position 1 the word at array + 2 leads to the object,
    // whose first four bytes are its id.
    const BYTE* l = list();
    for (WORD i = 0; i < ql::load16(l + 2); ++i) out.push_back(ql::load32(at(ql::load16(at(ql::load16(l + 12)) + 2 * i))));
    return out;
  }
  LayerListServices oldServices_{};
  std::map<WORD, OBJCLASS> savedClasses_;
};

using Ids = std::vector<DWORD>;

TEST_F(LayerListTest, InsertingEntersTheOrderAndTheMemberTable) {
  insert(1);
  insert(2);
  // Inserting at 0 turns 1, 2 into 3, 1, 2; inserting 4 at position 2 then gives 3, 1, 4, 2.
  insert(3, 8, nullptr, 0);
  insert(4, 8, nullptr, 2);
  insert(5, 8, nullptr, 500);  // past the end: appended
  EXPECT_EQ(order(), (Ids{3, 1, 4, 2, 5}));
  EXPECT_EQ(send(GOMSG_OBJECTCOUNT), 5u);
  EXPECT_EQ(ql::load16(list()), 5);  // capacity
  insert(6);
  // The order array grows by five slots at a time: five objects fill the first five, and the sixth
  // makes the capacity 10.
  EXPECT_EQ(ql::load16(list()), 10);
  EXPECT_EQ(CDBMEMBERCOUNT(layer_), 6);
  for (DWORD id = 1; id <= 6; ++id) EXPECT_NE(CDBFINDMEMBER(id, table()), 0) << id;
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "redraw"), 6);
}

// While a target is set, a new object goes to that group by message and stays out of the layer's
// order, yet it is still entered in the member table so that it can be found by id.
TEST_F(LayerListTest, ATargetOfNewObjectsTakesThemInstead) {
  insert(1);
  WORD group = newObject(OBJTYPE_GROUP, 50);
  g_target = at(group);
  g_log.clear();
  WORD o = insert(2);
  EXPECT_EQ(order(), (Ids{1}));
  EXPECT_NE(CDBFINDMEMBER(2, table()), 0);
  EXPECT_EQ(g_log[0], "to group " + std::to_string(group) + ": " + std::to_string(o));
  g_targetFails = true;
  CDBSTATUS st = 0;
  WORD p = newObject(8, 3);
  // The status is taken back here because a failure is expected: the one the group sets is passed
  // on to the caller.
  send(GOMSG_ADDENTRY, 0, p, &st);
  EXPECT_EQ(st, 16);
  EXPECT_EQ(CDBFINDMEMBER(3, table()), 0);  // the member entry is taken out again
}

// The first argument chooses the key: 0 a position counted from 0, 1 an id, 2 a name.
TEST_F(LayerListTest, FindingByPositionIdAndName) {
  CDBSTATUS st = 0;
  EXPECT_EQ(send(GOMSG_FINDOBJECT, 0, 0), 0u);  // empty list
  WORD a = insert(10, 8, "Titre");
  WORD b = insert(20, 8, "Bouton");
  WORD c = insert(30);
  EXPECT_EQ(send(GOMSG_FINDOBJECT, 0, 1), b);
  EXPECT_EQ(send(GOMSG_FINDOBJECT, 0, 99), c);  // past the end: the last
  EXPECT_EQ(send(GOMSG_FINDOBJECT, 1, 10), a);
  EXPECT_EQ(send(GOMSG_FINDOBJECT, 1, 11), 0u);
  // Names match without regard to case, but as a whole: "Bout" does not find "Bouton".
  EXPECT_EQ(send(GOMSG_FINDOBJECT, 2, reinterpret_cast<OBJARG>("bOUTON")), b);
  EXPECT_EQ(send(GOMSG_FINDOBJECT, 2, reinterpret_cast<OBJARG>("Bout")), 0u);
  EXPECT_EQ(send(GOMSG_IDOF, 2, reinterpret_cast<OBJARG>("titre")), 10u);
  EXPECT_EQ(send(GOMSG_IDOF, 0, 2), 30u);
  // Finding answers 0 for an unknown object without an error, while asking for its id sets a
  // status: 54 for an unknown id, 66 for an unknown name.
  EXPECT_EQ(send(GOMSG_IDOF, 1, 10, &st), 0u);
  EXPECT_EQ(st, 54);
  EXPECT_EQ(send(GOMSG_IDOF, 2, reinterpret_cast<OBJARG>("none"), &st), 0u);
  EXPECT_EQ(st, 66);
  EXPECT_EQ(send(GOMSG_ORDERTEST, a, c), 1u);
  EXPECT_EQ(send(GOMSG_ORDERTEST, c, a), 0u);
  EXPECT_EQ(send(GOMSG_ORDERTEST, c, 4, &st), 1u);  // only one listed: it comes first
  EXPECT_EQ(st, 0);
  // With neither offset in the list there is no order to report, so the status becomes 54 instead.
  send(GOMSG_ORDERTEST, 4, 6, &st);
  EXPECT_EQ(st, 54);
  EXPECT_EQ(send(GOMSG_GETLAYER, c), 2u);
  send(GOMSG_GETLAYER, 4, 0, &st);
  EXPECT_EQ(st, 7);
}

TEST_F(LayerListTest, MovingToAPosition) {
  WORD a = insert(1);
  insert(2);
  insert(3);
  // Position 5 does not exist in a list of three, so the object goes to the end; 1, 2, 3 becomes
  // 2, 3, 1.
  send(GOMSG_SETLAYER, a, 5);
  EXPECT_EQ(order(), (Ids{2, 3, 1}));
  send(GOMSG_SETLAYER, a, 0);
  EXPECT_EQ(order(), (Ids{1, 2, 3}));
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "refresh views"), 2);
  CDBSTATUS st = 0;
  // Offset 8 names no listed object, and the move is refused with status 7.
  send(GOMSG_SETLAYER, 8, 0, &st);
  EXPECT_EQ(st, 7);
}

// The order is the drawing order, so the front is its end. Each row starts from 1, 2, 3, 4, 5. In
// the first one, 1 must stay below 4: taking it out leaves 4 at index 2, and 1 goes in there,
// giving 2, 3, 1, 4, 5.
TEST_F(LayerListTest, ReorderKinds) {
  struct Case {
    DWORD a, b;  // ids; 0: no reference object
    WORD kind;
    Ids result;
  };
  const Case cases[] = {
      {1, 4, CDBORDER_FRONT, {2, 3, 1, 4, 5}},     // just before B, which comes after
      {4, 2, CDBORDER_FRONT, {1, 2, 3, 5, 4}},     // B before A: to the front
      {5, 2, CDBORDER_BACK, {1, 2, 5, 3, 4}},      // just after B, which comes before
      {2, 4, CDBORDER_BACK, {2, 1, 3, 4, 5}},      // B after A: to the back
      {3, 0, CDBORDER_FORWARD, {1, 2, 4, 3, 5}},
      {5, 0, CDBORDER_FORWARD, {1, 2, 3, 4, 5}},   // already last
      {3, 4, CDBORDER_FORWARD, {1, 2, 3, 4, 5}},   // B next: nothing
      {3, 0, CDBORDER_BACKWARD, {1, 3, 2, 4, 5}},
      {1, 0, CDBORDER_BACKWARD, {1, 2, 3, 4, 5}},  // already first
      {3, 2, CDBORDER_BACKWARD, {1, 2, 3, 4, 5}},  // B before: nothing
      {4, 0, CDBORDER_FRONT, {1, 2, 3, 5, 4}},
      {4, 0, CDBORDER_BACK, {4, 1, 2, 3, 5}},
  };
  for (const Case& c : cases) {
    // A fresh list each time.
    CDBSTATUS st = 0;
    // Destroying frees the objects and the order array but leaves the list object in place, so the
    // same list can be filled again.
    send(GOMSG_DESTROY);
    CDBSETMEMBERCOUNT(layer_, 0);  // the layer's teardown would free its member table too
    std::map<DWORD, WORD> offs;
    for (DWORD id = 1; id <= 5; ++id) offs[id] = insert(id);
    // The object to move is in the high word and the reference object in the low word, with 0 for
    // no reference.
    OBJMSGNEAR(&st, list(), GOMSG_REORDER, MAKELONG(c.b ? offs[c.b] : 0, offs[c.a]), c.kind);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(order(), c.result) << c.a << " " << c.b << " " << c.kind;
  }
}

TEST_F(LayerListTest, AReorderTellsTheClientsThatShowTheLayer) {
  WORD a = insert(1);
  WORD b = insert(2);
  g_clients = {3, 5, 7};
  g_current = 3;
  g_selection[3] = {a, b};  // the current client, several selected with A
  g_selection[5] = {a, b};  // another client
  g_selection[7] = {a};     // one object only: left alone
  g_log.clear();
  CDBSTATUS st = 0;
  CDBREORDEROBJECT(&st, list(), a, 0, CDBORDER_FRONT);
  EXPECT_EQ(order(), (Ids{2, 1}));
  // All three clients are told of the change and the damage. With two objects selected, a client
  // also has A taken out of its selection and added again. Client 5 is not the current one, so its
  // undo is cleared and its selection notified as well.
  EXPECT_EQ(g_log, (std::vector<std::string>{"changed 3 1", "damage 3 1", "sel remove 3", "sel add 3",
                                             "changed 5 1", "damage 5 1", "sel remove 5", "sel add 5",
                                             "undo clear 5", "sel notify 5", "changed 7 1", "damage 7 1"}));
  g_log.clear();
  // A reorder that moves nothing must stay silent, or clients would repaint and lose undo for no
  // change.
  CDBREORDEROBJECT(&st, list(), a, 0, CDBORDER_FRONT);  // already there: nothing
  CDBREORDEROBJECT(&st, list(), 44, 0, CDBORDER_BACK);  // not listed: nothing
  EXPECT_TRUE(g_log.empty());

  // By id: the old position goes to undo first, the screens are synced after.
  send(GOMSG_REORDERBYID, CDBORDER_BACK, 1);
  EXPECT_EQ(order(), (Ids{1, 2}));
  // The last value is the old position: object 1 stood at index 1 in 2, 1. Recording must come
  // before the move, since the position cannot be read from the list afterwards.
  EXPECT_EQ(g_log.front(), "undo 3 op 10 16473 1");
  EXPECT_EQ(g_log.back(), "sync");
  // An unknown id gives status 66 here, not the 54 that asking for an id by id gives.
  send(GOMSG_REORDERBYID, CDBORDER_BACK, 9, &st);
  EXPECT_EQ(st, 66);
}

TEST_F(LayerListTest, ObjectIdsRunOutAtTheLastValue) {
  // Ids count up from 0, so an answer of 0 can be the first id as well as a failure; the status
  // tells which.
  EXPECT_EQ(send(GOMSG_NEWID), 0u);
  EXPECT_EQ(send(GOMSG_NEWID), 1u);
  send(GOMSG_SETNEXTID, 0xFFFFFFFE);
  // 0xFFFFFFFE is the last id handed out. The counter then rests at 0xFFFFFFFF, and later requests
  // fail with 87 without moving it, so it does not wrap round to ids already in use.
  EXPECT_EQ(send(GOMSG_NEWID), 0xFFFFFFFEu);
  CDBSTATUS st = 0;
  EXPECT_EQ(send(GOMSG_NEWID, 0, 0, &st), 0u);
  EXPECT_EQ(st, 87);
  EXPECT_EQ(ql::load32(list() + 4), 0xFFFFFFFFu);
}

TEST_F(LayerListTest, SnapshotRestoresTheOrder) {
  insert(1);
  WORD b = insert(2);
  insert(3);
  DWORD handles = GlobalHandleCount();
  HGLOBAL snap = static_cast<HGLOBAL>(send(GOMSG_SNAPSHOT));
  ASSERT_NE(snap, 0);
  // Two header words, capacity and count, and one word per object: 4 + 3 * 2 = 10 bytes.
  EXPECT_EQ(GlobalSize(snap), 4u + 3 * 2);
  // Removal takes the object out of the order but leaves its record in the segment, so the
  // snapshot's offset still leads to it when the order is restored.
  send(GOMSG_REMOVEENTRY, b);
  insert(4, 8, nullptr, 0);
  EXPECT_EQ(order(), (Ids{4, 1, 3}));
  g_log.clear();
  send(GOMSG_RESTOREORDER, static_cast<OBJARG>(snap), 9);
  EXPECT_EQ(order(), (Ids{1, 2, 3}));
  EXPECT_EQ(ql::load16(list()), 5);
  // The list compares the two orders: 2 is back and reported as new, 4 is no longer listed and
  // reported as gone. Client 9, given with the message, gets the palette and change calls.
  EXPECT_EQ(g_log, (std::vector<std::string>{"new 2", "gone 4", "palette 9", "changed 9 1"}));
  EXPECT_EQ(GlobalHandleCount(), handles + 1);  // the snapshot stays the caller's
  GlobalFree(snap);
}

// Visiting procedure that records ids. The id is stored before the stop test, so 999 appears in
// the result as the last one seen.
DWORD collect(void*, WORD, OBJID id, WORD, void* data) {
  static_cast<Ids*>(data)->push_back(id);
  return id == 999;
}

TEST_F(LayerListTest, VisitsDescendAsAsked) {
  insert(1);
  WORD g = insert(2, OBJTYPE_GROUP);
  WORD f = insert(3, OBJTYPE_FIELD);
  insert(4);
  // These members are created but not inserted in the list, so a visit can reach them just through
  // the group.
  g_groupMembers[g] = {newObject(8, 21), newObject(8, 22)};
  // The field class is absent: a field has nothing to descend into here.
  struct Case {
    // As the rows show, bit 1 puts group members after all top-level objects, bit 2 leaves out the
    // descent, and bit 4 runs the list backwards. Members keep their own order even then, because
    // the group walks them itself.
    WORD flags;
    Ids visited;
  };
  const Case cases[] = {
      {0, {1, 2, 21, 22, 3, 4}},
      {1, {1, 2, 3, 4, 21, 22}},  // all top-level objects first
      {2, {1, 2, 3, 4}},
      {3, {1, 2, 3, 4}},
      {4, {4, 3, 2, 21, 22, 1}},  // last to first
      {5, {4, 3, 2, 1, 21, 22}},
      {16, {1, 2, 21, 22, 3, 4}},
  };
  for (const Case& c : cases) {
    Ids seen;
    LAYERVISITARGS args{c.flags, &seen};
    EXPECT_EQ(send(GOMSG_VISIT, reinterpret_cast<OBJARG>(&collect), reinterpret_cast<OBJARG>(&args)), 0u);
    EXPECT_EQ(seen, c.visited) << c.flags;
  }
  // A field is entered only when the flags byte is not 16 to 31.
  OBJCLASS field{};
  // Fields had no message procedure until now. This one lets a field be entered like a group, so
  // the flags alone decide whether 31 is seen.
  field.procs[OBJMODE_MESSAGE] = groupProc;
  ql::store::setClass(OBJTYPE_FIELD, field);
  g_groupMembers[f] = {newObject(8, 31)};
  for (WORD flags : {0, 16}) {
    Ids seen;
    LAYERVISITARGS args{flags, &seen};
    send(GOMSG_VISIT, reinterpret_cast<OBJARG>(&collect), reinterpret_cast<OBJARG>(&args));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 31), flags == 0 ? 1 : 0);
  }
  ql::store::setClass(OBJTYPE_FIELD, OBJCLASS{});
  // A procedure that answers nonzero ends it, inside a group too.
  g_groupMembers[g] = {newObject(8, 999), newObject(8, 22)};
  Ids seen;
  LAYERVISITARGS args{0, &seen};
  EXPECT_EQ(send(GOMSG_VISIT, reinterpret_cast<OBJARG>(&collect), reinterpret_cast<OBJARG>(&args)), 1u);
  // The stop answered inside the group goes up through the group's own answer: 22 in the group and
  // 3 and 4 after it are not visited, and the message answers 1.
  EXPECT_EQ(seen, (Ids{1, 2, 999}));
}

TEST_F(LayerListTest, RecordFieldsCountedAndFoundInVisitingOrder) {
  insert(1, OBJTYPE_RECORDFIELD);
  WORD g = insert(2, OBJTYPE_GROUP);
  insert(3, OBJTYPE_RECORDFIELD);
  g_groupMembers[g] = {newObject(OBJTYPE_RECORDFIELD, 25)};
  EXPECT_EQ(send(GOMSG_RECORDFIELDCOUNT), 3u);
  EXPECT_EQ(send(GOMSG_COUNTBYTYPE, OBJTYPE_RECORDFIELD), 3u);
  EXPECT_EQ(send(GOMSG_COUNTBYTYPE, OBJTYPE_GROUP), 1u);
  EXPECT_EQ(send(GOMSG_RECORDFIELDAT, 0), 1u);
  // Index 1 is the record field inside the group, because the group stands between the two
  // top-level ones: 1, 25, 3.
  EXPECT_EQ(send(GOMSG_RECORDFIELDAT, 1), 25u);
  EXPECT_EQ(send(GOMSG_RECORDFIELDAT, 2), 3u);
  CDBSTATUS st = 0;
  // Valid indexes for three record fields are 0 to 2; index 3 gives status 56.
  EXPECT_EQ(send(GOMSG_RECORDFIELDAT, 3, 0, &st), 0u);
  EXPECT_EQ(st, 56);
}

TEST_F(LayerListTest, TypedListingTakesWhatIsAsked) {
  insert(1, OBJTYPE_BUTTON);
  insert(2, OBJTYPE_FIELD);
  WORD g = insert(3, OBJTYPE_GROUP);
  insert(4, OBJTYPE_RECORDFIELD);
  insert(5, OBJTYPE_BUTTON);
  g_groupMembers[g] = {newObject(OBJTYPE_BUTTON, 31), newObject(OBJTYPE_BUTTON, 32)};
  auto listing = [&](WORD wanted, WORD cap) {
    // Eight slots are prepared, so `cap` must not exceed 8. The 0xAAAA marks the reserved word, to
    // show whether the listing writes to it.
    std::vector<LAYERTYPEDENTRY> out(8, LAYERTYPEDENTRY{0xAAAA, 0, 0});
    DWORD n = send(GOMSG_LISTTYPED, MAKELONG(wanted, cap), reinterpret_cast<OBJARG>(out.data()));
    Ids ids;
    for (DWORD i = 0; i < n; ++i) {
      EXPECT_EQ(out[i].wReserved, 0xAAAA);  // the first word is not written
      ids.push_back(out[i].id);
    }
    return ids;
  };
  // Object 4 is a record field and is listed although buttons were asked for; the plain field 2 is
  // not.
  EXPECT_EQ(listing(OBJTYPE_BUTTON, 8), (Ids{1, 31, 32, 4, 5}));
  EXPECT_EQ(listing(32, 8), (Ids{2, 4}));
  EXPECT_EQ(listing(OBJTYPE_BUTTON, 2), (Ids{1, 31}));  // the room left goes into the group
  EXPECT_EQ(listing(OBJTYPE_BUTTON, 0), Ids{});
}

TEST_F(LayerListTest, RemovingTakesTheObjectOutEverywhere) {
  insert(1);
  WORD g = insert(2, OBJTYPE_GROUP);
  WORD o = insert(3);
  // The object is in the list, but its parent word at 4 is set to the group by hand, so the
  // removal has to tell that group first.
  ql::store16(at(o) + 4, g);  // its parent is the group
  g_log.clear();
  send(GOMSG_REMOVEENTRY, o);
  EXPECT_EQ(order(), (Ids{1, 2}));
  EXPECT_EQ(CDBFINDMEMBER(3, table()), 0);
  // The order matters: the group lets go first, the views are refreshed, and the damage is
  // reported while the object's id can still be read.
  EXPECT_EQ(g_log, (std::vector<std::string>{"leave " + std::to_string(o) + " from " + std::to_string(g),
                                             "refresh views", "damage removed 3", "redraw"}));
}

TEST_F(LayerListTest, BroadcastStopsAtTheFirstAnswer) {
  insert(1);
  WORD b = insert(2);
  insert(3);
  EXPECT_EQ(send(GOMSG_BROADCAST, 4, 5), 0u);
  EXPECT_EQ(g_log.size(), 6u);  // 3 inserts' redraws, 3 broadcasts
  g_log.clear();
  // The second object answers 7, so the third gets no message and the 7 becomes the answer of the
  // whole broadcast.
  g_broadcastStopAt = b;
  g_broadcastAnswer = 7;
  EXPECT_EQ(send(GOMSG_BROADCAST, 4, 5), 7u);
  EXPECT_EQ(g_log, (std::vector<std::string>{"broadcast 1", "broadcast 2"}));
}

TEST_F(LayerListTest, ObjectsPropertyAndVisibleForAll) {
  insert(7);
  insert(8, OBJTYPE_COMBOBOX);
  CDBSTATUS st = 0;
  BYTE buf[12] = {};
  // There is room for one entry but two objects: the call is refused with status 18 and answers 0
  // entries, not a shortened list.
  EXPECT_EQ(OBJEXPORTMSGNEAR(&st, list(), GOPROP_OBJECTS, reinterpret_cast<OBJARG>(buf), 1, OBJMODE_GET), 0u);
  EXPECT_EQ(st, 18);
  EXPECT_EQ(OBJEXPORTMSGNEAR(&st, list(), GOPROP_OBJECTS, reinterpret_cast<OBJARG>(buf), 2, OBJMODE_GET), 2u);
  EXPECT_EQ(st, 0);
  // An entry is six bytes, the type word followed by the 32-bit id, so the second starts at 6 and
  // two fill the 12-byte buffer.
  EXPECT_EQ(ql::load16(buf), 8);
  EXPECT_EQ(ql::load32(buf + 2), 7u);
  EXPECT_EQ(ql::load16(buf + 6), OBJTYPE_COMBOBOX);
  EXPECT_EQ(ql::load32(buf + 8), 8u);
  OBJEXPORTMSGNEAR(&st, list(), GOPROP_BOUNDS, 0, 0, OBJMODE_GET);
  EXPECT_EQ(st, 127);
  g_log.clear();
  // The list passes the property on to its objects one by one, and an object without a setter is
  // passed over without an error.
  OBJEXPORTMSGNEAR(&st, list(), GOPROP_VISIBLE, 1, 0, OBJMODE_SET);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(g_log, (std::vector<std::string>{"set 16437=1 on 7"}));  // the combo box has no setter here
  OBJEXPORTMSGNEAR(&st, list(), GOPROP_BOUNDS, 0, 0, OBJMODE_SET);
  EXPECT_EQ(st, 127);
  // The calls above ran in get and set mode; the mode is put back so that what follows is sent as
  // messages again.
  ql::store::setSendMode(OBJMODE_MESSAGE);
}

TEST_F(LayerListTest, TeardownFreesEveryObject) {
  // Counted after SetUp, so the list object is already included and the numbers below are what the
  // test adds.
  const WORD before = ql::store::arena::count(base());
  insert(1);
  insert(2, OBJTYPE_GROUP);
  insert(3);
  EXPECT_EQ(ql::store::arena::count(base()), before + 5);  // 3 objects, the order array, the entry table
  send(GOMSG_DESTROY);
  EXPECT_EQ(ql::store::arena::count(base()), before + 1);  // the entry table is the member table's
  EXPECT_EQ(send(GOMSG_OBJECTCOUNT), 0u);
  // The handle of the freed order array is cleared, which is why the count can still be asked for
  // and is 0.
  EXPECT_EQ(ql::load16(list() + 12), 0);
  EXPECT_TRUE(ql::store::arena::verify(base(), 8u + ql::store::arena::size(base())));
}

TEST_F(LayerListTest, DamagedListsStayInsideTheirSegment) {
  insert(1);
  insert(2);
  BYTE* l = list();
  // Both count and capacity claim 3000, while the array has room for five. The list must trust the
  // array's real size, not these words.
  ql::store16(l + 2, 3000);  // more objects than the order array holds
  ql::store16(l, 3000);
  EXPECT_EQ(send(GOMSG_OBJECTCOUNT), 5u);  // what the array holds (its spare slots are 0)
  // An entry that names no object is passed over.
  ql::store16(at(ql::load16(l + 12)) + 2, 3);
  Ids seen;
  LAYERVISITARGS args{0, &seen};
  send(GOMSG_VISIT, reinterpret_cast<OBJARG>(&collect), reinterpret_cast<OBJARG>(&args));
  // Position 1 now holds offset 3, which is no object, and the spare slots hold 0; both kinds are
  // skipped, leaving object 1.
  EXPECT_EQ(seen, (Ids{1}));
  EXPECT_EQ(send(GOMSG_FINDOBJECT, 2, reinterpret_cast<OBJARG>("x")), 0u);
  ql::store16(l + 12, 5);  // an order array handle that names nothing
  EXPECT_EQ(send(GOMSG_OBJECTCOUNT), 0u);
  ql::store16(layer_ + LAYER_LISTHANDLE, 0);
  EXPECT_EQ(list(), nullptr);
}

TEST_F(LayerListTest, DamagedSnapshotsAndOrdersChangeNothingElse) {
  insert(1);
  insert(2);
  const WORD objects = ql::store::arena::count(base());
  // A snapshot whose capacity no order array of a segment can have.
  HGLOBAL snap = GlobalAlloc(GMEM_MOVEABLE, 8);
  auto* p = static_cast<BYTE*>(GlobalLock(snap));
  // 40000 slots of two bytes would need 80000 bytes, more than the 65536 that 16-bit offsets can
  // reach. The restore must refuse before it changes the order.
  ql::store16(p, 40000);
  ql::store16(p + 2, 2);
  ql::store16(p + 4, 0);
  ql::store16(p + 6, 0);
  GlobalUnlock(snap);
  CDBSTATUS st = 0;
  CDBRESTOREORDER(&st, list(), snap, 0);
  EXPECT_EQ(st, 116);
  EXPECT_EQ(order(), (Ids{1, 2}));
  GlobalFree(snap);
  // An order that names the list itself and the layer: the teardown frees
  // only the objects.
  BYTE* l = list();
  // The array has five slots, so positions 2 and 3 are inside it. Raising the count to 4 below
  // makes the teardown meet both entries.
  ql::store16(at(ql::load16(l + 12)) + 4, off(l));
  ql::store16(at(ql::load16(l + 12)) + 6, off(layer_));
  ql::store16(l + 2, 4);
  send(GOMSG_DESTROY);
  EXPECT_EQ(ql::store::arena::count(base()), objects - 3);  // two objects and the order array
  // The type word before the list is intact, which shows that the list was not freed through its
  // own order.
  EXPECT_EQ(ql::load16(base() + off(l) - 2), OBJTYPE_LAYERLIST);
  EXPECT_TRUE(ql::store::arena::verify(base(), 8u + ql::store::arena::size(base())));
}

TEST_F(LayerListTest, PaletteCheckByClass) {
  g_current = 4;
  WORD b = newObject(OBJTYPE_BUTTON, 1, nullptr, nullptr, 42);
  // With the word at 40 still 0 the button asks for no palette; once it is nonzero, the palette of
  // the current client, 4, is rebuilt.
  CDBOBJECTPALETTECHECK(layer_, at(b));
  EXPECT_TRUE(g_log.empty());
  ql::store16(at(b) + 40, 2);  // a button with its word at 40 set
  CDBOBJECTPALETTECHECK(layer_, at(b));
  EXPECT_EQ(g_log, (std::vector<std::string>{"palette 4"}));
}

// Filter for the visit below: a nonzero answer lets the message go to the object.
DWORD onlyShapes(void*, WORD, OBJID, WORD type) { return type == 8; }

TEST_F(LayerListTest, VisitSendingAMessage) {
  insert(1);
  insert(2, OBJTYPE_BUTTON);
  insert(3);
  g_log.clear();
  CDBSTATUS st = 0;
  // Bundles what the visiting procedure needs for each object: where the status goes, the message
  // with its two arguments, and the filter. It travels as the visit's data pointer, so it must
  // live until the visit ends.
  CDBVISITMSG m{&st, GOMSG_BROADCAST, 0, 0, onlyShapes};
  LAYERVISITARGS args{2, &m};
  EXPECT_EQ(send(GOMSG_VISIT, reinterpret_cast<OBJARG>(&CDBVISITSENDMESSAGE), reinterpret_cast<OBJARG>(&args)), 0u);
  EXPECT_EQ(g_log, (std::vector<std::string>{"broadcast 1", "broadcast 3"}));
}

// ---- Grouping ----------------------------------------------------------

class GroupingTest : public LayerListTest {
 protected:
  // Group ids come from the list's counter: above the ids the tests give.
  void SetUp() override {
    LayerListTest::SetUp();
    // Must come after the base SetUp, which creates the list that this message goes to.
    send(GOMSG_SETNEXTID, 1000);
  }
  // Inserts an object and fills in its bounds as left, top, right and bottom. The values are
  // signed but stored as unsigned words: -30 is kept as 65506 and must be cast to SHORT when read
  // back.
  WORD shape(DWORD id, SHORT l, SHORT t, SHORT r, SHORT b, BYTE flags = 1) {
    WORD o = insert(id);
    BYTE* p = at(o);
    ql::store16(p + 15, static_cast<WORD>(l));
    ql::store16(p + 17, static_cast<WORD>(t));
    ql::store16(p + 19, static_cast<WORD>(r));
    ql::store16(p + 21, static_cast<WORD>(b));
    p[31] = flags;
    return o;
  }
  // Groups the objects; the status.
  CDBSTATUS group(std::vector<WORD> offs, WORD client = 0) {
    std::vector<WORD> sel{static_cast<WORD>(offs.size())};
    sel.insert(sel.end(), offs.begin(), offs.end());
    CDBSTATUS st = 0;
    OBJMSGNEAR(&st, list(), GOMSG_GROUP, reinterpret_cast<OBJARG>(sel.data()), client);
    return st;
  }
  CDBSTATUS ungroup(std::vector<WORD> offs, WORD client = 0) {
    std::vector<WORD> sel{static_cast<WORD>(offs.size())};
    sel.insert(sel.end(), offs.begin(), offs.end());
    CDBSTATUS st = 0;
    OBJMSGNEAR(&st, list(), GOMSG_UNGROUP, reinterpret_cast<OBJARG>(sel.data()), client);
    return st;
  }
  WORD topAt(WORD i) const { return ql::load16(at(ql::load16(list() + 12)) + 2 * i); }
  std::vector<WORD> membersOf(WORD g) const {
    std::vector<WORD> out;
    // A member entry is ten bytes: the object's offset first, then its four bounds words, so
    // member i starts at 10 * i.
    const BYTE* e = at(ql::load16(at(g) + GROUP_MEMBERS));
    for (WORD i = 0; i < ql::load16(at(g) + GROUP_COUNT); ++i) out.push_back(ql::load16(e + 10 * i));
    return out;
  }
};

TEST_F(GroupingTest, ThreeOfFiveBecomeOneGroupWhereTheTopmostStood) {
  WORD a = shape(1, 0, 0, 10, 10);
  WORD b = shape(2, 100, 50, 200, 80, 1 | 0x20);
  WORD c = shape(3, 150, 20, 160, 90, 1 | 0x20);
  WORD d = shape(4, -30, 60, 120, 70, 1 | 0x20);
  WORD e = shape(5, 0, 0, 1, 1);
  send(GOMSG_SETNEXTID, 40);
  g_clients = {2, 6};
  g_log.clear();
  // The three stand at positions 1 to 3. The group takes the place of the topmost, 3, less the two
  // members below it that leave, which gives 1.
  ASSERT_EQ(group({b, c, d}, 2), 0);
  EXPECT_EQ(send(GOMSG_OBJECTCOUNT), 3u);
  const WORD g = topAt(1);
  EXPECT_EQ(order(), (Ids{1, 40, 5}));
  EXPECT_EQ(topAt(0), a);
  EXPECT_EQ(topAt(2), e);
  EXPECT_EQ(ql::load16(list()), 3);  // the capacity becomes the count
  EXPECT_EQ(ql::load16(at(g) - 2), OBJTYPE_GROUP);
  EXPECT_EQ(membersOf(g), (std::vector<WORD>{b, c, d}));
  // Skips the first ten-byte entry to reach that of c, whose left bound is 150.
  const BYTE* entry = at(ql::load16(at(g) + GROUP_MEMBERS)) + 10;
  EXPECT_EQ(static_cast<SHORT>(ql::load16(entry + 2)), 150);  // a member's bounds in its entry
  for (WORD m : {b, c, d}) EXPECT_EQ(ql::load16(at(m) + 4), g);
  EXPECT_EQ(ql::load16(at(g) + 4), off(layer_));
  // The union of the members' bounds, in both rectangles.
  for (WORD r : {GRAPHIC_BOUNDS, GROUP_RECT2}) {
    // Left is the least of 100, 150 and -30, top the least of 50, 20 and 60, right the greatest of
    // 200, 160 and 120, bottom the greatest of 80, 90 and 70.
    EXPECT_EQ(static_cast<SHORT>(ql::load16(at(g) + r)), -30);
    EXPECT_EQ(static_cast<SHORT>(ql::load16(at(g) + r + 2)), 20);
    EXPECT_EQ(static_cast<SHORT>(ql::load16(at(g) + r + 4)), 200);
    EXPECT_EQ(static_cast<SHORT>(ql::load16(at(g) + r + 6)), 90);
  }
  EXPECT_EQ(at(g)[GRAPHIC_FLAGS], 1 | 0x20);  // every member is drawn directly
  EXPECT_EQ(at(g)[GROUP_FLAGS2] & 1, 1);
  EXPECT_EQ(CDBFINDMEMBER(40, table()), g);
  EXPECT_EQ(ql::load32(list() + 4), 41u);
  // Client 2 did the grouping: it gets the undo entry, with 103 for three selected objects, and
  // the group as its new selection. Client 6 merely shows the layer, so its selection is adjusted
  // and its undo cleared.
  EXPECT_EQ(g_log, (std::vector<std::string>{"undo 2 op 5 103 7", "reselect 6 group of 3", "undo clear 6",
                                             "damage 2 40", "sel clear 2", "sel add 2"}));
}

TEST_F(GroupingTest, ZeroSizedBoundsAreWidened) {
  WORD a = shape(1, 10, 10, 10, 30);
  WORD b = shape(2, 10, 20, 10, 25);
  ASSERT_EQ(group({a, b}), 0);
  const WORD g = topAt(0);
  // Both lines stand at x = 10, so their union has no width; the right edge is moved from 10 to
  // 25. The height, 10 to 30, is left alone.
  EXPECT_EQ(static_cast<SHORT>(ql::load16(at(g) + GRAPHIC_BOUNDS + 4)), 25);  // one device unit wide
  EXPECT_EQ(at(g)[GRAPHIC_FLAGS], 1);  // not every member drawn directly
}

TEST_F(GroupingTest, RefusalsChangeNothing) {
  WORD a = shape(1, 0, 0, 5, 5);
  WORD b = shape(2, 0, 0, 5, 5);
  WORD c = shape(3, 0, 0, 5, 5);
  const WORD objects = ql::store::arena::count(base());
  // One object is too few and gives 54; an offset that names no object, or the same object twice,
  // gives 163.
  EXPECT_EQ(group({a}), 54);
  EXPECT_EQ(group({a, 999}), 163);
  EXPECT_EQ(group({a, a}), 163);
  g_undoFails = true;
  // A failed undo entry comes late enough that work must be taken back: the checks below expect
  // the order, the member count, the id counter, the number of blocks and the parent word as they
  // were.
  EXPECT_NE(group({a, b}, 3), 0);
  g_undoFails = false;
  EXPECT_EQ(order(), (Ids{1, 2, 3}));
  EXPECT_EQ(CDBMEMBERCOUNT(layer_), 3);
  EXPECT_EQ(ql::load32(list() + 4), 1000u);
  EXPECT_EQ(ql::store::arena::count(base()), objects);
  EXPECT_EQ(ql::load16(at(a) + 4), 0);
  // Inside a group, the selection may not take all of its members.
  ASSERT_EQ(group({a, b}), 0);
  // Grouping both members of a group of two would leave the outer group with a single member, the
  // new group.
  EXPECT_EQ(group({a, b}), 163);
  (void)c;
}

TEST_F(GroupingTest, GroupsNestAtMostSixteenDeep) {
  // The k-th grouping makes a group that holds k - 1 levels of groups; a
  // group may hold 16 (16 less its own depth, 1 at the top).
  WORD first = shape(1, 0, 0, 5, 5);
  WORD g = first;
  // At k = 17 the new group holds 16 levels, which is still allowed. The grouping after the loop
  // would hold 17 and is refused with 106.
  for (int k = 1; k <= 17; ++k) {
    WORD next = shape(static_cast<DWORD>(100 + k), 0, 0, 5, 5);
    ASSERT_EQ(group({g, next}), 0) << k;
    g = topAt(0);
  }
  WORD last = shape(999, 0, 0, 5, 5);
  auto was = order();
  EXPECT_EQ(group({g, last}), 106);
  EXPECT_EQ(order(), was);
}

TEST_F(GroupingTest, GroupingInsideAGroupRewritesItsMembers) {
  WORD a = shape(1, 0, 0, 5, 5);
  WORD b = shape(2, 0, 0, 5, 5);
  WORD c = shape(3, 0, 0, 5, 5);
  ASSERT_EQ(group({a, b, c}), 0);
  const WORD outer = topAt(0);
  // Both objects now have the outer group as parent, so the new group is made inside it and the
  // layer's own order is not touched.
  ASSERT_EQ(group({a, b}), 0);
  const std::vector<WORD> m = membersOf(outer);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[1], c);
  // The inner group takes the place of b, index 1, less the one member below it, so it stands at 0
  // and c moves up to 1.
  const WORD inner = m[0];
  EXPECT_EQ(membersOf(inner), (std::vector<WORD>{a, b}));
  EXPECT_EQ(ql::load16(at(inner) + 4), outer);
  EXPECT_EQ(send(GOMSG_OBJECTCOUNT), 1u);
}

TEST_F(GroupingTest, UngroupingPutsTheMembersInTheGroupsPlace) {
  WORD m[4];
  for (int i = 0; i < 4; ++i) m[i] = shape(static_cast<DWORD>(10 + i), 0, 0, 5, 5);
  ASSERT_EQ(group({m[0], m[1], m[2], m[3]}), 0);
  const WORD g = topAt(0);
  shape(1, 0, 0, 5, 5);
  // The group was made first and stood at 0. Moving it to 1 and adding another object puts it
  // between two neighbours, so the test can see that its members land in the middle.
  send(GOMSG_SETLAYER, g, 1);
  shape(2, 0, 0, 5, 5);
  EXPECT_EQ(order(), (Ids{1, 1000, 2}));
  g_clients = {5, 8};
  g_log.clear();
  ASSERT_EQ(ungroup({g}, 5), 0);
  EXPECT_EQ(order(), (Ids{1, 10, 11, 12, 13, 2}));  // a group of four in a layer of three: six
  // The parent word goes from the group to the layer itself, not back to the 0 it held before
  // grouping.
  for (WORD x : m) EXPECT_EQ(ql::load16(at(x) + 4), off(layer_));
  EXPECT_EQ(CDBFINDMEMBER(1000, table()), 0);
  EXPECT_EQ(ql::load16(at(g) - 2), OBJTYPE_GROUP);  // the group itself stays for undo
  // Compares the eleven characters up to the operation number and leaves the two values after it
  // open.
  EXPECT_EQ(g_log.front().substr(0, 11), "undo 5 op 6");
  // The client that ungroups has the four members added to its selection one by one, while client
  // 8 is told of all four in one call.
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "sel add 5"), 4);
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "reselect 8 members 4"), 1);
  // Ungrouping takes exactly one object, so two give 54; a single object that is not a group gives
  // 62.
  EXPECT_EQ(ungroup({m[0], m[1]}), 54);
  EXPECT_EQ(ungroup({m[0]}), 62);
}

}  // namespace
