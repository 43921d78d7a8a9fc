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

using namespace ql::render;

namespace {

DWORD quiet(WORD, WORD, WORD, CDBNOTIFYPARAM*) { return 0; }

class ShownBookTest : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qlhitbookXXXXXX";
    dir_ = mkdtemp(tmpl);
    setenv("HOME", dir_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_ + "/cfg").c_str(), 1);
    ql::dos::resetForTests();
    CDBSTATUS st = 1;
    CDBINIT(&st);
    ASSERT_EQ(st, 0);
    IMINSTALLDISPLAY();
    client_ = CDBCREATEINSTANCE(&st, quiet, 1, 0);
    ASSERT_NE(client_, 0);
    ASSERT_TRUE(CDBFILENEW(&st, client_, 9600, 7200)) << int(st);
    ASSERT_TRUE(CDBVIEWPAGE(&st, client_, CDBNAV_FIRST, 0)) << int(st);
    CDBCLIENTSTATE* cs = ql::store::clientStateOf(ql::store::instanceOf(client_)->hClientState);
    binding_ = cs->hPageLayer;
    page_ = ql::store::layerOf(binding_)->lpObject;
    ASSERT_NE(page_, nullptr);
  }
  void TearDown() override {
    CDBSTATUS st = 0;
    CDBVIEWNONE(&st, client_);
    CDBFILECLOSE(&st, client_, TRUE);
    ql::render::resetDisplayForTesting();
    ql::store::resetLayersForTesting();
    ql::store::resetBookListForTesting();
    ql::store::resetClientsForTesting();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // A rectangle on the page (or in a container), on top of the others.
  uint8_t* add(RECT r, void* container = nullptr) {
    CDBSTATUS st = 0;
    const WORD off = GRAPHICALLOC(&st, page_, LOWORD(OBJOPTOOH(&st, page_)), MAKELONG(graphicClassRow(8)->size, 8));
    EXPECT_NE(off, 0) << int(st);
    auto* rec = static_cast<uint8_t*>(OBJLOCKNEAR(&st, page_, off));
    OBJUNLOCK(&st, rec);
    GraphicObjectView v = GraphicObjectView::of(rec);
    v.setRect(head::kBounds, r);
    v.setDword(head::kId, nextId_++);
    v.setByte(graphicClassRow(8)->lineStyle, 4);
    v.setByte(graphicClassRow(8)->pattern, 255);
    EXPECT_TRUE(CDBATTACHTOPARENT(&st, rec, container ? container : page_, -1)) << int(st);
    IMINVALIDATEDRAWLISTS();
    return rec;
  }
  WORD offsetOf(const void* rec) {
    CDBSTATUS st = 0;
    return LOWORD(OBJOPTOOH(&st, rec));
  }
  std::string dir_;
  CDBHANDLE client_ = 0;
  WORD binding_ = 0;
  uint8_t* page_ = nullptr;
  DWORD nextId_ = 0x2001;
};

TEST_F(ShownBookTest, TheObjectUnderAPointIsFoundOnTheShownPage) {
  uint8_t* low = add({720, 720, 2880, 2160});
  uint8_t* high = add({1440, 1440, 3600, 2880});
  CDBSTATUS st = 0;
  HITINFO info;
  EXPECT_EQ(CDBOBJECTATPOINT(&st, POINT{2000, 2000}, client_, &info), offsetOf(high));
  EXPECT_EQ(st, 0);
  EXPECT_EQ(info.wLayerKind, 5);
  EXPECT_EQ(info.idFound, GraphicObjectView::of(high).id());
  EXPECT_EQ(CDBOBJECTATPOINT(&st, POINT{800, 800}, client_, &info), offsetOf(low));
  EXPECT_EQ(CDBOBJECTATPOINT(&st, POINT{5000, 5000}, client_, &info), 0);
  EXPECT_EQ(info.fFound, 0);
}

TEST_F(ShownBookTest, AGroupOnThePageIsNamedWithItsMember) {
  CDBSTATUS st = 0;
  auto* g = static_cast<uint8_t*>(OBJNEWNEAR(&st, page_, MAKELONG(GROUP_SIZE + 2, 11)));
  ASSERT_NE(g, nullptr);
  GraphicObjectView gv = GraphicObjectView::of(g);
  gv.setDword(head::kId, 0x3001);
  gv.setFlag(GOF_VISIBLE, true);
  ASSERT_TRUE(CDBATTACHTOPARENT(&st, g, page_, -1)) << int(st);
  uint8_t* a = add({100, 100, 500, 500}, g);
  uint8_t* b = add({1000, 1000, 1500, 1500}, g);
  ASSERT_TRUE(GROUPRECALCBOUNDS(&st, g));
  EXPECT_EQ(gv.bounds()->right, 1500);
  HITINFO info;
  EXPECT_EQ(CDBOBJECTATPOINT(&st, POINT{1200, 1200}, client_, &info), offsetOf(g));
  EXPECT_EQ(info.wFoundKind, 11);
  EXPECT_EQ(info.idFound, 0x3001u);
  EXPECT_EQ(info.idInner, GraphicObjectView::of(b).id());
  EXPECT_EQ(CDBOBJECTATPOINT(&st, POINT{300, 300}, client_, &info), offsetOf(g));
  EXPECT_EQ(info.idInner, GraphicObjectView::of(a).id());
  EXPECT_EQ(CDBOBJECTATPOINT(&st, POINT{700, 700}, client_, &info), 0) << "between the members";
}

TEST_F(ShownBookTest, TheShownPageIsBoundAndItsObjectsTakeTheirPens) {
  uint8_t* r = add({0, 0, 100, 100});
  const GRAPHICCLASSROW* row = graphicClassRow(8);
  GraphicObjectView v = GraphicObjectView::of(r);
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
  const WORD oldPen = v.word(row->penSlot).value_or(0);
  ASSERT_NE(oldPen, 0);
  static int reloads = 0;
  reloads = 0;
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
  EXPECT_EQ(penLockCount(oldPen), 0) << "the old pen was given back";
  EXPECT_TRUE(layerBindState(binding_)->bound);
  // A layer of another book is left alone.
  IMREBINDBOOKLAYERS(static_cast<WORD>(cs->hBookEntry + 2));
  EXPECT_EQ(v.word(row->penSlot).value_or(0), newPen);
  setLayerBindServices(old);
}

}  // namespace
