// Page units and unit conversion.
//
// Every drawing and hit test of the system goes through these routines, so
// each is a few integer operations on one small global state.
//
// Arithmetic notes. The plain forms compute the exact result and saturate to
// the 16-bit range (0x7FFF above, -32768 below). The scaled forms are 32-bit
// computations whose products wrap, each division truncating toward zero,
// with the low 16 bits of the result returned: that wrap is part of their
// contract and is written out with explicit unsigned arithmetic.
#include "ql30utl/units.h"

#include "platform/gdi.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int32_t kTwipsPerInch = 1440;
constexpr int32_t kPointsPerInch = 72;

struct ConversionState {
  HDC hdcConv = 0;
  int32_t xOrigin = 0;
  int32_t yOrigin = 0;
  int32_t nScale = 100;
  WORD fScaledMode = 0;
  int16_t nPpiX = 0;
  int16_t nPpiY = 0;
  int16_t nHalfPpiX = 0;
  int16_t nHalfPpiY = 0;
};

ConversionState g_state;

// The device's own pixels per inch; a handle that is no DC answers 0 both
// ways, which reads as an unknown device.
bool defaultResolution(HDC hdc, SHORT* x, SHORT* y) {
  const int px = GetDeviceCaps(hdc, LOGPIXELSX);
  const int py = GetDeviceCaps(hdc, LOGPIXELSY);
  if (px <= 0 || py <= 0) return false;
  *x = static_cast<SHORT>(px);
  *y = static_cast<SHORT>(py);
  return true;
}
ql::utl::DeviceResolutionQuery g_query = defaultResolution;

bool scaled() { return (g_state.fScaledMode & 0xFF) != 0; }

// 32-bit two's-complement helpers: products and sums wrap as on the machine
// the state was designed for, never overflow as signed C++ values.
int32_t mul32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
int32_t add32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t sub32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
// Truncating division; a zero divisor (no conversion DC yet, scale 0) gives 0
// and the one quotient that leaves 32 bits wraps instead of trapping.
int32_t div32(int32_t n, int32_t d) {
  if (d == 0) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(n) / d));
}
SHORT low16(int32_t v) {
  return static_cast<SHORT>(static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFFu));
}
SHORT saturate16(int32_t v) {
  return static_cast<SHORT>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
}

// Plain twips to pixels: exact product, rounding half away from zero on the
// remainder, saturation when the rounded result leaves 16 bits.
SHORT plainToPixels(SHORT d, int16_t ppi) {
  int32_t p = static_cast<int32_t>(d) * ppi;
  int32_t q = p / kTwipsPerInch;
  int32_t r = p % kTwipsPerInch;
  if (r >= kTwipsPerInch / 2) ++q;
  else if (r <= -kTwipsPerInch / 2) --q;
  return saturate16(q);
}

// Plain pixels to twips: exact product, truncated quotient, saturation.
SHORT plainToTwips(SHORT d, int16_t ppi) {
  if (ppi == 0) return 0;
  int32_t p = static_cast<int32_t>(d) * kTwipsPerInch;
  return saturate16(p / ppi);
}

// ((d * ppi) * scale / 100 + half) / 1440, wrapping.
int32_t scaledToPixels(SHORT d, int16_t ppi) {
  int32_t t = mul32(mul32(d, ppi), g_state.nScale);
  t = div32(t, 100);
  return div32(add32(t, d >= 0 ? kTwipsPerInch / 2 : -kTwipsPerInch / 2), kTwipsPerInch);
}

// (v * 144000 / scale + k) / ppi, k = +-halfPpi by the sign of signOf.
int32_t scaledToTwips(int32_t v, SHORT signOf, int16_t ppi, int16_t halfPpi) {
  int32_t t = div32(mul32(v, kTwipsPerInch * 100), g_state.nScale);
  int32_t k = signOf >= 0 ? halfPpi : -static_cast<int32_t>(halfPpi);
  return div32(add32(t, k), ppi);
}

}  // namespace

