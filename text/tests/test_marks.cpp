// Special marks: a character 1-3 in a run of the same attribute measures and
// draws as the text the shell supplies for it, or as one placeholder; the
// same character in a plain run is an ordinary character.
#include "text/layout.h"
#include "text/marks.h"
#include "text/paint.h"
#include "text_fixture.h"

using namespace ql::text;

namespace {

WORD pageNumber(WORD mark, char* buffer, WORD size) {
  const char* text = mark == 1 ? "12" : mark == 2 ? "far too long a text for the buffer it is given here, far too long" : "";
  const WORD n = static_cast<WORD>(std::strlen(text));
  if (n < size) std::memcpy(buffer, text, n + 1);
  return n;
}

class MarkTest : public FieldTest {
 protected:
  void TearDown() override {
    FLDSETMARKTEXTPROC(nullptr);
    FieldTest::TearDown();
  }
};

TEST_F(MarkTest, AMarkMeasuresAndDrawsAsItsText) {
  uint8_t* f = makeField(RECT{0, 0, 4000, 900});
  fill(f, "Page \x01 of \x01");
  ASSERT_TRUE(FLDSPLITRUNSAT(5, 6));
  ASSERT_TRUE(FLDSETRUNATTR(FLDRUNOFPOS(5), 1));  // the first \x01 is a mark, the second is not
  const StyleFont& font = styleFont(kDefaultStyleHandle);
  auto advance = [&](WORD at) { return xOfPosition(0, static_cast<WORD>(at + 1)) - xOfPosition(0, at); };
  EXPECT_EQ(advance(5), font.widths['#']) << "no text: the placeholder";
  EXPECT_EQ(advance(10), font.widths[1]) << "a plain character 1";
  FLDSETMARKTEXTPROC(pageNumber);
  EXPECT_EQ(advance(5), font.widths['1'] + font.widths['2']);
  EXPECT_EQ(FLDCHARWIDTH(1, kDefaultStyleHandle, 1), font.widths['1'] + font.widths['2']) << "measured as its text";
  EXPECT_EQ(FLDCHARWIDTH(1, kDefaultStyleHandle, 3), font.widths['#']) << "a mark without a text";
  EXPECT_EQ(FLDCHARWIDTH(1, kDefaultStyleHandle), font.widths[1]) << "no mark: the character";
  char text[8];
  EXPECT_EQ(FLDMARKTEXT(1, text, sizeof text), 2);
  EXPECT_STREQ(text, "12");
  EXPECT_EQ(FLDMARKTEXT(2, text, sizeof text), 0) << "a text that does not fit counts as none";
  EXPECT_EQ(FLDMARKTEXT(4, text, sizeof text), 0) << "no such mark";
  // Drawn: ink in the mark's cells, as much as the text "12" alone leaves.
  markLayoutPending();
  ASSERT_TRUE(layoutToEnd());
  Canvas c(300, 80);
  paintField(c.dc, true);
  const int x0 = PXTTOCXT(static_cast<SHORT>(current().rcText.left + xOfPosition(0, 5)));
  const int x1 = PXTTOCXT(static_cast<SHORT>(current().rcText.left + xOfPosition(0, 6)));
  ASSERT_GT(x1, x0);
  EXPECT_TRUE(c.inkIn(x0, 0, x1, 80)) << "the mark's text is drawn";
  Canvas plain(300, 80);
  HGDIOBJ old = SelectObject(plain.dc, font.font);
  SetBkMode(plain.dc, TRANSPARENT);
  TextOut(plain.dc, 0, 0, "12", 2);
  SelectObject(plain.dc, old);
  int inkMark = 0, inkPlain = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 300; ++x) {
      inkMark += (x >= x0 && x < x1) && c.dark(x, y);
      inkPlain += plain.dark(x, y);
    }
  EXPECT_NEAR(inkMark, inkPlain, inkPlain / 5 + 2);
}

}  // namespace
