// The GDI object handle table, stock objects, pens, brushes, bitmaps and the
// selection and deletion of objects.
#include <algorithm>
#include <cstring>

#include "gdi_internal.h"

namespace ql::platform::gdi::detail {

namespace {
// A handle is the index of its slot. The table's shared pointer is one of the references that
// DeleteObject and released count, so another lasting reference to an object delays its deletion.
struct Table {
  std::vector<std::shared_ptr<Object>> slots = std::vector<std::shared_ptr<Object>>(0x10000);
  // Handles start at 0x0010; the values below are never given out, and 0 means no object.
  uint32_t next = 0x0010;
  size_t live = 0;
};
Table& table() {
  static Table* t = new Table;  // lives for the whole process: DCs may outlive static destructors
  return *t;
}

// Indexed by the stock constants and filled by ensureStock. An index without a stock object keeps
// 0, which GetStockObject then returns.
std::array<HGDIOBJ, 17> g_stock{};
HBITMAP g_stockBitmap = 0;

// Makes an 8x8 tile, row by row, with 1 where the hatch line runs. HS_HORIZONTAL sets the bottom
// row, cells 56 to 63.
std::array<uint32_t, 64> hatchPattern(int hatch) {
  std::array<uint32_t, 64> p{};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      bool on = false;
      switch (hatch) {
        case HS_HORIZONTAL: on = y == 7; break;
        case HS_VERTICAL: on = x == 7; break;
        case HS_FDIAGONAL: on = x == y; break;
        case HS_BDIAGONAL: on = x + y == 7; break;
        case HS_CROSS: on = x == 7 || y == 7; break;
        case HS_DIAGCROSS: on = x == y || x + y == 7; break;
      }
      p[y * 8 + x] = on ? 1u : 0u;
    }
  return p;
}
}  // namespace

HGDIOBJ addObject(std::shared_ptr<Object> obj) {
  Table& t = table();
  // One try for each usable handle, 0x0010 to 0xFFFF. The search goes on from the last handle
  // given out, so a freed number comes round again only after the others have been passed.
  for (uint32_t tries = 0; tries < 0xFFF0; ++tries) {
    uint32_t h = t.next++;
    if (t.next > 0xFFFF) t.next = 0x0010;
    if (!t.slots[h]) {
      obj->handle = static_cast<HGDIOBJ>(h);
      t.slots[h] = std::move(obj);
      ++t.live;
      return static_cast<HGDIOBJ>(h);
    }
  }
  return 0;  // the table is full
}

// Adds a reference for as long as the result is held, which the use counts in DeleteObject and
// released allow for. find adds none, and its pointer is good only while something else keeps the
// object.
std::shared_ptr<Object> findShared(HGDIOBJ h) { return h ? table().slots[h] : nullptr; }
Object* find(HGDIOBJ h) { return h ? table().slots[h].get() : nullptr; }
// Drops only the table's reference; a DC that still holds the object keeps it alive, though its
// handle no longer finds it. An empty slot is ignored so that the live count stays right.
void removeObject(HGDIOBJ h) {
  Table& t = table();
  if (h && t.slots[h]) {
    t.slots[h].reset();
    --t.live;
  }
}
size_t liveObjects() { return table().live; }

