// Blocks an object puts on the clipboard: bytes as a global block, and a
// metafile's bits as a metafile picture (CF_METAFILEPICT), handed to the
// open clipboard; used by the classes that add their own formats to a copy.
#pragma once

#include <cstddef>

#include "platform/gdi.h"
#include "platform/types.h"

namespace ql::render {

// A movable, zero-filled global block holding the bytes (at least one
// byte); 0 when memory is short.
HGLOBAL clipBlockOf(const void* data, size_t size);
// Hands a block to the open clipboard; a refused block is freed. False
// when the format or block is 0 or the clipboard refused it.
bool putClipBlock(UINT format, HGLOBAL h);
// Puts a metafile (its bits, checked by the player) on the open clipboard
// as a metafile picture of the mapping mode and extents; what is refused
// is freed, metafile and all.
bool putMetafilePict(const void* bits, size_t size, int16_t mapMode, int16_t xExt, int16_t yExt);
// A length in twips as a metafile picture's extent of a scalable mapping
// mode gives it: in HIMETRIC (2540 an inch), held to 0..0x7FFF.
int16_t himetricOfTwips(long twips);

}  // namespace ql::render
