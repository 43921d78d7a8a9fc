// Find and Replace across the fields of a 50-page book built from a
// description: every match the test finds on its own is replaced, the saved
// book holds the new texts, and undo gives each field its text back.
#include <nlohmann/json.hpp>

#include "bookdesc_fixture.h"
#include "tools/bookdesc/bookclient.h"
#include "text/fieldclass.h"
#include "text/search.h"
#include "text/searchdrv.h"
#include "text/textundo.h"

namespace {

using bookdesctest::DescTest;
using Json = nlohmann::ordered_json;

// The first word of a field's text repeats every 8 pages and the word count every 5, so 50 pages
// run past the full cycle of 40 and meet each pairing of the two.
constexpr int kPages = 50;

// Text of field `k` on page `i`: 3 to 7 consecutive entries of `words`, wrapping at 8. Page 0,
// field 1 starts at entry 3 and takes 4 words: "concat cat, cats\r\nscatter". That holds "cat"
// four times but never as a whole word, which keeps the search options apart.
std::string pageText(int i, int k) {
  const char* words[] = {"cat", "Cat", "CAT", "concat", "cat,", "cats", "scatter", "cAt"};
  std::string t;
  for (int w = 0; w < 3 + (i + k) % 5; ++w) {
    // The fourth and seventh words start a new line, so matches also stand right beside a CR LF
    // pair.
    if (w) t += (w % 3 == 0) ? "\r\n" : " ";
    t += words[(i * 7 + k * 3 + w) % 8];
  }
  return t;
}

// The test's own counts: case-blind occurrences, and whole words (runs of
// characters between blanks, tabs and line ends) equal to the word.
std::string lower(std::string s) {
  // Passing a negative char to `tolower` is undefined, hence the cast through unsigned char.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
// Matches don't overlap, since each search resumes after the last hit. `word` must not be empty,
// or the position would never advance.
size_t occurrences(const std::string& text, const std::string& word) {
  size_t n = 0;
  const std::string t = lower(text), w = lower(word);
  for (size_t p = t.find(w); p != std::string::npos; p = t.find(w, p + w.size())) ++n;
  return n;
}
size_t wholeWords(const std::string& text, const std::string& word) {
  size_t n = 0;
  std::string cur;
  // The added blank ends the last word, which would otherwise not be counted. Punctuation stays
  // part of a word, so "cat," does not equal "cat".
  for (char c : text + " ") {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      n += !cur.empty() && lower(cur) == lower(word);
      cur.clear();
    } else {
      cur += c;
    }
  }
  return n;
}

// Builds cats.qln afresh for each test and keeps the texts it put in, so expected counts come from
// `texts_` and not from the search code under test.
class FindReplaceTest : public DescTest {
 protected:
  void SetUp() override {
    DescTest::SetUp();
    // The undo steps are not held by the fixture, so they are emptied on both sides of a test; the
    // check for a depth of 1 relies on it.
    ql::text::clearUndo();
    Json d;
    d["backgrounds"] = Json::array({Json{{"name", "Plain"},
                                         {"objects", Json::array({Json{{"type", "Field"},
                                                                       {"name", "Head"},
                                                                       {"bounds", "0,0,7000,700"},
                                                                       {"text", "cat on the background"}}})}}});
    d["pages"] = Json::array();
    for (int i = 0; i < kPages; ++i) {
      Json objects = Json::array();
      for (int k = 0; k < 2; ++k) {
        texts_.push_back(pageText(i, k));
        objects.push_back(Json{{"type", "Field"},
                               {"name", "F" + std::to_string(k)},
                               {"bounds", std::to_string(720) + "," + std::to_string(900 + 1500 * k) + ",6480," +
                                              std::to_string(2200 + 1500 * k)},
                               {"text", texts_.back()}});
      }
      d["pages"].push_back(Json{{"name", "P" + std::to_string(i)}, {"background", "Plain"}, {"objects", objects}});
    }
    // Goes in front because the search visits the background's field first. Field `k` of page `i`
    // is therefore at index 1 + 2 * i + k.
    texts_.insert(texts_.begin(), "cat on the background");
    std::string error;
    ASSERT_TRUE(build(d.dump(), "cats.qln", &error)) << error;
  }
  void TearDown() override {
    ql::text::clearUndo();
    DescTest::TearDown();
  }
  // The texts of every field in search order.
  static std::vector<std::string> textsOf(ql::bookdesc::BookClient& book) {
    std::vector<std::string> out;
    for (const ql::text::FieldPlace& f : ql::text::fieldsInScope(book.file(), book.book(), 0, {}))
      ql::text::withField(book.file(), f, [&] {
        const char* t = ql::text::textBytes();
        // Built from pointer and length, so the copy doesn't depend on a terminator, and a null
        // pointer gives an empty string only if the length is 0 too.
        out.emplace_back(t ? t : "", ql::text::current().wTextLength);
      });
    return out;
  }
  std::vector<std::string> texts_;  // the background's field, then the pages' in order
};

TEST_F(FindReplaceTest, FindsInEveryFieldOnceInPageOrder) {
  ql::bookdesc::BookClient book;
  CDBSTATUS st = 0;
  ASSERT_TRUE(book.open(&st, path("cats.qln"))) << int(st);
  EXPECT_EQ(textsOf(book), texts_) << "the background's field once, then each page's";
  for (const WORD options : {WORD{0}, WORD{FLDSEARCH_WHOLEWORD}, WORD{FLDSEARCH_MATCHCASE}}) {
    size_t expected = 0;
    for (const std::string& t : texts_) {
      // Whole-word search alone still ignores case, so "cAt" counts here; matching case alone
      // still finds "cat" inside "concat".
      if (options == FLDSEARCH_WHOLEWORD) {
        expected += wholeWords(t, "cat");
      } else if (options == FLDSEARCH_MATCHCASE) {
        for (size_t p = t.find("cat"); p != std::string::npos; p = t.find("cat", p + 3)) ++expected;
      } else {
        expected += occurrences(t, "cat");
      }
    }
    EXPECT_EQ(ql::text::findAll(book.file(), book.book(), "cat", options, {}).size(), expected) << options;
  }
  // This page only: the page's fields after the background's.
  ql::text::SearchScope one;
  one.thisPageOnly = true;
  const auto here = ql::text::findAll(book.file(), book.book(), "cat", FLDSEARCH_WHOLEWORD, one, 3);
  // Page index 3 has its fields at 7 and 8. The background gives 1 match, the first field 4 (cAt,
  // cat, Cat, CAT) and the second 3, so 8 in all.
  EXPECT_EQ(here.size(), wholeWords(texts_[0], "cat") + wholeWords(texts_[7], "cat") + wholeWords(texts_[8], "cat"));
}

TEST_F(FindReplaceTest, ReplaceAllChangesExactlyTheWholeWordsAndUndoRestoresEachField) {
  std::vector<std::string> expected;
  size_t matches = 0, changedFields = 0;
  for (const std::string& t : texts_) {
    // The test's own replacement of whole words.
    std::string out, cur;
    size_t here = 0;
    // The \x01 mark flushes the last word and is not copied out. Blanks and line ends are copied
    // as they stand, so "cat Cat CAT" becomes "dog dog dog" with three matches in one changed
    // field.
    for (char c : t + '\x01') {
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\x01') {
        if (lower(cur) == "cat") {
          cur = "dog";
          ++here;
        }
        out += cur;
        if (c != '\x01') out += c;
        cur.clear();
      } else {
        cur += c;
      }
    }
    expected.push_back(out);
    matches += here;
    changedFields += here > 0;
  }
  // Keeps the test from passing on a book where hardly anything is replaced.
  ASSERT_GT(changedFields, 20u);
  {
    ql::bookdesc::BookClient book;
    CDBSTATUS st = 0;
    ASSERT_TRUE(book.open(&st, path("cats.qln"))) << int(st);
    size_t fields = 0;
    EXPECT_EQ(ql::text::replaceAll(book.file(), book.book(), "cat", "dog", FLDSEARCH_WHOLEWORD, {}, &fields, &st),
              matches);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(fields, changedFields);
    EXPECT_EQ(textsOf(book), expected);
    EXPECT_EQ(ql::text::undoDepth(), 1u) << "one step for every field changed";
    // Saved before the undo below, so that dogs.qln holds the replaced texts whatever happens to
    // the open book afterwards.
    ASSERT_TRUE(CDBFILESAVEAS(&st, 1, book.handle(), path("dogs.qln").c_str(), TRUE, 0, FALSE, FALSE)) << int(st);
    // One undo gives every field its text back; a redo replaces them all again.
    EXPECT_TRUE(FLDUNDO(&st, FALSE));
    // The single step is already taken back, so a second undo has nothing to do and reports FALSE.
    EXPECT_FALSE(FLDUNDO(&st, FALSE));
    EXPECT_EQ(textsOf(book), texts_);
    EXPECT_TRUE(FLDUNDO(&st, TRUE));
    EXPECT_EQ(textsOf(book), expected);
    EXPECT_TRUE(FLDUNDO(&st, FALSE));
    EXPECT_EQ(textsOf(book), texts_);
    ql::text::clearUndo();
  }
  // The saved book holds the replaced texts.
  ql::bookdesc::BookClient saved;
  CDBSTATUS st = 0;
  ASSERT_TRUE(saved.open(&st, path("dogs.qln"))) << int(st);
  EXPECT_EQ(textsOf(saved), expected);
}

TEST_F(FindReplaceTest, FindNextGoesRoundTheBookOnce) {
  ql::bookdesc::BookClient book;
  CDBSTATUS st = 0;
  ASSERT_TRUE(book.open(&st, path("cats.qln"))) << int(st);
  // `s` carries the position from one call to the next, so the same object must be passed
  // throughout the search.
  ql::text::SearchState s;
  s.pattern = "scatter";
  s.options = FLDSEARCH_WHOLEWORD;
  size_t expected = 0;
  for (const std::string& t : texts_) expected += wholeWords(t, "scatter");
  size_t found = 0;
  while (ql::text::findNext(book.file(), book.book(), 10, s)) ++found;
  EXPECT_EQ(found, expected);
  EXPECT_TRUE(s.restart) << "came back to its start";
  // Page index 10 starts at entry 70 % 8 = 6, "scatter", so the new search has a match in that
  // page's first field.
  EXPECT_TRUE(ql::text::findNext(book.file(), book.book(), 10, s)) << "a new search begins";
  EXPECT_EQ(s.last.place.page, s.fields[0].page) << "from the page it was asked on";
}

}  // namespace
