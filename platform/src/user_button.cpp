// The BUTTON class: push and default push buttons, check boxes, three-state
// boxes, radio buttons, group boxes and owner-drawn buttons; and the drawing
// helpers the other controls share.
#include <algorithm>
#include <map>

#include "user_ctl.h"

namespace ql::platform::user {

// ---- Drawing helpers --------------------------------------------------------------
void fillRect(HDC dc, int l, int t, int r, int b, COLORREF c) {
  // An empty or inverted rectangle draws nothing, so callers may pass edges that have crossed on a
  // very small control. Coordinates are narrowed to 16 bits for RECT, so they must fit that range.
  if (r <= l || b <= t) return;
  RECT rc{static_cast<int16_t>(l), static_cast<int16_t>(t), static_cast<int16_t>(r), static_cast<int16_t>(b)};
  HBRUSH br = CreateSolidBrush(c);
  FillRect(dc, &rc, br);
  DeleteObject(br);
}

// The right and bottom edges are exclusive, as in RECT, so the frame lies wholly inside the
// rectangle: for 0,0,10,10 the last column and row painted are both 9.
void frameRect(HDC dc, int l, int t, int r, int b, COLORREF c) {
  fillRect(dc, l, t, r, t + 1, c);
  fillRect(dc, l, b - 1, r, b, c);
  fillRect(dc, l, t, l + 1, b, c);
  fillRect(dc, r - 1, t, r, b, c);
}

// Works from the outside in: each layer is painted, then the rectangle shrinks by one pixel before
// the next. A default button gets a second dark frame, so its face starts two pixels in instead of
// one.
void drawButtonFace(HDC dc, const RECT& rc, bool pressed, bool isDefault) {
  int l = rc.left, t = rc.top, r = rc.right, b = rc.bottom;
  // Under four pixels there is no room for outline and bevel, so only the plain face colour is
  // painted.
  if (r - l < 4 || b - t < 4) {
    fillRect(dc, l, t, r, b, GetSysColor(COLOR_BTNFACE));
    return;
  }
  COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
  // The black outline, its corners cut.
  fillRect(dc, l + 1, t, r - 1, t + 1, frame);
  fillRect(dc, l + 1, b - 1, r - 1, b, frame);
  fillRect(dc, l, t + 1, l + 1, b - 1, frame);
  fillRect(dc, r - 1, t + 1, r, b - 1, frame);
  ++l, ++t, --r, --b;
  if (isDefault) {
    frameRect(dc, l, t, r, b, frame);
    ++l, ++t, --r, --b;
  }
  fillRect(dc, l, t, r, b, GetSysColor(COLOR_BTNFACE));
  COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT), sh = GetSysColor(COLOR_BTNSHADOW);
  // A pressed face has shadow on its top and left edges only and returns before the raised bevel
  // is drawn, which is what makes it look sunken.
  if (pressed) {
    fillRect(dc, l, t, r, t + 1, sh);
    fillRect(dc, l, t, l + 1, b, sh);
    return;
  }
  fillRect(dc, l, t, r - 1, t + 1, hi);
  fillRect(dc, l, t, l + 1, b - 1, hi);
  fillRect(dc, l, b - 2, r, b, sh);
  fillRect(dc, r - 2, t, r, b, sh);
  fillRect(dc, l + 1, b - 2, l + 2, b - 1, sh);
}

// Builds the triangle from n one-pixel strips, where strip i is 2i+1 pixels long and i = 0 is the
// tip. In a 16 by 16 rectangle n is 4, so the strips are 1, 3, 5 and 7 pixels long. A disabled
// arrow uses the shadow colour.
void drawArrow(HDC dc, const RECT& rc, Arrow a, bool enabled) {
  COLORREF c = enabled ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_BTNSHADOW);
  int w = rc.right - rc.left, h = rc.bottom - rc.top;
  int cx = rc.left + w / 2, cy = rc.top + h / 2;
  // A quarter of the shorter side, but at least 2, so the arrow still shows a direction in a tiny
  // rectangle.
  int n = std::max(2, std::min(w, h) / 4);
  for (int i = 0; i < n; ++i) {
    switch (a) {
      case Arrow::Up: fillRect(dc, cx - i, cy - n / 2 + i, cx + i + 1, cy - n / 2 + i + 1, c); break;
      case Arrow::Down: fillRect(dc, cx - i, cy + n / 2 - i, cx + i + 1, cy + n / 2 - i + 1, c); break;
      case Arrow::Left: fillRect(dc, cx - n / 2 + i, cy - i, cx - n / 2 + i + 1, cy + i + 1, c); break;
      case Arrow::Right: fillRect(dc, cx + n / 2 - i, cy - i, cx + n / 2 - i + 1, cy + i + 1, c); break;
    }
  }
}

