// Line breaking and layout: breaks computed here from the font's widths,
// alignment and spacing, tabs, long words, large texts and the line limit.
#include "text_fixture.h"

using namespace ql::text;

namespace {

class LayoutTest : public FieldTest {};

// Word wrap computed from the widths the font reports: a line takes words
// (with the blanks after them) while the text up to the word's end overruns
// the limit by less than a pixel; a word longer than a line is cut between
// characters.
std::vector<WORD> expectedBreaks(const std::string& t, int limit) {
  // One pixel in layout units, the tolerance by which a line may overrun its limit.
  const int px = CXTTOPXT(1);
  auto w = [](char ch) { return int(FLDCHARWIDTH(static_cast<BYTE>(ch), 1, FLDMARK_NONE)); };
  std::vector<WORD> starts{0};
  size_t pos = 0;
  while (pos < t.size()) {
    int width = 0;
    size_t lineEnd = pos;
    size_t p = pos;
    // Set once a whole word is on the line. Only a line with no word yet may cut one; otherwise
    // the long word moves down to start the next line.
    bool any = false;
    while (p < t.size()) {
      size_t wordEnd = p;
      int ww = width;
      while (wordEnd < t.size() && t[wordEnd] != ' ') ww += w(t[wordEnd++]);
      // The width ww ends at the word's last letter, without the blanks after it. If a pixel were
      // 15 units, a limit of 1000 would still take a width of 1014 and refuse 1015.
      if (ww - limit >= px) {
        if (!any) {  // cut the word: as many characters as fit, at least one
          int cw = width;
          size_t q = p;
          while (q < wordEnd && (q == p || cw + w(t[q]) - limit < px)) cw += w(t[q++]);
          lineEnd = q;
        }
        break;
      }
      any = true;
      // The blanks are added after the word has passed the test, so they never cause a break
      // themselves. They do count towards the next word, which is measured from the line's start.
      width = ww;
      while (wordEnd < t.size() && t[wordEnd] == ' ') width += w(t[wordEnd++]);
      lineEnd = p = wordEnd;
    }
    // A line that ends with the text has no successor, so no start is recorded for one.
    if (lineEnd >= t.size()) break;
    starts.push_back(static_cast<WORD>(lineEnd));
    pos = lineEnd;
  }
  return starts;
}

TEST_F(LayoutTest, WordWrapBreaksWhereTheFontMetricsSay) {
  struct Case {
    SHORT width;
    const char* text;
  };
  const Case cases[] = {
      {1780, "aaaa bbbb cccc dddd"},
      {1500, "The quick brown fox jumps over the lazy dog and keeps on running"},
      {900, "Mixed WIDTHS iiii MMMM of letters wrap at blanks"},
      {600, "Pneumonoultramicroscopicsilicovolcanoconiosis is long"},
      {3000, "short"},
      {1200, "several   blanks   hang   past   the   end"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    FLDRELEASE();
    uint8_t* f = makeField(RECT{0, 0, k.width, 6000});
    fill(f, k.text);
    // The room for text is 48 units less than the field's width when the field is wider than that:
    // 1780 leaves 1732. The expected breaks have to use the same room as the layout.
    const int limit = k.width > 48 ? k.width - 48 : k.width;
    EXPECT_EQ(lineStarts(), expectedBreaks(k.text, limit));
    // Each line's stored width is what its characters measure.
    for (WORD i = 0; i < FLDLINECOUNT(); ++i) {
      int sum = 0;
      // Trailing blanks are part of the sum even where they hang past the room, so a stored width
      // can be larger than the room.
      for (WORD p = FLDLINESTART(i); p < FLDLINEEND(i); ++p) sum += FLDCHARWIDTH(static_cast<BYTE>(FLDCHARAT(p)), 1, FLDMARK_NONE);
      EXPECT_EQ(FLDLINEWIDTH(i), sum) << "line " << i;
    }
  }
}

TEST_F(LayoutTest, HardBreaksParagraphEndsAndFieldStyles) {
  struct Case {
    const char* text;
    BYTE flagsB;
    std::vector<WORD> starts;
    std::vector<bool> paraEnds;
  };
  // Starts count both characters of a CR LF: "one\r\n" puts the next line at 5, and the 48 letters
  // of the unwrapped paragraph put it at 50. A single-line field stops at the first line end, so
  // the text after it gets no line.
  const Case cases[] = {
      {"ab\r\n", 0, {0, 4}, {true, true}},             // ends in CR LF: an empty last line
      {"ab\ncd", 0, {0, 3}, {false, true}},            // LF alone breaks without ending the paragraph
      {"one\r\ntwo\r\nthree", 0, {0, 5, 10}, {true, true, true}},
      {"a long paragraph that would wrap many times over\r\nnext", FLB_NOWRAP, {0, 50}, {true, true}},
      {"single line field\r\nnever shows this", FLB_SINGLELINE, {0}, {true}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    FLDRELEASE();
    uint8_t* f = makeField(RECT{0, 0, 1200, 6000});
    // The flags must be in the field before fill(), whose layout reads them.
    f[fld::kFlagsB] = k.flagsB;
    fill(f, k.text);
    EXPECT_EQ(lineStarts(), k.starts);
    // Bounded by both counts, so a wrong number of lines fails in the comparison above and does
    // not read past the expected values.
    for (WORD i = 0; i < FLDLINECOUNT() && i < k.paraEnds.size(); ++i)
      EXPECT_EQ(FLDLINEENDSPARA(i) != 0, k.paraEnds[i]) << "line " << i;
  }
}

TEST_F(LayoutTest, AlignmentOffsetsAndJustifiedBlanks) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 3000});
  const std::string text = "left side of a wrapped paragraph that goes on for a while";
  for (BYTE align : {0, 1, 2, 3}) {
    SCOPED_TRACE(int(align));
    f[fld::kAlignment] = align;
    // The field was laid out with the previous alignment in the last round. Clearing the one flag
    // and setting the other makes the next layout start over with the new value.
    f[fld::kFlagsA] = static_cast<BYTE>((f[fld::kFlagsA] & ~FLA_LAIDOUT) | FLA_LAYOUTPENDING);
    FLDRELEASE();
    fill(f, text);
    ASSERT_GE(FLDLINECOUNT(), 2);
    // The line's width includes its trailing blanks, which do not count for alignment, so their
    // width is added back. With a room of 2952, a width of 2900 and 60 of trailing blanks the
    // slack is 112: a right-aligned line moves by 112, a centred one by 56.
    const int slack = FLDLINEROOM(0) + FLDLINETRAILWIDTH(0) - FLDLINEWIDTH(0);
    const int want = align == 1 ? slack : align == 2 ? slack / 2 : 0;
    EXPECT_EQ(FLDLINEOFFSET(0), want);
    const WORD last = static_cast<WORD>(FLDLINECOUNT() - 1);
    if (align == 3) {
      // The justified line reaches the room's end; its last line stays left.
      int end = 0;
      // Keeps the right edge of the last character that is not a blank; blanks at the end of the
      // line may lie beyond the room. Returning true continues the walk.
      walkLine(0, [&](const WalkChar& w) {
        if (w.ch != ' ') end = w.x + w.width;
        return true;
      });
      EXPECT_EQ(end, FLDLINEINDENT(0) + FLDLINEROOM(0));
      EXPECT_EQ(FLDLINEOFFSET(last), 0);
      EXPECT_EQ(FLDLINEALIGN(last), 0);
    }
  }
}

