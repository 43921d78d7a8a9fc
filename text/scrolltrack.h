// Scrolling the current field by lines and pages (a refusal at the first or
// last line beeps once), and the mouse on the scroll bar of a scrolling field
// (press, move, repeat while held, release).
#pragma once

#include "text/field.h"

extern "C" {
BOOL FLDSCROLLLINEUP(void);
BOOL FLDSCROLLLINEDOWN(void);
BOOL FLDSCROLLPAGEUP(void);
BOOL FLDSCROLLPAGEDOWN(void);
// TRUE when the press lies on the bar and was taken.
BOOL FLDSCROLLMOUSEDOWN(POINT pt);
void FLDSCROLLMOUSEMOVE(POINT pt);
void FLDSCROLLREPEAT(void);
void FLDSCROLLMOUSEUP(POINT pt);
// Where the thumb being dragged is outlined (page units); FALSE when no
// thumb of the current field is being dragged.
BOOL FLDSCROLLDRAGRECT(RECT* rect);
// The part being pressed (-1 none, 0/1 arrows, 2/3 track, 5 thumb).
int FLDSCROLLPRESSEDPART(void);
}
