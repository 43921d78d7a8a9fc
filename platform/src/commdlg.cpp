// Running the common dialogs over the dialog manager: hooks, templates, the
// help button and the error of the last call.
#include <filesystem>
#include <map>

#include "commdlg_internal.h"
#include "platform/dospath.h"

namespace ql::platform::commdlg {
namespace {

// Runs one modal common dialog on behalf of a Host record. run picks the template and passes the
// Host as the init parameter; hostProc then ties the window to that Host and offers its messages
// first to the caller's hook, then to the dialog's own handler. requestOk has to come before run,
// because it resets the error code that CommDlgExtendedError returns and run only stores failures.
// The other helpers build templates, read control text and test DOS paths.
DWORD g_error = 0;

std::map<HWND, Host*>& hosts() {
  static std::map<HWND, Host*> m;
  return m;
}

BOOL hostProc(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    auto* host = static_cast<Host*>(PlatformPtrFromLParam(lParam));
    if (!host) return FALSE;
    hosts()[d] = host;
    // init runs before the hook, so the hook finds the controls filled and its own changes stay.
    if (host->init) host->init(d);
    if (host->hook) return static_cast<BOOL>(host->hook(d, WM_INITDIALOG, wParam, host->recordToken));
    return TRUE;
  }
  auto it = hosts().find(d);
  // Messages that arrive before WM_INITDIALOG have no Host yet and get the default handling.
  if (it == hosts().end()) return FALSE;
  Host* host = it->second;
  // The dialogs keep their Host on the stack, so the entry must go when the window does.
  if (msg == WM_NCDESTROY) {
    hosts().erase(it);
    return FALSE;
  }
  if (host->hook && host->hook(d, msg, wParam, lParam)) return TRUE;
  if (msg == WM_COMMAND && wParam == pshHelp) {
    help(*host, d);
    return TRUE;
  }
  BOOL result = FALSE;
  if (host->handle && host->handle(d, msg, wParam, lParam, &result)) return result;
  return FALSE;
}

}  // namespace

void setError(DWORD code) { g_error = code; }

bool requestOk(const Request& r) {
  // The first failing check wins, so a wrong size hides a missing hook. A good request stores 0
  // and clears the previous call's error.
  DWORD e = !r.sizeOk ? CDERR_STRUCTSIZE : !r.initOk ? CDERR_INITIALIZATION : r.hookMissing ? CDERR_NOHOOK
            : r.templateMissing ? CDERR_NOTEMPLATE : 0;
  setError(e);
  return e == 0;
}

void help(Host& host, HWND dialog) {
  if (!IsWindow(host.owner)) return;
  UINT msg = RegisterWindowMessage(HELPMSGSTRING);
  SendMessage(host.owner, msg, dialog, host.recordToken);
}

int run(Host& host, const TemplateChoice& custom, const user::DlgTemplate& builtIn) {
  host.recordToken = PlatformLParamFromPtr(host.record);
  LPARAM self = PlatformLParamFromPtr(&host);
  int r = -1;
  if (custom.handle) {
    r = DialogBoxIndirectParam(0, custom.handle, host.owner, hostProc, self);
    if (r == -1) setError(CDERR_LOCKRESFAILURE);
  } else if (custom.name) {
    // Looked up first so that a missing resource gets a different code from one that fails to
    // load.
    if (!FindResource(custom.inst, custom.name, RT_DIALOG)) {
      setError(CDERR_FINDRESFAILURE);
    } else {
      r = DialogBoxParam(custom.inst, custom.name, host.owner, hostProc, self);
      if (r == -1) setError(CDERR_LOADRESFAILURE);
    }
  } else {
    std::vector<uint8_t> bytes = user::buildDialogTemplate(builtIn);
    r = PlatformDialogBoxSized(0, bytes.data(), static_cast<DWORD>(bytes.size()), host.owner, hostProc, self);
    if (r == -1) setError(CDERR_DIALOGFAILURE);
  }
  // The dialog is modal, so by now no message still needs either token.
  PlatformReleaseLParam(self);
  PlatformReleaseLParam(host.recordToken);
  return r;
}

void add(user::DlgTemplate& t, const char* cls, const std::string& text, WORD id, DWORD style, int x, int y, int cx,
         int cy) {
  user::DlgItem it;
  it.className = cls;
  it.text.text = text;
  it.id = id;
  it.style = style | WS_CHILD | WS_VISIBLE;
  it.x = x;
  it.y = y;
  it.cx = cx;
  it.cy = cy;
  t.items.push_back(std::move(it));
}

user::DlgTemplate frame(const std::string& caption, int cx, int cy) {
  user::DlgTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  t.caption = caption;
  t.x = 20;
  t.y = 20;
  t.cx = cx;
  t.cy = cy;
  return t;
}

std::string dlgText(HWND d, int id) {
  char buf[260] = "";
  GetDlgItemText(d, id, buf, sizeof buf);
  return buf;
}

// True for folders as well as files; isDir is written only when the result is true.
bool dosFileExists(const std::string& dosPath, bool* isDir) {
  std::string host = dos::resolve(dosPath);
  if (host.empty()) return false;
  std::error_code ec;
  auto st = std::filesystem::status(host, ec);
  if (ec || !std::filesystem::exists(st)) return false;
  if (isDir) *isDir = std::filesystem::is_directory(st);
  return true;
}

}  // namespace ql::platform::commdlg

extern "C" DWORD CommDlgExtendedError(void) { return ql::platform::commdlg::g_error; }
