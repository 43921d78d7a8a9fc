// The magnify command on a started reader: the main window shows its page
// magnified, centred where asked and kept inside the page, painted through
// the magnified repaint; a bad factor is a script error.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ql30utl/units.h"
#include "reader/libtext.h"
#include "reader/tests/reader_fixture.h"
#include "reader/viewer.h"
#include "reader/viewer_window.h"
#include "store/propids.h"

namespace {

using readertest::g_log;
using readertest::ReaderTest;

constexpr DWORD kRed = 0xFF0000, kWhite = 0xFFFFFF;

class MagnifyTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    readertest::ObjectSpec box;
    box.bounds = RECT{1440, 1440, 2880, 2880};  // twips
    box.fill = RGB(255, 0, 0);
    box.stroke = RGB(255, 0, 0);
    ASSERT_TRUE(start(makeBook("magnify.qln", 1, {}, {{1, box}})));
    pump();
  }
  static bool run(const std::string& statements) {
    const bool ok = XDLLEXECUTE(0, statements.c_str()) != 0;
    pump();
    return ok && ql::reader::shell().ctx.err.wClass == 0;
  }
  static std::string value(const std::string& expr) {
    std::optional<std::string> v = ql::reader::evaluateText(expr, 256);
    return v ? *v : "<fails>";
  }
  static SIZE shown() {
    RECT c{};
    GetClientRect(main()->hwndClient, &c);
    return SIZE{static_cast<SHORT>(c.right / main()->zoom), static_cast<SHORT>(c.bottom / main()->zoom)};
  }
};

TEST_F(MagnifyTest, TheFactorAndThePointGiveZoomAndScroll) {
  const int left = PXTTOCXT(1440), right = PXTTOCXT(2880);
  ASSERT_EQ(clientPixel(left + 4, left + 4), kRed);
  ASSERT_TRUE(run("magnify 2 at \"0,0\""));
  EXPECT_EQ(value("sysmagnification"), "2");
  EXPECT_EQ(main()->ptScroll.x, 0);
  EXPECT_EQ(main()->ptScroll.y, 0);
  // Each page pixel is two client pixels now.
  EXPECT_EQ(clientPixel(left + 4, left + 4), kWhite) << "left of the magnified box";
  EXPECT_EQ(clientPixel(2 * left + 4, 2 * left + 4), kRed);
  EXPECT_EQ(clientPixel(2 * right - 4, 2 * right - 4), kRed);
  // A point in the middle of the page comes to the middle of the window.
  ASSERT_TRUE(run("magnify 4 at \"4800,3600\""));
  const SIZE s = shown();
  EXPECT_EQ(main()->zoom, 4);
  EXPECT_EQ(main()->ptScroll.x, PXTTOCXT(4800) - s.cx / 2);
  EXPECT_EQ(main()->ptScroll.y, PYTTOCYT(3600) - s.cy / 2);
  // A point at the page's far corner: the scroll stops at the page's edge.
  ASSERT_TRUE(run("magnify 4 at \"9600,7200\""));
  EXPECT_EQ(main()->ptScroll.x, main()->szPagePixels.cx - s.cx);
  EXPECT_EQ(main()->ptScroll.y, main()->szPagePixels.cy - s.cy);
  // Without a factor: back to actual size, then twice.
  ASSERT_TRUE(run("magnify"));
  EXPECT_EQ(main()->zoom, 1);
  EXPECT_EQ(clientPixel(left + 4, left + 4), kRed);
  ASSERT_TRUE(run("magnify"));
  EXPECT_EQ(main()->zoom, 2);
}

TEST_F(MagnifyTest, ABadFactorIsRefusedAndChangesNothing) {
  struct Case {
    const char* command;
    const char* message;  // the error box's text (Windows-1252)
  };
  const Case cases[] = {
      {"magnify 9", "La valeur \\\"9\\\" est en dehors des limites"},
      {"magnify 0", "La valeur \\\"0\\\" est en dehors des limites"},
      {"magnify 1.5", "La valeur \\\"1.5\\\" est en dehors des limites"},
      {"magnify \"big\"", "Ce n'est pas un nombre: big"},
  };
  for (const Case& c : cases) {
    g_log.clear();
    run(c.command);
    EXPECT_EQ(countLog(std::string("messagebox \"Erreur\" \"") + c.message), 1) << c.command;
    EXPECT_EQ(main()->zoom, 1) << c.command;
  }
}

TEST_F(MagnifyTest, TheMagnificationPropertySetsTheZoomToo) {
  const DWORD viewer = main()->vViewer;
  ASSERT_TRUE(VIEWERSETPROP(0, GOPROP_MAGNIFICATION, viewer, 3, nullptr, nullptr));
  EXPECT_EQ(main()->zoom, 3);
  DWORD out = 0;
  ASSERT_TRUE(VIEWERGETPROP(&out, viewer, GOPROP_MAGNIFICATION, nullptr, nullptr, 0));
  EXPECT_EQ(out, 3u);
  EXPECT_FALSE(VIEWERSETPROP(0, GOPROP_MAGNIFICATION, viewer, 9, nullptr, nullptr));
  EXPECT_EQ(ql::reader::shell().ctx.err.wCode, 8095);
  PLERRRESET();
  EXPECT_EQ(main()->zoom, 3);
}

}  // namespace
