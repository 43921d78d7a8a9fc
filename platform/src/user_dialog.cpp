// The dialog manager: dialogs from templates, the dialog procedure's
// defaults, modal loops, keyboard navigation, and the dialog item helpers.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/cp1252.h"
#include "user_ctl.h"
#include "user_dialog.h"

namespace ql::platform::user {
namespace {

// State kept for one dialog window, found by its handle. DefDlgProc files it when WM_NCCREATE
// arrives, or createFromTemplate does so afterwards, and WM_NCDESTROY erases it. A call that sends
// messages can therefore make a DlgInfo pointer stale, so look it up again with dlg() afterwards.
struct DlgInfo {
  DLGPROC proc = nullptr;
  HFONT font = 0;
  // Set when createFromTemplate made the font itself; WM_NCDESTROY then deletes it.
  bool ownFont = false;
  // Pixels for 4 horizontal and 8 vertical dialog units, measured from the dialog's font.
  int cxBase = 8, cyBase = 16;
  WORD defId = 0;
  // The control that had the focus when the dialog was deactivated. It may have been destroyed
  // since, so it is checked with IsChild before use.
  HWND focusSave = 0;
  bool modal = false;
  // Set by EndDialog to stop the modal loop; the window itself lives on until runModal destroys
  // it.
  bool ended = false;
  int result = 0;
  int unanswered = 0;   // the result when nothing can answer; 0: as Escape would
  bool messageBox = false;
  std::string caption;
};

// A map keeps its entries in place, so a pointer to one dialog's entry survives other dialogs
// being added or removed.
std::map<HWND, DlgInfo>& dialogs() {
  static std::map<HWND, DlgInfo> m;
  return m;
}
// Hands the new dialog's state to DefDlgProc, which runs inside CreateWindowEx before the handle
// is known here. Thanks to this the dialog procedure already gets the messages that come during
// creation.
DlgInfo g_pending;
bool g_havePending = false;

// Null for a window that is not a dialog or has been destroyed; the modal loop uses that to notice
// that its dialog is gone.
DlgInfo* dlg(HWND h) {
  auto it = dialogs().find(h);
  return it == dialogs().end() ? nullptr : &it->second;
}

void (*g_logSink)(LPCSTR) = nullptr;

// Holds fonts set by setControlFont. The handles are borrowed: dropping an entry does not delete
// the font.
std::map<HWND, HFONT>& fonts() {
  static std::map<HWND, HFONT> m;
  return m;
}

// Base units of a font: the average width of the letters and the height.
void baseUnits(HFONT font, int* cx, int* cy) {
  HDC dc = GetDC(0);
  HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  // The 52 letters are halved in two steps to round the average: a width of 390 gives 390 / 26 =
  // 15, then (15 + 1) / 2 = 8 for a true average of 7.5.
  DWORD ext = GetTextExtent(dc, kLetters, 52);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(0, dc);
  *cx = std::max(1, (LOWORD(ext) / 26 + 1) / 2);
  *cy = std::max(1, static_cast<int>(tm.tmHeight));
}

// Asks a control which keys it wants and what kind it is. No control gives 0, so callers can test
// flags without a check of their own. With a message, the control can decide by the very key; its
// pointer travels as a token that must be released after the send.
UINT dlgCode(HWND ctl, const MSG* m = nullptr) {
  if (!ctl) return 0;
  LPARAM tok = m ? PlatformLParamFromPtr(m) : 0;
  UINT code = static_cast<UINT>(SendMessage(ctl, WM_GETDLGCODE, m ? m->wParam : 0, tok));
  if (tok) PlatformReleaseLParam(tok);
  return code;
}

// A control that can take the focus: shown (by its own style) and enabled.
bool usable(HWND h) {
  // Reads the control's own style bits rather than IsWindowVisible, which would fail for controls
  // of a dialog that is still hidden while it is being set up.
  LONG st = GetWindowLong(h, GWL_STYLE);
  return (st & WS_VISIBLE) && !(st & WS_DISABLED);
}

// Lists the direct children in z-order, which serves as the tab order. It is a snapshot, so the
// handlers that callers trigger can restack windows without upsetting the loop.
std::vector<HWND> controlsOf(HWND d) {
  std::vector<HWND> v;
  for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) v.push_back(c);
  return v;
}

// The direct child of the dialog that holds hwnd (a combo box's edit, say).
HWND controlOf(HWND d, HWND hwnd) {
  while (hwnd && GetParent(hwnd) != d) {
    // For a window without WS_CHILD, GetParent gives the owner, so the climb stops here. A focus
    // on a popup dialog itself therefore gives 0.
    if (!(GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD)) return 0;
    hwnd = GetParent(hwnd);
  }
  return hwnd;
}

// Moves the default frame to the focused push button, or back to the button of defId when the
// focus is elsewhere. defId itself stays unchanged, so leaving a push button restores the dialog's
// own default.
void updateDefaultLook(HWND d, HWND focus) {
  DlgInfo* info = dlg(d);
  if (!info) return;
  HWND target = 0;
  UINT fc = dlgCode(focus);
  if (focus && (fc & (DLGC_UNDEFPUSHBUTTON | DLGC_DEFPUSHBUTTON))) target = focus;
  else if (info->defId) target = GetDlgItem(d, info->defId);
  // Other default buttons are demoted first, so that two do not show the frame once the target is
  // promoted. Asking for DLGC_DEFPUSHBUTTON keeps check boxes and other controls from being
  // restyled.
  for (HWND c : controlsOf(d)) {
    if (c == target) continue;
    if (dlgCode(c) & DLGC_DEFPUSHBUTTON) SendMessage(c, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  }
  if (target && (dlgCode(target) & DLGC_UNDEFPUSHBUTTON)) SendMessage(target, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

void focusControl(HWND d, HWND ctl) {
  if (!ctl) return;
  // Start 0 and end 0xFFFF packed into lParam select the whole text, so typing replaces it.
  if (dlgCode(ctl) & DLGC_HASSETSEL) SendMessage(ctl, EM_SETSEL, 0, MAKELONG(0, 0xFFFF));
  SetFocus(ctl);
  // Done here as well as in noteDialogFocus, because a control of another class need not report
  // its focus.
  updateDefaultLook(d, ctl);
}

HWND firstTabItem(HWND d) {
  for (HWND c : controlsOf(d))
    if ((GetWindowLong(c, GWL_STYLE) & WS_TABSTOP) && usable(c)) return c;
  return 0;
}

// Compares the character after the first single '&', ignoring case. A doubled '&&' is skipped as a
// pair: in "Save && &Quit" the letter is Q. An '&' at the very end has nothing after it and
// matches nothing.
bool mnemonicMatches(const std::string& text, BYTE ch) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return cp1252::upper(std::string(1, text[i + 1])) == cp1252::upper(std::string(1, static_cast<char>(ch)));
  }
  return false;
}

// A mnemonic typed in a dialog: a button is pressed, a static or group box
// passes the focus to the control after it.
bool handleMnemonic(HWND d, HWND focus, BYTE ch) {
  std::vector<HWND> v = controlsOf(d);
  if (v.empty()) return false;
  // The search begins after the focused control and wraps round, so controls sharing a letter take
  // turns. With five controls and the focus on index 2 the order is 3, 4, 0, 1, 2.
  size_t start = 0;
  HWND fc = controlOf(d, focus);
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i] == fc) start = i + 1;
  for (size_t k = 0; k < v.size(); ++k) {
    HWND c = v[(start + k) % v.size()];
    if (!(GetWindowLong(c, GWL_STYLE) & WS_VISIBLE)) continue;
    UINT code = dlgCode(c);
    LONG style = GetWindowLong(c, GWL_STYLE);
    // Such a static shows '&' as it is, so it has no mnemonic. The class is tested first because
    // the same style bit means something else in other classes.
    if ((code & DLGC_STATIC) && (style & SS_NOPREFIX)) continue;
    if (!mnemonicMatches(windowText(c), ch)) continue;
    // The low four bits of a button's style are its kind, a number and not separate flags.
    bool isGroup = (code & DLGC_BUTTON) && (style & 0x0F) == BS_GROUPBOX;
    if ((code & DLGC_STATIC) || isGroup) {
      HWND next = GetNextDlgTabItem(d, c, FALSE);
      if (next) focusControl(d, next);
      return true;
    }
    // A disabled control is passed over, so a later one with the same letter still gets its
    // chance.
    if (!IsWindowEnabled(c)) continue;
    if (code & DLGC_BUTTON) {
      // Focus goes first, so that the notification from the click finds the button focused.
      focusControl(d, c);
      buttonClick(c);
      return true;
    }
    focusControl(d, c);
    return true;
  }
  return false;
}

