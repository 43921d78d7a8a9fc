// Device contexts: surface, display, memory, information and printer DCs,
// their saved states, mapping modes, attributes, clipping and capabilities.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "gdi_internal.h"
#include "platform/cp1252.h"
#include "platform/kernel.h"


namespace ql::platform::gdi {
namespace {
// Null until SetDisplaySurface supplies one. The pointer is borrowed: nothing in this code deletes
// it, so the surface must outlive every DC that copied it.
Surface* g_display = nullptr;
bool g_paletteDisplay = false;
// Zero means not read yet. logPixels() fills it on first use, and ResetDisplayMetrics() sets it
// back to zero so that the setting is read again.
int g_logPixels = 0;
// Raised by target() each time it resolves a Display DC. GetClipBox, PtVisible and RectVisible
// also go through target(), so a higher count does not prove that pixels changed.
unsigned long g_displayDrawing = 0;
void noteDisplayDrawing() { ++g_displayDrawing; }
}  // namespace

unsigned long DisplayDrawingCount() { return g_displayDrawing; }

// Display DCs that already exist keep the surface pointer CreateDC gave them, while GetDeviceCaps
// asks for the display surface again on each call.
void SetDisplaySurface(Surface* s) { g_display = s; }
Surface* GetDisplaySurface() {
  if (g_display) return g_display;
  // Built on the first call that finds no display set, and kept for the life of the process, so
  // DCs pointing at it stay valid.
  static Surface* own = new Surface(1024, 768, 0x00FFFFFF);
  return own;
}
// newDC reads this flag once per DC, so changing it affects only DCs created afterwards.
void SetPaletteDisplay(bool on) { g_paletteDisplay = on; }
bool IsPaletteDisplay() { return g_paletteDisplay; }
void ResetDisplayMetrics() { g_logPixels = 0; }
}  // namespace ql::platform::gdi

namespace ql::platform::gdi::detail {

// Logical pixels per inch of the display: [Display] LogPixels= in QUILLON.INI,
// 96 when absent or out of range.
int logPixels() {
  if (g_logPixels == 0) {
    int v = 96;
    v = static_cast<int16_t>(GetPrivateProfileInt("Display", "LogPixels", 96, "QUILLON.INI"));
    // Both limits are accepted; a setting of 600, for example, is replaced by 96. The result is
    // never zero, so the cache test above works and divisions by the dpi are sound.
    g_logPixels = (v >= 48 && v <= 480) ? v : 96;
  }
  return g_logPixels;
}

namespace {
// Computes a * b / c rounded to nearest, with halves going away from zero; a zero divisor gives 0.
// The product is held in 64 bits, and the division works on magnitudes because integer division
// truncates toward zero. For -5 * 1 / 2 the magnitude is (5 + 1) / 2 = 3, so the result is -3.
int mulDivRound(int64_t a, int64_t b, int64_t c) {
  if (c == 0) return 0;
  int64_t n = a * b;
  bool neg = (n < 0) != (c < 0);
  int64_t an = n < 0 ? -n : n, ac = c < 0 ? -c : c;
  int64_t q = (an + ac / 2) / ac;
  return static_cast<int>(neg ? -q : q);
}
}  // namespace

// Logical to device: subtract the window origin, scale by viewport over window extent, add the
// viewport origin. With zero origins in MM_LOENGLISH at 96 dpi, (50, 100) becomes (48, -96). The
// result is relative to the DC's own origin; the position on the surface (Target's ox and oy) is
// added separately.
void lpToDp(const DcState& s, int& x, int& y) {
  // MM_TEXT ignores the extents altogether. This matters for metafile DCs, where SetWindowExt and
  // SetViewportExt store extents in any mode.
  if (s.mapMode == MM_TEXT) {
    x = x - s.wox + s.vox;
    y = y - s.woy + s.voy;
    return;
  }
  x = mulDivRound(x - s.wox, s.vex, s.wex) + s.vox;
  y = mulDivRound(y - s.woy, s.vey, s.wey) + s.voy;
}

// Inverse of lpToDp, but rounding means a round trip need not return the starting value: in
// MM_TWIPS at 96 dpi, 20 maps to 1 pixel and 1 pixel maps back to 15.
void dpToLp(const DcState& s, int& x, int& y) {
  if (s.mapMode == MM_TEXT) {
    x = x - s.vox + s.wox;
    y = y - s.voy + s.woy;
    return;
  }
  x = mulDivRound(x - s.vox, s.wex, s.vex) + s.wox;
  y = mulDivRound(y - s.voy, s.wey, s.vey) + s.woy;
}

// Maps both corners instead of scaling the size, so rectangles that share a logical edge share the
// device edge too. The corners come back in ascending order and the flags remember a mirrored
// axis: in MM_LOENGLISH at 96 dpi, y = 0 with h = 100 gives t = -96, b = 0 and flipY set.
DevRect deviceRect(const DcState& s, int x, int y, int w, int h) {
  DevRect d{x, y, x + w, y + h, false, false};
  lpToDp(s, d.l, d.t);
  lpToDp(s, d.r, d.b);
  d.flipX = d.r < d.l;
  d.flipY = d.b < d.t;
  if (d.flipX) std::swap(d.l, d.r);
  if (d.flipY) std::swap(d.t, d.b);
  return d;
}

// Scales a length, not a position, so the origins play no part. The sign is dropped because fixed
// modes have a negative vertical extent and widths must not turn negative.
int scaleX(const DcState& s, int len) {
  return std::abs(s.mapMode == MM_TEXT ? len : mulDivRound(len, s.vex, s.wex));
}
int scaleY(const DcState& s, int len) {
  return std::abs(s.mapMode == MM_TEXT ? len : mulDivRound(len, s.vey, s.wey));
}

// Moves every object reference out of the state, leaving it empty. It does not touch a bitmap's
// selectedIn mark; DeleteDC and RestoreDC settle that before calling here.
void releaseState(DcState& s) {
  released(std::move(s.pen));
  released(std::move(s.brush));
  released(std::move(s.font));
  released(std::move(s.palette));
  if (s.bitmap) {
    auto bm = std::move(s.bitmap);
    released(std::move(bm));
  }
}

// Resolves where a DC draws: the surface, the offset of device (0, 0) on it, and the clip in
// surface coordinates. It fails for a memory DC without a bitmap, a printer DC with no open page,
// and the Info and Meta kinds, which fall to the default case. The surface pointer is borrowed, so
// a Target must not be kept past a change of bitmap or the end of a page.
bool target(DC* dc, Target& t) {
  t.dc = dc;
  switch (dc->dcKind) {
    case DcKind::Surface:
    case DcKind::Display:
      if (!dc->surface) return false;
      t.surf = dc->surface;
      t.mono = false;
      t.ox = dc->originX;
      t.oy = dc->originY;
      // The screen can change size under a DC that is held: drawing never
      // passes the surface's current edges.
      t.clip = Rgn::combine(dc->baseClip, Rgn::rect(0, 0, dc->surface->width, dc->surface->height), RGN_AND);
      if (dc->dcKind == DcKind::Display) noteDisplayDrawing();
      break;
    case DcKind::Memory: {
      auto* bm = static_cast<Bitmap*>(dc->st.bitmap.get());
      if (!bm) return false;
      t.surf = &bm->surf;
      t.mono = bm->isMono();
      t.ox = t.oy = 0;
      t.clip = Rgn::rect(0, 0, bm->surf.width, bm->surf.height);
      break;
    }
    case DcKind::Printer:
      if (!dc->page) return false;
      t.surf = dc->page.get();
      t.mono = false;
      t.ox = t.oy = 0;
      t.clip = Rgn::rect(0, 0, t.surf->width, t.surf->height);
      break;
    default: return false;
  }
  if (dc->st.hasClip) {
    // The selected clip is stored relative to the DC's origin, so a shifted copy is intersected
    // and the stored one stays as it was. With the origin at (10, 20), a clip starting at (0, 0)
    // starts at (10, 20) on the surface.
    Rgn c = dc->st.clip;
    c.offset(t.ox, t.oy);
    t.clip = Rgn::combine(t.clip, c, RGN_AND);
  }
  return true;
}

}  // namespace ql::platform::gdi::detail

