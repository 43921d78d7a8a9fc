// What the host display hands in: typed text to Windows-1252 characters, the
// scale setting, host pixels to screen pixels, and the damaged-rectangle
// presenter drawing on a software renderer.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "../src/host_input.h"
#include "../src/sdl_present.h"

using ql::platform::user::hostToScreen;
using ql::platform::user::scaleFromSetting;
using ql::platform::user::typedChars;

TEST(HostTextTest, TypedTextBecomesWindows1252Characters) {
  struct Case {
    const char* utf8;
    std::vector<BYTE> want;
  };
  const Case cases[] = {
      {"\xC3\xA9", {0xE9}},                  // é
      {"\xC3\x9F", {0xDF}},                  // ß
      {"\xE2\x82\xAC", {0x80}},              // the euro sign
      {"\xE2\x80\x9C", {0x93}},              // a left double quote
      {"a", {'a'}},
      {"?", {'?'}},                          // a real question mark stays
      {"\xE6\x97\xA5", {}},                  // no Windows-1252 form: dropped
      {"\xF0\x9F\x98\x80", {}},              // an emoji: dropped
      {"a\xC3\xA9\xE6\x97\xA5\xC3\x9F", {'a', 0xE9, 0xDF}},
      {"\x01\x7F\r", {}},                    // control characters are not typed
      {"\xC2\x81", {}},                      // a C1 control, not a character
      {"\xE9", {}},                          // a stray byte, not UTF-8
      {"\xC3", {}},                          // a cut sequence
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(typedChars(c.utf8), c.want) << c.utf8;
}

TEST(HostTextTest, ScaleSettingGivesWholeMagnification) {
  struct Case {
    const char* value;
    float dpi;
    int want;
  };
  const Case cases[] = {
      {"1", 0, 1},      {"2", 0, 2},       {"3", 300, 3},    {"4", 0, 1},     {"0", 0, 1},
      {"", 200, 1},     {"2x", 0, 1},      {"auto", 96, 1},  {"AUTO", 192, 2}, {"auto", 288, 3},
      {"auto", 600, 3}, {"auto", 130, 1},  {"auto", 150, 2}, {"auto", 0, 1},   {"auto", -5, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(scaleFromSetting(c.value, c.dpi), c.want) << c.value << " " << c.dpi;
}

TEST(HostTextTest, HostPixelsMapBackToScreenPixels) {
  struct Case {
    int hx, hy, scale;
    int x, y;
  };
  const Case cases[] = {
      {20, 30, 2, 10, 15}, {21, 31, 2, 10, 15}, {22, 32, 2, 11, 16}, {8, 5, 3, 2, 1},
      {7, 9, 1, 7, 9},     {-4, -1, 2, 0, 0},   {5000, 10, 2, 99, 5}, {7, 7, 0, 7, 7},
  };
  for (const Case& c : cases) {
    POINT p = hostToScreen(c.hx, c.hy, c.scale, 100, 80);
    EXPECT_EQ(p.x, c.x) << c.hx << "," << c.hy << " x" << c.scale;
    EXPECT_EQ(p.y, c.y) << c.hx << "," << c.hy << " x" << c.scale;
  }
}

// The presenter drawing on a software renderer whose target is a surface we
// can read.
class PresenterTest : public ::testing::Test {
 protected:
  static constexpr int kW = 40, kH = 30, kScale = 2;
  void SetUp() override {
    target_ = SDL_CreateRGBSurfaceWithFormat(0, kW * kScale, kH * kScale, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(target_, nullptr);
    renderer_ = SDL_CreateSoftwareRenderer(target_);
    ASSERT_NE(renderer_, nullptr);
    ASSERT_TRUE(presenter_.start(renderer_, kW, kH, kScale));
  }
  void TearDown() override {
    presenter_.stop();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (target_) SDL_FreeSurface(target_);
  }
  uint32_t shown(int hx, int hy) const {
    auto* row = static_cast<const uint32_t*>(target_->pixels) + static_cast<size_t>(hy) * (target_->pitch / 4);
    return row[hx] & 0x00FFFFFFu;
  }
  static void paint(ql::platform::gdi::Surface& s, int x, int y, int w, int h, uint32_t c) {
    for (int yy = y; yy < y + h; ++yy)
      for (int xx = x; xx < x + w; ++xx) s.pixels[static_cast<size_t>(yy) * s.width + xx] = c;
  }
  SDL_Surface* target_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  ql::platform::user::ScaledPresenter presenter_;
};

TEST_F(PresenterTest, OnlyDamagedRectanglesChangeAndPixelsStayWhole) {
  ql::platform::gdi::Surface s(kW, kH, 0x00C0C0C0);
  presenter_.present(s, {});   // the first present shows everything
  EXPECT_EQ(shown(0, 0), 0x00C0C0C0u);
  EXPECT_EQ(shown(kW * kScale - 1, kH * kScale - 1), 0x00C0C0C0u);

  paint(s, 10, 5, 4, 3, 0x00FF0000);   // damaged and reported
  paint(s, 30, 20, 2, 2, 0x000000FF);  // changed but not reported
  RECT d{10, 5, 14, 8};
  presenter_.present(s, {d});
  // Every screen pixel is a 2x2 block of host pixels.
  for (int hy : {10, 11, 15})
    for (int hx : {20, 21, 27}) EXPECT_EQ(shown(hx, hy), 0x00FF0000u) << hx << "," << hy;
  EXPECT_EQ(shown(28, 10), 0x00C0C0C0u);
  EXPECT_EQ(shown(20, 16), 0x00C0C0C0u);
  EXPECT_EQ(shown(60, 40), 0x00C0C0C0u);   // the unreported change is not shown

  presenter_.forgetShown();
  presenter_.present(s, {});
  EXPECT_EQ(shown(60, 40), 0x000000FFu);
  EXPECT_EQ(shown(63, 43), 0x000000FFu);
}

TEST_F(PresenterTest, DamageOutsideTheScreenIsCutAndWrongSizesAreIgnored) {
  ql::platform::gdi::Surface s(kW, kH, 0x00C0C0C0);
  presenter_.present(s, {});
  paint(s, 0, 0, kW, kH, 0x0000FF00);
  presenter_.present(s, {RECT{-5, -5, 2, 2}, RECT{38, 28, 90, 90}});
  EXPECT_EQ(shown(0, 0), 0x0000FF00u);
  EXPECT_EQ(shown(79, 59), 0x0000FF00u);
  EXPECT_EQ(shown(10, 10), 0x00C0C0C0u);
  ql::platform::gdi::Surface other(kW + 1, kH, 0x00FFFFFF);
  presenter_.present(other, {RECT{0, 0, 5, 5}});   // not the size it was made for
  EXPECT_EQ(shown(0, 0), 0x0000FF00u);
}