void ensureStock() {
  // The white brush is the first object made below, so its entry shows whether the rest has been
  // done.
  if (g_stock[WHITE_BRUSH]) return;
  auto brush = [](int style, COLORREF c) {
    auto b = std::make_shared<Brush>();
    b->style = style;
    b->color = c;
    b->stock = true;
    return addObject(b);
  };
  auto pen = [](int style, COLORREF c) {
    auto p = std::make_shared<Pen>();
    p->style = style;
    p->color = c;
    p->stock = true;
    return addObject(p);
  };
  auto font = [](const char* face, int height, BYTE pitch) {
    auto f = std::make_shared<Font>();
    f->lf.lfHeight = static_cast<int16_t>(height);
    f->lf.lfWeight = FW_NORMAL;
    f->lf.lfPitchAndFamily = pitch;
    std::strncpy(f->lf.lfFaceName, face, LF_FACESIZE - 1);
    f->stock = true;
    return addObject(f);
  };
  g_stock[WHITE_BRUSH] = brush(BS_SOLID, RGB(255, 255, 255));
  g_stock[LTGRAY_BRUSH] = brush(BS_SOLID, RGB(192, 192, 192));
  g_stock[GRAY_BRUSH] = brush(BS_SOLID, RGB(128, 128, 128));
  g_stock[DKGRAY_BRUSH] = brush(BS_SOLID, RGB(64, 64, 64));
  g_stock[BLACK_BRUSH] = brush(BS_SOLID, RGB(0, 0, 0));
  g_stock[NULL_BRUSH] = brush(BS_NULL, 0);
  g_stock[WHITE_PEN] = pen(PS_SOLID, RGB(255, 255, 255));
  g_stock[BLACK_PEN] = pen(PS_SOLID, RGB(0, 0, 0));
  g_stock[NULL_PEN] = pen(PS_NULL, 0);
  g_stock[OEM_FIXED_FONT] = font("Terminal", 12, FIXED_PITCH | FF_MODERN);
  g_stock[ANSI_FIXED_FONT] = font("Courier", 13, FIXED_PITCH | FF_MODERN);
  g_stock[ANSI_VAR_FONT] = font("MS Sans Serif", 13, VARIABLE_PITCH | FF_SWISS);
  g_stock[SYSTEM_FONT] = font("System", 16, VARIABLE_PITCH | FF_SWISS);
  g_stock[DEVICE_DEFAULT_FONT] = font("System", 16, VARIABLE_PITCH | FF_SWISS);
  g_stock[SYSTEM_FIXED_FONT] = font("Fixedsys", 15, FIXED_PITCH | FF_MODERN);
  auto pal = std::make_shared<Palette>();
  pal->stock = true;
  PALETTEENTRY sys[256];
  staticColours(sys);
  // The default palette takes both ends of the 256 colours: 0 to 9 keep their index, and 246 to
  // 255 become 10 to 19.
  for (int i = 0; i < 10; ++i) pal->entries.push_back(sys[i]);
  for (int i = 246; i < 256; ++i) pal->entries.push_back(sys[i]);
  g_stock[DEFAULT_PALETTE] = addObject(pal);
  auto bm = std::make_shared<Bitmap>();
  bm->surf = Surface(1, 1, 0x00FFFFFF);
  bm->stock = true;
  g_stockBitmap = addObject(bm);
}

HBITMAP stockBitmap() {
  ensureStock();
  return g_stockBitmap;
}

// ensureStock has to run first, or the lookups would find nothing. The state holds shared
// references to the stock objects, and no bitmap is set here.
void initState(DcState& s) {
  ensureStock();
  s = DcState{};
  s.pen = findShared(g_stock[BLACK_PEN]);
  s.brush = findShared(g_stock[WHITE_BRUSH]);
  s.font = findShared(g_stock[SYSTEM_FONT]);
  s.palette = findShared(g_stock[DEFAULT_PALETTE]);
}

// Called when a DC lets go of an object: an object whose deletion waited
// for it goes now, once nothing else holds it.
void released(std::shared_ptr<Object> obj) {
  if (!obj) return;
  // Two references are expected, the table's and this parameter's. Callers must therefore move
  // theirs in, since a copy kept outside would make three and the object would stay. The last test
  // confirms that the handle still belongs to this object.
  if (obj->pendingDelete && obj.use_count() <= 2 && findShared(obj->handle) == obj) {
    if (obj->kind == Kind::Bitmap) static_cast<Bitmap*>(obj.get())->selectedIn = 0;
    removeObject(obj->handle);
  }
}

}  // namespace ql::platform::gdi::detail

using namespace ql::platform::gdi;
using namespace ql::platform::gdi::detail;

