// The group class: bounds as the union of its members, moving and sizing as
// one, its member listing, its teardown, and damaged member arrays.
#include "render/group.h"
#include "render/tests/layer_fixture.h"

using namespace layertest;
using namespace ql::render;

namespace {

// The tests build groups from records on the page, act on them by message, property or direct
// call, and compare the resulting rectangles or what is still allocated. Objects are handled as
// offsets into the segment seg_[1], which at() and view() turn into pointers and views when
// needed. A group and its members are tied together twice: the group's GROUP_MEMBERS word leads to
// an array of member offsets, and each member names its group in its parent word. The ownership
// and damage tests rewrite one of these directly and check what the group code then does.
class GroupTest : public LayerTest {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    boundsClass(8);  // members take their bounds through their class
  }
  // Returns a copy, so a rectangle taken before a change can be compared afterwards. The offset
  // must name an object that has bounds.
  RECT boundsOf(WORD off) { return *view(off).bounds(); }
  static bool same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  }
  // The size stands for existence: it is 0 once the offset no longer names an object. This works
  // for member arrays as well as for objects.
  WORD alive(WORD off) {
    CDBSTATUS st = 0;
    return OBJNEARSIZE(&st, seg_[1], off);
  }
};

TEST_F(GroupTest, BoundsAreTheUnionOfTheMembersAtEveryLevel) {
  const WORD a = record({100, 200, 300, 400}), b = record({250, 50, 900, 300});
  const WORD inner = group({a, b}, 1, false);
  // Left 100 and bottom 400 come from `a`, top 50 and right 900 from `b`.
  EXPECT_TRUE(same(boundsOf(inner), {100, 50, 900, 400}));
  EXPECT_TRUE(same(*view(inner).rect(GROUP_RECT2), {100, 50, 900, 400}));
  const WORD c = record({-500, 1000, -100, 1200});
  const WORD outer = group({inner, c});
  EXPECT_TRUE(same(boundsOf(outer), {-500, 50, 900, 1200}));
  // A member that grows tells its group, and the group the one around it.
  view(a).setRect(head::kBounds, RECT{100, 200, 1500, 400});
  CDBSTATUS st = 0;
  // Writing the rectangle tells nobody, so the message is what starts the update. It goes to the
  // inner group alone; the outer one must learn of the new right edge, 1500, from it.
  OBJEXPORTMSGNEAR(&st, at(inner), GOMSG_MEMBERBOUNDS, 0, 0, OBJMODE_MESSAGE);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(boundsOf(inner).right, 1500);
  EXPECT_EQ(boundsOf(outer).right, 1500);
}

TEST_F(GroupTest, AMovedGroupMovesItsMembers) {
  const WORD a = record({100, 100, 200, 200}), b = record({300, 300, 500, 400});
  const WORD inner = group({b}, 1, false);
  const WORD g = group({a, inner});
  struct Step {
    const char* how;
    SHORT dx, dy;
  } steps[] = {{"message", 1000, 50}, {"position", -40, 500}};
  // The expected rectangles are carried along from step to step: the left edge of `a` goes from
  // 100 to 1100 and then to 1060.
  RECT wantA = boundsOf(a), wantB = boundsOf(b);
  for (const Step& s : steps) {
    CDBSTATUS st = 0;
    if (std::string(s.how) == "message") {
      OBJEXPORTMSGNEAR(&st, at(g), GOMSG_MOVE, s.dx, s.dy, OBJMODE_MESSAGE);
    } else {
      RECT gb = boundsOf(g);
      // The position is absolute, so the step is added to the current corner: (1100, 150) becomes
      // (1060, 650). The casts keep each half to its own 16 bits when packed.
      OBJEXPORTMSGNEAR(&st, at(g), GOPROP_POSITION, MAKELONG(WORD(gb.left + s.dx), WORD(gb.top + s.dy)), 0,
                       OBJMODE_SET);
      ql::store::setSendMode(OBJMODE_MESSAGE);
    }
    EXPECT_EQ(st, 0) << s.how;
    for (RECT* r : {&wantA, &wantB}) OffsetRect(r, s.dx, s.dy);
    EXPECT_TRUE(same(boundsOf(a), wantA)) << s.how;
    EXPECT_TRUE(same(boundsOf(b), wantB)) << s.how << " a nested group's member moves too";
    EXPECT_TRUE(same(boundsOf(inner), wantB)) << s.how;
    EXPECT_EQ(boundsOf(g).left, wantA.left) << s.how;
    EXPECT_EQ(boundsOf(g).bottom, wantB.bottom) << s.how;
  }
  // Only members the group owns move: one whose parent is elsewhere stays.
  const WORD stranger = shape({5000, 5000, 5100, 5100});
  ql::store16(at(ql::load16(at(g) + GROUP_MEMBERS)), stranger);  // the array names it instead of `a`
  CDBSTATUS st = 0;
  // The call still succeeds: a member that belongs elsewhere is passed over and is no error.
  EXPECT_TRUE(GROUPMOVE(&st, at(g), 10, 10));
  EXPECT_EQ(boundsOf(stranger).left, 5000);
}

