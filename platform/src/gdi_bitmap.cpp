// Device-dependent bitmaps and device-independent bitmaps (1, 4, 8 and 24
// bits, uncompressed or run-length encoded).
#include <algorithm>
#include <cstring>

#include "gdi_internal.h"

using namespace ql::platform::gdi;
using namespace ql::platform::gdi::detail;

namespace {
// Moves pictures between packed bitmap bytes and surfaces that hold one 0xRRGGBB value per pixel,
// so a bitmap's depth matters only when bytes go in or come out. Device-dependent bytes pass
// through decodeDDB and encodeDDB. A DIB is first checked and described by openDib as a Dib, with
// run-length data expanded to 8-bit indices, and dibToSurface then writes its lines into a
// surface. The two calls that draw a DIB put it in a temporary 24-bit bitmap, select that into a
// memory DC and blit from there; on a metafile DC they record the packed DIB instead.
constexpr size_t kMaxPixels = size_t(1) << 26;  // 64 M pixels: bigger requests fail

// The 16 colours of 4-bit device bitmaps, in VGA order.
const uint32_t kVga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                           0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

uint32_t entryPixel(const PALETTEENTRY& e) { return (uint32_t(e.peRed) << 16) | (uint32_t(e.peGreen) << 8) | e.peBlue; }

std::vector<uint32_t> systemColours() {
  PALETTEENTRY sys[256];
  staticColours(sys);
  std::vector<uint32_t> out(256);
  for (int i = 0; i < 256; ++i) out[static_cast<size_t>(i)] = entryPixel(sys[i]);
  return out;
}

// Finds the smallest squared distance over red, green and blue; bd stays -1 until the first entry
// has been measured. The strict comparison lets the lowest index win a tie, and an empty table
// gives 0. Against kVga, 0x7F0000 is at distance 1 from 0x800000, so the answer is 1.
int nearest(const std::vector<uint32_t>& table, uint32_t px) {
  int best = 0;
  long bd = -1;
  for (size_t i = 0; i < table.size(); ++i) {
    long dr = long((px >> 16) & 0xFF) - long((table[i] >> 16) & 0xFF);
    long dg = long((px >> 8) & 0xFF) - long((table[i] >> 8) & 0xFF);
    long db = long(px & 0xFF) - long(table[i] & 0xFF);
    long d = dr * dr + dg * dg + db * db;
    if (bd < 0 || d < bd) { bd = d; best = static_cast<int>(i); }
  }
  return best;
}

Bitmap* bmOf(HBITMAP h) { return as<Bitmap>(h, Kind::Bitmap); }

// Rounds a row up to whole 16-bit words: 17 pixels of 1 bit give (17 + 15) / 16 = 2 words, so 4
// bytes. DIB rows are padded to 32 bits and compute their own stride.
int widthBytes(int w, int bitsPerRow) { return ((w * bitsPerRow + 15) / 16) * 2; }

HBITMAP newBitmap(int w, int h, int planes, int bpp) {
  // The product is taken in size_t and compared with the limit before any surface is allocated.
  if (w <= 0 || h <= 0 || size_t(w) * size_t(h) > kMaxPixels) return 0;
  auto b = std::make_shared<Bitmap>();
  b->surf = Surface(w, h, 0);
  b->planes = planes;
  b->bpp = bpp;
  return addObject(b);
}

// Device-dependent layout: rows top down, each padded to 16 bits; several
// planes store one row of each plane in turn.
void decodeDDB(Bitmap* b, const uint8_t* bits, size_t size) {
  int w = b->surf.width, h = b->surf.height;
  int planes = b->planes, bpp = b->bpp;
  int wb = widthBytes(w, bpp);
  // Built on the first call and kept, so later calls do not ask for the static colours again.
  static const std::vector<uint32_t> sys = systemColours();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t px = 0;
      if (planes > 1) {
        int idx = 0;
        for (int p = 0; p < planes && p < 8; ++p) {
          // Each scan line takes planes * wb bytes. With w = 10 and 4 planes, wb is 2, so y = 1, p
          // = 2, x = 9 reads byte (1 * 4 + 2) * 2 + 1 = 13, bit 6.
          size_t off = (size_t(y) * planes + p) * wb + x / 8;
          // Plane p supplies bit p of the colour index. A byte beyond size counts as 0, so short
          // data never causes a read past its end.
          if (off < size && (bits[off] >> (7 - x % 8) & 1)) idx |= 1 << p;
        }
        px = kVga[idx & 15];
      } else {
        size_t row = size_t(y) * wb;
        switch (bpp) {
          case 1: { size_t o = row + x / 8; px = (o < size && (bits[o] >> (7 - x % 8) & 1)) ? 0xFFFFFF : 0; break; }
          // The left pixel of each pair sits in the high four bits.
          case 4: { size_t o = row + x / 2; int v = o < size ? (x % 2 ? bits[o] & 15 : bits[o] >> 4) : 0; px = kVga[v]; break; }
          case 8: { size_t o = row + x; px = o < size ? sys[bits[o]] : 0; break; }
          case 24: case 32: {
            int n = bpp / 8;
            size_t o = row + size_t(x) * n;
            // Bytes are stored blue, green, red; at 32 bits the fourth byte is ignored. A pixel
            // whose three bytes are not all within size stays black.
            if (o + 2 < size) px = (uint32_t(bits[o + 2]) << 16) | (uint32_t(bits[o + 1]) << 8) | bits[o];
            break;
          }
        }
      }
      b->surf.pixels[size_t(y) * w + x] = px;
    }
}

