// Hit testing and binding in a book the store made and shows: the page's
// objects are found through the loaded layer, as the reader finds them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/dospath.h"
#include "render/classes.h"
#include "render/display.h"
#include "render/gobject.h"
#include "render/group.h"
#include "render/hittest.h"
#include "render/layerbind.h"
#include "render/patterns.h"
#include "store/booklist.h"
#include "store/client.h"
#include "store/layer.h"
#include "store/layerlist.h"
#include "store/memberorder.h"
#include "store/pagelist.h"
#include "shown_book_fixture.h"

using namespace ql::render;

namespace {

using shownbook::ShownBookTest;


// The two rectangles overlap between 1440 and 2880 across and 1440 and 2160 down. (2000, 2000)
// lies in both, so the one added later must win; (800, 800) lies only in the first, and (5000,
// 5000) in neither.
TEST_F(ShownBookTest, TheObjectUnderAPointIsFoundOnTheShownPage) {
  uint8_t* low = add({720, 720, 2880, 2160});
  uint8_t* high = add({1440, 1440, 3600, 2880});
  CDBSTATUS st = 0;
  HITINFO info;
  EXPECT_EQ(CDBOBJECTATPOINT(&st, POINT{2000, 2000}, client_, &info), offsetOf(high));
  EXPECT_EQ(st, 0);
  // Kind 5 is the page's layer; a hit on the background would report 4.
  EXPECT_EQ(info.wLayerKind, 5);
  EXPECT_EQ(info.idFound, GraphicObjectView::of(high).id());
  EXPECT_EQ(CDBOBJECTATPOINT(&st, POINT{800, 800}, client_, &info), offsetOf(low));
  EXPECT_EQ(CDBOBJECTATPOINT(&st, POINT{5000, 5000}, client_, &info), 0);
  EXPECT_EQ(info.fFound, 0);
}

TEST_F(ShownBookTest, AGroupOnThePageIsNamedWithItsMember) {
  CDBSTATUS st = 0;
  // The low word is the size to allocate, the high word the type: 11 is the kind the hit later
  // reports in wFoundKind.
  auto* g = static_cast<uint8_t*>(OBJNEWNEAR(&st, page_, MAKELONG(GROUP_SIZE + 2, 11)));
  ASSERT_NE(g, nullptr);
  GraphicObjectView gv = GraphicObjectView::of(g);
  gv.setDword(head::kId, 0x3001);
  gv.setFlag(GOF_VISIBLE, true);
  ASSERT_TRUE(CDBATTACHTOPARENT(&st, g, page_, -1)) << int(st);
  uint8_t* a = add({100, 100, 500, 500}, g);
  uint8_t* b = add({1000, 1000, 1500, 1500}, g);
  // The group was given no bounds of its own. They are worked out from the members, so the right
  // edge becomes 1500, that of the second one.
  ASSERT_TRUE(GROUPRECALCBOUNDS(&st, g));
  EXPECT_EQ(gv.bounds()->right, 1500);
  HITINFO info;
  EXPECT_EQ(CDBOBJECTATPOINT(&st, POINT{1200, 1200}, client_, &info), offsetOf(g));
  EXPECT_EQ(info.wFoundKind, 11);
  EXPECT_EQ(info.idFound, 0x3001u);
  EXPECT_EQ(info.idInner, GraphicObjectView::of(b).id());
  EXPECT_EQ(CDBOBJECTATPOINT(&st, POINT{300, 300}, client_, &info), offsetOf(g));
  EXPECT_EQ(info.idInner, GraphicObjectView::of(a).id());
  // (700, 700) is inside the group's bounds, 100 to 1500, but past the first member's 500 and
  // short of the second's 1000. The bounds alone make no hit.
  EXPECT_EQ(CDBOBJECTATPOINT(&st, POINT{700, 700}, client_, &info), 0) << "between the members";
}

TEST_F(ShownBookTest, TheShownPageIsBoundAndItsObjectsTakeTheirPens) {
  uint8_t* r = add({0, 0, 100, 100});
  const GRAPHICCLASSROW* row = graphicClassRow(8);
  GraphicObjectView v = GraphicObjectView::of(r);
  // value_or(0) makes a slot that can't be read look like one without a pen, so the later checks
  // for non-zero also prove the slot is there.
  EXPECT_EQ(v.word(row->penSlot).value_or(0), 0) << "made after the page was bound";
  CDBSTATUS st = 0;
  ASSERT_TRUE(LAYERBINDGDI(&st, page_, binding_, BIND_TAKE | BIND_FORGET));
  EXPECT_NE(v.word(row->penSlot).value_or(0), 0);
  EXPECT_NE(v.word(row->brushSlot).value_or(0), 0);
  EXPECT_TRUE(layerBindState(binding_)->bound);
  // Viewing nothing lets the page go: its objects give their pens back.
  ASSERT_TRUE(CDBVIEWNONE(&st, client_));
  EXPECT_EQ(v.word(row->penSlot).value_or(0), 0);
  EXPECT_FALSE(layerBindState(binding_)->bound);
}

TEST_F(ShownBookTest, RebindingABooksLayersTakesFreshPensAndKeepsThemBound) {
  uint8_t* r = add({0, 0, 100, 100});
  const GRAPHICCLASSROW* row = graphicClassRow(8);
  GraphicObjectView v = GraphicObjectView::of(r);
  CDBSTATUS st = 0;
  ASSERT_TRUE(LAYERBINDGDI(&st, page_, binding_, BIND_TAKE | BIND_FORGET));
  // The rebind overwrites the slot, so the old pen is kept here to look up its lock count
  // afterwards.
  const WORD oldPen = v.word(row->penSlot).value_or(0);
  ASSERT_NE(oldPen, 0);
  // Static, so the lambda can count without a capture; set to zero separately because the value
  // outlives one run of the test.
  static int reloads = 0;
  reloads = 0;
  // The setter hands back the services in force, which the last line restores for later tests.
  // Only EXPECTs stand between, so a failed check can't skip that.
  LayerBindServices old = setLayerBindServices({});
  LayerBindServices mine{};
  mine.reloadBookColours = [](WORD) { ++reloads; };
  setLayerBindServices(mine);
  // A new stroke colour: the rebind locks the pen of the new colour.
  v.setDword(head::kStroke, RGB(0, 200, 0));
  CDBCLIENTSTATE* cs = ql::store::clientStateOf(ql::store::instanceOf(client_)->hClientState);
  IMREBINDBOOKLAYERS(cs->hBookEntry);
  EXPECT_EQ(reloads, 1);
  const WORD newPen = v.word(row->penSlot).value_or(0);
  EXPECT_NE(newPen, 0);
  // This needs the changed colour: with the same one, both binds could share a cached pen and its
  // count would stay above zero.
  EXPECT_EQ(penLockCount(oldPen), 0) << "the old pen was given back";
  EXPECT_TRUE(layerBindState(binding_)->bound);
  // A layer of another book is left alone.
  IMREBINDBOOKLAYERS(static_cast<WORD>(cs->hBookEntry + 2));
  EXPECT_EQ(v.word(row->penSlot).value_or(0), newPen);
  setLayerBindServices(old);
}

}  // namespace
