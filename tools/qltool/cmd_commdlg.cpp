// qltool commdlg: runs one common dialog on the chosen display, answered
// from an input script on the headless one, and prints the dialog log and
// what the dialog handed back.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "command.h"
#include "platform/windows.h"

namespace {

void printLine(LPCSTR line) { std::printf("log %s\n", line); }

std::string hex(DWORD v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%06X", static_cast<unsigned>(v));
  return buf;
}

// "Text|*.txt|All|*.*|" as the zero-separated pairs the dialogs read.
std::string filterPairs(const std::string& bars) {
  std::string out = bars;
  for (char& c : out)
    if (c == '|') c = '\0';
  if (out.empty() || out.back() != '\0') out.push_back('\0');
  out.push_back('\0');
  return out;
}

int run(const std::string& kind, DWORD flags, const std::string& filter, const std::string& dir) {
  if (kind == "open" || kind == "save") {
    char file[260] = "", title[64] = "";
    std::string pairs = filterPairs(filter.empty() ? "All files|*.*|" : filter);
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = pairs.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = sizeof title;
    ofn.lpstrInitialDir = dir.empty() ? nullptr : dir.c_str();
    ofn.Flags = flags;
    BOOL ok = kind == "open" ? GetOpenFileName(&ofn) : GetSaveFileName(&ofn);
    std::printf("result %d error 0x%04X\n", ok, static_cast<unsigned>(CommDlgExtendedError()));
    if (ok) std::printf("file %s\ntitle %s\nfilter %u\n", file, title, static_cast<unsigned>(ofn.nFilterIndex));
    return 0;
  }
  if (kind == "color") {
    COLORREF custom[16] = {};
    CHOOSECOLOR cc{};
    cc.lStructSize = sizeof cc;
    cc.lpCustColors = custom;
    cc.Flags = flags;
    BOOL ok = ChooseColor(&cc);
    std::printf("result %d error 0x%04X\n", ok, static_cast<unsigned>(CommDlgExtendedError()));
    if (ok) std::printf("color %s\n", hex(cc.rgbResult).c_str());
    return 0;
  }
  if (kind == "font") {
    LOGFONT lf{};
    CHOOSEFONT cf{};
    cf.lStructSize = sizeof cf;
    cf.lpLogFont = &lf;
    cf.Flags = flags | CF_SCREENFONTS;
    BOOL ok = ChooseFont(&cf);
    std::printf("result %d error 0x%04X\n", ok, static_cast<unsigned>(CommDlgExtendedError()));
    if (ok)
      std::printf("face %s\nheight %d\nweight %d\nitalic %d\npoints %d\n", lf.lfFaceName, lf.lfHeight, lf.lfWeight,
                  lf.lfItalic, cf.iPointSize / 10);
    return 0;
  }
  if (kind == "print") {
    PRINTDLG pd{};
    pd.lStructSize = sizeof pd;
    pd.Flags = flags;
    pd.nMinPage = pd.nFromPage = 1;
    pd.nMaxPage = pd.nToPage = 99;
    pd.nCopies = 1;
    BOOL ok = PrintDlg(&pd);
    std::printf("result %d error 0x%04X\n", ok, static_cast<unsigned>(CommDlgExtendedError()));
    if (ok)
      std::printf("pages %u-%u\ncopies %u\nflags 0x%08X\n", pd.nFromPage, pd.nToPage, pd.nCopies,
                  static_cast<unsigned>(pd.Flags));
    if (pd.hDevNames) GlobalFree(pd.hDevNames);
    if (pd.hDevMode) GlobalFree(pd.hDevMode);
    return 0;
  }
  return -1;
}

int cmdCommdlg(const QlArgs& args) {
  if (args.empty()) return qlUsage("commdlg");
  std::string kind = args[0], display, input, filter, dir;
  DWORD flags = 0;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool more = i + 1 < args.size();
    if (a == "--display" && more) display = args[++i];
    else if (a == "--input" && more) input = args[++i];
    else if (a == "--filter" && more) filter = args[++i];
    else if (a == "--dir" && more) dir = args[++i];
    else if (a == "--flags" && more) flags = static_cast<DWORD>(std::strtoul(args[++i].c_str(), nullptr, 0));
    else return qlUsage("commdlg");
  }
  if (kind != "open" && kind != "save" && kind != "color" && kind != "font" && kind != "print")
    return qlUsage("commdlg");
  if (!PlatformInitDisplay(display.empty() ? nullptr : display.c_str(), 640, 480)) {
    std::fprintf(stderr, "qltool commdlg: cannot start the display\n");
    return 1;
  }
  if (!input.empty()) {
    std::ifstream in(input, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "qltool commdlg: cannot read %s\n", input.c_str());
      return 1;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    char err[256] = "";
    if (!PlatformLoadInputScript(ss.str().c_str(), err, sizeof err)) {
      std::fprintf(stderr, "qltool commdlg: %s: %s\n", input.c_str(), err);
      return 1;
    }
  }
  PlatformSetDialogLog(printLine);
  run(kind, flags, filter, dir);
  PlatformSetDialogLog(nullptr);
  std::fflush(stdout);
  return 0;
}

QlCommand commdlg{"commdlg",
                  "commdlg open|save|color|font|print [--display headless|sdl] [--input SCRIPT] [--flags N]"
                  " [--filter \"Text|*.txt|...\"] [--dir DOSDIR]   run a common dialog, print its log and result",
                  cmdCommdlg};

}  // namespace