UINT answerMessage() {
  static UINT m = RegisterWindowMessage("QuillonScriptAnswer");
  return m;
}

// An answer posted to a dialog. The handle lets scriptAnswerPending drop it when that dialog has
// gone.
struct Answer {
  std::string verb, target, text;
  HWND dialog = 0;
};
// Answers waiting for their message, by the number the message carries.
std::map<WPARAM, Answer>& answers() {
  static std::map<WPARAM, Answer> m;
  return m;
}
WPARAM g_nextAnswer = 1;

// Finds a control by number or by caption. Base 0 accepts "12", "0x10" (16) and "010" (8). A
// target that is a number throughout is taken as an id and not compared with captions; otherwise
// case and mnemonic markers are ignored, so "yes" finds "&Yes".
HWND findTarget(HWND d, const std::string& target) {
  char* end = nullptr;
  long id = std::strtol(target.c_str(), &end, 0);
  if (!target.empty() && end && !*end) return GetDlgItem(d, static_cast<int>(id));
  for (HWND c : controlsOf(d))
    if (cp1252::equalNoCase(stripMnemonic(windowText(c)), stripMnemonic(target))) return c;
  return 0;
}

std::string className(HWND h) {
  char buf[64] = {};
  GetClassName(h, buf, sizeof buf);
  return buf;
}

// Carries out an answer inside the dialog's own message handling, as if a user had acted. A
// missing control, a disabled one or an unknown item is logged and the dialog stays as it was.
void applyAnswer(HWND d, const Answer& a) {
  HWND c = findTarget(d, a.target);
  std::string what = a.verb + " " + quoted(a.target);
  if (!c) {
    dialogLog("answer " + what + ": no such control");
    return;
  }
  std::string cls = cp1252::upper(className(c));
  if (a.verb == "press") {
    dialogLog("answer " + what);
    // A control of a class of the program's own (a bitmap button) is
    // pressed as a user presses it: a click in its middle.
    const bool ownClass = cls != "BUTTON" && cls != "EDIT" && cls != "STATIC" && cls != "LISTBOX" &&
                          cls != "COMBOBOX" && cls != "SCROLLBAR";
    if (cls != "BUTTON" && !ownClass) {
      dialogLog("answer " + what + ": not a button");
      return;
    }
    if (!IsWindowEnabled(c)) {
      dialogLog("answer " + what + ": the control is disabled");
      return;
    }
    if (ownClass) {
      RECT r{};
      GetClientRect(c, &r);
      // The client rectangle starts at 0, so halves give the middle: 40 by 20 gives x 20 in the
      // low word and y 10 in the high word.
      const LPARAM middle = MAKELONG(r.right / 2, r.bottom / 2);
      SendMessage(c, WM_LBUTTONDOWN, MK_LBUTTON, middle);
      SendMessage(c, WM_LBUTTONUP, 0, middle);
      return;
    }
    SetFocus(c);
    updateDefaultLook(d, c);
    buttonClick(c);
  } else if (a.verb == "settext") {
    dialogLog("answer " + what + " " + quoted(a.text));
    SetFocus(c);
    SetWindowText(c, a.text.c_str());
    // Tells the dialog procedure about the new text, so that it can react, say by enabling a
    // button.
    if (cls == "EDIT") notifyParent(c, EN_CHANGE);
  } else if (a.verb == "select") {
    dialogLog("answer " + what + " " + quoted(a.text));
    LPARAM tok = PlatformLParamFromPtr(a.text.c_str());
    bool combo = cls == "COMBOBOX";
    // A start of -1 searches from the first item. The result is the item's index, or negative when
    // no item begins with the text.
    LRESULT r = SendMessage(c, combo ? CB_SELECTSTRING : LB_SELECTSTRING, static_cast<WPARAM>(-1), tok);
    PlatformReleaseLParam(tok);
    if (r < 0) {
      dialogLog("answer " + what + ": no such item");
      return;
    }
    // A multiple-selection list box keeps a selected state per item, which LB_SETSEL sets by the
    // index just found.
    if (!combo && (GetWindowLong(c, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)))
      SendMessage(c, LB_SETSEL, TRUE, r);
    // Selecting by message sends no notification, so the change is reported here as a user's
    // choice would be.
    notifyParent(c, combo ? CBN_SELCHANGE : LBN_SELCHANGE);
  }
}

