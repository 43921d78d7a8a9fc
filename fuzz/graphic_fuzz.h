// What the fuzz targets of drawn objects share: the store started over a
// private folder with the graphic classes registered, and a message sent to
// a record with the store's send mode put back after it.
#pragma once

#include "book_file.h"
#include "platform/gdi.h"
#include "ql30utl/units.h"
#include "render/classes.h"
#include "store/dispatch.h"
#include "store/objfile.h"

namespace qlfuzz {

// Once per process; with `screenMetrics` page units also convert for the
// screen at scale 100.
inline void startGraphics(bool screenMetrics) {
  static bool started = [] {
    privateFolder();
    CDBSTATUS st = 0;
    WORD none = 0;
    OBJINIT(&st, 0, &none);
    GRAPHICREGISTERCLASSES();
    return true;
  }();
  static bool metrics = false;
  if (screenMetrics && !metrics) {
    HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    INITMETRICS(screen, 0, 0, MAKELONG(0, 100));
    metrics = true;
  }
  (void)started;
}

inline DWORD sendTo(void* rec, WORD number, OBJARG a, OBJARG b, WORD mode = OBJMODE_MESSAGE) {
  CDBSTATUS st = 0;
  DWORD r = OBJEXPORTMSGNEAR(&st, rec, number, a, b, mode);
  ql::store::setSendMode(OBJMODE_MESSAGE);
  return r;
}

}  // namespace qlfuzz
