// The cache of GDI objects made from book resources: one entry per object
// with its book, resource number, drawing context and use count. A flushed
// entry stays valid for its holders; the next request makes a new object.
#include <array>
#include <vector>

#include "platform/gdi.h"
#include "platform/user.h"
#include "store/msgids.h"
#include "store/res_internal.h"
#include "store/resmgr.h"

namespace ql::store {
namespace {

// A lookup matches book, number and dc while current is true; a release matches book, number and
// gdi. A flushed entry and its successor can therefore stand side by side.
struct GdiEntry {
  WORD number = 0;  // the number as the list gives it
  WORD book = 0;
  WORD gdi = 0;
  WORD dc = 0;
  // Holders that have not yet released the object. An entry starts with 1 and goes away, with its
  // object, at 0.
  DWORD uses = 0;
  bool current = true;
};
std::array<std::vector<GdiEntry>, RES_KINDS>& cache() {
  static std::array<std::vector<GdiEntry>, RES_KINDS> c;
  return c;
}

// Cursors and icons have their own destroy calls; palettes and bitmaps go through DeleteObject.
bool destroyGdi(WORD kind, WORD h) {
  switch (kind) {
    case RES_CURSOR: return DestroyCursor(h) != 0;
    case RES_ICON: return DestroyIcon(h) != 0;
    default: return DeleteObject(h) != 0;
  }
}

// A device bitmap for the context from the stored DIB.
DWORD bitmapFor(CDBSTATUS* st, HOBJFILE file, WORD number, HDC dc) {
  OBJID id = RESMGRGETRESOURCEID(st, file, RES_BITMAP, number);
  if (!id) return 0;
  void* obj = OBJLOCK(st, file, id);
  if (!obj) return 0;
  DWORD made = 0;
  const bool isData = OBJMSGNEAR(st, obj, GOMSG_TYPE, 0, 0) == OBJTYPE_RESDATA;
  const uint8_t* bytes = isData ? res::nearData(obj) : nullptr;
  res::DataInfo info = isData ? res::dataInfo(obj) : res::DataInfo{};
  HGLOBAL copy = 0;
  // Huge data is read from a temporary global copy, which must stay locked until CreateDIBitmap
  // has used it.
  if (info.valid && info.huge) {
    copy = static_cast<HGLOBAL>(OBJMSGNEAR(st, obj, GOMSG_RESCOPYDATA, 0, 0));
    bytes = copy ? static_cast<const uint8_t*>(GlobalLock(copy)) : nullptr;
  }
  // The header and colour table come before the bits; all must lie inside the data.
  if (bytes && info.size >= 40 && ql::load32(bytes) == 40) {
    const int32_t w = static_cast<int32_t>(ql::load32(bytes + 4)), h = static_cast<int32_t>(ql::load32(bytes + 8));
    const int bpp = ql::load16(bytes + 14);
    // A used count of 0 stands for the full table of the depth, 16 colours at 4 bits; at 24 bits
    // it means no table.
    DWORD used = ql::load32(bytes + 32);
    DWORD colours = bpp <= 8 ? (used ? used : 1u << bpp) : used;
    // Rows are padded to 4 bytes: 10 pixels at 4 bits are 40 bits, so (40 + 31) / 32 gives 2 and
    // the stride is 8. With 16 colours the bits start at 40 + 64 = 104, so 5 rows need 144 bytes
    // of data. The 64-bit sums keep large sizes from wrapping past the check.
    uint64_t stride = ((uint64_t(w > 0 ? w : 0) * bpp + 31) / 32) * 4;
    uint64_t head = 40 + uint64_t(colours) * 4;
    bool ok = w > 0 && h > 0 && (bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24) && ql::load32(bytes + 16) == 0 &&
              colours <= 256 && head + stride * uint64_t(h) <= info.size;
    if (ok)
      made = CreateDIBitmap(dc, reinterpret_cast<const BITMAPINFOHEADER*>(bytes), CBM_INIT, bytes + head,
                            reinterpret_cast<const BITMAPINFO*>(bytes), DIB_RGB_COLORS);
    if (!made) *st = ok ? CDBSTATUS_CANNOT_MAKE_RESOURCE : CDBSTATUS_BAD_RESOURCE_REF;
  } else if (!*st) {
    *st = CDBSTATUS_BAD_RESOURCE_REF;
  }
  if (copy) {
    GlobalUnlock(copy);
    GlobalFree(copy);
  }
  CDBSTATUS ignore = 0;
  OBJUNLOCK(&ignore, obj);
  return made;
}

}  // namespace

// Entries are only marked here, not destroyed, because holders may still be using the objects; the
// last release destroys them.
void flushGdiCacheOfBook(WORD book) {
  for (auto& kind : cache())
    for (GdiEntry& e : kind)
      if (e.book == book) e.current = false;
}

// Flushed entries that still have holders count too.
WORD gdiCacheEntries() {
  WORD n = 0;
  for (const auto& v : cache()) n = static_cast<WORD>(n + v.size());
  return n;
}

// Destroys the objects whatever their use count, so handles still held are invalid afterwards.
void resetResourcesForTesting() {
  for (WORD k = 0; k < RES_KINDS; ++k) {
    for (const GdiEntry& e : cache()[k]) destroyGdi(k, e.gdi);
    cache()[k].clear();
  }
  RESMGRFREEFILTERS();
}

}  // namespace ql::store

