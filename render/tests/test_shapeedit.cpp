// Point tests of each shape, moving and sizing, the sizing and vertex
// handles, vertex editing and the shared setters of the base object.
#include "shape_fixture.h"
#include "store/layerlist.h"
#include "store/named.h"
#include "store/propids.h"
#include "store/script.h"
#include "store/tests/script_fixture.h"

using namespace ql::render;

namespace {

DWORD at(int xPixels, int yPixels) {
  return MAKELONG(static_cast<WORD>(xPixels * kTwipsPerPixel), static_cast<WORD>(yPixels * kTwipsPerPixel));
}

}  // namespace

TEST_F(ShapeTest, EachShapeAnswersWhetherAPointLiesOnIt) {
  struct Case {
    WORD type;
    const char* name;
    int x, y;
    bool hit;
  };
  // Every shape in (20,20)-(120,100) with its creation defaults.
  const Case cases[] = {
      {8, "rectangle inside", 70, 60, true},
      {8, "rectangle right edge (inclusive)", 120, 60, true},
      {12, "ellipse centre", 70, 60, true},
      {12, "ellipse corner", 22, 22, false},
      {13, "rounded rectangle band", 21, 60, true},
      {13, "rounded rectangle corner", 20, 20, false},
      {14, "line on its diagonal", 70, 60, true},
      {14, "line a pixel off", 71, 60, true},
      {14, "line far off", 70, 90, false},
      {15, "polygon inside (filled)", 70, 60, true},
      {15, "polygon corner", 21, 99, false},
      {16, "triangle inside", 70, 80, true},
      {16, "triangle corner", 22, 22, false},
      {17, "arc on its quarter", 105, 32, true},
      {17, "arc on the other side", 35, 88, false},
      {17, "arc centre", 70, 60, false},
      {18, "pie inside", 90, 50, true},
      {18, "pie missing quarter", 100, 85, false},
      {19, "angled line on a leg", 45, 60, true},
      {19, "angled line between its legs", 70, 90, false},
      {20, "curve at its top", 70, 60, true},
      {20, "curve under its top", 70, 90, false},
  };
  for (const Case& c : cases) {
    uint8_t* rec = shape(c.type, 20, 20, 120, 100);
    ASSERT_NE(rec, nullptr) << c.name;
    EXPECT_EQ(msg(rec, GOMSG_POINTTEST, at(c.x, c.y), 0) != 0, c.hit) << c.name;
  }
  // An arc's line end is part of it: its head at 90 degrees points along the arc.
  uint8_t* arc = shape(17, 20, 20, 120, 100);
  set(arc, GOPROP_LINEENDSIZE, 30);
  EXPECT_EQ(msg(arc, GOMSG_POINTTEST, at(85, 14), 0), 0u) << "without ends";
  set(arc, GOPROP_LINEENDS, LINEENDS_AT_END);
  EXPECT_NE(msg(arc, GOMSG_POINTTEST, at(85, 14), 0), 0u) << "in the head";
  EXPECT_EQ(msg(arc, GOMSG_POINTTEST, at(55, 14), 0), 0u) << "behind the head";
  // A hollow polygon is hit on its outline only.
  uint8_t* hollow = shape(16, 20, 20, 120, 100);
  set(hollow, GOPROP_PATTERN, 253);
  EXPECT_EQ(msg(hollow, GOMSG_POINTTEST, at(70, 80), 0), 0u);
  EXPECT_NE(msg(hollow, GOMSG_POINTTEST, at(70, 100), 0), 0u);
}

