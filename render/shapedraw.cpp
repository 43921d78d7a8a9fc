// Drawing of the shape classes on GOMSG_DRAW, and their creation defaults on
// GOMSG_INIT. The pen, brush, colours and raster operation are already in the
// draw record's DC state; each class only converts its page-unit geometry to
// client pixels and calls the GDI. One table, by type, drives both.
//
// A damaged record (short, with a damaged vertex list or bounds) draws
// nothing: every reader goes through GraphicObjectView and shapePoints.
#include <algorithm>
#include <array>

#include "ql30utl/geometry.h"
#include "ql30utl/units.h"
#include "render/classes.h"
#include "render/ole.h"
#include "render/patterns.h"
#include "render/shapes.h"

namespace ql::render {
namespace {

// Draws a graphic object's record through the GDI and fills in the geometry, line ends, line style
// and pattern of a new one. drawShape and initShape find the record's type in kClasses and call
// the function paired with it; a type outside the table gives false. Drawing takes page-unit
// points from shapePoints, shapeOutline or the bounds, converts them to pixels and only then
// reaches the GDI. Creation writes a class's own geometry first and ends in initCommon. The draw
// functions rely on drawShape having found a DC, and the init functions on initShape having zeroed
// *st.
enum : WORD {
  kRect = 8, kEllipse = 12, kRoundRect = 13, kLine = 14, kPolygon = 15, kIrregular = 16, kArc = 17,
  kPie = 18, kAngled = 19, kCurve = 20, kPaint = 21, kPicture = 25,
};
constexpr BYTE kDefaultStyle = 4;       // solid, one pixel
constexpr BYTE kDefaultPattern = 254;   // solid in the fill colour
constexpr COLORREF kDefaultFill = 0x00FFFFFF;
constexpr WORD kDefaultSides = 5;
constexpr WORD kMaxSides = 64;
constexpr WORD kQuarterTurn = arcpart::kFullTurn / 4;

// Gives 0 when there is no DC state. drawShape tests this once, which is why the functions below
// use rec.dcstate without a test of their own.
HDC dcOf(const IMDRAWREC& rec) { return rec.dcstate ? rec.dcstate->hdc : 0; }

std::vector<POINT> toPixels(const std::vector<POINT>& page) {
  std::vector<POINT> px(page.size());
  std::transform(page.begin(), page.end(), px.begin(), pointToPixels);
  return px;
}

// The line ends of a line shape: the flag byte and the two end words.
struct LineEnds {
  BYTE flags = 0;
  // Each word packs two values: the kind of end in the low byte and its size in the high byte, as
  // the MAKEWORD calls of the init functions build them.
  WORD atStart = 0, atEnd = 0;
};
// Gives nothing for a class without line ends, and nothing when one of the three fields cannot be
// read, so a short record loses its ends but not its line.
std::optional<LineEnds> lineEndsOf(const GraphicObjectView& v) {
  if (v.type() == kLine) {
    auto f = v.byte(part::kLineEnds);
    auto e = v.word(part::kLineEndAtSecond);
    auto s = v.word(part::kLineEndAtFirst);
    if (!f || !e || !s) return std::nullopt;
    return LineEnds{*f, *s, *e};
  }
  if (v.type() == kArc) {
    auto f = v.byte(arcpart::kLineEnds);
    auto s = v.word(arcpart::kEndAtStart);
    auto e = v.word(arcpart::kEndAtEnd);
    if (!f || !s || !e) return std::nullopt;
    return LineEnds{*f, *s, *e};
  }
  if (v.type() == kAngled || v.type() == kCurve) {
    auto f = v.byte(part::kPathLineEnds);
    auto s = v.word(part::kPathEndAtFirst);
    auto e = v.word(part::kPathEndAtLast);
    if (!f || !s || !e) return std::nullopt;
    return LineEnds{*f, *s, *e};
  }
  return std::nullopt;
}

// Each end needs two points: its tip and the neighbour that gives its direction. The last end
// therefore takes px.back() with the point before it, and a path of fewer than two points gets no
// ends.
void drawLineEnds(const GraphicObjectView& v, const IMDRAWREC& rec, const std::vector<POINT>& px) {
  auto ends = lineEndsOf(v);
  if (!ends || px.size() < 2) return;
  const COLORREF colour = rec.dcstate->rgbText;
  if (ends->flags & LINEENDS_AT_START)
    IMDRAWLINEEND(rec.dcstate, LOBYTE(ends->atStart), HIBYTE(ends->atStart), px[0], px[1], colour);
  if (ends->flags & LINEENDS_AT_END)
    IMDRAWLINEEND(rec.dcstate, LOBYTE(ends->atEnd), HIBYTE(ends->atEnd), px.back(), px[px.size() - 2], colour);
}

bool drawRect(GraphicObjectView& v, const IMDRAWREC& rec) {
  auto b = v.bounds();
  if (!b) return false;
  // The GDI leaves out the right and bottom edges of the rectangle it is given, so r.right and
  // r.bottom lie one pixel beyond the outline.
  const RECT r = rectToPixels(*b);
  return Rectangle(dcOf(rec), r.left, r.top, r.right, r.bottom);
}

bool drawEllipse(GraphicObjectView& v, const IMDRAWREC& rec) {
  auto b = v.bounds();
  if (!b) return false;
  const RECT r = rectToPixels(*b);
  return Ellipse(dcOf(rec), r.left, r.top, r.right, r.bottom);
}

bool drawRoundRect(GraphicObjectView& v, const IMDRAWREC& rec) {
  auto b = v.bounds();
  auto cw = v.word(part::kCornerWidth), ch = v.word(part::kCornerHeight);
  if (!b || !cw || !ch) return false;
  const RECT r = rectToPixels(*b);
  // The corner words are read as signed, so a stored 0xFFFF is -1 and becomes 0, a square corner,
  // instead of a huge one.
  const int w = std::max<int>(0, PXTTOCXT(static_cast<SHORT>(*cw)));
  const int h = std::max<int>(0, PYTTOCYT(static_cast<SHORT>(*ch)));
  return RoundRect(dcOf(rec), r.left, r.top, r.right, r.bottom, w, h);
}

// Serves lines, angled lines and curves alike, because shapeOutline has already turned a curve
// into straight pieces. The result tells that there was something to draw, not what Polyline
// returned.
bool drawPolyline(GraphicObjectView& v, const IMDRAWREC& rec) {
  auto outline = shapeOutline(v);
  if (!outline || outline->size() < 2) return false;
  const std::vector<POINT> px = toPixels(*outline);
  Polyline(dcOf(rec), px.data(), static_cast<int>(px.size()));
  // A curve's end arrows point along its first and last flattened pieces.
  drawLineEnds(v, rec, px);
  return true;
}

bool drawPolygon(GraphicObjectView& v, const IMDRAWREC& rec) {
  auto pts = shapePoints(v);
  if (!pts || pts->size() < 2) return false;
  const std::vector<POINT> px = toPixels(*pts);
  // The mode shows only where an outline crosses itself: ALTERNATE leaves areas enclosed an even
  // number of times empty, WINDING fills by the direction of the edges. It stays set in the DC, so
  // each polygon sets its own.
  SetPolyFillMode(dcOf(rec), v.type() == kIrregular ? ALTERNATE : WINDING);
  return Polygon(dcOf(rec), px.data(), static_cast<int>(px.size()));
}

bool drawArc(GraphicObjectView& v, const IMDRAWREC& rec) {
  auto b = v.bounds();
  auto dir = v.byte(part::kArcDirection);
  if (!b || !dir || v.room() < arcpart::kEndAngle + 2u) return false;
  // The end points are derived from the bounds and angles, so they are worked out again before
  // they are read. This writes to the record even though it is only being drawn.
  arcRefresh(v);
  POINT s = pointToPixels(POINT{static_cast<int16_t>(v.word(arcpart::kStart).value_or(0)),
                                static_cast<int16_t>(v.word(arcpart::kStart + 2).value_or(0))});
  POINT e = pointToPixels(POINT{static_cast<int16_t>(v.word(arcpart::kEnd).value_or(0)),
                                static_cast<int16_t>(v.word(arcpart::kEnd + 2).value_or(0))});
  // The GDI runs counterclockwise from the start to the end.
  if (*dir & arcpart::kClockwise) std::swap(s, e);
  const RECT r = rectToPixels(*b);
  if (v.type() == kPie) return Pie(dcOf(rec), r.left, r.top, r.right, r.bottom, s.x, s.y, e.x, e.y);
  // An arc's pen is centred on its curve: the curve keeps half of it inside the bounds.
  // While printing, the pen is the printer's, of its own width.
  int penStyle = 0, width = 0;
  if (!lineStylePen(lineStyleOf(v), &penStyle, &width)) width = 0;
  if (rec.printing || printing()) width = printerPenWidth(lineStyleOf(v));
  // A pen 5 pixels wide moves each side in by 2. The start and end points need no such shift,
  // since the GDI uses them only as directions from the centre.
  const int half = width / 2;
  const bool drawn = Arc(dcOf(rec), r.left + half, r.top + half, r.right - half, r.bottom - half, s.x, s.y, e.x, e.y);
  // The ends point along the arc: from a point a little way inside it.
  std::vector<POINT> path = arcEndPath(v);
  // The path is built from the angles and not from s and e, so swapping those two for a clockwise
  // arc does not exchange its line ends.
  if (!path.empty()) drawLineEnds(v, rec, toPixels(path));
  return drawn;
}

// ---- creation defaults ------------------------------------------------------------------

RECT boundsOf(const GraphicObjectView& v) { return v.bounds().value_or(RECT{0, 0, 0, 0}); }

// The last step of each init function. A zero offset in the class row means that the class has no
// such field, and 0 is then passed for it. The result is read from *st, so *st must be 0 on entry.
bool initCommon(CDBSTATUS* st, GraphicObjectView& v) {
  const GRAPHICCLASSROW* row = graphicClassRow(v.type());
  if (!row) return false;
  if (row->pattern && !v.fill()) v.setDword(head::kFill, kDefaultFill);
  const BYTE style = row->lineStyle ? kDefaultStyle : 0;
  const BYTE pattern = row->pattern ? kDefaultPattern : 0;
  OBJSETPATTERNS(st, v.data(), v.type(), style, pattern);
  return *st == 0;
}

bool initRoundRect(CDBSTATUS* st, GraphicObjectView& v, OBJARG, OBJARG) {
  const RECT b = boundsOf(v);
  // A third of the shorter side, for both directions: bounds of 300 by 120 give min(100, 40), so
  // 40 by 40 corners.
  const WORD corner = static_cast<WORD>(std::min((b.right - b.left) / 3, (b.bottom - b.top) / 3));
  v.setWord(part::kCornerWidth, corner);
  v.setWord(part::kCornerHeight, corner);
  return initCommon(st, v);
}

bool initLine(CDBSTATUS* st, GraphicObjectView& v, OBJARG, OBJARG) {
  const RECT b = boundsOf(v);
  storeShapePoints(st, v, {POINT{b.left, b.top}, POINT{b.right, b.bottom}});
  // These words set only the look of the ends. Whether an end is drawn depends on the flag byte,
  // which no init function here writes.
  v.setWord(part::kLineEndAtFirst, MAKEWORD(LINEEND_CLOSED, kDefaultLineEndSize));
  v.setWord(part::kLineEndAtSecond, MAKEWORD(LINEEND_CLOSED + 1, kDefaultLineEndSize));
  return *st == 0 && initCommon(st, v);
}

// Vertices given in page units, stretched to the record's bounds as they are.
bool initVertices(CDBSTATUS* st, GraphicObjectView& v, const std::vector<POINT>& pts) {
  // The bounds are saved because storeShapePoints replaces them with the box of the points.
  // Putting them back leaves the reference rectangle and the bounds different, and shapePoints
  // stretches the vertices from one to the other.
  const RECT b = boundsOf(v);
  if (!storeShapePoints(st, v, pts)) return false;
  v.setRect(head::kBounds, b);
  return true;
}

bool initPolygon(CDBSTATUS* st, GraphicObjectView& v, OBJARG, OBJARG b) {
  const RECT r = boundsOf(v);
  // The second argument is the wanted number of sides. Anything outside 3 to 64 gives 5.
  const WORD sides = b >= 3 && b <= kMaxSides ? static_cast<WORD>(b) : kDefaultSides;
  const POINT centre{static_cast<int16_t>(r.left + (r.right - r.left) / 2),
                     static_cast<int16_t>(r.top + (r.bottom - r.top) / 2)};
  // The polygon's size matters little, since initVertices stretches it to the bounds. For bounds
  // 0, 0, 300, 100 the centre is 150, 50, the radius 150 and the first vertex 150, -100. The
  // minimum of 1 below keeps that vertex off the centre when the bounds are empty.
  const SHORT radius = static_cast<SHORT>(std::max((r.right - r.left) / 2, (r.bottom - r.top) / 2));
  std::vector<POINT> pts(sides);
  COMPUTEPOLYPOINTS(centre, POINT{centre.x, static_cast<int16_t>(centre.y - std::max<SHORT>(radius, 1))},
                    static_cast<SHORT>(sides), pts.data());
  return initVertices(st, v, pts) && initCommon(st, v);
}

bool initThreePoints(CDBSTATUS* st, GraphicObjectView& v, OBJARG, OBJARG) {
  const RECT r = boundsOf(v);
  const int16_t mid = static_cast<int16_t>(r.left + (r.right - r.left) / 2);
  // Bottom left, top middle, bottom right. For a curve the middle one is a control point that the
  // line does not reach: with top 0 and bottom 100 the curve peaks at 50.
  if (!initVertices(st, v, {POINT{r.left, r.bottom}, POINT{mid, r.top}, POINT{r.right, r.bottom}})) return false;
  if (v.type() == kAngled || v.type() == kCurve) {
    v.setWord(part::kPathEndAtFirst, MAKEWORD(LINEEND_CLOSED, kDefaultLineEndSize));
    v.setWord(part::kPathEndAtLast, MAKEWORD(LINEEND_CLOSED + 1, kDefaultLineEndSize));
  }
  return initCommon(st, v);
}

bool initArc(CDBSTATUS* st, GraphicObjectView& v, OBJARG, OBJARG) {
  v.setWord(arcpart::kStartAngle, 0);
  // A new pie covers three quarters of a turn, a new arc one quarter. Both angles must be in place
  // before arcRefresh derives the end points from them.
  v.setWord(arcpart::kEndAngle, v.type() == kPie ? 3 * kQuarterTurn : kQuarterTurn);
  if (v.type() == kArc) {
    v.setWord(arcpart::kEndAtStart, MAKEWORD(LINEEND_CLOSED, kDefaultLineEndSize));
    v.setWord(arcpart::kEndAtEnd, MAKEWORD(LINEEND_CLOSED + 1, kDefaultLineEndSize));
  }
  arcRefresh(v);
  return initCommon(st, v);
}

bool initPlain(CDBSTATUS* st, GraphicObjectView& v, OBJARG, OBJARG) { return initCommon(st, v); }

// A new class needs both functions, since neither pointer is tested before it is called. Of the
// two arguments passed to init, only initPolygon uses one, the second.
struct ShapeClass {
  WORD type;
  bool (*draw)(GraphicObjectView&, const IMDRAWREC&);
  bool (*init)(CDBSTATUS*, GraphicObjectView&, OBJARG, OBJARG);
};
constexpr ShapeClass kClasses[] = {
    {kRect, drawRect, initPlain},
    {kEllipse, drawEllipse, initPlain},
    {kRoundRect, drawRoundRect, initRoundRect},
    {kLine, drawPolyline, initLine},
    {kPolygon, drawPolygon, initPolygon},
    {kIrregular, drawPolygon, initThreePoints},
    {kArc, drawArc, initArc},
    {kPie, drawArc, initArc},
    {kAngled, drawPolyline, initThreePoints},
    {kCurve, drawPolyline, initThreePoints},
    {kPaint, drawPictureRecord, initPlain},
    {kPicture, drawPictureRecord, initPlain},
    {ole::kType, ole::drawOleRecord, initPlain},
};

const ShapeClass* classOfType(WORD type) {
  for (const ShapeClass& c : kClasses)
    if (c.type == type) return &c;
  return nullptr;
}

}  // namespace

// Each edge is converted by itself, not as a corner plus a size, so two shapes that share a page
// coordinate also share the pixel.
RECT rectToPixels(const RECT& page) {
  return RECT{PXTTOCXT(page.left), PYTTOCYT(page.top), PXTTOCXT(page.right), PYTTOCYT(page.bottom)};
}
POINT pointToPixels(POINT page) { return POINT{PXTTOCXT(page.x), PYTTOCYT(page.y)}; }

bool drawShape(GraphicObjectView& v, const IMDRAWREC& rec) {
  const ShapeClass* c = classOfType(v.type());
  if (!c || !dcOf(rec)) return false;
  return c->draw(v, rec);
}

// For an unknown type the result is false and *st keeps its old value, so the result has to be
// looked at as well as the status.
bool initShape(CDBSTATUS* st, GraphicObjectView& v, OBJARG a, OBJARG b) {
  const ShapeClass* c = classOfType(v.type());
  if (!c) return false;
  *st = 0;
  return c->init(st, v, a, b);
}

}  // namespace ql::render

