// The field text model: text records, text blocks, runs and their limits.
#include "text_fixture.h"

using namespace ql::text;

namespace {

// Drives the text model by editing whichever field is selected and then reading back its records,
// block capacities, run starts and styles. Most tests make a field, fill it, which leaves it
// selected, and work on that selection until it is released. A restyle goes in a fixed order:
// split the runs at both ends of the stretch, set the style of the runs between, then merge equal
// neighbours. Where a field has no run table, the run functions still answer for one implicit run
// in style 1, so several tests check for a zero handle as well as for the answers.
class ModelTest : public FieldTest {};

TEST_F(ModelTest, NeverTypedFieldHasNoBlocksAndOneEmptyLine) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 1500});
  CDBSTATUS st = 0;
  ASSERT_TRUE(FLDSELECT(&st, f, TRUE));
  EXPECT_EQ(ql::load16(f + fld::kTextRec), 0);
  EXPECT_EQ(FLDTEXTLENGTH(), 0);
  EXPECT_EQ(FLDRUNCOUNT(), 1);
  EXPECT_EQ(FLDRUNSTYLE(0), kDefaultStyleHandle);
  EXPECT_EQ(FLDLINECOUNT(), 1);
  EXPECT_EQ(FLDCHARAT(0), 0);
}

TEST_F(ModelTest, FirstInsertMakesExactBlockThenGrowsBy32) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 1500});
  CDBSTATUS st = 0;
  ASSERT_TRUE(FLDSELECT(&st, f, TRUE));
  // The first block is exactly as long as the text put into it, here 5, with no room to spare.
  ASSERT_TRUE(FLDINSERTCHARS("Hello", 5, 0));
  ASSERT_NE(ql::load16(f + fld::kTextRec), 0);
  FLDCURRENT& c = current();
  EXPECT_EQ(ql::load16(c.lpText), 5) << "capacity of the first block";
  // The sixth character no longer fits in 5, and from here the capacity goes up to the next
  // multiple of 32.
  ASSERT_TRUE(FLDINSERTCHAR('!', 5));
  EXPECT_EQ(ql::load16(c.lpText), 32);
  EXPECT_EQ(fieldText(), "Hello!");
  // 6 + 27 = 33 characters, one more than the block of 32 holds.
  ASSERT_TRUE(FLDINSERTCHARS(std::string(27, 'x').data(), 27, 0));
  EXPECT_EQ(ql::load16(current().lpText), 64) << "33 characters need 64";
  ASSERT_TRUE(FLDDELETECHARS(33, 0));
  // The text record starts with two handles: the run table's at offset 0 and the text block's at
  // offset 2.
  EXPECT_EQ(ql::load16(current().lpTextRec + 2), 0) << "an emptied text frees its block";
  EXPECT_EQ(FLDTEXTLENGTH(), 0);
}

TEST_F(ModelTest, LimitOf32000CharactersChangesNothing) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 1500});
  CDBSTATUS st = 0;
  ASSERT_TRUE(FLDSELECT(&st, f, FALSE));
  // One short of the limit, so that the single insert after it lands on 32000 exactly, which is
  // still allowed.
  std::string big(31999, 'a');
  ASSERT_TRUE(FLDINSERTCHARS(big.data(), static_cast<WORD>(big.size()), 0));
  ASSERT_TRUE(FLDINSERTCHAR('b', 0));
  EXPECT_EQ(FLDTEXTLENGTH(), 32000);
  const std::string before = fieldText();
  EXPECT_FALSE(FLDINSERTCHAR('c', 5));
  EXPECT_EQ(current().bStatus, CDBSTATUS_FIELD_TOO_LONG);
  EXPECT_EQ(fieldText(), before);
  // A replacement that would grow past the limit fails the same way.
  current().bStatus = 0;
  // One character out and two in would make 32001. The status was cleared first, so the code
  // checked next can only come from this call.
  EXPECT_FALSE(FLDREPLACETEXT(10, 1, "xy", 2));
  EXPECT_EQ(current().bStatus, CDBSTATUS_FIELD_TOO_LONG);
  EXPECT_EQ(fieldText(), before);
  // One that keeps the length succeeds.
  EXPECT_TRUE(FLDREPLACETEXT(10, 2, "xy", 2));
  EXPECT_EQ(fieldText().substr(10, 2), "xy");
}