// Messages whose answer is the dialog procedure's own return value.
bool answersDirectly(UINT msg) {
  return msg == WM_CTLCOLOR || msg == WM_COMPAREITEM || msg == WM_VKEYTOITEM || msg == WM_CHARTOITEM ||
         msg == WM_QUERYDRAGICON || msg == WM_INITDIALOG;
}

// The dialog manager's answer to messages that the dialog procedure did not handle. info may be
// null, for a window that uses DefDlgProc without an entry.
LRESULT dlgDefault(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
  DlgInfo* info = dlg(d);
  if (msg == answerMessage() && info) {
    auto it = answers().find(wParam);
    if (it != answers().end()) {
      // The answer is copied and removed before it is carried out, because a press can open a
      // nested modal dialog, whose loop runs before applyAnswer returns, or destroy this one.
      Answer a = it->second;
      answers().erase(it);
      applyAnswer(d, a);
    }
    return 0;
  }
  switch (msg) {
    case WM_ERASEBKGND: {
      HDC dc = static_cast<HDC>(wParam);
      WORD type = info && info->messageBox ? CTLCOLOR_MSGBOX : CTLCOLOR_DLG;
      // The dialog asks itself, so its procedure can choose the background brush; an unhandled
      // request comes back to the WM_CTLCOLOR case below.
      HBRUSH br = static_cast<HBRUSH>(SendMessage(d, WM_CTLCOLOR, wParam, MAKELONG(d, type)));
      if (!br) br = sysBrush(COLOR_WINDOW);
      RECT r;
      GetClientRect(d, &r);
      FillRect(dc, &r, br);
      return 1;
    }
    case WM_CTLCOLOR:
      return defaultCtlColor(static_cast<HDC>(wParam), HIWORD(lParam));
    case WM_ACTIVATE:
      if (!info) break;
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND f = GetFocus();
        if (f && IsChild(d, f)) info->focusSave = f;
      } else {
        // Returns to the control that had the focus before, or to the first tab stop if there is
        // none or it is gone.
        HWND f = info->focusSave && IsChild(d, info->focusSave) ? info->focusSave : firstTabItem(d);
        if (f) focusControl(d, f);
        else SetFocus(d);
      }
      return 0;
    // The dialog window does not keep the focus while it has a control to give it to.
    case WM_SETFOCUS:
      if (info) {
        HWND f = info->focusSave && IsChild(d, info->focusSave) ? info->focusSave : firstTabItem(d);
        if (f) focusControl(d, f);
      }
      return 0;
    case WM_CLOSE: {
      // Closing is turned into a Cancel command, and the dialog procedure decides what happens. It
      // is sent even without a Cancel button, but a disabled one blocks it.
      HWND cancel = GetDlgItem(d, IDCANCEL);
      if (!cancel || IsWindowEnabled(cancel)) SendMessage(d, WM_COMMAND, IDCANCEL, MAKELONG(cancel, BN_CLICKED));
      return 0;
    }
    case WM_NCDESTROY:
      if (info) {
        // The controls are already destroyed at this point, so none still uses the font. Erasing
        // the entry also ends a modal loop running for this dialog; info must not be used
        // afterwards.
        if (info->ownFont && info->font) DeleteObject(info->font);
        dialogs().erase(d);
      }
      forgetControl(d);
      return DefWindowProc(d, msg, wParam, lParam);
    case DM_GETDEFID:
      // The id is in the low word and DC_HASDEFID in the high word, so a caller can tell a real
      // answer from none.
      return info && info->defId ? static_cast<LRESULT>(MAKELONG(info->defId, DC_HASDEFID)) : 0;
    case DM_SETDEFID:
      if (!info) return FALSE;
      info->defId = static_cast<WORD>(wParam);
      updateDefaultLook(d, controlOf(d, GetFocus()));
      return TRUE;
    case WM_NEXTDLGCTL: {
      HWND f = controlOf(d, GetFocus());
      // A nonzero low word of lParam means wParam is the control itself; otherwise wParam gives
      // the direction, nonzero for the previous tab stop.
      HWND next = LOWORD(lParam) ? static_cast<HWND>(wParam) : GetNextDlgTabItem(d, f, wParam != 0);
      focusControl(d, next);
      return 0;
    }
    case WM_SETFONT:
      return 0;
    case WM_GETFONT:
      return info ? info->font : 0;
    default:
      break;
  }
  return DefWindowProc(d, msg, wParam, lParam);
}

// Scales dialog units to pixels, rounding to the nearest with halves away from zero. With base 7
// and div 4, 5 units give (35 + 2) / 4 = 9, and -5 units give -9. Division cuts toward zero, hence
// the separate negative half.
int toPixels(int units, int base, int div) { return (units * base + (units >= 0 ? div / 2 : -div / 2)) / div; }

// A numeric name becomes '#' and its digits, the Windows notation for an integer resource name: 42
// gives "#42".
std::string itemText(const DlgName& n) {
  if (!n.isId) return n.text;
  std::string s = std::to_string(n.id);
  s.insert(s.begin(), '#');
  return s;
}

