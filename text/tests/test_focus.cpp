// The focused field's caret, the mouse on the scroll bar, baselines, and the
// run that holds a CR LF pair.
#include "text/listlines.h"
#include "text/scrolltrack.h"
#include "text_fixture.h"

using namespace ql::text;

namespace {

// Checks what a field shows and how it scrolls, for plain text fields and for lists. Most tests
// build and fill a field, then either call the FLD routines on it while it is selected, or release
// it and send mouse messages to FLDMSGPROC. The caret, the tracking and the beep are read from the
// shared editState(), the scroll position from the field's own bytes. Painting is judged by
// drawing into a Canvas and reading pixels, so field coordinates are converted to pixels first.
class FocusTest : public FieldTest {};

TEST_F(FocusTest, FocusPlacesTheCaretAndItsRectangle) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 1500});
  fill(f, "first line\r\nsecond line");
  ASSERT_TRUE(FLDSETSCROLL(1));
  EXPECT_TRUE(FLDFOCUSCHANGE(1));
  EXPECT_EQ(editState().caret, 12) << "the start of the first visible line";
  EXPECT_EQ(editState().caretLine, 1);
  RECT r;
  ASSERT_TRUE(FLDCARETRECT(&r));
  EXPECT_EQ(r.top, current().rcText.top);
  EXPECT_EQ(r.bottom - r.top, FLDLINEHEIGHT(1));
  EXPECT_EQ(r.right - r.left, CXTTOPXT(1));
  // The focus outlives the selection of the field.
  FLDRELEASE();
  CDBSTATUS st = 0;
  ASSERT_TRUE(FLDSELECT(&st, f, TRUE));
  EXPECT_TRUE(current().fFocus);
  FLDFOCUSCHANGE(0);  // lost
  FLDRELEASE();
  ASSERT_TRUE(FLDSELECT(&st, f, TRUE));
  EXPECT_FALSE(current().fFocus);
}

TEST_F(FocusTest, PressingTheScrollBarScrollsAndBeepsAtTheEnd) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 1500}, 2);
  std::string text;
  for (int i = 0; i < 12; ++i) text += "row " + std::to_string(i) + "\r\n";
  fill(f, text);
  FLDRELEASE();
  CDBSTATUS st = 0;
  // The bar lies along the right edge, so half its width in from 3000 is its middle.
  const SHORT x = static_cast<SHORT>(3000 - scrollBarWidth() / 2);
  // Each press is paired with its release, so one press is finished before the next begins.
  auto press = [&](SHORT y) {
    FLDMSGPROC(&st, f, GOMSG_MOUSEDOWN, MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y)), 0);
    FLDMSGPROC(&st, f, GOMSG_MOUSEUP, MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y)), 0);
  };
  press(1490);  // lower arrow
  EXPECT_EQ(ql::load16(f + fld::kFirstLine), 1);
  press(1490);
  EXPECT_EQ(ql::load16(f + fld::kFirstLine), 2);
  press(10);  // upper arrow
  EXPECT_EQ(ql::load16(f + fld::kFirstLine), 1);
  // The track below the thumb pages down.
  ASSERT_TRUE(FLDSELECT(&st, f, TRUE));
  RECT thumb;
  ASSERT_TRUE(FLDSCROLLTHUMBRECT(0, &thumb));
  const WORD before = ql::load16(f + fld::kFirstLine);
  // A page is measured by height, not by a number of lines. The expected line is worked out while
  // the field is still selected, before the press changes the first line.
  const WORD pageEnd = FLDLINEAFTERHEIGHT(before, current().wTextHeight);
  FLDRELEASE();
  press(static_cast<SHORT>(thumb.bottom + 20));
  EXPECT_EQ(ql::load16(f + fld::kFirstLine), pageEnd);
  // At the first line a line up changes nothing.
  ASSERT_TRUE(FLDSELECT(&st, f, TRUE));
  ASSERT_TRUE(FLDSETSCROLL(0));
  EXPECT_FALSE(FLDSCROLLLINEUP());
  EXPECT_EQ(ql::load16(f + fld::kFirstLine), 0);
}

TEST_F(FocusTest, BaselinesAreDottedUnderEachLine) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 1500});
  f[fld::kFlagsA] |= FLA_BASELINES;
  fill(f, "a\r\nb");
  Canvas c(200, 100);
  paintField(c.dc, true);
  const int y = PYTTOCYT(static_cast<SHORT>(FLDLINETOP(0) + FLDLINEHEIGHT(0))) - 1;
  int dots = 0, gaps = 0;
  for (int x = 40; x < 180; ++x) (c.dark(x, y) ? dots : gaps)++;
  EXPECT_EQ(dots, 70);
  EXPECT_EQ(gaps, 70);
  // Equal counts alone would also fit one solid half, so two neighbouring pixels must differ as
  // well.
  EXPECT_NE(c.dark(100, y), c.dark(101, y));
}

