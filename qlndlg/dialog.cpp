// Running script dialogs: the record table, the modal run, the dialog
// procedure that reports events to the host window as expressions, the
// key filter of number and multi-line edits, and the library's start.
//
// Invariants: a record is taken before the dialog is made and freed after
// it has gone, whatever the outcome; an edit is in the filter table only
// while its window lives (the entry goes with WM_NCDESTROY).
#include <array>
#include <cstdio>
#include <map>

#include "internal.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "ql30utl/libeval.h"
#include "qlndlg/qlndlg.h"

namespace ql::dlglib {
namespace {

HINSTANCE g_instance = 0;
UINT g_evaluate = 0;
std::array<Record, kMaxDialogs> g_records;


struct FilteredEdit {
  WNDPROC previous = nullptr;
  char kind = 0;
};
std::map<HWND, FilteredEdit>& edits() {
  static std::map<HWND, FilteredEdit> m;
  return m;
}

Record* takeRecord() {
  for (Record& r : g_records)
    if (!r.busy) {
      r = Record{};
      r.busy = true;
      return &r;
    }
  return nullptr;
}

// The record waiting for its dialog: the one whose owner is `owner` and
// that has no dialog yet.
Record* waitingRecord(HWND owner) {
  for (Record& r : g_records)
    if (r.busy && !r.dialog && r.owner == owner) return &r;
  return nullptr;
}

bool isPushButton(HWND c) {
  char cls[16] = {};
  GetClassName(c, cls, sizeof cls);
  if (lstrcmpi(cls, "BUTTON") != 0) return false;
  LONG t = GetWindowLong(c, GWL_STYLE) & 0x0F;
  return t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON;
}

bool isSingleList(HWND c) {
  char cls[16] = {};
  GetClassName(c, cls, sizeof cls);
  if (lstrcmpi(cls, "LISTBOX") != 0) return false;
  return (GetWindowLong(c, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) == 0;
}

void endAs(HWND dialog, Record& rec, bool ok, int closer) {
  rec.closer = closer;
  if (ok) {
    std::vector<Entry> out;
    for (const Entry& e : rec.entries) {
      if (e.kind == 'S' || e.kind == 'G') continue;
      Entry r = e;
      r.value = controlValue(dialog, e, closer);
      out.push_back(std::move(r));
    }
    rec.result = joinValues(out);
  }
  EndDialog(dialog, ok ? IDOK : IDCANCEL);
}

}  // namespace

Record* recordOf(HWND dialog) {
  if (!dialog) return nullptr;
  for (Record& r : g_records)
    if (r.busy && r.dialog == dialog) return &r;
  return nullptr;
}

UINT evaluateMessage() { return g_evaluate; }

UINT report(HWND host, const std::string& text) {
  if (!host || !IsWindow(host)) return 1;
  std::array<char, kReportBytes> block{};
  std::snprintf(block.data(), block.size(), "%s", text.c_str());
  uint8_t answer[2] = {};
  bool wasDisabled = EnableWindow(host, TRUE);
  bool done = ql::utl::libeval::evaluateIn(host, block.data(), ql::utl::libeval::XDLL_UINT16, answer, sizeof answer, 0);
  if (wasDisabled) EnableWindow(host, FALSE);
  Yield();
  return done ? ql::load16(answer) : 1;
}

}  // namespace ql::dlglib

using namespace ql::dlglib;

extern "C" {

BOOL DLGLIBMAIN(HINSTANCE instance) {
  g_instance = instance;
  for (Record& r : g_records) r = Record{};
  g_evaluate = RegisterWindowMessage("QLM_EVALUATE");
  registerBitmapClass(instance);
  return TRUE;
}

DWORD DIALOG(LPCSTR definition, LPCSTR values) { return DIALOGCALLBACK(0, definition, values, nullptr); }

DWORD DIALOGCALLBACK(HWND host, LPCSTR definition, LPCSTR values, LPCSTR object) {
  if (!g_evaluate) DLGLIBMAIN(g_instance);
  if (arg(definition).empty()) return errorResult(kBadArguments);
  if (arg(object).size() > kMaxObjectName) return errorResult(kBadArguments);
  std::vector<uint8_t> tmpl;
  if (int err = buildTemplate(arg(definition), tmpl)) return errorResult(err);
  Record* rec = takeRecord();
  if (!rec) return errorResult(kNoRecord);
  rec->owner = GetActiveWindow();
  rec->host = host;
  rec->entries = parseValues(arg(values));
  rec->object = std::string(arg(object));
  HWND owner = rec->owner;
  int r = PlatformDialogBoxSized(g_instance, tmpl.data(), static_cast<DWORD>(tmpl.size()), owner,
                                 DIALOGBOXWINDOWPROC, static_cast<LPARAM>(owner));
  if (owner && IsWindow(owner)) EnableWindow(owner, TRUE);
  std::string result = std::move(rec->result);
  *rec = Record{};
  if (r == -1) return errorResult(kBadDefinition);
  if (r != IDOK) return errorResult(kCancelled);
  return textResult(result);
}

BOOL DIALOGBOXWINDOWPROC(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  Record* rec = recordOf(dialog);
  char line[kReportBytes];
  switch (msg) {
    case WM_INITDIALOG: {
      rec = waitingRecord(static_cast<HWND>(lParam));
      if (!rec) return TRUE;
      rec->dialog = dialog;
      for (const Entry& e : rec->entries) fillControl(dialog, *rec, e);
      std::snprintf(line, sizeof line, "QLNDialogInit(%u, %u) of %s", static_cast<unsigned>(dialog),
                    static_cast<unsigned>(wParam), rec->object.c_str());
      return static_cast<BOOL>(report(rec->host, line));
    }
    case WM_COMMAND: {
      if (!rec) return FALSE;
      int id = static_cast<int>(wParam);
      int i = findById(rec->entries, id);
      std::string name = i < 0 ? std::string() : rec->entries[static_cast<size_t>(i)].name;
      std::snprintf(line, sizeof line, "QLNDialogCommand(%u, %u, %u, %u, \"%s\") of %s",
                    static_cast<unsigned>(dialog), static_cast<unsigned>(id), static_cast<unsigned>(LOWORD(lParam)),
                    static_cast<unsigned>(HIWORD(lParam)), name.c_str(), rec->object.c_str());
      if (report(rec->host, line) == 0) return TRUE;
      rec = recordOf(dialog);  // the script may have ended the dialog
      if (!rec) return TRUE;
      HWND c = static_cast<HWND>(LOWORD(lParam));
      if (c && HIWORD(lParam) == LBN_DBLCLK && isSingleList(c) && controlText(c) != "NoDismiss") {
        endAs(dialog, *rec, true, id);
        return TRUE;
      }
      if (c && HIWORD(lParam) == BN_CLICKED && i >= 0 && isPushButton(c)) {
        char first = rec->entries[static_cast<size_t>(i)].value.empty() ? 0 : rec->entries[static_cast<size_t>(i)].value[0];
        if (first == 'T' || first == 't') return endAs(dialog, *rec, true, id), TRUE;
        if (first == 'F' || first == 'f') return endAs(dialog, *rec, false, id), TRUE;
      }
      if (id == IDOK) endAs(dialog, *rec, true, id);
      else if (id == IDCANCEL) endAs(dialog, *rec, false, id);
      return TRUE;
    }
    case WM_DESTROY:
      if (!rec) return FALSE;
      std::snprintf(line, sizeof line, "QLNDialogDestroy(%u) of %s", static_cast<unsigned>(dialog),
                    rec->object.c_str());
      report(rec->host, line);
      return FALSE;
    default:
      if (msg == g_evaluate && g_evaluate && rec && rec->host && IsWindow(rec->host)) {
        bool wasDisabled = EnableWindow(rec->host, TRUE);
        LRESULT r = SendMessage(rec->host, msg, wParam, lParam);
        if (wasDisabled) EnableWindow(rec->host, FALSE);
        SetWindowLong(dialog, DWL_MSGRESULT, static_cast<LONG>(r));
        return TRUE;
      }
      return FALSE;
  }
}

BOOL ENDQLNDIALOG(HWND dialog, BOOL ok) {
  Record* rec = recordOf(dialog);
  if (!rec) return FALSE;
  endAs(dialog, *rec, ok != 0, ok ? IDOK : IDCANCEL);
  return TRUE;
}

LRESULT EDITPROC(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto it = edits().find(edit);
  if (it == edits().end()) return DefWindowProc(edit, msg, wParam, lParam);
  FilteredEdit f = it->second;
  if (msg == WM_NCDESTROY) edits().erase(it);
  if (msg == WM_GETDLGCODE && f.kind == 'E') {
    return CallWindowProc(f.previous, edit, msg, wParam, lParam) | DLGC_WANTALLKEYS;
  }
  if (msg == WM_CHAR) {
    char c = static_cast<char>(wParam);
    if (f.kind == 'E' && c == '\r') {
      LPARAM t = PlatformLParamFromPtr("\r\n");
      CallWindowProc(f.previous, edit, EM_REPLACESEL, 0, t);
      PlatformReleaseLParam(t);
      return 0;
    }
    if (f.kind == 'I') {
      DWORD sel = static_cast<DWORD>(CallWindowProc(f.previous, edit, EM_GETSEL, 0, 0));
      bool leadingMinus = c == '-' && LOWORD(sel) == 0;
      if (!(c >= '0' && c <= '9') && c != '\b' && !leadingMinus) {
        MessageBeep(0);
        return 0;
      }
    }
  }
  return CallWindowProc(f.previous, edit, msg, wParam, lParam);
}

}  // extern "C"

namespace ql::dlglib {

// Puts an edit of kind I or E under the key filter.
void filterEdit(HWND edit, char kind) {
  if (!edit || edits().count(edit)) return;
  LONG prev = SetWindowLong(edit, GWL_WNDPROC, PlatformProcToLong(EDITPROC));
  edits()[edit] = FilteredEdit{PlatformLongToProc(prev), kind};
}

}  // namespace ql::dlglib
