#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "ql30utl/units.h"
#include "platform/gdi.h"

namespace {

// Fake devices: DC handle -> resolution.
std::map<HDC, std::pair<SHORT, SHORT>>& devices() {
  static std::map<HDC, std::pair<SHORT, SHORT>> d{{0x96, {96, 96}}, {0x120, {120, 120}},
                                                   {0x300, {300, 600}}, {0x77, {77, 77}},
                                                   {0x2880, {2880, 2880}}, {0x1441, {1441, 1441}}};
  return d;
}
bool fakeQuery(HDC hdc, SHORT* x, SHORT* y) {
  auto it = devices().find(hdc);
  if (it == devices().end()) return false;
  *x = it->second.first;
  *y = it->second.second;
  return true;
}

class Units : public ::testing::Test {
 protected:
  void SetUp() override {
    GETGDIMETRICS(&saved_);
    old_ = ql::utl::setDeviceResolutionQuery(fakeQuery);
  }
  void TearDown() override {
    RESTOREGDIMETRICS(&saved_);
    ql::utl::setDeviceResolutionQuery(old_);
  }
  static void plain(HDC dc) { INITMETRICS(dc, 0, 0, MAKELONG(0, 100)); }
  static void scaledMode(HDC dc, SHORT scale, SHORT x0, SHORT y0) {
    INITMETRICS(dc, x0, y0, MAKELONG(1, static_cast<WORD>(scale)));
  }
  GDIMETRICS saved_{};
  ql::utl::DeviceResolutionQuery old_ = nullptr;
};

using Conv = SHORT (*)(SHORT);
struct Case {
  const char* name;
  Conv fn;
  HDC dc;
  SHORT scale;
  bool scaled;
  SHORT in;
  SHORT out;
};

TEST_F(Units, ConversionTable) {
  const Case cases[] = {
      // Plain twips to pixels: rounding half away from zero on the remainder.
      {"PXTTOCXT", PXTTOCXT, 0x120, 100, false, 6, 1},
      {"PXTTOCXT", PXTTOCXT, 0x120, 100, false, -6, -1},
      {"PXTTOCXT", PXTTOCXT, 0x120, 100, false, 5, 0},
      {"PXTTOCXT", PXTTOCXT, 0x120, 100, false, 1440, 120},
      {"PXTTOCXT", PXTTOCXT, 0x96, 100, false, 7, 0},
      {"PXTTOCXT", PXTTOCXT, 0x96, 100, false, 8, 1},
      {"PXTTOCXT", PXTTOCXT, 0x96, 100, false, -8, -1},
      {"PXTTOCXT", PXTTOCXT, 0x96, 100, false, 23, 2},
      {"PYTTOCYT", PYTTOCYT, 0x300, 100, false, 1440, 600},
      // Plain pixels to twips: truncated, saturated at the 16-bit limits.
      {"CXTTOPXT", CXTTOPXT, 0x96, 100, false, 2184, 32760},
      {"CXTTOPXT", CXTTOPXT, 0x96, 100, false, 2185, 0x7FFF},
      {"CXTTOPXT", CXTTOPXT, 0x96, 100, false, 1, 15},
      {"CXTTOPXT", CXTTOPXT, 0x96, 100, false, -1, -15},
      {"CXTTOPXT", CXTTOPXT, 0x96, 100, false, -2139, -32085},
      {"CXTTOPXT", CXTTOPXT, 0x96, 100, false, -2140, -32100},
      {"CXTTOPXT", CXTTOPXT, 0x96, 100, false, -2184, -32760},
      {"CXTTOPXT", CXTTOPXT, 0x96, 100, false, -2185, -32768},
      {"CXTTOPXT", CXTTOPXT, 0x96, 100, false, -32768, -32768},
      {"CYTTOPYT", CYTTOPYT, 0x300, 100, false, 600, 1440},
      // Plain saturation of twips to pixels at a device finer than a twip.
      {"PXTTOCXT", PXTTOCXT, 0x2880, 100, false, 32767, 0x7FFF},
      {"PXTTOCXT", PXTTOCXT, 0x2880, 100, false, -32768, -32768},
      {"PXTTOCXT", PXTTOCXT, 0x2880, 100, false, 16383, 32766},
      // 32745 * 1441 / 1440 is 32767.74: the rounding step leaves 16 bits.
      {"PXTTOCXT", PXTTOCXT, 0x1441, 100, false, 32745, 0x7FFF},
      {"PXTTOCXT", PXTTOCXT, 0x1441, 100, false, -32745, -32768},
      // Scaled forms.
      {"PXTTOCXT", PXTTOCXT, 0x96, 200, true, 1440, 202},
      {"CXTTOPXT", CXTTOPXT, 0x96, 200, true, 202, 1440},
      {"PYTTOCYT", PYTTOCYT, 0x96, 200, true, 1440, 212},
      {"FMPXTTOCXT", FMPXTTOCXT, 0x96, 100, false, -1, 0},
      {"FMPXTTOCXT", FMPXTTOCXT, 0x96, 200, false, 1440, 192},
      {"MAGPYTTOCYT", MAGPYTTOCYT, 0x300, 50, false, 1440, 300},
      {"TYTTOCYT", TYTTOCYT, 0x96, 100, false, 12, 16},
      {"TYTTOCYT", TYTTOCYT, 0x96, 100, false, -12, -16},
      {"CYTTOTYT", CYTTOTYT, 0x96, 100, false, 16, 12},
      {"FMCXTTOPXT", FMCXTTOPXT, 0x96, 100, false, 1, 15},
      {"FMCXTTOPXT", FMCXTTOPXT, 0x96, 100, false, -1, -15},
      {"FMCYTTOPYT", FMCYTTOPYT, 0x300, 100, false, 600, 1440},
      // The rounding term of the inverse follows the argument's sign: with
      // origin 10, pixel 5 gives (-5 * 1440 + 48) / 96 = -74, not -75.
      {"PPXTTOPXT", PPXTTOPXT, 0x96, 100, false, 5, -74},
      {"PXTTOPPXT", PXTTOPPXT, 0x96, 100, false, 0, 10},
  };
  for (const Case& c : cases) {
    if (c.scaled) scaledMode(c.dc, c.scale, 10, 20);
    else INITMETRICS(c.dc, 10, 20, MAKELONG(0, static_cast<WORD>(c.scale)));
    EXPECT_EQ(c.fn(c.in), c.out) << c.name << "(" << c.in << ") dc " << c.dc << " scale " << c.scale
                                 << (c.scaled ? " scaled" : " plain");
  }
}

// The scaled forms are 32-bit computations returned as their low 16 bits.
TEST_F(Units, ScaledFormsWrapToSixteenBits) {
  INITMETRICS(0x96, 0, 0, MAKELONG(0, 100));
  // 30000 points at 96 ppi are 40000 pixels: the quotient fits 32 bits and
  // only its low 16 bits come back (40000 - 65536).
  EXPECT_EQ(TYTTOCYT(30000), -25536);
  // 32767 * 144000 wraps in 32 bits to 423,480,704 before the division by
  // the scale; (4,234,807 + 48) / 96 = 44113, which wraps to -21423.
  EXPECT_EQ(FMCXTTOPXT(32767), -21423);
  // The plain form saturates on the same argument instead.
  EXPECT_EQ(CXTTOPXT(32767), 0x7FFF);
  // 30000 * 300 * 400 = 3.6e9 wraps to -694,967,296; / 100 + 720, / 1440
  // gives -4825.
  INITMETRICS(0x300, 0, 0, MAKELONG(0, 400));
  EXPECT_EQ(FMPXTTOCXT(30000), -4825);
  // The origin is added after the quotient, and the sum wraps: 960 + 32000.
  INITMETRICS(0x96, 32000, 0, MAKELONG(1, 100));
  EXPECT_EQ(PXTTOCXT(14400), -32576);
}

// A picture's length wider than 16-bit twips hold is held to the largest,
// in either mode, where the coordinate forms wrap or saturate.
TEST_F(Units, APicturesLengthInTwipsNeitherWrapsNorVanishes) {
  struct Length {
    bool scaledView;
    long pixels;
    SHORT twips;
  } cases[] = {
      {false, 96, 1440}, {true, 96, 1440}, {false, 3000, 0x7FFF}, {true, 3000, 0x7FFF},
      {true, 100000, 0x7FFF}, {false, 0, 1}, {true, 0, 1},
  };
  for (const Length& c : cases) {
    if (c.scaledView) scaledMode(0x96, 100, 0, 0);
    else plain(0x96);
    EXPECT_EQ(ql::utl::pictureTwipsX(c.pixels), c.twips) << c.scaledView << " " << c.pixels;
    EXPECT_EQ(ql::utl::pictureTwipsY(c.pixels), c.twips) << c.scaledView << " " << c.pixels;
  }
  scaledMode(0x96, 100, 0, 0);
  EXPECT_LT(CXTTOPXT(3000), 0) << "the coordinate form wraps";
  // At 200% a pixel is half the twips.
  scaledMode(0x96, 200, 0, 0);
  EXPECT_EQ(ql::utl::pictureTwipsX(96), 720);
}

TEST_F(Units, PageToClientWrapsInSixteenBits) {
  plain(0x96);
  POINT p = PAGETOCLIENT(POINT{1440, 2880}, 6, 12, 3);
  EXPECT_EQ(p.x, (96 - 6) * 3);
  EXPECT_EQ(p.y, (192 - 12) * 3);
  // 2000 pixels times 20 is 40000, which wraps to 40000 - 65536.
  p = PAGETOCLIENT(POINT{30000, 30000}, 0, 0, 20);
  EXPECT_EQ(p.x, static_cast<SHORT>(static_cast<uint16_t>(2000 * 20)));
  EXPECT_EQ(p.x, -25536);
  // The difference wraps too: -32000 - 1000.
  INITMETRICS(0x96, -32000, 0, MAKELONG(1, 100));
  p = PAGETOCLIENT(POINT{0, 0}, 1000, 0, 1);
  EXPECT_EQ(p.x, static_cast<SHORT>(static_cast<uint16_t>(-33000)));
  EXPECT_EQ(p.x, 32536);
}

TEST_F(Units, ClientToPage) {
  plain(0x96);
  // (-7 / 2) truncates toward zero to -3; plus origin 3 gives 0.
  POINT p = CLIENTTOPAGE(POINT{-7, 9}, 3, 1, 2);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 75);
  // The divisor is unsigned: 40000 divides, it is not -25536.
  p = CLIENTTOPAGE(POINT{-32768, 32767}, 0, 0, 40000);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
  // The sum of quotient and origin wraps to 16 bits before conversion.
  p = CLIENTTOPAGE(POINT{32767, 0}, 1, 0, 1);
  EXPECT_EQ(p.x, -32768);
  // A zero divisor must not fault.
  p = CLIENTTOPAGE(POINT{5, 5}, 0, 0, 0);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
  // Page to client and back at multiplier and divisor 1 is the identity on
  // whole pixels.
  for (SHORT px = -300; px <= 300; px += 7) {
    POINT page = CLIENTTOPAGE(POINT{px, static_cast<SHORT>(-px)}, 4, -9, 1);
    POINT back = PAGETOCLIENT(page, 4, -9, 1);
    EXPECT_EQ(back.x, px);
    EXPECT_EQ(back.y, -px);
  }
}