TEST_F(LayoutTest, JustificationSpreadsTheRemainderOverTheLastBlanks) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 3000});
  f[fld::kAlignment] = 3;
  fill(f, "a b c d");
  // Make line 0 end without ending a paragraph and 10 units short.
  FLDSETLINEFLAG(0, LNF_PARAEND, FALSE);
  ASSERT_TRUE(FLDAPPENDLINE(1));
  FLDSETLINESTART(1, 7);
  FLDSETLINEEND(1, 7);
  int natural = 0;
  for (char ch : std::string("a b c d")) natural += FLDCHARWIDTH(static_cast<BYTE>(ch), 1, FLDMARK_NONE);
  FLDSETLINEWIDTH(0, static_cast<SHORT>(natural));
  // Ten units over three blanks give 3 each, and the remaining unit goes to the last blank, so the
  // line fills its room exactly with 3, 3 and 4.
  FLDSETLINEROOM(0, static_cast<SHORT>(natural + 10));
  std::vector<int> extra;
  walkLine(0, [&](const WalkChar& w) {
    if (w.ch == ' ') extra.push_back(w.width - FLDCHARWIDTH(' ', 1));
    return true;
  });
  EXPECT_EQ(extra, (std::vector<int>{3, 3, 4}));
}

TEST_F(LayoutTest, TabsAdvanceToTheNextStop) {
  uint8_t* f = makeField(RECT{0, 0, 6000, 3000});
  ql::store16(f + fld::kTabSpacing, 1000);
  fill(f, "a\tb\tcc\tdone");
  std::vector<int> xs;
  walkLine(0, [&](const WalkChar& w) {
    // Records only the first character after a tab or at the line's start, so "cc" and "done"
    // count once. Each piece is narrower than 1000 units, so each tab reaches the very next stop.
    if (w.ch != '\t' && (w.pos == 0 || FLDCHARAT(static_cast<WORD>(w.pos - 1)) == '\t')) xs.push_back(w.x);
    return true;
  });
  EXPECT_EQ(xs, (std::vector<int>{0, 1000, 2000, 3000}));
  EXPECT_TRUE(FLDLINEHASTAB(0));
}

