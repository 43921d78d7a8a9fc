// Block transfers, brushes, bitmaps, clipping and DC state.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/surface.h"
#include "platform/windows.h"

using ql::platform::gdi::Surface;

namespace {
constexpr uint32_t kWhite = 0x00FFFFFF, kBlack = 0, kRed = 0x00FF0000, kBlue = 0x000000FF, kGreen = 0x0000FF00;

// Surface pixels keep red in the high colour byte, while a COLORREF keeps it in the low one. So
// kRed, 0x00FF0000, becomes RGB(255, 0, 0), which is 0x000000FF.
COLORREF cref(uint32_t px) { return RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF); }

// A memory DC holding a bitmap of its own.
struct MemDC {
  HDC dc = 0;
  HBITMAP bm = 0;
  HGDIOBJ old = 0;
  MemDC(int w, int h, bool mono) {
    dc = CreateCompatibleDC(0);
    bm = mono ? CreateBitmap(w, h, 1, 1, nullptr) : CreateBitmap(w, h, 1, 24, nullptr);
    // The bitmap the DC started with is kept so that the destructor can put it back.
    old = SelectObject(dc, bm);
  }
  // The order matters: bm has to leave the DC before it is deleted, because deletion of a selected
  // object is put off until it is let go.
  ~MemDC() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bm);
  }
};

struct Blit : ::testing::Test {
  Surface surf{32, 32, kWhite};
  HDC dc = 0;
  size_t liveBefore = 0;
  void SetUp() override {
    dc = ql::platform::gdi::CreateSurfaceDC(&surf, POINT{0, 0}, RECT{0, 0, 32, 32});
    // The count is taken after dc exists and compared before dc is released, so dc is in both
    // numbers. A test must therefore delete what it creates and select it out of dc first, or
    // TearDown reports a leak.
    liveBefore = ql::platform::gdi::LiveObjectCount();
  }
  void TearDown() override {
    EXPECT_EQ(ql::platform::gdi::LiveObjectCount(), liveBefore) << "objects leaked";
    ql::platform::gdi::ReleaseSurfaceDC(dc);
  }
  uint32_t px(int x, int y) const { return surf.at(x, y); }
};

// Works out a ternary operation bit by bit. Pattern, source and destination bits form an index
// with weights 4, 2 and 1, and that bit of the code is the result. For code 0xCC, bits 2, 3, 6 and
// 7 are set, exactly the indexes with a source bit of 1, so the result is the source.
uint32_t rop3Reference(unsigned code, uint32_t p, uint32_t s, uint32_t d) {
  uint32_t out = 0;
  for (int bit = 0; bit < 24; ++bit) {
    unsigned idx = (((p >> bit) & 1) << 2) | (((s >> bit) & 1) << 1) | ((d >> bit) & 1);
    out |= ((code >> idx) & 1u) << bit;
  }
  return out;
}

