// Hotwords, point mapping and the caret, and the scroll bar of a scrolling field.
#include "text_fixture.h"

#include "render/hittest.h"

using namespace ql::text;

namespace {

class HotwordTest : public FieldTest {};

// Steps 15 units right and down from the position's own point, so that the test point falls inside
// the character and not on an edge it shares with a neighbour. Works on the selected field.
POINT pointIn(WORD position) {
  POINT p = FLDPOINTOFPOS(position);
  p.x = static_cast<SHORT>(p.x + 15);
  p.y = static_cast<SHORT>(p.y + 15);
  return p;
}

TEST_F(HotwordTest, HitTestingNamesTheHotwordUnderAPoint) {
  uint8_t* f = makeField(RECT{0, 0, 2400, 3000});
  fill(f, "Click here or there, or read the rest of this wrapped paragraph");
  const DWORD here = FLDMAKEHOTWORD(6, 4);
  const DWORD there = FLDMAKEHOTWORD(14, 5);
  ASSERT_NE(here, 0u);
  ASSERT_NE(there, 0u);
  ASSERT_NE(here, there);
  EXPECT_EQ(FLDHOTWORDCOUNT(), 2);
  struct Case {
    WORD position;
    DWORD id;  // 0: no hotword
  };
  // "here" covers 6 to 9 and "there" 14 to 18. Position 10 is the blank right after the first
  // hotword, which shows that the end of a hotword is exclusive.
  const Case cases[] = {{6, here}, {9, here}, {10, 0}, {14, there}, {18, there}, {0, 0}, {40, 0}};
  for (const Case& k : cases) {
    HOTWORDHIT hit{};
    BOOL on = FLDHOTWORDATPOINT(pointIn(k.position), &hit);
    EXPECT_EQ(on != 0, k.id != 0) << "position " << k.position;
    if (k.id) {
      EXPECT_EQ(hit.id, k.id);
      EXPECT_EQ(hit.kind, kTypeHotword);
    }
  }
  // Through the class: the same answer for the object.
  FLDRELEASE();
  HOTWORDHIT hit{};
  CDBSTATUS st = 0;
  // Mapping a position to a point needs a selected field, while FLDHITHOTWORD takes the field
  // itself. The selection is therefore released again before the call.
  ASSERT_TRUE(FLDSELECT(&st, f, TRUE));
  POINT p = pointIn(15);
  FLDRELEASE();
  EXPECT_TRUE(FLDHITHOTWORD(f, p, &hit));
  EXPECT_EQ(hit.id, there);
}

// Below the last line of a field's text there is no character, so no
// hotword, even straight under one on the last line.
TEST_F(HotwordTest, NoHotwordBelowTheLastLine) {
  uint8_t* f = makeField(RECT{0, 0, 2400, 3000});
  fill(f, "Click here");
  ASSERT_NE(FLDMAKEHOTWORD(6, 4), 0u);
  const POINT on = pointIn(7);
  POINT below = on;
  // The x stays that of a hotword character; only y moves past the single line, so a hit test that
  // looked at x alone would wrongly answer.
  below.y = static_cast<SHORT>(on.y + 3 * FLDLINEHEIGHT(0));
  HOTWORDHIT hit{};
  EXPECT_TRUE(FLDHOTWORDATPOINT(on, &hit));
  EXPECT_FALSE(FLDHOTWORDATPOINT(below, &hit));
  EXPECT_EQ(charUnderPoint(below), kNoCharacter);
  EXPECT_EQ(charUnderPoint(on), 7);
}

// Hit testing reaches a field's hotwords through its services.
TEST_F(HotwordTest, HitTestingAsksFieldsForTheirHotwords) {
  uint8_t* f = makeField(RECT{0, 0, 2400, 3000});
  fill(f, "Click here or there");
  const DWORD here = FLDMAKEHOTWORD(6, 4);
  ASSERT_NE(here, 0u);
  const POINT on = pointIn(7), off = pointIn(1);
  FLDRELEASE();
  // Setting the services returns the previous ones. Reading them therefore means swapping in an
  // empty set and putting the old one straight back, so that later code still finds them.
  ql::render::HitServices s = ql::render::setHitServices({});
  ql::render::setHitServices(s);
  ASSERT_NE(s.hotwordAt, nullptr);
  WORD type = 0;
  EXPECT_EQ(s.hotwordAt(f, on, &type), here);
  EXPECT_EQ(type, kTypeHotword);
  EXPECT_EQ(s.hotwordAt(f, off, &type), 0u);
}

TEST_F(HotwordTest, MakingRemovingAndListing) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 3000});
  fill(f, "one two three");
  // A hotword needs at least one character; an empty stretch yields id 0 and a status, and leaves
  // the text as it was.
  EXPECT_EQ(FLDMAKEHOTWORD(4, 0), 0u);
  EXPECT_EQ(current().bStatus, CDBSTATUS_EMPTY_SELECTION);
  const DWORD id = FLDMAKEHOTWORD(4, 3);
  ASSERT_NE(id, 0u);
  EXPECT_TRUE(FLDISHOTWORDSTART(4));
  EXPECT_TRUE(FLDISHOTWORDEND(7));
  EXPECT_FALSE(FLDISHOTWORDSTART(5));
  // Each entry takes 6 bytes, a WORD kind and a DWORD id, so 12 bytes hold the two entries
  // allowed. The result counts the entries written.
  BYTE list[12] = {};
  EXPECT_EQ(FLDLISTHOTWORDS(list, 2), 1);
  EXPECT_EQ(ql::load16(list), kTypeHotword);
  EXPECT_EQ(ql::load32(list + 2), id);
  const WORD hw = FLDHOTWORDOFID(id);
  char buf[16];
  EXPECT_EQ(FLDGETHOTWORDTEXT(hw, sizeof buf, buf), 3);
  EXPECT_STREQ(buf, "two");
  // Three characters and the terminator need 4 bytes. The length is still returned for a buffer of
  // 3, so only the status tells that the text did not fit.
  EXPECT_EQ(FLDGETHOTWORDTEXT(hw, 3, buf), 3);
  EXPECT_EQ(current().bStatus, CDBSTATUS_BUFFER_TOO_SMALL) << "a buffer no longer than the text";
  // New text keeps the hotword.
  ASSERT_TRUE(FLDSETHOTWORDTEXT(hw, 6, "TWENTY"));
  EXPECT_EQ(fieldText(), "one TWENTY three");
  EXPECT_EQ(FLDGETHOTWORDTEXT(hw, sizeof buf, buf), 6);
  EXPECT_STREQ(buf, "TWENTY");
  EXPECT_EQ(FLDREMOVEHOTWORDOF(hw), id);
  EXPECT_EQ(FLDHOTWORDCOUNT(), 0);
  EXPECT_EQ(FLDRUNCOUNT(), 1) << "the runs merge again";
  // The handle is stale after the removal; a second removal returns 0 and sets a status.
  EXPECT_EQ(FLDREMOVEHOTWORDOF(hw), 0u);
  EXPECT_EQ(current().bStatus, CDBSTATUS_GONE);
}

