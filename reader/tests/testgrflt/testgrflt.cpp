// A graphic import filter for the reader's tests. Its format: "QLPIC", the
// picture's width and height (16 bits each, in its units of 1440 an inch)
// and a colour (32 bits): the picture is that rectangle filled with the
// colour. A file beginning "FAIL" is answered with a failure of the
// filter's own (17), "FULL" with 122 (no room to store the picture), "HUGE"
// with 123 (too large), "NOMF" with success and a handle that is no
// metafile; anything else is no picture of its format (5307).
#include <cstring>

#include "platform/gdi.h"
#include "platform/kernel.h"
#include "reader/grfilter.h"

namespace {
constexpr char kKey[] = "QLPIC";
constexpr size_t kHead = 5 + 2 + 2 + 4;
constexpr WORD kOwnFailure = 17, kStorageFull = 122, kTooLarge = 123;
constexpr HMETAFILE kNoMetafile = 0x7A5A;
constexpr WORD kInch = 1440;
}  // namespace

extern "C" {

WORD GetFilterInfo(WORD, LPSTR, HANDLE* info, HANDLE*) {
  if (info) *info = 0;
  return 1;
}

WORD GetFilterPref(WORD, LPCSTR, HANDLE* prefs, HANDLE*) {
  if (prefs) *prefs = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 16);
  return 1;
}

WORD ImportGr(HDC, GRFILTERFILE* file, GRPICTINFO* picture, HANDLE prefs) {
  if (!file || !picture || !prefs || file->dwPosition != 0) return kOwnFailure;
  BYTE head[kHead] = {};
  const UINT got = _lread(file->hFile, head, sizeof head);
  file->dwPosition = got;
  if (got >= 4 && std::memcmp(head, "FAIL", 4) == 0) return kOwnFailure;
  if (got >= 4 && std::memcmp(head, "FULL", 4) == 0) return kStorageFull;
  if (got >= 4 && std::memcmp(head, "HUGE", 4) == 0) return kTooLarge;
  if (got >= 4 && std::memcmp(head, "NOMF", 4) == 0) {
    picture->hmf = kNoMetafile;
    return GRFILTER_OK;
  }
  if (got != sizeof head || std::memcmp(head, kKey, 5) != 0) return GRFILTER_NOTPICTURE;
  const SHORT w = static_cast<SHORT>(ql::load16(head + 5)), h = static_cast<SHORT>(ql::load16(head + 7));
  HDC rec = CreateMetaFile(nullptr);
  HBRUSH brush = CreateSolidBrush(ql::load32(head + 9));
  SelectObject(rec, brush);
  SelectObject(rec, GetStockObject(NULL_PEN));
  Rectangle(rec, 0, 0, w + 1, h + 1);
  picture->hmf = CloseMetaFile(rec);
  DeleteObject(brush);
  picture->bbox = RECT{0, 0, w, h};
  picture->inch = kInch;
  return picture->hmf ? GRFILTER_OK : kOwnFailure;
}

}  // extern "C"
