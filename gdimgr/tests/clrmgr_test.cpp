/*
 * Exercises the colour manager's palette and entry-list routines on a display that the fixture
 * switches to palette mode. Lists are edited in place and judged by the returned length and the
 * entries before it; palettes are read back through entriesOf() and compared entry by entry, flags
 * included. Identity palettes and built ones share one layout: ten system colours at each end and
 * 236 slots between. Palettes handed to keep() are deleted in TearDown before live objects are
 * counted; others a test must delete itself.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/surface.h"
#include "ql30utl/clrmgr.h"

// Found by argument lookup, so beside the structure in the global namespace.
static bool operator==(const PALETTEENTRY& a, const PALETTEENTRY& b) {
  // Flags count, because several tests tell (0, 0, 0) from the same black with flag 4.
  return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue && a.peFlags == b.peFlags;
}
static std::ostream& operator<<(std::ostream& os, const PALETTEENTRY& e) {
  return os << "(" << int(e.peRed) << "," << int(e.peGreen) << "," << int(e.peBlue) << "," << int(e.peFlags) << ")";
}

namespace {

PALETTEENTRY pe(int r, int g, int b, int f = 0) {
  return PALETTEENTRY{static_cast<BYTE>(r), static_cast<BYTE>(g), static_cast<BYTE>(b), static_cast<BYTE>(f)};
}

std::vector<PALETTEENTRY> entriesOf(HPALETTE p) {
  // A null table makes GetPaletteEntries answer the number of entries, which sizes the vector for
  // the second call.
  std::vector<PALETTEENTRY> out(GetPaletteEntries(p, 0, 0, nullptr));
  GetPaletteEntries(p, 0, static_cast<UINT>(out.size()), out.data());
  return out;
}

HPALETTE makePalette(const std::vector<PALETTEENTRY>& entries) {
  // LOGPALETTE declares a single entry at its end, so the block is sized by hand: a 4-byte header
  // and 4 bytes an entry, 1204 bytes for 300. The caller owns the palette returned.
  std::vector<BYTE> block(4 + 4 * entries.size());
  auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = static_cast<WORD>(entries.size());
  std::copy(entries.begin(), entries.end(), lp->palPalEntry);
  return CreatePalette(lp);
}

// The system palette as the display reports it, read without the colour manager.
std::vector<PALETTEENTRY> systemPalette() {
  HDC dc = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  std::vector<PALETTEENTRY> all(256);
  GetSystemPaletteEntries(dc, 0, 256, all.data());
  DeleteDC(dc);
  return all;
}

class ColourManager : public ::testing::Test {
 protected:
  void SetUp() override {
    ql::platform::gdi::SetPaletteDisplay(true);
    systemPalette();  // the first DC makes the stock objects, which stay
    live_ = ql::platform::gdi::LiveObjectCount();
  }
  void TearDown() override {
    for (HPALETTE p : made_) DeleteObject(p);
    EXPECT_EQ(ql::platform::gdi::LiveObjectCount(), live_) << "drawing objects left behind";
    // The mode is not tied to this fixture's life, so it is switched off for whatever test runs
    // next.
    ql::platform::gdi::SetPaletteDisplay(false);
  }
  HPALETTE keep(HPALETTE p) {
    if (p) made_.push_back(p);
    return p;
  }
  // Entries 0-9 and 246-255 are the display's static colours.
  static void expectSystemEnds(const std::vector<PALETTEENTRY>& e) {
    ASSERT_EQ(e.size(), 256u);
    auto sys = systemPalette();
    for (int i = 0; i < 10; ++i) EXPECT_EQ(e[i], sys[i]) << i;
    for (int i = 246; i < 256; ++i) EXPECT_EQ(e[i], sys[i]) << i;
  }
  size_t live_ = 0;
  std::vector<HPALETTE> made_;
};

TEST_F(ColourManager, BaseColoursAndStockColours) {
  PALETTEENTRY base[32];
  EXPECT_EQ(CLRMGRGETBASECOLORS(base), TRUE);
  EXPECT_EQ(base[0], pe(0, 0, 0));
  EXPECT_EQ(base[8], pe(192, 192, 192));
  EXPECT_EQ(base[15], pe(255, 255, 255));
  EXPECT_EQ(base[22], pe(192, 220, 192));
  EXPECT_EQ(base[23], pe(164, 200, 240));
  EXPECT_EQ(base[31], pe(0, 96, 96));
  // The stock colours are the first 16 base colours, the upper ones 8 to 15.
  for (int i = 0; i < 32; ++i) {
    COLORREF c = RGB(base[i].peRed, base[i].peGreen, base[i].peBlue);
    EXPECT_EQ(CLRMGRISSTOCKCOLOR(c), i < 16 ? 1 : 0) << i;
    EXPECT_EQ(CLRMGRISUPPERSTOCKCOLOR(c), i >= 8 && i < 16 ? 1 : 0) << i;
    EXPECT_EQ(base[i].peFlags, 0) << i;
  }
  // Only the low 24 bits of a colour value count.
  EXPECT_EQ(CLRMGRISSTOCKCOLOR(0x02FF00FF), 1);
  // The two greys sit in different halves: 192 is base entry 8, while 128 is a stock colour below
  // entry 8.
  EXPECT_EQ(CLRMGRISUPPERSTOCKCOLOR(RGB(128, 128, 128)), 0);
  EXPECT_EQ(CLRMGRISUPPERSTOCKCOLOR(RGB(192, 192, 192)), 1);
  EXPECT_EQ(CLRMGRISSTOCKCOLOR(RGB(1, 0, 0)), 0);
}

TEST_F(ColourManager, SystemColoursOnlyOnAPaletteDisplay) {
  PALETTEENTRY sys[20];
  ASSERT_EQ(CLRMGRGETSYSTEMCOLORS(sys), TRUE);
  auto all = systemPalette();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(sys[i], all[i]) << i;
  for (int i = 0; i < 10; ++i) EXPECT_EQ(sys[10 + i], all[246 + i]) << i;

  ql::platform::gdi::SetPaletteDisplay(false);
  PALETTEENTRY untouched[20];
  for (auto& e : untouched) e = pe(1, 2, 3, 4);
  EXPECT_EQ(CLRMGRGETSYSTEMCOLORS(untouched), FALSE);
  EXPECT_EQ(untouched[0], pe(1, 2, 3, 4));
  // Without system colours, stripping changes nothing.
  std::vector<PALETTEENTRY> list = {pe(0, 0, 0), pe(255, 255, 255), pe(5, 5, 5)};
  // Black and white would be removed on a palette display; here all three entries stay.
  EXPECT_EQ(CLRMGRSTRIPSYSTEMCOLORS(list.data(), 3), 3);
  EXPECT_EQ(list[0], pe(0, 0, 0));
}

TEST_F(ColourManager, StrippingComparesFlagsToo) {
  std::vector<PALETTEENTRY> list = {pe(7, 7, 7), pe(0, 0, 0), pe(0, 0, 0, 4), pe(255, 255, 255), pe(191, 0, 0),
                                    pe(128, 128, 128)};
  // Survivors move up in their old order: black, white and the 128 grey go, while the flagged
  // black and (191, 0, 0), a base but not a system colour, stay.
  ASSERT_EQ(CLRMGRSTRIPSYSTEMCOLORS(list.data(), 6), 3);
  EXPECT_EQ(list[0], pe(7, 7, 7));
  EXPECT_EQ(list[1], pe(0, 0, 0, 4));
  EXPECT_EQ(list[2], pe(191, 0, 0));
  EXPECT_EQ(CLRMGRSTRIPSYSTEMCOLORS(list.data(), 0), 0);
}

TEST_F(ColourManager, ListEditing) {
  const PALETTEENTRY red = pe(255, 0, 0), green = pe(0, 255, 0), blue = pe(0, 0, 255);
  struct Case {
    const char* what;
    std::vector<PALETTEENTRY> in, want;
  } dupes[] = {
      {"the last of equal entries stays", {red, green, red, blue}, {green, red, blue}},
      {"flags make entries differ", {red, pe(255, 0, 0, 1), red}, {pe(255, 0, 0, 1), red}},
      {"a run of one entry", {blue, blue, blue, blue}, {blue}},
      {"nothing to remove", {red, green, blue}, {red, green, blue}},
      {"empty", {}, {}},
  };
  for (auto& c : dupes) {
    // Returns the new length; entries past it are not looked at. In the first case red at 0 goes
    // because red at 2 follows, which leaves green, red, blue.
    UINT n = CLRMGRREMOVEDUPLICATEENTRIES(c.in.data(), static_cast<UINT>(c.in.size()));
    ASSERT_EQ(n, c.want.size()) << c.what;
    for (UINT i = 0; i < n; ++i) EXPECT_EQ(c.in[i], c.want[i]) << c.what << " " << i;
  }

  std::vector<PALETTEENTRY> set = {green, pe(1, 1, 1)};
  std::vector<PALETTEENTRY> list = {red, green, blue, green, pe(1, 1, 1, 9)};
  // Both greens go, since green is in the set; (1, 1, 1, 9) stays, as its flags differ from the
  // set's (1, 1, 1, 0).
  ASSERT_EQ(CLRMGRREMOVECOMMONENTRIES(set.data(), 2, list.data(), 5), 3);
  EXPECT_EQ(list[0], red);
  EXPECT_EQ(list[1], blue);
  EXPECT_EQ(list[2], pe(1, 1, 1, 9));
  EXPECT_EQ(CLRMGRREMOVECOMMONENTRIES(set.data(), 0, list.data(), 3), 3);

  std::vector<PALETTEENTRY> dest(6, pe(9, 9, 9, 9));
  std::vector<PALETTEENTRY> src = {red, green};
  // Writing starts at index 3 and the answer is the number appended, not the new length; the 9s on
  // either side show any overrun.
  EXPECT_EQ(CLRMGRAPPENDENTRIES(dest.data(), 3, src.data(), 2), 2);
  EXPECT_EQ(dest[2], pe(9, 9, 9, 9));
  EXPECT_EQ(dest[3], red);
  EXPECT_EQ(dest[4], green);
  EXPECT_EQ(dest[5], pe(9, 9, 9, 9));

  // A DIB colour table is blue, green, red, reserved; entries are red first.
  RGBQUAD quads[2] = {{10, 20, 30, 99}, {0, 0, 255, 1}};
  PALETTEENTRY conv[2];
  EXPECT_EQ(CLRMGRCONVERTRGBTOPE(conv, quads, 2), 2);
  EXPECT_EQ(conv[0], pe(30, 20, 10, 0));
  EXPECT_EQ(conv[1], pe(255, 0, 0, 0));
}

TEST_F(ColourManager, StockPalettes) {
  const RGBQUAD black{0, 0, 0, 0}, white{255, 255, 255, 0}, grey{128, 128, 128, 0}, odd{1, 2, 3, 0};
  std::vector<RGBQUAD> sixteen;
  PALETTEENTRY base[32];
  CLRMGRGETBASECOLORS(base);
  // Reversed and with 7 in the reserved byte: neither order nor that byte matters for sixteen
  // entries, whereas a pair must be black, then white.
  for (int i = 15; i >= 0; --i) sixteen.push_back(RGBQUAD{base[i].peBlue, base[i].peGreen, base[i].peRed, 7});
  struct Case {
    std::vector<RGBQUAD> quads;
    BOOL want;
  } cases[] = {
      {{black, white}, 1}, {{white, black}, 0}, {{black, white, black}, 0}, {{black}, 0},
      {sixteen, 1},        {{}, 0},
  };
  for (auto& c : cases)
    EXPECT_EQ(CLRMGRISSTOCKPALETTE(c.quads.data(), static_cast<UINT>(c.quads.size())), c.want) << c.quads.size();
  sixteen[5] = odd;
  EXPECT_EQ(CLRMGRISSTOCKPALETTE(sixteen.data(), 16), 0);
  // Index 5 held base colour 10; grey is now in the table twice and that colour missing, yet the
  // answer is 1. Each entry has to be a stock colour, but not every stock colour has to be there.
  sixteen[5] = grey;
  EXPECT_EQ(CLRMGRISSTOCKPALETTE(sixteen.data(), 16), 1);
}

TEST_F(ColourManager, IdentityPaletteTakesAtMost236Entries) {
  std::vector<PALETTEENTRY> list;
  for (int i = 0; i < 300; ++i) list.push_back(pe(i % 256, i / 256, 77, i % 3));
  auto e = entriesOf(keep(CLRMGRCREATEIDENTITYPALETTE(list.data(), 300)));
  expectSystemEnds(e);
  // 256 slots less 20 system colours leave 236; the other 64 entries are dropped without failing
  // the call.
  for (int i = 0; i < 236; ++i) EXPECT_EQ(e[10 + i], list[i]) << i;

  auto few = entriesOf(keep(CLRMGRCREATEIDENTITYPALETTE(list.data(), 5)));
  expectSystemEnds(few);
  EXPECT_EQ(few[14], list[4]);
  for (int i = 15; i < 246; ++i) EXPECT_EQ(few[i], pe(0, 0, 0)) << i;
}

TEST_F(ColourManager, BuildMergesBaseCallerAndPaletteColours) {
  // 64 caller colours: one colour many times (flags cleared), a base colour
  // that is not a system colour, and a system colour.
  std::vector<PALETTEENTRY> caller(64, pe(1, 2, 3, 5));
  // Flag 1 is cleared like the 5s, so this equals the base colour (96, 0, 0) and, as the later
  // one, decides its place in the order.
  caller[10] = pe(96, 0, 0, 1);
  caller[20] = pe(255, 255, 255);
  auto e = entriesOf(keep(CLRMGRBUILDPALETTE(0, caller.data(), TRUE)));
  expectSystemEnds(e);
  // The base colours that are not static colours, with (96,0,0) moved to the
  // place of its last occurrence, then the caller's colour once.
  const std::vector<PALETTEENTRY> want = {
      pe(191, 0, 0), pe(0, 191, 0),  pe(191, 191, 0), pe(0, 0, 191), pe(191, 0, 191),
      pe(0, 191, 191), pe(164, 200, 240), pe(0, 96, 0), pe(96, 96, 0), pe(0, 0, 96),
      pe(96, 0, 96),  pe(0, 96, 96),  pe(96, 0, 0),    pe(1, 2, 3)};
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(e[10 + i], want[i]) << i;
  for (size_t i = 10 + want.size(); i < 246; ++i) EXPECT_EQ(e[i], pe(0, 0, 0)) << i;

  // Entries of a palette come after, flags kept; a flagged black is not the
  // static black.
  HPALETTE given = makePalette({pe(191, 0, 0), pe(0, 0, 0, 4), pe(2, 2, 2), pe(2, 2, 2)});
  auto m = entriesOf(keep(CLRMGRBUILDPALETTE(given, nullptr, TRUE)));
  DeleteObject(given);
  expectSystemEnds(m);
  // (191, 0, 0) comes again in the given palette and the later one wins, so the base colours start
  // with (0, 191, 0). Twelve of them fill slots 10 to 21, and the given entries follow from 22,
  // the doubled (2, 2, 2) once.
  EXPECT_EQ(m[10], pe(0, 191, 0));
  EXPECT_EQ(m[10 + 11], pe(0, 96, 96));
  EXPECT_EQ(m[10 + 12], pe(191, 0, 0));
  EXPECT_EQ(m[10 + 13], pe(0, 0, 0, 4));
  EXPECT_EQ(m[10 + 14], pe(2, 2, 2));
  EXPECT_EQ(m[10 + 15], pe(0, 0, 0));
}

TEST_F(ColourManager, BuildWithoutMergingKeepsThePaletteAsItIs) {
  std::vector<PALETTEENTRY> list;
  for (int i = 0; i < 300; ++i) list.push_back(pe(255, i % 256, 0, 0));
  list[1] = pe(0, 0, 0);  // a system colour, kept
  list[2] = list[3];      // a duplicate, kept
  HPALETTE given = makePalette(list);
  ASSERT_NE(given, 0);
  auto e = entriesOf(keep(CLRMGRBUILDPALETTE(given, nullptr, FALSE)));
  DeleteObject(given);
  expectSystemEnds(e);
  // With merging off nothing is stripped or joined; the list is only cut off after 236 entries.
  for (int i = 0; i < 236; ++i) EXPECT_EQ(e[10 + i], list[i]) << i;

  auto empty = entriesOf(keep(CLRMGRBUILDPALETTE(0, nullptr, FALSE)));
  expectSystemEnds(empty);
  EXPECT_EQ(empty[10], pe(0, 0, 0));
}

TEST_F(ColourManager, DuplicatePaletteRanges) {
  HPALETTE given = makePalette({pe(1, 0, 0), pe(2, 0, 0), pe(3, 0, 0), pe(4, 0, 0, 2)});
  auto mid = entriesOf(keep(CLRMGRDUPLICATEPALETTE(given, 1, 2)));
  ASSERT_EQ(mid.size(), 2u);
  EXPECT_EQ(mid[0], pe(2, 0, 0));
  EXPECT_EQ(mid[1], pe(3, 0, 0));
  // Only two entries exist from index 2 on, so a count of 50 is cut to 2.
  auto tail = entriesOf(keep(CLRMGRDUPLICATEPALETTE(given, 2, 50)));
  ASSERT_EQ(tail.size(), 2u);
  EXPECT_EQ(tail[1], pe(4, 0, 0, 2));
  // Index 4 is one past the last entry: with nothing to copy the answer is 0, not an empty
  // palette.
  EXPECT_EQ(CLRMGRDUPLICATEPALETTE(given, 4, 1), 0);
  EXPECT_EQ(CLRMGRDUPLICATEPALETTE(given, 0, 0), 0);
  EXPECT_EQ(CLRMGRDUPLICATEPALETTE(0, 0, 4), 0);
  DeleteObject(given);
}

}  // namespace
