// fuzz-libs: ql30bas
// The stored pictures of a background come from the book: its ":IMAGELIST"
// record (kind, key, count, sizes, palette offsets, device keys) and the
// packed data its entries name may be anything. Checking, looking up, making
// a bitmap (with the palette of its palette block) and listing must stay
// inside the list and the data, end, and make nothing of an entry whose
// sizes, data and palette block do not agree.
//
// Input: a flag byte (bit 0: every entry takes this display's key; bit 1:
// the first entry names the data item made from the input, with its size),
// a length word, that many bytes of list, then the packed data.
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "book_file.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "render/imagestore.h"
#include "store/client.h"
#include "store/layerclass.h"
#include "store/named.h"
#include "store/objfile.h"
#include "store/pagelist.h"
#include "stream_book.h"

namespace {

constexpr size_t kMaxInput = 4096;
// Entry fields the input may be given this display's key in.
constexpr WORD kItem = 0, kItemSize = 2, kWidth = 6, kHeight = 8, kPackedSize = 12, kBits = 28, kPlanes = 29,
               kDpiX = 30, kDpiY = 32;

struct Layer {
  HOBJFILE file = 0;
  BYTE* record = nullptr;
  BYTE bits = 0, planes = 0;
  WORD dpiX = 0, dpiY = 0;
};

Layer& layerOnce() {
  static Layer l = [] {
    static qlfuzz::NewBook book;
    Layer out;
    CDBSTATUS st = 0;
    out.file = OBJGETFILE(&st, book.entry->lpBook);
    LAYERCREATEREC rec{};
    rec.hFile = out.file;
    rec.bkgndNumber = 2;
    const OBJID id = CDBNEWBACKGROUNDOBJECT(&st, &rec);
    QLFUZZ_REQUIRE(id != 0);
    out.record = static_cast<BYTE*>(OBJLOCK(&st, out.file, id));
    QLFUZZ_REQUIRE(out.record != nullptr);
    HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    QLFUZZ_REQUIRE(ic != 0);
    out.bits = static_cast<BYTE>(GetDeviceCaps(ic, BITSPIXEL));
    out.planes = static_cast<BYTE>(GetDeviceCaps(ic, PLANES));
    out.dpiX = static_cast<WORD>(GetDeviceCaps(ic, LOGPIXELSX));
    out.dpiY = static_cast<WORD>(GetDeviceCaps(ic, LOGPIXELSY));
    DeleteDC(ic);
    // In monochrome drawing the store counts one bit and one plane.
    const auto& start = ql::store::startState();
    if (start.initialised && !start.colourDisplay) out.bits = out.planes = 1;
    return out;
  }();
  return l;
}

void putList(BYTE* layer, std::vector<BYTE>& list) {
  NAMEDVALUEREQ req{};
  req.lpName = IMLIST_NAME;
  req.lpData = list.data();
  req.cbData = static_cast<DWORD>(list.size());
  CDBSTATUS st = 0;
  ql::store16(layer + LAYER_NAMEDVALUES, CDBSETNAMEDVALUE(&st, layer, ql::load16(layer + LAYER_NAMEDVALUES), &req));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > kMaxInput) return 0;
  Layer& l = layerOnce();
  const BYTE flags = data[0];
  const size_t listBytes = std::min<size_t>(ql::load16(data + 1), size - 3);
  std::vector<BYTE> list(data + 3, data + 3 + listBytes);
  const BYTE* packed = data + 3 + listBytes;
  const DWORD packedBytes = static_cast<DWORD>(size - 3 - listBytes);

  CDBSTATUS st = 0;
  WORD item = 0;
  if (packedBytes) {
    item = HUGENEWDATA(&st, l.file, packedBytes);
    QLFUZZ_REQUIRE(item != 0);
    QLFUZZ_REQUIRE(HUGEPUTDATA(&st, l.file, item, packed, packedBytes) == packedBytes);
  }
  const size_t entries = list.size() >= IMLIST_HEAD ? (list.size() - IMLIST_HEAD) / IMLIST_ENTRY : 0;
  for (size_t i = 0; i < entries; ++i) {
    BYTE* e = list.data() + IMLIST_HEAD + i * IMLIST_ENTRY;
    if (flags & 1) {
      e[kBits] = l.bits;
      e[kPlanes] = l.planes;
      ql::store16(e + kDpiX, l.dpiX);
      ql::store16(e + kDpiY, l.dpiY);
    }
    if ((flags & 2) && i == 0 && item) {
      ql::store16(e + kItem, item);
      ql::store32(e + kItemSize, packedBytes);
      ql::store32(e + kPackedSize, packedBytes);
    }
  }
  putList(l.record, list);

  const DWORD key = ql::render::imageStoreKey(l.record);
  for (size_t i = 0; i < entries; ++i) {
    const BYTE* e = list.data() + IMLIST_HEAD + i * IMLIST_ENTRY;
    const WORD w = ql::load16(e + kWidth), h = ql::load16(e + kHeight);
    const WORD check = IMSTORECHECK(l.record, w, h, key);
    QLFUZZ_REQUIRE(check <= 2);
    for (DWORD found : {IMSTORELOOKUP(w, h, l.record), DWORD(MAKELONG(static_cast<WORD>(i + 1), IMLOOKUP_LISTED))}) {
      HPALETTE palette = 0;
      HBITMAP bitmap = IMSTOREMAKEBITMAP(l.record, found, &palette);
      if (bitmap) {
        BITMAP bm{};
        QLFUZZ_REQUIRE(GetObject(bitmap, sizeof bm, &bm) && bm.bmWidth == w && bm.bmHeight == h);
        DeleteObject(bitmap);
      } else {
        QLFUZZ_REQUIRE(palette == 0);
      }
      if (palette) DeleteObject(palette);
    }
  }
  HGLOBAL info = 0;
  IMSTOREGETINFO(&st, l.record, &info);
  if (info) GlobalFree(info);
  (void)ql::render::storedImageFits(l.record);

  // The list goes (the items it names are not the input's to free), and
  // with it the loaded pictures; the input's item goes too.
  IMSTOREDISCARD(l.record, 1);
  if (item) HUGEFREEDATA(&st, l.file, item);
  return 0;
}
