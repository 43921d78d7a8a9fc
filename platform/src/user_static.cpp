// The STATIC class (text, icons, frames and rectangles) and the standard
// icons that statics and message boxes show.
#include <algorithm>
#include <cstdlib>
#include <map>

#include "user_picture.h"
#include "user_ctl.h"

namespace ql::platform::user {
namespace {

// Runs the STATIC control and the icon calls behind it. Icon handles come in two kinds: a short
// run of fixed values from kIconBase, drawn here with plain shapes, and handles of pictures loaded
// from modules. DrawIcon and DestroyIcon ask pictureOf first and then try the fixed run.
// staticProc keeps one icon handle per window, taken from the window text or STM_SETICON, and
// paintStatic draws that icon, or the text, frame or rectangle the style asks for.
constexpr HICON kIconBase = 0x0F20;
// The order fixes the handles: 32515 at index 3 is 0x0F23. LoadIcon and iconId both depend on it.
const WORD kIconIds[] = {32512, 32513, 32514, 32515, 32516};   // application, hand, question, exclamation, asterisk

// Turns a fixed handle back into its id; 0 means the handle is not a standard icon.
WORD iconId(HICON icon) {
  size_t n = sizeof kIconIds / sizeof kIconIds[0];
  if (icon < kIconBase || icon >= kIconBase + n) return 0;
  return kIconIds[icon - kIconBase];
}

// Draws one of the standard 32x32 icons.
void drawStandardIcon(HDC dc, int x, int y, WORD id) {
  HPEN none = static_cast<HPEN>(GetStockObject(NULL_PEN));
  // The old brush and pen go back into the DC before the new ones are deleted, since GDI objects
  // must not be deleted while selected.
  auto disc = [&](int l, int t, int r, int b, COLORREF c, COLORREF edge) {
    HBRUSH br = CreateSolidBrush(c);
    HPEN pen = CreatePen(PS_SOLID, 1, edge);
    HGDIOBJ ob = SelectObject(dc, br), op = SelectObject(dc, pen);
    Ellipse(dc, l, t, r, b);
    SelectObject(dc, ob);
    SelectObject(dc, op);
    DeleteObject(br);
    DeleteObject(pen);
  };
  auto text = [&](const char* s, COLORREF c) {
    // A negative height asks for characters 22 pixels high, without the extra leading.
    HFONT f = CreateFont(-22, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, VARIABLE_PITCH | FF_ROMAN, "Times New Roman");
    HGDIOBJ of = SelectObject(dc, f);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, c);
    RECT r{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + 32), static_cast<int16_t>(y + 32)};
    DrawText(dc, s, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, of);
    DeleteObject(f);
  };
  (void)none;
  switch (id) {
    case 32513:   // stop: a red disc with a white cross
      disc(x + 1, y + 1, x + 31, y + 31, RGB(255, 0, 0), RGB(0, 0, 0));
      // Each step sets a piece one pixel wide and three high on both diagonals; the second runs
      // from column 22 down to 9 as i goes from 9 to 22.
      for (int i = 9; i < 23; ++i) {
        fillRect(dc, x + i, y + i - 1, x + i + 1, y + i + 2, RGB(255, 255, 255));
        fillRect(dc, x + 31 - i, y + i - 1, x + 32 - i, y + i + 2, RGB(255, 255, 255));
      }
      break;
    case 32514:   // question: a white balloon with a question mark
      disc(x + 1, y + 1, x + 31, y + 31, RGB(255, 255, 255), RGB(0, 0, 0));
      text("?", RGB(0, 0, 128));
      break;
    case 32515: {   // exclamation: a yellow triangle with an exclamation mark
      HBRUSH br = CreateSolidBrush(RGB(255, 255, 0));
      HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
      HGDIOBJ ob = SelectObject(dc, br), op = SelectObject(dc, pen);
      POINT p[3] = {{static_cast<int16_t>(x + 16), static_cast<int16_t>(y + 1)},
                    {static_cast<int16_t>(x + 31), static_cast<int16_t>(y + 30)},
                    {static_cast<int16_t>(x + 1), static_cast<int16_t>(y + 30)}};
      Polygon(dc, p, 3);
      SelectObject(dc, ob);
      SelectObject(dc, op);
      DeleteObject(br);
      DeleteObject(pen);
      fillRect(dc, x + 15, y + 10, x + 18, y + 22, RGB(0, 0, 0));
      fillRect(dc, x + 15, y + 24, x + 18, y + 27, RGB(0, 0, 0));
      break;
    }
    case 32516:   // information: a white balloon with an "i"
      disc(x + 1, y + 1, x + 31, y + 31, RGB(255, 255, 255), RGB(0, 0, 0));
      fillRect(dc, x + 15, y + 7, x + 18, y + 10, RGB(0, 0, 255));
      fillRect(dc, x + 15, y + 13, x + 18, y + 25, RGB(0, 0, 255));
      break;
    default:   // application: a framed window
      fillRect(dc, x + 2, y + 4, x + 30, y + 28, RGB(255, 255, 255));
      frameRect(dc, x + 2, y + 4, x + 30, y + 28, RGB(0, 0, 0));
      fillRect(dc, x + 3, y + 5, x + 29, y + 9, RGB(0, 0, 128));
      break;
  }
}

