// Printing in steps: the field laid out for the printer's rectangle by
// message 0x3040, drawn page by page, put back by 0x3041; printed runs are
// opaque in the field's fill colour unless the field is transparent; and
// colours drawn palette-relative on a palette display with a large palette.
#include <cstring>

#include "platform/surface.h"
#include "store/bookfont.h"
#include "text/faceinfo.h"
#include "text/paint.h"
#include "text/print.h"
#include "text_fixture.h"

using namespace ql::text;

namespace {

class PrintStepTest : public FieldTest {};

TEST_F(PrintStepTest, PreparedPrintingDrawsTheSameAndPutsTheFieldBack) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 900});
  std::string text;
  for (int i = 0; i < 12; ++i) text += "Row " + std::to_string(i) + " of the printout\r\n";
  fill(f, text);
  const WORD screenLines = FLDLINECOUNT();
  FLDRELEASE();
  uint8_t before[fld::kRecordSize];
  std::memcpy(before, f, sizeof before);
  CDBSTATUS st = 0;
  // Unprepared: the drawing prepares and restores itself.
  Canvas plain(400, 400);
  FLDDRAWREQUEST one{plain.dc, RECT{0, 0, 4500, 4500}, 0, 0};
  EXPECT_EQ(FLDMSGPROC(&st, f, GOMSG_PRINTTEXT, reinterpret_cast<OBJARG>(&one), 0), 0xFFFFFFFFu);
  // Prepared: the height of the laid-out text, then the same drawing.
  Canvas prepared(400, 400);
  FLDDRAWREQUEST two{prepared.dc, RECT{0, 0, 4500, 4500}, 0, 0};
  const LONG height = static_cast<LONG>(FLDMSGPROC(&st, f, GOMSG_PRINTLAYOUT, reinterpret_cast<OBJARG>(&two), 0));
  ASSERT_EQ(st, 0);
  ASSERT_TRUE(FLDSELECT(&st, f, FALSE));
  LONG sum = 0;
  for (WORD i = 0, n = FLDLINECOUNT(); i < n; ++i) sum += FLDLINEHEIGHT(i);
  EXPECT_EQ(FLDLINECOUNT(), 13) << "every line laid out for the wider rectangle";
  FLDRELEASE();
  EXPECT_EQ(height, sum);
  EXPECT_NE(std::memcmp(before, f, sizeof before), 0) << "while prepared the field has the printer's rectangle";
  EXPECT_EQ(FLDMSGPROC(&st, f, GOMSG_PRINTTEXT, reinterpret_cast<OBJARG>(&two), 0), 0xFFFFFFFFu);
  FLDMSGPROC(&st, f, GOMSG_PRINTRESTORE, 0, 0);
  EXPECT_EQ(std::memcmp(before, f, sizeof before), 0) << "the record is put back";
  ASSERT_TRUE(FLDSELECT(&st, f, TRUE));
  EXPECT_EQ(FLDLINECOUNT(), screenLines) << "with its screen layout";
  FLDRELEASE();
  int differ = 0, ink = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 400; ++x) {
      differ += plain.at(x, y) != prepared.at(x, y);
      ink += plain.dark(x, y);
    }
  EXPECT_GT(ink, 100);
  EXPECT_EQ(differ, 0);
  // The end of printing without a preparation changes nothing.
  FLDMSGPROC(&st, f, GOMSG_PRINTRESTORE, 0, 0);
  EXPECT_EQ(std::memcmp(before, f, sizeof before), 0);
}

// A report prepares every field of its page, draws them and ends them.
TEST_F(PrintStepTest, SeveralFieldsArePreparedAndPutBackEachTheirOwn) {
  uint8_t* a = makeField(RECT{0, 0, 3000, 900});
  fill(a, "first field's text");
  FLDRELEASE();
  uint8_t* b = makeField(RECT{0, 1000, 2000, 1900});
  fill(b, "the second field");
  FLDRELEASE();
  uint8_t beforeA[fld::kRecordSize], beforeB[fld::kRecordSize];
  std::memcpy(beforeA, a, sizeof beforeA);
  std::memcpy(beforeB, b, sizeof beforeB);
  Canvas c(400, 300);
  CDBSTATUS st = 0;
  FLDDRAWREQUEST ra{c.dc, RECT{0, 0, 4500, 1500}, 0, 0}, rb{c.dc, RECT{0, 1500, 4500, 3000}, 0, 0};
  EXPECT_GT(static_cast<LONG>(FLDMSGPROC(&st, a, GOMSG_PRINTLAYOUT, reinterpret_cast<OBJARG>(&ra), 0)), 0);
  EXPECT_GT(static_cast<LONG>(FLDMSGPROC(&st, b, GOMSG_PRINTLAYOUT, reinterpret_cast<OBJARG>(&rb), 0)), 0);
  FLDMSGPROC(&st, a, GOMSG_PRINTTEXT, reinterpret_cast<OBJARG>(&ra), 0);
  FLDMSGPROC(&st, b, GOMSG_PRINTTEXT, reinterpret_cast<OBJARG>(&rb), 0);
  EXPECT_TRUE(c.inkIn(0, 0, 300, 100));
  EXPECT_TRUE(c.inkIn(0, 100, 300, 200));
  FLDMSGPROC(&st, b, GOMSG_PRINTRESTORE, 0, 0);
  FLDMSGPROC(&st, a, GOMSG_PRINTRESTORE, 0, 0);
  EXPECT_EQ(std::memcmp(beforeA, a, sizeof beforeA), 0);
  EXPECT_EQ(std::memcmp(beforeB, b, sizeof beforeB), 0);
}