TEST_F(Units, RoundTripPixelsThroughTwips) {
  for (HDC dc : {HDC{0x96}, HDC{0x120}}) {
    plain(dc);
    for (int v = -2000; v <= 2000; ++v) {
      SHORT s = static_cast<SHORT>(v);
      ASSERT_EQ(PXTTOCXT(CXTTOPXT(s)), s) << "dc " << dc;
      ASSERT_EQ(PYTTOCYT(CYTTOPYT(s)), s) << "dc " << dc;
    }
  }
}

TEST_F(Units, OrientRect) {
  RECT r{10, 40, 0, 20};
  ORIENTRECT(&r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.right, 10);
  EXPECT_EQ(r.bottom, 40);
  RECT n{1, 2, 3, 4};
  ORIENTRECT(&n);
  EXPECT_EQ(n.left, 1);
  EXPECT_EQ(n.top, 2);
  EXPECT_EQ(n.right, 3);
  EXPECT_EQ(n.bottom, 4);
  RECT h{5, 1, 2, 9};  // only x reversed
  ORIENTRECT(&h);
  EXPECT_EQ(h.left, 2);
  EXPECT_EQ(h.right, 5);
  EXPECT_EQ(h.top, 1);
  EXPECT_EQ(h.bottom, 9);
}

TEST_F(Units, StateRoutines) {
  plain(0x96);
  EXPECT_EQ(SETCONVERSIONDC(0), 0x96);  // zero changes nothing
  EXPECT_EQ(GETPPIXY(), MAKELONG(96, 96));
  EXPECT_EQ(SETCONVERSIONDC(0x300), 0x96);
  EXPECT_EQ(GETPPIXY(), MAKELONG(300, 600));
  GDIMETRICS m{};
  GETGDIMETRICS(&m);
  EXPECT_EQ(m.nHalfPpiX, 150);
  EXPECT_EQ(m.nHalfPpiY, 300);
  EXPECT_EQ(m.hdcConv, 0x300);

  // INITMETRICS with DC 0 keeps the DC and resolution, takes the rest.
  EXPECT_EQ(INITMETRICS(0, -5, 7, MAKELONG(0x0101, 250)), 1);
  GETGDIMETRICS(&m);
  EXPECT_EQ(m.hdcConv, 0x300);
  EXPECT_EQ(m.nPpiX, 300);
  EXPECT_EQ(static_cast<SHORT>(m.xOrigin), -5);
  EXPECT_EQ(m.yOrigin, 7);
  EXPECT_EQ(m.nScale, 250);
  EXPECT_EQ(m.fScaledMode, 0x0101);
  EXPECT_EQ(GETGDISCALE(), 250);

  // Only the low byte of the flag is tested.
  INITMETRICS(0x96, 10, 20, MAKELONG(0x0100, 200));
  EXPECT_EQ(PXTTOCXT(1440), 96);
  INITMETRICS(0x96, 10, 20, MAKELONG(0x0001, 200));
  EXPECT_EQ(PXTTOCXT(1440), 202);

  // An odd resolution: halves are truncated.
  SETCONVERSIONDC(0x77);
  GETGDIMETRICS(&m);
  EXPECT_EQ(m.nHalfPpiX, 38);
  // A DC the device layer does not know reads as resolution 0; conversions
  // then answer 0 and do not fault.
  INITMETRICS(0, 0, 0, MAKELONG(0, 100));
  SETCONVERSIONDC(0x5555);
  EXPECT_EQ(GETPPIXY(), 0u);
  EXPECT_EQ(CXTTOPXT(100), 0);
  EXPECT_EQ(FMCXTTOPXT(100), 0);
  EXPECT_EQ(PXTTOCXT(100), 0);
  INITMETRICS(0x96, 0, 0, MAKELONG(1, 0));  // scale 0
  EXPECT_EQ(CXTTOPXT(100), 0);
  EXPECT_EQ(CYTTOTYT(100), 0);
}

