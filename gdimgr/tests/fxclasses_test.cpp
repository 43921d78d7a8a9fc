#include <gtest/gtest.h>

#include <string>

#include "fx_fixture.h"
#include "ql30utl/fx.h"
#include "ql30utl/fxeffect.h"

namespace {

using fxtest::Canvas;
using fxtest::g_now;
using fxtest::kNew;
using fxtest::kOld;

namespace fx = ql::utl::fx;

class FxClasses : public fxtest::FxTest {
 protected:
  // Starts an effect from the timer over the whole canvas.
  HGLOBAL start(Canvas& dst, Canvas& src, WORD type, WORD style = 0, WORD direction = 0, WORD speed = 1,
                DWORD duration = 0) {
    HGLOBAL h = describe(type, style, direction, speed, duration);
    makeAsync(h, dst.dc);
    EXPECT_TRUE(ORVAQLNFXCREATE(dst.dc, 0, 0, static_cast<int>(dst.w), dst.h, src.dc, 0, 0, SRCCOPY, h));
    return h;
  }
  DWORD left(HGLOBAL h) {
    DWORD v = 0;
    ORVAQLNFXSTATUS(h, 4, &v);
    return v;
  }
  DWORD drawn(HGLOBAL h) {
    DWORD v = 0;
    ORVAQLNFXSTATUS(h, 2, &v);
    return v;
  }
};

TEST(FxHelpers, RandomGeneratorsStartFromTheirSeeds) {
  fx::FxResetRandomForTests(0, 1);
  const int random[] = {0, 21468, 9988, 22117, 3498};
  const int rand[] = {41, 18467, 6334, 26500, 19169};
  for (int want : random) EXPECT_EQ(fx::FxRandom(), want);
  for (int want : rand) EXPECT_EQ(fx::FxRand(), want);
  fx::FxResetRandomForTests(0, 1);
  EXPECT_EQ(fx::FxRandomRange(0, 7), 0);
  EXPECT_EQ(fx::FxRandomRange(3, 5), 3 + 21468 % 3);
}

TEST(FxHelpers, DoubleRectangles) {
  fx::FXDRECT d = fx::FxRectToDouble(RECT{1, 2, 30, 40});
  fx::FxGrowDRect(d, 1.5, 0.25);
  EXPECT_DOUBLE_EQ(d.left, -0.5);
  EXPECT_DOUBLE_EQ(d.top, 1.75);
  EXPECT_DOUBLE_EQ(d.right, 31.5);
  EXPECT_DOUBLE_EQ(d.bottom, 40.25);
  fx::FxMoveDRect(d, 2, -1);
  RECT r = fx::FxDoubleToRect(d);  // truncation toward zero
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 33);
  EXPECT_EQ(r.bottom, 39);
}

// Every class ends with the exact final picture, whatever its style.
TEST_F(FxClasses, EveryEffectEndsWithTheFinalPicture) {
  const WORD types[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 17, 19, 20};
  for (WORD type : types)
    for (WORD style : {0, 1, 2, 3, 5, 7})
      for (WORD dir : {0, 1}) {
        Canvas dst(screen_, 70, 50, kOld), src(screen_, 70, 50, kNew);
        HGLOBAL h = describe(type, style, dir, 2);
        EXPECT_TRUE(ORVAQLNFXCREATE(dst.dc, 0, 0, 70, 50, src.dc, 0, 0, SRCCOPY, h));
        EXPECT_EQ(dst.count(kNew, 0, 0, 70, 50), 3500) << type << "/" << style << "/" << dir;
        ORVAQLNFXDESTROYINFO(h);
      }
}

TEST_F(FxClasses, EffectsStayInsideTheirRectangle) {
  for (WORD type : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 17, 19, 20}) {
    Canvas dst(screen_, 80, 60, kOld), src(screen_, 80, 60, kNew);
    HGLOBAL h = describe(type, 1, 1, 2);
    EXPECT_TRUE(ORVAQLNFXCREATE(dst.dc, 10, 10, 60, 40, src.dc, 10, 10, SRCCOPY, h));
    EXPECT_EQ(dst.count(kNew, 10, 10, 70, 50), 2400) << type;
    EXPECT_EQ(dst.count(kNew, 0, 0, 80, 60), 2400) << type;
    ORVAQLNFXDESTROYINFO(h);
  }
}

