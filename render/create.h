// Making and deleting drawn objects on a page or background, or inside a
// group of one.
//
// A new object is a record of its class's size in the layer's segment
// (GRAPHICALLOC), with the next object id of the layer's object list, its
// bounds, and whatever creation defaults its class gives it on GOMSG_INIT
// (a class that does not answer keeps the zeroed record and the bounds). It
// is appended to the layer's drawing order, or to the member array of a
// group, and entered in the layer's member table under its id; its area is
// damaged in the client that shows the layer (none: nothing to do).
//
// Invariants: the container (page, background or group) must be locked, as a
// loaded layer is, so that its segment does not move while records are made.
// A failure leaves the layer as it was: nothing made stays behind.
#pragma once

#include "platform/types.h"
#include "store/objfile.h"

// GOMSG_INIT's arguments as this library sends them: the first is the
// address of the new bounds (a RECT in page units, normalised, already in
// the record), the second 0.

extern "C" {

// Makes an object of `type` (a graphic class: 8-25, 36, 39) in the page or
// background `container`, or in the group `container`, with `bounds` (page
// units; normalised here). Answers the new record's near offset, or 0 with
// a status: 54 for a container or type that cannot take it, 57 when the
// type's class has no procedures yet (buttons, fields ... until they are
// built), 106 for a group that would lie more than 16 groups deep, and the
// store's statuses.
WORD GRAPHICCREATE(CDBSTATUS* st, void* container, WORD type, const RECT* bounds);

// Deletes an object (a group with all its members): its area is damaged,
// it leaves its group or the drawing order and the member table, gets its
// teardown and is freed. FALSE with a status when it is no drawn object of
// a layer.
BOOL GRAPHICDELETE(CDBSTATUS* st, void* object);


}  // extern "C"

namespace ql::render {

// The page or background record whose segment holds `object`, or null.
void* layerOfRecord(const void* object);
// True when GRAPHICCREATE can make objects of the type now.
bool canCreate(WORD type);
// Recomputes a group's bounds from its members (and those of the groups
// that hold it); a group without members keeps its bounds.
void refreshGroupBounds(void* group);

}  // namespace ql::render
