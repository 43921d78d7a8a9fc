// The Windows services library: display metrics, profile values, colour
// conversion, coordinate conversion between page units (twips), client and
// screen pixels, yielding and module paths, for scripts that declare these
// routines and call them by name.
//
// Results: a text result carries a global memory handle of NUL-terminated
// text (owned by the caller) in its low word, or 0 there and a negative
// code in its high word: -1 missing argument or not found, -20 out of
// memory, -30 not a window, -99 coordinate text that does not parse.
// See docs/windows-services.md.
#pragma once

#include "platform/types.h"

extern "C" {

BOOL WINLIBMAIN(HINSTANCE instance);

// Display metrics of a memory device context compatible with the screen.
SHORT HORIZONTALDISPLAYSIZE(void);
SHORT VERTICALDISPLAYSIZE(void);
SHORT HORIZONTALDISPLAYRES(void);
SHORT VERTICALDISPLAYRES(void);
SHORT DISPLAYLOGPIXELSX(void);
SHORT DISPLAYLOGPIXELSY(void);
SHORT DISPLAYBITSPERPIXEL(void);
SHORT DISPLAYCOLORPLANES(void);
SHORT DISPLAYASPECTX(void);
SHORT DISPLAYASPECTY(void);
SHORT DISPLAYASPECTXY(void);

// Font lists: one line a family (CR LF between), the face name and then
// its sizes, comma separated; with a face name, that family's line only.
DWORD DISPLAYFONTS(LPCSTR face);
DWORD PRINTERFONTS(LPCSTR face);

// Coordinates: "x,y" points and "left,top,right,bottom" rectangles.
DWORD SCREENFROMCLIENT(HWND window, LPCSTR coordinates);
DWORD CLIENTFROMSCREEN(HWND window, LPCSTR coordinates);
DWORD CLIENTFROMPAGE(LPCSTR origin, SHORT scale, LPCSTR coordinates);
DWORD PAGEFROMCLIENT(LPCSTR origin, SHORT scale, LPCSTR coordinates);
DWORD SCREENFROMPAGE(HWND window, LPCSTR origin, SHORT scale, LPCSTR coordinates);
DWORD PAGEFROMSCREEN(HWND window, LPCSTR origin, SHORT scale, LPCSTR coordinates);
SHORT XPIXELSFROMUNITS(SHORT v);
SHORT YPIXELSFROMUNITS(SHORT v);
SHORT XUNITSFROMPIXELS(SHORT v);
SHORT YUNITSFROMPIXELS(SHORT v);

// Colours: hue in degrees, lightness and saturation in percent.
DWORD RGBTOHLS(SHORT red, SHORT green, SHORT blue);
DWORD HLSTORGB(double hue, double lightness, double saturation);

// Profile values.
DWORD GETWININIVAR(LPCSTR section, LPCSTR key);
DWORD GETINIVAR(LPCSTR section, LPCSTR key, LPCSTR file);
SHORT SETWININIVAR(LPCSTR section, LPCSTR key, LPCSTR value);
SHORT SETINIVAR(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);

// Yielding.
SHORT YIELDAPP(void);
SHORT MMYIELDAPP(void);

// Pop-up menu from text at a page position of a window: the chosen item's
// number, 0 when nothing was chosen; -13 not a window or an empty text, -14
// origin or position that does not parse, -8 no menu window, -2 no menu.
SHORT POPMENU(HWND window, LPCSTR origin, SHORT scale, LPCSTR position, LPCSTR menuText, LPCSTR keepOpen);

// Pop-up text at a page position of a window (a point, the pop-up's corner,
// or a rectangle it is centred under), converted to the screen by the
// reader: 0 when shown; -30 not a window, -1 an empty position or text, -99
// a position the reader could not convert, -8 no pop-up window. The pop-up
// goes at the next click or key.
DWORD POPTEXT(DWORD window, LPCSTR position, LPCSTR text);
// The rectangle the pop-up would take, in the window's page units, as
// "left,top,right,bottom"; -1 on any failure.
DWORD POPTEXTGETBOUNDS(DWORD window, LPCSTR position, LPCSTR text);
LRESULT POPTEXTPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Keystrokes: plays a key text to this program's windows; 0 or an error
// code (1 unclosed brace, 2 unknown key name, 3 unclosed group, 4 repeat
// count 0, 5 more than 2,048 events, 6 no playback hook).
SHORT SENDKEYS(LPCSTR keys, SHORT wait);
LRESULT JRNLPLAYBACKHOOK(int code, WPARAM wParam, LPARAM lParam);

// The version information of an NE or PE file as "Key=Value" lines; a
// bare name is looked for along the search path. -(DOS error) when the file
// cannot be opened, -30 when it holds no version information.
DWORD GETFILEVERSION(LPCSTR file);

// Window enumeration callback: stores the reader's main window (class
// "QLNMain") through the window word `found` points to and stops (0).
BOOL ZWINDOWFROMTASK(HWND window, LPARAM found);

// Modules.
DWORD GETMODULEPATH(LPCSTR module);
// The names of all loaded modules, comma separated, first to last.
DWORD GETMODULELIST(void);

}  // extern "C"

namespace ql::winsvc {
HINSTANCE libraryInstance();
// The screen's pixels per inch as the conversions use them (read once).
int pixelsPerInchX();
int pixelsPerInchY();
}  // namespace ql::winsvc