namespace {

// Per-window state. The low two bits of state hold the check value 0 to 2, and the pushed and
// focus flags sit above them, so code that changes one part has to mask and keep the others.
// tracking is true from a mouse press until its release or the loss of focus.
struct Btn {
  WORD state = 0;   // check bits, BST_PUSHED, BST_FOCUS
  bool tracking = false;
};
std::map<HWND, Btn>& buttons() {
  static std::map<HWND, Btn> m;
  return m;
}
// Inserts a default record if the window has none, so the lookup cannot fail. A std::map reference
// stays valid while other buttons come and go, but not once this window's own record is erased.
Btn& btn(HWND h) { return buttons()[h]; }

// The button type is a number in the low four style bits, not a set of flags, so it must be
// compared for equality.
UINT typeOf(HWND h) { return static_cast<UINT>(GetWindowLong(h, GWL_STYLE) & 0x0F); }
bool isCheckType(UINT t) {
  return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE || t == BS_RADIOBUTTON ||
         t == BS_AUTORADIOBUTTON;
}
bool isRadio(UINT t) { return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON; }
bool isPush(UINT t) { return t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || t == BS_USERBUTTON; }

void redraw(HWND h) { InvalidateRect(h, nullptr, FALSE); }

// Unchecks the other automatic radio buttons of the button's group.
void uncheckGroup(HWND h) {
  // Lists the siblings in window order, then walks back from h to the nearest one with WS_GROUP,
  // or to the first child if there is none. From there it goes forward until the next WS_GROUP.
  // With WS_GROUP on siblings 0 and 3, a click on 2 covers 0 to 2.
  HWND p = GetParent(h);
  std::vector<HWND> v;
  for (HWND c = GetWindow(p, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) v.push_back(c);
  size_t at = 0;
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i] == h) at = i;
  size_t first = at;
  while (first > 0 && !(GetWindowLong(v[first], GWL_STYLE) & WS_GROUP)) --first;
  for (size_t i = first; i < v.size(); ++i) {
    // The group's own first member carries WS_GROUP too, so the test has to skip it or the loop
    // would end at once.
    if (i > first && (GetWindowLong(v[i], GWL_STYLE) & WS_GROUP)) break;
    if (v[i] == h) continue;
    char cls[16] = {};
    GetClassName(v[i], cls, sizeof cls);
    // The class is checked first because the same low style bits mean something else in other
    // window classes. Unchecking goes through BM_SETCHECK, which redraws the sibling but sends the
    // parent no click.
    if (lstrcmpi(cls, "BUTTON") == 0 && typeOf(v[i]) == BS_AUTORADIOBUTTON) SendMessage(v[i], BM_SETCHECK, 0, 0);
  }
}

