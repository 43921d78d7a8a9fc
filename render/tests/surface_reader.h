// A stand-in for the reader's drawing: the draw requests (notification 44)
// that the display sends a client are drawn onto one surface DC.
#pragma once

#include "platform/user.h"
#include "render/display.h"

namespace surfacereader {

// The DC draw requests without one of their own are drawn into (0: none
// are drawn), and how many were.
inline HDC& window() {
  static HDC dc = 0;
  return dc;
}
inline int& requests() {
  static int n = 0;
  return n;
}

inline DWORD drawingReader(WORD code, WORD, WORD, CDBNOTIFYPARAM* p) {
  if (code != 44 || !window()) return 0;
  auto* req = static_cast<IMDRAWREQUEST*>(PlatformPtrFromLParam(p->dwArg));
  if (!req->hdc) req->hdc = window();
  ++requests();
  CDBSTATUS st = 0;
  req->lpfnDraw(&st, req);
  return 0;
}

}  // namespace surfacereader
