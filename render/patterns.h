// Pens and brushes from line styles, fill patterns and colours, shared
// through reference-counted caches, and the setters that keep an object's
// line style, pattern and colours together with the pen and brush it holds.
#pragma once

#include "platform/gdi.h"
#include "platform/types.h"
#include "store/status.h"

// Fill patterns: 1-128 from the pattern strip; these three are made without it.
enum : BYTE { PATTERN_HOLLOW = 253, PATTERN_BACKGROUND = 254, PATTERN_FOREGROUND = 255 };
constexpr BYTE PATTERN_STRIPCOUNT = 128;
constexpr BYTE LINESTYLE_MAX = 9;

// Bits of the output flags word (0 when not printing).
enum : WORD {
  IMOUT_PRINTING = 0x0001,
  IMOUT_COLORPRINTER = 0x0002,
  IMOUT_CLIPREGIONS = 0x0010,
  IMOUT_CLIPRECTS = 0x0020,
  IMOUT_ESCAPEFAILS = 0x0040,
  IMOUT_POSTSCRIPT = 0x1000,
};

extern "C" {
// A brush of the pattern in the two colours (set bits of the pattern take the
// background colour, clear bits the foreground), shared with every other lock
// of the same pattern, colours and layer binding; 0 when it cannot be made,
// when free GDI resources are below 8 percent for a new one, or for a pattern
// that is not 1-128 or 253-255.
HBRUSH LOCKPATTERN(BYTE pattern, COLORREF fore, COLORREF back);
// Gives a lock back; the last one deletes the brush. Brushes that were not
// locked (the stock ones) are left alone.
void UNLOCKPATTERN(BYTE pattern, HBRUSH brush);
// A pen of line style 1-9 in the colour, shared like the brushes; 0 as for
// LOCKPATTERN (and for a style outside 1-9).
HPEN LOCKPEN(BYTE style, COLORREF colour);
void UNLOCKPEN(BYTE style, HPEN pen);
// The eight rows of a monochrome pattern, one word a row (the row's pixels
// in the low byte, bit 7 the left pixel): 253 and 254 all bits set, 255 all
// clear, 1-128 the strip's rows. FALSE for any other number.
BOOL PATTERNGETBITS(BYTE pattern, WORD rows[8]);

// Sets the line style and fill pattern of an object record where the class
// row of `type` places them (a class without the field ignores its value),
// locking the pen (style, stroke colour) and brush (pattern, stroke and fill
// colours) first and giving the old ones back. TRUE when a value changed.
// Status 54 for an invalid style or pattern, 33 when a lock fails: the record
// is then unchanged.
BOOL OBJSETPATTERNS(CDBSTATUS* st, void* record, WORD type, BYTE style, BYTE pattern);
// Sets the stroke (foreground flag set) or fill colour to the 24-bit colour
// MAKELONG(low, high) and locks the pen and brush again; on failure the old
// colour is put back. TRUE when the colour changed.
BOOL OBJSETPATTERNCOLOR(CDBSTATUS* st, void* record, WORD type, WORD colourHigh, WORD colourLow, BOOL fore);

// The grey of a colour for printing on a black-and-white printer.
COLORREF COLORTOGREY(COLORREF colour);
}

namespace ql::render {

// What the caches depend on besides their arguments.
struct DrawingState {
  bool colorDrawing = true;    // off: everything black on white
  WORD outputFlags = 0;        // IMOUT_ bits
  WORD layerBinding = 0;       // the current layer binding (a cache key)
  HPALETTE bindingPalette = 0; // its palette (its own, else its background's)
  int bookPaletteColours = 0;  // colours of the book palette
};
DrawingState& drawingState();
inline bool printing() { return drawingState().outputFlags & IMOUT_PRINTING; }
inline bool greyPrinting() {
  WORD f = drawingState().outputFlags;
  return (f & IMOUT_PRINTING) && !(f & IMOUT_COLORPRINTER);
}

// Percent of free GDI resources. The gauge counts live GDI objects against the
// handle table; a test may put its own gauge in (null puts the real one back).
using GdiGauge = UINT (*)();
void setGdiGauge(GdiGauge gauge);
UINT gdiFreePercent();

// Pen style and width in pixels of a line style (1-9); false outside.
bool lineStylePen(BYTE style, int* penStyle, int* width);
// A style's pen width in printer pixels (styles 0-9; 0 outside).
int printerPenWidth(BYTE style);
// Forgets the GDI-resource gauge's and the grey mapping's settings read so far
// (tests); the caches themselves are left alone.
void resetGreyGamma();
// Lock counts of the caches (tests and qltool): 0 when the handle is not cached.
int brushLockCount(HBRUSH brush);
int penLockCount(HPEN pen);
size_t cachedBrushes();
size_t cachedPens();
// The pattern strip (a monochrome 8 × 1032 bitmap), 0 when it cannot be loaded.
HBITMAP patternStrip();

}  // namespace ql::render
