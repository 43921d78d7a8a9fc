// Combo boxes drawn into a memory DC, closed and dropped down; their items,
// sorting, selection and text rules; a click and keys as the reader gives
// them; and damaged records that must draw nothing.
#include <cstring>
#include <string>
#include <vector>

#include "platform/user.h"
#include "render/combo.h"
#include "shape_fixture.h"
#include "store/objfile.h"
#include "store/propids.h"

using namespace ql::render;
namespace c = ql::render::combo;

namespace {

// Each test builds a combo box record in memory, changes it through property calls and the
// reader's click and key calls, and then checks pixels, property answers or raw bytes. The
// fixture's helpers turn pixel positions into page units, so the same coordinates serve for
// bounds, clicks and pixel samples. What is dropped, marked or focused is held outside the record,
// which is why some tests compare the record's bytes and others ask the combo code for its drop
// state. A refused call is recognised by its status value, and a successful set answers 1.
constexpr COLORREF kFace = 0x0000FFFF;  // yellow: neither canvas, frame nor text

// Adds to the shape fixture what combo tests share: a ready box, text passed as pointer and
// length, and colour counts over part of the surface.
class ComboTest : public ShapeTest {
 protected:
  // The dropped and focused box are known by pointer to their record, so state left by one test
  // would name a record of a finished one. It is reset before the base class tears down its own
  // part.
  void TearDown() override {
    c::resetComboStateForTesting();
    ShapeTest::TearDown();
  }
  // Takes pixel bounds and gives back an initialised box with a yellow fill and a black stroke, or
  // null when no record could be made. The two colours differ, so a count of black finds frame and
  // text but not the fill.
  uint8_t* combo(int l, int t, int r, int b) {
    uint8_t* rec = make(c::kType);
    if (!rec) return nullptr;
    // The bounds are stored in page units and are in place before the init message is sent.
    GraphicObjectView::of(rec).setRect(head::kBounds, pixelsToPage(l, t, r, b));
    msg(rec, GOMSG_INIT);
    set(rec, GOPROP_FILLCOLOR, kFace);
    set(rec, GOPROP_STROKECOLOR, kBlack);
    return rec;
  }
  // The length passed counts the terminating zero, so "One\nTwo" is sent as 8 bytes. Pass st to
  // see why a text was refused; without it a refusal goes unnoticed here.
  DWORD setText(uint8_t* rec, WORD id, const std::string& text, CDBSTATUS* st = nullptr) {
    return set(rec, id, reinterpret_cast<OBJARG>(text.c_str()), static_cast<OBJARG>(text.size() + 1), st);
  }
  // The buffer starts zeroed and the status is not looked at, so a get that writes nothing reads
  // as an empty string. Tests that care about a failure call get with a status themselves.
  std::string text(uint8_t* rec, WORD id = GOPROP_TEXT) {
    char buf[512] = {};
    get(rec, id, reinterpret_cast<OBJARG>(buf), sizeof buf);
    return buf;
  }
  // Replaces the surface with a blank white one. A test that draws more than once needs this, or
  // ink from the earlier drawing would be counted again.
  void clear() { surf_ = ql::platform::gdi::Surface(200, 200, 0x00FFFFFF); }
  // Counts exact colour matches in a half-open rectangle: r and b are not included, so 22, 22, 60,
  // 38 covers 38 by 16 pixels.
  int count(COLORREF colour, int l, int t, int r, int b) const {
    int n = 0;
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) n += px(x, y) == colour;
    return n;
  }
  // Turns a surface pixel into the page point a click carries. Each coordinate is cut to 16 bits,
  // which also lets it be packed as one word of a long.
  static POINT page(int x, int y) { return POINT{static_cast<int16_t>(x * kTwipsPerPixel), static_cast<int16_t>(y * kTwipsPerPixel)}; }
  // Asks the layout code for the height of a list row, so the expected pixel positions follow the
  // font in use instead of a fixed number.
  int rowHeight(uint8_t* rec) {
    c::ComboLayout l;
    EXPECT_TRUE(c::layoutCombo(GraphicObjectView::of(rec), 0, &l));
    return l.rowHeight;
  }
};

// ---- drawing --------------------------------------------------------------------------------

TEST_F(ComboTest, AClosedBoxDrawsItsFrameTextAndDropButton) {
  uint8_t* rec = combo(20, 20, 140, 40);
  setText(rec, GOPROP_DROPDOWNITEMS, "Apple\nPear");
  set(rec, GOPROP_SELECTEDITEM, 1);
  ASSERT_NE(draw(rec), 0u);
  // The drop button is as wide as a system scroll bar, so its sample points are counted back from
  // the right edge. With a width of 17, the face is sampled at x = 140 - 8 - 4 = 128 and the arrow
  // is sought from x = 125 up to 137.
  const int bw = GetSystemMetrics(SM_CXVSCROLL);
  EXPECT_EQ(px(20, 30), kBlack) << "the frame's left edge";
  EXPECT_EQ(px(60, 20), kBlack) << "the frame's top edge";
  // This point lies right of the short text and left of the button, so only the fill can show
  // there.
  EXPECT_EQ(px(100, 30), kFace) << "the text area in the fill colour";
  EXPECT_GT(count(kBlack, 22, 22, 60, 38), 0) << "the text";
  EXPECT_EQ(px(140 - bw / 2 - 4, 24), GetSysColor(COLOR_BTNFACE)) << "the button's face";
  EXPECT_GT(count(GetSysColor(COLOR_BTNTEXT), 140 - bw + 2, 22, 138, 38), 3) << "the arrow";
  EXPECT_EQ(px(80, 41), kWhite) << "nothing below while closed";
}

