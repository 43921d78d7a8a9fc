// LoadBitmap: a bitmap resource of the test program becomes a bitmap of the
// display with the resource's pixels; resources that are cut short or that
// describe no bitmap we draw give 0.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/windows.h"

namespace {

HINSTANCE self() { return GetModuleHandle("platform_tests"); }

COLORREF pixelOf(HBITMAP b, int x, int y) {
  HDC screen = GetDC(0);
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(0, screen);
  HGDIOBJ old = SelectObject(dc, b);
  COLORREF c = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteDC(dc);
  return c;
}

// The header of a packed DIB.
std::string header(int32_t w, int32_t h, uint16_t bpp, uint32_t compression = BI_RGB, uint32_t image = 0,
                   uint32_t used = 0, uint32_t size = 40) {
  std::string d(size, '\0');
  auto put = [&](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) d[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  put(0, size, 4);
  put(4, static_cast<uint32_t>(w), 4);
  put(8, static_cast<uint32_t>(h), 4);
  put(12, 1, 2);
  put(14, bpp, 2);
  put(16, compression, 4);
  put(20, image, 4);
  put(32, used, 4);
  return d;
}

// A module holding bitmaps (type 2) named "B0", "B1", ... in the image layout
// of docs/resources.md.
HINSTANCE moduleOf(const char* name, const std::vector<std::string>& bitmaps) {
  std::string pool;
  for (size_t i = 0; i < bitmaps.size(); ++i) pool += std::string("\x02" "B") + static_cast<char>('0' + i);
  const size_t r = bitmaps.size();
  std::vector<BYTE> img(24 + 16 + 16 * r, 0);
  const size_t poolAt = img.size();
  img.insert(img.end(), pool.begin(), pool.end());
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) img[at + i] = static_cast<BYTE>((v >> (8 * i)) & 0xFF);
  };
  std::memcpy(img.data(), "QLRS", 4);
  img[4] = 1;
  put32(8, 1);
  put32(12, static_cast<uint32_t>(r));
  put32(16, static_cast<uint32_t>(poolAt));
  put32(20, static_cast<uint32_t>(pool.size()));
  put32(24, 2);
  put32(32, static_cast<uint32_t>(r));
  for (size_t i = 0; i < r; ++i) {
    while (img.size() % 4) img.push_back(0);
    const size_t at = img.size();
    img.insert(img.end(), bitmaps[i].begin(), bitmaps[i].end());
    put32(40 + 16 * i, 0x80000000u | static_cast<uint32_t>(3 * i));
    put32(40 + 16 * i + 4, static_cast<uint32_t>(at));
    put32(40 + 16 * i + 8, static_cast<uint32_t>(bitmaps[i].size()));
  }
  return PlatformRegisterModule(name, img.data(), static_cast<DWORD>(img.size()));
}

TEST(LoadBitmap, ResourceOfTheProgramKeepsItsPixels) {
  ASSERT_TRUE(PlatformInitDisplay("headless", 640, 480));
  // The resource: 4 x 2, 24 bits, bottom-up rows of blue, green, red bytes.
  HRSRC r = FindResource(self(), "ARROW", RT_BITMAP);
  ASSERT_NE(r, 0);
  HGLOBAL g = LoadResource(self(), r);
  const auto* dib = static_cast<const BYTE*>(LockResource(g));
  HBITMAP b = LoadBitmap(self(), "arrow");
  ASSERT_NE(b, 0);
  BITMAP bm{};
  GetObject(b, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 4);
  EXPECT_EQ(bm.bmHeight, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      const BYTE* p = dib + 40 + (1 - y) * 12 + 3 * x;
      EXPECT_EQ(pixelOf(b, x, y), RGB(p[2], p[1], p[0])) << x << "," << y;
    }
  UnlockResource(g);
  FreeResource(g);
  DeleteObject(b);
  EXPECT_EQ(LoadBitmap(self(), "NOSUCH"), 0);
  EXPECT_EQ(LoadBitmap(self(), nullptr), 0);
  EXPECT_EQ(LoadBitmap(self(), MAKEINTRESOURCE(999)), 0);
}

