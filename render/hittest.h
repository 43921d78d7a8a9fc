// Hit testing: which object of a client's view lies under a point. The
// search runs over the view's draw list from the topmost level down (3:
// the client's direct page objects, 2: its direct background objects, 1:
// the page, 0: the background) and within a level from the last drawn
// object to the first; the first object that passes wins. An object inside
// a group is reported as its outermost group, with the object itself as
// the inner object.
//
// Every object passes a coarse test first (visible; the point within its
// bounds widened by half its pen and by two client pixels, right and
// bottom inclusive), then its kind's test: rectangles, buttons, pictures,
// paint and OLE objects their bounds; fields and combo boxes their bounds
// with the hotword under the point; the other shapes answer the point-test
// message of their class; groups through their members.
#pragma once

#include "platform/types.h"
#include "render/display.h"
#include "store/objfile.h"
#include "store/status.h"

// What the caller learns of the hit.
struct HITINFO {
  POINT pt{};          // the point, page units (given)
  WORD wLayerKind = 0; // 4 background, 5 page (4 for record fields)
  WORD wFoundKind = 0; // the hit object's type; 11 when it lies in a group
  OBJID idFound = 0;
  WORD wInnerKind = 0; // the object inside the group, or the hotword inside a field
  OBJID idInner = 0;
  WORD fFound = 0;
  RECT rcBounds{};     // the found object's bounds
  WORD wFlags = 0;     // HIT_ bits
};

// HITINFO::wFlags.
enum : WORD {
  HIT_SELECTED = 0x0001,     // the found object is in the client's selection
  HIT_ONTOP = 0x0002,        // bit 4 of the object's flag byte
  HIT_FOCUS = 0x0004,        // a button that has the focus
  HIT_BUTTONSTYLE0 = 0x0008, // button style bits 0, 4 and 5
  HIT_BUTTONSTYLE4 = 0x0010,
  HIT_BUTTONSTYLE5 = 0x0020,
  HIT_EDITABLE = 0x0040,     // a field that can be edited
  HIT_TEXTSTYLE1 = 0x0080,   // a field's style bit 1
  HIT_HOTWORD = 0x0100,      // the point lies on a hotword
};

// Category bits of OBJCATEGORY.
enum : WORD { OBJCAT_GRAPHIC = 1, OBJCAT_LAYER = 2, OBJCAT_BOOK = 4, OBJCAT_CONTAINER = 8 };

struct HITTOLERANCE {
  SHORT x = 0, y = 0;  // page units
};

extern "C" {
// The offset of the object under the point in the client's view (the
// outermost group for an object in a group), 0 when none; status 19 when
// the client has no book or no view.
WORD CDBOBJECTATPOINT(CDBSTATUS* st, POINT pt, WORD client, HITINFO* info);
// The category bits of an object's type.
WORD OBJCATEGORY(const void* object);
}

namespace ql::render {

// Two client pixels in page units at the conversion device.
HITTOLERANCE hitTolerance();
// The coarse test and the kind's test of one object.
bool objectHit(void* object, POINT pt, const HITTOLERANCE& tol);

// What hit testing asks of the parts that are not here; null members
// answer "no".
struct HitServices {
  // The hotword of a field or combo box under the point: its id, its type in
  // *type; 0 when none.
  OBJID (*hotwordAt)(void* field, POINT pt, WORD* type);
  bool (*isSelected)(WORD client, const void* object);
  WORD (*buttonBits)(const void* button);  // HIT_FOCUS and HIT_BUTTONSTYLE bits
  WORD (*textBits)(const void* field);     // HIT_EDITABLE and HIT_TEXTSTYLE1
  // The locked background (layer 0) or page (1) of a view; null: the
  // loaded layer of the view's book.
  void* (*layerObject)(const IMVIEW& view, int layer);
};
HitServices setHitServices(const HitServices& services);

}  // namespace ql::render
