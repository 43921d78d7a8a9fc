// POPTEXT and POPTEXTGETBOUNDS: a text shown in a small pop-up window at a
// page position of a reader window, as books show a definition beside a
// word; POPTEXTPROC is the pop-up's window procedure.
//
// The position is a page-unit point "x,y" (the pop-up's top-left corner) or
// rectangle "left,top,right,bottom" (the pop-up is centred under it, or
// above it when it would leave the screen below). The reader converts it to
// the screen ("PageUnitsToScreen") in the given window. The text wraps at a
// third of the screen's width (at least kMinWrap pixels) in Arial; the
// pop-up stays on the screen.
//
// At most one pop-up exists: showing another destroys the first. It holds
// the mouse capture and goes away at the next click, key or loss of
// activation. Keys go to the focus, which the pop-up never takes, so while
// it shows a keyboard hook watches every task's keys: the first key down
// destroys it and still goes on to the focus; the hook goes with the pop-up. Its text is owned by the window (freed on WM_NCDESTROY).
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "internal.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "ql30utl/libeval.h"
#include "winsvc/winsvc.h"

namespace ql::winsvc {
namespace {

constexpr const char* kPopClass = "OrvaPopText";
constexpr const char* kPopFace = "Arial";
constexpr int kPopPoints = 10;
constexpr int kMargin = 6;          // pixels between the frame and the text
constexpr int kMinWrap = 200;       // narrowest wrapping width in pixels
constexpr int kNoPopup = -8;        // the pop-up window was not made
constexpr WORD kReplyBytes = 128;   // room for the reader's converted coordinates
// Window extra bytes: the text's pointer token (0) and the font (4).
constexpr int kExtraBytes = 28;
constexpr int kTextSlot = 0, kFontSlot = 4;

HWND g_popup = 0;
HHOOK g_keyHook = 0;
constexpr DWORD kKeyUpBit = 0x80000000u;  // in a key message's lParam: the key is going up

LRESULT popupKeyHook(int code, WPARAM wParam, LPARAM lParam) {
  LRESULT passOn = CallNextHookEx(g_keyHook, code, wParam, lParam);
  if (code == HC_ACTION && !(static_cast<DWORD>(lParam) & kKeyUpBit) && g_popup && IsWindow(g_popup)) DestroyWindow(g_popup);
  return passOn;
}

void stopWatchingKeys() {
  if (g_keyHook) UnhookWindowsHookEx(g_keyHook);
  g_keyHook = 0;
}

// Evaluates a conversion in the reader's view of `window`: the numbers it
// answers, or none.
bool convertInReader(HWND window, const char* function, const std::string& coordinates,
                     std::vector<long long>& out) {
  std::string expr(function);
  expr += "(\"";
  expr += coordinates;
  expr += "\",this window)";
  char reply[kReplyBytes] = {};
  if (!ql::utl::libeval::evaluateIn(window, expr, ql::utl::libeval::XDLL_TEXT, reply, sizeof reply, 1)) return false;
  reply[sizeof reply - 1] = 0;
  return parseNumbers(reply, out) && (out.size() == 2 || out.size() == 4);
}

RECT rectOf(long long l, long long t, long long r, long long b) {
  return RECT{static_cast<SHORT>(l), static_cast<SHORT>(t), static_cast<SHORT>(r), static_cast<SHORT>(b)};
}

HFONT popupFont() {
  HDC screen = GetDC(0);
  int ppi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(0, screen);
  return CreateFont(-(kPopPoints * ppi + 36) / 72, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, kPopFace);
}

struct Extent {
  int cx = 0, cy = 0;
};

// The text's size wrapped in the pop-up's font.
Extent measure(const std::string& text, HFONT font, int wrap) {
  HDC dc = GetDC(0);
  RECT r = rectOf(0, 0, wrap, 0);
  HGDIOBJ old = SelectObject(dc, font);
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(0, dc);
  return Extent{r.right - r.left, r.bottom - r.top};
}

// The pop-up's screen rectangle for a position already on the screen.
RECT place(const std::vector<long long>& at, Extent text) {
  const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  const int w = text.cx + 2 * kMargin + 2, h = text.cy + 2 * kMargin + 2;
  long long x = at[0], y = at[1];
  if (at.size() == 4) {
    x = (at[0] + at[2]) / 2 - w / 2;
    y = at[3];
    if (y + h > screenH && at[1] - h >= 0) y = at[1] - h;
  }
  x = std::clamp<long long>(x, 0, std::max(0, screenW - w));
  y = std::clamp<long long>(y, 0, std::max(0, screenH - h));
  return rectOf(x, y, x + w, y + h);
}

int wrapWidth() { return std::max(kMinWrap, GetSystemMetrics(SM_CXSCREEN) / 3); }

// Everything both exports need: the checks, the font, the rectangle.
struct Layout {
  int error = 0;
  HFONT font = 0;
  RECT rect{};
};

Layout layOut(HWND window, LPCSTR position, LPCSTR text) {
  Layout l;
  if (!window || !IsWindow(window)) return l.error = kNotWindow, l;
  if (!text || !text[0] || !position || !position[0]) return l.error = kMissing, l;
  std::vector<long long> at;
  if (!convertInReader(window, "PageUnitsToScreen", position, at)) return l.error = kBadCoordinates, l;
  l.font = popupFont();
  if (!l.font) return l.error = kNoMemory, l;
  l.rect = place(at, measure(text, l.font, wrapWidth()));
  return l;
}

std::string* textOf(HWND w) {
  return static_cast<std::string*>(PlatformPtrFromLParam(static_cast<LPARAM>(GetWindowLong(w, kTextSlot))));
}

void paint(HWND w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  RECT r;
  GetClientRect(w, &r);
  HBRUSH back = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
  FillRect(dc, &r, back);
  DeleteObject(back);
  HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
  FrameRect(dc, &r, frame);
  DeleteObject(frame);
  if (const std::string* text = textOf(w)) {
    HGDIOBJ old = SelectObject(dc, static_cast<HGDIOBJ>(GetWindowWord(w, kFontSlot)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    RECT t = rectOf(r.left + 1 + kMargin, r.top + 1 + kMargin, r.right - 1 - kMargin, r.bottom - 1 - kMargin);
    DrawText(dc, text->c_str(), static_cast<int>(text->size()), &t, DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
  }
  EndPaint(w, &ps);
}

}  // namespace
}  // namespace ql::winsvc

using namespace ql::winsvc;

extern "C" {

LRESULT POPTEXTPROC(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: paint(w); return 0;
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN: case WM_KEYDOWN: case WM_SYSKEYDOWN:
    case WM_CANCELMODE:
      DestroyWindow(w);
      return 0;
    case WM_NCDESTROY: {
      if (GetCapture() == w) ReleaseCapture();
      LPARAM token = static_cast<LPARAM>(GetWindowLong(w, kTextSlot));
      delete static_cast<std::string*>(PlatformPtrFromLParam(token));
      PlatformReleaseLParam(token);
      SetWindowLong(w, kTextSlot, 0);
      if (HGDIOBJ font = static_cast<HGDIOBJ>(GetWindowWord(w, kFontSlot)))
        DeleteObject(font);
      if (g_popup == w) {
        g_popup = 0;
        stopWatchingKeys();
      }
      break;
    }
    default: break;
  }
  return DefWindowProc(w, msg, wParam, lParam);
}

DWORD POPTEXT(DWORD window, LPCSTR position, LPCSTR text) {
  HWND owner = static_cast<HWND>(LOWORD(window));
  Layout l = layOut(owner, position, text);
  if (l.error) return static_cast<DWORD>(l.error);
  if (g_popup && IsWindow(g_popup)) DestroyWindow(g_popup);
  // A library loaded without its start routine registers the class on first use.
  registerPopTextClass(libraryInstance());
  const RECT& r = l.rect;
  HWND w = CreateWindow(kPopClass, "", WS_POPUP, r.left, r.top, r.right - r.left, r.bottom - r.top, owner, 0,
                        libraryInstance(), nullptr);
  if (!w) {
    DeleteObject(l.font);
    return static_cast<DWORD>(kNoPopup);
  }
  SetWindowLong(w, kTextSlot, static_cast<LONG>(PlatformLParamFromPtr(new std::string(text))));
  SetWindowWord(w, kFontSlot, static_cast<WORD>(l.font));
  g_popup = w;
  if (!g_keyHook) g_keyHook = SetWindowsHookEx(WH_KEYBOARD, popupKeyHook, libraryInstance(), 0);
  ShowWindow(w, SW_SHOWNA);
  UpdateWindow(w);
  SetCapture(w);
  return 0;
}

DWORD POPTEXTGETBOUNDS(DWORD window, LPCSTR position, LPCSTR text) {
  HWND owner = static_cast<HWND>(LOWORD(window));
  Layout l = layOut(owner, position, text);
  if (l.error) return errorResult(kMissing);
  DeleteObject(l.font);
  // The reader converts from the window's outer corner.
  RECT frame{};
  GetWindowRect(owner, &frame);
  char rect[64];
  std::snprintf(rect, sizeof rect, "%d,%d,%d,%d", l.rect.left - frame.left, l.rect.top - frame.top,
                l.rect.right - frame.left, l.rect.bottom - frame.top);
  std::vector<long long> page;
  if (!convertInReader(owner, "FrameToPageUnits", rect, page) || page.size() != 4) return errorResult(kMissing);
  return textResult(formatNumbers(page));
}

}  // extern "C"

namespace ql::winsvc {

void registerPopTextClass(HINSTANCE instance) {
  WNDCLASS wc{};
  if (GetClassInfo(instance, kPopClass, &wc)) return;
  wc.lpfnWndProc = POPTEXTPROC;
  wc.cbWndExtra = kExtraBytes;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  wc.hbrBackground = 0;
  wc.lpszClassName = kPopClass;
  RegisterClass(&wc);
}

}  // namespace ql::winsvc
