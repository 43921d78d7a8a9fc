// What the status bar's two files share: the state of one viewer's bar and
// the helpers of its window (creation, text extents, child placement).
#pragma once

#include <string>

#include "reader/statusbar.h"

namespace ql::reader {

struct BarState {
  HWND hwnd = 0;
  HWND child[5] = {};  // buttons 0-3 and the entry field (4)
  WORD opt30 = 1, opt31 = 1, opt32 = 1;
  WORD entryMode = ENTRY_PAGE;
  bool fTemp = false;
  std::string temp;
  std::string status[2];
  std::string page;
  std::string position;
  bool fPageNumbered = true;
  int minPageWidth = 0, labelWidth = 0, positionWidth = 64;
  PaneLayout panes{};
  HBRUSH face = 0;  // the children's background, in the button face colour
};

// The state of a viewer's bar (made when `make`), and the state whose
// window is `hwnd` (its viewer through `viewer`).
BarState* barOf(const VIEWERREC* viewer, bool make);
BarState* barOfWindow(HWND hwnd, VIEWERREC** viewer);
// Makes the bar's window on the viewer's frame; false when it cannot.
bool createBar(VIEWERREC* viewer, BarState* bar);
// Width of a text in the bar's font.
int textWidth(HWND hwnd, const std::string& text);
// Moves and shows the children after the panes.
void placeChildren(BarState* bar);
void relayout(VIEWERREC* viewer, BarState* bar);
// The viewer's flag of the status bar at the level it is shown at.
WORD& levelFlag(VIEWERREC* viewer);
// Whether the bar's window is shown (its own style, the frame's aside).
bool barVisible(const BarState* bar);

}  // namespace ql::reader
