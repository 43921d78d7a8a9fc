// Pieces shared by the common dialogs: running one over the dialog manager
// with its hook, template and help button, and the error of the last call.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/windows.h"
#include "user_dialog.h"

namespace ql::platform::commdlg {

void setError(DWORD code);

// One common dialog while it runs.
struct Host {
  LPCOMMDLGHOOKPROC hook = nullptr;   // set when the caller enabled its hook
  const void* record = nullptr;       // the caller's structure (given to the hook and the help message)
  HWND owner = 0;
  // The dialog's own handling; true when the message was taken (*result
  // is then the procedure's answer).
  std::function<bool(HWND, UINT, WPARAM, LPARAM, BOOL*)> handle;
  std::function<void(HWND)> init;     // WM_INITDIALOG, before the hook sees it
  LPARAM recordToken = 0;
};

// Where the dialog's template comes from: the built-in one, a resource of a
// module, or a block the caller holds.
struct TemplateChoice {
  HINSTANCE inst = 0;
  LPCSTR name = nullptr;
  HGLOBAL handle = 0;
};

// A host for a dialog object with init(HWND) and handle(HWND, UINT, WPARAM,
// LPARAM, BOOL*); `hook` only when the caller enabled it.
template <class Dialog>
Host makeHost(Dialog* self, HWND owner, const void* record, LPCOMMDLGHOOKPROC hook) {
  Host h;
  h.owner = owner;
  h.record = record;
  h.hook = hook;
  h.init = [self](HWND d) { self->init(d); };
  h.handle = [self](HWND d, UINT m, WPARAM w, LPARAM l, BOOL* r) { return self->handle(d, m, w, l, r); };
  return h;
}

inline TemplateChoice chooseTemplate(bool byHandle, HGLOBAL handle, bool byName, HINSTANCE inst, LPCSTR name) {
  if (byHandle) return TemplateChoice{0, nullptr, handle};
  if (byName) return TemplateChoice{inst, name, 0};
  return TemplateChoice{};
}

// The checks every request makes first, in this order; false (with the
// error set) when one fails.
struct Request {
  bool sizeOk;
  bool initOk;           // the fields the dialog cannot do without
  bool hookMissing;      // a hook flag without a hook
  bool templateMissing;  // a template flag without a name
};
bool requestOk(const Request& r);

// Runs the dialog; the EndDialog result, or -1 with the error set.
int run(Host& host, const TemplateChoice& custom, const user::DlgTemplate& builtIn);

// Sends the help message to the owner (the help button).
void help(Host& host, HWND dialog);

// Template building in dialog units.
void add(user::DlgTemplate& t, const char* cls, const std::string& text, WORD id, DWORD style, int x, int y,
         int cx, int cy);
user::DlgTemplate frame(const std::string& caption, int cx, int cy);

std::string dlgText(HWND d, int id);
bool dosFileExists(const std::string& dosPath, bool* isDir = nullptr);

}  // namespace ql::platform::commdlg