TEST_F(ComboTest, StatesChangeTheLookOfTheText) {
  struct Case {
    const char* what;
    bool editable, enabled, focused;
    COLORREF textColour;  // found in the text area
    COLORREF absent;      // not found there
  };
  // Each case names a colour that must appear and one that must not. In the focused case the
  // absent colour is the fill itself, so the highlight has to cover the whole checked area and not
  // just the ground behind the letters.
  const Case cases[] = {
      {"editable", true, true, false, kBlack, GetSysColor(COLOR_HIGHLIGHT)},
      {"not editable, focused: the text highlighted", false, true, true, GetSysColor(COLOR_HIGHLIGHTTEXT), kFace},
      {"disabled: grey text", true, false, false, GetSysColor(COLOR_GRAYTEXT), kBlack},
  };
  for (const Case& k : cases) {
    // The cases draw at the same place, so without a fresh surface the ink of one case could
    // satisfy the next.
    clear();
    uint8_t* rec = combo(20, 20, 140, 40);
    setText(rec, GOPROP_DROPDOWNITEMS, "Apple\nPear");
    set(rec, GOPROP_SELECTEDITEM, 2);
    set(rec, GOPROP_EDITABLE, k.editable);
    set(rec, GOPROP_ENABLED, k.enabled);
    // Focus is not a property of the record: the combo code is told which record has it, and null
    // means none.
    c::setFocusedCombo(k.focused ? rec : nullptr);
    ASSERT_NE(draw(rec), 0u) << k.what;
    EXPECT_GT(count(k.textColour, 22, 22, 70, 38), 0) << k.what;
    // This area starts one pixel further in at the left and top and ends one pixel earlier at the
    // bottom than the area above, so a thin margin of the fill colour does not count.
    EXPECT_EQ(count(k.absent, 23, 23, 70, 37), 0) << k.what;
    // Focus is dropped before the next record is made, so no case inherits it from the one before.
    c::setFocusedCombo(nullptr);
  }
}

TEST_F(ComboTest, ADroppedListHangsBelowWithTheMarkedItemHighlighted) {
  uint8_t* rec = combo(20, 20, 140, 40);
  setText(rec, GOPROP_DROPDOWNITEMS, "One\nTwo\nThree");
  set(rec, GOPROP_SELECTEDITEM, 2);
  ASSERT_EQ(COMBOCLICK(rec, page(30, 30)), COMBOCLICK_DROPPED);
  EXPECT_EQ(COMBODROPPED(), rec);
  ASSERT_NE(draw(rec), 0u);
  const int h = rowHeight(rec);
  // The list starts at the box's bottom edge, 40, and holds three rows between two one-pixel
  // borders. With rows of 16 pixels that gives 40 + 48 + 2 = 90, so the bottom border is at y = 89
  // and y = 91 is bare canvas.
  const int listBottom = 40 + 3 * h + 2;
  EXPECT_EQ(px(20, 40 + h), GetSysColor(COLOR_WINDOWFRAME)) << "the list's left edge";
  EXPECT_EQ(px(80, listBottom - 1), GetSysColor(COLOR_WINDOWFRAME)) << "the list's bottom edge";
  EXPECT_EQ(px(80, listBottom + 1), kWhite) << "three rows, no more";
  // Dropping the list marks the selected item, here 2. Row n starts at 41 + (n - 1) * h, so with h
  // = 16 the middle of row 2 is y = 65. The sample is taken at x = 135, well past the short item
  // text, to hit the row's ground.
  EXPECT_EQ(px(135, 41 + h + h / 2), GetSysColor(COLOR_HIGHLIGHT)) << "row 2 marked";
  EXPECT_EQ(px(135, 41 + h / 2), GetSysColor(COLOR_WINDOW)) << "row 1 not";
  // All three items fit, so no column is given up to a scroll bar; the counted area is the inside
  // of the list at its right end.
  EXPECT_EQ(count(GetSysColor(COLOR_SCROLLBAR), 120, 41, 139, listBottom - 1), 0) << "no scroll bar";
}

