// The scroll bar's image (see scrollimage.h). Layout of the column, top to
// bottom: the track, then the cells in BarCell order, each an arrow high,
// the thumb last.
#include "text/scrollimage.h"

#include <algorithm>

#include "platform/user.h"

namespace ql::text {
namespace {

constexpr int kTrackMargin = 5;  // pixels of track beyond the tallest field
// Must equal the number of BarCell values before Thumb: the bitmap's height is reckoned from it,
// while cellRect goes by the enum's order.
constexpr int kArrowCells = 6;

struct Image {
  HDC dc = 0;
  HBITMAP bitmap = 0;
  // The bitmap the memory DC was created with, selected back before the DC is deleted.
  HGDIOBJ old = 0;
  BarMetrics m;       // what it was made for (trackHeight: the image's track)
  unsigned builds = 0;
} g_image;

void fillPx(HDC dc, const RECT& r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

// A small arrow: rows of a triangle, pointing up or down, centred in the cell.
void drawArrow(HDC dc, const RECT& px, bool up, COLORREF colour) {
  const int w = px.right - px.left, h = px.bottom - px.top;
  const int half = std::max(1, w / 4);
  const int cx = px.left + w / 2, cy = px.top + h / 2;
  for (int i = 0; i < half; ++i) {
    const int y = up ? cy - half / 2 + i : cy + half / 2 - i;
    // Row i is 2i + 1 pixels wide, with the tip at i = 0; a down arrow counts its rows upwards
    // from the tip. A cell 16 wide gives 4 rows of 1, 3, 5 and 7 pixels.
    fillPx(dc, RECT{static_cast<SHORT>(cx - i), static_cast<SHORT>(y), static_cast<SHORT>(cx + i + 1),
                    static_cast<SHORT>(y + 1)},
           colour);
  }
}

// Reads the metrics in g_image, so they must be set first. With a track of 205 and arrows 16 high,
// DownPressed (3) starts at 205 + 48 = 253 and Thumb (6) at 301. The thumb may have its own height
// because no cell follows it.
RECT cellRect(BarCell cell) {
  const BarMetrics& m = g_image.m;
  const int index = static_cast<int>(cell);
  const int top = m.trackHeight + index * m.arrowHeight;
  const int height = cell == BarCell::Thumb ? m.thumbHeight : m.arrowHeight;
  return RECT{0, static_cast<SHORT>(top), static_cast<SHORT>(m.width), static_cast<SHORT>(top + height)};
}

// The track height is left out on purpose: an image taller than needed will do, which
// barImageReady tests by itself.
bool same(const BarMetrics& a, const BarMetrics& b) {
  return a.width == b.width && a.arrowHeight == b.arrowHeight && a.thumbHeight == b.thumbHeight &&
         a.track == b.track && a.face == b.face && a.arrow == b.arrow && a.disabledArrow == b.disabledArrow;
}

void copy(HDC hdc, const RECT& to, const RECT& from) {
  const int w = to.right - to.left, h = to.bottom - to.top;
  const int sw = from.right - from.left, sh = from.bottom - from.top;
  if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return;
  // Equal sizes are copied pixel for pixel; stretching is left for a target that rounding to
  // pixels made larger or smaller than its cell.
  if (w == sw && h == sh) BitBlt(hdc, to.left, to.top, w, h, g_image.dc, from.left, from.top, SRCCOPY);
  else StretchBlt(hdc, to.left, to.top, w, h, g_image.dc, from.left, from.top, sw, sh, SRCCOPY);
}

}  // namespace

void freeBarImage() {
  if (g_image.dc) {
    // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back
    // first.
    SelectObject(g_image.dc, g_image.old);
    DeleteDC(g_image.dc);
  }
  if (g_image.bitmap) DeleteObject(g_image.bitmap);
  // The count outlives the image, as it tells how often one was made in all.
  const unsigned builds = g_image.builds;
  g_image = Image{};
  g_image.builds = builds;
}

bool barImageReady(const BarMetrics& want) {
  if (want.width <= 0 || want.arrowHeight <= 0) return false;
  // An image made for a track of 200 holds 205, so a field of 204 still uses it, and so does a
  // shorter one.
  if (g_image.dc && same(g_image.m, want) && g_image.m.trackHeight >= want.trackHeight) return true;
  const int trackHeight = want.trackHeight + kTrackMargin;
  // The old image goes before the new one is tried; after a failure there is none, and the blit
  // functions then draw nothing.
  freeBarImage();
  HDC screen = GetDC(0);
  HDC dc = screen ? CreateCompatibleDC(screen) : 0;
  const int height = trackHeight + kArrowCells * want.arrowHeight + want.thumbHeight;
  // Made compatible with the screen, not with `dc`: a new memory DC holds a monochrome bitmap and
  // would give a bitmap without colours.
  HBITMAP bitmap = dc ? CreateCompatibleBitmap(screen, want.width, height) : 0;
  if (screen) ReleaseDC(0, screen);
  if (!bitmap) {
    if (dc) DeleteDC(dc);
    return false;
  }
  g_image.dc = dc;
  g_image.bitmap = bitmap;
  g_image.old = SelectObject(dc, bitmap);
  g_image.m = want;
  // Records the height with the margin. This must precede the cellRect calls below, which place
  // the cells under the track.
  g_image.m.trackHeight = trackHeight;
  ++g_image.builds;
  fillPx(dc, RECT{0, 0, static_cast<SHORT>(want.width), static_cast<SHORT>(trackHeight)}, want.track);
  struct Arrow {
    BarCell cell;
    bool up, pressed, disabled;
  };
  constexpr Arrow kArrows[] = {{BarCell::Up, true, false, false},         {BarCell::Down, false, false, false},
                               {BarCell::UpPressed, true, true, false},   {BarCell::DownPressed, false, true, false},
                               {BarCell::UpDisabled, true, false, true},  {BarCell::DownDisabled, false, false, true}};
  for (const Arrow& a : kArrows) {
    const RECT r = cellRect(a.cell);
    fillPx(dc, r, want.face);
    drawArrow(dc, r, a.up, a.disabled ? want.disabledArrow : want.arrow);
    // The pressed look is the released cell inverted, face and arrow together.
    if (a.pressed) InvertRect(dc, &r);
  }
  fillPx(dc, cellRect(BarCell::Thumb), want.face);
  return true;
}

void barBlitCell(HDC hdc, BarCell cell, const RECT& px) {
  if (g_image.dc) copy(hdc, px, cellRect(cell));
}

void barBlitTrack(HDC hdc, const RECT& px) {
  if (!g_image.dc) return;
  // In pieces at most the image's track high.
  const int piece = g_image.m.trackHeight;
  // A strip of 500 with an image track of 205 is copied as 205, 205 and 90. Each piece has its
  // source's height, so the track is not stretched vertically.
  for (int top = px.top; top < px.bottom; top += piece) {
    const int h = std::min(piece, px.bottom - top);
    const RECT to{px.left, static_cast<SHORT>(top), px.right, static_cast<SHORT>(top + h)};
    copy(hdc, to, RECT{0, 0, static_cast<SHORT>(g_image.m.width), static_cast<SHORT>(h)});
  }
}

unsigned barImageBuilds() { return g_image.builds; }

}  // namespace ql::text
