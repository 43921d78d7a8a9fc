// Pointer cursors of the book windows, the program-wide busy cursor and the
// caret of the window that has the focus.
//
// Cursor numbers (what scripts and the tracking name): 0 none, 1 the
// window's previous cursor, 2 arrow, 3 I-beam, 4 hourglass, 5 cross, 6 up
// arrow, 7 size, 8 icon, 9 to 12 the sizing arrows (NW-SE, NE-SW, W-E,
// N-S), 13 to 44 the program's own cursors (resources 101 to 137 of the
// program's module). A window's wCursorSpec above 44 is the handle of a
// copied book-cursor reference (10 bytes) instead of a number.
//
// The busy cursor nests: while its count is above zero the windows' own
// cursor changes are kept but not shown; at zero the current window's
// cursor (the arrow when it has none) comes back.
#pragma once

#include "reader/tracking.h"

constexpr WORD CURSOR_NONE = 0, CURSOR_PREVIOUS = 1, CURSOR_ARROW = 2, CURSOR_IBEAM = 3, CURSOR_WAIT = 4,
               CURSOR_FIRSTPROGRAM = 13, CURSOR_LASTNUMBER = 44;
constexpr WORD CURSORERR_NUMBER = 8202;  // class 2: no such cursor
constexpr WORD CURSORERR_LOAD = 4024;    // class 2: the cursor cannot be loaded
constexpr unsigned kBookCursorRefSize = 10;

extern "C" {

// The cursor of a number for a window; 0 with a script error for a number
// that names none (2/8202) or a cursor that does not load (2/4024).
HCURSOR CURSORFROMNUMBER(TRACKWINDOW* w, WORD number);
// Gives the window the cursor of a number (kept, not loaded, while the
// window has a custom cursor) and shows it.
void CURSORSETNUMBER(TRACKWINDOW* w, WORD number);
// Gives every book window the cursor of a number (1: back to the cursor of
// its mode), or of a book cursor's 10-byte resource reference.
void CURSORSETALL(WORD number);
void CURSORSETALLRES(const BYTE* resourceRef);
// Shows the window's cursor, unless the busy cursor is up.
void CURSORSHOWFOR(TRACKWINDOW* w);
// The pointer step of the tracking: the cursor for what lies under the
// pointer (a cursor number), unless the window has a custom cursor.
void CURSORPOINTERSTEP(TRACKWINDOW* w, WORD number);
HCURSOR BUSYCURSORBEGIN(HCURSOR cursor);
HCURSOR BUSYCURSOREND(HCURSOR cursor);
void BUSYCURSORCHANGE(HCURSOR cursor);
// The cursor number of a tracking code (the level, a tool).
WORD CURSORFORTRACKCODE(WORD code);
// Moves, or makes and shows, the caret of the window at a page point; a
// width and height of 0 take it away.
void CARETUPDATE(TRACKWINDOW* w, SHORT x, SHORT y, SHORT width, SHORT height);

}  // extern "C"

namespace ql::reader {

// What the cursors need of the shell.
struct CURSORSERVICES {
  HINSTANCE hModule = 0;  // the module whose cursors 101 to 137 are the program's
  // A book's cursor from a 10-byte resource reference; 0 when it cannot load.
  HCURSOR (*loadBookCursor)(const BYTE* resourceRef) = nullptr;
  // The current authoring tool (1 to 9) and whether the window is at the
  // authoring level (no caret there).
  WORD (*currentTool)() = nullptr;
  BOOL (*authoring)(TRACKWINDOW* w) = nullptr;
};
CURSORSERVICES setCursorServices(const CURSORSERVICES& services);

// For tests and tools: how often a cursor was shown, the busy count and
// cursor, and a fresh start.
unsigned cursorShows();
int busyCount();
HCURSOR busyCursor();
void resetCursors();

}  // namespace ql::reader
