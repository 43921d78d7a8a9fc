// POPMENU: a pop-up menu built from text, shown at a page position of a
// window, answering the number of the chosen item.
#include <string>
#include <vector>

#include "internal.h"
#include "menutext.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "winsvc/winsvc.h"

namespace ql::winsvc {
namespace {

constexpr int kBadWindowOrText = -13;
constexpr int kBadPosition = -14;
constexpr int kNoMenuWindow = -8;
constexpr int kNoMenu = -2;
constexpr const char* kMenuClass = "QLNDLLPOPMENU";
// Submenus nest at most this deep; a deeper opener is an ordinary item.
constexpr size_t kMaxMenuDepth = 16;

std::vector<std::string> splitItems(std::string_view text) {
  std::vector<std::string> items;
  std::string cur;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == ',' || c == '\r') {
      items.push_back(cur);
      cur.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      continue;
    }
    if (cur.size() < 127) cur += c;
  }
  items.push_back(cur);
  return items;
}

MenuItem itemOf(std::string s, UINT id) {
  MenuItem m;
  m.id = id;
  if (s.empty()) {
    m.separator = true;
    return m;
  }
  struct { char c; UINT flag; } prefixes[] = {{'|', 0x20}, {'\\', 0x40}, {'(', 1}, {'*', 8}};
  size_t i = 0;
  for (const auto& p : prefixes) {
    if (i < s.size() && s[i] == p.c) {
      if (i + 1 < s.size() && s[i + 1] == p.c) break;  // doubled: the character itself
      m.flags |= p.flag;
      ++i;
    }
  }
  std::string text;
  for (size_t j = i; j < s.size(); ++j) {
    text += s[j];
    // A doubled prefix character stands for one.
    if (j == i && j + 1 < s.size() && s[j + 1] == s[j] && std::string_view("|\\(*").find(s[j]) != std::string_view::npos)
      ++j;
  }
  m.text = text;
  return m;
}

HWND& menuWindow() {
  static HWND w = 0;
  return w;
}

bool toScreen(HWND window, LPCSTR origin, SHORT scale, LPCSTR point, std::vector<long long>& out) {
  DWORD r = SCREENFROMPAGE(window, origin, scale, point);
  HGLOBAL h = LOWORD(r);
  if (!h) return false;
  const char* p = static_cast<const char*>(GlobalLock(h));
  bool ok = p && parseNumbers(p, out);
  GlobalUnlock(h);
  GlobalFree(h);
  for (long long v : out) ok = ok && v >= -32768 && v <= 32767;
  return ok;
}

HMENU buildMenu(const std::vector<MenuItem>& items) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return 0;
  for (const auto& it : items) {
    BOOL ok;
    if (it.separator) {
      ok = AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    } else if (it.submenu) {
      HMENU sub = buildMenu(it.items);
      ok = sub && AppendMenu(menu, MF_POPUP | it.flags, sub, it.text.c_str());
      if (sub && !ok) DestroyMenu(sub);
    } else {
      ok = AppendMenu(menu, MF_STRING | it.flags, it.id, it.text.c_str());
    }
    if (!ok) {
      DestroyMenu(menu);
      return 0;
    }
  }
  return menu;
}

}  // namespace

std::vector<MenuItem> parseMenuText(std::string_view text, UINT& count) {
  std::vector<MenuItem> top;
  std::vector<std::vector<MenuItem>*> open{&top};
  count = 0;
  for (auto& s : splitItems(text)) {
    ++count;
    if (s == "}" && open.size() > 1) {
      open.pop_back();
      continue;
    }
    if (!s.empty() && s[0] == '{' && open.size() <= kMaxMenuDepth) {
      MenuItem m = itemOf(s.substr(1), count);
      m.separator = false;
      m.submenu = true;
      open.back()->push_back(std::move(m));
      open.push_back(&open.back()->back().items);
      continue;
    }
    open.back()->push_back(itemOf(s, count));
  }
  return top;
}

}  // namespace ql::winsvc

using namespace ql::winsvc;

extern "C" {

SHORT POPMENU(HWND window, LPCSTR origin, SHORT scale, LPCSTR position, LPCSTR menuText, LPCSTR keepOpen) {
  if (!IsWindow(window) || !menuText || !menuText[0] || !origin || !origin[0] || !position || !position[0])
    return kBadWindowOrText;
  std::vector<long long> at, keep;
  if (!toScreen(window, origin, scale, position, at) || at.size() != 2) return kBadPosition;
  RECT rect{};
  bool useRect = keepOpen && keepOpen[0];
  if (useRect) {
    if (!toScreen(window, origin, scale, keepOpen, keep) || keep.size() != 4) return kBadPosition;
    rect = RECT{static_cast<int16_t>(keep[0]), static_cast<int16_t>(keep[1]), static_cast<int16_t>(keep[2]),
                static_cast<int16_t>(keep[3])};
  }
  UINT count = 0;
  std::vector<MenuItem> items = parseMenuText(menuText, count);

  static bool registered = false;
  if (!registered) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = libraryInstance();
    wc.hbrBackground = 0;
    wc.lpszClassName = kMenuClass;
    registered = RegisterClass(&wc) != 0;
  }
  // One menu window at a time.
  if (menuWindow() && IsWindow(menuWindow())) DestroyWindow(menuWindow());
  HWND before = GetActiveWindow();
  HWND owner = CreateWindow(kMenuClass, "", WS_POPUP, static_cast<int>(at[0]), static_cast<int>(at[1]), 0, 0, 0, 0,
                            libraryInstance(), nullptr);
  if (!owner) return kNoMenuWindow;
  menuWindow() = owner;
  ShowWindow(owner, SW_SHOWNA);
  HMENU menu = buildMenu(items);
  if (!menu) {
    DestroyWindow(owner);
    menuWindow() = 0;
    return kNoMenu;
  }
  TrackPopupMenu(menu, TPM_LEFTBUTTON, static_cast<int>(at[0]), static_cast<int>(at[1]), 0, owner,
                 useRect ? &rect : nullptr);
  SHORT chosen = 0;
  MSG msg;
  while (PeekMessage(&msg, owner, WM_COMMAND, WM_COMMAND, PM_REMOVE))
    if (msg.wParam >= 1 && msg.wParam <= count) chosen = static_cast<SHORT>(msg.wParam);
  DestroyMenu(menu);
  DestroyWindow(owner);
  menuWindow() = 0;
  if (before && IsWindow(before)) SetActiveWindow(before);
  return chosen;
}

}  // extern "C"
