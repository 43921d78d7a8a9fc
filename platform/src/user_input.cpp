// Input: the system queue of mouse and key events, their routing to
// windows (capture, hit testing, activation, double clicks), focus, the
// active window, key state, journal playback, cursors and the caret.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "user_picture.h"
#include "platform/kernel.h"
#include "user_internal.h"

namespace ql::platform::user {
namespace {

// Events wait here raw and are routed only when a message is asked for, so a focus, capture or
// activation change made while handling one event already applies to the next.
std::deque<RawEvent> g_input;
// These may still name a window that is gone; GetFocus(), GetCapture() and GetActiveWindow() check
// the handle with win() and answer 0 in that case.
HWND g_focus = 0, g_capture = 0, g_active = 0;
// The window that takes all input while it lives (0: none).
HWND g_sysModal = 0;
// Changed by commit() and SetKeyboardState(), so the table matches the messages a program has
// taken so far, not the keys held at this moment.
BYTE g_keys[256];    // as messages are taken: 0x80 down, 0x01 toggled
// Changed by queueInput() at arrival, so it can run ahead of g_keys while events wait in the
// queue.
BYTE g_async[256];   // as events arrive
POINT g_cursor{0, 0};
UINT g_dblTime = 500;
bool g_swap = false;

// The last button press taken, against which route() measures a double click. The default button
// of -1 matches no real button, so a cleared record can't start a double click.
struct LastClick {
  DWORD time = 0;
  int x = 0, y = 0;
  int button = -1;
  HWND hwnd = 0;
  bool nc = false;
} g_last;

// Journal playback: the event the hook handed out and when it is due.
bool g_playWaiting = false;
// Holds a meaningful tick only while g_playWaiting is set.
DWORD g_playDue = 0;

// Cursors: the standard ones have fixed handles.
constexpr WORD kCursorIds[] = {32512, 32513, 32514, 32515, 32516, 32640, 32641, 32642, 32643, 32644, 32645};
// Handles run from here in the order of kCursorIds: 32512 at index 0 is 0x0F10, 32513 is 0x0F11.
// Reordering the table changes the handles.
constexpr HCURSOR kCursorBase = 0x0F10;
HCURSOR g_cursorHandle = kCursorBase;
int g_cursorShow = 0;

// The single caret shared by all windows. Its position is in client coordinates of the owner. hide
// is a counter: above 0 the caret is hidden, and it starts at 1, so a new caret needs one
// ShowCaret(). drawn tells whether the inverted pixels are now on the screen, and paintHidden that
// caretHideForPaint() holds one of the hide counts.
struct Caret {
  HWND owner = 0;
  int w = 0, h = 0;
  int x = 0, y = 0;
  int hide = 1;
  bool drawn = false;
  bool paintHidden = false;
  DWORD next = 0;
} g_caret;
UINT g_blink = 530;
bool g_byClick = false;

// The signed difference keeps this right when the tick counter wraps: with now 0x10 and when
// 0xFFFFFFF0 the difference is 0x20, so the time has come. It holds while the two are less than
// 2^31 ms apart.
bool due(DWORD now, DWORD when) { return static_cast<int32_t>(now - when) >= 0; }

// Climbs while the window has WS_CHILD and stops below the desktop. An owned popup without
// WS_CHILD is therefore its own top level. Gives 0 for a handle that names no window.
HWND topLevel(HWND hwnd) {
  Window* w = win(hwnd);
  while (w && (w->style & WS_CHILD) && w->parent != state().desktop && win(w->parent)) w = win(w->parent);
  return w ? w->hwnd : 0;
}

// Builds the MK_ flags of a mouse message from g_keys, so commit() must run first if a press is to
// show up in its own message.
UINT mkState() {
  UINT k = 0;
  if (g_keys[VK_LBUTTON] & 0x80) k |= MK_LBUTTON;
  if (g_keys[VK_RBUTTON] & 0x80) k |= MK_RBUTTON;
  if (g_keys[VK_MBUTTON] & 0x80) k |= MK_MBUTTON;
  if (g_keys[VK_SHIFT] & 0x80) k |= MK_SHIFT;
  if (g_keys[VK_CONTROL] & 0x80) k |= MK_CONTROL;
  return k;
}

int buttonVk(int b) { return b == 0 ? VK_LBUTTON : b == 1 ? VK_RBUTTON : VK_MBUTTON; }

// The toggle bit flips only on the change from up to down, so auto-repeat leaves it alone. From
// 0x00, a press gives 0x81, a repeat 0x81, the release 0x01, and the next press 0x80.
void setKey(BYTE* table, UINT vk, bool down) {
  vk &= 0xFF;
  if (down) {
    if (!(table[vk] & 0x80)) table[vk] ^= 0x01;
    table[vk] |= 0x80;
  } else {
    table[vk] &= static_cast<BYTE>(~0x80);
  }
}

// Inverts the caret's pixels, so a second call at the same place restores the picture. Position
// and size must not change between the two calls, which is why callers erase before they move or
// drop the caret.
void caretDraw() {
  Window* w = win(g_caret.owner);
  if (!w) return;
  POINT o = clientOrigin(w);
  RECT r = makeRect(o.x + g_caret.x, o.y + g_caret.y, o.x + g_caret.x + g_caret.w, o.y + g_caret.y + g_caret.h);
  // Cut to the visible part of the owner, so that inverting doesn't touch pixels of other windows
  // or run past the surface.
  r = rectIntersect(r, visibleRect(w, true));
  if (rectEmpty(r) || !shownOnScreen(w)) return;
  ql::platform::gdi::Surface& s = screen();
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) s.pixels[static_cast<size_t>(y) * s.width + x] ^= 0x00FFFFFFu;
  markScreenDirty(r);
}

void caretToggle() {
  caretDraw();
  g_caret.drawn = !g_caret.drawn;
}

// Does nothing unless the caret is drawn; a blind toggle would draw it instead.
void caretErase() {
  if (g_caret.drawn) caretToggle();
}

// An event turned into a message, before it is filtered or handed out. nc marks a message outside
// the client area, whose wParam carries the hit code rather than key flags.
struct Routed {
  HWND hwnd = 0;
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  int hit = HTCLIENT;
  bool nc = false;
};

// Tries the windows in list order, and the first that accepts the point wins. Children are
// searched before their parent is asked, so the deepest window gets the point. Returns 0 when none
// takes it.
HWND findAt(const std::vector<HWND>& siblings, const Window* parent, POINT pt, int* hit) {
  for (HWND h : siblings) {
    Window* c = win(h);
    if (!c || !(c->style & WS_VISIBLE)) continue;
    RECT r = windowRectScreen(c);
    // A child counts only where its parent's client area shows it; top-level windows, whose parent
    // is the desktop, are not cut.
    if (parent && parent->hwnd != state().desktop) r = rectIntersect(r, clientRectScreen(parent));
    if (!PtInRect(&r, pt)) continue;
    // A disabled window still blocks what lies behind it. Neither it nor its children are asked;
    // HTERROR lets beforeMouse() swallow the press.
    if (c->style & WS_DISABLED) {
      *hit = HTERROR;
      return h;
    }
    RECT cr = clientRectScreen(c);
    if (PtInRect(&cr, pt)) {
      HWND inner = findAt(c->children, c, pt, hit);
      if (inner) return inner;
    }
    LRESULT ht = sendMsg(h, WM_NCHITTEST, 0, MAKELONG(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)));
    // The hit test runs window code, which may have destroyed the window.
    if (!win(h)) continue;
    // The search goes on with the next sibling, and if none takes the point, the caller's own
    // window is asked.
    if (static_cast<int16_t>(ht) == HTTRANSPARENT) continue;
    *hit = static_cast<int16_t>(ht);
    return h;
  }
  return 0;
}

