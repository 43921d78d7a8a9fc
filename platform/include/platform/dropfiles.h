// Files dropped on windows from the host's desktop. A window that called
// DragAcceptFiles(hwnd, TRUE) receives WM_DROPFILES with an HDROP in wParam
// when files are dropped on it or on a child that does not take them
// itself; it reads the names with DragQueryFile and frees the handle with
// DragFinish.
//
// An HDROP is a global memory block (docs/platform.md, "Dropped files"):
//   0  WORD   offset of the first name (8)
//   2  int16  x of the drop point, client coordinates of the window
//   4  int16  y
//   6  WORD   1 when the point lies outside the client area
//   8  names, each a DOS path in Windows-1252 ended by NUL; one more NUL ends
//      the list.
#pragma once

#include "platform/types.h"

extern "C" {

typedef HANDLE HDROP;

// Sets or clears WS_EX_ACCEPTFILES.
void DragAcceptFiles(HWND hwnd, BOOL accept);
// index 0xFFFF: the number of names. Otherwise the index-th name: its
// length without the NUL when buffer is null, else the bytes copied (cut to
// size - 1, always ended by NUL). 0 for a bad handle or index.
UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size);
// The drop point; TRUE when it lies in the client area.
BOOL DragQueryPoint(HDROP drop, POINT* pt);
void DragFinish(HDROP drop);

}  // extern "C"
