// Pictures of field text on the clipboard: Copy adds the first picture of
// the selection as CF_DIB, CF_BITMAP, CF_PALETTE (for a bitmap with a colour
// table) and CF_METAFILEPICT (a metafile that draws it, its window extent
// the picture's size); Paste takes a DIB, a bitmap or a metafile picture from
// another program, adds it to the field's book as a bitmap resource and puts
// it in the text at the caret.
//
// What comes from the clipboard is outside data: a DIB is checked whole (the
// picture drawing's check) before anything is added to the book; a paste
// that fails takes the resource it added out again. Picture data past 64 MB
// (a DIB, or the DIB a bitmap would make) is refused before it is copied.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "ql30utl/units.h"
#include "render/shapes.h"
#include "store/resmgr.h"
#include "text/fieldclip.h"
#include "text/textpic.h"

namespace ql::text {
namespace {

constexpr WORD kDibHeader = 40, kTrueColour = 24;
constexpr size_t kMaxPastedDib = size_t{64} << 20;  // as the bitmap filter reads at most
constexpr int kHimetricPerInch = 2540, kTwipsPerInch = 1440;
constexpr int kMaxMetafileSide = 4096;  // pixels of the bitmap a pasted metafile is drawn into
constexpr WORD kPaletteVersion = 0x300;

// The parts of a checked packed DIB: its header with the colour table, and its pixels.
struct DibParts {
  std::vector<uint32_t> info;  // aligned for the GDI
  const uint8_t* bits = nullptr;
  DWORD colours = 0;
  LONG width = 0, height = 0;
};
bool partsOf(const uint8_t* dib, DWORD size, DibParts* out) {
  if (!IMCHECKDIB(dib, size, &out->width, &out->height)) return false;
  const DWORD bpp = load16(dib + 14), used = load32(dib + 32), head = load32(dib);
  out->colours = bpp <= 8 ? (used ? used : 1u << bpp) : used;
  out->info.assign((head + 4 * out->colours + 3) / 4, 0);
  std::memcpy(out->info.data(), dib, head + 4 * out->colours);
  out->bits = dib + head + 4 * out->colours;
  return true;
}
const BITMAPINFO* infoOf(const DibParts& d) { return reinterpret_cast<const BITMAPINFO*>(d.info.data()); }

// The colours of a DIB's colour table, in its order.
std::vector<COLORREF> colourTableOf(const DibParts& d) {
  std::vector<COLORREF> out;
  const auto* info = reinterpret_cast<const uint8_t*>(d.info.data());
  const uint8_t* table = info + load32(info);
  for (DWORD i = 0; i < d.colours; ++i)  // RGBQUAD: blue, green, red
    out.push_back(RGB(table[4 * i + 2], table[4 * i + 1], table[4 * i]));
  return out;
}

// A logical palette of a DIB's colour table, 0 when it has none.
HPALETTE paletteOfDib(const DibParts& d) {
  if (!d.colours) return 0;
  std::vector<uint8_t> block(4 + 4 * d.colours);
  store16(block.data(), kPaletteVersion);
  store16(block.data() + 2, static_cast<WORD>(d.colours));
  const std::vector<COLORREF> colours = colourTableOf(d);
  for (DWORD i = 0; i < d.colours; ++i) {
    block[4 + 4 * i] = GetRValue(colours[i]);
    block[5 + 4 * i] = GetGValue(colours[i]);
    block[6 + 4 * i] = GetBValue(colours[i]);
  }
  return CreatePalette(reinterpret_cast<const LOGPALETTE*>(block.data()));
}

// A metafile that draws a DIB, its window extent the DIB's size.
HMETAFILE metafileOfParts(const DibParts& d) {
  HDC mf = CreateMetaFile(nullptr);
  if (!mf) return 0;
  SetWindowOrg(mf, 0, 0);
  SetWindowExt(mf, static_cast<int>(d.width), static_cast<int>(d.height));
  StretchDIBits(mf, 0, 0, static_cast<int>(d.width), static_cast<int>(d.height), 0, 0, static_cast<int>(d.width),
                static_cast<int>(d.height), d.bits, infoOf(d), DIB_RGB_COLORS, SRCCOPY);
  return CloseMetaFile(mf);
}

// A metafile picture that draws a DIB over the given size in page units.
HGLOBAL metafilePictOfDib(const DibParts& d, WORD widthUnits, WORD heightUnits) {
  const HMETAFILE hmf = metafileOfParts(d);
  if (!hmf) return 0;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT));
  auto* mp = h ? static_cast<METAFILEPICT*>(GlobalLock(h)) : nullptr;
  if (!mp) {
    if (h) GlobalFree(h);
    DeleteMetaFile(hmf);
    return 0;
  }
  mp->mm = MM_ANISOTROPIC;
  mp->xExt = static_cast<int16_t>(std::min<long>(long{widthUnits} * kHimetricPerInch / kTwipsPerInch, 0x7FFF));
  mp->yExt = static_cast<int16_t>(std::min<long>(long{heightUnits} * kHimetricPerInch / kTwipsPerInch, 0x7FFF));
  mp->hMF = hmf;
  GlobalUnlock(h);
  return h;
}

