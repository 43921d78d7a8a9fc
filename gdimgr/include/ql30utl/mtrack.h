// Mouse tracking: registered windows learn when the pointer comes over them
// and when it leaves them, through two registered messages. One mouse hook
// for all tasks serves every registered window; it is installed while at
// least one window is registered.
#pragma once

#include "platform/types.h"

extern "C" {

// 0 done (also when already started), 1 when the list cannot be allocated.
UINT ORVAMTRKINIT(HINSTANCE instance);
// Removes the hook, frees the list, clears all state; 0.
UINT ORVAMTRKUNINIT(void);
// Stores the enter and leave message numbers; 0 when both are registered.
UINT ORVAMTRKGETMESSAGES(UINT* enterMsg, UINT* leaveMsg);
// Registers a window: 0 done or already registered, 1 when the list cannot
// grow or the hook cannot be installed (the window is then not registered).
UINT ORVAMTRKHOOK(HWND hwnd);
// Takes a window out of the list; the last one out removes the hook. 0.
UINT ORVAMTRKUNHOOK(HWND hwnd);
// 0 when the window is registered, 1 when it is not.
UINT ORVAMTRKISHOOKED(HWND hwnd);
// 0 and the window at that index (registration order), 1 past the end.
UINT ORVAMTRKENUMHOOKS(UINT index, HWND* out);
// The mouse hook procedure.
LRESULT ZMTRKMOUSEPROC(int code, WPARAM wParam, LPARAM lParam);

}  // extern "C"

namespace ql::utl {
constexpr const char* kTrackEnterMessage = "orvamtrkentermsg";
constexpr const char* kTrackLeaveMessage = "orvamtrkleavemsg";
// Handles the list holds before it must grow, and its growth step.
constexpr UINT kTrackListStep = 32;
// The list's global block (count, capacity, handles as 16-bit words), 0
// before the start; for tests.
HGLOBAL trackListBlock();
// Whether the mouse hook is installed; for tests.
bool trackHookInstalled();
}  // namespace ql::utl
