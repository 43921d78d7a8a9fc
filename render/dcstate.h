// DCSTATE: what the drawing code has selected into a device context, so that
// redundant selections are skipped and nested saves undo exactly what their
// level selected, locked or made.
#pragma once

#include "platform/gdi.h"
#include "platform/types.h"

struct DCSTATE {
  HDC hdc = 0;              // 0 when no DC is bound yet
  HBRUSH hbrSelected = 0;   // the stock white brush at first
  HBRUSH hbrLocked = 0;     // a brush from LOCKPATTERN to give back when replaced
  HPEN hpenSelected = 0;    // the stock black pen at first
  HPEN hpenLocked = 0;      // a pen from LOCKPEN to give back when replaced
  HFONT hfontSelected = 0;  // the device default font at first
  WORD nRop2 = 13;          // R2_COPYPEN
  WORD nBkMode = 2;         // OPAQUE
  COLORREF rgbBk = 0x00FFFFFF;
  COLORREF rgbText = 0;
  DCSTATE* pSaved = nullptr;  // the copy the last DCSTATESAVE made
  HPEN hpenCreated = 0;       // a pen made for this DC (printer widths), deleted when replaced
  int nSavedDC = 0;           // in a saved copy: what SaveDC answered
  BYTE bPatternLocked = 0, bStyleLocked = 0;
  bool fBrushCopy = false, fPenCopy = false;  // while printing: the selected ones are our copies
  HBRUSH hbrCopyOf = 0;                       // ... of these
  HPEN hpenCopyOf = 0;
};

extern "C" {
// A state with a new memory DC compatible with the screen; null on failure.
DCSTATE* DCSTATECREATE(void);
// A state without a DC (one is put into hdc later).
DCSTATE* DCSTATENEW(void);
// A new memory DC compatible with the given state's, with its raster
// operation, colours, pen, brush and background mode.
DCSTATE* DCSTATECLONE(const DCSTATE* from);
// Deletes the DC it holds (put 0 into hdc first for a DC that belongs to
// someone else, such as a window's), gives back what it locked, deletes what
// it made, and frees the record with its saved copies.
void DCSTATEFREE(DCSTATE* s);
// Saves the DC; what is locked or made from now on belongs to the inner level.
// Null when SaveDC fails.
DCSTATE* DCSTATESAVE(DCSTATE* s);
// Undoes the innermost save: the outer selections return and what the inner
// level locked or made is given back.
void DCSTATERESTORE(DCSTATE* s);

void DCSTATESELECTBRUSH(DCSTATE* s, HBRUSH brush);
void DCSTATESELECTPEN(DCSTATE* s, HPEN pen);
void DCSTATESELECTFONT(DCSTATE* s, HFONT font);
// Locks the pattern's brush (colours grey while printing in black and white),
// selects it and gives the previously locked brush back; FALSE when no brush.
BOOL DCSTATESETPATTERNBRUSH(DCSTATE* s, BYTE pattern, COLORREF fore, COLORREF back);
// The same for a line style's pen.
BOOL DCSTATESETLINESTYLE(DCSTATE* s, BYTE style, COLORREF colour);
// A pen of the style's pen style at a width of the caller's (printer widths),
// made for this DC and deleted when replaced.
BOOL DCSTATESETPRINTERPEN(DCSTATE* s, BYTE style, int width, COLORREF colour);
void DCSTATESETBACKCOLOR(DCSTATE* s, COLORREF colour);
void DCSTATESETTEXTCOLOR(DCSTATE* s, COLORREF colour);
void DCSTATESETBACKMODE(DCSTATE* s, int mode);
void DCSTATESETROP2(DCSTATE* s, int rop2);
// Puts a DC into a state that has none, with the state's selections.
void DCSTATESETDC(DCSTATE* s, HDC dc);
}
