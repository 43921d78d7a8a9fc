// fuzz-libs: ql30bas
// OLE object data on the clipboard comes from whatever put it there: link
// data whose texts may not end, native data of any size, a picture that may
// not be one, a metafile picture of any mapping mode and extents, or too
// short to be one. The reader must refuse what is damaged (status 130, or
// 16 for a part no record holds) and give back only what it checked: a
// class, and a picture the DIB check or the metafile player takes. An image
// it gives back must write into a record and read back the same, and its
// natural size must be one a page takes.
//
// Input: a mode byte (bit 0 a link, bit 1 the picture as a metafile
// picture), the lengths of the native data and of the link data (16 bits
// each), the metafile picture's mapping mode, width and height (16 bits
// each) and the length of its block (8 bits), then the native data, the
// link data and the picture's bytes.
#include <cstdint>
#include <cstring>
#include <string>

#include "graphic_fuzz.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "render/clipdata.h"
#include "render/ole.h"
#include "render/shapes.h"
#include "store/objfile.h"

namespace {

using namespace ql::render::ole;

// The metafile picture's own fields, as the input gives them.
struct PictFields {
  int16_t mm, xExt, yExt;
  size_t blockLength;  // of the METAFILEPICT block (at most its size)
};

void putPicture(bool metafile, const PictFields& f, const uint8_t* p, size_t n) {
  if (!metafile) {
    SetClipboardData(CF_DIB, ql::render::clipBlockOf(p, n));
    return;
  }
  HGLOBAL bits = ql::render::clipBlockOf(p, n);
  const HMETAFILE mf = bits ? SetMetaFileBits(bits) : 0;
  if (!mf && bits) GlobalFree(bits);
  METAFILEPICT pict{f.mm, f.xExt, f.yExt, mf};
  HGLOBAL block = ql::render::clipBlockOf(&pict, std::min(f.blockLength, sizeof pict));
  if (!SetClipboardData(CF_METAFILEPICT, block)) {
    if (block) GlobalFree(block);
    if (mf) DeleteMetaFile(mf);
  }
}

// An accepted image writes into a fresh record and reads back the same;
// its natural size is one a page takes.
void writeAndReadBack(const OleImage& im) {
  const auto natural = naturalPixels(im, 96, 96);
  if (natural && (natural->cx < 0 || natural->cy < 0)) __builtin_trap();
  CDBSTATUS st = 0;
  HOBJFILE f = OBJFILECREATE(&st, OBJKIND_BOOK);
  if (!f) return;
  OBJID page = OBJNEWSEG(&st, f, 5, 64);
  uint8_t* seg = page ? static_cast<uint8_t*>(OBJLOCK(&st, f, page)) : nullptr;
  if (seg) {
    auto* rec = static_cast<uint8_t*>(OBJNEWNEAR(&st, seg, MAKELONG(static_cast<WORD>(kRecordSize + 2), kType)));
    if (rec) {
      std::memset(rec, 0, kRecordSize);
      CDBSTATUS ws = 0;
      if (writeRecord(&ws, rec, im)) {
        const auto back = readRecord(&ws, rec);
        if (!back || back->reference != im.reference || back->native != im.native ||
            back->presentation != im.presentation || back->form != im.form)
          __builtin_trap();
      } else if (ws == 0) {
        __builtin_trap();  // a refusal names its reason
      }
      CDBSTATUS ls = 0;
      OBJFREENEAR(&ls, seg, LOWORD(OBJOPTOOH(&ls, rec)));
    }
    OBJUNLOCK(&st, seg);
  }
  OBJFILECLOSE(&st, f, TRUE);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qlfuzz::startGraphics(false);
  constexpr size_t kHead = 12;
  if (size < kHead || size > 8000) return 0;
  const bool link = data[0] & 1, metafile = data[0] & 2;
  auto word = [data](size_t at) { return static_cast<uint16_t>(data[at] | data[at + 1] << 8); };
  const size_t nNative = std::min<size_t>(word(1), size - kHead);
  const size_t nLink = std::min<size_t>(word(3), size - kHead - nNative);
  const PictFields fields{static_cast<int16_t>(word(5)), static_cast<int16_t>(word(7)), static_cast<int16_t>(word(9)),
                          data[11]};
  const uint8_t* native = data + kHead;
  const uint8_t* linkData = native + nNative;
  const uint8_t* picture = linkData + nLink;
  const size_t nPicture = size - kHead - nNative - nLink;
  if (!OpenClipboard(0)) return 0;
  EmptyClipboard();
  if (nNative) SetClipboardData(nativeFormat(), ql::render::clipBlockOf(native, nNative));
  SetClipboardData(link ? objectLinkFormat() : ownerLinkFormat(), ql::render::clipBlockOf(linkData, nLink));
  putPicture(metafile, fields, picture, nPicture);
  CDBSTATUS st = 0;
  const auto image = imageFromClipboard(&st, link);
  if (!image && st != CDBSTATUS_OLE_DAMAGED && st != CDBSTATUS_LAYER_FULL) __builtin_trap();
  if (image) {
    if (classOfReference(image->reference).empty() || image->native.size() != nNative) __builtin_trap();
    const auto* bits = reinterpret_cast<const BYTE*>(image->presentation.data());
    const auto n = static_cast<DWORD>(image->presentation.size());
    if (image->form == kDib && !IMCHECKDIB(bits, n, nullptr, nullptr)) __builtin_trap();
    if (image->form == kMetafile && !PlatformMetaFileValid(bits, n)) __builtin_trap();
  }
  EmptyClipboard();
  CloseClipboard();
  if (image) writeAndReadBack(*image);
  return 0;
}