// The inverse of decodeDDB with the same layout. Colours that the depth cannot hold become the
// nearest VGA or system colour, so encoding and decoding again may change pixels at 4 and 8 bits.
void encodeDDB(const Bitmap* b, uint8_t* out, size_t size) {
  int w = b->surf.width, h = b->surf.height;
  int planes = b->planes, bpp = b->bpp;
  int wb = widthBytes(w, bpp);
  static const std::vector<uint32_t> sys = systemColours();
  static const std::vector<uint32_t> vga(kVga, kVga + 16);
  // The bits and nibbles below are merged with OR, so they need a zeroed buffer; this also makes
  // the row padding and the fourth byte of 32-bit pixels 0.
  std::memset(out, 0, size);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t px = b->surf.at(x, y);
      if (planes > 1) {
        int idx = nearest(vga, px);
        for (int p = 0; p < planes && p < 8; ++p) {
          size_t off = (size_t(y) * planes + p) * wb + x / 8;
          if (off < size && (idx >> p & 1)) out[off] |= uint8_t(0x80 >> (x % 8));
        }
        continue;
      }
      size_t row = size_t(y) * wb;
      switch (bpp) {
        // Every pixel that is not exactly black sets its bit; no brightness threshold is applied
        // here.
        case 1: { size_t o = row + x / 8; if (o < size && px) out[o] |= uint8_t(0x80 >> (x % 8)); break; }
        case 4: { size_t o = row + x / 2; if (o < size) out[o] |= uint8_t(nearest(vga, px) << (x % 2 ? 0 : 4)); break; }
        case 8: { size_t o = row + x; if (o < size) out[o] = uint8_t(nearest(sys, px)); break; }
        case 24: case 32: {
          int n = bpp / 8;
          size_t o = row + size_t(x) * n;
          if (o + 2 < size) { out[o] = uint8_t(px); out[o + 1] = uint8_t(px >> 8); out[o + 2] = uint8_t(px >> 16); }
          break;
        }
      }
    }
}

bool validDDBFormat(UINT planes, UINT bpp) {
  if (planes == 1) return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24 || bpp == 32;
  // Several planes must have one bit each, and at most four of them, which keeps the index within
  // the 16 entries of kVga.
  return bpp == 1 && planes >= 2 && planes <= 4;
}

// ---- DIBs ---------------------------------------------------------------------------------
struct Dib {
  int w = 0, h = 0, bpp = 0;
  // True when the first stored row is the bottom line of the picture.
  bool bottomUp = true;
  std::vector<uint32_t> colours;
  // Not owned: points at the caller's bytes or into expanded, so it is valid only while that
  // buffer stays in place.
  const uint8_t* bits = nullptr;
  // Bytes from one stored row to the next: padded to 32 bits for plain data, exactly w for
  // expanded run-length data.
  size_t stride = 0;
  std::vector<uint8_t> expanded;  // decoded run-length data, 8 bits a pixel, bottom up
};

