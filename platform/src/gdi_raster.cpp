// The raster engine: colour resolution, brush patterns, ROP2 span fills, the
// ROP3 block transfer, and the routines built on them (PatBlt, BitBlt,
// StretchBlt, ScrollDC, pixels, rectangles and region painting).
#include <algorithm>
#include <cstring>

#include "gdi_internal.h"

namespace ql::platform::gdi::detail {

namespace {
// Resolves logical colours and brushes to 0x00RRGGBB pixels and draws them into surfaces through a
// clip region. Public calls look up the DC, and most of them record the operation if it is a
// metafile DC; otherwise they obtain a Target, map logical to device coordinates and add the
// target's origin. Fills then run through paintSpan or paintRgn with a ROP2 code, and transfers
// through blit and ropRect with a ROP3 code. Rectangles are half-open, and the pixel loops count
// on the clip lying within the surface's width.
constexpr uint32_t kMask = 0x00FFFFFF;

// Fills n pixels with one colour using 64-bit stores (memset speed).
void fill32(uint32_t* d, size_t n, uint32_t v) {
  // Pixels are four bytes, so writing one at most brings the pointer to the eight-byte alignment
  // of the stores below.
  if (n && (reinterpret_cast<uintptr_t>(d) & 7)) { *d++ = v; --n; }
  uint64_t vv = (uint64_t(v) << 32) | v;
  auto* q = reinterpret_cast<uint64_t*>(d);
  size_t m = n / 2;
#if defined(__x86_64__)
  if (m >= 64) {
    // Fast string stores write whole cache lines without reading them first.
    asm volatile("rep stosq" : "+D"(q), "+c"(m) : "a"(vv) : "memory");
    // The string store advances q and uses up m, so the odd last pixel is addressed through d and
    // n, which it leaves alone.
    if (n & 1) d[n - 1] = v;
    return;
  }
#endif
  for (size_t i = 0; i < m; ++i) q[i] = vv;
  if (n & 1) d[n - 1] = v;
}

// The nearest entry by squared RGB distance; the first one wins a tie, and an empty palette gives
// the colour back unchanged.
uint32_t nearestIn(const std::vector<PALETTEENTRY>& pal, uint32_t px) {
  if (pal.empty()) return px;
  int r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
  long best = -1;
  uint32_t out = 0;
  for (const auto& e : pal) {
    long d = (r - e.peRed) * (r - e.peRed) + (g - e.peGreen) * (g - e.peGreen) + (b - e.peBlue) * (b - e.peBlue);
    if (best < 0 || d < best) {
      best = d;
      out = (uint32_t(e.peRed) << 16) | (uint32_t(e.peGreen) << 8) | e.peBlue;
    }
  }
  return out;
}
}  // namespace

// The top byte of the COLORREF picks the route: 1 takes the low word as an index into the DC's
// palette, and 2 finds the nearest colour in that palette on a palette device. Other colours go to
// the nearest system entry on a palette device, or stay plain RGB elsewhere. A mono target then
// reduces the result to black or white.
uint32_t deviceColor(DC* dc, bool mono, COLORREF c) {
  uint32_t px = toPixel(c & kMask);
  auto* pal = dc ? static_cast<Palette*>(dc->st.palette.get()) : nullptr;
  BYTE kind = static_cast<BYTE>(c >> 24);
  if (kind == 1 && pal) {
    size_t i = c & 0xFFFF;
    // An index past the end falls back to entry 0.
    if (i >= pal->entries.size()) i = 0;
    if (!pal->entries.empty()) {
      const auto& e = pal->entries[i];
      px = (uint32_t(e.peRed) << 16) | (uint32_t(e.peGreen) << 8) | e.peBlue;
    }
  } else if (kind == 2 && pal && dc->paletteDevice) {
    px = nearestIn(pal->entries, px);
  } else if (dc && dc->paletteDevice && !mono) {
    PALETTEENTRY sys[256];
    staticColours(sys);
    px = nearestIn(std::vector<PALETTEENTRY>(sys, sys + 256), px);
  }
  if (mono) {
    // The threshold is on the sum of the channels: (128,128,128) gives 384 and turns white,
    // (127,128,128) gives 383 and turns black.
    int sum = ((px >> 16) & 0xFF) + ((px >> 8) & 0xFF) + (px & 0xFF);
    return sum >= 384 ? kMask : 0;
  }
  return px;
}

Paint colorPaint(uint32_t color) {
  Paint p;
  p.solid = true;
  p.color = color;
  return p;
}

// Yields one of three forms: nothing to paint, one solid colour, or an 8 by 8 tile whose colours
// are already resolved for this target. A tile must be built anew when the DC's colours change,
// since hatched and mono brushes take them from the DC.
Paint brushPaint(const Target& t, Brush* b) {
  Paint p;
  if (!b || b->style == BS_NULL) {
    p.none = true;
    return p;
  }
  DC* dc = t.dc;
  if (b->style == BS_SOLID) return colorPaint(deviceColor(dc, t.mono, b->color));
  p.solid = false;
  // The tile origin is kept in surface coordinates, so a pattern stays fixed to its DC wherever
  // that DC lies on the surface.
  p.orgX = t.ox + dc->st.brushOrgX;
  p.orgY = t.oy + dc->st.brushOrgY;
  if (b->style == BS_HATCHED) {
    uint32_t fg = deviceColor(dc, t.mono, b->color), bg = deviceColor(dc, t.mono, dc->st.bkColor);
    for (int i = 0; i < 64; ++i) {
      p.pat[i] = b->pattern[i] ? fg : bg;
      p.mask[i] = b->pattern[i] ? 1 : 0;
    }
    // In transparent mode fillRow leaves the pixels between the hatch lines as they are.
    p.masked = dc->st.bkMode == TRANSPARENT;
  } else if (b->mono) {
    // In a mono pattern, 0 bits take the text colour and 1 bits the background colour.
    uint32_t zero = deviceColor(dc, t.mono, dc->st.textColor), one = deviceColor(dc, t.mono, dc->st.bkColor);
    for (int i = 0; i < 64; ++i) p.pat[i] = b->pattern[i] ? one : zero;
  } else {
    for (int i = 0; i < 64; ++i) p.pat[i] = t.mono ? deviceColor(dc, true, toColorref(b->pattern[i])) : b->pattern[i];
  }
  return p;
}

// ---- ROP2 fills ----------------------------------------------------------------------
namespace {
// Inverting sets the unused top byte, so those results are masked. Codes such as R2_COPYPEN and
// R2_MERGEPEN pass their inputs through and count on that byte being zero already.
inline uint32_t rop2(int op, uint32_t d, uint32_t p) {
  switch (op) {
    case R2_BLACK: return 0;
    case R2_NOTMERGEPEN: return ~(d | p) & kMask;
    case R2_MASKNOTPEN: return d & ~p & kMask;
    case R2_NOTCOPYPEN: return ~p & kMask;
    case R2_MASKPENNOT: return p & ~d & kMask;
    case R2_NOT: return ~d & kMask;
    case R2_XORPEN: return (d ^ p) & kMask;
    case R2_NOTMASKPEN: return ~(d & p) & kMask;
    case R2_MASKPEN: return d & p;
    case R2_NOTXORPEN: return ~(d ^ p) & kMask;
    case R2_NOP: return d;
    case R2_MERGENOTPEN: return (d | ~p) & kMask;
    case R2_COPYPEN: return p;
    case R2_MERGEPENNOT: return (p | ~d) & kMask;
    case R2_MERGEPEN: return d | p;
    case R2_WHITE: return kMask;
  }
  return d;
}

// Draws pixels x0 up to but not including x1 without any clipping; paintSpan and paintRgn do that
// beforehand.
void fillRow(uint32_t* row, int y, int x0, int x1, const Paint& p, int op) {
  uint32_t* d = row + x0;
  int n = x1 - x0;
  if (p.solid) {
    if (op == R2_COPYPEN) {
      fill32(d, static_cast<size_t>(n), p.color);
    } else if (op == R2_NOP) {
    } else {
      for (int i = 0; i < n; ++i) d[i] = rop2(op, d[i], p.color);
    }
    return;
  }
  // Masking with 7 also wraps negative distances: one row above the origin is -1, which becomes
  // tile row 7 and offset 56.
  const int py = ((y - p.orgY) & 7) * 8;
  const uint32_t* pr = &p.pat[static_cast<size_t>(py)];
  const uint8_t* mr = &p.mask[static_cast<size_t>(py)];
  int px = (x0 - p.orgX) & 7;
  for (int i = 0; i < n; ++i, px = (px + 1) & 7) {
    if (p.masked && !mr[px]) continue;
    d[i] = rop2(op, d[i], pr[px]);
  }
}
}  // namespace

void paintSpan(Target& t, int y, int x0, int x1, const Paint& p, int op) {
  if (p.none || x0 >= x1 || y < 0 || y >= t.surf->height) return;
  const auto* xs = t.clip.row(y);
  if (!xs) return;
  uint32_t* row = t.surf->pixels.data() + static_cast<size_t>(y) * t.surf->width;
  // The clip row holds start and end pairs. For pairs 0-10 and 20-30, a span from 5 to 25 is drawn
  // as 5-10 and 20-25.
  for (size_t i = 0; i < xs->size(); i += 2) {
    int a = std::max(x0, (*xs)[i]), b = std::min(x1, (*xs)[i + 1]);
    if (a < b) fillRow(row, y, a, b, p, op);
  }
}

void paintRgn(Target& t, const Rgn& r, const Paint& p, int op) {
  if (p.none) return;
  // The clip is applied once for the whole region, so the loops below need no further test in x.
  Rgn clipped = Rgn::combine(r, t.clip, RGN_AND);
  for (const auto& band : clipped.bands()) {
    int y0 = std::max(band.y0, 0), y1 = std::min(band.y1, t.surf->height);
    for (int y = y0; y < y1; ++y) {
      uint32_t* row = t.surf->pixels.data() + static_cast<size_t>(y) * t.surf->width;
      for (size_t i = 0; i < band.xs.size(); i += 2) fillRow(row, y, band.xs[i], band.xs[i + 1], p, op);
    }
  }
}

void paintPixel(Target& t, int x, int y, uint32_t color, int op) {
  if (!t.clip.contains(x, y)) return;
  uint32_t& d = t.surf->pixels[static_cast<size_t>(y) * t.surf->width + x];
  d = rop2(op, d, color);
}

// ---- ROP3 -----------------------------------------------------------------------------
namespace {
// Bit i of the code is the result for one combination of inputs, with pattern worth 4, source 2
// and destination 1. Code 0xCC has bits 2, 3, 6 and 7 set, exactly the combinations with the
// source bit on, so it yields the source.
inline uint32_t rop3(unsigned code, uint32_t p, uint32_t s, uint32_t d) {
  uint32_t r = 0;
  for (unsigned i = 0; i < 8; ++i)
    if (code >> i & 1u) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  return r & kMask;
}

// Common codes get a loop of their own; the rest evaluate eight terms per pixel through rop3. A
// null p means the solid colour solidP. The copy uses memmove because source and destination may
// overlap within one row.
void ropRow(unsigned code, uint32_t* d, const uint32_t* s, const uint32_t* p, uint32_t solidP, int n) {
  switch (code) {
    case 0x00: std::memset(d, 0, static_cast<size_t>(n) * 4); return;
    case 0xFF: fill32(d, static_cast<size_t>(n), kMask); return;
    case 0xCC: std::memmove(d, s, static_cast<size_t>(n) * 4); return;
    case 0x33: for (int i = 0; i < n; ++i) d[i] = ~s[i] & kMask; return;
    case 0x55: for (int i = 0; i < n; ++i) d[i] = ~d[i] & kMask; return;
    case 0x88: for (int i = 0; i < n; ++i) d[i] &= s[i]; return;
    case 0xEE: for (int i = 0; i < n; ++i) d[i] |= s[i]; return;
    case 0x66: for (int i = 0; i < n; ++i) d[i] ^= s[i]; return;
    case 0xAA: return;
    case 0xF0:
      if (p) std::memcpy(d, p, static_cast<size_t>(n) * 4); else fill32(d, static_cast<size_t>(n), solidP);
      return;
    case 0x5A:
      if (p) for (int i = 0; i < n; ++i) d[i] ^= p[i];
      else for (int i = 0; i < n; ++i) d[i] ^= solidP;
      return;
    default:
      for (int i = 0; i < n; ++i) d[i] = rop3(code, p ? p[i] : solidP, s ? s[i] : 0, d[i]);
  }
}
}  // namespace

void ropRect(Target& t, int x, int y, int w, int h, const Source* src, const Paint& pat, DWORD rop,
             uint32_t srcBk, uint32_t dstText, uint32_t dstBk) {
  unsigned code = (rop >> 16) & 0xFF;
  // A code depends on an input if flipping that input's bit changes some result. Shifting by 2
  // lines up the source-on bits with the source-off ones: 0xF0 leaves 0 after the mask, so PATCOPY
  // needs no source, while 0xCC leaves 0x33.
  bool usesS = (((code >> 2) ^ code) & 0x33) != 0;
  bool usesP = (((code >> 4) ^ code) & 0x0F) != 0;
  if (w <= 0 || h <= 0) return;
  if (usesS && !src) return;
  if (usesP && pat.none) {
    // A null brush paints as if absent: only the destination-and-source parts apply.
    // Windows leaves the destination alone in that case.
    return;
  }
  int sx0 = 0, sy0 = 0;
  const Surface* ss = nullptr;
  // The part of the source off its surface is cut away and the destination shrinks with it: source
  // x -3 with width 10 becomes source x 0 and width 7, drawn three pixels further right.
  if (usesS) {
    ss = src->surf;
    sx0 = src->x;
    sy0 = src->y;
    // Keep to the source's pixels.
    if (sx0 < 0) { x -= sx0; w += sx0; sx0 = 0; }
    if (sy0 < 0) { y -= sy0; h += sy0; sy0 = 0; }
    w = std::min(w, ss->width - sx0);
    h = std::min(h, ss->height - sy0);
    if (w <= 0 || h <= 0) return;
  }
  bool convert = usesS && (src->mono != t.mono);
  bool sameSurf = usesS && ss == t.surf;
  // When the source lies higher on the same surface, rows are copied from the bottom up; going
  // down would overwrite source rows before they are read.
  bool bottomUp = sameSurf && sy0 < y;
  std::vector<uint32_t> sbuf, pbuf;
  // A clipped span is never wider than w, so one allocation serves every row.
  sbuf.resize(static_cast<size_t>(w));
  if (usesP && !pat.solid) pbuf.resize(static_cast<size_t>(w));
  for (int k = 0; k < h; ++k) {
    int r = bottomUp ? h - 1 - k : k;
    int dy = y + r;
    if (dy < 0 || dy >= t.surf->height) continue;
    const auto* xs = t.clip.row(dy);
    if (!xs) continue;
    uint32_t* drow = t.surf->pixels.data() + static_cast<size_t>(dy) * t.surf->width;
    for (size_t i = 0; i < xs->size(); i += 2) {
      int a = std::max(x, (*xs)[i]), b = std::min(x + w, (*xs)[i + 1]);
      if (a >= b) continue;
      int n = b - a;
      const uint32_t* sp = nullptr;
      if (usesS) {
        // Clipping may start the span at a instead of x, so the source pointer moves right by the
        // same amount.
        const uint32_t* srow = ss->pixels.data() + static_cast<size_t>(sy0 + r) * ss->width + sx0 + (a - x);
        if (convert) {
          // Going from mono, 0 becomes the destination's text colour and 1 its background colour.
          // Going to mono, pixels equal to the source DC's background colour become white and the
          // others black.
          for (int j = 0; j < n; ++j) {
            if (src->mono) sbuf[j] = srow[j] ? dstBk : dstText;                 // mono to colour
            else sbuf[j] = (srow[j] & kMask) == srcBk ? kMask : 0;               // colour to mono
          }
          sp = sbuf.data();
        } else if (sameSurf && code != 0xCC) {
          // The combining loops read and write pixel by pixel, so an overlapping source is copied
          // first; otherwise they could read pixels already changed.
          std::memcpy(sbuf.data(), srow, static_cast<size_t>(n) * 4);
          sp = sbuf.data();
        } else {
          sp = srow;
        }
      }
      const uint32_t* pp = nullptr;
      if (usesP && !pat.solid) {
        // The tile is indexed by destination position, not by the start of the blit, so
        // neighbouring blits join without a seam.
        const uint32_t* pr = &pat.pat[static_cast<size_t>(((dy - pat.orgY) & 7) * 8)];
        int px = (a - pat.orgX) & 7;
        for (int j = 0; j < n; ++j, px = (px + 1) & 7) pbuf[j] = pr[px];
        pp = pbuf.data();
      }
      ropRow(code, drow + a, sp, pp, pat.color, n);
    }
  }
}

}  // namespace ql::platform::gdi::detail

