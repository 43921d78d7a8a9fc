// Buttons drawn into a memory DC: the frame of every border style, the
// check box and radio marks, pressed, checked, disabled and focused looks,
// caption positions and overflow; their properties, the radio buttons of a
// group, their teardown and damaged records that must draw nothing.
#include <string>

#include "platform/user.h"
#include "render/button.h"
#include "render/group.h"
#include "shape_fixture.h"
#include "store/msgids.h"
#include "store/objfile.h"
#include "store/propids.h"

using namespace ql::render;
namespace b = ql::render::btn;

namespace {

constexpr WORD kButton = 9;
// Keyword numbers of the border styles.
constexpr WORD kwRectangle = 1, kwPush = 12, kwCheck = 10, kwRadio = 11, kwNone = 0, kwRounded = 3, kwShadowed = 9,
               kwCheck3D = 13, kwRadio3D = 14, kwLabel = 23;

constexpr COLORREF kFace = 0x0000FFFF;  // yellow: neither canvas, frame nor caption

// Adds a button maker and readers of the canvas. Tests draw a record, then sample single pixels
// with px or search an area with count, columns and rows.
class ButtonTest : public ShapeTest {
 protected:
  void TearDown() override {
    // The focused button is kept outside the fixture and points into the page segment, so it is
    // cleared before the base class closes the file.
    b::setFocusedButton(nullptr);
    ShapeTest::TearDown();
  }
  // A button of the style in pixel bounds, with its caption; black on yellow.
  uint8_t* button(WORD keyword, int l, int t, int r, int bt, const std::string& caption = "") {
    uint8_t* rec = make(kButton);
    if (!rec) return nullptr;
    GraphicObjectView::of(rec).setRect(head::kBounds, pixelsToPage(l, t, r, bt));
    // The init message comes before the property calls, which then replace its defaults; sent
    // later, it could undo them.
    msg(rec, GOMSG_INIT);
    set(rec, GOPROP_BORDERSTYLE, keyword);
    set(rec, GOPROP_FILLCOLOR, kFace);
    set(rec, GOPROP_STROKECOLOR, kBlack);
    // An empty caption is not sent at all, so the record keeps having none. The focus and overflow
    // tests use such buttons.
    if (!caption.empty()) setCaption(rec, caption);
    return rec;
  }
  void setCaption(uint8_t* rec, const std::string& text) {
    set(rec, GOPROP_CAPTION, reinterpret_cast<OBJARG>(text.c_str()), static_cast<OBJARG>(text.size() + 1));
  }
  std::string caption(uint8_t* rec) {
    // The zeroed buffer makes a read that fills in nothing come back as an empty string.
    char buf[256] = {};
    get(rec, GOPROP_CAPTION, reinterpret_cast<OBJARG>(buf), sizeof buf);
    return buf;
  }
  // Assigns into the same surface object, because the DC was created on its address and goes on
  // drawing there.
  void clear() { surf_ = ql::platform::gdi::Surface(200, 200, 0x00FFFFFF); }
  // Pixels of the colour inside the rectangle (pixels, right and bottom excluded).
  int count(COLORREF c, int l, int t, int r, int bt) const {
    int n = 0;
    for (int y = t; y < bt; ++y)
      for (int x = l; x < r; ++x) n += px(x, y) == c;
    return n;
  }
  // The leftmost and rightmost column that holds a pixel of the colour.
  std::pair<int, int> columns(COLORREF c, int l, int t, int r, int bt) const {
    // Walks column by column, so the first hit is the leftmost and the last hit the rightmost.
    // Both stay -1 when the colour is absent, which callers must rule out before measuring.
    int lo = -1, hi = -1;
    for (int x = l; x < r; ++x)
      for (int y = t; y < bt; ++y)
        if (px(x, y) == c) {
          if (lo < 0) lo = x;
          hi = x;
        }
    return {lo, hi};
  }
  // The same search with y in the outer loop, which makes the results the topmost and lowest row.
  std::pair<int, int> rows(COLORREF c, int l, int t, int r, int bt) const {
    int lo = -1, hi = -1;
    for (int y = t; y < bt; ++y)
      for (int x = l; x < r; ++x)
        if (px(x, y) == c) {
          if (lo < 0) lo = y;
          hi = y;
        }
    return {lo, hi};
  }
};

// ---- the frames ----------------------------------------------------------------------------

struct FrameCase {
  const char* name;
  WORD keyword;
  POINT frameAt;      // a frame pixel (black)
  POINT faceAt;       // shows the face
  POINT canvasAt;     // inside the bounds, left as it was
};

// Draws the styles one after another into the same bounds and samples a frame pixel, a face pixel
// and, where the style leaves part of its bounds open, a canvas pixel.
TEST_F(ButtonTest, EveryFramedStyleDrawsItsFrameAndFace) {
  // Bounds (20,20)-(140,50).
  const FrameCase cases[] = {
      {"rectangle", kwRectangle, {20, 35}, {25, 24}, {-1, -1}},
      {"shadowed", kwShadowed, {20, 35}, {25, 24}, {139, 20}},  // the shadow starts two pixels down
      {"rounded", kwRounded, {20, 35}, {25, 24}, {20, 20}},     // the corner stays open
      {"3-D push", kwPush, {21, 20}, {30, 30}, {20, 20}},       // the frame's corners stay open
      {"no border", kwNone, {-1, -1}, {20, 35}, {-1, -1}},
      {"label", kwLabel, {-1, -1}, {20, 35}, {-1, -1}},
  };
  for (const FrameCase& c : cases) {
    clear();
    uint8_t* rec = button(c.keyword, 20, 20, 140, 50);
    ASSERT_NE(draw(rec), 0u) << c.name;
    // A point of (-1,-1) marks a check the style does not have: a label has no frame to look for,
    // a rectangle no open corner.
    if (c.frameAt.x >= 0) {
      EXPECT_EQ(px(c.frameAt.x, c.frameAt.y), kBlack) << c.name << " frame";
    }
    EXPECT_EQ(px(c.faceAt.x, c.faceAt.y), kFace) << c.name << " face";
    if (c.canvasAt.x >= 0) {
      EXPECT_EQ(px(c.canvasAt.x, c.canvasAt.y), kWhite) << c.name << " canvas";
    }
    // Right and bottom are excluded, so the button ends at column 139 and row 49, and these two
    // samples must still be canvas.
    EXPECT_EQ(px(141, 35), kWhite) << c.name << " beyond the bounds";
    EXPECT_EQ(px(80, 51), kWhite) << c.name << " below the bounds";
  }
}

// The shadow takes columns 138-139 and rows 48-49, which leaves a body of (20,20)-(138,48) with
// its right frame line in column 137. The shadow begins at row 22 and column 22, hence the white
// samples at 21.
TEST_F(ButtonTest, TheShadowedStyleCastsATwoPixelShadowRightAndBelow) {
  uint8_t* rec = button(kwShadowed, 20, 20, 140, 50);
  draw(rec);
  EXPECT_EQ(px(138, 30), kBlack);
  EXPECT_EQ(px(139, 30), kBlack);
  EXPECT_EQ(px(80, 48), kBlack);
  EXPECT_EQ(px(80, 49), kBlack);
  EXPECT_EQ(px(137, 30), kBlack) << "the body's own frame";
  EXPECT_EQ(px(139, 21), kWhite) << "the shadow starts two pixels down";
  EXPECT_EQ(px(21, 49), kWhite) << "the shadow starts two pixels in";
}

TEST_F(ButtonTest, ThePushButtonIsRaisedUpAndSunkenPressed) {
  // The bevel colours are asked of the system rather than written down, so the test holds whatever
  // colour scheme is set.
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
  uint8_t* rec = button(kwPush, 20, 20, 140, 50);
  draw(rec);
  // Up: highlight along the top and left inside the frame, two shadow lines at the bottom and right.
  EXPECT_EQ(px(60, 21), light);
  EXPECT_EQ(px(21, 35), light);
  EXPECT_EQ(px(60, 48), shadow);
  EXPECT_EQ(px(60, 47), shadow);
  EXPECT_EQ(px(138, 35), shadow);
  EXPECT_EQ(px(137, 35), shadow);
  // Row 46 is the first above the two shadow rows 47 and 48, so this pins the bevel to two lines.
  EXPECT_EQ(px(60, 46), kFace);
  EXPECT_EQ(px(60, 49), kBlack) << "frame";
  // Pressed: one shadow line at the top and left, no highlight, the bottom right flat.
  clear();
  set(rec, GOPROP_INVERT, 1);
  draw(rec);
  EXPECT_EQ(px(60, 21), shadow);
  EXPECT_EQ(px(21, 35), shadow);
  EXPECT_EQ(px(60, 22), kFace);
  EXPECT_EQ(px(60, 48), kFace);
  EXPECT_EQ(px(138, 35), kFace);
  // The area is the bounds less the one-pixel frame, so not one highlight pixel may remain
  // anywhere inside.
  EXPECT_EQ(count(light, 21, 21, 139, 49), 0);
}

TEST_F(ButtonTest, PressedFlatButtonsAreInvertedInsideTheirFrame) {
  // Flipping all colour bits turns the yellow 0x0000FFFF into the blue 0x00FF0000, a colour
  // nothing else in these drawings has.
  const COLORREF inverted = 0x00FFFFFF ^ kFace;
  for (WORD kw : {kwRectangle, kwNone, kwRounded, kwShadowed}) {
    clear();
    uint8_t* rec = button(kw, 20, 20, 140, 50);
    set(rec, GOPROP_INVERT, 1);
    draw(rec);
    EXPECT_EQ(px(30, 30), inverted) << "style keyword " << kw;
  }
  clear();
  uint8_t* label = button(kwLabel, 20, 20, 140, 50);
  set(label, GOPROP_INVERT, 1);
  draw(label);
  // The property call itself succeeds for a label, as set expects status 0; it is the drawing that
  // stays the same.
  EXPECT_EQ(px(30, 30), kFace) << "a label never shows pressed";
}

// ---- marks ----------------------------------------------------------------------------------

struct MarkCase {
  const char* name;
  WORD keyword;
  bool radio;
};

TEST_F(ButtonTest, CheckBoxesAndRadioButtonsShowTheirMarkAtTheLeftAndTheCheck) {
  // Bounds (20,20)-(140,50): the 13-pixel box (12 for a radio) starts one
  // margin pixel in, vertically centred.
  const MarkCase cases[] = {
      {"check box", kwCheck, false},
      {"3-D check box", kwCheck3D, false},
      {"radio", kwRadio, true},
      {"3-D radio", kwRadio3D, true},
  };
  for (const MarkCase& c : cases) {
    // For a check box the top is 20 + 17 / 2 = 28 and the centre (27, 34). For a radio button the
    // top is 20 + 18 / 2 = 29 and the centre (27, 35).
    const int side = c.radio ? 12 : 13;
    const int left = 21, top = 20 + (30 - side) / 2;
    const int cx = left + side / 2, cy = top + side / 2;
    clear();
    uint8_t* rec = button(c.keyword, 20, 20, 140, 50);
    draw(rec);
    EXPECT_EQ(px(cx, cy), kWhite) << c.name << ": the inside of the mark is white";
    // The flat and 3-D marks may colour their edge differently, so the test asks just that it is
    // not the face.
    EXPECT_NE(px(left, cy), kFace) << c.name << ": the mark's left edge";
    EXPECT_EQ(px(left - 1, cy), kFace) << c.name << ": face left of the mark";
    EXPECT_EQ(px(left + side + 1, cy), kFace) << c.name << ": face right of the mark";
    // The same record is drawn again on a fresh canvas, so the black centre can come from nothing
    // but the check.
    clear();
    set(rec, GOPROP_CHECKED, 1);
    draw(rec);
    EXPECT_EQ(px(cx, cy), kBlack) << c.name << ": checked";
    EXPECT_EQ(get(rec, GOPROP_CHECKED), 1u) << c.name;
  }
}

TEST_F(ButtonTest, ACheckBoxsCrossRunsCornerToCornerAndARadioDotStaysInside) {
  uint8_t* box = button(kwCheck, 20, 20, 140, 50);
  set(box, GOPROP_CHECKED, 1);
  draw(box);
  // The top is 28, so the box covers columns 21-33 and rows 28-40. The cross spans columns 23-31
  // and rows 30-38; three of its corners are sampled, then the gap at the middle of its top row.
  const int top = 20 + (30 - 13) / 2;
  // The cross fills the two diagonals of the box's inside, less one pixel.
  EXPECT_EQ(px(23, top + 2), kBlack);
  EXPECT_EQ(px(31, top + 10), kBlack);
  EXPECT_EQ(px(23, top + 10), kBlack);
  EXPECT_EQ(px(27, top + 2), kWhite) << "between the arms";
  clear();
  uint8_t* radio = button(kwRadio, 20, 20, 140, 50);
  set(radio, GOPROP_CHECKED, 1);
  draw(radio);
  // The ring starts at row 29. Row 35 is the middle of the dot, and row 30, just inside the ring,
  // must still be white.
  const int rtop = 20 + (30 - 12) / 2;
  EXPECT_EQ(px(27, rtop + 6), kBlack);
  EXPECT_EQ(px(27, rtop + 1), kWhite) << "the ring's inside around the dot";
}

// ---- captions -------------------------------------------------------------------------------

TEST_F(ButtonTest, CaptionsDrawInTheStrokeColourAndGreyWhenDisabled) {
  const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
  for (WORD kw : {kwPush, kwRectangle, kwCheck}) {
    clear();
    uint8_t* rec = button(kw, 20, 20, 180, 50, "Wide caption");
    draw(rec);
    // The area lies inside the frame and to the right of a check mark, which ends at column 33, so
    // black found here belongs to the caption. The bound of 20 pixels leaves the font open.
    EXPECT_GT(count(kBlack, 40, 24, 170, 46), 20) << kw << ": the caption is drawn";
    clear();
    set(rec, GOPROP_ENABLED, 0);
    draw(rec);
    EXPECT_GT(count(grey, 40, 24, 170, 46), 20) << kw << ": disabled caption";
    // Grey pixels alone would not rule out a black caption beneath them, so black is counted as
    // well.
    EXPECT_EQ(count(kBlack, 40, 24, 170, 46), 0) << kw << ": no black caption pixel when disabled";
  }
}

struct PositionCase {
  BYTE position;
  const char* name;
  int wantLeft;   // -1: not checked; else the leftmost caption column is within 3 pixels
  int wantRight;  // likewise for the rightmost
  bool centred;   // the caption's middle lies within 3 pixels of the button's
};

TEST_F(ButtonTest, CaptionPositionsPlaceTheCaptionInTheFrame) {
  // A label of (20,20)-(180,80): the caption area is the bounds less one
  // margin pixel each way.
  const PositionCase cases[] = {
      {b::kCentre, "centre", -1, -1, true},
      {b::kLeft, "left", 21, -1, false},
      {b::kRight, "right", -1, 178, false},
      {b::kTopLeft, "top left", 21, -1, false},
      {b::kBottomRight, "bottom right", -1, 178, false},
  };
  // The margin turns the bounds 20-180 into caption columns 21 to 178. Three pixels of tolerance
  // allow for glyphs that do not reach the edge of their cell.
  for (const PositionCase& c : cases) {
    clear();
    uint8_t* rec = button(kwLabel, 20, 20, 180, 80, "Mid");
    set(rec, GOPROP_CAPTIONPOSITION, c.position);
    draw(rec);
    // A label draws no frame, so its whole bounds can be searched for black without catching
    // anything but the caption.
    auto [lo, hi] = columns(kBlack, 20, 20, 180, 80);
    // Stops here when no caption was drawn, since a result of -1 would make the distances below
    // meaningless.
    ASSERT_GE(lo, 0) << c.name;
    if (c.wantLeft >= 0) {
      EXPECT_LE(std::abs(lo - c.wantLeft), 3) << c.name << " left " << lo;
    }
    if (c.wantRight >= 0) {
      EXPECT_LE(std::abs(hi - c.wantRight), 3) << c.name << " right " << hi;
    }
    if (c.centred) {
      // 100 is the middle between the button's sides at 20 and 180.
      EXPECT_LE(std::abs((lo + hi) / 2 - 100), 3) << c.name;
    }
  }
  // Top and bottom: the caption's rows.
  uint8_t* top = button(kwLabel, 20, 100, 180, 180, "Mid");
  set(top, GOPROP_CAPTIONPOSITION, b::kTop);
  draw(top);
  // The canvas still shows the last label of the loop, which lies above row 80. The search starts
  // at row 100 and so does not meet it.
  auto [topLo, topHi] = rows(kBlack, 20, 100, 180, 180);
  EXPECT_LT(topHi, 140) << "top";
  clear();
  set(top, GOPROP_CAPTIONPOSITION, b::kBottom);
  draw(top);
  auto [bottomLo, bottomHi] = rows(kBlack, 20, 100, 180, 180);
  // 140 is the middle row of the bounds 100-180, so top and bottom captions must keep wholly to
  // their own half.
  EXPECT_GT(bottomLo, 140) << "bottom";
  EXPECT_LE(bottomHi, 179);
  (void)topLo;
}

TEST_F(ButtonTest, ACheckBoxCaptionStartsBesideTheMarkOrEndsBeforeItOnTheRight) {
  uint8_t* rec = button(kwCheck, 20, 20, 180, 50, "Text");
  draw(rec);
  // The search begins at column 36, past the box in columns 21-33, so the first black column is
  // the caption's. It is expected near 21 + 13 + 4 = 38.
  auto [lo, hi] = columns(kBlack, 36, 21, 180, 49);
  EXPECT_LE(std::abs(lo - (21 + 13 + 4)), 3) << "the caption starts four pixels right of the box";
  clear();
  set(rec, GOPROP_CAPTIONPOSITION, b::kLeft);
  draw(rec);
  // The box moves to the right edge and the caption ends before it.
  EXPECT_NE(px(178 - 6, 35), kFace) << "the box at the right";
  // The box now covers columns 166-178 and the search ends at 159, short of it. The wanted end is
  // 179 - 13 - 4 = 162, so a caption seen up to column 159 is three pixels off and passes.
  auto [lo2, hi2] = columns(kBlack, 20, 21, 160, 49);
  EXPECT_LE(std::abs(hi2 - (179 - 13 - 4)), 4) << "the caption ends four pixels before the box";
  (void)hi;
  (void)lo2;
}

TEST_F(ButtonTest, TextOverflowTellsWhenTheCaptionDoesNotFit) {
  struct Case {
    const char* name;
    int w, h;
    const char* caption;
    DWORD overflow;
  } cases[] = {
      {"fits", 160, 30, "Go", 0},
      {"too wide", 40, 30, "A caption far too wide for it", 1},
      {"too low", 160, 4, "Go", 1},
      {"no caption", 10, 4, "", 0},
  };
  // Sizes are in pixels from the corner (10,10). The two failing cases break one direction each,
  // and the last shows that a button without a caption reports no overflow however small it is.
  for (const Case& c : cases) {
    uint8_t* rec = button(kwPush, 10, 10, 10 + c.w, 10 + c.h, c.caption);
    EXPECT_EQ(get(rec, GOPROP_TEXTOVERFLOW), c.overflow) << c.name;
  }
}

TEST_F(ButtonTest, TheFocusRingIsDottedAroundTheCaptionOnly) {
  uint8_t* rec = button(kwPush, 20, 20, 180, 60, "Focus");
  draw(rec);
  // A full copy of the canvas, taken before the focus is set, to compare pixel by pixel with the
  // second drawing.
  const ql::platform::gdi::Surface unfocused = surf_;
  RECT ring{};
  ASSERT_TRUE(b::buttonFocusRect(GraphicObjectView::of(rec), &ring));
  // The ring must keep well inside the button's sides at 20 and 180, which shows that it follows
  // the caption and not the bounds.
  EXPECT_GT(ring.left, 22);
  EXPECT_LT(ring.right, 178);
  b::setFocusedButton(rec);
  clear();
  draw(rec);
  int changedOnRing = 0, changedElsewhere = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) {
      if (surf_.at(x, y) == unfocused.at(x, y)) continue;
      // The ring is one pixel thick, and its right and bottom are excluded, so the last column and
      // row are right - 1 and bottom - 1.
      const bool onRing = (x >= ring.left && x < ring.right && (y == ring.top || y == ring.bottom - 1)) ||
                          (y >= ring.top && y < ring.bottom && (x == ring.left || x == ring.right - 1));
      (onRing ? changedOnRing : changedElsewhere)++;
    }
  // A dotted ring changes about half its outline. One of 40 by 14 has 104 outline pixels, so about
  // 52 change, well above the 20 asked for here.
  EXPECT_GT(changedOnRing, (ring.right - ring.left) / 2) << "a dotted ring: every other pixel";
  EXPECT_EQ(changedElsewhere, 0);
  // A button without a caption, a disabled one and a label take no focus.
  uint8_t* empty = button(kwPush, 20, 100, 180, 140);
  EXPECT_FALSE(b::buttonTakesFocus(GraphicObjectView::of(empty)));
  uint8_t* label = button(kwLabel, 20, 100, 180, 140, "Label");
  EXPECT_FALSE(b::buttonTakesFocus(GraphicObjectView::of(label)));
  set(rec, GOPROP_ENABLED, 0);
  // The record is still set as the focused button at this point, so the refusal comes from its
  // being disabled.
  EXPECT_FALSE(b::buttonTakesFocus(GraphicObjectView::of(rec)));
  EXPECT_EQ(msg(empty, GOMSG_FOCUS, 0), 0u);
  EXPECT_EQ(msg(empty, GOMSG_FOCUS, 4), 2u) << "requests above 2 answer request - 2";
}