// Works out the message an event becomes, without side effects on state
// other than hit testing.
// True when a system-modal window lives and h is neither it nor inside it.
bool outsideSysModal(HWND h) {
  return g_sysModal && win(g_sysModal) && h != g_sysModal && !IsChild(g_sysModal, h);
}

// Keys go to the focus, else the active window; while a system-modal window
// lives, to it when the focus is elsewhere.
HWND keyTarget() {
  // An active window without a focus still gets keys; route() then marks them as system keys.
  HWND target = g_focus ? g_focus : g_active;
  if (target && outsideSysModal(target)) target = g_sysModal;
  if (!target && g_sysModal && win(g_sysModal)) target = g_sysModal;
  return target;
}

// Reads g_keys and g_last but leaves changing them to commit(), so an event can be looked at
// several times before it is taken without a press counting twice. False means the event has no
// receiver.
bool route(const RawEvent& e, Routed* out) {
  Routed r;
  switch (e.kind) {
    case EvKind::MouseMove:
    case EvKind::ButtonDown:
    case EvKind::ButtonUp: {
      POINT pt{static_cast<int16_t>(e.x), static_cast<int16_t>(e.y)};
      int hit = HTNOWHERE;
      HWND h = mouseTarget(pt, &hit);
      if (!h) return false;
      if (outsideSysModal(h)) {
        // Only a press beeps; moves and releases outside the system-modal window vanish silently.
        if (e.kind == EvKind::ButtonDown) MessageBeep(0);
        return false;
      }
      r.hwnd = h;
      r.hit = hit;
      int b = e.button;
      // Swaps left (0) and right (1); the middle button keeps its number. commit() does the same,
      // so messages and g_keys agree.
      if (g_swap && b < 2) b = 1 - b;
      UINT base = e.kind == EvKind::MouseMove ? WM_MOUSEMOVE
                  : b == 0 ? (e.kind == EvKind::ButtonDown ? WM_LBUTTONDOWN : WM_LBUTTONUP)
                  : b == 1 ? (e.kind == EvKind::ButtonDown ? WM_RBUTTONDOWN : WM_RBUTTONUP)
                           : (e.kind == EvKind::ButtonDown ? WM_MBUTTONDOWN : WM_MBUTTONUP);
      // With capture, every mouse message is a client one, even far outside the window.
      // Coordinates may then be negative: -5 is packed as 0xFFFB and must be read back as a signed
      // word.
      if (hit == HTCLIENT || g_capture) {
        POINT c = pt;
        ScreenToClient(h, &c);
        r.msg = base;
        r.lParam = static_cast<LPARAM>(MAKELONG(static_cast<WORD>(c.x), static_cast<WORD>(c.y)));
      } else {
        r.nc = true;
        // The non-client messages stand in the same order as the client ones, so shifting the base
        // is enough: WM_LBUTTONDOWN (0x201) becomes WM_NCLBUTTONDOWN (0xA1).
        r.msg = base - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
        r.wParam = static_cast<WPARAM>(static_cast<int16_t>(hit));
        // Non-client messages carry screen coordinates, unlike the client branch above.
        r.lParam = static_cast<LPARAM>(MAKELONG(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)));
      }
      if (e.kind == EvKind::ButtonDown && hit != HTERROR) {
        Window* w = win(h);
        int dx = std::abs(e.x - g_last.x), dy = std::abs(e.y - g_last.y);
        // A double click needs the same button, window and area, within the time and half the
        // metric in each direction; a metric of 4 allows 2 pixels either way. The unsigned time
        // difference survives a wrap of the tick counter.
        bool dbl = g_last.button == b && g_last.hwnd == h && g_last.nc == r.nc &&
                   e.time - g_last.time <= g_dblTime && dx <= metric(SM_CXDOUBLECLK) / 2 &&
                   dy <= metric(SM_CYDOUBLECLK) / 2;
        // The double-click message lies two above its press (0x201 to 0x203). In the client area
        // only classes with CS_DBLCLKS get it; others see a second plain press.
        if (dbl && (r.nc || (w && w->cls && (w->cls->wc.style & CS_DBLCLKS)))) r.msg += 2;
      }
      *out = r;
      return true;
    }
    case EvKind::KeyDown:
    case EvKind::KeyUp: {
      HWND target = keyTarget();
      if (!target) return false;
      // The Alt key itself counts as Alt held, because g_keys doesn't show the press yet while it
      // is being routed.
      bool alt = (g_keys[VK_MENU] & 0x80) != 0 || e.vk == VK_MENU;
      bool ctrl = (g_keys[VK_CONTROL] & 0x80) != 0;
      // Ctrl together with Alt gives ordinary key messages. F10, and any key while no window has
      // the focus, give system ones.
      bool sys = (alt && !ctrl) || !g_focus || e.vk == VK_F10;
      bool down = e.kind == EvKind::KeyDown;
      r.hwnd = target;
      r.msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
      r.wParam = static_cast<WPARAM>(e.vk);
      // Repeat count 1 in the low word, scan code in bits 16 to 23. For A with scan 0x1E and no
      // Alt, the first press gives 0x001E0001 and the release 0xC01E0001.
      DWORD lp = 1u | ((e.scan & 0xFFu) << 16);
      if (alt && e.vk != VK_MENU) lp |= 1u << 29;
      // Bit 29 tells that Alt was held: for the Alt key itself it is set on release but not on the
      // press.
      if (alt && e.vk == VK_MENU && !down) lp |= 1u << 29;
      // g_keys still holds the state before this event, so bit 30 marks an auto-repeat. This
      // relies on route() running before commit().
      if (g_keys[e.vk & 0xFF] & 0x80) lp |= 1u << 30;
      if (!down) lp |= (1u << 31) | (1u << 30);
      r.lParam = static_cast<LPARAM>(lp);
      *out = r;
      return true;
    }
    case EvKind::Char: {
      HWND target = keyTarget();
      if (!target) return false;
      r.hwnd = target;
      r.msg = WM_CHAR;
      r.wParam = e.ch;
      r.lParam = 1;
      *out = r;
      return true;
    }
    case EvKind::Wheel: {
      // To the window under the pointer (one that does not take it passes it
      // to its parent in DefWindowProc).
      POINT pt{static_cast<int16_t>(e.x), static_cast<int16_t>(e.y)};
      int hit = HTNOWHERE;
      HWND h = mouseTarget(pt, &hit);
      // Unlike a press, a wheel turn over a disabled window is dropped here, with no WM_SETCURSOR
      // and no beep.
      if (!h || hit == HTERROR || outsideSysModal(h)) return false;
      r.hwnd = h;
      r.hit = hit;
      r.msg = WM_MOUSEWHEEL;
      r.wParam = static_cast<WPARAM>(static_cast<int16_t>(e.delta));
      r.lParam = static_cast<LPARAM>(MAKELONG(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)));
      *out = r;
      return true;
    }
    case EvKind::Quit:
      return false;
  }
  return false;
}

