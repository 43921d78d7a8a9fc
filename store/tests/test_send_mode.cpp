// The send mode around a class procedure: what the procedure sends is a
// message unless it sets another mode, and when it returns the sender's mode
// is back, whatever the procedure left.
#include <vector>

#include "store/dispatch.h"
#include "store/msgids.h"
#include "store/propids.h"
#include "store_fixture.h"

namespace {

constexpr WORD kSetter = 30, kTarget = 31;  // two classes of the test's own
constexpr WORD kProp = GOPROP_BACKGROUNDCOUNT, kMsg = GOMSG_FINDPAGE;

struct Seen {
  WORD mode;
  WORD number;
};
std::vector<Seen> g_seen;
void* g_target = nullptr;
WORD g_leave = OBJMODE_MESSAGE;  // the mode the setter leaves behind

DWORD targetProc(WORD mode, WORD number) {
  g_seen.push_back({mode, number});
  return 1;
}
DWORD targetMessage(CDBSTATUS*, void*, WORD number, OBJARG, OBJARG) { return targetProc(OBJMODE_MESSAGE, number); }
DWORD targetGet(CDBSTATUS*, void*, WORD number, OBJARG, OBJARG) { return targetProc(OBJMODE_GET, number); }
DWORD targetSet(CDBSTATUS*, void*, WORD number, OBJARG, OBJARG) { return targetProc(OBJMODE_SET, number); }

// A setter that sends a message, then forwards a get in a mode it sets, and
// leaves a mode of its choice.
DWORD setter(CDBSTATUS* st, void*, WORD, OBJARG, OBJARG) {
  OBJMSGNEAR(st, g_target, kMsg, 0, 0);
  ql::store::setSendMode(OBJMODE_GET);
  OBJCALLMSGNEAR(st, g_target, kProp, 0, 0);
  OBJMSGNEAR(st, g_target, kProp, 0, 0);
  ql::store::setSendMode(g_leave);
  return 7;
}

class SendModeTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    for (WORD t : {kSetter, kTarget}) saved_.push_back(*ql::store::classOf(t));
    OBJCLASS s;
    s.procs[OBJMODE_SET] = setter;
    ql::store::setClass(kSetter, s);
    OBJCLASS t;
    t.procs[OBJMODE_MESSAGE] = targetMessage;
    t.procs[OBJMODE_GET] = targetGet;
    t.procs[OBJMODE_SET] = targetSet;
    ql::store::setClass(kTarget, t);
    CDBSTATUS st = 0;
    file_ = OBJFILECREATE(&st, OBJKIND_BOOK);
    ASSERT_NE(file_, 0);
    setterObj_ = OBJLOCK(&st, file_, OBJNEWSEG(&st, file_, kSetter, 8));
    g_target = OBJLOCK(&st, file_, OBJNEWSEG(&st, file_, kTarget, 8));
    ASSERT_TRUE(setterObj_ && g_target);
    g_seen.clear();
  }
  void TearDown() override {
    CDBSTATUS st = 0;
    OBJUNLOCK(&st, setterObj_);
    OBJUNLOCK(&st, g_target);
    OBJFILECLOSE(&st, file_, TRUE);
    ql::store::setClass(kSetter, saved_[0]);
    ql::store::setClass(kTarget, saved_[1]);
    ql::store::setSendMode(OBJMODE_MESSAGE);
    StoreTest::TearDown();
  }
  std::vector<OBJCLASS> saved_;
  HOBJFILE file_ = 0;
  void* setterObj_ = nullptr;
};

TEST_F(SendModeTest, ASetterSendsMessagesAndTheModesItSetsAndTheSendersModeComesBack) {
  for (WORD leave : {WORD{OBJMODE_MESSAGE}, WORD{OBJMODE_GET}}) {
    SCOPED_TRACE(leave);
    g_leave = leave;
    g_seen.clear();
    CDBSTATUS st = 0;
    EXPECT_EQ(OBJEXPORTMSGNEAR(&st, setterObj_, kProp, 0, 0, OBJMODE_SET), 7u);
    EXPECT_EQ(st, 0);
    ASSERT_EQ(g_seen.size(), 3u);
    EXPECT_EQ(g_seen[0].mode, OBJMODE_MESSAGE) << "a send of the setter's own is a message";
    EXPECT_EQ(g_seen[0].number, kMsg);
    EXPECT_EQ(g_seen[1].mode, OBJMODE_GET);
    EXPECT_EQ(g_seen[2].mode, OBJMODE_GET) << "the mode the setter set holds past the send it made in it";
    EXPECT_EQ(ql::store::sendMode(), OBJMODE_SET) << "the sender's mode, whatever the setter left";
  }
}

}  // namespace
