// fuzz-libs: ql30bas
// OLE object data on the clipboard comes from whatever put it there: link
// data whose texts may not end, native data of any size, a picture that may
// not be one. The reader must refuse what is damaged (status 130) and give
// back only what it checked: a class, and a picture the DIB check or the
// metafile player takes.
//
// Input: a mode byte (bit 0 a link, bit 1 the picture as a metafile
// picture), the lengths of the native data and of the link data (16 bits
// each), then the native data, the link data and the picture's bytes.
#include <cstdint>
#include <cstring>
#include <string>

#include "graphic_fuzz.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "render/ole.h"
#include "render/shapes.h"

namespace {

using namespace ql::render::ole;

HGLOBAL blockOf(const uint8_t* p, size_t n) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(n ? n : 1));
  if (void* to = h ? GlobalLock(h) : nullptr) {
    if (n) std::memcpy(to, p, n);
    GlobalUnlock(h);
  }
  return h;
}

void putPicture(bool metafile, const uint8_t* p, size_t n) {
  if (!metafile) {
    SetClipboardData(CF_DIB, blockOf(p, n));
    return;
  }
  HGLOBAL bits = blockOf(p, n);
  const HMETAFILE mf = bits ? SetMetaFileBits(bits) : 0;
  if (!mf) {
    if (bits) GlobalFree(bits);
    return;
  }
  METAFILEPICT pict{MM_ANISOTROPIC, 100, 50, mf};
  SetClipboardData(CF_METAFILEPICT, blockOf(reinterpret_cast<const uint8_t*>(&pict), sizeof pict));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qlfuzz::startGraphics(false);
  if (size < 5 || size > 8000) return 0;
  const bool link = data[0] & 1, metafile = data[0] & 2;
  const size_t nNative = std::min<size_t>(data[1] | data[2] << 8, size - 5);
  const size_t nLink = std::min<size_t>(data[3] | data[4] << 8, size - 5 - nNative);
  const uint8_t* native = data + 5;
  const uint8_t* linkData = native + nNative;
  const uint8_t* picture = linkData + nLink;
  const size_t nPicture = size - 5 - nNative - nLink;
  if (!OpenClipboard(0)) return 0;
  EmptyClipboard();
  if (nNative) SetClipboardData(nativeFormat(), blockOf(native, nNative));
  SetClipboardData(link ? objectLinkFormat() : ownerLinkFormat(), blockOf(linkData, nLink));
  putPicture(metafile, picture, nPicture);
  CDBSTATUS st = 0;
  const auto image = imageFromClipboard(&st, link);
  if (!image && st != kBadRecord) __builtin_trap();
  if (image) {
    if (classOfReference(image->reference).empty() || image->native.size() != nNative) __builtin_trap();
    const auto* bits = reinterpret_cast<const BYTE*>(image->presentation.data());
    const auto n = static_cast<DWORD>(image->presentation.size());
    if (image->form == kDib && !IMCHECKDIB(bits, n, nullptr, nullptr)) __builtin_trap();
    if (image->form == kMetafile && !PlatformMetaFileValid(bits, n)) __builtin_trap();
  }
  EmptyClipboard();
  CloseClipboard();
  return 0;
}
