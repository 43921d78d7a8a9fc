// The search pattern matcher and replacing a found match in a field.
#include "edit_fixture.h"
#include "text/search.h"

using namespace ql::text;

namespace {

// Checks the pattern matcher on plain strings, then searching and replacing through messages sent
// to a field. Matches are pairs of a start and an end one past the last character. A field search
// needs a request prepared by CDBSEARCHINIT and given back with CDBSEARCHEND, while a replacement
// works on the selection and needs neither.
struct Find {
  const char* text;
  const char* pattern;
  WORD options;
  int start, end;  // the first match; -1 when none
};

TEST(SearchPattern, FindsTheFirstMatchByTheRules) {
  const WORD kCase = FLDSEARCH_MATCHCASE, kWord = FLDSEARCH_WHOLEWORD;
  // In a pattern ? stands for one character and * for a stretch of them; ^p is a carriage return
  // with its line feed, ^n the line feed alone, and ^* a plain star. A star at either end reaches
  // to the edge of the word, so cat* takes all of cathedral, 4 to 13. With whole words asked for,
  // neither wildcard may cross a space. A ^ at the end of the pattern stands for itself.
  const Find finds[] = {
      {"xx abc", "ABC", 0, 3, 6},
      {"xx abc", "ABC", kCase, -1, -1},
      {"ABC", "abc", 0, 0, 3},
      {"caf\xC9", "caf\xE9", 0, 0, 4},
      {"caf\xE9", "cafe", 0, -1, -1},
      {"one\r\ntwo", "^p", 0, 3, 5},
      {"one\ntwo", "^n", 0, 3, 4},
      {"one\r\ntwo", "^n", 0, 4, 5},
      {"a\tb", "a^tb", 0, 0, 3},
      {"zz axc", "a?c", 0, 3, 6},
      {"aab", "ab", 0, 1, 3},
      {"xxabc", "abc", 0, 2, 5},
      {"a*b c", "a^*b", 0, 0, 3},
      {"cost 5^", "5^", 0, 5, 7},
      {"cat, cat", "cat", kWord, 5, 8},
      {"concat cat", "cat", kWord, 7, 10},
      {"the cathedral", "cat*", 0, 4, 13},
      {"the bobcat", "*cat", 0, 4, 10},
      {"a big red dog", "big*dog", 0, 2, 13},
      {"a big red dog", "big*dog", kWord, -1, -1},
      {"abcabd", "ab*d", 0, 0, 6},
      {"a b", "a?b", kWord, -1, -1},
      {"short", "much longer pattern", 0, -1, -1},
      {"text", "", 0, -1, -1},
      {"\xFF\xFE", "\xFE", 0, 1, 2},
  };
  for (const Find& f : finds) {
    const auto all = searchAll(f.text, static_cast<WORD>(std::strlen(f.text)), f.pattern,
                               static_cast<WORD>(std::strlen(f.pattern)), f.options);
    // No match becomes -1, which the unsigned positions of a match could not hold.
    const int s = all.empty() ? -1 : all[0].first, e = all.empty() ? -1 : all[0].second;
    EXPECT_EQ(s, f.start) << "'" << f.pattern << "' in '" << f.text << "'";
    EXPECT_EQ(e, f.end) << "'" << f.pattern << "' in '" << f.text << "'";
  }
}

TEST(SearchPattern, FindsEveryMatchLeftToRight) {
  const std::string t = "Ab ab AB aB xab";
  const auto all = searchAll(t.data(), static_cast<WORD>(t.size()), "ab", 2, 0);
  EXPECT_EQ(all, (std::vector<std::pair<WORD, WORD>>{{0, 2}, {3, 5}, {6, 8}, {9, 11}, {13, 15}}));
  const auto words = searchAll(t.data(), static_cast<WORD>(t.size()), "ab", 2, FLDSEARCH_WHOLEWORD);
  // The match at 13 sits inside xab, so the whole word search leaves it out.
  EXPECT_EQ(words.size(), 4u);
}

class SearchTest : public EditTest {};

TEST_F(SearchTest, TheFieldMessageSearchesFromAStartToALimit) {
  uint8_t* f = field("one two one two");
  FLDSEARCHREQ req{};
  req.pattern = "two";
  req.patternLength = 3;
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBSEARCHINIT(&st, &req));
  // The answer is the match's start plus one: two starts at 4, which gives 5. No match gives -1.
  EXPECT_EQ(static_cast<LONG>(FLDMSGPROC(&st, f, GOMSG_SEARCHTEXT, reinterpret_cast<OBJARG>(&req), 0)), 5);
  // Position 5 is already inside the first match, so the search goes on to the one at 12.
  req.start = 5;
  EXPECT_EQ(static_cast<LONG>(FLDMSGPROC(&st, f, GOMSG_SEARCHTEXT, reinterpret_cast<OBJARG>(&req), 0)), 13);
  WORD s = 0, e = 0;
  ASSERT_TRUE(FLDSEARCHFOUND(&req, &s, &e));
  EXPECT_EQ(s, 12);
  EXPECT_EQ(e, 15);
  // The match ends at 15, one past this limit.
  req.limit = 14;
  EXPECT_EQ(static_cast<LONG>(FLDMSGPROC(&st, f, GOMSG_SEARCHTEXT, reinterpret_cast<OBJARG>(&req), 0)), -1)
      << "the match passes the limit";
  // A limit of 0 sets no bound; the first two searches ran with it and found their matches.
  req.limit = 0;
  req.start = 15;
  EXPECT_EQ(static_cast<LONG>(FLDMSGPROC(&st, f, GOMSG_SEARCHTEXT, reinterpret_cast<OBJARG>(&req), 0)), -1)
      << "a start at the end";
  CDBSEARCHEND(&req);
  EXPECT_EQ(req.compiled, nullptr);
}

TEST_F(SearchTest, ReplacingTheSelectionSelectsTheNewTextAndUndoes) {
  uint8_t* f = field("say hello world");
  select(4, 9);
  FLDSEARCHREQ req{};
  req.replacement = "goodbye";
  req.replacementLength = 7;
  CDBSTATUS st = 0;
  // The answer is where the new text ends: start 4 plus 7 characters is 11, also the end of the
  // new selection.
  EXPECT_EQ(static_cast<LONG>(FLDMSGPROC(&st, f, GOMSG_REPLACETEXT, reinterpret_cast<OBJARG>(&req), 0)), 11);
  EXPECT_EQ(text(), "say goodbye world");
  EXPECT_EQ(sel(), (std::pair<WORD, WORD>{4, 11}));
  // One undo step brings back the old text whole, the removal and the insertion together.
  send(GOMSG_TEXTUNDOSTEP, 0);
  EXPECT_EQ(text(), "say hello world");
}

}  // namespace