TEST_F(PrintStepTest, PrintedRunsAreOpaqueUnlessTheFieldIsTransparent) {
  constexpr COLORREF kGrey = RGB(200, 200, 200);
  for (bool transparent : {false, true}) {
    uint8_t* f = makeField(RECT{0, 0, 3000, 900});
    ql::render::GraphicObjectView(f, 60, 10).setDword(ql::render::head::kFill, kGrey);
    if (transparent) f[ql::render::head::kFlags] |= ql::render::GOF_TRANSPARENT;
    fill(f, "MMMM red");
    ASSERT_TRUE(FLDSETRANGECOLOR(5, 3, RGB(255, 0, 0), TRUE));  // a run of its own: drawn by the walk
    FLDRELEASE();
    Canvas c(200, 100);
    CDBSTATUS st = 0;
    FLDDRAWREQUEST req{c.dc, RECT{0, 0, 3000, 900}, 0, 0};
    FLDDRAWTEXT(&st, f, &req);
    ASSERT_EQ(st, 0);
    // Inside the first run's cells, above the glyphs' tops (a pixel into the line).
    ASSERT_TRUE(FLDSELECT(&st, f, TRUE));
    const int y = PYTTOCYT(static_cast<SHORT>(current().rcText.top)) + 1;
    FLDRELEASE();
    int grey = 0, red = 0;
    for (int x = 0; x < 200; ++x) {
      grey += c.at(x, y) == kGrey;
      for (int yy = 0; yy < 100; ++yy) red += c.at(x, yy) == RGB(255, 0, 0);
    }
    if (transparent) EXPECT_EQ(grey, 0) << "a transparent field leaves the paper";
    else EXPECT_GT(grey, 10) << "the runs' cells are filled in the field's colour";
    EXPECT_GT(red, 5) << "the coloured run is drawn in its colour";
  }
}

TEST_F(PrintStepTest, ColoursArePaletteRelativeOnlyWithALargePalette) {
  const COLORREF mauve = RGB(150, 90, 170);
  Canvas rgb(10, 10);
  EXPECT_EQ(textColorRef(rgb.dc, mauve), mauve) << "a true-colour display draws colours as they are";
  ql::platform::gdi::SetPaletteDisplay(true);
  {
    Canvas c(10, 10);
    auto paletteOf = [](UINT n) {
      std::vector<BYTE> mem(sizeof(LOGPALETTE) + n * sizeof(PALETTEENTRY));
      auto* lp = reinterpret_cast<LOGPALETTE*>(mem.data());
      lp->palVersion = 0x300;
      lp->palNumEntries = static_cast<WORD>(n);
      for (UINT i = 0; i < n; ++i) lp->palPalEntry[i] = PALETTEENTRY{BYTE(i * 3), BYTE(i), BYTE(255 - i), 0};
      return CreatePalette(lp);
    };
    HPALETTE small = paletteOf(16), large = paletteOf(64);
    HPALETTE old = SelectPalette(c.dc, small, FALSE);
    EXPECT_EQ(textColorRef(c.dc, mauve), mauve) << "a palette of fewer than 64 colours";
    SelectPalette(c.dc, large, FALSE);
    EXPECT_EQ(textColorRef(c.dc, mauve), PALETTERGB(150, 90, 170));
    EXPECT_EQ(textColorRef(c.dc, RGB(255, 255, 255)), RGB(255, 255, 255)) << "a system colour stays";
    EXPECT_EQ(textColorRef(c.dc, RGB(128, 0, 0)), RGB(128, 0, 0));
    SelectPalette(c.dc, old, FALSE);
    DeleteObject(small);
    DeleteObject(large);
  }
  ql::platform::gdi::SetPaletteDisplay(false);
}

}  // namespace

namespace {

// A face's family, character set and TrueType bit come from the display's
// font list; an unknown face leaves the description as it was.
TEST(FaceInfo, TheFontListFillsAFacesFamilyAndCharacterSet) {
  BYTE desc[FONTDESC_SIZE] = {};
  std::strcpy(reinterpret_cast<char*>(desc), "Times New Roman");
  desc[36] = 0x01;  // bold
  ASSERT_TRUE(FLDFILLFACEINFO(desc));
  EXPECT_EQ(desc[34] & 0xF0, FF_ROMAN);
  EXPECT_EQ(desc[35], ANSI_CHARSET);
  EXPECT_EQ(desc[36], 0x01 | 0x10) << "bold kept, the TrueType bit set";
  BYTE unknown[FONTDESC_SIZE] = {};
  std::strcpy(reinterpret_cast<char*>(unknown), "No Such Face At All");
  unknown[34] = 0x22;
  EXPECT_FALSE(FLDFILLFACEINFO(unknown));
  EXPECT_EQ(unknown[34], 0x22);
}

}  // namespace
