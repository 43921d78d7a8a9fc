// The font cache: locking descriptions, making the GDI fonts and their
// metrics in page units on first use, and the printer table that is swapped
// in while printing. See render/fontcache.h for the invariants.
#include "render/fontcache.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/kernel.h"
#include "ql30utl/units.h"
#include "store/client.h"

namespace ql::render {
namespace {

// Hands out 1-based handles for locked font descriptions and creates the GDI fonts behind them
// lazily. Locking records only a description, an owner and a count; the first request for a font
// handle or a metric goes through madeEntry, which builds the font on a memory DC or, for the
// printer table, on the printer's DC. Both ways share makeFontOn, which relies on the conversion
// DC being set beforehand. A screen table and a printer table run in parallel during printing, and
// the same index must mean the same font in both.
constexpr int kTwipsPerInch = 1440;
constexpr SHORT kPointTwips = 20;
constexpr int kNormalWeight = FW_NORMAL, kBoldWeight = FW_BOLD;
constexpr BYTE kScalableBits = TMPF_VECTOR | TMPF_TRUETYPE;  // bits 1-2 of the pitch and family
constexpr BYTE kFontCreationBit = 0x04;                       // added to the pitch and family
constexpr char kSystemFace[] = "System";

struct Table {
  std::vector<FONTCACHEENTRY> entries;
  HDC printer = 0;  // the printer table's device
};

struct State {
  std::unique_ptr<Table> active = std::make_unique<Table>();
  std::unique_ptr<Table> saved;  // while printer fonts exist
  // True while the screen table is back in `active` and the printer table waits in `saved`. Every
  // exchange of the two pointers has to flip it, because screenTable and printerTable tell the
  // tables apart by it alone.
  bool swapped = false;
  size_t limit = 0;
  FontCacheServices services{};
} g;

// The table that holds the descriptions: the screen table.
Table& screenTable() { return g.saved && !g.swapped ? *g.saved : *g.active; }
// The printer table while one exists, else null.
Table* printerTable() {
  if (!g.saved) return nullptr;
  return g.swapped ? g.saved.get() : g.active.get();
}

FONTCACHEENTRY* entryIn(Table& t, WORD font) {
  // Handle 0 means no font. The pointer is good only until the table grows, since growth can move
  // the entries.
  return font && font <= t.entries.size() ? &t.entries[font - 1] : nullptr;
}

void freeFonts(FONTCACHEENTRY& e) {
  // Both members often hold the same font, which must be deleted once only. The description, owner
  // and lock count stay, so the font can be made again.
  if (e.hfontPage && e.hfontPage != e.hfontScreen) DeleteObject(e.hfontPage);
  if (e.hfontScreen) DeleteObject(e.hfontScreen);
  e.hfontScreen = e.hfontPage = 0;
  e.widths.clear();
  e.widths.shrink_to_fit();
  e.fPageMetrics = 0;
}

void clearEntry(FONTCACHEENTRY& e) {
  freeFonts(e);
  e = FONTCACHEENTRY{};
}

bool isSystemFace(const char* face) {
  // The extra byte terminates a face that fills all 32 characters.
  char a[33] = {};
  std::memcpy(a, face, 32);
  return lstrcmpi(a, kSystemFace) == 0;
}

// Whole points: (size ± 10) / 20 × 20 by the size's sign, truncating.
SHORT roundToPoints(SHORT size) {
  // Half a point is added away from zero before the truncating division: 250 gives 13 points and
  // 260 twips, -250 gives -260, and 249 falls back to 240.
  const int s = size >= 0 ? (size + kPointTwips / 2) / kPointTwips : (size - kPointTwips / 2) / kPointTwips;
  return static_cast<SHORT>(s * kPointTwips);
}

int screenResolution() {
  HDC screen = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  int ppi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen) DeleteDC(screen);
  return ppi > 0 ? ppi : 96;
}

int bookResolution(DWORD owner) {
  int r = g.services.bookResolution ? g.services.bookResolution(owner) : 0;
  return r > 0 ? r : screenResolution();
}

// Runs `f` with `dc` as the conversion DC at scale 100, then puts the
// conversion state back: metrics in page units do not depend on the zoom.
template <class F>
auto withConversionDc(HDC dc, F f) {
  GDIMETRICS saved{};
  GETGDIMETRICS(&saved);
  INITMETRICS(dc, 0, 0, MAKELONG(0, 100));
  auto r = f();
  RESTOREGDIMETRICS(&saved);
  return r;
}

// GetTextExtent packs the width into the low word and the height into the high word.
int extentOf(HDC dc, const char* text) { return LOWORD(GetTextExtent(dc, text, static_cast<int>(std::strlen(text)))); }

// The font's metrics on `dc` (the font selected), in page units.
struct Measured {
  TEXTMETRIC tm{};
  char face[LF_FACESIZE] = {};
  SHORT cxFixed = 0;
  std::array<SHORT, FONT_WIDTHS> widths{};
  bool proportional = false;
};

void measure(HDC dc, const FONTDESC& d, Measured* m) {
  GetTextMetrics(dc, &m->tm);
  GetTextFace(dc, LF_FACESIZE, m->face);
  const TEXTMETRIC& tm = m->tm;
  int overhang = tm.tmOverhang;
  // A synthesized bold or italic adds its overhang once per string, not once per character. With
  // "c" 9 pixels wide and "cc" 16, 2 * 9 - 16 gives an overhang of 2, which is taken off each
  // width below.
  if (!(tm.tmPitchAndFamily & TMPF_TRUETYPE) && (d.bStyle & (FONTSTYLE_BOLD | FONTSTYLE_ITALIC)))
    overhang = 2 * extentOf(dc, "c") - extentOf(dc, "cc");
  // Bit 0 of the pitch and family set means a variable pitch.
  m->proportional = (tm.tmPitchAndFamily & TMPF_FIXED_PITCH) != 0;
  // A fixed pitch font needs one width, measured on its break character. For a proportional font
  // cxFixed stays 0, which is how FONTCHARWIDTH knows to use the table.
  if (!m->proportional) {
    const char brk[2] = {static_cast<char>(tm.tmBreakChar), 0};
    m->cxFixed = FMCXTTOPXT(static_cast<SHORT>(extentOf(dc, brk) - overhang));
    return;
  }
  int16_t px[FONT_WIDTHS] = {};
  // When the widths cannot be had in one call, each character is measured by itself; both ways
  // leave pixels in `px`, so the conversion below serves either.
  if (!GetCharWidth(dc, 0, FONT_WIDTHS - 1, px))
    for (int c = 0; c < FONT_WIDTHS; ++c) {
      const char one[2] = {static_cast<char>(c), 0};
      px[c] = static_cast<int16_t>(LOWORD(GetTextExtent(dc, one, 1)));
    }
  for (int c = 0; c < FONT_WIDTHS; ++c) m->widths[c] = FMCXTTOPXT(static_cast<SHORT>(px[c] - overhang));
}

// What CreateFont is given.
struct Request {
  int height = 0;
  int weight = kNormalWeight;
  BYTE italic = 0, underline = 0, strikeout = 0, charSet = 0, pitchAndFamily = 0;
  char face[LF_FACESIZE] = {};
};

Request requestFor(const FONTDESC& d, SHORT rounded) {
  Request r;
  // The height goes through the conversion DC, so that must already be the device the font is for;
  // makePageFont overwrites this value with its own.
  r.height = FMPYTTOCYT(rounded);
  r.weight = (d.bStyle & FONTSTYLE_BOLD) ? kBoldWeight : kNormalWeight;
  r.italic = (d.bStyle & FONTSTYLE_ITALIC) ? 1 : 0;
  r.underline = (d.bStyle & FONTSTYLE_UNDERLINE) ? 1 : 0;
  r.strikeout = (d.bStyle & FONTSTYLE_STRIKEOUT) ? 1 : 0;
  r.charSet = d.bCharSet;
  r.pitchAndFamily = static_cast<BYTE>(d.bPitchAndFamily | kFontCreationBit);
  std::memcpy(r.face, d.szFace, sizeof r.face);
  r.face[LF_FACESIZE - 1] = 0;
  return r;
}

// The device's default font stands for "System" on a page device; a second
// attempt takes its style and size too.
void takeDeviceDefault(HDC dc, Request* r, bool alsoStyleAndSize) {
  // The stock font is selected only to be measured; the old object goes back before returning, and
  // a stock font needs no deletion.
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEVICE_DEFAULT_FONT));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  GetTextFace(dc, LF_FACESIZE, r->face);
  r->pitchAndFamily = tm.tmPitchAndFamily;
  r->charSet = tm.tmCharSet;
  if (alsoStyleAndSize) {
    r->weight = tm.tmWeight;
    r->italic = tm.tmItalic;
    r->underline = tm.tmUnderlined;
    r->strikeout = tm.tmStruckOut;
    r->height = tm.tmHeight - tm.tmInternalLeading;
  }
  SelectObject(dc, old);
}