HOBJFILE ownerFile() {
  CDBSTATUS st = 0;
  return current().lpOwner ? OBJGETFILE(&st, current().lpOwner) : 0;
}

// A bitmap of the screen's kind made from a checked DIB, 0 when it cannot be.
HBITMAP bitmapOfDib(const DibParts& d) {
  HDC screen = GetDC(0);
  const HBITMAP b = CreateDIBitmap(screen, reinterpret_cast<const BITMAPINFOHEADER*>(d.info.data()), CBM_INIT, d.bits,
                                   infoOf(d), DIB_RGB_COLORS);
  ReleaseDC(0, screen);
  return b;
}

}  // namespace

std::vector<uint8_t> dibOfBitmap(HBITMAP b) {
  BITMAP bm{};
  if (!b || !GetObject(b, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return {};
  // Counted in 64 bits: a bitmap of another program may be of any size.
  const uint64_t stride = (uint64_t(bm.bmWidth) * 3 + 3) / 4 * 4;
  const uint64_t bytes = kDibHeader + stride * uint64_t(bm.bmHeight);
  if (bytes > kMaxPastedDib) return {};
  std::vector<uint8_t> dib(static_cast<size_t>(bytes), 0);
  store32(dib.data(), kDibHeader);
  store32(dib.data() + 4, static_cast<DWORD>(bm.bmWidth));
  store32(dib.data() + 8, static_cast<DWORD>(bm.bmHeight));
  store16(dib.data() + 12, 1);
  store16(dib.data() + 14, kTrueColour);
  BITMAPINFO info{};
  std::memcpy(&info.bmiHeader, dib.data(), sizeof info.bmiHeader);
  HDC screen = GetDC(0);
  const int rows = GetDIBits(screen, b, 0, static_cast<UINT>(bm.bmHeight), dib.data() + kDibHeader, &info, DIB_RGB_COLORS);
  ReleaseDC(0, screen);
  if (rows != bm.bmHeight) return {};
  return dib;
}

namespace {

// A metafile picture drawn into a bitmap of its suggested size (in
// HIMETRIC), as a 24-bit DIB; empty when it names no usable size.
std::vector<uint8_t> dibOfMetafilePict(HANDLE h) {
  METAFILEPICT mp{};
  const void* p = h && GlobalSize(h) >= sizeof mp ? GlobalLock(h) : nullptr;
  if (!p) return {};
  std::memcpy(&mp, p, sizeof mp);
  GlobalUnlock(h);
  if (!mp.hMF || mp.xExt <= 0 || mp.yExt <= 0) return {};
  const int w = PXTTOCXT(static_cast<SHORT>(std::min<long>(long{mp.xExt} * kTwipsPerInch / kHimetricPerInch, 0x7FFF)));
  const int hgt = PYTTOCYT(static_cast<SHORT>(std::min<long>(long{mp.yExt} * kTwipsPerInch / kHimetricPerInch, 0x7FFF)));
  return playedDib(mp.hMF, w, hgt);
}

}  // namespace

// A metafile played into a white bitmap of w x h pixels, as a 24-bit DIB;
// empty for a size past the bounds or a metafile the player refuses.
std::vector<uint8_t> drawnDib(int w, int h, const std::function<bool(HDC)>& draw) {
  if (w <= 0 || h <= 0 || w > kMaxMetafileSide || h > kMaxMetafileSide) return {};
  HDC screen = GetDC(0);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP b = CreateCompatibleBitmap(screen, w, h);
  ReleaseDC(0, screen);
  std::vector<uint8_t> dib;
  if (dc && b) {
    HGDIOBJ old = SelectObject(dc, b);
    const RECT all{0, 0, static_cast<SHORT>(w), static_cast<SHORT>(h)};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const bool drawn = draw(dc);
    SelectObject(dc, old);
    if (drawn) dib = dibOfBitmap(b);
  }
  if (b) DeleteObject(b);
  if (dc) DeleteDC(dc);
  return dib;
}

std::vector<COLORREF> dibColours(const uint8_t* dib, DWORD size) {
  DibParts parts;
  return partsOf(dib, size, &parts) ? colourTableOf(parts) : std::vector<COLORREF>{};
}

std::vector<uint8_t> playedDib(HMETAFILE metafile, int w, int hgt) {
  if (!metafile) return {};
  return drawnDib(w, hgt, [&](HDC dc) {
    SetMapMode(dc, MM_ANISOTROPIC);
    SetViewportExt(dc, w, hgt);
    return PlayMetaFile(dc, metafile) != FALSE;
  });
}

std::vector<uint8_t> metafileOfDib(const std::vector<uint8_t>& dib) {
  DibParts parts;
  if (!partsOf(dib.data(), static_cast<DWORD>(dib.size()), &parts)) return {};
  const HMETAFILE hmf = metafileOfParts(parts);
  HGLOBAL bits = hmf ? GetMetaFileBits(hmf) : 0;
  std::vector<uint8_t> out;
  const void* p = bits ? GlobalLock(bits) : nullptr;
  const DWORD size = p ? GlobalSize(bits) : 0;
  constexpr DWORD kHeaderBytes = 18, kSizeAt = 6;  // the metafile header; its size in words
  if (size >= kHeaderBytes) {
    const auto* b = static_cast<const uint8_t*>(p);
    out.assign(b, b + std::min<DWORD>(size, load32(b + kSizeAt) * 2));
  }
  if (p) GlobalUnlock(bits);
  if (bits) GlobalFree(bits);
  return out;
}

void putPictureFormats(WORD from, WORD to) {
  for (WORD i = FLDRUNOFPOS(from), n = FLDRUNCOUNT(); i < n && FLDRUNSTART(i) < to; ++i) {
    const DWORD ref = pictureRefOfRun(i);
    if (!ref) continue;
    CDBSTATUS st = 0;
    HGLOBAL dib = RESMGREXTRACT(&st, HIWORD(ref), static_cast<WORD>(LOWORD(ref) - 1), currentBookEntry());
    reloadBlocks();
    if (!dib) return;
    const auto* bytes = static_cast<const uint8_t*>(GlobalLock(dib));
    DibParts parts;
    HBITMAP bitmap = 0;
    HPALETTE palette = 0;
    HGLOBAL metafile = 0;
    if (bytes && partsOf(bytes, GlobalSize(dib), &parts)) {
      const uint8_t* r = pictureOfRun(i);
      bitmap = bitmapOfDib(parts);
      palette = paletteOfDib(parts);
      metafile = metafilePictOfDib(parts, load16(r + pic::kWidth), load16(r + pic::kHeight));
    }
    if (bytes) GlobalUnlock(dib);
    SetClipboardData(CF_DIB, dib);
    if (bitmap) SetClipboardData(CF_BITMAP, bitmap);
    if (palette) SetClipboardData(CF_PALETTE, palette);
    if (metafile) SetClipboardData(CF_METAFILEPICT, metafile);
    return;  // the first picture of the selection
  }
}

std::vector<uint8_t> clipboardPicture(UINT format) {
  HANDLE h = GetClipboardData(format);
  if (format == CF_BITMAP) return dibOfBitmap(static_cast<HBITMAP>(h));
  if (format == CF_METAFILEPICT) return dibOfMetafilePict(h);
  std::vector<uint8_t> out;
  const DWORD size = h ? GlobalSize(h) : 0;
  if (size > kMaxPastedDib) return out;  // refused before anything is copied
  const void* p = size ? GlobalLock(h) : nullptr;
  if (p) out.assign(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + size);
  if (p) GlobalUnlock(h);
  return out;
}

bool pastePicture(const std::vector<uint8_t>& dib) {
  FLDCURRENT& c = current();
  const HOBJFILE file = ownerFile();
  if (!file || !IMCHECKDIB(dib.data(), static_cast<DWORD>(dib.size()), nullptr, nullptr)) {
    c.bStatus = FLDST_NOTHINGUSABLE;
    return false;
  }
  CDBSTATUS st = 0;
  const WORD number = RESMGRMAKERESOURCE(&st, file, RES_BITMAP, nullptr, static_cast<DWORD>(dib.size()), dib.data());
  reloadBlocks();
  if (!number) {
    c.bStatus = st ? st : CDBSTATUS_NO_MEMORY;
    return false;
  }
  if (TEXTPICINSERTATCARET(&st, pictureRef(RES_BITMAP, static_cast<WORD>(number + 1)))) return true;
  const BYTE why = st ? st : (c.bStatus ? c.bStatus : CDBSTATUS_NO_MEMORY);
  const RESREF made{RES_BITMAP, number, currentBookEntry()};
  CDBSTATUS ds = 0;
  RESMGRDELETE(&ds, &made);  // nothing names it
  reloadBlocks();
  c.bStatus = why;
  return false;
}

}  // namespace ql::text