// ---- properties -----------------------------------------------------------------------------

TEST_F(ButtonTest, BorderStylesGoByKeywordAndWord) {
  uint8_t* rec = button(kwPush, 10, 10, 100, 40);
  const WORD keywords[] = {kwRectangle, kwPush, kwCheck, kwRadio, kwNone, kwRounded, kwShadowed, kwCheck3D, kwRadio3D, kwLabel};
  for (WORD kw : keywords) {
    set(rec, GOPROP_BORDERSTYLE, kw);
    // Reading gives the keyword number back, whatever form the style was set in.
    EXPECT_EQ(get(rec, GOPROP_BORDERSTYLE), kw);
  }
  // Words are sent as a pointer with their length, where a plain keyword leaves the length 0.
  // Letter case does not matter, and digits count as the number they spell, so "12" gives the push
  // style.
  struct Word {
    const char* word;
    WORD keyword;
  } words[] = {{"checkbox", kwCheck}, {"RadioButton3D", kwRadio3D}, {"label", kwLabel}, {"12", kwPush}};
  for (const Word& w : words) {
    set(rec, GOPROP_BORDERSTYLE, reinterpret_cast<OBJARG>(w.word), static_cast<OBJARG>(std::strlen(w.word) + 1));
    EXPECT_EQ(get(rec, GOPROP_BORDERSTYLE), w.keyword) << w.word;
  }
  // None of these is among the ten keywords above. The test passes its own status, because set
  // would otherwise report the refusal as a failure.
  for (OBJARG bad : {2, 4, 24, 0xFFFF}) {
    CDBSTATUS st = 0;
    EXPECT_EQ(set(rec, GOPROP_BORDERSTYLE, bad, 0, &st), 0u);
    EXPECT_EQ(int(st), 54) << bad;
  }
  // The word loop ended with "12", so the push style is what the four refusals must have left in
  // place.
  EXPECT_EQ(get(rec, GOPROP_BORDERSTYLE), kwPush) << "a refused style leaves the style";
  // A new style clears the check.
  set(rec, GOPROP_BORDERSTYLE, kwCheck);
  set(rec, GOPROP_CHECKED, 1);
  set(rec, GOPROP_BORDERSTYLE, kwRadio);
  EXPECT_EQ(get(rec, GOPROP_CHECKED), 0u);
  // The same style again keeps it.
  set(rec, GOPROP_CHECKED, 1);
  set(rec, GOPROP_BORDERSTYLE, kwRadio);
  EXPECT_EQ(get(rec, GOPROP_CHECKED), 1u);
}

