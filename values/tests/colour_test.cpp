// Colours, colour tables, points, rectangles and icons.
#include <gtest/gtest.h>

#include "platform/kernel.h"
#include "values/colour.h"
#include "values/geom.h"
#include "values/tests/value_fixture.h"

namespace {

using ColourTest = valuetest::ValueTest;

// Drives the colour, colour table, point, rectangle and icon conversions of the value layer in
// both directions. Most tests are tables: a row holds an input and its expected text, payload or
// refusal, and one loop feeds the rows to the code under test. Colours go from payload to text and
// back, sit inside a value word, and are saved and loaded again. The larger kinds live on the
// fixture's heap and are read through heap pointers. Refused input is checked by the error class
// and code left in the shared context, so the error is cleared between cases.
std::string hls(PLCONTEXT* ctx, DWORD payload) {
  char t[64];
  EXPECT_TRUE(ql::value::colourHlsText(ctx, payload, t, sizeof t));
  return t;
}
// Packs red into the lowest byte, then green, then blue, the payload order the other tests rely
// on. rgb(200, 100, 50) gives 0x3264C8.
DWORD rgb(int r, int g, int b) { return static_cast<DWORD>(r | g << 8 | b << 16); }

// The text holds hue in degrees, then lightness and saturation in percent. Grey 128 has the
// lightness 512 of 1020, which is 50.196 percent and prints as 50.1875, a whole number of
// sixteenths.
TEST_F(ColourTest, RgbToHlsTexts) {
  struct Case {
    DWORD payload;
    const char* text;
  };
  const Case cases[] = {
      {rgb(255, 0, 0), "0,50,100"},     {rgb(0, 255, 0), "120,50,100"}, {rgb(0, 0, 255), "240,50,100"},
      {rgb(255, 255, 0), "60,50,100"},  {rgb(0, 128, 255), "210,50,100"}, {rgb(255, 255, 255), "0,100,0"},
      {rgb(0, 0, 0), "0,0,0"},          {rgb(128, 128, 128), "0,50.1875,0"}, {rgb(200, 100, 50), "20,49,60"},
  };
  for (const Case& c : cases) EXPECT_EQ(hls(&ctx, c.payload), c.text) << std::hex << c.payload;
  LONG h, l, s;
  // White has no saturation, and hue is then reported as 0. Lightness is twice the sum of the
  // largest and smallest component, so white reaches the top of the scale: 2 * (255 + 255) = 1020.
  EXPECT_EQ(COLORRGBTOHLS(&ctx, rgb(255, 255, 255), &h, &l, &s), 0);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(l, 1020);
  // The return value repeats the saturation. Here lightness is 2 * (200 + 50) = 500, and
  // saturation is 150 / 250 of 1020 = 612, printed as 60 percent in the table above.
  LONG sat = COLORRGBTOHLS(&ctx, rgb(200, 100, 50), &h, &l, &s);
  EXPECT_EQ((std::vector<LONG>{h, l, s, sat}), (std::vector<LONG>{20, 500, 612, 612}));
}

// Both notations yield the same red-lowest payload. HLS results are rounded: "30,40,60" gives
// components of 163.2, 102 and 40.8, stored as A3, 66 and 29. An RGB component is cut instead, so
// 12.9 becomes 12. Hue 360 is accepted and equals hue 0, and trailing blanks are allowed.
TEST_F(ColourTest, ColourTextsParse) {
  struct Case {
    const char* text;
    BOOL fRgb;
    bool ok;
    DWORD payload;
  };
  const Case cases[] = {
      {"0,50,100", FALSE, true, 0x0000FF},   {"120,50,100", FALSE, true, 0x00FF00},
      {"240,50,100", FALSE, true, 0xFF0000}, {"0,25,100", FALSE, true, 0x000080},
      {"30,40,60", FALSE, true, 0x2966A3},   {"210,50,100", FALSE, true, 0xFF8000},
      {"360,50,100", FALSE, true, 0x0000FF}, {"0,101,0", FALSE, false, 0},
      {"-1,50,50", FALSE, false, 0},         {"255,0,0", TRUE, true, 0x0000FF},
      {"12.9,0,0", TRUE, true, 0x00000C},    {"1,2,3  ", TRUE, true, 0x030201},
      {"256,0,0", TRUE, false, 0},           {"1,2", TRUE, false, 0},
      {"1,2,3,4", TRUE, false, 0},           {"1,,3", TRUE, false, 0},
      {"", TRUE, false, 0},                  {"red", TRUE, false, 0},
  };
  for (const Case& c : cases) {
    // Differs from the expected payloads, so a parse that reports success without storing its
    // result is noticed.
    DWORD p = 0xDEAD;
    EXPECT_EQ(VALUEPARSECOLOR(&ctx, str(c.text), c.fRgb, &p) != 0, c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(p, c.payload) << c.text;
    } else {
      EXPECT_EQ(ctx.err.wClass, 3) << c.text;
      EXPECT_EQ(ctx.err.wCode, 8027) << c.text;
    }
    // The error checks read the shared context; an error left over from one row could satisfy the
    // checks of the next.
    clearError();
  }
  DWORD p;
  EXPECT_FALSE(VALUEPARSECOLOR(&ctx, str("256,0,0"), TRUE, &p));
  EXPECT_EQ(message(), "Ce n'est pas une couleur valide: 256.");  // the offending component
  clearError();
  // The empty value takes another path than a string without characters: it reports 8144, while
  // the "" row above reports 8027.
  EXPECT_FALSE(VALUEPARSECOLOR(&ctx, VALUE_EMPTY, TRUE, &p));
  EXPECT_EQ(ctx.err.wCode, 8144);
}

// A colour value carries its payload in the word itself, below the bits that tell the kind. The
// payload stays RGB for both kinds; the kind decides whether the text shows RGB or HLS, so 0xFF
// prints as "255,0,0" or "0,50,100".
TEST_F(ColourTest, ColourWordsConvertAndRoundTrip) {
  VALUE red = 0;
  ASSERT_TRUE(VALUENEWCOLOR(&ctx, &red, 0xFF, TRUE));
  EXPECT_EQ(red, 0x800000FFu);
  EXPECT_EQ(textOf(red), "255,0,0");
  ASSERT_TRUE(VALUENEWCOLOR(&ctx, &red, 0xFF, FALSE));
  EXPECT_EQ(red, 0x0C0000FFu);
  EXPECT_EQ(textOf(red), "0,50,100");
  for (WORD kind : {VK_HLSCOLOR, VK_RGBCOLOR}) {
    // These colours have whole-number HLS texts, so printing loses nothing and the parsed word
    // must equal the original bit for bit.
    for (DWORD p : {rgb(255, 0, 0), rgb(0, 128, 255), rgb(255, 255, 255), rgb(0, 0, 0), rgb(255, 0, 255)}) {
      VALUE v = MAKEVALUE(kind, p), back = 0;
      ASSERT_TRUE(VALUEFROMSTRING(&ctx, kind, &back, str(textOf(v))));
      EXPECT_EQ(back, v) << kind << " " << textOf(v);
      std::vector<BYTE> bytes = save(v);
      // The saved size is the same for both kinds and does not depend on the colour.
      EXPECT_EQ(bytes.size(), 6u);
      EXPECT_EQ(load(bytes), v);
    }
  }
  BYTE c[4];
  // The string is parsed as RGB and written as four native bytes, red first: 1, 2, 3, 0.
  ASSERT_TRUE(VALUETOC(&ctx, VK_RGBCOLOR, c, 4, str("1,2,3")));
  EXPECT_EQ(ql::load32(c), 0x030201u);
}

TEST_F(ColourTest, ColourTablesPrintAndParseSixtyFourLines) {
  // Three entries for a table of 64; the remaining ones must come out black.
  const DWORD entries[3] = {rgb(255, 0, 0), rgb(0, 255, 0), rgb(128, 128, 128)};
  VALUE t = 0;
  ASSERT_TRUE(VALUENEWCOLORTABLE(&ctx, &t, entries, 3));
  std::string s = textOf(t);
  std::vector<std::string> lines;
  for (size_t pos = 0;;) {
    size_t e = s.find("\r\n", pos);
    // For the last line the search result is npos, and substr with that length takes the rest of
    // the text. No line break follows the last line, so the count is exactly 64.
    lines.push_back(s.substr(pos, e == std::string::npos ? e : e - pos));
    if (e == std::string::npos) break;
    pos = e + 2;
  }
  ASSERT_EQ(lines.size(), 64u);
  EXPECT_EQ(lines[0], "0,50,100");
  // This grey has a fractional lightness, so the exact comparison of entry 2 below also shows that
  // 50.1875 percent rounds back to 128.
  EXPECT_EQ(lines[2], "0,50.1875,0");
  for (size_t i = 3; i < 64; ++i) EXPECT_EQ(lines[i], "0,0,0");
  VALUE back = 0;
  ASSERT_TRUE(VALUEFROMSTRING(&ctx, VK_COLORTABLE, &back, str(s)));
  // Entries lie one after another in four bytes each, so the last of the 64 starts at 63 * 4 =
  // 252.
  const BYTE* b = static_cast<const BYTE*>(HEAPVALUETOPOINTER(heap, back));
  EXPECT_EQ(ql::load32(b), entries[0]);
  EXPECT_EQ(ql::load32(b + 4), entries[1]);
  EXPECT_EQ(ql::load32(b + 8), entries[2]);
  EXPECT_EQ(ql::load32(b + 252), 0u);
  // Lone LFs separate lines too, and text after the 64th line is ignored.
  std::string lf = s;
  // Each pass removes one CR and the search restarts from the front, so the loop ends when no pair
  // is left.
  for (size_t p; (p = lf.find("\r\n")) != std::string::npos;) lf.replace(p, 2, "\n");
  ASSERT_TRUE(VALUEFROMSTRING(&ctx, VK_COLORTABLE, &back, str(lf + "\nnot a colour")));

  // Cutting at the last line break leaves 63 lines, one too few.
  std::string shortText = s.substr(0, s.rfind("\r\n"));
  // The first line fills bytes 0 to 7 and its break bytes 8 and 9. Searching from 10 finds the end
  // of the second line, so "nonsense" replaces that line and the count stays 64.
  std::string badLine = "0,50,100\r\nnonsense" + s.substr(s.find("\r\n", 10));
  std::string longLine = std::string(130, '0') + "," + s.substr(1);
  for (const std::string& bad : {shortText, badLine, longLine, std::string()}) {
    EXPECT_FALSE(VALUEFROMSTRING(&ctx, VK_COLORTABLE, &back, str(bad)));
    EXPECT_EQ(ctx.err.wClass, 3);
    // A bad line is reported as a bad table, not with the 8027 of a single colour.
    EXPECT_EQ(ctx.err.wCode, 8216);
    clearError();
  }
}

// Number lists are read more loosely than colours: blanks, tabs, hex and one trailing comma pass,
// and fractions round, so 1.6 becomes 2. The count must match the kind. 32767 is accepted but
// -32768 is refused. The long run of zeros ending in 2 is refused for its length, not its value.
TEST_F(ColourTest, PointAndRectangleTexts) {
  struct Case {
    WORD kind;
    const char* text;
    const char* result;  // null: refused
  };
  const Case cases[] = {
      {VK_POINT, "10, 20", "10,20"}, {VK_POINT, "10,20,", "10,20"},   {VK_POINT, "1.6,2", "2,2"},
      {VK_POINT, " -7,\t0x10", "-7,16"}, {VK_POINT, "10,20,30", nullptr}, {VK_POINT, "10,-32768", nullptr},
      {VK_POINT, "10,32767", "10,32767"}, {VK_POINT, "10", nullptr},    {VK_POINT, "", nullptr},
      {VK_POINT, "a,b", nullptr},      {VK_POINT, "1,000000000000000000000000000000000002", nullptr},
      {VK_RECT, "1,2,3,4", "1,2,3,4"}, {VK_RECT, "1,2,3", nullptr},     {VK_RECT, "1,2,3,4,5", nullptr},
  };
  for (const Case& c : cases) {
    VALUE v = 0;
    bool ok = VALUEFROMSTRING(&ctx, c.kind, &v, str(c.text));
    EXPECT_EQ(ok, c.result != nullptr) << c.text;
    if (ok) {
      EXPECT_EQ(VALUEKIND(v), c.kind);
      EXPECT_EQ(textOf(v), c.result);
    } else {
      EXPECT_EQ(ctx.err.wClass, 3) << c.text;
      EXPECT_EQ(ctx.err.wCode, c.kind == VK_POINT ? 8146 : 8042) << c.text;
    }
    clearError();
  }
  VALUE v = 0;
  EXPECT_FALSE(VALUEFROMSTRING(&ctx, VK_POINT, &v, VALUE_EMPTY));
  EXPECT_EQ(ctx.err.wCode, 8146);
  clearError();
  // The text is a good point, yet this kind cannot be made from a string. The refusal shares the
  // code of a bad point and quotes the text.
  EXPECT_FALSE(VALUEFROMSTRING(&ctx, VK_STACKPOINT, &v, str("1,2")));
  EXPECT_EQ(ctx.err.wCode, 8146);
  EXPECT_EQ(message(), "Liste de deux nombres non valide: 1,2.");
  clearError();
  BYTE r[8];
  ASSERT_TRUE(VALUETOC(&ctx, VK_RECT, r, sizeof r, str("-1,2,-3,4")));
  // Coordinates are 16 bits wide, so the third starts at byte 4. The cast brings back the sign, as
  // the stored bits are 0xFFFD.
  EXPECT_EQ(static_cast<int16_t>(ql::load16(r + 4)), -3);
}

// Saving turns a point into text, so loading gives a string and the caller must convert it to get
// a point again.
TEST_F(ColourTest, PointsSaveAsTheirText) {
  VALUE p = 0;
  ASSERT_TRUE(VALUEFROMSTRING(&ctx, VK_POINT, &p, str("10,20")));
  std::vector<BYTE> b = save(p);
  // Kind word, length 5 without the end mark, the five characters, then a 0 byte.
  EXPECT_EQ(b, (std::vector<BYTE>{0x0C, 0x00, 0x05, 0x00, '1', '0', ',', '2', '0', 0x00}));
  VALUE back = load(b);
  EXPECT_EQ(VALUEKIND(back), VK_STRING);
  EXPECT_EQ(text(back), "10,20");
  // The copy below goes to frame 1, which has to exist first.
  ASSERT_TRUE(HEAPCREATEFRAME(heap, 0));
  VALUE c = 0;
  ASSERT_TRUE(VALUECOPY(&ctx, 1, &c, p));
  EXPECT_EQ(HEAPVALUETOFRAME(heap, c), 1u);
  EXPECT_EQ(textOf(c), "10,20");
}

// An icon is a counted block of bytes. Its text ends at the first 0 byte or at the count,
// whichever comes first, while the conversion to C hands over the whole block.
TEST_F(ColourTest, IconsCarryTheirBytes) {
  const BYTE noZero[5] = {'a', 'b', 'c', 'd', 'e'};
  VALUE big = 0, icon = 0;
  // The text stops at the icon's end even when no 0 byte follows.
  ASSERT_TRUE(VALUENEWICON(&ctx, &icon, noZero, 3));
  ASSERT_TRUE(VALUENEWICON(&ctx, &big, noZero, 5));
  EXPECT_EQ(textOf(icon), "abc");
  const BYTE withZero[4] = {'x', 0, 'y', 'z'};
  VALUE z = 0;
  ASSERT_TRUE(VALUENEWICON(&ctx, &z, withZero, 4));
  EXPECT_EQ(textOf(z), "x");
  VALUE v = 0;
  EXPECT_FALSE(VALUEFROMSTRING(&ctx, VK_ICON, &v, str("abc")));
  HGLOBAL h = 0;
  // The bytes arrive in a global memory block that now belongs to the caller, hence the GlobalFree
  // at the end.
  ASSERT_TRUE(VALUETOC(&ctx, VK_ICON, &h, sizeof h, z));
  ASSERT_NE(h, 0);
  // The system may round a block up, so only a lower bound can be checked.
  EXPECT_EQ(GlobalSize(h) >= 4, true);
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(h));
  EXPECT_EQ(std::vector<BYTE>(p, p + 4), std::vector<BYTE>(withZero, withZero + 4));
  GlobalUnlock(h);
  GlobalFree(h);
}

}  // namespace
