// The magnified repaint: at zoom 2 the page is drawn off the screen at its
// own size and stretched, so a one-pixel outline becomes two pixels wide;
// without an off-screen image the area is still drawn, and the low-memory
// warning is given once until an image can be had again.
#include <gtest/gtest.h>

#include "ql30utl/units.h"
#include "reader/offscreen.h"
#include "reader/tests/reader_fixture.h"

namespace {

using readertest::ReaderTest;

constexpr DWORD kRed = 0xFF0000, kBlack = 0x000000;
const char kWarning[] = "\" \"La m\xE9moire syst\xE8me est basse.";  // the box, not its text control

class OffscreenTest : public ReaderTest {
 protected:
  static void repaintAll() {
    RECT all{0, 0, 9600, 7200};
    VIEWERREC* m = main();
    for (int level = 0; level < IM_LEVELS; ++level) IMDAMAGERECT(m->hClient, level, &all);
    CDBSTATUS st = 0;
    CDBSYNCSCREENS(&st, m->hClient);
    pump();
  }
  void TearDown() override {
    ql::reader::refuseOffscreenForTesting(false);
    ReaderTest::TearDown();
  }
};

TEST_F(OffscreenTest, AtZoomTwoTheWholePageIsMagnifiedAndAMissingImageIsSaidOnce) {
  readertest::ObjectSpec o;
  o.bounds = RECT{1440, 1440, 2880, 2880};
  o.fill = RGB(255, 0, 0);
  o.stroke = RGB(0, 0, 0);
  ASSERT_TRUE(start(makeBook("magnified.qln", 1, {}, {{1, o}})));
  pump();
  const int left = PXTTOCXT(1440), right = PXTTOCXT(2880);
  main()->zoom = 2;
  repaintAll();
  EXPECT_EQ(clientPixel(2 * left, 2 * left + 20), kBlack);  // the outline, both of its pixels
  EXPECT_EQ(clientPixel(2 * left + 1, 2 * left + 20), kBlack);
  EXPECT_EQ(clientPixel(2 * left + 2, 2 * left + 20), kRed);
  EXPECT_EQ(clientPixel(2 * right - 6, 2 * right - 6), kRed);
  EXPECT_EQ(countLog(kWarning), 0);
  // A paint of the window (what a window moved away leaves) is magnified alike.
  HDC dc = GetDC(main()->hwndClient);
  RECT client;
  GetClientRect(main()->hwndClient, &client);
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(main()->hwndClient, dc);
  InvalidateRect(main()->hwndClient, nullptr, FALSE);
  pump();
  for (int k = 2 * left + 2; k < 2 * right - 2; k += 8) EXPECT_EQ(clientPixel(k, k), kRed) << k;
  EXPECT_EQ(clientPixel(2 * right + 8, 2 * right + 8), 0xFFFFFFu);

  // No image: drawn all the same, and said once for two repaints.
  ql::reader::refuseOffscreenForTesting(true);
  repaintAll();
  repaintAll();
  EXPECT_EQ(clientPixel(2 * left + 20, 2 * left + 20), kRed);
  EXPECT_EQ(countLog(kWarning), 1);
  // An image had again makes the warning possible again.
  ql::reader::refuseOffscreenForTesting(false);
  repaintAll();
  ql::reader::refuseOffscreenForTesting(true);
  repaintAll();
  EXPECT_EQ(countLog(kWarning), 2);
  main()->zoom = 1;
}

}  // namespace