extern "C" {

HPEN CreatePen(int style, int width, COLORREF color) {
  if (style < PS_SOLID || style > PS_INSIDEFRAME) return 0;
  auto p = std::make_shared<Pen>();
  p->style = style;
  // A negative width becomes 0.
  p->width = std::max(0, width);
  p->color = color;
  return addObject(p);
}

HPEN CreatePenIndirect(const LOGPEN* lp) {
  return lp ? CreatePen(lp->lopnStyle, lp->lopnWidth.x, lp->lopnColor) : 0;
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto b = std::make_shared<Brush>();
  b->style = BS_SOLID;
  b->color = color;
  return addObject(b);
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return 0;
  auto b = std::make_shared<Brush>();
  b->style = BS_HATCHED;
  b->color = color;
  b->hatch = hatch;
  b->mono = true;
  b->pattern = hatchPattern(hatch);
  return addObject(b);
}

// The brush takes the bitmap's top-left 8x8 pixels (a smaller bitmap is tiled).
HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  auto* bm = as<Bitmap>(bitmap, Kind::Bitmap);
  if (!bm || bm->surf.width <= 0 || bm->surf.height <= 0) return 0;
  auto b = std::make_shared<Brush>();
  b->style = BS_PATTERN;
  // Kept only as a number for GetObject to report. The pixels are copied below, so the bitmap may
  // be deleted while the brush lives on.
  b->patternSource = bitmap;
  b->mono = bm->isMono();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // The remainder repeats a small bitmap: one 3 pixels wide gives columns 0, 1, 2, 0, 1, 2, 0,
      // 1. Monochrome cells are stored as 0 or 1, others as the pixel value.
      uint32_t px = bm->surf.at(x % bm->surf.width, y % bm->surf.height);
      b->pattern[y * 8 + x] = b->mono ? (px ? 1u : 0u) : px;
    }
  return addObject(b);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
  if (!lb) return 0;
  switch (lb->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(lb->lbColor);
    case BS_NULL: return GetStockObject(NULL_BRUSH);
    case BS_HATCHED: return CreateHatchBrush(lb->lbHatch, lb->lbColor);
    // For a pattern, lbHatch carries the bitmap's handle. The cast to 16 unsigned bits undoes the
    // sign of handles from 0x8000 up: -32767 becomes 0x8001 again.
    case BS_PATTERN: return CreatePatternBrush(static_cast<HBITMAP>(static_cast<uint16_t>(lb->lbHatch)));
    default: return 0;
  }
}

HGDIOBJ GetStockObject(int index) {
  ensureStock();
  if (index < 0 || index >= static_cast<int>(g_stock.size())) return 0;
  return g_stock[index];
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
  DC* dc = dcOf(hdc);
  auto obj = findShared(h);
  if (!dc || !obj) return 0;
  // In a metafile DC the selection is recorded and then also made in the DC's state below. Bitmaps
  // and palettes are refused before anything is recorded.
  if (isMeta(dc)) {
    if (obj->kind == Kind::Region) return static_cast<HGDIOBJ>(SelectClipRgn(hdc, h));
    if (obj->kind != Kind::Pen && obj->kind != Kind::Brush && obj->kind != Kind::Font) return 0;
    metaSelect(dc, h);
  }
  std::shared_ptr<Object>* slot = nullptr;
  switch (obj->kind) {
    case Kind::Pen: slot = &dc->st.pen; break;
    case Kind::Brush: slot = &dc->st.brush; break;
    case Kind::Font: slot = &dc->st.font; break;
    case Kind::Region: return static_cast<HGDIOBJ>(SelectClipRgn(hdc, h));
    case Kind::Bitmap: {
      if (dc->dcKind != DcKind::Memory) return 0;
      auto* bm = static_cast<Bitmap*>(obj.get());
      if (bm->selectedIn && bm->selectedIn != hdc && !bm->stock) return 0;  // one DC at a time
      slot = &dc->st.bitmap;
      // The old bitmap is unmarked before the new one is marked. When the same bitmap is selected
      // again, the other order would leave it marked as free.
      if (*slot) static_cast<Bitmap*>(slot->get())->selectedIn = 0;
      bm->selectedIn = hdc;
      break;
    }
    default: return 0;
  }
  auto old = *slot;
  *slot = obj;
  // Read before released, which may remove the old object. If its deletion was pending, the
  // returned handle may no longer name anything.
  HGDIOBJ oldHandle = old ? old->handle : 0;
  released(std::move(old));
  return oldHandle;
}