// Checks the header and fills the size, direction, depth and stride; bits and colours are left for
// later steps. The fields may already be filled when the final size check fails, so d must not be
// used after false.
bool readHeader(const BITMAPINFO* info, Dib& d) {
  if (!info) return false;
  const auto& hd = info->bmiHeader;
  if (hd.biSize < 40 || hd.biSize > 1024) return false;
  // A negative height means rows stored top down. The range check also guarantees that negating
  // the height below cannot overflow.
  if (hd.biWidth <= 0 || hd.biWidth > 0x7FFF || hd.biHeight == 0 || hd.biHeight < -0x7FFF || hd.biHeight > 0x7FFF)
    return false;
  if (hd.biPlanes != 1) return false;
  if (hd.biBitCount != 1 && hd.biBitCount != 4 && hd.biBitCount != 8 && hd.biBitCount != 24) return false;
  if (hd.biCompression == BI_RLE8 && hd.biBitCount != 8) return false;
  if (hd.biCompression == BI_RLE4 && hd.biBitCount != 4) return false;
  if (hd.biCompression > BI_RLE4) return false;
  // Run-length pictures must be bottom up, which expandRle relies on when it sets the direction.
  if (hd.biCompression != BI_RGB && hd.biHeight < 0) return false;
  d.w = hd.biWidth;
  d.h = hd.biHeight < 0 ? -hd.biHeight : hd.biHeight;
  d.bottomUp = hd.biHeight > 0;
  d.bpp = hd.biBitCount;
  // Rounds up to whole 32-bit words: 10 pixels of 4 bits are 40 bits, (40 + 31) / 32 = 2 words, so
  // 8 bytes.
  d.stride = ((size_t(d.w) * d.bpp + 31) / 32) * 4;
  return size_t(d.w) * size_t(d.h) <= kMaxPixels;
}

size_t colourCount(const BITMAPINFOHEADER& hd) {
  if (hd.biBitCount > 8) return 0;
  size_t most = size_t(1) << hd.biBitCount;
  // A biClrUsed of 0 stands for the full table, for example 16 entries at 4 bits.
  return hd.biClrUsed ? std::min<size_t>(hd.biClrUsed, most) : most;
}

// Colour table entries stored after the header (depths above 8 bits may
// carry biClrUsed entries that drawing does not use).
size_t storedColours(const BITMAPINFOHEADER& hd) {
  return hd.biBitCount > 8 ? hd.biClrUsed : colourCount(hd);
}

bool readColours(DC* dc, const BITMAPINFO* info, UINT usage, Dib& d) {
  const auto& hd = info->bmiHeader;
  if (hd.biBitCount <= 8 && hd.biClrUsed > (1u << hd.biBitCount)) return false;
  size_t n = colourCount(hd);
  // The table begins after biSize bytes, not after sizeof the structure, since longer headers are
  // accepted.
  const uint8_t* table = reinterpret_cast<const uint8_t*>(info) + hd.biSize;
  // Sized for every index the depth can express, not just for the n entries stored, so dibPixel
  // can index it without a check. Entries not supplied stay black.
  d.colours.assign(size_t(1) << std::min<int>(d.bpp, 8), 0);
  for (size_t i = 0; i < n; ++i) {
    if (usage == DIB_PAL_COLORS) {
      // Here an entry is a 16-bit index into the DC's palette, not a colour. With no palette, or
      // with an index past its end, the colour stays black.
      WORD idx = ql::load16(table + 2 * i);
      auto* pal = dc ? static_cast<Palette*>(dc->st.palette.get()) : nullptr;
      if (pal && idx < pal->entries.size()) d.colours[i] = entryPixel(pal->entries[idx]);
    } else {
      const uint8_t* q = table + 4 * i;
      d.colours[i] = (uint32_t(q[2]) << 16) | (uint32_t(q[1]) << 8) | q[0];
    }
  }
  return true;
}