TEST_F(FxClasses, WipeHalfWayShowsTheNewPictureOnOneSide) {
  struct Case {
    WORD style;
    int newX, newY, oldX, oldY;
  } cases[] = {
      {0, 30, 35, 30, 5},  // top: from the bottom edge upward
      {1, 30, 5, 30, 35},  // bottom: from the top down
      {2, 55, 20, 5, 20},  // left: from the right edge leftward
      {3, 5, 20, 55, 20},  // right: from the left edge
  };
  for (const auto& c : cases) {
    Canvas dst(screen_, 60, 40, kOld), src(screen_, 60, 40, kNew);
    HGLOBAL h = start(dst, src, 1, c.style);
    tickAfter(1000);
    EXPECT_EQ(dst.at(c.newX, c.newY), kNew) << c.style;
    EXPECT_EQ(dst.at(c.oldX, c.oldY), kOld) << c.style;
    ORVAQLNFXDESTROYINFO(h);
  }
}

TEST_F(FxClasses, WipeDownwardAddsFramesAndMovesAStrip) {
  Canvas dst(screen_, 30, 100, kOld), src(screen_, 30, 100, kNew);
  HGLOBAL h = start(dst, src, 1, 1);
  EXPECT_EQ(left(h), 22u);
  tickAfter(100);  // one frame: the strip of 6 pixels at the top
  EXPECT_EQ(dst.count(kNew, 0, 0, 1, 100), 6);
  EXPECT_EQ(dst.at(0, 5), kNew);
  EXPECT_EQ(dst.at(0, 6), kOld);
  ORVAQLNFXDESTROYINFO(h);
}

TEST_F(FxClasses, FrameCountsOfTheClasses) {
  struct Case {
    WORD type, style, dir, speed;
    int w, h;
    DWORD left;
  } cases[] = {
      {5, 0, 0, 1, 700, 500, 46},   {5, 0, 0, 1, 500, 400, 62},  {9, 0, 0, 1, 640, 480, 189},
      {9, 0, 0, 2, 640, 480, 96},   {7, 2, 0, 1, 640, 480, 352}, {6, 0, 0, 1, 640, 480, 829},
      {8, 0, 0, 1, 100, 480, 90},   {8, 0, 0, 0, 100, 480, 90},  {8, 0, 0, 2, 100, 480, 72},
      {10, 0, 0, 0, 50, 50, 4},     {10, 0, 0, 1, 50, 50, 3},    {2, 0, 0, 1, 64, 64, 192},
      {3, 5, 1, 1, 100, 100, 39},   {4, 0, 0, 1, 100, 100, 20},  {3, 5, 0, 1, 100, 100, 38},
  };
  for (const auto& c : cases) {
    Canvas dst(screen_, c.w, c.h, kOld), src(screen_, c.w, c.h, kNew);
    HGLOBAL h = start(dst, src, c.type, c.style, c.dir, c.speed);
    EXPECT_EQ(left(h), c.left) << c.type << " " << c.w << "x" << c.h << " speed " << c.speed;
    ORVAQLNFXDESTROYINFO(h);
  }
}

TEST_F(FxClasses, DissolveOfALargeRectangleRunsFaster) {
  struct Case {
    int w;
    DWORD drawn;
  } cases[] = {{640, 62}, {600, 50}};  // 500 ms at 1900/192 ms a frame, then 0.8 of that
  for (const auto& c : cases) {
    Canvas dst(screen_, c.w, 16, kOld), src(screen_, c.w, 16, kNew);
    HGLOBAL h = start(dst, src, 2);
    tickAfter(500);
    EXPECT_EQ(drawn(h), c.drawn) << c.w;
    ORVAQLNFXDESTROYINFO(h);
  }
}