// Builds the hidden dialog window, then its controls, then sends WM_INITDIALOG, and shows the
// dialog last. The result is 0 when the template is refused, a window cannot be made, or the
// dialog was destroyed during its setup.
HWND createFromTemplate(HINSTANCE inst, const void* data, size_t size, HWND owner, DLGPROC proc, LPARAM param,
                        bool modal) {
  ensureSystemClasses();
  DlgTemplate t;
  std::string err;
  if (!parseDialogTemplate(data, size, t, err)) {
    dialogLog("dialog refused: " + err);
    return 0;
  }
  DlgInfo info;
  info.proc = proc;
  info.modal = modal;
  info.caption = t.caption;
  if ((t.style & DS_SETFONT) && !t.face.empty() && t.pointSize > 0) {
    HDC dc = GetDC(0);
    int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(0, dc);
    // Points to pixels, rounded: 8 points at 96 dpi give (768 + 36) / 72 = 11. The minus sign asks
    // for a character height without internal leading.
    int h = -((t.pointSize * dpi + 36) / 72);
    info.font = CreateFont(h, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, VARIABLE_PITCH | FF_SWISS,
                           t.face.c_str());
    info.ownFont = info.font != 0;
  }
  baseUnits(info.font, &info.cxBase, &info.cyBase);
  // The first default push button supplies the default id. The class is compared too, because the
  // same low style bits have other meanings elsewhere.
  for (const DlgItem& it : t.items)
    if ((it.style & 0x0F) == BS_DEFPUSHBUTTON && cp1252::equalNoCase(it.className, "BUTTON")) {
      info.defId = it.id;
      break;
    }

  RECT r{0, 0, static_cast<int16_t>(toPixels(t.cx, info.cxBase, 4)), static_cast<int16_t>(toPixels(t.cy, info.cyBase, 8))};
  // Kept hidden until the controls exist and WM_INITDIALOG has run, so a half-built dialog is not
  // seen.
  DWORD style = t.style & ~WS_VISIBLE;
  DWORD ex = (t.style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0;
  // Turns the client size into the window size; left and top become the negative offsets of the
  // frame.
  AdjustWindowRectEx(&r, style, FALSE, ex);
  POINT at{static_cast<int16_t>(toPixels(t.x, info.cxBase, 4)), static_cast<int16_t>(toPixels(t.y, info.cyBase, 8))};
  // Template positions are relative to the owner's client area, unless DS_ABSALIGN asks for screen
  // positions. A child dialog is already placed relative to its parent.
  if (!(t.style & DS_ABSALIGN) && owner && IsWindow(owner) && !(style & WS_CHILD)) ClientToScreen(owner, &at);
  // The template places the client area, so the frame is moved outward: with r.left at -4, an x of
  // 100 becomes 96.
  at.x = static_cast<int16_t>(at.x + r.left);
  at.y = static_cast<int16_t>(at.y + r.top);

  // Must be set before CreateWindowEx, which sends WM_NCCREATE before it returns.
  g_pending = info;
  g_havePending = true;
  LPCSTR cls = t.className.empty() ? WC_DIALOG : t.className.c_str();
  HWND d = CreateWindowEx(ex, cls, t.caption.c_str(), style, at.x, at.y, r.right - r.left, r.bottom - r.top, owner, 0,
                          inst, nullptr);
  // A window procedure that does not pass WM_NCCREATE to DefDlgProc leaves the state unclaimed;
  // without this line a later dialog window could take it.
  g_havePending = false;
  if (!d) {
    dialogLog("dialog " + quoted(t.caption) + " refused: the window could not be made");
    return 0;
  }
  if (!dlg(d)) dialogs()[d] = info;   // a class of the program's own that does not use DefDlgProc
  DlgInfo* di = dlg(d);
  if (di->font) SendMessage(d, WM_SETFONT, di->font, 0);

  dialogLog("dialog " + quoted(t.caption) + " open");
  for (const DlgItem& it : t.items) {
    int x = toPixels(it.x, di->cxBase, 4), y = toPixels(it.y, di->cyBase, 8);
    int cx = toPixels(it.cx, di->cxBase, 4), cy = toPixels(it.cy, di->cyBase, 8);
    std::string text = itemText(it.text);
    // CreateWindowEx takes a pointer to writable data, so the control gets a copy and the parsed
    // template stays as it is.
    std::vector<uint8_t> extra = it.extra;
    HWND c = CreateWindowEx(WS_EX_NOPARENTNOTIFY, it.className.c_str(), text.c_str(), it.style | WS_CHILD, x, y, cx,
                            cy, d, it.id, inst, extra.empty() ? nullptr : extra.data());
    if (!c) {
      dialogLog("dialog " + quoted(t.caption) + " refused: control " + std::to_string(it.id) + " of class " +
                quoted(it.className) + " could not be made");
      // One failed control refuses the whole dialog; destroying the window also removes the
      // controls made so far.
      DestroyWindow(d);
      return 0;
    }
    // A new window goes on top of its siblings. Sending each control to the bottom makes the
    // z-order follow the template, and tab order, groups and mnemonics depend on that.
    SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
    // Looked up again because creating a control can run the dialog procedure.
    if ((di = dlg(d)) && di->font) SendMessage(c, WM_SETFONT, di->font, 0);
    dialogLog("  control " + std::to_string(it.id) + " " + it.className + " " + quoted(text));
  }
  HWND first = firstTabItem(d);
  // A nonzero answer asks the manager to set the focus; zero means the procedure has set it. The
  // first tab stop is found anew, since the procedure may have hidden or disabled controls.
  if (SendMessage(d, WM_INITDIALOG, first, param) && IsWindow(d)) {
    first = firstTabItem(d);
    if (first) focusControl(d, first);
  }
  if (!IsWindow(d)) return 0;
  if (t.style & WS_VISIBLE) ShowWindow(d, SW_SHOWNORMAL);
  return d;
}

// Finds, loads and locks a dialog resource. On success the caller unlocks and frees *mem. *mem can
// be set even when the result is null, if locking failed, so callers check it then too.
const void* resourceTemplate(HINSTANCE inst, LPCSTR name, HGLOBAL* mem, DWORD* size) {
  HRSRC res = FindResource(inst, name, RT_DIALOG);
  if (!res) return nullptr;
  *size = SizeofResource(inst, res);
  *mem = LoadResource(inst, res);
  return *mem ? LockResource(*mem) : nullptr;
}

// Runs messages until EndDialog marks the dialog, the window disappears, WM_QUIT arrives or no
// message can come. It destroys the dialog itself, so the handle is dead for the caller
// afterwards.
int runModal(HWND d, HWND owner) {
  // An owner that was already disabled, by an outer dialog for instance, must stay disabled, so
  // its state is remembered.
  bool ownerWasEnabled = owner && IsWindow(owner) && IsWindowEnabled(owner);
  if (ownerWasEnabled) EnableWindow(owner, FALSE);
  if (IsWindow(d) && !IsWindowVisible(d)) ShowWindow(d, SW_SHOWNORMAL);
  DlgInfo* info = dlg(d);
  if (info) info->modal = true;
  // Copied for the log, as the entry may be gone by the time the loop ends.
  std::string caption = info ? info->caption : std::string();
  bool answered = true;
  MSG m;
  while ((info = dlg(d)) && !info->ended) {
    if (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        // Posted again so that the outer message loop also sees the request to quit.
        PostQuitMessage(static_cast<int>(m.wParam));
        answered = false;
        break;
      }
      if (!CallMsgFilter(&m, MSGF_DIALOGBOX) && !IsDialogMessage(d, &m)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
      continue;
    }
    // The queue is empty: the owner may do idle work unless the dialog has DS_NOIDLEMSG.
    if (owner && IsWindow(owner) && !(GetWindowLong(d, GWL_STYLE) & DS_NOIDLEMSG))
      SendMessage(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, MAKELONG(d, 0));
    // The owner's idle handler may have ended the dialog; waiting now could block with nothing
    // left to wake the loop.
    if ((info = dlg(d)) && info->ended) break;
    if (!WaitMessage()) {
      answered = false;
      break;
    }
  }
  int result = 0;
  if (!answered && (info = dlg(d)) && !info->ended) {
    // Nothing can answer any more: the dialog gets what Escape would give
    // (a message box its most cautious button), and Cancel if that does not end it.
    dialogLog("dialog " + quoted(caption) + " unanswered");
    if (info->unanswered) {
      info->ended = true;
      info->result = info->unanswered;
    } else {
      HWND cancel = GetDlgItem(d, IDCANCEL);
      SendMessage(d, WM_COMMAND, IDCANCEL, MAKELONG(cancel, BN_CLICKED));
      // The procedure may have ignored Cancel or destroyed the dialog, so the entry is looked up
      // again before a result is forced.
      if ((info = dlg(d)) && !info->ended) {
        info->ended = true;
        info->result = IDCANCEL;
      }
    }
  }
  // Read before DestroyWindow, which erases the entry. A dialog destroyed without EndDialog gives
  // 0.
  if ((info = dlg(d))) result = info->result;
  dialogLog("dialog " + quoted(caption) + " result " + std::to_string(result));
  // The owner is enabled before the dialog is destroyed; otherwise Windows would activate some
  // other window, as a disabled one cannot take activation.
  if (ownerWasEnabled && IsWindow(owner)) EnableWindow(owner, TRUE);
  if (IsWindow(d)) DestroyWindow(d);
  if (ownerWasEnabled && IsWindow(owner)) SetActiveWindow(owner);
  return result;
}

// Gives -1 when no dialog came about, which also covers one destroyed during WM_INITDIALOG.
int modalFrom(HINSTANCE inst, const void* data, size_t size, HWND owner, DLGPROC proc, LPARAM param) {
  HWND d = createFromTemplate(inst, data, size, owner, proc, param, true);
  if (!d) return -1;
  return runModal(d, owner);
}

}  // namespace

