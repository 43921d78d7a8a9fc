// Viewer windows besides the main one: opening a viewer object of a book as
// a frame of class QLNChildWindow, its frame procedure, closing, the
// viewers' properties and change notifications, their styles, placement
// and layout, and the small-caption frames.
//
// Invariants: a viewer frame's record is made in its WM_CREATE and marked
// destroyed in its WM_DESTROY (its store client destroyed, its values kept)
// and freed only by VIEWERFREEDESTROYED; a viewer value is shown by at most
// one open record; error numbers are those of the script error table.
#pragma once

#include "platform/user.h"
#include "reader/viewer.h"
#include "store/msgids.h"

// Rectangles, points and sizes of the window layer hold 16-bit numbers.
inline RECT mkRect(long l, long t, long r, long b) {
  return RECT{static_cast<SHORT>(l), static_cast<SHORT>(t), static_cast<SHORT>(r), static_cast<SHORT>(b)};
}
inline POINT mkPoint(long x, long y) { return POINT{static_cast<SHORT>(x), static_cast<SHORT>(y)}; }
inline SIZE mkSize(long cx, long cy) { return SIZE{static_cast<SHORT>(cx), static_cast<SHORT>(cy)}; }

// Error numbers of the viewer operations.
enum : WORD {
  VERR_NOTOPEN = 8324,     // class 3: the viewer is not open
  VERR_NOTFORVIEWER = 8033,  // class 3: the property is not one of a viewer
  VERR_MAINWINDOW = 8382,  // class 2: not possible on the main window
  VERR_DEFAULTPAGE = 8383, // class 3: the viewer's defaultpage names no page
  VERR_CLOSING = 8389,     // class 2: the viewer is about to close
  VERR_NOMODAL = 8390,     // class 3: the viewer cannot be shown modal
};

// Operations of VIEWERCOMMAND.
enum : WORD {
  VCMD_CREATE = 0, VCMD_OPEN = 1, VCMD_CLOSE = 2, VCMD_STYLES = 3, VCMD_ACTIVATE = 4, VCMD_CHANGED = 7,
};

// Ids of a viewer frame's scroll bars.
constexpr int kIdViewerVScroll = 1777;
constexpr int kIdViewerHScroll = 2777;
// The height of a small caption, and the width of its boxes.
constexpr int kSmallCaption = 12;
constexpr int kSmallBox = 14;

// Settings block offsets (the viewer object fills it for message 0x3127).
enum : WORD {
  VSB_KIND = 0, VSB_STATE = 2, VSB_BORDER = 4, VSB_CAPTIONBAR = 6, VSB_STYLE = 8, VSB_TILE = 10, VSB_IMAGES = 12,
  VSB_ALWAYSREADER = 14, VSB_SIZETOPAGE = 16, VSB_ONTOP = 18, VSB_WORD = 20, VSB_AUTOCLOSE = 22, VSB_READERBAR = 24,
  VSB_AUTHORBAR = 26, VSB_FRAMESTYLE = 28, VSB_MATCOLOR = 30, VSB_SIZEMODE = 34, VSB_WIDTH = 36, VSB_HEIGHT = 38,
  VSB_POSMODE = 40, VSB_LEFT = 42, VSB_TOP = 44, VSB_CAPTION = 46, VSB_CAPTIONSIZE = 50, VSB_BYTES = 52,
};

