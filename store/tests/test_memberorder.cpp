// Member order of containers: attaching and detaching in layers and groups,
// moving between containers, reordering, listing, saving and restoring a
// group's order, and damaged orders.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "container_fixture.h"
#include "platform/kernel.h"
#include "store/arena.h"
#include "store/layerlist.h"
#include "store/memberorder.h"

namespace {

using containertest::ContainerTest;

// Builds a layer with an empty layer list and checks how containers order their members. The tests
// attach, move and detach shapes through the store's calls, then read the order back from the
// stored words, so both the answers and the byte layout are checked. Objects are kept as WORD
// offsets, which at() turns into pointers where they are needed, and the parent word of a shape
// has to agree with the list it stands in.
class MemberOrderTest : public ContainerTest {
 protected:
  void SetUp() override {
    ContainerTest::SetUp();
    CDBSTATUS st = 0;
    // The size passed is the list plus 2 bytes for the type word that stands in front of an
    // object's data.
    auto* l = static_cast<BYTE*>(OBJNEWNEAR(&st, layer_, MAKELONG(LAYEROBJLIST_SIZE + 2, OBJTYPE_LAYERLIST)));
    ASSERT_NE(l, nullptr);
    // All zero means capacity 0, count 0 and no array, so the first attach has to make the array
    // itself.
    std::memset(l, 0, LAYEROBJLIST_SIZE);
    ql::store16(layer_ + LAYER_LISTHANDLE, off(l));
  }
  // A graphic record with its bounds; its offset.
  WORD shape(DWORD idnumber, WORD type = 8, WORD bytes = 40) {
    // Bytes 0 to 3 stay as newObject made them and the rest is cleared.
    WORD o = newObject(type, idnumber, nullptr, nullptr, bytes);
    std::memset(at(o) + 4, 0, bytes - 4);
    // The bounds are derived from the id, so a copy of them shows whose it is: shape 2 gets 20,
    // 21, 22 and 23.
    for (int k = 0; k < 4; ++k) ql::store16(at(o) + GRAPHIC_BOUNDS + 2 * k, static_cast<WORD>(idnumber * 10 + k));
    return o;
  }
  WORD group(DWORD idnumber) { return shape(idnumber, OBJTYPE_GROUP, GROUP_SIZE); }
  BYTE* list() { return at(ql::load16(layer_ + LAYER_LISTHANDLE)); }
  // Reads the list's raw form: capacity at 0, count at 2, the handle of the array at 12, and 2
  // bytes for each member in that array.
  std::vector<WORD> layerOrder() {
    std::vector<WORD> out;
    const BYTE* l = list();
    for (WORD i = 0; i < ql::load16(l + 2); ++i) out.push_back(ql::load16(at(ql::load16(l + 12)) + 2 * i));
    return out;
  }
  // A group keeps count and array handle in its own record. Each entry starts with the member's
  // offset, followed by its bounds. For an empty group the loop does not run, so a handle of 0 is
  // not followed.
  std::vector<WORD> groupOrder(WORD g) {
    std::vector<WORD> out;
    for (WORD i = 0; i < ql::load16(at(g) + GROUP_COUNT); ++i)
      out.push_back(ql::load16(at(ql::load16(at(g) + GROUP_MEMBERS)) + MEMBERORDER_ENTRY * i));
    return out;
  }
  WORD parentOf(WORD o) { return ql::load16(at(o) + GRAPHIC_PARENT); }
  // The status is checked here, so a test that expects a refusal calls CDBATTACHTOPARENT itself. A
  // position of -1 appends.
  bool attach(WORD o, void* c, int pos = -1) {
    CDBSTATUS st = 0;
    BOOL ok = CDBATTACHTOPARENT(&st, at(o), c, pos);
    EXPECT_EQ(st, 0);
    return ok;
  }
  WORD layerOff() { return off(layer_); }
};

TEST_F(MemberOrderTest, LayerListGrowsAndShrinksByFive) {
  std::vector<WORD> s;
  for (DWORD i = 1; i <= 6; ++i) s.push_back(shape(i));
  ASSERT_TRUE(attach(s[0], layer_));
  ASSERT_TRUE(attach(s[1], layer_, 0));    // at the start
  ASSERT_TRUE(attach(s[2], layer_, 99));   // past the count: the end
  ASSERT_TRUE(attach(s[3], layer_, 1));
  ASSERT_TRUE(attach(s[4], layer_, -1));
  // s1 goes in front of s0, s2 is appended because 99 is past the count, s3 lands at index 1
  // between s1 and s0, and s4 is appended.
  EXPECT_EQ(layerOrder(), (std::vector<WORD>{s[1], s[3], s[0], s[2], s[4]}));
  EXPECT_EQ(ql::load16(list()), 5);
  ASSERT_TRUE(attach(s[5], layer_));
  EXPECT_EQ(ql::load16(list()), 10);
  EXPECT_EQ(parentOf(s[5]), layerOff());
  EXPECT_EQ(CDBINDEXINPARENT(at(s[0])), 2);
  CDBSTATUS st = 0;
  // Takes out a middle member, at index 2, so the later ones have to close the gap.
  ASSERT_TRUE(CDBDETACHFROMPARENT(&st, at(s[0])));
  EXPECT_EQ(ql::load16(list()), 10);  // 5 spare
  ASSERT_TRUE(CDBDETACHFROMPARENT(&st, at(s[1])));
  EXPECT_EQ(ql::load16(list()), 5);   // 6 spare: shrinks
  EXPECT_EQ(layerOrder(), (std::vector<WORD>{s[3], s[2], s[4], s[5]}));
  EXPECT_EQ(parentOf(s[1]), 0);
  EXPECT_EQ(CDBINDEXINPARENT(at(s[1])), -1);
  // Having no container is not an error: the answer is FALSE while the status stays 0.
  EXPECT_FALSE(CDBDETACHFROMPARENT(&st, at(s[1])));  // has none
  EXPECT_EQ(st, 0);
  // Attaching an attached object moves it: it is never listed twice.
  ASSERT_TRUE(attach(s[5], layer_, 0));
  // s5 was last of four and is now first. The count is still four, so its former entry was taken
  // out.
  EXPECT_EQ(layerOrder(), (std::vector<WORD>{s[5], s[3], s[2], s[4]}));
}

TEST_F(MemberOrderTest, GroupsKeepBoundsAndFreeTheirArrayWhenEmpty) {
  WORD g = group(50), a = shape(1), b = shape(2);
  ASSERT_TRUE(attach(g, layer_));
  ASSERT_TRUE(attach(a, layer_));
  CDBSTATUS st = 0;
  // The layer still lists a at this point, so setting the parent has to take it out there first. b
  // has no container yet, which is the other way into a group.
  ASSERT_TRUE(CDBSETPARENT(&st, at(a), at(g)));
  ASSERT_TRUE(CDBSETPARENT(&st, at(b), at(g)));
  EXPECT_EQ(layerOrder(), std::vector<WORD>{g});
  EXPECT_EQ(groupOrder(g), (std::vector<WORD>{a, b}));
  EXPECT_EQ(parentOf(a), g);
  // The second entry is b's: its offset, then its four bounds words, 20 to 23.
  const BYTE* e = at(ql::load16(at(g) + GROUP_MEMBERS)) + MEMBERORDER_ENTRY;
  EXPECT_EQ(ql::load16(e), b);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(ql::load16(e + 2 + 2 * k), 20 + k);
  EXPECT_TRUE(CDBSETPARENT(&st, at(b), at(g)));  // already there: nothing to do
  EXPECT_EQ(groupOrder(g), (std::vector<WORD>{a, b}));
  // Counted while the group's array exists. Emptying the group must free exactly that one object
  // and reset the handle to 0.
  const WORD objects = ql::store::arena::count(base());
  ASSERT_TRUE(CDBDETACHFROMPARENT(&st, at(a)));
  ASSERT_TRUE(CDBDETACHFROMPARENT(&st, at(b)));
  EXPECT_EQ(ql::load16(at(g) + GROUP_COUNT), 0);
  EXPECT_EQ(ql::load16(at(g) + GROUP_MEMBERS), 0);
  EXPECT_EQ(ql::store::arena::count(base()), objects - 1);
}

TEST_F(MemberOrderTest, ReorderModes) {
  struct Case {
    WORD mode;
    // Indexes are used because the offsets are known only once the shapes exist. A stop of -1 is
    // passed on as handle 0.
    int stop, member;  // indexes into the members, -1 none
    std::vector<int> want;
  };
  const Case cases[] = {
      {CDBMEMBER_BEFORESTOP, 3, 0, {1, 2, 0, 3}},
      {CDBMEMBER_BEFORESTOP, 1, 0, {0, 1, 2, 3}},   // the stop member is next: nothing
      {CDBMEMBER_BEFORESTOP, -1, 1, {0, 2, 3, 1}},  // no stop member: to the end
      {CDBMEMBER_AFTERSTOP, 0, 3, {0, 3, 1, 2}},
      {CDBMEMBER_AFTERSTOP, 2, 3, {0, 1, 2, 3}},
      {CDBMEMBER_AFTERSTOP, -1, 2, {2, 0, 1, 3}},
      {CDBMEMBER_FORWARD, -1, 1, {0, 2, 1, 3}},
      {CDBMEMBER_FORWARD, 2, 1, {0, 1, 2, 3}},      // the next entry is the stop member
      {CDBMEMBER_FORWARD, -1, 3, {0, 1, 2, 3}},     // at the end
      {CDBMEMBER_BACKWARD, -1, 2, {0, 2, 1, 3}},
      {CDBMEMBER_BACKWARD, -1, 0, {0, 1, 2, 3}},
  };
  WORD g = group(50);
  std::vector<WORD> m;
  for (DWORD i = 1; i <= 4; ++i) m.push_back(shape(i));
  int moved = 0;
  // A lambda without captures is needed to serve as a plain function pointer, so it reaches the
  // local counter through this static pointer.
  static int* s_moved;
  s_moved = &moved;
  auto old = ql::store::setMemberOrderServices({[](void* holder, void*, WORD) {
    EXPECT_NE(holder, nullptr);
    ++*s_moved;
  }, nullptr});
  ASSERT_TRUE(attach(g, layer_));
  int changes = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " member " << c.member);
    CDBSTATUS st = 0;
    // Taking all four out and attaching them in turn brings the order back to 0, 1, 2, 3 for each
    // case. In the first round they have no container, which only answers FALSE.
    for (WORD o : m) CDBDETACHFROMPARENT(&st, at(o));
    for (WORD o : m) ASSERT_TRUE(attach(o, at(g)));
    CDBREORDERMEMBER(c.mode, c.stop < 0 ? 0 : m[size_t(c.stop)], m[size_t(c.member)], at(g));
    std::vector<WORD> want;
    for (int i : c.want) want.push_back(m[size_t(i)]);
    EXPECT_EQ(groupOrder(g), want);
    // Six of the eleven cases change the order; in the others the member stays where it is.
    if (want != m) ++changes;
  }
  // The service is called once for each real move. Attaching, detaching and requests that change
  // nothing must not reach it, or the two counts would differ.
  EXPECT_EQ(moved, changes);
  ql::store::setMemberOrderServices(old);
}

