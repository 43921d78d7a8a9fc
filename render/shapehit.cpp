// The point test of every shape class (GOMSG_POINTTEST): whether a point in
// page units lies on the shape as it is drawn, with a tolerance. The
// caller has already checked visibility and the bounds.
//
// Rectangles and pictures are their bounds (right and bottom included, a
// zero-width side widened by one pixel); ellipses are tested in device
// pixels; lines, outlines and arcs by their distance from the pen's path;
// filled polygons and pies also by their inside.
#include <algorithm>
#include <cmath>

#include "ql30utl/geometry.h"
#include "ql30utl/units.h"
#include "render/classes.h"
#include "render/shapes.h"

namespace ql::render {
namespace {

// Compared with the record's type(); a value not listed here ends in hitShape's default case, the
// plain bounds test.
enum : WORD {
  kRect = 8, kEllipse = 12, kRoundRect = 13, kLine = 14, kPolygon = 15, kIrregular = 16, kArc = 17,
  kPie = 18, kAngled = 19, kCurve = 20, kPaint = 21, kPicture = 25,
};
constexpr double kPi = 3.14159265358979323846;
// Used only when the caller passes zero for both tolerances; SHAPEPTINSHAPE converts it to page
// units for each axis.
constexpr int kTolerancePixels = 2;

bool inRect(const RECT& r, POINT p) {
  // The extra pixel goes to the right (below, for a flat height), so a vertical sliver can still
  // be hit. A rectangle with right less than left hits nothing.
  const int right = r.right == r.left ? r.right + CXTTOPXT(1) : r.right;
  const int bottom = r.bottom == r.top ? r.bottom + CYTTOPYT(1) : r.bottom;
  return p.x >= r.left && p.x <= right && p.y >= r.top && p.y <= bottom;
}

// Inside the ellipse inscribed in r, both in device pixels.
bool inEllipse(const RECT& page, POINT pt) {
  const RECT r = rectToPixels(page);
  const POINT p = pointToPixels(pt);
  const double rx = (r.right - r.left) / 2.0, ry = (r.bottom - r.top) / 2.0;
  // Guards the divisions below. An ellipse under one pixel wide or high never hits, nor do the
  // corners of a rounded rectangle whose radius is 0.
  if (rx <= 0 || ry <= 0) return false;
  // Scales the ellipse to a unit circle: in a box 10 by 4 pixels at the origin, the point (8, 2)
  // gives dx 0.6 and dy 0, so 0.36, inside.
  const double dx = (p.x - (r.left + rx)) / rx, dy = (p.y - (r.top + ry)) / ry;
  return dx * dx + dy * dy <= 1.0;
}

// `width` is the whole band across the path, as pathWidth makes it. An empty list hits nothing,
// closed or not.
bool onSegments(const std::vector<POINT>& pts, POINT p, SHORT width, bool closed) {
  const size_t n = pts.size();
  if (n == 1) return PTONLINE(pts[0].x, pts[0].y, pts[0].x, pts[0].y, p.x, p.y, width) != 0;
  // With 3 points an open path tests segments 0-1 and 1-2; a closed one also runs i = 2, where the
  // modulo joins the last point to the first.
  for (size_t i = 0; i + 1 < n + (closed ? 1 : 0); ++i) {
    const POINT& a = pts[i];
    const POINT& b = pts[(i + 1) % n];
    if (LOWORD(PTONLINE(a.x, a.y, b.x, b.y, p.x, p.y, width))) return true;
  }
  return false;
}

// Even-odd or nonzero inside test of a closed polygon.
bool insidePolygon(const std::vector<POINT>& pts, POINT p, bool evenOdd) {
  int crossings = 0, winding = 0;
  const size_t n = pts.size();
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const POINT& a = pts[j];
    const POINT& b = pts[i];
    // One end counts as on the row and the other must lie below it, so a vertex at p.y shared by
    // two descending edges counts once. Horizontal edges fail the test, which keeps the divisor
    // below nonzero.
    if ((a.y <= p.y) != (b.y <= p.y)) {
      const double x = a.x + static_cast<double>(p.y - a.y) * (b.x - a.x) / (b.y - a.y);
      // Counts only edges crossing to the right of the point; downward ones add 1 to the winding,
      // upward ones subtract 1.
      if (p.x < x) {
        ++crossings;
        winding += b.y > a.y ? 1 : -1;
      }
    }
  }
  // The rules differ where the outline overlaps itself: in the middle of a five-pointed star drawn
  // in one stroke there are 2 crossings and a winding of ±2, so even-odd says outside and nonzero
  // inside.
  return evenOdd ? (crossings & 1) != 0 : winding != 0;
}

// The larger tolerance serves both axes and counts on both sides: a pen of 20 with tolerances 30
// and 15 gives 80, 40 each side of the path. At least 1, even without a line.
SHORT pathWidth(const GraphicObjectView& v, SHORT tolX, SHORT tolY) {
  return static_cast<SHORT>(std::max<int>(1, penWidthPage(lineStyleOf(v)) + 2 * std::max(tolX, tolY)));
}

// Flags and end words lie at different offsets for arcs, lines and the other path shapes. A field
// that cannot be read counts as 0, meaning no line end.
bool hitLineEnds(const GraphicObjectView& v, const std::vector<POINT>& pts, POINT p, SHORT width) {
  BYTE flags = 0;
  WORD first = 0, last = 0;
  if (v.type() == kArc) {
    flags = v.byte(arcpart::kLineEnds).value_or(0);
    first = v.word(arcpart::kEndAtStart).value_or(0);
    last = v.word(arcpart::kEndAtEnd).value_or(0);
  } else if (v.type() == kLine) {
    flags = v.byte(part::kLineEnds).value_or(0);
    first = v.word(part::kLineEndAtFirst).value_or(0);
    last = v.word(part::kLineEndAtSecond).value_or(0);
  } else {
    flags = v.byte(part::kPathLineEnds).value_or(0);
    first = v.word(part::kPathEndAtFirst).value_or(0);
    last = v.word(part::kPathEndAtLast).value_or(0);
  }
  auto one = [&](WORD end, POINT tip, POINT from) {
    // A style outside 12-17 or a size of 0 means there is no line end to hit.
    if (LOBYTE(end) < LINEEND_CLOSED || LOBYTE(end) > LINEEND_LAST || !HIBYTE(end)) return false;
    POINT tri[3];
    lineEndPoints(tip, from, HIBYTE(end) * static_cast<double>(kLineEndStep), tri);
    std::vector<POINT> t(tri, tri + 3);
    // Each style is tested as a whole triangle, so the space between an open arrow's barbs hits
    // too.
    return insidePolygon(t, p, true) || onSegments(t, p, width, true);
  };
  // The direction of an end needs a neighbouring point; this also covers the empty path arcEndPath
  // gives for a damaged record.
  if (pts.size() < 2) return false;
  if ((flags & LINEENDS_AT_START) && one(first, pts[0], pts[1])) return true;
  return (flags & LINEENDS_AT_END) && one(last, pts.back(), pts[pts.size() - 2]);
}

// Angle of p around c, in radians from 0 to 2π, counterclockwise on screen.
double screenAngle(double dx, double dy) {
  // Page y grows downward, hence the minus: a point straight above the centre gives π/2, one
  // straight below -π/2, which becomes 3π/2.
  double a = std::atan2(-dy, dx);
  return a < 0 ? a + 2 * kPi : a;
}

bool hitArc(const GraphicObjectView& v, POINT p, SHORT tolX, SHORT tolY) {
  auto b = v.bounds();
  auto dir = v.byte(part::kArcDirection);
  if (!b || !dir || v.room() < arcpart::kEndAngle + 2u) return false;
  const double rx = (b->right - b->left) / 2.0, ry = (b->bottom - b->top) / 2.0;
  if (rx <= 0 || ry <= 0) return false;
  const double cx = b->left + rx, cy = b->top + ry;
  const double dx = p.x - cx, dy = p.y - cy;
  // The point's angle on the ellipse, and the span the arc covers.
  const double t = screenAngle(dx / rx, dy / ry);
  // A full turn is 46080 steps, so a stored 11520 becomes π/2.
  const double unit = 2 * kPi / arcpart::kFullTurn;
  double a0 = (v.word(arcpart::kStartAngle).value_or(0) % arcpart::kFullTurn) * unit;
  double a1 = (v.word(arcpart::kEndAngle).value_or(0) % arcpart::kFullTurn) * unit;
  // After the swap the span runs counterclockwise from a0 in either case.
  if (*dir & arcpart::kClockwise) std::swap(a0, a1);
  double span = a1 - a0, rel = t - a0;
  // Equal angles give the full ellipse. For a span from 270° to 90°, -180° becomes 180°; a point
  // at 0° has rel -270°, then 90°, and is inside.
  if (span <= 0) span += 2 * kPi;
  if (rel < 0) rel += 2 * kPi;
  const bool inSpan = rel <= span;
  const double r = std::hypot(dx / rx, dy / ry);  // 1 on the curve
  // Turns page units into the scale of r. With radii 400 and 200, half a pen of 10 and a tolerance
  // of 30 give 0.2: 40 units along the short axis, 80 along the long one.
  const double slack = (penWidthPage(lineStyleOf(v)) / 2.0 + std::max(tolX, tolY)) / std::min(rx, ry);
  if (inSpan && std::abs(r - 1) <= slack) return true;
  if (v.type() == kArc) return hitLineEnds(v, arcEndPath(v), p, pathWidth(v, tolX, tolY));
  if (v.type() != kPie) return false;
  if (inSpan && r <= 1 && isFilled(v)) return true;
  // The two radii.
  const POINT c{static_cast<int16_t>(cx), static_cast<int16_t>(cy)};
  // The end points are read from the record, not worked out here, so they must be kept in step
  // with the angles and bounds (arcRefresh).
  const POINT s{static_cast<int16_t>(v.word(arcpart::kStart).value_or(0)),
                static_cast<int16_t>(v.word(arcpart::kStart + 2).value_or(0))};
  const POINT e{static_cast<int16_t>(v.word(arcpart::kEnd).value_or(0)),
                static_cast<int16_t>(v.word(arcpart::kEnd + 2).value_or(0))};
  return onSegments({s, c, e}, p, pathWidth(v, tolX, tolY), false);
}

bool hitRoundRect(const GraphicObjectView& v, const RECT& b, POINT p) {
  const int cw = static_cast<SHORT>(v.word(part::kCornerWidth).value_or(0));
  const int ch = static_cast<SHORT>(v.word(part::kCornerHeight).value_or(0));
  // The stored corner size is a full diameter; its half is held between 0 and half the side, so
  // opposite corners never overlap.
  const int hw = std::clamp(cw / 2, 0, (b.right - b.left) / 2), hh = std::clamp(ch / 2, 0, (b.bottom - b.top) / 2);
  // Two crossing bands cover all but the corners: bounds 100 by 60 with corners of 20 give rows
  // 10-50 and columns 10-90. The ellipses below, 20 by 20 here, fill in the rounded parts.
  const RECT across{b.left, static_cast<int16_t>(b.top + hh), b.right, static_cast<int16_t>(b.bottom - hh)};
  const RECT down{static_cast<int16_t>(b.left + hw), b.top, static_cast<int16_t>(b.right - hw), b.bottom};
  if (inRect(across, p) || inRect(down, p)) return true;
  const RECT corners[4] = {
      {b.left, b.top, static_cast<int16_t>(b.left + 2 * hw), static_cast<int16_t>(b.top + 2 * hh)},
      {static_cast<int16_t>(b.right - 2 * hw), b.top, b.right, static_cast<int16_t>(b.top + 2 * hh)},
      {b.left, static_cast<int16_t>(b.bottom - 2 * hh), static_cast<int16_t>(b.left + 2 * hw), b.bottom},
      {static_cast<int16_t>(b.right - 2 * hw), static_cast<int16_t>(b.bottom - 2 * hh), b.right, b.bottom},
  };
  return std::any_of(std::begin(corners), std::end(corners), [&](const RECT& c) { return inEllipse(c, p); });
}

}  // namespace