TEST_F(ShapeTest, MovingAndSizingKeepTheShapeTogether) {
  uint8_t* line = shape(14, 10, 10, 50, 30);
  msg(line, GOMSG_MOVE, 150, 300);
  RECT b = bounds(line);
  EXPECT_EQ(b.left, 300);
  EXPECT_EQ(b.top, 450);
  auto v = vertices(line);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].x, 300);
  EXPECT_EQ(v[1].y, 30 * kTwipsPerPixel + 300);
  // Size and position travel as two words.
  EXPECT_EQ(get(line, GOPROP_SIZE), MAKELONG(600, 300));
  set(line, GOPROP_POSITION, MAKELONG(0, 0));
  EXPECT_EQ(get(line, GOPROP_POSITION), 0u);
  EXPECT_EQ(vertices(line)[1].x, 600);
  // Bounds are stored normalised; a rounded rectangle's corners become a third of the smaller side.
  uint8_t* rr = shape(13, 0, 0, 10, 10);
  setBounds(rr, RECT{300, 150, 0, 0});
  b = bounds(rr);
  EXPECT_EQ(b.left, 0);
  EXPECT_EQ(b.right, 300);
  GraphicObjectView rv = GraphicObjectView::of(rr);
  EXPECT_EQ(rv.word(part::kCornerWidth).value_or(0), 50);
  EXPECT_EQ(rv.word(part::kCornerHeight).value_or(0), 50);
  set(rr, GOPROP_SIZE, MAKELONG(900, 600));
  EXPECT_EQ(rv.word(part::kCornerWidth).value_or(0), 200);
  // A corner handle dragged to a point moves the edges it sits on.
  uint8_t* rect = shape(8, 0, 0, 10, 10);
  msg(rect, GOMSG_RESIZECORNER, MAKELONG(450, 300), 7);
  b = bounds(rect);
  EXPECT_EQ(b.right, 450);
  EXPECT_EQ(b.bottom, 300);
  EXPECT_EQ(b.left, 0);
  // The last point of an angled line moves by an offset; the bounds follow it.
  uint8_t* path = shape(19, 0, 0, 20, 20);
  const POINT last = vertices(path).back();
  EXPECT_EQ(msg(path, GOMSG_RESIZELAST, MAKELONG(60, 90), 77), 77u);
  EXPECT_EQ(vertices(path).back().x, last.x + 60);
  EXPECT_EQ(bounds(path).bottom, last.y + 90);
}

TEST_F(ShapeTest, SizingHandlesAreEightSquaresAroundTheBounds) {
  uint8_t* rect = shape(8, 0, 0, 10, 10);
  setBounds(rect, RECT{0, 0, 100, 50});  // page units
  RECT h[8];
  CDBSTATUS st = 0;
  ASSERT_EQ(msg(rect, GOMSG_HANDLERECTS, reinterpret_cast<OBJARG>(h), 8, &st), 8u);
  const POINT centres[8] = {{0, 0}, {50, 0}, {100, 0}, {0, 25}, {100, 25}, {0, 50}, {50, 50}, {100, 50}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(h[i].left, centres[i].x - 30) << i;
    EXPECT_EQ(h[i].top, centres[i].y - 30) << i;
    EXPECT_EQ(h[i].right, centres[i].x + 45) << i;
    EXPECT_EQ(h[i].bottom, centres[i].y + 45) << i;
  }
  EXPECT_EQ(msg(rect, GOMSG_HANDLERECTS, reinterpret_cast<OBJARG>(h), 7, &st), 0u);
  EXPECT_EQ(int(st), 18);
  // A point in handles 0 and 1 answers the lower index; the hit record names the object.
  GOHITREC hit;
  EXPECT_EQ(msg(rect, GOMSG_HITHANDLES, MAKELONG(20, 0), reinterpret_cast<OBJARG>(&hit)), 0u);
  EXPECT_EQ(hit.type, 8);
  EXPECT_EQ(msg(rect, GOMSG_HITHANDLES, MAKELONG(60, 0), reinterpret_cast<OBJARG>(&hit)), 1u);
  EXPECT_EQ(msg(rect, GOMSG_HITHANDLES, MAKELONG(100, 80), reinterpret_cast<OBJARG>(&hit)), 7u);
  // Vertex handles sit on the mapped vertices.
  uint8_t* tri = shape(16, 0, 0, 10, 10);
  setVertices(tri, {{10, 10}, {30, 10}, {10, 30}});
  RECT vh[3];
  ASSERT_EQ(msg(tri, GOMSG_VERTEXRECTS, reinterpret_cast<OBJARG>(vh), 3, &st), 3u);
  EXPECT_EQ(vh[1].left, 30 * kTwipsPerPixel - 30);
  EXPECT_EQ(msg(tri, GOMSG_HITVERTICES, at(10, 30), reinterpret_cast<OBJARG>(&hit)), 2u);
}

