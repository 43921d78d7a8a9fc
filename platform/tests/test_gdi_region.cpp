// Regions, DIBs and palettes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/surface.h"
#include "platform/windows.h"

namespace {

// Each combination mode against the per-pixel boolean it stands for.
TEST(GdiRegion, CombineModesAgreeWithMembershipOfEveryPixel) {
  // Pairs a mode with the boolean rule for one pixel, given whether it lies in a and in b.
  struct Case { int mode; bool (*op)(bool, bool); };
  const Case cases[] = {
      {RGN_AND, [](bool a, bool b) { return a && b; }},
      {RGN_OR, [](bool a, bool b) { return a || b; }},
      {RGN_XOR, [](bool a, bool b) { return a != b; }},
      {RGN_DIFF, [](bool a, bool b) { return a && !b; }},
      {RGN_COPY, [](bool a, bool) { return a; }},
  };
  // The ellipse and the triangle overlap only in part, so there are pixels in both, in either one
  // alone and in neither, and a wrong mode shows up somewhere.
  HRGN a = CreateEllipticRgn(0, 0, 30, 24);
  POINT tri[3] = {{10, 2}, {40, 20}, {5, 30}};
  HRGN b = CreatePolygonRgn(tri, 3, ALTERNATE);
  // CombineRgn writes into a region that must already exist; an empty one will do, since its
  // content is replaced.
  HRGN d = CreateRectRgn(0, 0, 0, 0);
  for (const auto& c : cases) {
    int type = CombineRgn(d, a, b, c.mode);
    EXPECT_NE(type, ERROR);
    // The scan goes beyond both shapes on each side, so a result that is too large is caught as
    // well.
    for (int y = -2; y < 34; ++y)
      for (int x = -2; x < 44; ++x)
        ASSERT_EQ(PtInRegion(d, x, y) != 0, c.op(PtInRegion(a, x, y), PtInRegion(b, x, y)))
            << "mode " << c.mode << " at " << x << "," << y;
  }
  // RGN_AND needs a second source, and 9 is not a mode.
  EXPECT_EQ(CombineRgn(d, a, 0, RGN_AND), ERROR);
  EXPECT_EQ(CombineRgn(d, a, b, 9), ERROR);
  DeleteObject(a);
  DeleteObject(b);
  DeleteObject(d);
}

TEST(GdiRegion, TypesBoxesAndExclusiveEdges) {
  HRGN r = CreateRectRgn(10, 10, 20, 20);
  HRGN e = CreateRectRgn(0, 0, 0, 0);
  HRGN d = CreateRectRgn(0, 0, 0, 0);
  RECT box;
  EXPECT_EQ(GetRgnBox(e, &box), NULLREGION);
  EXPECT_EQ(GetRgnBox(r, &box), SIMPLEREGION);
  // Right and bottom edges are exclusive, so the region covers 10 to 19 in both directions.
  EXPECT_TRUE(PtInRegion(r, 19, 19));
  EXPECT_FALSE(PtInRegion(r, 20, 19));
  // The first rectangle begins at x = 20, where the region has just ended; the second shares the
  // single pixel (19, 19).
  RECT touching{20, 10, 30, 20}, overlapping{19, 19, 30, 30};
  EXPECT_FALSE(RectInRegion(r, &touching));
  EXPECT_TRUE(RectInRegion(r, &overlapping));
  HRGN hole = CreateRectRgn(12, 12, 14, 14);
  // A rectangle with a hole takes several rectangles to describe, while a region minus itself
  // leaves nothing.
  EXPECT_EQ(CombineRgn(d, r, hole, RGN_DIFF), COMPLEXREGION);
  EXPECT_EQ(CombineRgn(d, r, r, RGN_DIFF), NULLREGION);
  // Moved by (5, -5), the box 10,10-20,20 becomes 15,5-25,15, the rectangle it is compared with
  // below.
  EXPECT_EQ(OffsetRgn(r, 5, -5), SIMPLEREGION);
  GetRgnBox(r, &box);
  EXPECT_EQ(box.left, 15);
  EXPECT_EQ(box.top, 5);
  HRGN same = CreateRectRgn(15, 5, 25, 15);
  EXPECT_TRUE(EqualRgn(r, same));
  SetRectRgn(same, 0, 0, 0, 0);
  EXPECT_FALSE(EqualRgn(r, same));
  for (HRGN h : {r, e, d, hole, same}) DeleteObject(h);
}

TEST(GdiRegion, FillFrameAndInvertOnASurface) {
  ql::platform::gdi::Surface s(20, 20, 0x00FFFFFF);
  HDC dc = ql::platform::gdi::CreateSurfaceDC(&s, POINT{0, 0}, RECT{0, 0, 20, 20});
  HRGN r = CreateRectRgn(2, 2, 12, 12);
  // The region covers pixels 2 to 11, so a frame 2 wide lies on 2, 3, 10 and 11, and 4 is the
  // first pixel inside it.
  FrameRgn(dc, r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 2, 2);
  EXPECT_EQ(s.at(2, 2), 0u);
  EXPECT_EQ(s.at(3, 6), 0u);
  EXPECT_EQ(s.at(4, 6), 0x00FFFFFFu);
  EXPECT_EQ(s.at(11, 11), 0u);
  EXPECT_EQ(s.at(12, 12), 0x00FFFFFFu);
  // Inverting swaps the two: the black frame turns white and the white inside turns black.
  InvertRgn(dc, r);
  EXPECT_EQ(s.at(2, 2), 0x00FFFFFFu);
  EXPECT_EQ(s.at(6, 6), 0u);
  FillRgn(dc, r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  EXPECT_EQ(s.at(6, 6), 0x00808080u);
  DeleteObject(r);
  ql::platform::gdi::ReleaseSurfaceDC(dc);
}

// A DIB with a header and colour table laid out in one buffer.
std::vector<uint8_t> dibInfo(int w, int h, int bpp, std::vector<uint32_t> colours, DWORD compression = BI_RGB,
                             DWORD sizeImage = 0) {
  // The 40-byte header comes first and the colour table directly after it. Fields not written stay
  // 0.
  std::vector<uint8_t> b(40 + 4 * colours.size());
  ql::store32(&b[0], 40);
  ql::store32(&b[4], static_cast<uint32_t>(w));
  // A positive height means that the bottom row is stored first.
  ql::store32(&b[8], static_cast<uint32_t>(h));
  ql::store16(&b[12], 1);
  ql::store16(&b[14], static_cast<uint16_t>(bpp));
  ql::store32(&b[16], compression);
  ql::store32(&b[20], sizeImage);
  // The colour count is the length of the table passed in, so a test can claim more colours than a
  // depth allows, or none for 24 bits.
  ql::store32(&b[32], static_cast<uint32_t>(colours.size()));
  for (size_t i = 0; i < colours.size(); ++i) ql::store32(&b[40 + 4 * i], colours[i]);  // 0x00RRGGBB as B,G,R,0
  return b;
}

TEST(GdiDib, EachDepthDrawsBottomUpThroughItsColourTable) {
  ql::platform::gdi::Surface s(8, 8, 0x00FFFFFF);
  HDC dc = ql::platform::gdi::CreateSurfaceDC(&s, POINT{0, 0}, RECT{0, 0, 8, 8});
  struct Case { int bpp; std::vector<uint8_t> bits; };
  // 2x2 pictures, bottom row first; top-left red, top-right green, bottom-left blue, bottom-right black.
  const std::vector<uint32_t> table = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  // Rows are padded to 4 bytes. At 4 bits, 0x30 is blue then black and 0x12 red then green. At 24
  // bits a row is 6 bytes of blue, green, red order plus 2 of padding.
  const Case cases[] = {
      {4, {0x30, 0, 0, 0, 0x12, 0, 0, 0}},
      {8, {3, 0, 0, 0, 1, 2, 0, 0}},
      {24, {0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0, 0}},
  };
  size_t live = ql::platform::gdi::LiveObjectCount();
  for (const auto& c : cases) {
    auto info = dibInfo(2, 2, c.bpp, c.bpp == 24 ? std::vector<uint32_t>{} : table);
    // The return value counts the scan lines used, here both.
    ASSERT_EQ(StretchDIBits(dc, 0, 0, 2, 2, 0, 0, 2, 2, c.bits.data(), reinterpret_cast<BITMAPINFO*>(info.data()),
                            DIB_RGB_COLORS, SRCCOPY), 2) << c.bpp;
    EXPECT_EQ(s.at(0, 0), 0x00FF0000u) << c.bpp;
    EXPECT_EQ(s.at(1, 0), 0x0000FF00u) << c.bpp;
    EXPECT_EQ(s.at(0, 1), 0x000000FFu) << c.bpp;
    EXPECT_EQ(s.at(1, 1), 0x00000000u) << c.bpp;
  }
  // 1 bit: two colours.
  auto mono = dibInfo(2, 1, 1, {0x000000, 0xFFFF00});
  // The highest bit is the leftmost pixel: 0x40 is 01 in its top two bits, so black and then
  // yellow.
  const uint8_t bits1[4] = {0x40, 0, 0, 0};
  StretchDIBits(dc, 4, 4, 2, 1, 0, 0, 2, 1, bits1, reinterpret_cast<BITMAPINFO*>(mono.data()), DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(s.at(4, 4), 0u);
  EXPECT_EQ(s.at(5, 4), 0x00FFFF00u);
  // The same bits drawn without scaling put the yellow pixel at 6 + 1 = 7.
  SetDIBitsToDevice(dc, 6, 6, 2, 1, 0, 0, 0, 1, bits1, reinterpret_cast<BITMAPINFO*>(mono.data()), DIB_RGB_COLORS);
  EXPECT_EQ(s.at(7, 6), 0x00FFFF00u);
  EXPECT_EQ(ql::platform::gdi::LiveObjectCount(), live) << "drawing a DIB keeps no object";
  ql::platform::gdi::ReleaseSurfaceDC(dc);
}

TEST(GdiDib, RoundTripThroughABitmap) {
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  auto info = dibInfo(3, 2, 24, {});
  // Three pixels of 3 bytes make 9, padded to 12 a row. All colour bytes differ, so swapped
  // channels, pixels or rows would be noticed.
  const uint8_t bits[24] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0};
  auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
  HBITMAP bm = CreateDIBitmap(screen, &bi->bmiHeader, CBM_INIT, bits, bi, DIB_RGB_COLORS);
  ASSERT_NE(bm, 0);
  std::vector<uint8_t> out(40 + 256 * 4);
  // Only the header size and the depth are filled in; width and height stay 0, and the rows must
  // still come back as the bitmap has them.
  ql::store32(&out[0], 40);
  ql::store16(&out[14], 24);
  uint8_t back[24] = {};
  EXPECT_EQ(GetDIBits(screen, bm, 0, 2, back, reinterpret_cast<BITMAPINFO*>(out.data()), DIB_RGB_COLORS), 2);
  // The rows are compared one by one over their 9 colour bytes, leaving out the padding between
  // them.
  EXPECT_EQ(std::memcmp(back, bits, 9), 0);
  EXPECT_EQ(std::memcmp(back + 12, bits + 12, 9), 0);
  DeleteObject(bm);
  DeleteDC(screen);
}

TEST(GdiDib, BadHeadersAndRunsAreRefused) {
  ql::platform::gdi::Surface s(8, 8, 0x00FFFFFF);
  HDC dc = ql::platform::gdi::CreateSurfaceDC(&s, POINT{0, 0}, RECT{0, 0, 8, 8});
  const uint8_t bits[64] = {};
  struct Case { const char* what; std::vector<uint8_t> info; };
  std::vector<Case> cases;
  // Each case breaks one rule, named by its text. For example, 1 bit can choose between 2 colours,
  // and the table there has 3.
  cases.push_back({"bit count 7", dibInfo(2, 2, 7, {})});
  cases.push_back({"zero width", dibInfo(0, 2, 8, {0})});
  cases.push_back({"more colours than the depth allows", dibInfo(2, 2, 1, {0, 0, 0})});
  cases.push_back({"RLE8 without a size", dibInfo(2, 2, 8, {0}, BI_RLE8, 0)});
  cases.push_back({"RLE8 at 4 bits", dibInfo(2, 2, 4, {0}, BI_RLE8, 4)});
  auto small = dibInfo(2, 2, 8, {0});
  // The case is otherwise well formed; only the stated header size drops from 40 to 12.
  ql::store32(&small[0], 12);
  cases.push_back({"short header", small});
  for (auto& c : cases)
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 2, 2, 0, 0, 2, 2, bits, reinterpret_cast<BITMAPINFO*>(c.info.data()),
                            DIB_RGB_COLORS, SRCCOPY), 0) << c.what;
  // An absolute run longer than the data is refused.
  auto rle = dibInfo(4, 1, 8, {0x000000, 0xFF0000}, BI_RLE8, 4);
  ql::store32(&rle[20], 4);
  // A 0 followed by 8 announces 8 literal pixels, but only 2 bytes are left.
  const uint8_t bad[4] = {0, 8, 1, 1};
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 1, 0, 0, 4, 1, bad, reinterpret_cast<BITMAPINFO*>(rle.data()), DIB_RGB_COLORS,
                          SRCCOPY), 0);
  const uint8_t good[6] = {3, 1, 0, 0, 0, 1};  // three pixels of colour 1, end of line, end of picture
  // The stated size must follow the data, which is now 6 bytes instead of 4.
  ql::store32(&rle[20], 6);
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 1, 0, 0, 4, 1, good, reinterpret_cast<BITMAPINFO*>(rle.data()), DIB_RGB_COLORS,
                          SRCCOPY), 1);
  EXPECT_EQ(s.at(2, 0), 0x00FF0000u);
  // The run stops after three pixels. The fourth is drawn as colour 0, black, instead of keeping
  // the white of the surface.
  EXPECT_EQ(s.at(3, 0), 0u);
  ql::platform::gdi::ReleaseSurfaceDC(dc);
}

