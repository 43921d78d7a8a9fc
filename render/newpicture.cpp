// SELNEWPICTURE: a picture object on the layer a client works on, made from
// a packed DIB that comes from outside the book (the clipboard of another
// program).
//
// Invariants: the DIB is checked whole (the picture drawing's own check)
// before anything is made; the picture holds the one use of its new
// resource; a failure takes out what was made (the object, then the
// resource that nothing names).
#include "render/newpicture.h"

#include <algorithm>

#include "platform/kernel.h"
#include "ql30utl/units.h"
#include "render/create.h"
#include "render/display.h"
#include "render/gobject.h"
#include "render/propids.h"
#include "render/select.h"
#include "render/select_internal.h"
#include "render/shapes.h"
#include "render/undo.h"
#include "store/members.h"
#include "store/resmgr.h"

namespace {

constexpr WORD kPictureType = 25;
// The client works on no layer; data that is no sound DIB.
constexpr CDBSTATUS kNoLayer = CDBSTATUS_BAD_HANDLE_TYPE, kNotADib = CDBSTATUS_BAD_VALUE;
constexpr OBJARG kNoFrameLine = 1;  // line style 1: the picture is drawn without a frame
constexpr LONG kMostPageUnits = 0x7FFF;

// A side in page units, kept inside the page's signed 16-bit coordinates.
SHORT pageEnd(SHORT from, LONG pixels, bool horizontal) {
  const LONG clamped = std::clamp<LONG>(pixels, 1, kMostPageUnits);
  const LONG units = horizontal ? CXTTOPXT(static_cast<SHORT>(clamped)) : CYTTOPYT(static_cast<SHORT>(clamped));
  return static_cast<SHORT>(std::min<LONG>(LONG{from} + std::max<LONG>(units, 1), kMostPageUnits));
}

void takeOut(HOBJFILE file, WORD number, void* object) {
  CDBSTATUS ds = 0;
  if (object) GRAPHICDELETE(&ds, object);
  const RESREF made = RESMGRMAKEREF(file, RES_BITMAP, static_cast<WORD>(number + 1));
  RESMGRDELETE(&ds, &made);
}

}  // namespace

extern "C" {

WORD SELNEWPICTURE(CDBSTATUS* st, WORD client, const BYTE* dib, DWORD size, SHORT left, SHORT top) {
  *st = 0;
  void* layer = THREADCURRENTLAYER(client);
  if (!layer) return *st = kNoLayer, 0;
  LONG width = 0, height = 0;
  if (!dib || !IMCHECKDIB(dib, size, &width, &height)) return *st = kNotADib, 0;
  CDBSTATUS fs = 0;
  const HOBJFILE file = OBJGETFILE(&fs, layer);
  if (!file) return *st = kNoLayer, 0;
  const WORD number = RESMGRMAKERESOURCE(st, file, RES_BITMAP, nullptr, size, dib);
  if (!number) {
    if (!*st) *st = kNotADib;
    return 0;
  }
  // The layer may have moved while the resource was made.
  layer = THREADCURRENTLAYER(client);
  const RECT bounds{left, top, pageEnd(left, width, true), pageEnd(top, height, false)};
  const WORD offset = layer ? GRAPHICCREATE(st, layer, kPictureType, &bounds) : 0;
  if (!offset) {
    const CDBSTATUS why = *st ? *st : kNoLayer;
    takeOut(file, number, nullptr);
    return *st = why, 0;
  }
  void* object = ql::store::segmentBase(layer) + offset;
  OBJEXPORTMSGNEAR(st, object, GOPROP_LINESTYLE, kNoFrameLine, 0, OBJMODE_SET);
  ql::store::setSendMode(OBJMODE_MESSAGE);
  if (!*st) PICTURESETRESOURCE(st, object, ql::render::picpart::kDib, RES_BITMAP, number, nullptr);
  if (*st) {
    const CDBSTATUS why = *st;
    takeOut(file, number, object);
    return *st = why, 0;
  }
  const std::vector<WORD> made{offset};
  ql::render::sel::selectOnly(client, made);
  CDBSTATUS us = 0;
  ql::render::undoRecordAdded(&us, client, layer, made, UNDOOP_ADDED_REMOVED);
  CDBSTATUS ss = 0;
  CDBSYNCSCREENS(&ss, client);
  SELNOTIFY(client);
  return offset;
}

}  // extern "C"
