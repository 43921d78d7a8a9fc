// The scroll bar's image is made once for fields of one height and again
// only for a taller field; a bar copied from an image made for a taller
// field looks the same as one from a fresh image.
#include "text/paint.h"
#include "text/scrollimage.h"
#include "text_fixture.h"

using namespace ql::text;

namespace {

class BarImageTest : public FieldTest {
 protected:
  void SetUp() override {
    FieldTest::SetUp();
    freeBarImage();
  }
  // The bar's pixels of a field painted into a fresh canvas.
  std::vector<COLORREF> barPixels(uint8_t* f) {
    CDBSTATUS st = 0;
    EXPECT_TRUE(FLDSELECT(&st, f, TRUE));
    Canvas c(300, 300);
    paintField(c.dc, true);
    RECT s;
    FLDSCROLLBARRECT(&s);
    std::vector<COLORREF> px;
    for (int y = PYTTOCYT(s.top); y < PYTTOCYT(s.bottom); ++y)
      for (int x = PXTTOCXT(s.left); x < PXTTOCXT(s.right); ++x) px.push_back(c.at(x, y));
    FLDRELEASE();
    return px;
  }
};

TEST_F(BarImageTest, TheImageIsMadeAgainOnlyForATallerField) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "row\r\n";
  uint8_t* a = makeField(RECT{0, 0, 3000, 1500}, 2);
  fill(a, text);
  FLDRELEASE();
  uint8_t* b = makeField(RECT{0, 1600, 3000, 3100}, 2);
  fill(b, text);
  FLDRELEASE();
  const unsigned before = barImageBuilds();
  const std::vector<COLORREF> fresh = barPixels(a);
  EXPECT_EQ(barImageBuilds(), before + 1);
  barPixels(a);
  barPixels(b);
  EXPECT_EQ(barImageBuilds(), before + 1) << "the same image for fields of one height";
  uint8_t* tall = makeField(RECT{3200, 0, 6200, 4400}, 2);
  fill(tall, text);
  FLDRELEASE();
  barPixels(tall);
  EXPECT_EQ(barImageBuilds(), before + 2) << "a taller field needs a taller track";
  EXPECT_EQ(barPixels(a), fresh) << "the shorter field's bar copied from the taller image";
  // The bar's arrows: black on the face, the track grey.
  ASSERT_FALSE(fresh.empty());
  EXPECT_NE(std::find(fresh.begin(), fresh.end(), RGB(0, 0, 0)), fresh.end());
  EXPECT_NE(std::find(fresh.begin(), fresh.end(), RGB(0xC0, 0xC0, 0xC0)), fresh.end());
}

}  // namespace