TEST_F(ShapeTest, VerticesAreInsertedDeletedAndLimited) {
  uint8_t* poly = shape(16, 0, 0, 10, 10);
  setVertices(poly, {{10, 10}, {30, 10}, {10, 30}});
  // A triangle keeps its three vertices.
  EXPECT_EQ(msg(poly, GOMSG_DELETEVERTEX, 1), 1u);
  EXPECT_EQ(vertices(poly).size(), 3u);
  EXPECT_EQ(get(poly, GOPROP_POINTCOUNT), 3u);
  // Insertion copies the vertex 90 page units to the right, after it.
  EXPECT_EQ(msg(poly, GOMSG_INSERTVERTEX, 1), 2u);
  auto v = vertices(poly);
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[2].x, v[1].x + 90);
  EXPECT_EQ(v[2].y, v[1].y);
  EXPECT_EQ(bounds(poly).right, v[2].x) << "the bounds take in the new vertex";
  EXPECT_EQ(msg(poly, GOMSG_DELETEVERTEX, 2), 2u);
  EXPECT_EQ(vertices(poly).size(), 3u);
  CDBSTATUS st = 0;
  EXPECT_EQ(msg(poly, GOMSG_INSERTVERTEX, 7, 0, &st), 0u);
  EXPECT_EQ(int(st), 56) << "an index out of range";
  // A curve away from its last segment gains a pair: +90 and +360.
  uint8_t* curve = shape(20, 0, 0, 10, 10);
  setVertices(curve, {{0, 0}, {10, 10}, {20, 0}, {30, 10}, {40, 0}});
  msg(curve, GOMSG_INSERTVERTEX, 0);
  v = vertices(curve);
  ASSERT_EQ(v.size(), 7u);
  EXPECT_EQ(v[1].x, 90);
  EXPECT_EQ(v[2].x, 360);
  msg(curve, GOMSG_DELETEVERTEX, 1);
  EXPECT_EQ(vertices(curve).size(), 5u) << "a whole segment goes";
  // Appending stops at 513 vertices.
  std::vector<POINT> many(512);
  for (size_t i = 0; i < many.size(); ++i) many[i] = POINT{static_cast<int16_t>(i % 100), static_cast<int16_t>(i / 100)};
  setVertices(poly, many);
  st = 0;
  msg(poly, GOMSG_APPENDVERTEX, 0, 0, &st);
  EXPECT_EQ(int(st), 0);
  EXPECT_EQ(get(poly, GOPROP_VERTEXCOUNT), 513u);
  msg(poly, GOMSG_APPENDVERTEX, 0, 0, &st);
  EXPECT_EQ(int(st), 56);
  EXPECT_EQ(get(poly, GOPROP_VERTEXCOUNT), 513u);
  // `vertices` travels as points in page units, as drawn; its count may change.
  BYTE block[4 * 4];
  for (int i = 0; i < 4; ++i) {
    ql::store16(block + 4 * i, static_cast<WORD>(100 * i));
    ql::store16(block + 4 * i + 2, static_cast<WORD>(i % 2 ? 300 : 0));
  }
  set(poly, GOPROP_VERTICES, reinterpret_cast<OBJARG>(block), sizeof block);
  BYTE back[4 * 4] = {};
  EXPECT_EQ(get(poly, GOPROP_VERTICES, reinterpret_cast<OBJARG>(back), sizeof back), 4u);
  EXPECT_EQ(std::memcmp(block, back, sizeof block), 0);
  EXPECT_EQ(get(poly, GOPROP_VERTICES, reinterpret_cast<OBJARG>(back), 8, &st), 0u);
  EXPECT_EQ(int(st), 18);
  uint8_t* twoPoints = shape(14, 0, 0, 10, 10);
  set(twoPoints, GOPROP_VERTICES, reinterpret_cast<OBJARG>(block), 8);
  EXPECT_EQ(bounds(twoPoints).right, 100);
  set(twoPoints, GOPROP_VERTICES, reinterpret_cast<OBJARG>(block), sizeof block, &st);
  EXPECT_EQ(int(st), 56) << "a line has two points";
  // Setting one vertex moves it and the bounds with it.
  uint8_t* angled = shape(19, 0, 0, 10, 10);
  msg(angled, GOMSG_SETVERTEX, 1, MAKELONG(3000, 1500));
  EXPECT_EQ(bounds(angled).right, 3000);
  EXPECT_EQ(msg(angled, GOMSG_SETVERTEX, 9, 0, &st), 0u);
  EXPECT_EQ(int(st), 56);
}

