// Scroll bars: the SCROLLBAR class and the scroll bars of windows
// (WS_HSCROLL, WS_VSCROLL), with SetScrollRange and SetScrollPos.
#include <algorithm>
#include <map>

#include "user_ctl.h"

namespace ql::platform::user {
namespace {

// Keeps the range, position and arrow state of scroll bars in two maps, one for bars in window
// frames and one for SCROLLBAR controls. layoutOf turns a length and a ScrollInfo into arrow,
// track and thumb places, and painting, hit tests and dragging share it, so that a press lands on
// what is drawn. scrollBarProc sends scroll messages to the control's parent, and
// windowScrollClick sends them to the window itself. Neither moves the stored position; that is
// left to the receiver's SetScrollPos. The exported functions reach both maps through barOf.
struct Bars {
  ScrollInfo h, v;
};
std::map<HWND, Bars>& windowBars() {
  static std::map<HWND, Bars> m;
  return m;
}

struct Ctl {
  ScrollInfo si;
  // Set from button down to button up, and -1 otherwise, because 0 is already SB_LINEUP.
  int part = -1;        // the part pressed: an SB_ code, or SB_THUMBTRACK while dragging
  // Distance from the thumb's start to the press, so the thumb does not jump to the mouse when a
  // drag begins.
  int dragOffset = 0;
  // The position shown during a drag; si.pos keeps its value until someone sets it.
  int trackPos = 0;
  bool focused = false;
};
std::map<HWND, Ctl>& controls() {
  static std::map<HWND, Ctl> m;
  return m;
}

constexpr UINT kRepeatTimer = 0x5C01;

bool vertical(HWND h) { return (GetWindowLong(h, GWL_STYLE) & SBS_VERT) != 0; }

// The parts of a bar of length `len` and thickness `thick`.
struct Layout {
  int arrow;      // arrow box length
  int thumbAt;    // thumb start along the bar
  int thumb;      // thumb length (0 when there is no room or no range)
  int trackLo, trackHi;
};

// The thumb has a fixed length equal to the thickness. With len 100, thick 16, range 0 to 100 and
// pos 50, the track runs from 16 to 84, the thumb can travel 68 - 16 = 52, and it starts at 16 +
// 50 * 52 / 100 = 42.
Layout layoutOf(int len, int thick, const ScrollInfo& si) {
  Layout l{};
  // On a bar shorter than two arrows each takes half, so they never overlap.
  l.arrow = std::min(thick, len / 2);
  l.trackLo = l.arrow;
  l.trackHi = len - l.arrow;
  int track = l.trackHi - l.trackLo;
  l.thumb = si.maxPos > si.minPos && track > thick ? thick : 0;
  int span = si.maxPos - si.minPos;
  // The span test guards the division. Without a thumb this stays at the start of the track.
  l.thumbAt = l.trackLo + (span > 0 && l.thumb ? (si.pos - si.minPos) * (track - l.thumb) / span : 0);
  return l;
}

// The arrows are tested before the missing thumb, so they answer even on a short bar. In the
// layout worked out above, 0 to 15 is line up, 16 to 41 page up, 42 to 57 the thumb, 58 to 83 page
// down, and 84 onwards line down. The same codes serve for left and right.
int partAt(const Layout& l, int along) {
  if (along < l.trackLo) return SB_LINEUP;
  if (along >= l.trackHi) return SB_LINEDOWN;
  if (!l.thumb) return -1;
  if (along < l.thumbAt) return SB_PAGEUP;
  if (along >= l.thumbAt + l.thumb) return SB_PAGEDOWN;
  return SB_THUMBTRACK;
}

// std::clamp needs its low bound no greater than its high one, so a reversed range yields minPos
// instead.
int clampPos(const ScrollInfo& si, int pos) {
  return si.maxPos >= si.minPos ? std::clamp(pos, si.minPos, si.maxPos) : si.minPos;
}

// The parent gets the position in the low word of lParam and the control's handle in the high
// word. A control without a parent sends nothing.
void sendScroll(HWND ctl, int code, int pos) {
  HWND p = GetParent(ctl);
  if (!p) return;
  SendMessage(p, vertical(ctl) ? WM_VSCROLL : WM_HSCROLL, static_cast<WPARAM>(code),
              MAKELONG(static_cast<WORD>(pos), ctl));
}

void paintControl(HWND h, HDC dc) {
  Ctl& c = controls()[h];
  RECT rc;
  GetClientRect(h, &rc);
  if (GetWindowLong(h, GWL_STYLE) & SBS_SIZEBOX) {
    FillRect(dc, &rc, sysBrush(COLOR_BTNFACE));
    return;
  }
  ScrollInfo shown = c.si;
  // Lets the thumb follow the mouse even when the parent has not yet called SetScrollPos.
  if (c.part == SB_THUMBTRACK) shown.pos = c.trackPos;
  controlBrush(h, dc, CTLCOLOR_SCROLLBAR);
  drawScrollBar(dc, rc, vertical(h), shown, IsWindowEnabled(h) != 0);
  if (c.focused && c.si.maxPos > c.si.minPos) {
    bool v = vertical(h);
    int len = v ? rc.bottom : rc.right, thick = v ? rc.right : rc.bottom;
    // Uses the same values as the drawing above, so the focus rectangle falls on the drawn thumb.
    Layout l = layoutOf(len, thick, shown);
    if (l.thumb) {
      RECT t = v ? RECT{0, static_cast<int16_t>(l.thumbAt), static_cast<int16_t>(thick), static_cast<int16_t>(l.thumbAt + l.thumb)}
                 : RECT{static_cast<int16_t>(l.thumbAt), 0, static_cast<int16_t>(l.thumbAt + l.thumb), static_cast<int16_t>(thick)};
      InflateRect(&t, -3, -3);
      DrawFocusRect(dc, &t);
    }
  }
}

// The words are read as signed because captured mouse input can lie left of or above the control:
// 0xFFFB is -5, not 65531.
int alongOf(HWND h, LPARAM lParam) {
  return vertical(h) ? static_cast<int16_t>(HIWORD(lParam)) : static_cast<int16_t>(LOWORD(lParam));
}

}  // namespace

// One entry holds both bars, so making either makes the other. The pointer stays good until
// forgetWindowScroll erases the entry.
ScrollInfo* windowScroll(HWND hwnd, int bar, bool make) {
  auto it = windowBars().find(hwnd);
  if (it == windowBars().end()) {
    if (!make) return nullptr;
    it = windowBars().emplace(hwnd, Bars{}).first;
  }
  return bar == SB_VERT ? &it->second.v : &it->second.h;
}

void forgetWindowScroll(HWND hwnd) {
  windowBars().erase(hwnd);
  controls().erase(hwnd);
}

void drawScrollBar(HDC dc, const RECT& r, bool v, const ScrollInfo& si, bool enabled) {
  int len = v ? r.bottom - r.top : r.right - r.left;
  int thick = v ? r.right - r.left : r.bottom - r.top;
  Layout l = layoutOf(len, thick, si);
  // Turns a stretch along the bar into a rectangle across its full thickness, so the rest of the
  // drawing need not ask which way the bar runs.
  auto box = [&](int a, int b) {
    return v ? RECT{r.left, static_cast<int16_t>(r.top + a), r.right, static_cast<int16_t>(r.top + b)}
             : RECT{static_cast<int16_t>(r.left + a), r.top, static_cast<int16_t>(r.left + b), r.bottom};
  };
  fillRect(dc, r.left, r.top, r.right, r.bottom, GetSysColor(COLOR_SCROLLBAR));
  frameRect(dc, r.left, r.top, r.right, r.bottom, GetSysColor(COLOR_WINDOWFRAME));
  // An empty range greys both arrows and hides the thumb, whatever the enabled flag says.
  bool live = enabled && si.maxPos > si.minPos;
  RECT a1 = box(0, l.arrow), a2 = box(len - l.arrow, len);
  drawButtonFace(dc, a1, false, false);
  drawButtonFace(dc, a2, false, false);
  drawArrow(dc, a1, v ? Arrow::Up : Arrow::Left, live && !(si.disabled & ESB_DISABLE_LTUP));
  drawArrow(dc, a2, v ? Arrow::Down : Arrow::Right, live && !(si.disabled & ESB_DISABLE_RTDN));
  if (live && l.thumb) drawButtonFace(dc, box(l.thumbAt, l.thumbAt + l.thumb), false, false);
}

// cr is the client area in screen coordinates, since the DC covers the whole screen surface from
// its origin.
void paintWindowScrollBars(HWND hwnd, DWORD style, const RECT& cr, const RECT& clip) {
  HDC dc = gdi::CreateSurfaceDC(&screen(), POINT{0, 0}, clip);
  if (!dc) return;
  int cxv = metric(SM_CXVSCROLL), cyh = metric(SM_CYHSCROLL);
  if (style & WS_VSCROLL) {
    ScrollInfo* si = windowScroll(hwnd, SB_VERT, false);
    // Painting must not create entries, so a window without one gets this local value with a
    // maximum of 0.
    ScrollInfo none;
    none.maxPos = 0;
    // The bar reaches one pixel past the client area at both ends. windowScrollClick relies on
    // these same edges for its length and thickness, so change them together.
    RECT sb{cr.right, static_cast<int16_t>(cr.top - 1), static_cast<int16_t>(cr.right + cxv + 1),
            static_cast<int16_t>(cr.bottom + 1)};
    drawScrollBar(dc, sb, true, si ? *si : none, true);
  }
  if (style & WS_HSCROLL) {
    ScrollInfo* si = windowScroll(hwnd, SB_HORZ, false);
    ScrollInfo none;
    none.maxPos = 0;
    RECT sb{static_cast<int16_t>(cr.left - 1), cr.bottom, static_cast<int16_t>(cr.right + 1),
            static_cast<int16_t>(cr.bottom + cyh + 1)};
    drawScrollBar(dc, sb, false, si ? *si : none, true);
  }
  // Fills the corner square where the two bars meet, which belongs to neither.
  if ((style & WS_VSCROLL) && (style & WS_HSCROLL))
    fillRect(dc, cr.right + 1, cr.bottom + 1, cr.right + cxv, cr.bottom + cyh, GetSysColor(COLOR_BTNFACE));
  gdi::ReleaseSurfaceDC(dc);
}

// A press on a window's own scroll bar: one line or page, or the thumb's
// place, then SB_ENDSCROLL.
void windowScrollClick(HWND hwnd, int hit, POINT screenPt) {
  bool v = hit == HTVSCROLL;
  ScrollInfo* si = windowScroll(hwnd, v ? SB_VERT : SB_HORZ, false);
  if (!si || si->maxPos <= si->minPos) return;
  RECT cr;
  GetClientRect(hwnd, &cr);
  POINT o{0, 0};
  ClientToScreen(hwnd, &o);
  int len = v ? cr.bottom + 2 : cr.right + 2;
  int thick = v ? metric(SM_CXVSCROLL) + 1 : metric(SM_CYHSCROLL) + 1;
  // Measured from the bar's start, which lies one pixel before the client origin.
  int along = v ? screenPt.y - (o.y - 1) : screenPt.x - (o.x - 1);
  Layout l = layoutOf(len, thick, *si);
  int part = partAt(l, along);
  // The range is not empty here, so -1 means the track is too short to hold a thumb.
  if (part < 0) return;
  UINT msg = v ? WM_VSCROLL : WM_HSCROLL;
  if (part == SB_THUMBTRACK) {
    // No drag follows: the present position is reported back at once. si is not read after the
    // send, as the handler may change or destroy the window.
    SendMessage(hwnd, msg, SB_THUMBPOSITION, MAKELONG(static_cast<WORD>(si->pos), 0));
  } else {
    SendMessage(hwnd, msg, static_cast<WPARAM>(part), 0);
  }
  SendMessage(hwnd, msg, SB_ENDSCROLL, 0);
}

LRESULT scrollBarProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      controls()[h] = Ctl{};
      controls()[h].si.maxPos = 100;
      return 0;
    case WM_NCDESTROY:
      // Erased on the window's last message; any later lookup through controls()[h] would create a
      // fresh entry.
      controls().erase(h);
      return DefWindowProc(h, msg, wParam, lParam);
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_ERASEBKGND:
      // Claims the background is erased, since painting covers the whole client area and erasing
      // first would flicker.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      paintControl(h, dc);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_ENABLE:
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    case WM_SETFOCUS:
      controls()[h].focused = true;
      InvalidateRect(h, nullptr, FALSE);
      noteDialogFocus(h);
      return 0;
    case WM_KILLFOCUS:
      controls()[h].focused = false;
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      Ctl& c = controls()[h];
      if (GetWindowLong(h, GWL_STYLE) & WS_TABSTOP) SetFocus(h);
      RECT rc;
      GetClientRect(h, &rc);
      bool v = vertical(h);
      Layout l = layoutOf(v ? rc.bottom : rc.right, v ? rc.right : rc.bottom, c.si);
      int along = alongOf(h, lParam);
      int part = partAt(l, along);
      if (part < 0 || c.si.maxPos <= c.si.minPos) return 0;
      c.part = part;
      // Capture brings the button release here even when the mouse has left the control; otherwise
      // the part would stay pressed.
      SetCapture(h);
      if (part == SB_THUMBTRACK) {
        c.dragOffset = along - l.thumbAt;
        c.trackPos = c.si.pos;
      } else {
        sendScroll(h, part, 0);
        // The first step is sent at once, the next after 400 ms, and later ones every 50 ms.
        SetTimer(h, kRepeatTimer, 400, nullptr);
      }
      return 0;
    }
    case WM_TIMER: {
      if (wParam != kRepeatTimer) return 0;
      Ctl& c = controls()[h];
      // Catches a tick that arrives after the button went up. Thumb drags do not repeat either.
      if (c.part < 0 || c.part == SB_THUMBTRACK) {
        KillTimer(h, kRepeatTimer);
        return 0;
      }
      // The same timer id replaces the 400 ms delay with the shorter one.
      SetTimer(h, kRepeatTimer, 50, nullptr);
      sendScroll(h, c.part, 0);
      return 0;
    }
    case WM_MOUSEMOVE: {
      Ctl& c = controls()[h];
      if (c.part != SB_THUMBTRACK) return 0;
      RECT rc;
      GetClientRect(h, &rc);
      bool v = vertical(h);
      Layout l = layoutOf(v ? rc.bottom : rc.right, v ? rc.right : rc.bottom, c.si);
      // The thumb's free travel, not the whole track.
      int track = l.trackHi - l.trackLo - l.thumb;
      int at = alongOf(h, lParam) - c.dragOffset - l.trackLo;
      // The reverse of the sum in layoutOf. With its example values, a press at 50 gives an offset
      // of 8; moving to 63 gives at = 63 - 8 - 16 = 39, and 39 * 100 / 52 = 75.
      int pos = track > 0 ? c.si.minPos + at * (c.si.maxPos - c.si.minPos) / track : c.si.minPos;
      // The mouse may be beyond either end of the track.
      pos = clampPos(c.si, pos);
      // Several mouse moves can fall on one position, and the parent hears of it only once.
      if (pos != c.trackPos) {
        c.trackPos = pos;
        InvalidateRect(h, nullptr, FALSE);
        sendScroll(h, SB_THUMBTRACK, pos);
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      Ctl& c = controls()[h];
      if (c.part < 0) return 0;
      int part = c.part;
      // Cleared before any message goes out, so that a handler which causes more mouse or timer
      // messages finds no part pressed.
      c.part = -1;
      KillTimer(h, kRepeatTimer);
      if (GetCapture() == h) ReleaseCapture();
      // The final position goes out before SB_ENDSCROLL, which closes the sequence.
      if (part == SB_THUMBTRACK) sendScroll(h, SB_THUMBPOSITION, controls()[h].trackPos);
      sendScroll(h, SB_ENDSCROLL, 0);
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    }
    case WM_KEYDOWN: {
      int code = -1;
      // Both arrow pairs work whichever way the bar runs.
      switch (wParam) {
        case VK_UP:
        case VK_LEFT: code = SB_LINEUP; break;
        case VK_DOWN:
        case VK_RIGHT: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: return 0;
      }
      sendScroll(h, code, 0);
      return 0;
    }
    case WM_KEYUP:
      if (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_LEFT || wParam == VK_RIGHT || wParam == VK_PRIOR ||
          wParam == VK_NEXT || wParam == VK_HOME || wParam == VK_END)
        sendScroll(h, SB_ENDSCROLL, 0);
      return 0;
    default:
      return DefWindowProc(h, msg, wParam, lParam);
  }
}

}  // namespace ql::platform::user

