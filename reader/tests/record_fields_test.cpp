// Record fields from scripts: a record field lives on the background and
// keeps one text per page. A put into `recordfield "R" of this background`
// (or `recordfield "R"`, looked for on the page's background when the page
// has no such object) goes to the shown page's text; another page shows its
// own text, going back shows the first one, and a save and a reopen keep both.
#include <gtest/gtest.h>

#include "reader/libtext.h"
#include "reader/tests/reader_fixture.h"
#include "script/evaluate.h"
#include "tools/bookdesc/bookdesc.h"

namespace {

using readertest::ReaderTest;

const char kRecordBook[] = R"({
  "size": "9600,7200",
  "backgrounds": [ { "name": "Cards", "objects": [
    { "type": "RecordField", "name": "R", "bounds": "480,480,6000,2400",
      "script": "to handle fillIn\n  set text of self to \"Mine\"\nend" } ] } ],
  "pages": [
    { "name": "One", "background": "Cards", "objects": [] },
    { "name": "Two", "background": "Cards", "objects": [] } ]
})";

class RecordFields : public ReaderTest {
 protected:
  bool run(const std::string& text) { return PLEXECUTETEXT(text.c_str(), 0, main()->vPage) != FALSE; }
  void runAndShow(const std::string& text) {
    EXPECT_TRUE(run(text)) << text;
    pump();
  }
  static std::string value(const std::string& expr) {
    return ql::reader::evaluateText(expr, 512).value_or("<no value>");
  }
  std::string build() {
    const std::string book = path("cards.qln");
    std::string error;
    EXPECT_TRUE(ql::bookdesc::buildBook(kRecordBook, path(""), book, &error)) << error;
    return book;
  }
};

// Each way of naming the record field, put and read back the same way.
TEST_F(RecordFields, APutKeepsOneTextPerPage) {
  const std::string book = build();
  ASSERT_TRUE(start(book));
  pump();
  const struct {
    const char* name;
  } kNames[] = {{"recordfield \"R\" of this background"}, {"recordfield \"R\""}, {"recordfield 1"}};
  for (const auto& n : kNames) {
    SCOPED_TRACE(n.name);
    const std::string rf = n.name;
    runAndShow("go to page 1");
    runAndShow("put \"First\" into " + rf);
    EXPECT_EQ(value("text of " + rf), "First");
    runAndShow("go to page 2");
    EXPECT_EQ(value("text of " + rf), "") << "page 2 shows page 1's text";
    runAndShow("put \"Second\" into " + rf);
    EXPECT_EQ(value("text of " + rf), "Second");
    runAndShow("go to page 1");
    EXPECT_EQ(value("text of " + rf), "First");
    runAndShow("put \"\" into " + rf);
    runAndShow("go to page 2");
    runAndShow("put \"\" into " + rf);
  }
}

// A record field's own script, sent a message on a page, changes that page's
// text through `self`.
TEST_F(RecordFields, ItsOwnScriptReachesThePagesText) {
  ASSERT_TRUE(start(build()));
  pump();
  runAndShow("go to page 2");
  runAndShow("send fillIn to recordfield \"R\"");
  EXPECT_EQ(value("text of recordfield \"R\""), "Mine");
  runAndShow("go to page 1");
  EXPECT_EQ(value("text of recordfield \"R\""), "");
}

TEST_F(RecordFields, SavedTextsComeBackWithTheBook) {
  const std::string book = build();
  ASSERT_TRUE(start(book));
  pump();
  runAndShow("put \"Kept one\" into recordfield \"R\"");
  runAndShow("go to page 2");
  runAndShow("put \"Kept two\" into word 1 of recordfield \"R\" of this background");
  runAndShow("save changes to this book");
  // A fresh reader on the saved file (the fixture's folder goes with it).
  const std::string kept = (std::filesystem::temp_directory_path() /
                            ("quillon-cards-" + std::to_string(::getpid()) + ".qln")).string();
  std::filesystem::copy_file(book, kept, std::filesystem::copy_options::overwrite_existing);
  TearDown();
  SetUp();
  std::filesystem::copy_file(kept, book, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove(kept);
  ASSERT_TRUE(start(book));
  pump();
  EXPECT_EQ(value("text of recordfield \"R\""), "Kept one");
  runAndShow("go to page 2");
  EXPECT_EQ(value("text of recordfield \"R\" of this background"), "Kept two");
}

}  // namespace