using namespace ql::store;

extern "C" {

DWORD RESMGRGETGDIOBJECT(CDBSTATUS* st, HOBJFILE file, WORD kind, WORD stored, HDC dc) {
  *st = 0;
  RESREF ref = RESMGRMAKEREF(file, kind, stored);
  if (!stored || kind >= RES_KINDS || !ref.hBook) {
    *st = CDBSTATUS_BAD_RESOURCE_REF;
    return 0;
  }
  // The context is compared for each kind, so one resource asked for with two contexts gets two
  // entries.
  for (GdiEntry& e : cache()[kind])
    if (e.current && e.book == ref.hBook && e.number == ref.wNumber && e.dc == dc) {
      ++e.uses;
      return e.gdi;
    }
  DWORD made = 0;
  switch (kind) {
    case RES_PALETTE:
    case RES_CURSOR:
    case RES_ICON:
      made = RESMGREXTRACTGDI(st, kind, ref.wNumber, ref.hBook);
      break;
    case RES_BITMAP:
      made = dc ? bitmapFor(st, file, ref.wNumber, dc) : RESMGREXTRACTGDI(st, kind, ref.wNumber, ref.hBook);
      break;
    default:
      *st = CDBSTATUS_BAD_RESOURCE_REF;
      return 0;
  }
  if (!made) {
    if (!*st) *st = CDBSTATUS_BAD_RESOURCE_REF;
    return 0;
  }
  // If the list cannot grow, no entry would own the new object, so it is destroyed before the
  // error is returned.
  try {
    cache()[kind].push_back(GdiEntry{ref.wNumber, ref.hBook, static_cast<WORD>(made), dc, 1, true});
  } catch (...) {
    destroyGdi(kind, static_cast<WORD>(made));
    *st = CDBSTATUS_NO_MEMORY;
    return 0;
  }
  return made;
}

BOOL RESMGRRELEASEGDIOBJECT(CDBSTATUS* st, DWORD gdi, HOBJFILE file, WORD kind, WORD stored) {
  *st = 0;
  RESREF ref = RESMGRMAKEREF(file, kind, stored);
  if (kind >= RES_KINDS || !stored) {
    *st = CDBSTATUS_BAD_RESOURCE_REF;
    return FALSE;
  }
  auto& v = cache()[kind];
  for (size_t i = 0; i < v.size(); ++i) {
    GdiEntry& e = v[i];
    // The handle tells a flushed entry from the newer one for the same resource; the context plays
    // no part.
    if (e.book != ref.hBook || e.number != ref.wNumber || e.gdi != static_cast<WORD>(gdi)) continue;
    if (--e.uses > 0) return TRUE;
    bool ok = destroyGdi(kind, e.gdi);
    v[i] = v.back();  // the last entry moves into the freed place
    v.pop_back();
    if (v.empty()) v.shrink_to_fit();
    if (!ok) {
      *st = CDBSTATUS_CANNOT_MAKE_RESOURCE;
      return FALSE;
    }
    return TRUE;
  }
  *st = CDBSTATUS_BAD_RESOURCE_REF;
  return FALSE;
}

void RESMGRFLUSHGDICACHE(CDBSTATUS* st, HOBJFILE file, WORD kind, WORD number) {
  *st = 0;
  if (kind >= RES_KINDS) return;
  WORD book = CDBFINDBOOKBYFILE(file);
  for (GdiEntry& e : cache()[kind])
    if (e.book == book && (number == 0 || e.number == number)) e.current = false;
}

}  // extern "C"
