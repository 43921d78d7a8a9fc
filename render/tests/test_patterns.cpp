// Pens and brushes: the pattern strip, the shared caches, the record setters
// and the grey mapping of printing.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/kernel.h"
#include "ql30utl/units.h"
#include "platform/surface.h"
#include "render/dcstate.h"
#include "render/patterns.h"
#include "render/propids.h"
#include "render_fixture.h"

using namespace ql::render;

namespace {

// A gauge reading one below the 8 percent that the low resources test expects of the real gauge.
// Installed with setGdiGauge, it makes locks that need a new pen or brush fail.
UINT lowGauge() { return 7; }

// Colour of a pixel after filling an 8 × 8 square at the origin with the brush.
struct Canvas {
  // Declared before the DC, which takes its address while being constructed. Pixels read as
  // 0x00RRGGBB, the reverse of a COLORREF: RGB(255, 0, 0) is 0x0000FF as a number but is read back
  // here as 0xFF0000.
  ql::platform::gdi::Surface surf{16, 16, 0x00FFFFFF};
  HDC dc = ql::platform::gdi::CreateSurfaceDC(&surf, POINT{0, 0}, RECT{0, 0, 16, 16});
  ~Canvas() { ql::platform::gdi::ReleaseSurfaceDC(dc); }
  void fill(HBRUSH b) {
    // One pattern cell starting at the origin, so at(x, y) with both below 8 shows column x of
    // pattern row y.
    RECT r{0, 0, 8, 8};
    FillRect(dc, &r, b);
  }
  uint32_t at(int x, int y) const { return surf.at(x, y); }
};

// Starts and ends each test with default drawing state and the real gauge, both of which are
// shared by the whole program. TearDown counts the caches before the base class cleans up, so a
// test must itself unlock or free whatever holds a pen or brush.
class PatternTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    drawingState() = DrawingState{};
    setGdiGauge(nullptr);
  }
  void TearDown() override {
    drawingState() = DrawingState{};
    setGdiGauge(nullptr);
    EXPECT_EQ(cachedBrushes(), 0u) << "every lock was given back";
    EXPECT_EQ(cachedPens(), 0u);
    RenderTest::TearDown();
  }
};

// Compares the built-in strip with the text list, whose lines hold a decimal number, a colon and
// eight hexadecimal rows. The final count catches a list that is cut short, which the loop alone
// would accept.
TEST(PatternStrip, RowsAreThoseOfThePatternList) {
  std::ifstream in(std::string(QL_TEST_SOURCE_DIR) + "/resources/patterns.txt");
  ASSERT_TRUE(in) << "the pattern list";
  std::string line;
  int seen = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // A new stream for each line brings back decimal reading; std::hex below would otherwise stick
    // and make the next pattern number hexadecimal.
    std::istringstream ls(line);
    int n = 0;
    char colon = 0;
    ls >> n >> colon;
    WORD rows[8];
    ASSERT_TRUE(PATTERNGETBITS(static_cast<BYTE>(n), rows)) << n;
    for (int i = 0; i < 8; ++i) {
      unsigned b = 0;
      ls >> std::hex >> b;
      // The row sits in the low byte of each word, so the high byte is masked off.
      EXPECT_EQ(rows[i] & 0xFF, b) << "pattern " << n << " row " << i;
    }
    ++seen;
  }
  EXPECT_EQ(seen, 128);
  // Pattern 25 is the dotted line that text baselines are drawn with.
  WORD dotted[8];
  ASSERT_TRUE(PATTERNGETBITS(25, dotted));
  for (int i = 0; i < 7; ++i) EXPECT_EQ(dotted[i] & 0xFF, 0xFF) << i;
  // 0x55 is 01010101 with the leftmost pixel in the top bit: the even columns are clear and the
  // odd ones set. The brush tests below rely on this row at y = 7.
  EXPECT_EQ(dotted[7] & 0xFF, 0x55);
}