// Run-length data decodes into 8-bit indices; data that runs past its
// stated size or past the picture is refused.
bool expandRle(Dib& d, const uint8_t* src, size_t size, bool four) {
  d.expanded.assign(size_t(d.w) * d.h, 0);
  size_t i = 0;
  int x = 0, y = 0;
  auto put = [&](int v) {
    // Pixels beyond the right edge are dropped while x still advances; a long run does not wrap
    // into the next row.
    if (x < d.w && y < d.h) d.expanded[size_t(y) * d.w + x] = static_cast<uint8_t>(v);
    ++x;
  };
  // Commands are byte pairs, so a single byte left at the end is ignored. Data that ends without
  // an end marker is accepted.
  while (i + 1 < size) {
    int a = src[i], b = src[i + 1];
    i += 2;
    if (a > 0) {
      // A run of a pixels. With 4-bit data the two nibbles alternate: a = 3, b = 0x5A writes 5,
      // 10, 5.
      for (int k = 0; k < a; ++k) put(four ? (k % 2 ? b & 15 : b >> 4) : b);
    } else if (b == 0) {
      x = 0;
      ++y;
    } else if (b == 1) {
      break;
    } else if (b == 2) {
      if (i + 1 >= size) return false;
      // A jump moves the position by the two bytes that follow; the pixels skipped keep index 0.
      x += src[i];
      y += src[i + 1];
      i += 2;
    } else {
      // Literal pixels: b of them follow. For 4-bit data b = 5 takes (5 + 1) / 2 = 3 bytes.
      size_t bytes = four ? (size_t(b) + 1) / 2 : size_t(b);
      if (i + bytes > size) return false;
      for (int k = 0; k < b; ++k) put(four ? (k % 2 ? src[i + k / 2] & 15 : src[i + k / 2] >> 4) : src[i + k]);
      // Literal data is padded to an even length, so those 3 bytes advance i by 4. If the last pad
      // byte is absent, i merely passes size and the loop ends.
      i += (bytes + 1) & ~size_t(1);
    }
    // y may equal d.h, because an end-of-line after the last row leaves it there; put writes
    // nothing at that position.
    if (y > d.h) return false;
  }
  // From here d describes the expanded indices instead of the source. For 4-bit data the colour
  // table still has 16 entries, which suffices because put only received values 0 to 15.
  d.bpp = 8;
  d.stride = size_t(d.w);
  d.bits = d.expanded.data();
  d.bottomUp = true;
  return true;
}

}  // namespace

namespace ql::platform::gdi::detail {
// Gives the bytes of header plus colour table, or 0 for a header that is refused. A 40-byte header
// at 4 bits with biClrUsed 0 gives 40 + 16 * 4 = 104, or 72 with palette indices.
size_t dibInfoBytes(const BITMAPINFO* info, UINT usage) {
  Dib d;
  if (!readHeader(info, d)) return 0;
  const auto& hd = info->bmiHeader;
  if (hd.biBitCount <= 8 && hd.biClrUsed > (1u << hd.biBitCount)) return 0;
  // Matters for 24-bit headers, whose biClrUsed has no limit from the depth; it bounds the size
  // that recordDib allocates.
  if (hd.biClrUsed > 0x10000) return 0;
  return hd.biSize + storedColours(hd) * (usage == DIB_PAL_COLORS ? 2 : 4);
}

size_t dibImageBytes(const BITMAPINFO* info) {
  Dib d;
  if (!readHeader(info, d)) return 0;
  if (info->bmiHeader.biCompression == BI_RGB) return d.stride * size_t(d.h);
  // The encoded length cannot be derived from the dimensions, so the header must state it;
  // recordDib refuses a 0.
  return info->bmiHeader.biSizeImage;
}
}  // namespace ql::platform::gdi::detail

