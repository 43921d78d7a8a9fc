// A click from the input script all the way down: the store's hit test
// finds the rectangle under the pointer, the tracking sends it its mouse
// messages, its script's `go to next page` reaches the shell, and the
// pointer's cursor follows the real objects of the page.
#include "reader/tests/page_shapes.h"
#include "reader/tests/tracking_fixture.h"

namespace {

using tracktest::TrackingTest;

std::vector<int>* g_shown = nullptr;

class Click : public TrackingTest {
 protected:
  void SetUp() override {
    TrackingTest::SetUp();
    if (HasFatalFailure()) return;
    lists_ = ql::store::layerListServices();
    GRAPHICREGISTERCLASSES();
    IMINSTALLDISPLAY();
    // The fixture's page (the book's second), shown again with the display bound.
    CDBSTATUS st = 0;
    ASSERT_TRUE(CDBVIEWPAGE(&st, client_, FINDPAGE_POSITION, 1)) << int(st);
    if (shownPage != CDBREF_NULL) CDBDEREFVALUE(shownPage);
    shownPage = CDBREFVALUE(pageRef_);
    DWORD bkgnd = CDBCREATEBKGNDREF(&st, pageRef_);
    ql::script::setShownLayer(bookRef_, bkgnd, pageRef_);
    CDBDEREFVALUE(bkgnd);
    // The real hit test and the real sender.
    services.hitTest = nullptr;
    services.sendScript = nullptr;
    ql::reader::setTrackServices(services);
    win.wClient = static_cast<WORD>(client_);
    ql::script::ShellCommandHooks hooks;
    hooks.goTo = [](PLCONTEXT*, DWORD ref) -> BOOL {
      g_shown->push_back(ql::store::layerOf(LOWORD(ref))->iPage + 1);
      return TRUE;
    };
    ql::script::setShellCommandHooks(hooks);
    g_shown = &shown;
    TRACKPOST100(&win);
    drain();
    log.clear();
  }
  void TearDown() override {
    g_shown = nullptr;
    ql::render::resetDisplayForTesting();
    ql::store::setLayerListServices(lists_);
    TrackingTest::TearDown();
  }
  // A rectangle given in client pixels, with a script.
  BYTE* rectangle(RECT px, const std::string& text) {
    RECT r{CXTTOPXT(px.left), CYTTOPYT(px.top), CXTTOPXT(px.right), CYTTOPYT(px.bottom)};
    BYTE* record = nullptr;
    pageshapes::rectangle(pageRef_, r, nextId_++, &record);
    if (!text.empty()) script(record, text);
    return record;
  }

  ql::store::LayerListServices lists_{};
  std::vector<int> shown;
  OBJID nextId_ = 0x3001;
};

TEST_F(Click, AClickOnTheRectangleGoesToTheNextPage) {
  rectangle(RECT{20, 20, 80, 80}, "to handle buttonClick\n  go to next page\nend\n");
  play("click 200 200\nwait 600\nmove 150 150\n");
  EXPECT_TRUE(shown.empty());  // a click elsewhere changes nothing
  play("click 30 30\n");
  EXPECT_EQ(shown, std::vector<int>{3});  // the page after the second
  EXPECT_TRUE(only({"error"}).empty()) << ::testing::PrintToString(log);
}

TEST_F(Click, ThePointerFollowsTheObjectsOfThePage) {
  rectangle(RECT{20, 20, 80, 80}, "");
  CURSORSETNUMBER(&win, CURSOR_WAIT);  // anything but the arrow to begin with
  play("move 30 30\n");
  EXPECT_EQ(GetCursor(), LoadCursor(0, IDC_ARROW));
  EXPECT_NE(win.dwPointer, CDBREF_NULL);  // the rectangle is under the pointer
  play("move 200 200\n");
  EXPECT_EQ(win.dwPointer, CDBREF_NULL);
}

}  // namespace