// One run as the tests compare it. Any style other than S counts as unstyled, so a wrong third
// style would not show here.
struct RunAt {
  WORD start;
  bool styled;  // the test's style S rather than style 1
  bool operator==(const RunAt&) const = default;
};
std::vector<RunAt> runsOf(WORD s) {
  std::vector<RunAt> v;
  for (WORD i = 0; i < FLDRUNCOUNT(); ++i) v.push_back(RunAt{FLDRUNSTART(i), FLDRUNSTYLE(i) == s});
  return v;
}
// Gives [from, to) the style s, keeping the book's use counts right: each run holds one use of its
// style. An ASSERT failing here ends only this helper, not the test that called it.
void styleRange(WORD s, WORD from, WORD to) {
  ASSERT_TRUE(FLDSPLITRUNSAT(from, to));
  // The split put run boundaries at both ends, so the runs starting in [from, to) cover exactly
  // that stretch.
  for (WORD i = FLDRUNOFPOS(from); i < FLDRUNCOUNT() && FLDRUNSTART(i) < to; ++i) {
    WORD old = FLDRUNSTYLE(i);
    // The new use is taken before the old one is released; if the run already had s, its count
    // could otherwise reach zero in between.
    CDBADDREFBOOKFONT(s);
    FLDSETRUNSTYLE(i, s);
    if (old > 1) CDBRELEASEBOOKFONT(old);
  }
  FLDRUNSMERGE();
}

TEST_F(ModelTest, StyledStretchSplitsAndMergesBackWithUsesRestored) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 1500});
  fill(f, "abcdef");
  const WORD s = style("Times New Roman", 14);
  // The call returns the count with the use it has just added, so 1 is taken off, and the release
  // on the next line undoes the probe.
  const DWORD usesBefore = CDBADDREFBOOKFONT(s) - 1;
  CDBRELEASEBOOKFONT(s);
  styleRange(s, 2, 4);
  EXPECT_EQ(runsOf(s), (std::vector<RunAt>{{0, false}, {2, true}, {4, false}}));
  EXPECT_EQ(CDBADDREFBOOKFONT(s) - 1, usesBefore + 1) << "one run holds one use";
  CDBRELEASEBOOKFONT(s);
  // Style 1 back over it: one plain run, no table, the use given back.
  ASSERT_TRUE(FLDSPLITRUNSAT(2, 4));
  // The merged runs start at 0, 2 and 4, so only the middle one has s and its single use is
  // released once.
  for (WORD i = 0; i < FLDRUNCOUNT(); ++i)
    if (FLDRUNSTYLE(i) == s) {
      CDBRELEASEBOOKFONT(s);
      FLDSETRUNSTYLE(i, 1);
    }
  FLDRUNSMERGE();
  EXPECT_EQ(ql::load16(current().lpTextRec), 0) << "no run table for one plain run";
  EXPECT_EQ(CDBADDREFBOOKFONT(s) - 1, usesBefore);
  CDBRELEASEBOOKFONT(s);
}

// Replacing text keeps the runs around it where they were.
TEST_F(ModelTest, ReplacementsMoveRunsWithTheirText) {
  // One replacement in "abcdef" and what it must leave. An empty run list stands for a single
  // plain run from 0.
  struct Case {
    WORD start, count;
    const char* with;
    const char* text;
    std::vector<RunAt> runs;
  };
  // "abcdef" with S on [2, 4).
  const Case cases[] = {
      {0, 0, "XY", "XYabcdef", {{0, false}, {4, true}, {6, false}}},
      {2, 0, "XY", "abXYcdef", {{0, false}, {4, true}, {6, false}}},  // typed before the run: the run before
      {3, 0, "XY", "abcXYdef", {{0, false}, {2, true}, {6, false}}},
      {4, 0, "XY", "abcdXYef", {{0, false}, {2, true}, {6, false}}},  // typed after it: its style
      {2, 2, "", "abef", {}},                                         // the styled stretch goes, and its run
      {1, 4, "Z", "aZf", {}},
      {2, 2, "QRS", "abQRSef", {{0, false}, {2, true}, {5, false}}},  // replaced: the replaced text's style
      {0, 6, "new", "new", {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.text));
    FLDRELEASE();
    uint8_t* f = makeField(RECT{0, 0, 3000, 1500});
    fill(f, "abcdef");
    const WORD s = style("Courier New", 10);
    styleRange(s, 2, 4);
    // For {1, 4, "Z"} the first character replaced is the plain b, so Z is plain too; the styled c
    // and d are gone, and a, Z and f merge into one run.
    ASSERT_TRUE(FLDREPLACETEXT(k.start, k.count, k.with, static_cast<WORD>(std::strlen(k.with))));
    EXPECT_EQ(fieldText(), k.text);
    std::vector<RunAt> want = k.runs.empty() ? std::vector<RunAt>{{0, false}} : k.runs;
    EXPECT_EQ(runsOf(s), want);
  }
}

