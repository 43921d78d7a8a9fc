// Fields in the reader's tracking (reader/tracking_fields.cpp): presses on
// fields reach the field class, editable fields take the focus, the wheel
// scrolls the field under the pointer.
#pragma once

#include "reader/tracking.h"

struct VIEWERREC;

namespace ql::reader {

// Fills the field members of the tracking's services (press, release, focus).
void installFieldTracking(TRACKSERVICES* services);
// Forgets the press a field took in the window (every window: null).
void forgetFieldTracking(TRACKWINDOW* w);
// WM_MOUSEWHEEL of a viewer's client window: the field under the pointer
// scrolls three lines a notch (a hotword's field too); elsewhere nothing.
void wheelTurned(VIEWERREC* viewer, HWND hwnd, WPARAM wParam, LPARAM lParam);

}  // namespace ql::reader
