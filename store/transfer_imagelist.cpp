// The stored pictures of a layer in its layer part: after the named values
// (which carry no ":IMAGELIST", whose data items belong to the book written
// from), word n, the number of pictures (0: none, nothing more); then a
// block of the list record (8 + 53·n bytes, kind 3) and a block of each
// picture's packed data in list order. The image store reads them into new
// data items of the destination book (IMSTORELOADLIST, installed through
// setImageListReader); without it the pictures are passed over.
//
// Invariants: the writer only reads, and writes no pictures at all when the
// list or a data item does not read back whole (the pictures only spare a
// redraw). The reader checks every length before it takes a byte.
#include <vector>

#include "store/layerclass.h"
#include "store/named.h"
#include "store/pagelist.h"
#include "store/stream.h"
#include "store/transfer.h"
#include "store/transfer_internal.h"

namespace ql::store {

namespace {
constexpr char kListName[] = ":IMAGELIST";
constexpr WORD kListKind = 3, kListCount = 6;
constexpr DWORD kListHead = 8, kEntryBytes = 53;
constexpr WORD kEntryItem = 0, kEntryPacked = 12;

ImageListReader& reader() {
  static ImageListReader r = nullptr;
  return r;
}
}  // namespace

ImageListReader setImageListReader(ImageListReader r) {
  const ImageListReader old = reader();
  reader() = r;
  return old;
}

}  // namespace ql::store

namespace ql::store::xfer {

bool writeImageList(CDBSTATUS* st, STREAMWRITER* w, const BYTE* layer) {
  auto none = [&] { return STREAMWRITEWORD(w, 0) || fail(st, CDBSTATUS_NO_MEMORY); };
  const WORD table = ql::load16(layer + LAYER_NAMEDVALUES);
  NAMEDVALUEREQ req{};
  req.lpName = kListName;
  req.cbData = 0xFFFFFFFFu;  // the size is asked
  CDBSTATUS ns = 0;
  void* l = const_cast<BYTE*>(layer);
  if (!table || !CDBGETNAMEDVALUEDATA(&ns, l, table, &req) || req.cbData < kListHead) return none();
  std::vector<BYTE> rec(req.cbData);
  req.lpData = rec.data();
  if (!CDBGETNAMEDVALUEDATA(&ns, l, table, &req) || req.cbData != rec.size()) return none();
  const WORD n = ql::load16(rec.data() + kListCount);
  if (ql::load16(rec.data()) != kListKind || !n || kListHead + DWORD(n) * kEntryBytes > rec.size()) return none();
  rec.resize(kListHead + DWORD(n) * kEntryBytes);
  CDBSTATUS fs = 0;
  const HOBJFILE file = OBJGETFILE(&fs, layer);
  std::vector<std::vector<BYTE>> data(n);
  for (WORD i = 0; i < n; ++i) {
    const BYTE* e = rec.data() + kListHead + i * kEntryBytes;
    const WORD item = ql::load16(e + kEntryItem);
    const DWORD packed = ql::load32(e + kEntryPacked);
    CDBSTATUS hs = 0;
    if (!item || !packed || HUGEGETDATA(&hs, file, nullptr, item, 0) < packed) return none();
    data[i].resize(packed);
    if (HUGEGETDATA(&hs, file, data[i].data(), item, packed) != packed || hs) return none();
  }
  if (!STREAMWRITEWORD(w, n) || !STREAMWRITEBLOCK(w, rec.data(), static_cast<DWORD>(rec.size())))
    return fail(st, CDBSTATUS_NO_MEMORY);
  for (const auto& d : data)
    if (!STREAMWRITEBLOCK(w, d.data(), static_cast<DWORD>(d.size()))) return fail(st, CDBSTATUS_NO_MEMORY);
  return true;
}

bool readImageList(CDBSTATUS* st, STREAMREADER* r, BYTE* layer) {
  const WORD n = STREAMREADWORD(st, r);
  if (*st) return false;
  if (!n) return true;
  DWORD bytes = 0;
  if (!peekBlock(st, r, &bytes)) return false;
  if (bytes != kListHead + DWORD(n) * kEntryBytes) return fail(st, CDBSTATUS_DAMAGED);
  std::vector<BYTE> rec(bytes);
  r->lPos += 4;
  if (!STREAMREADBYTES(r, rec.data(), bytes)) return fail(st, CDBSTATUS_STREAM_SHORT);
  if (ql::load16(rec.data() + kListCount) != n) return fail(st, CDBSTATUS_DAMAGED);
  if (ImageListReader load = reader()) {
    CDBSTATUS ls = 0;
    if (load(&ls, rec.data(), bytes, r, layer)) return true;
    return fail(st, ls ? ls : CDBSTATUS_DAMAGED);
  }
  for (WORD i = 0; i < n; ++i) {
    DWORD size = 0;
    if (!peekBlock(st, r, &size)) return false;
    r->lPos += 4 + size;
  }
  return true;
}

}  // namespace ql::store::xfer