// Every ternary code, on random destination, source and pattern pixels.
TEST_F(Blit, EveryRop3MatchesItsBooleanDefinition) {
  // The fixed seed gives the same pixels on each run, so a failure can be repeated.
  std::mt19937 rng(1234);
  auto rnd = [&] { return rng() & 0x00FFFFFF; };
  MemDC src(16, 16, false);
  std::vector<uint32_t> srcPx(256), patPx(64), dstPx(256);
  for (int i = 0; i < 256; ++i) { srcPx[i] = rnd(); SetPixel(src.dc, i % 16, i / 16, cref(srcPx[i])); }
  HBITMAP patBm = CreateBitmap(8, 8, 1, 24, nullptr);
  {
    HDC m = CreateCompatibleDC(0);
    HGDIOBJ o = SelectObject(m, patBm);
    for (int i = 0; i < 64; ++i) { patPx[i] = rnd(); SetPixel(m, i % 8, i / 8, cref(patPx[i])); }
    SelectObject(m, o);
    DeleteDC(m);
  }
  HBRUSH brush = CreatePatternBrush(patBm);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  for (unsigned code = 0; code < 256; ++code) {
    for (int i = 0; i < 256; ++i) {
      // The destination is filled anew for each code, since the previous transfer has overwritten
      // it and it is an input here. The surface is 32 pixels wide, so rows step by 32 although
      // just 16 columns are used.
      dstPx[i] = rnd();
      surf.pixels[static_cast<size_t>(i / 16) * 32 + i % 16] = dstPx[i];
    }
    // The code sits in bits 16 to 23: 0xCC gives 0x00CC0020, which is SRCCOPY.
    DWORD rop = (code << 16) | 0x20;  // the low word is a drawing hint only
    ASSERT_TRUE(BitBlt(dc, 0, 0, 16, 16, src.dc, 0, 0, rop));
    for (int i = 0; i < 256; ++i) {
      int x = i % 16, y = i / 16;
      // The 8x8 pattern repeats from the origin; pixel (9, 3) takes pattern entry 3 * 8 + 1 = 25.
      uint32_t want = rop3Reference(code, patPx[(y % 8) * 8 + x % 8], srcPx[i], dstPx[i]);
      ASSERT_EQ(px(x, y), want) << "code " << std::hex << code << " at " << std::dec << x << "," << y;
    }
  }
  SelectObject(dc, oldBrush);
  DeleteObject(brush);
  DeleteObject(patBm);
}

