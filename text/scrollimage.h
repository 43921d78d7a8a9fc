// The image of the scroll bar's pieces, shared by every scrolling field: one
// column as wide as the bar holding the track (as tall as the tallest field
// met so far plus a margin), the six arrow cells (up and down: released,
// pressed, disabled) and the thumb. The bar is painted by copying pieces
// from it; the image is made again when a taller field, another cell size or
// another track colour needs it. All sizes are device pixels.
#pragma once

#include "platform/gdi.h"

namespace ql::text {

enum class BarCell { Up, Down, UpPressed, DownPressed, UpDisabled, DownDisabled, Thumb };

struct BarMetrics {
  int width = 0;        // the bar's width
  int arrowHeight = 0;  // an arrow cell
  int thumbHeight = 0;
  int trackHeight = 0;  // the strip being painted
  COLORREF track = 0;
  COLORREF face = 0;    // arrows' and thumb's face
  COLORREF arrow = 0, disabledArrow = 0;
};

// Makes (or keeps) the image for the metrics; false when no memory DC or
// bitmap can be made (the bar is then not drawn: status 33).
bool barImageReady(const BarMetrics& m);
// Copies a cell, or the track in pieces of at most the image's track height,
// into a rectangle of the DC (stretched when its size differs from the cell's).
void barBlitCell(HDC hdc, BarCell cell, const RECT& px);
void barBlitTrack(HDC hdc, const RECT& px);
// How many times the image was made (for tests), and letting it go.
unsigned barImageBuilds();
void freeBarImage();

}  // namespace ql::text
