// Shapes drawn into a memory DC through a draw record: fills, strokes, what
// shows around curved shapes, patterns, line ends, vertices, arcs, and
// damaged records that must draw nothing.
#include "shape_fixture.h"

using namespace ql::render;

namespace {

struct FillCase {
  WORD type;
  const char* name;
  POINT inside;   // shows the fill colour
  POINT edge;     // shows the stroke colour
  POINT outside;  // inside the bounds, outside the shape: what lies under it
};

}  // namespace

TEST_F(ShapeTest, FilledShapesShowFillInsideStrokeOnTheEdgeAndTheCanvasAroundThem) {
  // Bounds (20,20)-(120,100) in pixels for every shape.
  const FillCase cases[] = {
      {8, "rectangle", {70, 60}, {20, 60}, {-1, -1}},
      {12, "ellipse", {70, 60}, {20, 60}, {22, 22}},
      {13, "rounded rectangle", {70, 60}, {20, 60}, {21, 21}},
      {15, "polygon", {70, 60}, {-1, -1}, {21, 98}},
      {16, "irregular polygon", {70, 80}, {-1, -1}, {22, 22}},
      {18, "pie", {90, 50}, {-1, -1}, {22, 22}},
  };
  for (const FillCase& c : cases) {
    surf_ = ql::platform::gdi::Surface(200, 200, 0x00FFFFFF);
    uint8_t* rec = shape(c.type, 20, 20, 120, 100);
    ASSERT_NE(rec, nullptr) << c.name;
    EXPECT_NE(draw(rec), 0u) << c.name;
    EXPECT_EQ(px(c.inside.x, c.inside.y), kRed) << c.name << " inside";
    if (c.edge.x >= 0) {
      EXPECT_EQ(px(c.edge.x, c.edge.y), kBlack) << c.name << " edge";
    }
    if (c.outside.x >= 0) {
      EXPECT_EQ(px(c.outside.x, c.outside.y), kWhite) << c.name << " corner";
    }
    EXPECT_EQ(px(150, 150), kWhite) << c.name << " beyond the bounds";
    EXPECT_EQ(px(19, 60), kWhite) << c.name << " left of the bounds";
  }
}

TEST_F(ShapeTest, PatternsMixStrokeAndFillAndHollowShowsWhatIsUnder) {
  uint8_t* under = shape(8, 0, 0, 200, 200, kBlue, kBlue);
  draw(under);
  uint8_t* rec = shape(8, 40, 40, 120, 120, kRed, kGreen);
  set(rec, GOPROP_PATTERN, 253);
  draw(rec);
  EXPECT_EQ(px(80, 80), kBlue) << "hollow fill";
  EXPECT_EQ(px(40, 80), kGreen) << "the frame is still drawn";
  // A strip pattern: set bits in the fill colour, clear bits in the stroke colour.
  WORD rows[8];
  ASSERT_TRUE(PATTERNGETBITS(9, rows));
  set(rec, GOPROP_PATTERN, 9);
  draw(rec);
  size_t fill = 0, stroke = 0;
  for (int y = 48; y < 56; ++y)
    for (int x = 48; x < 56; ++x) {
      const bool setBit = (rows[y & 7] >> (7 - (x & 7))) & 1;
      EXPECT_EQ(px(x, y), setBit ? kRed : kGreen) << x << "," << y;
      (setBit ? fill : stroke)++;
    }
  EXPECT_GT(fill, 0u);
  EXPECT_GT(stroke, 0u);
}

TEST_F(ShapeTest, AFillIsSelectedAgainAfterAShapeWithoutOne) {
  // The same pattern and colours come back after a line selected the plain brush.
  uint8_t* first = shape(8, 0, 0, 40, 40);
  uint8_t* line = shape(14, 50, 0, 90, 40);
  uint8_t* second = shape(8, 100, 0, 140, 40);
  draw(first);
  draw(line);
  draw(second);
  EXPECT_EQ(px(20, 20), kRed);
  EXPECT_EQ(px(120, 20), kRed);
}