// The caret maps to the character under a point and back on every line.
TEST_F(HotwordTest, CaretAndPointMapBothWaysOnEveryLine) {
  // Left, right, centred and justified: each places the characters of a line differently, so each
  // must invert its own offsets.
  for (BYTE align : {0, 1, 2, 3}) {
    SCOPED_TRACE(int(align));
    FLDRELEASE();
    uint8_t* f = makeField(RECT{0, 0, 2000, 9000});
    f[fld::kAlignment] = align;
    fill(f, "A wrapped field has many lines, and every position on each of them maps to a point and back.");
    ASSERT_GE(FLDLINECOUNT(), 4);
    for (WORD line = 0; line < FLDLINECOUNT(); ++line) {
      // Trailing blanks hang past the room's end and are not shown.
      WORD visibleEnd = FLDLINETEXTEND(line);
      while (visibleEnd > FLDLINESTART(line) && FLDCHARAT(static_cast<WORD>(visibleEnd - 1)) == ' ') --visibleEnd;
      for (WORD p = FLDLINESTART(line); p < visibleEnd; ++p) {
        POINT pt = FLDPOINTOFPOS(p);
        ASSERT_EQ(FLDLINEOFPOS(p), line);
        // Half a line height down puts the point well inside the line, so rounding at the boundary
        // cannot pick the line above.
        pt.y = static_cast<SHORT>(pt.y + FLDLINEHEIGHT(line) / 2);
        EXPECT_EQ(FLDPOSATPOINT(pt), p) << "line " << line;
      }
    }
    // Below the last line: the end of the text.
    EXPECT_EQ(FLDPOSATPOINT(POINT{100, 8990}), current().wTextLength);
  }
}

