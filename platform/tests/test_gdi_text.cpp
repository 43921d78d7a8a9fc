// Text: face mapping, metrics, extents and drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/surface.h"
#include "platform/windows.h"

namespace {
using ql::platform::gdi::Surface;

// Draws and measures text on a 200 by 60 white surface through a device context, then checks the
// reported metrics or reads the pixels straight from the surface. SetUp opens the context before a
// test and TearDown releases it, so fonts, colours, background mode and alignment set in one test
// do not reach the next. Tests that draw twice wipe the pixels in between, because ink left by the
// first call would be counted with the second.
struct Text : ::testing::Test {
  Surface surf{200, 60, 0x00FFFFFF};
  HDC dc = 0;
  void SetUp() override { dc = ql::platform::gdi::CreateSurfaceDC(&surf, POINT{0, 0}, RECT{0, 0, 200, 60}); }
  void TearDown() override { ql::platform::gdi::ReleaseSurfaceDC(dc); }
  // Counts over the full height in columns x0 up to but not including x1. Only an exact match with
  // ink counts, so a coloured background is not taken for black text.
  int inkInColumns(int x0, int x1, uint32_t ink = 0) const {
    int n = 0;
    for (int y = 0; y < surf.height; ++y)
      for (int x = x0; x < x1; ++x) n += surf.at(x, y) == ink;
    return n;
  }
};

TEST_F(Text, ExtentIsTheSumOfAdvanceWidths) {
  for (const char* face : {"Arial", "Times New Roman", "Courier New", "System"}) {
    HFONT f = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, face);
    HGDIOBJ old = SelectObject(dc, f);
    int16_t widths[256];
    ASSERT_TRUE(GetCharWidth(dc, 0, 255, widths)) << face;
    const char* s = "Quillon \xE9t\xE9 WiW.";
    int sum = 0;
    // The cast matters for the accented letters: where char is signed, 0xE9 is -23 and would index
    // before the array.
    for (const char* p = s; *p; ++p) sum += widths[static_cast<uint8_t>(*p)];
    DWORD ext = GetTextExtent(dc, s, static_cast<int>(std::strlen(s)));
    EXPECT_EQ(LOWORD(ext), sum) << face;
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    EXPECT_EQ(HIWORD(ext), tm.tmHeight) << face;
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent) << face;
    // Negative heights ask for the character height: the cell minus internal leading.
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 13) << face;
    // The old font goes back first, since a font must not be deleted while it is selected into a
    // context.
    SelectObject(dc, old);
    DeleteObject(f);
  }
}

