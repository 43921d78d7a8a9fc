/*
 * Checks what the report functions say and how they end. The Reports fixture installs a sink that
 * stores caption, text and style in g_last and then throws, so a failed check or a fatal report
 * comes back to the test as a C++ exception. The ReportsDefault tests install no sink: one expects
 * the process to end, the other reads the message box back from the dialog log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/user.h"

#include "ql30utl/report.h"

namespace {

struct Box {
  std::string caption, text;
  UINT style;
};
Box g_last;
struct Reported {};

void recordingSink(const char* caption, const char* text, UINT style) {
  g_last = Box{caption, text, style};
  throw Reported{};
}

class Reports : public ::testing::Test {
 protected:
  void SetUp() override { old_ = ql::utl::setReportSink(recordingSink); }
  void TearDown() override { ql::utl::setReportSink(old_); }
  ql::utl::ReportSink old_ = nullptr;
};

// The expected report text holds the line of the QL_ASSERT below, which the first test works out
// as __LINE__ - 6. Adding or removing a line between the two, even a comment, breaks that test.
int checkedHalf(int v) {
  QL_ASSERT(v % 2 == 0, "gdimgr/tests");
  return v / 2;
}

TEST_F(Reports, FailedCheckShowsAssertionBox) {
  EXPECT_EQ(checkedHalf(8), 4);
  int line = __LINE__ - 6;  // the QL_ASSERT line in checkedHalf
  EXPECT_THROW(checkedHalf(7), Reported);
  EXPECT_EQ(g_last.caption, "ASSERTION FAILED");
  EXPECT_EQ(g_last.text, "Expression v % 2 == 0, File gdimgr/tests, Line " + std::to_string(line) + "\n");
  EXPECT_EQ(g_last.style, ql::utl::kBoxTaskModal | ql::utl::kBoxIconStop);
}

TEST_F(Reports, FatalTextNamesSourceOrUnknown) {
  EXPECT_THROW(ql::utl::fatalReport("CAPTION", "store/cdbobj", 1841, ql::utl::kBoxSystemModal, 0xCDB0), Reported);
  EXPECT_EQ(g_last.caption, "CAPTION");
  EXPECT_EQ(g_last.text,
            "A fatal error has occurred in File 'store/cdbobj' line 1841.\nPlease restart Windows and try again.\n"
            "Do not save other books before quitting.\nA fatal error is usually an isolated incident and will not recur.");
  EXPECT_EQ(g_last.style, ql::utl::kBoxSystemModal);
  // The 46 characters end inside the word "line": 35 before the opening quote, 9 for 'Unknown'
  // with its quotes, a space and the "l".
  EXPECT_EQ(std::string(ql::utl::fatalText(nullptr, 164)).substr(0, 46),
            "A fatal error has occurred in File 'Unknown' l");
}

TEST_F(Reports, LongTextsAreCutNotOverrun) {
  std::string huge(5000, 'x');
  std::string t = ql::utl::assertionText(huge.c_str(), "f", 1);
  EXPECT_LT(t.size(), 600u);
  EXPECT_EQ(t.substr(0, 11), "Expression ");
}

TEST(ReportsDefault, DefaultSinkWritesToStderrAndEnds) {
  EXPECT_DEATH(ql::utl::assertionReport("a == b", "gdimgr/x", 12),
               "ASSERTION FAILED\nExpression a == b, File gdimgr/x, Line 12");
}

}  // namespace

// Without a sink of its own, the report is a message box with no owner; on the
// headless display nobody answers it and it takes OK.
std::vector<std::string> g_dialogLog;
TEST(ReportsDefault, DefaultSinkShowsAMessageBox) {
  g_dialogLog.clear();
  PlatformSetDialogLog([](LPCSTR line) { g_dialogLog.emplace_back(line); });
  ql::utl::showReportBox("ASSERTION FAILED", "Expression x, File f, Line 1\n",
                         ql::utl::kBoxTaskModal | ql::utl::kBoxIconStop);
  PlatformSetDialogLog(nullptr);
  // Must stop the test on failure, since front() and back() are undefined on an empty vector.
  ASSERT_GE(g_dialogLog.size(), 2u);
  EXPECT_EQ(g_dialogLog.front(), "messagebox \"ASSERTION FAILED\" \"Expression x, File f, Line 1\\n\" style 0x2010");
  EXPECT_EQ(g_dialogLog.back(), "messagebox \"ASSERTION FAILED\" result 1");
}