TEST_F(MemberOrderTest, IndexCompareAndList) {
  WORD g = group(50), a = shape(1), b = shape(2), c = shape(3), x = shape(9);
  for (WORD o : {a, b, c}) ASSERT_TRUE(attach(o, at(g)));
  CDBSTATUS st = 0;
  // Index 40 becomes 2, the last of three, so a moves from the front to the end.
  EXPECT_TRUE(CDBSETMEMBERINDEX(&st, at(g), a, 40));  // clamped to the last
  EXPECT_EQ(groupOrder(g), (std::vector<WORD>{b, c, a}));
  EXPECT_FALSE(CDBSETMEMBERINDEX(&st, at(g), x, 0));
  EXPECT_EQ(st, 7);
  // TRUE means that the first member stands before the second. The order is b, c, a here, so c
  // before a holds and a before b does not.
  EXPECT_TRUE(CDBMEMBERORDERCOMPARE(&st, at(g), c, a));
  EXPECT_FALSE(CDBMEMBERORDERCOMPARE(&st, at(g), a, b));
  EXPECT_EQ(st, 0);
  // For an object outside the group FALSE comes with status 54, so a caller needs the status to
  // tell it from a plain "not before".
  EXPECT_FALSE(CDBMEMBERORDERCOMPARE(&st, at(g), x, x));
  EXPECT_EQ(st, 54);
  MEMBERLISTENTRY out[3] = {};
  // With room for two the answer is still the full count of 3, along with status 18, so a caller
  // can learn the size it needs.
  EXPECT_EQ(CDBLISTMEMBERS(&st, at(g), out, 2), 3);
  EXPECT_EQ(st, 18);
  EXPECT_EQ(CDBLISTMEMBERS(&st, at(g), out, 3), 3);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(out[0].wType, 8);
  EXPECT_EQ(out[0].id, 2u);
  EXPECT_EQ(out[2].id, 1u);
}