TEST(LoadBitmap, PalettedAndTopDownBitmapsLoad) {
  ASSERT_TRUE(PlatformInitDisplay("headless", 640, 480));
  // 8 bits with two colours used: index 1 is green. 2 x 2, top-down.
  std::string pal = header(2, -2, 8, BI_RGB, 0, 2);
  pal += std::string("\x00\x00\xFF\x00" "\x00\xFF\x00\x00", 8);   // red, green (blue, green, red, 0)
  pal += std::string("\x00\x01\x00\x00" "\x01\x01\x00\x00", 8);   // rows of 4 bytes
  HINSTANCE m = moduleOf("LOADBMPGOOD", {pal});
  ASSERT_NE(m, 0);
  HBITMAP b = LoadBitmap(m, "B0");
  ASSERT_NE(b, 0);
  EXPECT_EQ(pixelOf(b, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(pixelOf(b, 1, 0), RGB(0, 255, 0));
  EXPECT_EQ(pixelOf(b, 0, 1), RGB(0, 255, 0));
  DeleteObject(b);
}

TEST(LoadBitmap, CoreAndLongHeadersLoad) {
  ASSERT_TRUE(PlatformInitDisplay("headless", 640, 480));
  // A core header: 2 x 1 at 1 bit, colours as 3-byte entries (black, blue).
  std::string core("\x0C\0\0\0\x02\0\x01\0\x01\0\x01\0", 12);
  core += std::string("\0\0\0" "\xFF\0\0", 6);
  core += std::string("\x40\0\0\0", 4);   // pixel 0 index 0, pixel 1 index 1
  // A 108-byte header: the colour table follows the whole header.
  std::string v4 = header(1, 1, 8, BI_RGB, 0, 1, 108);
  v4 += std::string("\x00\x80\x00\x00", 4);
  v4 += std::string("\0\0\0\0", 4);
  HINSTANCE m = moduleOf("LOADBMPHDRS", {core, v4, core.substr(0, 20)});
  ASSERT_NE(m, 0);
  HBITMAP b = LoadBitmap(m, "B0");
  ASSERT_NE(b, 0);
  EXPECT_EQ(pixelOf(b, 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(pixelOf(b, 1, 0), RGB(0, 0, 255));
  DeleteObject(b);
  b = LoadBitmap(m, "B1");
  ASSERT_NE(b, 0);
  EXPECT_EQ(pixelOf(b, 0, 0), RGB(0, 128, 0));
  DeleteObject(b);
  EXPECT_EQ(LoadBitmap(m, "B2"), 0);   // core bitmap cut short
}

TEST(LoadBitmap, DamagedResourcesGiveNoBitmap) {
  ASSERT_TRUE(PlatformInitDisplay("headless", 640, 480));
  const std::string pixels24(8, '\x7F');   // 2 x 1 at 24 bits: one padded row
  std::string longHeader = header(2, 1, 24);
  longHeader[0] = 124;   // claims a header longer than the resource
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"shorter than a header", header(2, 1, 24).substr(0, 39)},
      {"pixels cut short", header(2, 1, 24) + pixels24.substr(0, 7)},
      {"header past the data", longHeader + pixels24},
      {"zero width", header(0, 1, 24) + pixels24},
      {"zero height", header(2, 0, 24) + pixels24},
      {"16 bits", header(2, 1, 16) + pixels24},
      {"more colours than the depth holds", header(2, 1, 1, BI_RGB, 0, 3) + std::string(12 + 4, '\0')},
      {"colour table cut short", header(2, 1, 8) + std::string(100, '\0')},
      {"RLE image past the data", header(2, 1, 8, BI_RLE8, 4000, 1) + std::string(4 + 4, '\0')},
      {"unknown compression", header(2, 1, 24, 9) + pixels24},
  };
  std::vector<std::string> all;
  for (const Case& c : cases) all.push_back(c.bytes);
  HINSTANCE m = moduleOf("LOADBMPBAD", all);
  ASSERT_NE(m, 0);
  for (size_t i = 0; i < all.size(); ++i) {
    char name[3] = {'B', static_cast<char>('0' + i), 0};
    EXPECT_EQ(LoadBitmap(m, name), 0) << cases[i].what;
  }
}

}  // namespace
