// Metafiles from arbitrary bytes: a metafile is refused or plays (directly,
// through enumeration and record by record) without leaving objects behind.
// fuzz-libs: qlplatform
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/surface.h"
#include "platform/windows.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

int playEach(HDC dc, HANDLETABLE* table, METARECORD* record, int objects, LPARAM) {
  PlayMetaFileRecord(dc, table, record, UINT(objects));
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ql::platform::gdi::Surface surface(64, 48, 0x00FFFFFF);
  GetStockObject(WHITE_BRUSH);  // stock objects exist before counting
  size_t live = ql::platform::gdi::LiveObjectCount();
  HDC dc = ql::platform::gdi::CreateSurfaceDC(&surface, POINT{0, 0}, RECT{0, 0, 64, 48});
  require(dc != 0);

  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(size ? size : 1));
  require(g != 0);
  if (size) std::memcpy(GlobalLock(g), data, size);
  GlobalUnlock(g);
  HMETAFILE mf = SetMetaFileBits(g);
  if (!mf) {
    GlobalFree(g);
  } else {
    require(PlayMetaFile(dc, mf));
    EnumMetaFile(dc, mf, playEach, 0);
    require(DeleteMetaFile(mf));
  }
  require(ql::platform::gdi::LiveObjectCount() == live + 1);

  // The bytes as one record, when they hold as many words as it says.
  if (size >= 6 && size_t(ql::load32(data)) * 2 <= size) {
    HGDIOBJ slots[4] = {0, 0, 0, 0};
    PlayMetaFileRecord(dc, reinterpret_cast<HANDLETABLE*>(slots), reinterpret_cast<METARECORD*>(const_cast<uint8_t*>(data)), 4);
    for (HGDIOBJ h : slots)
      if (h) DeleteObject(h);
  }
  // Objects still selected go with the DC.
  ql::platform::gdi::ReleaseSurfaceDC(dc);
  require(ql::platform::gdi::LiveObjectCount() == live);
  return 0;
}
