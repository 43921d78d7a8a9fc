// The command window (see cmdwindow.h). It is the reader's modeless dialog
// while it is open, so the loop hands it its keys (Enter presses Run).
//
// Invariant: the shell's hdlgModeless is the window while it exists, and 0
// once it is gone.
#include "reader/cmdwindow.h"

#include "reader/commands.h"
#include "reader/errplace.h"
#include "reader/viewer.h"
#include "script/cmdwindow.h"
#include "script/evaluate.h"

namespace {

using ql::reader::shell;

constexpr int kIdCommandWindow = 792;
constexpr int kIdLine = 101;
constexpr int kMaxLine = 255;

HWND g_window = 0;
bool g_showing = false;  // the line is being set from the runtime's text

// A script put text into the command window: it opens and shows it.
void showText(const std::string& text) {
  if (g_showing) return;
  HWND w = CMDWINDOWOPEN();
  if (!w) return;
  g_showing = true;
  SetDlgItemText(w, kIdLine, text.c_str());
  g_showing = false;
}

BOOL commandProc(HWND dlg, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SendDlgItemMessage(dlg, kIdLine, EM_LIMITTEXT, kMaxLine, 0);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        char line[kMaxLine + 1] = {};
        GetDlgItemText(dlg, kIdLine, line, sizeof line);
        CMDWINDOWRUN(line);
        // The line stays, selected, so that the next one typed replaces it.
        if (IsWindow(dlg)) SendDlgItemMessage(dlg, kIdLine, EM_SETSEL, 0, MAKELONG(0, 0x7FFF));
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        CMDWINDOWCLOSE();
        return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      if (shell().hdlgModeless == dlg) shell().hdlgModeless = 0;
      if (g_window == dlg) g_window = 0;
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

extern "C" {

HWND CMDWINDOWOPEN(void) {
  ql::reader::Shell& s = shell();
  if (g_window && IsWindow(g_window)) {
    SetActiveWindow(g_window);
    return g_window;
  }
  if (s.hdlgModeless) return 0;  // another modeless dialog holds the keys
  g_window = CreateDialogParam(s.hInstApp, MAKEINTRESOURCE(kIdCommandWindow), s.hwndMain, commandProc, 0);
  if (!g_window) return 0;
  s.hdlgModeless = g_window;
  ShowWindow(g_window, SW_SHOW);
  SetFocus(GetDlgItem(g_window, kIdLine));
  return g_window;
}

void CMDWINDOWCLOSE(void) {
  if (g_window && IsWindow(g_window)) DestroyWindow(g_window);
  g_window = 0;
}

BOOL CMDWINDOWRUN(LPCSTR text) {
  if (!text || !*text || !shell().runtimeStarted) return FALSE;
  // The line typed is the window's text scripts read as `commandwindow`.
  g_showing = true;
  ql::script::setCommandWindowText(text);
  g_showing = false;
  VIEWERREC* v = ql::reader::currentOrMainViewer();
  VALUE self = v ? v->vPage : ql::reader::kNullRef;
  BOOL ok;
  {
    ql::reader::CommandWindowRun run;
    ok = PLEXECUTETEXT(text, 0, self);
  }
  // A text that did not compile leaves its error to be shown here.
  if (!ok) PLERRSHOWBOX();
  return ok;
}

void CMDWINDOWINSTALL(void) { ql::script::setCommandWindowListener(showText); }

BOOL CMDWINDOWDEFAULT(PLCONTEXT*, WORD, const VALUE*, VALUE) {
  CMDWINDOWOPEN();
  return TRUE;
}

}  // extern "C"