using namespace ql::platform::gdi;
using namespace ql::platform::gdi::detail;

namespace {
// A logical rectangle to a normalised surface rectangle.
void surfRect(const Target& t, int& l, int& tp, int& r, int& b) {
  // Both corners are mapped before sorting, since a mapping with a reversed axis swaps their
  // order.
  lpToDp(t.dc->st, l, tp);
  lpToDp(t.dc->st, r, b);
  if (l > r) std::swap(l, r);
  if (tp > b) std::swap(tp, b);
  l += t.ox; r += t.ox; tp += t.oy; b += t.oy;
}

Brush* selBrush(DC* dc) { return static_cast<Brush*>(dc->st.brush.get()); }

// The one-pixel frame of a logical rectangle as four pattern blits (how
// frames are recorded on a metafile DC).
void frameBlits(HDC h, int l, int tp, int r, int bt, DWORD rop) {
  // No pixel is drawn twice, because with PATINVERT a second pass would undo the first. A 10 by 10
  // frame gets two full rows and two columns 8 high, and a frame one unit high gets just its top
  // row.
  PatBlt(h, l, tp, r - l, 1, rop);
  if (bt - 1 > tp) PatBlt(h, l, bt - 1, r - l, 1, rop);
  if (bt - tp > 2) {
    PatBlt(h, l, tp + 1, 1, bt - tp - 2, rop);
    if (r - 1 > l) PatBlt(h, r - 1, tp + 1, 1, bt - tp - 2, rop);
  }
}

// Shared by PatBlt, BitBlt and StretchBlt. The source handle is looked up when the raster code
// needs a source and is ignored otherwise. Equal sizes without mirroring go straight to ropRect;
// anything else is first scaled into a temporary surface.
BOOL blit(HDC hdst, int x, int y, int w, int h, HDC hsrc, int xs, int ys, int sw, int sh, DWORD rop, bool stretch) {
  DC* dc = dcOf(hdst);
  if (!dc) return FALSE;
  unsigned code = (rop >> 16) & 0xFF;
  bool usesS = (((code >> 2) ^ code) & 0x33) != 0;
  DC* sdc = usesS ? dcOf(hsrc) : nullptr;
  if (usesS && !sdc) return FALSE;
  if (isMeta(dc)) {
    if (!usesS) {
      // Metafile records store a call's arguments last to first, hence the raster code leads and x
      // ends the list.
      metaRecord(dc, META_PATBLT, {int(rop & 0xFFFF), int(rop >> 16), h, w, y, x});
      return TRUE;
    }
    return metaBlit(dc, x, y, w, h, sdc, xs, ys, sw, sh, rop, stretch);
  }
  Target t;
  // Without a surface to draw on, an information DC reports failure, while other DCs report
  // success with nothing drawn.
  if (!target(dc, t)) return dc->dcKind == DcKind::Info ? FALSE : TRUE;
  // Destination in surface pixels.
  DevRect d = deviceRect(dc->st, x, y, w, h);
  int l = d.l + t.ox, r = d.r + t.ox, tp = d.t + t.oy, b = d.b + t.oy;
  bool flipX = d.flipX, flipY = d.flipY;
  Paint pat = brushPaint(t, selBrush(dc));
  uint32_t text = deviceColor(dc, t.mono, dc->st.textColor), bk = deviceColor(dc, t.mono, dc->st.bkColor);
  if (!usesS) {
    ropRect(t, l, tp, r - l, b - tp, nullptr, pat, rop, 0, text, bk);
    return TRUE;
  }
  Target st;
  if (!target(sdc, st)) return FALSE;
  // BitBlt's source size is w by h in the source DC's own units, so differing mappings can make
  // even a BitBlt stretch.
  DevRect sd = deviceRect(sdc->st, xs, ys, stretch ? sw : w, stretch ? sh : h);
  int sl = sd.l, stp = sd.t, sr = sd.r, sb = sd.b;
  // Mirroring on both sides cancels out.
  if (sd.flipX) flipX = !flipX;
  if (sd.flipY) flipY = !flipY;
  sl += st.ox; sr += st.ox; stp += st.oy; sb += st.oy;
  uint32_t srcBk = deviceColor(sdc, st.mono, sdc->st.bkColor);
  int dw = r - l, dh = b - tp, sW = sr - sl, sH = sb - stp;
  if (dw <= 0 || dh <= 0 || sW <= 0 || sH <= 0) return TRUE;
  if (dw == sW && dh == sH && !flipX && !flipY) {
    Source s{st.surf, st.mono, sl, stp};
    ropRect(t, l, tp, dw, dh, &s, pat, rop, srcBk, text, bk);
    return TRUE;
  }
  // Stretch (or mirror) into a buffer for the part of the destination inside
  // the clip: the whole destination may be far larger than the surface.
  int cl, ct, cr, cb;
  if (!t.clip.box(cl, ct, cr, cb)) return TRUE;
  // These are offsets within the destination: a destination 10000 pixels wide under a 200-pixel
  // clip needs a buffer 200 wide.
  const int i0 = std::max(l, cl) - l, i1 = std::min(r, cr) - l;
  const int j0 = std::max(tp, ct) - tp, j1 = std::min(b, cb) - tp;
  if (i0 >= i1 || j0 >= j1) return TRUE;
  const int cw = i1 - i0, ch = j1 - j0;
  Surface tmp(cw, ch, 0);
  int mode = dc->st.stretchMode;
  const Surface& S = *st.surf;
  // Positions off the source surface are clamped to its nearest edge pixel.
  auto sample = [&](int px, int py) {
    px = std::clamp(px, 0, S.width - 1);
    py = std::clamp(py, 0, S.height - 1);
    return S.pixels[static_cast<size_t>(py) * S.width + px] & 0x00FFFFFF;
  };
  for (int j = j0; j < j1; ++j) {
    int jj = flipY ? dh - 1 - j : j;
    // Destination row jj covers source rows y0 up to but not including y1. Shrinking 10 rows to 4,
    // row 1 covers 2, 3 and 4. When enlarging, the maximum keeps at least one row. The products
    // are 64-bit because large extents would overflow int.
    int y0 = stp + static_cast<int>(int64_t(jj) * sH / dh);
    int y1 = std::max(y0 + 1, stp + static_cast<int>(int64_t(jj + 1) * sH / dh));
    for (int i = i0; i < i1; ++i) {
      int ii = flipX ? dw - 1 - i : i;
      int x0 = sl + static_cast<int>(int64_t(ii) * sW / dw);
      int x1 = std::max(x0 + 1, sl + static_cast<int>(int64_t(ii + 1) * sW / dw));
      uint32_t v = sample(x0, y0);
      // COLORONCOLOR keeps the first pixel of the block and drops the others. BLACKONWHITE
      // combines them with AND, so black survives; the remaining modes use OR, so white survives.
      if (mode != COLORONCOLOR && (x1 - x0 > 1 || y1 - y0 > 1)) {
        // Pixels off the source repeat its edge: each one on it is read once.
        const int ya = std::clamp(y0, 0, S.height - 1), yb = std::clamp(y1 - 1, 0, S.height - 1);
        const int xa = std::clamp(x0, 0, S.width - 1), xb = std::clamp(x1 - 1, 0, S.width - 1);
        for (int yy = ya; yy <= yb; ++yy)
          for (int xx = xa; xx <= xb; ++xx) {
            uint32_t s = sample(xx, yy);
            v = mode == BLACKONWHITE ? (v & s) : (v | s);
          }
      }
      tmp.pixels[static_cast<size_t>(j - j0) * cw + (i - i0)] = v;
    }
  }
  // The buffer keeps the source's mono flag, so ropRect converts colours after scaling. As a
  // separate surface it also rules out overlap when a DC is stretched onto itself.
  Source s{&tmp, st.mono, 0, 0};
  ropRect(t, l + i0, tp + j0, cw, ch, &s, pat, rop, srcBk, text, bk);
  return TRUE;
}
}  // namespace