// ---- Shared pieces ---------------------------------------------------------------------
bool isDialog(HWND hwnd) { return dlg(hwnd) != nullptr; }

void setUnansweredResult(HWND d, int result) {
  if (DlgInfo* info = dlg(d)) {
    // A result of 0 leaves the Cancel path of runModal in force.
    info->unanswered = result;
    info->messageBox = true;
  }
}

int runModalDialog(HWND d, HWND owner) { return runModal(d, owner); }

// Acts for direct children of a dialog; the inner edit of a combo box has the combo box as its
// parent and is passed over.
void noteDialogFocus(HWND ctl) {
  HWND p = GetParent(ctl);
  if (p && (GetWindowLong(ctl, GWL_STYLE) & WS_CHILD) && isDialog(p)) updateDefaultLook(p, ctl);
}

void setControlFont(HWND ctl, HFONT font) { fonts()[ctl] = font; }
HFONT controlFont(HWND ctl) {
  auto it = fonts().find(ctl);
  return it == fonts().end() ? 0 : it->second;
}
void forgetControl(HWND ctl) { fonts().erase(ctl); }
// Falls back to the system font. The caller must select the returned font back before it releases
// the DC.
HGDIOBJ selectControlFont(HWND ctl, HDC dc) {
  HFONT f = controlFont(ctl);
  return SelectObject(dc, f ? f : GetStockObject(SYSTEM_FONT));
}

void notifyParent(HWND ctl, WORD code) {
  HWND p = GetParent(ctl);
  // Without WS_CHILD, GetParent would give the owner, which should not receive control
  // notifications.
  if (!p || !(GetWindowLong(ctl, GWL_STYLE) & WS_CHILD)) return;
  SendMessage(p, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(ctl)), MAKELONG(ctl, code));
}

// Keeps one brush for each colour index. When the system colour has changed the old brush is
// deleted, so callers must neither delete the brush nor hold on to it.
HBRUSH sysBrush(int index) {
  static std::map<int, std::pair<COLORREF, HBRUSH>> cache;
  COLORREF c = GetSysColor(index);
  auto it = cache.find(index);
  if (it != cache.end() && it->second.first == c) return it->second.second;
  if (it != cache.end()) DeleteObject(it->second.second);
  HBRUSH b = CreateSolidBrush(c);
  cache[index] = {c, b};
  return b;
}

LRESULT defaultCtlColor(HDC dc, int type) {
  if (type == CTLCOLOR_SCROLLBAR) {
    SetBkColor(dc, RGB(255, 255, 255));
    SetTextColor(dc, RGB(0, 0, 0));
    return sysBrush(COLOR_SCROLLBAR);
  }
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  return sysBrush(COLOR_WINDOW);
}

HBRUSH controlBrush(HWND ctl, HDC dc, int type) {
  HWND p = GetParent(ctl);
  HBRUSH b = 0;
  if (p && (GetWindowLong(ctl, GWL_STYLE) & WS_CHILD))
    b = static_cast<HBRUSH>(SendMessage(p, WM_CTLCOLOR, dc, MAKELONG(ctl, type)));
  if (!b) b = static_cast<HBRUSH>(defaultCtlColor(dc, type));
  return b;
}

std::string windowText(HWND hwnd) {
  int n = GetWindowTextLength(hwnd);
  // One character more for the terminating zero; the string is then cut to the length actually
  // copied.
  std::string s(static_cast<size_t>(std::max(0, n)) + 1, '\0');
  int got = GetWindowText(hwnd, s.data(), static_cast<int>(s.size()));
  s.resize(static_cast<size_t>(std::max(0, got)));
  return s;
}

// A marker is dropped and the character after it is copied as it is, so "R&&D &x" gives "R&D x". A
// lone '&' at the end vanishes.
std::string stripMnemonic(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    else if (text[i] == '&') continue;
    out.push_back(text[i]);
  }
  return out;
}

