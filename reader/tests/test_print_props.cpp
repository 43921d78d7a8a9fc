// The printing system properties read and write the reader's print
// settings: a margin set by a script is the margin the next job takes, the
// report's fields go by name, the condition is kept as text, and a value out
// of its range is a script error that changes nothing.
#include "reader/tests/print_fixture.h"

namespace {

using printtest::PrintReportTest;
namespace rd = ql::reader;

std::string valueOf(const std::string& expr) { return rd::evaluateText(expr, 256).value_or("(none)"); }

TEST_F(PrintReportTest, PrintingPropertiesAreTheReadersPrintSettings) {
  ASSERT_EQ(XDLLEXECUTE(0, "set printerleftmargin to 1440\nset printertopmargin to 360\n"
                           "set printerborders to true\nset printerpagebitmap to true\nset printerscaling to 2"), 1);
  const rd::PrintSettings& p = rd::printSettings();
  EXPECT_EQ(p.marginLeft, 1440);
  EXPECT_EQ(p.marginTop, 360);
  EXPECT_TRUE(p.borders);
  EXPECT_TRUE(p.asBitmap);
  EXPECT_EQ(p.scaling, rd::Scaling::FitCustomMargins);
  EXPECT_EQ(valueOf("printerleftmargin"), "1440");
  EXPECT_EQ(valueOf("printerborders"), "true");
  EXPECT_EQ(valueOf("printerscaling"), "2");

  ASSERT_EQ(XDLLEXECUTE(0, "set printermargins to 10,20,30,40\nset printerarrangement to 2,2\n"
                           "set printergutters to 288,144\nset printergroupsacross to 3"), 1);
  EXPECT_EQ(p.marginLeft, 10);
  EXPECT_EQ(p.marginTop, 20);
  EXPECT_EQ(p.marginRight, 30);
  EXPECT_EQ(p.marginBottom, 40);
  EXPECT_EQ(rd::pagesPerSheet(p), 4);
  EXPECT_EQ(rd::reportSettings().gutterWidth, 288);
  EXPECT_EQ(rd::reportSettings().gutterHeight, 144);
  EXPECT_EQ(rd::reportSettings().groupsAcross, 3);
  EXPECT_EQ(valueOf("printermargins"), "10,20,30,40");
  EXPECT_EQ(valueOf("printerarrangement"), "2,2");

  // The report's fields by name, in the order given; their widths are the fields'.
  ASSERT_EQ(XDLLEXECUTE(0, "set printerfields to \"City,Code\"\nset printerfieldnames to true"), 1);
  EXPECT_EQ(rd::reportSettings().fields, (std::vector<DWORD>{fields_[1].id, fields_[0].id}));
  EXPECT_TRUE(rd::reportSettings().fieldNames);
  EXPECT_EQ(valueOf("printerfields"), "City,Code");
  EXPECT_EQ(valueOf("printerfieldwidths"), "3120,1920");
  ASSERT_EQ(XDLLEXECUTE(0, "set printerconditions to \"name of self contains \" & quote & \"Nice\" & quote"), 1);
  EXPECT_EQ(p.where, "name of self contains \"Nice\"");
  EXPECT_EQ(valueOf("printername"), "PDF Printer");

  // Out of range: an error, and the setting stays.
  struct Bad {
    const char* statement;
  };
  for (const Bad& b : {Bad{"set printergroupsacross to 5"}, Bad{"set printerfields to \"City,Nowhere\""},
                       Bad{"set printerleftmargin to -1"}, Bad{"set printerscaling to 3"},
                       Bad{"set printerarrangement to 3,1"}}) {
    EXPECT_EQ(XDLLEXECUTE(0, b.statement), 0) << b.statement;
  }
  EXPECT_EQ(rd::reportSettings().groupsAcross, 3);
  EXPECT_EQ(rd::reportSettings().fields.size(), 2u);
  EXPECT_EQ(p.marginLeft, 10);
  EXPECT_EQ(p.scaling, rd::Scaling::FitCustomMargins);
  EXPECT_EQ(rd::pagesPerSheet(p), 4);
}

}  // namespace