extern "C" {

BOOL PatBlt(HDC h, int x, int y, int w, int hgt, DWORD rop) {
  unsigned code = (rop >> 16) & 0xFF;
  if ((((code >> 2) ^ code) & 0x33) != 0) return FALSE;  // PatBlt has no source
  return blit(h, x, y, w, hgt, 0, 0, 0, 0, 0, rop, false);
}

BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int xs, int ys, DWORD rop) {
  return blit(dst, x, y, w, h, src, xs, ys, w, h, rop, false);
}

BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int xs, int ys, int sw, int sh, DWORD rop) {
  return blit(dst, x, y, w, h, src, xs, ys, sw, sh, rop, true);
}

// Returns the colour actually stored, which can differ from c on a mono or palette target. A pixel
// outside the clip gives CLR_INVALID; a metafile DC records the call and returns c.
COLORREF SetPixel(HDC h, int x, int y, COLORREF c) {
  DC* dc = dcOf(h);
  if (!dc) return CLR_INVALID;
  if (isMeta(dc)) {
    metaRecord(dc, META_SETPIXEL, {int(c & 0xFFFF), int(c >> 16), y, x});
    return c;
  }
  Target t;
  if (!target(dc, t)) return CLR_INVALID;
  lpToDp(dc->st, x, y);
  x += t.ox;
  y += t.oy;
  if (!t.clip.contains(x, y)) return CLR_INVALID;
  uint32_t px = deviceColor(dc, t.mono, c);
  t.surf->pixels[static_cast<size_t>(y) * t.surf->width + x] = px;
  return toColorref(px);
}