TEST_F(GroupTest, ASizedGroupMapsItsMembersToTheNewBounds) {
  const WORD a = record({0, 0, 100, 100}), b = record({100, 100, 200, 200});
  const WORD g = group({a, b});
  BYTE rect[8];
  RECT to{1000, 1000, 1400, 1200};  // twice as wide, as high
  // The property takes four 16-bit words in the order left, top, right, bottom, 8 bytes in all.
  ql::store16(rect, WORD(to.left));
  ql::store16(rect + 2, WORD(to.top));
  ql::store16(rect + 4, WORD(to.right));
  ql::store16(rect + 6, WORD(to.bottom));
  CDBSTATUS st = 0;
  EXPECT_EQ(OBJEXPORTMSGNEAR(&st, at(g), GOPROP_BOUNDS, reinterpret_cast<OBJARG>(rect), sizeof rect, OBJMODE_SET), 1u);
  ql::store::setSendMode(OBJMODE_MESSAGE);
  EXPECT_EQ(st, 0);
  // The old bounds are 200 by 200 and the new ones 400 by 200, so x doubles and y keeps its scale:
  // the corner (100, 100) of `a` goes to 1000 + 200 and 1000 + 100.
  EXPECT_TRUE(same(boundsOf(a), {1000, 1000, 1200, 1100}));
  EXPECT_TRUE(same(boundsOf(b), {1200, 1100, 1400, 1200}));
  EXPECT_TRUE(same(boundsOf(g), to));
  // The size property keeps the top left corner.
  OBJEXPORTMSGNEAR(&st, at(g), GOPROP_SIZE, MAKELONG(200, 100), 0, OBJMODE_SET);
  ql::store::setSendMode(OBJMODE_MESSAGE);
  EXPECT_TRUE(same(boundsOf(g), {1000, 1000, 1200, 1100}));
  // Going from 400 by 200 to 200 by 100 halves both directions around the kept corner, so `a`
  // shrinks from 200 by 100 to 100 by 50.
  EXPECT_TRUE(same(boundsOf(a), {1000, 1000, 1100, 1050}));
  // The group's size and position read back through the shared getter.
  EXPECT_EQ(OBJEXPORTMSGNEAR(&st, at(g), GOPROP_SIZE, 0, 0, OBJMODE_GET), DWORD(MAKELONG(200, 100)));
  ql::store::setSendMode(OBJMODE_MESSAGE);
}

TEST_F(GroupTest, ObjectsListsTypeAndIdOfEveryMember) {
  const WORD a = record({0, 0, 10, 10}), b = record({0, 0, 10, 10}, 12);
  const WORD g = group({a, b});
  // A 2-byte count and 6 bytes for each of the two members, a 2-byte type and a 4-byte id, fill
  // the 14 bytes exactly. The call below with 13 is therefore refused.
  BYTE buf[14] = {};
  CDBSTATUS st = 0;
  EXPECT_EQ(OBJEXPORTMSGNEAR(&st, at(g), GOPROP_OBJECTS, reinterpret_cast<OBJARG>(buf), sizeof buf, OBJMODE_GET), 2u);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(ql::load16(buf), 2);
  EXPECT_EQ(ql::load16(buf + 2), 8);
  EXPECT_EQ(ql::load32(buf + 4), view(a).id());
  EXPECT_EQ(ql::load16(buf + 8), 12);
  EXPECT_EQ(ql::load32(buf + 10), view(b).id());
  st = 0;
  EXPECT_EQ(OBJEXPORTMSGNEAR(&st, at(g), GOPROP_OBJECTS, reinterpret_cast<OBJARG>(buf), 13, OBJMODE_GET), 0u);
  EXPECT_EQ(st, 18);
  ql::store::setSendMode(OBJMODE_MESSAGE);
}

TEST_F(GroupTest, TeardownFreesTheMembersItOwns) {
  const WORD a = record({0, 0, 10, 10}), b = record({0, 0, 10, 10}), c = record({0, 0, 10, 10});
  const WORD inner = group({b}, 1, false);
  const WORD g = group({a, inner, c}, 1, false);
  // Read now, because the group's record is gone after the free.
  const WORD arr = ql::load16(at(g) + GROUP_MEMBERS);
  CDBSTATUS st0 = 0;
  // `c` was ungrouped: the group's old array still names it.
  view(c).setWord(head::kParent, LOWORD(OBJPRINCIPALOO(&st0, seg_[1])));
  CDBSTATUS st = 0;
  ASSERT_TRUE(OBJFREENEAR(&st, seg_[1], g));
  EXPECT_EQ(alive(a), 0);
  EXPECT_EQ(alive(inner), 0);
  EXPECT_EQ(alive(b), 0) << "a nested group's members go with it";
  EXPECT_EQ(alive(arr), 0) << "and the member array";
  EXPECT_NE(alive(c), 0) << "an object the group no longer owns stays";
}

