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
}