TEST_F(Blit, MonoSourceTakesTextAndBackgroundColours) {
  MemDC mono(8, 1, true);
  SetPixel(mono.dc, 0, 0, RGB(255, 255, 255));
  SetPixel(mono.dc, 1, 0, RGB(0, 0, 0));
  // The colours are set on the destination DC, which is the one that decides how monochrome bits
  // are painted.
  SetTextColor(dc, cref(kRed));
  SetBkColor(dc, cref(kBlue));
  BitBlt(dc, 0, 0, 2, 1, mono.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(px(0, 0), kBlue);  // 1 bits: background colour
  EXPECT_EQ(px(1, 0), kRed);   // 0 bits: text colour
}

TEST_F(Blit, ColourToMonoMarksTheBackgroundColour) {
  surf.pixels[0] = kGreen;
  surf.pixels[1] = kRed;
  surf.pixels[2] = kWhite;
  // In this direction the source DC's background colour counts. Pixels equal to it become white
  // and others black, which is why the white pixel at 2 ends up black.
  SetBkColor(dc, cref(kGreen));
  MemDC mono(4, 1, true);
  BitBlt(mono.dc, 0, 0, 3, 1, dc, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(mono.dc, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(mono.dc, 1, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(mono.dc, 2, 0), RGB(0, 0, 0));
}

TEST_F(Blit, MonoPatternBrushIsColouredAtDrawTimeAndAlignedToTheDeviceOrigin) {
  // Checkerboard cell: bit set where (x + y) is even.
  uint8_t bits[16];
  // Even rows hold 0xAA (10101010) and odd rows 0x55 (01010101). The second byte of each pair pads
  // the row to 16 bits.
  for (int y = 0; y < 8; ++y) { bits[2 * y] = (y % 2) ? 0x55 : 0xAA; bits[2 * y + 1] = 0; }
  HBITMAP bm = CreateBitmap(8, 8, 1, 1, bits);
  HBRUSH br = CreatePatternBrush(bm);
  SetTextColor(dc, cref(kRed));
  SetBkColor(dc, cref(kBlue));
  RECT r{0, 0, 8, 8};
  FillRect(dc, &r, br);
  EXPECT_EQ(px(0, 0), kBlue);
  EXPECT_EQ(px(1, 0), kRed);
  // A DC whose device origin sits at (3, 5) of the surface starts the pattern there.
  HDC shifted = ql::platform::gdi::CreateSurfaceDC(&surf, POINT{3, 5}, RECT{0, 0, 32, 32});
  // The colours belong to the DC, not the brush, so the new DC needs its own or the pattern would
  // be painted in that DC's defaults.
  SetTextColor(shifted, cref(kRed));
  SetBkColor(shifted, cref(kBlue));
  RECT r2{0, 0, 4, 4};
  FillRect(shifted, &r2, br);
  EXPECT_EQ(px(3, 5), kBlue);
  EXPECT_EQ(px(4, 5), kRed);
  // The brush origin moves the pattern by one pixel.
  SetBrushOrg(shifted, 1, 0);
  FillRect(shifted, &r2, br);
  // With the origin at 1, the DC's first column takes the last column of the cell. In row 0 that
  // is the lowest bit of 0xAA, which is 0, so the text colour shows.
  EXPECT_EQ(px(3, 5), kRed);
  ql::platform::gdi::ReleaseSurfaceDC(shifted);
  DeleteObject(br);
  DeleteObject(bm);
}

TEST_F(Blit, ClippingExcludesAndSelectingNullRemovesIt) {
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  // One rectangle is a simple region; cutting a hole in it makes it complex, while its bounding
  // box stays 4 to 20.
  EXPECT_EQ(IntersectClipRect(dc, 4, 4, 20, 20), SIMPLEREGION);
  EXPECT_EQ(ExcludeClipRect(dc, 8, 8, 12, 12), COMPLEXREGION);
  PatBlt(dc, 0, 0, 32, 32, PATCOPY);
  EXPECT_EQ(px(3, 3), kWhite);
  EXPECT_EQ(px(4, 4), kBlack);
  EXPECT_EQ(px(19, 19), kBlack);
  EXPECT_EQ(px(20, 20), kWhite);
  EXPECT_EQ(px(10, 10), kWhite);  // excluded
  RECT box;
  EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 4);
  EXPECT_EQ(box.bottom, 20);
  HRGN ell = CreateEllipticRgn(0, 0, 32, 32);
  // Selecting a region replaces the clip instead of intersecting with it, so (10, 10), excluded
  // before, is now painted. The centre of (4, 4) lies 11.5 from the middle each way: 2 * 132.25 =
  // 264.5 is above 16 * 16 = 256, so it is outside the ellipse.
  SelectClipRgn(dc, ell);
  PatBlt(dc, 0, 0, 32, 32, WHITENESS);
  EXPECT_EQ(px(10, 10), kWhite);
  EXPECT_EQ(px(4, 4), kBlack);    // outside the ellipse: kept
  EXPECT_EQ(px(0, 0), kWhite);    // was never painted
  SelectClipRgn(dc, 0);
  // With no clip region, the fill has to reach each pixel of the surface, as the loop below
  // checks.
  PatBlt(dc, 0, 0, 32, 32, BLACKNESS);
  for (auto p : surf.pixels) ASSERT_EQ(p, kBlack);
  DeleteObject(ell);
}

TEST_F(Blit, RestoreDCBringsBackObjectsColoursClipAndMapping) {
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  int level = SaveDC(dc);
  EXPECT_EQ(level, 1);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  SetTextColor(dc, RGB(1, 2, 3));
  SetROP2(dc, R2_XORPEN);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetViewportOrg(dc, 5, 5);
  IntersectClipRect(dc, 0, 0, 1, 1);
  EXPECT_EQ(SaveDC(dc), 2);
  SetTextColor(dc, RGB(4, 5, 6));
  // A negative level counts back from the latest save, so -1 undoes the second SaveDC and brings
  // back RGB(1, 2, 3).
  EXPECT_TRUE(RestoreDC(dc, -1));
  EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));
  // A positive level names a save directly. Level 1 is the state before the changes, and restoring
  // it uses it up, so the repeat below fails.
  EXPECT_TRUE(RestoreDC(dc, 1));
  EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
  EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
  EXPECT_EQ(GetMapMode(dc), MM_TEXT);
  EXPECT_EQ(GetViewportOrg(dc), 0u);
  EXPECT_FALSE(RestoreDC(dc, 1));  // nothing saved any more
  // The black pen is back and the clip is gone.
  MoveTo(dc, 0, 10);
  // This line shows in black at x = 15 only if the red pen, the XOR mode, the shifted viewport and
  // the one-pixel clip are all undone.
  LineTo(dc, 20, 10);
  EXPECT_EQ(px(15, 10), kBlack);
  // SelectObject returns the object it replaces, which proves that the first pen was in the DC
  // again.
  EXPECT_EQ(SelectObject(dc, pen), oldPen);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

TEST_F(Blit, DeletingASelectedObjectWaitsUntilItIsLetGo) {
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HGDIOBJ old = SelectObject(dc, pen);
  // The call succeeds although the pen is in use. It is marked for deletion and still draws, and
  // it goes when another pen takes its place in the DC.
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_EQ(GetObjectType(pen), OBJ_PEN);  // still selected: still usable
  MoveTo(dc, 0, 0);
  LineTo(dc, 3, 0);
  EXPECT_EQ(px(1, 0), kRed);
  SelectObject(dc, old);
  EXPECT_EQ(GetObjectType(pen), 0);
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));  // stock objects stay
  EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), OBJ_PEN);
}

