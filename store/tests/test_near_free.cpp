// Freeing near objects through their class, and finding the segment of a
// pointer among many loaded segments (the per-page hints).
#include "store/dispatch.h"
#include "store/msgids.h"
#include "store_fixture.h"

namespace {

struct FreeSeen {
  int calls = 0;
  void* object = nullptr;
  BYTE locks = 0;  // the segment's lock count during the call
};
FreeSeen g_seen;

DWORD countingFree(CDBSTATUS*, void* object, WORD number, OBJARG, OBJARG) {
  if (number != GOMSG_DESTROY) return 0;
  ++g_seen.calls;
  g_seen.object = object;
  CDBSTATUS st = 0;
  const WORD off = LOWORD(OBJOPTOOH(&st, object));
  g_seen.locks = static_cast<uint8_t*>(object)[-static_cast<int>(off) + 4];
  return 0;
}

class NearFreeTest : public StoreTest {};

TEST_F(NearFreeTest, FreeSendsToTheClassOnceWithTheSegmentLocked) {
  OBJCLASS cls;
  cls.procs[OBJMODE_MESSAGE] = countingFree;
  ql::store::setClass(8, cls);
  CDBSTATUS st = 0;
  HOBJFILE f = OBJFILECREATE(&st, OBJKIND_BOOK);
  OBJID seg = OBJNEWSEG(&st, f, 5, 16);
  void* held = OBJLOCK(&st, f, seg);
  void* o = OBJNEWNEAR(&st, held, MAKELONG(12, 8));
  ASSERT_NE(o, nullptr);
  const WORD off = LOWORD(OBJOPTOOH(&st, o));
  g_seen = {};
  EXPECT_TRUE(OBJFREENEAR(&st, held, off));
  EXPECT_EQ(st, 0);
  EXPECT_EQ(g_seen.calls, 1);
  EXPECT_EQ(g_seen.object, o);
  EXPECT_EQ(g_seen.locks, 2) << "the caller's lock and the send's";
  EXPECT_EQ(OBJNEARSIZE(&st, held, off), 0) << "the object is gone";

  // A send to an offset past the segment's bytes reaches no class.
  g_seen = {};
  EXPECT_FALSE(OBJSENDFREE(&st, held, 0xFFF0));
  EXPECT_EQ(g_seen.calls, 0);
  EXPECT_NE(st, 0);
  OBJUNLOCK(&st, held);
  ql::store::setClass(8, OBJCLASS{});
  OBJFILECLOSE(&st, f, TRUE);
}

// Many segments grown to several pages each, used in turn: every object is
// found in its own segment, also after segments are freed and others made.
TEST_F(NearFreeTest, PointersFindTheirSegmentAmongMany) {
  constexpr int kSegs = 48, kObjects = 300;
  CDBSTATUS st = 0;
  HOBJFILE f = OBJFILECREATE(&st, OBJKIND_BOOK);
  std::vector<OBJID> ids;
  std::vector<void*> held;
  for (int i = 0; i < kSegs; ++i) {
    ids.push_back(OBJNEWSEG(&st, f, 5, 32));
    held.push_back(OBJLOCK(&st, f, ids.back()));
  }
  std::vector<std::pair<int, void*>> objs;
  for (int k = 0; k < kSegs * kObjects; ++k) {
    const int i = k % kSegs;
    void* o = OBJNEWNEAR(&st, held[static_cast<size_t>(i)], MAKELONG(20, 5));
    ASSERT_NE(o, nullptr) << k;
    objs.emplace_back(i, o);
  }
  for (const auto& [i, o] : objs) {
    ASSERT_EQ(HIWORD(OBJOPTOOH(&st, o)), HIWORD(ids[static_cast<size_t>(i)]));
    ASSERT_GT(OBJNEARSIZE(&st, o, LOWORD(OBJOPTOOH(&st, o))), 0) << "an object starts there";
  }
  // Half the segments go; new ones take their place and are found too.
  for (int i = 0; i < kSegs; i += 2) {
    OBJUNLOCK(&st, held[static_cast<size_t>(i)]);
    ASSERT_TRUE(OBJFREESEG(&st, f, ids[static_cast<size_t>(i)]));
    ids[static_cast<size_t>(i)] = OBJNEWSEG(&st, f, 5, 4000);
    held[static_cast<size_t>(i)] = OBJLOCK(&st, f, ids[static_cast<size_t>(i)]);
  }
  for (int i = 0; i < kSegs; ++i) {
    void* o = OBJNEWNEAR(&st, held[static_cast<size_t>(i)], MAKELONG(8, 5));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(HIWORD(OBJOPTOOH(&st, o)), HIWORD(ids[static_cast<size_t>(i)])) << i;
    EXPECT_EQ(HIWORD(OBJOPTOOH(&st, held[static_cast<size_t>(i)])), HIWORD(ids[static_cast<size_t>(i)])) << i;
  }
  for (void* p : held) OBJUNLOCK(&st, p);
  OBJFILECLOSE(&st, f, TRUE);
}

}  // namespace
