// Typing, deleting, the caret keys and text undo in a focused field.
#include "edit_fixture.h"
#include "text/hotwords.h"
#include "text/listlines.h"
#include "text/runops.h"

using namespace ql::text;

namespace {

// These tests drive the text engine as a user would: each one builds a field with a given text,
// places the selection, sends keys, characters or messages, and then reads back text, selection,
// runs or undo depth. Positions are offsets from 0 in which CR and LF count as one each. A
// selection is a pair of anchor and caret, equal when nothing is selected. The FLD calls that take
// no field argument are made inside within(), between the keystrokes, to prepare runs and hotwords
// or to look at state the keys left behind.
constexpr WORD kShift = FLDKEY_SHIFT, kCtrl = FLDKEY_CTRL;

TEST_F(EditTest, TypingInsertsAtTheCaretAndLineBreaksArePairs) {
  field("");
  type("ab");
  EXPECT_EQ(text(), "ab");
  type("\r");
  EXPECT_EQ(text(), "ab\r\n");
  EXPECT_EQ(sel(), (std::pair<WORD, WORD>{4, 4})) << "the caret after the LF";
  type("\r", kShift);
  EXPECT_EQ(text(), "ab\r\n\n") << "Shift+Enter gives LF alone";
  type(" ", kShift | kCtrl);
  EXPECT_EQ(text(), "ab\r\n\n\xA0") << "Ctrl+Shift+Space is the non-breaking space";
  send(GOMSG_CHAR, 7);  // a control character is ignored
  EXPECT_EQ(text(), "ab\r\n\n\xA0");
}

TEST_F(EditTest, BackspaceAndDeleteTakeCrLfAsOne) {
  field("ab\r\ncd");
  // Position 4 is just after the LF, so one Backspace must remove offsets 2 and 3 together and
  // leave the caret at 2.
  select(4, 4);
  key(FLDVK_BACK);
  EXPECT_EQ(text(), "abcd");
  EXPECT_EQ(sel().second, 2);
  // Puts the pair back at offset 2 without a keystroke, so that Delete meets the same text from
  // the front side of the break.
  within([] { FLDREPLACETEXT(2, 0, "\r\n", 2); });
  select(2, 2);
  key(FLDVK_DELETE);
  EXPECT_EQ(text(), "abcd");
  // With a selection both delete it; at the ends they do nothing.
  select(1, 3);
  key(FLDVK_BACK);
  EXPECT_EQ(text(), "ad");
  select(0, 0);
  key(FLDVK_BACK);
  select(2, 2);
  key(FLDVK_DELETE);
  EXPECT_EQ(text(), "ad");
}

TEST_F(EditTest, TypingReplacesTheSelection) {
  field("one two three");
  select(4, 7);
  type("2");
  EXPECT_EQ(text(), "one 2 three");
  EXPECT_EQ(sel(), (std::pair<WORD, WORD>{5, 5}));
}

TEST_F(EditTest, AOneLineFieldRefusesWhatDoesNotFit) {
  field("", RECT{0, 0, 600, 400}, FLB_SINGLELINE);
  const DWORD beeps = PlatformBeepCount();
  type(std::string(60, 'W'));
  const std::string got = text();
  EXPECT_LT(got.size(), 60u);
  EXPECT_GT(got.size(), 0u);
  // Accepted and refused characters must add up to the 60 sent: if 12 fitted, 48 beeps are due.
  EXPECT_EQ(PlatformBeepCount() - beeps, 60 - got.size()) << "one beep for each refused key";
  within([] { EXPECT_LE(FLDLINEWIDTH(0), FLDLINEROOM(0)); });
  // A new baseline, because the refused letters above have already raised the count.
  const DWORD before = PlatformBeepCount();
  type("\r");
  EXPECT_EQ(text(), got) << "Enter does nothing";
  EXPECT_EQ(PlatformBeepCount(), before) << "and does not beep";
}

TEST_F(EditTest, TypedTextJoinsARunOfItsFormatOrMakesItsOwn) {
  uint8_t* f = field("bold plain");
  WORD bold = 0;
  within([&] {
    bold = style("Arial", 12, 1);
    // Splitting at 0 and 4 leaves the runs "bold" at 0 and " plain" at 4; only run 0 is restyled,
    // so the second keeps style 1.
    FLDSPLITRUNSAT(0, 4);
    FLDSETRUNSTYLE(0, bold);  // the run takes the use style() made
  });
  (void)f;
  // At position 0 the caret's style is the first run's.
  select(0, 0);
  type("X");
  // The X belongs to the bold run, so that run still starts at 0 while the plain one moves from 4
  // to 5.
  EXPECT_EQ(runs(), (std::vector<std::pair<WORD, WORD>>{{0, bold}, {5, 1}})) << "the first run grows";
  // After the plain run's start the plain style continues.
  select(6, 6);
  type("Y");
  EXPECT_EQ(runs(), (std::vector<std::pair<WORD, WORD>>{{0, bold}, {5, 1}}));
  EXPECT_EQ(text(), "Xbold Yplain");
  // A pending style of another kind makes a run of its own, in the middle of a run.
  select(9, 9);
  // The pending style applies to the next typed character. Z lands at 9 inside the plain run,
  // which is cut in two: bold covers 9 alone and plain resumes at 10.
  within([&] { FLDSETPENDINGSTYLE(bold); });
  type("Z");
  EXPECT_EQ(runs(), (std::vector<std::pair<WORD, WORD>>{{0, bold}, {5, 1}, {9, bold}, {10, 1}}));
  // Deleting the typed character merges the runs back.
  key(FLDVK_BACK);
  EXPECT_EQ(runs(), (std::vector<std::pair<WORD, WORD>>{{0, bold}, {5, 1}}));
  EXPECT_EQ(text(), "Xbold Yplain");
}

TEST_F(EditTest, DeletedTextLeavesItsStyleForWhatIsTypedNext) {
  field("ab");
  WORD bold = 0;
  within([&] {
    bold = style("Arial", 14, 1);
    FLDSPLITRUNSAT(1, 2);
    FLDSETRUNSTYLE(1, bold);
  });
  select(1, 2);
  key(FLDVK_DELETE);
  // The bold run held only the "b", so it disappears with it and the run list alone no longer
  // tells that the next character should be bold.
  EXPECT_EQ(runs(), (std::vector<std::pair<WORD, WORD>>{{0, 1}}));
  type("c");
  EXPECT_EQ(text(), "ac");
  const auto r = runs();
  ASSERT_EQ(r.size(), 2u);
  BYTE desc[37] = {};
  // Compares the style's description and not its number, so the check holds even if the retyped
  // character gets a different number for the same font.
  within([&] { styleDesc(r[1].second, desc); });
  EXPECT_EQ(desc[36] & 1, 1) << "the typed character is bold again";
  EXPECT_EQ(ql::load16(desc + 32), 14 * 20);
}

TEST_F(EditTest, TypingAfterDeletingInsideAHotwordContinuesIt) {
  field("see the hotword here");
  within([] { ASSERT_NE(FLDMAKEHOTWORD(8, 7), 0u); });
  // The hotword covers 8 to 15. Removing offsets 10 and 11, the "tw", leaves "ho" and "ord" on
  // either side of the caret, so the typed text has hotword on both sides.
  select(10, 12);
  key(FLDVK_DELETE);
  type("XY");
  EXPECT_EQ(text(), "see the hoXYord here");
  within([] {
    const WORD h = FLDRUNHOTWORD(FLDRUNOFPOS(8));
    ASSERT_NE(h, 0);
    // X is at 10 and Y at 11; both must carry the same hotword as the untouched "h" at 8, not a
    // second one.
    EXPECT_EQ(FLDRUNHOTWORD(FLDRUNOFPOS(10)), h);
    EXPECT_EQ(FLDRUNHOTWORD(FLDRUNOFPOS(11)), h);
  });
}

// One row of the caret table: the key is pressed `times` times from a collapsed caret, and
// `anchor` and `after` are the two ends of the selection expected then. They differ only in the
// rows with Shift.
struct Move {
  const char* name;
  WORD caret;  // before (collapsed)
  WORD vk, modifiers;
  int times;
  WORD anchor, after;
};

TEST_F(EditTest, CaretKeysMoveByCharactersAndWords) {
  const Move moves[] = {
      {"Ctrl+Right to the next word", 0, FLDVK_RIGHT, kCtrl, 1, 4, 4},
      {"Ctrl+Right from inside a word", 5, FLDVK_RIGHT, kCtrl, 1, 8, 8},
      {"Ctrl+Right in the last word goes after it", 16, FLDVK_RIGHT, kCtrl, 1, 19, 19},
      {"Ctrl+Left to the word's start", 5, FLDVK_LEFT, kCtrl, 1, 4, 4},
      {"Ctrl+Left twice", 5, FLDVK_LEFT, kCtrl, 2, 0, 0},
      {"Shift+Right extends", 0, FLDVK_RIGHT, kShift, 3, 0, 3},
      {"Shift+Ctrl+Right extends by words", 0, FLDVK_RIGHT, kShift | kCtrl, 2, 0, 8},
      {"Left at 0", 0, FLDVK_LEFT, 0, 1, 0, 0},
      {"Right over CR LF is one step", 13, FLDVK_RIGHT, 0, 1, 15, 15},
      {"Left over CR LF is one step", 15, FLDVK_LEFT, 0, 1, 13, 13},
      {"Right at the end", 19, FLDVK_RIGHT, 0, 1, 19, 19},
      {"Home", 17, FLDVK_HOME, 0, 1, 15, 15},
      {"End stops before the line break", 2, FLDVK_END, 0, 1, 13, 13},
      {"Ctrl+End", 2, FLDVK_END, kCtrl, 1, 19, 19},
      {"Ctrl+Home", 17, FLDVK_HOME, kCtrl, 1, 0, 0},
      {"Shift+End selects to the line's end", 4, FLDVK_END, kShift, 1, 4, 13},
  };
  for (const Move& m : moves) {
    // The field is rebuilt for each row, so no row depends on where the last one left the caret.
    // Here "two" starts at 4, "three" at 8, the line break is at 13 and 14, "four" starts at 15
    // and the text ends at 19.
    field("one two three\r\nfour");
    select(m.caret, m.caret);
    for (int i = 0; i < m.times; ++i) key(m.vk, m.modifiers);
    EXPECT_EQ(sel(), (std::pair<WORD, WORD>{m.anchor, m.after})) << m.name;
  }
}

TEST_F(EditTest, VerticalMovesKeepTheGoalColumn) {
  field("a long line one\r\nab\r\na long line two");
  // The lines start at 0, 17 and 21. Column 12 does not exist in "ab", so the caret stops at 19,
  // yet the next Down must still aim for 12 and reach 33. The two long lines share their first
  // twelve characters, so the column and the distance from the left edge agree.
  select(12, 12);
  key(FLDVK_DOWN);
  EXPECT_EQ(sel().second, 19) << "the end of the short line";
  EXPECT_EQ(editState().caretLine, 1);
  key(FLDVK_DOWN);
  EXPECT_EQ(sel().second, 21 + 12) << "back at the column it started from";
  key(FLDVK_DOWN);
  EXPECT_EQ(sel().second, 33) << "Down from the last line stays";
  select(3, 3);
  key(FLDVK_UP);
  EXPECT_EQ(sel().second, 3) << "Up from the first line stays";
  key(FLDVK_DOWN, kShift);
  EXPECT_EQ(sel().first, 3) << "Shift keeps the anchor";
  EXPECT_EQ(editState().caretLine, 1);
}

TEST_F(EditTest, PagesScrollAndTheEndsTakeTheCaret) {
  std::string t;
  for (int i = 0; i < 40; ++i) t += "row " + std::to_string(i) + "\r\n";
  uint8_t* f = field(t, RECT{0, 0, 3000, 1500});
  key(FLDVK_NEXT);
  const WORD first = ql::load16(f + fld::kFirstLine);
  EXPECT_GT(first, 0);
  EXPECT_GE(editState().caretLine, first) << "the caret stays on the screen";
  // Far more pages than 40 rows need, so the later presses find the last screen already showing
  // and have only the caret left to move.
  for (int i = 0; i < 20; ++i) key(FLDVK_NEXT);
  EXPECT_EQ(sel().second, t.size()) << "the last screen puts the caret at the end";
  key(FLDVK_HOME, kCtrl);
  EXPECT_EQ(ql::load16(f + fld::kFirstLine), 0);
  EXPECT_EQ(sel().second, 0);
  const DWORD beeps = PlatformBeepCount();
  key(FLDVK_PRIOR);
  EXPECT_EQ(PlatformBeepCount(), beeps + 1) << "Page Up at the top beeps";
  // The caret kept in view: typing at the end of a long text scrolls.
  key(FLDVK_END, kCtrl);
  type("x");
  within([] {
    RECT r;
    EXPECT_TRUE(FLDCARETRECT(&r));
  });
}

TEST_F(EditTest, AKeystrokeRepaintsOnlyItsLine) {
  field("first\r\nsecond\r\nthird\r\nfourth");
  select(10, 10);
  type("x");
  within([] {
    EXPECT_TRUE(headerWord(lth::kUpdate) & UPD_LINES);
    EXPECT_EQ(headerWord(lth::kLinesFrom), 1);
    EXPECT_EQ(headerWord(lth::kLinesTo), 1);
    EXPECT_FALSE(headerWord(lth::kUpdate) & UPD_TEXT);
  });
}

TEST_F(EditTest, UndoTakesBackAWordTypedAndCanBeRedone) {
  field("hello ");
  select(6, 6);
  type("world");
  key(FLDVK_LEFT);  // a move closes the typing step
  type("!");
  EXPECT_EQ(text(), "hello worl!d");
  // Five letters made one step and the "!" after the caret move a second; without the Left key
  // between them this would not test where a step ends.
  EXPECT_EQ(undoDepth(), 2u);
  send(GOMSG_TEXTUNDOSTEP, 0);
  EXPECT_EQ(text(), "hello world");
  send(GOMSG_TEXTUNDOSTEP, 0);
  EXPECT_EQ(text(), "hello ");
  EXPECT_EQ(sel().second, 6) << "the caret where it was";
  // The argument 1 redoes and 0 undoes. Only the first of two undone steps is redone, so one is
  // still waiting when "?" is typed and the redo depth has something to lose.
  send(GOMSG_TEXTUNDOSTEP, 1);
  EXPECT_EQ(text(), "hello world");
  // A new step forgets what could be redone.
  type("?");
  EXPECT_EQ(redoDepth(), 0u);
}

TEST_F(EditTest, UndoRestoresStylesAndColours) {
  field("plain");
  WORD bold = 0;
  within([&] {
    bold = style("Arial", 12, 1);
    FLDSPLITRUNSAT(2, 5);
    FLDSETRUNSTYLE(1, bold);
    FLDSETRANGECOLOR(0, 2, RGB(255, 0, 0), TRUE);
  });
  // Taken after the split, so it holds two runs, "pl" and the bold "ain". It records only starts
  // and style numbers, which is why the colour is checked separately below.
  const auto before = runs();
  select(0, 5);
  key(FLDVK_DELETE);
  EXPECT_EQ(text(), "");
  send(GOMSG_TEXTUNDOSTEP, 0);
  EXPECT_EQ(text(), "plain");
  EXPECT_EQ(runs(), before);
  within([] { EXPECT_EQ(FLDRUNCOLOR(0), RGB(255, 0, 0)); });
}

TEST_F(EditTest, ADamagedSnapshotIsRefusedAndChangesNothing) {
  field("keep");
  within([] {
    std::vector<uint8_t> snap = snapshotText(true);
    snap[0] = 200;  // a length past the bytes
    EXPECT_FALSE(restoreText(snap, true));
    EXPECT_EQ(current().bStatus, CDBSTATUS_DAMAGED);
    // Status alone is not enough: the refusal must come before anything is written, so the text is
    // compared after each failed restore.
    EXPECT_EQ(fieldText(), "keep");
    std::vector<uint8_t> cut(snap.begin(), snap.begin() + 3);
    EXPECT_FALSE(restoreText(cut, true));
    EXPECT_EQ(fieldText(), "keep");
  });
}

}  // namespace