using namespace ql::platform::user;

namespace {
// Fifteen characters fit, so a longer class name is cut but still cannot match. The comparison
// ignores case.
bool isScrollControl(HWND h) {
  char cls[16] = {};
  GetClassName(h, cls, sizeof cls);
  return lstrcmpi(cls, "SCROLLBAR") == 0;
}

// Gives null for a dead window, an unknown bar code or SB_CTL on another class. The class test
// keeps controls()[h] from making entries for windows that are not scroll bars. SB_BOTH is refused
// too, so callers split it first.
ScrollInfo* barOf(HWND h, int bar, bool make) {
  if (!IsWindow(h)) return nullptr;
  if (bar == SB_CTL) {
    if (!isScrollControl(h)) return nullptr;
    return &controls()[h].si;
  }
  if (bar != SB_HORZ && bar != SB_VERT) return nullptr;
  return windowScroll(h, bar, make);
}

void redrawBar(HWND h, int bar) {
  if (bar == SB_CTL) {
    InvalidateRect(h, nullptr, FALSE);
    return;
  }
  // The frame is repainted at once, with 1 standing for all of it, while a control waits for its
  // next WM_PAINT.
  if (IsWindowVisible(h)) SendMessage(h, WM_NCPAINT, 1, 0);
}
}  // namespace