namespace {
bool openDib(DC* dc, const BITMAPINFO* info, const void* bits, UINT usage, Dib& d) {
  // The order matters: readColours dereferences info and trusts biSize and the depth, which
  // readHeader has checked by then.
  if (!bits || !readHeader(info, d) || !readColours(dc, info, usage, d)) return false;
  const auto& hd = info->bmiHeader;
  if (hd.biCompression == BI_RGB) {
    // Plain pixels are not copied, so the caller's buffer must outlive the use of d.
    d.bits = static_cast<const uint8_t*>(bits);
    return true;
  }
  if (hd.biSizeImage == 0) return false;  // the encoded size bounds the reading
  return expandRle(d, static_cast<const uint8_t*>(bits), hd.biSizeImage, hd.biCompression == BI_RLE4);
}

// Pixel (x, row) where row counts in storage order from the start of `bits`.
uint32_t dibPixel(const Dib& d, int x, int row) {
  const uint8_t* r = d.bits + size_t(row) * d.stride;
  switch (d.bpp) {
    case 1: return d.colours[(r[x / 8] >> (7 - x % 8)) & 1];
    case 4: return d.colours[(x % 2 ? r[x / 2] & 15 : r[x / 2] >> 4)];
    case 8: return d.colours[r[x]];
    default: {
      const uint8_t* q = r + size_t(x) * 3;
      return (uint32_t(q[2]) << 16) | (uint32_t(q[1]) << 8) | q[0];
    }
  }
}

// Copies scan lines [start, start + scans) (counted from the picture's
// bottom for bottom-up DIBs) into a surface of the DIB's size.
int dibToSurface(const Dib& d, UINT start, UINT scans, Surface& s, bool mono) {
  if (start >= UINT(d.h)) return 0;
  // The test above keeps this unsigned subtraction from wrapping. With d.h = 100, start = 90 and
  // scans = 20, n is 10.
  int n = static_cast<int>(std::min<UINT>(scans, UINT(d.h) - start));
  bool rle = !d.expanded.empty();
  for (int k = 0; k < n; ++k) {
    // Plain bits begin with line start itself, while expanded data holds the whole picture and has
    // to be entered at start.
    int row = rle ? static_cast<int>(start) + k : k;       // row within the supplied bits
    int pictureRow = static_cast<int>(start) + k;           // from the bottom (bottom-up) or top
    int y = d.bottomUp ? d.h - 1 - pictureRow : pictureRow;
    for (int x = 0; x < d.w; ++x) {
      uint32_t px = dibPixel(d, x, row);
      // A monochrome target gets only black or white. The limit 384 is 3 * 128, so 0x808080
      // becomes white and 0x7F7F7F black.
      if (mono) px = (((px >> 16) & 0xFF) + ((px >> 8) & 0xFF) + (px & 0xFF)) >= 384 ? 0xFFFFFF : 0;
      // Writes with no bounds check: s must be at least d.w wide and d.h high.
      s.pixels[size_t(y) * s.width + x] = px;
    }
  }
  return n;
}
// A DIB call on a metafile DC: the header, colours and `image` bytes of pixels
// follow the parameter words.
bool recordDib(DC* dc, WORD function, const std::vector<uint16_t>& words, const BITMAPINFO* info,
               const void* bits, UINT usage, size_t image) {
  size_t head = dibInfoBytes(info, usage);
  if (!head || !bits || !image) return false;
  std::vector<uint8_t> packed(head + image);
  std::memcpy(packed.data(), info, head);
  std::memcpy(packed.data() + head, bits, image);
  metaRecordBytes(dc, function, words, packed.data(), packed.size());
  return true;
}
// Keeps the low 16 bits, so a negative coordinate is stored in two's complement: -1 becomes
// 0xFFFF.
uint16_t w16(int v) { return static_cast<uint16_t>(v); }
}  // namespace

