// The status bar of a frame window (class QLNStatus) and its page-number
// entry (an edit control subclassed by SUBEDITCONTROLPROC): the status texts, a transient text drawn over
// the whole bar (menu help), the page text ("3 sur 12"), the pointer
// position, the two page buttons, and the entry field that takes a page
// number.
//
// Invariants: a viewer's bar state lives from the first routine that names
// the viewer until the viewer's record goes (STATUSBARFORGET); its window is
// made on first show and kept while hidden. Status texts keep at most
// kMaxStatusText characters. The panes are laid out from the right edge
// leftwards each time the bar's size or an option changes.
#pragma once

#include <array>
#include <string>

#include "platform/user.h"

struct VIEWERREC;

namespace ql::reader {

constexpr int kStatusBarHeight = 21;
constexpr int kStatusBarId = 60;
constexpr size_t kMaxStatusText = 127;
constexpr int kPaneCount = 10;
// Panes of the bar.
enum : int {
  PANE_PAGE = 0, PANE_RECORDER = 1, PANE_SELECTED = 2, PANE_ENTRYBUTTONS = 3, PANE_TEXT = 4,
  PANE_LABEL = 5, PANE_ENTRY = 6, PANE_POSITION = 7, PANE_PREV = 8, PANE_NEXT = 9,
};
// Options of the bar.
enum : WORD { OPT_PAGE = 30, OPT_BUTTONS = 31, OPT_POSITION = 32 };
// Child control ids.
enum : int { SBC_PREV = 0, SBC_NEXT = 1, SBC_CANCEL = 2, SBC_OK = 3, SBC_ENTRY = 4 };
// The bar's private message: the system colours changed.
constexpr UINT QLM_STATUSCOLOURS = 0x4C7;
// The wParam of QLM_UPDATEVIEWER that asks for the status bar's pending work.
constexpr WPARAM kUpdateStatusBar = 100;
// Entry modes.
enum : WORD { ENTRY_PAGE = 1, ENTRY_ACTIVE = 2 };

struct Pane {
  bool shown = false;
  bool sunken = false;
  RECT rc{0, 0, 0, 0};
};
using PaneLayout = std::array<Pane, kPaneCount>;

// What the layout depends on: the bar's width, the three options, the
// width of the page text's pane and of the label, and the entry mode.
struct PaneInputs {
  int width = 0;
  bool page = true, buttons = true, position = true;
  int pageWidth = 0;   // width of the page pane (text plus room)
  int labelWidth = 0;  // extent of "Aller à la page:"
  int positionWidth = 64;
  bool entry = false;
};
// The panes of a bar, right to left: next button, page pane, previous
// button, position pane; the status text takes what is left.
PaneLayout layoutPanes(const PaneInputs& in);

// The page text: "N sur M", or the background's name.
std::string pageText(DWORD page, DWORD count, bool background);
// The position text: "x;y" when the decimal separator is a comma.
std::string positionText(int x, int y, bool commaDecimal);

// Frees the bar state of a viewer whose record goes.
void STATUSBARFORGET(const VIEWERREC* viewer);
// The bar's current texts, for tests and the tools.
std::string statusBarText(const VIEWERREC* viewer);      // the status text shown (1 over 0)
std::string statusBarTempText(const VIEWERREC* viewer);  // the transient text, "" when none
std::string statusBarPageText(const VIEWERREC* viewer);
std::string statusBarPosition(const VIEWERREC* viewer);
WORD statusBarEntryMode(const VIEWERREC* viewer);
// The rectangle of a pane in the bar's client, empty when hidden.
RECT statusBarPane(const VIEWERREC* viewer, int pane);

}  // namespace ql::reader

extern "C" {
// Shows or hides the viewer's bar; 0 when it cannot be made. Unless `now`
// is set, a viewer whose window work is held (locked, or updates deferred)
// gets the work later: its frame is posted QLM_UPDATEVIEWER with
// kUpdateStatusBar, whose handler calls STATUSBARSHOWCURRENT.
BOOL STATUSBARSHOW(VIEWERREC* viewer, BOOL show, BOOL now);
BOOL STATUSBARSHOWCURRENT(VIEWERREC* viewer, BOOL now);
BOOL STATUSBARISSHOWN(const VIEWERREC* viewer);
// Sets status text 0 or 1 (null clears it).
int STATUSBARSETTEXT(VIEWERREC* viewer, LPCSTR text, int which);
// Sets (or with null clears) the transient text.
void STATUSBARSETTEMPTEXT(VIEWERREC* viewer, LPCSTR text);
void STATUSBARSETPOSITION(VIEWERREC* viewer, int x, int y);
BOOL STATUSBARSETOPTION(VIEWERREC* viewer, WORD option, WORD value);
WORD STATUSBARGETOPTION(const VIEWERREC* viewer, WORD option);
// Reads the page number and count of the viewer's page again.
void STATUSBARUPDATEPAGE(VIEWERREC* viewer);
void STATUSBARINVALIDATE(VIEWERREC* viewer, int pane);
// True when the window's viewer is in page-number entry.
BOOL STATUSBARISENTRYACTIVE(HWND hwnd);
// Places the bar along the bottom of the frame's client `area` and takes
// its height off `area` (nothing when the bar is hidden).
void STATUSBARLAYOUT(VIEWERREC* viewer, RECT* area);
// Height the bar takes of the frame's client: 0 when hidden.
int STATUSBARHEIGHT(const VIEWERREC* viewer);
LRESULT STATUSBARWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The page-number entry field: digits, Backspace, Left and Right; Enter and
// Escape end the entry.
LRESULT SUBEDITCONTROLPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Gives the registered class QLNStatus its procedure.
BOOL STATUSBARREGISTER(HINSTANCE instance);
}