HFONT create(const Request& r) {
  return CreateFont(r.height, 0, 0, 0, r.weight, r.italic, r.underline, r.strikeout, r.charSet, 0, 0, 0,
                    r.pitchAndFamily, r.face);
}

// Makes the entry's screen (or, on a printer DC, printer) font and its
// metrics. `dc` is the conversion DC while this runs.
bool makeFontOn(HDC dc, FONTCACHEENTRY& e, bool pageDevice) {
  const FONTDESC& d = e.desc;
  const bool halved = (d.bStyle & FONTSTYLE_POSITION) != 0;
  SHORT rounded = roundToPoints(d.nSize);
  // Raised and lowered text is made at half the rounded size: -240 twips becomes -120.
  if (halved) rounded = static_cast<SHORT>(rounded / 2);
  Request r = requestFor(d, rounded);
  const bool system = pageDevice && isSystemFace(d.szFace);
  if (system) takeDeviceDefault(dc, &r, false);
  HFONT font = create(r);
  // Only a page device gets a second attempt, now with the default font's weight, style and height
  // as well as its face.
  if (!font && pageDevice) {
    takeDeviceDefault(dc, &r, true);
    font = create(r);
  }
  if (!font) return false;
  HGDIOBJ old = SelectObject(dc, font);
  auto m = std::make_unique<Measured>();
  measure(dc, d, m.get());
  // The font must be out of the DC before anyone deletes it, so the old one is selected again as
  // soon as the measuring is done.
  SelectObject(dc, old);

  // One font serves both roles at first; freeFonts and makePageFont compare the two handles to see
  // whether a separate page font exists.
  e.hfontScreen = e.hfontPage = font;
  e.fScalable = (m->tm.tmPitchAndFamily & kScalableBits) ? 1 : 0;
  e.cxFixed = e.cxFixedPage = m->cxFixed;
  e.widths.clear();
  if (m->proportional) {
    // Both halves start out with the same widths, so the page half is usable even if makePageFont
    // never replaces it.
    e.widths.assign(2 * FONT_WIDTHS, 0);
    std::copy(m->widths.begin(), m->widths.end(), e.widths.begin());
    std::copy(m->widths.begin(), m->widths.end(), e.widths.begin() + FONT_WIDTHS);
  }
  const SHORT ascent = FMCYTTOPYT(m->tm.tmAscent);
  const SHORT descent = FMCYTTOPYT(m->tm.tmDescent);
  e.nDescent = descent;
  e.nExternalLeading = FMCYTTOPYT(m->tm.tmExternalLeading);
  // The part of the requested size above the font's cell, in whole pixels.
  const int ppi = GetDeviceCaps(dc, LOGPIXELSY);
  // The character height in twips. At 96 pixels per inch, a height of 16 with internal leading 3
  // gives 13 * 1440 / 96 = 195; a request of 240 then leaves 45 twips, or 3 pixels, as extra
  // leading. A remainder under one pixel, or a negative one, adds nothing.
  const int cell = ppi > 0 ? (m->tm.tmHeight - m->tm.tmInternalLeading) * kTwipsPerInch / ppi : 0;
  const int over = std::abs(rounded) - cell;
  SHORT extra = 0;
  const SHORT overPixels = FMPYTTOCYT(static_cast<SHORT>(std::clamp(over, -32768, 32767)));
  if (overPixels >= 1) extra = FMCYTTOPYT(overPixels);
  // The shift is carried by the ascent: a raised font ends with ascent plus descent, a lowered one
  // with just the leftover leading, as its own ascent cancels out below.
  if (d.bStyle & FONTSTYLE_RAISED) extra = static_cast<SHORT>(extra + descent);
  if (d.bStyle & FONTSTYLE_LOWERED) extra = static_cast<SHORT>(extra - ascent);
  e.nExtraLeading = extra;
  e.nAscent = static_cast<SHORT>(ascent + extra);
  return true;
}