TEST_F(ComboTest, AScrollableListShowsLinecountRowsAndAScrollBar) {
  uint8_t* rec = combo(20, 20, 140, 40);
  setText(rec, GOPROP_DROPDOWNITEMS, "a\nb\nc\nd\ne\nf");
  set(rec, GOPROP_LINECOUNT, 3);
  COMBOCLICK(rec, page(30, 30));
  ASSERT_NE(draw(rec), 0u);
  const int h = rowHeight(rec);
  const int bw = GetSystemMetrics(SM_CXVSCROLL);
  EXPECT_EQ(px(60, 40 + 3 * h + 1), GetSysColor(COLOR_WINDOWFRAME)) << "three rows";
  EXPECT_EQ(px(60, 40 + 3 * h + 3), kWhite);
  // The scroll bar takes the rightmost strip inside the list, and the thumb is found by its button
  // colour there.
  EXPECT_GT(count(GetSysColor(COLOR_BTNFACE), 140 - bw, 41, 139, 40 + 3 * h), 0) << "the thumb";
  // Not scrollable: every item shows.
  COMBOCLOSE();
  clear();
  set(rec, GOPROP_SCROLLABLE, 0);
  COMBOCLICK(rec, page(30, 30));
  ASSERT_NE(draw(rec), 0u);
  // With rows of 16 pixels the bottom border is at 40 + 96 + 1 = 137. The surface is 200 pixels
  // high, so this sample stays on it for rows of up to 26 pixels.
  EXPECT_EQ(px(60, 40 + 6 * h + 1), GetSysColor(COLOR_WINDOWFRAME)) << "six rows";
}

TEST_F(ComboTest, DroppingDownChangesNoStoredByte) {
  uint8_t* rec = combo(20, 20, 140, 40);
  setText(rec, GOPROP_DROPDOWNITEMS, "One\nTwo");
  // A copy of the whole record, to show that the open list and its mark are kept elsewhere and
  // that looking through a list does not alter the stored object.
  std::vector<uint8_t> before(rec, rec + c::kSize);
  COMBOCLICK(rec, page(30, 30));
  BOOL chose = FALSE;
  // The same key on a closed box would change the selection at once. Here the list is open, so
  // only the mark may move.
  COMBOKEY(rec, COMBOKEY_DOWN, &chose);
  EXPECT_FALSE(chose) << "marking is no choice";
  EXPECT_EQ(std::vector<uint8_t>(rec, rec + c::kSize), before);
  COMBOKEY(rec, COMBOKEY_ESCAPE, &chose);
  EXPECT_EQ(COMBODROPPED(), nullptr);
  EXPECT_EQ(std::vector<uint8_t>(rec, rec + c::kSize), before);
}

// ---- items, selection, text -----------------------------------------------------------------

TEST_F(ComboTest, SortedItemsStaySortedAndTheSelectionFollowsItsItem) {
  uint8_t* rec = combo(20, 20, 140, 40);
  setText(rec, GOPROP_DROPDOWNITEMS, "pear\nApple\nplum");
  set(rec, GOPROP_SELECTEDITEM, 1);
  EXPECT_EQ(text(rec), "pear");
  set(rec, GOPROP_SORTITEMS, 1);
  // Items are set with "\n" between them but read back with "\r\n", and nothing follows the last
  // one.
  EXPECT_EQ(text(rec, GOPROP_DROPDOWNITEMS), "Apple\r\npear\r\nplum");
  // The selection is stored as an item number, so sorting has to renumber it: "pear" was item 1
  // and is now item 2.
  EXPECT_EQ(get(rec, GOPROP_SELECTEDITEM), 2u) << "pear moved to 2";
  setText(rec, GOPROP_DROPDOWNITEMS, "zebra\npear\nant");
  EXPECT_EQ(text(rec, GOPROP_DROPDOWNITEMS), "ant\r\npear\r\nzebra");
  EXPECT_EQ(get(rec, GOPROP_SELECTEDITEM), 2u);
  // When the items are replaced, the selection is looked up again by its text. "fig" does not
  // match "pear", so the number falls to 0, which means no selection.
  setText(rec, GOPROP_DROPDOWNITEMS, "fig");
  EXPECT_EQ(get(rec, GOPROP_SELECTEDITEM), 0u) << "its item is gone";
  EXPECT_EQ(text(rec), "pear") << "an editable box keeps its text";
}

TEST_F(ComboTest, AnEditableBoxKeepsAnyTextOneThatIsNotOnlyItsItems) {
  uint8_t* rec = combo(20, 20, 140, 40);
  setText(rec, GOPROP_DROPDOWNITEMS, "One\nTwo");
  setText(rec, GOPROP_TEXT, "two");
  // The match ignores case: "two" finds the item "Two".
  EXPECT_EQ(get(rec, GOPROP_SELECTEDITEM), 2u) << "a text that is an item selects it";
  setText(rec, GOPROP_TEXT, "Three");
  EXPECT_EQ(get(rec, GOPROP_SELECTEDITEM), 0u);
  EXPECT_EQ(text(rec), "Three");
  set(rec, GOPROP_EDITABLE, 0);
  // The text "Three" names no item, so the selection is 0 and turning editing off leaves nothing
  // to show.
  EXPECT_EQ(text(rec), "") << "without editing the text is the selection's";
  CDBSTATUS st = 0;
  setText(rec, GOPROP_TEXT, "Three", &st);
  EXPECT_EQ(st, 54);
  setText(rec, GOPROP_TEXT, "one");
  // The text was set as "one" but reads back in the item's own spelling, since a box without
  // editing stores a choice and not the typed letters.
  EXPECT_EQ(text(rec), "One");
  EXPECT_EQ(get(rec, GOPROP_SELECTEDITEM), 1u);
}

