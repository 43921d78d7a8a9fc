// Resource lists, resource segments and data objects inside an object file.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "platform/kernel.h"
#include "store/msgids.h"
#include "store/propids.h"
#include "store/resmgr.h"
#include "store_fixture.h"

namespace {

// Exercises resource lists in an object file that SetUp creates for each test and TearDown closes.
// Resources go in through make and are then examined by messages that send passes to the list of
// their kind. To read bytes back, copyOut asks the list for the data object's id and then asks
// that object for a copy. Several tests also lock a list or data object and check its stored
// words, so they depend on the field offsets of those records. The handle in file_ is shared by
// the helpers, so a test that reopens the file must store the new handle there.
class ResDataTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    CDBSTATUS st = 0;
    file_ = OBJFILECREATE(&st, OBJKIND_BOOK);
    ASSERT_NE(file_, 0);
  }
  void TearDown() override {
    CDBSTATUS st = 0;
    // TearDown runs even when SetUp fails at its assertion, so the handle can still be 0 here.
    if (file_) OBJFILECLOSE(&st, file_, TRUE);
    StoreTest::TearDown();
  }
  WORD make(WORD kind, const char* name, const std::vector<uint8_t>& bytes) {
    CDBSTATUS st = 0;
    WORD n = RESMGRMAKERESOURCE(&st, file_, kind, name, static_cast<DWORD>(bytes.size()), bytes.data());
    EXPECT_EQ(st, 0);
    return n;
  }
  // The list is looked up again at every call, and the result is 0 while the kind has no list. The
  // lookup's status is dropped, so the status a caller of send sees is that of the message.
  OBJID list(WORD kind) {
    CDBSTATUS st = 0;
    return RESMGRGETKINDROOT(&st, file_, kind);
  }
  DWORD send(WORD kind, WORD msg, OBJARG a, OBJARG b, CDBSTATUS* st) {
    return OBJMSGID(st, file_, list(kind), msg, a, b);
  }
  std::vector<uint8_t> copyOut(WORD kind, WORD number) {
    CDBSTATUS st = 0;
    OBJID d = send(kind, GOMSG_RESDATAOF, number, 0, &st);
    EXPECT_NE(d, 0u);
    auto h = static_cast<HGLOBAL>(OBJMSGID(&st, file_, d, GOMSG_RESCOPYDATA, 0, 0));
    EXPECT_NE(h, 0) << int(st);
    if (!h) return {};
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    // The length comes from the block itself, not from the size stored in the data object. The
    // handle belongs to the receiver, which frees it below.
    std::vector<uint8_t> v(p, p + GlobalSize(h));
    GlobalUnlock(h);
    GlobalFree(h);
    return v;
  }
  static std::vector<uint8_t> pattern(size_t n) {
    std::vector<uint8_t> v(n);
    // Adding i >> 8 makes neighbouring runs of 256 bytes differ: v[1] is 7 and v[257] is 8, so a
    // piece copied from the wrong run is noticed.
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    return v;
  }
  HOBJFILE file_ = 0;
};

TEST_F(ResDataTest, NumbersStartAt100AndNeverGoBack) {
  EXPECT_EQ(list(RES_BITMAP), 0u);
  EXPECT_EQ(make(RES_BITMAP, nullptr, {1, 2, 3}), 100);
  EXPECT_NE(list(RES_BITMAP), 0u) << "the list is made on first use and recorded in the header";
  CDBSTATUS st = 0;
  EXPECT_EQ(send(RES_BITMAP, GOMSG_RESDELETEENTRY, RESFIND_NUMBER, 100, &st), 1u);
  // The list has no entries at this point, so 101 shows that a deleted number is not given out
  // again.
  EXPECT_EQ(make(RES_BITMAP, nullptr, {4}), 101);
  EXPECT_EQ(send(RES_BITMAP, GOMSG_RESFIND, RESFIND_NUMBER, 100, &st), 0u);
  EXPECT_EQ(st, 66);
}

