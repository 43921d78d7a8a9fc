// Pictures made on the page from picture data that comes from elsewhere (the
// clipboard of another program): the data becomes a new bitmap resource of
// the layer's book and a new picture object shows it.
#pragma once

#include "platform/types.h"
#include "store/status.h"

extern "C" {
// Makes a picture object (type 25) on the layer the client works on from a
// packed DIB (header, colour table, pixels), the DIB kept as a new bitmap
// resource of the book, the picture its pixel size in page units with its
// top left at `left`, `top` (page units). The picture becomes the
// selection, and the client's undo log can take it out again. Answers its
// offset in the layer's segment, or 0 with a status: 29 the client works on
// no layer, 54 data that is no sound DIB, else the store's status; nothing
// is left behind on a failure.
WORD SELNEWPICTURE(CDBSTATUS* st, WORD client, const BYTE* dib, DWORD size, SHORT left, SHORT top);
}