namespace ql::utl {
DeviceResolutionQuery setDeviceResolutionQuery(DeviceResolutionQuery query) {
  DeviceResolutionQuery old = g_query;
  g_query = query ? query : defaultResolution;
  return old;
}

namespace {
SHORT pictureTwips(long pixels, int16_t origin, int16_t ppi, int16_t halfPpi) {
  constexpr int64_t kLargest = 0x7FFF;
  int64_t t = 0;
  if (ppi == 0) t = 0;
  else if (!scaled()) t = static_cast<int64_t>(pixels) * kTwipsPerInch / ppi;
  else if (g_state.nScale != 0) {
    const int64_t k = pixels >= 0 ? halfPpi : -static_cast<int64_t>(halfPpi);
    t = ((static_cast<int64_t>(pixels) - origin) * kTwipsPerInch * 100 / g_state.nScale + k) / ppi;
  }
  return static_cast<SHORT>(std::clamp<int64_t>(t, 1, kLargest));
}
}  // namespace

SHORT pictureTwipsX(long pixels) { return pictureTwips(pixels, g_state.xOrigin, g_state.nPpiX, g_state.nHalfPpiX); }
SHORT pictureTwipsY(long pixels) { return pictureTwips(pixels, g_state.yOrigin, g_state.nPpiY, g_state.nHalfPpiY); }
}  // namespace ql::utl

