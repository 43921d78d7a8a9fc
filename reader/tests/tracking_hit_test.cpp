// The store's hit test as the tracking reads it: shapes placed on a real
// page of a book viewed with the display bound are found under a point,
// as references of their layer, and nothing elsewhere.
#include <gtest/gtest.h>

#include "reader/tests/page_shapes.h"
#include "reader/tracking.h"
#include "store/tests/view_fixture.h"
#include "store/objref.h"

namespace {

using pageshapes::kRectangle;

class StoreHit : public viewtest::ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    lists_ = ql::store::layerListServices();
    GRAPHICREGISTERCLASSES();
    IMINSTALLDISPLAY();
    client_ = bookClient(2);
    CDBSTATUS st = 0;
    ASSERT_TRUE(CDBVIEWPAGE(&st, client_, CDBNAV_FIRST, 0)) << int(st);
    bookRef_ = CDBCREATEBOOKREF(&st, client_, nullptr);
    pageRef_ = CDBCREATEPAGEREF(&st, bookRef_, CDBNAV_FIRST, 0);
    ASSERT_EQ(HIWORD(pageRef_), CDBPAGEREF_TAG);
  }
  void TearDown() override {
    if (pageRef_) CDBDEREFVALUE(pageRef_);
    if (bookRef_) CDBDEREFVALUE(bookRef_);
    ql::render::resetDisplayForTesting();
    ql::store::setLayerListServices(lists_);
    ViewTest::TearDown();
  }
  OBJID rectangle(RECT r) { return pageshapes::rectangle(pageRef_, r, nextId_++); }

  ql::store::LayerListServices lists_{};
  CDBHANDLE client_ = 0;
  DWORD bookRef_ = 0, pageRef_ = 0;
  OBJID nextId_ = 0x2001;
};

TEST_F(StoreHit, ShapesOnThePageAreFoundUnderThePoint) {
  const OBJID low = rectangle({100, 100, 1500, 1500});
  const OBJID high = rectangle({1000, 1000, 2500, 2500});
  const struct {
    SHORT x, y;
    OBJID want;  // 0: nothing
  } cases[] = {{200, 200, low}, {1200, 1200, high}, {2400, 2400, high}, {4000, 4000, 0}};
  for (const auto& c : cases) {
    TRACKHIT hit;
    BOOL found = ql::reader::storeHitTest(client_, pageRef_, POINT{c.x, c.y}, &hit);
    ASSERT_EQ(found != FALSE, c.want != 0) << c.x << "," << c.y;
    if (!found) continue;
    EXPECT_EQ(CDBREFKIND(hit.dwObject), 28);
    EXPECT_EQ(CDBREFOBJECTID(hit.dwObject), c.want) << c.x << "," << c.y;
    EXPECT_EQ(hit.wType, kRectangle);
    EXPECT_EQ(hit.wLayerKind, 0);  // the page
    EXPECT_EQ(hit.bFlags2, HITF2_MOUSE);
    CDBDEREFVALUE(hit.dwObject);
  }
  // A window of the client without a hit test of the shell's uses it.
  TRACKSERVICES s;
  static DWORD shown;
  shown = pageRef_;
  s.pageOf = [](TRACKWINDOW*) { return shown; };
  TRACKSERVICES before = ql::reader::setTrackServices(s);
  TRACKWINDOW w;
  w.wClient = client_;
  TRACKHIT hit;
  EXPECT_EQ(CDBREFOBJECTID(HITOBJECTATPOINT(nullptr, POINT{200, 200}, &w, &hit)), low);
  CDBDEREFVALUE(hit.dwObject);
  // A reference that names no page finds nothing.
  EXPECT_FALSE(ql::reader::storeHitTest(client_, bookRef_, POINT{200, 200}, &hit));
  ql::reader::setTrackServices(before);
}

}  // namespace