TEST_F(GroupTest, GroupsThatOwnEachOtherAreFreedOnce) {
  const WORD a = record({0, 0, 10, 10});
  const WORD g1 = group({a}, 1, false);
  const WORD g2 = group({g1}, 1, false);
  // Damage: g1 also names g2 and g2 names g1 as its parent.
  CDBSTATUS st = 0;
  // The new array takes the place of the one that listed `a` alone; the group stores its offset
  // and a count that must agree with it.
  auto* arr = static_cast<uint8_t*>(OBJNEWNEAR(&st, at(g1), MAKELONG(2 * GROUPENTRY_SIZE + 2, 0)));
  ASSERT_NE(arr, nullptr);
  ql::store16(arr, a);
  ql::store16(arr + GROUPENTRY_SIZE, g2);
  ql::store16(at(g1) + GROUP_MEMBERS, LOWORD(OBJOPTOOH(&st, arr)));
  ql::store16(at(g1) + GROUP_COUNT, 2);
  // This closes the ring: each group is now both the parent and a member of the other.
  view(g2).setWord(head::kParent, g1);
  // Walking up from `a` passes g1 and g2 and comes back to g1, so the walk has to end by itself
  // and still give a group.
  EXPECT_EQ(outermostGroup(at(a)) != nullptr, true);
  ASSERT_TRUE(OBJFREENEAR(&st, seg_[1], g1));
  EXPECT_EQ(alive(g1), 0);
  EXPECT_EQ(alive(g2), 0);
  EXPECT_EQ(alive(a), 0);
}

// Damaged member arrays from a book: refused with 116, nothing changes.
TEST_F(GroupTest, DamagedMemberArraysAreRefused) {
  struct Case {
    const char* what;
    // The functions capture nothing, so the fixture and the offsets they damage are passed in.
    void (*damage)(GroupTest& t, WORD g, WORD arr, WORD member);
  } cases[] = {
      {"count past the array", [](GroupTest& t, WORD g, WORD, WORD) { ql::store16(t.at(g) + GROUP_COUNT, 3); }},
      {"array is the group", [](GroupTest& t, WORD g, WORD, WORD) { ql::store16(t.at(g) + GROUP_MEMBERS, g); }},
      {"array is no object", [](GroupTest& t, WORD g, WORD arr, WORD) { ql::store16(t.at(g) + GROUP_MEMBERS, WORD(arr + 3)); }},
      {"member is the group", [](GroupTest& t, WORD g, WORD arr, WORD) { ql::store16(t.at(arr), g); }},
      {"member is the array", [](GroupTest& t, WORD, WORD arr, WORD) { ql::store16(t.at(arr), arr); }},
      {"member listed twice", [](GroupTest& t, WORD, WORD arr, WORD m) { ql::store16(t.at(arr) + GROUPENTRY_SIZE, m); }},
      {"member is no object", [](GroupTest& t, WORD, WORD arr, WORD m) { ql::store16(t.at(arr), WORD(m + 1)); }},
      {"member is a store record", [](GroupTest& t, WORD, WORD, WORD m) { ql::store16(t.at(m) - 2, 7); }},
  };
  for (const Case& c : cases) {
    // The damage stays in the segment, so each case gets a group of its own.
    const WORD m = record({100, 100, 200, 200}), n = record({300, 300, 400, 400});
    const WORD g = group({m, n});
    // Taken before the damage, since two of the cases overwrite the word it is read from.
    const WORD arr = ql::load16(at(g) + GROUP_MEMBERS);
    c.damage(*this, g, arr, m);
    EXPECT_FALSE(groupMembers(view(g))) << c.what;
    CDBSTATUS st = 0;
    EXPECT_FALSE(GROUPMOVE(&st, at(g), 50, 50)) << c.what;
    EXPECT_EQ(st, 116) << c.what;
    // None of the cases touches `n`, so its left edge would be 350 if the move had begun before
    // the array was checked.
    EXPECT_EQ(boundsOf(n).left, 300) << c.what;
    st = 0;
    EXPECT_FALSE(GROUPRECALCBOUNDS(&st, at(g))) << c.what;
    BYTE buf[64];
    st = 0;
    OBJEXPORTMSGNEAR(&st, at(g), GOPROP_OBJECTS, reinterpret_cast<OBJARG>(buf), sizeof buf, OBJMODE_GET);
    ql::store::setSendMode(OBJMODE_MESSAGE);
    EXPECT_EQ(st, 116) << c.what;
    // The point lies inside `n`, which runs from 300 to 400 both ways, so the 0 comes from the
    // refused array and not from a miss.
    EXPECT_EQ(OBJEXPORTMSGNEAR(&st, at(g), GOMSG_POINTTEST, MAKELONG(350, 350), 0, OBJMODE_MESSAGE), 0u) << c.what;
  }
}

}  // namespace
