// The reader's image store wrapper over a shown book: the picture of the
// shown page is stored and discarded again, and nothing shows a box.
#include <gtest/gtest.h>

#include "reader/tests/reader_fixture.h"
#include "reader/libtext.h"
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

// The page's stored images as text: one line a picture, in either form;
// the empty value once they are discarded, and a script reads the same
// through `storedimages`.
TEST_F(ReaderTest, TheStoredImagesListReadsAsOneLineAPicture) {
  ObjectSpec o;
  o.bounds = RECT{720, 720, 2160, 1440};
  ASSERT_TRUE(start(makeBook("listed.qln", 1, {}, {{1, o}})));
  pump();
  CDBHANDLE client = main()->hClient;
  CDBSTATUS st = 0;
  VALUE text = 0;
  ASSERT_TRUE(VLCDBGETLISTTEXT(main()->vPage, &text, 0));
  EXPECT_EQ(text, VALUE_EMPTY) << "nothing stored yet";
  ASSERT_EQ(VLCDBIMAGESTORE(&st, client, FALSE, FALSE), 1);
  auto textOf = [](VALUE v) {
    PLCONTEXT* ctx = &ql::reader::shell().ctx;
    const char* p = VALUESTRINGPOINTER(ctx, v);
    return p ? std::string(p, VALUESTRINGLENGTH(ctx, v)) : std::string("<none>");
  };
  ASSERT_TRUE(VLCDBGETLISTTEXT(main()->vPage, &text, 0));
  const std::string numbers = textOf(text);
  ASSERT_TRUE(VLCDBGETLISTTEXT(main()->vPage, &text, 1));
  const std::string words = textOf(text);
  // The headless screen: 24 bits a pixel, one plane, 96 pixels an inch.
  EXPECT_EQ(numbers.rfind("24,1,96,96,", 0), 0u) << numbers;
  EXPECT_EQ(numbers.substr(numbers.size() - 2), "\r\n");
  EXPECT_EQ(words.rfind("24 bpp, 1 planes, 96x96 dpi, ", 0), 0u) << words;
  EXPECT_EQ(ql::reader::evaluateText("storedimages of this page", 200).value_or("<fails>"), numbers);
  ASSERT_EQ(VLCDBIMAGESTORE(&st, client, FALSE, TRUE), 0);
  ASSERT_TRUE(VLCDBGETLISTTEXT(main()->vPage, &text, 0));
  EXPECT_EQ(text, VALUE_EMPTY) << "discarded";
  // Turning `storeimage` off lets the stored pictures go too.
  ASSERT_EQ(VLCDBIMAGESTORE(&st, client, FALSE, FALSE), 1);
  constexpr WORD kStoreImage = 0x402A;
  ASSERT_TRUE(VLCDBSETVALUE(main()->vPage, kStoreImage, 0, 0));
  ASSERT_TRUE(VLCDBGETLISTTEXT(main()->vPage, &text, 0));
  EXPECT_EQ(text, VALUE_EMPTY) << "storeimage off discards";
}

// Objects from points for the current store client: made on the page, or a
// script error for a wrong count of points or an object too small.
TEST_F(ReaderTest, NewObjectsFromPointsAndTheirErrors) {
  ASSERT_TRUE(start(makeBook("drawn.qln", 1)));
  pump();
  constexpr WORD kRect = 8;
  PLCONTEXT* ctx = &ql::reader::shell().ctx;
  VALUE made = 0;
  const POINT corners[] = {{100, 100}, {900, 600}};
  ASSERT_TRUE(VLCDBNEWOBJECT(&made, kRect, 2, corners, nullptr));
  EXPECT_NE(made, VALUE_EMPTY);
  struct Case {
    WORD count;
    POINT points[3];
    WORD code;
  };
  const Case cases[] = {{3, {{0, 0}, {10, 10}, {20, 20}}, 8043}, {2, {{100, 300}, {900, 300}}, 8175}};
  for (const Case& c : cases) {
    CDBRESETPLERR(ctx);
    VALUE v = 0;
    EXPECT_FALSE(VLCDBNEWOBJECT(&v, kRect, c.count, c.points, nullptr)) << c.code;
    EXPECT_EQ(ctx->err.wClass, 2) << c.code;
    EXPECT_EQ(ctx->err.wCode, c.code);
    EXPECT_EQ(v, VALUE_EMPTY);
  }
  CDBRESETPLERR(ctx);
}

}  // namespace
