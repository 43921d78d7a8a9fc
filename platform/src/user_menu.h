// Internal state of menus, shared by user_menu*.cpp and the window frame.
#pragma once

#include <string>
#include <vector>

#include "user_internal.h"

namespace ql::platform::user {

struct MenuItem {
  UINT flags = 0;        // MF_* state and kind bits (never MF_BYPOSITION)
  UINT id = 0;           // command id; 0 for a pop-up item
  HMENU popup = 0;       // for MF_POPUP
  std::string text;      // MF_STRING
  HBITMAP bitmap = 0;    // MF_BITMAP
  DWORD data = 0;        // MF_OWNERDRAW
  RECT rc{};             // laid out: bar items in window coordinates, pop-up items in the pop-up's client
};

struct Menu {
  HMENU handle = 0;
  bool popup = false;       // made by CreatePopupMenu (or as a template's pop-up)
  bool system = false;      // a window's system menu
  HWND hwnd = 0;            // the window the bar is set on, or whose system menu this is
  std::vector<MenuItem> items;
  int hilite = -1;          // highlighted item on the bar, or in the open pop-up
  int lines = 1;            // bar lines after the last layout
  int layoutWidth = -1;     // the width the bar was laid out for
};

Menu* menuOf(HMENU h);     // null for a bad handle

// The bar of a top-level window, or null.
Menu* barOf(const Window* w);
// Lays the bar out for a window `width` pixels wide (inside the frame) and
// gives its height; 0 for a window without a bar.
int menuBarHeight(const Window* w, int width);
// Draws the bar (screen coordinates) inside the frame of `w`.
void menuBarPaint(Window* w, const RECT& barScreen, const RECT& clip);
// The bar's rectangle in screen coordinates (empty without a bar).
RECT menuBarRect(const Window* w);

// Default handling of the menu keys and clicks (DefWindowProc).
// True when the message was taken.
bool menuDefKey(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void menuSysCommand(HWND hwnd, WPARAM cmd, LPARAM lParam);

// A window is being destroyed: its bar and system menu go with it.
void menusOfWindowGone(Window* w);

// Text helpers: the mnemonic character of a text (upper case), 0 if none.
BYTE menuMnemonic(const std::string& text);

// Pop-up layout (user_menu_draw.cpp): sizes items and gives the client size.
SIZE layoutPopup(Menu* m);
void paintPopup(Menu* m, HDC dc);
void paintBarItem(Window* w, Menu* bar, int index);

}  // namespace ql::platform::user
