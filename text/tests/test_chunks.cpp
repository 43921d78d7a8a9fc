// Chunks of field text agree with the same chunks of plain text values, and
// the text properties built on the line table.
#include "text_fixture.h"

using namespace ql::text;

namespace {

class ChunkTest : public FieldTest {};

struct ChunkCase {
  const char* text;
  // Chunks count from 1 and the last is included: characters 3 to 5 of "characters" are "ara".
  WORD kind, first, last;
  const char* put;       // null: a read only
  const char* expected;  // the chunk read, or the text after the put
};

// Puts past the end differ by kind. Items and lines are filled up with separators, so item 5 of
// "a,b" adds three commas; a word gets a single blank before it, and a character is simply
// appended.
const ChunkCase kCases[] = {
    {"alpha beta gamma", CHUNK_WORD, 2, 2, nullptr, "beta"},
    {"alpha beta gamma", CHUNK_WORD, 2, 3, nullptr, "beta gamma"},
    {"a,b,c", CHUNK_ITEM, 2, 2, nullptr, "b"},
    {"one\r\ntwo\r\nthree", CHUNK_LINE, 3, 3, nullptr, "three"},
    {"characters", CHUNK_CHAR, 3, 5, nullptr, "ara"},
    {"alpha beta gamma", CHUNK_WORD, 2, 2, "Hello", "alpha Hello gamma"},
    {"a,b,c", CHUNK_ITEM, 2, 2, "XYZ", "a,XYZ,c"},
    {"a,b", CHUNK_ITEM, 5, 5, "e", "a,b,,,e"},
    {"one\r\ntwo", CHUNK_LINE, 4, 4, "four", "one\r\ntwo\r\n\r\nfour"},
    {"one\r\ntwo\r\nthree", CHUNK_LINE, 2, 2, "", "one\r\n\r\nthree"},
    {"characters", CHUNK_CHAR, 1, 1, "K", "Kharacters"},
    {"characters", CHUNK_CHAR, 20, 20, "!", "characters!"},
    {"", CHUNK_WORD, 1, 1, "first", "first"},
    {"", CHUNK_ITEM, 3, 3, "c", ",,c"},
    {"two words", CHUNK_WORD, 4, 4, "more", "two words more"},
};

TEST_F(ChunkTest, FieldChunksAgreeWithPlainText) {
  for (const ChunkCase& k : kCases) {
    SCOPED_TRACE(testing::Message() << k.text << " kind " << k.kind << " " << k.first << "-" << k.last);
    // Lets go of the field the previous round left current before another is made.
    FLDRELEASE();
    uint8_t* f = makeField(RECT{0, 0, 2000, 6000});
    fill(f, k.text);
    if (!k.put) {
      const std::string plain = chunkGet(k.text, k.kind, k.first, k.last);
      EXPECT_EQ(plain, k.expected);
      FLDCHUNKREQ req{k.kind, k.first, k.last, 0, 0xFFFF};
      CHUNKPOS pos{};
      FLDCHUNKFIND(&req, &pos);
      // The found position is checked by cutting that stretch out of the field's text, which must
      // equal the plain chunk.
      EXPECT_EQ(fieldText().substr(pos.oStart, pos.cbLength), plain);
      continue;
    }
    const std::string plain = chunkPut(k.text, k.kind, k.first, k.last, k.put);
    EXPECT_EQ(plain, k.expected);
    ASSERT_TRUE(FLDCHUNKPUT(k.kind, k.first, k.last, k.put, static_cast<WORD>(std::strlen(k.put)), FLDPUT_INTO));
    EXPECT_EQ(fieldText(), plain);
    // The field's lines are those of the new text laid out afresh.
    const std::vector<WORD> after = lineStarts();
    FLDRELEASE();
    uint8_t* g = makeField(RECT{0, 0, 2000, 6000});
    fill(g, plain);
    EXPECT_EQ(after, lineStarts());
  }
}

TEST_F(ChunkTest, ChunkFindCountsFromAStartOffset) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 3000});
  fill(f, "skip this part: a b c");
  // "skip this part: " is 16 characters long, so counting begins at "a". The second word from
  // there is "b" at 18, and three words remain.
  FLDCHUNKREQ req{CHUNK_WORD, 2, 2, 16, 0xFFFF};
  CHUNKPOS pos{};
  ASSERT_TRUE(FLDCHUNKFIND(&req, &pos));
  EXPECT_EQ(pos.oStart, 18);
  EXPECT_EQ(pos.cbLength, 1);
  EXPECT_EQ(FLDCHUNKLAST(CHUNK_WORD, 16, 0xFFFF), 3);
}

