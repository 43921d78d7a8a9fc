// The selection and the undo log on a shown page: selecting, the selection
// notification, property requests of a mixed selection, and undo and redo
// of a move, a delete, a cut and a paste that give back the exact bytes of
// the objects; a log whose objects changed behind its back.
#include <cstring>
#include <map>
#include <vector>

#include "platform/user.h"
#include "render/create.h"
#include "render/group.h"
#include "render/ole.h"
#include "render/propids.h"
#include "render/select.h"
#include "render/select_internal.h"
#include "render/undo.h"
#include "selection_fixture.h"
#include "store/bookfont.h"
#include "store/layerlist.h"
#include "store/members.h"
#include "store/objref.h"
#include "store/propids.h"

using namespace ql::render;

namespace {

constexpr WORD kRect = 8, kLine = 14, kPolygon = 15, kButton = 9, kGroup = 11;

// What the instance was told last, by notification code.
struct Heard {
  // Looking up a code that was never heard adds it with 0, so a test can compare a count without
  // checking for the entry first.
  std::map<WORD, int> count;
  // The last selection record, copied byte for byte; empty until a first one has arrived.
  std::vector<BYTE> selinfo;
  std::vector<std::pair<WORD, WORD>> undoStates;  // (redo, op)
};
// One record shared by all tests, because the notification hook is a plain function. SetUp puts a
// fresh one in its place.
Heard& heard() {
  static Heard h;
  return h;
}
// Counts every code and keeps the details of two: the bytes of the selection record and the two
// words of an undo state. The record is copied at once, because the tests read it after the
// command has returned.
DWORD listen(WORD code, WORD w1, WORD w2, CDBNOTIFYPARAM* p) {
  Heard& h = heard();
  ++h.count[code];
  if (code == SEL_NOTIFY && p) {
    const auto* info = static_cast<const BYTE*>(PlatformPtrFromLParam(static_cast<LPARAM>(p->dwArg)));
    if (info) h.selinfo.assign(info, info + selinfo::kSize);
  }
  if (code == UNDO_NOTIFY_STATE) h.undoStates.push_back({w1, w2});
  return 0;
}

// The helpers compare objects by their bytes and name them by their offset in the page's segment,
// which an object keeps while it is out of the page and in the log.
class SelectUndoTest : public selectiontest::SelectionTest {
 protected:
  void SetUp() override {
    SelectionTest::SetUp();
    // Done after the base class has set up, so nothing from that stage or from an earlier test is
    // counted.
    heard() = Heard{};
    shownbook::notified() = listen;
  }
  // Makes a triangle from the two upper corners and the middle of the lower edge: {1000, 200,
  // 1600, 900} gives (1000, 200), (1600, 200) and (1300, 900).
  uint8_t* polygon(RECT r) {
    uint8_t* p = make(kPolygon, r);
    const SHORT pts[] = {static_cast<SHORT>(r.left), static_cast<SHORT>(r.top), static_cast<SHORT>(r.right),
                         static_cast<SHORT>(r.top), static_cast<SHORT>((r.left + r.right) / 2), static_cast<SHORT>(r.bottom)};
    // Three points of two 16-bit words each.
    BYTE b[12];
    for (int i = 0; i < 6; ++i) ql::store16(b + 2 * i, static_cast<WORD>(pts[i]));
    CDBSTATUS st = 0;
    // The block goes in as a pointer with its size in bytes. The send mode is set back afterwards,
    // so later commands do not run in the SET mode.
    OBJEXPORTMSGNEAR(&st, p, GOPROP_VERTEXBLOCK, reinterpret_cast<OBJARG>(b), sizeof b, OBJMODE_SET);
    ql::store::setSendMode(OBJMODE_MESSAGE);
    EXPECT_EQ(st, 0);
    return p;
  }
  // The bytes an object holds: its record, and its points when it has any.
  std::vector<BYTE> bytesOf(WORD off) {
    BYTE* base = ql::store::segmentBase(page_);
    GraphicObjectView v = GraphicObjectView::of(base + off);
    std::vector<BYTE> out(v.data(), v.data() + v.room());
    // The points are not part of the record, so they are added behind it, low byte first. A change
    // of shape then shows even where the record stays the same.
    if (auto pts = readVertices(v))
      for (const POINT& p : *pts) {
        out.push_back(static_cast<BYTE>(p.x));
        out.push_back(static_cast<BYTE>(p.x >> 8));
        out.push_back(static_cast<BYTE>(p.y));
        out.push_back(static_cast<BYTE>(p.y >> 8));
      }
    // A group's record does not contain its members, so their bytes are added one after the other.
    // The call repeats for groups within groups, and one comparison covers the whole tree.
    if (v.type() == kGroup)
      for (WORD m : ownedMembers(v).value_or(std::vector<WORD>{})) {
        std::vector<BYTE> mb = bytesOf(m);
        out.insert(out.end(), mb.begin(), mb.end());
      }
    return out;
  }
  std::vector<WORD> order() { return ql::render::sel::drawingOrder(page_); }
  // Looks only in the page's drawing order, where a group stands for its members; a member on its
  // own is not found.
  bool listed(WORD off) {
    const std::vector<WORD> o = order();
    return std::find(o.begin(), o.end(), off) != o.end();
  }
  // The member table is apart from the drawing order: a group's member is in the table by its id
  // though the drawing order does not list it.
  bool inMemberTable(OBJID id) { return CDBFINDMEMBER(id, ql::store::memberTableOf(page_)) != 0; }
  // Reads the last record heard, so a command that sends one must have run before; the same goes
  // for count and infoBounds.
  WORD kind() const { return ql::load16(heard().selinfo.data() + selinfo::kKind); }
  WORD count() const { return ql::load16(heard().selinfo.data() + selinfo::kCount); }
  RECT infoBounds() const {
    // The four edges are signed 16-bit words. Without the cast, a left edge of -10 would read as
    // 65526.
    const BYTE* b = heard().selinfo.data() + selinfo::kBounds;
    return RECT{static_cast<SHORT>(ql::load16(b)), static_cast<SHORT>(ql::load16(b + 2)),
                static_cast<SHORT>(ql::load16(b + 4)), static_cast<SHORT>(ql::load16(b + 6))};
  }
};

// ---- selecting ------------------------------------------------------------------------------

TEST_F(SelectUndoTest, TheSelectionListsEachObjectOnceInDrawingOrderAndTellsItsState) {
  uint8_t* a = make(kRect, {100, 100, 400, 300});
  uint8_t* b = make(kRect, {500, 200, 900, 600});
  // Added in the reverse of the drawing order, and a twice, so both the sorting and the refusal of
  // duplicates are put to the test.
  cmd(SEL_ADD, offsetOf(b));
  cmd(SEL_ADD, offsetOf(a));
  cmd(SEL_ADD, offsetOf(a));
  EXPECT_EQ(selectionOf(client_), (std::vector<WORD>{offsetOf(a), offsetOf(b)}));
  EXPECT_EQ(kind(), SELKIND_SEVERAL);
  EXPECT_EQ(count(), 2);
  // The smallest rectangle around both objects: left and top come from a, right and bottom from b.
  const RECT got = infoBounds(), want{100, 100, 900, 600};
  EXPECT_TRUE(EqualRect(&got, &want));
  EXPECT_TRUE(isSelected(client_, a));
  cmd(SEL_REMOVE, offsetOf(a));
  // With one object left, the kind is that object's own type and no longer SELKIND_SEVERAL.
  EXPECT_EQ(kind(), kRect);
  EXPECT_EQ(ql::load32(heard().selinfo.data() + selinfo::kId), GraphicObjectView::of(b).id());
  cmd(SEL_REMOVE, offsetOf(b));
  EXPECT_EQ(kind(), SELKIND_NONE);
  EXPECT_EQ(count(), 0);
  const RECT none = infoBounds();
  EXPECT_TRUE(IsRectEmpty(&none));
}

TEST_F(SelectUndoTest, HiddenObjectsAndGroupMembersAreNotSelected) {
  uint8_t* hidden = make(kRect, {100, 100, 400, 300});
  // Set directly on the record, so the object stays in the drawing order and only its flag keeps
  // it from being selected.
  GraphicObjectView::of(hidden).setFlag(GOF_VISIBLE, false);
  uint8_t* group = make(kGroup, {0, 0, 10, 10});
  uint8_t* member = make(kRect, {600, 600, 900, 900}, group);
  CDBSTATUS st = 0;
  cmd(SEL_ADD, offsetOf(hidden), 0, &st);
  EXPECT_EQ(st, SEL_ST_HIDDEN);
  cmd(SEL_ADD, offsetOf(member), 0, &st);
  EXPECT_EQ(st, SEL_ST_CONTAINER);
  EXPECT_TRUE(selectionOf(client_).empty());
  // Three objects exist, but the hidden one and the member are passed over just as they are by
  // SEL_ADD.
  EXPECT_EQ(cmd(SEL_ALL), 1u) << "the group only";
}

TEST_F(SelectUndoTest, SelectingByRectangleByTypeAndCountingNestedMembers) {
  uint8_t* inside = make(kRect, {100, 100, 400, 300});
  make(kRect, {350, 250, 900, 900});  // overlaps the rectangle only
  uint8_t* outer = make(kGroup, {0, 0, 10, 10});
  uint8_t* inner = make(kGroup, {0, 0, 10, 10}, outer);
  make(kRect, {1000, 1000, 1100, 1100}, inner);
  make(kRect, {1200, 1000, 1300, 1100}, outer);
  // The two arguments are the upper left and the lower right corner, x in the low word. Only the
  // object lying wholly between 50 and 500 counts; the one reaching to 900 does not.
  EXPECT_EQ(cmd(SEL_INRECT, MAKELONG(50, 50), MAKELONG(500, 500)), 1u);
  EXPECT_EQ(selectionOf(client_), std::vector<WORD>{offsetOf(inside)});
  // Takes the two rectangles on the layer itself. The two inside the groups are not selected, in
  // contrast to the count by type below.
  EXPECT_EQ(cmd(SEL_BYTYPE, kRect), 2u);
  cmd(SEL_NONE);
  cmd(SEL_ADD, offsetOf(outer));
  EXPECT_EQ(cmd(SEL_COUNTTYPE, kRect), 2u) << "members of nested groups count";
  // The selected group counts itself as well: outer and inner make 2.
  EXPECT_EQ(cmd(SEL_COUNTTYPE, kGroup), 2u);
}

TEST_F(SelectUndoTest, PropertyRequestsOfAMixedSelection) {
  uint8_t* rect = make(kRect, {100, 100, 400, 300});
  uint8_t* button = make(kButton, {500, 100, 900, 300});
  CDBSTATUS st = 0;
  // Nothing is selected yet, and this has a status of its own, distinct from the one for several
  // objects.
  CDBGETSELECTPROP(&st, client_, GOPROP_PATTERN, 0, 0);
  EXPECT_EQ(st, SEL_ST_NOPROP);
  select({rect, button});
  CDBGETSELECTPROP(&st, client_, GOPROP_PATTERN, 0, 0);
  EXPECT_EQ(st, SEL_ST_SEVERAL);
  CDBSETSELECTPROP(&st, client_, GOPROP_PATTERN, 3, 0);
  EXPECT_EQ(st, 0) << "the button lacks a pattern; the rectangle takes it";
  cmd(SEL_REMOVE, offsetOf(button));
  // Reads back the value set while both objects were selected, which shows that the rectangle took
  // it although the button could not.
  EXPECT_EQ(CDBGETSELECTPROP(&st, client_, GOPROP_PATTERN, 0, 0), 3u);
  select({button});
  CDBSETSELECTPROP(&st, client_, GOPROP_PATTERN, 3, 0);
  EXPECT_EQ(st, 127) << "nothing took it";
  // A caption is recorded as its text.
  select({button});
  const std::string now = "Later";
  char caption[32] = {};
  CDBSETSELECTPROP(&st, client_, GOPROP_CAPTION, reinterpret_cast<OBJARG>("First"), 6);
  // The length includes the terminating zero, as the 6 for "First" does.
  CDBSETSELECTPROP(&st, client_, GOPROP_CAPTION, reinterpret_cast<OBJARG>(now.c_str()),
                   static_cast<OBJARG>(now.size() + 1));
  // Undoes the second caption only, as the log holds the last action. The second undo() below is
  // the redo that brings "Later" back.
  ASSERT_EQ(undo(), 0);
  CDBGETSELECTPROP(&st, client_, GOPROP_CAPTION, reinterpret_cast<OBJARG>(caption), sizeof caption);
  EXPECT_STREQ(caption, "First");
  ASSERT_EQ(undo(), 0);
  CDBGETSELECTPROP(&st, client_, GOPROP_CAPTION, reinterpret_cast<OBJARG>(caption), sizeof caption);
  EXPECT_STREQ(caption, "Later");
  // The rectangle's set undoes.
  select({rect});
  // The pattern was 3 from the mixed set above, so that is the value the undo has to return to.
  CDBSETSELECTPROP(&st, client_, GOPROP_PATTERN, 7, 0);
  EXPECT_EQ(undo(), 0);
  EXPECT_EQ(CDBGETSELECTPROP(&st, client_, GOPROP_PATTERN, 0, 0), 3u);
}

TEST_F(SelectUndoTest, UnknownCommandsAndCommandsWithoutTheirSelection) {
  CDBSTATUS st = 0;
  // A number that none of the commands answers to.
  cmd(0x10FF, 0, 0, &st);
  EXPECT_EQ(st, SEL_ST_UNKNOWN);
  cmd(SEL_GROUP, 0, 0, &st);
  EXPECT_EQ(st, SEL_ST_NONE);
  // Asks for the first entry of an empty list, so the status is about an index past the end and
  // not about a missing selection.
  cmd(SEL_IDOF, 0, 0, &st);
  EXPECT_EQ(st, SEL_ST_PAST);
  cmd(SEL_CLEAR, 0, 0, &st);
  EXPECT_EQ(st, SEL_ST_NONE);
}

// ---- undo and redo --------------------------------------------------------------------------

TEST_F(SelectUndoTest, UndoAndRedoOfAMoveGiveBackTheExactBytes) {
  uint8_t* rect = make(kRect, {100, 100, 400, 300});
  uint8_t* line = make(kLine, {500, 100, 900, 700});
  uint8_t* poly = polygon({1000, 200, 1600, 900});
  uint8_t* group = make(kGroup, {0, 0, 10, 10});
  // The group is given members of two types, so the bytes compared for it cover objects that the
  // selection does not name itself.
  make(kLine, {2000, 2000, 2300, 2500}, group);
  make(kRect, {2400, 2000, 2900, 2300}, group);
  const std::vector<uint8_t*> all{rect, line, poly, group};
  std::vector<std::vector<BYTE>> before;
  for (uint8_t* o : all) before.push_back(bytesOf(offsetOf(o)));
  select({rect, line, poly, group});
  // The distance is packed with x in the low word and y in the high word: the rectangle's left
  // edge goes from 100 to 250 and the polygon's top from 200 to 275.
  cmd(SEL_MOVE, 0, MAKELONG(150, 75));
  EXPECT_EQ(GraphicObjectView::of(rect).bounds()->left, 250);
  EXPECT_EQ(GraphicObjectView::of(poly).bounds()->top, 275);
  std::vector<std::vector<BYTE>> moved;
  for (uint8_t* o : all) moved.push_back(bytesOf(offsetOf(o)));
  // Each object must really have changed, or the comparisons in the rounds below would prove
  // nothing.
  for (size_t i = 0; i < all.size(); ++i) EXPECT_NE(moved[i], before[i]) << i;
  // Leaves out the states told while the move was made, so the list covers the rounds alone.
  heard().undoStates.clear();
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(undo(), 0) << round;
    // Round 0 undoes the move, round 1 redoes it and round 2 undoes it again, so the even rounds
    // expect the old bytes and the odd one the moved ones.
    const auto& want = round % 2 == 0 ? before : moved;
    for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(bytesOf(offsetOf(all[i])), want[i]) << "round " << round << " object " << i;
  }
  // The redo bit alternates: set after the first undo, clear after the redo.
  ASSERT_GE(heard().undoStates.size(), 3u);
  std::vector<WORD> redo;
  for (auto [r, op] : heard().undoStates)
    if (op) redo.push_back(r);
  EXPECT_EQ(redo.back(), 1);
}