TEST_F(Units, SavedMetricsRestoreEveryConversion) {
  INITMETRICS(0x300, -40, 33, MAKELONG(1, 175));
  GDIMETRICS m{};
  GETGDIMETRICS(&m);
  std::vector<SHORT> before;
  Conv all[] = {PXTTOCXT, PYTTOCYT, CXTTOPXT, CYTTOPYT, FMPXTTOCXT, FMCYTTOPYT, PPXTTOPXT, TYTTOCYT, CYTTOTYT};
  for (Conv f : all)
    for (SHORT v : {SHORT{-30000}, SHORT{-77}, SHORT{0}, SHORT{1}, SHORT{999}, SHORT{31000}}) before.push_back(f(v));
  INITMETRICS(0x96, 0, 0, MAKELONG(0, 100));
  RESTOREGDIMETRICS(&m);
  GDIMETRICS again{};
  GETGDIMETRICS(&again);
  EXPECT_EQ(std::memcmp(&m, &again, sizeof m), 0);
  size_t k = 0;
  for (Conv f : all)
    for (SHORT v : {SHORT{-30000}, SHORT{-77}, SHORT{0}, SHORT{1}, SHORT{999}, SHORT{31000}}) EXPECT_EQ(f(v), before[k++]);

  // Restoring asks the device nothing: a resolution that no device has comes
  // back as it was saved, origins sign-extended.
  GDIMETRICS odd{0x5555, 0xFFF6, 5, 100, 1, 50, 70, 25, 35};
  RESTOREGDIMETRICS(&odd);
  EXPECT_EQ(GETPPIXY(), MAKELONG(50, 70));
  EXPECT_EQ(PXTTOCXT(1440), 50 - 10);
}

}  // namespace