TEST_F(HotwordTest, ClicksDragsAndDoubleClicksSelect) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 3000});
  fill(f, "don't stop now");
  current().fFocus = true;
  FLDDOUBLECLICK(pointIn(2));
  EXPECT_EQ(editState().anchor, 0);
  EXPECT_EQ(editState().caret, 5) << "the apostrophe is part of the word";
  FLDCLICK(pointIn(6), FALSE);
  EXPECT_EQ(editState().caret, 6);
  EXPECT_EQ(editState().anchor, 6);
  // A drag moves only the caret. The anchor stays where the click put it, so the selection runs
  // from 6 to 10.
  FLDDRAG(pointIn(10));
  EXPECT_EQ(editState().anchor, 6);
  EXPECT_EQ(editState().caret, 10);
  EXPECT_TRUE(headerWord(lth::kUpdate) & UPD_SELCHANGE);
  FLDCLICK(POINT{100, 2990}, FALSE);
  EXPECT_EQ(editState().caret, current().wTextLength) << "below the last line";
}

// The hit codes seen here are 0 for the upper arrow, 1 for the lower, 2 for the track above the
// thumb, 3 for the track below it, 5 for the thumb and -1 for a point off the bar.
TEST_F(HotwordTest, ScrollBarHitsThumbAndDrag) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 1500}, 2);
  std::string text;
  // Forty line ends leave an empty line after the last one, so the lines number 41 and the highest
  // first line is 40.
  for (int i = 0; i < 40; ++i) text += "line\r\n";
  fill(f, text);
  const SHORT arrow = scrollArrowHeight();
  const SHORT x = static_cast<SHORT>(3000 - scrollBarWidth() / 2);
  EXPECT_EQ(FLDSCROLLHITTEST(POINT{x, 10}), 0);
  EXPECT_EQ(FLDSCROLLHITTEST(POINT{x, 1490}), 1);
  EXPECT_EQ(FLDSCROLLHITTEST(POINT{100, 100}), -1);
  RECT thumb;
  ASSERT_TRUE(FLDSCROLLTHUMBRECT(0, &thumb));
  EXPECT_EQ(FLDSCROLLHITTEST(POINT{x, static_cast<SHORT>((thumb.top + thumb.bottom) / 2)}), 5);
  EXPECT_EQ(FLDSCROLLHITTEST(POINT{x, static_cast<SHORT>(thumb.bottom + 30)}), 3);
  // The thumb follows the first visible line.
  const SHORT track = FLDSCROLLTRACKLENGTH();
  // The bar reaches one pixel past the field at top and bottom. What the two arrows and the thumb
  // leave of that height is the distance the thumb can travel.
  EXPECT_EQ(track, 1500 + 2 * CYTTOPYT(1) - 2 * arrow - scrollThumbHeight());
  ASSERT_TRUE(FLDSETSCROLL(10));
  EXPECT_EQ(FLDSCROLLTHUMBPOS(), static_cast<SHORT>(long(track) * 10 / 40));
  // Before scrolling the thumb sat directly under the arrow; now there is track above it, and a
  // point 5 units below the arrow hits that.
  EXPECT_EQ(FLDSCROLLHITTEST(POINT{x, static_cast<SHORT>(arrow + 5)}), 2);
  // Dragging the thumb to the bottom shows the last line.
  ASSERT_TRUE(FLDSCROLLDRAGTHUMB(track + 500));
  EXPECT_EQ(ql::load16(f + fld::kFirstLine), 40);
  // A field narrower than the bar has none.
  FLDRELEASE();
  uint8_t* thin = makeField(RECT{0, 0, 100, 1500}, 2);
  CDBSTATUS st = 0;
  ASSERT_TRUE(FLDSELECT(&st, thin, TRUE));
  EXPECT_EQ(FLDSCROLLHITTEST(POINT{50, 700}), -1);
  // One no higher than two arrows splits at its middle.
  FLDRELEASE();
  // At exactly two arrow heights no track is left. The upper half answers as the upper arrow and
  // the lower half as the lower one.
  uint8_t* low = makeField(RECT{0, 0, 3000, static_cast<SHORT>(2 * arrow)}, 2);
  ASSERT_TRUE(FLDSELECT(&st, low, TRUE));
  EXPECT_EQ(FLDSCROLLHITTEST(POINT{x, static_cast<SHORT>(arrow / 2)}), 0);
  EXPECT_EQ(FLDSCROLLHITTEST(POINT{x, static_cast<SHORT>(arrow + arrow / 2)}), 1);
}

}  // namespace

