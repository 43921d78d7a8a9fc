// The brush and pen caches, the pattern strip and the grey mapping of
// colours for printing.
#include "render/patterns.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/kernel.h"
#include "platform/surface.h"
#include "ql30utl/clrmgr.h"
#include "ql30utl/units.h"

namespace ql::render {
namespace {

// Pens and brushes are handed out as counted locks on cached GDI objects. A lock first normalises
// its colours, then looks for an entry with the same code, colours and layer binding, and only on
// a miss checks free GDI resources and creates the object; unlocking finds the entry by handle and
// deletes the object with the last lock. While printing the lookup is skipped, so several entries
// may share one key. Pattern brushes get their cells from a strip bitmap loaded once, whose first
// eight rows serve as scratch space. The caches and the drawing state are plain statics without
// locking.
struct Entry {
  int cLock = 0;
  HGDIOBJ handle = 0;
  BYTE code = 0;  // pattern or line style
  COLORREF fore = 0, back = 0;
  WORD binding = 0;
};
std::vector<Entry>& brushes() {
  static std::vector<Entry> v;
  return v;
}
std::vector<Entry>& pens() {
  static std::vector<Entry> v;
  return v;
}

// Null means that live objects are counted instead.
GdiGauge g_gauge = nullptr;
constexpr UINT kMinFreePercent = 8;
// The platform's handle table holds this many objects; the gauge is the part
// of it that is still free.
constexpr size_t kGdiHandles = 0xFFF0;

struct LineStyle {
  int pen, width;
};
// Indexed by line style; row 0 is a filler, since lineStylePen rejects style 0.
constexpr LineStyle kLineStyles[LINESTYLE_MAX + 1] = {
    {PS_NULL, 0},        {PS_NULL, 1},        {PS_DOT, 1},         {PS_DASH, 1},        {PS_SOLID, 1},
    {PS_INSIDEFRAME, 2}, {PS_INSIDEFRAME, 3}, {PS_INSIDEFRAME, 4}, {PS_INSIDEFRAME, 6}, {PS_INSIDEFRAME, 8},
};
constexpr int kPrinterWidths[LINESTYLE_MAX + 1] = {0, 0, 1, 1, 1, 2, 3, 4, 6, 8};

// Numbers 129 to 252 are refused; the upper test needs no limit because a BYTE ends at 255.
bool validPattern(BYTE p) { return (p >= 1 && p <= PATTERN_STRIPCOUNT) || p >= PATTERN_HOLLOW; }

// Palette-relative colours on a palette device with a rich book palette,
// except the colour manager's stock colours, which stay absolute.
COLORREF deviceColour(COLORREF c) {
  const DrawingState& d = drawingState();
  // The flag byte is dropped first, so colours that differ only there share one cache entry.
  c &= 0x00FFFFFF;
  // The flag added below makes a palette-relative colour: 0x00302010 becomes 0x02302010. It also
  // becomes part of the cache key.
  if (d.colorDrawing && !printing() && ql::platform::gdi::IsPaletteDisplay() && d.bookPaletteColours >= 64 &&
      !CLRMGRISUPPERSTOCKCOLOR(c))
    c |= 0x02000000;
  return c;
}

// The returned pointer is good only until the cache next grows or shrinks, so callers use it at
// once.
Entry* find(std::vector<Entry>& cache, BYTE code, COLORREF fore, COLORREF back) {
  if (printing()) return nullptr;  // every lock while printing makes its own object
  // Colour brushes are made with the binding's palette selected, so equal colours under another
  // binding need their own object.
  WORD binding = drawingState().layerBinding;
  for (Entry& e : cache)
    if (e.code == code && e.fore == fore && e.back == back && e.binding == binding) return &e;
  return nullptr;
}

HGDIOBJ enter(std::vector<Entry>& cache, HGDIOBJ h, BYTE code, COLORREF fore, COLORREF back) {
  // A failed creation is not cached, so the next lock tries again.
  if (!h) return 0;
  cache.push_back(Entry{1, h, code, fore, back, drawingState().layerBinding});
  return h;
}

void unlockIn(std::vector<Entry>& cache, HGDIOBJ h) {
  // The search goes by handle because keys can repeat while printing.
  auto it = std::find_if(cache.begin(), cache.end(), [&](const Entry& e) { return e.handle == h; });
  if (it == cache.end()) return;  // not ours: a stock object or one already given back
  if (--it->cLock > 0) return;
  DeleteObject(it->handle);
  cache.erase(it);
}

HDC screenDC() {
  static HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  return dc;
}

// A colour pattern brush: the pattern's cell copied in the two colours into
// one shared 8 × 8 bitmap, which the brush takes a copy of.
HBRUSH colourPatternBrush(BYTE pattern, COLORREF fore, COLORREF back) {
  // One bitmap serves all colour brushes; this works because each finished brush has its own copy
  // of the pixels.
  static HBITMAP shared = CreateCompatibleBitmap(screenDC(), 8, 8);
  HBITMAP strip = patternStrip();
  if (!shared || !strip) return 0;
  HDC dst = CreateCompatibleDC(screenDC()), src = CreateCompatibleDC(screenDC());
  HBRUSH b = 0;
  if (dst && src) {
    HGDIOBJ oldDst = SelectObject(dst, shared), oldSrc = SelectObject(src, strip);
    HPALETTE palDst = 0, palSrc = 0;
    if (ql::platform::gdi::IsPaletteDisplay() && drawingState().bookPaletteColours >= 64 && drawingState().bindingPalette) {
      palDst = SelectPalette(dst, drawingState().bindingPalette, FALSE);
      RealizePalette(dst);
      palSrc = SelectPalette(src, drawingState().bindingPalette, FALSE);
      RealizePalette(src);
    }
    SetTextColor(dst, fore);
    SetBkColor(dst, back);
    // Cell n starts at strip row 8 * n, so pattern 5 comes from rows 40 to 47. The blit from one
    // bit to colour turns clear bits into the text colour and set bits into the background colour.
    BitBlt(dst, 0, 0, 8, 8, src, 0, 8 * pattern, SRCCOPY);
    if (palDst) SelectPalette(dst, palDst, FALSE);
    if (palSrc) SelectPalette(src, palSrc, FALSE);
    // Both bitmaps must leave their DCs before the brush is made and before another call selects
    // them, as a bitmap can be selected into only one DC at a time.
    SelectObject(dst, oldDst);
    SelectObject(src, oldSrc);
    b = CreatePatternBrush(shared);
  }
  if (dst) DeleteDC(dst);
  if (src) DeleteDC(src);
  return b;
}

// A monochrome pattern brush: the cell goes to the strip's scratch rows, whose
// top-left 8 × 8 pixels the brush takes.
HBRUSH monoPatternBrush(BYTE pattern) {
  HBITMAP strip = patternStrip();
  WORD rows[8];
  if (!strip || !PATTERNGETBITS(pattern, rows)) return 0;
  BYTE bytes[16];
  for (int i = 0; i < 8; ++i) ql::store16(bytes + 2 * i, rows[i]);
  // The 16 bytes cover rows 0 to 7 at two bytes a row. Pattern 1 starts at row 8, so no real cell
  // is overwritten.
  SetBitmapBits(strip, sizeof bytes, bytes);
  return CreatePatternBrush(strip);
}

// While printing: an 8 × 8 one-bit bitmap (shared) filled with the rows.
HBRUSH printerPatternBrush(BYTE pattern) {
  static HBITMAP shared = CreateBitmap(8, 8, 1, 1, nullptr);
  WORD rows[8];
  if (!shared || !PATTERNGETBITS(pattern, rows)) return 0;
  BYTE bytes[16];
  for (int i = 0; i < 8; ++i) ql::store16(bytes + 2 * i, rows[i]);
  SetBitmapBits(shared, sizeof bytes, bytes);
  return CreatePatternBrush(shared);
}

// Negative means the setting has not been read yet.
int g_gamma = -1;

}  // namespace

DrawingState& drawingState() {
  static DrawingState s;
  return s;
}

void setGdiGauge(GdiGauge gauge) { g_gauge = gauge; }

UINT gdiFreePercent() {
  if (g_gauge) return g_gauge();
  // The cap keeps the unsigned subtraction from wrapping. With 60300 live objects of 65520 the
  // result is 522000 / 65520 = 7 percent, which is already too little for a new pen or brush.
  size_t live = std::min(ql::platform::gdi::LiveObjectCount(), kGdiHandles);
  return static_cast<UINT>((kGdiHandles - live) * 100 / kGdiHandles);
}

bool lineStylePen(BYTE style, int* penStyle, int* width) {
  // On failure the two outputs are left untouched.
  if (style < 1 || style > LINESTYLE_MAX) return false;
  *penStyle = kLineStyles[style].pen;
  *width = kLineStyles[style].width;
  return true;
}

int printerPenWidth(BYTE style) {
  if (style > LINESTYLE_MAX) return 0;
  // The table's width in screen pixels (one screen pixel in page units, as
  // the display measures it), at the printer's scale, in printer pixels.
  static const long onePixel = [] {
    int ppi = GetDeviceCaps(screenDC(), LOGPIXELSX);
    // The fallback of 15 page units equals 1440 / 96, a 96 dpi screen.
    return ppi > 0 ? 1440L / ppi : 15L;
  }();
  // Style 6 is 3 pixels wide: at 15 units a pixel and a scale of 200 this gives 3 * 15 * 200 / 100
  // = 90 page units. The clamp below keeps large scales from wrapping in the cast to SHORT.
  long pageUnits = static_cast<long>(kPrinterWidths[style]) * onePixel * static_cast<long>(GETGDISCALE()) / 100;
  return FMPXTTOCXT(static_cast<SHORT>(std::clamp(pageUnits, -32768L, 32767L)));
}

void resetGreyGamma() { g_gamma = -1; }

int brushLockCount(HBRUSH brush) {
  for (const Entry& e : brushes())
    if (e.handle == brush) return e.cLock;
  return 0;
}
int penLockCount(HPEN pen) {
  for (const Entry& e : pens())
    if (e.handle == pen) return e.cLock;
  return 0;
}
size_t cachedBrushes() { return brushes().size(); }
size_t cachedPens() { return pens().size(); }

HBITMAP patternStrip() {
  // The load runs once; a failure is remembered too, and strip patterns then cannot be made.
  static HBITMAP strip = [] {
    HINSTANCE self = GetModuleHandle("QL30BAS");
    HRSRC r = self ? FindResource(self, MAKEINTRESOURCE(1), RT_BITMAP) : 0;
    HGLOBAL h = r ? LoadResource(self, r) : 0;
    const BYTE* dib = h ? static_cast<const BYTE*>(LockResource(h)) : nullptr;
    HBITMAP bm = 0;
    const DWORD size = r ? SizeofResource(self, r) : 0;
    constexpr int kRows = 8 * (PATTERN_STRIPCOUNT + 1);
    // Our own resource, but read as carefully as any bitmap: a packed one-bit
    // bitmap of 8 × 1032 with its two colours.
    if (dib && size >= 48 && ql::load32(dib) == 40 && static_cast<int32_t>(ql::load32(dib + 4)) == 8 &&
        ql::load16(dib + 12) == 1 && ql::load16(dib + 14) == 1 && ql::load32(dib + 16) == 0) {
      const int32_t height = static_cast<int32_t>(ql::load32(dib + 8));
      // A colour count of 0 in the header stands for the full two colours of a one-bit bitmap.
      const DWORD colours = ql::load32(dib + 32) ? ql::load32(dib + 32) : 2;
      const DWORD bitsAt = 40 + 4 * colours;
      // Bitmap rows are padded to 4 bytes, so with two colours at least 48 + 4 * 1032 = 4176 bytes
      // are needed before any row is read.
      if (std::abs(height) == kRows && colours <= 2 && bitsAt + 4u * kRows <= size) {
        auto bright = [&](int i) {
          const BYTE* q = dib + 40 + 4 * i;
          // A colour counts as bright when its three components add up to at least 384.
          return i < static_cast<int>(colours) && q[0] + q[1] + q[2] >= 3 * 128;
        };
        // Bits are translated through the colour table, so a set strip bit means bright whichever
        // order the two colours have.
        const bool one = bright(1), zero = bright(0);
        std::vector<BYTE> ddb(2 * kRows, 0);
        for (int y = 0; y < kRows; ++y) {
          // A positive height means the rows are stored bottom-up: strip row 0 is then read from
          // row 1031.
          int from = height > 0 ? kRows - 1 - y : y;
          BYTE b = dib[bitsAt + 4 * from], out = 0;
          for (int x = 0; x < 8; ++x) {
            bool set = (b >> (7 - x)) & 1;
            if (set ? one : zero) out |= static_cast<BYTE>(0x80 >> x);
          }
          // Strip rows are two bytes wide; the second is padding and stays 0.
          ddb[2 * y] = out;
        }
        bm = CreateBitmap(8, kRows, 1, 1, ddb.data());
      }
    }
    if (h) {
      UnlockResource(h);
      FreeResource(h);
    }
    return bm;
  }();
  return strip;
}

}  // namespace ql::render