struct Stat {
  HICON icon = 0;
};
std::map<HWND, Stat>& statics() {
  static std::map<HWND, Stat> m;
  return m;
}

// "#32514" gives the question icon. Text without a number, such as "#abc", reads as 0, which
// LoadIcon refuses, so it ends with the application icon like any other text.
HICON iconFromText(const std::string& text) {
  if (text.size() > 1 && text[0] == '#') {
    long id = std::strtol(text.c_str() + 1, nullptr, 10);
    if (HICON i = LoadIcon(0, MAKEINTRESOURCE(id))) return i;
  }
  return LoadIcon(0, MAKEINTRESOURCE(32512));
}

void paintStatic(HWND h, HDC dc) {
  LONG style = GetWindowLong(h, GWL_STYLE);
  // The low four bits hold one type, not separate flags, so they are compared as a number.
  UINT type = static_cast<UINT>(style & 0x0F);
  RECT rc;
  GetClientRect(h, &rc);
  switch (type) {
    case SS_BLACKRECT: fillRect(dc, rc.left, rc.top, rc.right, rc.bottom, GetSysColor(COLOR_WINDOWFRAME)); return;
    case SS_GRAYRECT: fillRect(dc, rc.left, rc.top, rc.right, rc.bottom, GetSysColor(COLOR_BACKGROUND)); return;
    case SS_WHITERECT: fillRect(dc, rc.left, rc.top, rc.right, rc.bottom, GetSysColor(COLOR_WINDOW)); return;
    case SS_BLACKFRAME: frameRect(dc, rc.left, rc.top, rc.right, rc.bottom, GetSysColor(COLOR_WINDOWFRAME)); return;
    case SS_GRAYFRAME: frameRect(dc, rc.left, rc.top, rc.right, rc.bottom, GetSysColor(COLOR_BACKGROUND)); return;
    case SS_WHITEFRAME: frameRect(dc, rc.left, rc.top, rc.right, rc.bottom, GetSysColor(COLOR_WINDOW)); return;
    default: break;
  }
  // The rectangles and frames have returned by now; only icons, text and the remaining types need
  // a background brush.
  HBRUSH bg = controlBrush(h, dc, CTLCOLOR_STATIC);
  if (type == SS_ICON) {
    FillRect(dc, &rc, bg);
    // With no icon set the handle is 0, and DrawIcon draws nothing.
    DrawIcon(dc, 0, 0, statics()[h].icon);
    return;
  }
  HGDIOBJ of = selectControlFont(h, dc);
  FillRect(dc, &rc, bg);
  std::string text = windowText(h);
  UINT fmt = DT_EXPANDTABS | ((style & SS_NOPREFIX) ? DT_NOPREFIX : 0);
  // Left, centred and right text wraps at words; the other types that get here stay on a single
  // line.
  if (type == SS_CENTER) fmt |= DT_CENTER | DT_WORDBREAK;
  else if (type == SS_RIGHT) fmt |= DT_RIGHT | DT_WORDBREAK;
  else if (type == SS_LEFT) fmt |= DT_WORDBREAK;
  else fmt |= DT_SINGLELINE;
  // Comes after controlBrush so that grey replaces a text colour set earlier on this DC.
  if (!IsWindowEnabled(h)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  SetBkMode(dc, TRANSPARENT);
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &rc, fmt);
  // The control's font must leave the DC before painting ends.
  SelectObject(dc, of);
}

}  // namespace