TEST_F(ComboTest, BadValuesAreRefused) {
  uint8_t* rec = combo(20, 20, 140, 40);
  setText(rec, GOPROP_DROPDOWNITEMS, "One\nTwo");
  struct Case {
    WORD id;
    OBJARG value;
  };
  // Several of these values sit just outside what is allowed: with two items, selection 3 is one
  // too many, and a line count of 0 or 101 falls on either side of its range.
  for (const Case& k : {Case{GOPROP_SELECTEDITEM, 3}, Case{GOPROP_SELECTEDITEM, -1}, Case{GOPROP_LINECOUNT, 0},
                        Case{GOPROP_LINECOUNT, 101}, Case{GOPROP_TEXTALIGNMENT, 4}, Case{GOPROP_SINGLELINE, 0},
                        Case{GOPROP_FONTSIZE, 0}, Case{GOPROP_FONTSTYLE, 0x20}}) {
    CDBSTATUS st = 0;
    set(rec, k.id, k.value, 0, &st);
    EXPECT_EQ(st, 54) << std::hex << k.id << " " << k.value;
  }
  CDBSTATUS st = 0;
  get(rec, GOPROP_CAPTION, 0, 0, &st);
  EXPECT_EQ(st, 127) << "a property the class does not have answers 127";
  // Three bytes cannot hold "One\r\nTwo" and its terminating zero, which need 9, so the get must
  // answer with a status.
  char small[3];
  st = 0;
  get(rec, GOPROP_DROPDOWNITEMS, reinterpret_cast<OBJARG>(small), sizeof small, &st);
  EXPECT_EQ(st, 18);
}

TEST_F(ComboTest, TheAlignmentChangesWhereTheTextIsDrawn) {
  uint8_t* rec = combo(20, 20, 180, 44);
  setText(rec, GOPROP_DROPDOWNITEMS, "Wide");
  set(rec, GOPROP_EDITABLE, 0);
  set(rec, GOPROP_SELECTEDITEM, 1);
  EXPECT_EQ(text(rec, GOPROP_FONTFACE), "Arial") << "the default font";
  EXPECT_EQ(get(rec, GOPROP_FONTSIZE), 10u);

  // Left, the text's ink lies in the left half; right-aligned, in the right.
  auto inkLeftAndRight = [&] {
    clear();
    draw(rec);
    // The text area is split at x = 90. Both counts start at y = 22 and the left one at x = 22 to
    // miss the black frame, and the right one ends at 160 because the button and its arrow follow:
    // with a 17 pixel button they begin at x = 163.
    return std::pair<int, int>{count(kBlack, 22, 22, 90, 42), count(kBlack, 90, 22, 160, 42)};
  };
  EXPECT_EQ(get(rec, GOPROP_TEXTALIGNMENT), 0u);
  auto [l0, r0] = inkLeftAndRight();
  EXPECT_GT(l0, 0);
  EXPECT_EQ(r0, 0);
  ASSERT_EQ(set(rec, GOPROP_TEXTALIGNMENT, 1), 1u);
  auto [l1, r1] = inkLeftAndRight();
  EXPECT_EQ(l1, 0);
  EXPECT_GT(r1, 0);
  // The alignment must also be in the record's own byte, not just in the answer of the getter.
  EXPECT_EQ(GraphicObjectView::of(rec).byte(c::kAlign), 1);
}

TEST_F(ComboTest, TheTextBitsAreKeptAsAFieldKeepsThem) {
  uint8_t* rec = combo(20, 20, 140, 40);
  EXPECT_EQ(get(rec, GOPROP_SINGLELINE), 1u);
  struct Case {
    WORD id;
    BYTE bit;
  };
  for (const Case& k :
       {Case{GOPROP_BASELINES, 0x01}, Case{GOPROP_ACTIVATED, 0x02}, Case{GOPROP_DRAWTEXTDIRECT, 0x04}}) {
    // The flag byte is read anew for each bit, whatever a new box holds in it. Setting must then
    // give exactly this value with one bit added, and clearing must give it back.
    const BYTE before = GraphicObjectView::of(rec).byte(c::kTextFlags).value();
    EXPECT_EQ(get(rec, k.id), 0u) << std::hex << k.id;
    ASSERT_EQ(set(rec, k.id, 1), 1u);
    EXPECT_EQ(get(rec, k.id), 1u);
    EXPECT_EQ(GraphicObjectView::of(rec).byte(c::kTextFlags).value(), before | k.bit) << std::hex << k.id;
    ASSERT_EQ(set(rec, k.id, 0), 1u);
    EXPECT_EQ(GraphicObjectView::of(rec).byte(c::kTextFlags).value(), before) << "the other bits stay";
  }
}