extern "C" {

HBITMAP CreateBitmap(int w, int h, UINT planes, UINT bpp, const void* bits) {
  // A zero width or height gives a 1 by 1 monochrome bitmap, whatever format was asked for.
  if (w == 0 || h == 0) { w = 1; h = 1; planes = 1; bpp = 1; }
  if (w < 0 || h < 0 || !validDDBFormat(planes, bpp)) return 0;
  HBITMAP hb = newBitmap(w, h, static_cast<int>(planes), static_cast<int>(bpp));
  if (hb && bits) {
    auto* b = bmOf(hb);
    // No length comes with bits, so the caller must supply the full amount: 10 by 4 pixels in 4
    // one-bit planes read 2 * 4 * 4 = 32 bytes.
    decodeDDB(b, static_cast<const uint8_t*>(bits), size_t(widthBytes(w, b->bpp)) * h * planes);
  }
  return hb;
}

HBITMAP CreateBitmapIndirect(const BITMAP* bm) {
  if (!bm) return 0;
  return CreateBitmap(bm->bmWidth, bm->bmHeight, bm->bmPlanes, bm->bmBitsPixel, bm->bmBits);
}

// Compatible with the DC: a memory DC holding a monochrome bitmap makes
// monochrome bitmaps; other DCs make colour bitmaps of the display's depth.
HBITMAP CreateCompatibleBitmap(HDC h, int w, int hgt) {
  DC* dc = dcOf(h);
  if (!dc || w < 0 || hgt < 0) return 0;
  // An empty size gives the 1 by 1 monochrome bitmap even on a colour DC.
  if (w == 0 || hgt == 0) return CreateBitmap(1, 1, 1, 1, nullptr);
  bool mono = false;
  if (dc->dcKind == DcKind::Memory && dc->st.bitmap) mono = static_cast<Bitmap*>(dc->st.bitmap.get())->isMono();
  if (mono) return newBitmap(w, hgt, 1, 1);
  return newBitmap(w, hgt, 1, GetDeviceCaps(h, BITSPIXEL));
}

HBITMAP CreateDiscardableBitmap(HDC h, int w, int hgt) { return CreateCompatibleBitmap(h, w, hgt); }

LONG GetBitmapBits(HBITMAP hb, LONG size, void* bits) {
  auto* b = bmOf(hb);
  if (!b || size < 0 || !bits) return 0;
  size_t total = size_t(widthBytes(b->surf.width, b->bpp)) * b->surf.height * b->planes;
  std::vector<uint8_t> all(total);
  // The whole picture is encoded and then cut to size, so a request may end in the middle of a
  // row.
  encodeDDB(b, all.data(), total);
  size_t n = std::min(total, size_t(size));
  std::memcpy(bits, all.data(), n);
  return static_cast<LONG>(n);
}

LONG SetBitmapBits(HBITMAP hb, DWORD size, const void* bits) {
  auto* b = bmOf(hb);
  if (!b || !bits || b->stock) return 0;
  size_t total = size_t(widthBytes(b->surf.width, b->bpp)) * b->surf.height * b->planes;
  size_t n = std::min(total, size_t(size));
  // Rows beyond the bytes given keep their pixels.
  std::vector<uint8_t> all(total);
  // The current picture is encoded first and the new bytes laid over its start, so a supply that
  // ends within a row still leaves valid data behind it for decodeDDB.
  encodeDDB(b, all.data(), total);
  std::memcpy(all.data(), bits, n);
  decodeDDB(b, all.data(), total);
  return static_cast<LONG>(n);
}

DWORD SetBitmapDimension(HBITMAP hb, int x, int y) {
  auto* b = bmOf(hb);
  if (!b) return 0;
  // Returns the previous pair, x in the low word and y in the high word. The pair is only stored;
  // the pixels are not scaled.
  DWORD old = MAKELONG(static_cast<WORD>(b->dimX), static_cast<WORD>(b->dimY));
  b->dimX = x;
  b->dimY = y;
  return old;
}

DWORD GetBitmapDimension(HBITMAP hb) {
  auto* b = bmOf(hb);
  return b ? MAKELONG(static_cast<WORD>(b->dimX), static_cast<WORD>(b->dimY)) : 0;
}

HBITMAP CreateDIBitmap(HDC h, const BITMAPINFOHEADER* hd, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage) {
  DC* dc = dcOf(h);
  if (!dc || !hd) return 0;
  if (hd->biWidth <= 0 || hd->biWidth > 0x7FFF || hd->biHeight == 0 || hd->biHeight > 0x7FFF || hd->biHeight < -0x7FFF)
    return 0;
  int w = hd->biWidth, hh = hd->biHeight < 0 ? -hd->biHeight : hd->biHeight;
  // The header hd gives only the size; the depth comes from the device. The pixel format is taken
  // from info, and only with CBM_INIT.
  HBITMAP hb = newBitmap(w, hh, 1, GetDeviceCaps(h, BITSPIXEL));
  if (!hb) return 0;
  if (init & CBM_INIT) {
    if (SetDIBits(h, hb, 0, static_cast<UINT>(hh), bits, info, usage) == 0) {
      // The new bitmap is deleted when no line could be set, so a failed call leaves no handle
      // behind.
      DeleteObject(hb);
      return 0;
    }
  }
  return hb;
}

int SetDIBits(HDC h, HBITMAP hb, UINT start, UINT scans, const void* bits, const BITMAPINFO* info, UINT usage) {
  DC* dc = dcOf(h);
  auto* b = bmOf(hb);
  Dib d;
  if (!dc || !b || b->stock || !openDib(dc, info, bits, usage, d)) return 0;
  if (d.w != b->surf.width || d.h != b->surf.height) {
    // Different sizes: copy what overlaps, top-left aligned.
    Surface s(d.w, d.h, 0);
    // dibToSurface addresses rows by the DIB's own size, so a bitmap of another size cannot be its
    // direct target.
    int n = dibToSurface(d, start, scans, s, b->isMono());
    for (int y = 0; y < std::min(d.h, b->surf.height); ++y)
      for (int x = 0; x < std::min(d.w, b->surf.width); ++x)
        b->surf.pixels[size_t(y) * b->surf.width + x] = s.at(x, y);
    return n;
  }
  return dibToSurface(d, start, scans, b->surf, b->isMono());
}

int GetDIBits(HDC h, HBITMAP hb, UINT start, UINT scans, void* bits, BITMAPINFO* info, UINT usage) {
  DC* dc = dcOf(h);
  auto* b = bmOf(hb);
  if (!dc || !b || !info) return 0;
  auto& hd = info->bmiHeader;
  if (hd.biSize < 40) return 0;
  // A depth of 0 leaves the choice to this call: 1 bit for a monochrome bitmap, otherwise 24.
  if (hd.biBitCount == 0) hd.biBitCount = b->isMono() ? 1 : 24;
  if (hd.biBitCount != 1 && hd.biBitCount != 4 && hd.biBitCount != 8 && hd.biBitCount != 24) return 0;
  int w = b->surf.width, hh = b->surf.height;
  int bpp = hd.biBitCount;
  // The caller's size and compression are overwritten with those of the bitmap, and the output is
  // always bottom up and uncompressed.
  hd.biWidth = w;
  hd.biHeight = hh;
  hd.biPlanes = 1;
  hd.biCompression = BI_RGB;
  size_t stride = ((size_t(w) * bpp + 31) / 32) * 4;
  hd.biSizeImage = static_cast<DWORD>(stride * hh);
  hd.biClrUsed = 0;
  hd.biClrImportant = 0;
  std::vector<uint32_t> table;
  if (bpp == 1) table = {0x000000, 0xFFFFFF};
  else if (bpp == 4) table.assign(kVga, kVga + 16);
  else if (bpp == 8) table = systemColours();
  // The colour table is written even when bits is null, so info needs room for it: 256 * 4 = 1024
  // bytes at 8 bits, or half a kilobyte as palette indices.
  uint8_t* ct = reinterpret_cast<uint8_t*>(info) + hd.biSize;
  for (size_t i = 0; i < table.size(); ++i) {
    if (usage == DIB_PAL_COLORS) {
      ql::store16(ct + 2 * i, static_cast<uint16_t>(i));
    } else {
      ct[4 * i] = uint8_t(table[i]);
      ct[4 * i + 1] = uint8_t(table[i] >> 8);
      ct[4 * i + 2] = uint8_t(table[i] >> 16);
      ct[4 * i + 3] = 0;
    }
  }
  // Without a buffer the call is a query: header and colours are filled in and the height is
  // returned.
  if (!bits) return hh;
  if (start >= UINT(hh)) return 0;
  int n = static_cast<int>(std::min<UINT>(scans, UINT(hh) - start));
  auto* out = static_cast<uint8_t*>(bits);
  for (int k = 0; k < n; ++k) {
    // The first line out is the bottom one: with hh = 100 and start = 0, k = 0 reads y = 99.
    int y = hh - 1 - (static_cast<int>(start) + k);  // bottom-up
    uint8_t* row = out + size_t(k) * stride;
    // Clears the padding and gives the OR operations below a zero start.
    std::memset(row, 0, stride);
    for (int x = 0; x < w; ++x) {
      uint32_t px = b->surf.at(x, y);
      switch (bpp) {
        // In a monochrome bitmap only exact white sets the bit; in a colour bitmap a pixel nearer
        // to white than to black does too.
        case 1: if (px == 0xFFFFFF || (!b->isMono() && nearest(table, px) == 1)) row[x / 8] |= uint8_t(0x80 >> (x % 8)); break;
        case 4: row[x / 2] |= uint8_t(nearest(table, px) << (x % 2 ? 0 : 4)); break;
        case 8: row[x] = uint8_t(nearest(table, px)); break;
        default: row[3 * x] = uint8_t(px); row[3 * x + 1] = uint8_t(px >> 8); row[3 * x + 2] = uint8_t(px >> 16);
      }
    }
  }
  return n;
}

int StretchDIBits(HDC h, int x, int y, int w, int hh, int xs, int ys, int sw, int sh, const void* bits,
                  const BITMAPINFO* info, UINT usage, DWORD rop) {
  DC* dc = dcOf(h);
  Dib d;
  if (dc && isMeta(dc)) {
    // The parameter words run in reverse order of the arguments, from the two halves of rop, low
    // half first, to x.
    if (!recordDib(dc, META_STRETCHDIB, {w16(rop & 0xFFFF), w16(rop >> 16), w16(usage), w16(sh), w16(sw), w16(ys),
                                         w16(xs), w16(hh), w16(w), w16(y), w16(x)},
                   info, bits, usage, dibImageBytes(info)))
      return 0;
    return sh;
  }
  if (!dc || !openDib(dc, info, bits, usage, d)) return 0;
  auto bm = std::make_shared<Bitmap>();
  bm->surf = Surface(d.w, d.h, 0);
  // At 24 bits with mono off, the DIB's colours reach the temporary bitmap unreduced.
  bm->bpp = 24;
  dibToSurface(d, 0, UINT(d.h), bm->surf, false);
  HBITMAP hb = addObject(bm);
  bm.reset();  // the table holds it: DeleteObject below frees it
  HDC mem = CreateCompatibleDC(0);
  if (!hb || !mem) {
    if (hb) DeleteObject(hb);
    return 0;
  }
  HGDIOBJ old = SelectObject(mem, hb);
  // Source y counts from the bottom of a bottom-up picture.
  int top = d.bottomUp ? d.h - ys - sh : ys;
  // The surface is top down, so top is the converted source row: d.h = 100, ys = 10, sh = 20 gives
  // 70 for a bottom-up picture.
  BOOL ok = StretchBlt(h, x, y, w, hh, mem, xs, top, sw, sh, rop);
  // The bitmap is taken out of the DC before both are deleted.
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(hb);
  return ok ? sh : 0;
}

int SetDIBitsToDevice(HDC h, int x, int y, int w, int hh, int xs, int ys, UINT start, UINT scans, const void* bits,
                      const BITMAPINFO* info, UINT usage) {
  DC* dc = dcOf(h);
  Dib d;
  if (dc && isMeta(dc)) {
    // The bits hold `scans` lines from `start` (run-length data: all of it).
    if (!readHeader(info, d) || start >= UINT(d.h)) return 0;
    UINT n = std::min<UINT>(scans, UINT(d.h) - start);
    // Plain data holds just the n lines supplied, so the size follows from n and not from the full
    // height.
    size_t image = info->bmiHeader.biCompression == BI_RGB ? d.stride * n : info->bmiHeader.biSizeImage;
    if (!recordDib(dc, META_SETDIBTODEV, {w16(usage), w16(n), w16(start), w16(ys), w16(xs), w16(hh), w16(w), w16(y),
                                          w16(x)},
                   info, bits, usage, image))
      return 0;
    return static_cast<int>(n);
  }
  if (!dc || !openDib(dc, info, bits, usage, d)) return 0;
  auto bm = std::make_shared<Bitmap>();
  bm->surf = Surface(d.w, d.h, 0);
  bm->bpp = 24;
  int n = dibToSurface(d, start, scans, bm->surf, false);
  HBITMAP hb = addObject(bm);
  bm.reset();  // the table holds it: DeleteObject below frees it
  HDC mem = CreateCompatibleDC(0);
  if (!hb || !mem) {
    if (hb) DeleteObject(hb);
    return 0;
  }
  HGDIOBJ old = SelectObject(mem, hb);
  // Converts a bottom-up source position to the top-down surface: d.h = 100, ys = 0, hh = 40 gives
  // row 60.
  int top = d.bottomUp ? d.h - ys - hh : ys;
  BitBlt(h, x, y, w, hh, mem, xs, top, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(hb);
  // The result counts the scan lines taken from bits, not the height drawn.
  return n;
}

}  // extern "C"
