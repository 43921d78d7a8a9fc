// Accelerator tables: loading them and turning keys into commands.
//
// A table is a global block in the resource layout: entries of 5 bytes
// (flags byte, key word, command word); the entry with 0x80 in its flags is
// the last. Reading stops there or at the block's end, whichever comes first.
#include <cstring>

#include "platform/kernel.h"
#include "user_menu.h"

namespace ql::platform::user {
namespace {

constexpr BYTE kLastEntry = 0x80;
constexpr DWORD kEntrySize = 5;

struct Entry {
  BYTE flags;
  WORD key;
  WORD cmd;
};

bool readEntry(const BYTE* p, DWORD size, DWORD index, Entry* out) {
  DWORD at = index * kEntrySize;
  if (at > size || size - at < kEntrySize) return false;
  out->flags = p[at];
  out->key = ql::load16(p + at + 1);
  out->cmd = ql::load16(p + at + 3);
  return true;
}

bool down(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

// Whether an entry matches a key message.
bool matches(const Entry& e, const MSG& m) {
  bool shift = down(VK_SHIFT), ctrl = down(VK_CONTROL), alt = down(VK_MENU);
  if (e.flags & FVIRTKEY) {
    if (m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN) return false;
    if (e.key != m.wParam) return false;
    return shift == ((e.flags & FSHIFT) != 0) && ctrl == ((e.flags & FCONTROL) != 0) &&
           alt == ((e.flags & FALT) != 0);
  }
  // Character entries: the character as typed; FALT asks for Alt with it.
  if (m.message != WM_CHAR && m.message != WM_SYSCHAR) return false;
  if ((e.key & 0xFF) != m.wParam) return false;
  return alt == ((e.flags & FALT) != 0);
}

// Where a command lives in the window's menus: its bar, else its system menu.
struct Place {
  HMENU menu = 0;      // the top menu (bar or system menu)
  HMENU popup = 0;     // the pop-up of the bar that holds it, if any
  int popupIndex = 0;
  bool system = false;
  UINT state = 0xFFFF;
};

Place findCommand(HWND hwnd, WORD cmd) {
  Place p;
  HMENU bar = GetMenu(hwnd);
  if (bar) {
    UINT st = GetMenuState(bar, cmd, MF_BYCOMMAND);
    if (st != 0xFFFF) {
      p.menu = bar;
      p.state = st;
      int n = GetMenuItemCount(bar);
      for (int i = 0; i < n; ++i) {
        HMENU sub = GetSubMenu(bar, i);
        if (sub && GetMenuState(sub, cmd, MF_BYCOMMAND) != 0xFFFF) {
          p.popup = sub;
          p.popupIndex = i;
          break;
        }
      }
      return p;
    }
  }
  Window* w = win(hwnd);
  if (w && (w->style & WS_SYSMENU) && cmd >= 0xF000) {
    p.system = true;
    p.state = 0;
  }
  return p;
}

}  // namespace
}  // namespace ql::platform::user

using namespace ql::platform::user;

extern "C" {

HACCEL LoadAccelerators(HINSTANCE inst, LPCSTR name) {
  HRSRC r = FindResource(inst, name, RT_ACCELERATOR);
  if (!r) return 0;
  return LoadResource(inst, r);
}

HACCEL PlatformCreateAccelerators(const void* entries, DWORD size) {
  if (!entries || size < kEntrySize) return 0;
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!g) return 0;
  void* p = GlobalLock(g);
  if (!p) {
    GlobalFree(g);
    return 0;
  }
  std::memcpy(p, entries, size);
  GlobalUnlock(g);
  return g;
}

int TranslateAccelerator(HWND hwnd, HACCEL accel, MSG* msg) {
  if (!msg || !IsWindow(hwnd) || !accel) return 0;
  UINT k = msg->message;
  if (k != WM_KEYDOWN && k != WM_SYSKEYDOWN && k != WM_CHAR && k != WM_SYSCHAR) return 0;
  DWORD size = GlobalSize(accel);
  auto* p = static_cast<const BYTE*>(GlobalLock(accel));
  if (!p) return 0;
  Entry e{};
  bool found = false;
  for (DWORD i = 0; readEntry(p, size, i, &e); ++i) {
    if (matches(e, *msg)) {
      found = true;
      break;
    }
    if (e.flags & kLastEntry) break;
  }
  GlobalUnlock(accel);
  if (!found) return 0;
  // A command of the window's menus goes out only while its item is
  // enabled, after the menu has had its WM_INITMENU and WM_INITMENUPOPUP.
  Window* w = win(hwnd);
  if (w && (w->style & WS_MINIMIZE)) return 0;
  Place place = findCommand(hwnd, e.cmd);
  if (place.menu && !(w && (w->style & WS_DISABLED))) {
    sendMsg(hwnd, WM_INITMENU, place.menu, 0);
    if (place.popup) sendMsg(hwnd, WM_INITMENUPOPUP, place.popup, MAKELONG(static_cast<WORD>(place.popupIndex), 0));
    place = findCommand(hwnd, e.cmd);
    if (place.menu && (place.state & (MF_GRAYED | MF_DISABLED))) return 1;
  }
  if (!IsWindow(hwnd)) return 1;
  if (place.system) sendMsg(hwnd, WM_SYSCOMMAND, e.cmd, MAKELONG(0, 1));
  else sendMsg(hwnd, WM_COMMAND, e.cmd, MAKELONG(0, 1));
  return 1;
}

}  // extern "C"
