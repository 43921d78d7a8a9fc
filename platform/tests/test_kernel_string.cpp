// Windows-1252 string routines: comparison order, case mapping, UTF-8 edges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp1252.h"
#include "platform/kernel.h"

namespace {

// Reduces a comparison result to -1, 0 or 1, so the tables can state an order without fixing how
// large a value the compare functions return; a result of 7 counts as 1.
int sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

TEST(KernelString, ComparisonOrder) {
  // cmp is the expected sign from lstrcmp and cmpi the one from lstrcmpi. The "Zebra" row rules
  // out plain byte order: 'Z' is 0x5A and 'a' is 0x61, yet "Zebra" must sort after "apple".
  struct Case { const char* a; const char* b; int cmp; int cmpi; };
  const Case cases[] = {
      {"abc", "abc", 0, 0},
      {"a", "b", -1, -1},
      {"a", "A", -1, 0},        // a lower-case letter sorts before its capital
      {"A", "b", -1, -1},       // case decides only between equal letters
      {"B", "a", 1, 1},
      {"ab", "abc", -1, -1},
      {"", "a", -1, -1},
      {"\xE9", "\xC9", -1, 0},  // é / É
      {"\x9A", "\x8A", -1, 0},  // š / Š
      {"\xFF", "\x9F", -1, 0},  // ÿ / Ÿ
      {"Zebra", "apple", 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sign(lstrcmp(c.a, c.b)), c.cmp) << c.a << " vs " << c.b;
    // Swapping the arguments must flip the sign, so the table needs no mirrored rows.
    EXPECT_EQ(sign(lstrcmp(c.b, c.a)), -c.cmp) << c.b << " vs " << c.a;
    EXPECT_EQ(sign(lstrcmpi(c.a, c.b)), c.cmpi) << c.a << " vs " << c.b;
    EXPECT_EQ(sign(lstrcmpi(c.b, c.a)), -c.cmpi) << c.b << " vs " << c.a;
  }
  // A null pointer compares equal to an empty string.
  EXPECT_EQ(lstrcmp(nullptr, ""), 0);
  EXPECT_EQ(lstrcmpi("", nullptr), 0);
}

TEST(KernelString, ComparisonIsATotalOrder) {
  const std::vector<std::string> words = {"a", "A", "ab", "aB", "Ab", "b", "\xE9", "\xC9", "e", "E", "", "\x8A", "\x9A", "z"};
  for (const auto& x : words)
    for (const auto& y : words)
      for (const auto& z : words) {
        if (lstrcmp(x.c_str(), y.c_str()) < 0 && lstrcmp(y.c_str(), z.c_str()) < 0) {
          EXPECT_LT(lstrcmp(x.c_str(), z.c_str()), 0) << x << " " << y << " " << z;
        }
        // Uses <= because different words can tie here: "ab" and "aB" compare equal without case,
        // and such ties must carry through to the third word as well.
        if (lstrcmpi(x.c_str(), y.c_str()) <= 0 && lstrcmpi(y.c_str(), z.c_str()) <= 0) {
          EXPECT_LE(lstrcmpi(x.c_str(), z.c_str()), 0) << x << " " << y << " " << z;
        }
      }
  // Only identical words may give 0, so a difference in case alone still has to decide the order.
  for (const auto& x : words)
    for (const auto& y : words)
      EXPECT_EQ(lstrcmp(x.c_str(), y.c_str()) == 0, x == y) << x << " " << y;
}

TEST(KernelString, CaseMappingOfAccentedLetters) {
  // The distance between partners varies: 0x20 for 0xC9 and 0xE9, 0x10 for 0x8A and 0x9A, 0x60 for
  // 0x9F and 0xFF. One fixed offset would fail some rows.
  struct Pair { uint8_t upper, lower; };
  const Pair pairs[] = {{'A', 'a'}, {'Z', 'z'}, {0xC0, 0xE0}, {0xC9, 0xE9}, {0xD6, 0xF6},
                        {0xD8, 0xF8}, {0xDE, 0xFE}, {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8E, 0x9E}, {0x9F, 0xFF}};
  for (const Pair& p : pairs) {
    char s[3] = {static_cast<char>(p.lower), static_cast<char>(p.upper), 0};
    AnsiUpper(s);
    // The cast matters where char is signed: 0xC9 would otherwise compare as -55.
    EXPECT_EQ(static_cast<uint8_t>(s[0]), p.upper);
    EXPECT_EQ(static_cast<uint8_t>(s[1]), p.upper);
    AnsiLower(s);
    EXPECT_EQ(static_cast<uint8_t>(s[0]), p.lower);
    EXPECT_EQ(static_cast<uint8_t>(s[1]), p.lower);
    EXPECT_TRUE(IsCharUpper(static_cast<char>(p.upper)));
    EXPECT_TRUE(IsCharLower(static_cast<char>(p.lower)));
    EXPECT_TRUE(IsCharAlpha(static_cast<char>(p.upper)));
  }
  // No case partner: × ÷ ß µ ƒ and the digits stay as they are.
  for (int c : {0xD7, 0xF7, 0xDF, 0xB5, 0x83, int{'5'}, int{'@'}}) {
    char s[2] = {static_cast<char>(c), 0};
    AnsiUpper(s);
    EXPECT_EQ(static_cast<uint8_t>(s[0]), c);
    AnsiLower(s);
    EXPECT_EQ(static_cast<uint8_t>(s[0]), c);
    // The same character passed as a pointer value instead of a string must also come back
    // unchanged.
    EXPECT_EQ(AnsiUpper(reinterpret_cast<LPSTR>(static_cast<uintptr_t>(c))), reinterpret_cast<LPSTR>(static_cast<uintptr_t>(c)));
  }
  EXPECT_FALSE(IsCharAlpha(static_cast<char>(0xD7)));
  EXPECT_FALSE(IsCharAlpha('5'));
  EXPECT_TRUE(IsCharAlphaNumeric('5'));
}

TEST(KernelString, CaseMappingRoundTripsOverAllBytes) {
  namespace cp = ql::platform::cp1252;
  for (int c = 1; c < 256; ++c) {
    auto b = static_cast<uint8_t>(c);
    if (cp::isUpper(b)) {
      EXPECT_EQ(cp::toUpper(cp::toLower(b)), b) << c;
      // The second half admits a capital that has no lower-case partner and so maps to itself.
      EXPECT_TRUE(cp::isLower(cp::toLower(b)) || cp::toLower(b) == b) << c;
    }
    if (cp::toUpper(b) != b) {
      EXPECT_TRUE(cp::isLower(b)) << c;
      // If two lower-case bytes shared one capital, one of them would fail to come back here.
      EXPECT_EQ(cp::toLower(cp::toUpper(b)), b) << c;
    }
    EXPECT_FALSE(cp::isUpper(b) && cp::isLower(b)) << c;
  }
}

TEST(KernelString, CharacterFormOfAnsiUpperAndLower) {
  // Puts the character code itself in the pointer argument. It is no address, and the result comes
  // back in the same form.
  auto asChar = [](int c) { return reinterpret_cast<LPSTR>(static_cast<uintptr_t>(c)); };
  EXPECT_EQ(AnsiUpper(asChar('q')), asChar('Q'));
  EXPECT_EQ(AnsiUpper(asChar(0xE9)), asChar(0xC9));
  EXPECT_EQ(AnsiUpper(asChar(0x9A)), asChar(0x8A));
  EXPECT_EQ(AnsiUpper(asChar(0xFF)), asChar(0x9F));
  EXPECT_EQ(AnsiLower(asChar(0x9F)), asChar(0xFF));
  EXPECT_EQ(AnsiLower(asChar('Q')), asChar('q'));
}

TEST(KernelString, BufferFormsConvertEmbeddedZeros) {
  // There is no terminator, so the length argument alone sets where conversion ends; the zero at
  // index 1 must not stop it.
  char buf[5] = {'a', 0, static_cast<char>(0xE9), 'z', 'q'};
  EXPECT_EQ(AnsiUpperBuff(buf, 4), 4u);
  EXPECT_EQ(buf[0], 'A');
  EXPECT_EQ(buf[1], 0);
  EXPECT_EQ(static_cast<uint8_t>(buf[2]), 0xC9);
  EXPECT_EQ(buf[3], 'Z');
  EXPECT_EQ(buf[4], 'q') << "nothing past the length is touched";
  AnsiLowerBuff(buf, 5);
  // Both strings get an explicit length, since one built from a bare literal would end at the zero
  // after 'a'.
  EXPECT_EQ(std::string(buf, 5), std::string("a\0\xE9zq", 5));
}

TEST(KernelString, Utf8RoundTripOfEveryByte) {
  namespace cp = ql::platform::cp1252;
  std::string all;
  // Includes bytes such as 0x81 that Windows-1252 assigns no character; they must survive the
  // round trip too.
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  std::string utf8 = cp::toUtf8(all);
  EXPECT_EQ(cp::fromUtf8(utf8), all);
  EXPECT_EQ(cp::toUtf8("\x80"), "\xE2\x82\xAC");
  EXPECT_EQ(cp::toUtf8("\xE9"), "\xC3\xA9");
  EXPECT_EQ(cp::toUtf8("\x9F"), "\xC5\xB8");
}

TEST(KernelString, Utf8DecodingOfBadInput) {
  namespace cp = ql::platform::cp1252;
  // Two outcomes are told apart: a well-formed sequence with no counterpart becomes a single '?',
  // however many bytes it had, while malformed bytes pass through unchanged.
  struct Case { std::string in, out; };
  const Case cases[] = {
      {"\xE4\xB8\xAD", "?"},                        // no Windows-1252 form
      {"\xF0\x9F\x98\x80", "?"},                    // outside the BMP
      {"\xC0\x80", "\xC0\x80"},                     // overlong NUL stays bytes
      {"\xC0\xAF", "\xC0\xAF"},                     // overlong '/'
      {"\xE0\x80\xAF", "\xE0\x80\xAF"},             // overlong '/' in three bytes
      {"\xED\xA0\x80", "\xED\xA0\x80"},             // a surrogate
      {"\xF4\x90\x80\x80", "\xF4\x90\x80\x80"},     // past U+10FFFF
      {"abc\xC3", "abc\xC3"},                       // cut short
      {"\xC3(", "\xC3("},                           // bad continuation
      {"caf\xC3\xA9", "caf\xE9"},
  };
  for (const Case& c : cases) EXPECT_EQ(cp::fromUtf8(c.in), c.out);
  // A decoder that accepted 0xC0 0x80 would yield a zero byte and cut the text short for code that
  // reads it as a C string.
  for (const Case& c : cases) EXPECT_EQ(cp::fromUtf8(c.in).find('\0'), std::string::npos);
}

}  // namespace
