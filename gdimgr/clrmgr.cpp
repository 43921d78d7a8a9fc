// The colour manager.
#include "ql30utl/clrmgr.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// Builds 256-entry palettes whose first and last ten slots hold the display's static colours, and
// provides the list operations that prepare the entries between them. A merging build gathers
// colours in one list, strips those the display already holds, drops duplicates and hands the rest
// to identityPalette. The removal functions work in place on the caller's array and answer the new
// count. This table starts with the 16 stock colours, and isStock relies on their positions; its
// flags are 0 because sameEntry compares flags too.
constexpr PALETTEENTRY kBase[CLRMGR_BASECOLORS] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},
    {0, 0, 128, 0},     {128, 0, 128, 0},   {0, 128, 128, 0},   {128, 128, 128, 0},
    {192, 192, 192, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
    {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
    {191, 0, 0, 0},     {0, 191, 0, 0},     {191, 191, 0, 0},   {0, 0, 191, 0},
    {191, 0, 191, 0},   {0, 191, 191, 0},   {192, 220, 192, 0}, {164, 200, 240, 0},
    {255, 251, 240, 0}, {160, 160, 164, 0}, {96, 0, 0, 0},      {0, 96, 0, 0},
    {96, 96, 0, 0},     {0, 0, 96, 0},      {96, 0, 96, 0},     {0, 96, 96, 0},
};
constexpr int kStockCount = 16;
constexpr int kUpperStockFirst = 8;
constexpr int kIdentitySize = 256;
constexpr int kIdentityFree = kIdentitySize - CLRMGR_SYSTEMCOLORS;  // 236
constexpr int kBuildPaletteEntries = 160;

// Flags count: red with peFlags 1 does not equal red with peFlags 0, so lists must have matching
// flags before they are compared.
bool sameEntry(const PALETTEENTRY& a, const PALETTEENTRY& b) {
  return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue && a.peFlags == b.peFlags;
}
bool sameRgb(const PALETTEENTRY& e, COLORREF c) {
  return e.peRed == GetRValue(c) && e.peGreen == GetGValue(c) && e.peBlue == GetBValue(c);
}
// With first at 8, RGB(128, 128, 128) at index 7 is not found, while RGB(192, 192, 192) at index 8
// is.
bool isStock(COLORREF c, int first) {
  for (int i = first; i < kStockCount; ++i)
    if (sameRgb(kBase[i], c)) return true;
  return false;
}
COLORREF quadColor(const RGBQUAD& q) { return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue); }

// The display, asked for its palette. A display without one has no system
// colours.
class Display {
 public:
  Display() : dc_(CreateIC("DISPLAY", nullptr, nullptr, nullptr)) {}
  ~Display() {
    if (dc_) DeleteDC(dc_);
  }
  // A copy would delete the same DC a second time.
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;
  bool hasPalette() const { return dc_ && (GetDeviceCaps(dc_, RASTERCAPS) & RC_PALETTE); }
  // The 20 static entries as the display reports them (zeros where it
  // reports none).
  void staticEntries(PALETTEENTRY* low, PALETTEENTRY* high) const {
    // Cleared first, so that a missing DC or a failed query leaves zeros rather than stack
    // contents.
    std::memset(low, 0, sizeof(PALETTEENTRY) * 10);
    std::memset(high, 0, sizeof(PALETTEENTRY) * 10);
    if (!dc_) return;
    GetSystemPaletteEntries(dc_, 0, 10, low);
    GetSystemPaletteEntries(dc_, kIdentitySize - 10, 10, high);
  }

 private:
  HDC dc_;
};

// Removes every entry for which `drop(i)` holds, keeping the order of the
// rest; answers the new count.
template <typename Drop>
UINT compact(PALETTEENTRY* entries, UINT count, Drop drop) {
  UINT kept = 0;
  // kept never passes i, so a write cannot overwrite an entry not yet judged. Slots from the
  // returned count onward keep stale entries.
  for (UINT i = 0; i < count; ++i) {
    if (drop(i)) continue;
    entries[kept++] = entries[i];
  }
  return kept;
}

bool inList(const PALETTEENTRY* list, UINT count, const PALETTEENTRY& e) {
  for (UINT i = 0; i < count; ++i)
    if (sameEntry(list[i], e)) return true;
  return false;
}

HPALETTE identityPalette(const PALETTEENTRY* entries, UINT count) {
  // The 4 bytes are the palVersion and palNumEntries words that precede the entries in LOGPALETTE.
  std::vector<BYTE> block(4 + sizeof(PALETTEENTRY) * kIdentitySize, 0);
  auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = kIdentitySize;
  PALETTEENTRY* e = lp->palPalEntry;
  Display().staticEntries(e, e + kIdentitySize - 10);
  // Caller entries fill slots 10 to 245. Entries beyond 236 are cut off, and unfilled slots stay
  // black.
  if (entries) std::copy_n(entries, std::min<UINT>(count, kIdentityFree), e + 10);
  return CreatePalette(lp);
}

// The entries of a palette, at most `limit` of them from entry 0.
std::vector<PALETTEENTRY> paletteEntries(HPALETTE palette, UINT limit) {
  std::vector<PALETTEENTRY> out;
  if (!palette) return out;
  UINT size = GetPaletteEntries(palette, 0, 0, nullptr);
  out.resize(std::min(size, limit));
  // Shrinks to the number actually read, so a failed read gives an empty list.
  out.resize(GetPaletteEntries(palette, 0, static_cast<UINT>(out.size()), out.data()));
  return out;
}

}  // namespace

