// Text rectangles, damage and painting of fields, text drawing, and the
// geometry of a scrolling field's own scroll bar.
//
// Text changes do not paint at once: they record what must be repainted in
// the line table's header and damage that rectangle of the field in the
// page's drawing levels. The field's draw message paints the frame, then
// only the lines the header names (or all of them), and clears the header.
#pragma once

#include <string>
#include <vector>

#include "platform/gdi.h"
#include "text/field.h"

namespace ql::text {

// Border styles.
enum : BYTE { BORDER_NONE = 1, BORDER_SCROLLING = 2, BORDER_SHADOW = 3, BORDER_RAISED = 4, BORDER_INSET = 5 };
constexpr BYTE kMaxBorderStyle = 5;

// Colours of field text.
struct TextColors {
  COLORREF text;
  COLORREF back;
};
// The drawing target of the engine: a DC in client pixels.
struct DrawTarget {
  HDC hdc = 0;
  bool printing = false;
};

// A stretch of one run on a line, drawn with one ExtTextOut: its characters
// and the page-unit x of each (from the text's left), then the end.
struct Piece {
  WORD run;
  bool closed;
  std::string text;
  std::vector<int> xs;
  BYTE mark = 0;  // a special mark (1-3): the text is what it shows
  WORD picture = 0;  // a picture's record: drawn in place of the text
};
// The pieces of a laid-out line (a tab ends a piece).
std::vector<Piece> linePieces(WORD line);
// The colour a piece's text is drawn in (the run's, or the field's).
COLORREF pieceColour(const Piece& p);
// Draws a piece at its places with the run's font and colour, its baseline
// at `baseline` (page units), within `band` (client pixels); ExtTextOut's
// options (ETO_OPAQUE fills the piece's cells in the background colour).
BOOL drawPiece(HDC hdc, const Piece& p, int baseline, const RECT& band, UINT options);
// The colour to draw a text or fill colour with on this display: a colour
// that is no pure system colour is drawn palette-relative on a palette
// display when the book's palette has 64 colours or more.
COLORREF textColorRef(HDC hdc, COLORREF colour);

// Shows hotwords framed (the client's hotword display); off by default.
void setShowHotwordFrames(bool on);
// Draws one laid-out line whose top is at y (page units).
void FLDDRAWLINE(const DrawTarget& t, WORD line, int y);
// Paints the current field into a DC: frame, background and the lines
// (only those in the header's damage unless `whole`). FALSE with status 72
// when drawing failed. While printing nothing is inverted (selections,
// pressed parts) and no pixels are scrolled.
// `layerArea` (page units) is what the page's drawing repaints there (its
// clip), drawn again too.
BOOL paintField(HDC hdc, bool whole, bool printing = false, const RECT* layerArea = nullptr);

// Scroll bar geometry (page units).
SHORT scrollBarWidth();
SHORT scrollArrowHeight();
SHORT scrollThumbHeight();

}  // namespace ql::text

extern "C" {
// Text rectangle of a field record from its bounds and border style.
SHORT FLDCALCTEXTLEFT(const void* record);
SHORT FLDCALCTEXTTOP(const void* record);
SHORT FLDCALCTEXTRIGHT(const void* record);
SHORT FLDCALCTEXTBOTTOM(const void* record);

void FLDTEXTCOLOR(BOOL background, BOOL highlighted, COLORREF* out);
void FLDDAMAGE(WORD flags, const RECT* rect);
BOOL FLDSETUPDATE(WORD flag);
void FLDINVALIDATELINES(WORD from, WORD to);
void FLDINVALIDATERANGE(WORD from, WORD to);
void FLDINVALIDATETEXT(BOOL withBar);
void FLDINVALIDATEOBJECT(WORD flags);
void FLDINVALIDATESCROLLED(SHORT lines);
void FLDINVALIDATESELCHANGE(WORD oldAnchor, WORD oldCaret, WORD newAnchor, WORD newCaret);
void FLDINVALIDATEMARK(WORD kind, WORD from, WORD to);
void FLDINVALIDATESCROLL(SHORT lines);
void FLDINVALIDATETHUMB(const RECT* rect);
void FLDINVALIDATEARROW(BOOL upper);
void FLDINVALIDATESELECTION(WORD kind, WORD from, WORD to);
// The whole field again (kind 1 for lists: the caret follows the first mark).
void FLDREFRESH(void* object, WORD kind);
// Inverts a rectangle of selected text (client pixels; not for lists).
void FLDINVERTRANGE(HDC hdc, const RECT* rect);
// The lines that a rectangle (page units) covers: first in the low word,
// last in the high word.
DWORD FLDLINESINRECT(const RECT* rect);
// Inverts the selected text from..to line by line (not for lists, not when printing).
void FLDINVERTSELECTION(HDC hdc, WORD from, WORD to);
void FLDDRAWFRAME(void* object, BYTE style, HDC hdc);
// The field class's draw message: paints the object into the DC.
BOOL FLDPAINT(CDBSTATUS* st, void* object, HDC hdc);

// Scroll bar.
void FLDSCROLLBARRECT(RECT* rect);
BOOL FLDHASSCROLLBAR(void);
void FLDSCROLLARROWRECT(RECT* rect, BOOL upper);
SHORT FLDSCROLLTRACKLENGTH(void);
SHORT FLDSCROLLTHUMBPOS(void);
BOOL FLDSCROLLTHUMBRECT(WORD firstLine, RECT* rect);
int FLDSCROLLHITTEST(POINT pt);
BOOL FLDSCROLLDRAGTHUMB(int offset);
void FLDSCROLLBARPAINT(HDC hdc);
BOOL FLDSETSCROLL(WORD line);
}