TEST_F(ShapeTest, SharedSettersChangeTheRecord) {
  uint8_t* rec = shape(12, 0, 0, 10, 10);
  struct Flag {
    WORD id;
    BYTE bit;
  };
  for (Flag f : {Flag{GOPROP_VISIBLE, GOF_VISIBLE}, Flag{GOPROP_TRANSPARENT, GOF_TRANSPARENT},
                 Flag{GOPROP_DRAWDIRECT, GOF_DIRECT}, Flag{GOPROP_USEWINDOWSCOLORS, GOF_WINCOLORS}}) {
    const bool was = GraphicObjectView::of(rec).flag(f.bit);
    set(rec, f.id, !was);
    EXPECT_EQ(GraphicObjectView::of(rec).flag(f.bit), !was) << std::hex << f.id;
    EXPECT_EQ(get(rec, f.id), DWORD{!was}) << std::hex << f.id;
  }
  const char name[] = "Sun";
  set(rec, GOPROP_NAME, reinterpret_cast<OBJARG>(name), sizeof name);
  char back[16] = {};
  get(rec, GOPROP_NAME, reinterpret_cast<OBJARG>(back), sizeof back);
  EXPECT_STREQ(back, "Sun");
  set(rec, GOPROP_NAME, reinterpret_cast<OBJARG>("Moon"), 5);
  get(rec, GOPROP_NAME, reinterpret_cast<OBJARG>(back), sizeof back);
  EXPECT_STREQ(back, "Moon");
  const char unterminated[3] = {'a', 'b', 'c'};
  CDBSTATUS st = 0;
  set(rec, GOPROP_NAME, reinterpret_cast<OBJARG>(unterminated), 3, &st);
  EXPECT_EQ(int(st), 18);
  // The drag bits make the drag record on first use.
  EXPECT_EQ(get(rec, GOPROP_ALLOWDROP), 0u);
  set(rec, GOPROP_ALLOWDROP, 1);
  EXPECT_EQ(get(rec, GOPROP_ALLOWDROP), 1u);
  EXPECT_EQ(get(rec, GOPROP_ALLOWDRAG), 0u);
  // A drag link that names another record is never written through.
  uint8_t* victim = shape(8, 0, 0, 10, 10);
  uint8_t* spoilt = shape(8, 0, 0, 10, 10);
  GraphicObjectView::of(spoilt).setWord(head::kDragInfo, LOWORD(OBJOPTOOH(&st, victim)));
  const std::vector<BYTE> victimBefore(victim, victim + 40);
  set(spoilt, GOPROP_ALLOWDRAG, 1);
  EXPECT_EQ(std::vector<BYTE>(victim, victim + 40), victimBefore);
  EXPECT_NE(GraphicObjectView::of(spoilt).dragInfo(), LOWORD(OBJOPTOOH(&st, victim))) << "a drag record of its own";
  EXPECT_EQ(get(spoilt, GOPROP_ALLOWDRAG), 1u);
  // Teardown gives the drag record and the name back.
  const WORD dragAt = GraphicObjectView::of(rec).dragInfo();
  const WORD nameAt = GraphicObjectView::of(rec).nameOffset();
  ASSERT_NE(dragAt, 0);
  msg(rec, GOMSG_DESTROY);
  EXPECT_EQ(GraphicObjectView::of(rec).dragInfo(), 0);
  EXPECT_EQ(OBJNEARSIZE(&st, seg_, dragAt), 0);
  EXPECT_EQ(OBJNEARSIZE(&st, seg_, nameAt), 0);
  rec = shape(12, 0, 0, 10, 10);
  // A bounds buffer too small is refused.
  BYTE small[4] = {};
  set(rec, GOPROP_BOUNDS, reinterpret_cast<OBJARG>(small), sizeof small, &st);
  EXPECT_EQ(int(st), 18);
  // The object lies inside a rectangle when all of it does.
  RECT all{-10, -10, 500, 500}, part{5, 5, 500, 500};
  EXPECT_NE(msg(rec, GOMSG_INRECT, reinterpret_cast<OBJARG>(&all)), 0u);
  EXPECT_EQ(msg(rec, GOMSG_INRECT, reinterpret_cast<OBJARG>(&part)), 0u);
}