// The page half of a scalable font at the book's resolution, made on the
// screen DC: the page font and the page widths.
void makePageFont(HDC screenDc, FONTCACHEENTRY& e, int resolution) {
  const FONTDESC& d = e.desc;
  SHORT rounded = roundToPoints(d.nSize);
  if (d.bStyle & FONTSTYLE_POSITION) rounded = static_cast<SHORT>(rounded / 2);
  Request r = requestFor(d, rounded);
  // Computed from the given resolution instead of the conversion DC: -240 twips at 300 pixels per
  // inch gives -50.
  r.height = rounded * resolution / kTwipsPerInch;
  HFONT font = create(r);
  // Without a new font the entry keeps its present page font and metrics.
  if (!font) return;
  HGDIOBJ old = SelectObject(screenDc, font);
  TEXTMETRIC tm{};
  GetTextMetrics(screenDc, &tm);
  const bool proportional = (tm.tmPitchAndFamily & TMPF_FIXED_PITCH) != 0;
  // Only the second half of the table is rewritten; 25 pixels at 300 per inch become 120 twips.
  // The screen widths in the first half remain.
  if (proportional && e.widths.size() == 2 * FONT_WIDTHS) {
    int16_t px[FONT_WIDTHS] = {};
    if (GetCharWidth(screenDc, 0, FONT_WIDTHS - 1, px))
      for (int c = 0; c < FONT_WIDTHS; ++c)
        e.widths[FONT_WIDTHS + c] = static_cast<SHORT>(px[c] * kTwipsPerInch / resolution);
  } else if (!proportional) {
    const char brk[2] = {static_cast<char>(tm.tmBreakChar), 0};
    e.cxFixedPage = static_cast<SHORT>(extentOf(screenDc, brk) * kTwipsPerInch / resolution);
  }
  SelectObject(screenDc, old);
  // A page font from an earlier call is replaced, which lets FMUPDATEFONTMETRICS repeat this; a
  // handle shared with the screen font must survive.
  if (e.hfontPage && e.hfontPage != e.hfontScreen) DeleteObject(e.hfontPage);
  e.hfontPage = font;
  // From here on FONTCHARWIDTH answers with the page widths.
  e.fPageMetrics = 1;
}

