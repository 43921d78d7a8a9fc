// The font cache of the server library: one table for every book. A font
// description locked for a book gets a small 1-based handle; the GDI fonts
// and the metrics in page units are made on first use. While printing, a
// table of printer fonts is swapped in so that the same handles give
// printer fonts, and the screen table waits as the saved table.
//
// Invariants: handle h is entry h - 1 of the active table; an entry with a
// lock count of 0 is free and holds nothing (no fonts, no widths). When a
// saved table exists both tables have the same number of entries, and the
// saved (screen) table is the one that says which handles are in use and
// for which description: a handle is free only when it is free in both.
// The page font of an entry is its screen font unless a second font was
// made (then the entry owns both).
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "platform/gdi.h"
#include "platform/types.h"
#include "store/bookfont.h"
#include "store/status.h"

// Bits of a description's style byte.
enum : BYTE {
  FONTSTYLE_BOLD = 0x01,
  FONTSTYLE_ITALIC = 0x02,
  FONTSTYLE_UNDERLINE = 0x04,
  FONTSTYLE_STRIKEOUT = 0x08,
  FONTSTYLE_POSITION = 0x60,  // 1 raised, 2 lowered: drawn at half size
  FONTSTYLE_RAISED = 0x20,
  FONTSTYLE_LOWERED = 0x40,
  FONTSTYLE_COMPARED = 0x6F,  // bits 4 and 7 do not tell descriptions apart
};

// The description as the process keeps it; its stored form is the 37 bytes
// of FONTDESC_SIZE (face 32, size 16, pitch and family, character set, style).
struct FONTDESC {
  char szFace[32] = {};
  SHORT nSize = 0;  // twips; negative: character height rather than cell height
  BYTE bPitchAndFamily = 0;
  BYTE bCharSet = 0;
  BYTE bStyle = 0;
  static FONTDESC fromBytes(const BYTE* stored);
  void toBytes(BYTE* out) const;
};

constexpr int FONT_WIDTHS = 256;

struct FONTCACHEENTRY {
  FONTDESC desc;
  DWORD owner = 0;  // the book entry the font was locked for
  WORD cLock = 0;
  HFONT hfontScreen = 0;
  HFONT hfontPage = 0;
  WORD fScalable = 0;
  WORD fPageMetrics = 0;
  SHORT cxFixed = 0;  // page units; 0: proportional, the table holds the widths
  SHORT nAscent = 0;  // page units, extra leading included
  SHORT nDescent = 0;
  SHORT nExternalLeading = 0;
  SHORT cxFixedPage = 0;
  // 256 screen widths then 256 page widths, page units; empty for a fixed
  // pitch font or one not made yet.
  std::vector<SHORT> widths;
  SHORT nExtraLeading = 0;
};

constexpr int FONT_FATAL_NOSCREENFONT = 0x4053;

extern "C" {
// Descriptions equal for the cache: faces without regard to case over 32
// characters, size, pitch and family and character set exactly, style
// without bits 4 and 7.
BOOL FMCOMPAREFONTDESC(const BYTE* a, const BYTE* b);
// Locks a description for the book of a client: its 1-based handle, or 0
// (status 19: the client has no book; 0 with status 0: the table cannot grow).
WORD CDBLOCKFONT(CDBSTATUS* st, WORD client, const BYTE* desc);
void UNLOCKFONT(WORD font);
HFONT GETFONTHANDLE(WORD font);
HFONT FMGETPAGEFONTHANDLE(WORD font);
SHORT FONTASCENT(WORD font);
SHORT FONTDESCENT(WORD font);
SHORT FONTEXTERNALLEADING(WORD font);
SHORT FONTCHARWIDTH(WORD font, WORD character);
void CREATEPRINTERFONTCACHE(HDC printer);
BOOL CREATEPRINTERFONT(HDC printer, WORD font, BOOL twipsRemake);
BOOL SWAPSAVEDFONTS(void);
BOOL FREEPRINTERFONTS(HDC hdc);
void FMUPDATEFONTMETRICS(WORD book);
// Locks a description for an owner (a book entry): what the book font
// tables call when they enter a font.
WORD FMFINDORADDFONT(const BYTE* desc, DWORD owner);
// Puts the cache into the store's font services (the book font tables lock
// their fonts here).
void FMINSTALLFONTCACHE(void);
}

namespace ql::render {

// Locks a description for an owner (a book entry) directly: what the book
// font tables call.
WORD lockFontFor(const BYTE* desc, DWORD owner);

// What the cache asks of its neighbours; null members answer as noted.
struct FontCacheServices {
  // Pixels per inch of a book's pages (1440 / its page units per pixel);
  // 0 or null: the screen's LOGPIXELSY.
  int (*bookResolution)(DWORD owner);
};
FontCacheServices setFontCacheServices(const FontCacheServices& services);

// The active table's entry of a handle, or null.
const FONTCACHEENTRY* fontCacheEntry(WORD font);
size_t fontCacheSize();
bool printerFontsActive();  // a saved table exists and the printer table is active
// The table cannot grow beyond this many entries (tests; 0: no limit).
void setFontCacheLimit(size_t entries);
// Frees every font and both tables (tests).
void resetFontCacheForTesting();

}  // namespace ql::render