// State changes when an event's message is taken.
void commit(const RawEvent& e, const Routed& r) {
  switch (e.kind) {
    case EvKind::MouseMove:
    case EvKind::ButtonDown:
    case EvKind::ButtonUp: {
      int b = e.button;
      if (g_swap && b < 2) b = 1 - b;
      // The button number is the swapped one, so g_keys follows the button the program is told
      // about, whereas g_async follows the physical one.
      if (e.kind == EvKind::ButtonDown) setKey(g_keys, static_cast<UINT>(buttonVk(b)), true);
      if (e.kind == EvKind::ButtonUp) setKey(g_keys, static_cast<UINT>(buttonVk(b)), false);
      if (e.kind == EvKind::ButtonDown) {
        bool wasDbl = r.msg == WM_LBUTTONDBLCLK || r.msg == WM_RBUTTONDBLCLK || r.msg == WM_MBUTTONDBLCLK ||
                      r.msg == WM_NCLBUTTONDBLCLK || r.msg == WM_NCRBUTTONDBLCLK || r.msg == WM_NCMBUTTONDBLCLK;
        // Forgetting the click after a double click makes a third quick press start anew: three
        // fast clicks give press, double click, press.
        if (wasDbl) g_last = LastClick{};
        else g_last = LastClick{e.time, e.x, e.y, b, r.hwnd, r.nc};
      }
      break;
    }
    case EvKind::KeyDown: setKey(g_keys, e.vk, true); break;
    case EvKind::KeyUp: setKey(g_keys, e.vk, false); break;
    default: break;
  }
}

bool isButtonDown(UINT m) {
  return m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN || m == WM_LBUTTONDBLCLK ||
         m == WM_RBUTTONDBLCLK || m == WM_MBUTTONDBLCLK || m == WM_NCLBUTTONDOWN || m == WM_NCRBUTTONDOWN ||
         m == WM_NCMBUTTONDOWN || m == WM_NCLBUTTONDBLCLK || m == WM_NCRBUTTONDBLCLK || m == WM_NCMBUTTONDBLCLK;
}

// Mouse activation and WM_SETCURSOR, before a mouse message is handed out.
// False when the message is eaten.
bool beforeMouse(Routed& r) {
  // While the mouse is captured there is no activation and no WM_SETCURSOR; the capturing window
  // just gets its message.
  if (g_capture) return true;
  UINT mouseMsg = r.msg;
  if (isButtonDown(r.msg)) {
    HWND top = topLevel(r.hwnd);
    // A press on a disabled window ends here. The window only gets WM_SETCURSOR with HTERROR, for
    // which cursorForWindow() beeps.
    if (r.hit == HTERROR) {
      sendMsg(r.hwnd, WM_SETCURSOR, r.hwnd, MAKELONG(static_cast<WORD>(HTERROR), static_cast<WORD>(mouseMsg)));
      return false;
    }
    if (top && top != g_active) {
      LRESULT ma = sendMsg(r.hwnd, WM_MOUSEACTIVATE, top, MAKELONG(static_cast<WORD>(r.hit), static_cast<WORD>(mouseMsg)));
      // An answer of 0 counts as consent, so a window procedure that doesn't handle the message
      // still gets activated.
      if (ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT || ma == 0) {
        if (win(top)) {
          // Makes SetActiveWindow() report WA_CLICKACTIVE instead of WA_ACTIVE; set only around
          // this call, so other activations aren't taken for clicks.
          g_byClick = true;
          SetActiveWindow(top);
          g_byClick = false;
        }
      }
      if (ma == MA_ACTIVATEANDEAT) return false;
      // Activation sends messages to several windows, and any of their handlers may have destroyed
      // the receiver.
      if (!win(r.hwnd)) return false;
    }
  }
  sendMsg(r.hwnd, WM_SETCURSOR, r.hwnd, MAKELONG(static_cast<WORD>(r.hit), static_cast<WORD>(mouseMsg)));
  return win(r.hwnd) != nullptr;
}

// A range of 0 to 0 lets every message through. A window filter also accepts the messages of that
// window's descendants.
bool passes(const Routed& r, HWND filter, UINT first, UINT last) {
  if (!(first == 0 && last == 0) && (r.msg < first || r.msg > last)) return false;
  if (filter && r.hwnd != filter && !IsChild(filter, r.hwnd)) return false;
  return true;
}