BOOL DeleteObject(HGDIOBJ h) {
  auto obj = findShared(h);
  // DCs and metafiles are not deleted through this call.
  if (!obj || obj->kind == Kind::DC || obj->kind == Kind::MetaFile) return FALSE;
  if (obj->stock) return TRUE;  // stock objects stay
  metaDelete(h);
  // An object still selected into a DC (or kept by a saved state) goes when it is let go.
  if (obj.use_count() > 2) {
    // The handle stays usable until the last DC lets go, when released removes the object. The
    // caller gets TRUE at once.
    obj->pendingDelete = true;
    return TRUE;
  }
  removeObject(h);
  return TRUE;
}

int GetObject(HGDIOBJ h, int size, void* out) {
  Object* o = find(h);
  if (!o || size < 0) return 0;
  // A null out asks for the full size. Otherwise at most size bytes are copied and their number is
  // returned, so a short buffer gets the first part of the structure.
  auto copy = [&](const void* src, int n) {
    if (!out) return n;
    n = std::min(n, size);
    std::memcpy(out, src, static_cast<size_t>(n));
    return n;
  };
  switch (o->kind) {
    case Kind::Pen: {
      auto* p = static_cast<Pen*>(o);
      LOGPEN lp{static_cast<UINT>(p->style), POINT{static_cast<int16_t>(p->width), 0}, p->color};
      return copy(&lp, sizeof lp);
    }
    case Kind::Brush: {
      auto* b = static_cast<Brush*>(o);
      // lbHatch reports the source bitmap's handle for a pattern brush, in the form
      // CreateBrushIndirect takes back.
      LOGBRUSH lb{static_cast<UINT>(b->style), b->color,
                  static_cast<int16_t>(b->style == BS_PATTERN ? b->patternSource : b->hatch)};
      return copy(&lb, sizeof lb);
    }
    case Kind::Font: return copy(&static_cast<Font*>(o)->lf, sizeof(LOGFONT));
    case Kind::Bitmap: {
      auto* b = static_cast<Bitmap*>(o);
      BITMAP bm{};
      bm.bmType = 0;
      bm.bmWidth = static_cast<int16_t>(b->surf.width);
      bm.bmHeight = static_cast<int16_t>(b->surf.height);
      // Bytes a row, padded to 2: 3 pixels at 24 bits are 72 bits, (72 + 15) / 16 = 5 words, so
      // 10.
      bm.bmWidthBytes = static_cast<int16_t>(((b->surf.width * b->bpp + 15) / 16) * 2);
      bm.bmPlanes = static_cast<BYTE>(b->planes);
      bm.bmBitsPixel = static_cast<BYTE>(b->bpp);
      bm.bmBits = nullptr;
      return copy(&bm, sizeof bm);
    }
    case Kind::Palette: {
      // A palette reports only its number of entries, as one word.
      WORD n = static_cast<WORD>(static_cast<Palette*>(o)->entries.size());
      return copy(&n, sizeof n);
    }
    default: return 0;
  }
}

int GetObjectType(HGDIOBJ h) {
  Object* o = find(h);
  if (!o) return 0;
  switch (o->kind) {
    case Kind::Pen: return OBJ_PEN;
    case Kind::Brush: return OBJ_BRUSH;
    case Kind::Font: return OBJ_FONT;
    case Kind::Bitmap: return OBJ_BITMAP;
    case Kind::Region: return OBJ_REGION;
    case Kind::Palette: return OBJ_PAL;
    case Kind::MetaFile: return OBJ_METAFILE;
    case Kind::DC: {
      auto* dc = static_cast<DC*>(o);
      if (dc->dcKind == DcKind::Meta) return OBJ_METADC;
      return dc->dcKind == DcKind::Memory ? OBJ_MEMDC : OBJ_DC;
    }
  }
  return 0;
}

BOOL UnrealizeObject(HGDIOBJ h) { return find(h) != nullptr; }

}  // extern "C"