namespace {

TEST_F(EditTest, RunsSplitAtOnePlaceAndTheirStartsShift) {
  field("aaabbbccc");
  within([] {
    FLDSPLITRUNAT(3);
    FLDSPLITRUNAT(6);
    FLDSPLITRUNAT(6);  // a boundary there already
    ASSERT_EQ(FLDRUNCOUNT(), 3);
    EXPECT_EQ(FLDRUNSTART(1), 3);
    EXPECT_EQ(FLDRUNSTART(2), 6);
    // Run 1 starts at 3, and 3 - 4 would be -1. The call must fail and leave the start at 3,
    // whereas moving run 2 by -1 gives 5, still beyond run 1.
    EXPECT_FALSE(FLDSHIFTRUNS(1, -4)) << "run 1 would start before the text";
    EXPECT_EQ(FLDRUNSTART(1), 3);
    EXPECT_TRUE(FLDSHIFTRUNS(2, -1));
    EXPECT_EQ(FLDRUNSTART(2), 5);
  });
}

TEST_F(EditTest, ListFieldsTakeKeysAsItems) {
  uint8_t* f = field("apple\r\nmango\r\nmelon\r\nplum", RECT{0, 0, 4000, 3000}, FLB_LIST | FLB_MULTISELECT);
  (void)f;
  select(0, 0);
  type("m");
  EXPECT_EQ(editState().caretLine, 1) << "the next line starting with m";
  type("M");
  EXPECT_EQ(editState().caretLine, 2) << "without regard to case, from the line after";
  type(" ");
  within([] { EXPECT_TRUE(FLDISLINESELECTED(2)); });
  type(" ");
  within([] { EXPECT_FALSE(FLDISLINESELECTED(2)) << "Space toggles the mark"; });
  key(FLDVK_DOWN);
  EXPECT_EQ(editState().caretLine, 3);
  key(FLDVK_HOME);
  EXPECT_EQ(editState().caretLine, 0);
  // "apple" takes 0 to 5 and its line break 5 to 7, so a whole item includes the break.
  EXPECT_EQ(sel(), (std::pair<WORD, WORD>{0, 7})) << "the item is selected whole";
  EXPECT_EQ(text(), "apple\r\nmango\r\nmelon\r\nplum") << "keys do not change a list's text";
}

}  // namespace

