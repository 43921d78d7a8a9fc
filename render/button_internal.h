// What the button class's files share among themselves: the redraw of a
// change, the graphic slots' upkeep and the statuses the class answers.
#pragma once

#include "platform/types.h"
#include "render/button.h"
#include "store/status.h"

namespace ql::render::btn {

constexpr BYTE kStatusBadObject = 6, kStatusBadValue = 54, kStatusNoProperty = 127, kStatusTooSmall = 18,
               kStatusMemory = 13;
constexpr WORD kDamageWhole = 128;

// Property identifiers of the class.
enum : WORD {
  P_BORDERSTYLE = 0x4003, P_CAPTION = 0x4005, P_CHECKED = 0x4007, P_EXCLUDETAB = 0x400B, P_FONTFACE = 0x400E,
  P_FONTSIZE = 0x400F, P_FONTSTYLE = 0x4010, P_HIGHLIGHT = 0x4013, P_INVERT = 0x4018, P_TEXTOVERFLOW = 0x4030,
  P_TEXT = 0x402E,  // a button's text is its caption
  P_FONTANDCOLOUR = 0x4047, P_PRESS = 0x404C, P_CAPTIONBUFFER = 0x405A, P_ENABLED = 0x4096,
  P_NORMALGRAPHIC = 0x4097, P_INVERTGRAPHIC = 0x4098, P_DISABLEDGRAPHIC = 0x4099, P_STRETCH = 0x409A,
  P_CHECKEDGRAPHIC = 0x409B, P_POSITION = 0x409C, P_GRAPHICSRECORD = 0x409D, P_STYLELIST = 0x40CD,
  P_TOGGLE = 0x41B3, P_CHECKED2 = 0x41B4, P_UNDERFLOW = 0x41F8,
};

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