TEST_F(ComboTest, TheParagraphFormatIsKeptAsAFieldKeepsIt) {
  uint8_t* rec = combo(20, 20, 140, 40);
  const std::vector<BYTE> before(rec, rec + c::kSize);
  // Each value set reads back and lands in its own bytes; the refused values
  // change nothing and answer status 54.
  struct Case {
    WORD id;
    DWORD fresh;      // what a new box answers
    OBJARG value;     // a value the setter takes
    DWORD reads;      // what it reads back as
    WORD at;          // where it is stored
    bool word;
    std::vector<OBJARG> refused;
  };
  // The order of the rows matters, because each starts from what the one before left. The first
  // tab spacing row finds 720 and stores 360; the second therefore expects 360, sets 0 and must
  // find the default 720 both in the answer and in the record.
  const Case cases[] = {
      {GOPROP_SPACING, 0, 2, 2, c::kSpacing, false, {3, -1}},
      {GOPROP_TABTYPE, 0, 1, 1, c::kTabType, false, {2, -1}},
      {GOPROP_TABSPACING, 720, 360, 360, c::kTabSpacing, true, {-1, 0x8000}},
      {GOPROP_TABSPACING /* tabspacing 0: the default */, 360, 0, 720, c::kTabSpacing, true, {}},
      {GOPROP_FIRSTINDENT /* first indent */,
       0,
       -120,
       static_cast<DWORD>(-120),
       c::kFirstIndent,
       true,
       {-0x8001, 0x8000}},
      {GOPROP_LEFTINDENT /* left indent */, 0, 240, 240, c::kLeftIndent, true, {0x10000}},
      {GOPROP_RIGHTINDENT /* right indent */, 0, 480, 480, c::kRightIndent, true, {-0x10000}},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(get(rec, k.id), k.fresh) << std::hex << k.id;
    CDBSTATUS st = 0;
    ASSERT_EQ(set(rec, k.id, k.value, 0, &st), 1u) << std::hex << k.id;
    EXPECT_EQ(st, 0);
    EXPECT_EQ(get(rec, k.id), k.reads) << std::hex << k.id;
    GraphicObjectView v = GraphicObjectView::of(rec);
    // Word values are compared by their low 16 bits. The first indent -120 reads back as
    // 0xFFFFFF88 but is stored as 0xFF88.
    EXPECT_EQ(k.word ? v.word(k.at).value() : v.byte(k.at).value(), k.word ? static_cast<WORD>(k.reads)
                                                                             : static_cast<BYTE>(k.reads));
    for (OBJARG bad : k.refused) {
      st = 0;
      set(rec, k.id, bad, 0, &st);
      EXPECT_EQ(st, 54) << std::hex << k.id << " " << bad;
      EXPECT_EQ(get(rec, k.id), k.reads) << "a refused value changes nothing";
    }
  }

  // The indents as one buffer (first line, left, right) and the format block
  // (left, right, first, flags, tab spacing, a word given back).
  BYTE three[6] = {};
  // A get into a buffer answers the number of bytes written, while a set answers 1.
  ASSERT_EQ(get(rec, GOPROP_INDENTS, reinterpret_cast<OBJARG>(three), sizeof three), 6u);
  EXPECT_EQ(static_cast<SHORT>(ql::load16(three)), -120);
  EXPECT_EQ(ql::load16(three + 2), 240);
  EXPECT_EQ(ql::load16(three + 4), 480);
  // Three different values, so that a mix-up in the order first, left, right would show.
  ql::store16(three, 10);
  ql::store16(three + 2, 20);
  ql::store16(three + 4, 30);
  ASSERT_EQ(set(rec, GOPROP_INDENTS, reinterpret_cast<OBJARG>(three), sizeof three), 1u);
  EXPECT_EQ(get(rec, GOPROP_FIRSTINDENT), 10u);
  EXPECT_EQ(get(rec, GOPROP_LEFTINDENT), 20u);
  EXPECT_EQ(get(rec, GOPROP_RIGHTINDENT), 30u);

  set(rec, GOPROP_TEXTALIGNMENT, 2);
  BYTE para[11] = {};
  ASSERT_EQ(get(rec, GOPROP_PARAFORMAT, reinterpret_cast<OBJARG>(para), sizeof para), 11u);
  EXPECT_EQ(ql::load16(para), 20) << "left";
  EXPECT_EQ(ql::load16(para + 2), 30) << "right";
  EXPECT_EQ(ql::load16(para + 4), 10) << "first";
  // One byte packs three settings: alignment in the low two bits, spacing in the two above, and
  // the tab type at 0x10. Alignment 2, spacing 2 and tab type 1 give 0x02 + 0x08 + 0x10 = 0x1A.
  // The spacing and the tab type still stand from the table above.
  EXPECT_EQ(para[6], 0x02 | (2 << 2) | 0x10) << "centred, double, decimal tabs";
  EXPECT_EQ(ql::load16(para + 7), 720);
  // Words are stored low byte first: left 5, right 6, first 7, then flags 0x05 for alignment 1
  // with spacing 1, tab spacing 100, and 0x1234 as the word that is only kept and given back.
  const BYTE fresh[11] = {5, 0, 6, 0, 7, 0, 0x01 | (1 << 2), 100, 0, 0x34, 0x12};
  std::memcpy(para, fresh, sizeof para);
  ASSERT_EQ(set(rec, GOPROP_PARAFORMAT, reinterpret_cast<OBJARG>(para), sizeof para), 1u);
  EXPECT_EQ(get(rec, GOPROP_LEFTINDENT), 5u);
  EXPECT_EQ(get(rec, GOPROP_RIGHTINDENT), 6u);
  EXPECT_EQ(get(rec, GOPROP_FIRSTINDENT), 7u);
  EXPECT_EQ(get(rec, GOPROP_TEXTALIGNMENT), 1u);
  EXPECT_EQ(get(rec, GOPROP_SPACING), 1u);
  EXPECT_EQ(get(rec, GOPROP_TABTYPE), 0u);
  EXPECT_EQ(get(rec, GOPROP_TABSPACING), 100u);
  BYTE back[11] = {};
  get(rec, GOPROP_PARAFORMAT, reinterpret_cast<OBJARG>(back), sizeof back);
  EXPECT_EQ(std::memcmp(back, fresh, sizeof back), 0) << "the block reads back as set, its last word too";

  // A block with spacing 3 or a short buffer is refused whole.
  BYTE wrong[11];
  std::memcpy(wrong, fresh, sizeof wrong);
  wrong[6] = 3 << 2;
  // The left indent comes first in the block and is valid by itself. If fields were stored before
  // the whole block was checked, 99 would be read back below.
  wrong[0] = 99;
  CDBSTATUS st = 0;
  set(rec, GOPROP_PARAFORMAT, reinterpret_cast<OBJARG>(wrong), sizeof wrong, &st);
  EXPECT_EQ(st, 54);
  EXPECT_EQ(get(rec, GOPROP_LEFTINDENT), 5u) << "nothing of a refused block is taken";
  st = 0;
  get(rec, GOPROP_PARAFORMAT, reinterpret_cast<OBJARG>(back), 10, &st);
  EXPECT_EQ(st, 18);
  st = 0;
  get(rec, GOPROP_INDENTS, reinterpret_cast<OBJARG>(three), 5, &st);
  EXPECT_EQ(st, 18);

  // Only the paragraph bytes changed: the head, links and flags are as before.
  for (WORD at = 0; at < c::kSize; ++at) {
    // The three indents were changed too but are not named here, so the range from the tab spacing
    // to the end of the last word has to contain them. Moving an indent outside that range makes
    // this loop fail.
    if (at == c::kAlign || at == c::kSpacing || at == c::kTabType || (at >= c::kTabSpacing && at < c::kParaWord + 2))
      continue;
    EXPECT_EQ(rec[at], before[at]) << "byte " << at;
  }
}

