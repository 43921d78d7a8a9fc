// The picture parts of transfer items: pictures and paint objects, and the
// picture records of picture runs in field text, carry the resource that
// holds their data by value (a resource item with the book's
// identification), so that a copy within the book takes one more use of the
// same resource and a copy into another book imports it. A picture run's item
// is its 18-byte record (its run-time words 0), then that resource item; the
// reader takes only a record a field will load (a bitmap, sides within the
// largest, a drop within its height).
//
// Invariants: the writer only reads; the reader stores the new number only
// once the resource is had, and notes the use it took so that a failed read
// gives it back.
#include "store/resmgr.h"
#include <cstring>

#include "store/booklist.h"
#include "store/members.h"
#include "store/transfer_internal.h"

namespace ql::store::xfer {

namespace {
constexpr WORD kPaintObject = 21, kPicture = 25;
// The picture record of a picture run of field text: resource kind, number
// (as the list gives it), then words only the running program means (book
// entry, the resource's data object, the bound image).
constexpr WORD kRunPicKind = 0, kRunPicNumber = 2, kRunPicBook = 4, kRunPicData = 6, kRunPicWidth = 10,
               kRunPicHeight = 12, kRunPicImage = 14, kRunPicDrop = 16;
// The largest side of a picture in text (page units), as a field loads it.
constexpr WORD kRunPicMaxSide = 0x7FFF;

// Whether a picture record read from a stream is one a field will load: a
// bitmap, sides within the largest, a drop within its height.
bool runPictureSound(const BYTE* p) {
  const WORD height = ql::load16(p + kRunPicHeight);
  return ql::load16(p + kRunPicKind) == RES_BITMAP && ql::load16(p + kRunPicWidth) <= kRunPicMaxSide &&
         height <= kRunPicMaxSide && ql::load16(p + kRunPicDrop) <= height;
}
}  // namespace

bool isPicture(WORD type) { return type == kPaintObject || type == kPicture; }

bool writePictureParts(CDBSTATUS* st, STREAMWRITER* w, const BYTE* obj) {
  const WORD stored = ql::load16(obj + XFER_PICNUMBER);
  if (!stored) return true;
  const WORD kind = ql::load16(obj + XFER_PICKIND);
  if (kind >= RES_KINDS) return fail(st, CDBSTATUS_DAMAGED);
  CDBSTATUS fs = 0;
  return CDBWRITERESREF(st, w, OBJGETFILE(&fs, obj), kind, static_cast<WORD>(stored - 1), TRUE) != 0;
}

bool readPictureParts(CDBSTATUS* st, STREAMREADER* r, BYTE* owner, WORD h, const std::vector<BYTE>& stored, Made& made) {
  const WORD number = ql::load16(stored.data() + XFER_PICNUMBER);
  if (!number) return true;
  const WORD kind = ql::load16(stored.data() + XFER_PICKIND);
  if (kind >= RES_KINDS) return fail(st, CDBSTATUS_DAMAGED);
  CDBSTATUS fs = 0;
  const WORD got = readResource(st, r, OBJGETFILE(&fs, owner), kind, static_cast<WORD>(number - 1), made);
  if (!got) return false;
  ql::store16(segmentBase(owner) + h + XFER_PICNUMBER, static_cast<WORD>(got + 1));
  return true;
}

bool writeRunPicture(CDBSTATUS* st, STREAMWRITER* w, const BYTE* base, WORD record) {
  DWORD have = 0;
  const BYTE* p = nearAt(base, record, &have);
  if (!p || have < XFER_RUNPICTURE_BYTES) return fail(st, CDBSTATUS_DAMAGED);
  const WORD kind = ql::load16(p + kRunPicKind), number = ql::load16(p + kRunPicNumber);
  if (kind >= RES_KINDS || !number) return fail(st, CDBSTATUS_DAMAGED);
  BYTE copy[XFER_RUNPICTURE_BYTES];
  std::memcpy(copy, p, sizeof copy);
  ql::store16(copy + kRunPicBook, 0);
  ql::store32(copy + kRunPicData, 0);
  ql::store16(copy + kRunPicImage, 0);
  if (!STREAMWRITEBLOCK(w, copy, sizeof copy)) return fail(st, CDBSTATUS_NO_MEMORY);
  CDBSTATUS fs = 0;
  return CDBWRITERESREF(st, w, OBJGETFILE(&fs, base + record), kind, number, TRUE) != 0;
}

WORD readRunPicture(CDBSTATUS* st, STREAMREADER* r, BYTE* owner, Made& made) {
  const WORD h = readNear(st, r, 0, owner, XFER_RUNPICTURE_BYTES, made);
  if (!h) return 0;
  BYTE* p = segmentBase(owner) + h;
  const WORD kind = ql::load16(p + kRunPicKind), number = ql::load16(p + kRunPicNumber);
  const bool sound = runPictureSound(p);
  ql::store16(p + kRunPicNumber, 0);
  ql::store16(p + kRunPicBook, 0);
  ql::store32(p + kRunPicData, 0);
  ql::store16(p + kRunPicImage, 0);
  if (!sound || !number) return fail(st, CDBSTATUS_DAMAGED), 0;
  CDBSTATUS fs = 0;
  const HOBJFILE file = OBJGETFILE(&fs, owner);
  const WORD got = readResource(st, r, file, kind, number, made);
  if (!got) return 0;
  p = segmentBase(owner) + h;
  ql::store16(p + kRunPicNumber, got);
  ql::store16(p + kRunPicBook, CDBFINDBOOKBYFILE(file));
  ql::store32(p + kRunPicData, RESMGRGETRESOURCEID(&fs, file, kind, got));
  return h;
}

}  // namespace ql::store::xfer