TEST(PatternStrip, MadePatternsAndInvalidNumbers) {
  WORD rows[8];
  struct Case {
    BYTE pattern;
    BOOL ok;
    WORD row;
  };
  for (const Case& c : {Case{253, TRUE, 0xFFFF}, Case{254, TRUE, 0xFFFF}, Case{255, TRUE, 0}, Case{0, FALSE, 0},
                        Case{129, FALSE, 0}, Case{252, FALSE, 0}}) {
    // The filler value lets a call that returns TRUE without writing the rows be noticed. For the
    // made patterns all 16 bits are compared, not just the low byte.
    std::fill(rows, rows + 8, 0x1234);
    EXPECT_EQ(PATTERNGETBITS(c.pattern, rows), c.ok) << int(c.pattern);
    if (c.ok) {
      for (WORD r : rows) EXPECT_EQ(r, c.row) << int(c.pattern);
    }
  }
  // The lock refuses the same numbers as the bit getter, answering with a null handle.
  for (BYTE bad : {0, 129, 252}) EXPECT_EQ(LOCKPATTERN(bad, 0, 0), 0) << int(bad);
}

TEST_F(PatternTest, SolidPatternsTakeOneColourAndLocksAreShared) {
  Canvas c;
  const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
  // Pattern 254 has all its bits set and takes the second colour; 255 has all clear and takes the
  // first.
  HBRUSH back = LOCKPATTERN(254, red, blue);
  HBRUSH fore = LOCKPATTERN(255, red, blue);
  ASSERT_TRUE(back && fore);
  c.fill(back);
  EXPECT_EQ(c.at(3, 3), 0x0000FFu);
  c.fill(fore);
  EXPECT_EQ(c.at(3, 3), 0xFF0000u);
  // The same pattern and colours give the same handle with a higher lock count, so each lock needs
  // its own unlock, even when the handles are equal.
  HBRUSH again = LOCKPATTERN(254, red, blue);
  EXPECT_EQ(again, back);
  EXPECT_EQ(brushLockCount(back), 2);
  UNLOCKPATTERN(254, again);
  EXPECT_EQ(brushLockCount(back), 1);
  EXPECT_NE(GetObjectType(back), 0) << "one lock keeps the brush";
  UNLOCKPATTERN(254, back);
  EXPECT_EQ(GetObjectType(back), 0) << "the last lock deletes it";
  UNLOCKPATTERN(255, fore);
}

TEST_F(PatternTest, PatternBrushesPaintClearBitsInTheForeground) {
  Canvas c;
  HBRUSH b = LOCKPATTERN(25, RGB(255, 0, 0), RGB(0, 0, 255));
  ASSERT_NE(b, 0);
  c.fill(b);
  // Row 7 of pattern 25 is 0x55: column 0 is a clear bit and gets the first colour, column 1 a set
  // bit and gets the second. Row 0 is all set bits, so it is wholly the second colour.
  EXPECT_EQ(c.at(0, 7), 0xFF0000u);
  EXPECT_EQ(c.at(1, 7), 0x0000FFu);
  EXPECT_EQ(c.at(0, 0), 0x0000FFu);
  // Other colours are another brush; the first keeps its colours.
  HBRUSH g = LOCKPATTERN(25, RGB(0, 255, 0), RGB(0, 0, 255));
  EXPECT_NE(g, b);
  // Filling again after the other brush exists shows that a brush's colours are fixed when it is
  // made, not looked up at painting time.
  c.fill(b);
  EXPECT_EQ(c.at(2, 7), 0xFF0000u);
  UNLOCKPATTERN(25, g);
  UNLOCKPATTERN(25, b);
}

TEST_F(PatternTest, MonochromePatternsTakeTheColoursOfTheDC) {
  // Without colour drawing a pattern brush is monochrome: clear bits paint in the DC's text colour
  // and set bits in its background colour, which is why both are set before the fill.
  drawingState().colorDrawing = false;
  Canvas c;
  SetTextColor(c.dc, RGB(0, 0, 0));
  SetBkColor(c.dc, RGB(255, 255, 255));
  HBRUSH b = LOCKPATTERN(25, RGB(255, 0, 0), RGB(0, 0, 255));
  ASSERT_NE(b, 0);
  // This is a second lock on the same brush although its handle is not kept; the two unlocks at
  // the end match the two locks.
  EXPECT_EQ(LOCKPATTERN(25, RGB(1, 2, 3), RGB(4, 5, 6)), b) << "colours play no part";
  c.fill(b);
  EXPECT_EQ(c.at(0, 7), 0x000000u);
  EXPECT_EQ(c.at(1, 7), 0xFFFFFFu);
  EXPECT_EQ(c.at(0, 3), 0xFFFFFFu);
  // A second pattern made after it leaves the first brush as it was.
  HBRUSH other = LOCKPATTERN(1, 0, 0);
  c.fill(b);
  EXPECT_EQ(c.at(3, 3), 0xFFFFFFu);
  UNLOCKPATTERN(1, other);
  UNLOCKPATTERN(25, b);
  UNLOCKPATTERN(25, b);
}