TEST_F(ResDataTest, NamesFoundWithoutRegardToCase) {
  make(RES_ICON, "HAPPY FACE", {1});
  WORD sad = make(RES_ICON, "Sad", {2});
  CDBSTATUS st = 0;
  EXPECT_EQ(send(RES_ICON, GOMSG_RESFIND, RESFIND_NAME, reinterpret_cast<OBJARG>("happy face"), &st), 100u);
  EXPECT_EQ(send(RES_ICON, GOMSG_RESFIND, RESFIND_NAME, reinterpret_cast<OBJARG>("SAD"), &st), sad);
  EXPECT_EQ(send(RES_ICON, GOMSG_RESFIND, RESFIND_NAME, reinterpret_cast<OBJARG>("none"), &st), 0u);
  EXPECT_EQ(st, 66);
  EXPECT_EQ(send(RES_ICON, GOMSG_RESFIND, RESFIND_NAME, 0, &st), 0u);
  EXPECT_EQ(st, 66) << "a null name finds nothing";
  char buf[RES_NAME_MAX];
  EXPECT_EQ(send(RES_ICON, GOMSG_RESGETNAME, sad, reinterpret_cast<OBJARG>(buf), &st), 1u);
  EXPECT_STREQ(buf, "Sad");
  EXPECT_EQ(send(RES_ICON, GOMSG_RESSETNAME, sad, reinterpret_cast<OBJARG>("Grumpy"), &st), 1u);
  EXPECT_EQ(send(RES_ICON, GOMSG_RESFIND, RESFIND_NAME, reinterpret_cast<OBJARG>("grumpy"), &st), sad);
  EXPECT_EQ(send(RES_ICON, GOMSG_RESFIND, RESFIND_NAME, reinterpret_cast<OBJARG>("sad"), &st), 0u);
  EXPECT_EQ(send(RES_ICON, GOMSG_RESSETNAME, sad, 0, &st), 1u);
  EXPECT_EQ(send(RES_ICON, GOMSG_RESGETNAME, sad, reinterpret_cast<OBJARG>(buf), &st), 1u);
  EXPECT_STREQ(buf, "") << "a cleared name reads back empty";
}

TEST_F(ResDataTest, TablesGrowBy16AndPositionsWalkInOrder) {
  // Nine is one more than the first table holds, so the last insertion forces the growth.
  for (int i = 0; i < 9; ++i) make(RES_CURSOR, nullptr, {static_cast<uint8_t>(i)});
  CDBSTATUS st = 0;
  auto* p = static_cast<uint8_t*>(OBJLOCK(&st, file_, list(RES_CURSOR)));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(ql::load16(p), 24) << "8 entries at first, then 16 more";
  EXPECT_EQ(ql::load16(p + 2), 9);
  OBJUNLOCK(&st, p);
  // Positions count from 0, so position 8 gives number 108 and position 9 is the first past the
  // end.
  for (WORD i = 0; i < 9; ++i) EXPECT_EQ(send(RES_CURSOR, GOMSG_RESFIND, RESFIND_POSITION, i, &st), 100u + i);
  EXPECT_EQ(send(RES_CURSOR, GOMSG_RESFIND, RESFIND_POSITION, 9, &st), 0u);
  EXPECT_EQ(st, 66);
}

TEST_F(ResDataTest, DataNearUpTo65400BytesHugeAbove) {
  // 65400 and 65401 lie on the two sides of the near limit, and 200000 bytes fill more than three
  // 64K blocks.
  for (DWORD size : {0u, 1u, 65400u, 65401u, 200000u}) {
    SCOPED_TRACE(size);
    auto bytes = pattern(size);
    WORD n = make(RES_BITMAP, nullptr, bytes);
    ASSERT_NE(n, 0);
    CDBSTATUS st = 0;
    OBJID d = send(RES_BITMAP, GOMSG_RESDATAOF, n, 0, &st);
    auto* dp = static_cast<uint8_t*>(OBJLOCK(&st, file_, d));
    ASSERT_NE(dp, nullptr);
    EXPECT_EQ(ql::load16(dp), 0x0201);
    // The dword at offset 4 is the byte count; bit 0 of the byte at offset 8 is set for huge data.
    EXPECT_EQ(ql::load32(dp + 4), size);
    EXPECT_EQ(dp[8] & 1, size > 65400 ? 1 : 0);
    OBJUNLOCK(&st, dp);
    auto back = copyOut(RES_BITMAP, n);
    // An empty resource may come back in a block whose GlobalSize is not 0, so only the handle's
    // presence counts for it.
    if (size == 0) back.clear();
    EXPECT_EQ(back, bytes);
  }
}

