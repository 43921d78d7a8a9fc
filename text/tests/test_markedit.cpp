// Inserting a special mark at the caret (field message 0x3065): one
// character with the mark's attribute, shown as its text, deleted and undone
// as one.
#include "edit_fixture.h"
#include "text/marks.h"

using namespace ql::text;

namespace {

// Returns the length without the terminator, 5 for "31/12", and copies all 6 bytes only if they
// fit. A smaller buffer stays untouched, but the length is still reported.
WORD date(WORD, char* buffer, WORD size) {
  const char text[] = "31/12";
  if (sizeof text <= size) std::memcpy(buffer, text, sizeof text);
  return sizeof text - 1;
}

class MarkEditTest : public EditTest {
 protected:
  void TearDown() override {
    // The procedure belongs to no single field, so it would stay installed for the tests that
    // follow.
    FLDSETMARKTEXTPROC(nullptr);
    EditTest::TearDown();
  }
};

TEST_F(MarkEditTest, AMarkGoesInAtTheCaretAsOneCharacterOfItsAttribute) {
  FLDSETMARKTEXTPROC(date);
  field("ab");
  select(1, 2);
  send(GOMSG_INSERTMARK, 3);
  ASSERT_EQ(status_, 0);
  EXPECT_EQ(text(), std::string("a\x03"));
  EXPECT_EQ(sel(), std::make_pair(WORD{2}, WORD{2}));
  within([&] {
    EXPECT_EQ(FLDRUNATTR(FLDRUNOFPOS(1)), 3);
    EXPECT_EQ(FLDRUNATTR(FLDRUNOFPOS(0)), 0) << "the text before keeps its run";
    const StyleFont& f = styleFont(kDefaultStyleHandle);
    int shown = 0;
    for (unsigned char ch : std::string("31/12")) shown += f.widths[ch];
    // The stored text is one byte, yet the distance between the positions on either side of it is
    // the width of five characters.
    EXPECT_EQ(xOfPosition(0, 2) - xOfPosition(0, 1), shown) << "measured as its text";
  });
  type("c");
  within([&] { EXPECT_EQ(FLDRUNATTR(FLDRUNOFPOS(2)), 0) << "typed text after it is plain"; });
  // The caret goes from 3 back to 2, right behind the mark, so Backspace deletes the mark and not
  // the "c".
  key(FLDVK_LEFT);
  key(FLDVK_BACK);
  EXPECT_EQ(text(), "ac") << "one Backspace takes the whole mark";
  send(GOMSG_TEXTUNDOSTEP, 0);
  EXPECT_EQ(text(), std::string("a\x03" "c"));
}

TEST_F(MarkEditTest, OnlyMarksOneToThreeAreTakenAndOnlyByAnEditedField) {
  field("ab");
  for (WORD bad : {0, 4, 255}) {
    send(GOMSG_INSERTMARK, bad);
    EXPECT_EQ(status_, CDBSTATUS_BAD_VALUE);
  }
  EXPECT_EQ(text(), "ab");
  // A refused mark leaves no undo step behind.
  EXPECT_EQ(undoDepth(), 0u);
  setFocusField(nullptr);
  send(GOMSG_INSERTMARK, 1);
  EXPECT_EQ(text(), "ab") << "a field without the focus takes no mark";
}

}  // namespace
