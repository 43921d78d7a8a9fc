// Clipboard data of other programs, for the tests of pasting pictures into
// field text and onto pages.
#pragma once

#include "platform/gdi.h"
#include "platform/kernel.h"
#include "ql30utl/units.h"

namespace clipsample {

// A CF_METAFILEPICT block for a metafile, its suggested size w x h screen
// pixels given in HIMETRIC; the block takes the metafile.
inline HGLOBAL metafilePict(HMETAFILE metafile, int w, int h) {
  constexpr int kHimetricPerInch = 2540, kTwipsPerInch = 1440;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT));
  auto* mp = static_cast<METAFILEPICT*>(GlobalLock(block));
  mp->mm = MM_ANISOTROPIC;
  mp->xExt = static_cast<int16_t>(CXTTOPXT(static_cast<SHORT>(w)) * kHimetricPerInch / kTwipsPerInch);
  mp->yExt = static_cast<int16_t>(CYTTOPYT(static_cast<SHORT>(h)) * kHimetricPerInch / kTwipsPerInch);
  mp->hMF = metafile;
  GlobalUnlock(block);
  return block;
}

}  // namespace clipsample
