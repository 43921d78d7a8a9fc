// Dialog definitions and value lists from scripts: whatever text a script
// gives, the dialog library answers with an error code or runs a dialog
// that ends, never crashes. The input is the definition text, a zero byte,
// then the value list; the dialog runs unanswered on the headless display
// (so it cancels), and the value list also goes through the list helpers.
// fuzz-libs: ql30dlg
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/windows.h"
#include "qlndlg/qlndlg.h"

namespace {
void drop(DWORD r) {
  if (LOWORD(r)) GlobalFree(LOWORD(r));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = PlatformInitDisplay("headless", 640, 480) && DLGLIBMAIN(0);
  if (!ready) return 0;
  std::string in(reinterpret_cast<const char*>(data), size);
  size_t cut = in.find('\0');
  std::string def = in.substr(0, cut);
  std::string values = cut == std::string::npos ? std::string() : in.substr(cut + 1);
  values = values.substr(0, values.find('\0'));
  drop(DIALOG(def.c_str(), values.c_str()));
  drop(GETVALUE(values.c_str(), "a"));
  drop(SETVALUE(values.c_str(), "a", "x"));
  drop(LISTTOTEXTLINE(values.c_str()));
  drop(TEXTLINETOLIST(values.c_str()));
  drop(SORTLIST(def.c_str()));
  drop(SORTTEXTLINES(values.c_str()));
  MSG m;
  for (int i = 0; i < 200 && PeekMessage(&m, 0, 0, 0, PM_REMOVE); ++i) DispatchMessage(&m);
  return 0;
}
