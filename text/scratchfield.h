// A scratch field for fuzz targets and benchmarks of field text: the store
// started with a new book in a client of its own, the graphic and text
// classes registered, and one locked page segment in which fields are made
// and freed again. Not part of the library: header only, for programs that
// exercise it.
#pragma once

#include <cstdint>

#include "render/classes.h"
#include "render/gobject.h"
#include "store/booklist.h"
#include "store/client.h"
#include "text/field.h"
#include "text/fieldclass.h"

namespace ql::text::scratch {

// The page segment (null when the store could not make it); once per process.
inline uint8_t* textPageSegment() {
  static uint8_t* seg = [] {
    CDBSTATUS st = 0;
    CDBINIT(&st);
    CDBHANDLE client = CDBCREATEINSTANCE(&st, nullptr, 1, 0);
    CDBFILENEW(&st, client, 0, 0);
    CDBSELECTCLIENT(&st, client, 1);
    GRAPHICREGISTERCLASSES();
    FLDREGISTERCLASSES();
    HOBJFILE file = ql::store::context().hBookFile;
    OBJID page = OBJNEWSEG(&st, file, 5, 120);
    return static_cast<uint8_t*>(OBJLOCK(&st, file, page));
  }();
  return seg;
}

// A new field in the segment with the bounds (page units), locked; its
// offset in *off. Null when none can be made.
inline uint8_t* newTextField(WORD* off, RECT bounds = RECT{0, 0, 3000, 1500}) {
  uint8_t* seg = textPageSegment();
  if (!seg) return nullptr;
  CDBSTATUS st = 0;
  *off = GRAPHICALLOC(&st, seg, OBJPRINCIPALOO(&st, seg), MAKELONG(60, ql::text::kTypeField));
  auto* f = *off ? static_cast<uint8_t*>(OBJLOCKNEAR(&st, seg, *off)) : nullptr;
  if (!f) return nullptr;
  ql::render::GraphicObjectView(f, 60, ql::text::kTypeField).setRect(ql::render::head::kBounds, bounds);
  ql::store16(f + ql::text::fld::kTabSpacing, 720);
  return f;
}

// Destroys a field of newTextField: its text goes, then its record.
inline void freeTextField(uint8_t* f, WORD off) {
  CDBSTATUS st = 0;
  FLDMSGPROC(&st, f, 10, 0, 0);
  OBJUNLOCK(&st, f);
  OBJFREENEAR(&st, textPageSegment(), off);
}

}  // namespace ql::text::scratch
