// Icons and cursors of programs, loaded from their modules' resources.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/types.h"

namespace ql::platform::user {

struct Picture {
  int width = 0, height = 0;
  int hotX = 0, hotY = 0;             // cursors only
  bool cursor = false;
  std::vector<uint32_t> color;        // 0x00RRGGBB, top row first
  std::vector<uint8_t> transparent;   // 1 where the screen shows (or is inverted) through
};

// Loads the icon (cursor false) or cursor named `name` of a module; one
// handle per resource, given again to later loads. 0 when it is missing or
// its bytes are damaged.
HANDLE loadPicture(HINSTANCE inst, LPCSTR name, bool cursor);
// A picture made at run time, under a handle of its own; 0 when memory is short.
HANDLE makePicture(Picture p);
// The picture of a handle from loadPicture or makePicture, or null.
const Picture* pictureOf(HANDLE h);
// Draws a picture: opaque pixels replace, transparent ones combine with XOR.
void drawPicture(HDC dc, int x, int y, const Picture& p);
// Forgets a loaded picture; false for a handle that is none.
bool destroyPicture(HANDLE h);

// Reads one icon or cursor image (a DIB whose height counts colour and mask
// rows); false when it is damaged.
bool decodePicture(const BYTE* data, size_t size, Picture& out);

}  // namespace ql::platform::user
