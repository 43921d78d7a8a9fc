// Run and the option dialogs' parsers: what Run starts for a file (an
// argument vector, never a shell command line), field lengths and page
// ranges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader/rundlg.h"
#include "reader/tests/reader_fixture.h"

namespace {

using ql::reader::runArguments;
using Words = std::vector<std::string>;

// The file name's ending decides, whatever its case: .qln and .SBK put the reader's own path first
// and the file second, while another file becomes the whole vector by itself.
TEST(RunArguments, BooksRunInTheReaderOtherFilesAsPrograms) {
  EXPECT_EQ(runArguments("/b/x.qln", "/opt/quillon"), (Words{"/opt/quillon", "/b/x.qln"}));
  EXPECT_EQ(runArguments("/b/SYS.SBK", "/opt/quillon"), (Words{"/opt/quillon", "/b/SYS.SBK"}));
  EXPECT_EQ(runArguments("/usr/bin/tool", "/opt/quillon"), (Words{"/usr/bin/tool"}));
  // A name with blanks and shell characters stays one word.
  EXPECT_EQ(runArguments("/b/a b;rm -rf x.qln", "q"), (Words{"q", "/b/a b;rm -rf x.qln"}));
  // A name that is nothing but the extension still counts as a book.
  EXPECT_EQ(runArguments(".qln", "q"), (Words{"q", ".qln"}));
}

TEST(FormatOptions, FieldLengthsAndPageRanges) {
  struct Case {
    const char* text;
    bool ok;
    std::vector<int> lengths;
  };
  // One bad item refuses the whole list: an empty item, a letter, zero or 40000. Blanks around a
  // number are accepted, so " 3 " gives 3.
  const Case cases[] = {
      {"10, 20,5", true, {10, 20, 5}}, {"7", true, {7}},     {"", false, {}},       {"10,,5", false, {}},
      {"10,x", false, {}},             {"0", false, {}},      {"40000", false, {}},  {" 3 ", true, {3}},
  };
  for (const Case& c : cases) {
    std::vector<int> got;
    EXPECT_EQ(ql::reader::parseFieldLengths(c.text, &got), c.ok) << c.text;
    // The lengths are compared only after success; what a refused text leaves in the vector is not
    // pinned down.
    if (c.ok) {
      EXPECT_EQ(got, c.lengths) << c.text;
    }
  }
  // Pages count from 1 and the range must not run backwards, so 2 to 5 passes while 5 to 2 and 0
  // to 2 fail. An empty end is refused too, not read as the last page.
  int a = 0, b = 0;
  EXPECT_TRUE(ql::reader::parsePageRange("2", "5", &a, &b));
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 5);
  EXPECT_FALSE(ql::reader::parsePageRange("5", "2", &a, &b));
  EXPECT_FALSE(ql::reader::parsePageRange("0", "2", &a, &b));
  EXPECT_FALSE(ql::reader::parsePageRange("x", "2", &a, &b));
  EXPECT_FALSE(ql::reader::parsePageRange("1", "", &a, &b));
}

// Global because the starter is a plain function that cannot carry a pointer to the test; it holds
// the words of the latest start only.
Words g_started;
UINT g_answer = 33;
// Stands in for the real start: copies the words up to the null that ends argv, then returns
// g_answer, with which a test picks success (33) or failure (2).
UINT fakeStarter(const char* const* argv, UINT) {
  g_started.clear();
  for (; *argv; ++argv) g_started.emplace_back(*argv);
  return g_answer;
}

class RunTest : public readertest::ReaderTest {
 protected:
  // The fake is taken out before the base class tears down, so later tests in this process do not
  // run with it.
  void TearDown() override {
    ql::reader::setProgramStarter(nullptr);
    readertest::ReaderTest::TearDown();
  }
};

TEST_F(RunTest, StartsTheChosenFileAndReportsAFailure) {
  ASSERT_TRUE(start(makeBook("one.qln", 1)));
  pump();
  ql::reader::setProgramStarter(fakeStarter);
  g_answer = 33;
  const std::string book = path("other.qln");
  EXPECT_TRUE(RUNFILE(book.c_str()));
  ASSERT_EQ(g_started.size(), 2u);
  EXPECT_EQ(g_started[1], book);
  EXPECT_NE(g_started[0].find("reader_tests"), std::string::npos);  // this program itself
  EXPECT_TRUE(RUNFILE("/bin/true"));
  EXPECT_EQ(g_started, Words{"/bin/true"});
  g_answer = 2;
  EXPECT_FALSE(RUNFILE("/no/such/program"));
  // The literal is split after \xE9 because a hex escape takes in every hex digit that follows,
  // and the c of "cuter" is one.
  EXPECT_EQ(countLog("messagebox \"Erreur\" \"Impossible d'ex\xE9" "cuter /no/such/program.\""), 1);
  EXPECT_FALSE(RUNFILE(""));
}

TEST_F(RunTest, FormatDialogsKeepABadNumberOpenAndGiveTheChoice) {
  ASSERT_TRUE(start(makeBook("one.qln", 1)));
  pump();
  char err[128];
  // Fixed fields with a bad width: "Nombre non valide." and the dialog stays;
  // good widths then close it with the choice.
  ASSERT_TRUE(PlatformLoadInputScript("press 4203\nsettext 4205 \"10,x\"\npress OK\npress OK\n"
                                      "settext 4205 \"10, 20\"\npress OK\n",
                                      err, sizeof err))
      << err;
  ql::reader::TextFormat tf;
  // The script has to be loaded before this call, which returns only once the dialog closes. The
  // first OK meets "10,x" and raises the box, the second answers the box, and the third accepts
  // "10, 20".
  ASSERT_TRUE(ql::reader::TEXTFORMATDIALOG(&tf));
  EXPECT_FALSE(tf.delimited);
  EXPECT_EQ(tf.lengths, (std::vector<int>{10, 20}));
  EXPECT_EQ(countLog("\"Nombre non valide.\" style"), 1);  // the box, once

  ASSERT_TRUE(PlatformLoadInputScript("press 4211\nsettext 4208 \"2\"\nsettext 4209 \"4\"\npress 4210\npress OK\n",
                                      err, sizeof err))
      << err;
  ql::reader::BookFormat bf;
  ASSERT_TRUE(ql::reader::BOOKFORMATDIALOG(&bf));
  EXPECT_FALSE(bf.all);
  EXPECT_EQ(bf.from, 2);
  EXPECT_EQ(bf.to, 4);
  EXPECT_TRUE(bf.background);

  ASSERT_TRUE(PlatformLoadInputScript("press Cancel\n", err, sizeof err)) << err;
  // A fresh value, since bf already has all set to false and could not show that Cancel leaves the
  // choice alone.
  ql::reader::BookFormat unchanged;
  EXPECT_FALSE(ql::reader::BOOKFORMATDIALOG(&unchanged));
  EXPECT_TRUE(unchanged.all);
}

}  // namespace