TEST_F(MemberOrderTest, SavedOrderRestoresAndLeavesOmittedMembersWithoutContainer) {
  WORD g = group(50), a = shape(1), b = shape(2), c = shape(3);
  for (WORD o : {a, b, c}) ASSERT_TRUE(attach(o, at(g)));
  CDBSTATUS st = 0;
  HGLOBAL saved = CDBSAVEMEMBERORDER(&st, at(g));
  ASSERT_NE(saved, 0);
  EXPECT_EQ(GlobalSize(saved), 2u + 3 * MEMBERORDER_ENTRY);
  // A block of b and a only.
  auto* p = static_cast<BYTE*>(GlobalLock(saved));
  // The bytes are copied out and edited there, because the saved block is needed unchanged for the
  // second restore.
  std::vector<BYTE> twoOf(p, p + 2 + 3 * MEMBERORDER_ENTRY);
  GlobalUnlock(saved);
  ql::store16(twoOf.data(), 2);
  std::memmove(twoOf.data() + 2, twoOf.data() + 2 + MEMBERORDER_ENTRY, MEMBERORDER_ENTRY);  // b first
  // Only the offset is replaced. The bounds in this second entry are still b's, and the test
  // checks just the order and the parents.
  ql::store16(twoOf.data() + 2 + MEMBERORDER_ENTRY, a);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 2 + 2 * MEMBERORDER_ENTRY);
  std::memcpy(GlobalLock(h), twoOf.data(), 2 + 2 * MEMBERORDER_ENTRY);
  GlobalUnlock(h);
  // c is not in the block, so it leaves the group and its parent word becomes 0. The block remains
  // the caller's: h is locked again below and freed at the end.
  ASSERT_TRUE(CDBRESTOREMEMBERORDER(&st, at(g), h));
  EXPECT_EQ(groupOrder(g), (std::vector<WORD>{b, a}));
  EXPECT_EQ(parentOf(c), 0);
  EXPECT_EQ(parentOf(b), g);
  // The full block brings c back in, although it has no container at this moment.
  ASSERT_TRUE(CDBRESTOREMEMBERORDER(&st, at(g), saved));
  EXPECT_EQ(groupOrder(g), (std::vector<WORD>{a, b, c}));
  EXPECT_EQ(parentOf(c), g);
  // Damaged blocks change nothing: a count past the block, a member that is no object.
  ql::store16(GlobalLock(h), 9);
  GlobalUnlock(h);
  EXPECT_FALSE(CDBRESTOREMEMBERORDER(&st, at(g), h));
  EXPECT_EQ(st, 116);
  auto* q = static_cast<BYTE*>(GlobalLock(h));
  // The count is valid again, so the member offset 3 is the only damage left.
  ql::store16(q, 2);
  ql::store16(q + 2, 3);
  GlobalUnlock(h);
  EXPECT_FALSE(CDBRESTOREMEMBERORDER(&st, at(g), h));
  EXPECT_EQ(st, 116);
  q = static_cast<BYTE*>(GlobalLock(h));
  ql::store16(q + 2, layerOff());  // an object, but no graphic record
  GlobalUnlock(h);
  EXPECT_FALSE(CDBRESTOREMEMBERORDER(&st, at(g), h));
  EXPECT_EQ(st, 116);
  // Three refusals later the order is still the one restored from the saved block, so the block is
  // checked before the group is touched.
  EXPECT_EQ(groupOrder(g), (std::vector<WORD>{a, b, c}));
  GlobalFree(h);
  GlobalFree(saved);
}