COLORREF GetPixel(HDC h, int x, int y) {
  DC* dc = dcOf(h);
  Target t;
  if (!dc || !target(dc, t)) return CLR_INVALID;
  lpToDp(dc->st, x, y);
  x += t.ox;
  y += t.oy;
  if (!t.clip.contains(x, y)) return CLR_INVALID;
  return toColorref(t.surf->at(x, y));
}

int FillRect(HDC h, const RECT* rc, HBRUSH hb) {
  DC* dc = dcOf(h);
  auto* b = as<Brush>(hb, Kind::Brush);
  Target t;
  if (!dc || !rc || !b) return FALSE;
  if (isMeta(dc)) {
    // Recorded as a pattern fill with the brush selected for the call.
    HGDIOBJ old = SelectObject(h, hb);
    metaRecord(dc, META_PATBLT, {int(PATCOPY & 0xFFFF), int(PATCOPY >> 16), rc->bottom - rc->top,
                                 rc->right - rc->left, rc->top, rc->left});
    if (old) SelectObject(h, old);
    return TRUE;
  }
  if (!target(dc, t)) return FALSE;
  int l = rc->left, tp = rc->top, r = rc->right, bt = rc->bottom;
  lpToDp(dc->st, l, tp);
  lpToDp(dc->st, r, bt);
  if (r <= l || bt <= tp) return TRUE;  // FillRect does not normalise
  l += t.ox; r += t.ox; tp += t.oy; bt += t.oy;
  // The given brush is used, not the selected one, and R2_COPYPEN ignores the DC's drawing mode.
  Paint p = brushPaint(t, b);
  for (int y = tp; y < bt; ++y) paintSpan(t, y, l, r, p, R2_COPYPEN);
  return TRUE;
}

