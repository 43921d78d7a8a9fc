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
#include "dialog_runner.h"
#include "platform/cp1252.h"
#include "platform/resources.h"
#include "platform/windows.h"
#include "ql30utl/look3d.h"

namespace {

constexpr HINSTANCE kToolInstance = 0x0051;

std::vector<std::string> g_lines;

bool hasLook(HWND h) { return GetProp(h, "ruzaruv3DLow") != 0; }

void describe(HWND d) {
  g_lines.clear();
  g_lines.push_back(std::string("look dialog ") + (hasLook(d) ? "on" : "off"));
  for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char cls[64] = {};
    GetClassName(c, cls, sizeof cls);
    g_lines.push_back("look " + std::to_string(GetDlgCtrlID(c)) + " " + ql::platform::cp1252::upper(cls) + " " +
                      (hasLook(c) ? "on" : "off"));
  }
}

bool number(const std::string& s, DWORD& out) {
  char* end = nullptr;
  unsigned long v = std::strtoul(s.c_str(), &end, 0);
  if (s.empty() || *end) return false;
  out = static_cast<DWORD>(v);
  return true;
}

int cmdLook3d(const QlArgs& args) {
  qltool::DialogRun run;
  run.tool = "look3d";
  DWORD options = CTLOPT_ALL, flags = 0;
  bool plain = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool more = i + 1 < args.size();
    if (a == "--options" && more) {
      if (!number(args[++i], options)) return qlUsage("look3d");
    } else if (a == "--flags" && more) {
      if (!number(args[++i], flags)) return qlUsage("look3d");
    } else if (a == "--plain") {
      plain = true;
    } else if (!qltool::takeDialogOption(args, i, run)) {
      return qlUsage("look3d");
    }
  }
  if (run.file.empty()) return qlUsage("look3d");
  run.onEnd = describe;
  if (!plain) {
    run.beforeRun = [&] {
      CTLREGINFO info{sizeof(CTLREGINFO), 1, options, flags, 0};
      if (RUZARUVREGISTERNUIAPP(kToolInstance, &info)) return true;
      std::fprintf(stderr, "qltool look3d: cannot register with the 3-D look\n");
      return false;
    };
    run.afterRun = [] { RUZARUVUNREGISTERNUIAPP(kToolInstance); };
  }
  int result = 0;
  if (qltool::runDialog(run, result) != 0) return 1;
  for (const std::string& l : g_lines) std::printf("%s\n", l.c_str());
  std::printf("result %d\n", result);
  return qltool::endDialogRun(run);
}

}  // namespace

static QlCommand look3d{"look3d",
                        "look3d TEMPLATE [--name NAME] [--display headless|sdl] [--input SCRIPT] "
                        "[--snapshot OUT.png] [--options N] [--flags N] [--plain] [--timeout MS]  "
                        "a dialog with the 3-D look",
                        cmdLook3d};
