// LoadBitmap: a bitmap resource (a packed DIB: header, colour table, pixels)
// made into a device-dependent bitmap of the display. Headers of 40 to 124
// bytes and the 12-byte core header are read; 1, 4, 8 and 24 bits a pixel,
// uncompressed or run-length encoded (8 and 4 bits).
//
// The resource is read as bytes: the header fields come through the
// little-endian helpers, and a resource that is too short for its header,
// its colour table or its pixels is refused (result 0), so that a damaged
// module never makes the raster read past the data.
#include <cstring>
#include <vector>

#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/types.h"
#include "platform/user.h"

namespace {

constexpr uint32_t kCoreHeader = 12, kInfoHeader = 40;

// Bytes of the colour table and of the pixels a packed DIB needs, or false
// when its header cannot describe a bitmap we draw.
bool packedSizes(const uint8_t* p, size_t size, size_t* table, size_t* pixels) {
  if (size < kInfoHeader) return false;
  const uint32_t hdr = ql::load32(p);
  if (hdr < kInfoHeader || hdr > 124 || hdr > size) return false;
  const int32_t w = static_cast<int32_t>(ql::load32(p + 4));
  const int32_t h = static_cast<int32_t>(ql::load32(p + 8));
  const uint16_t bpp = ql::load16(p + 14);
  const uint32_t compression = ql::load32(p + 16), image = ql::load32(p + 20), used = ql::load32(p + 32);
  if (w <= 0 || w > 0x7FFF || h == 0 || h > 0x7FFF || h < -0x7FFF) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) return false;
  if (bpp <= 8 && used > (1u << bpp)) return false;
  const size_t colours = bpp <= 8 ? (used ? used : (size_t{1} << bpp)) : 0;
  *table = colours * 4;
  const size_t rows = static_cast<size_t>(h < 0 ? -h : h);
  if (compression == BI_RGB)
    *pixels = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4 * rows;
  else if (compression == BI_RLE8 || compression == BI_RLE4)
    *pixels = image;
  else
    return false;
  return true;
}

// The resource as a DIB with a 40-byte header: a longer header is cut to its
// first 40 bytes, and a 12-byte core header (with its 3-byte colour entries)
// is widened. Empty when the resource is damaged.
std::vector<uint8_t> normalised(const uint8_t* p, size_t size) {
  std::vector<uint8_t> dib;
  if (size >= kCoreHeader && ql::load32(p) == kCoreHeader) {
    const uint16_t w = ql::load16(p + 4), h = ql::load16(p + 6), planes = ql::load16(p + 8), bpp = ql::load16(p + 10);
    if (planes != 1) return {};
    const size_t colours = bpp <= 8 ? (size_t{1} << bpp) : 0;
    std::vector<uint8_t> info(kInfoHeader, 0);
    ql::store32(info.data(), kInfoHeader);
    ql::store32(info.data() + 4, w);
    ql::store32(info.data() + 8, h);
    ql::store16(info.data() + 12, 1);
    ql::store16(info.data() + 14, bpp);
    size_t table = 0, pixels = 0;
    if (!packedSizes(info.data(), info.size(), &table, &pixels)) return {};
    if (kCoreHeader + 3 * colours + pixels > size) return {};
    dib = info;
    for (size_t i = 0; i < colours; ++i) {
      const uint8_t* c = p + kCoreHeader + 3 * i;
      dib.insert(dib.end(), {c[0], c[1], c[2], 0});
    }
    dib.insert(dib.end(), p + kCoreHeader + 3 * colours, p + kCoreHeader + 3 * colours + pixels);
    return dib;
  }
  size_t table = 0, pixels = 0;
  if (!packedSizes(p, size, &table, &pixels)) return {};
  const size_t hdr = ql::load32(p);
  if (hdr + table + pixels > size) return {};
  dib.assign(p, p + kInfoHeader);
  ql::store32(dib.data(), kInfoHeader);
  dib.insert(dib.end(), p + hdr, p + hdr + table + pixels);
  return dib;
}

}  // namespace

extern "C" HBITMAP LoadBitmap(HINSTANCE instance, LPCSTR name) {
  if (!name) return 0;
  HRSRC res = FindResource(instance, name, RT_BITMAP);
  if (!res) return 0;
  const DWORD size = SizeofResource(instance, res);
  HGLOBAL data = LoadResource(instance, res);
  if (!data) return 0;
  HBITMAP result = 0;
  const auto* p = static_cast<const uint8_t*>(LockResource(data));
  // An aligned copy: the raster reads the header as a record.
  const std::vector<uint8_t> dib = p ? normalised(p, size) : std::vector<uint8_t>{};
  if (!dib.empty()) {
    const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
    size_t table = 0, pixels = 0;
    packedSizes(dib.data(), dib.size(), &table, &pixels);
    HDC screen = GetDC(0);
    result = CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT, dib.data() + kInfoHeader + table, info,
                            DIB_RGB_COLORS);
    ReleaseDC(0, screen);
  }
  if (p) UnlockResource(data);
  FreeResource(data);
  return result;
}
