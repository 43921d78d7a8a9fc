// The reader's image store wrapper over a shown book: the picture of the
// shown page is stored and discarded again, and nothing shows a box.
#include <gtest/gtest.h>

#include "reader/tests/reader_fixture.h"
#include "render/imagestore.h"
#include "store/layer.h"

namespace {

using readertest::ObjectSpec;
using readertest::ReaderTest;

TEST_F(ReaderTest, TheImageStoreWrapperStoresAndDiscardsTheShownPage) {
  ObjectSpec o;
  o.bounds = RECT{720, 720, 2160, 1440};
  ASSERT_TRUE(start(makeBook("stored.qln", 1, {}, {{1, o}})));
  pump();
  CDBHANDLE client = main()->hClient;
  CDBSTATUS st = 0;
  CDBCLIENTSTATE* cs = ql::store::clientStateOf(ql::store::instanceOf(client)->hClientState);
  ASSERT_NE(cs, nullptr);
  void* page = ql::store::layerOf(cs->hPageLayer)->lpObject;
  EXPECT_EQ(VLCDBIMAGESTORE(&st, client, FALSE, FALSE), 1);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(IMSTOREGETINFO(&st, page, nullptr), 1);
  EXPECT_EQ(VLCDBIMAGESTORE(&st, client, FALSE, TRUE), 0);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(IMSTOREGETINFO(&st, page, nullptr), 0);
  EXPECT_EQ(countLog("messagebox"), 0);
}

}  // namespace
