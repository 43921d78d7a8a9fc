// Dialog templates from outside (resources of modules and books, templates
// built in memory): a damaged template must be refused or make a dialog that
// can be driven and destroyed, never crash. Creates a dialog from the input
// on the headless display, walks its controls with the keyboard and ends it.
// fuzz-libs: qlplatform
#include <cstddef>
#include <cstdint>

#include "platform/windows.h"

namespace {
BOOL proc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = PlatformInitDisplay("headless", 640, 480);
  if (!ready) return 0;
  HWND d = PlatformCreateDialogSized(0, data, static_cast<DWORD>(size), 0, proc, 0);
  if (!d) return 0;
  const UINT keys[] = {VK_TAB, VK_DOWN, VK_RIGHT, VK_SPACE, 'A', VK_RETURN};
  for (UINT vk : keys) {
    MSG m{GetFocus() ? GetFocus() : d, WM_KEYDOWN, vk, 1, 0, {0, 0}};
    IsDialogMessage(d, &m);
    MSG c{GetFocus() ? GetFocus() : d, WM_CHAR, vk, 1, 0, {0, 0}};
    IsDialogMessage(d, &c);
  }
  MSG m;
  for (int i = 0; i < 200 && PeekMessage(&m, 0, 0, 0, PM_REMOVE); ++i) DispatchMessage(&m);
  if (IsWindow(d)) DestroyWindow(d);
  for (int i = 0; i < 200 && PeekMessage(&m, 0, 0, 0, PM_REMOVE); ++i) DispatchMessage(&m);
  return 0;
}