// Makes a screen entry's fonts on a memory DC compatible with the screen.
bool makeScreenFont(FONTCACHEENTRY& e) {
  HDC dc = CreateCompatibleDC(0);
  if (!dc) return false;
  const bool ok = withConversionDc(dc, [&] { return makeFontOn(dc, e, false); });
  if (ok && e.fScalable) {
    const int res = bookResolution(e.owner);
    const int screen = GetDeviceCaps(dc, LOGPIXELSY);
    // A separate page font is made only when the book's pages are finer than the screen; otherwise
    // the screen font serves both.
    if (res > screen) makePageFont(dc, e, res);
  }
  DeleteDC(dc);
  if (!ok) freeFonts(e);
  return ok;
}

// The entry of a handle in the active table, its font made (a printer
// entry on the printer table's device); null when it cannot be had.
FONTCACHEENTRY* madeEntry(WORD font) {
  FONTCACHEENTRY* e = entryIn(*g.active, font);
  if (!e) return nullptr;
  if (e->hfontScreen) return e;
  // Without a printer table `p` is null and can't equal the active table, so the screen path below
  // is taken.
  if (Table* p = printerTable(); p == g.active.get()) {
    if (!p->printer || !CREATEPRINTERFONT(p->printer, font, FALSE)) return nullptr;
    return e->hfontScreen ? e : nullptr;
  }
  // A free entry has no description to build from, so a stale handle yields null.
  if (!e->cLock || !makeScreenFont(*e)) return nullptr;
  return e;
}