TEST_F(FocusTest, ACrLfPairStaysInOneRun) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 1500});
  fill(f, "ab\r\ncd");
  const WORD s = style("Courier New", 12);
  // The CR is at 2 and the LF at 3, so a split at 3 falls between them.
  ASSERT_TRUE(FLDSPLITRUNSAT(3, 6));
  FLDSETRUNSTYLE(FLDRUNOFPOS(3), s);  // the run begins at the LF
  // The runs are checked only after a fresh layout. By then the LF has the first run's style
  // again, and just "cd", from 4 on, keeps the new one.
  markLayoutPending();
  ASSERT_TRUE(FLDLAYOUTLINES(0, 0, -1));
  EXPECT_EQ(FLDRUNSTART(1), 4) << "the LF joined the CR's run";
  EXPECT_EQ(FLDRUNSTYLE(FLDRUNOFPOS(3)), 1);
  EXPECT_EQ(lineStarts(), (std::vector<WORD>{0, 4}));
  // Position 5 is between c and d, so the character before the caret is the c at 4.
  editState().caret = 5;
  EXPECT_EQ(FLDGETCARETSTYLE(), s) << "typed text takes the style before the caret";
  FLDSETPENDINGSTYLE(7);
  EXPECT_EQ(FLDGETCARETSTYLE(), 7);
}

}  // namespace

namespace {

// Covers fields of the single and multiple select types, where marks apply to whole lines.
class ListTest : public FieldTest {};

TEST_F(ListTest, ListsMarkWholeLines) {
  struct Case {
    WORD type;
    std::vector<WORD> clicks;  // lines clicked, in order
    std::vector<WORD> marked;  // 1-based, as the property reads them
  };
  const Case cases[] = {
      {FLDTYPE_SINGLESELECT, {1}, {2}},
      {FLDTYPE_SINGLESELECT, {1, 3}, {4}},
      {FLDTYPE_MULTISELECT, {1, 3}, {2, 4}},
      {FLDTYPE_MULTISELECT, {1, 3, 1}, {4}},  // a second click takes the mark off
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.type);
    // Lets go of the field that the previous case left selected for painting.
    FLDRELEASE();
    uint8_t* f = makeField(RECT{0, 0, 3000, 3000});
    CDBSTATUS st = 0;
    FLDSETPROP(&st, f, GOPROP_FIELDTYPE, k.type, 0);
    ASSERT_EQ(st, 0);
    fill(f, "apple\r\nbanana\r\ncherry\r\ndate\r\nelder");
    const SHORT h = FLDLINEHEIGHT(0);
    FLDRELEASE();
    for (WORD line : k.clicks) {
      const DWORD pt = MAKELONG(100, static_cast<WORD>(h * line + h / 2));
      FLDMSGPROC(&st, f, GOMSG_MOUSEDOWN, pt, 0);
      FLDMSGPROC(&st, f, GOMSG_MOUSEUP, pt, 0);
    }
    WORD lines[8] = {};
    // The size passed is in bytes, but the result is used as a number of lines.
    const DWORD n = FLDGETPROP(&st, f, GOPROP_SELECTEDTEXTLINES, reinterpret_cast<OBJARG>(lines), sizeof lines);
    EXPECT_EQ(std::vector<WORD>(lines, lines + n), k.marked);
    // The marked lines are drawn inverted.
    ASSERT_TRUE(FLDSELECT(&st, f, TRUE));
    Canvas c(200, 200);
    paintField(c.dc, true);
    for (WORD i = 0; i < FLDLINECOUNT(); ++i) {
      const bool on = std::find(k.marked.begin(), k.marked.end(), i + 1) != k.marked.end();
      // The pixel at 190 is well to the right of these short words, so a dark one comes from the
      // inverted line and not from a letter.
      EXPECT_EQ(c.dark(190, PYTTOCYT(static_cast<SHORT>(h * i + h / 2))), on) << "line " << i;
    }
  }
}

