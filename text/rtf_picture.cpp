// Pictures of rich text and the bitmaps of field text (see rtf.h).
//
// In: a packed DIB (\dibitmap) is taken as it stands once checked, a PNG
// image (\pngblip) is decoded (at most 4,096 pixels a side); a
// metafile that draws one DIB and nothing else gives that DIB (its pixels as
// written, so a picture we exported comes back the same); any other metafile
// is played into a white bitmap of the picture's goal size (or its size in
// hundredths of a millimetre, scaled). Everything is outside data: a DIB is
// checked whole (the picture drawing's check) before it is used.
//
// Out: a picture run's bitmap resource becomes a metafile that draws it
// (MM_ANISOTROPIC), sized from the picture record's page units, preceded by
// the private group naming the book resource: its kind and number, the
// book's file name and id, and seven words that tell its data apart. A
// picture read back whose group names a bitmap of the importing book with
// that very data takes that bitmap again instead of a copy.
#include <algorithm>
#include <cstring>

#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/surface.h"
#include "ql30utl/units.h"
#include "render/shapes.h"
#include "store/booklist.h"
#include "store/resmgr.h"
#include "text/rtf.h"
#include "text/textpic.h"

namespace ql::text::rtf {
namespace {

constexpr size_t kMetaHeader = 18;        // bytes of a metafile's header
constexpr size_t kRecordHeader = 6;       // size (words, 32 bits) and function
constexpr WORD kAnisotropic = 8;          // \wmetafile8: MM_ANISOTROPIC
constexpr LONG kTwipsPerInch = 1440, kHimetricPerInch = 2540, kPerCent = 100;
constexpr int kMaxPngSide = 4096;  // pixels a side of a bitmap made from a PNG image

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

std::vector<uint8_t> playedMetafile(const Picture& p, size_t room) {
  const int w = pixelsOf(p.goalWidth, p.width, p.scaleX, true), h = pixelsOf(p.goalHeight, p.height, p.scaleY, false);
  constexpr size_t kDibHeader = 40, kBytesPerPixel = 3;
  if (p.bytes.size() < kMetaHeader || w <= 0 || h <= 0 ||
      kDibHeader + (static_cast<size_t>(w) * kBytesPerPixel + 3) / 4 * 4 * static_cast<size_t>(h) > room)
    return {};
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
  std::vector<uint8_t> dib = playedDib(mf, w, h);
  DeleteMetaFile(mf);
  return dib;
}

LONG himetricOf(WORD twips) { return static_cast<LONG>(twips) * kHimetricPerInch / kTwipsPerInch; }

// The data of a resource of the current field's book (empty when it cannot be read).
std::vector<uint8_t> resourceData(WORD kind, WORD number) {
  CDBSTATUS st = 0;
  HGLOBAL h = RESMGREXTRACT(&st, kind, number, currentBookEntry());
  reloadBlocks();
  if (!h) return {};
  std::vector<uint8_t> data;
  if (const void* p = GlobalLock(h)) {
    data.assign(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + GlobalSize(h));
    GlobalUnlock(h);
  }
  GlobalFree(h);
  return data;
}

// The seven words that tell a bitmap's data apart: its size and a checksum
// (two words each, low first), then width, height and bits per pixel of
// its header.
void magicOf(const std::vector<uint8_t>& dib, SHORT out[kMagicWords]) {
  constexpr uint32_t kFnvBasis = 2166136261u, kFnvPrime = 16777619u;
  uint32_t sum = kFnvBasis;
  for (uint8_t b : dib) sum = (sum ^ b) * kFnvPrime;
  const auto size = static_cast<uint32_t>(dib.size());
  const bool header = dib.size() >= 16;
  const uint32_t words[kMagicWords] = {size & 0xFFFF, size >> 16, sum & 0xFFFF, sum >> 16,
                                       header ? load32(dib.data() + 4) & 0xFFFF : 0,
                                       header ? load32(dib.data() + 8) & 0xFFFF : 0, header ? load16(dib.data() + 14) : 0u};
  for (size_t i = 0; i < kMagicWords; ++i) out[i] = static_cast<SHORT>(static_cast<uint16_t>(words[i]));
}

// The file name of a book, without its folder (empty for a book never saved).
std::string fileNameOf(const CDBBOOKENTRY& book) {
  const std::string p(book.szPath.data(), strnlen(book.szPath.data(), book.szPath.size()));
  const size_t cut = p.find_last_of("\\/:");
  return cut == std::string::npos ? p : p.substr(cut + 1);
}

}  // namespace

std::vector<uint8_t> dibOfPicture(const Picture& p, size_t room) {
  if (p.truncated) return {};
  if (p.png) {
    std::vector<uint8_t> dib = ql::platform::gdi::DibOfPng(p.bytes.data(), p.bytes.size(), kMaxPngSide, room);
    return checkedDib(dib.data(), dib.size()) ? dib : std::vector<uint8_t>{};
  }
  if (p.dib) return p.bytes.size() <= room && checkedDib(p.bytes.data(), p.bytes.size()) ? p.bytes : std::vector<uint8_t>{};
  if (!p.metafile) return {};
  std::vector<uint8_t> dib = onlyDibOf(p.bytes);
  if (dib.size() > room) return {};
  return dib.empty() ? playedMetafile(p, room) : dib;
}

bool writtenPictureOf(WORD run, Picture* out, PrivateResource* res) {
  const DWORD ref = pictureRefOfRun(run);
  const uint8_t* record = pictureOfRun(run);
  if (!ref || !record) return false;
  const WORD kind = HIWORD(ref), number = static_cast<WORD>(LOWORD(ref) - 1);
  const WORD width = load16(record + pic::kWidth), height = load16(record + pic::kHeight);
  const std::vector<uint8_t> dib = resourceData(kind, number);
  if (dib.empty()) return false;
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
  if (const CDBBOOKENTRY* book = ql::store::bookEntryOf(currentBookEntry())) {
    res->bookName = fileNameOf(*book);
    res->hasBookId = true;
    res->bookId = static_cast<LONG>(book->idBook);
  }
  res->hasMagic = true;
  magicOf(dib, res->magic);
  return true;
}

WORD resourceNamed(const PrivateResource& r, BitmapMagics* known) {
  if (!r.hasType || !r.hasId || !r.hasMagic || r.type != RES_BITMAP) return 0;
  auto it = known->find(r.id);
  if (it == known->end()) {
    std::array<SHORT, kMagicWords> magic{};  // all 0 for a bitmap that cannot be read: the size word never matches
    const std::vector<uint8_t> data = resourceData(r.type, r.id);
    if (!data.empty()) magicOf(data, magic.data());
    it = known->emplace(r.id, magic).first;
  }
  const bool readable = it->second[0] || it->second[1];
  return readable && std::equal(it->second.begin(), it->second.end(), r.magic) ? static_cast<WORD>(r.id + 1) : 0;
}

}  // namespace ql::text::rtf
