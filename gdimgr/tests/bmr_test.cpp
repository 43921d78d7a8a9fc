/*
 * Draws small letter-coded pictures with the BMR routines into a 48 x 40 memory bitmap and
 * compares the pixels read back with expected colours. Before each test the fixture paints the
 * target with a backdrop colour and notes the number of live drawing objects; afterwards it
 * requires the same number, DC colours and mapping mode. Bitmaps from picture() are freed by the
 * fixture, but whatever else a test makes or receives it must delete itself. Drawing accumulates,
 * so a test that looks for stray pixels after a second drawing calls clear() first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/surface.h"
#include "platform/user.h"
#include "ql30utl/bmr.h"

namespace {

constexpr COLORREF kBackdrop = RGB(10, 20, 30);
constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255), kGreen = RGB(0, 200, 0);
constexpr COLORREF kKey = RGB(255, 0, 255);
constexpr COLORREF kShadow = RGB(60, 60, 60), kHighlight = RGB(250, 250, 200), kFace = RGB(180, 170, 160);

RECT rc(int l, int t, int r, int b) {
  return RECT{static_cast<int16_t>(l), static_cast<int16_t>(t), static_cast<int16_t>(r), static_cast<int16_t>(b)};
}

// A record with colours that no default has, and no pattern.
BMRTRANSFORMINFO customInfo(COLORREF key = kKey) {
  // In order: key, shadow, highlight, face, shadow depth 2, highlight depth 1, pattern. The depths
  // differ, so an edge or offset drawn with the wrong one lands on other pixels.
  return BMRTRANSFORMINFO{key, kShadow, kHighlight, kFace, 2, 1, nullptr};
}

class Bmr : public ::testing::Test {
 protected:
  static constexpr int W = 48, H = 40;
  void SetUp() override {
    screen_ = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    target_ = CreateCompatibleDC(screen_);
    // Made from the screen DC because a new memory DC holds a one-bit bitmap, and a bitmap
    // compatible with that would be monochrome.
    targetBitmap_ = CreateCompatibleBitmap(screen_, W, H);
    oldBitmap_ = SelectObject(target_, targetBitmap_);
    clear();
    // Not the default white and black, so a routine that puts back defaults instead of the
    // caller's values fails in TearDown.
    SetBkColor(target_, RGB(1, 2, 3));
    SetTextColor(target_, RGB(4, 5, 6));
    // Counted last: the fixture's own DCs and bitmap are part of the baseline, and the brush of
    // clear() is already gone.
    live_ = ql::platform::gdi::LiveObjectCount();
  }
  void TearDown() override {
    // Pictures are made after the baseline was counted, so they have to go before the comparison
    // below. A test must have selected them out of its DCs by now.
    for (HBITMAP b : pictures_) DeleteObject(b);
    // Nothing made by the routines is left, and the caller's DC is as it was.
    EXPECT_EQ(ql::platform::gdi::LiveObjectCount(), live_) << "drawing objects left behind";
    EXPECT_EQ(GetBkColor(target_), RGB(1, 2, 3));
    EXPECT_EQ(GetTextColor(target_), RGB(4, 5, 6));
    EXPECT_EQ(GetMapMode(target_), MM_TEXT);
    SelectObject(target_, oldBitmap_);
    DeleteObject(targetBitmap_);
    DeleteDC(target_);
    DeleteDC(screen_);
  }
  void clear(COLORREF c = kBackdrop) {
    HBRUSH b = CreateSolidBrush(c);
    RECT all = rc(0, 0, W, H);
    FillRect(target_, &all, b);
    DeleteObject(b);
  }
  // A picture from rows of letters: '.' the key colour, k black, r red,
  // b blue, g green, w white.
  HBITMAP picture(const std::vector<std::string>& rows, COLORREF key = kKey) {
    // Another key changes only what '.' stands for; a letter may then mean the same colour, as 'w'
    // does with a white key. at() throws for a letter not listed here.
    const std::map<char, COLORREF> colours = {{'.', key}, {'k', kBlack}, {'r', kRed},
                                              {'b', kBlue}, {'g', kGreen}, {'w', kWhite}};
    const int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
    HBITMAP b = CreateCompatibleBitmap(screen_, w, h);
    HDC dc = CreateCompatibleDC(screen_);
    HGDIOBJ old = SelectObject(dc, b);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) SetPixel(dc, x, y, colours.at(rows[y][x]));
    // Frees the bitmap for the routine under test, which fails on a picture that another DC still
    // holds.
    SelectObject(dc, old);
    DeleteDC(dc);
    pictures_.push_back(b);
    return b;
  }
  COLORREF px(int x, int y) const { return GetPixel(target_, x, y); }
  // Every pixel outside [l, r) x [t, b) still shows the backdrop.
  void expectBackdropOutside(int l, int t, int r, int b) const {
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (x < l || x >= r || y < t || y >= b) {
          // The assertion ends the scan at the first wrong pixel instead of reporting up to 1920.
          // With an empty range such as (0, 0, 0, 0) every pixel is checked.
          ASSERT_EQ(px(x, y), kBackdrop) << x << "," << y;
        }
  }

  HDC screen_ = 0, target_ = 0;
  HBITMAP targetBitmap_ = 0;
  HGDIOBJ oldBitmap_ = 0;
  size_t live_ = 0;
  std::vector<HBITMAP> pictures_;
};

const std::vector<std::string> kArrow = {
    "..r...",
    ".rkr..",
    "rkbkr.",
    "..g...",
};

TEST_F(Bmr, DefaultsComeFromTheSystemColours) {
  BMRTRANSFORMINFO all;
  // All bits set puts the high bit into each colour and gives a signed depth the value -1. The
  // pattern pointer is then cleared, because all ones is no usable address.
  std::memset(&all, 0xFF, sizeof all);
  all.lpPattern = nullptr;
  EXPECT_EQ(BMRGETDEFAULTTRANSFORMINFO(&all), TRUE);
  EXPECT_EQ(all.clrKey, GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(all.clrShadow, GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(all.clrHighlight, GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(all.clrFace, GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(all.nShadowDepth, 2);
  EXPECT_EQ(all.nHighlightDepth, 1);
  // Given values stay; only the high bit of a colour asks for its default.
  BMRTRANSFORMINFO some = customInfo();
  some.clrFace = 0x80000000u;
  // Zero is a depth of its own, not a request for the default, and has to survive the call.
  some.nHighlightDepth = 0;
  BMRGETDEFAULTTRANSFORMINFO(&some);
  EXPECT_EQ(some.clrKey, kKey);
  EXPECT_EQ(some.clrFace, GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(some.nHighlightDepth, 0);
  EXPECT_EQ(some.nShadowDepth, 2);
}

TEST_F(Bmr, TransparentDrawingLeavesTheKeyColour) {
  HBITMAP arrow = picture(kArrow);
  BMRTRANSFORMINFO info = customInfo();
  const BMRTRANSFORMINFO before = info;
  ASSERT_EQ(BMRDRAWBITMAP(target_, 7, 9, arrow, nullptr, &info), TRUE);
  EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0) << "the caller's record changed";
  const std::map<char, COLORREF> want = {{'k', kBlack}, {'r', kRed}, {'b', kBlue}, {'g', kGreen}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      char c = kArrow[y][x];
      EXPECT_EQ(px(7 + x, 9 + y), c == '.' ? kBackdrop : want.at(c)) << x << "," << y;
    }
  expectBackdropOutside(7, 9, 13, 13);
}

TEST_F(Bmr, KeyColourChoiceAndSourcePart) {
  // Each case draws at (2, 3). In the first, 'w' and '.' are both white, so both drop out of "w.r"
  // and leave "--r". In the third, the part (1, 1, 3, 3) cuts "k." and "gg" out of the rows, and
  // its corner, not the picture's, lands on (2, 3).
  struct Case {
    const char* what;
    std::vector<std::string> rows;
    COLORREF key;       // the picture's '.' colour
    bool nullInfo;      // draw with all defaults
    bool givePart;      // pass the rectangle (else null)
    RECT part;
    std::vector<std::string> want;  // '-' backdrop, else the letter's colour
  } cases[] = {
      {"null record: white is the key", {"w.r", "rkw"}, kWhite, true, false, rc(0, 0, 0, 0), {"--r", "rk-"}},
      {"black as key", {"krb", "kkg"}, kBlack, false, false, rc(0, 0, 0, 0), {"-rb", "--g"}},
      {"a part of the picture", {"rrbb", "rk.b", "gggg"}, kKey, false, true, rc(1, 1, 3, 3), {"k-", "gg"}},
      {"an empty part is the whole", {"r.", ".b"}, kKey, false, true, rc(5, 5, 5, 9), {"r-", "-b"}},
  };
  const std::map<char, COLORREF> colours = {{'k', kBlack}, {'r', kRed}, {'b', kBlue}, {'g', kGreen}, {'w', kWhite}};
  for (auto& c : cases) {
    clear();
    HBITMAP p = picture(c.rows, c.key);
    BMRTRANSFORMINFO info = customInfo(c.key);
    // Null and an empty rectangle both mean the whole picture: (5, 5, 5, 9) has no width, so the 2
    // x 2 picture is drawn in full.
    const RECT* part = c.givePart ? &c.part : nullptr;
    ASSERT_EQ(BMRDRAWBITMAP(target_, 2, 3, p, part, c.nullInfo ? nullptr : &info), TRUE) << c.what;
    for (size_t y = 0; y < c.want.size(); ++y)
      for (size_t x = 0; x < c.want[y].size(); ++x) {
        char ch = c.want[y][x];
        EXPECT_EQ(px(2 + int(x), 3 + int(y)), ch == '-' ? kBackdrop : colours.at(ch)) << c.what << " " << x << "," << y;
      }
    expectBackdropOutside(2, 3, 2 + int(c.want[0].size()), 3 + int(c.want.size()));
  }
}

TEST_F(Bmr, ShadowFollowsTheShapeByTheShadowDepth) {
  HBITMAP p = picture({"r.....", "......", "......", "......"});
  BMRTRANSFORMINFO info = customInfo();
  ASSERT_EQ(BMRDRAWBITMAPWITHSHADOW(target_, 4, 4, p, nullptr, &info), TRUE);
  EXPECT_EQ(px(4, 4), kRed);
  EXPECT_EQ(px(6, 6), kShadow);  // two pixels right and down
  // The pixels between stay clear, since the shadow is a displaced copy and not a smear drawn from
  // the shape.
  EXPECT_EQ(px(5, 5), kBackdrop);
  EXPECT_EQ(px(5, 4), kBackdrop);
  info.nShadowDepth = 3;
  clear();
  ASSERT_EQ(BMRDRAWBITMAPWITHSHADOW(target_, 4, 4, p, nullptr, &info), TRUE);
  EXPECT_EQ(px(7, 7), kShadow);
  EXPECT_EQ(px(6, 6), kBackdrop);
  expectBackdropOutside(4, 4, 10, 8);
}

TEST_F(Bmr, PressedRenderingTurnsBlackIntoTheFill) {
  HBITMAP p = picture({"k.r", "kbk"});
  BMRTRANSFORMINFO info = customInfo();
  // Flag 1 turns black pixels into RGB(128, 0, 0), flag 0 leaves them black; in both runs the key
  // stays transparent and the other colours are kept.
  for (BOOL flag : {BOOL(1), BOOL(0)}) {
    clear();
    ASSERT_EQ(BMRDRAWDOWNBITMAPEX(target_, 1, 1, p, nullptr, &info, flag), TRUE);
    const COLORREF fill = flag == 1 ? RGB(128, 0, 0) : kBlack;
    EXPECT_EQ(px(1, 1), fill) << flag;
    EXPECT_EQ(px(2, 1), kBackdrop) << flag;
    EXPECT_EQ(px(3, 1), kRed) << flag;
    EXPECT_EQ(px(2, 2), kBlue) << flag;
    EXPECT_EQ(px(3, 2), fill) << flag;
  }
  clear();
  ASSERT_EQ(BMRDRAWDOWNBITMAP(target_, 1, 1, p, nullptr, &info), TRUE);
  EXPECT_EQ(px(1, 1), RGB(128, 0, 0));
}

TEST_F(Bmr, DisabledRenderingsEmbossTheShape) {
  HBITMAP p = picture({"rb..", "gk..", "....", "...."});
  BMRTRANSFORMINFO info = customInfo();
  for (auto fn : {BMRDRAWSHADOW1, BMRDRAWSHADOW2}) {
    clear();
    ASSERT_EQ(fn(target_, 10, 10, p, nullptr, &info), TRUE);
    // The shape in the shadow colour, its copy one pixel right and down in the
    // highlight colour showing where the shadow does not cover it.
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) EXPECT_EQ(px(10 + x, 10 + y), kShadow) << x << "," << y;
    // The shape fills 10 to 11 both ways, so its highlight copy fills 11 to 12. The shared pixel
    // (11, 11) goes to the shadow, which leaves these three in highlight.
    EXPECT_EQ(px(12, 11), kHighlight);
    EXPECT_EQ(px(11, 12), kHighlight);
    EXPECT_EQ(px(12, 12), kHighlight);
    EXPECT_EQ(px(13, 13), kBackdrop);
    expectBackdropOutside(10, 10, 13, 13);
  }
  // The key equal to the highlight colour: the first style loses the
  // highlight to transparency, the second keeps it.
  info = customInfo(kHighlight);
  HBITMAP q = picture({"rb..", "gk..", "....", "...."}, kHighlight);
  clear();
  ASSERT_EQ(BMRDRAWSHADOW1(target_, 10, 10, q, nullptr, &info), TRUE);
  // Pixel (1, 1) of the shape puts its highlight here, 10 + 1 + 1 = 12, but that colour now equals
  // the key and is left out.
  EXPECT_EQ(px(12, 12), kBackdrop);
  EXPECT_EQ(px(10, 10), kShadow);
  clear();
  ASSERT_EQ(BMRDRAWSHADOW2(target_, 10, 10, q, nullptr, &info), TRUE);
  EXPECT_EQ(px(12, 12), kHighlight);
  EXPECT_EQ(px(10, 10), kShadow);
  EXPECT_EQ(px(13, 13), kBackdrop);
  expectBackdropOutside(10, 10, 13, 13);
}

// The colour of the pattern at (x, y) of a rectangle: set bits face, clear
// bits highlight; the leftmost pixel is the row's high bit.
COLORREF patternAt(const WORD* rows, int x, int y) {
  // x and y count from the rectangle's corner and must not be negative; the pattern repeats every
  // 8 pixels. LOBYTE drops the upper half, so 0xFF81 acts as 0x81: x = 0 shifts by 7 and gets 1,
  // face; x = 1 shifts by 6 and gets 0, highlight; x = 8 is x = 0 again.
  return (LOBYTE(rows[y % 8]) >> (7 - x % 8)) & 1 ? kFace : kHighlight;
}

TEST_F(Bmr, BackgroundSolidOrPatterned) {
  BMRTRANSFORMINFO info = customInfo();
  RECT area = rc(3, 5, 20, 17);
  ASSERT_EQ(BMRDRAWBACKGROUND(target_, &area, &info), TRUE);
  for (int y = 5; y < 17; ++y)
    for (int x = 3; x < 20; ++x) ASSERT_EQ(px(x, y), kFace) << x << "," << y;
  expectBackdropOutside(3, 5, 20, 17);

  const WORD rows[8] = {0xFF81, 0x0042, 0x0024, 0x0018, 0x0018, 0x0024, 0x0042, 0x0081};
  info.lpPattern = rows;
  clear();
  ASSERT_EQ(BMRDRAWBACKGROUND(target_, &area, &info), TRUE);
  // Subtracting 3 and 5 ties the pattern to the area's corner; one aligned to the DC's origin
  // would fail here.
  for (int y = 5; y < 17; ++y)
    for (int x = 3; x < 20; ++x) ASSERT_EQ(px(x, y), patternAt(rows, x - 3, y - 5)) << x << "," << y;
  expectBackdropOutside(3, 5, 20, 17);

  // No rectangle: the whole bitmap of the DC.
  info.lpPattern = nullptr;
  ASSERT_EQ(BMRDRAWBACKGROUND(target_, nullptr, &info), TRUE);
  EXPECT_EQ(px(0, 0), kFace);
  EXPECT_EQ(px(W - 1, H - 1), kFace);
}

TEST_F(Bmr, BevelsRaisedAndSunken) {
  BMRTRANSFORMINFO info = customInfo();  // shadow depth 2, highlight depth 1
  RECT box = rc(4, 6, 24, 20);
  for (BOOL raised : {BOOL(1), BOOL(0)}) {
    clear();
    ASSERT_EQ(BMRDRAWBEVEL(target_, &box, raised, &info), TRUE);
    // Each depth goes with its colour, not with its side: raised, the top is 1 line of highlight
    // and the bottom 2 lines of shadow; sunken, the top is 2 lines of shadow and the bottom 1 of
    // highlight.
    const COLORREF topLeft = raised ? kHighlight : kShadow;
    const COLORREF bottomRight = raised ? kShadow : kHighlight;
    const int tlDepth = raised ? 1 : 2, brDepth = raised ? 2 : 1;
    // Middles of the four edges, line by line inward.
    for (int i = 0; i < 3; ++i) {
      // i runs one line past the deeper edge, to show that the inside is not filled. The far edges
      // count back from 19 and 23, as bottom 20 and right 24 are exclusive.
      EXPECT_EQ(px(14, 6 + i), i < tlDepth ? topLeft : kBackdrop) << "top " << raised << " " << i;
      EXPECT_EQ(px(4 + i, 13), i < tlDepth ? topLeft : kBackdrop) << "left " << raised << " " << i;
      EXPECT_EQ(px(14, 19 - i), i < brDepth ? bottomRight : kBackdrop) << "bottom " << raised << " " << i;
      EXPECT_EQ(px(23 - i, 13), i < brDepth ? bottomRight : kBackdrop) << "right " << raised << " " << i;
    }
    // The shadow is drawn last, so it takes the corners the two share.
    EXPECT_EQ(px(23, 6), kShadow) << raised;
    EXPECT_EQ(px(4, 19), kShadow) << raised;
    EXPECT_EQ(px(4, 6), topLeft) << raised;
    EXPECT_EQ(px(23, 19), bottomRight) << raised;
    expectBackdropOutside(4, 6, 24, 20);
  }
}

TEST_F(Bmr, FrameAroundARectangle) {
  RECT box = rc(5, 5, 9, 8);
  MoveTo(target_, 30, 31);
  ASSERT_EQ(BMRDRAWFRAMEAROUNDIT(target_, &box), TRUE);
  // The frame lies just outside the box: columns 5 - 1 = 4 and right = 9, rows 5 - 1 = 4 and
  // bottom = 8.
  for (int x = 4; x <= 9; ++x) {
    EXPECT_EQ(px(x, 4), kBlack) << x;
    EXPECT_EQ(px(x, 8), kBlack) << x;
  }
  for (int y = 4; y <= 8; ++y) {
    EXPECT_EQ(px(4, y), kBlack) << y;
    EXPECT_EQ(px(9, y), kBlack) << y;
  }
  for (int y = 5; y < 8; ++y)
    for (int x = 5; x < 9; ++x) EXPECT_EQ(px(x, y), kBackdrop) << x << "," << y;
  expectBackdropOutside(4, 4, 10, 9);
  EXPECT_EQ(GetCurrentPosition(target_), MAKELONG(30, 31));
}

TEST_F(Bmr, MasksExtractionAndReplacement) {
  HBITMAP p = picture({"r.b", "..k"});
  {
    // p is in dc only within this block, because a bitmap can be selected into just one DC at a
    // time and the extraction below uses it again.
    HDC dc = CreateCompatibleDC(screen_);
    HGDIOBJ old = SelectObject(dc, p);
    HBITMAP mask = BMRCREATECOLORMASK(dc, nullptr, kKey);
    ASSERT_NE(mask, 0);
    BITMAP bm{};
    GetObject(mask, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    EXPECT_EQ(bm.bmWidth, 3);
    HDC m = CreateCompatibleDC(screen_);
    HGDIOBJ oldMask = SelectObject(m, mask);
    // '1' marks a pixel of the mask's colour: "r.b" with the magenta key gives 010 and "..k" gives
    // 110. Set bits read back as white through a DC with default colours.
    const char* want[2] = {"010", "110"};
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(GetPixel(m, x, y), want[y][x] == '1' ? kWhite : kBlack) << x << "," << y;
    RECT part = rc(1, 0, 3, 2);
    HBITMAP sub = BMRCREATECOLORMASK(dc, &part, kBlue);
    GetObject(sub, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 2);
    SelectObject(m, oldMask);
    DeleteDC(m);
    DeleteObject(mask);
    DeleteObject(sub);
    EXPECT_EQ(GetBkColor(dc), kWhite);  // the DC's background is restored
    SelectObject(dc, old);
    DeleteDC(dc);
  }

  RECT part = rc(1, 0, 3, 2);
  HBITMAP piece = BMREXTRACTBITMAP(p, &part);
  ASSERT_NE(piece, 0);
  BITMAP bm{};
  GetObject(piece, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 2);
  EXPECT_EQ(bm.bmHeight, 2);

  HBITMAP dest = picture({"gggg", "gggg", "gggg"});
  RECT into = rc(1, 1, 3, 3);
  // Copied as it is, key colour included: the piece is ".b" over ".k", so the key lands on (1, 1),
  // blue on (2, 1) and black on (2, 2).
  EXPECT_EQ(BMRREPLACEBITMAP(dest, &into, piece), piece);
  HDC d = CreateCompatibleDC(screen_);
  HGDIOBJ old = SelectObject(d, dest);
  EXPECT_EQ(GetPixel(d, 0, 0), kGreen);
  EXPECT_EQ(GetPixel(d, 1, 1), kKey);
  EXPECT_EQ(GetPixel(d, 2, 1), kBlue);
  EXPECT_EQ(GetPixel(d, 2, 2), kBlack);
  EXPECT_EQ(GetPixel(d, 3, 2), kGreen);
  SelectObject(d, old);
  // An empty rectangle copies nothing and answers the source.
  HBITMAP red = picture({"rrrr", "rrrr", "rrrr"});
  RECT none = rc(0, 0, 0, 3);
  // The source handle also comes back when nothing was copied, so a nonzero answer does not show
  // that pixels changed.
  EXPECT_EQ(BMRREPLACEBITMAP(dest, &none, red), red);
  EXPECT_EQ(BMRREPLACEBITMAP(dest, nullptr, red), red);
  SelectObject(d, dest);
  EXPECT_EQ(GetPixel(d, 0, 0), kGreen);
  SelectObject(d, old);
  DeleteDC(d);
  EXPECT_EQ(BMRREPLACEBITMAP(0, &into, red), 0);
  EXPECT_EQ(BMRREPLACEBITMAP(dest, &into, 0), 0);
  // The piece belongs to the caller and is not in pictures_, so leaving it would fail the count in
  // TearDown.
  DeleteObject(piece);
}

TEST_F(Bmr, BadHandlesFailWithoutLeaks) {
  BMRTRANSFORMINFO info = customInfo();
  RECT box = rc(0, 0, 10, 10);
  EXPECT_EQ(BMRDRAWBITMAP(target_, 0, 0, 0, nullptr, &info), FALSE);
  EXPECT_EQ(BMRDRAWSHADOW1(target_, 0, 0, 0x7777, nullptr, &info), FALSE);
  EXPECT_EQ(BMREXTRACTBITMAP(0, nullptr), 0);
  EXPECT_EQ(BMRDRAWFRAMEAROUNDIT(target_, nullptr), FALSE);
  // A bitmap that another DC holds cannot be drawn from.
  HBITMAP p = picture({"rr", "rr"});
  HDC holder = CreateCompatibleDC(screen_);
  HGDIOBJ old = SelectObject(holder, p);
  EXPECT_EQ(BMRDRAWBITMAP(target_, 0, 0, p, nullptr, &info), FALSE);
  // The background could be drawn without the picture, yet the call fails as a whole; the scan at
  // the end shows that not even the face was left on the target.
  EXPECT_EQ(BMRDRAWBUTTON(target_, &box, p, nullptr, &info, BMRB_BACKGROUND | BMRB_BITMAP), FALSE);
  SelectObject(holder, old);
  DeleteDC(holder);
  expectBackdropOutside(0, 0, 0, 0);
}

TEST_F(Bmr, PressedButtonFaceIsTheCheckerboard) {
  BMRTRANSFORMINFO info = customInfo();
  RECT button = rc(2, 3, 30, 21);
  ASSERT_EQ(BMRDRAWBUTTON(target_, &button, 0, nullptr, &info, BMRB_PRESSED), TRUE);
  // 0x55 is 01010101, so even rows start with highlight, then face; 0xAA turns that round on odd
  // rows. Both count from the button's corner.
  const WORD checker[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
  for (int y = 3; y < 21; ++y)
    for (int x = 2; x < 30; ++x) ASSERT_EQ(px(x, y), patternAt(checker, x - 2, y - 3)) << x << "," << y;
  expectBackdropOutside(2, 3, 30, 21);
  // The record's own pattern takes the checkerboard's place; a flat pressed
  // face is the plain background.
  const WORD stripes[8] = {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0};
  info.lpPattern = stripes;
  ASSERT_EQ(BMRDRAWBUTTON(target_, &button, 0, nullptr, &info, BMRB_PRESSED), TRUE);
  EXPECT_EQ(px(2, 3), kFace);
  EXPECT_EQ(px(2, 4), kHighlight);
  info.lpPattern = nullptr;
  // The checkerboard would have highlight at (2, 3); face at both pixels shows it was left out.
  ASSERT_EQ(BMRDRAWBUTTON(target_, &button, 0, nullptr, &info, BMRB_PRESSED | BMRB_FLATDOWN), TRUE);
  EXPECT_EQ(px(2, 3), kFace);
  EXPECT_EQ(px(3, 3), kFace);
}

TEST_F(Bmr, ButtonFacesComposedFromFlags) {
  BMRTRANSFORMINFO info = customInfo();
  HBITMAP p = picture({"r.", "kb"});  // 2 x 2, centred in 20 x 10 at (9, 4)
  RECT button = rc(10, 10, 30, 20);
  const WORD checker[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
  // What the face shows where no bitmap is: plain, or the checkerboard when
  // pressed (coordinates in the button).
  auto faceAt = [&](DWORD flags, int x, int y) {
    return (flags & BMRB_PRESSED) ? patternAt(checker, x, y) : kFace;
  };
  struct Case {
    const char* what;
    DWORD flags;
    int dx;            // offset of the bitmap from its centred place
    COLORREF black;    // what the picture's black pixel shows
    COLORREF topEdge;  // row 0 in the middle (0: the face there)
  } cases[] = {
      {"up: background, bitmap, raised", 0x0015, 0, kBlack, kHighlight},
      {"down: pressed bitmap, sunken", 0x0026, 1, RGB(128, 0, 0), kShadow},
      {"as is, not pressed", 0x1011, 0, kBlack, kHighlight},
      {"as is, pressed", 0x1003, 1, kBlack, 0},
  };
  for (auto& c : cases) {
    clear();
    ASSERT_EQ(BMRDRAWBUTTON(target_, &button, p, nullptr, &info, c.flags), TRUE) << c.what;
    // dx moves the picture right and down alike: pressed, its corner goes from (9, 4) to (10, 5)
    // in the button, which is (20, 15) on the target.
    const int bx = 9 + c.dx, by = 4 + c.dx;  // in the button
    EXPECT_EQ(px(10 + bx, 10 + by), kRed) << c.what;
    EXPECT_EQ(px(10 + bx, 10 + by + 1), c.black) << c.what;
    EXPECT_EQ(px(10 + bx + 1, 10 + by + 1), kBlue) << c.what;
    // This is the picture's '.' pixel: the face must show through it, so the checkerboard is
    // looked up in button coordinates.
    EXPECT_EQ(px(10 + bx + 1, 10 + by), faceAt(c.flags, bx + 1, by)) << c.what;
    EXPECT_EQ(px(20, 10), c.topEdge ? c.topEdge : faceAt(c.flags, 10, 0)) << c.what;
    expectBackdropOutside(10, 10, 30, 20);
  }
  // Flags 0: the part copied as it is, key colour included, centred.
  clear();
  ASSERT_EQ(BMRDRAWBUTTON(target_, &button, p, nullptr, &info, 0), TRUE);
  EXPECT_EQ(px(19, 14), kRed);
  EXPECT_EQ(px(20, 14), kKey);
  expectBackdropOutside(19, 14, 21, 16);
  // Disabled: the embossed shape in place of the picture.
  clear();
  ASSERT_EQ(BMRDRAWBUTTON(target_, &button, p, nullptr, &info, 0x0019), TRUE);
  EXPECT_EQ(px(19, 14), kShadow);
  EXPECT_EQ(px(21, 16), kHighlight);
  EXPECT_EQ(px(20, 14), kFace);
  // The frame goes around the button rectangle on the target.
  clear();
  ASSERT_EQ(BMRDRAWBUTTON(target_, &button, p, nullptr, &info, BMRB_BACKGROUND | BMRB_FRAME), TRUE);
  EXPECT_EQ(px(9, 9), kBlack);
  EXPECT_EQ(px(30, 20), kBlack);
  EXPECT_EQ(px(20, 20), kBlack);
  EXPECT_EQ(px(10, 10), kFace);
  expectBackdropOutside(9, 9, 31, 21);
  // Focus: a dotted rectangle two pixels outside the bitmap's place.
  clear();
  ASSERT_EQ(BMRDRAWBUTTON(target_, &button, p, nullptr, &info, BMRB_BACKGROUND | BMRB_BITMAP | BMRB_FOCUS), TRUE);
  // The picture's place starts at (19, 14), so the rectangle runs along row 12 from 17 to 22.
  // Asking for some but not all six changed pixels proves dots without fixing where they begin.
  int changed = 0;
  for (int x = 17; x < 23; ++x) changed += px(x, 12) != kFace;
  EXPECT_GT(changed, 0);
  EXPECT_LT(changed, 6);
  EXPECT_EQ(px(17, 11), kFace);
  EXPECT_EQ(px(18, 13), kFace);
}

TEST_F(Bmr, ButtonRestoresTheMappingMode) {
  BMRTRANSFORMINFO info = customInfo();
  // In MM_TWIPS y grows upward and a unit is 1/1440 inch, so an 8 x 8 rectangle taken in these
  // units would miss pixel (7, 7).
  SetMapMode(target_, MM_TWIPS);
  RECT button = rc(0, 0, 8, 8);
  ASSERT_EQ(BMRDRAWBUTTON(target_, &button, 0, nullptr, &info, BMRB_BACKGROUND), TRUE);
  EXPECT_EQ(GetMapMode(target_), MM_TWIPS);
  SetMapMode(target_, MM_TEXT);
  // Device pixels were used while drawing.
  EXPECT_EQ(px(7, 7), kFace);
  EXPECT_EQ(px(8, 8), kBackdrop);
}

TEST_F(Bmr, StatusBarBand) {
  BMRTRANSFORMINFO info = customInfo();  // shadow depth 2, highlight depth 1
  RECT band = rc(0, 10, 40, 30);
  ASSERT_EQ(BMRDRAWSTATUSBAR(target_, &band, &info), TRUE);
  EXPECT_EQ(px(20, 10), kShadow);
  EXPECT_EQ(px(20, 11), kHighlight);
  EXPECT_EQ(px(20, 12), kFace);
  EXPECT_EQ(px(20, 29), kShadow);
  // The sunken bevel inside: left 2, top 1 + 2, right 40 - 2, bottom 20 - 2.
  EXPECT_EQ(px(20, 13), kShadow);
  EXPECT_EQ(px(2, 20), kShadow);
  EXPECT_EQ(px(1, 20), kFace);
  // The bevel's right edge, 38, is exclusive, so its one highlight line is column 37 and the face
  // resumes at 38; below, 10 + 18 = 28 gives row 27 in the same way.
  EXPECT_EQ(px(37, 20), kHighlight);
  EXPECT_EQ(px(38, 20), kFace);
  EXPECT_EQ(px(20, 27), kHighlight);
  EXPECT_EQ(px(20, 28), kFace);
  EXPECT_EQ(px(20, 20), kFace);
  expectBackdropOutside(0, 10, 40, 30);
}

}  // namespace