// The cap keeps index + 1 within a WORD.
bool tableCanGrow() { return g.active->entries.size() < (g.limit ? g.limit : 0xFFFEu); }

}  // namespace

WORD lockFontFor(const BYTE* stored, DWORD owner) {
  if (!stored) return 0;
  FONTDESC want = FONTDESC::fromBytes(stored);
  Table& screen = screenTable();
  Table* other = g.saved ? (&screen == g.active.get() ? g.saved.get() : g.active.get()) : nullptr;
  BYTE have[FONTDESC_SIZE];
  for (size_t i = 0; i < screen.entries.size(); ++i) {
    FONTCACHEENTRY& e = screen.entries[i];
    // Books do not share entries even for equal descriptions, because the page font depends on the
    // owner's resolution.
    if (!e.cLock || e.owner != owner) continue;
    e.desc.toBytes(have);
    if (!FMCOMPAREFONTDESC(have, stored)) continue;
    ++e.cLock;
    // A printer entry has a count only once its font was made, copied from the screen entry; from
    // then on the two move together.
    if (other && other->entries[i].cLock) ++other->entries[i].cLock;
    return static_cast<WORD>(i + 1);
  }
  size_t i = 0;
  auto freeAt = [&](size_t k) { return !screen.entries[k].cLock && (!other || !other->entries[k].cLock); };
  while (i < screen.entries.size() && !freeAt(i)) ++i;
  // Both tables grow together, so that a handle stays a valid index in each. Before that, the
  // lowest entry free in both is reused.
  if (i == screen.entries.size()) {
    if (!tableCanGrow()) return 0;
    screen.entries.emplace_back();
    if (other) other->entries.emplace_back();
  }
  FONTCACHEENTRY& e = screen.entries[i];
  clearEntry(e);
  e.desc = want;
  e.owner = owner;
  e.cLock = 1;
  return static_cast<WORD>(i + 1);
}

FontCacheServices setFontCacheServices(const FontCacheServices& services) {
  FontCacheServices old = g.services;
  g.services = services;
  return old;
}

const FONTCACHEENTRY* fontCacheEntry(WORD font) { return entryIn(*g.active, font); }
size_t fontCacheSize() { return g.active->entries.size(); }
bool printerFontsActive() { return g.saved && !g.swapped; }
void setFontCacheLimit(size_t entries) { g.limit = entries; }

void resetFontCacheForTesting() {
  // The fonts have to be deleted before the tables go, since dropping an entry does not release
  // its GDI objects. The installed services stay.
  for (Table* t : {g.active.get(), g.saved.get()})
    if (t)
      for (FONTCACHEENTRY& e : t->entries) clearEntry(e);
  g.active = std::make_unique<Table>();
  g.saved.reset();
  g.swapped = false;
  g.limit = 0;
}

}  // namespace ql::render

using namespace ql::render;

FONTDESC FONTDESC::fromBytes(const BYTE* s) {
  FONTDESC d;
  // The 32 bytes are copied as they are, so the face may lack a terminator; the caller must supply
  // all 37 bytes.
  std::memcpy(d.szFace, s, sizeof d.szFace);
  d.nSize = static_cast<SHORT>(ql::load16(s + 32));
  d.bPitchAndFamily = s[34];
  d.bCharSet = s[35];
  d.bStyle = s[36];
  return d;
}

void FONTDESC::toBytes(BYTE* out) const {
  std::memcpy(out, szFace, sizeof szFace);
  ql::store16(out + 32, static_cast<WORD>(nSize));
  out[34] = bPitchAndFamily;
  out[35] = bCharSet;
  out[36] = bStyle;
}