TEST_F(ModelTest, RunAccessorsAnswerImplicitValuesAndColours) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 1500});
  ql::render::GraphicObjectView(f, 60, 10).setDword(ql::render::head::kStroke, 0x123456);
  fill(f, "colour");
  EXPECT_EQ(FLDRUNCOLOR(0), 0x123456u) << "the field's text colour without a colour run";
  EXPECT_FALSE(FLDRUNHASCOLOR(0));
  ASSERT_TRUE(FLDSETRUNCOLOR(0, 0x00FF00, TRUE));
  EXPECT_TRUE(FLDRUNHASCOLOR(0));
  EXPECT_EQ(FLDRUNCOLOR(0), 0x00FF00u);
  // Setting the implicit values needs no table.
  ASSERT_TRUE(FLDSETRUNCOLOR(0, 0, FALSE));
  // Without its own colour the run equals the implicit one again, and it is the merge that lets
  // the table go.
  FLDRUNSMERGE();
  EXPECT_EQ(ql::load16(current().lpTextRec), 0);
  EXPECT_TRUE(FLDSETRUNSTYLE(0, 1));
  EXPECT_EQ(ql::load16(current().lpTextRec), 0);
}

TEST_F(ModelTest, RunTableGrowsByExactlyTheRunsAdded) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 1500});
  fill(f, "abcdef");
  // Two runs are inserted at index 1. The implicit run has to be written into the new table as
  // well, which makes 1 + 2 = 3.
  ASSERT_TRUE(FLDINSERTRUNS(2, 1));
  EXPECT_EQ(FLDRUNCOUNT(), 3);
  EXPECT_EQ(ql::load16(current().lpRuns), 3) << "capacity is the count";
  ASSERT_TRUE(FLDDELETERUNS(3, 0));
  EXPECT_EQ(ql::load16(current().lpTextRec), 0) << "deleting all runs frees the table";
  EXPECT_EQ(FLDRUNCOUNT(), 1);
}

}  // namespace

namespace {

TEST_F(ModelTest, APendingStyleIsKeptAsADescriptionAndMadeAgain) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 1500});
  fill(f, "x");
  const WORD s = style("Courier New", 11);
  FLDSETPENDINGSTYLE(s);
  // Swaps the handle for a copy of the font description, so the pending style no longer depends on
  // a book entry.
  FLDSAVEPENDINGFONT();
  EXPECT_EQ(editState().stylePending, 0);
  EXPECT_TRUE(editState().fontPending);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(editState().fdPending)), "Courier New");
  EXPECT_FALSE(FLDRESOLVEPENDINGFONT()) << "the entry is still in the book: found, not added";
  EXPECT_EQ(editState().stylePending, s);
  // A description the book does not hold is added.
  BYTE d[FONTDESC_SIZE];
  styleDesc(s, d);
  // The word at offset 32 is the size in twentieths of a point, so this asks for 31 points, a size
  // the test has not put in the book.
  ql::store16(d + 32, 31 * 20);
  std::memcpy(editState().fdPending, d, sizeof d);
  editState().fontPending = true;
  editState().stylePending = 0;
  EXPECT_TRUE(FLDRESOLVEPENDINGFONT());
  EXPECT_NE(editState().stylePending, s);
  BYTE got[FONTDESC_SIZE];
  styleDesc(editState().stylePending, got);
  EXPECT_EQ(ql::load16(got + 32), 31 * 20);
}

TEST_F(ModelTest, RunsOfAnotherFieldAndTablesOfAnotherSegment) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 1500});
  fill(f, "abc");
  FLDRELEASE();
  CDBSTATUS st = 0;
  // Takes the field and its segment as arguments, so it works although the selection has just been
  // released.
  ASSERT_TRUE(FLDINSERTRUNSIN(f, seg_, 2, 1));
  EXPECT_EQ(FLDRUNCOUNT(), 3);
  ASSERT_TRUE(FLDDELETERUNSIN(f, seg_, 2, 1));
  EXPECT_EQ(FLDRUNCOUNT(), 1);
  const WORD t = FLDNEWRUNTABLE(&st, seg_, 4);
  ASSERT_NE(t, 0);
  // A 4-byte header and then the runs. The object may be larger than asked for, hence at least.
  EXPECT_GE(OBJNEARSIZE(&st, seg_, t), 4 + 4 * kRunSize);
  EXPECT_TRUE(runTableSound(seg_, t, 0) == false) << "an empty table holds no run 0 yet";
}

}  // namespace