// Escapes quotes and backslashes and writes line breaks as \r and \n, so a text of several lines
// stays on one log line.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    if (c == '\r') {
      out += "\\r";
      continue;
    }
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out.push_back(c);
  }
  return out + "\"";
}

void dialogLog(const std::string& line) {
  if (g_logSink) g_logSink(line.c_str());
}

// Queues an answer for the open dialog and returns; the dialog carries it out when its message
// loop delivers the posted message.
void scriptAnswer(const std::string& verb, const std::string& target, const std::string& text) {
  // The active dialog, else the highest shown dialog.
  auto open = [](HWND h) {
    DlgInfo* info = dlg(h);
    // A dialog that has ended, or is disabled beneath a nested modal one, cannot take an answer.
    return info && !info->ended && IsWindowVisible(h) && IsWindowEnabled(h);
  };
  HWND d = GetActiveWindow();
  if (!open(d)) {
    d = 0;
    for (HWND h = GetTopWindow(0); h; h = GetWindow(h, GW_HWNDNEXT))
      if (open(h)) {
        d = h;
        break;
      }
  }
  if (!d) {
    dialogLog("answer " + verb + " " + quoted(target) + ": no dialog is open");
    return;
  }
  // The message carries a number and the map holds the strings. Zero is skipped when the counter
  // wraps.
  WPARAM id = g_nextAnswer++;
  if (!g_nextAnswer) g_nextAnswer = 1;
  answers()[id] = Answer{verb, target, text, d};
  PostMessage(d, answerMessage(), id, 0);
}

bool scriptAnswerPending() {
  // Drops answers whose dialog is gone, up to the first that still waits. erase returns the next
  // entry, so the loop has no step of its own.
  for (auto it = answers().begin(); it != answers().end();) {
    if (isDialog(it->second.dialog)) return true;
    it = answers().erase(it);
  }
  return false;
}

void ensureSystemClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  struct Def {
    const char* name;
    WNDPROC proc;
    UINT style;
    int extra;
    LPCSTR cursor;
  };
  const Def defs[] = {
      {"BUTTON", buttonProc, CS_DBLCLKS | CS_PARENTDC, 4, IDC_ARROW},
      {"STATIC", staticProc, CS_PARENTDC, 4, IDC_ARROW},
      {"EDIT", editProc, CS_DBLCLKS, 4, IDC_IBEAM},
      {"LISTBOX", listBoxProc, CS_DBLCLKS, 4, IDC_ARROW},
      {"COMBOBOX", comboBoxProc, CS_DBLCLKS, 4, IDC_ARROW},
      {"COMBOLBOX", comboListProc, CS_DBLCLKS | CS_SAVEBITS, 4, IDC_ARROW},
      {"SCROLLBAR", scrollBarProc, CS_DBLCLKS | CS_PARENTDC, 4, IDC_ARROW},
  };
  for (const Def& def : defs) {
    WNDCLASS wc{};
    // A global class can be used by windows of other module instances than the one that registered
    // it.
    wc.style = def.style | CS_GLOBALCLASS;
    wc.lpfnWndProc = def.proc;
    wc.cbWndExtra = def.extra;
    wc.hCursor = LoadCursor(0, def.cursor);
    wc.lpszClassName = def.name;
    addSystemClass(wc, 0);
  }
  WNDCLASS wc{};
  wc.style = CS_GLOBALCLASS | CS_SAVEBITS;
  wc.lpfnWndProc = DefDlgProc;
  // Reserves the extra window bytes where DefDlgProc keeps DWL_MSGRESULT.
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  wc.lpszClassName = "#32770";
  addSystemClass(wc, 32770);
}

}  // namespace ql::platform::user

using namespace ql::platform::user;