TEST_F(PatternTest, ACloneHasTheSameSelectionsInANewDC) {
  DCSTATE* s = DCSTATECREATE();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(DCSTATESETPATTERNBRUSH(s, 255, RGB(9, 9, 9), 0));
  ASSERT_TRUE(DCSTATESETLINESTYLE(s, 6, RGB(1, 2, 3)));
  DCSTATESETROP2(s, R2_MASKPEN);
  DCSTATESETBACKMODE(s, TRANSPARENT);
  DCSTATESETTEXTCOLOR(s, RGB(7, 7, 7));
  // The clone gets a DC of its own but selects the same pen and brush without locking them. The
  // original therefore has to outlive it, and freeing the clone must leave the original's lock
  // count at 1.
  DCSTATE* c = DCSTATECLONE(s);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c->hdc, s->hdc);
  EXPECT_EQ(c->hbrSelected, s->hbrSelected);
  EXPECT_EQ(c->hpenSelected, s->hpenSelected);
  EXPECT_EQ(c->hbrLocked, 0) << "the locks stay with the original";
  EXPECT_EQ(GetROP2(c->hdc), R2_MASKPEN);
  EXPECT_EQ(GetBkMode(c->hdc), TRANSPARENT);
  EXPECT_EQ(GetTextColor(c->hdc), RGB(7, 7, 7));
  DCSTATEFREE(c);
  EXPECT_EQ(brushLockCount(s->hbrLocked), 1);
  DCSTATEFREE(s);
}

TEST_F(PatternTest, LowResourcesRefuseOnlyNewCombinations) {
  HBRUSH cached = LOCKPATTERN(3, RGB(1, 2, 3), RGB(4, 5, 6));
  HPEN pen = LOCKPEN(4, RGB(1, 2, 3));
  ASSERT_TRUE(cached && pen);
  setGdiGauge(lowGauge);
  // One step of blue, 6 to 7, makes another key. Serving it would need a new brush, which the low
  // gauge refuses, whereas the cached combinations below still lock.
  EXPECT_EQ(LOCKPATTERN(3, RGB(1, 2, 3), RGB(4, 5, 7)), 0);
  EXPECT_EQ(LOCKPEN(5, RGB(1, 2, 3)), 0);
  HBRUSH hit = LOCKPATTERN(3, RGB(1, 2, 3), RGB(4, 5, 6));
  HPEN penHit = LOCKPEN(4, RGB(1, 2, 3));
  EXPECT_EQ(hit, cached);
  EXPECT_EQ(penHit, pen);
  setGdiGauge(nullptr);
  EXPECT_GE(gdiFreePercent(), 8u) << "the real gauge has room in a test";
  // Two rounds, because the hits above added a second lock to the brush and to the pen.
  for (int i = 0; i < 2; ++i) {
    UNLOCKPATTERN(3, cached);
    UNLOCKPEN(4, pen);
  }
}