extern "C" {
// ---- records and windows ----------------------------------------------------------------
HWND VIEWEROPEN(VIEWERREC* parent, VALUE viewer);
BOOL VIEWERCOMMAND(HWND* out, VALUE viewer, WORD operation, HWND window, WORD code, WORD a, WORD b);
LRESULT VORLANCHILDWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
VIEWERREC* VIEWERFROMVALUE(VALUE viewer);
VALUE VIEWERVALUEFROMWINDOW(HWND hwnd);
BOOL VIEWERSETCURRENTVALUE(VALUE viewer);
DWORD VIEWERSTARTPAGE(VALUE viewer, CDBHANDLE client);
void VIEWERAUTOSHOWALL(void);
BOOL ENUMWINSFOROPEN(void* viewerId, WORD w1, WORD w2);
void VIEWERREINITMAIN(BOOL flag);
void VIEWERCLOSEBOOK(VALUE book, VIEWERREC* record);
void VIEWERCLOSEALL(void);
void VIEWERHIDEONDEACTIVATE(BOOL flag);
BOOL VIEWERSHOWLAYER(VIEWERREC* record, BOOL notify, BOOL background);
BOOL VIEWERSETONPAGE(VIEWERREC* record, BOOL flag);
void VIEWERALLTOPAGE(BOOL flag);
void VIEWERUPDATEALL(void);
void VIEWERUPDATEOTHERS(VIEWERREC* record);
BOOL VIEWEROTHERONBOOK(VIEWERREC* record);
HWND APPOWNERWINDOW(void);
// ---- menu bar and icon ------------------------------------------------------------------
WORD VIEWERMENUBARID(VALUE viewer, struct MENUBARREC* bar);
BOOL VIEWERLOADMENUBAR(VIEWERREC* record, BOOL flag);
BOOL VIEWERLOADICON(VIEWERREC* record);
void VIEWERFREEICONMENU(VIEWERREC* record);
void VIEWERREFRESHMENUICON(HWND window, WORD kind);
// ---- properties --------------------------------------------------------------------------
BOOL VIEWERGETPROP(DWORD* out, VALUE viewer, WORD property, RECT* rect, LPSTR text, WORD size);
BOOL VIEWERSETPROP(WORD flags, WORD property, VALUE viewer, DWORD value, const RECT* rect, HWND* out);
// ---- styles, placement and layout -----------------------------------------------------
DWORD VIEWERSTYLEBITS(WORD part, BOOL flag, WORD value);
void VIEWERMAKESTYLES(DWORD* style, DWORD* exStyle, WORD styleFlags, WORD kind, WORD border, WORD captionBar,
                      BOOL flag);
void VIEWERAPPLYSTYLE(HWND frame, VIEWERREC* record, WORD property, WORD value);
BOOL VIEWERPLACE(VIEWERREC* record, DWORD page, const BYTE* settings);
void VIEWERPAGESIZE(DWORD page, int* width, int* height);
void VIEWERAPPLYGEOMETRY(VIEWERREC* record);
void VIEWERSETSTATE(VIEWERREC* record, WORD state, BOOL defer);
void VIEWERRECALCLAYOUT(VIEWERREC* record);
void VIEWERSETCAPTION(VIEWERREC* record, LPCSTR text);
SIZE VIEWERFRAMEFORCLIENT(VIEWERREC* record, SIZE client);
// ---- the small-caption frame ---------------------------------------------------------
BOOL FRAMENCMESSAGE(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
}

namespace ql::reader {

// The reader's own icon (resource 43), the main window's while the book
// shown has none.
HICON readerIcon();
// The window messages, built-ins and flush step of the viewer windows go in
// at start-up (after the runtime) and out at shut-down.
void installViewerWindows();
void uninstallViewerWindows();
// The cascade offsets of new viewers go back to 0 (tests).
void resetViewerPlacementForTesting();
// Docking (reader/viewer_dock.cpp): a child viewer docks to a side (1 top,
// 2 left, 3 bottom, 4 right) of the window it lives in, at a place of that
// window's dock list (from 1; 0 or past the end: last); side 0 undocks.
bool viewerDock(VIEWERREC* record, WORD side, WORD position);
// Out of its parent's dock list; back into the parent's client window when
// `reparent` is set.
void viewerUndock(VIEWERREC* record, bool reparent = true);
WORD viewerTileOrder(const VIEWERREC* record);
bool viewerSetTileOrder(VIEWERREC* record, WORD position);
// The docked frames take their strips of `area` (the parent's client area),
// which shrinks by each.
void layDockStrips(VIEWERREC* parent, RECT* area);
// A frame's bars in `area` (its client area), which shrinks by each: the
// status bar the whole width at the bottom first, then the docked strips.
void layFrameBars(VIEWERREC* frame, RECT* area);
// Auto-close viewers (reader/viewer_autoclose.cpp): armed when shown with
// `autoClose`, disarmed when hidden or closed; the client's messages that
// take the capture and close the armed viewers on a press outside (true
// when the message was theirs).
void autoCloseArm(VIEWERREC* record);
void autoCloseDisarm(VIEWERREC* record);
bool autoCloseMessage(VIEWERREC* record, HWND client, UINT message, WPARAM wParam, LPARAM lParam);
// The frame's system menu for its styles and state.
void rebuildSystemMenu(VIEWERREC* record);
// Applies a change the viewer object reported (VIEWERCOMMAND operation 7).
void viewerChanged(VIEWERREC* record, WORD code, WORD a, WORD b);
// The viewer value of a record's viewer reference (one use, for scripts).
bool viewerReference(const VIEWERREC* record, DWORD* out);
}  // namespace ql::reader