namespace {

// The style of every character, from the runs.
std::vector<WORD> stylesByChar() {
  std::vector<WORD> v;
  // Run ends are exclusive, so the result has one entry per character and is empty for an empty
  // text.
  for (WORD i = 0; i < FLDRUNCOUNT(); ++i)
    for (WORD p = FLDRUNSTART(i); p < FLDRUNEND(i); ++p) v.push_back(FLDRUNSTYLE(i));
  return v;
}

// Random replacements keep each character's style as a plain model of the
// text says: new text takes the style of the first character it replaces,
// or of the character before it; runs stay ordered, non-empty and merged.
TEST_F(ModelTest, RandomReplacementsKeepEveryCharactersStyle) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 1500});
  fill(f, "The quick brown fox jumps over the lazy dog");
  const WORD styles[] = {1, style("Times New Roman", 14), style("Courier New", 10)};
  std::vector<WORD> model(current().wTextLength, 1);
  unsigned seed = 99;
  // A fixed seed repeats the same 300 steps in each run of the test. The high half is used because
  // the low bits of such a generator repeat quickly.
  auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE(i);
    const WORD len = current().wTextLength;
    if (next() % 3 == 0 && len) {  // restyle a stretch
      // The stretch is 1 to 8 characters and stays inside the text: with len 10 and a 8, b is 9 or
      // 10.
      const WORD a = static_cast<WORD>(next() % len), b = static_cast<WORD>(a + 1 + next() % std::min<int>(8, len - a));
      const WORD s = styles[next() % 3];
      ASSERT_TRUE(FLDSPLITRUNSAT(a, std::min(b, len)));
      for (WORD r = FLDRUNOFPOS(a); r < FLDRUNCOUNT() && FLDRUNSTART(r) < b; ++r) FLDSETRUNSTYLE(r, s);
      FLDRUNSMERGE();
      for (WORD p = a; p < std::min(b, len); ++p) model[p] = s;
    } else {
      // The position may equal the length, so appending is covered too.
      const WORD at = static_cast<WORD>(len ? next() % (len + 1) : 0);
      const WORD remove = static_cast<WORD>(std::min<int>(next() % 5, len - at));
      const std::string put(next() % 4, 'x');
      // With styles 1, 1, S, S, replacing a character at 2 gives S, while a pure insert at 2 takes
      // style 1 from the character before. At 0 there is none before, so the first character's
      // style counts, or style 1 in an empty text.
      const WORD holder = remove ? model[at] : at ? model[at - 1] : (model.empty() ? 1 : model[0]);
      ASSERT_TRUE(FLDREPLACETEXT(at, remove, put.data(), static_cast<WORD>(put.size())));
      model.erase(model.begin() + at, model.begin() + at + remove);
      model.insert(model.begin() + at, put.size(), holder);
    }
    ASSERT_EQ(stylesByChar(), model);
    for (WORD r = 1; r < FLDRUNCOUNT(); ++r) {
      ASSERT_LT(FLDRUNSTART(r - 1), FLDRUNSTART(r)) << "no empty runs";
      ASSERT_NE(FLDRUNSTYLE(r - 1), FLDRUNSTYLE(r)) << "equal neighbours merge";
    }
    if (model.empty()) model.clear();
  }
}

}  // namespace

namespace {

// A field's styles are the entries of its own book's font table, whichever
// book the store has current.
TEST_F(ModelTest, StylesComeFromTheFieldsOwnBook) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 1500});
  fill(f, "styled");
  const WORD s = style("Courier New", 20);
  FLDSETRUNSTYLE(0, s);
  // Released before the current book is taken away, so that the next selection has to find the
  // book from the field itself.
  FLDRELEASE();
  CDBCONTEXT& ctx = ql::store::context();
  void* const book = ctx.lpBook;
  ctx.lpBook = nullptr;  // no current book, as while a book is described
  CDBSTATUS st = 0;
  ASSERT_TRUE(FLDSELECT(&st, f, TRUE));
  BYTE d[FONTDESC_SIZE];
  styleDesc(FLDRUNSTYLE(0), d);
  EXPECT_STREQ(reinterpret_cast<char*>(d), "Courier New");
  EXPECT_EQ(ql::load16(d + 32), 20 * 20);
  FLDRELEASE();
  EXPECT_EQ(ctx.lpBook, nullptr) << "the current book is given back";
  // Put back for whatever uses the store after this test.
  ctx.lpBook = book;
}

}  // namespace
