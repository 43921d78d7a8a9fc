// Picture records of field text (see textpic.h): making and freeing them,
// their checks when a field loads, their measures in a line, binding them to
// images and drawing those.
#include "text/textpic.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ql30utl/units.h"
#include "render/gobject.h"
#include "render/resdata.h"
#include "render/shapes.h"
#include "store/booklist.h"
#include "store/resmgr.h"
#include "text/layout.h"

namespace ql::text {
namespace {


// One image this process bound to one record: the record is named by its
// file, its owner and its handle, so that a bound-image word read from a
// book (another session's) is never taken for one.
struct Binding {
  HOBJFILE file;
  OBJID owner;
  WORD record;
  WORD image;
  WORD kind;
  WORD stored;
  OBJID data;  // the resource's data object when bound
};
std::vector<Binding>& bindings() {
  static std::vector<Binding> b;
  return b;
}

// A record whose picture could not be bound (its data damaged or gone):
// painting does not try it again until the layer is bound again, the
// record is freed, or it names another picture.
struct FailedBind {
  HOBJFILE file;
  OBJID owner;
  WORD record;
  WORD kind;
  WORD stored;
  OBJID data;
};
std::vector<FailedBind>& failedBinds() {
  static std::vector<FailedBind> f;
  return f;
}

HOBJFILE fileOf(const void* inSegment) {
  CDBSTATUS st = 0;
  return inSegment ? OBJGETFILE(&st, inSegment) : 0;
}
OBJID idOf(const void* object) {
  CDBSTATUS st = 0;
  return object ? OBJOPTOOH(&st, object) : 0;
}
uint8_t* segmentBaseOf(const void* object) {
  const OBJID id = idOf(object);
  return id ? const_cast<uint8_t*>(static_cast<const uint8_t*>(object)) - LOWORD(id) : nullptr;
}

std::vector<Binding>::iterator bindingOf(HOBJFILE file, OBJID owner, WORD record) {
  return std::find_if(bindings().begin(), bindings().end(), [&](const Binding& b) {
    return b.file == file && b.owner == owner && b.record == record;
  });
}

// Gives back the image bound to a record of a segment, if this process bound one.
void unbind(const void* segment, WORD record) {
  const HOBJFILE file = fileOf(segment);
  auto it = bindingOf(file, idOf(segment), record);
  if (it == bindings().end()) return;
  CDBSTATUS st = 0;
  RESMGRRELEASEGDIOBJECT(&st, it->image, file, it->kind, it->stored);
  bindings().erase(it);
  if (uint8_t* base = segmentBaseOf(segment)) store16(base + record + pic::kImage, 0);
}

WORD storedOf(const uint8_t* r) { return static_cast<WORD>(load16(r + pic::kNumber) + 1); }

// The failure remembered for a record of a segment.
std::vector<FailedBind>::iterator failureOf(const void* segment, WORD record) {
  const HOBJFILE file = fileOf(segment);
  const OBJID owner = idOf(segment);
  return std::find_if(failedBinds().begin(), failedBinds().end(), [&](const FailedBind& f) {
    return f.file == file && f.owner == owner && f.record == record;
  });
}

void forgetFailure(const void* segment, WORD record) {
  auto it = failureOf(segment, record);
  if (it != failedBinds().end()) failedBinds().erase(it);
}

// Whether binding the record of the current field failed before, for the
// picture it names now.
bool failedBefore(WORD record) {
  const FLDCURRENT& c = current();
  auto it = failureOf(c.lpOwner, record);
  if (it == failedBinds().end()) return false;
  const uint8_t* r = c.lpOwnerBase + record;
  return it->kind == load16(r + pic::kKind) && it->stored == storedOf(r) && it->data == load32(r + pic::kResId);
}

void rememberFailure(WORD record) {
  const FLDCURRENT& c = current();
  forgetFailure(c.lpOwner, record);
  const uint8_t* r = c.lpOwnerBase + record;
  failedBinds().push_back(FailedBind{fileOf(c.lpOwner), idOf(c.lpOwner), record, load16(r + pic::kKind), storedOf(r),
                                     load32(r + pic::kResId)});
}

// The image bound to a record of the current field, 0 when none. A binding
// left from a book that was closed without its fields being torn down may
// stand at the same place as a record of another book: that record does not
// name its image (a new record names none) or its resource, and is unbound.
WORD boundImage(WORD record) {
  const FLDCURRENT& c = current();
  auto it = bindingOf(fileOf(c.lpOwner), idOf(c.lpOwner), record);
  if (it == bindings().end()) return 0;
  const uint8_t* r = c.lpOwnerBase + record;
  if (load16(r + pic::kImage) != it->image || it->kind != load16(r + pic::kKind) || it->stored != storedOf(r) ||
      it->data != load32(r + pic::kResId))
    return 0;
  return it->image;
}

// A context like the screen, for images bound without a view.
HDC screenContext() {
  static HDC dc = CreateCompatibleDC(0);
  return dc;
}

const uint8_t* recordAt(WORD record) {
  const FLDCURRENT& c = current();
  return record && c.lpOwnerBase ? c.lpOwnerBase + record : nullptr;
}

// The size of a bitmap resource in page units; false when the data is no
// bitmap the picture drawing draws.
bool pictureSize(const void* anyObject, WORD kind, WORD stored, WORD* width, WORD* height) {
  ql::render::LockedResource res(ql::render::GraphicObjectView::of(const_cast<void*>(anyObject)), kind, stored);
  LONG w = 0, h = 0;
  if (!IMCHECKDIB(res.data(), res.size(), &w, &h)) return false;
  const int px = CXTTOPXT(1), py = CYTTOPYT(1);  // page units of one pixel
  if (int64_t{w} * px > pic::kMaxSide || int64_t{h} * py > pic::kMaxSide) return false;
  *width = static_cast<WORD>(CXTTOPXT(static_cast<SHORT>(w)));
  *height = static_cast<WORD>(CYTTOPYT(static_cast<SHORT>(h)));
  return true;
}

// Binds one record of the current field to an image made for the view.
bool bindRecord(WORD record, HDC view, CDBSTATUS* st) {
  FLDCURRENT& c = current();
  const HOBJFILE file = fileOf(c.lpOwner);
  const uint8_t* r = recordAt(record);
  if (!file || !r) {
    *st = CDBSTATUS_BAD_RESOURCE_REF;
    return false;
  }
  const WORD kind = load16(r + pic::kKind), stored = storedOf(r);
  const DWORD image = RESMGRGETGDIOBJECT(st, file, kind, stored, view ? view : screenContext());
  reloadBlocks();
  if (!image) {
    if (!*st) *st = CDBSTATUS_BAD_RESOURCE_REF;
    return false;
  }
  // A binding left behind for this very place is another book's: given back.
  unbind(c.lpOwner, record);
  uint8_t* w = c.lpOwnerBase + record;  // the segment may have moved
  bindings().push_back(Binding{file, idOf(c.lpOwner), record, static_cast<WORD>(image), kind, stored, load32(w + pic::kResId)});
  store16(w + pic::kImage, static_cast<WORD>(image));
  store16(w + pic::kBook, CDBFINDBOOKBYFILE(file));
  return true;
}

}  // namespace

void bindPicturesForDrawing(HDC view, bool retryFailed) {
  for (WORD i = 0, n = FLDRUNCOUNT(); i < n; ++i) {
    const WORD record = FLDRUNPICTURE(i);
    if (!record || boundImage(record)) continue;
    if (retryFailed) forgetFailure(current().lpOwner, record);
    else if (failedBefore(record)) continue;
    CDBSTATUS st = 0;
    if (!bindRecord(record, view, &st)) rememberFailure(record);  // a damaged one stays unbound
  }
}

bool pictureRunsSound(const uint8_t* inSegment, const uint8_t* table, WORD count, WORD textLength,
                      const std::vector<WORD>& notRecords) {
  std::vector<WORD> seen(notRecords);
  for (WORD i = 0; i < count; ++i) {
    const uint8_t* r = table + kBlockHead + i * kRunSize;
    if (!(r[run::kFlags] & run::kPicture)) continue;
    const WORD start = load16(r + run::kStart);
    const WORD end = i + 1 < count ? load16(r + kRunSize + run::kStart) : textLength;
    const WORD record = load16(r + run::kExtra);
    if (end != start + 1 || plainObjectSize(inSegment, record) < pic::kSize) return false;
    if (std::find(seen.begin(), seen.end(), record) != seen.end()) return false;
    seen.push_back(record);
    const uint8_t* p = segmentBaseOf(inSegment) + record;
    if (load16(p + pic::kKind) != RES_BITMAP || load16(p + pic::kWidth) > pic::kMaxSide ||
        load16(p + pic::kHeight) > pic::kMaxSide || load16(p + pic::kDrop) > load16(p + pic::kHeight))
      return false;
  }
  return true;
}

const uint8_t* pictureOfRun(WORD run) { return FLDRUNHASPICTURE(run) ? recordAt(FLDRUNPICTURE(run)) : nullptr; }

int pictureWidth(WORD run) {
  const uint8_t* r = pictureOfRun(run);
  return r ? load16(r + pic::kWidth) : 0;
}

void pictureMetrics(WORD run, SHORT* ascent, SHORT* descent) {
  const uint8_t* r = pictureOfRun(run);
  if (!r) return;
  const int drop = load16(r + pic::kDrop), up = load16(r + pic::kHeight) - drop;
  // Whole pixels, as the line's other measures.
  const SHORT a = CYTTOPYT(PYTTOCYT(static_cast<SHORT>(up)));
  const SHORT d = CYTTOPYT(PYTTOCYT(static_cast<SHORT>(drop)));
  *ascent = std::max(*ascent, a);
  *descent = static_cast<SHORT>(*descent + d);
}

DWORD pictureRefOfRun(WORD run) {
  const uint8_t* r = pictureOfRun(run);
  return r ? pictureRef(load16(r + pic::kKind), storedOf(r)) : 0;
}

WORD currentBookEntry() { return CDBFINDBOOKBYFILE(fileOf(current().lpOwner)); }

WORD resolvePictureIn(WORD kind, WORD stored, WORD book, WORD** tables) {
  FLDCURRENT& c = current();
  const HOBJFILE file = fileOf(c.lpOwner);
  if (!book || book == currentBookEntry()) return stored;
  CDBSTATUS st = 0;
  RESREF from{kind, static_cast<WORD>(stored - 1), book};
  const WORD number = RESMGRIMPORTMAPPED(&st, tables, file, kind, from.wNumber, 0, reinterpret_cast<OBJARG>(&from));
  reloadBlocks();
  if (!number) {
    c.bStatus = st ? st : CDBSTATUS_BAD_RESOURCE_REF;
    return 0;
  }
  // The mapped copy came with a use for the caller; the record takes its own.
  CDBSTATUS rs = 0;
  RESMGRRELEASE(&rs, file, kind, MAKELONG(0, number + 1));
  return static_cast<WORD>(number + 1);
}

}  // namespace ql::text

