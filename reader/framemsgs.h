// Handlers of frame messages that have more to do than one line
// (reader/framemsgs.cpp), for the main window and the frame handler.
#pragma once

#include "platform/user.h"

struct VIEWERREC;

namespace ql::reader {

// The window property of a window whose activation leaves the reader's
// frames drawn active.
constexpr char kKeepActiveProp[] = "ORVAACTOVERRIDE";

// WM_COMPACTING: caches that can be made again give their memory back.
LRESULT onCompacting();
// WM_WININICHANGE: lParam the section changed (or null).
LRESULT onProfileChanged(LPARAM lParam);
// WM_NCACTIVATE of the main window: true (and the answer) when the window
// being activated asks the frame to stay drawn active.
bool keepActiveLook(HWND hwnd, WPARAM wParam, LRESULT* result);
// The viewer's `maximumsize` and `minimumsize` as the frame's limits in
// pixels (VIEWERREC szMax, szMin; 0 for none), read when a book or viewer
// is shown; their change notifications keep them after.
void readFrameLimits(VIEWERREC* v);
// WM_GETMINMAXINFO of a frame: the system's limits, a child kept inside
// its parent's client area, then the frame's own limits.
LRESULT onMinMaxInfo(HWND hwnd, WPARAM wParam, LPARAM lParam, VIEWERREC* v);
// WM_QUERYNEWPALETTE and WM_PALETTECHANGED: the number of colours changed.
LRESULT onPalette(HWND hwnd, UINT message, WPARAM wParam, VIEWERREC* v);

}  // namespace ql::reader
