/*
 * Checks how a text is divided into items, lines, words and characters, mostly through tables
 * whose rows each drive one call. Chunk numbers count from one, while offsets and lengths count
 * bytes from zero. Finding a run and finding the last chunk report through a position record that
 * the caller supplies; removal returns the start in the low word and the count in the high word. A
 * row's name becomes part of its test's name, so it must be unique in its table and hold just
 * letters, digits and underscores.
 */
#include <gtest/gtest.h>

#include <string>

#include "store/chunk.h"

namespace {

// extra is the number of chunks wanted after the first. missing is how many separators the text
// lacks to reach the first one: item 5 of "a,b" needs four commas and one is there, so 3. In the
// word and character rows it stays 0.
struct FindCase {
  const char* name;
  WORD kind;
  std::string text;
  WORD first, extra;
  BOOL result;
  WORD found, start, length, missing;
};

class ChunkFind : public testing::TestWithParam<FindCase> {};

TEST_P(ChunkFind, Finds) {
  const auto& c = GetParam();
  // Filled with odd values so that a failed search, too, must write each result field.
  CHUNKPOS pos{0x5A5A, 99, 99, 99, 99};
  BOOL r = CDBCHUNKFIND(c.kind, c.first, c.extra, c.text.data(), static_cast<WORD>(c.text.size()), &pos);
  EXPECT_EQ(r, c.result);
  EXPECT_EQ(pos.wReserved, 0x5A5A) << "the first word belongs to the caller";
  EXPECT_EQ(pos.nFound, c.found);
  EXPECT_EQ(pos.oStart, c.start);
  EXPECT_EQ(pos.cbLength, c.length);
  EXPECT_EQ(pos.nMissing, c.missing);
}

// Quotes hide a comma and count in the length: the second item of the first row starts at 2 and is
// 5 long, so the third starts at 8.
const FindCase kFindCases[] = {
    {"quoted_item", CHUNK_ITEM, "a,\"b,c\",d", 2, 0, 1, 1, 2, 5, 0},
    {"third_item_after_quotes", CHUNK_ITEM, "a,\"b,c\",d", 3, 0, 1, 1, 8, 1, 0},
    {"item_range", CHUNK_ITEM, "a,b,c", 1, 1, 1, 2, 0, 3, 0},
    {"first_zero_counts_as_one", CHUNK_ITEM, "a,b", 0, 0, 1, 1, 0, 1, 0},
    {"missing_items", CHUNK_ITEM, "a,b", 5, 0, 0, 0, 3, 0, 3},
    {"empty_text_items", CHUNK_ITEM, "", 3, 0, 0, 0, 0, 0, 2},
    {"leading_comma_empty_item", CHUNK_ITEM, ",x", 1, 0, 1, 1, 0, 0, 0},
    {"trailing_comma_empty_item", CHUNK_ITEM, "a,", 2, 0, 1, 1, 2, 0, 0},
    {"lone_lf_is_not_a_line_end", CHUNK_LINE, "ab\ncd", 2, 0, 0, 0, 5, 0, 1},
    {"second_line", CHUNK_LINE, "ab\r\ncd", 2, 0, 1, 1, 4, 2, 0},
    {"empty_first_line", CHUNK_LINE, "\r\nx", 1, 0, 1, 1, 0, 0, 0},
    {"trailing_blank_gives_empty_word", CHUNK_WORD, "one two ", 3, 0, 1, 1, 8, 0, 0},
    {"no_third_word", CHUNK_WORD, "one two", 3, 0, 0, 0, 7, 0, 0},
    {"words_skip_leading_separators", CHUNK_WORD, " \t one", 1, 0, 1, 1, 3, 3, 0},
    {"only_separators", CHUNK_WORD, " \r\n ", 1, 0, 0, 0, 0, 0, 0},
    {"cr_alone_ends_a_word", CHUNK_WORD, "a\rb", 2, 0, 1, 1, 2, 1, 0},
    {"word_range_spans_separators", CHUNK_WORD, "a  b c", 1, 1, 1, 2, 0, 4, 0},
    {"characters", CHUNK_CHAR, "hello", 2, 2, 1, 3, 1, 3, 0},
    {"characters_past_end", CHUNK_CHAR, "hi", 2, 3, 0, 1, 1, 1, 0},
    {"characters_far_past_end", CHUNK_CHAR, "hi", 9, 0, 0, 0, 2, 0, 0},
};
INSTANTIATE_TEST_SUITE_P(Table, ChunkFind, testing::ValuesIn(kFindCases),
                         [](const auto& p) { return std::string(p.param.name); });

struct LastCase {
  const char* name;
  WORD kind;
  std::string text;
  WORD found, start, length;
};

class ChunkLast : public testing::TestWithParam<LastCase> {};

TEST_P(ChunkLast, FindsLast) {
  const auto& c = GetParam();
  CHUNKPOS pos{};
  CDBCHUNKLAST(c.kind, c.text.data(), static_cast<WORD>(c.text.size()), &pos);
  EXPECT_EQ(pos.nFound, c.found);
  EXPECT_EQ(pos.oStart, c.start);
  EXPECT_EQ(pos.cbLength, c.length);
}

// A closing line end adds no line to the count, though the position moves past it to 6; a closing
// comma does add an empty item.
const LastCase kLastCases[] = {
    {"lines_ending_in_crlf", CHUNK_LINE, "a\r\nb\r\n", 2, 6, 0},
    {"lines", CHUNK_LINE, "a\r\nbc", 2, 3, 2},
    {"items_count_trailing_empty", CHUNK_ITEM, "a,b,", 3, 4, 0},
    {"last_item", CHUNK_ITEM, "a,b", 2, 2, 1},
    {"words_with_trailing_blanks", CHUNK_WORD, " x yz  ", 2, 3, 2},
    {"words_only_separators", CHUNK_WORD, "   ", 0, 0, 0},
    {"characters", CHUNK_CHAR, "abc", 3, 2, 1},
    {"empty", CHUNK_ITEM, "", 0, 0, 0},
};
INSTANTIATE_TEST_SUITE_P(Table, ChunkLast, testing::ValuesIn(kLastCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(ChunkLast, GivesUpPastTheCountLimitLeavingThePosition) {
  // 65,535 commas make 65,536 items, more than the walk counts.
  std::string text;
  // The longest text whose size still fits the WORD length.
  text.assign(65535, ',');
  CHUNKPOS pos{1, 2, 3, 4, 5};
  CDBCHUNKLAST(CHUNK_ITEM, text.data(), static_cast<WORD>(text.size()), &pos);
  EXPECT_EQ(pos.nFound, 2);
  EXPECT_EQ(pos.oStart, 3);
  EXPECT_EQ(pos.cbLength, 4);
}

// Removal takes one neighbouring separator along so that none is left over. In "a,b,c" the middle
// item goes with the comma after it, leaving "a,c"; in "a,b" the last item has none after it and
// takes the comma before, leaving "a".
struct RemoveCase {
  const char* name;
  WORD kind;
  std::string text;
  WORD start, count;
  WORD delStart, delCount;
};

class ChunkRemove : public testing::TestWithParam<RemoveCase> {};

TEST_P(ChunkRemove, TakesOneSeparator) {
  const auto& c = GetParam();
  DWORD r = CDBCHUNKREMOVE(c.kind, c.text.data(), static_cast<WORD>(c.text.size()), c.start, c.count);
  EXPECT_EQ(LOWORD(r), c.delStart);
  EXPECT_EQ(HIWORD(r), c.delCount);
}

const RemoveCase kRemoveCases[] = {
    {"last_word_takes_blanks_before", CHUNK_WORD, "a  b", 3, 1, 1, 3},
    {"first_word_takes_blanks_after", CHUNK_WORD, "a  b", 0, 1, 0, 3},
    {"word_blanks_only_not_tabs", CHUNK_WORD, "a\t b", 3, 1, 2, 2},
    {"last_item_takes_comma", CHUNK_ITEM, "a,b", 2, 1, 1, 2},
    {"middle_item_takes_comma_after", CHUNK_ITEM, "a,b,c", 2, 1, 2, 2},
    {"last_line_takes_crlf_before", CHUNK_LINE, "a\r\nb", 3, 1, 1, 3},
    {"first_line_takes_crlf_after", CHUNK_LINE, "a\r\nb", 0, 1, 0, 3},
    {"characters_alone", CHUNK_CHAR, "abc", 1, 1, 1, 1},
    {"whole_text_alone", CHUNK_ITEM, "abc", 0, 3, 0, 3},
};
INSTANTIATE_TEST_SUITE_P(Table, ChunkRemove, testing::ValuesIn(kRemoveCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(ChunkSeparators, SkipAndEnd) {
  EXPECT_EQ(CDBSKIPSEP(CHUNK_ITEM, "x", 1), 1);  // whatever the byte is
  EXPECT_EQ(CDBSKIPSEP(CHUNK_ITEM, "", 0), 0);
  // A full line end is two bytes, but the skip stops at the length given.
  EXPECT_EQ(CDBSKIPSEP(CHUNK_LINE, "\r", 1), 1);
  EXPECT_EQ(CDBSKIPSEP(CHUNK_WORD, " \t\r\nx", 5), 4);
  EXPECT_EQ(CDBCHUNKEND(CHUNK_ITEM, "\"a,b\",c", 7), 5);
  // A carriage return without its line feed does not end the line, so the end is the end of the
  // text.
  EXPECT_EQ(CDBCHUNKEND(CHUNK_LINE, "ab\r", 3), 3);
  EXPECT_EQ(CDBCHUNKEND(CHUNK_CHAR, "", 0), 0);
}

}  // namespace
