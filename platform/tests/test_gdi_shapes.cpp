// Pixel facts of lines and shapes drawn on a surface DC.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/surface.h"
#include "platform/windows.h"

using ql::platform::gdi::Surface;

namespace {
// Surface pixels are 0x00RRGGBB, while RGB() puts red in the lowest byte, so RGB(255, 0, 0) reads
// back as 0x00FF0000.
constexpr uint32_t kWhite = 0x00FFFFFF, kBlack = 0;

// Each test starts with its own white 64 x 64 surface and a DC with default pen and brush. The DC
// draws straight into surf, so results are read from the pixels without any copying, and it is
// released while surf still exists.
struct SurfaceDC : ::testing::Test {
  Surface surf{64, 64, kWhite};
  HDC dc = 0;
  void SetUp() override { dc = ql::platform::gdi::CreateSurfaceDC(&surf, POINT{0, 0}, RECT{0, 0, 64, 64}); ASSERT_NE(dc, 0); }
  void TearDown() override { ql::platform::gdi::ReleaseSurfaceDC(dc); }
  uint32_t px(int x, int y) const { return surf.at(x, y); }
  int count(uint32_t c) const {
    int n = 0;
    for (auto p : surf.pixels) n += p == c;
    return n;
  }
};

TEST_F(SurfaceDC, RectangleCoversLeftTopButNotRightBottom) {
  ASSERT_TRUE(Rectangle(dc, 10, 10, 20, 20));
  EXPECT_EQ(px(10, 10), kBlack);
  EXPECT_EQ(px(19, 19), kBlack);
  EXPECT_EQ(px(19, 10), kBlack);
  EXPECT_EQ(px(15, 15), kWhite);  // white brush inside
  EXPECT_EQ(px(20, 20), kWhite);
  EXPECT_EQ(px(20, 15), kWhite);
  EXPECT_EQ(px(15, 20), kWhite);
  // Four sides of 10 pixels share four corners: 4 * 10 - 4 = 36.
  EXPECT_EQ(count(kBlack), 36);   // a 10x10 frame one pixel wide
}

TEST_F(SurfaceDC, NullPenFillsOnePixelLess) {
  SelectObject(dc, GetStockObject(NULL_PEN));
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  Rectangle(dc, 10, 10, 20, 20);
  // Without a pen the fill covers 10 to 18 in both directions, 9 * 9 = 81.
  EXPECT_EQ(count(kBlack), 81);
  EXPECT_EQ(px(18, 18), kBlack);
  EXPECT_EQ(px(19, 19), kWhite);
}

TEST_F(SurfaceDC, InsideFramePenStaysInsideTheBox) {
  HPEN pen = CreatePen(PS_INSIDEFRAME, 4, RGB(255, 0, 0));
  HGDIOBJ old = SelectObject(dc, pen);
  Rectangle(dc, 10, 10, 30, 30);
  EXPECT_EQ(px(10, 10), 0x00FF0000u);
  EXPECT_EQ(px(29, 29), 0x00FF0000u);
  // Four pixels inward from the left edge are 10 to 13, so 14 is the first of the white inside.
  EXPECT_EQ(px(13, 20), 0x00FF0000u);
  EXPECT_EQ(px(14, 20), kWhite);
  EXPECT_EQ(px(9, 9), kWhite);
  EXPECT_EQ(px(30, 30), kWhite);
  SelectObject(dc, old);
  DeleteObject(pen);
}

TEST_F(SurfaceDC, CentredWidePenStraddlesTheOutline) {
  HPEN pen = CreatePen(PS_SOLID, 4, RGB(0, 0, 255));
  SelectObject(dc, pen);
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, 10, 10, 30, 30);
  // Width 4 centred on x = 10 covers 8 to 11, two pixels on each side of the outline.
  EXPECT_EQ(px(8, 20), 0x000000FFu);
  EXPECT_EQ(px(7, 20), kWhite);
  EXPECT_EQ(px(11, 20), 0x000000FFu);
  EXPECT_EQ(px(12, 20), kWhite);
  // The pen must be out of the DC before it is deleted.
  SelectObject(dc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

TEST_F(SurfaceDC, LineLeavesOutItsLastPoint) {
  MoveTo(dc, 5, 5);
  LineTo(dc, 15, 5);
  EXPECT_EQ(px(5, 5), kBlack);
  EXPECT_EQ(px(14, 5), kBlack);
  EXPECT_EQ(px(15, 5), kWhite);
  // The position moves to the end point although that pixel is not drawn, so a following line
  // starts there and joins without a gap. The low word is x.
  EXPECT_EQ(GetCurrentPosition(dc), MAKELONG(15, 5));
  // Diagonal: one pixel per step.
  MoveTo(dc, 0, 20);
  LineTo(dc, 10, 30);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(px(i, 20 + i), kBlack) << i;
  EXPECT_EQ(px(10, 30), kWhite);
}

TEST_F(SurfaceDC, NotDrawnTwiceRestores) {
  // Scattered coloured pixels make the surface uneven, so the second drawing has to bring back
  // what was there, not merely white.
  for (int x = 0; x < 64; ++x) surf.pixels[static_cast<size_t>(x) * 7 % surf.pixels.size()] = 0x00123456;
  auto before = surf.pixels;
  SetROP2(dc, R2_NOT);
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  Ellipse(dc, 3, 3, 50, 40);
  EXPECT_NE(surf.pixels, before);
  Ellipse(dc, 3, 3, 50, 40);
  EXPECT_EQ(surf.pixels, before);
}

// Each binary raster operation against its boolean definition.
TEST_F(SurfaceDC, EveryRop2MatchesItsTruthTable) {
  // The two colours put all four pairs of pen bit and surface bit into each result. The pen is the
  // same colour as p, written with RGB().
  const uint32_t d = 0x00C3A55A, p = 0x0096F00F;
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0x96, 0xF0, 0x0F));
  SelectObject(dc, pen);
  // The R2 modes run from 1 to 16, and a mode less one is its own truth table.
  for (int op = R2_BLACK; op <= R2_WHITE; ++op) {
    surf.pixels.assign(surf.pixels.size(), d);
    SetROP2(dc, op);
    MoveTo(dc, 0, 0);
    LineTo(dc, 2, 0);
    uint32_t want = 0;
    for (int bit = 0; bit < 24; ++bit) {
      int pb = (p >> bit) & 1, db = (d >> bit) & 1;
      int idx = (pb << 1) | db;
      // The bit numbered idx in op - 1 is the result for that pair. R2_COPYPEN is 13, and 12 is
      // binary 1100: set for indexes 2 and 3, exactly where the pen bit is 1.
      want |= static_cast<uint32_t>(((op - 1) >> idx) & 1) << bit;
    }
    EXPECT_EQ(px(0, 0), want) << "R2 mode " << op;
    // The end point is left out, so it also shows that the mode touched nothing beyond the line.
    EXPECT_EQ(px(2, 0), d);
  }
  SelectObject(dc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

TEST_F(SurfaceDC, AlternateAndWindingDifferOnAStar) {
  // A five-pointed star drawn in one stroke: its centre is wound twice.
  POINT star[5] = {{32, 2}, {50, 60}, {3, 24}, {61, 24}, {14, 60}};
  SelectObject(dc, GetStockObject(NULL_PEN));
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  SetPolyFillMode(dc, ALTERNATE);
  Polygon(dc, star, 5);
  EXPECT_EQ(px(32, 36), kWhite);  // centre: even crossings
  EXPECT_EQ(px(32, 12), kBlack);  // a point of the star
  // The surface is cleared so that the second fill is judged on its own.
  surf.pixels.assign(surf.pixels.size(), kWhite);
  SetPolyFillMode(dc, WINDING);
  Polygon(dc, star, 5);
  EXPECT_EQ(px(32, 36), kBlack);
  EXPECT_EQ(px(32, 12), kBlack);
}

TEST_F(SurfaceDC, EllipseIsSymmetricAndInsideItsBox) {
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  Ellipse(dc, 10, 10, 30, 20);
  // The starting values lie outside the surface, so an ellipse that draws nothing fails the checks
  // at the end.
  int minX = 99, maxX = -1, minY = 99, maxY = -1;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      if (px(x, y) == kBlack) {
        minX = std::min(minX, x); maxX = std::max(maxX, x);
        minY = std::min(minY, y); maxY = std::max(maxY, y);
        // The box covers x 10 to 29 and y 10 to 19, so mirrored pixels add up to 39 and 29.
        EXPECT_EQ(px(39 - x, y), kBlack);  // mirror across x = 19.5
        EXPECT_EQ(px(x, 29 - y), kBlack);  // mirror across y = 14.5
      }
  EXPECT_EQ(minX, 10);
  EXPECT_EQ(maxX, 29);
  EXPECT_EQ(minY, 10);
  EXPECT_EQ(maxY, 19);
}

TEST_F(SurfaceDC, DashedPenLeavesGapsAndOpaqueFillsThem) {
  HPEN pen = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
  SelectObject(dc, pen);
  SetBkMode(dc, TRANSPARENT);
  MoveTo(dc, 0, 0);
  LineTo(dc, 40, 0);
  int on = 0;
  for (int x = 0; x < 40; ++x) on += px(x, 0) == kBlack;
  // Loose limits: there must be both dots and gaps, without fixing the exact pattern.
  EXPECT_GT(on, 10);
  EXPECT_LT(on, 30);
  // In opaque mode the gaps take the background colour, so no white may remain along the line. It
  // is drawn two rows lower, clear of the first.
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, RGB(255, 0, 0));
  MoveTo(dc, 0, 2);
  LineTo(dc, 40, 2);
  for (int x = 0; x < 40; ++x) EXPECT_TRUE(px(x, 2) == kBlack || px(x, 2) == 0x00FF0000u) << x;
  SelectObject(dc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

TEST_F(SurfaceDC, PieFillsOnlyItsSector) {
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  // Quarter from the right (3 o'clock) counter-clockwise to the top.
  Pie(dc, 0, 0, 40, 40, 40, 20, 20, 0);
  EXPECT_EQ(px(30, 10), kBlack);   // upper right: inside
  EXPECT_EQ(px(10, 10), kWhite);   // upper left: outside
  EXPECT_EQ(px(30, 30), kWhite);   // lower right: outside
}

TEST_F(SurfaceDC, FiguresFarLargerThanTheSurfaceDrawTheirVisiblePart) {
  // Centred on (20,20) and 60000 pixels across: only the clip is worked on,
  // so this finishes at once instead of testing billions of pixels.
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  // The coordinates reach 30020 and -29980, which still fit the 16-bit range of GDI.
  Pie(dc, 20 - 30000, 20 - 30000, 20 + 30000, 20 + 30000, 20 + 30000, 20, 20, 20 - 30000);
  EXPECT_EQ(px(30, 10), kBlack);
  EXPECT_EQ(px(10, 10), kWhite);
  EXPECT_EQ(px(30, 30), kWhite);
  // Counter-clockwise from the bottom to the left is three quarters of the circle. The cut joins
  // points 30000 pixels away, so (10, 30), left white by the pie, lies well inside.
  Chord(dc, 20 - 30000, 20 - 30000, 20 + 30000, 20 + 30000, 20, 20 + 30000, 20 - 30000, 20);
  EXPECT_EQ(px(10, 30), kBlack);
}

TEST_F(SurfaceDC, WidePenOverHugeSegmentsDrawsTheirVisiblePart) {
  // Back and forth along the diagonal through the surface, 60000 pixels each way.
  std::vector<POINT> path;
  // Odd points are at one end and even ones at the other, so each of the 199 segments crosses the
  // whole surface.
  for (int i = 0; i < 200; ++i) path.push_back(i % 2 ? POINT{30000, 30000} : POINT{-30000, -30000});
  HPEN pen = CreatePen(PS_SOLID, 5, RGB(0, 0, 0));
  HGDIOBJ old = SelectObject(dc, pen);
  Polyline(dc, path.data(), static_cast<int>(path.size()));
  SelectObject(dc, old);
  DeleteObject(pen);
  EXPECT_EQ(px(20, 20), kBlack);
  // This pixel is about 1.4 from the diagonal, within the half width of 2.5; the two white ones
  // are more than 20 away.
  EXPECT_EQ(px(21, 19), kBlack);
  EXPECT_EQ(px(40, 10), kWhite);
  EXPECT_EQ(px(10, 40), kWhite);
}

TEST_F(SurfaceDC, MappingModeScalesShapes) {
  // The mode comes first, because the extents can be set freely only in a scalable mode.
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExt(dc, 100, 100);
  SetViewportExt(dc, 50, 50);
  SetWindowOrg(dc, 20, 0);
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  Rectangle(dc, 20, 0, 40, 20);  // device (0,0)-(10,10)
  EXPECT_EQ(px(0, 0), kBlack);
  EXPECT_EQ(px(9, 9), kBlack);
  EXPECT_EQ(px(10, 10), kWhite);
  // The window origin is subtracted, then the result is halved: x is (40 - 20) * 50 / 100 = 10 and
  // y is 20 * 50 / 100 = 10. DPtoLP undoes both steps.
  POINT p{40, 20};
  LPtoDP(dc, &p, 1);
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 10);
  DPtoLP(dc, &p, 1);
  EXPECT_EQ(p.x, 40);
  EXPECT_EQ(p.y, 20);
}

TEST_F(SurfaceDC, DeviceOriginOfTheSurfaceDCShiftsOutput) {
  // The origin moves logical (0, 0) to (30, 30), while the clip is given in surface coordinates
  // and does not move with it.
  ql::platform::gdi::SetSurfaceDCClip(dc, POINT{30, 30}, RECT{30, 30, 50, 50});
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  Rectangle(dc, 0, 0, 40, 40);  // clipped to 20x20 at (30,30)
  EXPECT_EQ(px(30, 30), kBlack);
  EXPECT_EQ(px(49, 49), kBlack);
  EXPECT_EQ(px(50, 50), kWhite);
  EXPECT_EQ(px(29, 29), kWhite);
  // 20 * 20 = 400: nothing is lost inside the clip and nothing is drawn outside it.
  EXPECT_EQ(count(kBlack), 400);
}

}  // namespace
