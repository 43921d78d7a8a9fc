// The paragraph format block, the indents as a list, the text above the
// first visible line, and the selection's format, colour, bounds and
// hotwords as field properties.
#include "session/session.h"
#include "values/heap.h"
#include "store/dispatch.h"
#include "text/caret.h"
#include "text/paraformat.h"
#include "text_fixture.h"
#include "values/list.h"

using namespace ql::text;

namespace {

// Sets and reads paragraph and selection properties through the field's property calls, then
// checks the field record, the runs or the returned buffer. Property calls take the field's
// address and report through a status, while the indent list functions work on the selected field
// and report errors in the script context. The selection tests therefore release the field before
// a property call and select it again to look at its runs.
class ParaPropTest : public FieldTest {};

TEST_F(ParaPropTest, TheParagraphFormatIsOneBlockWithItsRanges) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 3000});
  CDBSTATUS st = 0;
  BYTE block[kParaFormatSize] = {};
  ql::store16(block + para::kLeft, 120);
  ql::store16(block + para::kRight, 60);
  // Indents are signed values kept in words, so a negative one has to be read back through SHORT.
  ql::store16(block + para::kFirst, static_cast<WORD>(-30));
  block[para::kFlags] = 2 | (1 << para::kSpacingShift) | para::kDecimalTabs;  // centred, 1.5, decimal tabs
  ql::store16(block + para::kTabSpacing, 360);
  ql::store16(block + para::kExtra, 0xBEEF);
  FLDSETPROP(&st, f, GOPROP_PARAFORMAT, reinterpret_cast<OBJARG>(block), sizeof block);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(f[fld::kAlignment], 2);
  EXPECT_EQ(f[fld::kSpacing], 1);
  EXPECT_EQ(static_cast<SHORT>(ql::load16(f + fld::kFirstIndent)), -30);
  EXPECT_EQ(ql::load16(f + fld::kLeftIndent), 120);
  EXPECT_EQ(ql::load16(f + fld::kRightIndent), 60);
  EXPECT_EQ(ql::load16(f + fld::kTabSpacing), 360);
  EXPECT_EQ(FLDGETPROP(&st, f, GOPROP_TABTYPE, 0, 0), 1u);
  BYTE back[kParaFormatSize];
  // Starts as a copy so that it carries the caller's extra word into the read, which must leave
  // that word alone.
  std::memcpy(back, block, sizeof back);
  block[para::kFlags] = 0;
  EXPECT_EQ(FLDGETPROP(&st, f, GOPROP_PARAFORMAT, reinterpret_cast<OBJARG>(back), sizeof back), kParaFormatSize);
  EXPECT_EQ(back[para::kFlags], 2 | (1 << para::kSpacingShift) | para::kDecimalTabs);
  EXPECT_EQ(ql::load16(back + para::kExtra), 0xBEEF) << "the last word is the caller's";
  // Out of range: spacing 3; nothing changes.
  block[para::kFlags] = 3 << para::kSpacingShift;
  // The other values in the block are still valid; the bad spacing alone gets it refused.
  FLDSETPROP(&st, f, GOPROP_PARAFORMAT, reinterpret_cast<OBJARG>(block), sizeof block);
  EXPECT_EQ(st, CDBSTATUS_BAD_VALUE);
  EXPECT_EQ(f[fld::kSpacing], 1);
  // A no-wrap field stays left-aligned.
  FLDSETPROP(&st, f, GOPROP_FIELDTYPE, FLDTYPE_NOWRAP, 0);
  block[para::kFlags] = 1;
  // Unlike a bad spacing, an alignment that a no-wrap field cannot have is no error: the block is
  // accepted and the alignment stored as 0.
  FLDSETPROP(&st, f, GOPROP_PARAFORMAT, reinterpret_cast<OBJARG>(block), sizeof block);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(f[fld::kAlignment], 0);
}

TEST_F(ParaPropTest, IndentsAsAListOfThree) {
  // List values need a script context to live in; this session provides one for values only.
  ql::session::Session values(ql::session::valuesOnly());
  PLCONTEXT& ctx = *values.context();
  uint8_t* f = makeField(RECT{0, 0, 3000, 3000});
  fill(f, "text");
  VALUE three = 0, two = 0;
  ASSERT_TRUE(VALUENEWSTACK(&ctx, &three, 3));
  // The order of the list is first line, left, right.
  const LONG want[3] = {-40, 100, 200};
  for (UINT i = 0; i < 3; ++i) ASSERT_TRUE(STACKSETELEMENT(&ctx, three, i, VALUEFROMINT(want[i])));
  // No field is passed: the indents go to the field that fill left selected.
  ASSERT_TRUE(FLDSETINDENTS(&ctx, three));
  EXPECT_EQ(static_cast<SHORT>(fieldWord(fld::kFirstIndent)), -40);
  EXPECT_EQ(fieldWord(fld::kLeftIndent), 100);
  EXPECT_EQ(fieldWord(fld::kRightIndent), 200);
  VALUE got = 0;
  ASSERT_TRUE(FLDGETINDENTS(&ctx, &got));
  ASSERT_EQ(STACKGETSIZE(&ctx, got), 3u);
  for (UINT i = 0; i < 3; ++i) {
    VALUE e = 0;
    ASSERT_TRUE(STACKELEMENT(&ctx, &e, got, i));
    EXPECT_EQ(e, VALUEFROMINT(want[i]));
  }
  // Two elements: script error 8047 and nothing changes.
  ASSERT_TRUE(VALUENEWSTACK(&ctx, &two, 2));
  ASSERT_TRUE(STACKSETELEMENT(&ctx, two, 0, VALUEFROMINT(1)));
  ASSERT_TRUE(STACKSETELEMENT(&ctx, two, 1, VALUEFROMINT(2)));
  // The length is checked before anything is stored, so the left indent is still 100 and not 2.
  EXPECT_FALSE(FLDSETINDENTS(&ctx, two));
  EXPECT_EQ(ctx.err.wCode, kErrIndentsList);
  EXPECT_EQ(fieldWord(fld::kLeftIndent), 100);
  FLDRELEASE();
}

