// Blocks an object puts on the clipboard (see clipdata.h).
//
// Invariants: every block handed to the clipboard is the clipboard's once
// it took it; one it refused, and the metafile inside a refused metafile
// picture, are freed here.
#include <algorithm>
#include "render/clipdata.h"

#include <cstring>

#include "platform/kernel.h"
#include "platform/user.h"

namespace ql::render {

HGLOBAL clipBlockOf(const void* data, size_t size) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(size ? size : 1));
  if (!h) return 0;
  if (void* p = GlobalLock(h)) {
    if (size) std::memcpy(p, data, size);
    GlobalUnlock(h);
    return h;
  }
  GlobalFree(h);
  return 0;
}

bool putClipBlock(UINT format, HGLOBAL h) {
  if (!format || !h) {
    if (h) GlobalFree(h);
    return false;
  }
  if (SetClipboardData(format, h)) return true;
  GlobalFree(h);
  return false;
}

bool putMetafilePict(const void* bits, size_t size, int16_t mapMode, int16_t xExt, int16_t yExt) {
  HGLOBAL block = clipBlockOf(bits, size);
  const HMETAFILE mf = block ? SetMetaFileBits(block) : 0;  // takes the block when it succeeds
  if (!mf) {
    if (block) GlobalFree(block);
    return false;
  }
  METAFILEPICT pict{};
  pict.mm = mapMode;
  pict.xExt = xExt;
  pict.yExt = yExt;
  pict.hMF = mf;
  HGLOBAL h = clipBlockOf(&pict, sizeof pict);
  if (h && SetClipboardData(CF_METAFILEPICT, h)) return true;
  if (h) GlobalFree(h);
  DeleteMetaFile(mf);
  return false;
}

int16_t himetricOfTwips(long twips) {
  constexpr long kHimetricPerInch = 2540, kTwipsPerInch = 1440;
  return static_cast<int16_t>(std::clamp<long>(twips * kHimetricPerInch / kTwipsPerInch, 0, 0x7FFF));
}

}  // namespace ql::render
