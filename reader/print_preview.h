// The print preview: the sheets of the current print kind (pages, or a
// report in columns or groups) shown one at a time in the reader's main
// window, as the printer will receive them, scaled to the window. Page
// Down and Page Up step the sheets, Escape closes; the status bar says
// which sheet is shown, and a double-click on it reopens the print dialog.
// Plus and minus zoom; dragged, the custom margins and the report's
// measures (gutters, label width, group height, field widths) take the
// place they are dropped at.
//
// Invariants: at most one preview; while it is open the reader is in its
// preview mode (BOOKSETPREVIEW) and the main viewer's client shows the
// pages the sheets need; closing gives the page it showed back.
#pragma once

#include <string>

#include "platform/types.h"
#include "platform/user.h"
#include "reader/viewer.h"

namespace ql::reader {

// Opens (or rebuilds, from sheet 1) the preview with the current settings;
// false when nothing is to show.
bool openPreview();
void closePreview();
bool previewOpen();
// The sheet shown (from 0) and the number of sheets.
size_t previewSheet();
size_t previewSheets();
// Shows another sheet (clamped to the sheets there are).
void previewShowSheet(size_t sheet);
// The zoom: 0 while the sheet is fitted to the window, else the percent of
// its size on paper; a step to the next larger (delta > 0) or smaller one.
int previewZoom();
void previewZoomStep(int delta);
// Where the sheet shown lies in the preview's window (window pixels).
RECT previewSheetPlace();
// The main viewer's client window moved: the preview takes its place again.
void previewFollowClient(const VIEWERREC* viewer);
// The preview's window, 0 when none; whether a message for `hwnd` is the
// preview's own.
HWND previewWindow();
bool previewTakes(HWND hwnd);

// A menu command while the preview is open: Exit closes the preview; the
// help commands and Run go on to the reader; every other command is the
// preview's, which does nothing with it. False when no preview is open.
bool previewTakesCommand(WORD command);

// The status text of a measure dragged on the sheet (index 0 top margin .. 8
// field width; above 8 taken as 8) at a distance in page units.
std::string previewMeasureText(unsigned index, int pageUnits, bool centimetres);
// The distance in page units of a window position from the sheet's start
// (or its end) along one axis: the sheet spans start..end window pixels
// and pageUnits page units; a position outside the sheet gives 0.
int previewDistance(int position, int start, int end, int pageUnits, bool fromEnd);

}  // namespace ql::reader

extern "C" {

DWORD PREVIEWNOTIFYPROC(WORD code, WORD wParam, DWORD lParam);
LRESULT FONTSTATUSWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

}  // extern "C"
