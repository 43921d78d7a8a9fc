// Printing pages of the open book to the platform's PDF printer: one sheet
// a page, each page's objects where the page puts them at the printer's
// resolution, the window back on its page after; the device line's split;
// Print Setup listing one entry per port and writing nothing when the
// current printer is chosen again.
#include "reader/tests/reader_fixture.h"

#include "platform/tests/pdf_reader.h"
#include "reader/libtext.h"
#include "reader/print_sheets.h"
#include "reader/printer.h"

namespace {

using readertest::ObjectSpec;
using readertest::ReaderTest;
namespace rd = ql::reader;

constexpr COLORREF kColours[] = {RGB(255, 0, 0), RGB(0, 160, 0), RGB(0, 0, 255)};
constexpr int kDpi = 300, kTwips = 1440;

// Page n holds a square of its colour, placed further right on each page.
RECT squareOf(int n) {
  const auto left = static_cast<int16_t>(720 + n * 1440);
  return RECT{left, 720, static_cast<int16_t>(left + 720), 1440};
}

class PrintTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    // Each test's own file: tests run side by side.
    writeProfile("[Printer]\r\nOutput=" + path("printed.pdf") + "\r\n");
    std::multimap<int, ObjectSpec> objects;
    for (int n = 0; n < 3; ++n) {
      ObjectSpec o;
      o.bounds = squareOf(n);
      o.fill = o.stroke = kColours[n];
      objects.insert({n + 1, o});
    }
    ASSERT_TRUE(start(makeBook("print.qln", 3, {}, objects)));
    pump();
  }

  pdftest::Pdf printed() { return pdftest::Pdf(readertest::readAll(path("printed.pdf"))); }

  static uint32_t rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
};

TEST_F(PrintTest, EveryPageIsASheetWithItsObjectsInPlace) {
  ASSERT_EQ(XDLLEXECUTE(0, "print 3 pages"), 1);
  EXPECT_EQ(countLog("messagebox"), 0);
  pdftest::Pdf pdf = printed();
  ASSERT_TRUE(pdf.ok);
  auto pages = pdf.pages();
  ASSERT_EQ(pages.size(), 3u);
  for (int n = 0; n < 3; ++n) {
    int w = 0, h = 0;
    std::vector<uint8_t> img = pdf.image(pages[static_cast<size_t>(n)], w, h);
    ASSERT_FALSE(img.empty()) << "page " << n + 1;
    RECT r = squareOf(n);
    auto at = [&](int tx, int ty) { return pdftest::pixel(img, w, tx * kDpi / kTwips, ty * kDpi / kTwips); };
    EXPECT_EQ(at((r.left + r.right) / 2, (r.top + r.bottom) / 2), rgb(kColours[n])) << "page " << n + 1;
    // The other pages' squares are not on this sheet.
    for (int m = 0; m < 3; ++m) {
      if (m == n) continue;
      RECT o = squareOf(m);
      EXPECT_NE(at((o.left + o.right) / 2, (o.top + o.bottom) / 2), rgb(kColours[m])) << "page " << n + 1;
    }
  }
  EXPECT_EQ(main()->dwPageNumber, 1u);
  EXPECT_TRUE(IsWindowEnabled(main()->hwndFrame)) << "the frame takes input again";
}

TEST_F(PrintTest, PrintAllTakesEveryPageAndEjectNothing) {
  XDLLEXECUTE(0, "go to page 3");
  pump();
  ASSERT_EQ(XDLLEXECUTE(0, "print all pages"), 1);
  pdftest::Pdf pdf = printed();
  ASSERT_TRUE(pdf.ok);
  EXPECT_EQ(pdf.pages().size(), 3u);
  std::filesystem::remove(path("printed.pdf"));
  EXPECT_EQ(XDLLEXECUTE(0, "print eject"), 1);
  EXPECT_FALSE(std::filesystem::exists(path("printed.pdf")));
}