namespace {

TEST_F(EditTest, LinesAfterKeystrokesAreTheLinesOfAFreshLayout) {
  std::string t;
  for (int i = 0; t.size() < 3000; ++i) t += std::string(i % 7 ? "word " : "longerword ") + (i % 29 == 0 ? "\r\n" : "");
  field(t, RECT{0, 0, 2400, 1500});
  const char keys[] = "some typing over the lines\r";
  for (int round = 0; round < 40; ++round) {
    // The start moves by 97 each round and wraps at 2900. The text begins with at least 3000
    // characters and each round adds more than it deletes, so the position stays inside it.
    select(static_cast<WORD>((round * 97) % 2900), static_cast<WORD>((round * 97) % 2900));
    type(keys);
    // Between none and four Backspaces. The first takes back the line break just typed, so some
    // rounds split a line and others split and rejoin it.
    for (int k = 0; k < round % 5; ++k) key(FLDVK_BACK);
    key(FLDVK_DELETE);
  }
  std::vector<WORD> incremental, fresh;
  within([&] {
    layoutToEnd();
    incremental = lineStarts();
    // Drops the table the keystrokes maintained and forces a full layout. Without these two calls
    // the second reading would compare the same table with itself.
    freeLineTable();
    markLayoutPending();
    ASSERT_TRUE(layoutToEnd());
    fresh = lineStarts();
  });
  EXPECT_EQ(incremental, fresh);
}

}  // namespace

