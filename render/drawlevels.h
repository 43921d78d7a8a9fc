// Drawing a client's page in levels, painting windows from the off-screen
// images and printing: the entry points the shell reaches through draw
// requests (notification 44) and CDBPAINTCLIENT.
//
// Invariants: a redraw never leaves the window DC in the client's DCSTATE,
// never leaves a clip or palette selected in the images, and always gives
// the caller's client context back. Damage of a level is cleared only after
// it has been drawn and moved to the levels above it.
#pragma once

#include "render/draw.h"

namespace ql::render {
// The name of the draw-list entry record, for code that also sees the
// per-object drawing routine of the same name below.
using DrawListObject = ::IMDRAWOBJECT;

// The copy record of a draw request that names IMBITBLT: which client's
// images, which slot, and the area in client pixels.
struct IMCOPYREC {
  WORD client = 0;
  BYTE slot = 0;  // 0 or 1; 255: no images
  RECT area{};
};

// What the drawing needs of its neighbours; a null member answers as noted.
struct DrawServices {
  // The locked record of a view's background (layer 0) or page (1): null
  // takes the loaded layer of the book (viewLayerObject).
  void* (*layerObject)(const IMVIEW& view, int layer);
};
DrawServices setDrawServices(const DrawServices& services);

// Notification 56's rectangle and the once-a-run warning, for tests.
void resetDrawingForTesting();
// The client drawn last (0 before the first redraw).
WORD lastDrawnClient();

// Kinds of IMOBJECTNEEDSDRAW's answer.
enum : WORD { IMNEED_SKIP = 0, IMNEED_DRAW = 1, IMNEED_DRAWCLIPPED = 2 };

// The clip mode that the output flags (DrawingState::outputFlags, the
// IMOUT_ bits) give while printing: 2 regions, 1 rectangles, 0 none.
int clipMode();

// An object's bounds in client pixels, at least one pixel wide and high;
// false when the record has none.
bool objectPixels(void* object, RECT* out);
class GraphicObjectView;
bool objectPixels(const GraphicObjectView& v, RECT* out);
}  // namespace ql::render

extern "C" {
// The redraw of one client's window for a draw request; `rc` (client
// pixels, or null) is added to level 2's damage. The answer tells only
// whether the levels were drawn.
BOOL IMDRAWLEVELS(IMDRAWREQUEST* request, const RECT* rc, WORD, WORD);
// IMDRAWLEVELS, IMPRINTDRAWLEVELS and IMBITBLT in the form a draw request
// names (the shell calls request->lpfnDraw(&status, request)).
BOOL IMDRAWLEVELSPROC(CDBSTATUS* st, IMDRAWREQUEST* request);
BOOL IMPRINTDRAWLEVELSPROC(CDBSTATUS* st, IMDRAWREQUEST* request);
BOOL IMBITBLTPROC(CDBSTATUS* st, IMDRAWREQUEST* request);

// One slice of the draw list: level `level`'s clip, the entries of
// `listLevel`, into `dc`; with `fill` the level's damage is first filled
// with the background. Status 15 when the DC cannot be saved.
void IMDRAWLEVELSLICE(CDBSTATUS* st, void* layer, WORD client, IMDISPLAYREC* display, DCSTATE* dc, int level,
                      int listLevel, WORD mode, BOOL fill);
// The per-object steps: whether it is drawn (IMNEED_ kinds), the DC set for
// it, and the drawing itself through GOMSG_DRAW.
WORD IMOBJECTNEEDSDRAW(IMDRAWREC* rec, void* object, WORD type);
void IMSETOBJECTDC(IMDRAWREC* rec, void* object, WORD type);
// The routine shares its name with the draw-list entry record of the
// display (DrawListObject above names that one).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
void IMDRAWOBJECT(IMDRAWREC* rec, void* object);
#pragma GCC diagnostic pop
// Paints a region with the background's fill: its pattern in the window
// system colours when it uses them, else its own pattern and colours.
void IMFILLLAYER(DCSTATE* dc, HRGN region, void* background);
// TRUE when an object later in the draw list (the same level, and for level
// 0 or 2 the next one too) overlaps the object's text rectangle less one
// pixel at the right and bottom; the answer is kept in TEXTBIT_COVERED.
BOOL IMFIELDISCOVERED(WORD client, void* object, int level);

// Painting. CDBPAINTCLIENT (area in page units, print flags IMOUT_ bits,
// region in client pixels or 0): status 19 without a display.
CDBSTATUS CDBPAINTCLIENT(CDBSTATUS* st, WORD client, const RECT* area, HDC hdc, WORD printFlags, HRGN region);
// TRUE when the window can be refreshed from the images as they are; else
// the reason: 0 redraw from scratch, 1 the page level, 2 the direct levels.
BOOL IMIMAGESCURRENT(WORD client, BYTE imageState, BOOL printing, WORD* reason);
// Copies the area (the request's copy rectangle when null) from the copy
// record's slot to the request's DC.
BOOL IMBITBLT(IMDRAWREQUEST* request, const RECT* area, DWORD rop);
void IMSHOWBMP(BYTE slot);
void IMBLACKOUTBMP(BYTE slot);
void IMINVERTBMP(BYTE slot);
// Printing: the levels straight into the request's printer DC.
BOOL IMPRINTDRAWLEVELS(IMDRAWREQUEST* request, const RECT* rc, WORD, WORD);
void IMPRINTERCAPS(WORD* outputFlags, HDC printer);
int IMSELECTCLIP(HDC hdc, HRGN region);
}
