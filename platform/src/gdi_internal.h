// Internals of the drawing layer: the object handle table, regions as
// banded span lists, device contexts and the raster targets they draw on.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/surface.h"

namespace ql::platform::gdi::detail {

// ---- Regions -----------------------------------------------------------------
// A region is a list of horizontal bands, top to bottom, that do not overlap;
// each band holds sorted, disjoint half-open x intervals [x0, x1).
struct Band {
  int y0, y1;
  std::vector<int> xs;  // pairs x0, x1
};

class Rgn {
 public:
  Rgn() = default;
  static Rgn rect(int l, int t, int r, int b);
  // From per-row spans (row y, [x0, x1)): rows may come in any order and overlap.
  struct Span { int y, x0, x1; };
  static Rgn fromSpans(std::vector<Span> spans);
  // From bands already top to bottom without overlap, each with sorted,
  // disjoint intervals (the metafile player checks this before calling).
  static Rgn fromBands(std::vector<Band> bands);

  bool empty() const { return bands_.empty(); }
  int type() const;  // NULLREGION, SIMPLEREGION or COMPLEXREGION
  bool box(int& l, int& t, int& r, int& b) const;
  bool contains(int x, int y) const;
  bool intersectsRect(int l, int t, int r, int b) const;
  void offset(int dx, int dy);
  bool operator==(const Rgn& o) const;
  const std::vector<Band>& bands() const { return bands_; }
  // Intervals of row y, or null if the row is outside the region.
  const std::vector<int>* row(int y) const;

  static Rgn combine(const Rgn& a, const Rgn& b, int mode);

 private:
  void normalise();
  std::vector<Band> bands_;
};

// Shapes as regions (pixel centres inside the shape; right and bottom excluded).
// `rows` limits the rows worked out: drawing asks only for the rows of its
// clip, so a shape far larger than the surface costs no more than the surface.
struct Rows {
  int from = INT32_MIN, to = INT32_MAX;
};
Rgn ellipseRgn(int l, int t, int r, int b, Rows rows = {});
Rgn roundRectRgn(int l, int t, int r, int b, int w, int h, Rows rows = {});
using Poly = std::vector<std::pair<int, int>>;
Rgn polygonRgn(const std::vector<Poly>& polys, int mode, Rows rows = {});

// ---- Objects -----------------------------------------------------------------
enum class Kind : uint8_t { Pen, Brush, Font, Bitmap, Region, Palette, DC, MetaFile };

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Kind kind;
  bool stock = false;
  bool pendingDelete = false;  // deleted while selected: goes when let go
  HGDIOBJ handle = 0;
};

struct Pen : Object {
  Pen() : Object(Kind::Pen) {}
  int style = PS_SOLID;
  int width = 0;  // logical units; 0 is one pixel
  COLORREF color = 0;
};

struct Bitmap;

struct Brush : Object {
  Brush() : Object(Kind::Brush) {}
  int style = BS_SOLID;
  COLORREF color = 0;
  int hatch = 0;
  HBITMAP patternSource = 0;
  // 8x8 pattern of a pattern brush; when `mono` is set the cells are 0 or 1
  // and take the text (0) and background (1) colours when drawn.
  bool mono = false;
  std::array<uint32_t, 64> pattern{};
};

struct Bitmap : Object {
  Bitmap() : Object(Kind::Bitmap) {}
  Surface surf;
  int planes = 1;
  int bpp = 1;
  bool isMono() const { return planes == 1 && bpp == 1; }
  HDC selectedIn = 0;
  int dimX = 0, dimY = 0;
};

struct Palette : Object {
  Palette() : Object(Kind::Palette) {}
  std::vector<PALETTEENTRY> entries;
};

struct FontFace;  // realised face, owned by the text module

struct Font : Object {
  Font() : Object(Kind::Font) {}
  LOGFONT lf{};
};

struct RegionObj : Object {
  RegionObj() : Object(Kind::Region) {}
  Rgn rgn;
};

