// Display metrics and conversions of points and rectangles between page
// units (twips, 1,440 an inch), client pixels and screen pixels.
#include "internal.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "winsvc/winsvc.h"

namespace ql::winsvc {
namespace {

int screenCaps(int index) {
  HDC dc = CreateCompatibleDC(0);
  if (!dc) return 0;
  int v = GetDeviceCaps(dc, index);
  DeleteDC(dc);
  return v;
}

// Pixels per inch, read once for the life of the library.
struct Ppi {
  int x = 0, y = 0;
  bool read = false;
};
Ppi& ppi() {
  static Ppi p;
  if (!p.read) {
    p.x = screenCaps(LOGPIXELSX);
    p.y = screenCaps(LOGPIXELSY);
    p.read = p.x > 0 && p.y > 0;
  }
  return p;
}

bool fits(long long v) { return v >= -0x7FFFFFFFLL - 1 && v <= 0x7FFFFFFFLL; }

// Reads a point (origin, position): two numbers; any other count beeps twice.
bool readPoint(LPCSTR text, long long& x, long long& y) {
  std::vector<long long> v;
  bool ok = text && parseNumbers(text, v);
  if (ok && v.size() == 2) {
    x = v[0];
    y = v[1];
    return true;
  }
  if (ok) {
    MessageBeep(1);
    MessageBeep(1);
  }
  return false;
}

// Reads coordinates: a point (two numbers) or a rectangle (four).
bool readCoordinates(LPCSTR text, std::vector<long long>& v) {
  return text && parseNumbers(text, v) && (v.size() == 2 || v.size() == 4);
}

enum class Op { kClientFromPage, kPageFromClient };

// Converts each coordinate between page units and client pixels. False when
// a result does not fit or the scale or resolution is 0.
bool convert(Op op, long long ox, long long oy, long long scale, std::vector<long long>& v) {
  Ppi& p = ppi();
  if (!p.read || scale == 0) return false;
  long long opx = ox * p.x / 1440, opy = oy * p.y / 1440;
  for (size_t i = 0; i < v.size(); ++i) {
    bool isX = i % 2 == 0;
    long long per = isX ? p.x : p.y, o = isX ? opx : opy;
    long long r = op == Op::kClientFromPage ? scale * (v[i] * per / 1440 - o) : (v[i] / scale + o) * 1440 / per;
    if (!fits(r)) return false;
    v[i] = r;
  }
  return true;
}

// Moves coordinates by the client origin of a window (to screen: +1, back: -1).
bool shift(HWND window, int sign, std::vector<long long>& v) {
  POINT pt{0, 0};
  ClientToScreen(window, &pt);
  for (size_t i = 0; i < v.size(); ++i) {
    v[i] += sign * (i % 2 == 0 ? pt.x : pt.y);
    if (!fits(v[i])) return false;
  }
  return true;
}

DWORD pageConversion(HWND window, bool useWindow, int shiftSign, Op op, LPCSTR origin, SHORT scale,
                     LPCSTR coordinates) {
  if (useWindow && !IsWindow(window)) return errorResult(kNotWindow);
  long long ox, oy;
  std::vector<long long> v;
  if (!readPoint(origin, ox, oy) || !readCoordinates(coordinates, v)) return errorResult(kBadCoordinates);
  if (useWindow && shiftSign < 0 && !shift(window, -1, v)) return errorResult(kBadCoordinates);
  if (!convert(op, ox, oy, scale, v)) return errorResult(kBadCoordinates);
  if (useWindow && shiftSign > 0 && !shift(window, 1, v)) return errorResult(kBadCoordinates);
  return textResult(formatNumbers(v));
}

SHORT single(long long v, bool toPixels, bool isX) {
  Ppi& p = ppi();
  if (!p.read) return 0;
  long long per = isX ? p.x : p.y;
  long long r = toPixels ? v * per / 1440 : v * 1440 / per;
  return static_cast<SHORT>(r < -32768 ? -32768 : r > 32767 ? 32767 : r);
}

}  // namespace

int pixelsPerInchX() { return ppi().x; }
int pixelsPerInchY() { return ppi().y; }

}  // namespace ql::winsvc

using namespace ql::winsvc;

extern "C" {

SHORT HORIZONTALDISPLAYSIZE(void) { return static_cast<SHORT>(screenCaps(HORZSIZE)); }
SHORT VERTICALDISPLAYSIZE(void) { return static_cast<SHORT>(screenCaps(VERTSIZE)); }
SHORT HORIZONTALDISPLAYRES(void) { return static_cast<SHORT>(screenCaps(HORZRES)); }
SHORT VERTICALDISPLAYRES(void) { return static_cast<SHORT>(screenCaps(VERTRES)); }
SHORT DISPLAYLOGPIXELSX(void) { return static_cast<SHORT>(screenCaps(LOGPIXELSX)); }
SHORT DISPLAYLOGPIXELSY(void) { return static_cast<SHORT>(screenCaps(LOGPIXELSY)); }
SHORT DISPLAYBITSPERPIXEL(void) { return static_cast<SHORT>(screenCaps(BITSPIXEL)); }
SHORT DISPLAYCOLORPLANES(void) { return static_cast<SHORT>(screenCaps(PLANES)); }
SHORT DISPLAYASPECTX(void) { return static_cast<SHORT>(screenCaps(ASPECTX)); }
SHORT DISPLAYASPECTY(void) { return static_cast<SHORT>(screenCaps(ASPECTY)); }
SHORT DISPLAYASPECTXY(void) { return static_cast<SHORT>(screenCaps(ASPECTXY)); }

DWORD SCREENFROMCLIENT(HWND window, LPCSTR coordinates) {
  if (!IsWindow(window)) return errorResult(kNotWindow);
  std::vector<long long> v;
  if (!readCoordinates(coordinates, v) || !shift(window, 1, v)) return errorResult(kBadCoordinates);
  return textResult(formatNumbers(v));
}

DWORD CLIENTFROMSCREEN(HWND window, LPCSTR coordinates) {
  if (!IsWindow(window)) return errorResult(kNotWindow);
  std::vector<long long> v;
  if (!readCoordinates(coordinates, v) || !shift(window, -1, v)) return errorResult(kBadCoordinates);
  return textResult(formatNumbers(v));
}

DWORD CLIENTFROMPAGE(LPCSTR origin, SHORT scale, LPCSTR coordinates) {
  return pageConversion(0, false, 0, Op::kClientFromPage, origin, scale, coordinates);
}

DWORD PAGEFROMCLIENT(LPCSTR origin, SHORT scale, LPCSTR coordinates) {
  return pageConversion(0, false, 0, Op::kPageFromClient, origin, scale, coordinates);
}

DWORD SCREENFROMPAGE(HWND window, LPCSTR origin, SHORT scale, LPCSTR coordinates) {
  return pageConversion(window, true, 1, Op::kClientFromPage, origin, scale, coordinates);
}

DWORD PAGEFROMSCREEN(HWND window, LPCSTR origin, SHORT scale, LPCSTR coordinates) {
  return pageConversion(window, true, -1, Op::kPageFromClient, origin, scale, coordinates);
}

SHORT XPIXELSFROMUNITS(SHORT v) { return single(v, true, true); }
SHORT YPIXELSFROMUNITS(SHORT v) { return single(v, true, false); }
SHORT XUNITSFROMPIXELS(SHORT v) { return single(v, false, true); }
SHORT YUNITSFROMPIXELS(SHORT v) { return single(v, false, false); }

}  // extern "C"
