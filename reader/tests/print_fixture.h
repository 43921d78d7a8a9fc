// The fixture of the print tests beyond plain pages: a 40-page book on one
// background with two record fields (Code and City) whose texts are set on
// every page, printed to a PDF of the test's own.
#pragma once

#include <cstring>

#include "platform/tests/pdf_reader.h"
#include "reader/libtext.h"
#include "reader/print_headfoot.h"
#include "reader/print_report.h"
#include "reader/print_sheets.h"
#include "reader/printer.h"
#include "reader/tests/reader_fixture.h"
#include "render/display.h"
#include "store/client.h"
#include "store/members.h"
#include "text/fieldclass.h"
#include "tools/bookdesc/bookdesc.h"

namespace printtest {

using readertest::ReaderTest;
namespace rd = ql::reader;

inline constexpr int kPages = 40;
inline constexpr char kCities[][8] = {"Paris", "Lyon", "Nantes", "Lille", "Nice"};

// A 40-page book on one background with two record fields; page n (from 1)
// shows a red square, and its fields hold "P<n>" and a city, Paris every
// fifth page. The page is named after both ("P6 Paris"): the conditions
// test the page's name, as a script's `name of self`.
inline std::string bookJson() {
  std::string pages;
  for (int i = 1; i <= kPages; ++i)
    pages += std::string(i > 1 ? "," : "") + R"({ "name": "P)" + std::to_string(i) + " " + kCities[(i - 1) % 5] +
             R"(", "background": "Plain", "objects": [ { "type": "Rectangle", "name": "S", "bounds": "720,720,1440,1440",
               "rgbfill": "255,0,0", "rgbstroke": "255,0,0", "pattern": 254, "linestyle": 4 } ] })";
  return R"({ "size": "9600,7200", "backgrounds": [ { "name": "Plain", "objects": [
     { "type": "RecordField", "name": "Code", "bounds": "480,3000,2400,3600" },
     { "type": "RecordField", "name": "City", "bounds": "2880,3000,6000,3600" } ] } ], "pages": [)" +
         pages + "] }";
}

class PrintReportTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    writeProfile("[Printer]\r\nOutput=" + path("out.pdf") + "\r\n");
    std::string error;
    ASSERT_TRUE(ql::bookdesc::buildBook(bookJson(), path(""), path("r.qln"), &error)) << error;
    ASSERT_TRUE(start(path("r.qln")));
    pump();
    fields_ = rd::reportFields(main());
    ASSERT_EQ(fields_.size(), 2u);
    rd::ViewedPages shown(main());
    for (int n = 1; n <= kPages; ++n) {
      ASSERT_TRUE(shown.view(n));
      std::string code = std::to_string(n);
      code.insert(code.begin(), 'P');
      setText(fields_[0].id, code);
      setText(fields_[1].id, kCities[(n - 1) % 5]);
    }
    rd::printSettings() = rd::PrintSettings{};
    rd::reportSettings() = rd::ReportSettings{};
    ASSERT_TRUE(rd::setHeadFootText(rd::HeadFoot::Header, ""));
    ASSERT_TRUE(rd::setHeadFootText(rd::HeadFoot::Footer, ""));
  }

  // Writes a record field's text on the page shown, through its class.
  static void setText(DWORD id, const std::string& text) {
    void* bk = ql::store::context().lpBkgnd;
    std::vector<IMDRAWOBJECT> objects;
    CDBSTATUS st = 0;
    ASSERT_TRUE(ql::render::layerObjectsOf(&st, bk, &objects));
    BYTE* base = static_cast<BYTE*>(bk) - LOWORD(OBJOPTOOH(&st, bk));
    for (const IMDRAWOBJECT& o : objects)
      if (ql::load32(base + o.offset) == id) {
        ASSERT_TRUE(FLDSETTEXTOF(&st, base + o.offset, text.c_str(), static_cast<WORD>(text.size()))) << int(st);
        return;
      }
    FAIL() << "no record field " << id;
  }

  // Message boxes shown whose text holds `part`.
  static int boxes(const std::string& part) {
    int n = 0;
    for (const std::string& l : readertest::g_log)
      if (l.rfind("messagebox ", 0) == 0 && l.find(part) != std::string::npos) ++n;
    return n;
  }

  pdftest::Pdf printed() { return pdftest::Pdf(readertest::readAll(path("out.pdf"))); }

  // The sheet's pixels: any dark pixel in rows [top, bottom) and the
  // rightmost column that has one (-1 for none).
  static int rightmostInk(const std::vector<uint8_t>& img, int w, int top, int bottom) {
    int right = -1;
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < w; ++x)
        if ((pdftest::pixel(img, w, x, y) & 0xFF) < 0x80 && x > right) right = x;
    return right;
  }

  // The leftmost column with a dark pixel in rows [top, bottom) (-1 for none).
  static int leftmostInk(const std::vector<uint8_t>& img, int w, int top, int bottom) {
    int left = -1;
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < w; ++x)
        if ((pdftest::pixel(img, w, x, y) & 0xFF) < 0x80 && (left < 0 || x < left)) left = x;
    return left;
  }

  std::vector<rd::ReportField> fields_;
};

}  // namespace printtest