TEST_F(SelectUndoTest, UndoAndRedoOfADeleteKeepTheObjectAliveAndPutItBackInItsPlace) {
  uint8_t* a = make(kRect, {100, 100, 400, 300});
  uint8_t* group = make(kGroup, {0, 0, 10, 10});
  uint8_t* member = make(kRect, {600, 600, 900, 900}, group);
  // With an object on either side, the group's place is in the middle of the drawing order;
  // putting it back at the end would show.
  uint8_t* c = make(kRect, {1000, 100, 1400, 300});
  const WORD groupOff = offsetOf(group);
  const std::vector<WORD> was = order();
  const std::vector<BYTE> bytes = bytesOf(groupOff);
  const OBJID groupId = GraphicObjectView::of(group).id(), memberId = GraphicObjectView::of(member).id();
  select({group});
  cmd(SEL_CLEAR);
  EXPECT_FALSE(listed(groupOff));
  EXPECT_FALSE(inMemberTable(groupId));
  EXPECT_FALSE(inMemberTable(memberId)) << "its member leaves the table with it";
  EXPECT_TRUE(selectionOf(client_).empty());
  EXPECT_EQ(undoStateOf(client_).op, UNDOOP_CLEARED);
  ASSERT_EQ(undo(), 0);
  EXPECT_EQ(order(), was) << "back in its place between the others";
  EXPECT_EQ(bytesOf(groupOff), bytes);
  EXPECT_TRUE(inMemberTable(groupId));
  EXPECT_TRUE(inMemberTable(memberId));
  // After the undo the log holds the opposite action, so its code changes too.
  EXPECT_EQ(undoStateOf(client_).op, UNDOOP_ADDED_CLEARED);
  ASSERT_EQ(undo(), 0);  // redo: out again
  EXPECT_FALSE(listed(groupOff));
  ASSERT_EQ(undo(), 0);
  EXPECT_EQ(order(), was);
  EXPECT_EQ(bytesOf(groupOff), bytes);
  (void)a;
  (void)c;
}