// Three ways to check a button are compared: setting the bit, toggling it, and the click message.
// The first works on both styles tried here, the other two on the check box alone.
TEST_F(ButtonTest, CheckedTogglesOnlyWhereAStyleCanBeChecked) {
  uint8_t* box = button(kwCheck, 10, 10, 100, 40);
  EXPECT_EQ(set(box, GOPROP_TOGGLE, 0), 1u);
  EXPECT_EQ(get(box, GOPROP_CHECKED), 1u);
  set(box, GOPROP_TOGGLE, 0);
  EXPECT_EQ(get(box, GOPROP_CHECKED), 0u);
  msg(box, GOMSG_NOTIFY220);
  EXPECT_EQ(get(box, GOPROP_CHECKED), 1u) << "a click toggles the check box";
  uint8_t* push = button(kwPush, 10, 50, 100, 80);
  set(push, GOPROP_CHECKED, 1);
  EXPECT_EQ(get(push, GOPROP_CHECKED), 1u) << "a push button keeps the bit silently";
  CDBSTATUS st = 0;
  // A refused toggle answers 0 where a done one answers 1. The bit set before it must survive both
  // this and the click.
  EXPECT_EQ(set(push, GOPROP_TOGGLE, 0, 0, &st), 0u);
  msg(push, GOMSG_NOTIFY220);
  EXPECT_EQ(get(push, GOPROP_CHECKED), 1u) << "a click on a push button does not toggle";
}