using namespace ql::platform::gdi;
using namespace ql::platform::gdi::detail;

namespace {
HDC newDC(DcKind kind) {
  auto dc = std::make_shared<DC>();
  dc->dcKind = kind;
  initState(dc->st);
  // An Info DC takes the display's palette flag here as well; CreateIC clears it when the context
  // turns out to describe a printer.
  dc->paletteDevice = IsPaletteDisplay() && kind != DcKind::Printer;
  if (kind == DcKind::Memory) {
    // Gives target() something to resolve before the caller selects a bitmap. Many memory DCs can
    // hold this stock bitmap at once, which is why RestoreDC exempts stock bitmaps from its
    // ownership test.
    dc->st.bitmap = findShared(stockBitmap());
  }
  return addObject(dc);
}

bool isDisplayName(LPCSTR s) { return s && (ql::platform::cp1252::equalNoCase(s, "DISPLAY")); }
}  // namespace

namespace ql::platform::gdi {

HDC CreateSurfaceDC(Surface* surface, POINT origin, const RECT& clip) {
  if (!surface) return 0;
  HDC h = newDC(DcKind::Surface);
  DC* dc = dcOf(h);
  // Must be set before the next call, because SetSurfaceDCClip returns without doing anything when
  // the DC has no surface.
  dc->surface = surface;
  SetSurfaceDCClip(h, origin, clip);
  return h;
}

// Repositions an existing surface DC. The clip is given in surface coordinates, not relative to
// the origin, and is cut to the surface's present size; target() cuts it again in case that size
// changes later.
void SetSurfaceDCClip(HDC h, POINT origin, const RECT& clip) {
  DC* dc = dcOf(h);
  if (!dc || !dc->surface) return;
  dc->originX = origin.x;
  dc->originY = origin.y;
  Rgn whole = Rgn::rect(0, 0, dc->surface->width, dc->surface->height);
  dc->baseClip = Rgn::combine(whole, Rgn::rect(clip.left, clip.top, clip.right, clip.bottom), RGN_AND);
}

void ReleaseSurfaceDC(HDC h) { DeleteDC(h); }

size_t LiveObjectCount() { return liveObjects(); }

}  // namespace ql::platform::gdi

extern "C" {

HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const void*) {
  // The device name is consulted only when no driver is given. The comparison ignores case.
  if (isDisplayName(driver) || (!driver && isDisplayName(device))) {
    HDC h = newDC(DcKind::Display);
    DC* dc = dcOf(h);
    dc->surface = GetDisplaySurface();
    dc->baseClip = Rgn::rect(0, 0, dc->surface->width, dc->surface->height);
    return h;
  }
  if (!driver && !device) return 0;
  // Any other device is the virtual printer: a page at 300 dpi.
  HDC h = newDC(DcKind::Printer);
  return h;
}

HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* init) {
  if (!driver && !device) return 0;
  HDC h = newDC(DcKind::Info);
  DC* dc = dcOf(h);
  // For Info DCs printerDpi doubles as the printer mark: GetDeviceCaps and Escape treat a value
  // above zero as a printer. Unlike in CreateDC, a device named DISPLAY counts here even when a
  // driver is also given.
  if (!isDisplayName(driver) && !isDisplayName(device)) dc->printerDpi = 300, dc->paletteDevice = false;
  else dc->printerDpi = 0;
  return h;
}

HDC CreateCompatibleDC(HDC other) {
  // The other DC is only checked for validity, and a zero handle is accepted. None of its state is
  // carried over to the new one.
  if (other && !dcOf(other)) return 0;
  return newDC(DcKind::Memory);
}

BOOL DeleteDC(HDC h) {
  // This shared reference keeps the DC alive after removeObject takes its handle away, so the
  // states can still be released below.
  auto obj = findShared(h);
  if (!obj || obj->kind != Kind::DC) return FALSE;
  DC* dc = static_cast<DC*>(obj.get());
  if (dc->dcKind == DcKind::Meta) return FALSE;  // CloseMetaFile ends a metafile DC
  // Clearing the mark lets the bitmap be selected into another DC once this one is gone.
  if (dc->st.bitmap) static_cast<Bitmap*>(dc->st.bitmap.get())->selectedIn = 0;
  for (auto& s : dc->saved) {
    if (s.bitmap && s.bitmap != dc->st.bitmap) static_cast<Bitmap*>(s.bitmap.get())->selectedIn = 0;
  }
  removeObject(h);
  for (auto& s : dc->saved) releaseState(s);
  dc->saved.clear();
  releaseState(dc->st);
  return TRUE;
}

// Pushes a copy of the whole state, whose references keep the selected objects alive. The return
// value is the 1-based level that RestoreDC accepts, so the first save returns 1 and 0 means
// failure.
int SaveDC(HDC h) {
  DC* dc = dcOf(h);
  if (!dc) return 0;
  if (isMeta(dc)) metaRecord(dc, META_SAVEDC, {});
  dc->saved.push_back(dc->st);
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC h, int which) {
  DC* dc = dcOf(h);
  if (!dc) return FALSE;
  if (isMeta(dc)) metaRecord(dc, META_RESTOREDC, {which});
  int n = static_cast<int>(dc->saved.size());
  // A negative number counts back from the newest save and a positive one names the level itself.
  // With three saves, -1 is level 3 and -2 is level 2; 0 stays 0 and is refused just below.
  int level = which < 0 ? n + 1 + which : which;
  if (level < 1 || level > n) return FALSE;
  // Copied, not moved, because the bitmap test below can still refuse the call and must then leave
  // the saved stack whole.
  DcState restored = dc->saved[static_cast<size_t>(level - 1)];
  // The restored bitmap must not be selected elsewhere meanwhile.
  if (restored.bitmap && restored.bitmap != dc->st.bitmap) {
    auto* bm = static_cast<Bitmap*>(restored.bitmap.get());
    if (bm->selectedIn && bm->selectedIn != h && !bm->stock) return FALSE;
  }
  if (dc->st.bitmap && dc->st.bitmap != restored.bitmap) static_cast<Bitmap*>(dc->st.bitmap.get())->selectedIn = 0;
  if (restored.bitmap) static_cast<Bitmap*>(restored.bitmap.get())->selectedIn = h;
  // The chosen level and every newer one leave the stack: restoring level 1 of 3 leaves none. They
  // are copied out first so that their objects pass through releaseState instead of vanishing with
  // the resize.
  std::vector<DcState> dropped(dc->saved.begin() + (level - 1), dc->saved.end());
  dc->saved.resize(static_cast<size_t>(level - 1));
  // The old state is set aside and released only after the new one is in place, so the DC no
  // longer refers to those objects when they are let go.
  DcState old = std::move(dc->st);
  dc->st = std::move(restored);
  releaseState(old);
  for (auto& s : dropped) releaseState(s);
  return TRUE;
}