TEST_F(ResDataTest, UseCountsBlockDeletion) {
  WORD n = make(RES_ICON, "x", {9, 9});
  CDBSTATUS st = 0;
  OBJID d = send(RES_ICON, GOMSG_RESDATAOF, n, 0, &st);
  EXPECT_EQ(OBJMSGID(&st, file_, d, GOMSG_RESADDUSE, 0, 0), 1u);
  EXPECT_EQ(OBJMSGID(&st, file_, d, GOMSG_RESADDUSE, 0, 0), 2u);
  // With two uses left the deletion is refused and the entry stays, which lets the deletion by
  // name succeed once the count is back at 0.
  EXPECT_EQ(send(RES_ICON, GOMSG_RESDELETEENTRY, RESFIND_NUMBER, n, &st), 0u);
  EXPECT_EQ(st, 44);
  EXPECT_EQ(OBJMSGID(&st, file_, d, GOMSG_RESDROPUSE, 0, 0), 1u);
  EXPECT_EQ(OBJMSGID(&st, file_, d, GOMSG_RESDROPUSE, 0, 0), 0u);
  EXPECT_EQ(OBJMSGID(&st, file_, d, GOMSG_RESDROPUSE, 0, 0), 0u) << "a count never drops below 0";
  EXPECT_EQ(send(RES_ICON, GOMSG_RESDELETEENTRY, RESFIND_NAME, reinterpret_cast<OBJARG>("X"), &st), 1u);
  EXPECT_EQ(send(RES_ICON, GOMSG_RESDELETEENTRY, RESFIND_NUMBER, n, &st), 0u);
  EXPECT_EQ(st, 66);
  // Properties of a data object are refused.
  void* dp = nullptr;
  WORD k = make(RES_ICON, nullptr, {1});
  d = send(RES_ICON, GOMSG_RESDATAOF, k, 0, &st);
  dp = OBJLOCK(&st, file_, d);
  DWORD v = 0;
  OBJEXPORTMSGNEAR(&st, dp, GOPROP_BACKGROUNDCOUNT, reinterpret_cast<OBJARG>(&v), 4, OBJMODE_GET);
  EXPECT_EQ(st, 127);
  OBJEXPORTMSGNEAR(&st, dp, GOPROP_BACKGROUNDCOUNT, 1, 4, OBJMODE_SET);
  EXPECT_EQ(st, 127);
  // The two calls above ran in get and set mode; message mode is put back so that later sends are
  // taken as messages.
  ql::store::setSendMode(OBJMODE_MESSAGE);
  OBJUNLOCK(&st, dp);
}

TEST_F(ResDataTest, LastDataObjectFreesItsSegmentAndTheSlotIsReused) {
  WORD a = make(RES_PALETTE, nullptr, {1, 2, 3, 4});
  CDBSTATUS st = 0;
  // The high word of an object id names its segment and the low word is the offset inside it.
  OBJID seg = HIWORD(send(RES_PALETTE, GOMSG_RESDATAOF, a, 0, &st));
  auto* lp = static_cast<uint8_t*>(OBJLOCK(&st, file_, list(RES_PALETTE)));
  ASSERT_NE(lp, nullptr);
  EXPECT_EQ(ql::load16(lp + 10), 8) << "the segment table starts with 8 entries";
  EXPECT_EQ(HIWORD(ql::load32(lp + 6)), seg) << "the new segment is the current one";
  OBJUNLOCK(&st, lp);
  EXPECT_EQ(send(RES_PALETTE, GOMSG_RESDELETEENTRY, RESFIND_NUMBER, a, &st), 1u);
  EXPECT_EQ(OBJLOCKSEG(&st, file_, static_cast<WORD>(seg)), nullptr) << "the segment is gone";
  lp = static_cast<uint8_t*>(OBJLOCK(&st, file_, list(RES_PALETTE)));
  // Subtracting the list's own offset from its locked address gives the start of its segment, and
  // the word at offset 12 leads from there to the segment table. An entry begins with a word that
  // is 0 when free, followed by the segment's id as a dword.
  const uint8_t* t = lp - LOWORD(list(RES_PALETTE)) + ql::load16(lp + 12);
  EXPECT_EQ(ql::load16(t), 0) << "its slot is free";
  OBJUNLOCK(&st, lp);
  WORD b = make(RES_PALETTE, nullptr, {5});
  OBJID seg2 = HIWORD(send(RES_PALETTE, GOMSG_RESDATAOF, b, 0, &st));
  // The list is locked afresh and the table address worked out again, because the pointers from
  // the earlier lock may no longer hold.
  lp = static_cast<uint8_t*>(OBJLOCK(&st, file_, list(RES_PALETTE)));
  t = lp - LOWORD(list(RES_PALETTE)) + ql::load16(lp + 12);
  EXPECT_EQ(ql::load16(t), 1);
  EXPECT_EQ(HIWORD(ql::load32(t + 2)), seg2) << "the new segment takes the first slot";
  OBJUNLOCK(&st, lp);
}

