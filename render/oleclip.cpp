// OLE objects on the clipboard: a copied object adds its own formats beside
// the store's object stream ("Native" with its native data, "OwnerLink"
// naming its class, document and item, "ObjectLink" as well for a link, and
// its picture as a metafile picture or a DIB), and an object is made from
// those formats on paste, so that another book, or another program, gets the
// object with its data and picture byte for byte.
//
// Invariants: the clipboard is outside data: every block is read only as far
// as its size, a class, document or item text must end inside its block, a
// picture must pass the DIB check or the metafile player's check, and no
// part is taken past the size a record's data block holds. Nothing is written
// into the object unless the whole image was read.
#include <cstring>
#include <optional>
#include <string>

#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "render/clipdata.h"
#include "render/ole.h"
#include "render/shapes.h"

namespace ql::render::ole {
namespace {

constexpr size_t kMaxClass = 255;

// True when the clipboard's block of that format is more than a record's
// data block holds (no part of it can be pasted into an object).
bool tooLarge(UINT format) {
  HANDLE h = format ? GetClipboardData(format) : 0;
  return h && GlobalSize(h) > kMaxDataBlock;
}

// The bytes of a clipboard block (no more than a record's data block
// holds), or nullopt.
std::optional<std::string> clipBytes(UINT format) {
  HANDLE h = format ? GetClipboardData(format) : 0;
  if (!h || tooLarge(format)) return std::nullopt;
  const DWORD size = GlobalSize(h);
  std::string out;
  if (size) {
    const void* p = GlobalLock(h);
    if (!p) return std::nullopt;
    out.assign(static_cast<const char*>(p), size);
    GlobalUnlock(h);
  }
  return out;
}

// "class\0document\0item\0\0" of a reference "class[,document[,item]]".
std::string linkData(const std::string& reference) {
  std::string parts[3];
  size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    const size_t comma = i < 2 ? reference.find(',', at) : std::string::npos;
    parts[i] = reference.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += p + '\0';
  return out + '\0';
}

// The reference text of link data: the class alone (embedded), or the class,
// document and item (a link; the item left out when empty). Nullopt when a
// text does not end inside the block, the class is empty or too long, or
// the class or document holds a comma.
std::optional<std::string> referenceOfLinkData(const std::string& data, bool link) {
  std::string parts[3];
  size_t at = 0;
  for (std::string& p : parts) {
    const size_t end = data.find('\0', at);
    if (end == std::string::npos) return std::nullopt;
    p = data.substr(at, end - at);
    at = end + 1;
  }
  // The reference separates its parts by commas: a class or document with one cannot be named.
  if (parts[0].empty() || parts[0].size() > kMaxClass || parts[0].find(',') != std::string::npos) return std::nullopt;
  if (!link) return parts[0];
  if (parts[1].empty() || parts[1].find(',') != std::string::npos) return std::nullopt;
  return parts[0] + ',' + parts[1] + (parts[2].empty() ? std::string() : ',' + parts[2]);
}

// Reads the clipboard's picture into the image: a metafile picture first,
// then a DIB. False when one is there but damaged; no picture is no fault.
bool readPicture(OleImage* im) {
  if (HANDLE h = GetClipboardData(CF_METAFILEPICT)) {
    METAFILEPICT pict{};
    const void* p = GlobalSize(h) >= sizeof pict ? GlobalLock(h) : nullptr;
    if (!p) return false;
    std::memcpy(&pict, p, sizeof pict);
    GlobalUnlock(h);
    const HMETAFILE copy = pict.hMF ? CopyMetaFile(pict.hMF, nullptr) : 0;
    HGLOBAL bits = copy ? GetMetaFileBits(copy) : 0;
    if (!bits) return false;
    const DWORD size = GlobalSize(bits);
    const void* b = GlobalLock(bits);
    const bool ok = b && PlatformMetaFileValid(b, size);
    if (ok) im->presentation.assign(static_cast<const char*>(b), size);
    if (b) GlobalUnlock(bits);
    GlobalFree(bits);
    if (!ok) return false;
    im->form = kMetafile;
    im->mapMode = static_cast<WORD>(pict.mm == MM_ANISOTROPIC ? 0 : pict.mm);
    im->frame = RECT{0, 0, pict.xExt, pict.yExt};
    return true;
  }
  if (tooLarge(CF_DIB)) return false;
  if (auto dib = clipBytes(CF_DIB)) {
    if (!IMCHECKDIB(reinterpret_cast<const BYTE*>(dib->data()), static_cast<DWORD>(dib->size()), nullptr, nullptr))
      return false;
    im->form = kDib;
    im->presentation = std::move(*dib);
    return true;
  }
  im->form = kNoPicture;
  return true;
}

// Opens the clipboard unless the caller has it open; closes what it opened.
class ClipboardOpen {
 public:
  ClipboardOpen() : opened_(OpenClipboard(0) != FALSE) {}
  ~ClipboardOpen() {
    if (opened_) CloseClipboard();
  }
  ClipboardOpen(const ClipboardOpen&) = delete;
  ClipboardOpen& operator=(const ClipboardOpen&) = delete;

 private:
  bool opened_;
};

}  // namespace

bool putOnClipboard(CDBSTATUS* st, void* object) {
  auto im = readRecord(st, object);
  if (!im) return false;
  if (im->kind != kStatic) {
    const std::string link = linkData(im->reference);
    // A block holds at least a byte: an object without native data gives none.
    if (!im->native.empty()) putClipBlock(nativeFormat(), clipBlockOf(im->native.data(), im->native.size()));
    putClipBlock(ownerLinkFormat(), clipBlockOf(link.data(), link.size()));
    if (im->kind == kLinked) putClipBlock(objectLinkFormat(), clipBlockOf(link.data(), link.size()));
  }
  if (im->form == kMetafile)
    putMetafilePict(im->presentation.data(), im->presentation.size(),
                    static_cast<int16_t>(im->mapMode ? im->mapMode : MM_ANISOTROPIC),
                    static_cast<int16_t>(im->frame.right - im->frame.left),
                    static_cast<int16_t>(im->frame.bottom - im->frame.top));
  else if (im->form == kDib)
    putClipBlock(CF_DIB, clipBlockOf(im->presentation.data(), im->presentation.size()));
  return true;
}

std::optional<OleImage> imageFromClipboard(CDBSTATUS* st, bool link) {
  ClipboardOpen open;
  OleImage im;
  im.kind = link ? kLinked : kEmbedded;
  auto data = clipBytes(link ? objectLinkFormat() : ownerLinkFormat());
  auto reference = data ? referenceOfLinkData(*data, link) : std::nullopt;
  auto native = clipBytes(nativeFormat());
  if (!reference || (!link && !native) || !readPicture(&im)) {
    // A part too large for the record is refused as writing it would be.
    const bool large = tooLarge(nativeFormat()) || tooLarge(CF_DIB) ||
                       tooLarge(link ? objectLinkFormat() : ownerLinkFormat());
    *st = large ? CDBSTATUS_LAYER_FULL : CDBSTATUS_OLE_DAMAGED;
    return std::nullopt;
  }
  im.reference = *reference;
  if (native) im.native = std::move(*native);
  return im;
}

std::string clipboardObjectClass() {
  ClipboardOpen open;
  auto data = clipBytes(ownerLinkFormat());
  auto reference = data ? referenceOfLinkData(*data, false) : std::nullopt;
  return reference ? classOfReference(*reference) : std::string();
}

}  // namespace ql::render::ole