// The calls to set expect status 0, so a label accepts these values without complaint and goes on
// reporting its fixed ones.
TEST_F(ButtonTest, LabelsNeverHighlightAndAlwaysSkipTheTabOrder) {
  uint8_t* label = button(kwLabel, 10, 10, 100, 40, "Name");
  set(label, GOPROP_HIGHLIGHT, 1);
  set(label, GOPROP_EXCLUDETAB, 0);
  EXPECT_EQ(get(label, GOPROP_HIGHLIGHT), 0u);
  EXPECT_EQ(get(label, GOPROP_EXCLUDETAB), 1u);
  EXPECT_EQ(get(label, GOPROP_ENABLED), 1u);
  // An argument of 1 asks whether the button takes input, which a label does not even while it
  // counts as enabled.
  EXPECT_EQ(get(label, GOPROP_ENABLED, 1), 0u) << "never enabled for input";
  uint8_t* push = button(kwPush, 10, 50, 100, 80, "Go");
  EXPECT_EQ(get(push, GOPROP_HIGHLIGHT), 1u) << "the creation default";
  EXPECT_EQ(get(push, GOPROP_EXCLUDETAB), 0u);
  set(push, GOPROP_EXCLUDETAB, 1);
  EXPECT_EQ(get(push, GOPROP_EXCLUDETAB), 1u);
}