namespace {

// The conversion DC's resolution comes from the device itself: the screen
// converts at its logical resolution, the virtual printer at 300 dpi.
TEST(UnitsDevice, ConversionDcReadsTheDevicesResolution) {
  GDIMETRICS saved{};
  GETGDIMETRICS(&saved);
  auto old = ql::utl::setDeviceResolutionQuery(nullptr);  // the default: ask the DC
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  HDC printer = CreateDC("QLPDF", "PDF Printer", "FILE:", nullptr);
  ASSERT_NE(screen, 0);
  ASSERT_NE(printer, 0);
  const int screenPpi = GetDeviceCaps(screen, LOGPIXELSY);
  struct Row {
    HDC dc;
    int ppi;
  } rows[] = {{printer, 300}, {screen, screenPpi}};
  for (const Row& r : rows) {
    INITMETRICS(r.dc, 0, 0, MAKELONG(0, 100));
    EXPECT_EQ(GETPPIXY(), MAKELONG(r.ppi, r.ppi));
    EXPECT_EQ(PXTTOCXT(1440), r.ppi);  // one inch
    EXPECT_EQ(PYTTOCYT(720), r.ppi / 2);
    EXPECT_EQ(CXTTOPXT(static_cast<SHORT>(r.ppi)), 1440);
    EXPECT_EQ(FMPYTTOCYT(1440), r.ppi);
  }
  // A printer and a screen of different resolution give different pixels.
  INITMETRICS(printer, 0, 0, MAKELONG(0, 100));
  const SHORT onPrinter = PXTTOCXT(1440);
  SETCONVERSIONDC(screen);
  EXPECT_NE(PXTTOCXT(1440), onPrinter);
  // A deleted DC is no device: its resolution reads as 0.
  DeleteDC(printer);
  SETCONVERSIONDC(printer);
  EXPECT_EQ(GETPPIXY(), 0u);
  DeleteDC(screen);
  ql::utl::setDeviceResolutionQuery(old);
  RESTOREGDIMETRICS(&saved);
}

}  // namespace
