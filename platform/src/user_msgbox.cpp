// MessageBox: a dialog built in memory from the text, caption and style.
#include <algorithm>
#include <cstdio>
#include <map>

#include "user_ctl.h"
#include "user_dialog.h"

namespace ql::platform::user {
namespace {

// Builds a dialog template in memory, sized to its text and buttons, runs it modally and returns
// the result. MessageBox takes the button set from typeDef, measures with the system font, lays
// out icon, text and button row in dialog units and leaves the button data in g_next. boxProc
// copies g_next into boxes() at WM_INITDIALOG, so g_next has to be filled before the dialog is
// created. From then on each box answers WM_COMMAND from its own entry, until WM_DESTROY removes
// it.
struct ButtonDef {
  int id;
  const char* text;
};

// The buttons of each MB_ type, and the answer a box gets when nobody can
// answer it: the cautious one (Cancel, No, Abort; OK when it is alone).
struct TypeDef {
  std::vector<ButtonDef> buttons;
  int cancel;        // what Escape gives (0: Escape does nothing)
  int unanswered;
};

// A type that matches no case gets the single OK button. There Escape gives IDOK, while MB_YESNO
// and MB_ABORTRETRYIGNORE have cancel 0 and have to be answered with a button.
TypeDef typeDef(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{{IDOK, "OK"}, {IDCANCEL, "Cancel"}}, IDCANCEL, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {{{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}}, 0, IDABORT};
    case MB_YESNOCANCEL: return {{{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}}, IDCANCEL, IDCANCEL};
    case MB_YESNO: return {{{IDYES, "&Yes"}, {IDNO, "&No"}}, 0, IDNO};
    case MB_RETRYCANCEL: return {{{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}}, IDCANCEL, IDCANCEL};
    default: return {{{IDOK, "OK"}}, IDOK, IDOK};
  }
}

struct BoxInfo {
  TypeDef def;
  int defaultId = IDOK;
};
std::map<HWND, BoxInfo>& boxes() {
  static std::map<HWND, BoxInfo> m;
  return m;
}
// Carries the data from MessageBox to the WM_INITDIALOG of the box it is creating. The next box
// overwrites it, so later messages read boxes() instead.
BoxInfo g_next;

BOOL boxProc(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
  (void)lParam;
  switch (msg) {
    case WM_INITDIALOG: {
      boxes()[d] = g_next;
      setUnansweredResult(d, g_next.def.unanswered);
      SendMessage(d, DM_SETDEFID, static_cast<WPARAM>(g_next.defaultId), 0);
      if (HWND b = GetDlgItem(d, g_next.defaultId)) SetFocus(b);
      // FALSE tells the dialog manager that the focus is already set; TRUE would let it choose the
      // control itself.
      return FALSE;
    }
    case WM_COMMAND: {
      auto it = boxes().find(d);
      if (it == boxes().end()) return FALSE;
      int id = static_cast<int>(wParam);
      // Escape arrives as IDCANCEL even when the box has no such button. With a Cancel button the
      // id goes through as it is; without one it becomes the type's cancel answer, so Escape in a
      // plain OK box returns IDOK.
      if (id == IDCANCEL && !GetDlgItem(d, IDCANCEL)) {
        if (!it->second.def.cancel) return TRUE;   // Escape does nothing here
        id = it->second.def.cancel;
      }
      // Only ids of the box's own buttons end the dialog; a command from another control is
      // swallowed.
      for (const ButtonDef& b : it->second.def.buttons)
        if (b.id == id) {
          EndDialog(d, id);
          return TRUE;
        }
      return TRUE;
    }
    case WM_DESTROY:
      boxes().erase(d);
      return FALSE;
    default:
      return FALSE;
  }
}

std::string styleText(UINT type) {
  char buf[16];
  // Keeps the low 16 bits, so the text is six characters long: style 0x24 gives "0x0024".
  std::snprintf(buf, sizeof buf, "0x%04X", type & 0xFFFF);
  return buf;
}

}  // namespace
}  // namespace ql::platform::user

using namespace ql::platform::user;

