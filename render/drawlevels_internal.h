// Helpers that the level drawing, painting and printing share; not part of
// the library's interface.
#pragma once

#include "render/drawlevels.h"

namespace ql::render {

// The three regions of a level.
enum : int { kClip = 0, kDamage = 1, kUpdate = 2 };

// The locked record of a view's background (0) or page (1), through the
// drawing services.
void* drawLayerObject(const IMVIEW& view, int layer);
HRGN levelRegion(WORD client, int level, int which);
// Whole-level damage of this client's level only.
void wholeLevel(WORD client, int level);
// Adds the damage and region `which` of level `from` to the damage of `to`.
void foldInto(WORD client, int from, int to, int which);
// Moves a level's damage to a level above it, in this client only.
void moveDamage(WORD client, int from, int to, const RECT* pageRect);
// Both levels get the union of their damage.
void uniteLevels(WORD client, int a, int b);
// Selects a client-pixel region as the clip, moved by the DC's origin.
void selectOffsetClip(HDC hdc, HRGN region);
// Sets bits of the flag byte of the client's background (0) or page (1).
void markLayerBits(WORD client, int layer, BYTE bits);
// The redraw of IMDRAWLEVELS; true while one runs.
BOOL drawLevels(IMDRAWREQUEST* request, const RECT* rc);
bool drawBusy();
// The background's record fields made ready for the page and the pending
// rectangle added to the background level; false (with the status) when
// the text engine's preparation fails.
bool readyRecordFields(CDBSTATUS* st, WORD client, IMCLIENTREC& c, IMVIEW& v);
// The cover test of IMFIELDISCOVERED; the record fields' cover state of
// the background level asks it of the level alone.
BOOL fieldCovered(WORD client, void* object, int level, bool nextLevelToo);
// Forgets the records found for the draw lists.
void forgetDrawnRecords();

}  // namespace ql::render