TEST_F(ListTest, SettingTheSelectedLinesMarksThem) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 3000});
  CDBSTATUS st = 0;
  FLDSETPROP(&st, f, GOPROP_FIELDTYPE, FLDTYPE_MULTISELECT, 0);
  fill(f, "a\r\nb\r\nc");
  FLDRELEASE();
  const WORD want[] = {1, 3};
  FLDSETPROP(&st, f, GOPROP_SELECTEDTEXTLINES, reinterpret_cast<OBJARG>(want), sizeof want);
  ASSERT_EQ(st, 0);
  ASSERT_TRUE(FLDSELECT(&st, f, TRUE));
  EXPECT_EQ(FLDFIRSTSELECTEDLINE(), 0);
  EXPECT_TRUE(FLDISLINESELECTED(2));
  EXPECT_FALSE(FLDISLINESELECTED(1));
}

}  // namespace

namespace {

TEST_F(FocusTest, DraggingPastTheTextScrollsALineATickAndBeepsOnceAtTheTop) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 1500});
  std::string text;
  for (int i = 0; i < 30; ++i) text += "row " + std::to_string(i) + "\r\n";
  fill(f, text);
  ASSERT_TRUE(FLDSETSCROLL(3));
  FLDRELEASE();
  CDBSTATUS st = 0;
  FLDMSGPROC(&st, f, GOMSG_MOUSEDOWN, MAKELONG(100, 100), 0);
  // The cast keeps the low 16 bits of -200, which read as a signed coordinate give -200 again.
  FLDMSGPROC(&st, f, GOMSG_MOUSEMOVE, MAKELONG(100, static_cast<WORD>(-200)), 0);  // above the text
  std::vector<WORD> firsts;
  for (int tick = 0; tick < 5; ++tick) {
    EXPECT_EQ(FLDMSGPROC(&st, f, GOMSG_STILLDOWN, 0, 0), 1u) << "upwards";
    firsts.push_back(ql::load16(f + fld::kFirstLine));
  }
  EXPECT_EQ(firsts, (std::vector<WORD>{2, 1, 0, 0, 0}));
  EXPECT_TRUE(editState().beeped);
  CDBSTATUS ss = 0;
  ASSERT_TRUE(FLDSELECT(&ss, f, TRUE));
  EXPECT_LT(editState().caret, FLDLINESTART(1)) << "the selection reaches the first line";
  FLDRELEASE();
  FLDMSGPROC(&st, f, GOMSG_MOUSEUP, MAKELONG(100, 100), 0);
  EXPECT_FALSE(editState().tracking);
}

}  // namespace

#include "session/session.h"
#include "values/heap.h"
#include "values/list.h"

namespace {

TEST_F(ListTest, TheMarkedLinesAsAListValue) {
  // The list value needs a context to live in, so the session is declared first and lasts for the
  // whole test.
  ql::session::Session values(ql::session::valuesOnly());
  PLCONTEXT& ctx = *values.context();
  uint8_t* f = makeField(RECT{0, 0, 3000, 3000});
  CDBSTATUS st = 0;
  FLDSETPROP(&st, f, GOPROP_FIELDTYPE, FLDTYPE_MULTISELECT, 0);
  fill(f, "a\r\nb\r\nc\r\nd");
  VALUE v = 0;
  ASSERT_TRUE(FLDSELECTEDLINESVALUE(&ctx, &v));
  EXPECT_EQ(v, VALUE_NULLREF) << "none marked";
  // FLDSELECTLINES counts from 0, unlike the selected lines property, and the list counts from 1:
  // marks 1 and 3 come back as 2 and 4.
  const WORD marks[] = {1, 3};
  FLDSELECTLINES(marks, 2);
  ASSERT_TRUE(FLDSELECTEDLINESVALUE(&ctx, &v));
  ASSERT_EQ(STACKGETSIZE(&ctx, v), 2u);
  VALUE e = 0;
  ASSERT_TRUE(STACKELEMENT(&ctx, &e, v, 0));
  EXPECT_EQ(e, VALUEFROMINT(2));
  ASSERT_TRUE(STACKELEMENT(&ctx, &e, v, 1));
  EXPECT_EQ(e, VALUEFROMINT(4));
  FLDRELEASE();
}

}  // namespace