TEST_F(FxClasses, DissolveUncoversAQuarterOfABlockAtFirst) {
  Canvas dst(screen_, 64, 64, kOld), src(screen_, 64, 64, kNew);
  HGLOBAL h = start(dst, src, 2);
  // Frame 1 is block 11: column 3, row 1 of the 8 x 8 grid (blocks of 8).
  const double perFrame = 1900.0 / 192;
  tickAfter(static_cast<DWORD>(perFrame) + 1);
  EXPECT_EQ(drawn(h), 1u);
  EXPECT_EQ(dst.count(kNew, 24, 8, 32, 16), 16);  // the 0 bits of rows 0x55: a quarter
  EXPECT_EQ(dst.at(24, 8), kOld);                  // row 0: 0xFF keeps the old picture
  EXPECT_EQ(dst.at(24, 9), kNew);                  // row 1: 0x55 has 0 at the left
  EXPECT_EQ(dst.at(25, 9), kOld);
  EXPECT_EQ(dst.count(kNew, 0, 0, 64, 64), 16);
  ORVAQLNFXDESTROYINFO(h);
}

TEST_F(FxClasses, ZoomAndSplitHalfWay) {
  struct Case {
    WORD type, style, dir;
    int newX, newY, oldX, oldY;
  } cases[] = {
      {3, 5, 1, 40, 40, 2, 2},    // zoom out from the centre
      {3, 5, 0, 2, 2, 40, 40},    // zoom in: the ring closes on the centre
      {3, 8, 1, 3, 3, 77, 77},    // zoom out from the upper left corner
      {4, 0, 1, 40, 5, 2, 5},     // split vertical out: the middle opens first
      {4, 0, 0, 2, 5, 40, 5},     // split vertical in: the edges first
      {4, 1, 1, 5, 40, 5, 2},     // split horizontal out
      {5, 0, 0, 40, 40, 1, 1},    // iris: the centre first
      {6, 0, 1, 40, 40, 1, 1},    // spiral out: the centre first
      {9, 0, 0, 78, 78, 1, 1},    // turn page from the right: the lower right first
      {9, 3, 0, 1, 78, 78, 1},    // turn page from the left
  };
  for (const auto& c : cases) {
    Canvas dst(screen_, 80, 80, kOld), src(screen_, 80, 80, kNew);
    HGLOBAL h = start(dst, src, c.type, c.style, c.dir);
    tickAfter(900);
    EXPECT_EQ(dst.at(c.newX, c.newY), kNew) << c.type << "/" << c.style << "/" << c.dir;
    EXPECT_EQ(dst.at(c.oldX, c.oldY), kOld) << c.type << "/" << c.style << "/" << c.dir;
    ORVAQLNFXDESTROYINFO(h);
  }
}

TEST_F(FxClasses, ZoomWithACentrePointRunsAroundIt) {
  Canvas dst(screen_, 100, 100, kOld), src(screen_, 100, 100, kNew);
  HGLOBAL h = describe(3, 2, 1);
  ORVAQLNFXSETPOINT(h, 1, MAKELONG(80, 20));
  makeAsync(h, dst.dc);
  ASSERT_TRUE(ORVAQLNFXCREATE(dst.dc, 0, 0, 100, 100, src.dc, 0, 0, SRCCOPY, h));
  tickAfter(300);
  EXPECT_EQ(dst.at(80, 20), kNew);
  EXPECT_EQ(dst.at(10, 90), kOld);
  EXPECT_EQ(dst.at(50, 50), kOld);
  ORVAQLNFXDESTROYINFO(h);
}

TEST_F(FxClasses, BlindsOpenOneStripPerSlat) {
  Canvas dst(screen_, 20, 180, kOld), src(screen_, 20, 180, kNew);
  // Slats of 10, strips of 2; 18 frames make one pass.
  HGLOBAL h = start(dst, src, 8, 0, 0, 1);
  tickAfter(static_cast<DWORD>(1900.0 / left(h) * 18) + 1);
  for (int slat = 0; slat < 18; ++slat) {
    EXPECT_EQ(dst.at(3, slat * 10), kNew) << slat;
    EXPECT_EQ(dst.at(3, slat * 10 + 1), kNew) << slat;
    EXPECT_EQ(dst.at(3, slat * 10 + 2), kOld) << slat;
  }
  ORVAQLNFXDESTROYINFO(h);
}

