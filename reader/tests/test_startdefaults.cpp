// The paragraph defaults a start of the reader gives scripts: no indents and
// a tab every half inch (720 twips), whatever the last run left.
#include <gtest/gtest.h>

#include <string>

#include "reader/libtext.h"
#include "reader/tests/reader_fixture.h"

namespace {

using readertest::ReaderTest;

std::string value(const std::string& expr) {
  std::optional<std::string> v = ql::reader::evaluateText(expr, 256);
  return v ? *v : "<fails>";
}

TEST_F(ReaderTest, AStartGivesTheParagraphDefaultsAfresh) {
  const std::string book = makeBook("defaults.qln", 1);
  ASSERT_TRUE(start(book));
  pump();
  EXPECT_EQ(value("systabspacing"), "720");
  EXPECT_EQ(value("sysindents"), "0,0,0");
  ASSERT_TRUE(XDLLEXECUTE(0, "set systabspacing to 360\nset sysindents to \"10,20,30\""));
  EXPECT_EQ(value("systabspacing"), "360");
  APPSHUTDOWN();
  ql::reader::resetShellForTesting();
  ASSERT_TRUE(start(book));
  pump();
  EXPECT_EQ(value("systabspacing"), "720");
  EXPECT_EQ(value("sysindents"), "0,0,0");
}

}  // namespace
