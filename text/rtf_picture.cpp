// Pictures of rich text and the bitmaps of field text (see rtf.h).
//
// In: a packed DIB (\dibitmap) is taken as it stands once checked; a
// metafile that draws one DIB and nothing else gives that DIB (its pixels as
// written, so a picture we exported comes back the same); any other metafile
// is played into a white bitmap of the picture's goal size (or its size in
// hundredths of a millimetre, scaled). Everything is outside data: a DIB is
// checked whole (the picture drawing's check) before it is used.
//
// Out: a picture run's bitmap resource becomes a metafile that draws it
// (MM_ANISOTROPIC), sized from the picture record's page units, preceded by
// the private group naming the book resource.
#include <algorithm>
#include <cstring>

#include "platform/gdi.h"
#include "platform/kernel.h"
#include "ql30utl/units.h"
#include "render/shapes.h"
#include "store/resmgr.h"
#include "text/rtf.h"
#include "text/textpic.h"

namespace ql::text::rtf {
namespace {

constexpr size_t kMetaHeader = 18;        // bytes of a metafile's header
constexpr size_t kRecordHeader = 6;       // size (words, 32 bits) and function
constexpr WORD kAnisotropic = 8;          // \wmetafile8: MM_ANISOTROPIC
constexpr LONG kTwipsPerInch = 1440, kHimetricPerInch = 2540, kPerCent = 100;

// Where a DIB-carrying record holds its DIB: words of parameters before it.
struct DibRecord {
  WORD function;
  size_t wordsBefore;
  bool checkUsage;  // the record names its colour usage first after the raster operation
};
constexpr DibRecord kDibRecords[] = {
    {META_STRETCHDIB, 11, true},
    {META_DIBSTRETCHBLT, 10, false},
    {META_DIBBITBLT, 8, false},
};

// Records that draw something of their own: a metafile with any of these is
// more than one bitmap and is played instead.
constexpr WORD kDrawing[] = {
    META_LINETO,     META_ARC,        META_ELLIPSE,    META_PIE,        META_RECTANGLE,   META_ROUNDRECT,
    META_PATBLT,     META_SETPIXEL,   META_TEXTOUT,    META_POLYGON,    META_POLYLINE,    META_CHORD,
    META_EXTTEXTOUT, META_POLYPOLYGON, META_FLOODFILL, META_BITBLT,     META_STRETCHBLT,  META_FILLREGION,
    META_FRAMEREGION, META_INVERTREGION, META_PAINTREGION, META_DRAWTEXT, META_SETDIBTODEV, META_EXTFLOODFILL,
};

bool checkedDib(const uint8_t* p, size_t n) {
  return n && n <= kMaxPictureBytes && IMCHECKDIB(p, static_cast<DWORD>(n), nullptr, nullptr);
}

// The one DIB a metafile draws when it draws nothing else; empty otherwise.
std::vector<uint8_t> onlyDibOf(const std::vector<uint8_t>& mf) {
  if (mf.size() < kMetaHeader) return {};
  const uint8_t* dib = nullptr;
  size_t dibSize = 0;
  int found = 0;
  for (size_t at = load16(mf.data() + 2) * size_t{2}; at + kRecordHeader <= mf.size();) {
    const size_t bytes = size_t{load32(mf.data() + at)} * 2;
    const WORD fn = load16(mf.data() + at + 4);
    if (bytes < kRecordHeader || bytes > mf.size() - at) return {};
    if (fn == META_EOF) break;
    if (std::find(std::begin(kDrawing), std::end(kDrawing), fn) != std::end(kDrawing)) return {};
    for (const DibRecord& r : kDibRecords) {
      if (fn != r.function) continue;
      const size_t start = kRecordHeader + 2 * r.wordsBefore;
      if (bytes <= start || (r.checkUsage && load16(mf.data() + at + kRecordHeader + 4) != DIB_RGB_COLORS)) return {};
      dib = mf.data() + at + start;
      dibSize = bytes - start;
      ++found;
    }
    at += bytes;
  }
  if (found != 1 || !checkedDib(dib, dibSize)) return {};
  return std::vector<uint8_t>(dib, dib + dibSize);
}

// A size in pixels from a goal in twips, else from a size in hundredths of a
// millimetre, scaled by the per cents.
int pixelsOf(SHORT goal, SHORT himetric, SHORT scale, bool across) {
  LONG twips = goal > 0 ? goal : static_cast<LONG>(himetric) * kTwipsPerInch / kHimetricPerInch;
  if (scale > 0) twips = twips * scale / kPerCent;
  twips = std::clamp<LONG>(twips, 0, 0x7FFF);
  return across ? PXTTOCXT(static_cast<SHORT>(twips)) : PYTTOCYT(static_cast<SHORT>(twips));
}

std::vector<uint8_t> playedMetafile(const Picture& p) {
  if (p.bytes.size() < kMetaHeader) return {};
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(p.bytes.size()));
  void* to = g ? GlobalLock(g) : nullptr;
  if (!to) {
    if (g) GlobalFree(g);
    return {};
  }
  std::memcpy(to, p.bytes.data(), p.bytes.size());
  GlobalUnlock(g);
  const HMETAFILE mf = SetMetaFileBits(g);
  if (!mf) {
    GlobalFree(g);
    return {};
  }
  std::vector<uint8_t> dib =
      playedDib(mf, pixelsOf(p.goalWidth, p.width, p.scaleX, true), pixelsOf(p.goalHeight, p.height, p.scaleY, false));
  DeleteMetaFile(mf);
  return dib;
}

LONG himetricOf(WORD twips) { return static_cast<LONG>(twips) * kHimetricPerInch / kTwipsPerInch; }

}  // namespace

std::vector<uint8_t> dibOfPicture(const Picture& p) {
  if (p.truncated) return {};
  if (p.dib) return checkedDib(p.bytes.data(), p.bytes.size()) ? p.bytes : std::vector<uint8_t>{};
  if (!p.metafile) return {};
  std::vector<uint8_t> dib = onlyDibOf(p.bytes);
  return dib.empty() ? playedMetafile(p) : dib;
}

bool writtenPictureOf(WORD run, Picture* out, PrivateResource* res) {
  const DWORD ref = pictureRefOfRun(run);
  const uint8_t* record = pictureOfRun(run);
  if (!ref || !record) return false;
  const WORD kind = HIWORD(ref), number = static_cast<WORD>(LOWORD(ref) - 1);
  const WORD width = load16(record + pic::kWidth), height = load16(record + pic::kHeight);
  CDBSTATUS st = 0;
  HGLOBAL h = RESMGREXTRACT(&st, kind, number, currentBookEntry());
  reloadBlocks();
  if (!h) return false;
  std::vector<uint8_t> dib;
  if (const void* p = GlobalLock(h)) {
    dib.assign(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + GlobalSize(h));
    GlobalUnlock(h);
  }
  GlobalFree(h);
  *out = Picture{};
  out->bytes = metafileOfDib(dib);
  if (out->bytes.empty()) return false;
  out->metafile = true;
  out->mapping = kAnisotropic;
  out->width = static_cast<SHORT>(std::min<LONG>(himetricOf(width), 0x7FFF));
  out->height = static_cast<SHORT>(std::min<LONG>(himetricOf(height), 0x7FFF));
  out->goalWidth = static_cast<SHORT>(std::min<WORD>(width, 0x7FFF));
  out->goalHeight = static_cast<SHORT>(std::min<WORD>(height, 0x7FFF));
  *res = PrivateResource{};
  res->hasType = res->hasId = true;
  res->type = kind;
  res->id = number;
  return true;
}

}  // namespace ql::text::rtf
