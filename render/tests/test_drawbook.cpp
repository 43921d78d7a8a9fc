// A page of a real book drawn through the levels as the reader draws it: the
// display bound through the store's layer hooks, the draw list read from the
// page's object list, the objects drawn by their own classes.
#include <gtest/gtest.h>

#include "platform/surface.h"
#include "platform/user.h"
#include "ql30utl/units.h"
#include "render/classes.h"
#include "render/display.h"
#include "render/tests/surface_reader.h"
#include "render/drawlevels.h"
#include "render/gobject.h"
#include "render/patterns.h"
#include "store/layerclass.h"
#include "store/layerlist.h"
#include "store/tests/view_fixture.h"

namespace {

using namespace ql::render;

using surfacereader::drawingReader;

// Fixture that puts a new one-page book on an in-memory window. SetUp swaps process-wide services
// and saves the old ones in the members below; TearDown has to put them back, or later tests in
// the same process would run with this display still bound.
class BookDrawTest : public viewtest::ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    GRAPHICREGISTERCLASSES();
    oldDisplay_ = setDisplayServices(DisplayServices{});
    oldList_ = ql::store::layerListServices();
    // The setter returns the services it replaces, so an empty set goes in just to read the
    // current ones, which the next line puts straight back.
    oldClass_ = ql::store::setLayerClassServices({});
    ql::store::setLayerClassServices(oldClass_);
    IMINSTALLDISPLAY();
    // The display alone: the layers' GDI binding stays out of this test
    // (what it locks when a page is shown is its own tests' business).
    ql::store::LayerServices ls = ql::store::layerServices();
    ls.bindGdi = nullptr;
    ls.releaseGdi = nullptr;
    ql::store::setLayerServices(ls);
    // At 96 pixels per inch the page's 4320 by 2880 units become 288 by 192 pixels. The odd start
    // colour tells pixels that were never drawn from the white of the page.
    surface_ = ql::platform::gdi::Surface(PXTTOCXT(kWidth), PYTTOCYT(kHeight), 0x00123456);
    surfacereader::window() = ql::platform::gdi::CreateSurfaceDC(&surface_, POINT{0, 0}, RECT{0, 0, SHORT(surface_.width), SHORT(surface_.height)});
    surfacereader::requests() = 0;
    CDBSTATUS st = 0;
    client_ = CDBCREATEINSTANCE(&st, drawingReader, 1, IMMODEL_TWO);
    ASSERT_NE(client_, 0);
    ASSERT_TRUE(CDBFILENEW(&st, client_, kWidth, kHeight)) << int(st);
    ASSERT_TRUE(CDBVIEWPAGE(&st, client_, CDBNAV_FIRST, 0)) << int(st);
  }
  void TearDown() override {
    CDBSTATUS st = 0;
    // The file is closed while the window's DC still exists; the old services return only after
    // the display and drawing state are reset.
    CDBFILECLOSE(&st, client_, TRUE);
    ql::platform::gdi::ReleaseSurfaceDC(surfacereader::window());
    surfacereader::window() = 0;
    resetDisplayForTesting();
    resetDrawingForTesting();
    setDisplayServices(oldDisplay_);
    ql::store::setLayerListServices(oldList_);
    ql::store::setLayerClassServices(oldClass_);
    ViewTest::TearDown();
  }
  // The page the client shows.
  uint8_t* page() {
    // Looked up from the client on each call, by way of its client state and page layer; null when
    // there is no such layer.
    WORD cs = ql::store::instanceOf(client_)->hClientState;
    CDBLAYER* l = ql::store::layerOf(ql::store::clientStateOf(cs)->hPageLayer);
    return l ? l->lpObject : nullptr;
  }
  // A filled rectangle put on top of the page's objects.
  WORD rectangle(RECT bounds, COLORREF fill, COLORREF stroke) {
    CDBSTATUS st = 0;
    uint8_t* pg = page();
    const GRAPHICCLASSROW* row = graphicClassRow(8);
    // The low word of the last argument is the record's size, the high word its class.
    WORD off = GRAPHICALLOC(&st, pg, LOWORD(OBJPRINCIPALOO(&st, pg)), MAKELONG(row->size, 8));
    EXPECT_NE(off, 0) << int(st);
    auto* rec = static_cast<uint8_t*>(OBJLOCKNEAR(&st, pg, off));
    GraphicObjectView v = GraphicObjectView::of(rec);
    v.setDword(head::kId, static_cast<OBJID>(OBJCALLMSGNEAR(&st, pg, GOMSG_NEWID, 0, 0)));
    v.setRect(head::kBounds, bounds);
    v.setDword(head::kFill, fill);
    v.setDword(head::kStroke, stroke);
    v.setByte(row->lineStyle, 4);
    v.setByte(row->pattern, PATTERN_BACKGROUND);
    OBJUNLOCK(&st, rec);
    // The current object count serves as the index of the new entry, so it lands at the end of the
    // list and is drawn last.
    WORD count = static_cast<WORD>(OBJCALLMSGNEAR(&st, page(), GOMSG_OBJECTCOUNT, 0, 0));
    OBJCALLMSGNEAR(&st, page(), GOMSG_ADDENTRY, count, off);
    EXPECT_EQ(st, 0);
    return off;
  }
  // Surface pixels hold red in the high byte, unlike a COLORREF: RGB(255, 0, 0) reads back as
  // 0x00FF0000.
  uint32_t pixel(SHORT x, SHORT y) const { return surface_.at(PXTTOCXT(x), PYTTOCYT(y)); }

  static constexpr WORD kWidth = 4320, kHeight = 2880;  // three inches by two
  CDBHANDLE client_ = 0;
  ql::platform::gdi::Surface surface_;
  DisplayServices oldDisplay_{};
  ql::store::LayerListServices oldList_{};
  ql::store::LayerClassServices oldClass_{};
};

TEST_F(BookDrawTest, APageOfABookIsDrawnByItsClasses) {
  ASSERT_NE(page(), nullptr);
  IMCLIENTREC* c = clientRec(client_);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->view, nullptr) << "the store bound a view through the display's hooks";
  EXPECT_EQ(c->view->cxPixels, PXTTOCXT(kWidth));
  rectangle({720, 720, 2160, 1800}, RGB(255, 0, 0), RGB(0, 0, 255));
  // Overlaps the first from (1800, 1440) to (2160, 1800), so the point (2000, 1600) checked below
  // lies in both.
  rectangle({1800, 1440, 3600, 2520}, RGB(0, 255, 0), RGB(0, 0, 0));
  // The objects were added after the page was shown, so its draw list must be read again.
  IMINVALIDATEDRAWLISTS();
  IMDRAW();
  EXPECT_GT(surfacereader::requests(), 0);
  EXPECT_EQ(c->view->drawList.size(), 2u);
  EXPECT_EQ(pixel(1000, 1000), 0x00FF0000u) << "the first rectangle's fill";
  EXPECT_EQ(surface_.at(PXTTOCXT(720), PYTTOCYT(1000)), 0x000000FFu) << "its stroke on the left edge";
  EXPECT_EQ(pixel(2000, 1600), 0x0000FF00u) << "the second one lies over it";
  EXPECT_EQ(pixel(300, 300), 0x00FFFFFFu) << "the background's fill, white in a new book";
}

}  // namespace