TEST_F(Blit, StretchBltDoublesAndMirrors) {
  MemDC src(2, 2, false);
  SetPixel(src.dc, 0, 0, cref(kRed));
  SetPixel(src.dc, 1, 0, cref(kGreen));
  SetPixel(src.dc, 0, 1, cref(kBlue));
  SetPixel(src.dc, 1, 1, cref(kBlack));
  // A source pixel becomes a 2x2 block, so (3, 1) comes from source (1, 0). Column 4 is outside
  // the target and stays white.
  StretchBlt(dc, 0, 0, 4, 4, src.dc, 0, 0, 2, 2, SRCCOPY);
  EXPECT_EQ(px(0, 0), kRed);
  EXPECT_EQ(px(1, 1), kRed);
  EXPECT_EQ(px(2, 0), kGreen);
  EXPECT_EQ(px(3, 1), kGreen);
  EXPECT_EQ(px(0, 3), kBlue);
  EXPECT_EQ(px(3, 3), kBlack);
  EXPECT_EQ(px(4, 0), kWhite);
  // A negative destination width mirrors.
  StretchBlt(dc, 11, 10, -2, 2, src.dc, 0, 0, 2, 2, SRCCOPY);
  // The target starts at 11 and runs two pixels to the left, so source column 0 lands on x = 10
  // and column 1 on x = 9.
  EXPECT_EQ(px(10, 10), kRed);
  EXPECT_EQ(px(9, 10), kGreen);
  // Halving with the default mode keeps black over white (AND).
  MemDC big(4, 1, false);
  PatBlt(big.dc, 0, 0, 4, 1, WHITENESS);
  SetPixel(big.dc, 1, 0, RGB(0, 0, 0));
  // Source pixels join in pairs: white AND black gives black, white AND white gives white.
  StretchBlt(dc, 20, 20, 2, 1, big.dc, 0, 0, 4, 1, SRCCOPY);
  EXPECT_EQ(px(20, 20), kBlack);
  EXPECT_EQ(px(21, 20), kWhite);
}

TEST_F(Blit, HugeStretchesWorkOnlyOnWhatShows) {
  // A 2x2 picture stretched 60000 pixels wide across the 32-pixel surface:
  // its two columns meet at x = 16, and the rows at y = 16.
  MemDC src(2, 2, false);
  SetPixel(src.dc, 0, 0, cref(kRed));
  SetPixel(src.dc, 1, 0, cref(kGreen));
  SetPixel(src.dc, 0, 1, cref(kBlue));
  SetPixel(src.dc, 1, 1, cref(kBlack));
  // The target starts at 16 - 30000 = -29984 and a source column covers 30000 pixels. The first
  // therefore ends at x = 15 and the second begins at 16; rows work the same way.
  StretchBlt(dc, 16 - 30000, 16 - 30000, 60000, 60000, src.dc, 0, 0, 2, 2, SRCCOPY);
  EXPECT_EQ(px(15, 15), kRed);
  EXPECT_EQ(px(16, 15), kGreen);
  EXPECT_EQ(px(15, 16), kBlue);
  EXPECT_EQ(px(16, 16), kBlack);
  // Shrinking a source rectangle that reaches far past the picture reads
  // only the picture: its edge pixels stand for what lies beyond.
  MemDC big(4, 1, false);
  PatBlt(big.dc, 0, 0, 4, 1, WHITENESS);
  SetPixel(big.dc, 3, 0, RGB(0, 0, 0));
  // The picture is white, white, white, black, and the default mode joins with AND, so one black
  // pixel turns the single result black.
  StretchBlt(dc, 0, 0, 1, 1, big.dc, 0, 0, 30000, 30000, SRCCOPY);
  EXPECT_EQ(px(0, 0), kBlack);
}