void paintButton(HWND h, HDC dc) {
  Btn& b = btn(h);
  UINT type = typeOf(h);
  LONG style = GetWindowLong(h, GWL_STYLE);
  RECT rc;
  GetClientRect(h, &rc);
  bool enabled = IsWindowEnabled(h);
  // The previous font is kept so that each way out of this function can select it back before the
  // device context is given up.
  HGDIOBJ oldFont = selectControlFont(h, dc);
  HBRUSH bg = controlBrush(h, dc, CTLCOLOR_BTN);
  std::string text = windowText(h);
  SetBkMode(dc, TRANSPARENT);

  // The parent does all the drawing here: the button only translates its state into ODS_ flags.
  // The structure is a local passed through a token, which is released once the synchronous
  // SendMessage has returned.
  if (type == BS_OWNERDRAW) {
    DRAWITEMSTRUCT di{};
    di.CtlType = ODT_BUTTON;
    di.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
    di.itemAction = ODA_DRAWENTIRE;
    di.itemState = ((b.state & BST_PUSHED) ? ODS_SELECTED : 0) | ((b.state & BST_FOCUS) ? ODS_FOCUS : 0) |
                   (enabled ? 0 : ODS_DISABLED);
    di.hwndItem = h;
    di.hDC = dc;
    di.rcItem = rc;
    LPARAM tok = PlatformLParamFromPtr(&di);
    SendMessage(GetParent(h), WM_DRAWITEM, static_cast<WPARAM>(di.CtlID), tok);
    PlatformReleaseLParam(tok);
    SelectObject(dc, oldFont);
    return;
  }
  if (isPush(type)) {
    bool pressed = (b.state & BST_PUSHED) != 0;
    drawButtonFace(dc, rc, pressed, type == BS_DEFPUSHBUTTON);
    RECT tr = rc;
    // The label moves one pixel right and down with the pressed face, and the focus rectangle
    // follows because it is derived from the same rectangle.
    if (pressed) OffsetRect(&tr, 1, 1);
    SetTextColor(dc, enabled ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT));
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (b.state & BST_FOCUS) {
      RECT fr = tr;
      InflateRect(&fr, -4, -4);
      DrawFocusRect(dc, &fr);
    }
    SelectObject(dc, oldFont);
    // Sent after the standard face is finished and the font restored, so whatever the parent
    // paints in response lands on top.
    if (type == BS_USERBUTTON) notifyParent(h, BN_PAINT);
    return;
  }
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  if (type == BS_GROUPBOX) {
    int th = tm.tmHeight;
    // The top line runs through the middle of the caption's height: with 16-pixel text it is at y
    // = 8. The caption's background is then filled over it to leave a gap. For text 40 pixels wide
    // the gap runs from x = 8 to 52 and the text starts at 10.
    frameRect(dc, rc.left, rc.top + th / 2, rc.right, rc.bottom, GetSysColor(COLOR_WINDOWFRAME));
    if (!text.empty()) {
      RECT calc{0, 0, 0, 0};
      DrawText(dc, text.c_str(), static_cast<int>(text.size()), &calc, DT_CALCRECT | DT_SINGLELINE);
      RECT tr{static_cast<int16_t>(rc.left + 8), rc.top, static_cast<int16_t>(rc.left + 8 + calc.right + 4),
              static_cast<int16_t>(rc.top + th)};
      FillRect(dc, &tr, bg);
      tr.left = static_cast<int16_t>(tr.left + 2);
      SetTextColor(dc, enabled ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT));
      DrawText(dc, text.c_str(), static_cast<int>(text.size()), &tr, DT_SINGLELINE);
    }
    SelectObject(dc, oldFont);
    return;
  }
  // Check boxes and radio buttons: a box, then the text.
  FillRect(dc, &rc, bg);
  const int box = 13;
  bool left = !(style & BS_LEFTTEXT);
  int bx = left ? rc.left : rc.right - box;
  // Centres the 13-pixel box vertically: in a control 20 pixels high it starts at y = 3. With
  // BS_LEFTTEXT the box moves to the right edge and the text takes the space before it.
  int by = rc.top + (rc.bottom - rc.top - box) / 2;
  COLORREF ink = GetSysColor(COLOR_WINDOWFRAME);
  bool pushed = (b.state & BST_PUSHED) != 0;
  int check = b.state & 3;
  if (isRadio(type)) {
    HBRUSH white = sysBrush(COLOR_WINDOW);
    HPEN pen = CreatePen(PS_SOLID, pushed ? 2 : 1, ink);
    HGDIOBJ op = SelectObject(dc, pen), ob = SelectObject(dc, white);
    Ellipse(dc, bx, by, bx + box - 1, by + box - 1);
    // The pen must be out of the device context before it is deleted, so the old objects go back
    // first.
    SelectObject(dc, op);
    SelectObject(dc, ob);
    DeleteObject(pen);
    if (check) fillRect(dc, bx + 4, by + 4, bx + 8, by + 8, ink);
  } else {
    fillRect(dc, bx, by, bx + box, by + box, GetSysColor(COLOR_WINDOW));
    frameRect(dc, bx, by, bx + box, by + box, ink);
    if (pushed) frameRect(dc, bx + 1, by + 1, bx + box - 1, by + box - 1, ink);
    if (check == BST_CHECKED) {
      // Draws both diagonals of the cross at once, with i running from 2 to 10 so that a free
      // pixel is left inside the frame. The two strokes meet in the centre at i = 6.
      for (int i = 2; i < box - 2; ++i) {
        fillRect(dc, bx + i, by + i, bx + i + 1, by + i + 1, ink);
        fillRect(dc, bx + box - 1 - i, by + i, bx + box - i, by + i + 1, ink);
      }
    } else if (check == BST_INDETERMINATE) {
      fillRect(dc, bx + 2, by + 2, bx + box - 2, by + box - 2, GetSysColor(COLOR_BTNSHADOW));
    }
  }
  RECT tr = rc;
  if (left) tr.left = static_cast<int16_t>(rc.left + box + 4);
  else tr.right = static_cast<int16_t>(rc.right - box - 4);
  SetTextColor(dc, enabled ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT));
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &tr, DT_VCENTER | DT_SINGLELINE);
  if ((b.state & BST_FOCUS) && !text.empty()) {
    RECT calc{0, 0, 0, 0};
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &calc, DT_CALCRECT | DT_SINGLELINE);
    int th = calc.bottom - calc.top;
    // The focus rectangle hugs the measured text with a one-pixel margin. With 16-pixel text in a
    // 20-pixel control, top is (20 - 16) / 2 - 1 = 1 and bottom is 1 + 16 + 2 = 19. The bottom is
    // set afterwards because it depends on top.
    RECT fr{static_cast<int16_t>(tr.left - 1), static_cast<int16_t>(rc.top + (rc.bottom - rc.top - th) / 2 - 1),
            static_cast<int16_t>(tr.left + calc.right + 1), 0};
    fr.bottom = static_cast<int16_t>(fr.top + th + 2);
    DrawFocusRect(dc, &fr);
  }
  SelectObject(dc, oldFont);
}

