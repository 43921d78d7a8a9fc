// Bitmap button control: a push button whose face is a bitmap. The three
// looks (up, down, disabled) are drawn once into one composed bitmap and then
// only copied; clicks, presses, releases, auto-repeat ticks and pointer
// movement are posted to the parent as WM_COMMAND notifications, and the
// mouse tracking service tells the button when the pointer comes and goes.
#pragma once

#include "platform/gdi.h"
#include "platform/types.h"
#include "platform/user.h"

// Style bits of the class (low word of the window style).
#define BBS_KEYMASK 0x0007      // key colour of a bitmap loaded by name
#define BBS_TEXTBITMAP 0x0008   // the window text names a bitmap resource
#define BBS_NOFEEDBACK 0x0400   // no pressed look; every release clicks
#define BBS_CLICKONLY 0x0800    // only BN_CLICKED, no hover tracking
#define BBS_NOFOCUS 0x1000      // a press does not take the focus
#define BBS_MNEMONIC 0x2000     // releasing the mnemonic key clicks
#define BBS_CHECK 0x4000        // each click toggles the check state
#define BBS_RADIO 0x8000        // a click checks it and clears its group

// Image flags (the low word of the style for a bitmap loaded by name).
#define BBS_HASUP 0x0010
#define BBS_HASDOWN 0x0020
#define BBS_HASDISABLED 0x0040
#define BBS_FLATDOWN 0x0080
#define BBS_DOWNASIS 0x0100
#define BBS_BUILDALL 0x0200

// Messages of the control.
#define BBM_SETBITMAP 2024   // wParam: repaint; lParam: BMPBTNBITMAP pointer token
#define BBM_SETCOLOR 2025    // wParam 1 face, 2 shadow, 3 highlight; lParam the colour
#define BBM_GETCOLOR 2026
#define BBM_SETREPEAT 2029   // wParam bit 0: only while pressed; lParam first | repeat << 16
#define BBM_ISENABLED 2030

// Notification codes (high word of lParam of WM_COMMAND; BN_CLICKED and
// BN_DOUBLECLICKED are the standard ones).
#define BBN_PRESSED 6
#define BBN_RELEASED 7
#define BBN_REPEAT 8
#define BBN_MOUSEMOVE 9
#define BBN_MOUSEENTER 10
#define BBN_MOUSELEAVE 11

// Timer ids of the repeat.
#define BBT_FIRSTREPEAT 100
#define BBT_REPEAT 200

extern "C" {

// The image a caller hands to a button (creation parameter, BBM_SETBITMAP).
typedef struct tagBMPBTNBITMAP {
  HBITMAP hbm;
  WORD wImageFlags;
  COLORREF rgbKey;
} BMPBTNBITMAP;

// Registers the class under the name: the style and instance given, no class
// bytes, 2 window bytes, the arrow cursor, no background brush. The result is
// RegisterClass's (0 on failure).
ATOM BTNREGREGBMPBUTTONCLASS(HINSTANCE instance, LPCSTR className, UINT classStyle);
LRESULT BTNPROCBITMAPBUTTONPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

}  // extern "C"

namespace ql::utl {

// What a button holds, read for tests and tools.
struct BitmapButtonView {
  DWORD style = 0;
  WORD state = 0;          // bit 0 enabled, 1 pressed look, 2 held, 3 checked, 4 focus, 6 repeat only while pressed, 7 no feedback
  char mnemonic = 0;
  HBITMAP image = 0;       // composed bitmap, or the source while none is built
  WORD imageFlags = 0;
  COLORREF key = 0, face = 0, shadow = 0, highlight = 0;
  int cxCell = 0, cyCell = 0, cxSource = 0, cySource = 0;
  bool upBuilt = false, downBuilt = false, disabledBuilt = false;
  WORD firstDelay = 0, repeatDelay = 0;
};
// False when the window is not a bitmap button with its record.
bool bitmapButtonView(HWND hwnd, BitmapButtonView* out);

constexpr WORD kBtnEnabled = 0x0001, kBtnPressed = 0x0002, kBtnHeld = 0x0004, kBtnChecked = 0x0008,
               kBtnFocus = 0x0010, kBtnRepeatWhilePressed = 0x0040, kBtnNoFeedback = 0x0080;

}  // namespace ql::utl