int FrameRect(HDC h, const RECT* rc, HBRUSH hb) {
  DC* dc = dcOf(h);
  auto* b = as<Brush>(hb, Kind::Brush);
  Target t;
  if (dc && rc && b && isMeta(dc)) {
    // Four pattern fills with the brush selected for the call.
    int l = rc->left, tp = rc->top, r = rc->right, bt = rc->bottom;
    if (r <= l || bt <= tp) return TRUE;
    HGDIOBJ old = SelectObject(h, hb);
    frameBlits(h, l, tp, r, bt, PATCOPY);
    if (old) SelectObject(h, old);
    return TRUE;
  }
  if (!dc || !rc || !b || !target(dc, t)) return FALSE;
  int l = rc->left, tp = rc->top, r = rc->right, bt = rc->bottom;
  surfRect(t, l, tp, r, bt);
  if (r <= l || bt <= tp) return TRUE;
  Rgn outer = Rgn::rect(l, tp, r, bt);
  // The inset is applied after mapping, so the frame stays one device pixel thick at any scale.
  Rgn frame = Rgn::combine(outer, Rgn::rect(l + 1, tp + 1, r - 1, bt - 1), RGN_DIFF);
  paintRgn(t, frame, brushPaint(t, b), R2_COPYPEN);
  return TRUE;
}