// True when a hook eats the event. Keys go to the keyboard hook, mouse events and the wheel to the
// mouse hook, characters to neither. The CBT hook then hears of the skipped event.
bool runInputHooks(const RawEvent& e, const Routed& r, bool remove) {
  int code = remove ? HC_ACTION : HC_NOREMOVE;
  Window* w = win(r.hwnd);
  // The hooks are called for the task of the receiving window, which need not be the one asking
  // for messages.
  HTASK task = w ? w->task : GetCurrentTask();
  bool any = false;
  if (e.kind == EvKind::KeyDown || e.kind == EvKind::KeyUp) {
    if (!hookInstalled(WH_KEYBOARD)) return false;
    LRESULT eat = callHooks(WH_KEYBOARD, code, r.wParam, r.lParam, task, &any);
    if (any && eat) {
      if (hookInstalled(WH_CBT)) callHooks(WH_CBT, HCBT_KEYSKIPPED, r.wParam, r.lParam, task, &any);
      return true;
    }
    return false;
  }
  if (e.kind == EvKind::Char) return false;
  if (!hookInstalled(WH_MOUSE)) return false;
  MOUSEHOOKSTRUCT mh{};
  mh.pt = POINT{static_cast<int16_t>(e.x), static_cast<int16_t>(e.y)};
  mh.hwnd = r.hwnd;
  mh.wHitTestCode = static_cast<UINT>(r.hit);
  LRESULT eat = callHooksPtr(WH_MOUSE, code, r.msg, &mh, task, &any);
  if (any && eat) {
    if (hookInstalled(WH_CBT)) callHooksPtr(WH_CBT, HCBT_CLICKSKIPPED, r.msg, &mh, task, &any);
    return true;
  }
  return false;
}

// The next event of the journal playback hook, when it is due.
bool playbackEvent(RawEvent* out) {
  EVENTMSG em{};
  bool any = false;
  LRESULT delay = callHooksPtr(WH_JOURNALPLAYBACK, HC_GETNEXT, 0, &em, 0, &any);
  if (!any) return false;
  DWORD now = GetTickCount();
  if (delay > 0) {
    // The due time is fixed at the first request. The hook is asked again on each poll, and
    // counting its delay from now each time would push the event ever further away.
    if (!g_playWaiting) {
      g_playWaiting = true;
      g_playDue = now + static_cast<DWORD>(delay);
    }
    if (!due(now, g_playDue)) return false;
  }
  RawEvent e;
  e.time = em.time ? em.time : now;
  UINT m = em.message;
  if (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) {
    e.x = static_cast<int16_t>(em.paramL);
    e.y = static_cast<int16_t>(em.paramH);
    if (m == WM_MOUSEMOVE) e.kind = EvKind::MouseMove;
    else {
      // The messages come in threes per button: press, release, double click. WM_RBUTTONUP is 4
      // above WM_LBUTTONDOWN, so 4 / 3 gives button 1 and 4 % 3 gives release. A recorded double
      // click becomes a plain press, and route() decides anew whether it is double.
      int idx = static_cast<int>(m - WM_LBUTTONDOWN);
      e.button = idx / 3;
      e.kind = (idx % 3 == 1) ? EvKind::ButtonUp : EvKind::ButtonDown;
    }
  } else if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN || m == WM_KEYUP || m == WM_SYSKEYUP) {
    e.kind = (m == WM_KEYDOWN || m == WM_SYSKEYDOWN) ? EvKind::KeyDown : EvKind::KeyUp;
    e.vk = em.paramL & 0xFF;
    e.scan = (em.paramL >> 8) & 0xFF;
  } else {
    // Not an input message: skip it.
    callHooksPtr(WH_JOURNALPLAYBACK, HC_SKIP, 0, &em, 0, &any);
    g_playWaiting = false;
    return false;
  }
  *out = e;
  return true;
}

}  // namespace

HWND mouseTarget(POINT pt, int* hit) {
  // Capture beats hit testing, so no window is sent WM_NCHITTEST while it lasts.
  if (g_capture && win(g_capture)) {
    *hit = HTCLIENT;
    return g_capture;
  }
  *hit = HTNOWHERE;
  Window* d = desktop();
  HWND h = findAt(d->children, d, pt, hit);
  // The desktop takes what no window wants, as a client hit.
  if (!h) {
    *hit = HTCLIENT;
    return d->hwnd;
  }
  return h;
}

// Cursor position and g_async change at once, even if no program ever takes the event; g_keys
// waits for commit(). An event without a time gets the current tick.
void queueInput(const RawEvent& e) {
  RawEvent ev = e;
  if (!ev.time) ev.time = GetTickCount();
  switch (ev.kind) {
    case EvKind::MouseMove:
    case EvKind::ButtonDown:
    case EvKind::ButtonUp:
      g_cursor = POINT{static_cast<int16_t>(ev.x), static_cast<int16_t>(ev.y)};
      if (ev.kind != EvKind::MouseMove) setKey(g_async, static_cast<UINT>(buttonVk(ev.button)), ev.kind == EvKind::ButtonDown);
      break;
    case EvKind::KeyDown: setKey(g_async, ev.vk, true); break;
    case EvKind::KeyUp: setKey(g_async, ev.vk, false); break;
    case EvKind::Quit:
      // After the input still waiting, as the script put them.
      if (g_input.empty()) {
        PostQuitMessage(0);
        return;
      }
      break;
    default: break;
  }
  // Moves that follow a move still waiting in the queue replace it.
  if (ev.kind == EvKind::MouseMove && !g_input.empty() && g_input.back().kind == EvKind::MouseMove) {
    g_input.back() = ev;
    return;
  }
  g_input.push_back(ev);
}

bool inputWaiting() { return !g_input.empty(); }
bool journalPlaying() { return hookInstalled(WH_JOURNALPLAYBACK); }
bool buttonsSwapped() { return g_swap; }