TEST_F(LayoutTest, SpacingScalesTheDefaultLineHeight) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 3000});
  fill(f, "x");
  const int single = FLDLINEHEIGHT(0);
  const int px = CYTTOPYT(1);
  f[fld::kSpacing] = 1;
  SHORT a = 0, d = 0;
  FLDDEFAULTMETRICS(&a, &d);
  const StyleFont& font = styleFont(1);
  // Spacing 1 is one and a half times the font's metrics. The division drops the fraction, so an
  // ascent of 305 gives 457, and the trip to pixels and back leaves a whole number of pixels.
  EXPECT_EQ(a, CYTTOPYT(PYTTOCYT(static_cast<SHORT>(font.ascent * 3 / 2))));
  EXPECT_EQ(d, CYTTOPYT(PYTTOCYT(static_cast<SHORT>(font.descent * 3 / 2))));
  f[fld::kSpacing] = 2;
  FLDDEFAULTMETRICS(&a, &d);
  // Spacing 2 doubles the height measured before any spacing was set.
  EXPECT_EQ(a + d, 2 * single);
  EXPECT_EQ((a + d) % px, 0) << "whole pixels";
}

TEST_F(LayoutTest, MixedFontsTakeTheTallestRunOfEachLine) {
  uint8_t* f = makeField(RECT{0, 0, 2500, 6000});
  fill(f, "small words then BIG words then small again and again");
  const WORD big = style("Arial", 36);
  // "BIG" occupies 17 to 19. Splitting at both ends first gives it a run of its own; otherwise the
  // style would spread to the text around it.
  ASSERT_TRUE(FLDSPLITRUNSAT(17, 20));
  FLDSETRUNSTYLE(FLDRUNOFPOS(17), big);
  // The lines were laid out in the small font, so the change of style has to be announced before
  // the new pass.
  markLayoutPending();
  ASSERT_TRUE(FLDLAYOUTLINES(0, 0, -1));
  SHORT ba = 0, bd = 0, sa = 0, sd = 0;
  lineMetricsOfStyle(big, &ba, &bd);
  lineMetricsOfStyle(1, &sa, &sd);
  ASSERT_GT(ba, sa);
  const WORD bigLine = FLDLINEOFPOS(17);
  // The one line with the big run takes the larger ascent, and the lines after it return to the
  // small one; the height must not carry over.
  for (WORD i = 0; i < FLDLINECOUNT(); ++i) EXPECT_EQ(FLDLINEASCENT(i), i == bigLine ? ba : sa) << "line " << i;
  // The big run measures in its own widths.
  int w = 0;
  for (WORD p = FLDLINESTART(bigLine); p < FLDLINEEND(bigLine); ++p)
    w += FLDCHARWIDTH(static_cast<BYTE>(FLDCHARAT(p)), FLDRUNSTYLE(FLDRUNOFPOS(p)));
  EXPECT_EQ(FLDLINEWIDTH(bigLine), w);
}

TEST_F(LayoutTest, ThreeThousandLinesLayOutAndReadBack) {
  uint8_t* f = makeField(RECT{0, 0, 4000, 3000});
  std::string text;
  std::vector<WORD> starts;
  for (int i = 0; i < 3000; ++i) {
    starts.push_back(static_cast<WORD>(text.size()));
    text += "line " + std::to_string(i);
    // No line end follows the last line, which would add an empty one. The text comes to 31,888
    // characters, so each start fits a WORD.
    if (i + 1 < 3000) text += "\r\n";
  }
  fill(f, text);
  EXPECT_EQ(lineStarts(), starts);
  EXPECT_TRUE(flagA(FLA_LAIDOUT));
  // The table is larger than 64 KB only past 5,000 lines: its records are
  // still reached like the first.
  EXPECT_EQ(FLDLINEEND(2999), text.size());
}

