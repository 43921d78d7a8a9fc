// The font properties of the objects that keep one book font entry for
// their text (buttons, combo boxes): `fontface` (0x400E), `fontsize`
// (0x400F), `fontstyle` (0x4010) and the whole description with the stroke
// colour (0x4047), read from and turned into font descriptions (37 bytes:
// face 32, size 16 in negative twips, pitch and family, character set,
// style).
//
// Invariants: a description set always has a face of 1-31 characters and no
// raised or lowered bits; a changed font is a new entry of the book's font
// table, the old entry given back only once the new one is held.
#pragma once

#include "platform/types.h"
#include "store/bookfont.h"
#include "store/dispatch.h"
#include "store/propids.h"

namespace ql::render::fontprops {

// True for the four identifiers.
bool isFontProperty(WORD id);
// A getter's answer for `id` from the object's description and stroke colour.
DWORD getFontProperty(CDBSTATUS* st, const BYTE desc[FONTDESC_SIZE], COLORREF stroke, WORD id, OBJARG a, OBJARG b);
// The description a setter makes of the old one for `id`; false with a
// status for a value it cannot take.
bool editFontDesc(CDBSTATUS* st, BYTE desc[FONTDESC_SIZE], WORD id, OBJARG a, OBJARG b);
// Puts a font entry for the description in the record's word at `at`,
// giving the old entry back; false with a status (the record as it was).
bool storeFontEntry(CDBSTATUS* st, void* object, WORD at, const BYTE desc[FONTDESC_SIZE]);

}  // namespace ql::render::fontprops
