// qltool look3d: runs a dialog template with the 3-D dialog look, answers
// it from an input script, and saves a picture of it as it was answered.
//
//   qltool look3d TEMPLATE [--name NAME] [--display headless|sdl]
//                 [--input SCRIPT] [--snapshot OUT.png] [--options N]
//                 [--flags N] [--plain] [--timeout MS]
//
// TEMPLATE is a file holding the template's bytes, or a resource image
// written by qlrc --image (the dialog NAME, else the first dialog in it).
// The program registers with the look (options and flags of the
// registration block; --plain runs the dialog without it) and takes the
// settings of CONTROL.INI. It prints the dialog log, "look dialog on|off",
// one "look ID CLASS on|off" line per control and the result.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "command.h"
#include "platform/cp1252.h"
#include "platform/resources.h"
#include "platform/windows.h"
#include "ql30utl/look3d.h"

namespace {

constexpr HINSTANCE kToolInstance = 0x0051;

std::string g_snapshot;
long g_timeout = 0;
bool g_snapFailed = false;
std::vector<std::string> g_lines;

bool hasLook(HWND h) { return GetProp(h, "ruzaruv3DLow") != 0; }

void describe(HWND d) {
  g_lines.clear();
  g_lines.push_back(std::string("look dialog ") + (hasLook(d) ? "on" : "off"));
  for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char cls[64] = {};
    GetClassName(c, cls, sizeof cls);
    g_lines.push_back("look " + std::to_string(GetDlgCtrlID(c)) + " " + ql::cp1252::upper(cls) + " " +
                      (hasLook(c) ? "on" : "off"));
  }
}

void finish(HWND d, int result) {
  describe(d);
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
    case WM_DRAWITEM:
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

bool number(const std::string& s, DWORD& out) {
  char* end = nullptr;
  unsigned long v = std::strtoul(s.c_str(), &end, 0);
  if (s.empty() || *end) return false;
  out = static_cast<DWORD>(v);
  return true;
}

int cmdLook3d(const QlArgs& args) {
  std::string file, name, display, input;
  long timeout = 0;
  DWORD options = CTLOPT_ALL, flags = 0;
  bool plain = false;
  g_snapshot.clear();
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool more = i + 1 < args.size();
    if (a == "--name" && more) name = args[++i];
    else if (a == "--display" && more) display = args[++i];
    else if (a == "--input" && more) input = args[++i];
    else if (a == "--snapshot" && more) g_snapshot = args[++i];
    else if (a == "--timeout" && more) timeout = std::atol(args[++i].c_str());
    else if (a == "--options" && more) {
      if (!number(args[++i], options)) return qlUsage("look3d");
    } else if (a == "--flags" && more) {
      if (!number(args[++i], flags)) return qlUsage("look3d");
    } else if (a == "--plain") plain = true;
    else if (file.empty() && a.rfind("--", 0) != 0) file = a;
    else return qlUsage("look3d");
  }
  if (file.empty()) return qlUsage("look3d");
  std::string bytes;
  if (!readFile(file, bytes)) {
    std::fprintf(stderr, "qltool look3d: cannot read %s\n", file.c_str());
    return 1;
  }
  if (!PlatformInitDisplay(display.empty() ? nullptr : display.c_str(), 800, 600)) {
    std::fprintf(stderr, "qltool look3d: cannot open the display '%s'\n", display.c_str());
    return 1;
  }
  std::vector<uint8_t> tmpl(bytes.begin(), bytes.end());
  if (bytes.compare(0, 4, "QLRS") == 0) {
    HINSTANCE h = PlatformRegisterModule("QLTOOL_IMAGE", tmpl.data(), static_cast<DWORD>(tmpl.size()));
    if (!h) {
      std::fprintf(stderr, "qltool look3d: %s is not a valid resource image\n", file.c_str());
      return 1;
    }
    const ql::resources::Info* found = nullptr;
    std::vector<ql::resources::Info> all = ql::resources::list(h);
    std::string want = ql::cp1252::upper(ql::cp1252::fromUtf8(name));
    for (const auto& r : all) {
      if (r.typeId != 5) continue;
      if (name.empty() || (r.name.empty() ? std::to_string(r.nameId) == name : r.name == want)) {
        found = &r;
        break;
      }
    }
    if (!found) {
      std::fprintf(stderr, "qltool look3d: no dialog %s in %s\n", name.empty() ? "at all" : name.c_str(),
                   file.c_str());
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
      std::fprintf(stderr, "qltool look3d: cannot read %s\n", input.c_str());
      return 1;
    }
    char err[160];
    if (!PlatformLoadInputScript(script.c_str(), err, sizeof err)) {
      std::fprintf(stderr, "qltool look3d: %s: %s\n", input.c_str(), err);
      return 1;
    }
  }
  if (!plain) {
    CTLREGINFO info{sizeof(CTLREGINFO), 1, options, flags, 0};
    if (!RUZARUVREGISTERNUIAPP(kToolInstance, &info)) {
      std::fprintf(stderr, "qltool look3d: cannot register with the 3-D look\n");
      return 1;
    }
  }
  PlatformSetDialogLog(printLog);
  g_timeout = timeout;
  int result = PlatformDialogBoxSized(0, tmpl.data(), static_cast<DWORD>(tmpl.size()), 0, runnerProc, 0);
  PlatformSetDialogLog(nullptr);
  if (!plain) RUZARUVUNREGISTERNUIAPP(kToolInstance);
  if (result == -1) {
    std::fprintf(stderr, "qltool look3d: %s does not hold a dialog template that can be made\n", file.c_str());
    return 1;
  }
  for (const std::string& l : g_lines) std::printf("%s\n", l.c_str());
  std::printf("result %d\n", result);
  PlatformShutdownDisplay();
  if (g_snapFailed) {
    std::fprintf(stderr, "qltool look3d: cannot write %s\n", g_snapshot.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

static QlCommand look3d{"look3d",
                        "look3d TEMPLATE [--name NAME] [--display headless|sdl] [--input SCRIPT] "
                        "[--snapshot OUT.png] [--options N] [--flags N] [--plain] [--timeout MS]  "
                        "a dialog with the 3-D look",
                        cmdLook3d};