void InvertRect(HDC h, const RECT* rc) {
  DC* dc = dcOf(h);
  Target t;
  if (dc && rc && isMeta(dc)) {
    PatBlt(h, rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, DSTINVERT);
    return;
  }
  if (!dc || !rc || !target(dc, t)) return;
  int l = rc->left, tp = rc->top, r = rc->right, bt = rc->bottom;
  surfRect(t, l, tp, r, bt);
  // R2_NOT ignores the paint, so the colour given here has no effect.
  paintRgn(t, Rgn::rect(l, tp, r, bt), colorPaint(0), R2_NOT);
}

// A dotted frame drawn by inverting every other pixel: drawing it twice erases it.
void DrawFocusRect(HDC h, const RECT* rc) {
  DC* dc = dcOf(h);
  Target t;
  if (dc && rc && isMeta(dc)) {
    // Recorded as inverting fills with a brush of alternate white pixels.
    int l = rc->left, tp = rc->top, r = rc->right, bt = rc->bottom;
    if (r <= l || bt <= tp) return;
    uint8_t rows[16] = {};
    // Mono bitmap rows are padded to two bytes, hence 2 * y. The leftmost pixel is the top bit, so
    // 0xAA sets x = 0, 2, 4 and 6 on even rows.
    for (int y = 0; y < 8; ++y) rows[2 * y] = y % 2 ? 0x55 : 0xAA;  // 1 = white where x + y is even
    HBITMAP bm = CreateBitmap(8, 8, 1, 1, rows);
    // A mono pattern brush would take its colours from the DC it is used on. Copying into a colour
    // bitmap fixes them as black and white, and under PATINVERT black leaves a pixel unchanged.
    HBITMAP colour = CreateBitmap(8, 8, 1, 24, nullptr);
    HDC a = CreateCompatibleDC(0), c = CreateCompatibleDC(0);
    HGDIOBJ oa = SelectObject(a, bm), oc = SelectObject(c, colour);
    BitBlt(c, 0, 0, 8, 8, a, 0, 0, SRCCOPY);
    SelectObject(a, oa);
    SelectObject(c, oc);
    DeleteDC(a);
    DeleteDC(c);
    HBRUSH brush = CreatePatternBrush(colour);
    HGDIOBJ old = SelectObject(h, brush);
    frameBlits(h, l, tp, r, bt, PATINVERT);
    // The old brush goes back before the temporary one is deleted, so the DC is not left holding
    // it.
    if (old) SelectObject(h, old);
    DeleteObject(brush);
    DeleteObject(bm);
    DeleteObject(colour);
    return;
  }
  if (!dc || !rc || !target(dc, t)) return;
  int l = rc->left, tp = rc->top, r = rc->right, bt = rc->bottom;
  surfRect(t, l, tp, r, bt);
  if (r <= l || bt <= tp) return;
  auto dot = [&](int x, int y) {
    // Parity is counted from the DC's origin, so the dots match on a second call even if the
    // window has moved on the surface.
    if ((((x - t.ox) + (y - t.oy)) & 1) == 0) paintPixel(t, x, y, 0x00FFFFFFu, R2_XORPEN);
  };
  for (int x = l; x < r; ++x) {
    dot(x, tp);
    // A frame one pixel high would otherwise invert its row twice and vanish; the sides below
    // leave out the corners for the same reason.
    if (bt - 1 > tp) dot(x, bt - 1);
  }
  for (int y = tp + 1; y < bt - 1; ++y) {
    dot(l, y);
    if (r - 1 > l) dot(r - 1, y);
  }
}

