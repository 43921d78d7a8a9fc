// Drawing helpers of the classes in pixels: line ends (arrows and triangles
// at the ends of lines, angled lines and curves) and rectangles with a
// shadow. Each saves the DC state around what it selects, so the caller's
// pen and brush are back afterwards.
#include <cmath>

#include "platform/user.h"
#include "ql30utl/units.h"
#include "render/shapes.h"

namespace {

constexpr int kShadowMax = 4;      // pixels
constexpr int kShadowSmall = 4;    // below this size, no shadow
constexpr int kShadowQuarter = 16; // below this size, a quarter of it

int shadowOf(int size) {
  if (size < kShadowSmall) return 0;
  if (size < kShadowQuarter) return size / 4;
  return kShadowMax;
}

}  // namespace

extern "C" {

void IMDRAWLINEEND(DCSTATE* state, BYTE style, BYTE size, POINT tip, POINT from, COLORREF colour) {
  if (!state || !state->hdc || style < LINEEND_CLOSED || style > LINEEND_LAST || !size) return;
  const double length = std::abs(FMPXTTOCXT(static_cast<SHORT>(size * kLineEndStep)));
  if (length < 1) return;
  POINT p[3];
  ql::render::lineEndPoints(tip, from, length, p);
  const HDC dc = state->hdc;
  const BYTE kind = static_cast<BYTE>(style & ~1);
  if (kind == LINEEND_OPEN) {
    MoveTo(dc, p[1].x, p[1].y);
    LineTo(dc, p[0].x, p[0].y);
    LineTo(dc, p[2].x, p[2].y);
    return;
  }
  if (kind == LINEEND_CLOSED) {
    Polygon(dc, p, 3);
    return;
  }
  // Filled: a solid brush of the stroke colour, selected only for this triangle.
  HBRUSH brush = CreateSolidBrush(colour);
  if (!brush) return;
  if (DCSTATESAVE(state)) {
    DCSTATESELECTBRUSH(state, brush);
    Polygon(dc, p, 3);
    DCSTATERESTORE(state);
  }
  DeleteObject(brush);
}

void IMDRAWSHADOWRECT(DCSTATE* state, const RECT* rect, int width, int height, BOOL shadow) {
  if (!state || !state->hdc || !rect || !DCSTATESAVE(state)) return;
  const HDC dc = state->hdc;
  const int sx = shadowOf(width), sy = shadowOf(height);
  Rectangle(dc, rect->left, rect->top, rect->right - sx, rect->bottom - sy);
  HBRUSH made = shadow ? CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW)) : 0;
  HBRUSH brush = shadow ? made : static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  if (brush) {
    // Two rectangles along the right and bottom edges, below the corner offset.
    const RECT right{static_cast<int16_t>(rect->right - sx), static_cast<int16_t>(rect->top + sy), rect->right,
                     rect->bottom};
    const RECT bottom{static_cast<int16_t>(rect->left + sx), static_cast<int16_t>(rect->bottom - sy), rect->right,
                      rect->bottom};
    if (sx) FillRect(dc, &right, brush);
    if (sy) FillRect(dc, &bottom, brush);
  }
  DCSTATERESTORE(state);
  if (made) DeleteObject(made);
}

}  // extern "C"
