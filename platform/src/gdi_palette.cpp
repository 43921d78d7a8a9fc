// Logical palettes over a 256-entry system palette whose first and last ten
// entries are the static colours.
#include <algorithm>
#include <cstring>

#include "gdi_internal.h"

namespace ql::platform::gdi::detail {
namespace {
// Keeps logical palettes as handle objects and maps them onto one system palette shared by the
// whole process. SelectPalette puts a palette into a DC without changing a system entry;
// RealizePalette then copies its colours into the shared table. Setting, resizing or animating a
// logical palette changes just that object, so the system entries stay as they were until the next
// RealizePalette. The raster code reads the shared table through staticColours, which hands out
// the 256 current entries, realised ones included.
constexpr PALETTEENTRY kStatic[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
    {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0}};

struct SystemPalette {
  PALETTEENTRY e[256];
  int used = 10;  // next free entry among 10..245
  UINT use = SYSPAL_STATIC;
  SystemPalette() {
    std::memset(e, 0, sizeof e);
    for (int i = 0; i < 10; ++i) e[i] = kStatic[i];
    for (int i = 0; i < 10; ++i) e[246 + i] = kStatic[10 + i];
  }
};
// Built on first use and then shared by every DC, so realising a palette through one DC changes
// the entries the others see.
SystemPalette& sys() {
  static SystemPalette s;
  return s;
}
// Flags are left out: entries that differ just in peFlags count as the same colour.
bool same(const PALETTEENTRY& a, const PALETTEENTRY& b) {
  return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue;
}
long dist(const PALETTEENTRY& e, COLORREF c) {
  long dr = e.peRed - GetRValue(c), dg = e.peGreen - GetGValue(c), db = e.peBlue - GetBValue(c);
  return dr * dr + dg * dg + db * db;
}
Palette* palOf(HPALETTE h) { return as<Palette>(h, Kind::Palette); }
}  // namespace

void staticColours(PALETTEENTRY* out) { std::memcpy(out, sys().e, sizeof(PALETTEENTRY) * 256); }

}  // namespace ql::platform::gdi::detail

using namespace ql::platform::gdi;
using namespace ql::platform::gdi::detail;