TEST_F(Blit, OverlappingCopyOnOneSurface) {
  for (int x = 0; x < 32; ++x)
    for (int y = 0; y < 32; ++y) surf.pixels[static_cast<size_t>(y) * 32 + x] = static_cast<uint32_t>(x * 32 + y);
  auto before = surf.pixels;
  // Source and target overlap. Copied in place from the top left, pixel (2, 2) would read (1, 1)
  // after it had been overwritten; the comparison with the saved pixels shows this.
  BitBlt(dc, 1, 1, 20, 20, dc, 0, 0, SRCCOPY);
  for (int y = 1; y < 21; ++y)
    for (int x = 1; x < 21; ++x) ASSERT_EQ(px(x, y), before[static_cast<size_t>(y - 1) * 32 + x - 1]) << x << "," << y;
  surf.pixels = before;
  // The shift now goes the other way, with an operation that changes the pixels, so a copy order
  // that suits just one direction is caught too. The mask below drops the unused top byte that the
  // inversion sets.
  BitBlt(dc, 0, 0, 20, 20, dc, 1, 1, NOTSRCCOPY);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x)
      ASSERT_EQ(px(x, y), ~before[static_cast<size_t>(y + 1) * 32 + x + 1] & 0x00FFFFFF) << x << "," << y;
}

TEST_F(Blit, ScrollDCMovesPixelsAndReportsWhatItUncovered) {
  for (int x = 0; x < 32; ++x) surf.pixels[static_cast<size_t>(5) * 32 + x] = static_cast<uint32_t>(x);
  RECT scroll{0, 0, 20, 20}, update{};
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  // Moving the 20-row area up by 3 leaves rows 17, 18 and 19 without new content, so the update
  // rectangle is 0, 17, 20, 20. The region must exist beforehand; ScrollDC replaces its content.
  ASSERT_TRUE(ScrollDC(dc, 0, -3, &scroll, &scroll, rgn, &update));
  EXPECT_EQ(px(7, 2), 7u);           // row 5 moved up to row 2
  EXPECT_EQ(px(25, 5), 25u);         // outside the scroll rectangle: untouched
  EXPECT_EQ(update.left, 0);
  EXPECT_EQ(update.top, 17);
  EXPECT_EQ(update.right, 20);
  EXPECT_EQ(update.bottom, 20);
  RECT box;
  EXPECT_EQ(GetRgnBox(rgn, &box), SIMPLEREGION);
  EXPECT_EQ(box.top, 17);
  DeleteObject(rgn);
}

