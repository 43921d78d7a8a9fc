// Shared pieces of the 3-D dialog look: the registration of the calling
// task, subclassing, the per-window records kept under window properties,
// and the colour rules.
#pragma once

#include "platform/kernel.h"
#include "ql30utl/look3d.h"

namespace ql::utl::look3d {

// The library's copy of one registration.
struct Registration {
  DWORD options;
  DWORD flags;
  bool hasColours;
  CTLCOLORS colours;
};

// The registration of the calling task, or null.
const Registration* currentRegistration();

// Window properties and records.
inline constexpr const char* kPropLow = "ruzaruv3DLow";
inline constexpr const char* kPropHigh = "ruzaruv3DHigh";
inline constexpr const char* kPropDialog = "RuzaRuvDialogData";
inline constexpr const char* kPropButton = "RuzaRuvButtonData";
inline constexpr const char* kPropOutline = "RuzaRuvOutlineData";
inline constexpr const char* kPropVisual = "RuzaRuvVisualData";
inline constexpr const char* kPropRects = "OrvaDlgRectData";

// Replaces a window's procedure; false when it already has the look's
// properties or the procedure cannot be replaced.
bool subclassWindow(HWND hwnd, WNDPROC proc);
// The procedure the look replaced (DefWindowProc when none is known).
WNDPROC previousProc(HWND hwnd);
// Passes a message to the previous procedure; at WM_NCDESTROY puts it back
// and removes both properties first.
LRESULT callPrevious(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// A zero-filled fixed global block under a property, and its address.
template <typename T>
T* recordOf(HWND hwnd, const char* prop) {
  HGLOBAL h = GetProp(hwnd, prop);
  return h ? static_cast<T*>(GlobalLock(h)) : nullptr;
}
template <typename T>
T* makeRecord(HWND hwnd, const char* prop) {
  HGLOBAL h = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(T));
  if (!h) return nullptr;
  if (!SetProp(hwnd, prop, h)) {
    GlobalFree(h);
    return nullptr;
  }
  return static_cast<T*>(GlobalLock(h));
}
void freeRecord(HWND hwnd, const char* prop);

// The dialog record of a window with the look, or null.
inline CTLDIALOGDATA* dialogRecord(HWND hwnd) { return hwnd ? recordOf<CTLDIALOGDATA>(hwnd, kPropDialog) : nullptr; }

// Dialog colours of a record by its colour source and the registration
// (the grey rule applied).
void loadDialogColours(CTLDIALOGDATA* d, const Registration* reg);
// The grey text rule: a grey equal to the background is made visible.
COLORREF visibleGrey(COLORREF grey, COLORREF lower);
// A brush of the dialog's lower colour, kept in the record.
HBRUSH lowerBrush(CTLDIALOGDATA* d);

// Gives a control the look by its class and the registration's options.
void subclassControl(HWND control, DWORD options, DWORD flags);

// Draws the outlines of a dialog's children on the dialog's surface.
void drawChildOutlines(HWND dialog, HDC dc);

// Paints the frame and caption of a window with a dialog record.
void paintFrame(HWND hwnd, CTLDIALOGDATA* d, bool active);

// The bitmaps of the caption boxes (made once, shared; freed at exit).
HBITMAP sysMenuBitmap();
HBITMAP minimizeBitmap();
void freeBitmaps();

}  // namespace ql::utl::look3d
