// The magnified repaint of a damaged area through an off-screen image
// (reader/offscreen.cpp).
#pragma once

#include "platform/user.h"
#include "render/display.h"

struct VIEWERREC;

namespace ql::reader {

// Draws the request's levels for `area` (page pixels) into an off-screen
// image at page size and stretches it onto `screen` (the client's DC, in
// device pixels) at the viewer's zoom and scroll offsets. False, with
// nothing drawn, when the image cannot be had.
bool drawMagnified(VIEWERREC* v, IMDRAWREQUEST* request, HDC screen, const RECT& area);
// The copy of the image's `area` onto the client, magnified.
bool IMAGEBLTPROC(HDC screen, const RECT& area, const VIEWERREC& v, HDC image);
// After a failed image: string 7021 once for a request that draws levels
// directly, until an image is had again; the box is shown by the idle work
// (showPendingOffscreenWarning), outside every repaint.
void warnOffscreenFailed(const IMDRAWREQUEST& request);
void showPendingOffscreenWarning();
// Tests: refuse every off-screen image (true) or make them again (false).
void refuseOffscreenForTesting(bool refuse);

}  // namespace ql::reader
