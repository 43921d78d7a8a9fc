// The frames of viewers with the small caption (captionbar 3): a thin
// caption 12 pixels high with 14-pixel boxes, as tool palettes have. The
// frame procedure hands this file the non-client messages of such frames:
// size, hit test, painting, activation and clicks on the boxes.
//
// Invariant: only a frame whose record asks for the small caption is
// touched here; every other frame's non-client messages go on unchanged.
#include <string>

#include "platform/gdi.h"
#include "platform/user.h"
#include "reader/shell.h"
#include "reader/viewer_window.h"
#include "ql30utl/strmgr.h"

namespace {

constexpr WORD kSmallCaptionBar = 3;
constexpr WORD kIdCaptionFace = 5742;
constexpr const char* kFallbackFace = "Small Fonts";
constexpr int kFontHeight = -9, kFontWeight = 700;
constexpr BYTE kFontPitchFamily = 38;
constexpr int kSysMenuReach = 13;  // the system box answers within this many pixels of the left

// The box a press went down on, tracked until the release.
struct Pressed {
  HWND frame = 0;
  LRESULT hit = 0;
  bool shownDown = false;
};
Pressed g_pressed;

bool smallCaption(HWND hwnd, VIEWERREC** out) {
  VIEWERREC* r = VIEWERFROMWINDOW(hwnd);
  if (!r || r->hwndFrame != hwnd || r->wCaptionBar != kSmallCaptionBar) return false;
  *out = r;
  return true;
}

DWORD styleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }
bool sizing(HWND hwnd) { return (styleOf(hwnd) & WS_THICKFRAME) != 0; }

// The client rectangle of a window rectangle.
RECT clientOf(HWND hwnd, RECT w) {
  const int bx = GetSystemMetrics(SM_CXBORDER), by = GetSystemMetrics(SM_CYBORDER);
  RECT c = mkRect(w.left + bx, w.top + by + kSmallCaption, w.right - bx, w.bottom - by);
  if (sizing(hwnd)) InflateRect(&c, -(GetSystemMetrics(SM_CXFRAME) - 1), -(GetSystemMetrics(SM_CYFRAME) - 1));
  return c;
}

// The caption strip in window coordinates (inside a sizing frame's border).
RECT captionOf(HWND hwnd) {
  RECT w;
  GetWindowRect(hwnd, &w);
  OffsetRect(&w, -w.left, -w.top);
  if (sizing(hwnd)) InflateRect(&w, -(GetSystemMetrics(SM_CXFRAME) - 1), -(GetSystemMetrics(SM_CYFRAME) - 1));
  return mkRect(w.left, w.top, w.right, w.top + kSmallCaption + GetSystemMetrics(SM_CYBORDER));
}

// The three boxes in window coordinates (empty when the style has none).
struct Boxes {
  RECT sys{}, max{}, min{};
};
Boxes boxesOf(HWND hwnd) {
  const RECT c = captionOf(hwnd);
  const DWORD st = styleOf(hwnd);
  Boxes b;
  if (st & WS_SYSMENU) b.sys = mkRect(c.left, c.top, c.left + kSmallBox, c.bottom);
  int right = c.right;
  if (st & WS_MAXIMIZEBOX) {
    b.max = mkRect(right - kSmallBox, c.top, right, c.bottom);
    right -= kSmallBox;
  }
  if (st & WS_MINIMIZEBOX) b.min = mkRect(right - kSmallBox, c.top, right, c.bottom);
  return b;
}