// Finds the first event that has a receiver and passes the filter. Without remove it stays queued,
// and key state and activation are untouched. Taking one runs in a fixed order: route, filter,
// hooks, removal, commit, then activation and cursor. While a journal plays, the queue isn't read.
bool nextInputMessage(MSG* out, HWND filter, UINT first, UINT last, bool remove) {
  if (journalPlaying()) {
    RawEvent e;
    if (!playbackEvent(&e)) return false;
    Routed r;
    if (!route(e, &r) || !passes(r, filter, first, last)) return false;
    if (!remove) {
      *out = MSG{r.hwnd, r.msg, r.wParam, r.lParam, e.time, POINT{static_cast<int16_t>(e.x), static_cast<int16_t>(e.y)}};
      return true;
    }
    EVENTMSG em{};
    bool any = false;
    // The hook moves on only once its event is really taken; after a peek or a filter mismatch the
    // next call gets the same event again. Clearing the flag lets the next event start its own
    // delay.
    callHooksPtr(WH_JOURNALPLAYBACK, HC_SKIP, 0, &em, 0, &any);
    g_playWaiting = false;
    if (e.kind != EvKind::KeyDown && e.kind != EvKind::KeyUp) g_cursor = POINT{static_cast<int16_t>(e.x), static_cast<int16_t>(e.y)};
    commit(e, r);
    if ((e.kind == EvKind::MouseMove || e.kind == EvKind::ButtonDown || e.kind == EvKind::ButtonUp) && !beforeMouse(r))
      return false;
    *out = MSG{r.hwnd, r.msg, r.wParam, r.lParam, e.time, POINT{static_cast<int16_t>(e.x), static_cast<int16_t>(e.y)}};
    if (r.msg >= WM_MOUSEFIRST && r.msg <= WM_MOUSELAST && r.msg != WM_MOUSEMOVE + 0) out->wParam = static_cast<WPARAM>(mkState());
    if (r.msg == WM_MOUSEMOVE) out->wParam = static_cast<WPARAM>(mkState());
    return true;
  }
  // The index moves only past events the filter rejects, which stay queued for a later call. After
  // an erase the same index already names the next event.
  for (size_t i = 0; i < g_input.size();) {
    RawEvent e = g_input[i];
    if (e.kind == EvKind::Quit) {
      // Input after the quit never comes; the quit once all before it went.
      if (i == 0) {
        g_input.erase(g_input.begin());
        PostQuitMessage(0);
      }
      return false;
    }
    Routed r;
    if (!route(e, &r)) {
      g_input.erase(g_input.begin() + static_cast<long>(i));   // nowhere to go
      continue;
    }
    if (!passes(r, filter, first, last)) {
      ++i;
      continue;
    }
    // The hooks also run for a peek, and an event they eat then leaves the queue even without
    // remove.
    if (runInputHooks(e, r, remove)) {
      // Eaten by a hook: the event is gone but still counts for key state.
      if (i < g_input.size()) g_input.erase(g_input.begin() + static_cast<long>(i));
      commit(e, r);
      continue;
    }
    bool isMouse = e.kind == EvKind::MouseMove || e.kind == EvKind::ButtonDown || e.kind == EvKind::ButtonUp;
    if (!remove) {
      *out = MSG{r.hwnd, r.msg, r.wParam, r.lParam, e.time, POINT{static_cast<int16_t>(e.x), static_cast<int16_t>(e.y)}};
      if (isMouse && !r.nc) out->wParam = static_cast<WPARAM>(mkState());
      return true;
    }
    // Checked again because hooks ran since the event was read, and their code may have shortened
    // the queue.
    if (i < g_input.size()) g_input.erase(g_input.begin() + static_cast<long>(i));
    commit(e, r);
    // The press was eaten by activation or its window died. It is already removed and committed,
    // so the search simply goes on.
    if (isMouse && !beforeMouse(r)) continue;
    *out = MSG{r.hwnd, r.msg, r.wParam, r.lParam, e.time, POINT{static_cast<int16_t>(e.x), static_cast<int16_t>(e.y)}};
    if (isMouse && !r.nc) out->wParam = static_cast<WPARAM>(mkState());
    return true;
  }
  return false;
}

// Drops the references the input state holds to a window that goes away. The active window isn't
// handled here; activateAfterHide() chooses its successor.
void inputWindowGone(HWND hwnd) {
  if (g_focus == hwnd) {
    // Cleared before the message, so a handler that calls GetFocus() no longer finds the dying
    // window.
    g_focus = 0;
    sendMsg(hwnd, WM_KILLFOCUS, 0, 0);
  }
  if (g_capture == hwnd) g_capture = 0;
  if (g_sysModal == hwnd) g_sysModal = 0;
  if (g_caret.owner == hwnd) DestroyCaret();
  if (g_last.hwnd == hwnd) g_last = LastClick{};
}

// Finds a new active window after hwnd went out of sight. Nothing happens while another living
// window is active.
void activateAfterHide(HWND hwnd) {
  if (g_active && g_active != hwnd && win(g_active) && IsWindowVisible(g_active)) return;
  if (g_active != hwnd && win(g_active)) return;
  // Another visible, enabled top-level window takes over: the owner first.
  HWND next = 0;
  Window* w = win(hwnd);
  if (w && w->owner && IsWindowVisible(w->owner) && IsWindowEnabled(w->owner)) next = w->owner;
  if (!next)
    for (HWND h : desktop()->children)
      if (h != hwnd && IsWindowVisible(h) && IsWindowEnabled(h) && !(win(h)->style & WS_CHILD)) {
        next = h;
        break;
      }
  if (next) {
    SetActiveWindow(next);
  } else {
    HWND old = g_active;
    // No successor exists, so nothing is active. The old window's caption state is reset, and a
    // focus inside it is taken away with the usual WM_KILLFOCUS.
    g_active = 0;
    if (Window* ow = win(old)) {
      ow->ncActive = false;
      if (g_focus && isDescendantOrSelf(old, g_focus)) SetFocus(0);
    } else if (g_focus && !win(g_focus)) {
      g_focus = 0;
    }
  }
}