using namespace ql::render;

extern "C" {

BOOL PATTERNGETBITS(BYTE pattern, WORD rows[8]) {
  if (pattern == PATTERN_HOLLOW || pattern == PATTERN_BACKGROUND || pattern == PATTERN_FOREGROUND) {
    for (int i = 0; i < 8; ++i) rows[i] = pattern == PATTERN_FOREGROUND ? 0 : 0xFFFF;
    return TRUE;
  }
  if (pattern < 1 || pattern > PATTERN_STRIPCOUNT) return FALSE;
  HBITMAP strip = patternStrip();
  if (!strip) return FALSE;
  std::vector<BYTE> all(2 * 8 * (PATTERN_STRIPCOUNT + 1));
  // The bits are read from the top of the strip, so the whole of it is fetched (2064 bytes) and a
  // short read counts as failure.
  if (GetBitmapBits(strip, static_cast<LONG>(all.size()), all.data()) != static_cast<LONG>(all.size())) return FALSE;
  // Each cell takes 16 bytes: pattern 5 starts at byte 80, and pattern 128 ends exactly at the
  // buffer's end.
  for (int i = 0; i < 8; ++i) rows[i] = ql::load16(&all[16 * pattern + 2 * i]);
  return TRUE;
}

HBRUSH LOCKPATTERN(BYTE pattern, COLORREF fore, COLORREF back) {
  if (!validPattern(pattern)) return 0;
  // Stock brushes never enter the cache, so UNLOCKPATTERN finds no entry for them and does
  // nothing.
  if (pattern == PATTERN_HOLLOW) return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  const bool colour = drawingState().colorDrawing;
  if (!colour && (pattern == PATTERN_BACKGROUND || pattern == PATTERN_FOREGROUND))
    return static_cast<HBRUSH>(GetStockObject(pattern == PATTERN_BACKGROUND ? WHITE_BRUSH : BLACK_BRUSH));
  fore = deviceColour(fore);
  back = deviceColour(back);
  // A solid brush uses one colour, so the unused one is made equal; otherwise the same brush would
  // be cached once for each value of the ignored colour.
  if (pattern == PATTERN_BACKGROUND) fore = back;
  if (pattern == PATTERN_FOREGROUND) back = fore;
  if (!colour) fore = back = 0;  // monochrome patterns take the DC's colours
  if (Entry* e = find(brushes(), pattern, fore, back)) {
    ++e->cLock;
    return static_cast<HBRUSH>(e->handle);
  }
  // Checked after the lookup, so an object already cached can still be shared when resources are
  // low.
  if (gdiFreePercent() < kMinFreePercent) return 0;
  HBRUSH b = 0;
  if (pattern == PATTERN_BACKGROUND || pattern == PATTERN_FOREGROUND) b = CreateSolidBrush(fore);
  else if (printing()) b = printerPatternBrush(pattern);
  else if (colour) b = colourPatternBrush(pattern, fore, back);
  else b = monoPatternBrush(pattern);
  return static_cast<HBRUSH>(enter(brushes(), b, pattern, fore, back));
}

void UNLOCKPATTERN(BYTE, HBRUSH brush) {
  if (brush) unlockIn(brushes(), brush);
}

HPEN LOCKPEN(BYTE style, COLORREF colour) {
  int penStyle = 0, width = 0;
  if (!lineStylePen(style, &penStyle, &width)) return 0;
  // Without colour drawing every pen is black, so pens of one style share an entry whatever colour
  // was asked for.
  colour = drawingState().colorDrawing ? deviceColour(colour) : 0;
  if (Entry* e = find(pens(), style, colour, 0)) {
    ++e->cLock;
    return static_cast<HPEN>(e->handle);
  }
  if (gdiFreePercent() < kMinFreePercent) return 0;
  return static_cast<HPEN>(enter(pens(), CreatePen(penStyle, width, colour), style, colour, 0));
}

void UNLOCKPEN(BYTE, HPEN pen) {
  if (pen) unlockIn(pens(), pen);
}

COLORREF COLORTOGREY(COLORREF c) {
  if (g_gamma < 0) {
    char v[16] = "";
    GetPrivateProfileString("Quillon", "GammaFactor", "125", v, sizeof v, "QUILLON.INI");
    char* end = nullptr;
    long g = std::strtol(v, &end, 10);
    // Text without a leading number, or a value outside 0 to 255, falls back to 125.
    g_gamma = end == v || g < 0 || g > 255 ? 125 : static_cast<int>(g);
  }
  const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  // Pure greys, black and white pass through without the gamma step.
  if (r == g && g == b) return c;
  const int y = std::min(255, (30 * r + 59 * g + 11 * b) / 100);
  // The exponent is gamma / 255, so lower settings give lighter greys. Pure red has y = 7650 / 100
  // = 76, which the default 125 raises to 141.
  const int grey = static_cast<int>(std::floor(255.0 * std::pow(y / 255.0, g_gamma / 255.0) + 0.5)) % 256;
  return RGB(static_cast<BYTE>(grey), static_cast<BYTE>(grey), static_cast<BYTE>(grey));
}

}  // extern "C"