TEST_F(SelectUndoTest, DiscardingTheLogFreesTheObjectsItKeeps) {
  uint8_t* a = make(kRect, {100, 100, 400, 300});
  const WORD off = offsetOf(a);
  select({a});
  cmd(SEL_CLEAR);
  BYTE* base = ql::store::segmentBase(page_);
  // The deleted object has left the page, but its block still has a size at the same offset, which
  // is what lets an undo put back the same object.
  EXPECT_NE(ql::store::objectBytes(base, off), 0u) << "kept while the log holds it";
  CDBSTATUS st = 0;
  CDBSENDUNDO(&st, client_, UNDO_DISCARD);
  // A size of 0 means that the offset no longer holds an object.
  EXPECT_EQ(ql::store::objectBytes(base, off), 0u) << "freed with the log";
  EXPECT_EQ(undo(), 0) << "an empty log undoes nothing";
}

TEST_F(SelectUndoTest, CutAndPasteUndoAndRedoWithTheExactBytes) {
  uint8_t* a = make(kRect, {100, 100, 400, 300});
  uint8_t* line = make(kLine, {500, 100, 900, 700});
  const WORD lineOff = offsetOf(line);
  // Bounds and id are copied now, because the line's record is gone once the paste has replaced
  // the log.
  const RECT want = *GraphicObjectView::of(line).bounds();
  const OBJID lineId = GraphicObjectView::of(line).id();
  select({line});
  cmd(SEL_CUT);
  EXPECT_FALSE(listed(lineOff));
  EXPECT_EQ(undoStateOf(client_).op, UNDOOP_CUT);
  ASSERT_TRUE(OpenClipboard(0));
  EXPECT_NE(GetClipboardData(SELOBJECTFORMAT()), HANDLE{0});
  CloseClipboard();
  // Paste: a new line with a new id at the end, selected.
  EXPECT_EQ(cmd(SEL_PASTE), 1u);
  const std::vector<WORD> sel = selectionOf(client_);
  ASSERT_EQ(sel.size(), 1u);
  const WORD pasted = sel[0];
  EXPECT_EQ(order().back(), pasted);
  // The paste is a new action: the cut line left with the old log.
  EXPECT_EQ(ql::store::objectBytes(ql::store::segmentBase(page_), lineOff), 0u);
  EXPECT_NE(GraphicObjectView::of(ql::store::segmentBase(page_) + pasted).id(), lineId);
  const RECT got = *GraphicObjectView::of(ql::store::segmentBase(page_) + pasted).bounds();
  EXPECT_TRUE(EqualRect(&got, &want));
  // Taken before the undo, so the redo can be held to the exact object, its id included.
  const std::vector<BYTE> pastedBytes = bytesOf(pasted);
  ASSERT_EQ(undo(), 0);
  EXPECT_FALSE(listed(pasted)) << "undoing the paste takes the new line out";
  ASSERT_EQ(undo(), 0);
  EXPECT_TRUE(listed(pasted));
  EXPECT_EQ(bytesOf(pasted), pastedBytes) << "the redo brings the same object back";
  (void)a;
}

