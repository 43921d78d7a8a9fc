// The header and footer on printed sheets and their editor: dialog 716 and
// the window of class QLNHeadedit that shows one of the two text objects
// (reader/print_headobj.h) and takes the keys and the mouse for it.
//
// Invariants: an empty header or footer prints nothing and takes no room
// on the sheet; what prints is the object's formatted text with its marks
// showing the sheet's page number, the job's time and date.
#pragma once

#include "platform/gdi.h"
#include "platform/types.h"
#include "platform/user.h"
#include "reader/print_headobj.h"

namespace ql::reader {

// The height the header (at the top) or the footer (at the bottom) of a
// sheet takes, in printer pixels; 0 when it is empty.
int headFootBand(HeadFoot which);
// Draws the header and footer of the sheet of that page number, in sheet
// pixels (the context maps them: see print_sheets.h).
void drawHeadFoot(HDC dc, int page);

// Shows the Header/Footer dialog for one of them: 1 after Close, 0 after
// Cancel (the edits stay made: the object is live) or when it cannot open
// (4014 when the object cannot be made).
int runHeadFootDialog(HWND owner, HeadFoot which);
// Puts the editor's window procedure on its class.
void installHeadFootEditor();

}  // namespace ql::reader

extern "C" {

BOOL HEADERDIALOGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT HEADFOOTWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

}  // extern "C"