TEST_F(ComboTest, TheFieldPropertiesOfOneLineAnswerAsASingleLineFieldDoes) {
  uint8_t* rec = combo(20, 20, 140, 40);
  setText(rec, GOPROP_DROPDOWNITEMS, "One\nTwo");
  struct Case {
    WORD id;
    DWORD reads;
    OBJARG takes;    // a value the setter takes (nothing changes)
    OBJARG refused;  // one it refuses with 54 (0: none)
  };
  // An accepted value need not be stored: the scroll property takes 5 and still reads 0. As 0 in
  // the last column means there is nothing to refuse, the sideways property, which refuses 0
  // itself, is tested after the loop.
  for (const Case& k :
       {Case{GOPROP_FIELDTYPE, 1904, 1904, 1902}, Case{GOPROP_SCROLL, 0, 5, -1},
        Case{GOPROP_SIDEWAYS, 1, 1, 0}, Case{GOPROP_OBJECTS, 0, 0, 0},
        Case{GOPROP_SELECTEDTEXTLINES, 0, 0, 0}}) {
    CDBSTATUS st = 0;
    EXPECT_EQ(get(rec, k.id, 0, 0, &st), k.reads) << std::hex << k.id;
    EXPECT_EQ(st, 0) << std::hex << k.id;
    EXPECT_EQ(set(rec, k.id, k.takes, 0, &st), 1u) << std::hex << k.id;
    EXPECT_EQ(st, 0);
    EXPECT_EQ(get(rec, k.id), k.reads) << std::hex << k.id;
    if (k.refused) {
      set(rec, k.id, k.refused, 0, &st);
      EXPECT_EQ(st, 54) << std::hex << k.id;
    }
  }
  CDBSTATUS st = 0;
  set(rec, GOPROP_SIDEWAYS, 0, 0, &st);
  EXPECT_EQ(st, 54) << "one line always scrolls sideways";

  // 0x4049: on the dropped list's scroll bar, or disabled.
  std::string many;
  // Twelve items with a line count of 4 make the list scrollable, which the scroll bar checks
  // below depend on.
  for (int i = 0; i < 12; ++i) many += "Item" + std::to_string(i) + "\n";
  setText(rec, GOPROP_DROPDOWNITEMS, many);
  set(rec, GOPROP_LINECOUNT, 4);
  // The point travels in the value argument, with x in the low word and y in the high word, both
  // in page units.
  auto onBar = [&](int x, int y) {
    const POINT p = page(x, y);
    return get(rec, GOPROP_ONSCROLLBAR, static_cast<OBJARG>(MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y))));
  };
  EXPECT_EQ(onBar(130, 50), 0u) << "no list dropped";
  BOOL chose = FALSE;
  ASSERT_TRUE(COMBOKEY(rec, COMBOKEY_TOGGLE, &chose));
  c::ComboLayout l;
  ASSERT_TRUE(c::layoutCombo(GraphicObjectView::of(rec), 0, &l));
  // An empty scroll bar rectangle would mean that the list has none, and the points derived from
  // it would prove nothing.
  ASSERT_GT(l.scrollBar.right, l.scrollBar.left);
  const int midY = (l.scrollBar.top + l.scrollBar.bottom) / 2;
  EXPECT_EQ(onBar(l.scrollBar.left + 1, midY), 1u) << "on the scroll bar";
  EXPECT_EQ(onBar(l.list.left + 2, midY), 0u) << "on an item";
  set(rec, GOPROP_ENABLED, 0);
  // The same property answers 1 for a disabled box even though this point lies on the box itself
  // and not on a scroll bar.
  EXPECT_EQ(onBar(30, 30), 1u) << "a disabled box";
}