LRESULT hitTest(HWND hwnd, LPARAM lParam) {
  RECT w;
  GetWindowRect(hwnd, &w);
  POINT p = mkPoint(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
  if (!PtInRect(&w, p)) return HTNOWHERE;
  const RECT client = clientOf(hwnd, w);
  if (PtInRect(&client, p)) return HTCLIENT;
  if (sizing(hwnd)) {
    RECT inner = w;
    InflateRect(&inner, -GetSystemMetrics(SM_CXFRAME), -GetSystemMetrics(SM_CYFRAME));
    if (!PtInRect(&inner, p)) return -1;  // the sizing border: the system's answer
  }
  const DWORD st = styleOf(hwnd);
  const int x = p.x - w.left, fromRight = w.right - p.x;
  const int inset = sizing(hwnd) ? GetSystemMetrics(SM_CXFRAME) - 1 : 0;
  if ((st & WS_SYSMENU) && x - inset < kSysMenuReach) return HTSYSMENU;
  if ((st & WS_MAXIMIZEBOX) && fromRight - inset <= kSmallBox) return HTMAXBUTTON;
  const int minStart = (st & WS_MAXIMIZEBOX) ? kSmallBox : 0;
  if ((st & WS_MINIMIZEBOX) && fromRight - inset > minStart && fromRight - inset <= minStart + kSmallBox)
    return HTMINBUTTON;
  return HTCAPTION;
}

// One box: a raised square with its mark (a bar for the system box, a
// triangle down to minimise, up to maximise, both to restore); pressed
// boxes show sunken.
void drawBox(HDC dc, const RECT& r, LRESULT kind, bool pressed, bool restore) {
  if (IsRectEmpty(&r)) return;
  HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  FillRect(dc, &r, face);
  DeleteObject(face);
  HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(pressed ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT));
  HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(pressed ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW));
  HGDIOBJ old = SelectObject(dc, light);
  MoveTo(dc, r.left, r.bottom - 1);
  LineTo(dc, r.left, r.top);
  LineTo(dc, r.right - 1, r.top);
  SelectObject(dc, dark);
  LineTo(dc, r.right - 1, r.bottom - 1);
  LineTo(dc, r.left, r.bottom - 1);
  HPEN mark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
  SelectObject(dc, mark);
  const int cx = (r.left + r.right) / 2 + (pressed ? 1 : 0), cy = (r.top + r.bottom) / 2 + (pressed ? 1 : 0);
  auto triangle = [&](int tipY, int dir) {
    for (int i = 0; i < 3; ++i) {
      MoveTo(dc, cx - i, tipY - dir * i);
      LineTo(dc, cx + i + 1, tipY - dir * i);
    }
  };
  if (kind == HTSYSMENU) {
    MoveTo(dc, cx - 3, cy);
    LineTo(dc, cx + 4, cy);
  } else if (kind == HTMINBUTTON) {
    triangle(cy + 1, 1);
  } else if (restore) {
    triangle(cy - 3, -1);
    triangle(cy + 3, 1);
  } else {
    triangle(cy - 1, -1);
  }
  SelectObject(dc, old);
  for (HPEN p : {light, dark, mark}) DeleteObject(p);
}

// Paints the frame; answers whether it was painted active.
bool paint(HWND hwnd, bool active) {
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return active;
  RECT w;
  GetWindowRect(hwnd, &w);
  OffsetRect(&w, -w.left, -w.top);
  RECT client = clientOf(hwnd, w);
  ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
  HBRUSH caption = CreateSolidBrush(GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
  HBRUSH border = CreateSolidBrush(GetSysColor(active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER));
  HPEN frame = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWFRAME));
  HGDIOBJ oldPen = SelectObject(dc, frame);
  const RECT strip = captionOf(hwnd);
  if (sizing(hwnd)) {
    FillRect(dc, &w, border);
    RECT inner = w;
    InflateRect(&inner, -(GetSystemMetrics(SM_CXFRAME) - 1), -(GetSystemMetrics(SM_CYFRAME) - 1));
    FillRect(dc, &inner, caption);
    // The marks of the sizing corners.
    const int fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME);
    const int markY = kSmallCaption + fy, markX = kSmallBox + fx;
    for (int y : {markY, w.bottom - markY}) {
      MoveTo(dc, w.left, y);
      LineTo(dc, w.left + fx, y);
      MoveTo(dc, w.right - fx, y);
      LineTo(dc, w.right, y);
    }
    for (int x : {markX, w.right - markX}) {
      MoveTo(dc, x, w.top);
      LineTo(dc, x, w.top + fy);
      MoveTo(dc, x, w.bottom - fy);
      LineTo(dc, x, w.bottom);
    }
  } else {
    FillRect(dc, &w, caption);
  }
  MoveTo(dc, strip.left, strip.bottom - 1);
  LineTo(dc, strip.right, strip.bottom - 1);
  const Boxes b = boxesOf(hwnd);
  const bool down = g_pressed.frame == hwnd && g_pressed.shownDown;
  drawBox(dc, b.sys, HTSYSMENU, down && g_pressed.hit == HTSYSMENU, false);
  drawBox(dc, b.max, HTMAXBUTTON, down && g_pressed.hit == HTMAXBUTTON, IsZoomed(hwnd) != FALSE);
  drawBox(dc, b.min, HTMINBUTTON, down && g_pressed.hit == HTMINBUTTON, false);
  // The caption text, cut at its end until it fits between the boxes.
  char text[130] = {};
  GetWindowText(hwnd, text, sizeof text);
  RECT room = mkRect(IsRectEmpty(&b.sys) ? strip.left : b.sys.right, strip.top + 1,
            IsRectEmpty(&b.min) ? (IsRectEmpty(&b.max) ? strip.right : b.max.left) : b.min.left, strip.bottom - 1);
  if (text[0] && room.right > room.left) {
    // The face of the system's texts; a text the program lacks gives the
    // small face, and no box (a box here would paint the frame again).
    char face[64] = {};
    if (LOADRESSTR(static_cast<SHORT>(kIdCaptionFace), face, sizeof face) <= 0 || !face[0])
      lstrcpyn(face, kFallbackFace, sizeof face);
    HFONT font = CreateFont(kFontHeight, 0, 0, 0, kFontWeight, 0, 0, 0, 0, 0, 0, 0, kFontPitchFamily, face);
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : 0;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    int n = lstrlen(text);
    while (n > 0 && LOWORD(GetTextExtent(dc, text, n)) > room.right - room.left) --n;
    if (n > 0) DrawText(dc, text, n, &room, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    if (font) {
      SelectObject(dc, oldFont);
      DeleteObject(font);
    }
  }
  SelectObject(dc, oldPen);
  DeleteObject(frame);
  DeleteObject(caption);
  DeleteObject(border);
  ReleaseDC(hwnd, dc);
  return active;
}

