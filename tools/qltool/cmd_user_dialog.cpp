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
#include "dialog_runner.h"
#include "platform/cp1252.h"
#include "platform/resources.h"
#include "platform/windows.h"

namespace {

std::vector<std::string> g_values;

std::string quote(const std::string& cp1252) {
  std::string out = "\"";
  for (char c : ql::platform::cp1252::toUtf8(cp1252)) {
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
    std::string k = ql::platform::cp1252::upper(cls);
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

}  // namespace

int qlUserDialog(const QlArgs& args) {
  qltool::DialogRun run;
  run.tool = "user";
  for (size_t i = 0; i < args.size(); ++i)
    if (!qltool::takeDialogOption(args, i, run)) return qlUsage("user");
  if (run.file.empty()) return qlUsage("user");
  run.onEnd = collectValues;
  int result = 0;
  if (qltool::runDialog(run, result) != 0) return 1;
  std::printf("result %d\n", result);
  for (const std::string& v : g_values) std::printf("%s\n", v.c_str());
  return qltool::endDialogRun(run);
}