// Printers answer from a letter page at their own dpi, which is 2550 x 3300 pixels at 300 dpi.
// Every other kind, memory DCs included, answers from the current display surface and not from its
// own bitmap.
int GetDeviceCaps(HDC h, int index) {
  DC* dc = dcOf(h);
  if (!dc) return 0;
  bool printer = dc->dcKind == DcKind::Printer || (dc->dcKind == DcKind::Info && dc->printerDpi > 0);
  bool pal = dc->paletteDevice && !printer;
  int dpi = printer ? dc->printerDpi : logPixels();
  int w, hgt;
  if (printer) {
    w = dpi * 17 / 2;  // letter paper, 8.5 x 11 inches
    hgt = dpi * 11;
  } else {
    Surface* s = GetDisplaySurface();
    w = s->width;
    hgt = s->height;
  }
  switch (index) {
    case DRIVERVERSION: return 0x030A;
    case TECHNOLOGY:
      if (dc->dcKind == DcKind::Meta) return DT_METAFILE;
      return printer ? DT_RASPRINTER : DT_RASDISPLAY;
    // Millimetres, at 25.4 to the inch, kept in integers by scaling both sides by ten and cut to
    // whole units. A 2550 pixel page at 300 dpi gives 647700 / 3000 = 215.
    case HORZSIZE: return w * 254 / (dpi * 10);
    case VERTSIZE: return hgt * 254 / (dpi * 10);
    case HORZRES: return w;
    case VERTRES: return hgt;
    case BITSPIXEL: return printer ? 24 : (pal ? 8 : 24);
    case PLANES: return 1;
    case NUMBRUSHES: return -1;
    case NUMPENS: return -1;
    case NUMMARKERS: return 0;
    case NUMFONTS: return 0;
    // A palette display reports its 20 reserved entries, the same figure as NUMRESERVED; -1 is the
    // usual answer for devices deeper than 8 bits.
    case NUMCOLORS: return pal ? 20 : -1;
    case PDEVICESIZE: return 0;
    case CURVECAPS: return 0;
    case LINECAPS: return 0;
    case POLYGONALCAPS: return 0;
    case TEXTCAPS: return 0;
    case CLIPCAPS: return CP_RECTANGLE;
    case RASTERCAPS: {
      int caps = RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV | RC_BIGFONT |
                 RC_STRETCHBLT | RC_STRETCHDIB;
      if (pal) caps |= RC_PALETTE;
      if (printer) caps |= RC_BANDING * 0;
      return caps;
    }
    case ASPECTX: return 36;
    case ASPECTY: return 36;
    // The diagonal of the two aspects above: the square root of 36² + 36² is about 50.9, rounded
    // to 51.
    case ASPECTXY: return 51;
    case LOGPIXELSX: return dpi;
    case LOGPIXELSY: return dpi;
    case SIZEPALETTE: return pal ? 256 : 0;
    case NUMRESERVED: return pal ? 20 : 0;
    case COLORRES: return pal ? 18 : 24;
    default: return 0;
  }
}

int Escape(HDC h, int escape, int inSize, LPCSTR inData, void* outData) {
  DC* dc = dcOf(h);
  if (!dc) return SP_ERROR;
  bool printer = dc->dcKind == DcKind::Printer || (dc->dcKind == DcKind::Info && dc->printerDpi > 0);
  switch (escape) {
    case QUERYESCSUPPORT: {
      // The number being asked about is a 16-bit value in the input buffer, so fewer than two
      // bytes cannot hold it.
      if (!inData || inSize < 2) return 0;
      int q = static_cast<int16_t>(ql::load16(inData));
      return (q == QUERYESCSUPPORT || q == GETTECHNOLOGY || (printer && (q == GETPHYSPAGESIZE || q == GETPRINTINGOFFSET)))
                 ? 1 : 0;
    }
    case GETTECHNOLOGY: {
      const char* tech = printer ? "Raster Page" : "Display";
      // No buffer size is passed in, so the caller must provide room for the longest answer,
      // "Raster Page", which takes 12 bytes with its terminator.
      if (outData) std::strcpy(static_cast<char*>(outData), tech);
      return 1;
    }
    case GETPHYSPAGESIZE:
      if (!printer || !outData) return 0;
      // Two 16-bit values are written, width then height, so the output buffer must hold four
      // bytes.
      ql::store16(outData, static_cast<uint16_t>(GetDeviceCaps(h, HORZRES)));
      ql::store16(static_cast<char*>(outData) + 2, static_cast<uint16_t>(GetDeviceCaps(h, VERTRES)));
      return 1;
    case GETPRINTINGOFFSET:
      if (!printer || !outData) return 0;
      ql::store16(outData, 0);
      ql::store16(static_cast<char*>(outData) + 2, 0);
      return 1;
    default: return 0;
  }
}

// ---- Printing on the virtual page device ----------------------------------------------
// A document is a PDF file (see gdi_pdf.cpp): StartDoc makes the file,
// every EndPage adds the sheet as a page, EndDoc completes it, AbortDoc and
// deleting the DC mid-document remove it.
int StartDoc(HDC h, const DOCINFO* info) {
  DC* dc = dcOf(h);
  if (!dc || dc->dcKind != DcKind::Printer || dc->inDoc) return SP_ERROR;
  dc->pdf = pdfOpen(info);
  if (!dc->pdf) return SP_ERROR;
  // Set only after the file has opened, so a failed StartDoc leaves the DC free to try again. One
  // DC carries one document at a time.
  dc->inDoc = true;
  return 1;
}
int StartPage(HDC h) {
  DC* dc = dcOf(h);
  if (!dc || dc->dcKind != DcKind::Printer || !dc->inDoc || dc->page) return SP_ERROR;
  // While this surface exists, target() can resolve the printer DC; before StartPage and between
  // pages, drawing has nowhere to go.
  dc->page = std::make_unique<Surface>(GetDeviceCaps(h, HORZRES), GetDeviceCaps(h, VERTRES));
  return 1;
}
// SP_APPABORT is returned after the sheet has already been added, and the document stays open, so
// the caller still has to end it with EndDoc or AbortDoc.
int EndPage(HDC h) {
  DC* dc = dcOf(h);
  if (!dc || dc->dcKind != DcKind::Printer || !dc->page) return SP_ERROR;
  bool ok = dc->pdf && pdfPage(*dc->pdf, *dc->page, dc->printerDpi);
  // Dropped whether or not the page was written, since StartPage refuses to run while a sheet is
  // open.
  dc->page.reset();
  if (!ok) return SP_ERROR;
  // The abort procedure decides whether the document goes on.
  if (dc->abortProc && !dc->abortProc(h, 0)) return SP_APPABORT;
  return 1;
}

