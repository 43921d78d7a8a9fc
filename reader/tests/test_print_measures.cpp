// The report's measures dragged on the preview sheet (the status bar names
// each with its value, the drop lays the report out again with the line
// where it was dropped), and the preview's zoom steps and scrolling.
#include <cstdlib>

#include "reader/print_preview.h"
#include "reader/print_report.h"
#include "reader/statusbar.h"
#include "reader/tests/print_fixture.h"

namespace {

using printtest::PrintReportTest;
namespace rd = ql::reader;

constexpr int kGrip = 3;

class MeasureTest : public PrintReportTest {
 protected:
  void SetUp() override {
    PrintReportTest::SetUp();
    rd::ReportSettings& r = rd::reportSettings();
    r.fields = {fields_[0].id, fields_[1].id};
    r.range = rd::PageRange::Background;
  }
  // The layout's measure of that status index as the preview lays it out now.
  static bool measureOf(unsigned index, rd::SheetMeasure* out) {
    auto sheets = rd::reportSheets(main());
    if (!sheets || !sheets->lay()) return false;
    for (const rd::SheetMeasure& m : sheets->measures())
      if (m.index == index) {
        *out = m;
        return true;
      }
    return false;
  }
  // A sheet pixel as the window pixel the preview shows it at.
  static int windowAt(bool vertical, int sheetPixel) {
    const rd::PrinterMetrics& m = rd::printerMetrics();
    const RECT r = rd::previewSheetPlace();
    const int num = r.right - r.left, den = std::max(1, m.physicalX);
    const int origin = vertical ? r.left + m.offsetX * num / den : r.top + m.offsetY * num / den;
    return origin + sheetPixel * num / den;
  }
};

TEST_F(MeasureTest, EachReportMeasureDragsToWhereItIsDropped) {
  struct Case {
    const char* what;
    rd::PrintKind kind;
    bool names;
    unsigned index;
    const char* text;  // its status text's start
    int* setting;      // what the drop changes
  };
  rd::ReportSettings& r = rd::reportSettings();
  const Case cases[] = {
      {"column gutter", rd::PrintKind::Columns, false, 4, "///Reliure des colonnes ", &r.gutterWidth},
      {"row gutter", rd::PrintKind::Columns, false, 5, "///Reliure des lignes ", &r.gutterHeight},
      {"field name", rd::PrintKind::Groups, true, 6, "Nom de champ ", &r.labelWidth},
      {"group height", rd::PrintKind::Groups, false, 7, "Hauteur du groupe ", &r.groupHeight},
      {"field width", rd::PrintKind::Columns, false, 8, "Largeur de champ ", nullptr},
  };
  for (const Case& c : cases) {
    r.kind = c.kind;
    rd::printKind() = c.kind;
    r.fieldNames = c.names;
    ASSERT_TRUE(rd::openPreview()) << c.what;
    pump();
    rd::SheetMeasure m;
    ASSERT_TRUE(measureOf(c.index, &m)) << c.what;
    HWND w = rd::previewWindow();
    RECT client;
    GetClientRect(w, &client);
    const int line = windowAt(m.vertical, m.at), drop = line + 25;
    const int across = m.vertical ? client.bottom / 3 : client.right / 3;
    auto at = [&](int pos) { return m.vertical ? MAKELONG(pos, across) : MAKELONG(across, pos); };
    const int before = c.setting ? *c.setting : 0;
    PostMessage(w, WM_LBUTTONDOWN, MK_LBUTTON, at(line));
    PostMessage(w, WM_MOUSEMOVE, MK_LBUTTON, at(drop));
    pump();
    const std::string shown = rd::statusBarTempText(main());
    EXPECT_EQ(shown.rfind(c.text, 0), 0u) << c.what << ": " << shown;
    PostMessage(w, WM_LBUTTONUP, 0, at(drop));
    pump();
    EXPECT_EQ(rd::statusBarTempText(main()), "") << c.what;
    EXPECT_TRUE(rd::previewOpen()) << c.what;
    if (c.setting) EXPECT_GT(*c.setting, before) << c.what;
    else ASSERT_EQ(r.fieldWidths.size(), 2u) << c.what;
    // Laid out again, the line stands where it was dropped.
    rd::SheetMeasure after;
    ASSERT_TRUE(measureOf(c.index, &after)) << c.what;
    EXPECT_LE(std::abs(windowAt(after.vertical, after.at) - drop), kGrip) << c.what;
    rd::closePreview();
  }
  // The second column keeps the width it printed at when the first one is dragged.
  EXPECT_EQ(r.fieldWidths[1], fields_[1].bounds.right - fields_[1].bounds.left);
}

TEST_F(MeasureTest, ZoomStepsShowTheSheetAtItsSizeAndTheArrowsScrollIt) {
  rd::printKind() = rd::PrintKind::Columns;
  ASSERT_TRUE(rd::openPreview());
  pump();
  HWND w = rd::previewWindow();
  RECT client;
  GetClientRect(w, &client);
  EXPECT_EQ(rd::previewZoom(), 0);
  const RECT fitted = rd::previewSheetPlace();
  EXPECT_LE(fitted.right - fitted.left, client.right);
  // Plus steps up: at 100 % the sheet is as wide on the screen as on paper.
  for (int percent : {50, 75, 100}) {
    PostMessage(w, WM_CHAR, '+', 0);
    pump();
    EXPECT_EQ(rd::previewZoom(), percent);
  }
  const rd::PrinterMetrics& m = rd::printerMetrics();
  const RECT actual = rd::previewSheetPlace();
  EXPECT_NEAR(actual.right - actual.left, m.physicalX * rd::shell().cxLogPixels / m.dpiX, 1);
  // Larger than the window, the sheet scrolls under the arrows; Page Down still steps sheets.
  for (int i = 0; i < 4; ++i) rd::previewZoomStep(1);
  EXPECT_EQ(rd::previewZoom(), 200) << "the largest step stays";
  const RECT big = rd::previewSheetPlace();
  ASSERT_GT(big.right - big.left, client.right);
  PostMessage(w, WM_KEYDOWN, VK_RIGHT, 0);
  PostMessage(w, WM_KEYDOWN, VK_DOWN, 0);
  pump();
  const RECT scrolled = rd::previewSheetPlace();
  EXPECT_LT(scrolled.left, big.left);
  EXPECT_LT(scrolled.top, big.top);
  EXPECT_EQ(rd::previewSheet(), 0u);
  // Minus steps down to the fitted sheet and no further.
  for (int i = 0; i < 7; ++i) PostMessage(w, WM_KEYDOWN, VK_SUBTRACT, 0);
  pump();
  EXPECT_EQ(rd::previewZoom(), 0);
  const RECT back = rd::previewSheetPlace();
  EXPECT_EQ(back.left, fitted.left);
  EXPECT_EQ(back.right, fitted.right);
  rd::closePreview();
}

}  // namespace