extern "C" {

HPALETTE CreatePalette(const LOGPALETTE* lp) {
  if (!lp || lp->palVersion != 0x300 || lp->palNumEntries == 0 || lp->palNumEntries > 1024) return 0;
  auto p = std::make_shared<Palette>();
  p->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
  return addObject(p);
}

HPALETTE SelectPalette(HDC h, HPALETTE hp, BOOL) {
  DC* dc = dcOf(h);
  auto p = findShared(hp);
  if (!dc || !p || p->kind != Kind::Palette) return 0;
  if (isMeta(dc)) metaSelect(dc, hp);
  // The old palette is moved out first, and its handle is read before released takes the pointer;
  // by then the new palette is already in place.
  auto old = std::move(dc->st.palette);
  dc->st.palette = p;
  HPALETTE oh = old ? old->handle : 0;
  released(std::move(old));
  return oh;
}

// On a palette display, the foreground palette takes the free system entries
// (10 to 245) from the start; the result counts the entries that changed.
UINT RealizePalette(HDC h) {
  DC* dc = dcOf(h);
  if (!dc) return 0;
  if (isMeta(dc)) {
    metaRecord(dc, META_REALIZEPALETTE, {});
    return 0;
  }
  auto* p = static_cast<Palette*>(dc->st.palette.get());
  if (!dc->paletteDevice || !p || p->stock) return 0;
  SystemPalette& s = sys();
  // Each realisation starts again at entry 10 and overwrites what an earlier palette put there.
  s.used = 10;
  UINT changed = 0;
  // An unflagged colour already present below used shares that entry. For black, (10,20,30) and
  // (10,20,30) again, black matches entry 0, the second colour takes entry 10 and the third
  // matches it, so one entry is taken.
  for (const auto& e : p->entries) {
    bool found = false;
    if (!(e.peFlags & (PC_RESERVED | PC_EXPLICIT)))
      for (int i = 0; i < s.used && !found; ++i) found = same(s.e[i], e);
    for (int i = 246; i < 256 && !found; ++i) found = same(s.e[i], e);
    if (found) continue;
    if (s.used >= 246) break;
    // Just real differences count, so realising the same palette twice in a row returns 0 the
    // second time.
    if (!same(s.e[s.used], e)) ++changed;
    s.e[s.used] = PALETTEENTRY{e.peRed, e.peGreen, e.peBlue, 0};
    ++s.used;
  }
  return changed;
}

UINT GetPaletteEntries(HPALETTE hp, UINT start, UINT count, PALETTEENTRY* out) {
  auto* p = palOf(hp);
  if (!p) return 0;
  // A null buffer asks for the palette's size, whatever start and count say.
  if (!out) return static_cast<UINT>(p->entries.size());
  if (start >= p->entries.size()) return 0;
  UINT n = std::min<UINT>(count, static_cast<UINT>(p->entries.size() - start));
  std::copy_n(p->entries.begin() + start, n, out);
  return n;
}

UINT SetPaletteEntries(HPALETTE hp, UINT start, UINT count, const PALETTEENTRY* in) {
  auto* p = palOf(hp);
  if (!p || !in || p->stock || start >= p->entries.size()) return 0;
  UINT n = std::min<UINT>(count, static_cast<UINT>(p->entries.size() - start));
  std::copy_n(in, n, p->entries.begin() + start);
  return n;
}

BOOL ResizePalette(HPALETTE hp, UINT count) {
  auto* p = palOf(hp);
  if (!p || p->stock || count == 0 || count > 1024) return FALSE;
  // Growing adds black entries at the end; shrinking drops the tail.
  p->entries.resize(count, PALETTEENTRY{0, 0, 0, 0});
  return TRUE;
}

void AnimatePalette(HPALETTE hp, UINT start, UINT count, const PALETTEENTRY* in) {
  auto* p = palOf(hp);
  if (!p || !in || start >= p->entries.size()) return;
  UINT n = std::min<UINT>(count, static_cast<UINT>(p->entries.size() - start));
  // Entries without PC_RESERVED keep their colour. A replaced entry takes the new flags too, so
  // input lacking PC_RESERVED closes that entry to later animation.
  for (UINT i = 0; i < n; ++i)
    if (p->entries[start + i].peFlags & PC_RESERVED) p->entries[start + i] = in[i];
}

UINT GetSystemPaletteEntries(HDC h, UINT start, UINT count, PALETTEENTRY* out) {
  if (!dcOf(h)) return 0;
  if (!out) return 256;
  if (start >= 256) return 0;
  UINT n = std::min<UINT>(count, 256 - start);
  std::copy_n(sys().e + start, n, out);
  return n;
}

UINT GetSystemPaletteUse(HDC h) { return dcOf(h) ? sys().use : 0; }
UINT SetSystemPaletteUse(HDC h, UINT use) {
  if (!dcOf(h) || (use != SYSPAL_STATIC && use != SYSPAL_NOSTATIC)) return 0;
  UINT old = sys().use;
  sys().use = use;
  return old;
}

UINT GetNearestPaletteIndex(HPALETTE hp, COLORREF c) {
  auto* p = palOf(hp);
  if (!p || p->entries.empty()) return 0;
  UINT best = 0;
  // The strict comparison lets the lowest index win a tie.
  for (UINT i = 1; i < p->entries.size(); ++i)
    if (dist(p->entries[i], c) < dist(p->entries[best], c)) best = i;
  return best;
}

COLORREF GetNearestColor(HDC h, COLORREF c) {
  DC* dc = dcOf(h);
  if (!dc) return CLR_INVALID;
  Target t;
  bool mono = target(dc, t) && t.mono;
  return toColorref(deviceColor(dc, mono, c));
}

int UpdateColors(HDC h) { return dcOf(h) ? 1 : 0; }

}  // extern "C"