TEST_F(SelectUndoTest, APastedGroupsMembersTakeNewIds) {
  uint8_t* group = make(kGroup, {0, 0, 10, 10});
  uint8_t* member = make(kRect, {600, 600, 900, 900}, group);
  const OBJID memberId = GraphicObjectView::of(member).id();
  select({group});
  cmd(SEL_COPY);
  EXPECT_EQ(cmd(SEL_PASTE), 1u);
  const std::vector<WORD> sel = selectionOf(client_);
  ASSERT_EQ(sel.size(), 1u);
  BYTE* base = ql::store::segmentBase(page_);
  // The member is reached through the pasted group's own list, because the drawing order does not
  // show it.
  const std::vector<WORD> members = ownedMembers(GraphicObjectView::of(base + sel[0])).value_or(std::vector<WORD>{});
  ASSERT_EQ(members.size(), 1u);
  const OBJID pastedId = GraphicObjectView::of(base + members[0]).id();
  EXPECT_NE(pastedId, 0u);
  EXPECT_NE(pastedId, memberId);
  // Old and new member have to be found side by side; a copy that kept the id would collide with
  // the original in the table.
  EXPECT_TRUE(inMemberTable(pastedId));
  EXPECT_TRUE(inMemberTable(memberId));
}

TEST_F(SelectUndoTest, ACopiedComboBoxPastesWithItsTextAndItems) {
  uint8_t* c = make(36, {100, 100, 2000, 400});
  const std::string items = "One\nTwo";
  CDBSTATUS st = 0;
  OBJEXPORTMSGNEAR(&st, c, GOPROP_DROPDOWNITEMS, reinterpret_cast<OBJARG>(items.c_str()),
                   static_cast<OBJARG>(items.size() + 1), OBJMODE_SET);
  // The items count from 1, so 2 chooses "Two".
  OBJEXPORTMSGNEAR(&st, c, GOPROP_SELECTEDITEM, 2, 0, OBJMODE_SET);
  ql::store::setSendMode(OBJMODE_MESSAGE);
  ASSERT_EQ(st, 0);
  // Its font, an entry of the book's font table that the combo box holds a use of.
  BYTE desc[FONTDESC_SIZE] = {};
  std::strcpy(reinterpret_cast<char*>(desc), "Serif");
  // The description starts with the face name, and the word at offset 32 follows it.
  ql::store16(desc + 32, 200);
  const WORD font = CDBADDBOOKFONT(&st, desc);
  ASSERT_NE(font, 0) << int(st);
  // Written straight into the record. The use that came with adding the font passes to the combo
  // box, so it is not released here.
  ql::store16(c + 34, font);
  // The call answers the count after adding one, so taking 1 off gives the uses before it; the
  // release that follows makes up for the extra use. An answer of 2 would mean one use.
  const DWORD uses = CDBADDREFBOOKFONT(font) - 1;
  CDBRELEASEBOOKFONT(font);
  select({c});
  cmd(SEL_COPY);
  EXPECT_EQ(cmd(SEL_PASTE), 1u);
  const std::vector<WORD> sel = selectionOf(client_);
  ASSERT_EQ(sel.size(), 1u);
  uint8_t* pasted = ql::store::segmentBase(page_) + sel[0];
  ASSERT_NE(pasted, c);
  char text[64] = {}, list[64] = {};
  EXPECT_EQ(OBJEXPORTMSGNEAR(&st, pasted, GOPROP_SELECTEDITEM, 0, 0, OBJMODE_GET), 2u);
  OBJEXPORTMSGNEAR(&st, pasted, GOPROP_TEXT, reinterpret_cast<OBJARG>(text), sizeof text, OBJMODE_GET);
  OBJEXPORTMSGNEAR(&st, pasted, GOPROP_DROPDOWNITEMS, reinterpret_cast<OBJARG>(list), sizeof list, OBJMODE_GET);
  ql::store::setSendMode(OBJMODE_MESSAGE);
  EXPECT_STREQ(text, "Two");
  // The items went in with a bare line feed between them and are read back with a carriage return
  // before it.
  EXPECT_STREQ(list, "One\r\nTwo");
  // The text hangs on the record by the link in this word. Two records with the same link would
  // share one text, and changing or deleting one object would affect the other.
  EXPECT_NE(GraphicObjectView::of(pasted).word(36), GraphicObjectView::of(c).word(36)) << "a text of its own";
  EXPECT_EQ(GraphicObjectView::of(pasted).word(34), font) << "the same font";
  // The pasted box refers to the same font entry but has to hold a use itself, so that deleting
  // one box cannot take the font from the other.
  EXPECT_GT(CDBADDREFBOOKFONT(font) - 1, uses) << "with a use of its own";
  CDBRELEASEBOOKFONT(font);
}

