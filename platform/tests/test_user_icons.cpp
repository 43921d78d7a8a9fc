// Program icons and cursors from a module's resources.
#include <gtest/gtest.h>

#include <vector>

#include "../src/user_picture.h"
#include "platform/windows.h"

namespace {

HINSTANCE self() { return GetModuleHandle("platform_tests"); }

// A memory DC over a 40 x 40 bitmap filled with one colour.
struct Canvas {
  HDC dc = CreateCompatibleDC(0);
  HBITMAP bm = CreateBitmap(40, 40, 1, 24, nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  explicit Canvas(COLORREF fill) {
    HBRUSH b = CreateSolidBrush(fill);
    RECT r{0, 0, 40, 40};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bm);
  }
  COLORREF at(int x, int y) const { return GetPixel(dc, x, y); }
};

TEST(ProgramIcons, DrawTheirOpaquePixelsAndLetTheRestThrough) {
  HICON face = LoadIcon(self(), "face");   // names are case-blind
  ASSERT_NE(face, 0);
  EXPECT_EQ(LoadIcon(self(), "FACE"), face);   // one handle per resource
  EXPECT_EQ(PlatformIconId(face), 0u);         // not one of the system's
  Canvas c(RGB(0, 255, 0));
  ASSERT_TRUE(DrawIcon(c.dc, 4, 4, face));
  // The 32 x 32 image is chosen over the 16 x 16 one: a red square from 8 to 24.
  EXPECT_EQ(c.at(4 + 16, 4 + 16), RGB(255, 0, 0));
  EXPECT_EQ(c.at(4 + 8, 4 + 8), RGB(255, 0, 0));
  EXPECT_EQ(c.at(4 + 7, 4 + 7), RGB(0, 255, 0));      // see-through
  EXPECT_EQ(c.at(4 + 24, 4 + 24), RGB(0, 255, 0));
  EXPECT_EQ(c.at(4, 4), RGB(255, 0, 255));            // white over see-through inverts
  EXPECT_EQ(c.at(2, 2), RGB(0, 255, 0));              // nothing outside the icon
  EXPECT_TRUE(DestroyIcon(face));
  EXPECT_FALSE(DrawIcon(c.dc, 0, 0, face));
  EXPECT_FALSE(DestroyIcon(face));
  EXPECT_NE(LoadIcon(self(), "FACE"), 0);   // loads again after being destroyed
}

TEST(ProgramIcons, MissingOrDamagedPicturesGiveNoHandle) {
  EXPECT_EQ(LoadIcon(self(), "NOSUCHICON"), 0);
  EXPECT_EQ(LoadIcon(self(), "HAND"), 0);        // a cursor is no icon
  EXPECT_EQ(LoadCursor(self(), "FACE"), 0);      // and the other way round
  EXPECT_EQ(LoadIcon(self(), "APPICON"), 0);     // its images lack colour tables and masks
  EXPECT_EQ(LoadIcon(self(), MAKEINTRESOURCE(999)), 0);
}

TEST(ProgramIcons, ImagesOfEveryDepthDecodeAndBadOnesAreRefused) {
  // A 2 x 2 image of 24 bits a pixel: rows bottom-up, then the mask.
  std::vector<BYTE> img(40 + 2 * 8 + 2 * 4, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) img[at + i] = static_cast<BYTE>(v >> (8 * i));
  };
  put32(0, 40);
  put32(4, 2);
  put32(8, 4);
  img[12] = 1;
  img[14] = 24;
  // Bottom row: blue, green; top row: red, white (BGR bytes).
  const BYTE bottom[6] = {255, 0, 0, 0, 255, 0}, top[6] = {0, 0, 255, 255, 255, 255};
  std::copy(bottom, bottom + 6, img.begin() + 40);
  std::copy(top, top + 6, img.begin() + 48);
  img[56 + 4] = 0x40;   // mask of the top row: its second pixel shows through
  ql::platform::user::Picture p;
  ASSERT_TRUE(ql::platform::user::decodePicture(img.data(), img.size(), p));
  EXPECT_EQ(p.width, 2);
  EXPECT_EQ(p.height, 2);
  EXPECT_EQ(p.color[0], 0xFF0000u);
  EXPECT_EQ(p.color[2], 0x0000FFu);
  EXPECT_EQ(p.color[3], 0x00FF00u);
  EXPECT_EQ(p.transparent[1], 1);
  EXPECT_EQ(p.transparent[0], 0);
  struct Damage {
    const char* what;
    size_t at;
    uint32_t value;
  };
  const Damage damages[] = {{"header size", 0, 12},     {"odd height", 8, 3},     {"no width", 4, 0},
                            {"huge width", 4, 100000},  {"planes", 12, 2},        {"depth", 14, 16},
                            {"compressed", 16, 1},      {"header past the end", 0, 400}};
  for (const Damage& d : damages) {
    std::vector<BYTE> bad = img;
    if (d.at == 12 || d.at == 14) {
      bad[d.at] = static_cast<BYTE>(d.value);
    } else {
      for (int i = 0; i < 4; ++i) bad[d.at + i] = static_cast<BYTE>(d.value >> (8 * i));
    }
    EXPECT_FALSE(ql::platform::user::decodePicture(bad.data(), bad.size(), p)) << d.what;
  }
  for (size_t cut = 0; cut < img.size(); cut += 7)
    EXPECT_FALSE(ql::platform::user::decodePicture(img.data(), cut, p)) << "cut at " << cut;
}

TEST(ProgramCursors, LoadSetAndDestroy) {
  HCURSOR pointer = LoadCursor(self(), "POINTER");
  ASSERT_NE(pointer, 0);
  EXPECT_EQ(PlatformCursorId(pointer), 0u);
  HCURSOR before = SetCursor(pointer);
  EXPECT_EQ(GetCursor(), pointer);
  // A cursor draws like an icon, from its top-left corner: its black
  // diagonal starts at the hot spot (3, 4).
  Canvas c(RGB(0, 0, 255));
  ASSERT_TRUE(DrawIcon(c.dc, 0, 0, pointer));
  EXPECT_EQ(c.at(3, 4), RGB(0, 0, 0));
  EXPECT_EQ(c.at(8, 9), RGB(0, 0, 0));
  EXPECT_EQ(c.at(5, 20), RGB(255, 255, 255));
  EXPECT_EQ(c.at(4, 4), RGB(0, 0, 255));
  // Destroying the cursor in use puts the arrow back.
  EXPECT_TRUE(DestroyCursor(pointer));
  EXPECT_EQ(PlatformCursorId(GetCursor()), 32512u);
  SetCursor(before);
}

}  // namespace
