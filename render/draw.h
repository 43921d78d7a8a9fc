// The draw record that every object receives when it is drawn, and the
// per-object drawing steps shared by the level drawing and the classes.
//
// An object draws on message GOMSG_DRAW with an IMDRAWREC as its first
// argument: the pen, brush, colours and raster operation are already selected
// in rec->dcstate, and so is the clip of the level being drawn. It draws in
// client pixels, converting its page-unit bounds with PXTTOCXT / PYTTOCYT.
// The record lives only for one call: it is never stored.
#pragma once

#include "platform/types.h"
#include "render/dcstate.h"
#include "render/display.h"

// Modes of a draw pass.
enum : WORD {
  IMDRAW_ORDINARY = 1,     // ordinary drawing
  IMDRAW_RECFIELDPASS = 2, // the record-field pass of the background over the page level
  IMDRAW_RECFIELDLEVEL = 3 // the background level of a background whose record fields are all uncovered
};

struct IMDRAWREC {
  WORD client = 0;             // the client instance being drawn
  IMVIEW* view = nullptr;      // the client's view
  IMDISPLAYREC* display = nullptr;
  WORD level = 0;              // the damage level (0-3) whose clip is selected
  DCSTATE* dcstate = nullptr;  // the DC to draw into: an image, the window or the printer
  WORD mode = IMDRAW_ORDINARY;
  WORD listLevel = 0;          // the level whose slice of the draw list is drawn
  WORD fWhole = 0;             // whole-repaint flag
  bool printing = false;       // drawing into a printer DC
};