TEST_F(ButtonTest, PressFeedbackOnlyOnAnEnabledButton) {
  uint8_t* rec = button(kwPush, 10, 10, 100, 40, "Go");
  // The answer tells whether the press was shown, and the invert property is what drawing then
  // goes by. Both the enabled and the highlight property must be set for it.
  EXPECT_EQ(set(rec, GOPROP_PRESS, 1), 1u);
  EXPECT_EQ(get(rec, GOPROP_INVERT), 1u);
  set(rec, GOPROP_PRESS, 0);
  set(rec, GOPROP_ENABLED, 0);
  EXPECT_EQ(set(rec, GOPROP_PRESS, 1), 0u);
  EXPECT_EQ(get(rec, GOPROP_INVERT), 0u);
  set(rec, GOPROP_ENABLED, 1);
  set(rec, GOPROP_HIGHLIGHT, 0);
  // The button was enabled again first, so the missing highlight is the one reason left for the
  // refusal.
  EXPECT_EQ(set(rec, GOPROP_PRESS, 1), 0u) << "a button that does not highlight shows no press";
  EXPECT_EQ(get(rec, GOPROP_INVERT), 0u);
}

TEST_F(ButtonTest, CaptionsAreKeptReplacedAndGivenBack) {
  uint8_t* rec = button(kwPush, 10, 10, 100, 40, "First");
  EXPECT_EQ(caption(rec), "First");
  setCaption(rec, "A longer second caption");
  EXPECT_EQ(caption(rec), "A longer second caption");
  // Read after the replacement, so this is the link of the second caption, whose memory is
  // followed through the teardown.
  const WORD link = *GraphicObjectView::of(rec).word(b::kCaption);
  CDBSTATUS st = 0;
  EXPECT_NE(OBJNEARSIZE(&st, seg_, link), 0);
  char tiny[4];
  // The caption needs 24 bytes with its final zero and the buffer has 4. The read fails as a whole
  // and answers 0 instead of a shortened text.
  EXPECT_EQ(get(rec, GOPROP_CAPTION, reinterpret_cast<OBJARG>(tiny), sizeof tiny, &st), 0u);
  EXPECT_EQ(int(st), 18) << "a short buffer";
  // The teardown frees the caption.
  msg(rec, GOMSG_DESTROY);
  // The short read left 18 in the status, so it is cleared for the next check to see what the size
  // query itself reports.
  st = 0;
  EXPECT_EQ(OBJNEARSIZE(&st, seg_, link), 0);
  EXPECT_EQ(int(st), 116);
}

