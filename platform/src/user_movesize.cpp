// Moving and sizing a window: the system menu's Move and Size commands, and a
// press on the caption or the sizing frame. While the loop runs the window
// stays where it is and a grey frame shows where it is going; the window
// moves once, when the move is accepted.
#include <algorithm>

#include "platform/windows.h"
#include "user_internal.h"
#include "user_movesize.h"

namespace ql::platform::user {
namespace {

// How far an arrow key moves the pointer.
constexpr int kKeyStep = 8;

// Edges that follow the pointer.
enum : int { kLeft = 1, kRight = 2, kTop = 4, kBottom = 8 };

// The edges of a sizing command's hit code (the low four bits of SC_SIZE).
int edgesOfSizeCode(UINT code) {
  switch (code) {
    case 1: return kLeft;
    case 2: return kRight;
    case 3: return kTop;
    case 4: return kTop | kLeft;
    case 5: return kTop | kRight;
    case 6: return kBottom;
    case 7: return kBottom | kLeft;
    case 8: return kBottom | kRight;
    default: return 0;
  }
}

class MoveSize {
 public:
  MoveSize(HWND hwnd, bool sizing, int edges, bool byMouse, POINT anchor)
      : hwnd_(hwnd), sizing_(sizing), edges_(edges), byMouse_(byMouse), anchor_(anchor) {}

  void run() {
    Window* w = win(hwnd_);
    if (!w) return;
    start_ = windowRectScreen(w);
    cur_ = start_;
    limits();
    if (!byMouse_) {
      // From the keyboard the pointer goes to the caption's middle (moving)
      // or the window's middle (sizing, until an arrow picks the edge).
      RECT r = start_;
      anchor_ = {static_cast<int16_t>((r.left + r.right) / 2),
                 static_cast<int16_t>(sizing_ ? (r.top + r.bottom) / 2 : r.top + metric(SM_CYCAPTION) / 2)};
      SetCursorPos(anchor_.x, anchor_.y);
    }
    HWND oldCapture = GetCapture();
    SetCapture(hwnd_);
    dc_ = GetDC(0);
    show();
    bool accepted = false;
    for (bool done = false; !done;) {
      if (!IsWindow(hwnd_)) break;
      MSG m;
      if (!PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
        if (!WaitMessage()) break;  // no input can ever come: leave it where it was
        continue;
      }
      if (m.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(m.wParam));
        break;
      }
      switch (m.message) {
        case WM_MOUSEMOVE:
          follow(screenPoint(m));
          break;
        case WM_LBUTTONUP:
        case WM_LBUTTONDOWN:
          follow(screenPoint(m));
          accepted = done = true;
          break;
        case WM_RBUTTONDOWN:
          done = true;
          break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
          if (m.wParam == VK_ESCAPE) done = true;
          else if (m.wParam == VK_RETURN) accepted = done = true;
          else arrow(static_cast<UINT>(m.wParam));
          break;
        default:
          if ((m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
              (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST))
            break;  // the loop owns the mouse and the keyboard
          hide();   // the window may paint where the frame is drawn
          DispatchMessage(&m);
          if (!IsWindow(hwnd_)) done = true;
          else show();
      }
    }
    hide();
    ReleaseDC(0, dc_);
    dc_ = 0;
    if (GetCapture() == hwnd_) ReleaseCapture();
    if (oldCapture && oldCapture != hwnd_ && IsWindow(oldCapture)) SetCapture(oldCapture);
    if (!accepted || !IsWindow(hwnd_) || EqualRect(&cur_, &start_)) return;
    place();
  }

 private:
  POINT screenPoint(const MSG& m) const {
    POINT p{static_cast<int16_t>(LOWORD(m.lParam)), static_cast<int16_t>(HIWORD(m.lParam))};
    if (m.hwnd) ClientToScreen(m.hwnd, &p);
    return p;
  }

  void limits() {
    const ql::platform::gdi::Surface& s = screen();
    MINMAXINFO mm{};
    int fx = metric(SM_CXFRAME), fy = metric(SM_CYFRAME);
    mm.ptMaxSize = {static_cast<int16_t>(s.width + 2 * fx), static_cast<int16_t>(s.height + 2 * fy)};
    mm.ptMaxPosition = {static_cast<int16_t>(-fx), static_cast<int16_t>(-fy)};
    mm.ptMinTrackSize = {static_cast<int16_t>(metric(SM_CXMINTRACK)), static_cast<int16_t>(metric(SM_CYMINTRACK))};
    mm.ptMaxTrackSize = mm.ptMaxSize;
    sendPtr(hwnd_, WM_GETMINMAXINFO, 0, &mm);
    minW_ = mm.ptMinTrackSize.x;
    minH_ = mm.ptMinTrackSize.y;
    maxW_ = std::max<int>(minW_, mm.ptMaxTrackSize.x);
    maxH_ = std::max<int>(minH_, mm.ptMaxTrackSize.y);
  }