TEST_F(PrintTest, PrintAloneTakesThisPage) {
  XDLLEXECUTE(0, "go to page 2");
  pump();
  ASSERT_EQ(XDLLEXECUTE(0, "print"), 1);
  pdftest::Pdf pdf = printed();
  ASSERT_TRUE(pdf.ok);
  ASSERT_EQ(pdf.pages().size(), 1u);
  int w = 0, h = 0;
  std::vector<uint8_t> img = pdf.image(pdf.pages()[0], w, h);
  RECT r = squareOf(1);
  EXPECT_EQ(pdftest::pixel(img, w, (r.left + r.right) / 2 * kDpi / kTwips, (r.top + r.bottom) / 2 * kDpi / kTwips),
            rgb(kColours[1]));
  EXPECT_EQ(main()->dwPageNumber, 2u);
}

// Print Setup: one entry per port of each installed printer; choosing the
// current one writes nothing, another writes its device line.
TEST_F(PrintTest, PrintSetupListsPortsAndWritesTheChoice) {
  WriteProfileString("devices", "Laser", "HPPCL,LPT1:,LPT2:");
  WriteProfileString("devices", "Jet", "JETDRV,COM1:");
  WriteProfileString("windows", "device", "Laser,HPPCL,LPT1:");
  auto deviceLine = [] {
    char buf[128] = {};
    GetProfileString("windows", "device", "", buf, sizeof buf);
    return std::string(buf);
  };
  char err[160] = {};
  ASSERT_TRUE(PlatformLoadInputScript("press OK\n", err, sizeof err)) << err;
  EXPECT_TRUE(rd::runPrintSetup());
  EXPECT_EQ(deviceLine(), "Laser,HPPCL,LPT1:") << "the same printer is not written again";
  ASSERT_TRUE(PlatformLoadInputScript("select 1802 \"Laser sur LPT2:\"\npress OK\n", err, sizeof err)) << err;
  EXPECT_TRUE(rd::runPrintSetup());
  EXPECT_EQ(deviceLine(), "Laser,HPPCL,LPT2:");
  ASSERT_TRUE(PlatformLoadInputScript("select 1802 \"Jet sur COM1:\"\npress Cancel\n", err, sizeof err)) << err;
  EXPECT_FALSE(rd::runPrintSetup());
  EXPECT_EQ(deviceLine(), "Laser,HPPCL,LPT2:") << "Cancel writes nothing";
  EXPECT_EQ(countLog("no such item"), 0);
}

TEST_F(PrintTest, TheDeviceLineSplitsAtItsCommas) {
  struct Case {
    const char* line;
    const char* device;
    const char* driver;
    const char* port;
  };
  const Case cases[] = {
      {"Laser,HPPCL,LPT1:", "Laser", "HPPCL", "LPT1:"},
      {"Laser, HPPCL,  LPT1:", "Laser", "HPPCL", "LPT1:"},
      {"Laser", "Laser", "", ""},
      {"", "", "", ""},
      {",,FILE:", "", "", "FILE:"},
  };
  for (const Case& c : cases) {
    rd::DeviceLine d = rd::splitDeviceLine(c.line);
    EXPECT_EQ(d.device, c.device) << c.line;
    EXPECT_EQ(d.driver, c.driver) << c.line;
    EXPECT_EQ(d.port, c.port) << c.line;
  }
}

// The first page's EnterPage handler prints while the reader starts, before
// its window shows: the sheet has the page's square all the same.
TEST_F(ReaderTest, PrintingFromTheFirstEnterPageAtStartUpDrawsThePage) {
  writeProfile("[Printer]\r\nOutput=" + path("printed.pdf") + "\r\n");
  ObjectSpec o;
  o.bounds = squareOf(0);
  o.fill = o.stroke = kColours[0];
  ASSERT_TRUE(start(makeBook("print.qln", 2, {{1, "to handle enterPage\n  print\nend"}}, {{1, o}})));
  pump();
  pdftest::Pdf pdf(readertest::readAll(path("printed.pdf")));
  ASSERT_TRUE(pdf.ok);
  ASSERT_EQ(pdf.pages().size(), 1u);
  int w = 0, h = 0;
  std::vector<uint8_t> img = pdf.image(pdf.pages()[0], w, h);
  const RECT r = squareOf(0);
  EXPECT_EQ(pdftest::pixel(img, w, (r.left + r.right) / 2 * kDpi / kTwips, (r.top + r.bottom) / 2 * kDpi / kTwips),
            0xFF0000u);
}

}  // namespace
