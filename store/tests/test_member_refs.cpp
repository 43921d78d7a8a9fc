// Member tables with the store's own reference values: a member that leaves
// its page makes the references to it stale, and entering it again (without
// the flag) makes them good again.
#include <gtest/gtest.h>

#include "store/members.h"
#include "store/tests/view_fixture.h"
#include "store/objref.h"

namespace {

using viewtest::ViewTest;

TEST_F(ViewTest, ReferencesFollowTheirMemberOutAndBackIn) {
  CDBHANDLE c = bookClient(1);
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBVIEWPAGE(&st, c, 3, 0)) << int(st);  // the first page
  ASSERT_TRUE(CDBSELECTCLIENT(&st, c, 1));
  WORD cs = ql::store::instanceOf(c)->hClientState;
  const WORD layer = ql::store::clientStateOf(cs)->hPageLayer;
  ASSERT_NE(layer, 0);
  BYTE* page = ql::store::layerOf(layer)->lpObject;
  ASSERT_NE(page, nullptr);
  BYTE* base = ql::store::segmentBase(page);
  auto* table = static_cast<BYTE*>(OBJNEWNEAR(&st, page, MAKELONG(MEMBERTABLE_SIZE + 2, OBJTYPE_MEMBERTABLE)));
  ASSERT_NE(table, nullptr);
  ql::store16(page + 46, static_cast<WORD>(table - base));
  auto* obj = static_cast<BYTE*>(OBJNEWNEAR(&st, page, MAKELONG(40 + 2, 8)));
  ASSERT_NE(obj, nullptr);
  ql::store32(obj, 500);
  const WORD off = static_cast<WORD>(obj - base);
  CDBADDMEMBER(&st, off, 500, page, 1);
  ASSERT_EQ(st, 0);

  DWORD ref = CDBCREATEGRAPHICREF(&st, 8, layer, CDBFIND_BYID, 0, 500);
  ASSERT_NE(ref, CDBREF_NULL) << int(st);
  ASSERT_NE(CDBRESOLVEREF(&st, ref), nullptr);

  CDBREMOVEMEMBER(500, page, nullptr);
  EXPECT_EQ(CDBRESOLVEREF(&st, ref), nullptr);
  EXPECT_EQ(st, 66);

  CDBADDMEMBER(&st, off, 500, page, 0);  // entered again, references revalidated
  EXPECT_EQ(st, 0);
  CDBREF* r = CDBRESOLVEREF(&st, ref);
  ASSERT_NE(r, nullptr) << int(st);
  EXPECT_EQ(r->wHandle, off);
  CDBDEREFVALUE(ref);
}

}  // namespace