bool hitShape(const GraphicObjectView& v, POINT p, SHORT tolX, SHORT tolY) {
  auto b = v.bounds();
  if (!b) return false;
  switch (v.type()) {
    case kRect:
    case kPaint:
    case kPicture:
      return inRect(*b, p);
    case kEllipse:
      return inEllipse(*b, p);
    case kRoundRect:
      return hitRoundRect(v, *b, p);
    case kLine:
    case kAngled:
    case kCurve: {
      auto outline = shapeOutline(v);
      if (!outline || outline->empty()) return false;
      const SHORT width = pathWidth(v, tolX, tolY);
      if (onSegments(*outline, p, width, false)) return true;
      return hitLineEnds(v, *outline, p, width);
    }
    case kPolygon:
    case kIrregular: {
      auto pts = shapePoints(v);
      if (!pts || pts->empty()) return false;
      if (onSegments(*pts, p, pathWidth(v, tolX, tolY), true)) return true;
      // An unfilled shape hits only on its outline. Type kIrregular uses the even-odd rule,
      // kPolygon the nonzero one.
      return isFilled(v) && pts->size() >= 3 && insidePolygon(*pts, p, v.type() == kIrregular);
    }
    case kArc:
    case kPie:
      return hitArc(v, p, tolX, tolY);
    default:
      return inRect(*b, p);
  }
}

}  // namespace ql::render

extern "C" BOOL SHAPEPTINSHAPE(void* object, SHORT x, SHORT y, SHORT tolX, SHORT tolY) {
  using namespace ql::render;
  GraphicObjectView v = GraphicObjectView::of(object);
  if (!v.valid()) return FALSE;
  // A single zero is kept as given; the default replaces the pair only when both are zero.
  if (!tolX && !tolY) {
    tolX = FMCXTTOPXT(kTolerancePixels);
    tolY = FMCYTTOPYT(kTolerancePixels);
  }
  return hitShape(v, POINT{x, y}, tolX, tolY) ? TRUE : FALSE;
}