TEST_F(Text, PositiveHeightIsTheCellHeightAndPitchIsReported) {
  HFONT f = CreateFont(20, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Courier New");
  SelectObject(dc, f);
  TEXTMETRIC tm;
  ASSERT_TRUE(GetTextMetrics(dc, &tm));
  EXPECT_NEAR(tm.tmHeight, 20, 1);
  EXPECT_EQ(tm.tmWeight, FW_BOLD);
  EXPECT_EQ(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);  // set bit means variable pitch
  EXPECT_NE(tm.tmPitchAndFamily & TMPF_TRUETYPE, 0);
  // The range 'i' to 'j' is inclusive and fills two entries; w[0] is the width of 'i', a narrow
  // letter to set against 'M'.
  int16_t w[2];
  GetCharWidth(dc, 'i', 'j', w);
  int16_t m;
  GetCharWidth(dc, 'M', 'M', &m);
  EXPECT_EQ(w[0], m);  // fixed pitch
  char face[40];
  // The result is 11, the letters and the space of "Courier New" without the terminating zero.
  EXPECT_EQ(GetTextFace(dc, sizeof face, face), 11);
  EXPECT_STREQ(face, "Courier New");
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
  HFONT a = CreateFont(20, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  SelectObject(dc, a);
  GetTextMetrics(dc, &tm);
  EXPECT_NE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(a);
}

TEST_F(Text, TextOutDrawsWithoutAntiAliasingInsideItsCell) {
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  ASSERT_TRUE(TextOut(dc, 10, 10, "Hello", 5));
  DWORD ext = GetTextExtent(dc, "Hello", 5);
  int ink = 0;
  for (int y = 0; y < surf.height; ++y)
    for (int x = 0; x < surf.width; ++x) {
      uint32_t p = surf.at(x, y);
      // Smoothed edges would give values between black and white, so the first such pixel ends the
      // test.
      ASSERT_TRUE(p == 0 || p == 0x00FFFFFF) << "grey pixel at " << x << "," << y;
      if (p == 0) {
        ++ink;
        EXPECT_GE(x, 10);
        // Two columns of slack let a glyph overhang its advance width on the right.
        EXPECT_LT(x, 10 + LOWORD(ext) + 2);
        EXPECT_GE(y, 10);
        EXPECT_LT(y, 10 + HIWORD(ext));
      }
    }
  // Without a minimum, a call that drew nothing would pass the loop above.
  EXPECT_GT(ink, 20);
}

TEST_F(Text, OpaqueModeFillsTheCellAndAlignmentMovesTheText) {
  SetBkColor(dc, RGB(255, 0, 0));
  TextOut(dc, 0, 0, "ab", 2);
  DWORD ext = GetTextExtent(dc, "ab", 2);
  // RGB puts red in the low byte, while the surface keeps it in bits 16 to 23, so RGB(255, 0, 0)
  // reads back as 0x00FF0000.
  EXPECT_EQ(surf.at(0, HIWORD(ext) - 1), 0x00FF0000u);
  EXPECT_EQ(surf.at(LOWORD(ext) - 1, 0), 0x00FF0000u);
  EXPECT_EQ(surf.at(LOWORD(ext), 0), 0x00FFFFFFu);
  // Right alignment ends the text at the reference point.
  surf.pixels.assign(surf.pixels.size(), 0x00FFFFFF);
  // The cell now covers columns 150 - width to 149. With a width of 14 that is 136 to 149, and
  // columns 135 and 150 stay white.
  SetTextAlign(dc, TA_RIGHT | TA_TOP);
  TextOut(dc, 150, 0, "ab", 2);
  EXPECT_EQ(surf.at(149, 0), 0x00FF0000u);
  EXPECT_EQ(surf.at(150, 0), 0x00FFFFFFu);
  EXPECT_EQ(surf.at(150 - LOWORD(ext), 0), 0x00FF0000u);
  EXPECT_EQ(surf.at(149 - LOWORD(ext), 0), 0x00FFFFFFu);
}

TEST_F(Text, ExtTextOutClipsAndOpaquesItsRectangle) {
  SetBkColor(dc, RGB(0, 0, 255));
  SetBkMode(dc, TRANSPARENT);
  RECT r{20, 5, 40, 30};
  // The text starts at x = 0, left of the rectangle, so clipping has to cut it there. ETO_OPAQUE
  // fills the rectangle although the background mode is transparent.
  ExtTextOut(dc, 0, 5, ETO_OPAQUE | ETO_CLIPPED, &r, "WWWWWWWWWW", 10, nullptr);
  EXPECT_EQ(inkInColumns(0, 20), 0);
  EXPECT_EQ(inkInColumns(40, 200), 0);
  EXPECT_GT(inkInColumns(20, 40), 0);
  // Right and bottom are exclusive: (39, 29) is the last filled pixel of a rectangle ending at 40,
  // 30.
  EXPECT_EQ(surf.at(39, 29), 0x000000FFu);
  EXPECT_EQ(surf.at(40, 29), 0x00FFFFFFu);
  // Given widths space the characters.
  surf.pixels.assign(surf.pixels.size(), 0x00FFFFFF);
  const int16_t dx[3] = {40, 40, 40};
  // Steps of 40 put the letters at x = 0, 40 and 80, which leaves columns 20 to 39 empty.
  ExtTextOut(dc, 0, 0, 0, nullptr, "iii", 3, dx);
  EXPECT_GT(inkInColumns(40, 60), 0);
  EXPECT_GT(inkInColumns(80, 100), 0);
  EXPECT_EQ(inkInColumns(20, 40), 0);
}

TEST_F(Text, DrawTextCentresBreaksAndMeasures) {
  RECT calc{0, 0, 60, 0};
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  // DT_CALCRECT only measures: the rectangle starts with no height, and its bottom becomes the
  // returned height.
  int h = DrawText(dc, "one two three four", -1, &calc, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_GE(h, 2 * tm.tmHeight);
  EXPECT_EQ(calc.bottom, h);
  EXPECT_LE(calc.right, 60 + 40);
  RECT single{0, 0, 200, 60};
  SetBkMode(dc, TRANSPARENT);
  EXPECT_EQ(DrawText(dc, "&File", -1, &single, DT_SINGLELINE | DT_CENTER | DT_VCENTER), tm.tmHeight);
  DWORD ext = GetTextExtent(dc, "File", 4);
  // The ampersand marks the next letter for underlining and takes no room, so centring goes by
  // "File" alone. A width of 24 gives left = 88, and ink may appear in columns 87 to 113.
  int left = (200 - LOWORD(ext)) / 2;
  EXPECT_EQ(inkInColumns(0, left - 1), 0);
  EXPECT_EQ(inkInColumns(left + LOWORD(ext) + 2, 200), 0);
  EXPECT_GT(inkInColumns(left, left + LOWORD(ext)), 0);
}

TEST_F(Text, EnumFontsReportsTheFacesAndStopsWhenAsked) {
  std::vector<std::string> seen;
  // LPARAM is 32 bits, too narrow for a pointer: the callbacks report through statics.
  static std::vector<std::string>* sink;
  // Lambdas without captures convert to plain callback pointers, and a static can be used in them
  // without being captured.
  sink = &seen;
  auto thunk = [](const LOGFONT* lf, const TEXTMETRIC* tm, int type, LPARAM) -> int {
    return [](const LOGFONT* a, const TEXTMETRIC* b, int c) {
      sink->push_back(std::string(a->lfFaceName) + (c & TRUETYPE_FONTTYPE ? "/tt" : "/raster"));
      EXPECT_GT(b->tmHeight, 0);
      return 1;
    }(lf, tm, type);
  };
  // The enumeration returns what the last callback returned, here 1.
  EXPECT_EQ(EnumFonts(dc, nullptr, thunk, 0), 1);
  EXPECT_NE(std::find(seen.begin(), seen.end(), "Arial/tt"), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), "System/raster"), seen.end());
  seen.clear();
  EnumFontFamilies(dc, "Times New Roman", thunk, 0);
  EXPECT_EQ(seen.size(), 4u);  // regular, bold, italic, bold italic
  int calls = 0;
  static int* counter;
  counter = &calls;
  // Returning 0 ends the enumeration at once, so one call is made although several faces exist.
  auto stop = [](const LOGFONT*, const TEXTMETRIC*, int, LPARAM) -> int { ++*counter; return 0; };
  EXPECT_EQ(EnumFonts(dc, nullptr, stop, 0), 0);
  EXPECT_EQ(calls, 1);
}

TEST_F(Text, StyledFontsDifferFromPlain) {
  // Wipes the surface, draws "Mix" in the given style and returns a copy of the pixels, so a
  // result stays valid when the next call draws over the surface.
  auto draw = [&](int weight, BYTE italic, BYTE underline, BYTE strike) {
    surf.pixels.assign(surf.pixels.size(), 0x00FFFFFF);
    HFONT f = CreateFont(-16, 0, 0, 0, weight, italic, underline, strike, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    HGDIOBJ old = SelectObject(dc, f);
    SetBkMode(dc, TRANSPARENT);
    TextOut(dc, 5, 5, "Mix", 3);
    SelectObject(dc, old);
    DeleteObject(f);
    return surf.pixels;
  };
  auto plain = draw(FW_NORMAL, 0, 0, 0);
  EXPECT_NE(draw(FW_BOLD, 0, 0, 0), plain);
  EXPECT_NE(draw(FW_NORMAL, 1, 0, 0), plain);
  EXPECT_NE(draw(FW_NORMAL, 0, 1, 0), plain);
  EXPECT_NE(draw(FW_NORMAL, 0, 0, 1), plain);
  int plainInk = 0, boldInk = 0;
  for (auto p : plain) plainInk += p == 0;
  for (auto p : draw(FW_BOLD, 0, 0, 0)) boldInk += p == 0;
  EXPECT_GT(boldInk, plainInk);
}

}  // namespace