TEST_F(PatternTest, LineStylesMakeTheirPens) {
  struct Case {
    BYTE style;
    int pen, width;
  };
  // Styles 1 to 4 are thin pens that differ in kind; from 5 on the pens are PS_INSIDEFRAME and
  // differ in width, with 5, 7 and 9 giving 2, 4 and 8.
  const Case cases[] = {{1, PS_NULL, 1}, {2, PS_DOT, 1},         {3, PS_DASH, 1},        {4, PS_SOLID, 1},
                        {5, PS_INSIDEFRAME, 2}, {7, PS_INSIDEFRAME, 4}, {9, PS_INSIDEFRAME, 8}};
  for (const Case& c : cases) {
    HPEN p = LOCKPEN(c.style, RGB(10, 20, 30));
    ASSERT_NE(p, 0) << int(c.style);
    LOGPEN lp{};
    ASSERT_TRUE(GetObject(p, sizeof lp, &lp));
    EXPECT_EQ(int{lp.lopnStyle}, c.pen) << int(c.style);
    EXPECT_EQ(int{lp.lopnWidth.x}, c.width) << int(c.style);
    EXPECT_EQ(COLORREF{lp.lopnColor}, RGB(10, 20, 30));
    UNLOCKPEN(c.style, p);
  }
  // Styles 0 and 10 lie just outside the range and give no pen.
  EXPECT_EQ(LOCKPEN(0, 0), 0);
  EXPECT_EQ(LOCKPEN(10, 0), 0);
  // Printer pens: the second table's widths, measured on the conversion device
  // (the screen here, at scale 100).
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  // The printer widths depend on the device set here, so this must come before the first
  // printerPenWidth call.
  INITMETRICS(screen, 0, 0, MAKELONG(0, 100));
  // Indexed by style. The first and last entries are the numbers outside the range, which answer
  // 0, as does the null pen of style 1.
  const int printer[] = {0, 0, 1, 1, 1, 2, 3, 4, 6, 8, 0};
  for (BYTE style = 0; style <= 10; ++style) EXPECT_EQ(printerPenWidth(style), printer[style]) << int(style);
  DeleteDC(screen);
}

