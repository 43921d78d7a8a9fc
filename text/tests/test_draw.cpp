// Drawing and painting fields: glyph places as pixel facts, colours, frames,
// text rectangles of the border styles and the damage that changes record.
#include "text/print.h"
#include "text_fixture.h"

using namespace ql::text;

namespace {

class DrawTest : public FieldTest {};

constexpr int kTwipsPerPixel = 15;  // the headless screen: 96 pixels per inch

// Columns of a line band that hold ink.
std::vector<int> inkColumns(const Canvas& c, int top, int bottom) {
  std::vector<int> cols;
  for (int x = 0; x < c.w; ++x)
    if (c.inkIn(x, top, x + 1, bottom)) cols.push_back(x);
  return cols;
}

TEST_F(DrawTest, GlyphsStandWhereTheWalkPlacesThemInEveryAlignment) {
  for (BYTE align : {0, 1, 2}) {
    SCOPED_TRACE(int(align));
    FLDRELEASE();
    uint8_t* f = makeField(RECT{0, 0, 4500, 1500});
    f[fld::kAlignment] = align;
    fill(f, "IIII  WW");
    Canvas c(300, 100);
    paintField(c.dc, true);
    const int top = PYTTOCYT(FLDLINETOP(0)), bottom = PYTTOCYT(static_cast<SHORT>(FLDLINETOP(0) + FLDLINEHEIGHT(0)));
    const std::vector<int> cols = inkColumns(c, top, bottom);
    ASSERT_FALSE(cols.empty());
    // The ink of each character lies inside its cell, and the first ink is
    // within its first cell.
    std::vector<std::pair<int, int>> cells;
    walkLine(0, [&](const WalkChar& w) {
      if (w.ch != ' ') cells.push_back({PXTTOCXT(static_cast<SHORT>(w.x)), PXTTOCXT(static_cast<SHORT>(w.x + w.width))});
      return true;
    });
    for (int x : cols) {
      bool inCell = false;
      for (auto [l, r] : cells) inCell = inCell || (x >= l - 1 && x < r + 1);
      EXPECT_TRUE(inCell) << "ink at column " << x << " outside every character cell";
    }
    EXPECT_GE(cols.front(), cells.front().first - 1);
    EXPECT_LT(cols.front(), cells.front().second);
    EXPECT_GE(cols.back(), cells.back().first);
    // Right alignment puts the last ink near the text's right edge.
    if (align == 1) {
      EXPECT_GE(cols.back(), PXTTOCXT(static_cast<SHORT>(FLDLINEROOM(0))) - 3);
    }
  }
}

TEST_F(DrawTest, LinesDoNotOverlapAndDescendersAreNotClipped) {
  uint8_t* f = makeField(RECT{0, 0, 4500, 3000});
  fill(f, "gjpqy\r\ngjpqy\r\nHHHHH");
  Canvas c(300, 200);
  paintField(c.dc, true);
  for (WORD i = 0; i + 1 < FLDLINECOUNT(); ++i) {
    const int bottom = PYTTOCYT(static_cast<SHORT>(FLDLINETOP(i) + FLDLINEHEIGHT(i)));
    const int baseline = PYTTOCYT(static_cast<SHORT>(FLDLINETOP(i) + FLDLINEASCENT(i)));
    // Descenders draw below the baseline and stop inside the line.
    EXPECT_TRUE(c.inkIn(0, baseline + 1, 300, bottom)) << "line " << i;
    EXPECT_EQ(PYTTOCYT(FLDLINETOP(static_cast<WORD>(i + 1))), bottom) << "the next line starts where this one ends";
  }
  // Capitals of the last line start at its own top, not above it.
  const int lastTop = PYTTOCYT(FLDLINETOP(2));
  const int lastBaseline = PYTTOCYT(static_cast<SHORT>(FLDLINETOP(2) + FLDLINEASCENT(2)));
  EXPECT_TRUE(c.inkIn(0, lastTop, 300, lastBaseline));
}

TEST_F(DrawTest, TextColoursFollowTheFieldAndItsState) {
  struct Case {
    COLORREF stroke, fill;
    bool disabled;
    COLORREF want;
  };
  const Case cases[] = {
      {0x0000FF, 0xFFFFFF, false, 0x0000FF},
      {0x0000FF, 0xFFFFFF, true, 0xC0C0C0},
      {0x0000FF, 0xC0C0C0, true, 0x808080},
  };
  for (const Case& k : cases) {
    FLDRELEASE();
    uint8_t* f = makeField(RECT{0, 0, 3000, 1500});
    ql::render::GraphicObjectView v(f, 60, 10);
    v.setDword(ql::render::head::kStroke, k.stroke);
    v.setDword(ql::render::head::kFill, k.fill);
    if (k.disabled) f[fld::kFlagsB] |= FLB_DISABLED;
    fill(f, "MMMM");
    COLORREF text = 0, back = 0;
    FLDTEXTCOLOR(FALSE, FALSE, &text);
    FLDTEXTCOLOR(TRUE, FALSE, &back);
    EXPECT_EQ(text, k.want);
    EXPECT_EQ(back, k.fill);
    Canvas c(200, 100);
    paintField(c.dc, true);
    bool found = false;
    for (int y = 0; y < 30 && !found; ++y)
      for (int x = 0; x < 100 && !found; ++x) found = c.at(x, y) == k.want;
    EXPECT_TRUE(found) << std::hex << k.want << " drawn somewhere in the text";
    EXPECT_EQ(c.at(150, 50), k.fill) << "the field's background";
  }
}

TEST_F(DrawTest, TextRectanglesOfTheBorderStyles) {
  struct Case {
    BYTE border;
    RECT want;
  };
  const Case cases[] = {
      {1, {0, 0, 3000, 1500}},
      {3, {15, 15, 2925, 1425}},
      {4, {15, 15, 2985, 1485}},
      {5, {15, 15, 2985, 1485}},
  };
  for (const Case& k : cases) {
    uint8_t* f = makeField(RECT{0, 0, 3000, 1500}, k.border);
    EXPECT_EQ(FLDCALCTEXTLEFT(f), k.want.left) << int(k.border);
    EXPECT_EQ(FLDCALCTEXTTOP(f), k.want.top) << int(k.border);
    EXPECT_EQ(FLDCALCTEXTRIGHT(f), k.want.right) << int(k.border);
    EXPECT_EQ(FLDCALCTEXTBOTTOM(f), k.want.bottom) << int(k.border);
  }
  uint8_t* s = makeField(RECT{0, 0, 3000, 1500}, 2);
  EXPECT_EQ(FLDCALCTEXTRIGHT(s), 3000 - scrollBarWidth());
}

TEST_F(DrawTest, FramesOfTheBorderStyles) {
  for (BYTE border : {1, 3, 4, 5}) {
    SCOPED_TRACE(int(border));
    FLDRELEASE();
    uint8_t* f = makeField(RECT{150, 150, 1650, 900}, border);
    Canvas c(150, 100);
    CDBSTATUS st = 0;
    ASSERT_TRUE(FLDPAINT(&st, f, c.dc));
    const bool framed = border != 1;
    EXPECT_EQ(c.dark(10, 30), framed) << "left edge";
    EXPECT_EQ(c.dark(50, 10), framed) << "top edge";
    if (border == 3) {
      EXPECT_TRUE(c.dark(108, 57)) << "shadow below the right";
    } else if (border == 4) {
      EXPECT_EQ(c.at(11, 30), 0xFFFFFFu) << "raised: light inner left edge";
      EXPECT_EQ(c.at(108, 30), 0x000000u) << "raised: dark inner right edge";
    } else if (border == 5) {
      EXPECT_EQ(c.at(11, 30), 0x000000u) << "inset: dark inner left edge";
      EXPECT_EQ(c.at(108, 30), 0xFFFFFFu) << "inset: light inner right edge";
    }
  }
}

TEST_F(DrawTest, PaintingClearsTheHeaderAndDrawsOnlyDamagedLines) {
  uint8_t* f = makeField(RECT{0, 0, 4500, 3000});
  fill(f, "first\r\nsecond\r\nthird");
  Canvas c(300, 200);
  paintField(c.dc, true);
  // A change of line 1 only: the header names that line's rectangle.
  FLDINVALIDATELINES(1, 1);
  RECT r;
  FLDLINESRECT(&r, 1, 1);
  EXPECT_EQ(static_cast<SHORT>(headerWord(lth::kDamage + 2)), r.top);
  EXPECT_EQ(static_cast<SHORT>(headerWord(lth::kDamage + 6)), r.bottom);
  // Scribble over the lines, then paint: only line 1 is drawn again.
  PatBlt(c.dc, 0, 0, 300, 200, BLACKNESS);
  paintField(c.dc, false);
  const int l1 = PYTTOCYT(FLDLINETOP(1)), l2 = PYTTOCYT(FLDLINETOP(2));
  EXPECT_EQ(c.at(250, (l1 + l2) / 2), 0xFFFFFFu) << "line 1 repainted";
  EXPECT_EQ(c.at(250, l1 / 2), 0x000000u) << "line 0 left alone";
  for (WORD i = 0; i < lth::kResetBytes; i += 2) EXPECT_EQ(headerWord(static_cast<WORD>(lth::kUpdate + i)), 0);
}

}  // namespace

