// The COMBOBOX class: simple, drop-down and drop-down list combo boxes, made
// of an edit control (or a drawn field) and a list box, with the extended
// keyboard interface.
#include <algorithm>
#include <map>

#include "user_ctl.h"
#include "user_list.h"

namespace ql::platform::user {
namespace {

// State of one combo box. edit stays 0 for a drop-down list, which paints its own field, and much
// of the code tests for that. dropHeight is the full height including the field, and selBeforeDrop
// is the selection that a cancelled drop-down returns to.
struct Combo {
  HWND edit = 0;
  HWND list = 0;
  HWND self = 0;
  bool dropped = false;
  bool extendedUI = false;
  bool focused = false;
  int fieldHeight = 20;
  int dropHeight = 100;
  int selBeforeDrop = -1;
};

std::map<HWND, Combo>& combos() {
  static std::map<HWND, Combo> m;
  return m;
}
// Returns null for a window without a record. A notification lets the parent run its own code,
// which may destroy the combo box, so a pointer from here should be looked up again after one.
Combo* cb(HWND h) {
  auto it = combos().find(h);
  return it == combos().end() ? nullptr : &it->second;
}

UINT kind(HWND h) { return static_cast<UINT>(GetWindowLong(h, GWL_STYLE) & 3); }

RECT buttonRect(HWND h) {
  RECT rc;
  GetClientRect(h, &rc);
  Combo* c = cb(h);
  int fh = c ? c->fieldHeight : rc.bottom;
  // The button takes the right end of the field, one scroll bar wide, and is only as high as the
  // field. In a client area 120 wide with a 16-pixel scroll bar it runs from x = 104 to 120.
  return RECT{static_cast<int16_t>(rc.right - GetSystemMetrics(SM_CXVSCROLL)), 0, rc.right, static_cast<int16_t>(fh)};
}

std::string itemText(HWND list, int i) {
  // Asks for the length first, and a negative answer, as for an index out of range, gives an empty
  // string. The buffer has one extra byte for the terminator that LB_GETTEXT writes, and the
  // resize drops it again.
  int n = static_cast<int>(SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0));
  if (n < 0) return {};
  std::string s(static_cast<size_t>(n) + 1, '\0');
  LPARAM tok = PlatformLParamFromPtr(s.data());
  SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), tok);
  PlatformReleaseLParam(tok);
  s.resize(static_cast<size_t>(n));
  return s;
}

// Brings the field in line with the list's current selection. An edit control receives the text,
// or an empty one if nothing is selected; a drop-down list has no edit and just repaints. No
// notification is sent from here, so callers add CBN_SELCHANGE where it applies.
void showSelection(Combo& c) {
  int i = static_cast<int>(SendMessage(c.list, LB_GETCURSEL, 0, 0));
  if (c.edit) {
    SetWindowText(c.edit, i >= 0 ? itemText(c.list, i).c_str() : "");
    // A range from 0 to 0xFFFF selects the entire text, so that typing replaces it.
    if (c.focused) SendMessage(c.edit, EM_SETSEL, 0, MAKELONG(0, 0xFFFF));
  }
  InvalidateRect(c.self, nullptr, FALSE);
}