namespace {

TEST_F(EditTest, UndoKeepsAHotwordThatStillStandsAndDropsOneThatWent) {
  field("a hot word here");
  DWORD id = 0;
  // The id is carried out of the lambda, so the assertion below ends the test itself; a fatal
  // assertion inside the lambda would return only from the lambda.
  within([&] { id = FLDMAKEHOTWORD(2, 3); });
  ASSERT_NE(id, 0u);
  select(3, 3);
  type("XY");
  send(GOMSG_TEXTUNDOSTEP, 0);
  EXPECT_EQ(text(), "a hot word here");
  within([&] {
    const WORD h = FLDRUNHOTWORD(FLDRUNOFPOS(2));
    ASSERT_NE(h, 0);
    // The id is compared, not just the presence of a hotword, so one newly made in its place by
    // undo would fail here.
    EXPECT_EQ(hotwordId(h), id);
    EXPECT_EQ(FLDRUNHOTWORD(FLDRUNOFPOS(5)), 0) << "the hotword covers its own text only";
  });
  // Its text deleted, the hotword goes: undo brings the text back plain.
  select(2, 5);
  key(FLDVK_DELETE);
  within([] { EXPECT_EQ(FLDHOTWORDCOUNT(), 0); });
  send(GOMSG_TEXTUNDOSTEP, 0);
  EXPECT_EQ(text(), "a hot word here");
  within([] {
    for (WORD i = 0, n = FLDRUNCOUNT(); i < n; ++i) EXPECT_EQ(FLDRUNHOTWORD(i), 0);
  });
}

}  // namespace

namespace {

TEST_F(EditTest, ASelectionSetFromOutsideIsScrolledIntoView) {
  std::string t;
  for (int i = 0; i < 60; ++i) t += "line " + std::to_string(i) + "\r\n";
  uint8_t* f = field(t, RECT{0, 0, 3000, 1500});
  // Ten lines of 8 characters and forty of 9 come before it, so the offset is 80 + 360 = 440 and
  // the selection set below runs from 440 to 447.
  const WORD at = static_cast<WORD>(t.find("line 50"));
  CDBSTATUS st = 0;
  FLDSETPROP(&st, f, FLDPROP_SELECTION, MAKELONG(at, at + 7), 0);
  ASSERT_EQ(st, 0);
  within([&] {
    const WORD first = ql::load16(f + fld::kFirstLine);
    EXPECT_LE(first, 50);
    EXPECT_GT(FLDLASTVISIBLELINE(), 49) << "the selected line is on the screen";
  });
}

}  // namespace