TEST_F(ShapeTest, LineEndsAreDrawnOnlyWhereTheFlagsSayAndInTheirKind) {
  struct Case {
    BYTE ends;
    BYTE kind;  // lineEndStyle: 0 closed, 1 open, 2 filled
    bool atEnd, atStart;
  };
  const Case cases[] = {{0, 0, false, false}, {1, 2, true, false}, {2, 2, false, true}, {3, 0, true, true},
                        {3, 1, true, true}};
  for (const Case& c : cases) {
    surf_ = ql::platform::gdi::Surface(200, 200, 0x00FFFFFF);
    uint8_t* line = shape(14, 20, 100, 180, 100, kWhite, kBlue);
    set(line, GOPROP_LINEENDS, c.ends);
    set(line, GOPROP_LINEENDSTYLE, c.kind);
    set(line, GOPROP_LINEENDSIZE, 15);  // 150 page units: a 10-pixel head
    EXPECT_EQ(get(line, GOPROP_LINEENDS), c.ends);
    EXPECT_EQ(get(line, GOPROP_LINEENDSTYLE), c.kind);
    draw(line);
    EXPECT_EQ(px(100, 100), kBlue) << "the line itself";
    // The heads' barbs lie 10 pixels back from the tips, 5 pixels off the line.
    auto headAt = [&](int x) {
      for (int y = 93; y <= 98; ++y)
        if (px(x, y) == kBlue) return true;
      return false;
    };
    EXPECT_EQ(headAt(172), c.atEnd) << int(c.ends) << "/" << int(c.kind);
    EXPECT_EQ(headAt(28), c.atStart) << int(c.ends) << "/" << int(c.kind);
    // Only the filled kind fills the inside of its head.
    if (c.atEnd) {
      EXPECT_EQ(px(174, 99) == kBlue, c.kind == 2) << int(c.kind);
    }
  }
}

TEST_F(ShapeTest, PolygonVerticesAreDrawnWhereTheyAreAndFollowTheBounds) {
  uint8_t* tri = shape(16, 0, 0, 10, 10, kGreen, kBlack);
  setVertices(tri, {{20, 20}, {120, 20}, {20, 120}});
  const RECT b = bounds(tri);
  EXPECT_EQ(b.left, 20 * kTwipsPerPixel);
  EXPECT_EQ(b.bottom, 120 * kTwipsPerPixel);
  draw(tri);
  EXPECT_EQ(px(20, 20), kBlack) << "a vertex";
  EXPECT_EQ(px(40, 40), kGreen) << "inside";
  EXPECT_EQ(px(100, 100), kWhite) << "beyond the long side";
  // Sizing the bounds stretches the vertices with them.
  setBounds(tri, pixelsToPage(20, 20, 220, 120));
  auto v = vertices(tri);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[1].x, 220 * kTwipsPerPixel);
  EXPECT_EQ(v[2].y, 120 * kTwipsPerPixel);
}

TEST_F(ShapeTest, CurvesAndArcsFollowTheirGeometry) {
  // A curve from (20,150) over the control point (100,50) to (180,150) passes (100,100).
  uint8_t* curve = shape(20, 0, 0, 10, 10, kWhite, kBlue);
  setVertices(curve, {{20, 150}, {100, 50}, {180, 150}});
  draw(curve);
  EXPECT_EQ(px(100, 100), kBlue);
  EXPECT_EQ(px(100, 60), kWhite) << "the control point is not on the curve";
  // A quarter arc from 0 to 90 degrees on the ellipse of (20,20)-(180,180):
  // the upper right quarter only.
  surf_ = ql::platform::gdi::Surface(200, 200, 0x00FFFFFF);
  uint8_t* arc = shape(17, 20, 20, 180, 180, kWhite, kBlue);
  draw(arc);
  auto near = [&](int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (px(x + dx, y + dy) == kBlue) return true;
    return false;
  };
  EXPECT_TRUE(near(156, 44)) << "45 degrees";
  EXPECT_FALSE(near(44, 156)) << "225 degrees";
  EXPECT_FALSE(near(44, 44)) << "135 degrees";
  // The end points follow the angles and the bounds.
  BYTE pts[8];
  ASSERT_EQ(get(arc, GOPROP_ARCPOINTS, reinterpret_cast<OBJARG>(pts), sizeof pts), 1u);
  // The ellipse points come from the geometry library's own constants: within a unit or two.
  EXPECT_NEAR(static_cast<SHORT>(ql::load16(pts)), 180 * kTwipsPerPixel, 2) << "start x at 0 degrees";
  EXPECT_NEAR(static_cast<SHORT>(ql::load16(pts + 6)), 20 * kTwipsPerPixel, 2) << "end y at 90 degrees";
  // Turning the direction draws the other three quarters.
  set(arc, GOPROP_LINESTYLEBITS, MAKELONG(0, 1));
  surf_ = ql::platform::gdi::Surface(200, 200, 0x00FFFFFF);
  draw(arc);
  EXPECT_FALSE(near(156, 44));
  EXPECT_TRUE(near(44, 156));
}