namespace {
// A region given in logical units, moved to surface coordinates (regions
// follow the mapping's origin; they are not scaled).
bool regionOnTarget(HDC h, HRGN hr, Target& t, Rgn& out) {
  DC* dc = dcOf(h);
  auto* r = as<RegionObj>(hr, Kind::Region);
  if (!dc || !r || !target(dc, t)) return false;
  // Mapping the logical origin gives just the offset, which is how scaling is left out.
  int dx = 0, dy = 0;
  lpToDp(dc->st, dx, dy);
  out = r->rgn;
  out.offset(dx + t.ox, dy + t.oy);
  return true;
}
}  // namespace

BOOL FillRgn(HDC h, HRGN hr, HBRUSH hb) {
  if (isMeta(dcOf(h))) return metaRegionCall(dcOf(h), META_FILLREGION, hr, hb, 0, 0);
  Target t;
  Rgn g;
  auto* b = as<Brush>(hb, Kind::Brush);
  if (!b || !regionOnTarget(h, hr, t, g)) return FALSE;
  paintRgn(t, g, brushPaint(t, b), R2_COPYPEN);
  return TRUE;
}

BOOL PaintRgn(HDC h, HRGN hr) {
  if (isMeta(dcOf(h))) return metaRegionCall(dcOf(h), META_PAINTREGION, hr, 0, 0, 0);
  Target t;
  Rgn g;
  if (!regionOnTarget(h, hr, t, g)) return FALSE;
  // Unlike FillRgn, this takes the DC's selected brush and obeys its ROP2 mode.
  paintRgn(t, g, brushPaint(t, selBrush(t.dc)), t.dc->st.rop2);
  return TRUE;
}

