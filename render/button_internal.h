// What the button class's files share among themselves: the redraw of a
// change, the graphic slots' upkeep and the statuses the class answers.
#pragma once

#include "platform/types.h"
#include "render/button.h"
#include "store/propids.h"
#include "store/status.h"

namespace ql::render::btn {

constexpr WORD kDamageWhole = 128;

// Every visible change of a button repaints the whole object.
void redraw(void* object);
// Empties a slot, giving back its use of its resource.
void releaseSlot(GraphicObjectView& v, uint8_t* slot);
// The button's graphics record, made (format 514, empty slots) when it has none.
uint8_t* ensureGraphics(CDBSTATUS* st, void* object);
// The slot of a graphic property (0x4097-0x4099, 0x409B); -1 for another.
int slotOfProperty(WORD id);
// Sets a slot from a resource reference (kind high, stored number low; 0
// empties it); the resource must be in the book.
DWORD setGraphic(CDBSTATUS* st, void* object, int slot, DWORD ref);
// The slot as a reference; 0 when empty or without a graphics record.
DWORD graphicRef(const GraphicObjectView& v, int slot);

}  // namespace ql::render::btn