  void arrow(UINT vk) {
    int dx = 0, dy = 0, edge = 0;
    switch (vk) {
      case VK_LEFT: dx = -kKeyStep; edge = kLeft; break;
      case VK_RIGHT: dx = kKeyStep; edge = kRight; break;
      case VK_UP: dy = -kKeyStep; edge = kTop; break;
      case VK_DOWN: dy = kKeyStep; edge = kBottom; break;
      default: return;
    }
    POINT p;
    GetCursorPos(&p);
    if (sizing_ && !(edges_ & (edge == kLeft || edge == kRight ? kLeft | kRight : kTop | kBottom))) {
      // The first arrow along an axis picks the edge: the pointer jumps to it.
      edges_ |= edge;
      if (edge == kLeft) p.x = static_cast<int16_t>(cur_.left);
      if (edge == kRight) p.x = static_cast<int16_t>(cur_.right - 1);
      if (edge == kTop) p.y = static_cast<int16_t>(cur_.top);
      if (edge == kBottom) p.y = static_cast<int16_t>(cur_.bottom - 1);
      anchor_ = p;
      start_ = cur_;
      SetCursorPos(p.x, p.y);
      return;
    }
    p.x = static_cast<int16_t>(p.x + dx);
    p.y = static_cast<int16_t>(p.y + dy);
    SetCursorPos(p.x, p.y);
    follow(p);
  }

  void follow(POINT p) {
    int dx = p.x - anchor_.x, dy = p.y - anchor_.y;
    RECT r = start_;
    if (!sizing_) {
      OffsetRect(&r, dx, dy);
    } else {
      if (edges_ & kLeft) r.left = static_cast<int16_t>(std::clamp<int>(r.left + dx, r.right - maxW_, r.right - minW_));
      if (edges_ & kRight) r.right = static_cast<int16_t>(std::clamp<int>(r.right + dx, r.left + minW_, r.left + maxW_));
      if (edges_ & kTop) r.top = static_cast<int16_t>(std::clamp<int>(r.top + dy, r.bottom - maxH_, r.bottom - minH_));
      if (edges_ & kBottom) r.bottom = static_cast<int16_t>(std::clamp<int>(r.bottom + dy, r.top + minH_, r.top + maxH_));
    }
    if (EqualRect(&r, &cur_)) return;
    hide();
    cur_ = r;
    show();
  }

  // The frame is drawn by inverting, so drawing it again takes it away.
  void invert() {
    if (!dc_) return;
    const int t = metric(SM_CXFRAME);
    const RECT& r = cur_;
    const int w = r.right - r.left, h = r.bottom - r.top;
    HGDIOBJ old = SelectObject(dc_, GetStockObject(GRAY_BRUSH));
    PatBlt(dc_, r.left, r.top, w, std::min(t, h), PATINVERT);
    if (h > 2 * t) {
      PatBlt(dc_, r.left, r.top + t, std::min(t, w), h - 2 * t, PATINVERT);
      if (w > t) PatBlt(dc_, r.right - std::min(t, w - t), r.top + t, std::min(t, w - t), h - 2 * t, PATINVERT);
    }
    if (h > t) PatBlt(dc_, r.left, r.bottom - std::min(t, h - t), w, std::min(t, h - t), PATINVERT);
    SelectObject(dc_, old);
  }
  void show() {
    if (!shown_) invert();
    shown_ = true;
  }
  void hide() {
    if (shown_) invert();
    shown_ = false;
  }

  void place() {
    Window* w = win(hwnd_);
    if (!w) return;
    POINT tl{static_cast<int16_t>(cur_.left), static_cast<int16_t>(cur_.top)};
    if ((w->style & WS_CHILD) && w->parent) ScreenToClient(w->parent, &tl);
    SetWindowPos(hwnd_, 0, tl.x, tl.y, cur_.right - cur_.left, cur_.bottom - cur_.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | (sizing_ ? 0 : SWP_NOSIZE));
  }

  HWND hwnd_;
  bool sizing_;
  int edges_;
  bool byMouse_;
  POINT anchor_;
  RECT start_{}, cur_{};
  int minW_ = 0, minH_ = 0, maxW_ = 0, maxH_ = 0;
  HDC dc_ = 0;
  bool shown_ = false;
};

}  // namespace

void moveSizeLoop(HWND hwnd, WPARAM cmd, LPARAM lParam) {
  Window* w = win(hwnd);
  if (!w || (w->style & WS_MINIMIZE) || (w->style & WS_MAXIMIZE)) return;
  const bool sizing = (cmd & 0xFFF0) == SC_SIZE;
  if (sizing && !(w->style & WS_THICKFRAME)) return;
  const UINT code = static_cast<UINT>(cmd & 0x000F);
  const bool byMouse = code != 0;
  POINT at{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
  MoveSize(hwnd, sizing, sizing ? edgesOfSizeCode(code) : 0, byMouse, at).run();
}

UINT sizeCommandOfHit(int hit) {
  if (hit == HTCAPTION) return SC_MOVE | HTCAPTION;
  if (hit >= HTLEFT && hit <= HTBOTTOMRIGHT) return SC_SIZE | static_cast<UINT>(hit - HTLEFT + 1);
  return 0;
}

}  // namespace ql::platform::user
