// Damaged blocks are refused with 116 and draw nothing; record fields keep
// one text per page and show none on their background.
#include "store/layerclass.h"
#include "store/pagelist.h"
#include "text_fixture.h"

using namespace ql::text;

namespace {

class DamageTest : public FieldTest {};

TEST_F(DamageTest, DamagedBlocksAreRefusedAndDrawNothing) {
  // Each case spoils one word of a field's blocks as a damaged book would.
  enum Block { TextRec, Text, Runs };
  struct Case {
    const char* what;
    Block block;
    WORD offset;  // within the block
    WORD value;
  };
  const Case cases[] = {
      {"text record names no object", TextRec, 2, 0x0102},
      {"run table handle names no object", TextRec, 0, 0x0F0F},
      {"text length above capacity", Text, 2, 60},
      {"capacity beyond the object", Text, 0, 4000},
      {"text length above the limit", Text, 2, 40000},
      {"run count zero", Runs, 2, 0},
      {"run count above capacity", Runs, 2, 9},
      {"first run not at 0", Runs, 4, 3},
      {"run start past the text", Runs, 4 + 11, 500},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    FLDRELEASE();
    uint8_t* f = makeField(RECT{0, 0, 3000, 1500});
    fill(f, "some text in two runs");
    ASSERT_TRUE(FLDSPLITRUNSAT(5, 9));
    FLDCURRENT& c = current();
    uint8_t* block = k.block == TextRec ? c.lpTextRec : k.block == Text ? c.lpText : c.lpRuns;
    ASSERT_NE(block, nullptr);
    ql::store16(block + k.offset, k.value);
    FLDRELEASE();
    CDBSTATUS st = 0;
    EXPECT_FALSE(FLDSELECT(&st, f, TRUE));
    EXPECT_EQ(st, CDBSTATUS_DAMAGED);
    EXPECT_EQ(current().lpField, nullptr) << "no field is left current";
    Canvas canvas(220, 120);
    st = 0;
    EXPECT_FALSE(FLDPAINT(&st, f, canvas.dc));
    EXPECT_EQ(st, CDBSTATUS_DAMAGED);
    EXPECT_FALSE(canvas.inkIn(0, 0, 220, 120)) << "nothing drawn";
    // The class answers with the status, and reads nothing.
    char buf[64] = {};
    st = 0;
    FLDGETPROP(&st, f, GOPROP_TEXT, reinterpret_cast<OBJARG>(buf), sizeof buf);
    EXPECT_EQ(st, CDBSTATUS_DAMAGED);
    EXPECT_EQ(buf[0], 0);
  }
}

TEST_F(DamageTest, AStaleOrDamagedLineTableIsNeverUsed) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 1500});
  fill(f, "first\r\nsecond");
  const HGLOBAL h = ql::load16(f + fld::kLines);
  ASSERT_NE(h, 0);
  FLDRELEASE();
  // A handle word that this engine never made (as a saved book may hold) is dropped.
  ql::store16(f + fld::kLines, 0x7777);
  CDBSTATUS st = 0;
  ASSERT_TRUE(FLDSELECT(&st, f, TRUE));
  EXPECT_EQ(FLDLINECOUNT(), 2) << "laid out afresh";
  FLDRELEASE();
  // The engine's own table, damaged: refused.
  const HGLOBAL own = ql::load16(f + fld::kLines);
  auto* t = static_cast<uint8_t*>(GlobalLock(own));
  ql::store16(t + lth::kLines, 500);
  GlobalUnlock(own);
  EXPECT_FALSE(FLDSELECT(&st, f, TRUE));
  EXPECT_EQ(st, CDBSTATUS_DAMAGED);
  (void)h;
}

TEST_F(DamageTest, RecordFieldsKeepOneTextPerPage) {
  // A background holds the record field; two pages of it hold its texts.
  CDBSTATUS st = 0;
  const Layers made = newBackgroundAndPages(2);
  ASSERT_EQ(made.pages.size(), 2u);
  uint8_t* bkseg = made.backgroundSeg;
  uint8_t* pages[2] = {made.pages[0], made.pages[1]};
  uint8_t* rf = makeField(RECT{0, 0, 3000, 1500}, 1, kTypeRecordField, bkseg);
  const char* texts[2] = {"text on the first page", "and another on the second"};
  for (int i = 0; i < 2; ++i) {
    setRecordFieldPage(pages[i]);
    ASSERT_TRUE(FLDSETTEXTOF(&st, rf, texts[i], static_cast<WORD>(std::strlen(texts[i])))) << "status " << int(st) << " page " << i;
  }
  for (int i = 0; i < 2; ++i) {
    setRecordFieldPage(pages[i]);
    char buf[64] = {};
    FLDGETPROP(&st, rf, GOPROP_TEXT, reinterpret_cast<OBJARG>(buf), sizeof buf);
    EXPECT_STREQ(buf, texts[i]);
  }
  EXPECT_EQ(ql::load16(rf + fld::kTextRec), 0) << "the background's record never holds a page's handle";
  // On its background, in background mode, the record field shows no text.
  setBackgroundMode(true);
  char buf[64] = "x";
  RECFLDGETPROP(&st, rf, GOPROP_TEXT, reinterpret_cast<OBJARG>(buf), sizeof buf);
  EXPECT_STREQ(buf, "");
  RECFLDSETPROP(&st, rf, GOPROP_TEXT, reinterpret_cast<OBJARG>("ignored"), 7);
  setBackgroundMode(false);
  setRecordFieldPage(pages[0]);
  FLDGETPROP(&st, rf, GOPROP_TEXT, reinterpret_cast<OBJARG>(buf), sizeof buf);
  EXPECT_STREQ(buf, texts[0]);
  setRecordFieldPage(nullptr);
  for (uint8_t* p : pages) OBJUNLOCK(&st, p);
  OBJUNLOCK(&st, bkseg);
}

}  // namespace