// Copy and Paste, and Duplicate, of an OLE object give a new object with its
// own reference text and data block, holding the same native data and
// picture byte for byte.
TEST_F(SelectUndoTest, CopiedAndDuplicatedOleObjectsKeepTheirNativeDataAndPicture) {
  uint8_t* ole = make(ql::render::ole::kType, {100, 100, 1500, 1500});
  ql::render::ole::OleImage im;
  im.form = ql::render::ole::kDib;
  im.reference = "PBrush";
  // Since 11 is odd, the 300 bytes run through all 256 values. A zero occurs at i = 209 (209 * 11
  // + 5 = 2304), so a copy that stopped at a zero, as text does, would come out short.
  for (int i = 0; i < 300; ++i) im.native.push_back(static_cast<char>(i * 11 + 5));
  // Another length and another run of values, from 255 down to 136, so the picture cannot be
  // mistaken for the native data.
  for (int i = 0; i < 120; ++i) im.presentation.push_back(static_cast<char>(255 - i));
  CDBSTATUS st = 0;
  ASSERT_TRUE(ql::render::ole::writeRecord(&st, ole, im)) << int(st);
  for (WORD command : {WORD(SEL_PASTE), WORD(SEL_DUPLICATE)}) {
    // Needed in each round, because the first one leaves its copy selected and the second has to
    // duplicate the original.
    select({ole});
    if (command == SEL_PASTE) {
      cmd(SEL_COPY);
      EXPECT_EQ(cmd(SEL_PASTE), 1u);
    } else {
      cmd(SEL_DUPLICATE);  // answers 0; the copy is the new selection
    }
    const std::vector<WORD> sel = selectionOf(client_);
    ASSERT_EQ(sel.size(), 1u) << command;
    uint8_t* copy = ql::store::segmentBase(page_) + sel[0];
    ASSERT_NE(copy, ole);
    // Reads the copy back through its own links, so a link that leads nowhere fails here before
    // any contents are compared.
    auto back = ql::render::ole::readRecord(&st, copy);
    ASSERT_TRUE(back) << command << ": status " << int(st);
    EXPECT_EQ(back->reference, im.reference) << command;
    EXPECT_EQ(back->form, im.form) << command;
    EXPECT_EQ(back->native, im.native) << command;
    EXPECT_EQ(back->presentation, im.presentation) << command;
    for (WORD at : {ql::render::ole::kReference, ql::render::ole::kData})
      EXPECT_NE(GraphicObjectView::of(copy).word(at), GraphicObjectView::of(ole).word(at)) << command << ": links of its own";
  }
}