namespace {

class PrintTest : public FieldTest {};

TEST_F(PrintTest, PrintingPagesThroughTheTextAndRestoresTheField) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 900});
  std::string text;
  for (int i = 0; i < 30; ++i) text += "Printed line " + std::to_string(i) + "\r\n";
  fill(f, text);
  const WORD screenLines = FLDLINECOUNT();
  FLDRELEASE();
  uint8_t before[fld::kRecordSize];
  std::memcpy(before, f, sizeof before);
  Canvas c(400, 300);
  FLDDRAWREQUEST req{c.dc, RECT{150, 150, 4500, 3000}, 0, FLDDRAW_ONEPAGE};
  std::vector<LONG> nexts;
  CDBSTATUS st = 0;
  for (int page = 0; page < 20; ++page) {
    LONG next = FLDMSGPROC(&st, f, GOMSG_PRINTTEXT, reinterpret_cast<OBJARG>(&req), 0);
    nexts.push_back(next);
    if (next < 0) break;
  }
  ASSERT_GE(nexts.size(), 2u) << "the text takes more than one page";
  EXPECT_EQ(nexts.back(), -1);
  for (size_t i = 1; i + 1 < nexts.size(); ++i) EXPECT_GT(nexts[i], nexts[i - 1]);
  EXPECT_TRUE(c.inkIn(10, 10, 300, 200)) << "the first page was drawn inside the target";
  EXPECT_FALSE(c.inkIn(301, 0, 400, 300)) << "nothing right of the target";
  EXPECT_EQ(std::memcmp(before, f, sizeof before), 0) << "the field record is as it was";
  CDBSTATUS s = 0;
  ASSERT_TRUE(FLDSELECT(&s, f, TRUE));
  EXPECT_EQ(FLDLINECOUNT(), screenLines) << "the screen layout is kept";
}