TEST_F(FxClasses, FadeUncoversMoreWithEachPattern) {
  Canvas dst(screen_, 32, 32, kOld), src(screen_, 32, 32, kNew);
  HGLOBAL h = start(dst, src, 10);  // three patterns over 1900 ms
  tickAfter(634);
  EXPECT_EQ(dst.count(kNew, 0, 0, 32, 32), 32 * 32 / 4);
  tickAfter(634);
  EXPECT_EQ(dst.count(kNew, 0, 0, 32, 32), 32 * 32 / 2);
  tickAfter(634);
  EXPECT_EQ(dst.count(kNew, 0, 0, 32, 32), 32 * 32);
  ORVAQLNFXDESTROYINFO(h);
}

TEST_F(FxClasses, RainFillsAColumnFromTheTop) {
  Canvas dst(screen_, 64, 64, kOld), src(screen_, 64, 64, kNew);
  fx::FxResetRandomForTests(0, 1);
  HGLOBAL h = start(dst, src, 7, 2);  // cells of 4, 16 columns, from the right edge
  EXPECT_EQ(left(h), 256u);
  tickAfter(static_cast<DWORD>(1900.0 / 256) + 1);
  EXPECT_EQ(dst.count(kNew, 60, 0, 64, 4), 16);  // the top right cell
  // The next cells down are dithered by rain patterns: an eighth each.
  EXPECT_EQ(dst.count(kNew, 60, 4, 64, 8), 2);
  EXPECT_EQ(dst.count(kNew, 56, 0, 60, 64), 0);
  ORVAQLNFXDESTROYINFO(h);
}

TEST_F(FxClasses, FrameCountsOfTheMovingAndShapedClasses) {
  struct Case {
    WORD type, style, speed;
    DWORD duration;
    int w, h;
    DWORD left;
  } cases[] = {
      {12, 2, 1, 0, 640, 20, 38},     // push left: 37 steps of 17 and a last of 11
      {12, 0, 1, 0, 20, 480, 41},     // push up: 40 steps of 12
      {13, 0, 3, 3150, 20, 100, 101}, // slide over 100 at 61 frames: 100 steps of 1
      {13, 2, 3, 50, 100, 20, 2},     // one frame: one step and the last
      {12, 3, 3, 50, 100, 20, 2},
      {20, 0, 1, 0, 640, 480, 35},    // puzzle: pieces of 106, 7 x 5
      {17, 0, 1, 0, 640, 480, 585},   // drip: 38 columns, 14 rows
      {19, 0, 1, 0, 640, 480, 240},   // tear: 40 pieces a band
  };
  for (const auto& c : cases) {
    Canvas dst(screen_, c.w, c.h, kOld), src(screen_, c.w, c.h, kNew);
    HGLOBAL h = start(dst, src, c.type, c.style, 0, c.speed, c.duration);
    EXPECT_EQ(left(h), c.left) << c.type << " " << c.w << "x" << c.h;
    ORVAQLNFXDESTROYINFO(h);
  }
}

TEST_F(FxClasses, PushAndSlideMoveTheNewPicture) {
  constexpr COLORREF kA = RGB(0, 200, 0), kB = RGB(0, 0, 200);
  struct Case {
    WORD type, style, dir;
    int x, y;
    COLORREF want;
  } cases[] = {
      {12, 2, 0, 55, 20, kA},   // push left: the new left half enters at the right
      {12, 2, 0, 5, 20, kOld},
      {12, 3, 0, 5, 20, kB},    // push right: its right half enters at the left
      {13, 2, 0, 55, 20, kA},   // slide in from the right
      {13, 2, 0, 5, 20, kOld},
      {13, 3, 0, 5, 20, kB},    // slide in from the left
      {13, 2, 1, 55, 20, kB},   // slide out: the new picture in place behind the old
      {13, 2, 1, 5, 20, kOld},
  };
  for (const auto& c : cases) {
    Canvas dst(screen_, 60, 40, kOld), src(screen_, 60, 40, kA);
    HBRUSH b = CreateSolidBrush(kB);
    RECT right{30, 0, 60, 40};
    FillRect(src.dc, &right, b);
    DeleteObject(b);
    HGLOBAL h = start(dst, src, c.type, c.style, c.dir);
    tickAfter(1000);  // half way
    EXPECT_EQ(dst.at(c.x, c.y), c.want) << c.type << "/" << c.style << "/" << c.dir << " at " << c.x;
    tickAfter(1000);
    EXPECT_EQ(dst.count(kA, 0, 0, 30, 40), 1200) << c.type << "/" << c.style << "/" << c.dir;
    EXPECT_EQ(dst.count(kB, 30, 0, 60, 40), 1200) << c.type << "/" << c.style << "/" << c.dir;
    ORVAQLNFXDESTROYINFO(h);
  }
}