TEST_F(ResDataTest, ReplaceKeepsUsesAndCountsChangesModulo256) {
  WORD n = make(RES_MENUBAR, "bar", {1, 2, 3});
  CDBSTATUS st = 0;
  OBJID d = send(RES_MENUBAR, GOMSG_RESDATAOF, n, 0, &st);
  // One use is taken before the replacements so that the check at the end can tell a carried count
  // from a fresh 0.
  OBJMSGID(&st, file_, d, GOMSG_RESADDUSE, 0, 0);
  RESREF ref{RES_MENUBAR, n, 0};
  for (int i = 0; i < 256; ++i) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 2);
    auto* q = static_cast<uint8_t*>(GlobalLock(h));
    q[0] = static_cast<uint8_t>(i);
    q[1] = 0xEE;
    GlobalUnlock(h);
    ASSERT_EQ(send(RES_MENUBAR, GOMSG_RESREPLACE, reinterpret_cast<OBJARG>(&ref), h, &st), 1u) << int(st);
    // Replacing leaves the handle with the sender, so it is freed in each round.
    GlobalFree(h);
    // After round 254 there have been 255 replacements, the highest value the counter shows; round
    // 255 brings it to 0.
    if (i == 254) {
      EXPECT_EQ(send(RES_MENUBAR, GOMSG_RESCHANGES, n, 0, &st), 255u);
    }
  }
  EXPECT_EQ(send(RES_MENUBAR, GOMSG_RESCHANGES, n, 0, &st), 0u) << "from 255 the counter goes to 0";
  EXPECT_EQ(copyOut(RES_MENUBAR, n), (std::vector<uint8_t>{255, 0xEE}));
  // The id is asked for again because a replacement may put the bytes in another data object.
  d = send(RES_MENUBAR, GOMSG_RESDATAOF, n, 0, &st);
  EXPECT_EQ(OBJMSGID(&st, file_, d, GOMSG_RESUSECOUNT, 0, 0), 1u) << "the use count moves to the new data";
  char buf[RES_NAME_MAX];
  send(RES_MENUBAR, GOMSG_RESGETNAME, n, reinterpret_cast<OBJARG>(buf), &st);
  EXPECT_STREQ(buf, "bar");
}

TEST_F(ResDataTest, ResourcesSurviveSaveAndReopen) {
  // 300 bytes are stored near and 70000 huge, so both forms pass through the saved file.
  WORD small = make(RES_BITMAP, "small", pattern(300));
  WORD big = make(RES_BITMAP, "big", pattern(70000));
  CDBSTATUS st = 0;
  ASSERT_TRUE(OBJFILECOPY(&st, file_, path("r.qln").c_str(), FALSE, OBJKIND_BOOK)) << int(st);
  OBJFILECLOSE(&st, file_, TRUE);
  // A failed open leaves 0 in file_, so TearDown does not close the old handle a second time.
  file_ = OBJFILEOPEN(&st, OBJKIND_BOOK, path("r.qln").c_str());
  ASSERT_NE(file_, 0) << int(st);
  EXPECT_EQ(send(RES_BITMAP, GOMSG_RESFIND, RESFIND_NAME, reinterpret_cast<OBJARG>("BIG"), &st), big);
  EXPECT_EQ(copyOut(RES_BITMAP, small), pattern(300));
  EXPECT_EQ(copyOut(RES_BITMAP, big), pattern(70000));
}

}  // namespace