TEST_F(SelectUndoTest, AnObjectValueCopiesIntoTheLayerAReferenceNames) {
  uint8_t* rect = make(kRect, {100, 100, 400, 300});
  CDBSTATUS st = 0;
  const DWORD source = CDBOBJECTTOREFVALUE(&st, rect);
  // The page is named by a reference with its binding in the low word; the new object goes into
  // that layer.
  const DWORD page = (DWORD{0x6C05} << 16) | binding_;
  const size_t before = order().size();
  const DWORD copy = CDBCOPYOBJECTVALUE(&st, nullptr, source, page, 0);
  ASSERT_EQ(st, 0);
  ASSERT_NE(copy, CDBREF_NULL);
  // The answer refers to the new object, in contrast to a whole page copied onto a layer, where it
  // is the target's reference.
  EXPECT_EQ(CDBREFKIND(copy), 28);
  ASSERT_EQ(order().size(), before + 1);
  uint8_t* made = ql::store::segmentBase(page_) + order().back();
  EXPECT_NE(GraphicObjectView::of(made).id(), GraphicObjectView::of(rect).id());
  const RECT a = *GraphicObjectView::of(made).bounds(), b = *GraphicObjectView::of(rect).bounds();
  EXPECT_TRUE(EqualRect(&a, &b));
  // Kinds that do not fit: a page is no graphic object to copy.
  EXPECT_EQ(CDBCOPYOBJECTVALUE(&st, nullptr, page, page, 0), CDBREF_NULL);
  EXPECT_EQ(order().size(), before + 1);
  // Both references were handed to the test, and each is given back once.
  CDBDEREFVALUE(copy);
  CDBDEREFVALUE(source);
}