int SetAbortProc(HDC h, ABORTPROC proc) {
  DC* dc = dcOf(h);
  if (!dc || dc->dcKind != DcKind::Printer) return SP_ERROR;
  // Replaces any earlier procedure; null means EndPage goes on without asking.
  dc->abortProc = proc;
  return 1;
}
int EndDoc(HDC h) {
  DC* dc = dcOf(h);
  if (!dc || dc->dcKind != DcKind::Printer || !dc->inDoc) return SP_ERROR;
  // A sheet still open is printed, not lost.
  bool ok = !dc->page || pdfPage(*dc->pdf, *dc->page, dc->printerDpi);
  // pdfFinish stands on the left of the && so that it runs even when the last sheet failed.
  ok = pdfFinish(*dc->pdf) && ok;
  // The document is closed on success and failure alike, so a new StartDoc is accepted either way.
  dc->inDoc = false;
  dc->page.reset();
  dc->pdf.reset();
  return ok ? 1 : SP_ERROR;
}
int AbortDoc(HDC h) {
  DC* dc = dcOf(h);
  if (!dc || dc->dcKind != DcKind::Printer || !dc->inDoc) return SP_ERROR;
  // Unlike EndDoc, a sheet still open is discarded here without being added.
  pdfAbort(*dc->pdf);
  dc->inDoc = false;
  dc->page.reset();
  dc->pdf.reset();
  return 1;
}

// ---- Mapping -----------------------------------------------------------------------------
int SetMapMode(HDC h, int mode) {
  DC* dc = dcOf(h);
  if (!dc || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
  if (isMeta(dc)) metaRecord(dc, META_SETMAPMODE, {mode});
  DcState& s = dc->st;
  int old = s.mapMode;
  s.mapMode = mode;
  int dpi = logPixels();
  // Sets a scale of so many logical units to the inch against dpi pixels to the inch. The vertical
  // viewport extent is negative, so y grows upward. MM_LOMETRIC counts tenths of a millimetre, 254
  // to the inch, so at 96 dpi 254 units span 96 pixels. The origins are left alone.
  auto fixed = [&](int units) {
    s.wex = s.wey = units;
    s.vex = dpi;
    s.vey = -dpi;
  };
  switch (mode) {
    // lpToDp skips the extents in this mode, but the getters report them, and a later switch to an
    // isotropic or anisotropic mode starts from this one-to-one scale.
    case MM_TEXT: s.wex = s.wey = s.vex = s.vey = 1; break;
    case MM_LOMETRIC: fixed(254); break;
    case MM_HIMETRIC: fixed(2540); break;
    case MM_LOENGLISH: fixed(100); break;
    case MM_HIENGLISH: fixed(1000); break;
    case MM_TWIPS: fixed(1440); break;
    default: break;  // isotropic and anisotropic keep the extents in force
  }
  return old;
}

int GetMapMode(HDC h) {
  DC* dc = dcOf(h);
  return dc ? dc->st.mapMode : 0;
}

namespace {
// Does nothing outside MM_ISOTROPIC or when a window extent is zero, which would divide by zero.
// The shrunken viewport replaces the requested one, so the window extent should be set before the
// viewport extent.
void isoAdjust(DcState& s) {
  if (s.mapMode != MM_ISOTROPIC || !s.wex || !s.wey) return;
  // Equal scales on both axes: shrink the larger viewport extent.
  double sx = std::abs(double(s.vex) / s.wex), sy = std::abs(double(s.vey) / s.wey);
  if (sx > sy) s.vex = static_cast<int>((s.vex < 0 ? -1 : 1) * sy * std::abs(s.wex) + (s.vex < 0 ? -0.5 : 0.5));
  else if (sy > sx) s.vey = static_cast<int>((s.vey < 0 ? -1 : 1) * sx * std::abs(s.wey) + (s.vey < 0 ? -0.5 : 0.5));
}
// x goes in the low word and y in the high word, each cut to 16 bits. Negative values survive only
// if the reader sign-extends the words, as unpackPoint does.
DWORD pack(int x, int y) { return MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y)); }
}  // namespace

