// The registry of viewer records and its enumeration.
#include <gtest/gtest.h>

#include "reader/shell.h"
#include "reader/viewer.h"

namespace {

// Fixture for tests on bare records that have no windows. Both the registry and the shell outlive
// a test, so the teardown clears both: a record left behind would shift the slot numbers the next
// test expects.
class Registry : public ::testing::Test {
 protected:
  void TearDown() override {
    ql::reader::resetViewersForTesting();
    ql::reader::resetShellForTesting();
  }
  VIEWERREC* add() {
    auto* r = new VIEWERREC;
    VIEWERLISTADD(r);
    return r;
  }
};

// Slots count from 1, and 0 means not found. Here m, a, b and c take slots 1 to 4; removing b
// empties slot 3, d then takes it, and the list size stays 4.
TEST_F(Registry, FreedSlotsAreReusedBeforeGrowing) {
  VIEWERREC* m = add();
  ql::reader::shell().lpMainViewer = m;
  VIEWERREC* a = add();
  VIEWERREC* b = add();
  VIEWERREC* c = add();
  EXPECT_EQ(VIEWERLISTFIND(m), 1);
  EXPECT_EQ(VIEWERLISTFIND(b), 3);
  VIEWERLISTREMOVE(b);
  EXPECT_EQ(VIEWERLISTFIND(b), 0);
  VIEWERREC* d = add();
  EXPECT_EQ(VIEWERLISTFIND(d), 3);
  EXPECT_EQ(VIEWERLISTSIZE(), 4);
  EXPECT_EQ(VIEWERLISTADD(d), 3);  // adding twice keeps its slot
  EXPECT_EQ(VIEWERLISTSIZE(), 4);
  // b left the registry with the removal above, so the test deletes it itself.
  delete b;
  (void)a;
  (void)c;
}

TEST_F(Registry, FiltersSelectRecords) {
  VIEWERREC* m = add();
  ql::reader::shell().lpMainViewer = m;
  VIEWERREC* locked = add();
  locked->bLockFlags = VLF_LOCKED;
  locked->bFlags2 = VF2_UPDATED;
  VIEWERREC* gone = add();
  gone->fDestroyed = 1;
  gone->bFlags2 = VF2_UPDATED;
  VIEWERREC* armed = add();
  armed->fAutoCloseArmed = 1;
  armed->bFlags2 = VF2_UPDATED;
  m->bFlags2 = VF2_UPDATED;
  // The enumeration resumes from the index it is given, so each run starts a new one at 0 and
  // stops at null.
  auto all = [](WORD filter) {
    std::vector<VIEWERREC*> out;
    WORD i = 0;
    while (VIEWERREC* r = VIEWERENUM(&i, filter)) out.push_back(r);
    return out;
  };
  struct Case {
    WORD filter;
    std::vector<VIEWERREC*> expect;
  };
  const Case cases[] = {
      {0, {m, locked, armed}},
      {VEF_NOTMAIN, {locked, armed}},
      {VEF_DESTROYED, {gone}},
      {VEF_AUTOCLOSE, {armed}},
      {VEF_UNLOCKED, {m, armed}},
      {VEF_NEEDSFLUSH, {locked}},
      {VEF_NOTMAIN | VEF_UNLOCKED, {armed}},
  };
  for (const Case& c : cases) EXPECT_EQ(all(c.filter), c.expect) << "filter 0x" << std::hex << c.filter;
  // A record never flushed counts as needing its update.
  armed->bFlags2 = 0;
  EXPECT_EQ(all(VEF_NEEDSFLUSH), (std::vector<VIEWERREC*>{locked, armed}));
}

}  // namespace
