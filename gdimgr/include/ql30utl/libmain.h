// Start and end of the utilities library.
#pragma once

#include "platform/types.h"

extern "C" {

// Runs once when the library loads: 1 on success, 0 when the library must
// not load.
BOOL UTILLIBMAIN(HINSTANCE instance, UINT dataSegment, UINT heapSize);
// The library's exit procedure; ends the library's services.
int WEP(int exitType);
void REUSEEXIT(void);
// Starts the transition effects engine with the library's instance.
BOOL INITQLNFX(void);
// Prepares the OLE dialogs: OLEMINIT with the library's instance twice and 1.
BOOL INITOLEM(void);
void QLNVERSION(void);

}  // extern "C"

namespace ql::utl {
// The library's instance handle and its data segment (the global block that
// holds its local heap), as the start set them; 0 before the start.
HINSTANCE libraryInstance();
UINT libraryDataSegment();
// Size of the library's own local heap.
constexpr UINT kLibraryHeapSize = 0x2000;
}  // namespace ql::utl
