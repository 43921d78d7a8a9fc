// What the display's font list tells of a face: its pitch and family, its
// character set and whether it is a TrueType face, filled into a 37-byte
// font description (face at 0, pitch and family at 34, character set at 35,
// style byte at 36 with bit 4 the TrueType face).
#pragma once

#include "platform/gdi.h"

extern "C" {
// Fills the description's family, character set and TrueType bit from the
// first font of its face; FALSE (the description unchanged) when the display
// knows no such face.
BOOL FLDFILLFACEINFO(BYTE* desc);
// The enumeration's visit: takes the first font offered.
int ENUMFONTFACEFUNC(const LOGFONT* font, const TEXTMETRIC* metrics, int fontType, LPARAM data);
}
