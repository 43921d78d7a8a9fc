// What the level drawing needs of the text engine, as a table of hooks that
// the text engine fills when it starts. Every hook may be null: a null
// record-field preparation means the background holds no record fields the
// drawing must ready, and a null edge answers the object's bounds, so that a
// text rectangle is the bounds until the text engine says otherwise.
//
// Text objects (fields, record fields, combo boxes) share three bits of the
// byte at offset 50 of their record with the drawing code: TEXTBIT_DIRECT
// (draw the object on its direct level), TEXTBIT_COVERED (set by the cover
// test) and TEXTBIT_REDRAW (set when the level's damage touches the object;
// the text engine redraws it in full and clears the bit).
#pragma once

#include "platform/types.h"
#include "store/status.h"

constexpr WORD TEXTBITS_OFFSET = 50;
enum : BYTE { TEXTBIT_DIRECT = 0x04, TEXTBIT_COVERED = 0x08, TEXTBIT_REDRAW = 0x10 };

namespace ql::render {

struct TextHooks {
  // RECFLDPREPAREPAGE: readies the background's record fields for the page
  // (the text list of the layer binding, the background-alone flag). A
  // nonzero status ends the redraw.
  void (*prepareRecordFields)(CDBSTATUS* st, void* background, void* page, WORD textList, BOOL backgroundAlone);
  // FLDCALCTEXTLEFT, ...TOP, ...RIGHT, ...BOTTOM: one edge of a field's text
  // rectangle (page units) from its bounds and border style.
  SHORT (*calcTextLeft)(void* field);
  SHORT (*calcTextTop)(void* field);
  SHORT (*calcTextRight)(void* field);
  SHORT (*calcTextBottom)(void* field);
};

// Puts a table in and answers the one it replaces.
TextHooks setTextHooks(const TextHooks& hooks);
const TextHooks& textHooks();

// The text rectangle of a text object in page units: the hooks' edges, or
// the bounds where a hook is null; false when the record has no bounds.
bool textRectOf(void* field, RECT* out);

}  // namespace ql::render