TEST_F(LayoutTest, LineLimitFailsWith115AndKeepsTheLinesBefore) {
  uint8_t* f = makeField(RECT{0, 0, 4000, 3000});
  std::string text(32000, '\n');
  fill(f, text);
  EXPECT_EQ(FLDLINECOUNT(), kMaxLines) << "32,000 line feeds make 32,001 lines";
  EXPECT_FALSE(FLDAPPENDLINE(kMaxLines));
  EXPECT_EQ(current().bStatus, CDBSTATUS_FIELD_TOO_MANY_LINES);
  EXPECT_EQ(FLDLINECOUNT(), kMaxLines);
  // The last line is the empty one after the final line feed, so it starts at the end of the text.
  // The refused append leaves the table and this line unchanged.
  EXPECT_EQ(FLDLINESTART(kMaxLines - 1), 32000);
}

TEST_F(LayoutTest, LazyLayoutStopsAtTheVisibleAreaAndGoesOnLater) {
  uint8_t* f = makeField(RECT{0, 0, 4000, 1500});
  std::string text;
  for (int i = 0; i < 200; ++i) text += "row\r\n";
  CDBSTATUS st = 0;
  // FALSE selects the field without laying it out. The new text waits until the field is selected
  // with TRUE, which lays out only what fits the 1500 units of height.
  ASSERT_TRUE(FLDSELECT(&st, f, FALSE));
  ASSERT_TRUE(FLDREPLACETEXT(0, 0, text.data(), static_cast<WORD>(text.size())));
  FLDRELEASE();
  ASSERT_TRUE(FLDSELECT(&st, f, TRUE));
  const WORD lazy = FLDLINECOUNT();
  EXPECT_LT(lazy, 50) << "only what the field shows";
  // Both flags are clear after a partial pass: the layout is not complete, yet the visible part
  // needs no more work. Only layoutToEnd() adds the remaining lines, up to 201 with the empty last
  // one.
  EXPECT_FALSE(flagA(FLA_LAIDOUT));
  EXPECT_FALSE(flagA(FLA_LAYOUTPENDING));
  ASSERT_TRUE(layoutToEnd());
  EXPECT_EQ(FLDLINECOUNT(), 201);
  EXPECT_TRUE(flagA(FLA_LAIDOUT));
}

// Editing and laying out only the changed lines gives the table a full layout gives.
TEST_F(LayoutTest, RelayoutAfterEditsMatchesAFullLayout) {
  struct Edit {
    WORD at, remove;
    const char* insert;
  };
  // The edits build on each other, so each position refers to the text left by the edits before
  // it, not to the base text. They cover insertion, deletion, a new paragraph and a word too long
  // for a line.
  const Edit edits[] = {
      {5, 0, "x"},          {0, 0, "Start "},      {40, 10, ""},       {12, 0, "\r\n"},
      {3, 3, "replacement"}, {60, 0, " a b c d e"}, {0, 20, ""},        {25, 0, "Averyveryverylongwordthatneedscutting"},
  };
  const std::string base =
      "The text of a field wraps at blanks and breaks at line ends.\r\nA second paragraph follows it, "
      "long enough to wrap twice or three times in a narrow field.";
  uint8_t* f = makeField(RECT{0, 0, 1600, 9000});
  uint8_t* g = makeField(RECT{0, 0, 1600, 9000});
  fill(f, base);
  std::string now = base;
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.insert);
    CDBSTATUS st = 0;
    ASSERT_TRUE(FLDSELECT(&st, f, FALSE));
    // Relayout updates an existing table, so the table must be complete before the edit.
    ASSERT_TRUE(flagA(FLA_LAIDOUT));
    ASSERT_TRUE(FLDREPLACETEXT(e.at, e.remove, e.insert, static_cast<WORD>(std::strlen(e.insert))));
    ASSERT_TRUE(relayoutAfterEdit(e.at));
    EXPECT_TRUE(flagA(FLA_LAIDOUT));
    const std::vector<WORD> incremental = lineStarts();
    now = fieldText();
    // Field f is released before g is filled, because both work through the one current field. The
    // line starts are copied out first for that reason.
    FLDRELEASE();
    fill(g, now);
    EXPECT_EQ(incremental, lineStarts());
    FLDRELEASE();
  }
}

}  // namespace

