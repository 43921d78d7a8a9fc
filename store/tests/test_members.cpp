// Member tables: order by unsigned id, growth and shrinking in steps of 5,
// record-field counters, the neighbours told of members coming and going,
// saved tables, the messages of type 7 and damaged tables from a book.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "store/arena.h"
#include "store/members.h"
#include "container_fixture.h"
#include "store/msgids.h"

namespace {

using containertest::ContainerTest;
using containertest::FatalError;

// Replaces the neighbours of the member tables by functions that write each call to a log, then
// adds, removes, saves and damages members. A test compares the log, the stored words and the
// answers of the calls. The log and the refusal switch are shared by the tests, since the services
// are plain functions without a place for state, and SetUp resets both. The table handle lies at
// offset 46 of a layer; the table holds capacity at 0, count at 2 and the entry table's handle at
// 8.
std::vector<std::string> g_log;
bool g_refuseRegistration = false;

// Logs the call even when it refuses. A refusal needs both parts, the status and the false answer.
bool registerMember(CDBSTATUS* st, void*, WORD offset, OBJID id) {
  g_log.push_back("register " + std::to_string(id) + "@" + std::to_string(offset));
  if (g_refuseRegistration) *st = CDBSTATUS_NO_LOCAL_MEMORY;
  return !g_refuseRegistration;
}
void unregisterMember(void*, WORD offset, OBJID id) {
  g_log.push_back("unregister " + std::to_string(id) + "@" + std::to_string(offset));
}
void revalidate(CDBSTATUS*, void*, WORD, OBJID id) { g_log.push_back("revalidate " + std::to_string(id)); }
void staleRefs(void*, OBJID id, WORD type) {
  g_log.push_back("stale " + std::to_string(id) + " type " + std::to_string(type));
}
// Logs under a word of its own, so a test can tell this call from the one that also takes a type.
void staleGraphics(void*, OBJID id) { g_log.push_back("stale38 " + std::to_string(id)); }
void dropFocus(void*, OBJID id, WORD) { g_log.push_back("focus " + std::to_string(id)); }

class MemberTest : public ContainerTest {
 protected:
  void SetUp() override {
    ContainerTest::SetUp();
    // The functions are matched by position, so their order here must follow the members of
    // MemberServices. The former set is kept for TearDown.
    old_ = ql::store::setMemberServices(
        {registerMember, unregisterMember, revalidate, staleRefs, staleGraphics, dropFocus});
    g_log.clear();
    g_refuseRegistration = false;
  }
  void TearDown() override {
    // The real services go back before the base fixture takes its objects down, so that work does
    // not reach the log.
    ql::store::setMemberServices(old_);
    ContainerTest::TearDown();
  }
  // Adds a new object of `type` under `id`; its offset.
  WORD add(OBJID id, WORD type = 8, BYTE* layer = nullptr) {
    layer = layer ? layer : layer_;
    WORD o = newObject(type, id, nullptr, layer);
    CDBSTATUS st = 0;
    // The last argument 1 turns revalidation off, so an add through this helper logs only the
    // registration.
    CDBADDMEMBER(&st, o, id, layer, 1);
    EXPECT_EQ(st, 0);
    return o;
  }
  ql::store::MemberServices old_{};
};

TEST_F(MemberTest, EntriesSortByUnsignedIdHighWordFirst) {
  // Chosen so that signed comparison fails: 0x80000000 and 0xFFFF0000 must come last, not first.
  // The small ids check that the high word counts before the low one.
  const OBJID ids[] = {0x00020001, 0x00010005, 0xFFFF0000, 0x80000000, 0x00010004, 7};
  std::vector<std::pair<OBJID, WORD>> expect;
  for (OBJID id : ids) expect.emplace_back(id, add(id));
  std::sort(expect.begin(), expect.end());
  EXPECT_EQ(entries(), expect);
  EXPECT_EQ(entries()[2].first, 0x00010005u);  // segment 1 offset 5 before segment 2 offset 1
  EXPECT_EQ(entries()[3].first, 0x00020001u);
  for (auto& [id, o] : expect) EXPECT_EQ(CDBFINDMEMBER(id, table()), o);
  // The missing id falls between two held ones, 0x00010005 and 0x00020001, and not beyond an end.
  EXPECT_EQ(CDBFINDMEMBER(0x00010006, table()), 0);
  EXPECT_EQ(CDBMEMBERCOUNT(layer_), 6);
}

TEST_F(MemberTest, TableGrowsAndShrinksByFive) {
  BYTE* page = newLayer(OBJTYPE_PAGE);
  EXPECT_EQ(CDBFINDMEMBER(5, table(page)), 0);  // never held a member
  // The entry table is made with the first member; until then its handle is 0.
  EXPECT_EQ(ql::load16(table(page) + 8), 0);
  std::vector<WORD> caps;
  for (OBJID id = 1; id <= 11; ++id) {
    add(id * 100, 8, page);
    caps.push_back(capacity(table(page)));
  }
  // The table grows when a member finds it full: the 6th takes it from 5 to 10, the 11th from 10
  // to 15.
  EXPECT_EQ(caps, (std::vector<WORD>{5, 5, 5, 5, 5, 10, 10, 10, 10, 10, 15}));
  caps.clear();
  for (OBJID id = 1; id <= 10; ++id) {
    // The answer is the type of the container, not of the member.
    EXPECT_EQ(CDBREMOVEMEMBER(id * 100, page, nullptr), OBJTYPE_PAGE);
    caps.push_back(capacity(table(page)));
  }
  // 10 left in 15: spare 5, kept; 9 left: spare 6, down to 10; 4 left: down to 5.
  EXPECT_EQ(caps, (std::vector<WORD>{15, 10, 10, 10, 10, 10, 5, 5, 5, 5}));
  // The offset is compared with itself, so this checks that one entry is left and that its id is
  // 1100.
  EXPECT_EQ(entries(table(page)), (std::vector<std::pair<OBJID, WORD>>{{1100, entries(table(page))[0].second}}));
  // The entry table really is capacity x 6 bytes.
  const BYTE* b = base(page);
  WORD h = ql::load16(table(page) + 8);
  // Five entries of 6 bytes and the 2-byte type word make 32. The upper limit of 38 would be
  // reached with a sixth entry.
  EXPECT_GE(ql::store::arena::room(b, static_cast<WORD>(h - 4)), 2 + 30);
  EXPECT_LT(ql::store::arena::room(b, static_cast<WORD>(h - 4)), 2 + 36);
}

TEST_F(MemberTest, RemovingAnAbsentIdChangesNothing) {
  add(10);
  add(30);
  // These ten bytes hold capacity, count and the entry table's handle, so an exchanged entry table
  // would show as well.
  std::vector<BYTE> before(table(), table() + 10);
  auto was = entries();
  g_log.clear();
  // The answer is the same as for a removal that found its id, so it does not tell whether
  // anything was removed.
  EXPECT_EQ(CDBREMOVEMEMBER(20, layer_, nullptr), OBJTYPE_BACKGROUND);
  EXPECT_EQ(std::vector<BYTE>(table(), table() + 10), before);
  EXPECT_EQ(entries(), was);
  EXPECT_TRUE(g_log.empty());
}

TEST_F(MemberTest, RecordFieldsCountInBackgroundsOnly) {
  // A start value other than 0 shows that this counter is raised and not set.
  ql::store32(layer_ + 51, 41);
  add(1, OBJTYPE_RECORDFIELD);
  add(2, OBJTYPE_RECORDFIELD);
  add(3, OBJTYPE_FIELD);
  EXPECT_EQ(ql::load16(layer_ + 85), 2);
  // Two record fields took it from 41 to 43. The plain field counts in neither place.
  EXPECT_EQ(ql::load32(layer_ + 51), 43u);
  CDBREMOVEMEMBER(1, layer_, nullptr);
  CDBREMOVEMEMBER(3, layer_, nullptr);
  EXPECT_EQ(ql::load16(layer_ + 85), 1);
  // Removing a record field raises this number again, 43 to 44, while the word at 85 falls. It
  // counts changes, not fields.
  EXPECT_EQ(ql::load32(layer_ + 51), 44u);

  BYTE* page = newLayer(OBJTYPE_PAGE);
  // A page has no such counters. All its 79 bytes are compared, so a write at a background's
  // offset inside them would show.
  std::vector<BYTE> before(page, page + 79);
  add(9, OBJTYPE_RECORDFIELD, page);
  CDBREMOVEMEMBER(9, page, nullptr);
  EXPECT_EQ(std::vector<BYTE>(page, page + 79), before);
}

TEST_F(MemberTest, NeighboursHearOfMembersComingAndGoing) {
  WORD o = newObject(8, 77);
  CDBSTATUS st = 0;
  // With the flag at 0 the references are revalidated and the answer is 0; with 1 that step is
  // left out and the answer is the member's type.
  EXPECT_EQ(CDBADDMEMBER(&st, o, 77, layer_, 0), 0);
  WORD p = newObject(9, 78);
  EXPECT_EQ(CDBADDMEMBER(&st, p, 78, layer_, 1), 9);  // the flag: no revalidation, the type answered
  CDBREMOVEMEMBER(77, layer_, nullptr);
  const std::string at = "@" + std::to_string(o);
  // The order is part of the check: on removal the registration goes first, then the focus, then
  // the references become stale with the member's type.
  EXPECT_EQ(g_log, (std::vector<std::string>{"register 77" + at, "revalidate 77", "register 78@" + std::to_string(p),
                                             "unregister 77" + at, "focus 77", "stale 77 type 8"}));

  // A data object's members are resource-held graphics.
  const ql::store::ContainerLayout kept = ql::store::containerLayout(OBJTYPE_DATAOBJECT);
  // The layout is set for this test: the table handle at offset 12 and neither of the other two
  // fields. The table is global, so the former layout is put back at the end.
  ql::store::setContainerLayout(OBJTYPE_DATAOBJECT, {12, ql::store::ContainerLayout::kNone,
                                                     ql::store::ContainerLayout::kNone});
  auto* data = static_cast<BYTE*>(OBJNEWNEAR(&st, layer_, MAKELONG(20 + 2, OBJTYPE_DATAOBJECT)));
  auto* t = static_cast<BYTE*>(OBJNEWNEAR(&st, layer_, MAKELONG(MEMBERTABLE_SIZE + 2, OBJTYPE_MEMBERTABLE)));
  ql::store16(data + 12, off(t));
  WORD v = newObject(OBJTYPE_VIEWER, 90);
  CDBADDMEMBERTO(&st, v, 90, data, nullptr, 1);
  g_log.clear();
  EXPECT_EQ(CDBREMOVEMEMBER(90, data, nullptr), OBJTYPE_DATAOBJECT);
  // For a data object the focus and the typed stale call are left out, and the graphics call takes
  // their place.
  EXPECT_EQ(g_log, (std::vector<std::string>{"unregister 90@" + std::to_string(v), "stale38 90"}));
  ql::store::setContainerLayout(OBJTYPE_DATAOBJECT, kept);
}

TEST_F(MemberTest, RefusedRegistrationTakesTheEntryOut) {
  add(5);
  g_refuseRegistration = true;
  // A record field is used because it would also raise the background's counter, so a half-undone
  // add shows in one more place.
  WORD o = newObject(OBJTYPE_RECORDFIELD, 6);
  CDBSTATUS st = 0;
  CDBADDMEMBER(&st, o, 6, layer_, 0);
  EXPECT_EQ(st, 15);
  EXPECT_EQ(CDBMEMBERCOUNT(layer_), 1);
  EXPECT_EQ(CDBFINDMEMBER(6, table()), 0);
  EXPECT_EQ(ql::load16(layer_ + 85), 0);  // and the record field is not counted
}

TEST_F(MemberTest, AnIdIsHeldOnce) {
  WORD o = add(5);
  add(9);
  CDBSTATUS st = 0;
  // Inserting the same pair again succeeds without a second entry.
  EXPECT_TRUE(CDBINSERTMEMBERENTRY(&st, layer_, o, 5, table()));  // same id, same offset
  EXPECT_EQ(CDBMEMBERCOUNT(layer_), 2);
  // The same id under another offset would make lookups ambiguous, so it ends in the fatal error,
  // with the table unchanged.
  EXPECT_THROW(CDBINSERTMEMBERENTRY(&st, layer_, static_cast<WORD>(o + 40), 5, table()), FatalError);
  EXPECT_EQ(CDBMEMBERCOUNT(layer_), 2);
}

TEST_F(MemberTest, SavedTableComesBack) {
  for (OBJID id : {4, 8, 15, 16, 23, 42}) add(id);
  CDBSTATUS st = 0;
  // Counted before saving, so the equal number after the restore proves that the saved block was
  // freed.
  DWORD handles = GlobalHandleCount();
  HGLOBAL saved = CDBSAVEMEMBERTABLE(&st, layer_);
  ASSERT_NE(saved, 0);
  // Capacity and count take 4 bytes and the six entries 6 bytes each, 40 in all.
  EXPECT_EQ(GlobalSize(saved), 4u + 6 * 6);
  auto was = entries();
  CDBREMOVEMEMBER(8, layer_, nullptr);
  CDBREMOVEMEMBER(42, layer_, nullptr);
  add(99);
  EXPECT_TRUE(CDBRESTOREMEMBERTABLE(&st, saved, layer_));
  EXPECT_EQ(st, 0);
  // The offsets are compared too. Removing 8 and 42 took out only their entries, and 99, added
  // after the save, is dropped.
  EXPECT_EQ(entries(), was);
  EXPECT_EQ(capacity(table()), 10);
  EXPECT_EQ(GlobalHandleCount(), handles);  // the saved block is gone

  // A damaged saved block is refused and freed all the same.
  saved = GlobalAlloc(GMEM_MOVEABLE, 10);
  auto* p = static_cast<BYTE*>(GlobalLock(saved));
  // Capacity 5 with 7 entries contradicts itself, and 7 entries would need 46 bytes where the
  // block has 10.
  ql::store16(p, 5);
  ql::store16(p + 2, 7);  // more entries than its capacity and its size
  GlobalUnlock(saved);
  EXPECT_FALSE(CDBRESTOREMEMBERTABLE(&st, saved, layer_));
  EXPECT_EQ(st, 116);
  EXPECT_EQ(entries(), was);
  EXPECT_EQ(GlobalHandleCount(), handles);
}

TEST_F(MemberTest, RestoreIntoAFullSegmentKeepsTheTable) {
  for (OBJID id : {1, 2, 3}) add(id);
  CDBSTATUS st = 0;
  // Saved while the segment still has room. The loop below then asks for blocks of 32768 bytes
  // down to 2, each size until it fails, so the restore finds no place for a new entry table.
  HGLOBAL saved = CDBSAVEMEMBERTABLE(&st, layer_);
  // Fill the segment to its limit.
  for (WORD n = 32768; n >= 2; n /= 2)
    while (OBJNEWNEAR(&st, layer_, MAKELONG(n, 0))) {
    }
  auto was = entries();
  WORD handle = ql::load16(table() + 8);
  DWORD handles = GlobalHandleCount();
  EXPECT_FALSE(CDBRESTOREMEMBERTABLE(&st, saved, layer_));
  EXPECT_EQ(st, 13);
  EXPECT_EQ(entries(), was);
  // The same handle shows that the old entry table is still in use after the failure.
  EXPECT_EQ(ql::load16(table() + 8), handle);
  // One handle fewer: the saved block is freed on this path too, so a caller must not use it again
  // after a restore.
  EXPECT_EQ(GlobalHandleCount(), handles - 1);
}

TEST_F(MemberTest, SettingTheCountShrinksTheTable) {
  for (OBJID id = 1; id <= 12; ++id) add(id);
  EXPECT_EQ(capacity(table()), 15);
  CDBSETMEMBERCOUNT(layer_, 2);
  EXPECT_EQ(CDBMEMBERCOUNT(layer_), 2);
  // The table goes from 15 to 5 in one call, not by a single step of 5.
  EXPECT_EQ(capacity(table()), 5);
  EXPECT_EQ(CDBFINDMEMBER(2, table()), entries()[1].second);
  // Entries are cut from the end, and since they are sorted, ids 3 to 12 are the ones that go.
  EXPECT_EQ(CDBFINDMEMBER(3, table()), 0);
}

DWORD g_visitSum = 0;
std::vector<OBJID> g_visited;
// Adds up the two extra words of each call, so the sum shows that they arrive every time. The walk
// goes on after an answer of 0.
DWORD visitProc(void*, WORD, OBJID id, WORD w1, WORD w2) {
  g_visited.push_back(id);
  g_visitSum += w1 + w2;
  return 0;
}

TEST_F(MemberTest, MessagesOfTheTableClass) {
  // Added out of order, so the visit below has to come in id order and not in the order of adding.
  add(50, OBJTYPE_BUTTON);
  add(10, 8);
  add(40, OBJTYPE_RECORDFIELD);
  add(20, 12);
  add(30, 8);
  add(60, OBJTYPE_HOTWORD2);
  CDBSTATUS st = 0;
  EXPECT_EQ(OBJMSGNEAR(&st, table(), GOMSG_COUNTBYTYPE, 0xFFFF, 0), 6u);
  // The 16-bit and the full-width form of -1 both mean members of every type.
  EXPECT_EQ(OBJMSGNEAR(&st, table(), GOMSG_COUNTBYTYPE, -1, 0), 6u);
  // Type 0 leaves out the button, the record field and the hotword, so 3 of the 6 remain.
  EXPECT_EQ(OBJMSGNEAR(&st, table(), GOMSG_COUNTBYTYPE, 0, 0), 3u);  // not the controls
  EXPECT_EQ(OBJMSGNEAR(&st, table(), GOMSG_COUNTBYTYPE, 8, 0), 2u);
  EXPECT_EQ(OBJMSGNEAR(&st, table(), GOMSG_FINDOBJECT, 40, 0), CDBFINDMEMBER(40, table()));
  EXPECT_EQ(OBJMSGNEAR(&st, table(), GOMSG_FINDOBJECT, 41, 0), 0u);
  g_visited.clear();
  g_visitSum = 0;
  OBJMSGNEAR(&st, table(), GOMSG_VISIT, reinterpret_cast<OBJARG>(&visitProc), MAKELONG(2, 3));
  EXPECT_EQ(g_visited, (std::vector<OBJID>{10, 20, 30, 40, 50, 60}));
  // Each of the 6 visits gets 2 and 3, unpacked from the one long argument: 6 times 5 is 30.
  EXPECT_EQ(g_visitSum, 30u);
  EXPECT_EQ(OBJMSGNEAR(&st, table(), 0x3999, 0, 0), 0u);

  // Freeing the table frees its entry table with it.
  const WORD objects = ql::store::arena::count(base());
  WORD t = off(table());
  // The layer's handle is cleared first, so that it does not name a freed table. From here on
  // table() has nothing to answer, which is why t was read before.
  ql::store16(layer_ + 46, 0);
  EXPECT_TRUE(OBJFREENEAR(&st, layer_, t));
  EXPECT_EQ(ql::store::arena::count(base()), objects - 2);
  EXPECT_TRUE(ql::store::arena::verify(base(), 8u + ql::store::arena::size(base())));
  EXPECT_EQ(CDBMEMBERCOUNT(layer_), 0);  // no table: nothing
  // Saving without a table still gives a block.
  EXPECT_EQ(CDBSAVEMEMBERTABLE(&st, layer_) != 0, true);
}

TEST_F(MemberTest, DamagedTablesStayInsideTheirSegment) {
  for (OBJID id : {1, 2, 3}) add(id);
  // A count far beyond the entry table, as a damaged book may hold.
  ql::store16(table() + 2, 4000);
  // With the capacity raised too, the two words agree with each other, and only the real size of
  // the entry table can limit the count to 5.
  ql::store16(table(), 4000);
  EXPECT_EQ(CDBMEMBERCOUNT(layer_), 5);  // what the entry table holds
  EXPECT_EQ(CDBFINDMEMBER(0xFFFFFFFF, table()), 0);
  // A handle inside another object, whose bytes look like a block of their
  // own: reading stays inside the arena; nothing is ever written there.
  WORD o = newObject(8, 77);
  // These bytes imitate a block inside the object, so a check that looks only at the bytes in
  // front of the handle could be fooled.
  ql::store16(at(o) + 8, static_cast<WORD>((o + 30) | 1));
  ql::store32(at(o) + 12, 0);  // an "entry" of id 0
  ql::store16(table() + 8, static_cast<WORD>(o + 12));
  ql::store16(table(), 3);
  ql::store16(table() + 2, 3);
  std::vector<BYTE> before(at(o), at(o) + 40);
  EXPECT_LE(CDBMEMBERCOUNT(layer_), 3);
  // Id 0 matches the imitated entry, so a removal that trusted the handle would shift bytes inside
  // the object. The comparison with the earlier copy would show that.
  EXPECT_EQ(CDBREMOVEMEMBER(0, layer_, nullptr), OBJTYPE_BACKGROUND);
  CDBSETMEMBERCOUNT(layer_, 0);
  EXPECT_EQ(std::vector<BYTE>(at(o), at(o) + 40), before);
  EXPECT_TRUE(ql::store::arena::verify(base(), 8u + ql::store::arena::size(base())));
  // A handle that names the table itself, or the layer.
  ql::store16(table() + 8, off(table()));
  EXPECT_EQ(CDBMEMBERCOUNT(layer_), 0);
  ql::store16(table() + 8, off(layer_));
  EXPECT_EQ(CDBMEMBERCOUNT(layer_), 0);
  // An entry table handle that names no object.
  ql::store16(table() + 8, 3);
  EXPECT_EQ(CDBMEMBERCOUNT(layer_), 0);
  EXPECT_EQ(CDBFINDMEMBER(2, table()), 0);
  // A table handle in the layer that is not a member table.
  ql::store16(layer_ + 46, static_cast<WORD>(off(layer_)));
  EXPECT_EQ(ql::store::memberTableOf(layer_), nullptr);
  CDBSTATUS st = 0;
  // Adding fails with status 116 and type 0, while removing below still answers the container's
  // type.
  EXPECT_EQ(CDBADDMEMBER(&st, newObject(8, 9), 9, layer_, 1), 0);
  EXPECT_EQ(st, 116);
  EXPECT_EQ(CDBREMOVEMEMBER(1, layer_, nullptr), OBJTYPE_BACKGROUND);
}

}  // namespace
