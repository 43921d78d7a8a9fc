// fuzz-libs: ql30bas
// OLE objects come from books and from streams (the clipboard, a
// description): a damaged stream image must be refused by the loader, and a
// damaged type-39 record must answer status 130 to every reader, never read
// past its near objects. An image that loads must save back to the same
// bytes it was read from.
//
// Input: a mode byte, then either a stream image (even mode) or the
// record's bytes followed by its data block's bytes (odd mode: the second
// byte splits them; the record's links may point anywhere in the segment).
#include <cstdint>
#include <cstring>
#include <string>

#include "graphic_fuzz.h"
#include "render/ole.h"
#include "store/dispatch.h"
#include "store/objfile.h"
#include "store/propids.h"

namespace {

using namespace ql::render::ole;

void fromStream(uint8_t* rec, const uint8_t* data, size_t size) {
  QlOleStream in;
  if (!openMemoryStream(&in)) return;
  OLEWRITE(&in.base, data, static_cast<DWORD>(size));
  rewindStream(&in);
  CDBSTATUS st = 0;
  if (OLEOBJLOADFROMSTREAM(&st, rec, &in.base)) {
    // What loaded saves back to the bytes it came from.
    const DWORD used = in.lPos;
    QlOleStream out;
    if (openMemoryStream(&out)) {
      if (!OLEOBJSAVETOSTREAM(&st, rec, &out.base) || out.lSize != used) __builtin_trap();
      std::string a(used, '\0');
      rewindStream(&out);
      OLEREAD(&out.base, a.data(), used);
      if (std::memcmp(a.data(), data, used) != 0) __builtin_trap();
      closeStream(&out);
    }
  }
  closeStream(&in);
}

void readers(uint8_t* rec) {
  char buf[300];
  for (WORD id :
       {GOPROP_UPDATETYPE, GOPROP_UPTODATE, GOPROP_REFERENCE, GOPROP_OLEINSERTED, GOPROP_OLELINKSTATE, GOPROP_ACTION}) {
    CDBSTATUS ps = 0;
    OLEGETPROP(&ps, rec, id, reinterpret_cast<OBJARG>(buf), sizeof buf);
  }
  CDBSTATUS st = 0;
  const auto image = readRecord(&st, rec);
  if (!image && st != CDBSTATUS_OLE_DAMAGED) __builtin_trap();
  // A sound record saves unless it names no class a stream can carry.
  const std::string cls = image ? classOfReference(image->reference) : std::string();
  const bool savable = image && !cls.empty() && cls.size() <= 255;
  QlOleStream out;
  if (openMemoryStream(&out)) {
    if (OLEOBJSAVETOSTREAM(&st, rec, &out.base) != (savable ? TRUE : FALSE)) __builtin_trap();
    closeStream(&out);
  }
  OLEOBJSIZETONATURAL(&st, rec);
  OLEOBJUPDATE(&st, rec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qlfuzz::startGraphics(false);
  if (size < 2 || size > 4000) return 0;
  const bool recordMode = data[0] & 1;
  const size_t split = data[1];
  data += 2;
  size -= 2;
  qlfuzz::PageSegment book;
  CDBSTATUS& st = book.st;
  uint8_t* seg = book.seg;
  if (seg) {
    auto* rec = static_cast<uint8_t*>(OBJNEWNEAR(&st, seg, MAKELONG(static_cast<WORD>(kRecordSize + 2), kType)));
    if (rec && !recordMode) {
      std::memset(rec, 0, kRecordSize);
      fromStream(rec, data, size);
      readers(rec);
    } else if (rec) {
      const size_t head = std::min<size_t>(split, std::min<size_t>(size, kRecordSize));
      std::memset(rec, 0, kRecordSize);
      std::memcpy(rec, data, head);
      if (size > head) {
        auto* block = static_cast<uint8_t*>(OBJNEWNEAR(&st, seg, MAKELONG(static_cast<WORD>(size - head + 2), 0)));
        if (block) std::memcpy(block, data + head, size - head);
      }
      readers(rec);
    }
    if (rec) {
      CDBSTATUS ls = 0;
      OBJFREENEAR(&ls, seg, LOWORD(OBJOPTOOH(&ls, rec)));  // the class's teardown follows the links
    }
  }
  return 0;
}