// The parent is asked first and can settle the cursor for its children by returning true. The
// result is true only if the parent did so or the class cursor was set; the arrow and sizing
// cursors are set but still give false.
bool cursorForWindow(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  Window* w = win(hwnd);
  if (!w) return false;
  if ((w->style & WS_CHILD) && win(w->parent)) {
    if (sendMsg(w->parent, WM_SETCURSOR, wParam, lParam)) return true;
    // The parent's handler may have destroyed this window, so the old pointer can't be used.
    if (!(w = win(hwnd))) return false;
  }
  // The signed cast brings negative codes back: HTERROR travels as 0xFFFE and becomes -2 again.
  int hit = static_cast<int16_t>(LOWORD(lParam));
  UINT msg = HIWORD(lParam);
  LPCSTR id = IDC_ARROW;
  switch (hit) {
    case HTERROR:
      if (isButtonDown(msg)) MessageBeep(0);
      break;
    case HTCLIENT:
      if (w->cls && w->cls->wc.hCursor) {
        SetCursor(w->cls->wc.hCursor);
        return true;
      }
      // A window without a class cursor is left to set its own; only the desktop falls back to the
      // arrow.
      if (hwnd == state().desktop) break;
      return false;
    case HTLEFT: case HTRIGHT: id = IDC_SIZEWE; break;
    case HTTOP: case HTBOTTOM: id = IDC_SIZENS; break;
    case HTTOPLEFT: case HTBOTTOMRIGHT: id = IDC_SIZENWSE; break;
    case HTTOPRIGHT: case HTBOTTOMLEFT: id = IDC_SIZENESW; break;
    default: break;
  }
  SetCursor(LoadCursor(0, id));
  return false;
}

// The next toggle is timed from now, so after a long pause the caret toggles once instead of
// catching up on missed blinks.
void caretTick(DWORD now) {
  if (!g_caret.owner || g_caret.hide > 0) return;
  if (due(now, g_caret.next)) {
    caretToggle();
    g_caret.next = now + g_blink;
  }
}

// The returned time means something only when any is set to true.
DWORD caretNextDue(bool* any) {
  *any = g_caret.owner && g_caret.hide <= 0;
  return g_caret.next;
}

// The flag keeps hide and show in pairs, so a repeated call can't unbalance the hide counter, and
// a caret the program hid itself stays hidden after painting.
void caretHideForPaint(HWND hwnd, bool hide) {
  if (!g_caret.owner || g_caret.owner != hwnd) return;
  if (hide && !g_caret.paintHidden) {
    g_caret.paintHidden = true;
    HideCaret(hwnd);
  } else if (!hide && g_caret.paintHidden) {
    g_caret.paintHidden = false;
    ShowCaret(hwnd);
  }
}

}  // namespace ql::platform::user

using namespace ql::platform::user;