TEST_F(PatternTest, DrawingModesChangeWhatIsMade) {
  // Without colour drawing: stock brushes for the solid patterns, black pens.
  drawingState().colorDrawing = false;
  // The stock brushes are not unlocked here, yet the fixture still finds the brush cache empty:
  // they are not entered in it.
  EXPECT_EQ(LOCKPATTERN(254, RGB(255, 0, 0), RGB(0, 0, 255)), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(LOCKPATTERN(255, RGB(255, 0, 0), RGB(0, 0, 255)), GetStockObject(BLACK_BRUSH));
  HPEN p = LOCKPEN(4, RGB(255, 0, 0));
  LOGPEN lp{};
  GetObject(p, sizeof lp, &lp);
  EXPECT_EQ(COLORREF{lp.lopnColor}, 0u);
  UNLOCKPEN(4, p);
  // Colour goes back on before the next mode, so that each block changes one thing.
  drawingState().colorDrawing = true;
  // While printing nothing is shared: each lock is its own object.
  drawingState().outputFlags = IMOUT_PRINTING;
  HBRUSH a = LOCKPATTERN(7, 0, RGB(255, 255, 255)), b = LOCKPATTERN(7, 0, RGB(255, 255, 255));
  EXPECT_NE(a, b);
  UNLOCKPATTERN(7, a);
  // As nothing is shared, the first unlock deletes this brush at once and leaves the other usable.
  EXPECT_EQ(GetObjectType(a), 0);
  UNLOCKPATTERN(7, b);
  drawingState().outputFlags = 0;
  // On a palette display with a rich book palette, colours become palette-relative,
  // except the stock colours; the binding is part of the key.
  ql::platform::gdi::SetPaletteDisplay(true);
  drawingState().bookPaletteColours = 96;
  drawingState().layerBinding = 3;
  HPEN rel = LOCKPEN(4, RGB(10, 20, 30)), stock = LOCKPEN(4, RGB(255, 255, 255));
  GetObject(rel, sizeof lp, &lp);
  // The bytes are 0x1E, 0x14 and 0x0A for blue 30, green 20 and red 10; the 0x02 on top marks a
  // palette-relative COLORREF. White below keeps a zero there.
  EXPECT_EQ(COLORREF{lp.lopnColor}, 0x021E140Au);
  GetObject(stock, sizeof lp, &lp);
  EXPECT_EQ(COLORREF{lp.lopnColor}, 0x00FFFFFFu);
  drawingState().layerBinding = 4;
  HPEN other = LOCKPEN(4, RGB(10, 20, 30));
  EXPECT_NE(other, rel) << "another binding, another pen";
  // Two of these pens were made under binding 3 and are given back under binding 4, so an unlock
  // must not depend on the binding then in force.
  for (HPEN q : {rel, stock, other}) UNLOCKPEN(4, q);
  // The fixture's own TearDown resets the drawing state but not this display setting, so the test
  // puts it back.
  ql::platform::gdi::SetPaletteDisplay(false);
}

TEST_F(PatternTest, RecordSettersHoldTheirPenAndBrush) {
  uint8_t* a = make(8);
  uint8_t* b = make(8);
  ASSERT_TRUE(a && b);
  CDBSTATUS st = 0;
  // Equal stroke colours in both records are needed for them to share one pen.
  ql::store32(a + head::kStroke, RGB(0, 0, 0));
  ql::store32(b + head::kStroke, RGB(0, 0, 0));
  EXPECT_TRUE(OBJSETPATTERNS(&st, a, 8, 4, 255));
  EXPECT_EQ(st, 0);
  EXPECT_TRUE(OBJSETPATTERNS(&st, b, 8, 4, 255));
  // In the record, the style byte at 34 is followed by the pen handle at 35, and the pattern byte
  // at 37 by the brush handle at 38.
  EXPECT_EQ(ql::load16(a + 35), ql::load16(b + 35)) << "one shared pen";
  EXPECT_EQ(ql::load16(a + 38), ql::load16(b + 38)) << "one shared brush";
  const HBRUSH shared = ql::load16(a + 38);
  EXPECT_EQ(brushLockCount(shared), 2);
  // FALSE with no change is not a failure; what matters is that the repeated call takes no extra
  // lock, which would never be given back.
  EXPECT_FALSE(OBJSETPATTERNS(&st, a, 8, 4, 255)) << "nothing changed";
  EXPECT_EQ(brushLockCount(shared), 2);
  // Refused values and failed locks leave the record as it was.
  struct Bad {
    BYTE style, pattern;
    bool low;
    BYTE status;
  };
  // Status 54 is a refused value, 33 a lock that failed. The two low gauge cases differ in what is
  // missing: style 6 needs a new pen, while pattern 9 needs a new brush although its pen of style
  // 4 is already cached.
  for (const Bad& c : {Bad{12, 255, false, 54}, Bad{4, 130, false, 54}, Bad{4, 0, false, 54},
                       Bad{6, 255, true, 33}, Bad{4, 9, true, 33}}) {
    // The copied 40 bytes take in both handles, so a half-finished change, such as a new pen kept
    // beside the old brush, would be seen.
    std::vector<uint8_t> before(a, a + 40);
    setGdiGauge(c.low ? lowGauge : nullptr);
    EXPECT_FALSE(OBJSETPATTERNS(&st, a, 8, c.style, c.pattern));
    EXPECT_EQ(st, c.status) << int(c.style) << "/" << int(c.pattern);
    EXPECT_EQ(std::vector<uint8_t>(a, a + 40), before);
    setGdiGauge(nullptr);
  }
  // A colour change makes a new pen and gives the old one back.
  const HPEN oldPen = ql::load16(a + 35);
  // The colour comes as two words, high one first: 0x00FF and 0x0000 make 0x00FF0000, which is
  // RGB(0, 0, 255). TRUE selects the stroke colour, FALSE the fill colour.
  EXPECT_TRUE(OBJSETPATTERNCOLOR(&st, a, 8, 0x00FF, 0x0000, TRUE));
  EXPECT_EQ(ql::load32(a + head::kStroke), RGB(0, 0, 255));
  EXPECT_NE(ql::load16(a + 35), oldPen);
  EXPECT_EQ(penLockCount(oldPen), 1) << "b still holds it";
  EXPECT_TRUE(OBJSETPATTERNS(&st, a, 8, 4, 254));  // a brush in the fill colour
  setGdiGauge(lowGauge);
  // Pattern 254 paints in the fill colour, so a new fill needs a new brush. The lock fails, and
  // the colour must return to 0 so that the record still matches the brush it holds.
  EXPECT_FALSE(OBJSETPATTERNCOLOR(&st, a, 8, 0x0012, 0x3456, FALSE));
  EXPECT_EQ(st, 33);
  EXPECT_EQ(ql::load32(a + head::kFill), 0u) << "the old colour is back";
  setGdiGauge(nullptr);
  // Through the class's setter: the rectangle's getter then sees the values.
  EXPECT_EQ(send(a, OBJMODE_SET, GOPROP_PATTERN, 253, 0, &st), 1u);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(send(a, OBJMODE_GET, GOPROP_PATTERN, 0, 0, &st), 253u);
  for (OBJARG bad : {0, 10, 300, -1}) {
    send(a, OBJMODE_SET, GOPROP_LINESTYLE, bad, 0, &st);
    EXPECT_EQ(st, 54) << bad;
  }
  for (OBJARG bad : {0, 129, 252, 256}) {
    send(a, OBJMODE_SET, GOPROP_PATTERN, bad, 0, &st);
    EXPECT_EQ(st, 54) << bad;
  }
  // The records are freed within the test because the fixture counts cached pens and brushes
  // before the base class tears anything down.
  release(a);
  release(b);
  // Freeing the records gives every pen and brush back (the fixture checks the caches).
  EXPECT_TRUE(OBJFREENEAR(&st, seg_, LOWORD(OBJOPTOOH(&st, a))));
  EXPECT_TRUE(OBJFREENEAR(&st, seg_, LOWORD(OBJOPTOOH(&st, b))));
}

TEST_F(PatternTest, HandlesOfASavedRecordAreNotTrustedWhenItIsRead) {
  HOBJFILE book = newBook("slots.qln");
  CDBSTATUS st = 0;
  OBJID page = OBJNEWSEG(&st, book, 5, 80);
  auto* seg = static_cast<uint8_t*>(OBJLOCK(&st, book, page));
  ASSERT_NE(seg, nullptr);
  // The low word asks for 40 bytes, enough to hold the brush handle at 38 and 39; the high word is
  // the class, 8.
  WORD off = GRAPHICALLOC(&st, seg, LOWORD(page), MAKELONG(40, 8));
  auto* rec = static_cast<uint8_t*>(OBJLOCKNEAR(&st, seg, off));
  ASSERT_TRUE(OBJSETPATTERNS(&st, rec, 8, 6, 40));
  // The handles are kept aside because closing the book does not unlock them. The test does so by
  // hand below; otherwise the fixture would find them still cached.
  const HPEN pen = ql::load16(rec + 35);
  const HBRUSH brush = ql::load16(rec + 38);
  ASSERT_TRUE(pen && brush);
  OBJUNLOCK(&st, rec);
  OBJUNLOCK(&st, seg);
  ASSERT_TRUE(OBJFILEFLUSH(&st, book)) << int(st);
  OBJFILECLOSE(&st, book, TRUE);
  UNLOCKPEN(6, pen);  // what the closed book's record held
  UNLOCKPATTERN(40, brush);
  book = OBJFILEOPEN(&st, OBJKIND_BOOK, path("slots.qln").c_str());
  ASSERT_NE(book, 0) << int(st);
  seg = static_cast<uint8_t*>(OBJLOCK(&st, book, page));
  ASSERT_NE(seg, nullptr) << int(st);
  // The page id and the offset were noted before the close and find the same record in the
  // reopened book.
  rec = static_cast<uint8_t*>(OBJLOCKNEAR(&st, seg, off));
  // The style and pattern numbers survive the saving, so pen and brush can be made again; the
  // handles must read 0, because a stored handle value may by then belong to something else or to
  // nothing.
  EXPECT_EQ(rec[34], 6);
  EXPECT_EQ(rec[37], 40);
  EXPECT_EQ(ql::load16(rec + 35), 0) << "the pen slot of another session";
  EXPECT_EQ(ql::load16(rec + 38), 0);
  OBJUNLOCK(&st, rec);
  OBJUNLOCK(&st, seg);
  OBJFILECLOSE(&st, book, TRUE);
}

TEST_F(PatternTest, ANewRecordTakesItsFirstStyleWithoutAPattern) {
  uint8_t* r = make(12);
  ASSERT_NE(r, nullptr);
  CDBSTATUS st = 0;
  // The line style alone is set on a record that has no pattern yet. The unset pattern must not be
  // refused as the invalid number 0: the pen is made and the brush slot stays 0.
  EXPECT_EQ(send(r, OBJMODE_SET, GOPROP_LINESTYLE, 5, 0, &st), 1u);
  EXPECT_EQ(st, 0) << "the unset pattern stays unset";
  EXPECT_NE(ql::load16(r + 35), 0);
  EXPECT_EQ(ql::load16(r + 38), 0);
  release(r);
  EXPECT_TRUE(OBJFREENEAR(&st, seg_, LOWORD(OBJOPTOOH(&st, r))));
}

TEST_F(PatternTest, GreyMappingOfPrintedColours) {
  // The gamma factor is kept between calls, so it is reset before the first mapping and again
  // after each change of the INI file.
  resetGreyGamma();
  struct Case {
    COLORREF in, out;
  };
  // Pure red has a luminance of 76 and is brightened to 141. A colour that is already grey passes
  // unchanged: 77 stays 77 although it is almost as dark as red.
  for (const Case& c : {Case{RGB(255, 0, 0), RGB(141, 141, 141)}, Case{RGB(0, 255, 0), RGB(197, 197, 197)},
                        Case{RGB(77, 77, 77), RGB(77, 77, 77)}, Case{RGB(0, 0, 0), RGB(0, 0, 0)}})
    EXPECT_EQ(COLORTOGREY(c.in), c.out) << std::hex << c.in;
  WritePrivateProfileString("Quillon", "GammaFactor", "300", "QUILLON.INI");
  resetGreyGamma();
  EXPECT_EQ(COLORTOGREY(RGB(255, 0, 0)), RGB(141, 141, 141)) << "out of range is the default";
  WritePrivateProfileString("Quillon", "GammaFactor", "255", "QUILLON.INI");
  resetGreyGamma();
  EXPECT_EQ(COLORTOGREY(RGB(255, 0, 0)), RGB(76, 76, 76)) << "gamma 255 leaves Y as it is";
  // A null value deletes the key, and the reset after it makes later tests start from the default
  // again.
  WritePrivateProfileString("Quillon", "GammaFactor", nullptr, "QUILLON.INI");
  resetGreyGamma();
}

TEST_F(PatternTest, NestedStatesUndoOnlyWhatTheirLevelDid) {
  DCSTATE* s = DCSTATECREATE();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->hbrSelected, GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(s->hpenSelected, GetStockObject(BLACK_PEN));
  EXPECT_EQ(s->hfontSelected, GetStockObject(DEVICE_DEFAULT_FONT));
  // 13 is R2_COPYPEN and 2 is OPAQUE, the values a new DC starts with.
  EXPECT_EQ(s->nRop2, 13);
  EXPECT_EQ(s->nBkMode, 2);
  EXPECT_EQ(s->rgbBk, 0xFFFFFFu);
  EXPECT_EQ(s->rgbText, 0u);
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  // A memory DC starts with a one-pixel monochrome bitmap; a bitmap compatible with the screen is
  // needed for the colour check at the end.
  HBITMAP bm = CreateCompatibleBitmap(screen, 8, 8);
  DeleteDC(screen);
  HGDIOBJ oldBm = SelectObject(s->hdc, bm);
  ASSERT_TRUE(DCSTATESETPATTERNBRUSH(s, 255, RGB(0, 128, 0), 0));
  const HBRUSH b1 = s->hbrSelected;
  ASSERT_TRUE(DCSTATESETLINESTYLE(s, 4, RGB(1, 1, 1)));
  const HPEN p1 = s->hpenSelected;
  // The save returns the same state, not a new one, so s stays valid and now stands for the inner
  // level.
  ASSERT_EQ(DCSTATESAVE(s), s);
  ASSERT_TRUE(DCSTATESETPATTERNBRUSH(s, 255, RGB(200, 0, 0), 0));
  const HBRUSH b2 = s->hbrSelected;
  EXPECT_NE(b2, b1);
  EXPECT_EQ(brushLockCount(b1), 1) << "the outer level still holds its brush";
  DCSTATESETLINESTYLE(s, 4, RGB(1, 1, 1));  // already selected: nothing changes
  EXPECT_EQ(s->hpenSelected, p1);
  // One lock belongs to the outer level and one to the inner. Had the inner call skipped its lock
  // because the pen was already selected, the restore would give back the outer level's lock.
  EXPECT_EQ(penLockCount(p1), 2) << "the inner level holds a lock of its own";
  DCSTATESETROP2(s, R2_MASKPEN);
  // The restore gives back the inner level's locks, which deletes the brush made there, and puts
  // the outer selections and drawing mode back in both the fields and the DC.
  DCSTATERESTORE(s);
  EXPECT_EQ(s->hbrSelected, b1);
  EXPECT_EQ(s->hbrLocked, b1);
  EXPECT_EQ(brushLockCount(b1), 1);
  EXPECT_EQ(brushLockCount(b2), 0);
  EXPECT_EQ(GetObjectType(b2), 0) << "the inner brush went with its level";
  EXPECT_EQ(penLockCount(p1), 1);
  EXPECT_EQ(s->nRop2, 13);
  EXPECT_EQ(GetROP2(s->hdc), 13);
  // PATCOPY paints with whatever brush the DC really has selected, so this tests the DC itself and
  // not just the field that mirrors it.
  PatBlt(s->hdc, 0, 0, 8, 8, PATCOPY);
  EXPECT_EQ(GetPixel(s->hdc, 2, 2), RGB(0, 128, 0)) << "the DC paints with the outer brush again";
  // A bitmap cannot be deleted while it is selected, so the old one goes back first, and while the
  // DC still exists.
  SelectObject(s->hdc, oldBm);
  DeleteObject(bm);
  DCSTATEFREE(s);
  EXPECT_EQ(GetObjectType(b1), 0);
}

TEST_F(PatternTest, PrintingInBlackAndWhiteGreysBackgroundsNotText) {
  resetGreyGamma();
  DCSTATE* s = DCSTATECREATE();
  ASSERT_NE(s, nullptr);
  // Counted after the state was created, so its DC is included; that is why the last check expects
  // fewer objects and not an equal number.
  const size_t before = ql::platform::gdi::LiveObjectCount();
  drawingState().outputFlags = IMOUT_PRINTING;
  DCSTATESETBACKCOLOR(s, RGB(255, 0, 0));
  DCSTATESETTEXTCOLOR(s, RGB(255, 0, 0));
  // The background turns to the grey of red, 141, while the text keeps its colour.
  EXPECT_EQ(s->rgbBk, RGB(141, 141, 141));
  EXPECT_EQ(s->rgbText, RGB(255, 0, 0));
  ASSERT_TRUE(DCSTATESETPATTERNBRUSH(s, 255, RGB(255, 0, 0), 0));
  LOGBRUSH lb{};
  GetObject(s->hbrSelected, sizeof lb, &lb);
  EXPECT_EQ(COLORREF{lb.lbColor}, RGB(141, 141, 141));
  EXPECT_TRUE(s->fBrushCopy) << "the printer gets a copy";
  const HBRUSH copy = s->hbrSelected;
  const size_t live = ql::platform::gdi::LiveObjectCount();
  // The selected handle is the copy, so the state remembers in hbrCopyOf which brush it came from.
  // Comparing with that, rather than with the copy, is what keeps a repeated selection from making
  // another object.
  DCSTATESELECTBRUSH(s, s->hbrCopyOf);
  EXPECT_EQ(s->hbrSelected, copy) << "the same brush again is no new copy";
  EXPECT_EQ(ql::platform::gdi::LiveObjectCount(), live);
  // The width is passed in, here 5, and is not derived from style 6; the green is mapped to the
  // grey 197.
  ASSERT_TRUE(DCSTATESETPRINTERPEN(s, 6, 5, RGB(0, 255, 0)));
  LOGPEN lp{};
  GetObject(s->hpenSelected, sizeof lp, &lp);
  EXPECT_EQ(int{lp.lopnWidth.x}, 5);
  EXPECT_EQ(COLORREF{lp.lopnColor}, RGB(197, 197, 197));
  // With the colour printer flag added, the same setter leaves the colour alone.
  drawingState().outputFlags = IMOUT_PRINTING | IMOUT_COLORPRINTER;
  DCSTATESETBACKCOLOR(s, RGB(0, 0, 255));
  EXPECT_EQ(s->rgbBk, RGB(0, 0, 255));
  DCSTATEFREE(s);
  drawingState().outputFlags = 0;
  EXPECT_LT(ql::platform::gdi::LiveObjectCount(), before) << "the state's DC, copies and pens are gone";
}

}  // namespace
