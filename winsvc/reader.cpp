// Finding the reader's main window among the current task's windows.
#include "internal.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "winsvc/winsvc.h"

extern "C" {

// The reader's main window is the one of class "QLNMain", which answers
// QLM_EVALUATE; the class name is compared case-sensitively.
BOOL ZWINDOWFROMTASK(HWND window, LPARAM found) {
  char cls[64] = {};
  GetClassName(window, cls, sizeof cls);
  if (lstrcmp(cls, "QLNMain") != 0) return TRUE;
  if (auto* out = static_cast<HWND*>(PlatformPtrFromLParam(found))) *out = window;
  return FALSE;
}

}  // extern "C"

namespace ql::winsvc {

HWND readerWindow() {
  HWND found = 0;
  LPARAM token = PlatformLParamFromPtr(&found);
  EnumTaskWindows(GetCurrentTask(), ZWINDOWFROMTASK, token);
  PlatformReleaseLParam(token);
  return found;
}

}  // namespace ql::winsvc
