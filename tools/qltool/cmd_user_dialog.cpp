// qltool user dialog: runs a dialog from a template, answers it from an
// input script, prints the dialog log, the result and the control values,
// and saves a picture of the dialog as it was answered.
//
//   qltool user dialog TEMPLATE [--name NAME] [--display headless|sdl]
//                      [--input SCRIPT] [--snapshot OUT.png] [--timeout MS]
//
// TEMPLATE is a file holding the template's bytes, or a resource image
// written by qlrc --image (the dialog NAME, else the first dialog in it).
// A push button ends the dialog with its id, as do Enter and Escape.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "command.h"
#include "platform/cp1252.h"
#include "platform/resources.h"
#include "platform/windows.h"

namespace {

std::string g_snapshot;
long g_timeout = 0;
bool g_snapFailed = false;
std::vector<std::string> g_values;

std::string quote(const std::string& cp1252) {
  std::string out = "\"";
  for (char c : ql::cp1252::toUtf8(cp1252)) {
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

std::string textOf(HWND h) {
  int n = GetWindowTextLength(h);
  std::string s(static_cast<size_t>(n) + 1, '\0');
  GetWindowText(h, s.data(), n + 1);
  s.resize(std::strlen(s.c_str()));
  return s;
}

std::string itemOf(HWND h, UINT lenMsg, UINT textMsg, int i) {
  int n = static_cast<int>(SendMessage(h, lenMsg, static_cast<WPARAM>(i), 0));
  if (n < 0) return {};
  std::string s(static_cast<size_t>(n) + 1, '\0');
  LPARAM tok = PlatformLParamFromPtr(s.data());
  SendMessage(h, textMsg, static_cast<WPARAM>(i), tok);
  PlatformReleaseLParam(tok);
  s.resize(static_cast<size_t>(n));
  return s;
}

// One line per control: its id, class and value.
void collectValues(HWND d) {
  g_values.clear();
  for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char cls[64] = {};
    GetClassName(c, cls, sizeof cls);
    std::string k = ql::cp1252::upper(cls);
    std::string line = "value ";
    line += std::to_string(GetDlgCtrlID(c));
    line.push_back(' ');
    line += k;
    line.push_back(' ');
    LONG style = GetWindowLong(c, GWL_STYLE);
    if (k == "BUTTON") {
      LONG t = style & 0x0F;
      if (t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || t == BS_GROUPBOX || t == BS_OWNERDRAW) continue;
      line += std::to_string(SendMessage(c, BM_GETCHECK, 0, 0));
    } else if (k == "LISTBOX") {
      bool multi = (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
      int n = static_cast<int>(SendMessage(c, LB_GETCOUNT, 0, 0));
      std::string sel;
      for (int i = 0; i < n; ++i) {
        bool on = multi ? SendMessage(c, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0
                        : SendMessage(c, LB_GETCURSEL, 0, 0) == i;
        if (!on) continue;
        if (!sel.empty()) sel.push_back(' ');
        sel += quote(itemOf(c, LB_GETTEXTLEN, LB_GETTEXT, i));
      }
      line += sel.empty() ? "none" : sel;
    } else if (k == "SCROLLBAR") {
      line += std::to_string(GetScrollPos(c, SB_CTL));
    } else if (k == "STATIC") {
      continue;
    } else {
      line += quote(textOf(c));
    }
    g_values.push_back(line);
  }
}

void finish(HWND d, int result) {
  collectValues(d);
  UpdateWindow(d);
  for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) UpdateWindow(c);
  if (!g_snapshot.empty() && !PlatformSaveScreen(d, g_snapshot.c_str())) g_snapFailed = true;
  EndDialog(d, result);
}

BOOL runnerProc(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      if (g_timeout > 0) SetTimer(d, 1, static_cast<UINT>(g_timeout), nullptr);
      return TRUE;
    case WM_TIMER:
      if (wParam == 1) {
        KillTimer(d, 1);
        std::printf("timeout\n");
        finish(d, IDCANCEL);
      }
      return TRUE;
    case WM_COMMAND: {
      HWND c = static_cast<HWND>(LOWORD(lParam));
      int id = static_cast<int>(wParam);
      if (id == IDOK || id == IDCANCEL) {
        finish(d, id);
        return TRUE;
      }
      if (c && HIWORD(lParam) == BN_CLICKED) {
        LONG t = GetWindowLong(c, GWL_STYLE) & 0x0F;
        if (t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON) finish(d, id);
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

void printLog(LPCSTR line) {
  std::printf("%s\n", ql::cp1252::toUtf8(line).c_str());
  std::fflush(stdout);
}

bool readFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

}  // namespace

int qlUserDialog(const QlArgs& args) {
  std::string file, name, display, input;
  long timeout = 0;
  g_snapshot.clear();
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool more = i + 1 < args.size();
    if (a == "--name" && more) name = args[++i];
    else if (a == "--display" && more) display = args[++i];
    else if (a == "--input" && more) input = args[++i];
    else if (a == "--snapshot" && more) g_snapshot = args[++i];
    else if (a == "--timeout" && more) timeout = std::atol(args[++i].c_str());
    else if (file.empty() && a.rfind("--", 0) != 0) file = a;
    else return qlUsage("user");
  }
  if (file.empty()) return qlUsage("user");
  std::string bytes;
  if (!readFile(file, bytes)) {
    std::fprintf(stderr, "qltool user: cannot read %s\n", file.c_str());
    return 1;
  }
  if (!PlatformInitDisplay(display.empty() ? nullptr : display.c_str(), 800, 600)) {
    std::fprintf(stderr, "qltool user: cannot open the display '%s'\n", display.c_str());
    return 1;
  }
  // A resource image gives its dialog by name; other files are the template.
  std::vector<uint8_t> tmpl(bytes.begin(), bytes.end());
  if (bytes.compare(0, 4, "QLRS") == 0) {
    HINSTANCE h = PlatformRegisterModule("QLTOOL_IMAGE", tmpl.data(), static_cast<DWORD>(tmpl.size()));
    if (!h) {
      std::fprintf(stderr, "qltool user: %s is not a valid resource image\n", file.c_str());
      return 1;
    }
    const ql::resources::Info* found = nullptr;
    std::vector<ql::resources::Info> all = ql::resources::list(h);
    std::string want = ql::cp1252::upper(ql::cp1252::fromUtf8(name));
    for (const auto& r : all) {
      if (r.typeId != 5) continue;
      bool match = name.empty() || (r.name.empty() ? std::to_string(r.nameId) == name : r.name == want);
      if (match) {
        found = &r;
        break;
      }
    }
    if (!found) {
      std::fprintf(stderr, "qltool user: no dialog %s in %s\n", name.empty() ? "at all" : name.c_str(), file.c_str());
      return 1;
    }
    HGLOBAL g = LoadResource(h, found->handle);
    const auto* p = static_cast<const uint8_t*>(LockResource(g));
    tmpl.assign(p, p + found->size);
    UnlockResource(g);
    FreeResource(g);
  }
  if (!input.empty()) {
    std::string script;
    if (!readFile(input, script)) {
      std::fprintf(stderr, "qltool user: cannot read %s\n", input.c_str());
      return 1;
    }
    char err[160];
    if (!PlatformLoadInputScript(script.c_str(), err, sizeof err)) {
      std::fprintf(stderr, "qltool user: %s: %s\n", input.c_str(), err);
      return 1;
    }
  }
  PlatformSetDialogLog(printLog);
  g_timeout = timeout;
  int result = PlatformDialogBoxSized(0, tmpl.data(), static_cast<DWORD>(tmpl.size()), 0, runnerProc, 0);
  PlatformSetDialogLog(nullptr);
  if (result == -1) {
    std::fprintf(stderr, "qltool user: %s does not hold a dialog template that can be made\n", file.c_str());
    return 1;
  }
  std::printf("result %d\n", result);
  for (const std::string& v : g_values) std::printf("%s\n", v.c_str());
  PlatformShutdownDisplay();
  if (g_snapFailed) {
    std::fprintf(stderr, "qltool user: cannot write %s\n", g_snapshot.c_str());
    return 1;
  }
  return 0;
}
