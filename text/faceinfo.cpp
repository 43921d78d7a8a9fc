// Face information from the display's font list (see faceinfo.h). The
// enumeration runs on a screen DC in twips mapping, as descriptions measure.
#include "text/faceinfo.h"

#include <cstring>

#include "platform/user.h"

namespace {

constexpr WORD kFace = 0, kFaceRoom = 32, kPitchFamily = 34, kCharSet = 35, kStyle = 36;
constexpr BYTE kTrueTypeBit = 0x10;

struct Found {
  bool any = false;
  BYTE pitchFamily = 0, charSet = 0;
  bool trueType = false;
};

}  // namespace

extern "C" {

int ENUMFONTFACEFUNC(const LOGFONT* font, const TEXTMETRIC*, int fontType, LPARAM data) {
  auto* f = reinterpret_cast<Found*>(PlatformPtrFromLParam(data));
  if (!f || !font) return 0;
  f->any = true;
  f->pitchFamily = font->lfPitchAndFamily;
  f->charSet = font->lfCharSet;
  f->trueType = (fontType & TRUETYPE_FONTTYPE) != 0;
  return 0;  // the first is enough
}

BOOL FLDFILLFACEINFO(BYTE* desc) {
  if (!desc) return FALSE;
  char face[kFaceRoom + 1] = {};
  std::memcpy(face, desc + kFace, kFaceRoom);
  if (!face[0]) return FALSE;
  HDC dc = GetDC(0);
  if (!dc) return FALSE;
  const int oldMode = SetMapMode(dc, MM_TWIPS);
  Found f;
  EnumFonts(dc, face, ENUMFONTFACEFUNC, PlatformLParamFromPtr(&f));
  SetMapMode(dc, oldMode);
  ReleaseDC(0, dc);
  if (!f.any) return FALSE;
  desc[kPitchFamily] = f.pitchFamily;
  desc[kCharSet] = f.charSet;
  desc[kStyle] = static_cast<BYTE>(f.trueType ? desc[kStyle] | kTrueTypeBit : desc[kStyle] & ~kTrueTypeBit);
  return TRUE;
}

}  // extern "C"