TEST_F(Blit, FocusRectAndInvertRectUndoThemselves) {
  // The pixels differ widely, so a place that isn't put back shows up in the comparison.
  for (size_t i = 0; i < surf.pixels.size(); ++i) surf.pixels[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
  auto before = surf.pixels;
  RECT r{3, 4, 20, 17};
  DrawFocusRect(dc, &r);
  EXPECT_NE(surf.pixels, before);
  EXPECT_EQ(px(10, 10), before[10 * 32 + 10]);  // inside: untouched
  DrawFocusRect(dc, &r);
  EXPECT_EQ(surf.pixels, before);
  InvertRect(dc, &r);
  EXPECT_EQ(px(3, 4), ~before[4 * 32 + 3] & 0xFFFFFF);
  // The right and bottom edges are exclusive: (3, 4) is inverted and (20, 17) is not.
  EXPECT_EQ(px(20, 17), before[17 * 32 + 20]);
  InvertRect(dc, &r);
  EXPECT_EQ(surf.pixels, before);
}

TEST_F(Blit, BitmapBitsUseSixteenBitRows) {
  // A 10x2 monochrome bitmap: two bytes a row.
  const uint8_t bits[4] = {0xC0, 0x40, 0x00, 0x80};
  // Ten pixels need two bytes, the highest bit being the leftmost pixel. Row 0, 0xC0 0x40, sets
  // pixels 0, 1 and 9; row 1, 0x00 0x80, sets pixel 8.
  HBITMAP bm = CreateBitmap(10, 2, 1, 1, bits);
  BITMAP info{};
  ASSERT_EQ(GetObject(bm, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmWidth, 10);
  EXPECT_EQ(info.bmWidthBytes, 2);
  EXPECT_EQ(info.bmBitsPixel, 1);
  HDC m = CreateCompatibleDC(0);
  HGDIOBJ o = SelectObject(m, bm);
  EXPECT_EQ(GetPixel(m, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(m, 1, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(m, 2, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(m, 9, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(m, 8, 1), RGB(255, 255, 255));
  // A compatible bitmap of a DC holding a monochrome bitmap is monochrome.
  HBITMAP compat = CreateCompatibleBitmap(m, 4, 4);
  BITMAP ci{};
  GetObject(compat, sizeof ci, &ci);
  EXPECT_EQ(ci.bmBitsPixel, 1);
  DeleteObject(compat);
  SelectObject(m, o);
  DeleteDC(m);
  uint8_t back[4] = {};
  EXPECT_EQ(GetBitmapBits(bm, sizeof back, back), 4);
  EXPECT_EQ(back[0], 0xC0);
  EXPECT_EQ(back[1], 0x40);
  EXPECT_EQ(back[3], 0x80);
  DeleteObject(bm);
  // Colour bitmaps keep blue, green, red byte order.
  const uint8_t rgb[4] = {0x10, 0x20, 0x30, 0};
  HBITMAP c = CreateBitmap(1, 1, 1, 24, rgb);
  uint8_t cb[4] = {};
  // One pixel of 24 bits takes three bytes, and the row is padded to an even four.
  EXPECT_EQ(GetBitmapBits(c, sizeof cb, cb), 4);
  EXPECT_EQ(cb[0], 0x10);
  EXPECT_EQ(cb[2], 0x30);
  DeleteObject(c);
}

TEST_F(Blit, BadHandlesAndArgumentsFailCleanly) {
  EXPECT_FALSE(BitBlt(dc, 0, 0, 4, 4, 0, 0, 0, SRCCOPY));      // source needed
  EXPECT_TRUE(BitBlt(dc, 0, 0, 4, 4, 0, 0, 0, BLACKNESS));     // no source needed
  // PatBlt has no source DC, so an operation that needs source pixels is refused.
  EXPECT_FALSE(PatBlt(dc, 0, 0, 4, 4, SRCCOPY));
  EXPECT_FALSE(PatBlt(0x7777, 0, 0, 4, 4, PATCOPY));
  EXPECT_EQ(SelectObject(dc, 0x7777), 0);
  EXPECT_EQ(CreateBitmap(4, 4, 1, 7, nullptr), 0);
  EXPECT_EQ(CreateBitmap(-1, 4, 1, 1, nullptr), 0);
  // That would be 900 million pixels; the call must return 0 rather than try to hold them.
  EXPECT_EQ(CreateCompatibleBitmap(dc, 30000, 30000), 0);       // too big
  EXPECT_EQ(GetPixel(dc, 40, 40), CLR_INVALID);
  // The binary raster modes run from 1 to 16, so 17 is refused, and 0 can't be mistaken for a
  // previous mode.
  EXPECT_EQ(SetROP2(dc, 17), 0);
}

}  // namespace