namespace {

// A pass that stops at the visible area after a change of width leaves no
// stale lines behind: going on to the end gives the full layout.
TEST_F(LayoutTest, ContinuingAPartialLayoutAfterAResizeMatchesAFullOne) {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "word" + std::to_string(i) + " ";
  uint8_t* f = makeField(RECT{0, 0, 4000, 600});
  fill(f, text);
  FLDRELEASE();
  ql::store16(f + 19, 2000);  // narrower: every line breaks anew
  // Writing the width directly tells the layout nothing. These flags declare the old lines out of
  // date, so that the next selection breaks them anew.
  f[fld::kFlagsA] = static_cast<BYTE>((f[fld::kFlagsA] & ~FLA_LAIDOUT) | FLA_LAYOUTPENDING);
  CDBSTATUS st = 0;
  ASSERT_TRUE(FLDSELECT(&st, f, TRUE));  // lays out what is shown only
  EXPECT_FALSE(flagA(FLA_LAIDOUT));
  ASSERT_TRUE(layoutToEnd());
  const std::vector<WORD> continued = lineStarts();
  FLDRELEASE();
  uint8_t* g = makeField(RECT{0, 0, 2000, 600});
  fill(g, text);
  // Lines left over from the width of 4000 would show up here as starts that a field made at 2000
  // does not have.
  EXPECT_EQ(continued, lineStarts());
}

}  // namespace

namespace {

// Many edits of every kind (typing, deleting, line breaks, long words, runs
// of another font) laid out incrementally agree with fresh layouts.
TEST_F(LayoutTest, RandomEditsLaidOutIncrementallyMatchFreshLayouts) {
  uint8_t* f = makeField(RECT{0, 0, 2200, 20000});
  uint8_t* g = makeField(RECT{0, 0, 2200, 20000});
  fill(f, "Start with a little text that wraps over a few lines of the field.\r\nAnd a second paragraph.");
  const WORD other = style("Times New Roman", 16);
  // Gives "with" a run in another font, so that edits also cross a change of character widths and
  // line heights.
  ASSERT_TRUE(FLDSPLITRUNSAT(6, 10));
  FLDSETRUNSTYLE(FLDRUNOFPOS(6), other);
  markLayoutPending();
  ASSERT_TRUE(FLDLAYOUTLINES(0, 0, -1));
  static const char* pieces[] = {"x", " ", "word ", "\r\n", "\n", "Averyveryverylongwordwithoutanyblanks", "-", "\t"};
  // Fixed seeds make each sequence repeatable, and a failure names the seed and the edit that led
  // to it.
  for (unsigned start : {12345u, 777u, 4242u, 99u, 1u, 2u}) {
  unsigned seed = start;
  // A linear congruential generator has short cycles in its low bits, so the upper 16 are used.
  auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  CDBSTATUS st = 0;
  for (int i = 0; i < 200; ++i) {
    SCOPED_TRACE(testing::Message() << "seed " << start << " edit " << i);
    ASSERT_TRUE(FLDSELECT(&st, f, FALSE));
    const WORD len = current().wTextLength;
    // The modulus is len + 1 so that the end of the text is a possible position too.
    const WORD at = static_cast<WORD>(len ? next() % (len + 1) : 0);
    // About one edit in three removes up to 11 characters, cut to what follows the position so
    // that the range stays inside the text.
    const WORD remove = static_cast<WORD>(next() % 3 == 0 ? std::min<int>(next() % 12, len - at) : 0);
    const char* piece = next() % 4 == 0 ? "" : pieces[next() % std::size(pieces)];
    SCOPED_TRACE(testing::Message() << "at " << at << " remove " << remove << " put [" << piece << "] lines " << testing::PrintToString(lineStarts()));
    ASSERT_TRUE(FLDREPLACETEXT(at, remove, piece, static_cast<WORD>(std::strlen(piece))));
    ASSERT_TRUE(relayoutAfterEdit(at, static_cast<WORD>(std::strlen(piece))));
    const std::vector<WORD> incremental = lineStarts();
    // Widths are compared as well as starts, because a line can keep its start and still carry a
    // width from before the edit.
    std::vector<SHORT> widths;
    for (WORD l = 0; l < FLDLINECOUNT(); ++l) widths.push_back(FLDLINEWIDTH(l));
    // The same text and runs, laid out from nothing.
    freeLineTable();
    markLayoutPending();
    ASSERT_TRUE(FLDLAYOUTLINES(0, 0, -1));
    EXPECT_EQ(incremental, lineStarts());
    std::vector<SHORT> fresh;
    for (WORD l = 0; l < FLDLINECOUNT(); ++l) fresh.push_back(FLDLINEWIDTH(l));
    EXPECT_EQ(widths, fresh);
    FLDRELEASE();
    // Stops at the first mismatch; later edits would only bury the one that caused it.
    if (HasFailure()) return;
  }
  }
  (void)g;
}

}  // namespace