TEST_F(ComboTest, AStoredSelectionPastTheItemsSelectsNothing) {
  uint8_t* rec = combo(20, 20, 140, 40);
  setText(rec, GOPROP_DROPDOWNITEMS, "One\nTwo");
  // The word is written directly, because the setter would refuse 9 for a box of two items.
  GraphicObjectView::of(rec).setWord(c::kSelected, 9);  // as a damaged book holds it
  EXPECT_EQ(get(rec, GOPROP_SELECTEDITEM), 0u);
  EXPECT_NE(draw(rec), 0u);
  // Replacing the items looks up the old selection, and a number past the old list must not lead
  // to a lookup outside it.
  setText(rec, GOPROP_DROPDOWNITEMS, "Three\nFour");
  EXPECT_EQ(get(rec, GOPROP_SELECTEDITEM), 0u);
  BOOL chose = FALSE;
  // With nothing selected, Down on a closed box steps from 0 to the first item.
  EXPECT_TRUE(COMBOKEY(rec, COMBOKEY_DOWN, &chose));
  EXPECT_EQ(get(rec, GOPROP_SELECTEDITEM), 1u);
}

// ---- the reader's entry points -------------------------------------------------------------

TEST_F(ComboTest, AClickOnAnItemTakesItAndAClickElsewhereCloses) {
  uint8_t* rec = combo(20, 20, 140, 40);
  setText(rec, GOPROP_DROPDOWNITEMS, "One\nTwo\nThree");
  const int h = rowHeight(rec);
  EXPECT_EQ(COMBOCLICK(rec, page(30, 30)), COMBOCLICK_DROPPED);
  // With a list open, the click is judged by its position against that list, so no record needs to
  // be passed. With rows of 16 pixels, y = 41 + 16 + 8 = 65 is the middle of row 2.
  EXPECT_EQ(COMBOCLICK(nullptr, page(60, 41 + h + h / 2)), COMBOCLICK_CHOSE);
  EXPECT_EQ(get(rec, GOPROP_SELECTEDITEM), 2u);
  EXPECT_EQ(text(rec), "Two");
  EXPECT_EQ(COMBODROPPED(), nullptr);
  COMBOCLICK(rec, page(30, 30));
  EXPECT_EQ(COMBOCLICK(nullptr, page(60, 41 + h + h / 2)), COMBOCLICK_SAME) << "the same item again";
  COMBOCLICK(rec, page(30, 30));
  // The answer is true only when the mark moves, which tells the caller whether the list looks
  // different now.
  EXPECT_TRUE(COMBOPOINT(page(60, 41 + 2 * h + h / 2))) << "the pointer marks the third row";
  EXPECT_EQ(c::dropState().marked, 3);
  EXPECT_FALSE(COMBOPOINT(page(60, 41 + 2 * h + h / 2))) << "the same row again";
  EXPECT_FALSE(COMBOPOINT(page(180, 180))) << "off the list";
  EXPECT_EQ(COMBOCLICK(nullptr, page(180, 180)), COMBOCLICK_CLOSED);
  // Row 3 was still marked when the click outside closed the list, yet the selection stays at 2:
  // closing does not take the mark.
  EXPECT_EQ(get(rec, GOPROP_SELECTEDITEM), 2u);
  set(rec, GOPROP_ENABLED, 0);
  EXPECT_EQ(COMBOCLICK(rec, page(30, 30)), COMBOCLICK_NONE) << "a disabled box does not drop";
}

