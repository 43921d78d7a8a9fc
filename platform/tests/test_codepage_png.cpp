// Text of other code pages read as Windows-1252 (characters of one and of
// several bytes, what has no Windows-1252 form, code pages the host does not
// know), and PNG images read into DIBs within their bounds.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/surface.h"

namespace {

// What a decoder answers for each byte, -1 where a character is not whole yet.
std::vector<int> decoded(int codepage, const std::vector<uint8_t>& bytes) {
  ql::platform::codepage::Decoder d(codepage);
  std::vector<int> out;
  for (uint8_t b : bytes) out.push_back(d.put(b));
  return out;
}

TEST(CodePage, BytesBecomeTheirWindows1252Characters) {
  constexpr int I = ql::platform::codepage::kIncomplete;
  struct Case {
    int codepage;
    std::vector<uint8_t> bytes;
    std::vector<int> chars;
  };
  const Case cases[] = {
      {437, {'a', 0x81, 0xE1, 0xB0}, {'a', 0xFC, 0xDF, '?'}},     // a box-drawing shade has no form
      {10000, {0x8E, 0xA5}, {0xE9, 0x95}},                        // Mac Roman: é, bullet
      {1251, {0xC0, 0xB9}, {'?', '?'}},                           // Cyrillic А, the numero sign
      {932, {0x82, 0xA0, 'A', 0x81, 0x40}, {I, '?', 'A', I, '?'}},  // two-byte characters: hiragana, ideographic space
      {65001, {0xC3, 0xA9, 0xE2, 0x82, 0xAC}, {I, 0xE9, I, I, 0x80}},  // UTF-8: é, the euro sign
      {65001, {0xFF, 'x'}, {'?', 'x'}},                           // no such sequence
      {1252, {0x80, 0x9F}, {0x80, 0x9F}},
      {99999, {0xE9}, {0xE9}},                                    // unknown: as it stands
  };
  for (const Case& c : cases) EXPECT_EQ(decoded(c.codepage, c.bytes), c.chars) << c.codepage;
  EXPECT_TRUE(ql::platform::codepage::Decoder(99999).passes());
  EXPECT_FALSE(ql::platform::codepage::Decoder(437).passes());

  ql::platform::codepage::Decoder d(932);
  EXPECT_EQ(d.put(0x82), ql::platform::codepage::kIncomplete);
  d.reset();
  EXPECT_EQ(d.put('A'), 'A') << "a reset drops the character begun";
}

// The bytes of a PNG file of a surface.
std::vector<uint8_t> pngOf(const ql::platform::gdi::Surface& s) {
  const std::string path = ::testing::TempDir() + "codepage_png.png";
  EXPECT_TRUE(ql::platform::gdi::SavePng(s, path));
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  return bytes;
}

TEST(Png, AnImageBecomesABottomUpDibWithinItsBounds) {
  ql::platform::gdi::Surface s(3, 2, 0x00FFFFFF);
  s.pixels[0] = 0x00FF0000;  // top left red
  s.pixels[5] = 0x000000FF;  // bottom right blue
  const std::vector<uint8_t> png = pngOf(s);
  const std::vector<uint8_t> dib = ql::platform::gdi::DibOfPng(png.data(), png.size(), 16, 1024);
  ASSERT_EQ(dib.size(), 40u + 2 * 12);  // rows of 9 bytes padded to 12
  EXPECT_EQ(ql::load32(dib.data() + 4), 3u);
  EXPECT_EQ(ql::load32(dib.data() + 8), 2u);
  EXPECT_EQ(ql::load16(dib.data() + 14), 24);
  const uint8_t* bottom = dib.data() + 40;
  const uint8_t* top = bottom + 12;
  EXPECT_EQ(std::vector<uint8_t>(top, top + 3), (std::vector<uint8_t>{0, 0, 255})) << "blue, green, red";
  EXPECT_EQ(std::vector<uint8_t>(bottom + 6, bottom + 9), (std::vector<uint8_t>{255, 0, 0}));

  EXPECT_TRUE(ql::platform::gdi::DibOfPng(png.data(), png.size(), 2, 1024).empty()) << "wider than allowed";
  EXPECT_TRUE(ql::platform::gdi::DibOfPng(png.data(), png.size(), 16, 63).empty()) << "more bytes than allowed";
  EXPECT_TRUE(ql::platform::gdi::DibOfPng(png.data(), png.size() / 2, 16, 1024).empty()) << "cut short";
  const std::vector<uint8_t> junk(64, 0x89);
  EXPECT_TRUE(ql::platform::gdi::DibOfPng(junk.data(), junk.size(), 16, 1024).empty());
  EXPECT_TRUE(ql::platform::gdi::DibOfPng(nullptr, 0, 16, 1024).empty());
}

}  // namespace