// With ok false the selection goes back to what it was before the list opened. The parent first
// hears whether the choice was accepted, then CBN_CLOSEUP. Calling this on a closed list does
// nothing.
void closeUp(HWND h, bool ok) {
  Combo* c = cb(h);
  if (!c || !c->dropped) return;
  // Cleared before capture is released and the list hidden, since those calls can send messages
  // that lead back here. A nested call then returns early.
  c->dropped = false;
  if (GetCapture() == c->list) ReleaseCapture();
  ShowWindow(c->list, SW_HIDE);
  if (!ok) {
    SendMessage(c->list, LB_SETCURSEL, static_cast<WPARAM>(c->selBeforeDrop), 0);
    showSelection(*c);
  }
  notifyParent(h, ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
  if ((c = cb(h))) notifyParent(h, CBN_CLOSEUP);
  InvalidateRect(h, nullptr, FALSE);
}

void dropDown(HWND h) {
  Combo* c = cb(h);
  if (!c || c->dropped || kind(h) == CBS_SIMPLE) return;
  // Sent before the list is shown or measured, so a parent may fill it at this moment. The record
  // is looked up again afterwards in case the handler destroyed the combo box.
  notifyParent(h, CBN_DROPDOWN);
  if (!(c = cb(h))) return;
  c->dropped = true;
  // Read after CBN_DROPDOWN, so that a selection made by the parent in its handler is the one a
  // cancel restores.
  c->selBeforeDrop = static_cast<int>(SendMessage(c->list, LB_GETCURSEL, 0, 0));
  RECT wr;
  GetWindowRect(h, &wr);
  // The list gets what remains of the full height below the field, but never less than one item
  // plus two border pixels. With a full height of 100 and a field of 22 that is 78.
  int height = std::max(c->dropHeight - c->fieldHeight, listBoxItemHeight(c->list) + 2);
  SetWindowPos(c->list, HWND_TOPMOST, wr.left, wr.top + c->fieldHeight, wr.right - wr.left, height,
               SWP_NOACTIVATE | SWP_SHOWWINDOW);
  if (GetFocus() != (c->edit ? c->edit : h)) SetFocus(c->edit ? c->edit : h);
  // The capture goes to the list so that it also sees clicks outside itself. It is taken after the
  // focus change, and only if the combo box still exists.
  if ((c = cb(h))) SetCapture(c->list);
  InvalidateRect(h, nullptr, FALSE);
}

void step(HWND h, int by) {
  Combo* c = cb(h);
  if (!c) return;
  int n = static_cast<int>(SendMessage(c->list, LB_GETCOUNT, 0, 0));
  if (n <= 0) return;
  int cur = static_cast<int>(SendMessage(c->list, LB_GETCURSEL, 0, 0));
  // With no selection any step lands on item 0, whatever its direction. Otherwise the target is
  // held within the list: in a list of 5, a step of 8 from item 2 gives 10, which becomes 4.
  int to = std::clamp(cur < 0 ? 0 : cur + by, 0, n - 1);
  // At either end of the list nothing changes, so the parent gets no CBN_SELCHANGE.
  if (to == cur) return;
  SendMessage(c->list, LB_SETCURSEL, static_cast<WPARAM>(to), 0);
  showSelection(*c);
  notifyParent(h, CBN_SELCHANGE);
}

// Keys of the combo box (also those its edit passes on). True when used.
bool comboKeyDown(HWND h, UINT vk, bool alt) {
  Combo* c = cb(h);
  if (!c) return false;
  bool simple = kind(h) == CBS_SIMPLE;
  // While the list is open, Enter, F4 and Alt with an arrow accept the choice, and Escape restores
  // the old one. Arrow and page keys move the selection at once, so the parent is notified during
  // browsing too.
  if (c->dropped) {
    switch (vk) {
      case VK_RETURN: closeUp(h, true); return true;
      case VK_ESCAPE: closeUp(h, false); return true;
      case VK_F4: closeUp(h, true); return true;
      case VK_UP:
        if (alt) {
          closeUp(h, true);
          return true;
        }
        step(h, -1);
        return true;
      case VK_DOWN:
        if (alt) {
          closeUp(h, true);
          return true;
        }
        step(h, 1);
        return true;
      case VK_PRIOR: step(h, -8); return true;
      case VK_NEXT: step(h, 8); return true;
      default: return false;
    }
  }
  // Alt with Up or Down opens the list in both keyboard modes. F4 does so only in the normal one,
  // and a plain Down only in the extended one, where it therefore no longer steps to the next
  // item.
  if (!simple && ((vk == VK_F4 && !c->extendedUI) || (alt && (vk == VK_DOWN || vk == VK_UP)) ||
                  (c->extendedUI && vk == VK_DOWN))) {
    dropDown(h);
    return true;
  }
  switch (vk) {
    case VK_UP: step(h, -1); return true;
    case VK_DOWN: step(h, 1); return true;
    case VK_PRIOR: step(h, -8); return true;
    case VK_NEXT: step(h, 8); return true;
    case VK_HOME:
      // With an edit control, Home and End are left to it for moving the caret. Otherwise a step
      // larger than the list is used, and the clamp in step turns it into the first or last item.
      if (c->edit) return false;
      step(h, -32768);
      return true;
    case VK_END:
      if (c->edit) return false;
      step(h, 32767);
      return true;
    default: return false;
  }
}

void paintCombo(HWND h, HDC dc) {
  Combo* c = cb(h);
  // A simple combo box is covered by its edit and list, so only the background around them needs
  // filling.
  if (!c || kind(h) == CBS_SIMPLE) {
    RECT rc;
    GetClientRect(h, &rc);
    FillRect(dc, &rc, controlBrush(h, dc, CTLCOLOR_LISTBOX));
    return;
  }
  RECT br = buttonRect(h);
  // Only the drop-down list paints a field. In the editable kind the edit control occupies that
  // area, and just the button is drawn.
  if (kind(h) == CBS_DROPDOWNLIST) {
    RECT field{0, 0, br.left, static_cast<int16_t>(c->fieldHeight)};
    HBRUSH bg = controlBrush(h, dc, CTLCOLOR_LISTBOX);
    // Read after controlBrush, so a text colour which that call leaves in the device context is
    // used.
    COLORREF textColor = IsWindowEnabled(h) ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    FillRect(dc, &field, bg);
    // One pixel wider than the field, so its right edge falls on the button's outline instead of
    // doubling it.
    frameRect(dc, field.left, field.top, field.right + 1, field.bottom, GetSysColor(COLOR_WINDOWFRAME));
    int i = static_cast<int>(SendMessage(c->list, LB_GETCURSEL, 0, 0));
    RECT inner = field;
    InflateRect(&inner, -2, -2);
    // The highlight and focus rectangle disappear while the list is open, since the list then
    // shows the selection.
    if (c->focused && !c->dropped) fillRect(dc, inner.left, inner.top, inner.right, inner.bottom, GetSysColor(COLOR_HIGHLIGHT));
    if (i >= 0) {
      HGDIOBJ of = selectControlFont(h, dc);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, c->focused && !c->dropped ? GetSysColor(COLOR_HIGHLIGHTTEXT) : textColor);
      std::string s = itemText(c->list, i);
      RECT tr = inner;
      tr.left = static_cast<int16_t>(tr.left + 1);
      DrawText(dc, s.c_str(), static_cast<int>(s.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
      SelectObject(dc, of);
    }
    if (c->focused && !c->dropped) DrawFocusRect(dc, &inner);
  }
  drawButtonFace(dc, br, c->dropped, false);
  RECT ar = br;
  // Lifts the arrow to make room for the line beneath it. That line is 7 pixels wide, from cx - 3
  // to cx + 3, and in a button 22 pixels high it sits at y = 16.
  ar.bottom = static_cast<int16_t>(ar.bottom - 3);
  drawArrow(dc, ar, Arrow::Down, IsWindowEnabled(h) != 0);
  int cx = (br.left + br.right) / 2;
  fillRect(dc, cx - 3, br.bottom - 6, cx + 4, br.bottom - 5, IsWindowEnabled(h) ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_BTNSHADOW));
}

// Maps the messages that can go to the list with wParam and lParam unchanged. A result of 0 means
// there is no such counterpart. Messages that also affect the field have their own cases in
// comboBoxProc.
UINT listMessageFor(UINT msg) {
  switch (msg) {
    case CB_ADDSTRING: return LB_ADDSTRING;
    case CB_DELETESTRING: return LB_DELETESTRING;
    case CB_DIR: return LB_DIR;
    case CB_GETCOUNT: return LB_GETCOUNT;
    case CB_GETCURSEL: return LB_GETCURSEL;
    case CB_GETLBTEXT: return LB_GETTEXT;
    case CB_GETLBTEXTLEN: return LB_GETTEXTLEN;
    case CB_INSERTSTRING: return LB_INSERTSTRING;
    case CB_FINDSTRING: return LB_FINDSTRING;
    case CB_FINDSTRINGEXACT: return LB_FINDSTRINGEXACT;
    case CB_GETITEMDATA: return LB_GETITEMDATA;
    case CB_SETITEMDATA: return LB_SETITEMDATA;
    default: return 0;
  }
}

}  // namespace

