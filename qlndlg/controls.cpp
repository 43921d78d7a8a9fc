// The controls of a script dialog: filling them from the value list when
// the dialog opens, reading their values back for the result list, the
// routines that scripts call on a running dialog's controls by name, and
// the bitmap control class QLNDLGBitmap.
#include <cstdio>
#include <cstdlib>

#include "internal.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "qlndlg/qlndlg.h"

namespace ql::dlglib {
namespace {

constexpr char kBitmapClass[] = "QLNDLGBitmap";
constexpr char kCombo[] = "COMBOBOX";

LRESULT sendText(HWND c, UINT msg, WPARAM wParam, const std::string& s) {
  LPARAM t = PlatformLParamFromPtr(s.c_str());
  LRESULT r = SendMessage(c, msg, wParam, t);
  PlatformReleaseLParam(t);
  return r;
}

std::string itemOf(HWND c, UINT lenMsg, UINT textMsg, int i) {
  LRESULT n = SendMessage(c, lenMsg, static_cast<WPARAM>(i), 0);
  if (n < 0) return {};
  std::vector<char> buf(static_cast<size_t>(n) + 1, 0);
  LPARAM t = PlatformLParamFromPtr(buf.data());
  SendMessage(c, textMsg, static_cast<WPARAM>(i), t);
  PlatformReleaseLParam(t);
  return buf.data();
}

bool isClass(HWND c, const char* cls) {
  char name[32] = {};
  GetClassName(c, name, sizeof name);
  return lstrcmpi(name, cls) == 0;
}

bool multiSelect(HWND list) { return (GetWindowLong(list, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

// A handle given as a number, or a script expression the host turns into one.
WORD gdiHandle(const Record& rec, const std::string& value) {
  if (value.empty()) return 0;
  char* end = nullptr;
  unsigned long v = std::strtoul(value.c_str(), &end, 0);
  if (*end == 0) return static_cast<WORD>(v);
  if (!rec.host) return 0;
  return static_cast<WORD>(report(rec.host, "GDIHandle(" + value + ")"));
}

void fillList(HWND c, const std::string& value, bool combo) {
  SendMessage(c, combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
  bool multi = !combo && multiSelect(c);
  for (const Item& it : parseItems(value)) {
    LRESULT i = sendText(c, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, it.text);
    if (!it.marked || i < 0) continue;
    if (combo) SendMessage(c, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    else if (multi) SendMessage(c, LB_SETSEL, TRUE, i);
    else SendMessage(c, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
  }
}

std::vector<int> selectedPositions(HWND list) {
  std::vector<int> out;
  if (!multiSelect(list)) {
    LRESULT i = SendMessage(list, LB_GETCURSEL, 0, 0);
    if (i >= 0) out.push_back(static_cast<int>(i));
    return out;
  }
  LRESULT n = SendMessage(list, LB_GETCOUNT, 0, 0);
  for (int i = 0; i < n; ++i)
    if (SendMessage(list, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0) out.push_back(i);
  return out;
}

std::string selectedTexts(HWND list) {
  std::string s;
  for (int i : selectedPositions(list)) {
    if (!s.empty()) s += "\r\n";
    s += itemOf(list, LB_GETTEXTLEN, LB_GETTEXT, i);
  }
  return s;
}

std::string selectedNumbers(HWND list) {
  std::string s;
  for (int i : selectedPositions(list)) s += std::to_string(i + 1) + ",";
  return s;
}

std::string comboText(HWND c) {
  LRESULT i = SendMessage(c, CB_GETCURSEL, 0, 0);
  if (i >= 0) return itemOf(c, CB_GETLBTEXTLEN, CB_GETLBTEXT, static_cast<int>(i));
  return controlText(c);
}

// The control of a running script dialog by name; null when the dialog is
// not one of the library's or the name is not in its value list.
HWND named(HWND dialog, LPCSTR name, const Entry** entry = nullptr) {
  Record* rec = recordOf(dialog);
  if (!rec || !name) return 0;
  int i = findByName(rec->entries, name);
  if (i < 0) return 0;
  if (entry) *entry = &rec->entries[static_cast<size_t>(i)];
  return GetDlgItem(dialog, rec->entries[static_cast<size_t>(i)].id);
}

SHORT setItems(HWND dialog, LPCSTR name, LPCSTR items, bool combo) {
  HWND c = named(dialog, name);
  if (!c) return static_cast<SHORT>(kNotFound);
  fillList(c, std::string(arg(items)), combo);
  return 1;
}

SHORT addItem(HWND dialog, LPCSTR name, LPCSTR item, bool combo) {
  HWND c = named(dialog, name);
  if (!c) return static_cast<SHORT>(kNotFound);
  LRESULT i = sendText(c, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, std::string(arg(item)));
  return static_cast<SHORT>(i < 0 ? i : i + 1);
}

SHORT deleteItem(HWND dialog, LPCSTR name, LPCSTR item, bool combo) {
  HWND c = named(dialog, name);
  if (!c) return static_cast<SHORT>(kNotFound);
  LRESULT i = sendText(c, combo ? CB_FINDSTRINGEXACT : LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), std::string(arg(item)));
  if (i < 0) return 0;
  SendMessage(c, combo ? CB_DELETESTRING : LB_DELETESTRING, static_cast<WPARAM>(i), 0);
  return 1;
}

SHORT deleteNth(HWND dialog, LPCSTR name, SHORT position, bool combo) {
  HWND c = named(dialog, name);
  if (!c) return static_cast<SHORT>(kNotFound);
  LRESULT n = SendMessage(c, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
  if (position < 1 || position > n) return 0;
  SendMessage(c, combo ? CB_DELETESTRING : LB_DELETESTRING, static_cast<WPARAM>(position - 1), 0);
  return 1;
}

// Selects the given positions (from 1) of a list box; the others lose it.
SHORT selectPositions(HWND c, const std::vector<int>& positions) {
  LRESULT n = SendMessage(c, LB_GETCOUNT, 0, 0);
  if (multiSelect(c)) {
    SendMessage(c, LB_SETSEL, FALSE, -1);
    for (int p : positions)
      if (p >= 1 && p <= n) SendMessage(c, LB_SETSEL, TRUE, p - 1);
  } else {
    int pick = -1;
    for (int p : positions)
      if (p >= 1 && p <= n) pick = p - 1;
    SendMessage(c, LB_SETCURSEL, static_cast<WPARAM>(pick), 0);
  }
  return 1;
}

LRESULT bitmapProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_PAINT) return DefWindowProc(w, msg, wParam, lParam);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  HBITMAP bmp = static_cast<HBITMAP>(std::strtoul(controlText(w).c_str(), nullptr, 0));
  BITMAP info{};
  if (bmp && GetObject(bmp, sizeof info, &info)) {
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
  }
  EndPaint(w, &ps);
  return 0;
}

}  // namespace

std::string controlText(HWND c) {
  int n = GetWindowTextLength(c);
  std::vector<char> buf(static_cast<size_t>(n > 0 ? n : 0) + 1, 0);
  GetWindowText(c, buf.data(), static_cast<int>(buf.size()));
  return buf.data();
}

void fillControl(HWND dialog, Record& rec, const Entry& e) {
  HWND c = GetDlgItem(dialog, e.id);
  if (!c) return;
  switch (e.kind) {
    case 'B':
      CheckDlgButton(dialog, e.id, !e.value.empty() && (e.value[0] == 'T' || e.value[0] == 't'));
      break;
    case 'C':
      fillList(c, e.value, true);
      break;
    case 'L':
      fillList(c, e.value, false);
      break;
    case 'E':
    case 'I':
      SetWindowText(c, e.value.c_str());
      filterEdit(c, e.kind);
      break;
    case 'S':
      SetWindowText(c, e.value.c_str());
      break;
    case 'H': {
      WORD icon = gdiHandle(rec, e.value);
      if (icon) SendMessage(c, STM_SETICON, icon, 0);
      break;
    }
    case 'P': {
      WORD bmp = gdiHandle(rec, e.value);
      SetWindowText(c, std::to_string(bmp).c_str());
      InvalidateRect(c, nullptr, TRUE);
      break;
    }
    default:
      break;
  }
}

std::string controlValue(HWND dialog, const Entry& e, int closer) {
  HWND c = GetDlgItem(dialog, e.id);
  if (!c) return {};
  switch (e.kind) {
    case 'B':
      return IsDlgButtonChecked(dialog, e.id) || e.id == closer ? "TRUE," : "FALSE,";
    case 'C':
      return comboText(c);
    case 'E': {
      std::string t = controlText(c);
      if (t.size() > kMaxEditValue) t.resize(kMaxEditValue);
      return t;
    }
    case 'I':
    case 'P':
    case 'U':
      return controlText(c);
    case 'L':
      return selectedTexts(c) + "," + selectedNumbers(c);
    case 'H':
      return std::to_string(static_cast<int>(SendMessage(c, STM_GETICON, 0, 0))) + ",";
    default:
      return {};
  }
}

void registerBitmapClass(HINSTANCE instance) {
  WNDCLASS wc{};
  if (GetClassInfo(instance, kBitmapClass, &wc)) return;
  wc.lpfnWndProc = QLNDLGBITMAPWNDPROC;
  wc.hInstance = instance;
  wc.lpszClassName = kBitmapClass;
  wc.style = CS_GLOBALCLASS;
  RegisterClass(&wc);
}

}  // namespace ql::dlglib

using namespace ql::dlglib;

extern "C" {

LRESULT QLNDLGBITMAPWNDPROC(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) { return bitmapProc(w, msg, wParam, lParam); }

WORD CONTROLNAMETOID(HWND dialog, LPCSTR name) {
  Record* rec = recordOf(dialog);
  int i = rec && name ? findByName(rec->entries, name) : -1;
  return i < 0 ? static_cast<WORD>(kNotFound) : static_cast<WORD>(rec->entries[static_cast<size_t>(i)].id);
}

HWND CONTROLNAMETOHWND(HWND dialog, LPCSTR name) {
  HWND c = named(dialog, name);
  return c ? c : static_cast<HWND>(static_cast<WORD>(kNotFound));
}

DWORD CONTROLIDTONAME(HWND dialog, WORD id) {
  Record* rec = recordOf(dialog);
  int i = rec ? findById(rec->entries, id) : -1;
  if (i < 0) return errorResult(kNotFound);
  return textResult(rec->entries[static_cast<size_t>(i)].name);
}

SHORT ENABLECONTROL(HWND dialog, LPCSTR name, BOOL enable) {
  HWND c = named(dialog, name);
  if (!c) return static_cast<SHORT>(kNotFound);
  return static_cast<SHORT>(EnableWindow(c, enable));
}

SHORT ISCONTROLENABLED(HWND dialog, LPCSTR name) {
  HWND c = named(dialog, name);
  if (!c) return static_cast<SHORT>(kNotFound);
  return static_cast<SHORT>(IsWindowEnabled(c) ? 1 : 0);
}

SHORT SETCONTROLTEXT(HWND dialog, LPCSTR name, LPCSTR text) {
  HWND c = named(dialog, name);
  if (!c) return static_cast<SHORT>(kNotFound);
  SetWindowText(c, std::string(arg(text)).c_str());
  return 1;
}

DWORD GETCONTROLTEXT(HWND dialog, LPCSTR name) {
  HWND c = named(dialog, name);
  if (!c) return errorResult(kNotFound);
  return textResult(isClass(c, kCombo) ? comboText(c) : controlText(c));
}

DWORD GETLISTBOXSELECTION(HWND dialog, LPCSTR name) {
  HWND c = named(dialog, name);
  if (!c) return errorResult(kNotFound);
  return textResult(selectedTexts(c));
}

DWORD GETNLISTBOXSELECTION(HWND dialog, LPCSTR name) {
  HWND c = named(dialog, name);
  if (!c) return errorResult(kNotFound);
  return textResult(selectedNumbers(c));
}

DWORD GETLISTBOXITEMS(HWND dialog, LPCSTR name) {
  HWND c = named(dialog, name);
  if (!c) return errorResult(kNotFound);
  std::string s;
  LRESULT n = SendMessage(c, LB_GETCOUNT, 0, 0);
  for (int i = 0; i < n; ++i) {
    if (i) s += "\r\n";
    s += itemOf(c, LB_GETTEXTLEN, LB_GETTEXT, i);
  }
  return textResult(s);
}

SHORT SETLISTBOXITEMS(HWND dialog, LPCSTR name, LPCSTR items) { return setItems(dialog, name, items, false); }
SHORT ADDLISTBOXITEM(HWND dialog, LPCSTR name, LPCSTR item) { return addItem(dialog, name, item, false); }
SHORT DELETELISTBOXITEM(HWND dialog, LPCSTR name, LPCSTR item) { return deleteItem(dialog, name, item, false); }
SHORT DELETENLISTBOXITEM(HWND dialog, LPCSTR name, SHORT position) { return deleteNth(dialog, name, position, false); }
SHORT SETCOMBOBOXITEMS(HWND dialog, LPCSTR name, LPCSTR items) { return setItems(dialog, name, items, true); }
SHORT ADDCOMBOBOXITEM(HWND dialog, LPCSTR name, LPCSTR item) { return addItem(dialog, name, item, true); }
SHORT DELETECOMBOBOXITEM(HWND dialog, LPCSTR name, LPCSTR item) { return deleteItem(dialog, name, item, true); }
SHORT DELETENCOMBOBOXITEM(HWND dialog, LPCSTR name, SHORT position) { return deleteNth(dialog, name, position, true); }

SHORT SETLISTBOXSELECTION(HWND dialog, LPCSTR name, LPCSTR items) {
  HWND c = named(dialog, name);
  if (!c) return static_cast<SHORT>(kNotFound);
  std::vector<int> positions;
  for (const std::string& it : splitLines(arg(items))) {
    LRESULT i = sendText(c, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), it);
    if (i >= 0) positions.push_back(static_cast<int>(i) + 1);
  }
  return selectPositions(c, positions);
}

SHORT SETNLISTBOXSELECTION(HWND dialog, LPCSTR name, LPCSTR numbers) {
  HWND c = named(dialog, name);
  if (!c) return static_cast<SHORT>(kNotFound);
  std::vector<int> positions;
  for (const std::string& f : splitFields(arg(numbers))) {
    char* end = nullptr;
    long v = std::strtol(f.c_str(), &end, 10);
    if (end != f.c_str()) positions.push_back(static_cast<int>(v));
  }
  return selectPositions(c, positions);
}

SHORT SETBUTTONCHECK(HWND dialog, LPCSTR name, BOOL check) {
  const Entry* e = nullptr;
  if (!named(dialog, name, &e)) return static_cast<SHORT>(kNotFound);
  CheckDlgButton(dialog, e->id, check ? 1 : 0);
  return 1;
}

SHORT ISBUTTONCHECKED(HWND dialog, LPCSTR name) {
  const Entry* e = nullptr;
  if (!named(dialog, name, &e)) return static_cast<SHORT>(kNotFound);
  return static_cast<SHORT>(IsDlgButtonChecked(dialog, e->id));
}

SHORT SETGROUPEDBUTTONCHECK(HWND dialog, LPCSTR first, LPCSTR last, LPCSTR check) {
  const Entry *a = nullptr, *b = nullptr, *c = nullptr;
  if (!named(dialog, first, &a) || !named(dialog, last, &b) || !named(dialog, check, &c))
    return static_cast<SHORT>(kNotFound);
  CheckRadioButton(dialog, a->id, b->id, c->id);
  return 1;
}

SHORT ENTERWAITSTATE(HWND) {
  SetCursor(LoadCursor(0, IDC_WAIT));
  return 1;
}

SHORT LEAVEWAITSTATE(HWND) {
  SetCursor(LoadCursor(0, IDC_ARROW));
  return 1;
}

DWORD GETDIALOGFOCUS(HWND dialog) {
  Record* rec = recordOf(dialog);
  HWND f = GetFocus();
  int i = rec && f ? findById(rec->entries, GetDlgCtrlID(f)) : -1;
  if (i < 0 || GetParent(f) != dialog) return errorResult(kNotFound);
  return textResult(rec->entries[static_cast<size_t>(i)].name);
}

SHORT SETDIALOGFOCUS(HWND dialog, LPCSTR name) {
  HWND c = named(dialog, name);
  if (!c) return static_cast<SHORT>(kNotFound);
  SetFocus(c);
  return 1;
}

}  // extern "C"