DWORD SetWindowOrg(HDC h, int x, int y) {
  DC* dc = dcOf(h);
  if (!dc) return 0;
  // Metafile records hold their parameters in reverse order, so y comes before x; the other
  // multi-parameter coordinate records here follow the same rule. The DC's own state is updated as
  // well.
  if (isMeta(dc)) metaRecord(dc, META_SETWINDOWORG, {y, x});
  DWORD old = pack(dc->st.wox, dc->st.woy);
  dc->st.wox = x;
  dc->st.woy = y;
  return old;
}
DWORD SetViewportOrg(HDC h, int x, int y) {
  DC* dc = dcOf(h);
  if (!dc) return 0;
  if (isMeta(dc)) metaRecord(dc, META_SETVIEWPORTORG, {y, x});
  DWORD old = pack(dc->st.vox, dc->st.voy);
  dc->st.vox = x;
  dc->st.voy = y;
  return old;
}
DWORD SetWindowExt(HDC h, int x, int y) {
  DC* dc = dcOf(h);
  if (!dc) return 0;
  if (isMeta(dc)) metaRecord(dc, META_SETWINDOWEXT, {y, x});
  DWORD old = pack(dc->st.wex, dc->st.wey);
  // The fixed modes own their extents, so outside a metafile the request is ignored there and the
  // current extents are still returned. A zero on either axis rejects the pair, since mulDivRound
  // would then collapse that axis to a single point in one direction.
  if ((dc->st.mapMode == MM_ISOTROPIC || dc->st.mapMode == MM_ANISOTROPIC || isMeta(dc)) && x && y) {
    dc->st.wex = x;
    dc->st.wey = y;
    isoAdjust(dc->st);
  }
  return old;
}
DWORD SetViewportExt(HDC h, int x, int y) {
  DC* dc = dcOf(h);
  if (!dc) return 0;
  if (isMeta(dc)) metaRecord(dc, META_SETVIEWPORTEXT, {y, x});
  DWORD old = pack(dc->st.vex, dc->st.vey);
  if ((dc->st.mapMode == MM_ISOTROPIC || dc->st.mapMode == MM_ANISOTROPIC || isMeta(dc)) && x && y) {
    dc->st.vex = x;
    // A negative extent is accepted and mirrors its axis.
    dc->st.vey = y;
    isoAdjust(dc->st);
  }
  return old;
}
// For this and the other packed getters, 0 can mean either a bad handle or a true (0, 0).
DWORD GetWindowOrg(HDC h) { DC* dc = dcOf(h); return dc ? pack(dc->st.wox, dc->st.woy) : 0; }
DWORD GetWindowExt(HDC h) { DC* dc = dcOf(h); return dc ? pack(dc->st.wex, dc->st.wey) : 0; }
DWORD GetViewportOrg(HDC h) { DC* dc = dcOf(h); return dc ? pack(dc->st.vox, dc->st.voy) : 0; }
DWORD GetViewportExt(HDC h) { DC* dc = dcOf(h); return dc ? pack(dc->st.vex, dc->st.vey) : 0; }
DWORD OffsetWindowOrg(HDC h, int dx, int dy) {
  DC* dc = dcOf(h);
  if (!dc) return 0;
  if (isMeta(dc)) metaRecord(dc, META_OFFSETWINDOWORG, {dy, dx});
  DWORD old = pack(dc->st.wox, dc->st.woy);
  // The step is in logical units, while OffsetViewportOrg takes device units.
  dc->st.wox += dx;
  dc->st.woy += dy;
  return old;
}
DWORD OffsetViewportOrg(HDC h, int dx, int dy) {
  DC* dc = dcOf(h);
  if (!dc) return 0;
  if (isMeta(dc)) metaRecord(dc, META_OFFSETVIEWPORTORG, {dy, dx});
  DWORD old = pack(dc->st.vox, dc->st.voy);
  dc->st.vox += dx;
  dc->st.voy += dy;
  return old;
}

static void unpackPoint(DWORD v, POINT* p) {
  // The casts restore the sign: -5 is packed as 0xFFFB and comes back as -5.
  if (p) *p = POINT{static_cast<int16_t>(LOWORD(v)), static_cast<int16_t>(HIWORD(v))};
}
BOOL SetWindowOrgEx(HDC h, int x, int y, POINT* prev) {
  // The handle is tested first because a 0 from SetWindowOrg could also be a genuine earlier
  // origin of (0, 0). The other Ex setters do the same.
  if (!dcOf(h)) return FALSE;
  unpackPoint(SetWindowOrg(h, x, y), prev);
  return TRUE;
}
BOOL SetViewportOrgEx(HDC h, int x, int y, POINT* prev) {
  if (!dcOf(h)) return FALSE;
  unpackPoint(SetViewportOrg(h, x, y), prev);
  return TRUE;
}
BOOL SetWindowExtEx(HDC h, int x, int y, SIZE* prev) {
  if (!dcOf(h)) return FALSE;
  // TRUE reports a valid handle, not a change: in a fixed mode the extents stay put and prev
  // receives the ones in force.
  DWORD v = SetWindowExt(h, x, y);
  if (prev) *prev = SIZE{static_cast<int16_t>(LOWORD(v)), static_cast<int16_t>(HIWORD(v))};
  return TRUE;
}
BOOL SetViewportExtEx(HDC h, int x, int y, SIZE* prev) {
  if (!dcOf(h)) return FALSE;
  DWORD v = SetViewportExt(h, x, y);
  if (prev) *prev = SIZE{static_cast<int16_t>(LOWORD(v)), static_cast<int16_t>(HIWORD(v))};
  return TRUE;
}

BOOL LPtoDP(HDC h, POINT* pts, int n) {
  DC* dc = dcOf(h);
  if (!dc || (!pts && n > 0)) return FALSE;
  for (int i = 0; i < n; ++i) {
    int x = pts[i].x, y = pts[i].y;
    lpToDp(dc->st, x, y);
    // Points are converted in place and cut to 16 bits, so a result of 40000 is stored as -25536.
    pts[i] = POINT{static_cast<int16_t>(x), static_cast<int16_t>(y)};
  }
  return TRUE;
}

BOOL DPtoLP(HDC h, POINT* pts, int n) {
  DC* dc = dcOf(h);
  // A null array is acceptable only when there are no points to convert.
  if (!dc || (!pts && n > 0)) return FALSE;
  for (int i = 0; i < n; ++i) {
    int x = pts[i].x, y = pts[i].y;
    dpToLp(dc->st, x, y);
    pts[i] = POINT{static_cast<int16_t>(x), static_cast<int16_t>(y)};
  }
  return TRUE;
}

DWORD GetDCOrg(HDC h) {
  DC* dc = dcOf(h);
  // This is the offset target() adds for surface and display DCs to turn device coordinates into
  // surface coordinates.
  return dc ? pack(dc->originX, dc->originY) : 0;
}