void setPushed(HWND h, bool on) {
  Btn& b = btn(h);
  bool was = (b.state & BST_PUSHED) != 0;
  // Returning when nothing changes avoids needless redraws and keeps BN_HILITE and BN_UNHILITE to
  // real transitions, however often mouse moves repeat the same state.
  if (was == on) return;
  if (on) b.state |= BST_PUSHED;
  else b.state &= ~BST_PUSHED;
  redraw(h);
  if (typeOf(h) == BS_USERBUTTON) notifyParent(h, on ? BN_HILITE : BN_UNHILITE);
}

}  // namespace

// The common end of a mouse or space-bar click. Automatic types change their check state before
// BN_CLICKED goes out, so a parent that asks with BM_GETCHECK in its handler sees the new value.
// Other types leave the state to the parent.
void buttonClick(HWND h) {
  UINT type = typeOf(h);
  if (type == BS_GROUPBOX) return;
  Btn& b = btn(h);
  switch (type) {
    case BS_AUTOCHECKBOX: SendMessage(h, BM_SETCHECK, (b.state & 3) ? 0 : 1, 0); break;
    // Cycles unchecked, checked, indeterminate and back: 0 to 1, 1 to 2, and 2 to (2 + 1) % 3 = 0.
    case BS_AUTO3STATE: SendMessage(h, BM_SETCHECK, ((b.state & 3) + 1) % 3, 0); break;
    case BS_AUTORADIOBUTTON:
      SendMessage(h, BM_SETCHECK, 1, 0);
      uncheckGroup(h);
      break;
    default: break;
  }
  notifyParent(h, BN_CLICKED);
}