TEST(GdiPalette, SystemPaletteHasTheStaticColoursAndRealisesOnAPaletteDisplay) {
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  PALETTEENTRY sys[256];
  ASSERT_EQ(GetSystemPaletteEntries(screen, 0, 256, sys), 256u);
  EXPECT_EQ(sys[0].peRed, 0);
  EXPECT_EQ(sys[7].peRed, 192);
  EXPECT_EQ(sys[249].peRed, 255);
  EXPECT_EQ(sys[249].peGreen, 0);
  EXPECT_EQ(sys[255].peBlue, 255);
  EXPECT_EQ(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE, 0);
  DeleteDC(screen);

  // The switch affects display DCs made from now on, so it comes before CreateDC and is turned
  // back at the end for the tests that follow.
  ql::platform::gdi::SetPaletteDisplay(true);
  HDC pal = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_NE(GetDeviceCaps(pal, RASTERCAPS) & RC_PALETTE, 0);
  EXPECT_EQ(GetDeviceCaps(pal, SIZEPALETTE), 256);
  EXPECT_EQ(GetDeviceCaps(pal, NUMCOLORS), 20);
  // Two bytes of version, two of entry count, then 4 bytes for each of 3 entries.
  std::vector<uint8_t> lp(4 + 3 * 4);
  ql::store16(&lp[0], 0x300);
  ql::store16(&lp[2], 3);
  const uint8_t entries[12] = {10, 20, 30, 0, 255, 255, 255, 0, 40, 50, 60, 0};  // the middle one is static
  std::memcpy(&lp[4], entries, 12);
  HPALETTE hp = CreatePalette(reinterpret_cast<LOGPALETTE*>(lp.data()));
  ASSERT_NE(hp, 0);
  HPALETTE old = SelectPalette(pal, hp, FALSE);
  // Only the two entries that are not static colours need a place of their own in the system
  // palette; white is already there.
  EXPECT_EQ(RealizePalette(pal), 2u);
  EXPECT_EQ(RealizePalette(pal), 0u);  // already in place
  EXPECT_EQ(GetNearestColor(pal, PALETTEINDEX(2)), RGB(40, 50, 60));
  EXPECT_EQ(GetNearestPaletteIndex(hp, RGB(12, 22, 28)), 0u);
  PALETTEENTRY got[3];
  // Five entries are asked for from index 1, but the palette ends at index 2, so two are copied
  // and got[1] is the last.
  EXPECT_EQ(GetPaletteEntries(hp, 1, 5, got), 2u);
  EXPECT_EQ(got[1].peBlue, 60);
  // The palette is taken out of the DC before it is deleted.
  SelectPalette(pal, old, FALSE);
  DeleteObject(hp);
  DeleteDC(pal);
  ql::platform::gdi::SetPaletteDisplay(false);
  LOGPALETTE badVersion{0x200, 1, {{0, 0, 0, 0}}};
  EXPECT_EQ(CreatePalette(&badVersion), 0);
}

}  // namespace