TEST_F(ShapeTest, AShapeKeepsItsScriptAndUserPropertiesUntilItsTeardown) {
  uint8_t* rec = shape(8, 0, 0, 10, 10);
  CDBSTATUS st = 0;
  // A user property as raw bytes, set and read back by name.
  const char value[] = "blue";
  NAMEDVALUEREQ put{};
  put.lpName = "Colour";
  put.lpData = const_cast<char*>(value);
  put.cbData = sizeof value;
  EXPECT_EQ(set(rec, GOPROP_USERPROPVALUE, reinterpret_cast<OBJARG>(&put)), 1u);
  const WORD table = GraphicObjectView::of(rec).userProps();
  EXPECT_NE(table, 0);
  char back[16] = {};
  NAMEDVALUEREQ read{};
  read.lpName = "colour";
  read.lpData = back;
  read.cbData = sizeof back;
  EXPECT_EQ(get(rec, GOPROP_USERPROPVALUE, reinterpret_cast<OBJARG>(&read), 0, &st), 1u) << int(st);
  EXPECT_STREQ(back, "blue");
  // An own script text.
  CDBSCRIPTCOPY c = scripttest::copyOf(scripttest::makeBlock({{0, "buttonClick"}}), "on buttonClick\nend buttonClick");
  EXPECT_EQ(set(rec, GOPROP_SCRIPT, reinterpret_cast<OBJARG>(&c)), 1u);
  ql::store::freeScriptCopy(&c);
  const WORD script = GraphicObjectView::of(rec).script();
  ASSERT_NE(script, 0);
  CDBSCRIPTCOPY out;
  ASSERT_EQ(get(rec, GOPROP_SCRIPT, reinterpret_cast<OBJARG>(&out), 1, &st), 1u) << int(st);
  EXPECT_EQ(out.cbText, 30);
  // Teardown gives both back.
  msg(rec, GOMSG_DESTROY);
  EXPECT_EQ(GraphicObjectView::of(rec).script(), 0);
  EXPECT_EQ(GraphicObjectView::of(rec).userProps(), 0);
  EXPECT_EQ(OBJNEARSIZE(&st, seg_, script), 0);
  EXPECT_EQ(OBJNEARSIZE(&st, seg_, table), 0);
  // A damaged table link is never handed on.
  uint8_t* other = shape(8, 0, 0, 10, 10);
  GraphicObjectView::of(other).setWord(head::kUserProps, LOWORD(OBJOPTOOH(&st, rec)));
  std::memset(back, 0, sizeof back);
  read.cbData = sizeof back;
  get(other, GOPROP_USERPROPVALUE, reinterpret_cast<OBJARG>(&read), 0, &st);
  EXPECT_EQ(read.cbData, 0u) << "no value read through it";
  EXPECT_STREQ(back, "");
  msg(other, GOMSG_DESTROY);
  EXPECT_NE(OBJNEARSIZE(&st, seg_, LOWORD(OBJOPTOOH(&st, rec))), 0) << "the record it named is still there";
}

TEST_F(ShapeTest, BoundsSetThroughThePropertyAreToldToTheOwningGroup) {
  WORD memberAt = 0, groupAt = 0;
  uint8_t* member = make(8, &memberAt);
  uint8_t* group = make(11, &groupAt);
  ASSERT_TRUE(member && group);
  CDBSTATUS st = 0;
  auto* arr = static_cast<uint8_t*>(OBJNEWNEAR(&st, seg_, MAKELONG(GROUPENTRY_SIZE + 2, 0)));
  ASSERT_NE(arr, nullptr);
  std::memset(arr, 0, GROUPENTRY_SIZE);
  ql::store16(arr, memberAt);
  GraphicObjectView g = GraphicObjectView::of(group);
  g.setWord(GROUP_MEMBERS, LOWORD(OBJOPTOOH(&st, arr)));
  g.setWord(GROUP_COUNT, 1);
  GraphicObjectView::of(member).setWord(head::kParent, groupAt);
  setBounds(member, RECT{100, 200, 300, 400});
  EXPECT_EQ(bounds(group).left, 100);
  EXPECT_EQ(bounds(group).bottom, 400);
  // The quiet form leaves the group alone.
  BYTE quiet[8];
  ql::store16(quiet, 0);
  ql::store16(quiet + 2, 0);
  ql::store16(quiet + 4, 50);
  ql::store16(quiet + 6, 50);
  set(member, GOPROP_BOUNDSQUIET, reinterpret_cast<OBJARG>(quiet), sizeof quiet);
  EXPECT_EQ(bounds(member).right, 50);
  EXPECT_EQ(bounds(group).left, 100);
  // The bounds-changed message tells it.
  msg(member, GOMSG_BOUNDSCHANGED);
  EXPECT_EQ(bounds(group).left, 0);
  EXPECT_EQ(bounds(group).right, 50);
}
