// popupmenu(P, menu, items): a pop-up menu at the screen point P; its items
// are the text `items`, separated by commas or carriage returns (an empty
// item is a separator). The answer is the list "number,caption" of the item
// chosen (numbers count every item from 1, separators included), or the
// empty value when nothing was chosen. A menu resource of the book (`menu`)
// is not read by this reader: it is 4/8017 naming popupmenu. Headless, the
// input script chooses (keys, clicks); with nothing to answer the menu
// closes with no choice.
#include <string>
#include <vector>

#include "platform/user.h"
#include "script/builtin_args.h"
#include "script/builtin_families.h"
#include "values/list.h"

namespace ql::script {

namespace {

constexpr const char* kOwnerClass = "QlScriptPopupOwner";
constexpr size_t kMaxItem = 127;

UINT g_chosen = 0;

LRESULT ownerProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND) {
    g_chosen = static_cast<UINT>(wParam);
    return 0;
  }
  return DefWindowProc(w, msg, wParam, lParam);
}

std::vector<std::string> itemsOf(const std::string& text) {
  std::vector<std::string> out(1);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == ',' || c == '\r') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out.emplace_back();
    } else if (out.back().size() < kMaxItem) {
      out.back() += c;
    }
  }
  return out;
}

DWORD popupMenu(BuiltinCall& call) {
  BuiltinArgs a;
  std::string text;
  if (!a.take(call) || !argText(call, a.value(2), &text)) return VALUE_EMPTY;
  if (a.value(1) != VALUE_EMPTY && a.value(1) != 0) {
    raiseText(call.ctx, 4, ERR_NOTAVAILABLE, "popupmenu");
    return VALUE_EMPTY;
  }
  std::vector<std::string> items = itemsOf(text);
  if (text.empty()) return VALUE_EMPTY;
  static bool registered = false;
  if (!registered) {
    WNDCLASS wc{};
    wc.lpfnWndProc = ownerProc;
    wc.lpszClassName = kOwnerClass;
    RegisterClass(&wc);
    registered = true;
  }
  HWND owner = CreateWindow(kOwnerClass, "", WS_POPUP, 0, 0, 0, 0, 0, 0, 0, nullptr);
  HMENU menu = CreatePopupMenu();
  if (!owner || !menu) {
    if (menu) DestroyMenu(menu);
    if (owner) DestroyWindow(owner);
    return VALUE_EMPTY;
  }
  for (size_t i = 0; i < items.size(); ++i)
    AppendMenu(menu, items[i].empty() ? MF_SEPARATOR : MF_STRING, static_cast<UINT>(i + 1), items[i].c_str());
  DWORD p = a.dword(0);
  g_chosen = 0;
  TrackPopupMenu(menu, 0, static_cast<SHORT>(LOWORD(p)), static_cast<SHORT>(HIWORD(p)), 0, owner, nullptr);
  MSG m;  // the choice is posted to the owner
  while (PeekMessage(&m, owner, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  UINT chosen = g_chosen;
  DestroyMenu(menu);
  DestroyWindow(owner);
  if (chosen < 1 || chosen > items.size()) return VALUE_EMPTY;
  VALUE list = VALUE_EMPTY, caption = newText(call.ctx, items[chosen - 1]), number = newNumber(call.ctx, chosen);
  if (!VALUENEWSTACK(call.ctx, &list, 0) || !STACKPUSH(call.ctx, list, caption) || !STACKPUSH(call.ctx, list, number))
    return VALUE_EMPTY;
  return list;
}

}  // namespace

void installMenus() { setBuiltin(343, popupMenu); }

}  // namespace ql::script
