// The expanded error information: dialog 900 shows the "Why" text of a
// script error (static 5000) and where the script stopped (static 5001)
// until Cancel (5004). The reader's other windows stay disabled while it is
// up and are given back exactly as they were.
#include "platform/user.h"
#include "reader/errplace.h"
#include "reader/shell.h"

namespace {

constexpr int kIdDialog = 900;
constexpr int kIdWhy = 5000, kIdWhere = 5001, kIdCancel = 5004;

// The texts of the dialog up (one at a time: error reports never nest).
struct Texts {
  const char* why = nullptr;
  const char* where = nullptr;
};
Texts g_texts;

BOOL expandedProc(HWND dlg, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      SetDlgItemText(dlg, kIdWhy, g_texts.why ? g_texts.why : "");
      SetDlgItemText(dlg, kIdWhere, g_texts.where ? g_texts.where : "");
      // The texts go to the dialog log as well (a headless run shows them there).
      PlatformLogDialogControl(GetDlgItem(dlg, kIdWhy));
      PlatformLogDialogControl(GetDlgItem(dlg, kIdWhere));
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == kIdCancel || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dlg, kIdCancel);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

namespace ql::reader {

void showExpandedError(const char* why, const char* where) {
  Shell& s = shell();
  g_texts = Texts{why, where};
  APPDISABLETASKWINDOWS(0, FALSE);
  DialogBoxParam(s.hInstApp, MAKEINTRESOURCE(kIdDialog), 0, expandedProc, 0);
  APPDISABLETASKWINDOWS(0, TRUE);
  g_texts = Texts{};
}

}  // namespace ql::reader
