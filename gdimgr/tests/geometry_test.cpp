#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "ql30utl/geometry.h"

namespace {

POINT pt(int x, int y) { return POINT{static_cast<int16_t>(x), static_cast<int16_t>(y)}; }

TEST(Geometry, Atan2InUnitsOfOneOver128Degree) {
  struct Case {
    SHORT dy, dx;
    DWORD want;
  } cases[] = {
      // Exact multiples of 45 degrees read one unit low: the stored factor lies
      // just below 180/pi and the product truncates.
      {0, 1, 0},        {1, 0, 11519},    {0, -1, 23039},   {-1, 0, 34559},
      {1, 1, 5759},     {1, -1, 17279},   {-1, -1, 28799},  {-1, 1, 40319},
      {3, 4, 4719},     {0, 0, 0},        {-1, 32767, 46079},
      // 135 degrees plus atan(1/32768) after rounding of the stored factor: 135.00087 degrees.
      {32767, -32768, 17280},
  };
  for (const auto& c : cases) EXPECT_EQ(GDIATAN2(c.dy, c.dx), c.want) << c.dy << "," << c.dx;
}

TEST(Geometry, EllipsePointsAtTheAxesAndDiagonal) {
  struct Case {
    POINT centre;
    LONG rx, ry;
    WORD angle;
    POINT want;
  } cases[] = {
      // The semi-axes are the radii less one half; results truncate.
      {pt(0, 0), 100, 50, 0, pt(99, 0)},
      {pt(0, 0), 100, 50, 11520, pt(0, -49)},
      {pt(0, 0), 100, 50, 23040, pt(-99, 0)},
      {pt(0, 0), 100, 50, 34560, pt(0, 49)},
      {pt(0, 0), 100, 50, 5760, pt(44, -44)},
      {pt(200, 300), 100, 50, 11520, pt(200, 251)},
      // Zero radii: straight up or down, left or right, by quadrant.
      {pt(10, 20), 0, 50, 5000, pt(10, -30)},
      {pt(10, 20), 0, 50, 30000, pt(10, 70)},
      {pt(10, 20), 100, 0, 5000, pt(110, 20)},
      {pt(10, 20), 100, 0, 15000, pt(-90, 20)},
      {pt(10, 20), 100, 0, 40000, pt(110, 20)},
      // Past a full turn the remainder decides the quadrant.
      {pt(10, 20), 0, 50, 46080 + 30000 - 46080, pt(10, 70)},
      {pt(10, 20), 0, 50, 51080, pt(10, -30)},
      {pt(10, 20), 100, 0, 46080 + 15000, pt(-90, 20)},
  };
  for (const auto& c : cases) {
    POINT p = GDIELLIPSEPOINTFROMANGLE(c.centre, c.rx, c.ry, c.angle);
    EXPECT_EQ(p.x, c.want.x) << "angle " << c.angle;
    EXPECT_EQ(p.y, c.want.y) << "angle " << c.angle;
  }
}

TEST(Geometry, EllipsePointsLieOnTheEllipseInTheirQuadrant) {
  const double a = 99.5, b = 49.5;
  for (int w = 0; w < 46080; w += 37) {
    POINT p = GDIELLIPSEPOINTFROMANGLE(pt(0, 0), 100, 50, static_cast<WORD>(w));
    const double x = std::abs(p.x), y = std::abs(p.y);
    // The true point lies within one unit beyond the truncated one.
    EXPECT_LE((x / a) * (x / a) + (y / b) * (y / b), 1.0 + 1e-9) << w;
    EXPECT_GE(((x + 1) / a) * ((x + 1) / a) + ((y + 1) / b) * ((y + 1) / b), 1.0) << w;
    const int q = w / 11520 + 1;
    if (q == 1 || q == 4) EXPECT_GE(p.x, 0) << w; else EXPECT_LE(p.x, 0) << w;
    if (q == 1 || q == 2) EXPECT_LE(p.y, 0) << w; else EXPECT_GE(p.y, 0) << w;
    // The point's direction is the angle's (y grows downwards on the screen).
    if (x + y > 20) {
      const double dir = std::atan2(-static_cast<double>(p.y), p.x) * 180 / M_PI;
      double want = w / 128.0;
      double diff = std::fmod(std::fabs(dir - want) + 360.0, 360.0);
      if (diff > 180) diff = 360 - diff;
      EXPECT_LT(diff, 3.0) << w;
    }
  }
}

TEST(Geometry, EllipseAnglesOfAFullTurnOrMoreMatchTheirRemainder) {
  for (int w = 0; w + 46080 <= 65535; w += 211) {
    POINT a = GDIELLIPSEPOINTFROMANGLE(pt(-40, 70), 300, 120, static_cast<WORD>(w));
    POINT b = GDIELLIPSEPOINTFROMANGLE(pt(-40, 70), 300, 120, static_cast<WORD>(w + 46080));
    EXPECT_EQ(a.x, b.x) << w;
    EXPECT_EQ(a.y, b.y) << w;
  }
}

TEST(Geometry, PointOnLine) {
  struct Case {
    SHORT x1, y1, x2, y2, x, y, width;
    DWORD want;
  } cases[] = {
      // Horizontal and vertical segments: within half the width, inside the
      // bounding box grown by that half.
      {0, 0, 10, 0, 5, 0, 1, 1},       {0, 0, 10, 0, 5, 1, 1, 0},     {0, 0, 10, 0, 11, 0, 1, 0},
      {0, 0, 10, 0, 5, 2, 4, 1},       {0, 0, 10, 0, 5, 3, 4, 0},     {0, 0, 10, 0, 12, 0, 4, 1},
      {0, 0, 10, 0, 13, 0, 4, 0},      {3, -5, 3, 5, 4, 0, 2, 1},     {3, -5, 3, 5, 5, 0, 2, 0},
      {3, -5, 3, 5, 3, 6, 2, 1},       {3, -5, 3, 5, 3, 7, 2, 0},
      // Slanted: the line's y at the point's x, else its x at the point's y.
      {0, 0, 10, 10, 5, 5, 1, 1},      {0, 0, 10, 10, 5, 6, 1, 0},    {0, 0, 10, 10, 5, 6, 3, 1},
      {0, 0, 10, 10, 5, 7, 3, 0},      {10, 10, 0, 0, 5, 5, 1, 1},    {0, 0, 2, 10, 1, 5, 1, 1},
      {0, 0, 2, 10, 1, 7, 1, 1},       {0, 0, 2, 10, 2, 5, 1, 0},
      // Near the ends of the range: sums and products beyond 16 and 32 bits.
      {0, 32767, 100, 32767, 50, 32767, 4, 1},
      {0, 32765, 100, 32765, 50, 32767, 4, 1},
      {-32768, 32767, 32767, -32768, 0, -1, 1, 1},
      {-32768, 32767, 32767, -32768, 32767, -32768, 1, 1},
      {-32768, 32767, 32767, -32768, 32767, 32767, 1, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PTONLINE(c.x1, c.y1, c.x2, c.y2, c.x, c.y, c.width), c.want)
        << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2 << " at " << c.x << "," << c.y << " w" << c.width;
}

std::vector<POINT> poly(POINT c, POINT v, SHORT n) {
  std::vector<POINT> out(static_cast<size_t>(n > 0 ? n : 0) + 1, pt(-7777, -7777));
  COMPUTEPOLYPOINTS(c, v, n, out.data());
  return out;
}

TEST(Geometry, RegularPolygonVertices) {
  struct Case {
    POINT c, v;
    SHORT n;
    std::vector<POINT> want;
  } cases[] = {
      {pt(0, 0), pt(0, 100), 4, {pt(0, 100), pt(100, 0), pt(0, -100), pt(-100, 0)}},
      {pt(0, 0), pt(0, 100), 3, {pt(0, 100), pt(86, -50), pt(-86, -49)}},
      {pt(0, 0), pt(100, 0), 4, {pt(100, 0), pt(0, -100), pt(-100, 0), pt(0, 100)}},
      {pt(5, 5), pt(5, 5), 3, {pt(5, 5), pt(5, 5), pt(5, 5)}},
      {pt(0, 0), pt(30, 40), 1, {pt(30, 40)}},
  };
  for (const auto& c : cases) {
    auto got = poly(c.c, c.v, c.n);
    for (size_t j = 0; j < c.want.size(); ++j) {
      EXPECT_EQ(got[j].x, c.want[j].x) << "n " << c.n << " point " << j;
      EXPECT_EQ(got[j].y, c.want[j].y) << "n " << c.n << " point " << j;
    }
    EXPECT_EQ(got[c.want.size()].x, -7777) << "written past n";
  }
  for (SHORT n : {SHORT(0), SHORT(-3)}) EXPECT_EQ(poly(pt(0, 0), pt(1, 1), n)[0].x, -7777);
}

TEST(Geometry, PolygonKeepsItsShapeWhereverItsCentreIs) {
  auto at0 = poly(pt(0, 0), pt(37, 91), 7);
  auto moved = poly(pt(-1000, 2500), pt(-1000 + 37, 2500 + 91), 7);
  for (int j = 0; j < 7; ++j) {
    EXPECT_EQ(moved[j].x, at0[j].x - 1000) << j;
    EXPECT_EQ(moved[j].y, at0[j].y + 2500) << j;
    // Every vertex is at the first vertex's distance from the centre.
    EXPECT_NEAR(std::hypot(at0[j].x, at0[j].y), std::hypot(37, 91), 1.5) << j;
  }
}

TEST(Geometry, NumberReading) {
  struct Case {
    const char* text;
    SHORT code;
    double value;  // the integer or the double, by code
  } cases[] = {
      {"12", GDIATOF_INTEGER, 12},        {"  -32768", GDIATOF_INTEGER, -32768},
      {"32767\t", GDIATOF_INTEGER, 32767}, {"+4", GDIATOF_INTEGER, 4},
      {"12.0", GDIATOF_INTEGER, 12},      {"1e2", GDIATOF_INTEGER, 100},
      {"32768", GDIATOF_DOUBLE, 32768},   {"-32769", GDIATOF_DOUBLE, -32769},
      {"1.5", GDIATOF_DOUBLE, 1.5},       {" -.25 ", GDIATOF_DOUBLE, -0.25},
      {"6.02E23", GDIATOF_DOUBLE, 6.02e23},
      {"", GDIATOF_NONUMBER, 0},          {"   ", GDIATOF_NONUMBER, 0},
      {"abc", GDIATOF_NONUMBER, 0},       {"-", GDIATOF_NONUMBER, 0},
      {".", GDIATOF_NONUMBER, 0},         {"inf", GDIATOF_NONUMBER, 0},
      {"12abc", GDIATOF_BADNUMBER, 0},    {"1e", GDIATOF_BADNUMBER, 0},
      {"1 2", GDIATOF_BADNUMBER, 0},      {"0x10", GDIATOF_BADNUMBER, 0},
      {"1e999", GDIATOF_BADNUMBER, 0},
  };
  for (const auto& c : cases) {
    SHORT i = -1111;
    double d = -1111.0;
    EXPECT_EQ(GDIATOF(&i, &d, c.text), c.code) << '"' << c.text << '"';
    if (c.code == GDIATOF_INTEGER) {
      EXPECT_EQ(i, c.value) << c.text;
      EXPECT_EQ(d, -1111.0) << c.text;
    } else if (c.code == GDIATOF_DOUBLE) {
      EXPECT_DOUBLE_EQ(d, c.value) << c.text;
      EXPECT_EQ(i, -1111) << c.text;
    } else {
      EXPECT_EQ(i, -1111) << c.text;
      EXPECT_EQ(d, -1111.0) << c.text;
    }
  }
  EXPECT_EQ(GDIATOF(nullptr, nullptr, nullptr), GDIATOF_NONUMBER);
  // A text longer than any buffer reads whole.
  std::string longText(300, ' ');
  longText += "123";
  SHORT i = 0;
  EXPECT_EQ(GDIATOF(&i, nullptr, longText.c_str()), GDIATOF_INTEGER);
  EXPECT_EQ(i, 123);
}

}  // namespace