TEST_F(ChunkTest, RemovingAnItemTakesItsSeparatorAndItsRuns) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 3000});
  fill(f, "a,b,c");
  const WORD s = style("Courier New", 14);
  // Splits at 2 and 3 give the "b" a run of its own between "a," and ",c", three runs in all.
  ASSERT_TRUE(FLDSPLITRUNSAT(2, 3));
  FLDSETRUNSTYLE(FLDRUNOFPOS(2), s);
  ASSERT_EQ(FLDRUNCOUNT(), 3);
  FLDCHUNKREQ req{CHUNK_ITEM, 2, 2, 0, 0xFFFF};
  CHUNKPOS pos{};
  ASSERT_TRUE(FLDCHUNKFIND(&req, &pos));
  // One comma goes with the item. The runs left on either side have the same style and end up as
  // one.
  ASSERT_TRUE(FLDCHUNKREMOVE(pos.oStart, pos.cbLength, CHUNK_ITEM));
  EXPECT_EQ(fieldText(), "a,c");
  EXPECT_EQ(FLDRUNCOUNT(), 1) << "the run of the removed item went with it";
  EXPECT_NE(FLDRUNSTYLE(0), s);
}

TEST_F(ChunkTest, TextLineUnderAPoint) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 3000});
  fill(f, "first\r\nsecond line\r\nthird");
  const SHORT h = FLDLINEHEIGHT(0);
  struct Case {
    POINT pt;
    LONG want;
  };
  // The low word of the answer is the line, counted from 1, and the high word is 1 for a point
  // below the text. The last point lies right of the 3000-wide field and finds no line.
  const Case cases[] = {
      {{100, 10}, MAKELONG(1, 0)},
      {{100, static_cast<SHORT>(h + 10)}, MAKELONG(2, 0)},
      {{100, static_cast<SHORT>(2 * h + 10)}, MAKELONG(3, 0)},
      {{100, 2900}, MAKELONG(3, 1)},  // below the last line: the last, past the end
      {{3100, 10}, -1},
  };
  for (const Case& k : cases) EXPECT_EQ(FLDTEXTLINEATPOINT(k.pt), k.want) << k.pt.x << "," << k.pt.y;
  // "first" and its CR LF take 7 characters, so this range reaches into the second line.
  EXPECT_EQ(FLDTEXTLINESOFRANGE(0, 9), MAKELONG(1, 2));
}

TEST_F(ChunkTest, SettingTheSizeOfAStretchSplitsOnlyItsRuns) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 3000});
  fill(f, "plain bigger plain");
  BYTE d[FONTDESC_SIZE] = {};
  // Only the size word is filled in; the rest of the descriptor stays zero.
  ql::store16(d + 32, 28 * 20);
  ASSERT_TRUE(FLDSETRANGEFONT(2, d, 6, 6));
  // "plain " ends at 6 and "bigger" at 12, so the text is split at those two places and the outer
  // runs keep style 1.
  ASSERT_EQ(FLDRUNCOUNT(), 3);
  EXPECT_EQ(FLDRUNSTART(1), 6);
  EXPECT_EQ(FLDRUNSTART(2), 12);
  BYTE got[FONTDESC_SIZE];
  styleDesc(FLDRUNSTYLE(1), got);
  EXPECT_EQ(ql::load16(got + 32), 28 * 20);
  EXPECT_EQ(FLDRUNSTYLE(0), 1);
  EXPECT_EQ(FLDRUNSTYLE(2), 1);
  // What a stretch's font is, and what differs along it.
  BYTE info[FONTDESC_SIZE];
  EXPECT_EQ(FLDRANGEFONTINFO(6, 6, info), 0) << "one run: nothing mixed";
  EXPECT_EQ(ql::load16(info + 32), 28 * 20);
  // These 12 characters cover the first run and the enlarged one.
  EXPECT_EQ(FLDRANGEFONTINFO(0, 12, info), 2) << "sizes differ, faces and styles do not";
}

}  // namespace

namespace {

TEST_F(ChunkTest, ASingleLineFieldCountsWhatLiesPastItsRightEdge) {
  uint8_t* f = makeField(RECT{0, 0, 1500, 600});
  // Set before the text goes in, so that the fill already lays it out as one line.
  f[fld::kFlagsB] |= FLB_SINGLELINE;
  fill(f, "a single line much longer than its field\r\nand a second one");
  WORD shown = 0;
  // Counts the characters that fit whole: the walk stops at the first one whose right edge passes
  // the text width.
  walkLine(0, [&](const WalkChar& w) {
    if (w.x + w.width > current().wTextWidth) return false;
    shown = static_cast<WORD>(w.pos + 1);
    return true;
  });
  // Without this, a walk that showed nothing would reduce the next check to the full text length.
  ASSERT_GT(shown, 0);
  // All that follows the last character shown counts, the CR LF and the second line included.
  EXPECT_EQ(FLDTEXTOVERFLOW(), current().wTextLength - shown);
  FLDRELEASE();
  uint8_t* g = makeField(RECT{0, 0, 6000, 600});
  g[fld::kFlagsB] |= FLB_SINGLELINE;
  fill(g, "short\r\nhidden");
  // Of the 13 characters "short" shows 5; the CR LF and "hidden" make up the other 8, though the
  // field has room to spare on the right.
  EXPECT_EQ(FLDTEXTOVERFLOW(), 8) << "the text after the one line";
}

}  // namespace
