// Icons and cursors made from pixels at run time (resources of books). They
// live beside the icons and cursors loaded from modules and draw, show and
// go the same way.
#include "platform/gdi.h"
#include "platform/user.h"
#include "user_picture.h"

extern "C" {

HICON PlatformCreateIconFromPixels(int width, int height, const COLORREF* colours, const BYTE* mask, BOOL cursor,
                                   int xHot, int yHot) {
  if (width <= 0 || height <= 0 || width > 256 || height > 256 || !colours || !mask) return 0;
  ql::platform::user::Picture p;
  p.width = width;
  p.height = height;
  p.cursor = cursor != 0;
  p.hotX = xHot;
  p.hotY = yHot;
  const size_t n = static_cast<size_t>(width) * height;
  p.color.resize(n);
  p.transparent.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const COLORREF c = colours[i];
    p.color[i] = (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
    p.transparent[i] = mask[i] ? 1 : 0;
  }
  return static_cast<HICON>(ql::platform::user::makePicture(std::move(p)));
}

BOOL PlatformGetIconInfo(HICON icon, int* width, int* height, BOOL* cursor, POINT* hot) {
  const ql::platform::user::Picture* p = ql::platform::user::pictureOf(icon);
  if (!p) return FALSE;
  if (width) *width = p->width;
  if (height) *height = p->height;
  if (cursor) *cursor = p->cursor ? TRUE : FALSE;
  if (hot) *hot = POINT{static_cast<int16_t>(p->hotX), static_cast<int16_t>(p->hotY)};
  return TRUE;
}

}  // extern "C"
