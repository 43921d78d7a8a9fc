// Shared pieces of the dialog tests: the writer of dialog templates
// (dlg_template_writer.h), a fixture on the headless display, and the dialog
// log.
#pragma once

#include <string>
#include <vector>

#include "dlg_template_writer.h"
#include "user_test_util.h"

namespace dlgt {

inline std::vector<std::string>& dialogLines() {
  static std::vector<std::string> v;
  return v;
}
inline void logSink(LPCSTR line) { dialogLines().push_back(line); }

// What a dialog procedure saw, for the tests to look at.
struct Seen {
  std::vector<std::pair<WPARAM, LPARAM>> commands;
  HWND initFocus = 0;
  LPARAM initParam = 0;
};
inline Seen& seen() {
  static Seen s;
  return s;
}

// Records commands; ends the dialog on IDOK and IDCANCEL with that id.
inline BOOL recordingDlgProc(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    seen().initFocus = static_cast<HWND>(wParam);
    seen().initParam = lParam;
    return TRUE;
  }
  if (msg == WM_COMMAND) {
    seen().commands.push_back({wParam, lParam});
    if (wParam == IDOK || wParam == IDCANCEL) EndDialog(d, static_cast<int>(wParam));
    return TRUE;
  }
  return FALSE;
}

class DlgTest : public uut::UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    dialogLines().clear();
    seen() = Seen{};
    PlatformSetDialogLog(logSink);
  }
  void TearDown() override {
    for (HWND h : dialogs_)
      if (IsWindow(h)) DestroyWindow(h);
    PlatformSetDialogLog(nullptr);
    PlatformLoadInputScript("", nullptr, 0);
    UserTest::TearDown();
  }

  HWND modeless(const std::vector<uint8_t>& t, DLGPROC proc = recordingDlgProc, LPARAM param = 0, HWND owner = 0) {
    HWND d = PlatformCreateDialogSized(0, t.data(), static_cast<DWORD>(t.size()), owner, proc, param);
    if (d) dialogs_.push_back(d);
    return d;
  }

  // Runs a modal dialog answered by the input script.
  int modal(const std::vector<uint8_t>& t, const char* script, DLGPROC proc = recordingDlgProc, HWND owner = 0) {
    char err[200] = {};
    EXPECT_TRUE(PlatformLoadInputScript(script, err, sizeof err)) << err;
    return PlatformDialogBoxSized(0, t.data(), static_cast<DWORD>(t.size()), owner, proc, 0);
  }

  // Sends a key press (down, translated character, up) through the dialog's
  // keyboard handling, as a modeless dialog's loop would.
  static void key(HWND d, UINT vk) {
    MSG m{GetFocus(), WM_KEYDOWN, vk, 1, 0, {0, 0}};
    if (!IsDialogMessage(d, &m)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
    pump(d);
    MSG up{GetFocus(), WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u), 0, {0, 0}};
    if (!IsDialogMessage(d, &up)) DispatchMessage(&up);
    pump(d);
  }
  static void chr(HWND d, BYTE c, bool alt = false) {
    MSG m{GetFocus(), static_cast<UINT>(alt ? WM_SYSCHAR : WM_CHAR), c, static_cast<LPARAM>(alt ? 0x20000001L : 1L), 0, {0, 0}};
    if (!IsDialogMessage(d, &m)) DispatchMessage(&m);
    pump(d);
  }
  static void pump(HWND d) {
    MSG m;
    int limit = 1000;
    while (limit-- > 0 && PeekMessage(&m, 0, 0, 0, PM_REMOVE))
      if (!IsDialogMessage(d, &m)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
  }

  // Takes messages until the input script is done and the queue is empty,
  // letting the driven clock run on while the script waits.
  static void runScript(const std::string& script) {
    char err[100] = {};
    ASSERT_TRUE(PlatformLoadInputScript(script.c_str(), err, sizeof err)) << err;
    MSG m;
    for (int i = 0; i < 100000; ++i) {
      if (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
        continue;
      }
      if (!PlatformInputPending()) break;
      WaitMessage();
    }
  }

  static std::string text(HWND h) {
    char buf[512] = {};
    GetWindowText(h, buf, sizeof buf);
    return buf;
  }

  bool logged(const std::string& piece) const {
    for (const std::string& l : dialogLines())
      if (l.find(piece) != std::string::npos) return true;
    return false;
  }

  std::vector<HWND> dialogs_;
};

}  // namespace dlgt