extern "C" {

BOOL CLRMGRGETBASECOLORS(PALETTEENTRY* colors) {
  if (colors) std::copy_n(kBase, CLRMGR_BASECOLORS, colors);
  return TRUE;
}

BOOL CLRMGRGETSYSTEMCOLORS(PALETTEENTRY* colors) {
  Display display;
  if (!display.hasPalette()) return FALSE;
  PALETTEENTRY all[CLRMGR_SYSTEMCOLORS];
  // Packs the two ends together: slots 10 to 19 here are the display's entries 246 to 255.
  display.staticEntries(all, all + 10);
  for (auto& e : all) e.peFlags = 0;
  if (colors) std::copy_n(all, CLRMGR_SYSTEMCOLORS, colors);
  return TRUE;
}

// The result is a new palette owned by the caller; the source palette is only read. Without merge,
// source entry 0 lands in slot 10. With merge, base colours come first, then the caller's, then
// the source's.
HPALETTE CLRMGRBUILDPALETTE(HPALETTE palette, const PALETTEENTRY* colors, BOOL merge) {
  std::vector<PALETTEENTRY> work;
  if (merge) {
    work.assign(kBase, kBase + CLRMGR_BASECOLORS);
    if (colors) {
      for (int i = 0; i < CLRMGR_CALLERCOLORS; ++i) {
        PALETTEENTRY e = colors[i];
        e.peFlags = 0;
        work.push_back(e);
      }
    }
    auto more = paletteEntries(palette, kBuildPaletteEntries);
    work.insert(work.end(), more.begin(), more.end());
    UINT n = CLRMGRSTRIPSYSTEMCOLORS(work.data(), static_cast<UINT>(work.size()));
    // The last of equal entries survives, so A, B, A becomes B, A, and a base colour also found in
    // the source palette takes the source's later place.
    n = CLRMGRREMOVEDUPLICATEENTRIES(work.data(), n);
    work.resize(n);
  } else {
    work = paletteEntries(palette, kIdentitySize);
  }
  return identityPalette(work.data(), static_cast<UINT>(work.size()));
}

HPALETTE CLRMGRDUPLICATEPALETTE(HPALETTE palette, UINT first, UINT count) {
  if (!palette) return 0;
  UINT size = GetPaletteEntries(palette, 0, 0, nullptr);
  // Also rejects a palette that reports no entries, and keeps size - first below from wrapping.
  // For size 256, first 250 and count 20, six entries are copied.
  if (first >= size || count == 0) return 0;
  count = std::min<UINT>(count, size - first);
  std::vector<BYTE> block(4 + sizeof(PALETTEENTRY) * count, 0);
  auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = count;
  if (GetPaletteEntries(palette, first, count, lp->palPalEntry) != count) return 0;
  return CreatePalette(lp);
}

HPALETTE CLRMGRCREATEIDENTITYPALETTE(const PALETTEENTRY* entries, UINT count) {
  return identityPalette(entries, count);
}

UINT CLRMGRSTRIPSYSTEMCOLORS(PALETTEENTRY* entries, UINT count) {
  if (!entries || count == 0) return 0;
  PALETTEENTRY system[CLRMGR_SYSTEMCOLORS];
  // Without a display palette there are no reserved colours, so the list stays as it is.
  if (!CLRMGRGETSYSTEMCOLORS(system)) return count;
  return compact(entries, count, [&](UINT i) { return inList(system, CLRMGR_SYSTEMCOLORS, entries[i]); });
}

UINT CLRMGRREMOVECOMMONENTRIES(const PALETTEENTRY* set, UINT setCount, PALETTEENTRY* entries, UINT count) {
  if (!entries) return 0;
  if (!set || setCount == 0) return count;
  return compact(entries, count, [&](UINT i) { return inList(set, setCount, entries[i]); });
}

UINT CLRMGRREMOVEDUPLICATEENTRIES(PALETTEENTRY* entries, UINT count) {
  if (!entries) return 0;
  // An entry stays when no later one equals it. `compact` reads entry i
  // before writing any position at or after it, so the later entries are
  // still in place when i is judged.
  return compact(entries, count, [&](UINT i) { return inList(entries + i + 1, count - i - 1, entries[i]); });
}

// The caller must provide room for index + count entries; the answer is the number copied, not the
// new total.
UINT CLRMGRAPPENDENTRIES(PALETTEENTRY* dest, UINT index, const PALETTEENTRY* source, UINT count) {
  if (!dest || !source) return 0;
  std::copy_n(source, count, dest + index);
  return count;
}

UINT CLRMGRCONVERTRGBTOPE(PALETTEENTRY* dest, const RGBQUAD* quads, UINT count) {
  if (!dest || !quads) return 0;
  // Copied by field because RGBQUAD stores blue first. Zero flags let the result match the base
  // and system colours.
  for (UINT i = 0; i < count; ++i) dest[i] = PALETTEENTRY{quads[i].rgbRed, quads[i].rgbGreen, quads[i].rgbBlue, 0};
  return count;
}

// Two colours must be black then white, in that order. Sixteen may come in any order, provided
// each is a stock colour; other counts fail.
BOOL CLRMGRISSTOCKPALETTE(const RGBQUAD* quads, UINT count) {
  if (!quads) return FALSE;
  if (count == 2) return quadColor(quads[0]) == RGB(0, 0, 0) && quadColor(quads[1]) == RGB(255, 255, 255);
  if (count != kStockCount) return FALSE;
  for (UINT i = 0; i < count; ++i)
    if (!isStock(quadColor(quads[i]), 0)) return FALSE;
  return TRUE;
}

BOOL CLRMGRISSTOCKCOLOR(COLORREF color) { return isStock(color, 0); }
BOOL CLRMGRISUPPERSTOCKCOLOR(COLORREF color) { return isStock(color, kUpperStockFirst); }

}  // extern "C"
