// Printing a field's text: the whole text drawn into a rectangle of a
// printer or report page in the fonts of the current conversion device,
// page by page, or greeked (grey bars) when the output is too small to read.
// The field's record and its screen layout are left as they were.
#pragma once

#include "platform/gdi.h"
#include "text/field.h"

extern "C" {
enum : WORD {
  FLDDRAW_ONEPAGE = 0x01,   // only the lines that fit; justified text drawn left-aligned
  FLDDRAW_PREPARED = 0x02,  // the DC is prepared: not saved and mapped here
  FLDDRAW_GREEKED = 0x08,
  FLDDRAW_TRANSPARENT = 0x10,  // the output is transparent: runs are not drawn opaque
};

typedef struct tagFLDDRAWREQUEST {
  HDC hdc;
  RECT target;     // page units: the field's bounds for this drawing
  WORD firstLine;  // in: the line to start with; out: the next one, 0xFFFF when done
  WORD flags;
} FLDDRAWREQUEST;

// Draws from the request's first line while the lines fit the target's
// height; the line to go on with, or -1 when the text is done.
LONG FLDDRAWTEXT(CDBSTATUS* st, void* object, FLDDRAWREQUEST* req);
// Printing in steps (messages 0x3040 and 0x3041): the text laid out again
// for the request's rectangle in the current device's fonts, the field's
// record and screen line table kept aside; the laid-out height (page units),
// -1 with the status on failure (then nothing is kept aside). FLDDRAWTEXT
// draws from that layout until FLDPRINTRESTORE puts the record and the
// screen's table back. Unprepared, FLDDRAWTEXT does both itself.
LONG FLDPRINTLAYOUT(CDBSTATUS* st, void* object, const FLDDRAWREQUEST* req);
void FLDPRINTRESTORE(void* object);
// Forgets a field's printing state without putting anything back (the field
// is being destroyed).
void FLDPRINTFORGET(void* object);
}

namespace ql::text {
// A printed line at y (page units): one TextOut for a line of plain text
// that fits, else run by run; FALSE with status 72 when drawing failed.
BOOL FLDDRAWLINETEXT(HDC hdc, WORD line, int y, const FLDDRAWREQUEST* req);
// A printed run's piece, opaque in the field's background colour or not.
struct Piece;
BOOL FLDPRINTRUNCALLBACK(HDC hdc, const Piece& p, int baseline, const RECT& band, bool opaque);
// Lays one line out again from its start in the current fonts.
BOOL FLDREMEASURELINE(WORD line);
}