// One page into a target wider than the field: a one-line text (whose line
// ends the text) prints, laid out at the target's width, so right- and
// centre-aligned text stands at the target's right edge and middle, not
// where it stood in the narrower field.
TEST_F(PrintTest, AlignedTextOnOnePageStandsInTheTarget) {
  constexpr int kTargetPx = 400;  // 6000 page units
  const struct {
    BYTE align;
    int from, to;  // where the ink's middle must lie (pixels)
  } cases[] = {{0, 0, 40}, {1, kTargetPx - 40, kTargetPx}, {2, kTargetPx / 2 - 20, kTargetPx / 2 + 20}};
  for (const auto& k : cases) {
    SCOPED_TRACE(int(k.align));
    uint8_t* f = makeField(RECT{0, 0, 3000, 900});
    f[fld::kAlignment] = k.align;
    fill(f, "WWW");
    FLDRELEASE();
    Canvas c(kTargetPx + 100, 100);
    FLDDRAWREQUEST req{c.dc, RECT{0, 0, 6000, 900}, 0, FLDDRAW_ONEPAGE};
    CDBSTATUS st = 0;
    EXPECT_EQ(FLDMSGPROC(&st, f, GOMSG_PRINTTEXT, reinterpret_cast<OBJARG>(&req), 0), 0xFFFFFFFFu) << "all of it";
    EXPECT_EQ(st, 0);
    int first = -1, last = -1;
    for (int x = 0; x < c.w; ++x)
      if (c.inkIn(x, 0, x + 1, c.h)) {
        if (first < 0) first = x;
        last = x;
      }
    ASSERT_GE(first, 0) << "the text is drawn";
    EXPECT_LE(last, kTargetPx) << "inside the target";
    const int middle = (first + last) / 2;
    EXPECT_GE(middle, k.from);
    EXPECT_LE(middle, k.to);
  }
}