extern "C" {

// A null sink turns the log off.
void PlatformSetDialogLog(void (*sink)(LPCSTR line)) { g_logSink = sink; }

void PlatformLogDialogControl(HWND control) {
  if (!IsWindow(control)) return;
  char cls[64] = {};
  GetClassName(control, cls, sizeof cls);
  std::string text(static_cast<size_t>(GetWindowTextLength(control)) + 1, '\0');
  GetWindowText(control, text.data(), static_cast<int>(text.size()));
  // Cuts the text at its first zero, which also removes the spare byte.
  text.resize(std::strlen(text.c_str()));
  dialogLog("  control " + std::to_string(GetDlgCtrlID(control)) + " " + cls + " " + quoted(text));
}

// Window procedure of dialogs: the dialog procedure sees a message first, and dlgDefault gets it
// when the procedure returns FALSE. Before the entry exists, messages go straight to the defaults.
LRESULT DefDlgProc(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Takes over the state that createFromTemplate left. Clearing the flag keeps a dialog created
  // from within this one's messages from taking it too.
  if (msg == WM_NCCREATE && g_havePending && !dlg(d)) {
    dialogs()[d] = g_pending;
    g_havePending = false;
  }
  DlgInfo* info = dlg(d);
  if (info && info->proc) {
    // Cleared first, so a result left by an earlier message is not returned for this one.
    SetWindowLong(d, DWL_MSGRESULT, 0);
    BOOL r = info->proc(d, msg, wParam, lParam);
    if (r) {
      if (answersDirectly(msg)) return r;
      // The procedure may have destroyed the dialog, and then its window bytes can no longer be
      // read.
      if (!IsWindow(d)) return 0;
      return GetWindowLong(d, DWL_MSGRESULT);
    }
    if (!IsWindow(d)) return 0;
  }
  return dlgDefault(d, msg, wParam, lParam);
}

DLGPROC PlatformDialogProc(HWND dialog) {
  DlgInfo* info = dlg(dialog);
  return info ? info->proc : nullptr;
}

HWND CreateDialogIndirectParam(HINSTANCE inst, const void* tmpl, HWND owner, DLGPROC proc, LPARAM param) {
  // The caller gives a bare pointer with no length, so 0xFFFF stands as the size limit for the
  // parser.
  return createFromTemplate(inst, tmpl, 0xFFFF, owner, proc, param, false);
}
HWND CreateDialogIndirect(HINSTANCE inst, const void* tmpl, HWND owner, DLGPROC proc) {
  return CreateDialogIndirectParam(inst, tmpl, owner, proc, 0);
}
HWND PlatformCreateDialogSized(HINSTANCE inst, const void* tmpl, DWORD size, HWND owner, DLGPROC proc,
                               LPARAM param) {
  return createFromTemplate(inst, tmpl, size, owner, proc, param, false);
}
HWND CreateDialogParam(HINSTANCE inst, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  HGLOBAL mem = 0;
  DWORD size = 0;
  const void* p = resourceTemplate(inst, name, &mem, &size);
  if (!p) {
    if (mem) FreeResource(mem);
    return 0;
  }
  HWND d = createFromTemplate(inst, p, size, owner, proc, param, false);
  // The template is read in place while the dialog is built, so it is released after that.
  UnlockResource(mem);
  FreeResource(mem);
  return d;
}
HWND CreateDialog(HINSTANCE inst, LPCSTR name, HWND owner, DLGPROC proc) {
  return CreateDialogParam(inst, name, owner, proc, 0);
}

int DialogBoxParam(HINSTANCE inst, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  HGLOBAL mem = 0;
  DWORD size = 0;
  const void* p = resourceTemplate(inst, name, &mem, &size);
  if (!p) {
    if (mem) FreeResource(mem);
    return -1;
  }
  // The template is copied so the resource can go before the loop runs.
  std::vector<uint8_t> copy(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + size);
  UnlockResource(mem);
  FreeResource(mem);
  return modalFrom(inst, copy.data(), copy.size(), owner, proc, param);
}
int DialogBox(HINSTANCE inst, LPCSTR name, HWND owner, DLGPROC proc) { return DialogBoxParam(inst, name, owner, proc, 0); }

int DialogBoxIndirectParam(HINSTANCE inst, HGLOBAL tmpl, HWND owner, DLGPROC proc, LPARAM param) {
  DWORD size = GlobalSize(tmpl);
  // GlobalSize gives 0 for an invalid handle, which then fails here with -1 and is not locked.
  void* p = size ? GlobalLock(tmpl) : nullptr;
  if (!p) return -1;
  std::vector<uint8_t> copy(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + size);
  GlobalUnlock(tmpl);
  return modalFrom(inst, copy.data(), copy.size(), owner, proc, param);
}
int DialogBoxIndirect(HINSTANCE inst, HGLOBAL tmpl, HWND owner, DLGPROC proc) {
  return DialogBoxIndirectParam(inst, tmpl, owner, proc, 0);
}
int PlatformDialogBoxSized(HINSTANCE inst, const void* tmpl, DWORD size, HWND owner, DLGPROC proc, LPARAM param) {
  return modalFrom(inst, tmpl, size, owner, proc, param);
}

// Marks the dialog as finished and does not destroy it, so the dialog procedure can go on using
// its window after the call. runModal does the destroying; a modeless dialog is neither hidden nor
// destroyed here.
BOOL EndDialog(HWND d, int result) {
  DlgInfo* info = dlg(d);
  if (!info) return FALSE;
  info->ended = true;
  info->result = result;
  if (info->modal) ShowWindow(d, SW_HIDE);
  return TRUE;
}

// Handles dialog keys and dispatches what remains itself, so after TRUE the caller must not
// dispatch the message again. FALSE means it belongs to some other window.
BOOL IsDialogMessage(HWND d, MSG* m) {
  if (!m || !IsWindow(d)) return FALSE;
  if (m->hwnd != d && !IsChild(d, m->hwnd)) return FALSE;
  if (CallMsgFilter(m, MSGF_DIALOGBOX)) return TRUE;
  HWND focus = GetFocus();
  // The focus may be in a window inside a control, such as a combo box's edit; navigation starts
  // from the direct child.
  HWND fctl = controlOf(d, focus);
  switch (m->message) {
    case WM_KEYDOWN: {
      UINT code = dlgCode(m->hwnd, m);
      // Leaves the switch, so a control that wants the key gets it by the normal dispatch at the
      // end.
      if (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) break;
      switch (m->wParam) {
        case VK_TAB:
          if (code & DLGC_WANTTAB) break;
          // A negative key state means Shift is held down, which reverses the direction.
          focusControl(d, GetNextDlgTabItem(d, fctl, GetKeyState(VK_SHIFT) < 0));
          return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
          if (code & DLGC_WANTARROWS) break;
          HWND next = GetNextDlgGroupItem(d, fctl, m->wParam == VK_LEFT || m->wParam == VK_UP);
          if (!next) return TRUE;
          focusControl(d, next);
          // Arrow keys check an automatic radio button as they reach it; a plain BS_RADIOBUTTON
          // just takes the focus.
          if ((dlgCode(next) & DLGC_RADIOBUTTON) && (GetWindowLong(next, GWL_STYLE) & 0x0F) == BS_AUTORADIOBUTTON)
            buttonClick(next);
          return TRUE;
        }
        case VK_RETURN: {
          int id;
          // A focused push button wins over the dialog's default. Otherwise DM_GETDEFID is sent,
          // so the dialog procedure can answer it, and IDOK serves when there is no default.
          if (fctl && (dlgCode(fctl) & DLGC_DEFPUSHBUTTON)) {
            id = GetDlgCtrlID(fctl);
          } else {
            DWORD def = static_cast<DWORD>(SendMessage(d, DM_GETDEFID, 0, 0));
            id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
          }
          HWND b = GetDlgItem(d, id);
          if (b && !IsWindowEnabled(b)) {
            MessageBeep(0);
            return TRUE;
          }
          // Sent even if no control has this id; the handle part is then 0.
          SendMessage(d, WM_COMMAND, static_cast<WPARAM>(id), MAKELONG(b, BN_CLICKED));
          return TRUE;
        }
        case VK_ESCAPE: {
          HWND b = GetDlgItem(d, IDCANCEL);
          if (b && !IsWindowEnabled(b)) {
            MessageBeep(0);
            return TRUE;
          }
          SendMessage(d, WM_COMMAND, IDCANCEL, MAKELONG(b, BN_CLICKED));
          return TRUE;
        }
        default:
          break;
      }
      break;
    }
    case WM_CHAR: {
      UINT code = dlgCode(m->hwnd, m);
      if (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) break;
      // Tab, Enter and Escape are swallowed here, so they are neither tried as mnemonics nor
      // passed to the control.
      if (m->wParam == '\t' || m->wParam == '\r' || m->wParam == 27) return TRUE;
      if (handleMnemonic(d, focus, static_cast<BYTE>(m->wParam))) return TRUE;
      break;
    }
    // Alt with a letter works even where the focused control wants characters, so its dialog code
    // is not asked.
    case WM_SYSCHAR:
      if (handleMnemonic(d, focus, static_cast<BYTE>(m->wParam))) return TRUE;
      break;
    default:
      break;
  }
  TranslateMessage(m);
  DispatchMessage(m);
  return TRUE;
}