extern "C" {

// ---- State ---------------------------------------------------------------------

HDC SETCONVERSIONDC(HDC hdc) {
  if (hdc == 0) return g_state.hdcConv;
  SHORT x = 0, y = 0;
  if (!g_query(hdc, &x, &y)) x = y = 0;
  HDC previous = g_state.hdcConv;
  g_state.nPpiX = x;
  g_state.nPpiY = y;
  g_state.nHalfPpiX = static_cast<int16_t>(x / 2);
  g_state.nHalfPpiY = static_cast<int16_t>(y / 2);
  g_state.hdcConv = hdc;
  return previous;
}

BOOL INITMETRICS(HDC hdc, SHORT xOrigin, SHORT yOrigin, DWORD scaleAndMode) {
  SETCONVERSIONDC(hdc);
  g_state.xOrigin = xOrigin;
  g_state.yOrigin = yOrigin;
  g_state.nScale = HIWORD(scaleAndMode);
  g_state.fScaledMode = LOWORD(scaleAndMode);
  return 1;
}

DWORD GETPPIXY(void) {
  return MAKELONG(static_cast<WORD>(g_state.nPpiX), static_cast<WORD>(g_state.nPpiY));
}

UINT GETGDISCALE(void) { return static_cast<UINT>(g_state.nScale); }

void GETGDIMETRICS(GDIMETRICS* out) {
  if (!out) return;
  out->hdcConv = g_state.hdcConv;
  out->xOrigin = static_cast<WORD>(g_state.xOrigin);
  out->yOrigin = static_cast<WORD>(g_state.yOrigin);
  out->nScale = static_cast<WORD>(g_state.nScale);
  out->fScaledMode = g_state.fScaledMode;
  out->nPpiX = static_cast<WORD>(g_state.nPpiX);
  out->nPpiY = static_cast<WORD>(g_state.nPpiY);
  out->nHalfPpiX = static_cast<WORD>(g_state.nHalfPpiX);
  out->nHalfPpiY = static_cast<WORD>(g_state.nHalfPpiY);
}

void RESTOREGDIMETRICS(const GDIMETRICS* in) {
  if (!in) return;
  g_state.hdcConv = in->hdcConv;
  g_state.xOrigin = static_cast<int16_t>(in->xOrigin);
  g_state.yOrigin = static_cast<int16_t>(in->yOrigin);
  g_state.nScale = in->nScale;
  g_state.fScaledMode = in->fScaledMode;
  g_state.nPpiX = static_cast<int16_t>(in->nPpiX);
  g_state.nPpiY = static_cast<int16_t>(in->nPpiY);
  g_state.nHalfPpiX = static_cast<int16_t>(in->nHalfPpiX);
  g_state.nHalfPpiY = static_cast<int16_t>(in->nHalfPpiY);
}

// ---- Scaled forms ------------------------------------------------------------------

SHORT FMPXTTOCXT(SHORT d) { return low16(scaledToPixels(d, g_state.nPpiX)); }
SHORT FMPYTTOCYT(SHORT d) { return low16(scaledToPixels(d, g_state.nPpiY)); }
SHORT MAGPXTTOCXT(SHORT d) { return FMPXTTOCXT(d); }
SHORT MAGPYTTOCYT(SHORT d) { return FMPYTTOCYT(d); }

SHORT PXTTOPPXT(SHORT d) { return low16(add32(scaledToPixels(d, g_state.nPpiX), g_state.xOrigin)); }
SHORT PYTTOPPYT(SHORT d) { return low16(add32(scaledToPixels(d, g_state.nPpiY), g_state.yOrigin)); }

SHORT FMCXTTOPXT(SHORT d) { return low16(scaledToTwips(d, d, g_state.nPpiX, g_state.nHalfPpiX)); }
SHORT FMCYTTOPYT(SHORT d) { return low16(scaledToTwips(d, d, g_state.nPpiY, g_state.nHalfPpiY)); }

// The rounding term takes the sign of the argument, not of the difference.
SHORT PPXTTOPXT(SHORT d) {
  return low16(scaledToTwips(sub32(d, g_state.xOrigin), d, g_state.nPpiX, g_state.nHalfPpiX));
}
SHORT PPYTTOPYT(SHORT d) {
  return low16(scaledToTwips(sub32(d, g_state.yOrigin), d, g_state.nPpiY, g_state.nHalfPpiY));
}

SHORT TYTTOCYT(SHORT d) {
  int32_t t = div32(mul32(mul32(d, g_state.nPpiY), g_state.nScale), 100);
  return low16(div32(add32(t, d >= 0 ? kPointsPerInch / 2 : -kPointsPerInch / 2), kPointsPerInch));
}

SHORT CYTTOTYT(SHORT d) {
  int32_t t = div32(mul32(d, kPointsPerInch * 100), g_state.nScale);
  int32_t k = d >= 0 ? g_state.nHalfPpiY : -static_cast<int32_t>(g_state.nHalfPpiY);
  return low16(div32(add32(t, k), g_state.nPpiY));
}

// ---- Plain forms (follow the mode flag) -----------------------------------------------

SHORT PXTTOCXT(SHORT d) { return scaled() ? PXTTOPPXT(d) : plainToPixels(d, g_state.nPpiX); }
SHORT PYTTOCYT(SHORT d) { return scaled() ? PYTTOPPYT(d) : plainToPixels(d, g_state.nPpiY); }
SHORT CXTTOPXT(SHORT d) { return scaled() ? PPXTTOPXT(d) : plainToTwips(d, g_state.nPpiX); }
SHORT CYTTOPYT(SHORT d) { return scaled() ? PPYTTOPYT(d) : plainToTwips(d, g_state.nPpiY); }

// ---- Points and rectangles ---------------------------------------------------------

// Client = (pixels - origin) * multiplier, all in 16-bit arithmetic: the
// difference and the product wrap.
POINT PAGETOCLIENT(POINT pt, SHORT xOrigin, SHORT yOrigin, SHORT multiplier) {
  auto one = [multiplier](SHORT pixels, SHORT origin) {
    uint16_t diff = static_cast<uint16_t>(static_cast<uint16_t>(pixels) - static_cast<uint16_t>(origin));
    uint16_t prod = static_cast<uint16_t>(static_cast<uint32_t>(diff) * static_cast<uint16_t>(multiplier));
    return static_cast<SHORT>(prod);
  };
  POINT out;
  out.x = one(PXTTOCXT(pt.x), xOrigin);
  out.y = one(PYTTOCYT(pt.y), yOrigin);
  return out;
}

// Page = twips(pixels / divisor + origin): the coordinate is divided as a
// signed number by the unsigned divisor, truncating toward zero; the sum
// wraps to 16 bits. A zero divisor (which callers never pass) gives (0, 0).
POINT CLIENTTOPAGE(POINT pt, SHORT xOrigin, SHORT yOrigin, UINT divisor) {
  POINT out{0, 0};
  if (divisor == 0) return out;
  auto one = [divisor](SHORT pixels, SHORT origin) {
    int32_t q = static_cast<int32_t>(pixels) / static_cast<int32_t>(divisor);
    return static_cast<SHORT>(static_cast<uint16_t>(static_cast<uint32_t>(q + origin)));
  };
  out.x = CXTTOPXT(one(pt.x, xOrigin));
  out.y = CYTTOPYT(one(pt.y, yOrigin));
  return out;
}

void ORIENTRECT(RECT* rc) {
  if (!rc) return;
  if (rc->right < rc->left) std::swap(rc->left, rc->right);
  if (rc->bottom < rc->top) std::swap(rc->top, rc->bottom);
}

}  // extern "C"