TEST_F(PrintTest, GreekedOutputDrawsTallerBarsForCapitals) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 900});
  CDBSTATUS st = 0;
  ASSERT_TRUE(FLDSETTEXTOF(&st, f, "Ab", 2));
  Canvas c(200, 100);
  FLDDRAWREQUEST req{c.dc, RECT{0, 0, 3000, 900}, 0, FLDDRAW_GREEKED};
  EXPECT_EQ(FLDDRAWTEXT(&st, f, &req), -1);
  ASSERT_TRUE(FLDSELECT(&st, f, TRUE));
  const int aCol = PXTTOCXT(static_cast<SHORT>(FLDCHARWIDTH('A', 1) / 4));
  const int bCol = PXTTOCXT(static_cast<SHORT>(FLDCHARWIDTH('A', 1) + FLDCHARWIDTH('b', 1) / 4));
  auto barHeight = [&](int x) {
    int h = 0;
    for (int y = 0; y < 100; ++y) h += c.dark(x, y) ? 1 : 0;
    return h;
  };
  const int asc = PYTTOCYT(FLDLINEASCENT(0));
  EXPECT_NEAR(barHeight(aCol), asc * 4 / 5, 1);
  EXPECT_NEAR(barHeight(bCol), asc / 2, 1);
}

}  // namespace

namespace {

class ScrollPaintTest : public FieldTest {};

// A marker drawn into the field's pixels shows whether they were moved
// (ScrollDC), left alone, or painted over.
TEST_F(ScrollPaintTest, ShortScrollsMovePixelsAndLongOnesRepaint) {
  struct Case {
    bool transparent;
    WORD to;             // the new first visible line (from 0)
    const char* result;  // where the marker ends up
  };
  const Case cases[] = {
      {false, 1, "moved"},
      {false, 8, "painted over"},  // a screenful or more
      {true, 1, "left"},           // a transparent field is never scrolled with ScrollDC
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.result);
    FLDRELEASE();
    uint8_t* f = makeField(RECT{0, 0, 3000, 1500});
    if (k.transparent) f[ql::render::head::kFlags] |= ql::render::GOF_TRANSPARENT;
    std::string text;
    for (int i = 0; i < 20; ++i) text += "line " + std::to_string(i) + "\r\n";
    fill(f, text);
    Canvas c(220, 120);
    paintField(c.dc, true);
    const int h = PYTTOCYT(FLDLINEHEIGHT(0));
    const int markY = 3 * h + h / 2;
    PatBlt(c.dc, 150, markY, 4, 2, BLACKNESS);  // right of the text, in line 3
    ASSERT_TRUE(FLDSETSCROLL(k.to));
    paintField(c.dc, false);
    const bool atOld = c.dark(151, markY), atNew = c.dark(151, markY - h * k.to);
    if (std::string(k.result) == "moved") {
      EXPECT_TRUE(atNew);
      EXPECT_FALSE(atOld);
    } else if (std::string(k.result) == "left") {
      EXPECT_TRUE(atOld);
    } else {
      EXPECT_FALSE(atOld);
    }
    // The lines in view are those from the new first line.
    const int firstInk = [&] {
      for (int y = 0; y < 120; ++y)
        if (c.inkIn(0, y, 60, y + 1)) return y;
      return -1;
    }();
    EXPECT_GE(firstInk, 0);
    EXPECT_LT(firstInk, h);
  }
}

}  // namespace