// Walks the z-order in a circle to the next shown and enabled tab stop. ctl itself is tried last
// and is also the result when nothing else fits.
HWND GetNextDlgTabItem(HWND d, HWND ctl, BOOL previous) {
  std::vector<HWND> v = controlsOf(d);
  if (v.empty()) return 0;
  long start = -1;
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i] == ctl) start = static_cast<long>(i);
  long n = static_cast<long>(v.size());
  // For an unknown control the start is set so that the first step lands on the last control going
  // back, or on the first going forward.
  if (start < 0) start = previous ? 0 : n - 1;
  for (long k = 1; k <= n; ++k) {
    // The remainder of a negative number is negative, hence the added n: with n = 5, start = 1 and
    // k = 3 going back, -2 becomes 3.
    long i = previous ? ((start - k) % n + n) % n : (start + k) % n;
    if ((GetWindowLong(v[static_cast<size_t>(i)], GWL_STYLE) & WS_TABSTOP) && usable(v[static_cast<size_t>(i)]))
      return v[static_cast<size_t>(i)];
  }
  return ctl;
}

// Like the tab search, but it circles within one group and ignores WS_TABSTOP. In a group at 3 to
// 5, going back from 3 gives offset (0 - 1 + 3) % 3 = 2, so index 5.
HWND GetNextDlgGroupItem(HWND d, HWND ctl, BOOL previous) {
  std::vector<HWND> v = controlsOf(d);
  if (v.empty()) return 0;
  long at = -1;
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i] == ctl) at = static_cast<long>(i);
  if (at < 0) at = 0;
  // WS_GROUP marks the first control of a group; index 0 counts as a start so that the backward
  // search ends.
  auto groupStart = [&](long i) { return i == 0 || (GetWindowLong(v[static_cast<size_t>(i)], GWL_STYLE) & WS_GROUP); };
  long first = at;
  while (!groupStart(first)) --first;
  long last = at;
  long n = static_cast<long>(v.size());
  while (last + 1 < n && !groupStart(last + 1)) ++last;
  long size = last - first + 1;
  for (long k = 1; k <= size; ++k) {
    long off = previous ? ((at - first - k) % size + size) % size : (at - first + k) % size;
    HWND c = v[static_cast<size_t>(first + off)];
    if (usable(c)) return c;
  }
  return ctl;
}

// Measured from the system font, so a dialog with a font of its own needs MapDialogRect instead.
DWORD GetDialogBaseUnits(void) {
  int cx, cy;
  baseUnits(0, &cx, &cy);
  return MAKELONG(static_cast<WORD>(cx), static_cast<WORD>(cy));
}

void MapDialogRect(HWND d, RECT* r) {
  if (!r) return;
  int cx = 8, cy = 16;
  if (DlgInfo* info = dlg(d)) {
    cx = info->cxBase;
    cy = info->cyBase;
  } else {
    baseUnits(0, &cx, &cy);
  }
  // With a base of 8 by 16, 10 units become 20 pixels in either direction.
  r->left = static_cast<int16_t>(toPixels(r->left, cx, 4));
  r->right = static_cast<int16_t>(toPixels(r->right, cx, 4));
  r->top = static_cast<int16_t>(toPixels(r->top, cy, 8));
  r->bottom = static_cast<int16_t>(toPixels(r->bottom, cy, 8));
}

void SetDlgItemText(HWND d, int id, LPCSTR text) {
  if (HWND c = GetDlgItem(d, id)) SetWindowText(c, text ? text : "");
}

int GetDlgItemText(HWND d, int id, LPSTR out, int size) {
  HWND c = GetDlgItem(d, id);
  if (!c) {
    if (out && size > 0) out[0] = 0;
    return 0;
  }
  return GetWindowText(c, out, size);
}

void SetDlgItemInt(HWND d, int id, UINT value, BOOL isSigned) {
  char buf[16];
  // Values are 16 bits wide: 65535 is written as -1 when signed and as 65535 otherwise.
  if (isSigned) std::snprintf(buf, sizeof buf, "%d", static_cast<int16_t>(value));
  else std::snprintf(buf, sizeof buf, "%u", static_cast<WORD>(value));
  SetDlgItemText(d, id, buf);
}

UINT GetDlgItemInt(HWND d, int id, BOOL* translated, BOOL isSigned) {
  // Stays FALSE until the whole text has been accepted, which tells a failed reading from a real
  // 0.
  if (translated) *translated = FALSE;
  HWND c = GetDlgItem(d, id);
  if (!c) return 0;
  std::string s = windowText(c);
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool neg = false;
  if (isSigned && i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  if (i >= s.size() || s[i] < '0' || s[i] > '9') return 0;
  long v = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    v = v * 10 + (s[i++] - '0');
    // Checked after each digit, so a long row of digits cannot overflow v.
    if (v > 65535) return 0;
  }
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  // Blanks may follow the number but nothing else: "12 " is read, "12a" is refused.
  if (i != s.size()) return 0;
  if (neg) v = -v;
  if (isSigned && (v < -32768 || v > 32767)) return 0;
  if (translated) *translated = TRUE;
  // A negative number comes back as its 16-bit pattern: -5 gives 65531, which the caller casts to
  // a signed 16-bit type.
  return static_cast<UINT>(static_cast<WORD>(v));
}

LRESULT SendDlgItemMessage(HWND d, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(d, id);
  return c ? SendMessage(c, msg, wParam, lParam) : 0;
}

void CheckDlgButton(HWND d, int id, UINT check) { SendDlgItemMessage(d, id, BM_SETCHECK, check, 0); }

void CheckRadioButton(HWND d, int first, int last, int check) {
  for (HWND c : controlsOf(d)) {
    int id = GetDlgCtrlID(c);
    // Checks one button and clears the others whose ids lie in the range, wherever they stand in
    // the z-order.
    if (id >= first && id <= last) SendMessage(c, BM_SETCHECK, id == check ? 1 : 0, 0);
  }
}

UINT IsDlgButtonChecked(HWND d, int id) {
  HWND c = GetDlgItem(d, id);
  if (!c) return 0;
  return static_cast<UINT>(SendMessage(c, BM_GETCHECK, 0, 0));
}

}  // extern "C"
