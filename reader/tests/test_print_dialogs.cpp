// The print dialogs answered from the input script: Print Pages takes a
// from/to range and refuses a bad number or condition; its options convert
// the margins between units and refuse a margin that is no length; Print
// Report builds the print list in the order chosen and keeps it; Define
// Where builds its condition text; pages share sheets by the arrangement
// and print as a bitmap; the preview shows the sheets in the main window.
#include "reader/print_dialogs.h"
#include "reader/print_preview.h"
#include "reader/statusbar.h"
#include "reader/tests/print_fixture.h"

namespace {

using printtest::PrintReportTest;
namespace rd = ql::reader;

void answer(const std::string& script) {
  char err[160] = {};
  ASSERT_TRUE(PlatformLoadInputScript(script.c_str(), err, sizeof err)) << err;
}

// The red squares a sheet shows: their centres, in sheet pixels.
int redPixelsAt(const std::vector<uint8_t>& img, int w, const std::vector<POINT>& points) {
  int n = 0;
  for (POINT p : points) n += pdftest::pixel(img, w, p.x, p.y) == 0xFF0000u;
  return n;
}

TEST_F(PrintReportTest, PrintPagesTakesAFromToRangeAndRefusesBadNumbers) {
  answer("press 2703\nsettext 2705 \"x\"\npress Print\npress OK\nsettext 2705 \"3\"\nsettext 2706 \"5\"\npress Print\n");
  rd::printPagesCommand();
  EXPECT_EQ(boxes("Nombre non valide"), 1);
  EXPECT_EQ(rd::printSettings().range, rd::PageRange::FromTo);
  EXPECT_EQ(rd::printSettings().from, 3);
  EXPECT_EQ(rd::printSettings().to, 5);
  pdftest::Pdf pdf = printed();
  ASSERT_TRUE(pdf.ok);
  EXPECT_EQ(pdf.pages().size(), 3u);

  // From past To holds no page: said, and the dialog stays.
  readertest::g_log.clear();
  answer("settext 2705 \"5\"\nsettext 2706 \"3\"\npress Print\npress OK\npress Cancel\n");
  EXPECT_EQ(rd::runPrintPagesDialog(0), rd::kDlgResultCancel);
  EXPECT_EQ(boxes("Nombre non valide"), 1);
  EXPECT_EQ(rd::printSettings().from, 3);

  // A condition typed chooses Pages Where; one that does not compile keeps
  // the dialog open; Cancel keeps the settings as they were.
  readertest::g_log.clear();
  answer("settext 2613 \"name of self is\"\npress Print\npress OK\npress Cancel\n");
  EXPECT_EQ(rd::runPrintPagesDialog(0), rd::kDlgResultCancel);
  EXPECT_EQ(boxes("Syntaxe erron"), 1);
  EXPECT_EQ(rd::printSettings().range, rd::PageRange::FromTo);
  answer("settext 2613 \"name of self contains \\\"Lyon\\\"\"\npress Print\n");
  EXPECT_EQ(rd::runPrintPagesDialog(0), rd::kDlgResultPrint);
  EXPECT_EQ(rd::printSettings().range, rd::PageRange::Where);
  EXPECT_EQ(rd::pagesOfRange(rd::printSettings()).size(), 8u);
  EXPECT_EQ(countLog("no such item"), 0);
}

TEST_F(PrintReportTest, PageOptionsConvertMarginsBetweenUnitsAndRefuseBadOnes) {
  EXPECT_EQ(rd::marginText(720, false), "0.500");
  EXPECT_EQ(rd::marginText(1440, true), "2.540");
  EXPECT_EQ(rd::marginText(-360, false), "-0.250");
  // 0.500 inch shown in centimetres is 1.270; the margins come back in page units.
  answer("press 2752\nselect 2761 \"centimeters\"\nsettext 2754 \"2.54\"\npress 2757\npress OK\n");
  EXPECT_EQ(rd::runPrintOptionsDialog(0), 1);
  const rd::PrintSettings& p = rd::printSettings();
  EXPECT_EQ(p.scaling, rd::Scaling::FitCustomMargins);
  EXPECT_TRUE(p.centimetres);
  EXPECT_EQ(p.marginLeft, 720);
  EXPECT_EQ(p.marginRight, 1440);
  EXPECT_TRUE(p.asBitmap);
  // A margin that is no length: 4010, and the dialog stays until Cancel.
  answer("settext 2753 \"a lot\"\npress OK\npress OK\npress Cancel\n");
  EXPECT_EQ(rd::runPrintOptionsDialog(0), 0);
  EXPECT_EQ(boxes("Nombre non valide"), 1);
  EXPECT_EQ(rd::printSettings().marginLeft, 720);
  // A margin the text rounds (1234 page units shows as 0.856) stays exact
  // through OK and through a change of units there and back.
  rd::printSettings().marginTop = 1234;
  answer("press OK\n");
  EXPECT_EQ(rd::runPrintOptionsDialog(0), 1);
  EXPECT_EQ(rd::printSettings().marginTop, 1234);
  answer("select 2761 \"inches\"\nselect 2761 \"centimeters\"\npress OK\n");
  EXPECT_EQ(rd::runPrintOptionsDialog(0), 1);
  EXPECT_EQ(rd::printSettings().marginTop, 1234);
}

TEST_F(PrintReportTest, PrintReportKeepsThePrintListInTheOrderChosen) {
  // The available list's last entry is selected: City, then Code.
  answer("press 2616\npress 2616\npress 2606\npress 2609\npress Print\n");
  EXPECT_EQ(rd::runPrintReportDialog(0), rd::kDlgResultPrint);
  const rd::ReportSettings& r = rd::reportSettings();
  EXPECT_EQ(r.fields, (std::vector<DWORD>{fields_[1].id, fields_[0].id}));
  EXPECT_EQ(r.kind, rd::PrintKind::Groups);
  EXPECT_EQ(r.groupsAcross, 3);
  EXPECT_EQ(r.range, rd::PageRange::Background);
  // Reopened, the list is as it was; Remove and Clear give fields back.
  answer("press Print\n");
  EXPECT_EQ(rd::runPrintReportDialog(0), rd::kDlgResultPrint);
  EXPECT_EQ(rd::reportSettings().fields, (std::vector<DWORD>{fields_[1].id, fields_[0].id}));
  answer("press 2615\npress Preview\n");
  EXPECT_EQ(rd::runPrintReportDialog(0), rd::kDlgResultPreview);
  EXPECT_EQ(rd::reportSettings().fields, (std::vector<DWORD>{fields_[1].id}));
  answer("press 2617\npress Cancel\n");
  EXPECT_EQ(rd::runPrintReportDialog(0), rd::kDlgResultCancel);
  EXPECT_EQ(rd::reportSettings().fields.size(), 1u) << "Cancel keeps the list";
  EXPECT_EQ(countLog("no such item"), 0);
  // With every field chosen Add cannot be pressed; with none, Remove and Clear cannot.
  readertest::g_log.clear();
  answer("press 2616\npress 2616\npress 2617\npress 2615\npress 2617\npress Cancel\n");
  EXPECT_EQ(rd::runPrintReportDialog(0), rd::kDlgResultCancel);
  EXPECT_EQ(countLog("press \"2616\": the control is disabled"), 1);
  EXPECT_EQ(countLog("press \"2615\": the control is disabled"), 1);
  EXPECT_EQ(countLog("press \"2617\": the control is disabled"), 1);
}

TEST_F(PrintReportTest, DefineWhereBuildsItsConditionFromItsPieces) {
  struct Case {
    const char* value;
    bool number;
    const char* condition;
  };
  const Case cases[] = {
      {"Paris", false, "Text of RecordField \"City\" contains \"Paris\""},
      {"\"Paris\"", false, "Text of RecordField \"City\" contains \"Paris\""},
      {"   ", false, "Text of RecordField \"City\" contains \"\""},
      {"", false, "Text of RecordField \"City\" contains \"\""},
      {"12", true, "Text of RecordField \"City\" contains 12"},
  };
  for (const Case& c : cases) EXPECT_EQ(rd::conditionText("City", "contains", c.value, c.number), c.condition) << c.value;
  // Through the dialog: its pieces are chosen by name; Cancel writes nothing.
  answer("press 2612\nselect 3108 \"City\"\nselect 3107 \"is not\"\nsettext 3105 \"Nice\"\npress Cancel\n"
         "press Print\n");
  EXPECT_EQ(rd::runPrintReportDialog(0), rd::kDlgResultPrint);
  EXPECT_EQ(countLog("no such item"), 0);
  EXPECT_EQ(countLog("dialog \"Define Where\" result 0"), 1);
  EXPECT_EQ(rd::printSettings().where, "");
  EXPECT_EQ(rd::reportSettings().range, rd::PageRange::Background);
}

TEST_F(PrintReportTest, TwoPagesShareASheetAndPrintAsABitmapTheSame) {
  rd::printSettings().arrangement = 1;  // two pages a sheet
  ASSERT_TRUE(rd::printPages({1, 2, 3}));
  pdftest::Pdf pdf = printed();
  ASSERT_TRUE(pdf.ok);
  ASSERT_EQ(pdf.pages().size(), 2u);
  // Each half (2550 x 1650 pixels) takes a page of 2000 x 1500, scaled by
  // 1650/1500 to fit: the square's centre (225, 225) lands at 247, and 247
  // below the middle in the second half.
  int w = 0, h = 0;
  std::vector<uint8_t> first = pdf.image(pdf.pages()[0], w, h);
  EXPECT_EQ(redPixelsAt(first, w, {{247, 247}, {247, 1650 + 247}}), 2);
  std::vector<uint8_t> second = pdf.image(pdf.pages()[1], w, h);
  EXPECT_EQ(redPixelsAt(second, w, {{247, 247}, {247, 1650 + 247}}), 1) << "the third page alone";

  rd::printSettings() = rd::PrintSettings{};
  rd::printSettings().asBitmap = true;
  ASSERT_TRUE(rd::printPages({1}));
  pdftest::Pdf bitmap = printed();
  std::vector<uint8_t> img = bitmap.image(bitmap.pages()[0], w, h);
  EXPECT_EQ(redPixelsAt(img, w, {{225, 225}}), 1);
  EXPECT_EQ(redPixelsAt(img, w, {{400, 400}}), 0);
}

TEST_F(PrintReportTest, ThePreviewShowsTheSheetsOneAtATimeInTheMainWindow) {
  rd::printSettings().range = rd::PageRange::FromTo;
  rd::printSettings().from = 2;
  rd::printSettings().to = 4;
  rd::printKind() = rd::PrintKind::Pages;
  ASSERT_TRUE(rd::openPreview());
  pump();
  EXPECT_TRUE(ql::reader::shell().fPreviewMode);
  EXPECT_EQ(rd::previewSheets(), 3u);
  EXPECT_EQ(rd::statusBarText(main()), "Page imprim\xE9" "e 1");
  // The sheet is white on grey; the page's red square is where the printer
  // puts it, scaled: (225, 225) of 2550 pixels across.
  HWND w = rd::previewWindow();
  RECT c;
  GetClientRect(w, &c);
  POINT o{0, 0};
  ClientToScreen(w, &o);
  const int sheetW = std::min(c.right - 16, (c.bottom - 16) * 2550 / 3300);
  const int left = (c.right - sheetW) / 2, top = (c.bottom - sheetW * 3300 / 2550) / 2;
  auto at = [&](int sx, int sy) { return PlatformScreenPixel(o.x + left + sx * sheetW / 2550, o.y + top + sy * sheetW / 2550) & 0xFFFFFF; };
  EXPECT_EQ(at(225, 225), 0xFF0000u);
  EXPECT_EQ(at(1200, 1600), 0xFFFFFFu);
  EXPECT_EQ(PlatformScreenPixel(o.x + 2, o.y + 2) & 0xFFFFFF, 0x808080u);
  // The store's notices are the preview's: a repaint request answers -1 and
  // repaints it, anything else 1.
  EXPECT_EQ(PREVIEWNOTIFYPROC(44, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(PREVIEWNOTIFYPROC(56, 0, 0), 1u);
  // Page Down steps to the next sheet, not past the last.
  for (int i = 0; i < 3; ++i) PostMessage(w, WM_KEYDOWN, VK_NEXT, 1);
  pump();
  EXPECT_EQ(rd::previewSheet(), 2u);
  EXPECT_EQ(rd::statusBarText(main()), "Page imprim\xE9" "e 3");
  // A double-click on the status bar reopens Print Pages: Cancel changes
  // nothing, Preview starts again from the first sheet with the new range.
  answer("press Cancel\n");
  SendMessage(main()->hwndStatus, WM_LBUTTONDBLCLK, 0, 0);
  EXPECT_EQ(rd::previewSheet(), 2u);
  answer("press 2704\npress Preview\n");
  SendMessage(main()->hwndStatus, WM_LBUTTONDBLCLK, 0, 0);
  EXPECT_EQ(rd::previewSheet(), 0u);
  EXPECT_EQ(rd::previewSheets(), static_cast<size_t>(printtest::kPages));
  // The preview keeps the client's place when the frame changes size.
  RECT frame;
  GetWindowRect(main()->hwndFrame, &frame);
  MoveWindow(main()->hwndFrame, frame.left, frame.top, frame.right - frame.left - 100, frame.bottom - frame.top - 60, TRUE);
  pump();
  RECT client, preview;
  GetClientRect(main()->hwndClient, &client);
  GetClientRect(w, &preview);
  EXPECT_EQ(preview.right, client.right);
  EXPECT_EQ(preview.bottom, client.bottom);
  EXPECT_EQ(preview.right, c.right - 100);
  // Menu commands are the preview's: Next does nothing, Exit closes it.
  constexpr WORD kNext = 85, kExit = 70;
  SendMessage(main()->hwndFrame, WM_COMMAND, kNext, 0);
  pump();
  EXPECT_TRUE(rd::previewOpen());
  EXPECT_EQ(main()->dwPageNumber, 1u);
  SendMessage(main()->hwndFrame, WM_COMMAND, kExit, 0);
  pump();
  EXPECT_FALSE(rd::previewOpen());
  EXPECT_FALSE(ql::reader::shell().fQuitRequest) << "Exit closed the preview, not the reader";
  // Escape leaves the preview; the window shows its page again.
  ASSERT_TRUE(rd::openPreview());
  PostMessage(rd::previewWindow(), WM_KEYDOWN, VK_ESCAPE, 1);
  pump();
  EXPECT_FALSE(rd::previewOpen());
  EXPECT_FALSE(ql::reader::shell().fPreviewMode);
  EXPECT_EQ(main()->dwPageNumber, 1u);
  EXPECT_TRUE(IsWindowVisible(main()->hwndClient));
}

TEST_F(PrintReportTest, AReportPreviewsAndPrintsFromThePreview) {
  rd::ReportSettings& r = rd::reportSettings();
  r.fields = {fields_[0].id, fields_[1].id};
  r.range = rd::PageRange::Background;
  rd::printKind() = rd::PrintKind::Columns;
  ASSERT_TRUE(rd::openPreview());
  pump();
  EXPECT_EQ(rd::previewSheets(), 1u) << "40 rows fit one sheet";
  // Print in the reopened Print Report closes the preview and prints the report.
  answer("press Print\n");
  SendMessage(main()->hwndStatus, WM_LBUTTONDBLCLK, 0, 0);
  pump();
  EXPECT_FALSE(rd::previewOpen());
  pdftest::Pdf pdf = printed();
  ASSERT_TRUE(pdf.ok);
  EXPECT_EQ(pdf.pages().size(), 1u);
  // Nothing to show: no preview.
  r.fields.clear();
  EXPECT_FALSE(rd::openPreview());
  EXPECT_FALSE(ql::reader::shell().fPreviewMode);
}

// A custom margin's dotted line on the preview sheet drags: the status bar
// names it with its distance from the sheet's edge, and dropping it sets the
// margin.
TEST_F(PrintReportTest, AMarginDraggedOnThePreviewTakesItsNewPlace) {
  rd::printKind() = rd::PrintKind::Pages;
  rd::printSettings().scaling = rd::Scaling::FitCustomMargins;
  rd::printSettings().marginLeft = 1440;
  ASSERT_TRUE(rd::openPreview());
  pump();
  const rd::PrinterMetrics& m = rd::printerMetrics();
  HWND w = rd::previewWindow();
  RECT c;
  GetClientRect(w, &c);
  const int sheetW = std::min(c.right - 16, (c.bottom - 16) * m.physicalX / m.physicalY);
  const int left = (c.right - sheetW) / 2;
  const int line = left + (m.offsetX + 1440 * m.dpiX / 1440) * sheetW / m.physicalX;
  const int y = c.bottom / 2;
  PostMessage(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(line, y));
  PostMessage(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELONG(line + 40, y));
  pump();
  const int distance = (line + 40 - left) * m.pageTwipsX / sheetW;
  EXPECT_EQ(rd::statusBarTempText(main()), "///Marge de gauche " + rd::marginText(distance, false));
  PostMessage(w, WM_LBUTTONUP, 0, MAKELONG(line + 40, y));
  pump();
  EXPECT_EQ(rd::printSettings().marginLeft, distance - m.offsetX * 1440 / m.dpiX);
  EXPECT_EQ(rd::statusBarTempText(main()), "");
  EXPECT_TRUE(rd::previewOpen());
  // Away from every line nothing drags.
  const int before = rd::printSettings().marginTop;
  PostMessage(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(c.right / 2, y));
  PostMessage(w, WM_LBUTTONUP, 0, MAKELONG(c.right / 2 + 30, y + 30));
  pump();
  EXPECT_EQ(rd::printSettings().marginTop, before);
  EXPECT_EQ(rd::printSettings().marginLeft, distance - m.offsetX * 1440 / m.dpiX);
  rd::closePreview();
}

TEST_F(PrintReportTest, PreviewMeasuresAreNamedAndCountFromTheirEdge) {
  EXPECT_EQ(rd::previewMeasureText(0, 720, false), "///Marge du haut 0.500");
  EXPECT_EQ(rd::previewMeasureText(8, 1440, true), "Largeur de champ 2.540");
  EXPECT_EQ(rd::previewMeasureText(12, 1440, false), "Largeur de champ 1.000") << "above 8 is 8";
  // A sheet of 12240 page units over 200 pixels from 100 to 300.
  EXPECT_EQ(rd::previewDistance(150, 100, 300, 12240, false), 3060);
  EXPECT_EQ(rd::previewDistance(150, 100, 300, 12240, true), 9180);
  EXPECT_EQ(rd::previewDistance(90, 100, 300, 12240, false), 0) << "left of the sheet";
  EXPECT_EQ(rd::previewDistance(310, 100, 300, 12240, true), 0);
}

}  // namespace