LRESULT buttonProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      // Assigns a fresh record rather than relying on the insert in btn(), so nothing left under
      // the same handle value can carry over.
      buttons()[h] = Btn{};
      return 0;
    case WM_NCDESTROY:
      buttons().erase(h);
      return DefWindowProc(h, msg, wParam, lParam);
    case WM_GETDLGCODE: {
      UINT t = typeOf(h);
      if (t == BS_GROUPBOX) return DLGC_STATIC;
      // Tells the dialog code which buttons can take or lose the default border. Owner-drawn and
      // user buttons report themselves as ordinary push buttons.
      if (t == BS_PUSHBUTTON || t == BS_USERBUTTON || t == BS_OWNERDRAW) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (t == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (isRadio(t)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      return DLGC_BUTTON;
    }
    case WM_NCHITTEST:
      // Lets mouse input through to the windows beneath, since a group box usually surrounds other
      // controls.
      if (typeOf(h) == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProc(h, msg, wParam, lParam);
    case WM_ERASEBKGND:
      // Claims the erase as done. paintButton fills the background itself, and erasing first would
      // cause flicker.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      paintButton(h, dc);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_SETTEXT: {
      LRESULT r = DefWindowProc(h, msg, wParam, lParam);
      InvalidateRect(h, nullptr, TRUE);
      return r;
    }
    case WM_ENABLE:
      redraw(h);
      return 0;
    case WM_SETFONT:
      setControlFont(h, static_cast<HFONT>(wParam));
      if (lParam) redraw(h);
      return 0;
    case WM_GETFONT:
      return controlFont(h);
    case WM_SETFOCUS:
      btn(h).state |= BST_FOCUS;
      redraw(h);
      noteDialogFocus(h);
      return 0;
    case WM_KILLFOCUS: {
      Btn& b = btn(h);
      b.state &= ~BST_FOCUS;
      // Losing focus in the middle of a press cancels it. With tracking and the pushed bit
      // cleared, a later mouse or space-bar release no longer counts as a click.
      if (b.tracking) {
        b.tracking = false;
        if (GetCapture() == h) ReleaseCapture();
      }
      setPushed(h, false);
      redraw(h);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (typeOf(h) == BS_GROUPBOX) return 0;
      UINT t = typeOf(h);
      // These types report a double click as its own notification and do not start a new press.
      // For the rest the second click acts as another ordinary press, so fast clicking on a check
      // box toggles it each time.
      if (msg == WM_LBUTTONDBLCLK && (isRadio(t) || t == BS_OWNERDRAW || t == BS_USERBUTTON)) {
        notifyParent(h, BN_DOUBLECLICKED);
        return 0;
      }
      SetCapture(h);
      if (GetFocus() != h) SetFocus(h);
      btn(h).tracking = true;
      setPushed(h, true);
      return 0;
    }
    case WM_MOUSEMOVE: {
      if (!btn(h).tracking) return 0;
      RECT rc;
      GetClientRect(h, &rc);
      // The casts through int16_t keep the sign. While the mouse is captured it may be left of or
      // above the button, so 0xFFFE must be read as -2 and not 65534.
      POINT pt{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
      setPushed(h, PtInRect(&rc, pt) != 0);
      return 0;
    }
    case WM_LBUTTONUP: {
      Btn& b = btn(h);
      if (!b.tracking) return 0;
      b.tracking = false;
      // The pushed bit is read before setPushed clears it. It is off if the pointer was dragged
      // outside, and then no click follows. Capture is released before buttonClick, so the
      // parent's handler runs without the button holding the mouse.
      bool was = (b.state & BST_PUSHED) != 0;
      setPushed(h, false);
      if (GetCapture() == h) ReleaseCapture();
      if (was) buttonClick(h);
      return 0;
    }
    case WM_KEYDOWN:
      // Bit 30 of lParam is set when the key was already down, so auto-repeat does not press
      // again. The click itself comes with the key release.
      if (wParam == VK_SPACE && typeOf(h) != BS_GROUPBOX && !(lParam & 0x40000000L)) setPushed(h, true);
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE && (btn(h).state & BST_PUSHED)) {
        setPushed(h, false);
        buttonClick(h);
      }
      return 0;
    case WM_SYSKEYUP:
    case WM_SYSKEYDOWN:
      return DefWindowProc(h, msg, wParam, lParam);
    case BM_GETCHECK:
      return isCheckType(typeOf(h)) ? (btn(h).state & 3) : 0;
    case BM_SETCHECK: {
      UINT t = typeOf(h);
      if (!isCheckType(t)) return 0;
      WORD v = static_cast<WORD>(wParam);
      // Any value above 2 counts as checked, and so does 2 on a type without a third state: a
      // plain check box sent 2 or 7 ends up with 1.
      if (v > 2 || (v == 2 && t != BS_3STATE && t != BS_AUTO3STATE)) v = v ? 1 : 0;
      Btn& b = btn(h);
      if ((b.state & 3) != v) {
        b.state = static_cast<WORD>((b.state & ~3) | v);
        redraw(h);
      }
      return 0;
    }
    case BM_GETSTATE:
      return btn(h).state;
    case BM_SETSTATE:
      setPushed(h, wParam != 0);
      return 0;
    case BM_SETSTYLE: {
      LONG style = GetWindowLong(h, GWL_STYLE);
      // Replaces only the four type bits and keeps the rest of the style, so a dialog can move the
      // default border between push buttons. lParam decides whether the change is shown at once.
      LONG ns = (style & ~0x0FL) | static_cast<LONG>(wParam & 0x0F);
      if (ns != style) {
        SetWindowLong(h, GWL_STYLE, ns);
        if (lParam) redraw(h);
      }
      return 0;
    }
    default:
      return DefWindowProc(h, msg, wParam, lParam);
  }
}

}  // namespace ql::platform::user
