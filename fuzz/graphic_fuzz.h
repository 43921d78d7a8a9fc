// What the fuzz targets of drawn objects share: the store started over a
// private folder with the graphic classes registered, a message sent to
// a record with the store's send mode put back after it, and a fuzzed
// record laid in a page segment beside a second object its links can name.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "book_file.h"
#include "platform/gdi.h"
#include "platform/surface.h"
#include "render/dcstate.h"
#include "ql30utl/units.h"
#include "render/classes.h"
#include "store/dispatch.h"
#include "store/objfile.h"

namespace qlfuzz {

// Once per process; with `screenMetrics` page units also convert for the
// screen at scale 100.
inline void startGraphics(bool screenMetrics) {
  static bool started = [] {
    privateFolder();
    CDBSTATUS st = 0;
    WORD none = 0;
    OBJINIT(&st, 0, &none);
    GRAPHICREGISTERCLASSES();
    return true;
  }();
  static bool metrics = false;
  if (screenMetrics && !metrics) {
    HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    INITMETRICS(screen, 0, 0, MAKELONG(0, 100));
    metrics = true;
  }
  (void)started;
}

// A new book with one page segment, locked while this lives; the book is
// closed without saving at the end. `seg` is null when either could not be made.
struct PageSegment {
  CDBSTATUS st = 0;
  HOBJFILE file = OBJFILECREATE(&st, OBJKIND_BOOK);
  uint8_t* seg = nullptr;
  PageSegment() {
    const OBJID page = file ? OBJNEWSEG(&st, file, 5, 64) : 0;
    seg = page ? static_cast<uint8_t*>(OBJLOCK(&st, file, page)) : nullptr;
  }
  ~PageSegment() {
    if (seg) OBJUNLOCK(&st, seg);
    if (file) OBJFILECLOSE(&st, file, TRUE);
  }
  PageSegment(const PageSegment&) = delete;
  PageSegment& operator=(const PageSegment&) = delete;
};

inline DWORD sendTo(void* rec, WORD number, OBJARG a, OBJARG b, WORD mode = OBJMODE_MESSAGE) {
  CDBSTATUS st = 0;
  DWORD r = OBJEXPORTMSGNEAR(&st, rec, number, a, b, mode);
  ql::store::setSendMode(OBJMODE_MESSAGE);
  return r;
}

// Input: a selector byte, the size byte of a second object, that object's
// bytes, then the record's bytes. The record (of near-object type
// `recordType`) and the second object are laid in one page segment of a
// fresh book, and `run(rec, otherAt, selector, state)` gets the record, the
// second object's offset and a drawing state over a 64x64 surface. The
// record is freed after; what its links name is the caller's to free.
// Inputs longer than `maxInput` are passed over.
template <typename Run>
int withLinkedRecord(const uint8_t* data, size_t size, WORD recordType, Run run, size_t maxInput = 400) {
  constexpr int kSurfaceSide = 64;
  if (size < 2 || size > maxInput) return 0;
  const BYTE selector = data[0];
  const size_t extra = std::min<size_t>(data[1], size - 2);
  const uint8_t* extraBytes = data + 2;
  const uint8_t* recBytes = extraBytes + extra;
  const size_t recSize = size - 2 - extra;

  ql::platform::gdi::Surface surf(kSurfaceSide, kSurfaceSide);
  HDC dc = ql::platform::gdi::CreateSurfaceDC(&surf, POINT{0, 0}, RECT{0, 0, kSurfaceSide, kSurfaceSide});
  DCSTATE* state = DCSTATENEW();
  DCSTATESETDC(state, dc);

  if (PageSegment book; book.seg) {
    CDBSTATUS& st = book.st;
    uint8_t* seg = book.seg;
    auto* other = static_cast<uint8_t*>(OBJNEWNEAR(&st, seg, MAKELONG(static_cast<WORD>(extra + 2), 0)));
    auto* rec = static_cast<uint8_t*>(OBJNEWNEAR(&st, seg, MAKELONG(static_cast<WORD>(recSize + 2), recordType)));
    if (rec && other) {
      std::memcpy(other, extraBytes, extra);
      std::memcpy(rec, recBytes, recSize);
      run(rec, LOWORD(OBJOPTOOH(&st, other)), selector, state);
      CDBSTATUS ls = 0;
      OBJFREENEAR(&ls, seg, LOWORD(OBJOPTOOH(&ls, rec)));
    }
  }
  state->hdc = 0;
  DCSTATEFREE(state);
  ql::platform::gdi::ReleaseSurfaceDC(dc);
  return 0;
}

}  // namespace qlfuzz