BOOL InvertRgn(HDC h, HRGN hr) {
  if (isMeta(dcOf(h))) return metaRegionCall(dcOf(h), META_INVERTREGION, hr, 0, 0, 0);
  Target t;
  Rgn g;
  if (!regionOnTarget(h, hr, t, g)) return FALSE;
  paintRgn(t, g, colorPaint(0), R2_NOT);
  return TRUE;
}

// The frame is the region minus itself moved in by w and h from every side.
BOOL FrameRgn(HDC h, HRGN hr, HBRUSH hb, int w, int hgt) {
  if (isMeta(dcOf(h))) return w >= 0 && hgt >= 0 && metaRegionCall(dcOf(h), META_FRAMEREGION, hr, hb, w, hgt);
  Target t;
  Rgn g;
  auto* b = as<Brush>(hb, Kind::Brush);
  if (!b || w < 0 || hgt < 0 || !regionOnTarget(h, hr, t, g)) return FALSE;
  Rgn inner = g;
  // The offsets are -w, 0 and w, and likewise for hgt, so a pixel is interior if all nine shifted
  // copies contain it. With both at 1, a 5 by 5 square keeps a 3 by 3 interior and a frame of 16
  // pixels. The maximum with 1 keeps the loop advancing when a width is 0.
  for (int dx = -w; dx <= w; dx += std::max(1, w)) {
    for (int dy = -hgt; dy <= hgt; dy += std::max(1, hgt)) {
      Rgn moved = g;
      moved.offset(dx, dy);
      inner = Rgn::combine(inner, moved, RGN_AND);
    }
  }
  paintRgn(t, Rgn::combine(g, inner, RGN_DIFF), brushPaint(t, b), R2_COPYPEN);
  return TRUE;
}

// Moves the pixels of the scroll rectangle by (dx, dy), keeping to the clip
// rectangle; reports what the move uncovered.
BOOL ScrollDC(HDC h, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, RECT* updateRect) {
  DC* dc = dcOf(h);
  Target t;
  if (!dc || !target(dc, t)) return FALSE;
  auto devRgn = [&](const RECT* rc) {
    int l = rc->left, tp = rc->top, r = rc->right, b = rc->bottom;
    surfRect(t, l, tp, r, b);
    return Rgn::rect(l, tp, r, b);
  };
  int ddx = dx, ddy = dy;  // device units
  Rgn visible = t.clip;
  Rgn area = scroll ? Rgn::combine(devRgn(scroll), visible, RGN_AND) : visible;
  // Without a clip rectangle the scroll area is its own limit. Scrolling rows 0-100 by dy = -10
  // then lands on 0-90, and rows 90-100 are uncovered.
  Rgn limit = clip ? Rgn::combine(devRgn(clip), visible, RGN_AND) : (scroll ? area : visible);
  Rgn source = Rgn::combine(area, limit, RGN_AND);
  Rgn moved = source;
  moved.offset(ddx, ddy);
  moved = Rgn::combine(moved, limit, RGN_AND);
  Rgn uncovered = Rgn::combine(Rgn::combine(area, limit, RGN_AND), moved, RGN_DIFF);
  int l, tp, r, b;
  if (moved.box(l, tp, r, b)) {
    Target mt = t;
    // The blit below covers a bounding box; narrowing the clip to the moved region keeps it off
    // other pixels in that box.
    mt.clip = moved;
    // The source is the destination shifted back on the same surface, and ropRect picks the row
    // order that suits the overlap.
    Source s{t.surf, t.mono, l - ddx, tp - ddy};
    ropRect(mt, l, tp, r - l, b - tp, &s, Paint{}, SRCCOPY, 0, 0, 0);
  }
  Rgn dev = uncovered;
  // The update region is handed back in device coordinates relative to the DC, while updateRect is
  // further mapped to logical units.
  dev.offset(-t.ox, -t.oy);
  if (auto* ur = as<RegionObj>(update, Kind::Region)) ur->rgn = dev;
  if (updateRect) {
    int ul, ut, urr, ub;
    dev.box(ul, ut, urr, ub);
    dpToLp(dc->st, ul, ut);
    dpToLp(dc->st, urr, ub);
    *updateRect = RECT{int16_t(ul), int16_t(ut), int16_t(urr), int16_t(ub)};
  }
  return TRUE;
}

}  // extern "C"