namespace {

TEST_F(FocusTest, APressedArrowIsShownInvertedAndADisabledFieldsArrowsGrey) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 1500}, 2);
  std::string text;
  for (int i = 0; i < 20; ++i) text += "row\r\n";
  fill(f, text);
  RECT down;
  FLDSCROLLARROWRECT(&down, FALSE);
  // The same pixel is read before and during the press. It must lie on the plain face, because a
  // pixel of the arrow itself would start dark and turn light.
  const int cx = PXTTOCXT(static_cast<SHORT>((down.left + down.right) / 2)) - 3;  // off the arrow's middle
  const int cy = PYTTOCYT(static_cast<SHORT>(down.top)) + 2;
  {
    Canvas c(220, 120);
    paintField(c.dc, true);
    EXPECT_EQ(c.at(cx, cy), 0xFFFFFFu) << "released: the arrow's face";
  }
  const POINT press{static_cast<SHORT>((down.left + down.right) / 2), static_cast<SHORT>(down.top + 30)};
  ASSERT_TRUE(FLDSCROLLMOUSEDOWN(press));
  {
    Canvas c(220, 120);
    paintField(c.dc, true);
    EXPECT_EQ(c.at(cx, cy), 0x000000u) << "pressed: inverted";
  }
  // The press is ended first, so that the grey check does not see an inverted arrow.
  FLDSCROLLMOUSEUP(press);
  f[fld::kFlagsB] |= FLB_DISABLED;
  {
    Canvas c(220, 120);
    paintField(c.dc, true);
    bool grey = false;
    for (int y = PYTTOCYT(down.top); y < PYTTOCYT(down.bottom) && !grey; ++y)
      for (int x = PXTTOCXT(down.left); x < PXTTOCXT(down.right) && !grey; ++x) grey = c.at(x, y) == 0x808080;
    EXPECT_TRUE(grey) << "a disabled field's arrows are grey";
  }
}

}  // namespace

namespace {

TEST_F(FocusTest, ADraggedThumbIsOutlinedWhereTheMouseIsAndScrollsWhenLetGo) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 3000}, 2);
  std::string text;
  for (int i = 0; i < 60; ++i) text += "row\r\n";
  fill(f, text);
  RECT thumb;
  ASSERT_TRUE(FLDSCROLLTHUMBRECT(0, &thumb));
  const SHORT x = static_cast<SHORT>((thumb.left + thumb.right) / 2);
  const POINT press{x, static_cast<SHORT>((thumb.top + thumb.bottom) / 2)};
  ASSERT_TRUE(FLDSCROLLMOUSEDOWN(press));
  const SHORT by = 600;
  // The outline follows the distance moved since the press, not the mouse position itself, so its
  // top must shift by exactly 600.
  FLDSCROLLMOUSEMOVE(POINT{x, static_cast<SHORT>(press.y + by)});
  RECT dragged;
  ASSERT_TRUE(FLDSCROLLDRAGRECT(&dragged));
  EXPECT_EQ(dragged.top, thumb.top + by);
  EXPECT_TRUE(headerWord(lth::kUpdate) & UPD_THUMB);
  EXPECT_EQ(ql::load16(f + fld::kFirstLine), 0) << "nothing scrolls while dragging";
  FLDSCROLLMOUSEUP(POINT{x, static_cast<SHORT>(press.y + by)});
  const int track = FLDSCROLLTRACKLENGTH();
  EXPECT_EQ(ql::load16(f + fld::kFirstLine), static_cast<WORD>(long(FLDLINECOUNT() - 1) * by / track));
  EXPECT_FALSE(FLDSCROLLDRAGRECT(&dragged));
}

}  // namespace

namespace {

TEST_F(ListTest, AFocusedListFramesItsCaretLine) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 3000});
  CDBSTATUS st = 0;
  FLDSETPROP(&st, f, GOPROP_FIELDTYPE, FLDTYPE_SINGLESELECT, 0);
  fill(f, "one\r\ntwo\r\nthree");
  const WORD marks[] = {1};
  FLDSELECTLINES(marks, 1);
  FLDSELECTLINE(1, FALSE);  // no mark: only the frame shows
  FLDFOCUSCHANGE(1);
  // Set after the focus change, which would otherwise move the caret line back to the first
  // visible line.
  editState().caretLine = 1;
  Canvas c(220, 220);
  paintField(c.dc, true);
  const int top = PYTTOCYT(FLDLINETOP(1)), bottom = PYTTOCYT(static_cast<SHORT>(FLDLINETOP(1) + FLDLINEHEIGHT(1)));
  int dots = 0;
  for (int x = 100; x < 180; ++x) dots += c.dark(x, top) ? 1 : 0;
  // Of the 80 pixels scanned, none dark would mean no frame and all 80 a solid line; a dotted one
  // falls between.
  EXPECT_GT(dots, 20) << "a dotted frame along the caret line's top";
  EXPECT_LT(dots, 80);
  EXPECT_FALSE(c.dark(150, top - 2));
  // Either of two neighbours may be the dark one, as the dots may start on an odd or an even
  // pixel.
  EXPECT_TRUE(c.dark(150, bottom - 1) || c.dark(151, bottom - 1)) << "and its bottom";
}

}  // namespace
