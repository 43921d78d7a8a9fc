// Icons and cursors made from pixels at run time (resources of books): a
// table of their images beside the standard icons and cursors.
#include <map>
#include <vector>

#include "platform/gdi.h"
#include "platform/user.h"

namespace {

struct MadeIcon {
  int width = 0, height = 0;
  std::vector<COLORREF> colours;
  std::vector<BYTE> mask;  // nonzero where the screen shows through
  bool cursor = false;
  POINT hot{0, 0};
};

constexpr WORD kFirst = 0x7000, kLast = 0x7FFF;

std::map<WORD, MadeIcon>& made() {
  static auto* m = new std::map<WORD, MadeIcon>;
  return *m;
}

}  // namespace

namespace ql::user {
// True when `h` is a made icon or cursor of that kind; DestroyIcon and
// DestroyCursor free it, DrawIcon draws it.
bool destroyMadeIcon(HANDLE h, bool cursor) {
  auto it = made().find(h);
  if (it == made().end() || it->second.cursor != cursor) return false;
  made().erase(it);
  return true;
}

bool drawMadeIcon(HDC dc, int x, int y, HANDLE h) {
  auto it = made().find(h);
  if (it == made().end()) return false;
  const MadeIcon& m = it->second;
  for (int r = 0; r < m.height; ++r)
    for (int c = 0; c < m.width; ++c) {
      size_t i = static_cast<size_t>(r) * m.width + c;
      COLORREF col = m.colours[i] & 0xFFFFFF;
      if (!m.mask[i]) {
        SetPixel(dc, x + c, y + r, col);
      } else if (col) {  // screen colour inverted where the image is not black
        COLORREF under = GetPixel(dc, x + c, y + r);
        SetPixel(dc, x + c, y + r, (under ^ col) & 0xFFFFFF);
      }
    }
  return true;
}
}  // namespace ql::user

extern "C" {

HICON PlatformCreateIconFromPixels(int width, int height, const COLORREF* colours, const BYTE* mask, BOOL cursor,
                                   int xHot, int yHot) {
  if (width <= 0 || height <= 0 || width > 256 || height > 256 || !colours || !mask) return 0;
  auto& m = made();
  WORD h = kFirst;
  while (h <= kLast && m.count(h)) ++h;
  if (h > kLast) return 0;
  MadeIcon icon;
  icon.width = width;
  icon.height = height;
  size_t n = static_cast<size_t>(width) * height;
  icon.colours.assign(colours, colours + n);
  icon.mask.assign(mask, mask + n);
  icon.cursor = cursor != 0;
  icon.hot = POINT{static_cast<int16_t>(xHot), static_cast<int16_t>(yHot)};
  m.emplace(h, std::move(icon));
  return static_cast<HICON>(h);
}

BOOL PlatformGetIconInfo(HICON icon, int* width, int* height, BOOL* cursor, POINT* hot) {
  auto it = made().find(icon);
  if (it == made().end()) return FALSE;
  if (width) *width = it->second.width;
  if (height) *height = it->second.height;
  if (cursor) *cursor = it->second.cursor ? TRUE : FALSE;
  if (hot) *hot = it->second.hot;
  return TRUE;
}

}  // extern "C"
