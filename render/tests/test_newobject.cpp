// Objects made from points on the shown page: shapes with two corners,
// lines and polygons with their points, and the counts and sizes refused.
#include <vector>

#include "render/gobject.h"
#include "render/newobject.h"
#include "render/propids.h"
#include "shown_book_fixture.h"
#include "store/members.h"
#include "store/objref.h"

using namespace ql::render;

namespace {

constexpr WORD kRect = 8, kLine = 14, kPolygon = 15;

using NewObjectTest = shownbook::ShownBookTest;

TEST_F(NewObjectTest, ShapesTakeTheirPointsOrCornersAndBadCountsAndSizesAreRefused) {
  struct Case {
    const char* what;
    WORD type;
    std::vector<POINT> points;
    CDBSTATUS status;
    RECT bounds;  // when made
  };
  // Status 56 stands for a wrong number of points, 111 for a shape without size. A rectangle of
  // height 0 is refused with 111, while a level line of height 0 is made; a line fails only when
  // both its points coincide. Bounds are sorted whatever the drawing order: corners (900,700) and
  // (100,200) give 100, 200, 900, 700.
  const Case cases[] = {
      {"a rectangle from two corners", kRect, {{900, 700}, {100, 200}}, 0, {100, 200, 900, 700}},
      {"a rectangle from three points", kRect, {{0, 0}, {10, 10}, {20, 20}}, 56, {}},
      {"a rectangle with no height", kRect, {{100, 300}, {900, 300}}, 111, {}},
      {"a line", kLine, {{100, 100}, {500, 100}}, 0, {100, 100, 500, 100}},
      {"a line drawn upwards", kLine, {{100, 400}, {500, 100}}, 0, {100, 100, 500, 400}},
      {"a line of three points", kLine, {{0, 0}, {10, 10}, {20, 0}}, 56, {}},
      {"a line of one place", kLine, {{100, 100}, {100, 100}}, 111, {}},
      {"a polygon of two points", kPolygon, {{0, 0}, {100, 100}}, 56, {}},
      {"a polygon", kPolygon, {{100, 100}, {500, 100}, {300, 400}}, 0, {100, 100, 500, 400}},
  };
  for (const Case& c : cases) {
    CDBSTATUS st = 0;
    const DWORD ref = CDBNEWOBJECT(&st, client_, c.type, static_cast<WORD>(c.points.size()), c.points.data(), nullptr);
    EXPECT_EQ(st, c.status) << c.what;
    // A refused object has no reference, so there is nothing to resolve or give back and the round
    // ends here.
    if (c.status) {
      EXPECT_EQ(ref, CDBREF_NULL) << c.what;
      continue;
    }
    ASSERT_NE(ref, CDBREF_NULL) << c.what;
    CDBREF* r = CDBRESOLVEREF(&st, ref);
    ASSERT_NE(r, nullptr) << c.what;
    // The lowest bit of wHandle is not part of the offset and is masked off before the offset is
    // added to the page's segment.
    GraphicObjectView v = GraphicObjectView::of(ql::store::segmentBase(page_) + (r->wHandle & ~1u));
    EXPECT_EQ(v.type(), c.type) << c.what;
    ASSERT_TRUE(v.bounds()) << c.what;
    EXPECT_EQ(v.bounds()->left, c.bounds.left) << c.what;
    EXPECT_EQ(v.bounds()->top, c.bounds.top) << c.what;
    EXPECT_EQ(v.bounds()->right, c.bounds.right) << c.what;
    EXPECT_EQ(v.bounds()->bottom, c.bounds.bottom) << c.what;
    if (c.type != kRect) {
      // The points read back as the shape's point block, in their order.
      BYTE block[64] = {};
      const DWORD n = OBJEXPORTMSGNEAR(&st, v.data(), GOPROP_VERTICES, reinterpret_cast<OBJARG>(block), sizeof block,
                                       OBJMODE_GET);
      // The read above passed OBJMODE_GET; the send mode is set to OBJMODE_MESSAGE before the next
      // object is made.
      ql::store::setSendMode(OBJMODE_MESSAGE);
      ASSERT_EQ(st, 0) << c.what;
      ASSERT_EQ(n, c.points.size()) << c.what;
      for (size_t i = 0; i < c.points.size(); ++i) {
        // Four bytes a point, x then y as signed words: point 2 has its x at byte 8 and its y at
        // byte 10.
        EXPECT_EQ(static_cast<SHORT>(ql::load16(block + 4 * i)), c.points[i].x) << c.what << " point " << i;
        EXPECT_EQ(static_cast<SHORT>(ql::load16(block + 4 * i + 2)), c.points[i].y) << c.what << " point " << i;
      }
    }
    // Each round gives its reference back, so none piles up over the table.
    CDBDEREFVALUE(ref);
  }
  CDBSTATUS st = 0;
  const POINT two[] = {{0, 0}, {10, 10}};
  EXPECT_EQ(CDBNEWOBJECT(&st, client_, kRect, 2, nullptr, nullptr), CDBREF_NULL);
  EXPECT_EQ(st, 56) << "no points";
  // The status still holds 56 from the call before, so finding 29 shows that this call set its
  // own.
  EXPECT_EQ(CDBNEWOBJECT(&st, 0x7777, kRect, 2, two, nullptr), CDBREF_NULL);
  EXPECT_EQ(st, 29) << "a client that shows nothing";
}

}  // namespace
