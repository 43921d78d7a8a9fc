// Character formats of the selection and the field, the common format of a
// stretch, and the paragraph format.
#include "edit_fixture.h"
#include "text/charformat.h"

using namespace ql::text;

namespace {

// Reads styles back through their descriptors: a block of kDescSize bytes starting with the face
// name, with the size in twentieths of what style() takes, so 18 is stored as 360, and one byte of
// style bits.
class FormatTest : public EditTest {
 protected:
  static std::vector<BYTE> descOf(WORD style) {
    std::vector<BYTE> d(kDescSize);
    styleDesc(style, d.data());
    return d;
  }
  // The style bits of each run.
  std::vector<std::pair<WORD, BYTE>> styleBits() {
    // Pairs each run's start with its style byte, so one comparison checks both where the runs
    // split and how they look.
    std::vector<std::pair<WORD, BYTE>> v;
    within([&] {
      for (WORD i = 0, n = FLDRUNCOUNT(); i < n; ++i) v.emplace_back(FLDRUNSTART(i), descOf(FLDRUNSTYLE(i))[kDescStyleAt]);
    });
    return v;
  }
};

// Bold, italic, underline and strikeout are the bits 1, 2, 4 and 8, and each changes without
// touching the others. The script is a value held in bits 0x60, so superscript over subscript
// turns 0x41 into 0x21 instead of setting both. FLDSTYLE_SCRIPT stores its value there: 2 makes
// 0x10 into 0x50, and 7, which is out of range, clears the script.
TEST_F(FormatTest, ApplyStyleChangesOneBitOrTheScript) {
  struct Case {
    WORD kind, value;
    BYTE before, after;
  };
  const Case cases[] = {
      {FLDSTYLE_BOLD, 1, 0x00, 0x01},        {FLDSTYLE_BOLD, 0, 0x03, 0x02},
      {FLDSTYLE_ITALIC, 1, 0x01, 0x03},      {FLDSTYLE_UNDERLINE, 1, 0x00, 0x04},
      {FLDSTYLE_STRIKEOUT, 1, 0x00, 0x08},   {FLDSTYLE_NONE, 0, 0x2F, 0x00},
      {FLDSTYLE_SUPERSCRIPT, 1, 0x41, 0x21}, {FLDSTYLE_SUBSCRIPT, 1, 0x01, 0x41},
      {FLDSTYLE_SUBSCRIPT, 0, 0x41, 0x01},   {FLDSTYLE_NORMALSCRIPT, 0, 0x23, 0x03},
      {FLDSTYLE_SCRIPT, 2, 0x10, 0x50},      {FLDSTYLE_SCRIPT, 7, 0x20, 0x00},
  };
  for (const Case& c : cases) {
    BYTE d[kDescSize] = {};
    d[kDescStyleAt] = c.before;
    FLDAPPLYSTYLE(d, c.kind, c.value);
    EXPECT_EQ(d[kDescStyleAt], c.after) << "kind " << c.kind << " value " << c.value;
  }
}

TEST_F(FormatTest, BoldOnTheSelectionSplitsRunsAndUndoes) {
  field("one two three");
  select(4, 7);
  within([] { ASSERT_TRUE(FLDCHANGESTYLE(FLDSTYLE_BOLD, 1, FALSE)); });
  EXPECT_EQ(styleBits(), (std::vector<std::pair<WORD, BYTE>>{{0, 0}, {4, 1}, {7, 0}}));
  EXPECT_EQ(text(), "one two three");
  // Bold again over a stretch that holds bold and plain text: one run.
  select(2, 9);
  within([] { ASSERT_TRUE(FLDCHANGESTYLE(FLDSTYLE_BOLD, 1, FALSE)); });
  // The range 2 to 9 covered plain, bold and plain runs. All become bold, and the neighbours of
  // equal style merge, so the inner boundaries at 4 and 7 disappear until the undo restores them.
  EXPECT_EQ(styleBits(), (std::vector<std::pair<WORD, BYTE>>{{0, 0}, {2, 1}, {9, 0}}));
  send(GOMSG_TEXTUNDOSTEP, 0);
  EXPECT_EQ(styleBits(), (std::vector<std::pair<WORD, BYTE>>{{0, 0}, {4, 1}, {7, 0}}));
  send(GOMSG_TEXTUNDOSTEP, 0);
  EXPECT_EQ(runs().size(), 1u) << "back to the one plain run";
}

TEST_F(FormatTest, AFontBlockSetsFontAndColourOfTheSelection) {
  uint8_t* f = field("abcdef");
  select(1, 3);
  // The block is a descriptor followed by four bytes of colour; the size passed along must cover
  // both.
  BYTE block[kDescSize + 4] = {};
  std::strcpy(reinterpret_cast<char*>(block), "Times New Roman");
  ql::store16(block + kDescSizeAt, 18 * 20);
  block[kDescStyleAt] = kStyleItalic;
  ql::store32(block + kDescSize, RGB(0, 0, 255));
  CDBSTATUS st = 0;
  ASSERT_TRUE(FLDSETFONTOF(&st, f, block, sizeof block)) << int(st);
  const auto r = runs();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[1].first, 1);
  EXPECT_EQ(r[2].first, 3);
  within([] {
    BYTE back[kDescSize];
    // The result is a mask of the attributes that differ, so 0 means the whole stretch agrees and
    // the descriptor is fully filled in.
    EXPECT_EQ(FLDCOMMONFORMAT(1, 3, back, 0), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(back), "Times New Roman");
    EXPECT_EQ(ql::load16(back + kDescSizeAt), 18 * 20);
    EXPECT_EQ(back[kDescStyleAt], kStyleItalic);
    EXPECT_EQ(FLDRANGECOLOR(1), RGB(0, 0, 255));
  });
  EXPECT_EQ(undoCodeOfTop(), UNDO_FORMAT);
  // Too small a block is refused.
  EXPECT_FALSE(FLDSETFONTOF(&st, f, block, 10));
  EXPECT_EQ(st, CDBSTATUS_BUFFER_TOO_SMALL);
}

