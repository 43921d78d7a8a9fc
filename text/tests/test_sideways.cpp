// Sideways scrolling of a one-line field: typing past the right edge, the
// caret keys and Home and End keep the caret in view by moving the first
// shown character.
#include "edit_fixture.h"
#include "text/sideways.h"

using namespace ql::text;

namespace {

// The helpers work on the field that oneLine has filled and focused, so a test calls oneLine
// before it reads or checks anything.
class SidewaysTest : public EditTest {
 protected:
  uint8_t* oneLine(const std::string& text) {
    uint8_t* f = makeField(RECT{0, 0, 1500, 400});
    // Both flags are set before fill, so the text goes into a field that is already one line and
    // scrolls sideways.
    f[fld::kFlagsB] |= FLB_SINGLELINE;
    f[fld::kFlagsA] |= FLA_SIDEWAYS;
    fill(f, text);
    FLDRELEASE();
    focus(f);
    return f;
  }
  WORD firstShown() {
    WORD w = 0;
    within([&] { w = FLDLINESTART(0); });
    return w;
  }
  // The caret's x in the text area (page units), and the text area's width.
  std::pair<int, int> caretPlace() {
    std::pair<int, int> p;
    // Subtracting lineStartX leaves the distance from the start of the shown text: 0 is the left
    // edge and wTextWidth the right one.
    within([&] { p = {xOfPosition(0, editState().caret) - lineStartX(0), current().wTextWidth}; });
    return p;
  }
  // Checks the caret twice, by its x and by its character position. Both ends count as shown,
  // since a caret after the last shown character stands at the line's end.
  void expectCaretShown(const char* what) {
    const auto [x, width] = caretPlace();
    EXPECT_GE(x, 0) << what;
    EXPECT_LE(x, width) << what;
    within([&] {
      EXPECT_GE(editState().caret, FLDLINESTART(0)) << what;
      EXPECT_LE(editState().caret, FLDLINEEND(0)) << what;
    });
  }
};

TEST_F(SidewaysTest, TypingPastTheRightEdgeScrollsAndTheCaretStaysShown) {
  oneLine("");
  // The letters start again at "a" when i is 26. Checking after each character catches a scroll
  // that comes one character late, which a check at the end would miss.
  for (int i = 0; i < 40; ++i) {
    type(std::string(1, static_cast<char>('a' + i % 26)));
    expectCaretShown("after each character");
  }
  EXPECT_EQ(text().size(), 40u) << "nothing refused";
  EXPECT_GT(firstShown(), 0) << "the start scrolled out of view";
  // The last character typed is drawn.
  within([&] {
    Canvas c(120, 40);
    paintField(c.dc, true);
    const int caretPx = PXTTOCXT(static_cast<SHORT>(current().rcText.left + xOfPosition(0, editState().caret)));
    EXPECT_TRUE(c.inkIn(caretPx - 8, 0, caretPx, c.h));
  });
}

TEST_F(SidewaysTest, HomeEndAndTheArrowsMoveTheFirstShownCharacter) {
  oneLine(std::string(60, 'n'));
  select(0, 0);
  key(FLDVK_END);
  EXPECT_EQ(sel().second, 60);
  // Kept for the caret-left loop below, which stops when the caret stands exactly on this
  // character.
  const WORD atEnd = firstShown();
  EXPECT_GT(atEnd, 0);
  {
    const auto [x, width] = caretPlace();
    // The line scrolls by whole characters, so the caret can't land exactly on the mark. With a
    // width of 1500 the mark is 1312, and 1112 to 1512 pass.
    EXPECT_NEAR(x, width * 7 / 8, 200) << "the end stands at seven eighths of the width";
  }
  key(FLDVK_HOME);
  EXPECT_EQ(sel().second, 0);
  EXPECT_EQ(firstShown(), 0);
  key(FLDVK_END);
  // Left past the first shown character: the caret stands a quarter in.
  while (sel().second > atEnd) key(FLDVK_LEFT);
  // The loop ended with the caret on the first shown character, so this one press takes it out of
  // view and forces the scroll.
  key(FLDVK_LEFT);
  expectCaretShown("after moving left past the first shown character");
  EXPECT_LT(firstShown(), atEnd);
  const auto [x, width] = caretPlace();
  EXPECT_NEAR(x, width / 4, 200);
}

TEST_F(SidewaysTest, ALineThatDoesNotScrollSidewaysRefusesWhatPassesItsEdge) {
  uint8_t* f = oneLine("");
  f[fld::kFlagsA] &= static_cast<BYTE>(~FLA_SIDEWAYS);
  type(std::string(40, 'w'));
  EXPECT_LT(text().size(), 40u);
  EXPECT_EQ(firstShown(), 0);
}

TEST_F(SidewaysTest, PosBeforeCountsTheWidthOfTheCharactersBefore) {
  oneLine("abcdef");
  within([&] {
    // Characters 4 and 5 are "e" and "f". Going back from 6, their full width reaches 4, while one
    // unit less covers only "f" and gives 5. A width beyond the whole line stops at 0.
    const SHORT w = static_cast<SHORT>(charWidthAt(4) + charWidthAt(5));
    EXPECT_EQ(FLDPOSBEFORE(6, w), 4);
    EXPECT_EQ(FLDPOSBEFORE(6, static_cast<SHORT>(w - 1)), 5);
    EXPECT_EQ(FLDPOSBEFORE(6, 0), 6);
    EXPECT_EQ(FLDPOSBEFORE(6, 30000), 0);
  });
}

}  // namespace