TEST_F(SelectUndoTest, UndoingACutPutsTheObjectBackWithItsBytes) {
  make(kRect, {100, 100, 400, 300});
  uint8_t* line = make(kLine, {500, 100, 900, 700});
  const WORD off = offsetOf(line);
  const std::vector<BYTE> bytes = bytesOf(off);
  const std::vector<WORD> was = order();
  select({line});
  cmd(SEL_CUT);
  // Undone straight after the cut, since a paste in between would replace the log and free the
  // line.
  ASSERT_EQ(undo(), 0);
  EXPECT_EQ(order(), was);
  EXPECT_EQ(bytesOf(off), bytes);
}

TEST_F(SelectUndoTest, AlignMovesEveryObjectToTheEdgeOfTheSelection) {
  uint8_t* a = make(kRect, {100, 100, 400, 300});
  uint8_t* b = make(kRect, {250, 500, 600, 700});
  select({a, b});
  // The common edge is the rightmost one, 600. The first rectangle is 300 wide and moves from 100
  // to 300 without changing size; the second is already there.
  cmd(SEL_ALIGN, 1);  // right edges
  EXPECT_EQ(GraphicObjectView::of(a).bounds()->right, 600);
  EXPECT_EQ(GraphicObjectView::of(b).bounds()->right, 600);
  EXPECT_EQ(GraphicObjectView::of(a).bounds()->left, 300);
  ASSERT_EQ(undo(), 0);
  EXPECT_EQ(GraphicObjectView::of(a).bounds()->right, 400);
}

TEST_F(SelectUndoTest, ALogWhoseObjectChangedBehindItsBackStopsAndUndoesNothing) {
  uint8_t* a = make(kRect, {100, 100, 400, 300});
  uint8_t* b = make(kRect, {500, 100, 900, 300});
  select({a, b});
  cmd(SEL_MOVE, 0, MAKELONG(100, 0));
  const std::vector<BYTE> movedA = bytesOf(offsetOf(a));
  // A script deletes b: the log still names it.
  CDBSTATUS st = 0;
  // Deletes the object directly and not through a selection command, so the log is not told.
  ASSERT_TRUE(GRAPHICDELETE(&st, b));
  // One missing object refuses the whole undo. The check has to come before anything is moved, or
  // a would go back while b cannot.
  EXPECT_EQ(undo(), UNDO_ST_GONE);
  EXPECT_EQ(bytesOf(offsetOf(a)), movedA) << "a stays where the move put it";
  EXPECT_EQ(undoStateOf(client_).op, UNDOOP_BOUNDS) << "the log is as it was";
  // An object made at b's place since does not pass for b.
  make(kRect, {500, 100, 900, 300});
  EXPECT_EQ(undo(), UNDO_ST_GONE);
}