extern "C" {

BOOL FMCOMPAREFONTDESC(const BYTE* a, const BYTE* b) {
  if (!a || !b) return FALSE;
  char fa[33] = {}, fb[33] = {};
  std::memcpy(fa, a, 32);
  std::memcpy(fb, b, 32);
  // The 4 bytes from offset 32 are size, pitch and family, and character set. Styles 0x01 and 0x11
  // match, 0x01 and 0x21 do not.
  return lstrcmpi(fa, fb) == 0 && std::memcmp(a + 32, b + 32, 4) == 0 &&
         (a[36] & FONTSTYLE_COMPARED) == (b[36] & FONTSTYLE_COMPARED);
}

WORD CDBLOCKFONT(CDBSTATUS* st, WORD client, const BYTE* desc) {
  *st = 0;
  // Selecting comes first because the book is then read from the current context's client state.
  if (!CDBSELECTCLIENT(st, client, 1)) return 0;
  CDBCLIENTSTATE* cs = ql::store::clientStateOf(ql::store::context().hClientState);
  if (!cs || !cs->hBookEntry) {
    *st = CDBSTATUS_WRONG_STATE;
    return 0;
  }
  return lockFontFor(desc, cs->hBookEntry);
}

void UNLOCKFONT(WORD font) {
  // Both tables are visited so that the last unlock also deletes the printer font made for this
  // handle. After it, HFONTs obtained earlier are dead and the number may be given to another
  // description.
  for (Table* t : {g.active.get(), g.saved.get()}) {
    FONTCACHEENTRY* e = t ? entryIn(*t, font) : nullptr;
    if (!e || !e->cLock) continue;
    if (--e->cLock == 0) clearEntry(*e);
  }
}

HFONT GETFONTHANDLE(WORD font) {
  FONTCACHEENTRY* e = madeEntry(font);
  return e ? e->hfontScreen : 0;
}

HFONT FMGETPAGEFONTHANDLE(WORD font) {
  FONTCACHEENTRY* e = entryIn(*g.active, font);
  if (!e) return 0;
  // The page font comes with the screen font: asking for it first is a
  // fault of the caller, never of a book.
  if (!printerFontsActive() && !e->hfontScreen) FatalExit(FONT_FATAL_NOSCREENFONT);
  if (!e->hfontScreen && !madeEntry(font)) return 0;
  return e->hfontPage;
}

SHORT FONTASCENT(WORD font) {
  FONTCACHEENTRY* e = madeEntry(font);
  return e ? e->nAscent : 0;
}

SHORT FONTDESCENT(WORD font) {
  FONTCACHEENTRY* e = madeEntry(font);
  return e ? e->nDescent : 0;
}

SHORT FONTEXTERNALLEADING(WORD font) {
  FONTCACHEENTRY* e = madeEntry(font);
  return e ? e->nExternalLeading : 0;
}

SHORT FONTCHARWIDTH(WORD font, WORD character) {
  FONTCACHEENTRY* e = madeEntry(font);
  if (!e) return 0;
  if (e->cxFixed) return e->fPageMetrics ? e->cxFixedPage : e->cxFixed;
  if (e->widths.size() != 2 * FONT_WIDTHS) return 0;
  // Only the low byte of the character counts: 0x141 reads index 65, or 321 with page metrics.
  return e->widths[(e->fPageMetrics ? FONT_WIDTHS : 0) + (character & 0xFF)];
}

void CREATEPRINTERFONTCACHE(HDC printer) {
  // Ending an earlier printer table first brings the screen table back to `active`, which the size
  // and the move below rely on.
  if (g.saved) FREEPRINTERFONTS(printer);
  auto fresh = std::make_unique<Table>();
  // The new entries are empty and unlocked; each is filled by CREATEPRINTERFONT when first needed.
  fresh->entries.resize(g.active->entries.size());
  fresh->printer = printer;
  g.saved = std::move(g.active);
  g.active = std::move(fresh);
  g.swapped = false;
}

BOOL CREATEPRINTERFONT(HDC printer, WORD font, BOOL twipsRemake) {
  Table* pt = printerTable();
  if (!pt || !printer) return FALSE;
  Table& screen = screenTable();
  FONTCACHEENTRY* pe = entryIn(*pt, font);
  FONTCACHEENTRY* se = entryIn(screen, font);
  // The lock is checked in the screen table, as the printer entry has no count until its font
  // exists.
  if (!pe || !se || !se->cLock) return FALSE;
  if (pe->hfontScreen) return TRUE;
  const int saved = SaveDC(printer);
  // Text metrics come in logical units, so MM_TEXT is needed for them to be pixels; the DC's own
  // mapping returns with RestoreDC.
  SetMapMode(printer, MM_TEXT);
  SETCONVERSIONDC(printer);
  pe->desc = se->desc;
  pe->owner = se->owner;
  bool ok = makeFontOn(printer, *pe, true);
  if (ok && twipsRemake) {
    // The page font again, from what the printer reports of this font, for
    // drawing under a twips mapping.
    HGDIOBJ old = SelectObject(printer, pe->hfontScreen);
    TEXTMETRIC tm{};
    char face[LF_FACESIZE] = {};
    GetTextMetrics(printer, &tm);
    GetTextFace(printer, LF_FACESIZE, face);
    SelectObject(printer, old);
    const int px = GetDeviceCaps(printer, LOGPIXELSX), py = GetDeviceCaps(printer, LOGPIXELSY);
    SetMapMode(printer, MM_ANISOTROPIC);
    // Maps 1440 units onto one inch of pixels, so a unit is a twip; the extents take effect only
    // because the mode was set before. A font 50 pixels high at 300 per inch is requested with
    // height 240.
    SetWindowExt(printer, kTwipsPerInch, kTwipsPerInch);
    SetViewportExt(printer, px, py);
    const int height = py > 0 ? tm.tmHeight * kTwipsPerInch / py : 0;
    HFONT page = CreateFont(height, 0, 0, 0, tm.tmWeight, tm.tmItalic, tm.tmUnderlined, tm.tmStruckOut,
                            tm.tmCharSet, 0, 0, 0, tm.tmPitchAndFamily, face);
    // If this fails, the page font remains the printer font already made.
    if (page) pe->hfontPage = page;
  }
  // A printer whose face differs from the screen's keeps no page metrics.
  pe->fPageMetrics = 0;
  // Takes over the locks held so far, so that UNLOCKFONT brings both counts to zero at the same
  // call.
  pe->cLock = se->cLock;
  RestoreDC(printer, saved);
  if (!ok) {
    freeFonts(*pe);
    // With no count and no font the entry is as good as new, and a later request tries again.
    pe->cLock = 0;
  }
  return ok ? TRUE : FALSE;
}

BOOL SWAPSAVEDFONTS(void) {
  if (!g.saved) return FALSE;
  // Only the pointers change places; handles and fonts in both tables stay valid.
  std::swap(g.active, g.saved);
  g.swapped = !g.swapped;
  return TRUE;
}

BOOL FREEPRINTERFONTS(HDC hdc) {
  // Puts the printer table into `active` if it was waiting, so the loop below frees printer fonts
  // and not screen fonts.
  if (g.swapped) SWAPSAVEDFONTS();
  if (!g.saved) return FALSE;
  for (FONTCACHEENTRY& e : g.active->entries) freeFonts(e);
  // The move destroys the printer table and leaves `saved` null, which marks the end of printing.
  g.active = std::move(g.saved);
  g.swapped = false;
  // CREATEPRINTERFONT left the conversions on the printer, so they are pointed at the caller's DC.
  if (hdc) SETCONVERSIONDC(hdc);
  return TRUE;
}

void FMUPDATEFONTMETRICS(WORD book) {
  Table& screen = screenTable();
  HDC dc = CreateCompatibleDC(0);
  if (!dc) return;
  const int res = bookResolution(book);
  for (FONTCACHEENTRY& e : screen.entries) {
    // Entries whose screen font is not made yet are skipped, since makeScreenFont asks for the
    // resolution on first use. Raster fonts have no separate page font to remake.
    if (!e.cLock || e.owner != book || !e.fScalable || !e.hfontScreen) continue;
    makePageFont(dc, e, res);
  }
  DeleteDC(dc);
}

WORD FMFINDORADDFONT(const BYTE* desc, DWORD owner) { return lockFontFor(desc, owner); }

void FMINSTALLFONTCACHE(void) {
  ql::store::FontServices s{};
  // Once installed, fonts entered in a book's font table are locked and unlocked here, under the
  // same counts as CDBLOCKFONT.
  s.findOrAddFont = FMFINDORADDFONT;
  s.unlockFont = UNLOCKFONT;
  ql::store::setFontServices(s);
}

}  // extern "C"
