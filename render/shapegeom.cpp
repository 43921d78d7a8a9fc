// Shape geometry in page units: pen insets, vertices mapped from the stored
// reference rectangle to the bounds, rewriting vertex arrays, arc end points
// from their angles, curve flattening and line-end points.
//
// Invariants: a record whose vertex count or array link is damaged gives no
// points; vertex arrays are only ever rewritten whole through the store's
// near-object calls, and every coordinate written is clamped to 16 bits.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "ql30utl/geometry.h"
#include "ql30utl/units.h"
#include "render/classes.h"
#include "render/patterns.h"
#include "render/shapes.h"

namespace ql::render {
namespace {

// Reads, rewrites and derives the points of shape records in page units. shapePoints and
// storeShapePoints are the two halves: the first maps stored vertices from the reference rectangle
// to the present bounds, the second stores a full set of points and resets both rectangles to fit.
// The exported functions that change a shape read all points, alter them and store them all again.
// Arcs and pies go another way: their angles and bounds are the source, and arcRefresh must run
// after either changes because shapePoints only reads the points it stored.
enum : WORD {
  kRect = 8, kEllipse = 12, kRoundRect = 13, kLine = 14, kPolygon = 15, kArc = 17, kPie = 18,
  kCurve = 20, kPaint = 21, kPicture = 25,
};
constexpr int kCurveSteps = 16;  // straight pieces per curve segment

// Takes a long long so that sums and products of 16-bit values arrive here whole; a value out of
// range stops at the limit and does not wrap to the other side.
SHORT clamp16(long long v) { return static_cast<SHORT>(std::clamp<long long>(v, -32768, 32767)); }

// Maps c from [from0, from1] onto [to0, to1], rounding to the nearest unit.
SHORT mapAxis(int c, int from0, int from1, int to0, int to1) {
  // A flat reference rectangle, as under a level row of vertices, has no span to divide by. The
  // offset is then kept unscaled, so all its points land on to0.
  const long long span = from1 - from0;
  if (span == 0) return clamp16(to0 + (c - from0));
  const long long num = static_cast<long long>(c - from0) * (to1 - to0);
  // Half the span is added away from zero before the division, which truncates. Mapping 25 from
  // 0..100 to 0..50 gives (1250 + 50) / 100 = 13, and -25 gives -13, so both directions round
  // alike.
  const long long q = num >= 0 ? (num + span / 2) / span : (num - span / 2) / span;
  return clamp16(to0 + q);
}

// Coordinates are stored as words but are signed: 0xFFFE reads as -2. A word that cannot be read
// counts as 0, so callers check the room of the record first.
POINT readPoint(const GraphicObjectView& v, WORD at) {
  return POINT{static_cast<int16_t>(v.word(at).value_or(0)), static_cast<int16_t>(v.word(at + 2).value_or(0))};
}

// The quadratic segments of a curve (start, control, end; consecutive
// segments share their end points) as a polyline; a point left over after
// the last full segment is joined with a straight piece.
std::vector<POINT> flattenCurve(const std::vector<POINT>& p) {
  std::vector<POINT> out;
  if (p.empty()) return out;
  out.push_back(p[0]);
  size_t i = 0;
  // Steps by two because a segment's end is the next one's start. Five points make two segments
  // and 1 + 2 * 16 = 33 points out.
  for (; i + 2 < p.size(); i += 2) {
    for (int s = 1; s <= kCurveSteps; ++s) {
      const double t = static_cast<double>(s) / kCurveSteps, u = 1 - t;
      const double x = u * u * p[i].x + 2 * u * t * p[i + 1].x + t * t * p[i + 2].x;
      const double y = u * u * p[i].y + 2 * u * t * p[i + 1].y + t * t * p[i + 2].y;
      out.push_back(POINT{clamp16(std::lround(x)), clamp16(std::lround(y))});
    }
  }
  // After the loop i is the last point already written, so the increment skips it. With six points
  // i stops at 4 and only p[5] is added; with two points no segment was made and p[1] gives one
  // straight line.
  for (++i; i < p.size(); ++i) out.push_back(p[i]);
  return out;
}

}  // namespace

// The width comes from the pen table in pixels and is converted to page units. A style without a
// pen, or with a null pen, takes no room and gives 0.
SHORT penWidthPage(BYTE style) {
  int penStyle = 0, width = 0;
  if (!lineStylePen(style, &penStyle, &width) || penStyle == PS_NULL) return 0;
  return CXTTOPXT(static_cast<SHORT>(width));
}

// Gives 0 both for a class without a line style and for a record too short to hold it.
BYTE lineStyleOf(const GraphicObjectView& v) {
  const GRAPHICCLASSROW* row = graphicClassRow(v.type());
  return row && row->lineStyle ? v.byte(row->lineStyle).value_or(0) : 0;
}

// Pattern 0 and any value outside the ranges tested here count as not filled, as does a class
// without a pattern field.
bool isFilled(const GraphicObjectView& v) {
  const GRAPHICCLASSROW* row = graphicClassRow(v.type());
  if (!row || !row->pattern) return false;
  const BYTE p = v.byte(row->pattern).value_or(0);
  return (p >= 1 && p <= PATTERN_STRIPCOUNT) || p == PATTERN_BACKGROUND || p == PATTERN_FOREGROUND;
}

// Points are kept in one of three forms: a line holds two points in the record, an arc or pie its
// derived start and end, and other classes a linked vertex array. Nothing is returned, not even a
// partial set, when the record is too short or damaged.
std::optional<std::vector<POINT>> shapePoints(const GraphicObjectView& v) {
  auto bounds = v.bounds();
  if (!bounds) return std::nullopt;
  const WORD type = v.type();
  if (type == kLine) {
    if (v.room() < part::kLineSecond + 4u) return std::nullopt;
    return std::vector<POINT>{readPoint(v, part::kLineFirst), readPoint(v, part::kLineSecond)};
  }
  if (type == kArc || type == kPie) {
    if (v.room() < arcpart::kEndAngle + 2u) return std::nullopt;
    return std::vector<POINT>{readPoint(v, arcpart::kStart), readPoint(v, arcpart::kEnd)};
  }
  const GRAPHICCLASSROW* row = graphicClassRow(type);
  if (!row || !row->vertexCount || !row->refRect) return std::nullopt;
  // An array link that names the record itself or another object of a class is damage.
  const WORD link = v.word(row->vertexArray).value_or(0);
  if (link && v.inSegment() && !plainDataLink(v, link)) return std::nullopt;
  auto stored = readVertices(v);
  auto ref = v.rect(row->refRect);
  if (!stored || !ref) return std::nullopt;
  // Must be the same inset that storeShapePoints adds to the bounds. With an inset of 2, points
  // spanning 10..50 are stored with bounds 8..52, and shrinking those by 2 here gives 10..50 back.
  const SHORT inset = SHAPEPENINSET(type, lineStyleOf(v));
  const RECT to{static_cast<SHORT>(bounds->left + inset), static_cast<SHORT>(bounds->top + inset),
                static_cast<SHORT>(bounds->right - inset), static_cast<SHORT>(bounds->bottom - inset)};
  for (POINT& p : *stored) {
    p.x = mapAxis(p.x, ref->left, ref->right, to.left, to.right);
    p.y = mapAxis(p.y, ref->top, ref->bottom, to.top, to.bottom);
  }
  return stored;
}

// The checks and the allocation come before the first write to the record's fields, so the
// failures reported here leave its points, count and rectangles as they were.
bool storeShapePoints(CDBSTATUS* st, GraphicObjectView& v, const std::vector<POINT>& pts) {
  *st = 0;
  const WORD type = v.type();
  if (pts.size() > kMaxVertices || pts.size() < 2) {
    *st = CDBSTATUS_OUT_OF_RANGE;
    return false;
  }
  // Starts from the first point, not from zeros, which would pull the origin into the box of a
  // shape that lies away from it.
  RECT box{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
  for (const POINT& p : pts) {
    box.left = std::min(box.left, p.x);
    box.top = std::min(box.top, p.y);
    box.right = std::max(box.right, p.x);
    box.bottom = std::max(box.bottom, p.y);
  }
  if (type == kLine) {
    if (pts.size() != 2 || v.room() < part::kLineSecond + 4u) {
      *st = CDBSTATUS_OUT_OF_RANGE;
      return false;
    }
    v.setWord(part::kLineFirst, static_cast<WORD>(pts[0].x));
    v.setWord(part::kLineFirst + 2, static_cast<WORD>(pts[0].y));
    v.setWord(part::kLineSecond, static_cast<WORD>(pts[1].x));
    v.setWord(part::kLineSecond + 2, static_cast<WORD>(pts[1].y));
    // A line's bounds are exactly the box of its two points, with no inset. The points keep their
    // order, so which end is first is not lost when the line runs right to left.
    v.setRect(head::kBounds, box);
    return true;
  }
  const GRAPHICCLASSROW* row = graphicClassRow(type);
  if (!row || !row->vertexCount || !v.inSegment()) {
    *st = CDBSTATUS_OUT_OF_RANGE;
    return false;
  }
  const WORD bytes = static_cast<WORD>(pts.size() * kVertexBytes);
  WORD link = v.word(row->vertexArray).value_or(0);
  if (link && !plainDataLink(v, link)) link = 0;  // a damaged link is dropped, never written through or freed
  WORD have = 0;
  uint8_t* arr = link ? v.nearObject(link, &have) : nullptr;
  // An array that is large enough is written over in place, even when fewer vertices are left. The
  // count field, not the size of the array, tells how many are valid.
  if (!arr || have < bytes) {
    // A new array first: the old one is given up only once the new one exists.
    auto* fresh = static_cast<uint8_t*>(OBJNEWNEAR(st, v.data(), MAKELONG(static_cast<WORD>(bytes + 2), 0)));
    if (!fresh) {
      if (!*st) *st = CDBSTATUS_NO_MEMORY;
      return false;
    }
    CDBSTATUS ls = 0;
    const WORD freshLink = LOWORD(OBJOPTOOH(&ls, fresh));
    if (arr) OBJFREENEAR(&ls, v.data(), link);
    link = freshLink;
    arr = fresh;
  }
  for (size_t i = 0; i < pts.size(); ++i) {
    ql::store16(arr + i * kVertexBytes, static_cast<WORD>(pts[i].x));
    ql::store16(arr + i * kVertexBytes + 2, static_cast<WORD>(pts[i].y));
  }
  // Link, count, reference rectangle and bounds belong together: shapePoints needs all four to
  // agree. Since the reference rectangle is now the box of the new points, reading them back maps
  // them onto themselves.
  v.setWord(row->vertexArray, link);
  v.setWord(row->vertexCount, static_cast<WORD>(pts.size()));
  v.setRect(row->refRect, box);
  const SHORT inset = SHAPEPENINSET(type, lineStyleOf(v));
  const RECT bounds{clamp16(box.left - inset), clamp16(box.top - inset), clamp16(box.right + inset),
                    clamp16(box.bottom + inset)};
  v.setRect(head::kBounds, bounds);
  return true;
}

// For drawing, not for editing: a curve of three vertices comes back as 17 points, which must not
// be stored as its vertices. Other classes return their vertices unchanged.
std::optional<std::vector<POINT>> shapeOutline(const GraphicObjectView& v) {
  auto pts = shapePoints(v);
  if (!pts) return std::nullopt;
  if (v.type() == kCurve) return flattenCurve(*pts);
  return pts;
}

void arcRefresh(GraphicObjectView& v) {
  auto b = v.bounds();
  if (!b || v.room() < arcpart::kEndAngle + 2u) return;
  const POINT centre{static_cast<int16_t>(b->left + (b->right - b->left) / 2),
                     static_cast<int16_t>(b->top + (b->bottom - b->top) / 2)};
  const LONG rx = (b->right - b->left) / 2, ry = (b->bottom - b->top) / 2;
  // The remainder brings an angle of a full turn or more back into one turn, so a full turn is the
  // same as 0. The stored angle itself is not changed.
  const WORD a0 = v.word(arcpart::kStartAngle).value_or(0) % arcpart::kFullTurn;
  const WORD a1 = v.word(arcpart::kEndAngle).value_or(0) % arcpart::kFullTurn;
  const POINT s = GDIELLIPSEPOINTFROMANGLE(centre, rx, ry, a0);
  const POINT e = GDIELLIPSEPOINTFROMANGLE(centre, rx, ry, a1);
  v.setWord(arcpart::kStart, static_cast<WORD>(s.x));
  v.setWord(arcpart::kStart + 2, static_cast<WORD>(s.y));
  v.setWord(arcpart::kEnd, static_cast<WORD>(e.x));
  v.setWord(arcpart::kEnd + 2, static_cast<WORD>(e.y));
  v.setWord(arcpart::kCentre, static_cast<WORD>(centre.x));
  v.setWord(arcpart::kCentre + 2, static_cast<WORD>(centre.y));
}

// Gives the start, a point just inside it, a point just inside the end, and the end, so that the
// first two and the last two each give a line end its direction. A record that cannot be read
// gives an empty path.
std::vector<POINT> arcEndPath(const GraphicObjectView& v) {
  auto b = v.bounds();
  auto dir = v.byte(part::kArcDirection);
  if (!b || !dir || v.room() < arcpart::kEndAngle + 2u) return {};
  const POINT centre{static_cast<int16_t>(b->left + (b->right - b->left) / 2),
                     static_cast<int16_t>(b->top + (b->bottom - b->top) / 2)};
  const LONG rx = (b->right - b->left) / 2, ry = (b->bottom - b->top) / 2;
  const int a0 = v.word(arcpart::kStartAngle).value_or(0) % arcpart::kFullTurn;
  const int a1 = v.word(arcpart::kEndAngle).value_or(0) % arcpart::kFullTurn;
  // The step has to run into the arc from its start, so it is negative for a clockwise arc; the
  // point near the end is found by taking the same step back.
  const int step = (*dir & arcpart::kClockwise) ? -arcpart::kEndTangentStep : arcpart::kEndTangentStep;
  auto at = [&](int angle) {
    // The remainder of a negative number is negative in C++, so a full turn is added before the
    // second remainder. Stepping back from angle 0 thus gives a full turn less the step.
    const int t = ((angle % arcpart::kFullTurn) + arcpart::kFullTurn) % arcpart::kFullTurn;
    return GDIELLIPSEPOINTFROMANGLE(centre, rx, ry, static_cast<WORD>(t));
  };
  return {at(a0), at(a0 + step), at(a1 - step), at(a1)};
}

void lineEndPoints(POINT tip, POINT from, double length, POINT out[3]) {
  double dx = from.x - tip.x, dy = from.y - tip.y;
  const double len = std::hypot(dx, dy);
  if (len == 0) {
    dx = -1;  // a segment without length points its end to the right
    dy = 0;
  } else {
    dx /= len;
    dy /= len;
  }
  // The base of the triangle lies the given length back from the tip and is as wide as it is long.
  // With the tip at 0, 0, from at 10, 0 and length 4, the base points are 4, 2 and 4, -2.
  const double bx = tip.x + dx * length, by = tip.y + dy * length;
  const double px = -dy * length / 2, py = dx * length / 2;
  out[0] = tip;
  out[1] = POINT{clamp16(std::lround(bx + px)), clamp16(std::lround(by + py))};
  out[2] = POINT{clamp16(std::lround(bx - px)), clamp16(std::lround(by - py))};
}

}  // namespace ql::render

using namespace ql::render;

namespace {
// Shared by all callers and written over by the next call that succeeds, so points needed longer
// must be copied.
POINT g_points[1024];  // the point buffer of SHAPEGETPOINTS
}

extern "C" {

SHORT SHAPEPENINSET(WORD type, BYTE style) {
  switch (type) {
    case kRect: case kEllipse: case kRoundRect: case kArc: case kPie: case kPaint: case kPicture:
      return penWidthPage(style);
    default:
      return 0;
  }
}

// The pointer is set before any check, so on a result of 0 it still points to the buffer, whose
// contents belong to an earlier call. A shape with more points than the buffer holds gives 0, not
// a shortened list.
WORD SHAPEGETPOINTS(void* object, const POINT** points) {
  if (points) *points = g_points;
  GraphicObjectView v = GraphicObjectView::of(object);
  if (!v.valid()) return 0;
  auto pts = shapePoints(v);
  if (!pts || pts->size() > std::size(g_points)) return 0;
  std::copy(pts->begin(), pts->end(), g_points);
  return static_cast<WORD>(pts->size());
}

// Reads the points as they now lie and stores them as the new vertices, which makes a stretch
// permanent. With reference 0..100 and bounds 0..200, a vertex at 50 is stored as 100 and the
// reference becomes the box of the moved points.
BOOL SHAPERECALCBOUNDS(CDBSTATUS* st, void* object) {
  *st = 0;
  GraphicObjectView v = GraphicObjectView::of(object);
  if (!v.valid()) {
    *st = CDBSTATUS_BAD_HANDLE;
    return FALSE;
  }
  auto pts = shapePoints(v);
  if (!pts) {
    *st = CDBSTATUS_OUT_OF_RANGE;
    return FALSE;
  }
  if (v.type() == kArc || v.type() == kPie) return TRUE;  // the bounds carry the arc
  return storeShapePoints(st, v, *pts);
}

// Counts vertices, not drawn pieces: a curve's flattened points are left out, and an arc or pie
// gives 2. A damaged record gives 0.
WORD SHAPEPOINTCOUNT(void* object) {
  GraphicObjectView v = GraphicObjectView::of(object);
  if (!v.valid()) return 0;
  auto pts = shapePoints(v);
  return pts ? static_cast<WORD>(pts->size()) : 0;
}

// Moves one vertex, counted from 0, by reading all points and storing them all, so the bounds
// follow the change.
BOOL SHAPESETVERTEX(CDBSTATUS* st, void* object, WORD index, DWORD value, BOOL relative) {
  *st = 0;
  GraphicObjectView v = GraphicObjectView::of(object);
  if (!v.valid()) {
    *st = CDBSTATUS_BAD_HANDLE;
    return FALSE;
  }
  if (v.type() == kArc || v.type() == kPie) {
    *st = CDBSTATUS_OUT_OF_RANGE;  // arc end points follow their angles
    return FALSE;
  }
  auto pts = shapePoints(v);
  if (!pts || index >= pts->size()) {
    *st = CDBSTATUS_OUT_OF_RANGE;
    return FALSE;
  }
  POINT& p = (*pts)[index];
  // The low word is x and the high word y, both signed: 0xFFFE0005 is x 5 and y -2, a position or,
  // when relative, a distance to move.
  const SHORT x = static_cast<SHORT>(LOWORD(value)), y = static_cast<SHORT>(HIWORD(value));
  p.x = relative ? clamp16(p.x + x) : x;
  p.y = relative ? clamp16(p.y + y) : y;
  return storeShapePoints(st, v, *pts);
}

// True only when the bounds lie wholly inside; touching edges count as inside. A null rectangle or
// an invalid object gives FALSE.
BOOL SHAPEINRECT(void* object, const RECT* rect) {
  GraphicObjectView v = GraphicObjectView::of(object);
  auto b = v.valid() && rect ? v.bounds() : std::nullopt;
  if (!b) return FALSE;
  // The comparisons need the edges in ascending order, so a copy goes through ORIENTRECT and the
  // caller's rectangle stays as it was.
  RECT r = *rect;
  ORIENTRECT(&r);
  return b->left >= r.left && b->top >= r.top && b->right <= r.right && b->bottom <= r.bottom;
}

}  // extern "C"
