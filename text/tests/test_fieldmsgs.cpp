// The editing messages of the field class: a routine put into the table is
// called on the selected field and its change laid out and repainted; the
// clipboard is not for lists; a search step keeps the layout flags; a
// record field in background mode does none of them.
#include "text/fieldmsgs.h"
#include "text/lines.h"
#include "text_fixture.h"

using namespace ql::text;

namespace {

std::vector<WORD> g_calls;

DWORD typeX(CDBSTATUS*, WORD message, OBJARG, OBJARG) {
  g_calls.push_back(message);
  FLDREPLACETEXT(0, 0, "X", 1);
  return 7;
}
DWORD recordOnly(CDBSTATUS*, WORD message, OBJARG, OBJARG) {
  g_calls.push_back(message);
  markLayoutPending();  // as a search step may, through its edits
  return 1;
}

class FieldMsgTest : public FieldTest {
 protected:
  // The routines the engine put into the table come back after the test.
  void SetUp() override {
    FieldTest::SetUp();
    for (WORD m : kTried) saved_.push_back(editingHandler(m));
  }
  void TearDown() override {
    for (size_t i = 0; i < std::size(kTried); ++i) FLDSETMESSAGEHANDLER(kTried[i], saved_[i]);
    g_calls.clear();
    FieldTest::TearDown();
  }
  static constexpr WORD kTried[] = {GOMSG_CHAR, GOMSG_COPY, GOMSG_SEARCHTEXT};
  std::vector<FLDMESSAGEHANDLER> saved_;
};

TEST_F(FieldMsgTest, EditingMessagesReachTheirRoutinesUnderTheClassRules) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 1500});
  fill(f, "abc");
  FLDRELEASE();
  CDBSTATUS st = 0;
  EXPECT_EQ(FLDSETMESSAGEHANDLER(0x3100, typeX), nullptr) << "not an editing message: nothing kept";
  EXPECT_EQ(FLDSETMESSAGEHANDLER(GOMSG_CHAR, typeX), saved_[0]) << "it answers the routine it replaces";
  EXPECT_EQ(FLDMSGPROC(&st, f, GOMSG_CHAR, 'X', 0), 7u);
  ASSERT_TRUE(FLDSELECT(&st, f, TRUE));
  EXPECT_EQ(fieldText(), "Xabc");
  EXPECT_TRUE(flagA(FLA_LAIDOUT)) << "laid out again after the routine";
  EXPECT_NE(headerWord(lth::kUpdate), 0) << "and repainted";
  FLDRELEASE();
  // The clipboard: a list field's lines are not copied.
  FLDSETMESSAGEHANDLER(GOMSG_COPY, recordOnly);
  FLDMSGPROC(&st, f, GOMSG_COPY, 0, 0);
  EXPECT_EQ(g_calls.back(), GOMSG_COPY);
  g_calls.clear();
  FLDSETPROP(&st, f, GOPROP_FIELDTYPE, FLDTYPE_SINGLESELECT, 0);
  FLDMSGPROC(&st, f, GOMSG_COPY, 0, 0);
  EXPECT_TRUE(g_calls.empty());
  // A search step leaves the layout flags as they were.
  FLDSETMESSAGEHANDLER(GOMSG_SEARCHTEXT, recordOnly);
  const BYTE before = f[fld::kFlagsA] & (FLA_LAYOUTPENDING | FLA_LAIDOUT);
  FLDMSGPROC(&st, f, GOMSG_SEARCHTEXT, 0, 0);
  EXPECT_EQ(g_calls.back(), GOMSG_SEARCHTEXT);
  EXPECT_EQ(f[fld::kFlagsA] & (FLA_LAYOUTPENDING | FLA_LAIDOUT), before);
}

TEST_F(FieldMsgTest, ARecordFieldOnItsBackgroundTakesNoEditing) {
  uint8_t* rf = makeField(RECT{0, 0, 3000, 1500}, 1, kTypeRecordField);
  FLDSETMESSAGEHANDLER(GOMSG_CHAR, typeX);
  setBackgroundMode(true);
  CDBSTATUS st = 0;
  EXPECT_EQ(RECFLDMSGPROC(&st, rf, GOMSG_CHAR, 'X', 0), 0u);
  EXPECT_TRUE(g_calls.empty());
}

}  // namespace
