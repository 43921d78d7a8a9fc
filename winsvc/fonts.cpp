// Lists of the fonts of the screen and of the printer: one line a family,
// its face name followed by its sizes in points.
#include <cstring>
#include <string>

#include "internal.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "winsvc/winsvc.h"

namespace ql::winsvc {
namespace {

struct FontList {
  HDC dc = 0;
  int logPixelsY = 0;
  std::string text;
  int lastSize = -1;
};

// Each font of one family: raster fonts add their point sizes, a scalable
// font adds the even sizes from 8 to 72 once and ends the family.
int iterateName(const LOGFONT*, const TEXTMETRIC* tm, int fontType, LPARAM data) {
  auto* list = static_cast<FontList*>(PlatformPtrFromLParam(data));
  if (!list) return 0;
  bool scalable = (fontType & TRUETYPE_FONTTYPE) || (tm && (tm->tmPitchAndFamily & TMPF_VECTOR));
  if (scalable) {
    for (int size = 8; size <= 72; size += 2) {
      list->text += ',';
      list->text += std::to_string(size);
    }
    return 0;
  }
  if (!tm || list->logPixelsY <= 0) return 1;
  int size = (tm->tmHeight - tm->tmInternalLeading) * 72 / list->logPixelsY;
  if (size != list->lastSize) {
    list->text += ',';
    list->text += std::to_string(size);
    list->lastSize = size;
  }
  return 1;
}

// Every family: a new line with its name, then its sizes.
int iterateAll(const LOGFONT* lf, const TEXTMETRIC*, int, LPARAM data) {
  auto* list = static_cast<FontList*>(PlatformPtrFromLParam(data));
  if (!list || !lf) return 0;
  if (!list->text.empty()) list->text += "\r\n";
  char face[LF_FACESIZE + 1] = {};
  std::memcpy(face, lf->lfFaceName, LF_FACESIZE);
  list->text += face;
  list->lastSize = -1;
  EnumFontFamilies(list->dc, face, iterateName, data);
  return 1;
}

DWORD listFonts(HDC dc, LPCSTR face) {
  FontList list;
  list.dc = dc;
  list.logPixelsY = GetDeviceCaps(dc, LOGPIXELSY);
  // An LPARAM holds 32 bits: the list travels as a pointer token.
  LPARAM data = PlatformLParamFromPtr(&list);
  if (face && face[0]) {
    list.text = face;
    EnumFontFamilies(dc, face, iterateName, data);
  } else {
    EnumFontFamilies(dc, nullptr, iterateAll, data);
  }
  PlatformReleaseLParam(data);
  DWORD r = textResult(list.text);
  return LOWORD(r) ? r : errorResult(kMissing);
}

}  // namespace
}  // namespace ql::winsvc

using namespace ql::winsvc;

extern "C" {

DWORD DISPLAYFONTS(LPCSTR face) {
  HDC dc = CreateCompatibleDC(0);
  if (!dc) return errorResult(kMissing);
  DWORD r = listFonts(dc, face);
  DeleteDC(dc);
  return r;
}

DWORD PRINTERFONTS(LPCSTR face) {
  // "device name,driver,port" of [windows] device= in WIN.INI.
  char setting[129];
  GetProfileString("windows", "device", "", setting, sizeof setting);
  std::string s = setting;
  size_t c1 = s.find(','), c2 = c1 == std::string::npos ? std::string::npos : s.find(',', c1 + 1);
  if (s.empty() || c1 == std::string::npos) return errorResult(kMissing);
  std::string device = s.substr(0, c1);
  std::string driver = s.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1);
  std::string port = c2 == std::string::npos ? std::string() : s.substr(c2 + 1);
  HDC dc = CreateIC(driver.c_str(), device.c_str(), port.c_str(), nullptr);
  if (!dc) return errorResult(kMissing);
  DWORD r = listFonts(dc, face);
  DeleteDC(dc);
  return r;
}

}  // extern "C"