TEST_F(ButtonTest, TheGraphicsRecordReadsAsAnOlderFormatWhenThereIsNone) {
  uint8_t* rec = button(kwPush, 10, 10, 100, 40, "Go");
  BYTE out[77];
  // Filled with a value that is not expected back, so the zeros found below must have been written
  // by the call.
  std::memset(out, 0xAA, sizeof out);
  EXPECT_EQ(get(rec, GOPROP_BUTTONGRAPHICSRECORD, reinterpret_cast<OBJARG>(out), sizeof out), 77u);
  EXPECT_EQ(ql::load16(out), 512);
  for (int i = 2; i < 77; ++i) EXPECT_EQ(out[i], 0) << i;
  // A graphic naming a resource the book does not have is refused.
  CDBSTATUS st = 0;
  EXPECT_EQ(set(rec, GOPROP_NORMALGRAPHIC, MAKELONG(5, 1), 0, &st), 0u);
  EXPECT_NE(int(st), 0);
  // A refused graphic must leave nothing behind in the record.
  EXPECT_EQ(get(rec, GOPROP_NORMALGRAPHIC), 0u);
}

TEST_F(ButtonTest, TheGraphicOnShowFollowsTheState) {
  uint8_t* rec = button(kwCheck, 10, 10, 100, 40, "Pic");
  // A graphics record with all four slots used (resource numbers 1-4 of kind 1).
  CDBSTATUS st = 0;
  auto* g = static_cast<uint8_t*>(OBJNEWNEAR(&st, seg_, MAKELONG(b::gfx::kSize + 2, 0)));
  ASSERT_NE(g, nullptr);
  std::memset(g, 0, b::gfx::kSize);
  ql::store16(g, b::gfx::kCurrentFormat);
  // Slot i gets resource number i + 1. The numbers differ from slot to slot, so the checks below
  // can tell which slot an answer came from.
  for (int i = 0; i < b::gfx::kSlotCount; ++i) {
    ql::store16(g + b::gfx::kSlots + i * b::gfx::kSlotSize + b::gfx::kKind, 1);
    ql::store16(g + b::gfx::kSlots + i * b::gfx::kSlotSize + b::gfx::kResId, static_cast<WORD>(i + 1));
  }
  GraphicObjectView::of(rec).setWord(b::kGraphics, LOWORD(OBJOPTOOH(&st, g)));
  struct Case {
    const char* name;
    bool enabled, invert, checked;
    int slot;
  } cases[] = {
      {"normal", true, false, false, b::gfx::kNormal},
      {"pressed", true, true, false, b::gfx::kInvertSlot},
      {"checked", true, false, true, b::gfx::kCheckedSlot},
      {"pressed before checked", true, true, true, b::gfx::kInvertSlot},
      {"disabled before all", false, true, true, b::gfx::kDisabled},
  };
  for (const Case& c : cases) {
    // The state bits are written straight into the record, so combinations such as disabled and
    // pressed can be built without the property rules stepping in.
    BYTE flags = *GraphicObjectView::of(rec).byte(b::kFlags);
    flags = static_cast<BYTE>((flags & ~(b::kEnabled | b::kInvert | b::kChecked)) | (c.enabled ? b::kEnabled : 0) |
                              (c.invert ? b::kInvert : 0) | (c.checked ? b::kChecked : 0));
    GraphicObjectView::of(rec).setByte(b::kFlags, flags);
    EXPECT_EQ(b::slotOnShow(GraphicObjectView::of(rec)), c.slot) << c.name;
  }
  // The checked graphic only for the styles that can be checked; an empty slot falls back to normal.
  set(rec, GOPROP_BORDERSTYLE, kwPush);
  GraphicObjectView::of(rec).setByte(b::kFlags, static_cast<BYTE>(b::kEnabled | b::kChecked));
  EXPECT_EQ(b::slotOnShow(GraphicObjectView::of(rec)), b::gfx::kNormal);
  // A resource number of 0 makes a slot empty. With the normal slot gone there is nothing to fall
  // back on, and the answer is -1.
  ql::store16(g + b::gfx::kSlots + b::gfx::kNormal * b::gfx::kSlotSize + b::gfx::kResId, 0);
  EXPECT_EQ(b::slotOnShow(GraphicObjectView::of(rec)), -1);
  // The message asks whether the button uses a given resource, by kind and number. Slot 2 has
  // number 2 + 1 = 3, so kind 1 matches and kind 2 does not.
  EXPECT_EQ(msg(rec, GOMSG_BROADCAST, 1, 3), 1u) << "the disabled slot holds bitmap 3";
  EXPECT_EQ(msg(rec, GOMSG_BROADCAST, 2, 3), 0u) << "not an icon";
  // The record as a caller copies it: run-time words cleared, the format lowered by one.
  ql::store16(g + b::gfx::kSlots + b::gfx::kHandle, 0x1234);
  BYTE out[77] = {};
  EXPECT_EQ(get(rec, GOPROP_BUTTONGRAPHICSRECORD, reinterpret_cast<OBJARG>(out), sizeof out), 77u);
  EXPECT_EQ(ql::load16(out), b::gfx::kCurrentFormat - 1);
  EXPECT_EQ(ql::load16(out + b::gfx::kSlots + b::gfx::kHandle), 0);
  // The second slot's resource number comes through unchanged, so the copy clears run-time words
  // but not the graphics.
  EXPECT_EQ(ql::load16(out + b::gfx::kSlots + b::gfx::kSlotSize + b::gfx::kResId), 2);
}

