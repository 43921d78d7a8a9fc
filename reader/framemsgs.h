// Handlers of frame messages that have more to do than one line
// (reader/framemsgs.cpp), for the main window and the frame handler.
#pragma once

#include "platform/user.h"

struct VIEWERREC;

namespace ql::reader {

// WM_COMPACTING: caches that can be made again give their memory back.
LRESULT onCompacting();
// WM_WININICHANGE: lParam the section changed (or null).
LRESULT onProfileChanged(LPARAM lParam);
// WM_NCACTIVATE of the main window: true (and the answer) when the window
// being activated asks the frame to stay drawn active.
bool keepActiveLook(HWND hwnd, WPARAM wParam, LRESULT* result);
// WM_GETMINMAXINFO of a frame.
LRESULT onMinMaxInfo(HWND hwnd, WPARAM wParam, LPARAM lParam, VIEWERREC* v);
// WM_QUERYNEWPALETTE and WM_PALETTECHANGED: the number of colours changed.
LRESULT onPalette(HWND hwnd, UINT message, WPARAM wParam, VIEWERREC* v);

}  // namespace ql::reader