TEST_F(FormatTest, TheCommonFormatBlanksWhatDiffers) {
  field("small big");
  within([&] {
    const WORD big = style("Arial", 20, kStyleBold | kStyleItalic);
    FLDSETRANGESTYLE(big, 6, 9);
    CDBRELEASEBOOKFONT(big);  // the run holds its own use
    BYTE d[kDescSize];
    const WORD differs = FLDCOMMONFORMAT(0, 9, d, 0);
    // Only size and style differ between "small " and "big". Those two come back as 0 while the
    // shared face stays readable.
    EXPECT_EQ(differs, FLDFMT_SIZE | FLDFMT_STYLE);
    EXPECT_STREQ(reinterpret_cast<char*>(d), "Arial");
    EXPECT_EQ(ql::load16(d + kDescSizeAt), 0);
    EXPECT_EQ(d[kDescStyleAt], 0);
    // A nonzero last argument limits the comparison to the attributes it names, so the differing
    // size and style no longer show in the result.
    EXPECT_EQ(FLDCOMMONFORMAT(0, 9, d, FLDFMT_FACE), 0) << "the face does not differ";
    EXPECT_EQ(FLDCOMMONFORMAT(6, 9, d, 0), 0);
    EXPECT_EQ(ql::load16(d + kDescSizeAt), 20 * 20);
  });
}

TEST_F(FormatTest, AStyleChangeWithNothingSelectedIsTakenByTypedText) {
  field("ab");
  select(1, 1);
  // With an empty selection there is no run to change. The style waits for the next typed
  // characters, which then form the bold run from 1 to 3.
  within([] { ASSERT_TRUE(FLDCHANGESTYLE(FLDSTYLE_BOLD, 1, FALSE)); });
  EXPECT_EQ(runs().size(), 1u) << "nothing changes yet";
  type("XY");
  EXPECT_EQ(text(), "aXYb");
  EXPECT_EQ(styleBits(), (std::vector<std::pair<WORD, BYTE>>{{0, 0}, {1, 1}, {3, 0}}));
}

TEST_F(FormatTest, TheWholeFieldTakesADefaultStyle) {
  uint8_t* f = field("text");
  within([] {
    BYTE d[kDescSize] = {};
    std::strcpy(reinterpret_cast<char*>(d), "Courier New");
    ql::store16(d + kDescSizeAt, 10 * 20);
    ASSERT_TRUE(FLDSETFONT(d, RGB(10, 20, 30), TRUE, TRUE));
  });
  EXPECT_NE(ql::load16(f + fld::kDefaultStyle), 0);
  EXPECT_EQ(ql::load32(f + ql::render::head::kStroke), RGB(10, 20, 30));
  within([] {
    BYTE d[kDescSize];
    // The default handle resolves through the selected field's own default style, hence the call
    // inside within().
    styleDesc(kDefaultStyleHandle, d);
    EXPECT_STREQ(reinterpret_cast<char*>(d), "Courier New");
  });
}

TEST_F(FormatTest, RemappedStylesFallBackToTheDefault) {
  field("abc");
  within([&] {
    const WORD a = style("Arial", 20), b = style("Arial", 30);
    FLDSETRANGESTYLE(a, 0, 1);
    FLDSETRANGESTYLE(b, 1, 2);
    // The map holds pairs of old and new handles, and the count is in pairs. Style b occurs only
    // as a new handle, so a run that already carried b finds no entry and gets the default.
    const WORD map[] = {a, b};
    FLDREMAPRUNSTYLES(map, 1);
    EXPECT_EQ(FLDRUNSTYLE(0), b);
    EXPECT_EQ(FLDRUNSTYLE(FLDRUNOFPOS(1)), kDefaultStyleHandle) << "a style the map does not hold";
  });
}

}  // namespace