struct MetaFileObj : Object {
  MetaFileObj() : Object(Kind::MetaFile) {}
  std::vector<uint8_t> bytes;  // header and records, as stored
};

// ---- Printer output (gdi_pdf.cpp) ------------------------------------------------------
struct PdfWriter;
// Opens the document's file (null when it cannot be made).
std::shared_ptr<PdfWriter> pdfOpen(const DOCINFO* info);
bool pdfPage(PdfWriter& w, const Surface& page, int dpi);
bool pdfFinish(PdfWriter& w);  // false (and no file) when writing failed
void pdfAbort(PdfWriter& w);   // the unfinished file goes

// ---- Device contexts -------------------------------------------------------------
enum class DcKind : uint8_t { Surface, Display, Memory, Info, Printer, Meta };

struct DcState {
  std::shared_ptr<Object> pen, brush, font, palette;
  std::shared_ptr<Object> bitmap;  // memory DCs
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int polyFill = ALTERNATE;
  int stretchMode = BLACKONWHITE;
  UINT textAlign = TA_LEFT | TA_TOP;
  int charExtra = 0;
  int mapMode = MM_TEXT;
  int wox = 0, woy = 0, wex = 1, wey = 1;
  int vox = 0, voy = 0, vex = 1, vey = 1;
  int brushOrgX = 0, brushOrgY = 0;
  int curX = 0, curY = 0;
  bool hasClip = false;
  Rgn clip;  // device coordinates
};

struct DC : Object {
  DC() : Object(Kind::DC) {}
  DcKind dcKind = DcKind::Memory;
  Surface* surface = nullptr;        // Surface and Display kinds
  int originX = 0, originY = 0;      // device (0,0) in surface coordinates
  Rgn baseClip;                      // surface coordinates (Surface and Display kinds)
  DcState st;
  std::vector<DcState> saved;
  bool paletteDevice = false;
  // Printer DCs draw on their own page surface.
  std::unique_ptr<Surface> page;
  int printerDpi = 300;
  bool inDoc = false;
  std::shared_ptr<PdfWriter> pdf;    // the document being printed
  BOOL (*abortProc)(HDC, int) = nullptr;
  // Metafile recording.
  std::vector<uint8_t> meta;
  std::string metaFile;
  int metaObjects = 0;               // handle-table slots in use
  std::vector<HGDIOBJ> metaSlots;    // object recorded in each slot (0 = free)
  int metaMaxRecord = 0;
};

// ---- Handle table ------------------------------------------------------------------
HGDIOBJ addObject(std::shared_ptr<Object> obj);
std::shared_ptr<Object> findShared(HGDIOBJ h);
Object* find(HGDIOBJ h);
void removeObject(HGDIOBJ h);
size_t liveObjects();

template <class T>
T* as(HGDIOBJ h, Kind k) {
  Object* o = find(h);
  return o && o->kind == k ? static_cast<T*>(o) : nullptr;
}
inline DC* dcOf(HDC h) { return as<DC>(h, Kind::DC); }

// ---- Raster targets -----------------------------------------------------------------
// Where a DC's drawing lands: surface pixels, the device origin in surface
// coordinates and the clip in surface coordinates.
struct Target {
  DC* dc = nullptr;
  Surface* surf = nullptr;
  bool mono = false;
  int ox = 0, oy = 0;
  Rgn clip;
};
// False when the DC draws nowhere (information contexts, metafiles).
bool target(DC* dc, Target& t);