TEST_F(SelectUndoTest, TheDrawingOrderChangesAndTheSelectionFollowsIt) {
  uint8_t* a = make(kRect, {100, 100, 400, 300});
  uint8_t* b = make(kRect, {500, 100, 900, 300});
  uint8_t* c = make(kRect, {1000, 100, 1400, 300});
  select({a});
  // The end of the list is the front, drawn last and so on top of the others.
  cmd(SEL_ORDER, CDBORDER_FRONT);
  EXPECT_EQ(order(), (std::vector<WORD>{offsetOf(b), offsetOf(c), offsetOf(a)}));
  cmd(SEL_ADD, offsetOf(b));
  EXPECT_EQ(selectionOf(client_), (std::vector<WORD>{offsetOf(b), offsetOf(a)})) << "in drawing order";
  // Several at once keep their order among themselves.
  cmd(SEL_ORDER, CDBORDER_BACK);
  EXPECT_EQ(order(), (std::vector<WORD>{offsetOf(b), offsetOf(a), offsetOf(c)}));
  EXPECT_EQ(selectionOf(client_), (std::vector<WORD>{offsetOf(b), offsetOf(a)}));
  cmd(SEL_ORDER, CDBORDER_FRONT);
  EXPECT_EQ(order(), (std::vector<WORD>{offsetOf(c), offsetOf(b), offsetOf(a)}));
  // One step back for the pair: from c, b, a both pass the single object behind them, which gives
  // b, a, c.
  cmd(SEL_ORDER, CDBORDER_BACKWARD);
  EXPECT_EQ(order(), (std::vector<WORD>{offsetOf(b), offsetOf(a), offsetOf(c)}));
  cmd(SEL_ORDER, CDBORDER_FORWARD);
  EXPECT_EQ(order(), (std::vector<WORD>{offsetOf(c), offsetOf(b), offsetOf(a)}));
}

TEST_F(SelectUndoTest, VertexEditsUndoAndHandlesGoToTheShell) {
  uint8_t* poly = polygon({1000, 200, 1600, 900});
  const std::vector<BYTE> before = bytesOf(offsetOf(poly));
  select({poly});
  // Selecting has already sent notifications, which must not mix with the counts below.
  heard().count.clear();
  EXPECT_EQ(cmd(SEL_HANDLES), 8u);
  EXPECT_EQ(heard().count[42], 8) << "one notification per sizing handle";
  cmd(SEL_VERTEXRECTS);
  // The polygon helper makes a triangle, hence three.
  EXPECT_EQ(heard().count[45], 3) << "one per vertex";
  cmd(SEL_INSERTVERTEX, 0);
  EXPECT_EQ(readVertices(GraphicObjectView::of(poly))->size(), 4u);
  // The points are compared as well, because bytesOf adds them to the record; the record alone
  // might not show a point that was left over.
  ASSERT_EQ(undo(), 0);
  EXPECT_EQ(bytesOf(offsetOf(poly)), before);
  // The redo leaves four points, the state from which the deletion below starts and to which its
  // undo has to return.
  ASSERT_EQ(undo(), 0);  // the insert again
  const std::vector<BYTE> four = bytesOf(offsetOf(poly));
  cmd(SEL_DELETEVERTEX, 1);
  EXPECT_EQ(readVertices(GraphicObjectView::of(poly))->size(), 3u);
  ASSERT_EQ(undo(), 0);
  EXPECT_EQ(bytesOf(offsetOf(poly)), four);
}

TEST_F(SelectUndoTest, GroupingSelectsTheGroupAndUngroupingItsMembers) {
  uint8_t* a = make(kRect, {100, 100, 400, 300});
  uint8_t* b = make(kRect, {500, 100, 900, 300});
  select({a, b});
  cmd(SEL_GROUP);
  ASSERT_EQ(selectionOf(client_).size(), 1u);
  EXPECT_EQ(kind(), kGroup);
  // The group alone is listed on the page; its two members have left the drawing order.
  EXPECT_EQ(order().size(), 1u);
  cmd(SEL_UNGROUP);
  // The members come back at the offsets they had before, so grouping moves them between lists and
  // does not make copies.
  EXPECT_EQ(selectionOf(client_), (std::vector<WORD>{offsetOf(a), offsetOf(b)}));
  EXPECT_EQ(order().size(), 2u);
}

}  // namespace
