// Hit testing: levels from the top down, the topmost object of a level,
// hidden objects, tolerances, the classes' own point tests and groups.
#include "render/tests/layer_fixture.h"

using namespace layertest;
using namespace ql::render;

namespace {

// A class whose point test always hits: only the coarse test decides.
DWORD alwaysHit(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  return number == GOMSG_POINTTEST ? 1 : GRAPHICMSGPROC(st, object, number, a, b);
}

class HitTest : public LayerTest {
 protected:
  WORD hit(SHORT x, SHORT y, HITINFO* info = nullptr) {
    HITINFO local;
    CDBSTATUS st = 0;
    WORD r = CDBOBJECTATPOINT(&st, POINT{x, y}, client_, info ? info : &local);
    EXPECT_EQ(st, 0);
    return r;
  }
  void messageProc(WORD type, OBJCLASSPROC proc) {
    boundsClass(type);
    OBJCLASS c = *ql::store::classOf(type);
    c.procs[OBJMODE_MESSAGE] = proc;
    ql::store::setClass(type, c);
  }
};

TEST_F(HitTest, TheTopmostVisibleObjectOfTheHighestLevelWins) {
  const WORD back = shape({0, 0, 3000, 3000}, 8, 0);
  const WORD backDirect = shape({2000, 2000, 2500, 2500}, 8, 0, GOF_DIRECT);
  const WORD low = shape({100, 100, 1000, 1000});
  const WORD high = shape({500, 500, 1500, 1500});
  const WORD hidden = shape({0, 0, 3000, 600});
  view(hidden).setFlag(GOF_VISIBLE, false);
  const WORD pageDirect = shape({2200, 2200, 2300, 2300}, 8, 1, GOF_DIRECT);
  struct Case {
    SHORT x, y;
    WORD want;
    WORD layerKind;
  } cases[] = {
      {200, 200, low, 5},          // only the lower one there
      {700, 700, high, 5},         // both: the later one drawn
      {1200, 1200, high, 5},
      {300, 550, low, 5},          // under the hidden one
      {2800, 100, back, 4},        // only the background
      {2100, 2100, backDirect, 4}, // the background's direct level is over the page
      {2250, 2250, pageDirect, 5}, // the page's direct level is over everything
      {4000, 4000, 0, 0},          // nothing
  };
  for (const Case& c : cases) {
    HITINFO info;
    EXPECT_EQ(hit(c.x, c.y, &info), c.want) << c.x << "," << c.y;
    EXPECT_EQ(info.fFound, c.want ? 1 : 0);
    EXPECT_EQ(info.wLayerKind, c.layerKind);
    if (!c.want) {
      EXPECT_EQ(info.idFound, 0xFFFFFFFFu);
      EXPECT_EQ(info.wFoundKind, 0);
      continue;
    }
    EXPECT_EQ(info.idFound, view(c.want, c.layerKind == 4 ? 0 : 1).id());
    EXPECT_EQ(info.wFoundKind, 8);
    EXPECT_EQ(info.pt.x, c.x);
  }
  // The report carries the found object's bounds and its drawn-on-top bit.
  view(high).setByte(head::kFlags, static_cast<BYTE>(view(high).flags() | 0x10));
  HITINFO info;
  hit(700, 700, &info);
  EXPECT_EQ(info.rcBounds.left, 500);
  EXPECT_EQ(info.rcBounds.bottom, 1500);
  EXPECT_EQ(info.wFlags & HIT_ONTOP, HIT_ONTOP);
}

TEST_F(HitTest, RectanglesAreHitInTheirBoundsRightAndBottomIncluded) {
  const WORD r = shape({1000, 1000, 2000, 2000});
  const WORD flat = shape({3000, 1000, 4000, 1000});  // no height: one pixel high
  const SHORT p = px();
  struct Case {
    SHORT x, y;
    WORD want;
  } cases[] = {
      {1000, 1000, r}, {2000, 2000, r}, {2001, 1500, 0}, {999, 1500, 0},
      {3500, 1000, flat}, {3500, static_cast<SHORT>(1000 + p), flat}, {3500, static_cast<SHORT>(1000 + 2 * p), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(hit(c.x, c.y), c.want) << c.x << "," << c.y;
}

TEST_F(HitTest, LinesAreHitTwoPixelsAwayByTheCoarseTest) {
  messageProc(14, alwaysHit);
  // A thin line (style 4: one pixel) along y = 1000.
  const WORD line = record({1000, 1000, 3000, 1000}, 14);
  view(line).setByte(graphicClassRow(14)->lineStyle, 4);
  order_[1].push_back(line);
  writeOrder(1);
  const SHORT p = px();
  struct Case {
    SHORT y;
    bool hits;
  } cases[] = {{1000, true},
               {static_cast<SHORT>(1000 + p), true},       // one pixel outside still hits
               {static_cast<SHORT>(1000 - 2 * p), true},
               {static_cast<SHORT>(1000 + 3 * p), false}};
  for (const Case& c : cases) EXPECT_EQ(hit(2000, c.y) == line, c.hits) << c.y;
  // A wide pen (style 9: 8 pixels) reaches four pixels further.
  view(line).setByte(graphicClassRow(14)->lineStyle, 9);
  EXPECT_EQ(hit(2000, static_cast<SHORT>(1000 + 5 * p)), line);
  EXPECT_EQ(hit(2000, static_cast<SHORT>(1000 + 7 * p)), 0);
}

TEST_F(HitTest, ShapesAnswerThroughTheirClassesPointTest) {
  boundsClass(12);  // hits the inner half of its bounds only
  const WORD under = shape({0, 0, 4000, 4000});
  const WORD ellipse = shape({1000, 1000, 3000, 3000}, 12);
  EXPECT_EQ(hit(2000, 2000), ellipse);
  EXPECT_EQ(hit(1100, 1100), under) << "in the bounds, off the shape: the one below";
}

TEST_F(HitTest, AnObjectInAGroupNamesItsOutermostGroup) {
  const WORD a = record({100, 100, 500, 500});
  const WORD b = record({600, 600, 900, 900});
  const WORD inner = group({a, b}, 1, false);
  const WORD c = record({2000, 2000, 2500, 2500});
  const WORD outer = group({inner, c});
  const WORD alone = shape({3000, 3000, 3500, 3500});
  struct Case {
    SHORT x, y;
    WORD member;
  } cases[] = {{300, 300, a}, {700, 700, b}, {2200, 2200, c}};
  for (const Case& k : cases) {
    HITINFO info;
    EXPECT_EQ(hit(k.x, k.y, &info), outer) << k.x;
    EXPECT_EQ(info.wFoundKind, 11);
    EXPECT_EQ(info.idFound, view(outer).id());
    EXPECT_EQ(info.wInnerKind, 8);
    EXPECT_EQ(info.idInner, view(k.member).id());
    EXPECT_EQ(info.rcBounds.left, 100);
    EXPECT_EQ(info.rcBounds.right, 2500);
  }
  // Between the members, inside the group's bounds: nothing.
  EXPECT_EQ(hit(1500, 1500), 0);
  HITINFO info;
  EXPECT_EQ(hit(3200, 3200, &info), alone);
  EXPECT_EQ(info.wInnerKind, 0);
  // A hidden member is never hit.
  view(a).setFlag(GOF_VISIBLE, false);
  IMINVALIDATEDRAWLISTS();
  EXPECT_EQ(hit(300, 300), 0);
  // A group's own point test goes to its members.
  messageProc(8, alwaysHit);
  CDBSTATUS st = 0;
  EXPECT_EQ(OBJEXPORTMSGNEAR(&st, at(inner), GOMSG_POINTTEST, MAKELONG(700, 700), 0, OBJMODE_MESSAGE), 1u);
  EXPECT_EQ(OBJEXPORTMSGNEAR(&st, at(inner), GOMSG_POINTTEST, MAKELONG(300, 300), 0, OBJMODE_MESSAGE), 0u);
}

TEST_F(HitTest, HotwordsAndSelectionComeFromTheirServices) {
  const WORD field = shape({0, 0, 2000, 500}, 10);
  static OBJID s_hot = 0;
  HitServices h = setHitServices({});
  HitServices mine = h;
  mine.hotwordAt = [](void*, POINT pt, WORD* type) -> OBJID {
    *type = 23;
    return pt.x < 1000 ? s_hot : 0;
  };
  mine.isSelected = [](WORD, const void*) { return true; };
  mine.textBits = [](const void*) -> WORD { return HIT_EDITABLE; };
  setHitServices(mine);
  s_hot = 0x7777;
  HITINFO info;
  EXPECT_EQ(hit(500, 100, &info), field);
  EXPECT_EQ(info.wFoundKind, 10);
  EXPECT_EQ(info.wInnerKind, 23);
  EXPECT_EQ(info.idInner, 0x7777u);
  EXPECT_EQ(info.wFlags & (HIT_HOTWORD | HIT_SELECTED | HIT_EDITABLE), HIT_HOTWORD | HIT_SELECTED | HIT_EDITABLE);
  EXPECT_EQ(hit(1500, 100, &info), field);
  EXPECT_EQ(info.wFlags & HIT_HOTWORD, 0);
  EXPECT_EQ(info.wInnerKind, 0);
  setHitServices(h);
}

TEST_F(HitTest, UnknownKindsAndClientsWithoutViewsAreRefused) {
  // A damaged layer list may name a store record: it is never hit.
  const WORD odd = record({0, 0, 1000, 1000}, 8);
  ql::store16(at(odd) - 2, 3);
  order_[1].push_back(odd);
  writeOrder(1);
  EXPECT_EQ(hit(500, 500), 0);
  WORD other = newInstance();
  HITINFO info;
  CDBSTATUS st = 0;
  EXPECT_EQ(CDBOBJECTATPOINT(&st, POINT{1, 1}, other, &info), 0);
  EXPECT_EQ(st, 19);
  EXPECT_EQ(info.idFound, 0xFFFFFFFFu);
  EXPECT_EQ(CDBOBJECTATPOINT(&st, POINT{1, 1}, 0x7FFE, &info), 0);
  EXPECT_EQ(st, 19);
}

TEST(ObjectCategory, TypesFallIntoCategories) {
  struct Case {
    WORD type, bits;
  } cases[] = {{1, OBJCAT_BOOK}, {4, OBJCAT_LAYER}, {5, OBJCAT_LAYER}, {8, OBJCAT_GRAPHIC},
               {11, OBJCAT_GRAPHIC | OBJCAT_CONTAINER}, {22, OBJCAT_GRAPHIC}, {23, 0}, {25, OBJCAT_GRAPHIC},
               {29, OBJCAT_CONTAINER}, {36, OBJCAT_GRAPHIC}, {37, 0}, {39, OBJCAT_GRAPHIC}, {54, OBJCAT_CONTAINER}};
  for (const Case& c : cases) {
    BYTE rec[4] = {};
    ql::store16(rec, c.type);
    EXPECT_EQ(OBJCATEGORY(rec + 2), c.bits) << c.type;
  }
  EXPECT_EQ(OBJCATEGORY(nullptr), 0);
}

}  // namespace