namespace {

TEST_F(HotwordTest, AHotwordWhoseTextIsDeletedGoesWithIt) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 3000});
  fill(f, "one two three");
  const DWORD id = FLDMAKEHOTWORD(4, 3);
  ASSERT_NE(id, 0u);
  const WORD hw = FLDHOTWORDOFID(id);
  // The text becomes "one 2 three". Because characters are put in as the old ones go, the hotword
  // never loses all its text and its handle stays valid.
  ASSERT_TRUE(FLDREPLACETEXT(4, 3, "2", 1));  // replaced: the new text keeps it
  EXPECT_EQ(FLDHOTWORDOFID(id), hw);
  // Removes the blank at 3 and the "2" at 4. Nothing is inserted, so the hotword has no text left
  // to cover, and its object and the list are freed.
  ASSERT_TRUE(FLDREPLACETEXT(3, 2, nullptr, 0));  // " 2" deleted: its text is gone
  EXPECT_EQ(fieldText(), "one three");
  EXPECT_EQ(FLDHOTWORDCOUNT(), 0);
  EXPECT_EQ(ql::load16(f + fld::kHotwordList), 0) << "the list is given back";
  CDBSTATUS st = 0;
  EXPECT_EQ(OBJNEARSIZE(&st, seg_, hw), 0) << "the hotword object is freed";
}

}  // namespace

namespace {

TEST_F(HotwordTest, TheSelectionMakesAndRemovesHotwords) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 3000});
  fill(f, "alpha beta gamma");
  FLDRELEASE();
  CDBSTATUS st = 0;
  // Setting FLDPROP_SELHOTWORD acts on the selection: plain text becomes a hotword, and a
  // selection inside a hotword removes it. The field is released before the property call, which
  // takes the field itself. The outcome is left in st for the caller to check.
  auto selectAndSet = [&](WORD from, WORD to) {
    ASSERT_TRUE(FLDSELECT(&st, f, TRUE));
    FLDFOCUSCHANGE(1);
    FLDSETSELECTION(from, to);
    FLDRELEASE();
    FLDSETPROP(&st, f, FLDPROP_SELHOTWORD, 0, 0);
  };
  selectAndSet(6, 10);  // "beta"
  ASSERT_EQ(st, 0);
  ASSERT_TRUE(FLDSELECT(&st, f, TRUE));
  // 3 means wholly inside a hotword, 2 partly inside and 1 wholly outside. The range 0 to 10 holds
  // "alpha " as well as "beta", hence 2.
  EXPECT_EQ(FLDRANGEHOTWORDKIND(6, 10), 3);
  EXPECT_EQ(FLDRANGEHOTWORDKIND(0, 10), 2) << "text outside the hotword";
  EXPECT_EQ(FLDRANGEHOTWORDKIND(0, 5), 1);
  const DWORD id = FLDGETPROP(&st, f, FLDPROP_SELHOTWORD, 0, 0);
  EXPECT_NE(id, 0u);
  FLDRELEASE();
  selectAndSet(0, 10);  // mixed: no command possible
  EXPECT_EQ(st, CDBSTATUS_NONE_SELECTED);
  selectAndSet(7, 8);   // inside the hotword: it goes
  EXPECT_EQ(st, 0);
  ASSERT_TRUE(FLDSELECT(&st, f, TRUE));
  EXPECT_EQ(FLDHOTWORDCOUNT(), 0);
  // With no hotword left, the removal reports 0 and a status instead of an id.
  EXPECT_EQ(FLDREMOVEHOTWORD(), 0u);
  EXPECT_EQ(current().bStatus, CDBSTATUS_GONE);
}

}  // namespace
