// Start and end of the utilities library.
//
// The start sets up the library's local heap in its data segment and keeps
// the instance handle for the routines that load the library's resources.
// Context help (the global help message), mouse tracking and the 3-D dialog
// look join the start after the heap; the exit ends mouse tracking, the
// effects engine and the 3-D look (its hooks and registrations).
#include "ql30utl/libmain.h"

#include <cstdio>

#include "platform/kernel.h"
#include "ql30utl/fx.h"
#include "ql30utl/help.h"
#include "ql30utl/look3d.h"
#include "ql30utl/mtrack.h"
#include "ql30utl/ole.h"

namespace {
HINSTANCE g_instance = 0;
UINT g_dataSegment = 0;

// Load and unload glue: the library's data segment is a global block of the
// heap's size; the instance handle is the module's handle.
struct LoadGlue {
  LoadGlue() {
    HGLOBAL seg = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, ql::utl::kLibraryHeapSize);
    if (!seg || !UTILLIBMAIN(GetModuleHandle("QL30UTL"), seg, ql::utl::kLibraryHeapSize)) {
      std::fprintf(stderr, "QL30UTL: the library could not start\n");
      if (seg) GlobalFree(seg);
    }
  }
  ~LoadGlue() {
    WEP(0);
    if (g_dataSegment) GlobalFree(g_dataSegment);
    g_dataSegment = 0;
  }
};
LoadGlue g_glue;
}  // namespace

namespace ql::utl {
// The module registers its resources while the library loads, in an order
// among the library's start-up code that is not fixed: ask once it exists.
HINSTANCE libraryInstance() {
  if (!g_instance) g_instance = GetModuleHandle("QL30UTL");
  return g_instance;
}
UINT libraryDataSegment() { return g_dataSegment; }
}  // namespace ql::utl

extern "C" {

BOOL UTILLIBMAIN(HINSTANCE instance, UINT dataSegment, UINT heapSize) {
  if (heapSize == 0) return 0;
  if (!LocalInit(dataSegment, 0, heapSize)) return 0;
  UnlockSegment(dataSegment);
  g_instance = instance;
  g_dataSegment = dataSegment;
  if (!HELPINIT()) return 0;
  if (ORVAMTRKINIT(instance) != 0) return 0;
  if (!ql::utl::look3d::libraryStart()) return 0;
  return 1;
}

int WEP(int) {
  ORVAMTRKUNINIT();
  REUSEEXIT();
  return 1;
}

void REUSEEXIT(void) {
  ORVAQLNFXEXIT();
  ql::utl::look3d::libraryExit();
}

BOOL INITQLNFX(void) { return ORVAQLNFXINIT(ql::utl::libraryInstance()); }

BOOL INITOLEM(void) {
  HINSTANCE self = ql::utl::libraryInstance();
  return OLEMINIT(self, self, TRUE);
}

void QLNVERSION(void) {}

}  // extern "C"
