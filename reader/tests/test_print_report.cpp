// Printing beyond plain pages: a pages-where range and its two messages,
// pages scaled to the printer's margins, headers and footers with the sheet's
// page number and the date, reports of record fields over a 40-page book
// under a condition, Cancel in the "Printing" box, and an output folder that
// does not exist.
#include "reader/tests/print_fixture.h"

namespace {

using printtest::kPages;
using printtest::PrintReportTest;
namespace rd = ql::reader;

TEST_F(PrintReportTest, PagesWhereTakesThePagesTheConditionHoldsFor) {
  std::vector<int> pages;
  ASSERT_TRUE(rd::pagesWhere(main(), "name of self contains \"Paris\"", &pages));
  EXPECT_EQ(pages, (std::vector<int>{1, 6, 11, 16, 21, 26, 31, 36}));
  ASSERT_TRUE(rd::pagesWhere(main(), "char 2 of name of self is \"3\"", &pages));
  EXPECT_EQ(pages, (std::vector<int>{3, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39}));
  EXPECT_EQ(main()->dwPageNumber, 1u);
  EXPECT_EQ(countLog("messagebox"), 0);

  // A condition that does not compile, and one that no page meets.
  struct Case {
    const char* condition;
    const char* message;
  };
  for (const Case& c : {Case{"name of self is", "Syntaxe erron"}, Case{"   ", "Syntaxe erron"},
                        Case{"name of self contains \"Rome\"", "Aucune page ne correspond"}}) {
    readertest::g_log.clear();
    rd::pagesWhere(main(), c.condition, &pages);
    EXPECT_TRUE(pages.empty()) << c.condition;
    EXPECT_EQ(boxes(c.message), 1) << c.condition;
  }
  // Nothing prints for a range that takes no page.
  rd::PrintSettings where;
  where.range = rd::PageRange::Where;
  where.where = "name of self contains \"Rome\"";
  EXPECT_FALSE(rd::printPages(rd::pagesOfRange(where)));
  EXPECT_FALSE(std::filesystem::exists(path("out.pdf")));
}

TEST_F(PrintReportTest, PagesPrintAtTheirSizeOrScaledIntoTheMarginsChosen) {
  // The page is 9600 twips wide (2000 pixels at 300 dpi), its square covers
  // 150..300 pixels; the sheet's printable area is 2550 x 3300.
  struct Case {
    rd::Scaling scaling;
    POINT red, white;
  };
  const Case cases[] = {
      {rd::Scaling::ActualSize, {170, 170}, {360, 360}},
      // 2550 / 2000: the square covers 191..382.
      {rd::Scaling::FitPrinterMargins, {360, 360}, {170, 170}},
      // Inside margins of an inch left and half an inch elsewhere (300 and
      // 150 pixels): 2100 / 2000, the square at 300 + 157..315, 150 + 157..315.
      {rd::Scaling::FitCustomMargins, {536, 386}, {225, 225}},
  };
  for (const Case& c : cases) {
    rd::PrintSettings& p = rd::printSettings();
    p.scaling = c.scaling;
    p.marginLeft = 1440;
    p.marginRight = p.marginTop = p.marginBottom = 720;
    ASSERT_TRUE(rd::printPages({1}));
    pdftest::Pdf pdf = printed();
    ASSERT_TRUE(pdf.ok);
    int w = 0, h = 0;
    std::vector<uint8_t> img = pdf.image(pdf.pages()[0], w, h);
    EXPECT_EQ(pdftest::pixel(img, w, c.red.x, c.red.y), 0xFF0000u) << static_cast<int>(c.scaling);
    EXPECT_EQ(pdftest::pixel(img, w, c.white.x, c.white.y), 0xFFFFFFu) << static_cast<int>(c.scaling);
  }
}

TEST_F(PrintReportTest, HeadersCarryTheSheetsPageNumberAndFootersTheDate) {
  ASSERT_TRUE(rd::setHeadFootText(rd::HeadFoot::Header, std::string("Page ") + rd::kPlacePage));
  ASSERT_TRUE(rd::setHeadFootText(rd::HeadFoot::Footer, std::string(1, rd::kPlaceDate)));
  rd::PrintSettings range;
  range.range = rd::PageRange::FromTo;
  range.from = 9;
  range.to = 10;
  ASSERT_TRUE(rd::printPages(rd::pagesOfRange(range)));
  EXPECT_FALSE(rd::jobStamp().date.empty());
  pdftest::Pdf pdf = printed();
  ASSERT_TRUE(pdf.ok);
  ASSERT_EQ(pdf.pages().size(), 2u);
  int w = 0, h = 0;
  std::vector<uint8_t> nine = pdf.image(pdf.pages()[0], w, h);
  std::vector<uint8_t> ten = pdf.image(pdf.pages()[1], w, h);
  // "Page 10" reaches further right than "Page 9"; both sit in the band at the top.
  const int band = 60;
  const int r9 = rightmostInk(nine, w, 0, band), r10 = rightmostInk(ten, w, 0, band);
  EXPECT_GT(r9, 0);
  EXPECT_GT(r10, r9);
  // The date at the bottom; the page itself moved down below the header.
  EXPECT_GT(rightmostInk(nine, w, h - band, h), 0);
  EXPECT_EQ(pdftest::pixel(nine, w, 200, 200 + band), 0xFF0000u);
  // Without a header nothing is drawn there and the page is at the top.
  ASSERT_TRUE(rd::setHeadFootText(rd::HeadFoot::Header, ""));
  ASSERT_TRUE(rd::setHeadFootText(rd::HeadFoot::Footer, ""));
  ASSERT_TRUE(rd::printPages({9}));
  pdftest::Pdf plain = printed();
  std::vector<uint8_t> img = plain.image(plain.pages()[0], w, h);
  EXPECT_EQ(rightmostInk(img, w, 0, 100), -1);
  EXPECT_EQ(pdftest::pixel(img, w, 160, 160), 0xFF0000u);
}

TEST_F(PrintReportTest, AReportUnderAConditionTakesOnlyThePagesThatMeetIt) {
  rd::ReportSettings& r = rd::reportSettings();
  r.fields = {fields_[1].id, fields_[0].id};
  r.range = rd::PageRange::Where;
  rd::printSettings().where = "name of self contains \"Nice\"";
  const auto rows = rd::reportRows(main(), r);
  ASSERT_EQ(rows.size(), 8u);
  for (size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(rows[i], (std::vector<std::string>{"Nice", "P" + std::to_string(5 + 5 * i)}));
  // The whole background when no condition is asked; this page alone.
  r.range = rd::PageRange::Background;
  EXPECT_EQ(rd::reportRows(main(), r).size(), static_cast<size_t>(kPages));
  r.range = rd::PageRange::ThisPage;
  EXPECT_EQ(rd::reportRows(main(), r), (std::vector<std::vector<std::string>>{{"Paris", "P1"}}));

  // Printed in columns and in groups, with the page number in the header.
  r.range = rd::PageRange::Where;
  ASSERT_TRUE(rd::setHeadFootText(rd::HeadFoot::Header, std::string(1, rd::kPlacePage)));
  for (rd::PrintKind kind : {rd::PrintKind::Columns, rd::PrintKind::Groups}) {
    r.kind = kind;
    r.fieldNames = true;
    std::filesystem::remove(path("out.pdf"));
    ASSERT_TRUE(rd::printReport());
    pdftest::Pdf pdf = printed();
    ASSERT_TRUE(pdf.ok);
    ASSERT_EQ(pdf.pages().size(), 1u);
    int w = 0, h = 0;
    std::vector<uint8_t> img = pdf.image(pdf.pages()[0], w, h);
    EXPECT_GT(rightmostInk(img, w, 0, 60), 0) << "the header";
    EXPECT_GT(rightmostInk(img, w, 60, 600), 0) << "the rows";
    EXPECT_EQ(rightmostInk(img, w, 1800, h), -1) << "eight rows and no more";
  }
  EXPECT_EQ(main()->dwPageNumber, 1u);
  EXPECT_EQ(countLog("messagebox"), 0);
}

TEST_F(PrintReportTest, CancelInThePrintingBoxStopsTheJobAndLeavesNoFile) {
  char err[160] = {};
  ASSERT_TRUE(PlatformLoadInputScript("press Cancel\n", err, sizeof err)) << err;
  rd::PrintSettings all;
  all.range = rd::PageRange::All;
  EXPECT_FALSE(rd::printPages(rd::pagesOfRange(all)));
  EXPECT_FALSE(std::filesystem::exists(path("out.pdf")));
  EXPECT_EQ(countLog("Impossible d'imprimer"), 0) << "a cancelled job is no failure";
  EXPECT_TRUE(IsWindowEnabled(main()->hwndFrame));
  // The reader goes on.
  EXPECT_EQ(XDLLEXECUTE(0, "go to page 2"), 1);
  pump();
  EXPECT_EQ(main()->dwPageNumber, 2u);
  ASSERT_TRUE(rd::printPages({2}));
  EXPECT_EQ(printed().pages().size(), 1u);
}

TEST_F(PrintReportTest, AMissingOutputFolderFailsWithAMessage) {
  writeProfile("[Printer]\r\nOutput=" + path("no/such/folder/out.pdf") + "\r\n");
  EXPECT_FALSE(rd::printPages({1}));
  EXPECT_EQ(boxes("Probl\xE8me d'impression"), 1);
  EXPECT_TRUE(IsWindowEnabled(main()->hwndFrame));
  EXPECT_EQ(XDLLEXECUTE(0, "print"), 0) << "a script's print fails as a script error";
}

TEST_F(PrintReportTest, TheHeaderDialogInsertsPlaceholdersAndClears) {
  char err[160] = {};
  ASSERT_TRUE(PlatformLoadInputScript("press 2104\npress 2106\npress Close\n", err, sizeof err)) << err;
  EXPECT_EQ(rd::runHeadFootDialog(0, rd::HeadFoot::Header), 1);
  EXPECT_EQ(rd::headFootText(rd::HeadFoot::Header), (std::string{rd::kPlacePage, rd::kPlaceDate}));
  // Cancel keeps what was done but answers 0.
  ASSERT_TRUE(PlatformLoadInputScript("press 2105\npress Cancel\n", err, sizeof err)) << err;
  EXPECT_EQ(rd::runHeadFootDialog(0, rd::HeadFoot::Header), 0);
  EXPECT_EQ(rd::headFootText(rd::HeadFoot::Header), (std::string{rd::kPlacePage, rd::kPlaceDate, rd::kPlaceTime}));
  // Typing goes in at the caret; a placeholder is one unit to move over and delete.
  ASSERT_TRUE(PlatformLoadInputScript("text \"Page \"\npress 2104\nkey LEFT\nkey BACK\nkey END\ntext \"!\"\npress Close\n",
                                      err, sizeof err)) << err;
  EXPECT_EQ(rd::runHeadFootDialog(0, rd::HeadFoot::Footer), 1);
  EXPECT_EQ(rd::headFootText(rd::HeadFoot::Footer), std::string("Page") + rd::kPlacePage + "!");
  ASSERT_TRUE(PlatformLoadInputScript("press C&lear\npress Close\n", err, sizeof err)) << err;
  EXPECT_EQ(rd::runHeadFootDialog(0, rd::HeadFoot::Footer), 1);
  EXPECT_EQ(rd::headFootText(rd::HeadFoot::Footer), "");
  EXPECT_EQ(countLog("no such item"), 0);
}

}  // namespace