// Lets an edit control offer a key to its combo box first. The handle comparison matters because
// the parent could be a combo box whose own edit is a different window, or no combo box at all.
bool comboEditKey(HWND edit, UINT vk, bool alt) {
  HWND p = GetParent(edit);
  Combo* c = cb(p);
  if (!c || c->edit != edit) return false;
  return comboKeyDown(p, vk, alt);
}

bool comboDropped(HWND edit) {
  Combo* c = cb(GetParent(edit));
  return c && c->edit == edit && c->dropped;
}

LRESULT comboBoxProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE:
      // Scroll bars belong to the list, not to the combo box's own frame.
      SetWindowLong(h, GWL_STYLE, GetWindowLong(h, GWL_STYLE) & ~(WS_VSCROLL | WS_HSCROLL));
      return DefWindowProc(h, msg, wParam, lParam);
    case WM_CREATE: {
      auto* cs = static_cast<CREATESTRUCT*>(PlatformPtrFromLParam(lParam));
      Combo c;
      c.self = h;
      LONG st = GetWindowLong(h, GWL_STYLE);
      UINT k = static_cast<UINT>(st & 3);
      // A style without a kind is treated as simple, and the choice is written back so that later
      // calls to kind() agree with what is built here.
      if (k == 0) {
        k = CBS_SIMPLE;
        SetWindowLong(h, GWL_STYLE, st | CBS_SIMPLE);
      }
      HDC dc = GetDC(h);
      HGDIOBJ of = SelectObject(dc, GetStockObject(SYSTEM_FONT));
      TEXTMETRIC tm{};
      GetTextMetrics(dc, &tm);
      SelectObject(dc, of);
      ReleaseDC(h, dc);
      // The field is the text height plus 6 pixels for borders and margins: 22 for a 16-pixel
      // font. The height requested at creation is kept as the drop-down height, because a window
      // with a drop-down list is shrunk to its field below.
      c.fieldHeight = tm.tmHeight + 6;
      c.dropHeight = cs ? cs->cy : 100;
      RECT rc;
      GetClientRect(h, &rc);
      // Stored once before the child windows exist, so messages that reach the combo box while
      // they are being created find a record, and again below when the handles are known.
      combos()[h] = c;
      HINSTANCE inst = static_cast<HINSTANCE>(GetWindowWord(h, GWW_HINSTANCE));
      DWORD es = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | ((st & CBS_AUTOHSCROLL) ? ES_AUTOHSCROLL : 0);
      DWORD ls = LBS_NOTIFY | WS_VSCROLL | WS_BORDER | ((st & CBS_SORT) ? LBS_SORT : 0) |
                 ((st & CBS_OWNERDRAWFIXED) ? LBS_OWNERDRAWFIXED : 0) |
                 ((st & CBS_OWNERDRAWVARIABLE) ? LBS_OWNERDRAWVARIABLE : 0) | ((st & CBS_HASSTRINGS) ? LBS_HASSTRINGS : 0);
      HWND self = h;
      if (k == CBS_SIMPLE) {
        // In the simple kind both parts are visible children. The list starts one pixel above the
        // end of the edit, so that their borders overlap, and fills the rest of the height.
        c.edit = CreateWindow("EDIT", "", es | WS_BORDER, 0, 0, rc.right, c.fieldHeight, h, kComboEditId, inst, nullptr);
        c.list = CreateWindow("COMBOLBOX", "", ls | WS_CHILD | WS_VISIBLE, 0, c.fieldHeight - 1, rc.right,
                              std::max(0, rc.bottom - c.fieldHeight + 1), h, kComboListId, inst, &self);
      } else {
        if (k == CBS_DROPDOWN)
          c.edit = CreateWindow("EDIT", "", es | WS_BORDER, 0, 0, rc.right - GetSystemMetrics(SM_CXVSCROLL) + 1,
                                c.fieldHeight, h, kComboEditId, inst, nullptr);
        // The list is a popup rather than a child, so it can extend past the combo box and its
        // parent. Its size here is provisional: dropDown sets position and height each time it
        // opens.
        c.list = CreateWindowEx(WS_EX_TOPMOST, "COMBOLBOX", "", ls | WS_POPUP, 0, 0, rc.right, 10, h, 0, inst, &self);
        SetWindowPos(h, 0, 0, 0, rc.right, c.fieldHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      // Returning -1 makes the window creation fail. A missing edit counts as an error only for
      // the two kinds that use one.
      if (!c.list || (k != CBS_DROPDOWNLIST && !c.edit)) return -1;
      combos()[h] = c;
      return 0;
    }
    case WM_DESTROY: {
      Combo* c = cb(h);
      // The child list of a simple combo box is destroyed along with its parent. The popup list is
      // not a child, so it is destroyed here explicitly.
      if (c && c->list && !(GetWindowLong(c->list, GWL_STYLE) & WS_CHILD)) DestroyWindow(c->list);
      return 0;
    }
    case WM_NCDESTROY:
      combos().erase(h);
      return DefWindowProc(h, msg, wParam, lParam);
    case WM_GETDLGCODE: {
      Combo* c = cb(h);
      // While the list is open the combo box claims all keys, so that Enter and Escape close the
      // list instead of activating the dialog's default or cancel button.
      return DLGC_WANTARROWS | DLGC_WANTCHARS | (c && c->dropped ? DLGC_WANTALLKEYS : 0);
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      paintCombo(h, dc);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_SETFONT: {
      setControlFont(h, static_cast<HFONT>(wParam));
      Combo* c = cb(h);
      if (!c) return 0;
      if (c->edit) SendMessage(c->edit, WM_SETFONT, wParam, lParam);
      SendMessage(c->list, WM_SETFONT, wParam, lParam);
      if (lParam) InvalidateRect(h, nullptr, TRUE);
      return 0;
    }
    case WM_GETFONT:
      return controlFont(h);
    case WM_ENABLE: {
      Combo* c = cb(h);
      if (c && c->edit) EnableWindow(c->edit, static_cast<BOOL>(wParam));
      if (c) EnableWindow(c->list, static_cast<BOOL>(wParam));
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    }
    case WM_SETFOCUS: {
      Combo* c = cb(h);
      if (!c) return 0;
      // With an edit control the focus is passed straight on, and the focus flag and CBN_SETFOCUS
      // follow from its EN_SETFOCUS. The edit's parent must therefore not report them here, or
      // they would come twice.
      if (c->edit) {
        SetFocus(c->edit);
        return 0;
      }
      c->focused = true;
      InvalidateRect(h, nullptr, FALSE);
      notifyParent(h, CBN_SETFOCUS);
      noteDialogFocus(h);
      return 0;
    }
    case WM_KILLFOCUS: {
      Combo* c = cb(h);
      if (!c || c->edit) return 0;
      c->focused = false;
      // Moving the focus away accepts the current choice, and the list closes before CBN_KILLFOCUS
      // is sent.
      closeUp(h, true);
      InvalidateRect(h, nullptr, FALSE);
      notifyParent(h, CBN_KILLFOCUS);
      return 0;
    }
    case WM_COMMAND: {
      Combo* c = cb(h);
      if (!c) return 0;
      // In the 16-bit message layout wParam holds the control id and the high word of lParam the
      // notification code.
      WORD code = HIWORD(lParam);
      if (wParam == kComboEditId) {
        switch (code) {
          case EN_SETFOCUS:
            c->focused = true;
            notifyParent(h, CBN_SETFOCUS);
            noteDialogFocus(h);
            break;
          case EN_KILLFOCUS:
            c->focused = false;
            closeUp(h, true);
            notifyParent(h, CBN_KILLFOCUS);
            break;
          case EN_CHANGE: notifyParent(h, CBN_EDITCHANGE); break;
          case EN_UPDATE: notifyParent(h, CBN_EDITUPDATE); break;
          default: break;
        }
        return 0;
      }
      if (wParam == kComboListId) {
        if (code == LBN_SELCHANGE) {
          showSelection(*c);
          notifyParent(h, CBN_SELCHANGE);
        } else if (code == LBN_DBLCLK) {
          notifyParent(h, CBN_DBLCLK);
        } else if (code == kListMouseDone) {
          closeUp(h, true);
        } else if (code == kListMouseOutside) {
          closeUp(h, false);
        }
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      Combo* c = cb(h);
      if (!c || kind(h) == CBS_SIMPLE) return 0;
      POINT pt{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
      RECT br = buttonRect(h);
      if (GetFocus() != (c->edit ? c->edit : h)) SetFocus(c->edit ? c->edit : h);
      // In a drop-down list the whole field opens the list, while in the editable kind only the
      // button does. The record is fetched again because the focus change above sends messages to
      // other windows.
      if ((c = cb(h)) && (PtInRect(&br, pt) || kind(h) == CBS_DROPDOWNLIST)) {
        if (c->dropped) closeUp(h, true);
        else dropDown(h);
      }
      return 0;
    }
    case WM_KEYDOWN:
      comboKeyDown(h, static_cast<UINT>(wParam), false);
      return 0;
    case WM_SYSKEYDOWN:
      if (comboKeyDown(h, static_cast<UINT>(wParam), true)) return 0;
      // Alt combinations the combo box does not use go on to the default handling, so that menu
      // keys keep working.
      return DefWindowProc(h, msg, wParam, lParam);
    case WM_CHAR: {
      Combo* c = cb(h);
      if (!c || c->edit) return 0;
      std::string key(1, static_cast<char>(wParam));
      int cur = static_cast<int>(SendMessage(c->list, LB_GETCURSEL, 0, 0));
      LPARAM tok = PlatformLParamFromPtr(key.c_str());
      // The search begins after the current item and wraps round, so pressing the same letter
      // again goes through the items that start with it. If the only match is the current item,
      // nothing is sent.
      int found = static_cast<int>(SendMessage(c->list, LB_FINDSTRING, static_cast<WPARAM>(cur), tok));
      PlatformReleaseLParam(tok);
      if (found >= 0 && found != cur) {
        SendMessage(c->list, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
        showSelection(*c);
        notifyParent(h, CBN_SELCHANGE);
      }
      return 0;
    }
    case WM_SETTEXT: {
      Combo* c = cb(h);
      if (!c) return CB_ERR;
      if (c->edit) {
        auto* t = static_cast<const char*>(PlatformPtrFromLParam(lParam));
        SetWindowText(c->edit, t ? t : "");
        return TRUE;
      }
      // Without an edit the text can only be one of the items. An index of -1 searches the whole
      // list, and if there is no exact match the selection stays as it was and CB_ERR is returned.
      LRESULT i = SendMessage(c->list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lParam);
      if (i < 0) return CB_ERR;
      SendMessage(c->list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
      InvalidateRect(h, nullptr, FALSE);
      return TRUE;
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
      Combo* c = cb(h);
      if (!c) return 0;
      if (c->edit) return SendMessage(c->edit, msg, wParam, lParam);
      int i = static_cast<int>(SendMessage(c->list, LB_GETCURSEL, 0, 0));
      std::string s = i >= 0 ? itemText(c->list, i) : std::string();
      if (msg == WM_GETTEXTLENGTH) return static_cast<LRESULT>(s.size());
      auto* out = static_cast<char*>(PlatformPtrFromLParam(lParam));
      if (!out || !wParam) return 0;
      // wParam is the buffer size including the terminator, so longer text is cut: with a size of
      // 4, "Monday" becomes "Mon" and 3 is returned.
      lstrcpyn(out, s.c_str(), static_cast<int>(wParam));
      return lstrlen(out);
    }
    case CB_SETCURSEL:
    case CB_SELECTSTRING: {
      Combo* c = cb(h);
      if (!c) return CB_ERR;
      LRESULT r = SendMessage(c->list, msg == CB_SETCURSEL ? LB_SETCURSEL : LB_SELECTSTRING, wParam, lParam);
      // The field is refreshed whether or not the list accepted the request, so it shows the
      // selection the list really has. No CBN_SELCHANGE is sent from here, unlike for keyboard
      // steps.
      showSelection(*c);
      return r;
    }
    case CB_RESETCONTENT: {
      Combo* c = cb(h);
      if (!c) return CB_ERR;
      SendMessage(c->list, LB_RESETCONTENT, 0, 0);
      if (c->edit) SetWindowText(c->edit, "");
      InvalidateRect(h, nullptr, FALSE);
      return CB_OKAY;
    }
    case CB_GETEDITSEL: {
      Combo* c = cb(h);
      return c && c->edit ? SendMessage(c->edit, EM_GETSEL, 0, 0) : CB_ERR;
    }
    case CB_SETEDITSEL: {
      Combo* c = cb(h);
      if (!c || !c->edit) return CB_ERR;
      SendMessage(c->edit, EM_SETSEL, 0, lParam);
      return TRUE;
    }
    case CB_LIMITTEXT: {
      Combo* c = cb(h);
      if (!c || !c->edit) return CB_ERR;
      SendMessage(c->edit, EM_LIMITTEXT, wParam, 0);
      return TRUE;
    }
    case CB_SHOWDROPDOWN:
      if (wParam) dropDown(h);
      else closeUp(h, true);
      return TRUE;
    case CB_GETDROPPEDSTATE: {
      Combo* c = cb(h);
      return c && c->dropped ? TRUE : FALSE;
    }
    case CB_GETDROPPEDCONTROLRECT: {
      Combo* c = cb(h);
      auto* r = static_cast<RECT*>(PlatformPtrFromLParam(lParam));
      if (!c || !r) return CB_ERR;
      GetWindowRect(h, r);
      // A closed combo box measures only its field, so the bottom is recomputed from the stored
      // drop-down height. A simple one already includes its list and keeps its window rectangle.
      if (kind(h) != CBS_SIMPLE) r->bottom = static_cast<int16_t>(r->top + std::max(c->dropHeight, c->fieldHeight));
      return CB_OKAY;
    }
    case CB_SETEXTENDEDUI: {
      Combo* c = cb(h);
      if (!c) return CB_ERR;
      c->extendedUI = wParam != 0;
      return CB_OKAY;
    }
    case CB_GETEXTENDEDUI: {
      Combo* c = cb(h);
      return c && c->extendedUI ? TRUE : FALSE;
    }
    case CB_SETITEMHEIGHT:
    case CB_GETITEMHEIGHT: {
      Combo* c = cb(h);
      if (!c) return CB_ERR;
      // An index of -1 refers to the field and not to a list item. Setting it adds the same 6
      // pixels as at creation, so a height of 16 is stored as 22, and reading it back returns that
      // total.
      if (static_cast<int16_t>(wParam) == -1) {
        if (msg == CB_GETITEMHEIGHT) return c->fieldHeight;
        c->fieldHeight = std::max(1, static_cast<int>(LOWORD(lParam)) + 6);
        return CB_OKAY;
      }
      return SendMessage(c->list, msg == CB_SETITEMHEIGHT ? LB_SETITEMHEIGHT : LB_GETITEMHEIGHT, wParam, lParam);
    }
    default: {
      UINT lm = listMessageFor(msg);
      if (lm) {
        Combo* c = cb(h);
        if (!c) return CB_ERR;
        LRESULT r = SendMessage(c->list, lm, wParam, lParam);
        // The deleted item may have been the one shown in the field, so the field is repainted.
        if (msg == CB_DELETESTRING) InvalidateRect(h, nullptr, FALSE);
        return r;
      }
      return DefWindowProc(h, msg, wParam, lParam);
    }
  }
}

}  // namespace ql::platform::user
