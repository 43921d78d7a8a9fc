// Magnified viewing (magnify.cpp): the `magnify` command of scripts and the
// routine that sets a viewer's magnification.
#pragma once

#include "platform/types.h"

struct VIEWERREC;

namespace ql::reader {
// The largest magnification a viewer takes.
constexpr int kMostZoom = 8;
// Shows the viewer's page `zoom` times its size (1 to kMostZoom): the client
// is laid out again and repainted; the page point (page units) when given,
// else the point that was at the client's centre, comes to the centre as far
// as the page allows.
void magnifyViewer(VIEWERREC* v, int zoom, const POINT* pagePoint);
// Installs `magnify [N] [at P]`; once the runtime has started.
void installMagnify();
}  // namespace ql::reader
