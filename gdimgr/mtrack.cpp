// Mouse tracking service.
//
// The registered windows sit in one shareable global block of 16-bit words:
// count, capacity, then the handles in registration order. The block starts
// with room for 32 handles and grows by 32 whenever a registration finds it
// full. The mouse hook compares the window under the pointer with the last
// one it saw; on a change it sends the leave message to the old window (when
// it still exists and is registered) and the enter message to the new one
// (when it is registered), each carrying the other window in wParam.
#include "ql30utl/mtrack.h"

#include "platform/kernel.h"
#include "platform/user.h"

namespace {

HGLOBAL g_list = 0;
HHOOK g_hook = 0;
bool g_hookInstalled = false;
HWND g_lastWindow = 0;
UINT g_enterMsg = 0;
UINT g_leaveMsg = 0;
HINSTANCE g_instance = 0;

constexpr DWORD listBytes(UINT capacity) { return 4 + 2 * static_cast<DWORD>(capacity); }

// The locked list for the length of one routine.
class List {
 public:
  List() : p_(g_list ? static_cast<uint8_t*>(GlobalLock(g_list)) : nullptr) {}
  ~List() {
    if (p_) GlobalUnlock(g_list);
  }
  List(const List&) = delete;
  List& operator=(const List&) = delete;
  explicit operator bool() const { return p_ != nullptr; }
  UINT count() const { return ql::load16(p_); }
  UINT capacity() const { return ql::load16(p_ + 2); }
  HWND at(UINT i) const { return ql::load16(p_ + 4 + 2 * i); }
  void setCount(UINT n) { ql::store16(p_, static_cast<uint16_t>(n)); }
  void setCapacity(UINT n) { ql::store16(p_ + 2, static_cast<uint16_t>(n)); }
  void set(UINT i, HWND h) { ql::store16(p_ + 4 + 2 * i, h); }
  // Index of the window, or count() when it is absent.
  UINT find(HWND h) const {
    UINT n = count(), i = 0;
    while (i < n && at(i) != h) ++i;
    return i;
  }

 private:
  uint8_t* p_;
};

bool registered(HWND h) {
  if (!h) return false;
  List l;
  return l && l.find(h) < l.count();
}

// Grows a full list by one step; false when it cannot grow.
bool roomForOneMore() {
  DWORD capacity;
  {
    List l;
    if (!l) return false;
    if (l.count() < l.capacity()) return true;
    capacity = DWORD{l.capacity()} + ql::utl::kTrackListStep;
  }
  // The count and capacity are 16-bit words.
  if (capacity > 0xFFFF) return false;
  HGLOBAL grown = GlobalReAlloc(g_list, listBytes(capacity), GMEM_MOVEABLE | GMEM_ZEROINIT);
  if (!grown) return false;
  g_list = grown;
  List l;
  if (!l) return false;
  l.setCapacity(static_cast<UINT>(capacity));
  return true;
}

void removeHook() {
  if (g_hookInstalled) UnhookWindowsHookEx(g_hook);
  g_hook = 0;
  g_hookInstalled = false;
}

}  // namespace

namespace ql::utl {
HGLOBAL trackListBlock() { return g_list; }
bool trackHookInstalled() { return g_hookInstalled; }
}  // namespace ql::utl

extern "C" {

UINT ORVAMTRKINIT(HINSTANCE instance) {
  if (g_list) return 0;
  g_list = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE | GMEM_ZEROINIT, listBytes(ql::utl::kTrackListStep));
  if (!g_list) return 1;
  {
    List l;
    if (!l) {
      GlobalFree(g_list);
      g_list = 0;
      return 1;
    }
    l.setCapacity(ql::utl::kTrackListStep);
  }
  g_instance = instance;
  g_enterMsg = RegisterWindowMessage(ql::utl::kTrackEnterMessage);
  g_leaveMsg = RegisterWindowMessage(ql::utl::kTrackLeaveMessage);
  return 0;
}

UINT ORVAMTRKUNINIT(void) {
  removeHook();
  if (g_list) GlobalFree(g_list);
  g_list = 0;
  g_lastWindow = 0;
  g_enterMsg = g_leaveMsg = 0;
  g_instance = 0;
  return 0;
}

UINT ORVAMTRKGETMESSAGES(UINT* enterMsg, UINT* leaveMsg) {
  // The numbers are the system's, whether or not the service has started.
  if (!g_enterMsg) g_enterMsg = RegisterWindowMessage(ql::utl::kTrackEnterMessage);
  if (!g_leaveMsg) g_leaveMsg = RegisterWindowMessage(ql::utl::kTrackLeaveMessage);
  if (enterMsg) *enterMsg = g_enterMsg;
  if (leaveMsg) *leaveMsg = g_leaveMsg;
  return (g_enterMsg && g_leaveMsg) ? 0 : 1;
}

UINT ORVAMTRKHOOK(HWND hwnd) {
  if (registered(hwnd)) return 0;
  if (!hwnd || !roomForOneMore()) return 1;
  {
    List l;
    if (!l) return 1;
    l.set(l.count(), hwnd);
    l.setCount(l.count() + 1);
  }
  if (!g_hookInstalled) {
    g_hook = SetWindowsHookEx(WH_MOUSE, ZMTRKMOUSEPROC, g_instance, 0);
    if (!g_hook) {
      ORVAMTRKUNHOOK(hwnd);
      return 1;
    }
    g_hookInstalled = true;
  }
  return 0;
}

UINT ORVAMTRKUNHOOK(HWND hwnd) {
  UINT left;
  {
    List l;
    if (!l) return 0;
    UINT n = l.count(), i = l.find(hwnd);
    if (i >= n) return 0;
    for (; i + 1 < n; ++i) l.set(i, l.at(i + 1));
    l.set(n - 1, 0);
    left = n - 1;
    l.setCount(left);
  }
  if (left == 0) removeHook();
  return 0;
}

UINT ORVAMTRKISHOOKED(HWND hwnd) { return registered(hwnd) ? 0 : 1; }

UINT ORVAMTRKENUMHOOKS(UINT index, HWND* out) {
  List l;
  if (!l || index >= l.count()) return 1;
  if (out) *out = l.at(index);
  return 0;
}

LRESULT ZMTRKMOUSEPROC(int code, WPARAM wParam, LPARAM lParam) {
  // The handle is kept: a handler may take the last window out and so
  // remove the hook before the call is passed on.
  const HHOOK self = g_hook;
  if (code < 0) return CallNextHookEx(self, code, wParam, lParam);
  const auto* mh = static_cast<const MOUSEHOOKSTRUCT*>(PlatformPtrFromLParam(lParam));
  const HWND w = mh ? mh->hwnd : 0;
  const HWND last = g_lastWindow;
  if (w != last) {
    // The last window changes first, so that a handler that moves the
    // pointer again does not see the same change twice.
    g_lastWindow = w;
    if (last && IsWindow(last) && registered(last)) SendMessage(last, g_leaveMsg, w, 0);
    if (registered(w)) SendMessage(w, g_enterMsg, last, 0);
  }
  CallNextHookEx(self, code, wParam, lParam);
  return 0;
}

}  // extern "C"