UINT commandOf(HWND hwnd, LRESULT hit) {
  if (hit == HTMINBUTTON) return SC_MINIMIZE;
  if (hit == HTMAXBUTTON) return IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE;
  return SC_KEYMENU;
}

bool overPressed(HWND hwnd) {
  POINT p;
  GetCursorPos(&p);
  return hitTest(hwnd, MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y))) == g_pressed.hit;
}

}  // namespace

extern "C" {

BOOL FRAMENCMESSAGE(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  VIEWERREC* r = nullptr;
  if (!smallCaption(hwnd, &r)) return FALSE;
  switch (message) {
    case WM_NCCALCSIZE: {
      void* p = PlatformPtrFromLParam(lParam);
      if (!p) return FALSE;
      RECT* rc = wParam ? &static_cast<NCCALCSIZE_PARAMS*>(p)->rgrc[0] : static_cast<RECT*>(p);
      *rc = clientOf(hwnd, *rc);
      *result = 0;
      return TRUE;
    }
    case WM_NCHITTEST: {
      LRESULT hit = hitTest(hwnd, lParam);
      if (hit < 0) return FALSE;
      *result = hit;
      return TRUE;
    }
    case WM_NCPAINT:
      paint(hwnd, GetActiveWindow() == hwnd);
      *result = 0;
      return TRUE;
    case WM_NCACTIVATE: {
      paint(hwnd, wParam != 0);
      *result = 1;  // the activation goes on either way
      return TRUE;
    }
    case WM_NCLBUTTONDOWN:
      if (wParam != HTSYSMENU && wParam != HTMINBUTTON && wParam != HTMAXBUTTON) return FALSE;
      g_pressed = Pressed{hwnd, static_cast<LRESULT>(wParam), true};
      SetCapture(hwnd);
      paint(hwnd, GetActiveWindow() == hwnd);
      *result = 0;
      return TRUE;
    case WM_NCLBUTTONDBLCLK:
      if (wParam != HTSYSMENU) return FALSE;
      PostMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      *result = 0;
      return TRUE;
    case WM_MOUSEMOVE:
      if (g_pressed.frame != hwnd) return FALSE;
      if (overPressed(hwnd) != g_pressed.shownDown) {
        g_pressed.shownDown = !g_pressed.shownDown;
        paint(hwnd, GetActiveWindow() == hwnd);
      }
      *result = 0;
      return TRUE;
    case WM_LBUTTONUP: {
      if (g_pressed.frame != hwnd) return FALSE;
      const bool over = overPressed(hwnd);
      const LRESULT hit = g_pressed.hit;
      g_pressed = Pressed{};
      ReleaseCapture();
      paint(hwnd, GetActiveWindow() == hwnd);
      if (over) PostMessage(hwnd, WM_SYSCOMMAND, commandOf(hwnd, hit), 0);
      *result = 0;
      return TRUE;
    }
    default: return FALSE;
  }
}

}  // extern "C"