extern "C" {

// ---- Focus, capture, activation ---------------------------------------------------
HWND SetFocus(HWND hwnd) {
  // The focus at entry is the result. A bad or disabled window or a hook's veto gives 0, which
  // also appears when nothing had the focus.
  HWND old = g_focus;
  if (hwnd == g_focus) return old;
  if (hwnd && !win(hwnd)) return 0;
  if (hwnd && (win(hwnd)->style & WS_DISABLED)) return 0;
  if (hookInstalled(WH_CBT)) {
    bool any = false;
    LRESULT r = callHooks(WH_CBT, HCBT_SETFOCUS, hwnd, static_cast<LPARAM>(old), GetCurrentTask(), &any);
    if (any && r) return 0;
  }
  if (hwnd) {
    HWND top = topLevel(hwnd);
    // Focus can only sit in the active window, so the top level is activated first. The handlers
    // may already set the focus to hwnd or destroy it, hence the two checks after it.
    if (top && top != g_active) {
      SetActiveWindow(top);
      if (g_focus == hwnd) return old;
      if (!win(hwnd)) return 0;
    }
  }
  // Read again, because activation may have moved the focus; WM_KILLFOCUS must go to the window
  // that has it now.
  HWND was = g_focus;
  g_focus = hwnd;
  if (was && win(was)) sendMsg(was, WM_KILLFOCUS, hwnd, 0);
  // The WM_KILLFOCUS handler may have moved the focus elsewhere. Then hwnd must not be told that
  // it has it.
  if (g_focus == hwnd && hwnd && win(hwnd)) sendMsg(hwnd, WM_SETFOCUS, was, 0);
  return old;
}

HWND GetFocus(void) { return win(g_focus) ? g_focus : 0; }

// A handle that names no window leaves the capture as it is, while 0 releases it. The window that
// loses the capture gets no message.
HWND SetCapture(HWND hwnd) {
  HWND old = g_capture;
  if (hwnd && !win(hwnd)) return old;
  g_capture = hwnd;
  return old;
}

void ReleaseCapture(void) { g_capture = 0; }
HWND GetCapture(void) { return win(g_capture) ? g_capture : 0; }

HWND SetSysModalWindow(HWND hwnd) {
  HWND old = GetSysModalWindow();
  if (hwnd && !win(hwnd)) return old;
  g_sysModal = hwnd;
  return old;
}
HWND GetSysModalWindow(void) { return win(g_sysModal) ? g_sysModal : 0; }

// Activates the top-level window around hwnd and returns the one active before, also when nothing
// changes. The old window is told first, then g_active changes and the new one is raised and told.
// Each message can destroy windows, so handles are looked up again after every step.
HWND SetActiveWindow(HWND hwnd) {
  HWND old = g_active;
  HWND top = topLevel(hwnd);
  if (!top || top == g_active) return old;
  Window* tw = win(top);
  if (!tw || (tw->style & WS_DISABLED)) return old;
  if (hookInstalled(WH_CBT)) {
    CBTACTIVATESTRUCT cas{FALSE, old};
    bool any = false;
    LRESULT r = callHooksPtr(WH_CBT, HCBT_ACTIVATE, top, &cas, tw->task, &any);
    if (any && r) return old;
  }
  // Both tasks are read before anything is sent, as tw may no longer be valid afterwards.
  // WM_ACTIVATEAPP goes out only when the two differ.
  HTASK oldTask = win(old) ? win(old)->task : 0;
  HTASK newTask = tw->task;
  if (win(old)) {
    sendMsg(old, WM_NCACTIVATE, FALSE, 0);
    if (Window* ow = win(old)) ow->ncActive = false;
    sendMsg(old, WM_ACTIVATE, WA_INACTIVE, MAKELONG(top, IsIconic(old) ? 1 : 0));
    if (oldTask != newTask && win(old)) sendMsg(old, WM_ACTIVATEAPP, FALSE, MAKELONG(newTask, 0));
  }
  if (!win(top)) return old;
  // Set before the new window hears anything, so a handler that activates it again returns at once
  // instead of recursing. SWP_NOACTIVATE keeps the raise below from activating too.
  g_active = top;
  SetWindowPos(top, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (!win(top)) return old;
  if (oldTask != newTask) sendMsg(top, WM_ACTIVATEAPP, TRUE, MAKELONG(oldTask, 0));
  sendMsg(top, WM_NCACTIVATE, TRUE, 0);
  if (Window* nw = win(top)) nw->ncActive = true;
  sendMsg(top, WM_ACTIVATE, g_byClick ? WA_CLICKACTIVE : WA_ACTIVE, MAKELONG(old, IsIconic(top) ? 1 : 0));
  return old;
}

HWND GetActiveWindow(void) { return win(g_active) ? g_active : 0; }

// ---- Keys ------------------------------------------------------------------------------------
SHORT GetKeyState(int vk) {
  BYTE k = g_keys[vk & 0xFF];
  // A key held down makes the result negative, and bit 0 is the toggle state: down and toggled
  // gives 0xFF81, released but toggled gives 1.
  return static_cast<SHORT>(((k & 0x80) ? 0xFF80 : 0) | (k & 0x01));
}

SHORT GetAsyncKeyState(int vk) {
  // Polling first lets a loop that takes no messages still see a key change.
  backend().poll();
  BYTE k = g_async[vk & 0xFF];
  return static_cast<SHORT>((k & 0x80) ? 0x8000 : 0);
}

void GetKeyboardState(BYTE* out) {
  if (out) std::memcpy(out, g_keys, 256);
}

// Replaces g_keys only: GetKeyState(), the mouse flags and the routing of keys follow it, while
// GetAsyncKeyState() doesn't.
void SetKeyboardState(BYTE* in) {
  if (in) std::memcpy(g_keys, in, 256);
}

// The low byte of the result is the key, 0x100 means Shift and 0x200 Ctrl: 'a' gives 0x41, 'A'
// gives 0x141, character 1 gives 0x241. 0xFFFF means no key produces the character.
UINT VkKeyScan(UINT ch) {
  ch &= 0xFF;
  if (ch >= 'a' && ch <= 'z') return ch - 'a' + 'A';
  if (ch >= 'A' && ch <= 'Z') return 0x100 | ch;
  if (ch >= '0' && ch <= '9') return ch;
  // 8, 9 and 13 are left out because Backspace, Tab and Enter have keys of their own, found in the
  // switch below.
  if (ch >= 1 && ch <= 26 && ch != 8 && ch != 9 && ch != 13) return 0x200 | (ch - 1 + 'A');
  // The position is the digit: '%' stands at index 5 and gives 0x135, Shift with the 5 key.
  static const char shiftedDigits[] = ")!@#$%^&*(";
  for (int i = 0; i < 10; ++i)
    if (static_cast<UINT>(static_cast<unsigned char>(shiftedDigits[i])) == ch) return 0x100 | ('0' + i);
  struct K { char plain, shifted; UINT vk; };
  static const K oem[] = {{';', ':', 0xBA}, {'=', '+', 0xBB}, {',', '<', 0xBC}, {'-', '_', 0xBD}, {'.', '>', 0xBE},
                          {'/', '?', 0xBF}, {'`', '~', 0xC0}, {'[', '{', 0xDB}, {'\\', '|', 0xDC}, {']', '}', 0xDD},
                          {'\'', '"', 0xDE}};
  for (const K& k : oem) {
    if (static_cast<UINT>(k.plain) == ch) return k.vk;
    if (static_cast<UINT>(k.shifted) == ch) return 0x100 | k.vk;
  }
  switch (ch) {
    case ' ': return VK_SPACE;
    case '\r': return VK_RETURN;
    case '\b': return VK_BACK;
    case '\t': return VK_TAB;
    case 27: return VK_ESCAPE;
    default: return 0xFFFF;
  }
}

namespace {
struct ScanEntry { BYTE vk, scan; };
const ScanEntry kScans[] = {
    {'Q', 0x10}, {'W', 0x11}, {'E', 0x12}, {'R', 0x13}, {'T', 0x14}, {'Y', 0x15}, {'U', 0x16}, {'I', 0x17},
    {'O', 0x18}, {'P', 0x19}, {'A', 0x1E}, {'S', 0x1F}, {'D', 0x20}, {'F', 0x21}, {'G', 0x22}, {'H', 0x23},
    {'J', 0x24}, {'K', 0x25}, {'L', 0x26}, {'Z', 0x2C}, {'X', 0x2D}, {'C', 0x2E}, {'V', 0x2F}, {'B', 0x30},
    {'N', 0x31}, {'M', 0x32}, {'1', 0x02}, {'2', 0x03}, {'3', 0x04}, {'4', 0x05}, {'5', 0x06}, {'6', 0x07},
    {'7', 0x08}, {'8', 0x09}, {'9', 0x0A}, {'0', 0x0B}, {VK_ESCAPE, 0x01}, {VK_BACK, 0x0E}, {VK_TAB, 0x0F},
    {VK_RETURN, 0x1C}, {VK_CONTROL, 0x1D}, {VK_SHIFT, 0x2A}, {VK_MENU, 0x38}, {VK_SPACE, 0x39},
    {VK_CAPITAL, 0x3A}, {VK_F1, 0x3B}, {VK_F2, 0x3C}, {VK_F3, 0x3D}, {VK_F4, 0x3E}, {VK_F5, 0x3F},
    {VK_F6, 0x40}, {VK_F7, 0x41}, {VK_F8, 0x42}, {VK_F9, 0x43}, {VK_F10, 0x44}, {VK_F11, 0x57}, {VK_F12, 0x58},
    {VK_NUMLOCK, 0x45}, {VK_SCROLL, 0x46}, {VK_HOME, 0x47}, {VK_UP, 0x48}, {VK_PRIOR, 0x49}, {VK_LEFT, 0x4B},
    {VK_RIGHT, 0x4D}, {VK_END, 0x4F}, {VK_DOWN, 0x50}, {VK_NEXT, 0x51}, {VK_INSERT, 0x52}, {VK_DELETE, 0x53},
    {0xBA, 0x27}, {0xBB, 0x0D}, {0xBC, 0x33}, {0xBD, 0x0C}, {0xBE, 0x34}, {0xBF, 0x35}, {0xC0, 0x29},
    {0xDB, 0x1A}, {0xDC, 0x2B}, {0xDD, 0x1B}, {0xDE, 0x28}};
}  // namespace

// Type 0 turns a key into its scan code, type 1 a scan code into its key, type 2 a key into its
// unshifted character. 0 means no match or another type.
UINT MapVirtualKey(UINT code, UINT mapType) {
  switch (mapType) {
    case 0:
      for (const ScanEntry& e : kScans)
        if (e.vk == code) return e.scan;
      return 0;
    case 1:
      for (const ScanEntry& e : kScans)
        if (e.scan == code) return e.vk;
      return 0;
    case 2: {
      if (code >= 'A' && code <= 'Z') return code;
      if (code >= '0' && code <= '9') return code;
      for (UINT ch = 32; ch < 127; ++ch)
        if (VkKeyScan(ch) == code) return ch;
      return 0;
    }
    default:
      return 0;
  }
}

void GetCursorPos(POINT* pt) {
  if (pt) *pt = g_cursor;
}

void SetCursorPos(int x, int y) {
  ql::platform::gdi::Surface& s = screen();
  // Kept on the screen, whose last pixel is at width - 1 and height - 1.
  x = std::clamp(x, 0, s.width - 1);
  y = std::clamp(y, 0, s.height - 1);
  backend().warpPointer(x, y);
  RawEvent e;
  e.kind = EvKind::MouseMove;
  e.x = x;
  e.y = y;
  // Queued like a move of the real mouse, so windows get their mouse messages, and g_cursor is
  // updated there at once.
  queueInput(e);
}

UINT GetDoubleClickTime(void) { return g_dblTime; }
void SetDoubleClickTime(UINT ms) { g_dblTime = ms ? ms : 500; }

BOOL SwapMouseButton(BOOL swap) {
  BOOL old = g_swap ? TRUE : FALSE;
  g_swap = swap != 0;
  return old;
}

// ---- Cursors ------------------------------------------------------------------------------------
HCURSOR LoadCursor(HINSTANCE inst, LPCSTR name) {
  if (inst) return static_cast<HCURSOR>(ql::platform::user::loadPicture(inst, name, true));
  // Without an instance only the numeric ids of the standard cursors are known; the id is the
  // pointer's value itself, so it must never be read as text.
  if (!name || !IS_INTRESOURCE(name)) return 0;
  WORD id = static_cast<WORD>(reinterpret_cast<uintptr_t>(name));
  for (size_t i = 0; i < sizeof kCursorIds / sizeof kCursorIds[0]; ++i)
    if (kCursorIds[i] == id) return static_cast<HCURSOR>(kCursorBase + i);
  return 0;
}

// The reverse of the handle formula in LoadCursor(); 0 for any handle outside the standard range.
UINT PlatformCursorId(HCURSOR cursor) {
  size_t n = sizeof kCursorIds / sizeof kCursorIds[0];
  if (cursor < kCursorBase || cursor >= kCursorBase + n) return 0;
  return kCursorIds[cursor - kCursorBase];
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old = g_cursorHandle;
  // The backend hears only of real changes, so setting the same cursor on every mouse move costs
  // nothing there.
  if (cursor != g_cursorHandle) {
    g_cursorHandle = cursor;
    const ql::platform::user::Picture* p = ql::platform::user::pictureOf(cursor);
    if (p && p->cursor) backend().setPictureCursor(cursor, *p);
    else backend().setCursor(PlatformCursorId(cursor));
  }
  return old;
}

HCURSOR GetCursor(void) { return g_cursorHandle; }
BOOL DestroyCursor(HCURSOR cursor) {
  const ql::platform::user::Picture* p = ql::platform::user::pictureOf(cursor);
  if (!p || !p->cursor) return PlatformCursorId(cursor) ? FALSE : TRUE;
  // Must come before the picture is destroyed, so that the current cursor never names a picture
  // that is gone.
  if (cursor == g_cursorHandle) SetCursor(kCursorBase);   // the arrow takes over
  backend().forgetPictureCursor(cursor);
  return ql::platform::user::destroyPicture(cursor) ? TRUE : FALSE;
}
int ShowCursor(BOOL show) { return show ? ++g_cursorShow : --g_cursorShow; }
void ClipCursor(const RECT* rect) { (void)rect; }

// ---- Caret --------------------------------------------------------------------------------------
void CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height) {
  (void)bitmap;
  if (!win(hwnd)) return;
  DestroyCaret();
  // The old caret is erased first, since this wipes the position and the drawn flag needed for
  // that. A size of 0 or less falls back to the border width or height.
  g_caret = Caret{};
  g_caret.owner = hwnd;
  g_caret.w = width > 0 ? width : metric(SM_CXBORDER);
  g_caret.h = height > 0 ? height : metric(SM_CYBORDER);
  g_caret.hide = 1;
}

void DestroyCaret(void) {
  caretErase();
  g_caret = Caret{};
}

void ShowCaret(HWND hwnd) {
  if (!g_caret.owner || (hwnd && hwnd != g_caret.owner)) return;
  // Extra calls don't build up credit: the counter stops at 0, so one HideCaret() always hides the
  // caret. Two of them need two ShowCaret() calls.
  if (g_caret.hide <= 0) return;
  if (--g_caret.hide == 0) {
    if (!g_caret.drawn) caretToggle();
    g_caret.next = GetTickCount() + g_blink;
  }
}

void HideCaret(HWND hwnd) {
  if (!g_caret.owner || (hwnd && hwnd != g_caret.owner)) return;
  ++g_caret.hide;
  caretErase();
}

void SetCaretPos(int x, int y) {
  if (!g_caret.owner) return;
  bool was = g_caret.drawn;
  // Erased at the old place before the position changes; inverting at the new place would leave
  // the old mark behind.
  caretErase();
  g_caret.x = x;
  g_caret.y = y;
  if (g_caret.hide <= 0) {
    (void)was;
    caretToggle();
    // Restarting the blink keeps the caret solid for a full interval after each move, so it stays
    // visible while someone types.
    g_caret.next = GetTickCount() + g_blink;
  }
}

void GetCaretPos(POINT* pt) {
  if (pt) *pt = POINT{static_cast<int16_t>(g_caret.x), static_cast<int16_t>(g_caret.y)};
}

void SetCaretBlinkTime(UINT ms) { g_blink = ms ? ms : 530; }
UINT GetCaretBlinkTime(void) { return g_blink; }

}  // extern "C"
