// The virtual printer writes a PDF file, one page a sheet: the file is read
// back here (cross references, page tree, images) and its pixels compared
// with the same drawing made on a surface.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "files_fixture.h"
#include "pdf_reader.h"
#include "platform/surface.h"
#include "platform/windows.h"

namespace {

using pdftest::Pdf;

// Counts the pixels that differ. Buffers of different sizes give the largest size_t, so a
// comparison with 0 fails instead of reading past the shorter one.
size_t differences(const std::vector<uint8_t>& rgb, const ql::platform::gdi::Surface& s) {
  if (rgb.size() != s.pixels.size() * 3) return ~size_t(0);
  size_t d = 0;
  for (size_t i = 0; i < s.pixels.size(); ++i) {
    // The PDF image holds separate red, green and blue bytes, the surface 0x00RRGGBB: bytes 255,
    // 0, 0 become 0x00FF0000.
    uint32_t p = (uint32_t(rgb[3 * i]) << 16) | (uint32_t(rgb[3 * i + 1]) << 8) | rgb[3 * i + 2];
    d += p != s.pixels[i];
  }
  return d;
}

// The sheet functions draw only through the DC they are given, so the same code can run on the
// printer and on the surface it is compared with.
void sheetOne(HDC dc) {
  Rectangle(dc, 100, 100, 900, 600);
  HFONT f = CreateFont(-60, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Times New Roman");
  HGDIOBJ old = SelectObject(dc, f);
  TextOut(dc, 150, 200, "First sheet", 11);
  SelectObject(dc, old);
  DeleteObject(f);
}

void sheetTwo(HDC dc) {
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  // Right and bottom are exclusive, so the rectangle ends exactly on the last pixel, (2549, 3299),
  // of a 2550 x 3300 sheet. A page cut short or shifted would lose that corner.
  RECT r{2000, 3000, 2550, 3300};
  FillRect(dc, &r, red);
  DeleteObject(red);
  Ellipse(dc, 0, 0, 300, 200);
}

// The same drawing on a surface the size of a sheet.
ql::platform::gdi::Surface expected(const std::function<void(HDC)>& draw, int w, int h) {
  // White stands for blank paper, so pixels that nothing draws on must match too.
  ql::platform::gdi::Surface s(w, h, 0x00FFFFFF);
  HDC dc = ql::platform::gdi::CreateSurfaceDC(&s, POINT{0, 0}, RECT{0, 0, int16_t(w), int16_t(h)});
  draw(dc);
  // The DC draws into the local surface and has to be released before that surface is handed back.
  ql::platform::gdi::ReleaseSurfaceDC(dc);
  return s;
}

// Gives each test a fresh printer DC on top of the file fixture, whose home_ folder takes the
// output.
class Printer : public FilesTest {
 protected:
  HDC printer = 0;
  void SetUp() override {
    FilesTest::SetUp();
    printer = CreateDC(nullptr, "Virtual Printer", nullptr, nullptr);
    ASSERT_NE(printer, 0);
  }
  void TearDown() override {
    // A test that deletes the DC itself sets printer to 0, so it is not deleted twice.
    if (printer) DeleteDC(printer);
    FilesTest::TearDown();
  }
};

TEST_F(Printer, EachSheetIsAPageOfTheSheetsPixels) {
  std::string path = home_ + "/out.pdf";
  DOCINFO di{sizeof(DOCINFO), "Report (draft)", path.c_str()};
  ASSERT_GT(StartDoc(printer, &di), 0);
  ASSERT_GT(StartPage(printer), 0);
  sheetOne(printer);
  ASSERT_GT(EndPage(printer), 0);
  ASSERT_GT(StartPage(printer), 0);
  sheetTwo(printer);
  ASSERT_GT(EndPage(printer), 0);
  ASSERT_GT(EndDoc(printer), 0);

  // The file is read only after EndDoc, when the cross references and trailer must be complete.
  Pdf pdf(readFile(path));
  ASSERT_TRUE(pdf.ok) << "header, cross references and trailer";
  EXPECT_NE(pdf.object(1).find("/Type /Catalog /Pages 2 0 R"), std::string::npos);
  // Parentheses delimit strings in PDF, so those in the title must be escaped with a backslash.
  EXPECT_NE(pdf.object(3).find("/Title (Report \\(draft\\))"), std::string::npos);
  EXPECT_EQ(pdf.value(2, "/Count"), 2);
  auto pages = pdf.pages();
  ASSERT_EQ(pages.size(), 2u);
  // 2550 x 3300 pixels at 300 to the inch is 8.5 x 11 inches, and at 72 points to the inch that is
  // the 612 x 792 of the media box.
  int w = GetDeviceCaps(printer, HORZRES), h = GetDeviceCaps(printer, VERTRES);
  ASSERT_EQ(w, 2550);
  ASSERT_EQ(h, 3300);
  std::function<void(HDC)> sheets[2] = {sheetOne, sheetTwo};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NE(pdf.object(pages[i]).find("/MediaBox [0 0 612 792]"), std::string::npos) << "letter paper in points";
    int iw = 0, ih = 0;
    std::vector<uint8_t> rgb = pdf.image(pages[i], iw, ih);
    ASSERT_EQ(iw, w);
    ASSERT_EQ(ih, h);
    ASSERT_FALSE(rgb.empty());
    ql::platform::gdi::Surface want = expected(sheets[i], w, h);
    EXPECT_EQ(differences(rgb, want), 0u);
  }
  int iw = 0, ih = 0;
  std::vector<uint8_t> second = pdf.image(pages[1], iw, ih);
  // Row times width plus column, times 3 bytes a pixel: the last pixel of the sheet, which
  // sheetTwo paints red.
  size_t corner = (size_t(3299) * 2550 + 2549) * 3;
  EXPECT_EQ(second[corner], 255);
  EXPECT_EQ(second[corner + 1], 0);
}

TEST_F(Printer, WithoutAnOutputTheSettingNamesTheFile) {
  std::string path = home_ + "/setting.pdf";
  ASSERT_TRUE(WritePrivateProfileString("Printer", "Output", path.c_str(), "QUILLON.INI"));
  // The null output name is what sends StartDoc to the setting written above.
  DOCINFO di{sizeof(DOCINFO), "From the setting", nullptr};
  ASSERT_GT(StartDoc(printer, &di), 0);
  StartPage(printer);
  EndPage(printer);
  ASSERT_GT(EndDoc(printer), 0);
  Pdf pdf(readFile(path));
  ASSERT_TRUE(pdf.ok);
  // The sheet has nothing drawn on it and still counts as a page.
  EXPECT_EQ(pdf.value(2, "/Count"), 1);
}

TEST_F(Printer, AnOpenSheetIsPrintedByEndDoc) {
  std::string path = home_ + "/open.pdf";
  DOCINFO di{sizeof(DOCINFO), "Open sheet", path.c_str()};
  ASSERT_GT(StartDoc(printer, &di), 0);
  ASSERT_GT(StartPage(printer), 0);
  // The refused call must not disturb the open sheet or add another, which the page count of 1
  // below confirms.
  EXPECT_EQ(StartPage(printer), SP_ERROR) << "one sheet at a time";
  ASSERT_GT(EndDoc(printer), 0);
  Pdf pdf(readFile(path));
  ASSERT_TRUE(pdf.ok);
  EXPECT_EQ(pdf.value(2, "/Count"), 1);
}

TEST_F(Printer, AbortedAndAbandonedDocumentsLeaveNoFile) {
  std::string aborted = home_ + "/aborted.pdf", abandoned = home_ + "/abandoned.pdf";
  DOCINFO di{sizeof(DOCINFO), "Aborted", aborted.c_str()};
  ASSERT_GT(StartDoc(printer, &di), 0);
  StartPage(printer);
  EndPage(printer);
  // The file is already on disk while the document is being printed, so AbortDoc has something to
  // remove.
  EXPECT_TRUE(exists(aborted));
  EXPECT_GT(AbortDoc(printer), 0);
  EXPECT_FALSE(exists(aborted));
  // Aborting closes the document, so there is none left to end.
  EXPECT_EQ(EndDoc(printer), SP_ERROR);

  DOCINFO d2{sizeof(DOCINFO), "Abandoned", abandoned.c_str()};
  ASSERT_GT(StartDoc(printer, &d2), 0);
  StartPage(printer);
  DeleteDC(printer);
  // Tells TearDown that the DC is gone.
  printer = 0;
  EXPECT_FALSE(exists(abandoned));
}

// The abort procedure is asked after each sheet; its FALSE stops the
// document there, and only a printer takes one.
int g_abortCalls = 0;
// Answers TRUE on the first call, when the counter becomes 1, and FALSE on the second. The counter
// is global because a plain function pointer carries no state, so a test using it must reset the
// counter first.
BOOL stopAfterTwo(HDC, int code) {
  EXPECT_EQ(code, 0);
  return ++g_abortCalls < 2;
}

TEST_F(Printer, TheAbortProcedureStopsTheDocument) {
  std::string path = home_ + "/stopped.pdf";
  DOCINFO di{sizeof(DOCINFO), "Stopped", path.c_str()};
  g_abortCalls = 0;
  ASSERT_GT(SetAbortProc(printer, stopAfterTwo), 0);
  ASSERT_GT(StartDoc(printer, &di), 0);
  ASSERT_GT(StartPage(printer), 0);
  EXPECT_EQ(EndPage(printer), 1);
  ASSERT_GT(StartPage(printer), 0);
  // The second answer is FALSE, and EndPage passes that on as its own error code.
  EXPECT_EQ(EndPage(printer), SP_APPABORT);
  EXPECT_EQ(g_abortCalls, 2);
  // The stopped document is still there to be aborted, and aborting it removes the file.
  EXPECT_GT(AbortDoc(printer), 0);
  EXPECT_FALSE(exists(path));
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_EQ(SetAbortProc(screen, stopAfterTwo), SP_ERROR);
  DeleteDC(screen);
}

TEST_F(Printer, CallsOutOfOrderOrToABadFileFail) {
  EXPECT_EQ(StartPage(printer), SP_ERROR) << "no document";
  EXPECT_EQ(EndPage(printer), SP_ERROR);
  EXPECT_EQ(EndDoc(printer), SP_ERROR);
  std::string bad = home_ + "/no/such/folder/x.pdf";
  DOCINFO di{sizeof(DOCINFO), "Bad", bad.c_str()};
  EXPECT_EQ(StartDoc(printer, &di), SP_ERROR);
  // A failed StartDoc leaves no document open; the good one further down can therefore start.
  EXPECT_EQ(StartPage(printer), SP_ERROR);
  std::string good = home_ + "/good.pdf";
  DOCINFO ok{sizeof(DOCINFO), "Good", good.c_str()};
  ASSERT_GT(StartDoc(printer, &ok), 0);
  EXPECT_EQ(StartDoc(printer, &ok), SP_ERROR) << "one document at a time";
  EXPECT_EQ(EndPage(printer), SP_ERROR) << "no sheet started";
  // The refused calls in between did no harm, and a document without sheets can still be ended.
  EXPECT_GT(EndDoc(printer), 0);
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_EQ(StartDoc(screen, &ok), SP_ERROR) << "the display does not print";
  DeleteDC(screen);
}

}  // namespace
