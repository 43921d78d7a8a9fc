#include "platform/hostfile.h"
#include "dialog_runner.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/cp1252.h"
#include "platform/resources.h"

namespace qltool {
namespace {

// The run in progress; one dialog runs at a time.
const DialogRun* g_run = nullptr;
bool g_snapFailed = false;

void printLog(LPCSTR line) {
  std::printf("%s\n", ql::platform::cp1252::toUtf8(line).c_str());
  std::fflush(stdout);
}

void finish(HWND d, int result) {
  if (g_run->onEnd) g_run->onEnd(d);
  UpdateWindow(d);
  for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) UpdateWindow(c);
  if (!g_run->snapshot.empty() && !PlatformSaveScreen(d, g_run->snapshot.c_str())) g_snapFailed = true;
  EndDialog(d, result);
}

BOOL runnerProc(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      if (g_run->timeout > 0) SetTimer(d, 1, static_cast<UINT>(g_run->timeout), nullptr);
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

// The template: the file's bytes, or the named (else first) dialog of a
// resource image.
bool loadTemplate(const DialogRun& run, std::vector<uint8_t>& tmpl) {
  const char* tool = run.tool.c_str();
  std::string bytes;
  if (!readWholeFile(run.file, bytes)) {
    std::fprintf(stderr, "qltool %s: cannot read %s\n", tool, run.file.c_str());
    return false;
  }
  tmpl.assign(bytes.begin(), bytes.end());
  if (bytes.compare(0, 4, "QLRS") != 0) return true;
  HINSTANCE h = PlatformRegisterModule("QLTOOL_IMAGE", tmpl.data(), static_cast<DWORD>(tmpl.size()));
  if (!h) {
    std::fprintf(stderr, "qltool %s: %s is not a valid resource image\n", tool, run.file.c_str());
    return false;
  }
  const std::vector<ql::platform::resources::Info> all = ql::platform::resources::list(h);
  const std::string want = ql::platform::cp1252::upper(ql::platform::cp1252::fromUtf8(run.name));
  for (const auto& r : all) {
    if (r.typeId != 5) continue;
    if (run.name.empty() || (r.name.empty() ? std::to_string(r.nameId) == run.name : r.name == want)) {
      HGLOBAL g = LoadResource(h, r.handle);
      const auto* p = static_cast<const uint8_t*>(LockResource(g));
      tmpl.assign(p, p + r.size);
      UnlockResource(g);
      FreeResource(g);
      return true;
    }
  }
  std::fprintf(stderr, "qltool %s: no dialog %s in %s\n", tool, run.name.empty() ? "at all" : run.name.c_str(),
               run.file.c_str());
  return false;
}

}  // namespace

bool readWholeFile(const std::string& path, std::string& out) {
  std::optional<std::string> text = ql::platform::host::readText(path);
  if (!text) return false;
  out = std::move(*text);
  return true;
}

bool takeDialogOption(const QlArgs& args, size_t& i, DialogRun& run) {
  const std::string& a = args[i];
  const bool more = i + 1 < args.size();
  if (a == "--name" && more) run.name = args[++i];
  else if (a == "--display" && more) run.display = args[++i];
  else if (a == "--input" && more) run.input = args[++i];
  else if (a == "--snapshot" && more) run.snapshot = args[++i];
  else if (a == "--timeout" && more) run.timeout = std::atol(args[++i].c_str());
  else if (run.file.empty() && a.rfind("--", 0) != 0) run.file = a;
  else return false;
  return true;
}

int runDialog(const DialogRun& run, int& result) {
  const char* tool = run.tool.c_str();
  if (!PlatformInitDisplay(run.display.empty() ? nullptr : run.display.c_str(), 800, 600)) {
    std::fprintf(stderr, "qltool %s: cannot open the display '%s'\n", tool, run.display.c_str());
    return 1;
  }
  std::vector<uint8_t> tmpl;
  if (!loadTemplate(run, tmpl)) return 1;
  if (!run.input.empty()) {
    std::string script;
    if (!readWholeFile(run.input, script)) {
      std::fprintf(stderr, "qltool %s: cannot read %s\n", tool, run.input.c_str());
      return 1;
    }
    char err[160];
    if (!PlatformLoadInputScript(script.c_str(), err, sizeof err)) {
      std::fprintf(stderr, "qltool %s: %s: %s\n", tool, run.input.c_str(), err);
      return 1;
    }
  }
  if (run.beforeRun && !run.beforeRun()) return 1;
  g_run = &run;
  g_snapFailed = false;
  PlatformSetDialogLog(printLog);
  result = PlatformDialogBoxSized(0, tmpl.data(), static_cast<DWORD>(tmpl.size()), 0, runnerProc, 0);
  PlatformSetDialogLog(nullptr);
  g_run = nullptr;
  if (run.afterRun) run.afterRun();
  if (result == -1) {
    std::fprintf(stderr, "qltool %s: %s does not hold a dialog template that can be made\n", tool, run.file.c_str());
    return 1;
  }
  return 0;
}

int endDialogRun(const DialogRun& run) {
  PlatformShutdownDisplay();
  if (g_snapFailed) {
    std::fprintf(stderr, "qltool %s: cannot write %s\n", run.tool.c_str(), run.snapshot.c_str());
    return 1;
  }
  return 0;
}

}  // namespace qltool