TEST_F(ButtonTest, RadioButtonsInAGroupExcludeEachOther) {
  WORD offs[3];
  uint8_t* radios[3];
  for (int i = 0; i < 3; ++i) {
    radios[i] = button(i == 2 ? kwRadio3D : kwRadio, 10, 10 + 40 * i, 100, 40 + 40 * i, "Choice");
    CDBSTATUS st = 0;
    // A group refers to its members by offset in the segment, so the offsets are kept next to the
    // pointers.
    offs[i] = LOWORD(OBJOPTOOH(&st, radios[i]));
  }
  // This one is left out of the member array and gets no parent word, and serves to show that the
  // exclusion ends at the group.
  uint8_t* outside = button(kwRadio, 110, 10, 190, 40, "Elsewhere");
  set(outside, GOPROP_CHECKED, 1);
  // A group of the three: the member array and the members' owner words.
  WORD g = 0;
  uint8_t* group = make(GROUP_TYPE, &g);
  CDBSTATUS st = 0;
  // A member entry is 10 bytes with the member's offset in its first word, so three take 30. The
  // rest of each entry stays 0.
  auto* arr = static_cast<uint8_t*>(OBJNEWNEAR(&st, seg_, MAKELONG(3 * 10 + 2, 0)));
  ASSERT_NE(arr, nullptr);
  std::memset(arr, 0, 30);
  for (int i = 0; i < 3; ++i) {
    ql::store16(arr + 10 * i, offs[i]);
    // The link goes both ways: the radio button names its group here, and the group's array names
    // the button.
    GraphicObjectView::of(radios[i]).setWord(head::kParent, g);
  }
  GraphicObjectView gv = GraphicObjectView::of(group);
  gv.setWord(part::kGroupCount, 3);
  gv.setWord(part::kGroupMembers, LOWORD(OBJOPTOOH(&st, arr)));
  set(radios[0], GOPROP_CHECKED, 1);
  set(radios[1], GOPROP_CHECKED, 1);
  // Checking the second button has cleared the first, though both were set by the plain property
  // and not by a click.
  EXPECT_EQ(get(radios[0], GOPROP_CHECKED), 0u);
  EXPECT_EQ(get(radios[1], GOPROP_CHECKED), 1u);
  set(radios[2], GOPROP_TOGGLE, 0);
  EXPECT_EQ(get(radios[1], GOPROP_CHECKED), 0u) << "a 3-D radio button in the group too";
  EXPECT_EQ(get(radios[2], GOPROP_CHECKED), 1u);
  set(radios[2], GOPROP_TOGGLE, 0);
  EXPECT_EQ(get(radios[2], GOPROP_CHECKED), 1u) << "a click on the checked one keeps it checked";
  set(outside, GOPROP_TOGGLE, 0);
  // It was checked at the start, so this toggle clears it. The next one checks it again, which the
  // last line of the test relies on.
  EXPECT_EQ(get(outside, GOPROP_CHECKED), 0u) << "outside a group the click toggles";
  set(outside, GOPROP_TOGGLE, 0);
  set(radios[2], GOPROP_CHECKED, 0);
  // Each value is 0 or 1, so a sum of 0 means that no button in the group is checked.
  EXPECT_EQ(get(radios[0], GOPROP_CHECKED) + get(radios[1], GOPROP_CHECKED) + get(radios[2], GOPROP_CHECKED), 0u)
      << "clearing one checks no other";
  EXPECT_EQ(get(outside, GOPROP_CHECKED), 1u) << "a radio button outside the group is left alone";
}

