// A resource-type library for tests: kinds 1 and 5; an import answers a
// block holding "TESTFLT" and the kind; every kind it starts is counted.
#include <cstring>

#include "platform/kernel.h"
#include "store/resfilter.h"

namespace {
FILTERRECORD g_records[2];
FILTERREGISTRATION g_reg{2, g_records};
int g_starts = 0, g_stops = 0;

DWORD proc(FILTERREQUEST* r) {
  switch (r->wMessage) {
    case FLTMSG_START:
      ++g_starts;
      return 1;
    case FLTMSG_STOP:
      ++g_stops;
      return 1;
    case FLTMSG_IMPORT: {
      HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 8);
      char* p = static_cast<char*>(GlobalLock(h));
      std::memcpy(p, "TESTFLT", 7);
      p[7] = static_cast<char>('0' + r->wKind);
      GlobalUnlock(h);
      return h;
    }
    default:
      r->wError = FLTERR_UNSERVED;
      return 0;
  }
}
}  // namespace

extern "C" {
const FILTERREGISTRATION* QLREGISTERFILTER(void) {
  const WORD kinds[2] = {1, 5};
  for (int i = 0; i < 2; ++i) {
    std::memset(&g_records[i], 0, sizeof g_records[i]);
    g_records[i].wVersion = 0x0200;
    g_records[i].wKind = kinds[i];
    g_records[i].lpfnProc = proc;
    std::strcpy(g_records[i].szTypeName, i ? "Test" : "Bitmap");
  }
  return &g_reg;
}
int TESTFLTSTARTS(void) { return g_starts; }
int TESTFLTSTOPS(void) { return g_stops; }
}