LRESULT staticProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: {
      Stat s;
      // The window text names the icon, and the control takes the system icon size whatever size
      // it was created with.
      if ((GetWindowLong(h, GWL_STYLE) & 0x0F) == SS_ICON) {
        s.icon = iconFromText(windowText(h));
        SetWindowPos(h, 0, 0, 0, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      statics()[h] = s;
      return 0;
    }
    case WM_NCDESTROY:
      // Only the entry goes. The icon is left alone, since its handle may be in use elsewhere.
      statics().erase(h);
      return DefWindowProc(h, msg, wParam, lParam);
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_NCHITTEST:
      // Lets mouse input pass to the window beneath, so a label does not block it.
      return HTTRANSPARENT;
    case WM_ERASEBKGND:
      // Text and icon types fill their own background when painting, while frame types leave their
      // inside untouched.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      paintStatic(h, dc);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_SETTEXT: {
      // The new text must be stored first, because iconFromText reads it back through windowText.
      LRESULT r = DefWindowProc(h, msg, wParam, lParam);
      if ((GetWindowLong(h, GWL_STYLE) & 0x0F) == SS_ICON) statics()[h].icon = iconFromText(windowText(h));
      InvalidateRect(h, nullptr, TRUE);
      return r;
    }
    case WM_ENABLE:
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_SETFONT:
      setControlFont(h, static_cast<HFONT>(wParam));
      // lParam says whether the caller wants a redraw at once.
      if (lParam) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return controlFont(h);
    case STM_SETICON: {
      HICON old = statics()[h].icon;
      statics()[h].icon = static_cast<HICON>(wParam);
      InvalidateRect(h, nullptr, TRUE);
      // The previous icon goes back to the caller and is not destroyed here.
      return old;
    }
    case STM_GETICON:
      return statics()[h].icon;
    default:
      return DefWindowProc(h, msg, wParam, lParam);
  }
}

}  // namespace ql::platform::user

using namespace ql::platform::user;

extern "C" {

// With a module, the icon comes from its resources. Without one only the standard ids work: 32514
// gives 0x0F22, while a string name or an unlisted id gives 0.
HICON LoadIcon(HINSTANCE inst, LPCSTR name) {
  if (inst) return static_cast<HICON>(ql::platform::user::loadPicture(inst, name, false));
  if (!name || !IS_INTRESOURCE(name)) return 0;
  WORD id = static_cast<WORD>(reinterpret_cast<uintptr_t>(name));
  for (size_t i = 0; i < sizeof kIconIds / sizeof kIconIds[0]; ++i)
    if (kIconIds[i] == id) return static_cast<HICON>(kIconBase + i);
  return 0;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
  // The picture may also be a cursor, which is drawn the same way.
  if (const ql::platform::user::Picture* p = ql::platform::user::pictureOf(icon)) {
    ql::platform::user::drawPicture(dc, x, y, *p);
    return TRUE;
  }
  WORD id = iconId(icon);
  if (!id) return FALSE;
  drawStandardIcon(dc, x, y, id);
  return TRUE;
}

// Loaded icons are freed, and p must not be used after that. A cursor is refused, and a standard
// icon returns TRUE although there is nothing to free.
BOOL DestroyIcon(HICON icon) {
  if (const ql::platform::user::Picture* p = ql::platform::user::pictureOf(icon)) {
    if (p->cursor) return FALSE;   // DestroyCursor's
    return ql::platform::user::destroyPicture(icon) ? TRUE : FALSE;
  }
  return iconId(icon) ? TRUE : FALSE;
}

// Gives 0 for icons loaded from a module, as their handles have no standard id.
UINT PlatformIconId(HICON icon) { return iconId(icon); }

}  // extern "C"