TEST_F(ParaPropTest, TextAboveTheFirstVisibleLine) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 700});
  std::string text;
  for (int i = 0; i < 10; ++i) text += "line " + std::to_string(i) + "\r\n";  // 8 characters a line
  fill(f, text);
  FLDRELEASE();
  CDBSTATUS st = 0;
  EXPECT_EQ(FLDGETPROP(&st, f, GOPROP_TEXTUNDERFLOW, 0, 0), 0u);
  FLDSETPROP(&st, f, GOPROP_TEXTUNDERFLOW, 20, 0);  // inside line 2
  ASSERT_EQ(st, 0);
  EXPECT_EQ(ql::load16(f + fld::kFirstLine), 2);
  EXPECT_EQ(FLDGETPROP(&st, f, GOPROP_TEXTUNDERFLOW, 0, 0), 16u) << "the start of the first visible line";
}

TEST_F(ParaPropTest, TheSelectionsFormatColourBoundsAndHotwords) {
  uint8_t* f = makeField(RECT{0, 0, 4000, 3000});
  fill(f, "alpha beta gamma delta");
  // The positions are those of the words: beta is 6 to 9, a space is at 10, and gamma is 11 to 15.
  const DWORD beta = FLDMAKEHOTWORD(6, 4), gamma = FLDMAKEHOTWORD(11, 5);
  ASSERT_NE(beta, 0u);
  ASSERT_NE(gamma, 0u);
  // The selection lives in the edit state of the focused field, so the field needs the focus
  // before anchor and caret mean anything for it.
  ASSERT_TRUE(FLDFOCUSCHANGE(1));
  editState().anchor = 6;
  editState().caret = 16;  // "beta gamma"
  FLDRELEASE();
  CDBSTATUS st = 0;
  // Its colour and font.
  FLDSETPROP(&st, f, FLDPROP_SELCOLOR, RGB(0, 128, 0), 0);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(FLDGETPROP(&st, f, FLDPROP_SELCOLOR, 0, 0), RGB(0, 128, 0));
  BYTE desc[FONTDESC_SIZE] = {};
  std::strcpy(reinterpret_cast<char*>(desc), "Arial");
  ql::store16(desc + 32, 24 * 20);
  FLDSETPROP(&st, f, FLDPROP_SELFORMAT, reinterpret_cast<OBJARG>(desc), sizeof desc);
  ASSERT_EQ(st, 0);
  BYTE got[FONTDESC_SIZE] = {};
  // The return value tells whether the font changes along the selection; 0 means the description
  // holds for all of it.
  EXPECT_EQ(FLDGETPROP(&st, f, FLDPROP_SELFORMAT, reinterpret_cast<OBJARG>(got), sizeof got), 0u) << "one font along it";
  EXPECT_EQ(ql::load16(got + 32), 24 * 20);
  ASSERT_TRUE(FLDSELECT(&st, f, TRUE));
  EXPECT_EQ(FLDRANGECOLOR(0), RGB(0, 0, 0)) << "the text outside keeps its colour";
  // Only the runs inside [6, 16) took the new font, so position 0 must still have another style.
  EXPECT_NE(FLDRUNSTYLE(FLDRUNOFPOS(6)), FLDRUNSTYLE(FLDRUNOFPOS(0)));
  FLDRELEASE();
  // Its bounds and kind: two hotwords, so mixed.
  BYTE bounds[10] = {};
  EXPECT_EQ(FLDGETPROP(&st, f, FLDPROP_SELBOUNDS, reinterpret_cast<OBJARG>(bounds), sizeof bounds), 2u);
  EXPECT_LT(static_cast<SHORT>(ql::load16(bounds)), static_cast<SHORT>(ql::load16(bounds + 4)));
  // Its hotwords, with a buffer for one only: the count and status 18.
  BYTE ids[8] = {};
  // Each id takes 4 bytes, so a buffer of 4 holds one of the two. The full count comes back all
  // the same, and a caller can size its buffer from it: 2 * 4 = 8.
  EXPECT_EQ(FLDGETPROP(&st, f, FLDPROP_SELHOTWORDS, reinterpret_cast<OBJARG>(ids), 4), 2u);
  EXPECT_EQ(st, CDBSTATUS_BUFFER_TOO_SMALL);
  EXPECT_EQ(FLDGETPROP(&st, f, FLDPROP_SELHOTWORDS, reinterpret_cast<OBJARG>(ids), sizeof ids), 2u);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(ql::load32(ids), beta);
  EXPECT_EQ(ql::load32(ids + 4), gamma);
  // A collapsed selection takes no format.
  ASSERT_TRUE(FLDSELECT(&st, f, TRUE));
  // With anchor and caret equal there is no text to colour, and the call reports that instead of
  // doing nothing silently.
  editState().anchor = editState().caret = 3;
  FLDRELEASE();
  FLDSETPROP(&st, f, FLDPROP_SELCOLOR, RGB(255, 0, 0), 0);
  EXPECT_EQ(st, CDBSTATUS_EMPTY_SELECTION);
}

}  // namespace
