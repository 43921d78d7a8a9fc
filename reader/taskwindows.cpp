// Disabling the reader's other windows while one window is modal, and giving
// them back. Each disabling pushes the set of windows it disabled; giving
// back pops the most recent set and enables exactly those windows (a window
// that was disabled already stays so, a window destroyed meanwhile is passed
// over). The idle work gives back every set left over once no script runs.
#include <vector>

#include "platform/kernel.h"
#include "platform/user.h"
#include "reader/shell.h"

namespace {

std::vector<std::vector<HWND>> g_sets;

struct Collect {
  HWND keep;
  std::vector<HWND>* into;
};

BOOL collect(HWND hwnd, LPARAM lParam) {
  auto* c = static_cast<Collect*>(PlatformPtrFromLParam(lParam));
  if (hwnd != c->keep && IsWindowEnabled(hwnd) && IsWindowVisible(hwnd)) c->into->push_back(hwnd);
  return TRUE;
}

}  // namespace

namespace ql::reader {

size_t disabledSetCount() { return g_sets.size(); }

void resetDisabledSetsForTesting() { g_sets.clear(); }

}  // namespace ql::reader

extern "C" {

// fRestore 0: disables every enabled, visible top-level window of the
// reader's task but `keep` and stacks the set; fRestore 1: enables the most
// recent set again. TRUE when there was something to do.
BOOL APPDISABLETASKWINDOWS(HWND keep, BOOL fRestore) {
  if (fRestore) {
    if (g_sets.empty()) return FALSE;
    std::vector<HWND> set = std::move(g_sets.back());
    g_sets.pop_back();
    for (HWND w : set)
      if (IsWindow(w)) EnableWindow(w, TRUE);
    return TRUE;
  }
  std::vector<HWND> set;
  Collect c{keep, &set};
  LPARAM token = PlatformLParamFromPtr(&c);
  EnumTaskWindows(GetCurrentTask(), collect, token);
  PlatformReleaseLParam(token);
  for (HWND w : set) EnableWindow(w, FALSE);
  g_sets.push_back(std::move(set));
  return TRUE;
}

}  // extern "C"