TEST_F(ComboTest, KeysStepMarkTakeAndCancel) {
  uint8_t* rec = combo(20, 20, 140, 40);
  setText(rec, GOPROP_DROPDOWNITEMS, "One\nTwo\nThree");
  BOOL chose = FALSE;
  // Closed: Down and Up step the selection at once.
  EXPECT_TRUE(COMBOKEY(rec, COMBOKEY_DOWN, &chose));
  EXPECT_TRUE(chose);
  EXPECT_EQ(get(rec, GOPROP_SELECTEDITEM), 1u);
  COMBOKEY(rec, COMBOKEY_DOWN, &chose);
  COMBOKEY(rec, COMBOKEY_UP, &chose);
  EXPECT_EQ(get(rec, GOPROP_SELECTEDITEM), 1u);
  EXPECT_FALSE(COMBOKEY(rec, COMBOKEY_ENTER, &chose)) << "Enter on a closed box is not its key";
  // Dropped: Down marks, Escape cancels, Enter takes.
  COMBOKEY(rec, COMBOKEY_TOGGLE, &chose);
  COMBOKEY(rec, COMBOKEY_DOWN, &chose);
  COMBOKEY(rec, COMBOKEY_DOWN, &chose);
  // The list opened with the selected item 1 marked, so two steps down reach 3.
  EXPECT_EQ(c::dropState().marked, 3);
  COMBOKEY(rec, COMBOKEY_ESCAPE, &chose);
  EXPECT_EQ(get(rec, GOPROP_SELECTEDITEM), 1u);
  COMBOKEY(rec, COMBOKEY_TOGGLE, &chose);
  COMBOKEY(rec, COMBOKEY_DOWN, &chose);
  // After Escape the list opens again with item 1 marked, not 3, so one step down and Enter take
  // "Two".
  EXPECT_TRUE(COMBOKEY(rec, COMBOKEY_ENTER, &chose));
  EXPECT_TRUE(chose);
  EXPECT_EQ(text(rec), "Two");
  EXPECT_EQ(COMBODROPPED(), nullptr);
}

TEST_F(ComboTest, TypingEditsTheTextOfAnEditableBoxOnly) {
  uint8_t* rec = combo(20, 20, 140, 40);
  setText(rec, GOPROP_DROPDOWNITEMS, "One\nTwo");
  for (char ch : std::string("Tw")) EXPECT_TRUE(COMBOTYPE(rec, static_cast<BYTE>(ch)));
  EXPECT_EQ(text(rec), "Tw");
  // "Tw" is only the beginning of an item, and a selection needs the whole text to match.
  EXPECT_EQ(get(rec, GOPROP_SELECTEDITEM), 0u);
  EXPECT_TRUE(COMBOTYPE(rec, 'o'));
  EXPECT_EQ(get(rec, GOPROP_SELECTEDITEM), 2u) << "the text names an item";
  // Character 8 is Backspace: it takes off the last letter, so the text no longer names an item.
  EXPECT_TRUE(COMBOTYPE(rec, 8));
  EXPECT_EQ(text(rec), "Tw");
  EXPECT_FALSE(COMBOTYPE(rec, 13)) << "no control characters";
  set(rec, GOPROP_EDITABLE, 0);
  EXPECT_FALSE(COMBOTYPE(rec, 'x'));
  // After the Backspace no item is selected, so a box without editing has no text to show, and the
  // "Tw" typed before is not kept.
  EXPECT_EQ(text(rec), "");
}

// ---- damaged records ------------------------------------------------------------------------

TEST_F(ComboTest, DamagedRecordsDrawNothingAndAnswerStatus6) {
  struct Case {
    const char* what;
    WORD at;
    WORD value;
  };
  const Case cases[] = {
      {"the text link names the record itself", c::kText, 0},
      {"the list link points into the middle of an object", c::kList, 1},
      {"the text link past the segment", c::kText, 0xFFF0},
  };
  for (const Case& k : cases) {
    clear();
    WORD off = 0;
    // The record is made directly and not through combo(), because its offset is needed to build
    // the damaged links.
    uint8_t* rec = make(c::kType, &off);
    GraphicObjectView v = GraphicObjectView::of(rec);
    v.setRect(head::kBounds, pixelsToPage(20, 20, 140, 40));
    msg(rec, GOMSG_INIT);
    // The init message comes first and the link is damaged afterwards. Small values count from the
    // record's own offset, so 0 links the record to itself and 1 points one byte into it.
    v.setWord(k.at, k.value ? static_cast<WORD>(off + k.value) : off);
    // This value is meant as an absolute offset. Added to the record's offset it would wrap around
    // in 16 bits: 0x0100 + 0xFFF0 becomes 0x00F0.
    if (k.value == 0xFFF0) v.setWord(k.at, 0xFFF0);
    EXPECT_EQ(draw(rec), 0u) << k.what;
    EXPECT_EQ(changedPixels(), 0u) << k.what;
    CDBSTATUS st = 0;
    char buf[16];
    get(rec, GOPROP_TEXT, reinterpret_cast<OBJARG>(buf), sizeof buf, &st);
    // The text is refused even when only the list link is damaged, so one bad link makes the whole
    // record unusable and not just the part it leads to.
    EXPECT_EQ(st, 6) << k.what;
    EXPECT_EQ(COMBOCLICK(rec, page(30, 30)), COMBOCLICK_NONE) << k.what;
    msg(rec, GOMSG_DESTROY);  // follows no damaged link
  }
}

}  // namespace