extern "C" {

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  ensureSystemClasses();
  std::string body = text ? text : "";
  std::string title = caption ? caption : "Error";
  TypeDef def = typeDef(type);
  // The default button is a zero-based index from the style bits, held to the last button: 0x200
  // gives 2, which becomes 1 in a box with two buttons.
  int defIndex = std::min<int>(static_cast<int>((type & MB_DEFMASK) >> 8), static_cast<int>(def.buttons.size()) - 1);
  if (owner && !IsWindow(owner)) owner = 0;

  // Sizes in pixels, then in dialog units of the system font.
  DWORD base = GetDialogBaseUnits();
  int cxBase = LOWORD(base), cyBase = HIWORD(base);
  HDC dc = GetDC(0);
  HGDIOBJ of = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  int maxWidth = GetSystemMetrics(SM_CXSCREEN) * 5 / 8;
  RECT tr{0, 0, static_cast<int16_t>(maxWidth), 0};
  // An empty text is measured as one space, so its row keeps the height of a line. DT_NOPREFIX
  // matches the SS_NOPREFIX of the text control below: an ampersand is measured and shown as a
  // character.
  DrawText(dc, body.empty() ? " " : body.c_str(), -1, &tr, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  int btnTextMax = 0;
  for (const ButtonDef& b : def.buttons) {
    RECT r{0, 0, 0, 0};
    DrawText(dc, b.text, -1, &r, DT_CALCRECT | DT_SINGLELINE);
    btnTextMax = std::max<int>(btnTextMax, r.right);
  }
  SelectObject(dc, of);
  ReleaseDC(0, dc);
  // Dialog units are quarters of the base width and eighths of the base height. Both conversions
  // round up so that nothing is cut off: 101 pixels at a base width of 8 give (404 + 7) / 8 = 51
  // units.
  auto du_x = [&](int px) { return (px * 4 + cxBase - 1) / cxBase; };
  auto du_y = [&](int px) { return (px * 8 + cyBase - 1) / cyBase; };

  bool icon = (type & MB_ICONMASK) != 0;
  int margin = 8;
  int iconW = icon ? du_x(GetSystemMetrics(SM_CXICON)) : 0;
  int iconH = icon ? du_y(GetSystemMetrics(SM_CYICON)) : 0;
  int textX = margin + (icon ? iconW + 8 : 0);
  int textW = du_x(tr.right) + 1, textH = du_y(tr.bottom);
  int btnW = std::max(40, du_x(btnTextMax) + 10), btnH = 14, gap = 6;
  int nb = static_cast<int>(def.buttons.size());
  // Three buttons at the minimum of 40 units need 3 * 40 + 2 * 6 = 132, so with both margins the
  // box is at least 148 wide.
  int rowW = nb * btnW + (nb - 1) * gap;
  int width = std::max(textX + textW + margin, rowW + 2 * margin);
  int contentH = std::max(textH, iconH);
  int btnY = margin + contentH + 8;
  int height = btnY + btnH + margin;

  DlgTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_ABSALIGN | DS_NOIDLEMSG |
            ((type & MB_SYSTEMMODAL) ? DS_SYSMODAL : 0);
  t.cx = width;
  t.cy = height;
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  // The size goes back to pixels to find the centre, then the position returns to units. A box
  // larger than the screen starts at 0, which keeps its caption in view.
  t.x = std::max(0, du_x((sw - width * cxBase / 4) / 2));
  t.y = std::max(0, du_y((sh - height * cyBase / 8) / 2));
  t.caption = title;
  if (icon) {
    DlgItem it;
    it.x = margin;
    it.y = margin;
    it.cx = iconW;
    it.cy = iconH;
    it.id = 0xFFFF;
    it.style = WS_VISIBLE | SS_ICON;
    it.className = "STATIC";
    int id = 32512;
    switch (type & MB_ICONMASK) {
      case MB_ICONHAND: id = 32513; break;
      case MB_ICONQUESTION: id = 32514; break;
      case MB_ICONEXCLAMATION: id = 32515; break;
      case MB_ICONASTERISK: id = 32516; break;
      default: break;
    }
    it.text.text = "#" + std::to_string(id);
    t.items.push_back(it);
  }
  {
    DlgItem it;
    it.x = textX;
    it.y = margin + (contentH - textH) / 2;
    it.cx = textW;
    it.cy = textH;
    it.id = 0xFFFF;
    it.style = WS_VISIBLE | SS_LEFT | SS_NOPREFIX | WS_GROUP;
    it.className = "STATIC";
    it.text.text = body;
    t.items.push_back(it);
  }
  int bx = (width - rowW) / 2;
  for (int i = 0; i < nb; ++i) {
    DlgItem it;
    it.x = bx + i * (btnW + gap);
    it.y = btnY;
    it.cx = btnW;
    it.cy = btnH;
    it.id = static_cast<uint16_t>(def.buttons[static_cast<size_t>(i)].id);
    // WS_GROUP on the first button alone makes the row one group, through which the arrow keys
    // move.
    it.style = WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) | (i == defIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    it.className = "BUTTON";
    it.text.text = def.buttons[static_cast<size_t>(i)].text;
    t.items.push_back(it);
  }
  std::vector<uint8_t> bytes = buildDialogTemplate(t);

  dialogLog("messagebox " + quoted(title) + " " + quoted(body) + " style " + styleText(type));
  // A task-modal box without an owner disables the task's other windows.
  std::vector<HWND> disabled;
  // Only windows that are enabled now are listed, so a window that was already disabled stays so
  // afterwards. The list is complete before the box exists, which keeps the box itself out of it.
  if ((type & MB_TASKMODAL) && !owner) {
    HTASK task = GetCurrentTask();
    for (HWND h = GetTopWindow(0); h; h = GetWindow(h, GW_HWNDNEXT))
      if (GetWindowTask(h) == task && IsWindowEnabled(h) && IsWindowVisible(h)) disabled.push_back(h);
    for (HWND h : disabled) EnableWindow(h, FALSE);
  }
  g_next = BoxInfo{def, def.buttons[static_cast<size_t>(defIndex)].id};
  HWND d = PlatformCreateDialogSized(0, bytes.data(), static_cast<DWORD>(bytes.size()), owner, boxProc, 0);
  int result = 0;
  if (d) {
    if (type & MB_ICONMASK) MessageBeep(type & MB_ICONMASK);
    result = runModalDialog(d, owner);
  }
  // Runs even when the dialog could not be created; the result is then 0. A listed window may have
  // been destroyed meanwhile, hence the IsWindow test.
  for (HWND h : disabled)
    if (IsWindow(h)) EnableWindow(h, TRUE);
  dialogLog("messagebox " + quoted(title) + " result " + std::to_string(result));
  return result;
}

}  // extern "C"
