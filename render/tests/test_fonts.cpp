// The font cache: handles and lock counts, metrics in page units at the
// screen's and the printer's resolution, and the printer table swap.
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/gdi.h"
#include "ql30utl/units.h"
#include "render/fontcache.h"
#include "store/tests/client_fixture.h"

using namespace ql::render;

namespace {

std::array<BYTE, FONTDESC_SIZE> desc(const char* face, SHORT size, BYTE style = 0) {
  FONTDESC d;
  std::strncpy(d.szFace, face, sizeof d.szFace - 1);
  d.nSize = size;
  // The pitch and family a font dialog would give the face.
  const bool mono = std::strncmp(face, "Courier", 7) == 0;
  d.bPitchAndFamily = mono ? FIXED_PITCH | FF_MODERN : VARIABLE_PITCH | FF_SWISS;
  d.bStyle = style;
  std::array<BYTE, FONTDESC_SIZE> out{};
  d.toBytes(out.data());
  return out;
}

class FontCacheTest : public testing::Test {
 protected:
  void SetUp() override {
    resetFontCacheForTesting();
    GETGDIMETRICS(&saved_);
    screen_ = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    INITMETRICS(screen_, 0, 0, MAKELONG(0, 100));
  }
  void TearDown() override {
    resetFontCacheForTesting();
    if (printer_) DeleteDC(printer_);
    DeleteDC(screen_);
    RESTOREGDIMETRICS(&saved_);
  }
  WORD lock(const char* face, SHORT size, BYTE style = 0, DWORD owner = 1) {
    return lockFontFor(desc(face, size, style).data(), owner);
  }
  HDC printer() {
    if (!printer_) printer_ = CreateDC("QLPDF", "PDF Printer", "FILE:", nullptr);
    return printer_;
  }
  // One screen pixel in page units.
  int screenPixel() const { return 1440 / GetDeviceCaps(screen_, LOGPIXELSY); }
  GDIMETRICS saved_{};
  HDC screen_ = 0, printer_ = 0;
};

TEST_F(FontCacheTest, EqualDescriptionsOfOneBookShareAHandle) {
  const WORD a = lock("Arial", 240);
  ASSERT_NE(a, 0);
  struct Case {
    const char* face;
    SHORT size;
    BYTE style;
    DWORD owner;
    bool same;
  } cases[] = {
      {"ARIAL", 240, 0, 1, true},           // faces without regard to case
      {"arial", 240, 0x10, 1, true},        // bit 4 of the style is ignored ...
      {"Arial", 240, 0x80, 1, true},        // ... and bit 7
      {"Arial", 240, FONTSTYLE_BOLD, 1, false},
      {"Arial", 260, 0, 1, false},
      {"Times New Roman", 240, 0, 1, false},
      {"Arial", 240, 0, 2, false},          // another book
  };
  for (const Case& c : cases) {
    const WORD h = lock(c.face, c.size, c.style, c.owner);
    EXPECT_EQ(h == a, c.same) << c.face << " " << c.size << " style " << int(c.style) << " owner " << c.owner;
  }
  EXPECT_EQ(fontCacheEntry(a)->cLock, 4);
  // A different face beyond the 32 bytes never reaches the comparison.
  auto x = desc("Arial", 240), y = desc("Arial", 240);
  EXPECT_TRUE(FMCOMPAREFONTDESC(x.data(), y.data()));
  y[35] = SYMBOL_CHARSET;
  EXPECT_FALSE(FMCOMPAREFONTDESC(x.data(), y.data()));
}

TEST_F(FontCacheTest, TheLastUnlockFreesTheEntryForReuseBeforeGrowing) {
  const WORD a = lock("Arial", 200), b = lock("Courier New", 200);
  ASSERT_EQ(a, 1);
  ASSERT_EQ(b, 2);
  EXPECT_EQ(lock("Arial", 200), a);
  ASSERT_NE(GETFONTHANDLE(a), 0);
  UNLOCKFONT(a);
  EXPECT_NE(fontCacheEntry(a)->hfontScreen, 0) << "one lock is left";
  UNLOCKFONT(a);
  EXPECT_EQ(fontCacheEntry(a)->cLock, 0);
  EXPECT_EQ(fontCacheEntry(a)->hfontScreen, 0);
  EXPECT_TRUE(fontCacheEntry(a)->widths.empty());
  EXPECT_EQ(lock("Times New Roman", 300), a) << "the free entry comes first";
  EXPECT_EQ(fontCacheSize(), 2u);
  // A table that cannot grow answers 0.
  setFontCacheLimit(2);
  EXPECT_EQ(lock("Arial", 400), 0);
  setFontCacheLimit(0);
  EXPECT_EQ(lock("Arial", 400), 3);
  // A free or unknown handle gives nothing and no font is made for it.
  UNLOCKFONT(b);
  for (WORD h : {b, WORD{0}, WORD{99}}) {
    EXPECT_EQ(GETFONTHANDLE(h), 0);
    EXPECT_EQ(FONTASCENT(h), 0);
    EXPECT_EQ(FONTCHARWIDTH(h, 'M'), 0);
  }
}

TEST_F(FontCacheTest, SizesAreRoundedToWholePoints) {
  // 12.5 points is made as 13 and -12.5 as -13: the same fonts, metrics and widths.
  struct Case {
    SHORT given, as;
  } cases[] = {{250, 260}, {-250, -260}, {249, 240}, {-249, -240}, {270, 280}};
  for (const Case& c : cases) {
    const WORD g = lock("Arial", c.given), w = lock("Arial", c.as);
    ASSERT_NE(g, w);
    EXPECT_EQ(FONTASCENT(g), FONTASCENT(w)) << c.given;
    EXPECT_EQ(FONTDESCENT(g), FONTDESCENT(w)) << c.given;
    EXPECT_EQ(FONTCHARWIDTH(g, 'W'), FONTCHARWIDTH(w, 'W')) << c.given;
    TEXTMETRIC a{}, b{};
    HDC dc = CreateCompatibleDC(0);
    SelectObject(dc, GETFONTHANDLE(g));
    GetTextMetrics(dc, &a);
    SelectObject(dc, GETFONTHANDLE(w));
    GetTextMetrics(dc, &b);
    DeleteDC(dc);
    EXPECT_EQ(a.tmHeight, b.tmHeight) << c.given;
  }
  // Twice the size: clearly larger metrics.
  EXPECT_GT(FONTASCENT(lock("Arial", 480)), FONTASCENT(lock("Arial", 240)) * 3 / 2);
}

TEST_F(FontCacheTest, MetricsAreInPageUnits) {
  const WORD f = lock("Arial", 240);  // 12 points = 240 twips
  const WORD mono = lock("Courier New", 240);
  ASSERT_NE(GETFONTHANDLE(f), 0);
  HDC dc = CreateCompatibleDC(0);
  SelectObject(dc, GETFONTHANDLE(f));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  int16_t px[256] = {};
  GetCharWidth(dc, 0, 255, px);
  DeleteDC(dc);
  const int pixel = screenPixel();
  // Page units are the pixel metrics times the twips of one pixel.
  EXPECT_NEAR(FONTDESCENT(f), tm.tmDescent * pixel, pixel);
  EXPECT_GE(FONTASCENT(f), tm.tmAscent * pixel - pixel);
  for (char c : std::string("MWil ")) EXPECT_NEAR(FONTCHARWIDTH(f, BYTE(c)), px[BYTE(c)] * pixel, pixel) << c;
  EXPECT_GT(FONTCHARWIDTH(f, 'W'), FONTCHARWIDTH(f, 'i'));
  // The character's low 8 bits choose the width.
  EXPECT_EQ(FONTCHARWIDTH(f, 0x100 + 'W'), FONTCHARWIDTH(f, 'W'));
  // The cell of a 12-point font is about 240 twips high.
  EXPECT_NEAR(FONTASCENT(f) + FONTDESCENT(f), 240 * 1.15, 60);
  // A fixed-pitch font has one width and no table.
  ASSERT_NE(GETFONTHANDLE(mono), 0);
  EXPECT_NE(fontCacheEntry(mono)->cxFixed, 0);
  EXPECT_TRUE(fontCacheEntry(mono)->widths.empty());
  EXPECT_EQ(FONTCHARWIDTH(mono, 'i'), FONTCHARWIDTH(mono, 'W'));
  EXPECT_TRUE(fontCacheEntry(f)->fScalable);
  // The zoom of the conversion state does not change page-unit metrics.
  const SHORT ascent = FONTASCENT(f);
  UNLOCKFONT(f);
  INITMETRICS(screen_, 0, 0, MAKELONG(1, 200));
  const WORD again = lock("Arial", 240);
  EXPECT_EQ(FONTASCENT(again), ascent);
}

TEST_F(FontCacheTest, RaisedAndLoweredTextIsHalfSizeWithItsLeading) {
  const WORD plain = lock("Arial", 480), raised = lock("Arial", 480, FONTSTYLE_RAISED),
             lowered = lock("Arial", 480, FONTSTYLE_LOWERED), half = lock("Arial", 240);
  EXPECT_EQ(FONTDESCENT(raised), FONTDESCENT(half));
  EXPECT_EQ(FONTCHARWIDTH(raised, 'M'), FONTCHARWIDTH(half, 'M'));
  EXPECT_LT(FONTCHARWIDTH(raised, 'M'), FONTCHARWIDTH(plain, 'M'));
  const FONTCACHEENTRY* r = fontCacheEntry(raised);
  const FONTCACHEENTRY* h = fontCacheEntry(half);
  const FONTCACHEENTRY* l = fontCacheEntry(lowered);
  ASSERT_NE(GETFONTHANDLE(lowered), 0);
  // Raised text stands a descent higher, lowered text an ascent lower.
  EXPECT_EQ(r->nExtraLeading, h->nExtraLeading + h->nDescent);
  EXPECT_EQ(l->nExtraLeading, h->nExtraLeading - (h->nAscent - h->nExtraLeading));
  EXPECT_EQ(r->nAscent, h->nAscent + h->nDescent);
}

TEST_F(FontCacheTest, PrinterFontsAreSwappedInAndOut) {
  EXPECT_FALSE(SWAPSAVEDFONTS()) << "no saved table yet";
  EXPECT_FALSE(FREEPRINTERFONTS(screen_));
  const WORD f = lock("Arial", 240), g = lock("Times New Roman", 360);
  const HFONT screenFont = GETFONTHANDLE(f);
  const SHORT screenAscent = FONTASCENT(f), screenWidth = FONTCHARWIDTH(f, 'M');
  ASSERT_NE(screenFont, 0);

  CREATEPRINTERFONTCACHE(printer());
  EXPECT_TRUE(printerFontsActive());
  EXPECT_EQ(fontCacheSize(), 2u);
  EXPECT_EQ(fontCacheEntry(f)->hfontScreen, 0) << "the printer table starts empty";
  ASSERT_TRUE(CREATEPRINTERFONT(printer(), f, FALSE));
  EXPECT_TRUE(CREATEPRINTERFONT(printer(), f, FALSE)) << "made already";
  const HFONT printerFont = GETFONTHANDLE(f);
  EXPECT_NE(printerFont, 0);
  EXPECT_NE(printerFont, screenFont);
  EXPECT_EQ(fontCacheEntry(f)->cLock, 1);
  // The printer font's metrics are in page units too: within a screen pixel.
  EXPECT_NEAR(FONTASCENT(f), screenAscent, screenPixel() + 1);
  EXPECT_NEAR(FONTCHARWIDTH(f, 'M'), screenWidth, screenPixel() + 1);
  EXPECT_EQ(GETPPIXY(), MAKELONG(300, 300)) << "the printer converts while printing";
  // The second font is made on first use on the printer.
  EXPECT_NE(GETFONTHANDLE(g), 0);
  // The page font of a twips remake is a font of its own.
  const WORD big = lock("Arial", 480);
  ASSERT_TRUE(CREATEPRINTERFONT(printer(), big, TRUE));
  EXPECT_NE(FMGETPAGEFONTHANDLE(big), 0);
  EXPECT_NE(FMGETPAGEFONTHANDLE(big), GETFONTHANDLE(big));
  // Locking while printing: both tables count the lock.
  EXPECT_EQ(lock("arial", 240), f);
  EXPECT_EQ(fontCacheEntry(f)->cLock, 2);
  UNLOCKFONT(f);

  EXPECT_TRUE(SWAPSAVEDFONTS());
  EXPECT_EQ(GETFONTHANDLE(f), screenFont) << "swapped: the screen table is active";
  EXPECT_EQ(fontCacheEntry(f)->cLock, 1);
  EXPECT_TRUE(SWAPSAVEDFONTS());
  EXPECT_EQ(GETFONTHANDLE(f), printerFont);

  EXPECT_TRUE(FREEPRINTERFONTS(screen_));
  EXPECT_FALSE(printerFontsActive());
  EXPECT_EQ(GETFONTHANDLE(f), screenFont) << "the screen fonts come back unchanged";
  EXPECT_EQ(FONTASCENT(f), screenAscent);
  EXPECT_EQ(FONTCHARWIDTH(f, 'M'), screenWidth);
  EXPECT_EQ(GetObjectType(printerFont), 0) << "the printer fonts are deleted";
  EXPECT_EQ(GETPPIXY(), MAKELONG(GetDeviceCaps(screen_, LOGPIXELSX), GetDeviceCaps(screen_, LOGPIXELSY)));
  EXPECT_FALSE(FREEPRINTERFONTS(screen_));
}

TEST_F(FontCacheTest, ANewLockWhilePrintingNeverTakesAHandleInUse) {
  const WORD a = lock("Arial", 240);
  CREATEPRINTERFONTCACHE(printer());
  // The printer entry of `a` is not made yet; a new description must not land on it.
  const WORD b = lock("Courier New", 240);
  EXPECT_NE(b, a);
  EXPECT_TRUE(CREATEPRINTERFONT(printer(), b, FALSE));
  EXPECT_TRUE(FREEPRINTERFONTS(screen_));
  EXPECT_EQ(fontCacheEntry(b)->cLock, 1);
  EXPECT_EQ(std::string(fontCacheEntry(b)->desc.szFace), "Courier New");
  EXPECT_EQ(std::string(fontCacheEntry(a)->desc.szFace), "Arial");
}

TEST_F(FontCacheTest, FinerBookResolutionGivesPageWidths) {
  static int resolution = 0;
  FontCacheServices old = setFontCacheServices({[](DWORD) { return resolution; }});
  resolution = 0;
  const WORD f = lock("Arial", 240);
  ASSERT_NE(GETFONTHANDLE(f), 0);
  EXPECT_FALSE(fontCacheEntry(f)->fPageMetrics) << "the book's resolution is the screen's";
  EXPECT_EQ(FMGETPAGEFONTHANDLE(f), GETFONTHANDLE(f));
  resolution = 600;
  FMUPDATEFONTMETRICS(1);
  EXPECT_TRUE(fontCacheEntry(f)->fPageMetrics);
  EXPECT_NE(FMGETPAGEFONTHANDLE(f), GETFONTHANDLE(f));
  // Widths at 600 dpi in page units: near the screen's, finer grained.
  const FONTCACHEENTRY* e = fontCacheEntry(f);
  EXPECT_NEAR(FONTCHARWIDTH(f, 'M'), e->widths['M'], screenPixel() * 2);
  // Another book's fonts are left alone.
  resolution = 0;
  const WORD other = lock("Arial", 240, 0, 2);
  GETFONTHANDLE(other);
  FMUPDATEFONTMETRICS(1);
  EXPECT_FALSE(fontCacheEntry(other)->fPageMetrics);
  setFontCacheServices(old);
}

}  // namespace

namespace {

using FontClientTest = clienttest::ClientTest;

TEST_F(FontClientTest, LockingGoesToTheClientsBook) {
  start();
  resetFontCacheForTesting();
  CDBHANDLE inst = newInstance();
  CDBSTATUS st = 0;
  auto d = desc("Arial", 240);
  EXPECT_EQ(CDBLOCKFONT(&st, inst, d.data()), 0);
  EXPECT_EQ(st, 19) << "no book";
  giveBook(inst, 5, 0);
  const WORD f = CDBLOCKFONT(&st, inst, d.data());
  EXPECT_EQ(st, 0);
  ASSERT_NE(f, 0);
  EXPECT_EQ(fontCacheEntry(f)->owner, 5u);
  EXPECT_EQ(lockFontFor(d.data(), 5), f);
  EXPECT_EQ(CDBLOCKFONT(&st, 0x7777, d.data()), 0);
  EXPECT_NE(st, 0) << "not a client";
  resetFontCacheForTesting();
}

}  // namespace