// Colour of a COLORREF as drawn on the target (palette colours resolved,
// monochrome targets reduced to black or white).
uint32_t deviceColor(DC* dc, bool mono, COLORREF c);
inline COLORREF toColorref(uint32_t px) { return RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF); }
inline uint32_t toPixel(COLORREF c) { return (static_cast<uint32_t>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// What a fill paints: a solid colour or an 8x8 pattern aligned to (orgX, orgY)
// in surface coordinates; `mask` marks the cells a transparent hatch leaves alone.
struct Paint {
  bool solid = true;
  uint32_t color = 0;
  std::array<uint32_t, 64> pat{};
  std::array<uint8_t, 64> mask{};
  bool masked = false;
  int orgX = 0, orgY = 0;
  bool none = false;  // null brush or pen
};
Paint brushPaint(const Target& t, Brush* b);
Paint colorPaint(uint32_t color);

// Fill the clipped parts of a region (surface coordinates) with a ROP2 mode.
void paintRgn(Target& t, const Rgn& r, const Paint& p, int rop2);
// Fill the clipped part of row y, [x0, x1), with a ROP2 mode.
void paintSpan(Target& t, int y, int x0, int x1, const Paint& p, int rop2);
void paintPixel(Target& t, int x, int y, uint32_t color, int rop2);
// ROP3 over a rectangle of the target, with an optional source.
struct Source {
  const Surface* surf = nullptr;
  bool mono = false;
  int x = 0, y = 0;  // source pixel matching the destination rectangle's corner
};
void ropRect(Target& t, int x, int y, int w, int h, const Source* src, const Paint& pat, DWORD rop,
             uint32_t srcBk, uint32_t dstText, uint32_t dstBk);

// Coordinates: logical to device and back (32-bit results).
void lpToDp(const DcState& s, int& x, int& y);
void dpToLp(const DcState& s, int& x, int& y);
// A logical rectangle at (x, y) of w by h in device coordinates, normalised;
// the flags tell which axes the mapping (or a negative extent) mirrored.
struct DevRect {
  int l, t, r, b;
  bool flipX, flipY;
};
DevRect deviceRect(const DcState& s, int x, int y, int w, int h);
int scaleX(const DcState& s, int len);  // length in logical units to device pixels
int scaleY(const DcState& s, int len);

// A DC lets go of an object (deferred deletion happens here).
void released(std::shared_ptr<Object> obj);
void releaseState(DcState& s);
HBITMAP stockBitmap();
void ensureStock();
// The 256-entry system palette with its 20 static colours.
void staticColours(PALETTEENTRY* out);

// Default state: stock objects selected.
void initState(DcState& s);
int logPixels();

// Metafile recording helpers (gdi_meta.cpp).
bool isMeta(DC* dc);
void metaRecord(DC* dc, WORD function, std::initializer_list<int> params);
void metaRecordWords(DC* dc, WORD function, const std::vector<uint16_t>& words);
// A record of parameter words followed by bytes (a packed DIB), padded to a word.
void metaRecordBytes(DC* dc, WORD function, const std::vector<uint16_t>& words, const uint8_t* bytes, size_t n);
// Records the creation of `obj` if it has no slot yet, then a select record.
void metaSelect(DC* dc, HGDIOBJ obj);
void metaDelete(HGDIOBJ obj);
// Region routines on a metafile DC: the region is recorded (and deleted
// again after the call), the brush given a slot.
BOOL metaRegionCall(DC* dc, WORD function, HRGN rgn, HBRUSH brush, int w, int h);
// The source rectangle of a blit recorded as a DIB (META_DIBBITBLT or
// META_DIBSTRETCHBLT).
BOOL metaBlit(DC* dc, int x, int y, int w, int h, DC* src, int xs, int ys, int sw, int sh, DWORD rop, bool stretch);

// Packed DIBs (gdi_bitmap.cpp): bytes of the header with its colour table,
// and of the pixel data; 0 when the header is refused.
size_t dibInfoBytes(const BITMAPINFO* info, UINT usage);
size_t dibImageBytes(const BITMAPINFO* info);

// Metafile checks and playback (gdi_meta_play.cpp): true when every record
// of the metafile bytes is whole and well formed and every object index is valid.
bool metaValid(const uint8_t* data, size_t size);

// Text internals shared with the metafile player and the benchmarks.
void releaseFontCache();

}  // namespace ql::platform::gdi::detail