extern "C" {

// Returns the previous position, or 0 when there is no such bar. A pos of 150 in a range of 0 to
// 100 is stored as 100.
int SetScrollPos(HWND h, int bar, int pos, BOOL redraw) {
  ScrollInfo* si = barOf(h, bar, true);
  if (!si) return 0;
  int old = si->pos;
  si->pos = clampPos(*si, pos);
  if (redraw && si->pos != old) redrawBar(h, bar);
  return old;
}

int GetScrollPos(HWND h, int bar) {
  ScrollInfo* si = barOf(h, bar, false);
  return si ? si->pos : 0;
}

void SetScrollRange(HWND h, int bar, int minPos, int maxPos, BOOL redraw) {
  if (bar == SB_BOTH) {
    SetScrollRange(h, SB_HORZ, minPos, maxPos, redraw);
    SetScrollRange(h, SB_VERT, minPos, maxPos, redraw);
    return;
  }
  ScrollInfo* si = barOf(h, bar, true);
  if (!si) return;
  // Win16 ranges are 16-bit and at most 32,767 wide.
  minPos = static_cast<int16_t>(minPos);
  maxPos = static_cast<int16_t>(maxPos);
  // A range from -20000 to 20000 is 40000 wide, so its maximum becomes 12767.
  if (maxPos - minPos > 32767) maxPos = minPos + 32767;
  si->minPos = minPos;
  si->maxPos = maxPos;
  // The old position may lie outside the new range.
  si->pos = clampPos(*si, si->pos);
  if (bar != SB_CTL) {
    DWORD flag = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
    bool has = (GetWindowLong(h, GWL_STYLE) & flag) != 0;
    bool want = maxPos > minPos;
    // For window bars an empty range hides the bar and a real one shows it. ShowScrollBar then has
    // the frame redrawn, so no separate redraw is needed.
    if (has != want) {
      ShowScrollBar(h, bar, want);
      return;
    }
  }
  if (redraw) redrawBar(h, bar);
}

// Either pointer may be null. Without a bar both results are 0.
void GetScrollRange(HWND h, int bar, int* minPos, int* maxPos) {
  ScrollInfo* si = barOf(h, bar, false);
  if (minPos) *minPos = si ? si->minPos : 0;
  if (maxPos) *maxPos = si ? si->maxPos : 0;
}

void ShowScrollBar(HWND h, int bar, BOOL show) {
  if (!IsWindow(h)) return;
  if (bar == SB_CTL) {
    ShowWindow(h, show ? SW_SHOWNA : SW_HIDE);
    return;
  }
  LONG st = GetWindowLong(h, GWL_STYLE);
  LONG flags = (bar == SB_VERT ? WS_VSCROLL : bar == SB_HORZ ? WS_HSCROLL : (WS_VSCROLL | WS_HSCROLL));
  LONG ns = show ? (st | flags) : (st & ~flags);
  if (ns == st) return;
  windowScroll(h, SB_VERT, true);
  SetWindowLong(h, GWL_STYLE, ns);
  // The style alone moves nothing; SWP_FRAMECHANGED makes the window work out its client area
  // again.
  SetWindowPos(h, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

BOOL EnableScrollBar(HWND h, int bar, UINT arrows) {
  // Uses & rather than &&, so the vertical bar is set even when the horizontal one returns FALSE.
  // The result is TRUE only if both changed.
  if (bar == SB_BOTH) return EnableScrollBar(h, SB_HORZ, arrows) & EnableScrollBar(h, SB_VERT, arrows);
  ScrollInfo* si = barOf(h, bar, true);
  if (!si) return FALSE;
  // Only the two low bits count: 1 disables left or up, 2 right or down, 3 both. Setting the state
  // it already has returns FALSE.
  if (si->disabled == (arrows & 3)) return FALSE;
  si->disabled = arrows & 3;
  redrawBar(h, bar);
  return TRUE;
}

}  // extern "C"