TEST(FxPuzzle, InteriorSidesAreATabAndABlank) {
  constexpr int kCols = 7, kRows = 5;
  WORD pieces[(kCols + 1) * (kRows + 1)] = {};
  fx::FxPuzzleSides(pieces, kCols, kRows);
  auto side = [&](int c, int r, int shift) { return (pieces[c + r * kCols] >> shift) & 0xF; };
  int tabs = 0;
  for (int c = 0; c < kCols; ++c)
    for (int r = 0; r < kRows; ++r) {
      EXPECT_EQ(side(c, r, 12) == 1, r == 0);
      EXPECT_EQ(side(c, r, 8) == 1, r == kRows - 1);
      EXPECT_EQ(side(c, r, 4) == 1, c == 0);
      EXPECT_EQ(side(c, r, 0) == 1, c == kCols - 1);
      if (c + 1 < kCols) {
        EXPECT_EQ(side(c, r, 0) + side(c + 1, r, 4), 5) << c << "," << r;  // 2 and 3
        tabs += side(c, r, 0) == 2;
      }
      if (r + 1 < kRows) {
        EXPECT_EQ(side(c, r, 8) + side(c, r + 1, 12), 5) << c << "," << r;
      }
    }
  EXPECT_GT(tabs, 0);
  EXPECT_LT(tabs, (kCols - 1) * kRows);
}

TEST_F(FxClasses, DripsFallFromTheTop) {
  Canvas dst(screen_, 120, 90, kOld), src(screen_, 120, 90, kNew);
  HGLOBAL h = start(dst, src, 17);
  // Frame rate 300: 570 frames asked for, a = 23; drops 4 wide and 7 high
  // (with a rounded end), 31 columns, 13 rows.
  EXPECT_EQ(left(h), 32u * 14u);
  tickAfter(5);  // one frame
  EXPECT_EQ(drawn(h), 1u);
  EXPECT_GT(dst.count(kNew, 0, 0, 120, 8), 0);
  EXPECT_EQ(dst.count(kNew, 0, 12, 120, 90), 0);
  ORVAQLNFXDESTROYINFO(h);
}

TEST_F(FxClasses, TearUncoversOneBandAtATime) {
  Canvas dst(screen_, 120, 60, kOld), src(screen_, 120, 60, kNew);
  HGLOBAL h = start(dst, src, 19, 0);  // vertical bands
  const DWORD perTear = left(h) / 6;
  tickAfter(static_cast<DWORD>(1900.0 / left(h) * perTear) + 1);  // one whole tear
  EXPECT_EQ(drawn(h), perTear);
  // One band of width 24 from top to bottom (each piece jittered by at most
  // one pixel, the band cut where it overhangs the rectangle), nothing else.
  int first = -1, last = -1, full = 0;
  for (int x = 0; x < 120; ++x) {
    const int n = dst.count(kNew, x, 0, x + 1, 60);
    full += n == 60;
    if (n > 0) {
      if (first < 0) first = x;
      EXPECT_TRUE(last < 0 || last == x - 1) << "a second band at " << x;
      last = x;
    }
  }
  ASSERT_GE(first, 0);
  EXPECT_GE(last - first + 1, 22);
  EXPECT_LE(last - first + 1, 25);
  EXPECT_GE(full, 21);
  ORVAQLNFXDESTROYINFO(h);
}

}  // namespace