TEST_F(MemberOrderTest, DamagedOrdersAreRefused) {
  WORD g = group(50), a = shape(1), b = shape(2);
  ASSERT_TRUE(attach(a, at(g)));
  CDBSTATUS st = 0;
  ql::store16(at(g) + GROUP_COUNT, 40);  // past its array
  EXPECT_FALSE(CDBATTACHTOPARENT(&st, at(b), at(g), -1));
  EXPECT_EQ(st, 116);
  // The refusal comes before the parent word is written; otherwise b would name a group that does
  // not list it.
  EXPECT_EQ(parentOf(b), 0);
  ql::store16(at(g) + GROUP_COUNT, 1);
  // Capacity 0 with count 3 is impossible whatever the array holds.
  ql::store16(list(), 0);
  ql::store16(list() + 2, 3);  // count above capacity
  EXPECT_FALSE(CDBATTACHTOPARENT(&st, at(b), layer_, -1));
  EXPECT_EQ(st, 116);
  ql::store16(list() + 2, 0);
  // A parent word naming no object.
  ql::store16(at(b) + GRAPHIC_PARENT, 3);
  EXPECT_FALSE(CDBDETACHFROMPARENT(&st, at(b)));
  EXPECT_EQ(st, 116);
  EXPECT_EQ(CDBINDEXINPARENT(at(b)), -1);
  // A container that is no list container is the caller's fault.
  ql::store16(at(b) + GRAPHIC_PARENT, 0);
  // b's parent word was reset first, so the call fails over the container a and not over the old
  // parent. Damaged data gives status 116, a wrong argument raises the fatal error.
  EXPECT_THROW(CDBATTACHTOPARENT(&st, at(b), at(a), -1), containertest::FatalError);
}

}  // namespace
