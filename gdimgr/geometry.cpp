// Plane geometry: angles, points of ellipses and regular polygons, hit tests
// of lines, and number reading.
//
// The constants are the ones the stored shapes were drawn with; they are kept
// exactly, including their small differences from the true values (the
// degrees-per-radian factor lies just below 180/pi, so an angle of exactly
// 90 degrees reads as 11,519).
#include "ql30utl/geometry.h"

#include <algorithm>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

constexpr double kFullTurnAtan = 6.283185307;
constexpr double kDegreesPerRadian = 57.29577950560105;
constexpr double kUnitsPerDegree = 128.0;
constexpr double kDegreesPerUnit = 0.0078125;
constexpr double kRadiansPerDegree = 0.017453292522222223;
constexpr double kQuarterTurn = 1.570796327;
constexpr double kFullTurnPoly = 6.2831853072;

constexpr int32_t kFullTurn = 46080;
constexpr int32_t kQuadrant = 11520;

// Truncation toward zero into 32 bits; values beyond the range saturate and
// a NaN gives 0, so no conversion is ever undefined.
int32_t trunc32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// A coordinate plus an offset, kept to 16 bits as the caller's POINT holds.
int16_t add16(int64_t base, int64_t offset) {
  return static_cast<int16_t>(static_cast<uint64_t>(base) + static_cast<uint64_t>(offset));
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

extern "C" {

DWORD GDIATAN2(SHORT dy, SHORT dx) {
  double a = std::atan2(static_cast<double>(dy), static_cast<double>(dx));
  if (a < 0) a += kFullTurnAtan;
  return static_cast<DWORD>(trunc32(a * kDegreesPerRadian * kUnitsPerDegree));
}

POINT GDIELLIPSEPOINTFROMANGLE(POINT centre, LONG rx, LONG ry, WORD angle) {
  // A full turn or more is the same direction as its remainder.
  const int32_t w = static_cast<int32_t>(angle) % kFullTurn;
  const int32_t quadrant = w / kQuadrant + 1;  // 1 to 4
  const bool left = quadrant == 2 || quadrant == 3;
  const bool up = quadrant == 1 || quadrant == 2;
  POINT p = centre;
  if (rx == 0) {
    const int16_t r = static_cast<int16_t>(ry);
    p.y = add16(centre.y, up ? -static_cast<int32_t>(r) : r);
    return p;
  }
  if (ry == 0) {
    p.x = add16(centre.x, left ? -static_cast<int64_t>(rx) : rx);
    return p;
  }
  const double a = static_cast<double>(rx) - 0.5;
  const double b = static_cast<double>(ry) - 0.5;
  const double theta = w * kRadiansPerDegree * kDegreesPerUnit;
  double x, y;
  if (w <= 1 || w >= 40320) {
    const double t = std::tan(theta);
    x = std::sqrt(a * a * b * b / (b * b + a * a * t * t));
    y = std::fabs(x * t);
  } else {
    const double t = -std::tan(theta + kQuarterTurn);
    y = std::sqrt(a * a * b * b / (a * a + b * b * t * t));
    x = std::fabs(y * t);
  }
  if (left) x = -x;
  if (up) y = -y;
  p.x = add16(centre.x, trunc32(x));
  p.y = add16(centre.y, trunc32(y));
  return p;
}

DWORD PTONLINE(SHORT x1, SHORT y1, SHORT x2, SHORT y2, SHORT x, SHORT y, SHORT width) {
  // Everything in 64 bits: sums of 16-bit values and their products never
  // wrap, so points near the ends of the coordinate range compare correctly.
  const int64_t h = width / 2;
  const int64_t X1 = x1, Y1 = y1, X2 = x2, Y2 = y2, X = x, Y = y;
  if (Y < std::min(Y1, Y2) - h || Y > std::max(Y1, Y2) + h) return 0;
  if (X < std::min(X1, X2) - h || X > std::max(X1, X2) + h) return 0;
  if (Y1 == Y2) return (Y >= Y1 - h && Y <= Y1 + h) ? 1 : 0;
  if (X1 == X2) return (X >= X1 - h && X <= X1 + h) ? 1 : 0;
  const int64_t lineY = Y1 + (Y1 - Y2) * (X - X1) / (X1 - X2);
  if (Y >= lineY - h && Y <= lineY + h) return 1;
  const int64_t lineX = X1 + (Y - Y1) * (X1 - X2) / (Y1 - Y2);
  if (X >= lineX - h && X <= lineX + h) return 1;
  return 0;
}

void COMPUTEPOLYPOINTS(POINT centre, POINT first, SHORT n, POINT* points) {
  if (n <= 0 || points == nullptr) return;
  if (first.x == centre.x && first.y == centre.y) {
    for (int j = 0; j < n; ++j) points[j] = centre;
    return;
  }
  const double dx = static_cast<double>(first.x) - centre.x;
  const double dy = static_cast<double>(first.y) - centre.y;
  const double r = std::sqrt(dy * dy + dx * dx);
  const double theta0 = std::atan2(dx, dy);
  points[0] = first;
  for (int j = 1; j < n; ++j) {
    const double phi = j * kFullTurnPoly / n + theta0;
    points[j].x = add16(centre.x, trunc32(r * std::sin(phi)));
    points[j].y = add16(centre.y, trunc32(r * std::cos(phi)));
  }
}

SHORT GDIATOF(SHORT* integer, double* value, LPCSTR text) {
  if (text == nullptr) return GDIATOF_NONUMBER;
  const char* p = text;
  while (isBlank(*p)) ++p;
  const char* end = p + std::strlen(p);
  // The number syntax: [sign] digits [. digits] [e [sign] digits], with at
  // least one digit before the exponent. No hexadecimal, infinities or NaNs.
  const char* q = p;
  bool negative = false;
  if (*q == '+' || *q == '-') negative = *q++ == '-';
  const char* mantissa = q;
  size_t digits = 0;
  while (*q >= '0' && *q <= '9') ++q, ++digits;
  if (*q == '.') {
    ++q;
    while (*q >= '0' && *q <= '9') ++q, ++digits;
  }
  if (digits == 0) return GDIATOF_NONUMBER;
  if (*q == 'e' || *q == 'E') {
    const char* e = q + 1;
    if (*e == '+' || *e == '-') ++e;
    if (*e >= '0' && *e <= '9') {
      while (*e >= '0' && *e <= '9') ++e;
      q = e;
    }
  }
  const char* numberEnd = q;
  while (isBlank(*q)) ++q;
  if (q != end) return GDIATOF_BADNUMBER;

  std::feclearexcept(FE_INVALID);
  double v = 0;
  auto [ptr, ec] = std::from_chars(mantissa, numberEnd, v, std::chars_format::general);
  if (ec == std::errc::result_out_of_range || ptr != numberEnd) return GDIATOF_BADNUMBER;
  if (ec != std::errc()) return GDIATOF_NONUMBER;
  if (negative) v = -v;
  const bool whole = v >= -32768.0 && v <= 32767.0 && v == std::trunc(v);
  if (std::fetestexcept(FE_INVALID)) return GDIATOF_INVALID;
  if (whole) {
    if (integer) *integer = static_cast<SHORT>(v);
    return GDIATOF_INTEGER;
  }
  if (value) *value = v;
  return GDIATOF_DOUBLE;
}

}  // extern "C"
