// qltool dlg: runs a script dialog of the dialog library, answered from an
// input script on the display, and prints the events the script would have
// been sent and the result list.
//
//   qltool dlg run DEFINITION VALUES [--object NAME] [--input SCRIPT]
//                  [--display headless|sdl] [--answer WORD]
//
// DEFINITION is a file holding the definition text (line breaks are left
// out). VALUES is a file with one value-list entry a line; inside an entry
// the two characters \n stand for a CR LF (between list items). Output:
// "event EXPRESSION" lines, then "value NAME VALUE" per result entry (the
// value quoted, CR LF shown as \r\n), or "result CODE".
#include <cstdio>
#include <cstdlib>
#include <string>

#include "command.h"
#include "dialog_runner.h"
#include "platform/cp1252.h"
#include "platform/windows.h"
#include "qlndlg/qlndlg.h"

namespace {

WORD g_answer = 1;

LRESULT hostProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
  static UINT evaluate = RegisterWindowMessage("QLM_EVALUATE");
  if (msg != evaluate) return DefWindowProc(w, msg, wParam, lParam);
  const auto* req = static_cast<const uint8_t*>(PlatformPtrFromLParam(lParam));
  if (!req) return 0;
  const char* expr = static_cast<const char*>(PlatformPtrFromLParam(static_cast<LPARAM>(ql::load32(req))));
  auto* out = static_cast<uint8_t*>(PlatformPtrFromLParam(static_cast<LPARAM>(ql::load32(req + 6))));
  if (!expr || !out || ql::load16(req + 10) < 2) return 0;
  std::printf("event %s\n", ql::platform::cp1252::toUtf8(expr).c_str());
  ql::store16(out, g_answer);
  return 1;
}

std::string shown(const std::string& v) {
  std::string s = "\"";
  for (char c : v) {
    if (c == '\r') s += "\\r";
    else if (c == '\n') s += "\\n";
    else if (c == '"' || c == '\\') s += std::string("\\") + c;
    else s += c;
  }
  return s + "\"";
}

std::string entriesFrom(const std::string& file) {
  std::string out;
  size_t start = 0;
  while (start < file.size()) {
    size_t end = file.find('\n', start);
    if (end == std::string::npos) end = file.size();
    std::string line = file.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) {
      if (!out.empty()) out += '\x01';
      for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == 'n') {
          out += "\r\n";
          ++i;
        } else {
          out += line[i];
        }
      }
    }
    start = end + 1;
  }
  return out;
}

int cmdDlg(const QlArgs& args) {
  if (args.size() < 3 || args[0] != "run") return qlUsage("dlg");
  std::string object = "qltool", input, display = "headless";
  for (size_t i = 3; i < args.size(); ++i) {
    bool more = i + 1 < args.size();
    if (args[i] == "--object" && more) object = args[++i];
    else if (args[i] == "--input" && more) input = args[++i];
    else if (args[i] == "--display" && more) display = args[++i];
    else if (args[i] == "--answer" && more) g_answer = static_cast<WORD>(std::atoi(args[++i].c_str()));
    else return qlUsage("dlg");
  }
  std::string def, values, script;
  if (!qltool::readWholeFile(args[1], def) || !qltool::readWholeFile(args[2], values) ||
      (!input.empty() && !qltool::readWholeFile(input, script))) {
    std::fprintf(stderr, "qltool dlg: cannot read the files given\n");
    return 1;
  }
  std::string flat;
  for (char c : def)
    if (c != '\r' && c != '\n') flat += c;
  if (!PlatformInitDisplay(display.c_str(), 640, 480)) {
    std::fprintf(stderr, "qltool dlg: display %s not available\n", display.c_str());
    return 1;
  }
  char err[256] = {};
  if (!script.empty() && !PlatformLoadInputScript(script.c_str(), err, sizeof err)) {
    std::fprintf(stderr, "qltool dlg: %s: %s\n", input.c_str(), err);
    return 1;
  }
  DLGLIBMAIN(0);
  WNDCLASS wc{};
  wc.lpfnWndProc = hostProc;
  wc.lpszClassName = "QltoolDlgHost";
  RegisterClass(&wc);
  HWND host = CreateWindow("QltoolDlgHost", "qltool", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, 0, 0, 0, nullptr);
  DWORD r = DIALOGCALLBACK(host, ql::platform::cp1252::fromUtf8(flat).c_str(), ql::platform::cp1252::fromUtf8(entriesFrom(values)).c_str(),
                           object.c_str());
  HGLOBAL h = LOWORD(r);
  if (!h) {
    std::printf("result %d\n", static_cast<int16_t>(HIWORD(r)));
  } else {
    const char* p = static_cast<const char*>(GlobalLock(h));
    std::string list = p ? p : "";
    GlobalUnlock(h);
    GlobalFree(h);
    size_t start = 0;
    for (;;) {
      size_t end = list.find('\x01', start);
      std::string e = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
      size_t c1 = e.find(','), c2 = c1 == std::string::npos ? c1 : e.find(',', c1 + 1);
      std::string name = e.substr(0, c1);
      std::string value = c2 == std::string::npos ? std::string() : e.substr(c2 + 1);
      std::printf("value %s %s\n", ql::platform::cp1252::toUtf8(name).c_str(), ql::platform::cp1252::toUtf8(shown(value)).c_str());
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  DestroyWindow(host);
  PlatformShutdownDisplay();
  return 0;
}

QlCommand dlg{"dlg",
              "dlg run DEFINITION VALUES [--object NAME] [--input SCRIPT] [--display headless|sdl] [--answer WORD]\n"
              "              runs a script dialog of the dialog library; prints its events and result list",
              cmdDlg};

}  // namespace