// ---- damaged records ------------------------------------------------------------------------

TEST_F(ButtonTest, DamagedRecordsDrawNothingAndNeverCrash) {
  // One way to spoil a sound record. The second argument is the offset of an object without a
  // terminating zero, which just one case makes use of.
  struct Damage {
    const char* name;
    void (*apply)(GraphicObjectView& v, WORD junk);
  } damages[] = {
      {"style 0", [](GraphicObjectView& v, WORD) { v.setByte(b::kStyle, 0); }},
      {"style 11", [](GraphicObjectView& v, WORD) { v.setByte(b::kStyle, 11); }},
      {"caption link into nowhere", [](GraphicObjectView& v, WORD) { v.setWord(b::kCaption, 0x7FF1); }},
      {"caption without its zero", [](GraphicObjectView& v, WORD junk) { v.setWord(b::kCaption, junk); }},
      {"caption link at no object", [](GraphicObjectView& v, WORD) { v.setWord(b::kCaption, 3); }},
      {"graphics link at no object", [](GraphicObjectView& v, WORD) { v.setWord(b::kGraphics, 0x7FF1); }},
  };
  for (const Damage& d : damages) {
    // A fresh canvas and a fresh record for each case keep one damage from hiding behind the
    // traces of another.
    clear();
    uint8_t* rec = button(kwPush, 20, 20, 140, 50, "Caption");
    CDBSTATUS st = 0;
    auto* junk = static_cast<uint8_t*>(OBJNEWNEAR(&st, seg_, MAKELONG(8 + 2, 0)));
    ASSERT_NE(junk, nullptr);
    // Fills all eight bytes that are used with letters, so a reader looking for the end of the
    // caption finds no zero among them.
    std::memset(junk, 'x', 8);
    GraphicObjectView v = GraphicObjectView::of(rec);
    d.apply(v, LOWORD(OBJOPTOOH(&st, junk)));
    EXPECT_EQ(draw(rec), 0u) << d.name;
    EXPECT_EQ(changedPixels(), 0u) << d.name;
    char buf[64];
    // The reads below get this status so that errors are allowed. What matters is that they
    // return, not what they answer.
    st = 0;
    EXPECT_EQ(bounds(rec).right, 140 * kTwipsPerPixel) << d.name << ": the head still reads";
    get(rec, GOPROP_CAPTION, reinterpret_cast<OBJARG>(buf), sizeof buf, &st);
    get(rec, GOPROP_TEXTOVERFLOW, 0, 0, &st);
    msg(rec, GOMSG_DESTROY);
    GraphicObjectView after = GraphicObjectView::of(rec);
    // The teardown must clear both links even where one of them led nowhere, or a later pass over
    // the record would follow it again.
    EXPECT_EQ(*after.word(b::kCaption), 0) << d.name << ": no link is left behind";
    EXPECT_EQ(*after.word(b::kGraphics), 0) << d.name;
  }
  // A record too short for the class part.
  CDBSTATUS st = 0;
  // The 38 bytes end before the button's own fields, so whatever reads those fields has to check
  // the record's size first.
  auto* shortRec = static_cast<uint8_t*>(OBJNEWNEAR(&st, seg_, MAKELONG(38 + 2, kButton)));
  ASSERT_NE(shortRec, nullptr);
  std::memset(shortRec, 0, 38);
  GraphicObjectView::of(shortRec).setRect(head::kBounds, pixelsToPage(10, 10, 50, 50));
  // The record is otherwise all zeros. It is marked visible so that drawing nothing is due to its
  // length and not to a hidden object.
  GraphicObjectView::of(shortRec).setFlag(GOF_VISIBLE, true);
  clear();
  EXPECT_EQ(draw(shortRec), 0u);
  EXPECT_EQ(changedPixels(), 0u);
  // The init message must refuse too, as its defaults would be written past the end of the record.
  EXPECT_EQ(msg(shortRec, GOMSG_INIT), 0u);
}

}  // namespace
