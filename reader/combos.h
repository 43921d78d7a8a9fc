// Combo boxes in the reader: the mouse and keys of a viewer's client that
// drop a combo box's list down, take a choice from it and close it. Each
// answers true when the input was used up (it then goes no further).
#pragma once

#include "platform/types.h"
#include "reader/tracking.h"
#include "reader/viewer.h"

namespace ql::reader {

// A press: with a dropped list, it takes an item or closes the list (always
// used up); on a combo box, the box takes the focus and drops its list (the
// press goes on to the tracking, so that its scripts hear of it).
bool comboMouse(VIEWERREC* v, TRACKWINDOW* w, UINT message, LPARAM lParam);
// A key for the focused combo box (Down, Up, Alt+Down, F4, Enter, Escape).
bool comboKey(VIEWERREC* v, UINT message, WPARAM wParam);

}  // namespace ql::reader
