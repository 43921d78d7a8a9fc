// Menu templates and accelerator tables from outside (books, resource files):
// a damaged template is refused or read within its bytes, never past them,
// and whatever menu it gives can be walked and destroyed.
// fuzz-libs: qlplatform
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/windows.h"

namespace {
void walk(HMENU m, int depth) {
  if (depth > 64) __builtin_trap();   // nesting is bounded on reading
  int n = GetMenuItemCount(m);
  char text[80];
  for (int i = 0; i < n; ++i) {
    GetMenuString(m, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    GetMenuState(m, static_cast<UINT>(i), MF_BYPOSITION);
    if (HMENU sub = GetSubMenu(m, i)) walk(sub, depth + 1);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the input's size, so that a read past it is caught.
  std::vector<uint8_t> bytes(data, data + size);
  if (HMENU m = PlatformLoadMenuIndirectSized(bytes.data(), static_cast<DWORD>(bytes.size()))) {
    walk(m, 0);
    if (!DestroyMenu(m)) __builtin_trap();
  }
  if (HACCEL a = PlatformCreateAccelerators(bytes.data(), static_cast<DWORD>(bytes.size()))) {
    MSG msg{0x0200, WM_KEYDOWN, VK_F1, 0, 0, {0, 0}};
    TranslateAccelerator(0x0200, a, &msg);
    FreeResource(a);
  }
  return 0;
}