namespace {

TEST_F(ScrollPaintTest, SelectionsInvertLineByLineWithoutTheirLineBreaks) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 1500});
  fill(f, "abcdef\r\nghijkl");
  Canvas c(200, 100);  // white: an inverted pixel is black
  FLDINVERTSELECTION(c.dc, 3, 10);
  const int y0 = PYTTOCYT(static_cast<SHORT>(FLDLINEHEIGHT(0) / 2));
  const int y1 = PYTTOCYT(static_cast<SHORT>(FLDLINEHEIGHT(0) + FLDLINEHEIGHT(1) / 2));
  auto xAt = [](WORD line, WORD pos) { return PXTTOCXT(static_cast<SHORT>(xOfPosition(line, pos))); };
  EXPECT_FALSE(c.dark(xAt(0, 3) - 1, y0));
  EXPECT_TRUE(c.dark(xAt(0, 3), y0));
  EXPECT_TRUE(c.dark(xAt(0, 6) - 1, y0));
  EXPECT_FALSE(c.dark(xAt(0, 6) + 1, y0)) << "the line break is left out";
  EXPECT_TRUE(c.dark(xAt(1, 8), y1));
  EXPECT_TRUE(c.dark(xAt(1, 10) - 1, y1));
  EXPECT_FALSE(c.dark(xAt(1, 10), y1));
  // Invalidating a selection names it in the header; an empty one clears it.
  FLDINVALIDATESELECTION(1, 3, 10);
  EXPECT_TRUE(headerWord(lth::kUpdate) & UPD_SELECTION);
  EXPECT_EQ(headerWord(lth::kSelTo), 10);
}

}  // namespace

namespace {

TEST_F(ScrollPaintTest, HotwordsAreFramedOrInverted) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 1500});
  fill(f, "see this word");
  const DWORD id = FLDMAKEHOTWORD(4, 4);
  ASSERT_NE(id, 0u);
  const int top = 0, bottom = PYTTOCYT(FLDLINEHEIGHT(0));
  const int x0 = PXTTOCXT(static_cast<SHORT>(xOfPosition(0, 4))), x1 = PXTTOCXT(static_cast<SHORT>(xOfPosition(0, 8)));
  {
    setShowHotwordFrames(true);
    Canvas c(200, 100);
    paintField(c.dc, true);
    setShowHotwordFrames(false);
    EXPECT_TRUE(c.dark((x0 + x1) / 2, top)) << "a line above";
    EXPECT_TRUE(c.dark((x0 + x1) / 2, bottom - 1)) << "a line below";
    EXPECT_TRUE(c.dark(x0, (top + bottom) / 2)) << "a bar at its first character";
    EXPECT_TRUE(c.dark(x1 - 1, (top + bottom) / 2)) << "a bar at its last";
    EXPECT_FALSE(c.dark(x0 - 3, top)) << "nothing before it";
  }
  {
    uint8_t* hw = current().lpOwnerBase + FLDHOTWORDOFID(id);
    hw[kHotwordFlags] |= 0x02;  // shown inverted
    Canvas c(200, 100);
    paintField(c.dc, true);
    int dark = 0, total = 0;
    for (int x = x0; x < x1; ++x, ++total) dark += c.dark(x, bottom - 2) ? 1 : 0;
    EXPECT_EQ(dark, total) << "the band under the hotword is inverted";
    EXPECT_FALSE(c.dark(x1 + 20, bottom - 2));
  }
}

}  // namespace