using namespace ql::text;
using ql::load16;
using ql::load32;
using ql::store16;
using ql::store32;

namespace {

SHORT clampedShort(int v) { return static_cast<SHORT>(std::clamp(v, -0x8000, 0x7FFF)); }

// The device end of a picture side starting at `at` (page units; `start`
// in device units) and `length` long: the end converted whole while it is a
// 16-bit page coordinate, else the start and the length apart, so a picture
// near the largest size never wraps to the wrong side of its start.
int deviceEnd(int at, int start, int length, SHORT (*toDevice)(SHORT)) {
  const int end = at + length;
  if (end >= -0x8000 && end <= 0x7FFF && at >= -0x8000 && at <= 0x7FFF) return toDevice(static_cast<SHORT>(end));
  return start + toDevice(clampedShort(length));
}

}  // namespace

extern "C" {

WORD TEXTPICNEW(CDBSTATUS* st, void* segment, DWORD reference) {
  const WORD kind = HIWORD(reference), stored = LOWORD(reference);
  const HOBJFILE file = fileOf(segment);
  *st = 0;
  WORD width = 0, height = 0;
  if (!file || !stored || kind != RES_BITMAP) {
    *st = CDBSTATUS_BAD_RESOURCE_REF;
    return 0;
  }
  const RESREF ref = RESMGRMAKEREF(file, kind, stored);
  const OBJID dataId = RESMGRGETRESOURCEID(st, file, kind, ref.wNumber);
  if (!dataId || !pictureSize(segment, kind, stored, &width, &height)) {
    if (!*st) *st = CDBSTATUS_BAD_RESOURCE_REF;
    return 0;
  }
  if (!RESMGRADDREF(st, file, kind, stored) && *st) return 0;
  uint8_t* p = newNear(st, segment, pic::kSize, 0);
  if (!p) {
    CDBSTATUS rs = 0;
    RESMGRRELEASE(&rs, file, kind, MAKELONG(0, stored));
    if (!*st) *st = CDBSTATUS_NO_MEMORY;
    return 0;
  }
  std::memset(p, 0, pic::kSize);
  store16(p + pic::kKind, kind);
  store16(p + pic::kNumber, ref.wNumber);
  store16(p + pic::kBook, ref.hBook);
  store32(p + pic::kResId, dataId);
  store16(p + pic::kWidth, width);
  store16(p + pic::kHeight, height);
  OBJTOUCH(segment);
  return static_cast<WORD>(p - segmentBaseOf(segment));
}

void TEXTPICFREE(void* segment, WORD record) {
  uint8_t* base = segmentBaseOf(segment);
  if (!base || plainObjectSize(segment, record) < pic::kSize) return;
  unbind(segment, record);
  forgetFailure(segment, record);
  const WORD kind = load16(base + record + pic::kKind), stored = storedOf(base + record);
  CDBSTATUS st = 0;
  if (const HOBJFILE file = fileOf(segment); file && kind < RES_KINDS) RESMGRRELEASE(&st, file, kind, MAKELONG(0, stored));
  OBJFREENEAR(&st, segment, record);
  OBJTOUCH(segment);
}

BOOL TEXTHASPICTURES(void) {
  for (WORD i = 0, n = FLDRUNCOUNT(); i < n; ++i)
    if (FLDRUNHASPICTURE(i)) return TRUE;
  return FALSE;
}

BOOL TEXTPICBINDALL(CDBSTATUS* st, HDC view) {
  FLDCURRENT& c = current();
  if (st) *st = 0;
  std::vector<WORD> made;
  for (WORD i = 0, n = FLDRUNCOUNT(); i < n; ++i) {
    const WORD record = FLDRUNPICTURE(i);
    if (!record || boundImage(record)) continue;
    forgetFailure(c.lpOwner, record);
    CDBSTATUS gs = 0;
    if (!bindRecord(record, view, &gs)) {
      for (WORD m : made) unbind(c.lpOwner, m);
      c.bStatus = gs;
      if (st) *st = gs;
      return FALSE;
    }
    made.push_back(record);
  }
  return TRUE;
}

void TEXTPICRELEASEALL(void) {
  for (WORD i = 0, n = FLDRUNCOUNT(); i < n; ++i)
    if (const WORD record = FLDRUNPICTURE(i)) {
      unbind(current().lpOwner, record);
      forgetFailure(current().lpOwner, record);
    }
}

BOOL TEXTPICREBINDALL(CDBSTATUS* st, WORD fromBook) {
  FLDCURRENT& c = current();
  if (st) *st = 0;
  WORD* tables[RES_KINDS] = {};
  BOOL ok = TRUE;
  for (WORD i = 0, n = FLDRUNCOUNT(); i < n && ok; ++i) {
    const WORD record = FLDRUNPICTURE(i);
    if (!record) continue;
    const uint8_t* r = recordAt(record);
    const WORD kind = load16(r + pic::kKind), stored = storedOf(r);
    const WORD here = resolvePictureIn(kind, stored, fromBook, tables);
    if (!here) {
      ok = FALSE;
      break;
    }
    if (here == stored) continue;
    CDBSTATUS ns = 0;
    const WORD fresh = TEXTPICNEW(&ns, c.lpOwner, pictureRef(kind, here));
    reloadBlocks();
    if (!fresh) {
      c.bStatus = ns;
      ok = FALSE;
      break;
    }
    // The run names the new record before the old one goes.
    if (!FLDSETRUNPICTURE(i, fresh)) {
      TEXTPICFREE(c.lpOwner, fresh);
      reloadBlocks();
      c.bStatus = CDBSTATUS_NO_MEMORY;
      ok = FALSE;
      break;
    }
    TEXTPICFREE(c.lpOwner, record);
    reloadBlocks();
  }
  RESMGRFREEIMPORTTABLES(tables);
  if (!ok && st) *st = c.bStatus;
  return ok;
}

BOOL TEXTPICDRAW(HDC hdc, WORD record, int x, int y, const RECT* clip, BOOL textMode) {
  const uint8_t* r = recordAt(record);
  const WORD image = r ? boundImage(record) : 0;
  if (!image) return TRUE;  // nothing bound: nothing drawn, the text goes on
  BITMAP bm{};
  if (!GetObject(image, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return TRUE;
  const int left = PXTTOCXT(clampedShort(x)), top = PYTTOCYT(clampedShort(y));
  const int right = deviceEnd(x, left, load16(r + pic::kWidth), PXTTOCXT);
  const int bottom = deviceEnd(y, top, load16(r + pic::kHeight), PYTTOCYT);
  const int saved = SaveDC(hdc);
  if (textMode) SetMapMode(hdc, MM_TEXT);
  if (clip) IntersectClipRect(hdc, clip->left, clip->top, clip->right, clip->bottom);
  HDC mem = CreateCompatibleDC(hdc);
  BOOL drawn = FALSE;
  if (mem) {
    HGDIOBJ old = SelectObject(mem, image);
    drawn = StretchBlt(hdc, left, top, right - left, bottom - top, mem, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
  }
  RestoreDC(hdc, saved);
  return drawn;
}

}  // extern "C"