TEST_F(ShapeTest, ShadowRectanglesFollowTheirThickness) {
  struct Case {
    int size, shadow;
  };
  const Case cases[] = {{3, 0}, {10, 2}, {15, 3}, {16, 4}, {100, 4}};
  DCSTATESELECTBRUSH(state_, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DCSTATESELECTPEN(state_, static_cast<HPEN>(GetStockObject(NULL_PEN)));
  for (const Case& c : cases) {
    surf_ = ql::platform::gdi::Surface(200, 200, 0x00FFFFFF);
    const RECT r{10, 10, static_cast<int16_t>(10 + c.size), static_cast<int16_t>(10 + c.size)};
    IMDRAWSHADOWRECT(state_, &r, c.size, c.size, FALSE);
    // The last column of the rectangle is shadow exactly when there is one.
    EXPECT_EQ(px(10 + c.size - 1, 10 + c.size / 2) == kBlack, c.shadow > 0) << c.size;
    if (c.shadow) {
      EXPECT_NE(px(10 + c.size - c.shadow - 1, 10 + c.size / 2 - 1), kBlack) << c.size;
    }
  }
  EXPECT_EQ(state_->hbrSelected, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))) << "the caller's brush is back";
}

TEST_F(ShapeTest, DamagedRecordsDrawNothingAndNeverCrash) {
  struct Damage {
    WORD type;
    const char* what;
    void (*spoil)(GraphicObjectView&);
  };
  const Damage cases[] = {
      {16, "vertex count above 513", [](GraphicObjectView& v) { v.setWord(part::kPolyCount, 600); }},
      {16, "count beyond the array", [](GraphicObjectView& v) { v.setWord(part::kPolyCount, 40); }},
      {19, "array link into nothing", [](GraphicObjectView& v) { v.setWord(part::kPathArray, 3); }},
      {20, "array link at the record", [](GraphicObjectView& v) {
         CDBSTATUS st = 0;
         v.setWord(part::kPathArray, LOWORD(OBJOPTOOH(&st, v.data())));
         v.setWord(part::kPathCount, 60);
       }},
      {19, "array link at the record, with room for its count", [](GraphicObjectView& v) {
         CDBSTATUS st = 0;
         v.setWord(part::kPathArray, LOWORD(OBJOPTOOH(&st, v.data())));
         v.setWord(part::kPathCount, 2);
       }},
  };
  for (const Damage& c : cases) {
    surf_ = ql::platform::gdi::Surface(200, 200, 0x00FFFFFF);
    uint8_t* rec = shape(c.type, 20, 20, 120, 120);
    GraphicObjectView v = GraphicObjectView::of(rec);
    c.spoil(v);
    EXPECT_EQ(draw(rec), 0u) << c.what;
    EXPECT_EQ(changedPixels(), 0u) << c.what;
    CDBSTATUS st = 0;
    EXPECT_EQ(msg(rec, GOMSG_POINTTEST, MAKELONG(50 * kTwipsPerPixel, 50 * kTwipsPerPixel), 0, &st), 0u) << c.what;
    std::vector<BYTE> before(rec, rec + v.room());
    EXPECT_EQ(msg(rec, GOMSG_INSERTVERTEX, 0, 0, &st), 0u) << c.what;
    EXPECT_EQ(int(st), 56) << c.what;
    EXPECT_EQ(std::vector<BYTE>(rec, rec + v.room()), before) << c.what << ": the record is left as it is";
  }
  // A record too short for its class: a rectangle's bounds cut off.
  CDBSTATUS st = 0;
  auto* shortRec = static_cast<uint8_t*>(OBJNEWNEAR(&st, seg_, MAKELONG(20 + 2, 8)));
  ASSERT_NE(shortRec, nullptr);
  std::memset(shortRec, 0, 20);
  surf_ = ql::platform::gdi::Surface(200, 200, 0x00FFFFFF);
  EXPECT_EQ(draw(shortRec), 0u);
  EXPECT_EQ(changedPixels(), 0u);
}