namespace {

TEST_F(SidewaysTest, HeldPastAnEdgeTheTextScrollsACharacterATickAndTheSelectionFollows) {
  oneLine(std::string(60, 'm'));
  select(0, 0);
  within([&] {
    const RECT& r = current().rcText;
    FLDCLICK(POINT{static_cast<SHORT>(r.left + 30), static_cast<SHORT>(r.top + 5)}, FALSE);
    const WORD pressed = editState().anchor;
    FLDDRAG(POINT{static_cast<SHORT>(r.right + 200), static_cast<SHORT>(r.top + 5)});
    // Read before the tick, because the tick itself moves the end of the shown text.
    const WORD shownEnd = FLDLINETEXTEND(0);
    EXPECT_EQ(FLDAUTOSCROLL(), 2);
    EXPECT_EQ(FLDLINESTART(0), 1) << "one character a tick";
    EXPECT_GE(editState().caret, shownEnd) << "the selection follows to the newly shown text";
    int ticks = 0;
    // One character a tick needs fewer than 60 ticks here, so the bound of 100 ends the loop if
    // scrolling gets stuck.
    while (FLDLINETEXTEND(0) < current().wTextLength && ticks < 100) {
      FLDAUTOSCROLL();
      ++ticks;
    }
    EXPECT_LT(ticks, 100);
    EXPECT_EQ(FLDAUTOSCROLL(), 2) << "at the end it beeps and stays";
    EXPECT_EQ(editState().caret, current().wTextLength);
    EXPECT_EQ(editState().anchor, pressed) << "the anchor stays where the press was";
    // Back to the left.
    FLDDRAG(POINT{static_cast<SHORT>(r.left - 100), static_cast<SHORT>(r.top + 5)});
    // Read after the drag and before the tick, so the difference of one belongs to the tick alone.
    const WORD first = FLDLINESTART(0);
    EXPECT_EQ(FLDAUTOSCROLL(), 1);
    EXPECT_EQ(FLDLINESTART(0), first - 1);
    EXPECT_EQ(editState().caret, first - 1) << "the caret at the first shown character";
    FLDRELEASECLICK(POINT{static_cast<SHORT>(r.left - 100), static_cast<SHORT>(r.top + 5)});
  });
}

}  // namespace
