// Colour conversion between red-green-blue and hue-lightness-saturation,
// with the integer rules of the system's colour texts: hue in degrees,
// lightness and saturation on 0-1020 inside, in percent for scripts.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "internal.h"
#include "winsvc/winsvc.h"

namespace ql::winsvc {
namespace {

constexpr long kScale = 1020;
constexpr long long kSquare = 1040400;  // kScale * kScale

long long divRound(long long num, long long den, long long half) { return (num >= 0 ? num + half : num - half) / den; }

long long huePart(long long m1, long long m2, long long h) {
  h %= 360;
  if (h < 0) h += 360;
  if (h < 60) return m1 + divRound((m2 - m1) * h, 60, 30);
  if (h < 180) return m2;
  if (h < 240) return m1 + divRound((m2 - m1) * (240 - h), 60, 30);
  return m1;
}

// Percent in steps of 1/16, without trailing zeros or a trailing point.
std::string percentText(long v) {
  double sixteenths = std::floor(static_cast<double>(v) * 1600.0 / kScale + 0.5);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4f", sixteenths / 16.0);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

long fromPercent(double p) {
  double scaled = std::round(p * kScale);
  long long v = static_cast<long long>(scaled);
  v = (v >= 0 ? v + 50 : v - 50) / 100;
  return static_cast<long>(std::clamp<long long>(v, 0, kScale));
}

}  // namespace

void rgbToHls(int r, int g, int b, long& hue, long& lightness, long& saturation) {
  long mx = std::max(r, std::max(g, b)), mn = std::min(r, std::min(g, b));
  long sum = mx + mn;
  lightness = (sum * kScale + 255) / 510;
  hue = saturation = 0;
  if (mx == mn) return;
  long d = mx - mn;
  saturation = lightness <= kScale / 2 ? (d * kScale + sum / 2) / sum : (d * kScale + (510 - sum) / 2) / (510 - sum);
  long rd = ((mx - r) * 255 + d / 2) / d, gd = ((mx - g) * 255 + d / 2) / d, bd = ((mx - b) * 255 + d / 2) / d;
  long raw = r == mx ? bd - gd : g == mx ? 510 + rd - bd : 1020 + gd - rd;
  hue = static_cast<long>(divRound(raw * 60LL, 255, 127));
  if (hue < 0) hue += 360;
}

void hlsToRgb(long hue, long lightness, long saturation, int& r, int& g, int& b) {
  long long h = hue, l = lightness, s = saturation, rr, gg, bb;
  if (s == 0) {
    rr = gg = bb = l * kScale;
  } else {
    long long m2 = l <= kScale / 2 ? l * (kScale + s) : l * (kScale - s) + s * kScale;
    long long m1 = 2 * kScale * l - m2;
    rr = huePart(m1, m2, h + 120);
    gg = huePart(m1, m2, h);
    bb = huePart(m1, m2, h - 120);
  }
  auto channel = [](long long c) { return static_cast<int>(std::clamp<long long>(divRound(c * 255, kSquare, kSquare / 2), 0, 255)); };
  r = channel(rr);
  g = channel(gg);
  b = channel(bb);
}

}  // namespace ql::winsvc

using namespace ql::winsvc;

extern "C" {

DWORD RGBTOHLS(SHORT red, SHORT green, SHORT blue) {
  auto component = [](SHORT c) { return std::clamp<int>(c, 0, 255); };
  long h, l, s;
  rgbToHls(component(red), component(green), component(blue), h, l, s);
  std::string t = std::to_string(h);
  t += ',';
  t += percentText(l);
  t += ',';
  t += percentText(s);
  return textResult(t);
}

DWORD HLSTORGB(double hue, double lightness, double saturation) {
  if (!std::isfinite(hue) || !std::isfinite(lightness) || !std::isfinite(saturation)) return errorResult(kMissing);
  double h = std::fmod(hue, 360.0);
  if (h < 0) h += 360.0;
  int r, g, b;
  hlsToRgb(static_cast<long>(h), fromPercent(lightness), fromPercent(saturation), r, g, b);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%d,%d,%d", r, g, b);
  return textResult(buf);
}

}  // extern "C"
