// The colour manager: the base colours, the display's system colours and
// identity palettes (logical palettes that keep the 20 static colours of the
// system palette in their fixed places, so that realising one on a 256-colour
// display maps its entries one to one).
//
// Entry lists are PALETTEENTRY arrays (red, green, blue, flags: the byte order
// of a colour value too) in caller memory with a count. Comparisons of entries
// take all four bytes, flags included, and keep the order of the entries that
// stay. Palettes the routines create belong to the caller.
#pragma once

#include "platform/gdi.h"
#include "platform/types.h"

extern "C" {

#define CLRMGR_BASECOLORS 32
#define CLRMGR_SYSTEMCOLORS 20
#define CLRMGR_CALLERCOLORS 64

// The 32 base colours; answers 1.
BOOL CLRMGRGETBASECOLORS(PALETTEENTRY* colors);
// The first 10 and last 10 entries of the system palette, flags cleared;
// 0 (and nothing written) on a display without a palette.
BOOL CLRMGRGETSYSTEMCOLORS(PALETTEENTRY* colors);

// A new identity palette. With `merge` set: the base colours, the 64 caller
// colours (flags cleared; a null array gives none) and up to 160 entries of
// `palette`, less the system colours and duplicates. With `merge` clear: the
// entries of `palette` as they are. A null palette adds nothing.
HPALETTE CLRMGRBUILDPALETTE(HPALETTE palette, const PALETTEENTRY* colors, BOOL merge);
// A new palette holding `count` entries of `palette` from `first` (the range
// cut at the palette's end); 0 for a null handle or an empty range.
HPALETTE CLRMGRDUPLICATEPALETTE(HPALETTE palette, UINT first, UINT count);
// A new 256-entry palette: the system colours in entries 0-9 and 246-255, the
// first 236 entries of the list from entry 10, zeros in what is left.
HPALETTE CLRMGRCREATEIDENTITYPALETTE(const PALETTEENTRY* entries, UINT count);

// List editing; each answers the new count.
UINT CLRMGRSTRIPSYSTEMCOLORS(PALETTEENTRY* entries, UINT count);
UINT CLRMGRREMOVECOMMONENTRIES(const PALETTEENTRY* set, UINT setCount, PALETTEENTRY* entries, UINT count);
// Of equal entries the last one stays.
UINT CLRMGRREMOVEDUPLICATEENTRIES(PALETTEENTRY* entries, UINT count);
// Copies `count` entries to dest[index...]; answers count.
UINT CLRMGRAPPENDENTRIES(PALETTEENTRY* dest, UINT index, const PALETTEENTRY* source, UINT count);
// RGB quads (a DIB colour table) to entries with flags 0; answers count.
UINT CLRMGRCONVERTRGBTOPE(PALETTEENTRY* dest, const RGBQUAD* quads, UINT count);

// Stock colours: the first 16 base colours; the upper eight are those from
// (192,192,192) to (255,255,255). Colour values compare their low 24 bits.
BOOL CLRMGRISSTOCKPALETTE(const RGBQUAD* quads, UINT count);
BOOL CLRMGRISSTOCKCOLOR(COLORREF color);
BOOL CLRMGRISUPPERSTOCKCOLOR(COLORREF color);

}  // extern "C"
