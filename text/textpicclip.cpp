// Pictures of field text on the clipboard: Copy adds the first picture of
// the selection as CF_DIB and CF_BITMAP; Paste takes a DIB or a bitmap from
// another program, adds it to the field's book as a bitmap resource and puts
// it in the text at the caret.
//
// What comes from the clipboard is outside data: a DIB is checked whole (the
// picture drawing's check) before anything is added to the book; a paste
// that fails takes the resource it added out again.
#include <cstring>
#include <vector>

#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "render/shapes.h"
#include "store/resmgr.h"
#include "text/fieldclip.h"
#include "text/textpic.h"

namespace ql::text {
namespace {

constexpr WORD kDibHeader = 40, kTrueColour = 24;
constexpr size_t kMaxPastedDib = size_t{64} << 20;  // as the bitmap filter reads at most

HOBJFILE ownerFile() {
  CDBSTATUS st = 0;
  return current().lpOwner ? OBJGETFILE(&st, current().lpOwner) : 0;
}

// A bitmap of the screen's kind made from a packed DIB, 0 when it cannot be.
HBITMAP bitmapOfDib(const uint8_t* dib, DWORD size) {
  if (!IMCHECKDIB(dib, size, nullptr, nullptr)) return 0;
  const DWORD bpp = load16(dib + 14), used = load32(dib + 32);
  const DWORD colours = bpp <= 8 ? (used ? used : 1u << bpp) : used;
  std::vector<uint32_t> info((load32(dib) + 4 * colours + 3) / 4);
  std::memcpy(info.data(), dib, load32(dib) + 4 * colours);
  HDC screen = GetDC(0);
  const HBITMAP b = CreateDIBitmap(screen, reinterpret_cast<const BITMAPINFOHEADER*>(info.data()), CBM_INIT,
                                   dib + load32(dib) + 4 * colours, reinterpret_cast<const BITMAPINFO*>(info.data()),
                                   DIB_RGB_COLORS);
  ReleaseDC(0, screen);
  return b;
}

// A 24-bit packed DIB of a bitmap; empty when it cannot be read.
std::vector<uint8_t> dibOfBitmap(HBITMAP b) {
  BITMAP bm{};
  if (!b || !GetObject(b, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return {};
  const DWORD stride = (DWORD(bm.bmWidth) * 3 + 3) / 4 * 4;
  std::vector<uint8_t> dib(kDibHeader + stride * DWORD(bm.bmHeight), 0);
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

}  // namespace

void putPictureFormats(WORD from, WORD to) {
  for (WORD i = FLDRUNOFPOS(from), n = FLDRUNCOUNT(); i < n && FLDRUNSTART(i) < to; ++i) {
    const DWORD ref = pictureRefOfRun(i);
    if (!ref) continue;
    CDBSTATUS st = 0;
    HGLOBAL dib = RESMGREXTRACT(&st, HIWORD(ref), static_cast<WORD>(LOWORD(ref) - 1), currentBookEntry());
    reloadBlocks();
    if (!dib) return;
    const auto* bytes = static_cast<const uint8_t*>(GlobalLock(dib));
    const HBITMAP bitmap = bytes ? bitmapOfDib(bytes, GlobalSize(dib)) : 0;
    if (bytes) GlobalUnlock(dib);
    SetClipboardData(CF_DIB, dib);
    if (bitmap) SetClipboardData(CF_BITMAP, bitmap);
    return;  // the first picture of the selection
  }
}

std::vector<uint8_t> clipboardPicture(UINT format) {
  HANDLE h = GetClipboardData(format);
  if (format == CF_BITMAP) return dibOfBitmap(static_cast<HBITMAP>(h));
  std::vector<uint8_t> out;
  const DWORD size = h ? GlobalSize(h) : 0;
  const void* p = size ? GlobalLock(h) : nullptr;
  if (p) out.assign(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + size);
  if (p) GlobalUnlock(h);
  return out;
}

bool pastePicture(const std::vector<uint8_t>& dib) {
  FLDCURRENT& c = current();
  const HOBJFILE file = ownerFile();
  if (!file || !IMCHECKDIB(dib.data(), static_cast<DWORD>(dib.size()), nullptr, nullptr) || dib.size() > kMaxPastedDib) {
    c.bStatus = FLDST_NOTHINGUSABLE;
    return false;
  }
  CDBSTATUS st = 0;
  const WORD number = RESMGRMAKERESOURCE(&st, file, RES_BITMAP, nullptr, static_cast<DWORD>(dib.size()), dib.data());
  reloadBlocks();
  if (!number) {
    c.bStatus = st ? st : FLDST_MEMORY;
    return false;
  }
  if (TEXTPICINSERTATCARET(&st, pictureRef(RES_BITMAP, static_cast<WORD>(number + 1)))) return true;
  const BYTE why = st ? st : (c.bStatus ? c.bStatus : FLDST_MEMORY);
  const RESREF made{RES_BITMAP, number, currentBookEntry()};
  CDBSTATUS ds = 0;
  RESMGRDELETE(&ds, &made);  // nothing names it
  reloadBlocks();
  c.bStatus = why;
  return false;
}

}  // namespace ql::text