namespace {

// Printed at the printer's 300 pixels per inch, a field is laid out in fonts
// made for that resolution: its glyphs stand where the walk puts them in
// printer pixels, and the screen's layout and fonts are left as they were.
TEST_F(PrintTest, APrinterLaysTheTextOutAtItsOwnResolution) {
  uint8_t* f = makeField(RECT{0, 0, 4320, 1440});
  fill(f, "Printed text wraps in the printer's own fonts and places");
  const std::vector<WORD> screenStarts = lineStarts();
  const SHORT screenWidth = FLDCHARWIDTH('W', 1);
  FLDRELEASE();
  HDC printer = CreateDC(nullptr, "Virtual Printer", nullptr, nullptr);
  ASSERT_NE(printer, 0);
  const std::string out = dir_ + "/field.pdf";
  DOCINFO di{sizeof(DOCINFO), "Field", out.c_str()};
  ASSERT_GT(StartDoc(printer, &di), 0);
  ASSERT_GT(StartPage(printer), 0);
  GDIMETRICS saved;
  GETGDIMETRICS(&saved);  // printing brackets its pages with the metrics
  SETCONVERSIONDC(printer);
  EXPECT_EQ(PXTTOCXT(1440), 300) << "the conversions are the printer's";
  FLDDRAWREQUEST req{printer, RECT{0, 0, 4320, 1440}, 0, 0};
  CDBSTATUS st = 0;
  EXPECT_EQ(FLDMSGPROC(&st, f, GOMSG_PRINTTEXT, reinterpret_cast<OBJARG>(&req), 0), static_cast<DWORD>(-1));
  // The first character's ink lies in its cell at 300 pixels per inch.
  ASSERT_TRUE(FLDSELECT(&st, f, FALSE));
  const SHORT printerWidth = FLDCHARWIDTH('W', 1);
  int firstInk = -1;
  const int band = PYTTOCYT(FLDLINEHEIGHT(0));
  for (int x = 0; x < 600 && firstInk < 0; ++x)
    for (int y = 0; y < band && firstInk < 0; ++y)
      if ((GetPixel(printer, x, y) & 0xFFFFFF) == 0) firstInk = x;
  FLDRELEASE();
  RESTOREGDIMETRICS(&saved);
  EndPage(printer);
  EndDoc(printer);
  DeleteDC(printer);
  EXPECT_GE(firstInk, 0);
  EXPECT_LT(firstInk, 20) << "'P' starts at the text's left";
  EXPECT_NE(printerWidth, 0);
  EXPECT_LE(std::abs(printerWidth - screenWidth), 30) << "the same size in page units, to a few printer pixels";
  ASSERT_TRUE(FLDSELECT(&st, f, TRUE));
  EXPECT_EQ(lineStarts(), screenStarts);
  EXPECT_EQ(FLDCHARWIDTH('W', 1), screenWidth) << "the screen's fonts again";
}

}  // namespace

namespace {

TEST_F(ScrollPaintTest, ADrawingFailureStopsTheFieldWithStatus72) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 1500});
  fill(f, "text\r\nmore");
  FLDRELEASE();
  CDBSTATUS st = 0;
  const HDC bogus = 0x7777;  // a DC the drawing layer does not know
  EXPECT_FALSE(FLDPAINT(&st, f, bogus));
  EXPECT_EQ(st, CDBSTATUS_CANNOT_MAKE_FONT);
}

}  // namespace
