// Shared pieces of the dialog manager and the standard controls.
#pragma once

#include <string>
#include <vector>

#include "platform/windows.h"
#include "user_internal.h"

namespace ql::platform::user {

// Registers the dialog class and the standard control classes once.
void ensureSystemClasses();

// The default answer to WM_CTLCOLOR: window colours (scroll bars their own),
// and the text and background colours set in the DC.
LRESULT defaultCtlColor(HDC dc, int type);
// A solid brush of a system colour, kept until the colour changes.
HBRUSH sysBrush(int colorIndex);
// The brush a control paints its background with: its parent's WM_CTLCOLOR
// answer, else the default one. Sets the DC's colours on the way.
HBRUSH controlBrush(HWND ctl, HDC dc, int type);
// WM_COMMAND(id, MAKELONG(ctl, code)) to the control's parent.
void notifyParent(HWND ctl, WORD code);

// The font of a control (WM_SETFONT), 0 for the system font.
void setControlFont(HWND ctl, HFONT font);
HFONT controlFont(HWND ctl);
void forgetControl(HWND ctl);
// Selects the control's font into a DC; returns the previous font.
HGDIOBJ selectControlFont(HWND ctl, HDC dc);

// Called by the standard controls when they take the focus: a dialog shows
// the focused push button, or else its default button, as the default.
void noteDialogFocus(HWND ctl);
// True when hwnd is a dialog made by the dialog manager.
bool isDialog(HWND hwnd);
// Marks a dialog as a message box (its background asks WM_CTLCOLOR with
// CTLCOLOR_MSGBOX) with the result it gets when nothing can answer it.
void setUnansweredResult(HWND dialog, int result);
// Runs the modal loop of a dialog made with PlatformCreateDialogSized.
int runModalDialog(HWND dialog, HWND owner);

// What a click does to a button (push, check, radio), for keyboard and
// script answers: checks as an automatic button would and notifies.
void buttonClick(HWND button);

// The text of a window as the layer keeps it.
std::string windowText(HWND hwnd);
// Strips mnemonic markers: "&Yes" -> "Yes", "&&" -> "&".
std::string stripMnemonic(const std::string& text);

// Drawing in the Windows 3.1 look.
void fillRect(HDC dc, int l, int t, int r, int b, COLORREF c);
void frameRect(HDC dc, int l, int t, int r, int b, COLORREF c);
// Raised (or sunken when pressed) face with a black frame, as a push button.
void drawButtonFace(HDC dc, const RECT& r, bool pressed, bool isDefault);
// A small arrow (up, down, left, right) centred in r.
enum class Arrow { Up, Down, Left, Right };
void drawArrow(HDC dc, const RECT& r, Arrow a, bool enabled);

// Logs a line of the dialog log (PlatformSetDialogLog).
void dialogLog(const std::string& line);
std::string quoted(const std::string& text);

// Headless script answers to the active dialog: "press", "settext", "select".
void scriptAnswer(const std::string& verb, const std::string& target, const std::string& text);
// True while an answer given to a dialog that is still there waits for it.
bool scriptAnswerPending();

// Scroll bar arithmetic shared by scroll bar controls and window scroll bars.
struct ScrollInfo {
  int minPos = 0, maxPos = 100, pos = 0;
  UINT disabled = 0;   // ESB_ arrows
  bool shown = true;
};

// The height of one item of a list box.
int listBoxItemHeight(HWND lb);

// Window procedures of the standard classes.
LRESULT buttonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT staticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT editProc(HWND, UINT, WPARAM, LPARAM);
LRESULT listBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT comboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT comboListProc(HWND, UINT, WPARAM, LPARAM);
LRESULT scrollBarProc(HWND, UINT, WPARAM, LPARAM);

// Window scroll bars (SB_HORZ, SB_VERT) kept beside the window.
ScrollInfo* windowScroll(HWND hwnd, int bar, bool make);
void forgetWindowScroll(HWND hwnd);
// The scroll bars of a window in its non-client area (client rectangle and
// clip on the screen), and a press on one of them.
void paintWindowScrollBars(HWND hwnd, DWORD style, const RECT& clientScreen, const RECT& clip);
void windowScrollClick(HWND hwnd, int hit, POINT screenPt);
// Draws a scroll bar in r (screen-independent: DC coordinates).
void drawScrollBar(HDC dc, const RECT& r, bool vertical, const ScrollInfo& si, bool enabled);

}  // namespace ql::platform::user