// ---- Attributes ---------------------------------------------------------------------------
#define ATTR(Set, Get, field, type, rec)                       \
  type Set(HDC h, type v) {                                    \
    DC* dc = dcOf(h);                                          \
    if (!dc) return 0;                                         \
    if (rec && isMeta(dc)) metaRecord(dc, rec, {int(v)});      \
    type old = static_cast<type>(dc->st.field);                \
    dc->st.field = v;                                          \
    return old;                                                \
  }                                                            \
  type Get(HDC h) {                                            \
    DC* dc = dcOf(h);                                          \
    return dc ? static_cast<type>(dc->st.field) : 0;           \
  }

// Each line generates a setter and a getter. The setter records the call on a metafile DC, stores
// the value without a range check and returns the old one; both give 0 for a bad handle.
ATTR(SetTextAlign, GetTextAlign, textAlign, UINT, META_SETTEXTALIGN)
ATTR(SetTextCharacterExtra, GetTextCharacterExtra, charExtra, int, META_SETTEXTCHAREXTRA)
#undef ATTR

COLORREF SetTextColor(HDC h, COLORREF c) {
  DC* dc = dcOf(h);
  if (!dc) return CLR_INVALID;
  // Metafile parameters are 16 bits wide, so the colour is split with the low word first:
  // 0x00FF8040 is recorded as 0x8040 and 0x00FF.
  if (isMeta(dc)) metaRecord(dc, META_SETTEXTCOLOR, {int(c & 0xFFFF), int(c >> 16)});
  COLORREF old = dc->st.textColor;
  dc->st.textColor = c;
  return old;
}
// A bad handle gives 0, which is also black; the setter answers CLR_INVALID instead.
COLORREF GetTextColor(HDC h) { DC* dc = dcOf(h); return dc ? dc->st.textColor : 0; }
COLORREF SetBkColor(HDC h, COLORREF c) {
  DC* dc = dcOf(h);
  if (!dc) return CLR_INVALID;
  if (isMeta(dc)) metaRecord(dc, META_SETBKCOLOR, {int(c & 0xFFFF), int(c >> 16)});
  COLORREF old = dc->st.bkColor;
  dc->st.bkColor = c;
  return old;
}
COLORREF GetBkColor(HDC h) { DC* dc = dcOf(h); return dc ? dc->st.bkColor : 0; }

int SetBkMode(HDC h, int mode) {
  DC* dc = dcOf(h);
  // Unknown modes are refused before the metafile record is written, so neither the recording nor
  // the state changes. No valid mode is 0, which keeps the failure result distinct. The raster
  // operation, fill and stretch setters below work the same way.
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  if (isMeta(dc)) metaRecord(dc, META_SETBKMODE, {mode});
  int old = dc->st.bkMode;
  dc->st.bkMode = mode;
  return old;
}
int GetBkMode(HDC h) { DC* dc = dcOf(h); return dc ? dc->st.bkMode : 0; }
int SetROP2(HDC h, int rop) {
  DC* dc = dcOf(h);
  if (!dc || rop < R2_BLACK || rop > R2_WHITE) return 0;
  if (isMeta(dc)) metaRecord(dc, META_SETROP2, {rop});
  int old = dc->st.rop2;
  dc->st.rop2 = rop;
  return old;
}
int GetROP2(HDC h) { DC* dc = dcOf(h); return dc ? dc->st.rop2 : 0; }
int SetPolyFillMode(HDC h, int mode) {
  DC* dc = dcOf(h);
  if (!dc || (mode != ALTERNATE && mode != WINDING)) return 0;
  if (isMeta(dc)) metaRecord(dc, META_SETPOLYFILLMODE, {mode});
  int old = dc->st.polyFill;
  dc->st.polyFill = mode;
  return old;
}
int GetPolyFillMode(HDC h) { DC* dc = dcOf(h); return dc ? dc->st.polyFill : 0; }
int SetStretchBltMode(HDC h, int mode) {
  DC* dc = dcOf(h);
  if (!dc || mode < BLACKONWHITE || mode > COLORONCOLOR) return 0;
  if (isMeta(dc)) metaRecord(dc, META_SETSTRETCHBLTMODE, {mode});
  int old = dc->st.stretchMode;
  dc->st.stretchMode = mode;
  return old;
}
int GetStretchBltMode(HDC h) { DC* dc = dcOf(h); return dc ? dc->st.stretchMode : 0; }

DWORD SetBrushOrg(HDC h, int x, int y) {
  DC* dc = dcOf(h);
  if (!dc) return 0;
  DWORD old = pack(dc->st.brushOrgX, dc->st.brushOrgY);
  // Brush patterns repeat every 8 pixels, so only the remainder matters: 9 is kept as 1 and -1 as
  // 7. Unlike the other attributes, this one is not written to a metafile.
  dc->st.brushOrgX = x & 7;
  dc->st.brushOrgY = y & 7;
  return old;
}
DWORD GetBrushOrg(HDC h) { DC* dc = dcOf(h); return dc ? pack(dc->st.brushOrgX, dc->st.brushOrgY) : 0; }

// ---- Clipping ---------------------------------------------------------------------------------
}  // extern "C"

namespace {
// The clip in device coordinates; without a selected clip, the whole device.
Rgn currentClip(DC* dc) {
  if (dc->st.hasClip) return dc->st.clip;
  // Spans the 16-bit coordinate range, so that IntersectClipRect and ExcludeClipRect have a region
  // to work from before any clip is selected.
  return Rgn::rect(-0x8000, -0x8000, 0x7FFF, 0x7FFF);
}
int clipResult(DC* dc) { return dc->st.hasClip ? dc->st.clip.type() : SIMPLEREGION; }
// Turns a logical rectangle into an ordered device one. The swaps are needed because a mode with y
// growing upward puts the mapped top below the mapped bottom.
void devRect(DC* dc, int& l, int& t, int& r, int& b) {
  lpToDp(dc->st, l, t);
  lpToDp(dc->st, r, b);
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
}
}  // namespace

extern "C" {

int SelectClipRgn(HDC h, HRGN rgn) {
  DC* dc = dcOf(h);
  if (!dc) return ERROR;
  if (isMeta(dc) && !metaRegionCall(dc, META_SELECTCLIPREGION, rgn, 0, 0, 0)) return ERROR;
  if (!rgn) {
    // A null region lifts the clip entirely, leaving only the limits of the device itself.
    dc->st.hasClip = false;
    dc->st.clip = Rgn();
    return SIMPLEREGION;
  }
  auto* r = as<RegionObj>(rgn, Kind::Region);
  if (!r) return ERROR;
  dc->st.hasClip = true;
  // The DC keeps its own copy, so later changes to the region object do not reach it. The region
  // is taken in device coordinates; the mapping mode is not applied, unlike in the rectangle calls
  // below.
  dc->st.clip = r->rgn;
  return dc->st.clip.type();
}

int IntersectClipRect(HDC h, int l, int t, int r, int b) {
  DC* dc = dcOf(h);
  if (!dc) return ERROR;
  if (isMeta(dc)) {
    // On a metafile DC the rectangle is only recorded, in logical units, and the local clip stays
    // as it was.
    metaRecord(dc, META_INTERSECTCLIPRECT, {b, r, t, l});
    return SIMPLEREGION;
  }
  devRect(dc, l, t, r, b);
  dc->st.clip = Rgn::combine(currentClip(dc), Rgn::rect(l, t, r, b), RGN_AND);
  dc->st.hasClip = true;
  return clipResult(dc);
}

int ExcludeClipRect(HDC h, int l, int t, int r, int b) {
  DC* dc = dcOf(h);
  if (!dc) return ERROR;
  if (isMeta(dc)) {
    metaRecord(dc, META_EXCLUDECLIPRECT, {b, r, t, l});
    return SIMPLEREGION;
  }
  devRect(dc, l, t, r, b);
  // With no clip selected, the hole is cut out of the full coordinate range and the result becomes
  // the selected clip.
  dc->st.clip = Rgn::combine(currentClip(dc), Rgn::rect(l, t, r, b), RGN_DIFF);
  dc->st.hasClip = true;
  return clipResult(dc);
}

int OffsetClipRgn(HDC h, int dx, int dy) {
  DC* dc = dcOf(h);
  if (!dc) return ERROR;
  if (isMeta(dc)) metaRecord(dc, META_OFFSETCLIPRGN, {dy, dx});
  if (dc->st.hasClip) {
    // The step is the difference between two mapped points, so the origins cancel out. In MM_TEXT
    // with a viewport origin of 10, 0 maps to 10 and 5 maps to 15, giving a shift of 5; mapping
    // the step alone would shift by 15.
    int x0 = 0, y0 = 0;
    lpToDp(dc->st, x0, y0);
    lpToDp(dc->st, dx, dy);
    dc->st.clip.offset(dx - x0, dy - y0);
  }
  return clipResult(dc);
}

int GetClipBox(HDC h, RECT* box) {
  DC* dc = dcOf(h);
  if (!dc || !box) return ERROR;
  Target t;
  int l = 0, tp = 0, r = 0, b = 0;
  int type = NULLREGION;
  if (target(dc, t)) {
    t.clip.box(l, tp, r, b);
    type = t.clip.type();
    // The target clip is in surface coordinates, so the DC's origin is taken off before the
    // mapping back to logical units.
    l -= t.ox; r -= t.ox; tp -= t.oy; b -= t.oy;
  } else if (dc->st.hasClip) {
    // A DC without a target, such as an information DC, answers from its selected clip alone; with
    // neither, the type stays NULLREGION.
    dc->st.clip.box(l, tp, r, b);
    type = dc->st.clip.type();
  }
  // Mapping back can reverse either axis, which is why the box below is built from the smaller and
  // larger value of each pair.
  dpToLp(dc->st, l, tp);
  dpToLp(dc->st, r, b);
  *box = RECT{int16_t(std::min(l, r)), int16_t(std::min(tp, b)), int16_t(std::max(l, r)), int16_t(std::max(tp, b))};
  return type;
}

BOOL PtVisible(HDC h, int x, int y) {
  DC* dc = dcOf(h);
  Target t;
  if (!dc || !target(dc, t)) return FALSE;
  lpToDp(dc->st, x, y);
  // The target's offset moves the mapped point into surface coordinates, where t.clip lives.
  return t.clip.contains(x + t.ox, y + t.oy);
}

BOOL RectVisible(HDC h, const RECT* rc) {
  DC* dc = dcOf(h);
  Target t;
  if (!dc || !rc || !target(dc, t)) return FALSE;
  int l = rc->left, tp = rc->top, r = rc->right, b = rc->bottom;
  // The corners must be in order before the test, and the mapping may have reversed them.
  devRect(dc, l, tp, r, b);
  return t.clip.intersectsRect(l + t.ox, tp + t.oy, r + t.ox, b + t.oy);
}

}  // extern "C"
