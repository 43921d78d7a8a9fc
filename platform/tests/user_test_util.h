// Shared fixture of the window layer tests: the headless display at 640x480,
// a clock the tests drive, and a window class whose procedure records
// every message.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include "platform/windows.h"

namespace uut {

struct Rec {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

inline std::vector<Rec>& log() {
  static std::vector<Rec> v;
  return v;
}

// Per-window extra handling: return true to answer with *result.
using Handler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>;
inline std::map<HWND, Handler>& handlers() {
  static std::map<HWND, Handler> m;
  return m;
}
inline Handler& pendingHandler() {   // for the window being created
  static Handler h;
  return h;
}

inline LRESULT recordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  log().push_back(Rec{hwnd, msg, wParam, lParam});
  if (msg == WM_NCCREATE && pendingHandler()) handlers()[hwnd] = pendingHandler();
  auto it = handlers().find(hwnd);
  if (it != handlers().end()) {
    Handler h = it->second;
    LRESULT r = 0;
    if (h(hwnd, msg, wParam, lParam, &r)) return r;
  }
  if (msg == WM_NCDESTROY) handlers().erase(hwnd);
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

inline DWORD& now() {
  static DWORD t = 100000;
  return t;
}
inline DWORD fakeClock() { return now(); }
inline std::vector<DWORD>& waits() {
  static std::vector<DWORD> v;
  return v;
}
inline void waitHook(DWORD ms) {
  waits().push_back(ms);
  if (ms != 0xFFFFFFFFu) now() += ms;
}

constexpr const char* kClass = "QlTestWindow";
constexpr const char* kDblClass = "QlTestDblClk";

class UserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PlatformInitDisplay("headless", 640, 480));
    PlatformSetTickSource(fakeClock);
    PlatformSetWaitHook(waitHook);
    WNDCLASS wc{};
    wc.lpfnWndProc = recordingProc;
    wc.cbWndExtra = 8;
    wc.cbClsExtra = 4;
    wc.hbrBackground = COLOR_WINDOW + 1;
    wc.lpszClassName = kClass;
    RegisterClass(&wc);   // 0 once it exists
    wc.style = CS_DBLCLKS;
    wc.lpszClassName = kDblClass;
    RegisterClass(&wc);
    drain();
    log().clear();
    waits().clear();
  }

  // Loads a headless input script (failing the test when it does not load)
  // and runs the message loop until the script's quit; with an accelerator
  // table, its keys become commands to `accelWindow` first.
  void run(const std::string& script, HWND accelWindow = 0, HACCEL accel = 0) {
    char err[128] = "";
    ASSERT_TRUE(PlatformLoadInputScript(script.c_str(), err, sizeof err)) << err;
    MSG m;
    while (GetMessage(&m, 0, 0, 0)) {
      if (accel && TranslateAccelerator(accelWindow, accel, &m)) continue;
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }

  void TearDown() override {
    for (HWND h : made_)
      if (IsWindow(h)) DestroyWindow(h);
    for (HHOOK h : hooks_) UnhookWindowsHookEx(h);
    drain();
    ReleaseCapture();
    pendingHandler() = nullptr;
    PlatformSetWaitHook(nullptr);
  }

  HWND make(DWORD style, int x, int y, int cx, int cy, HWND parent = 0, WORD id = 0, Handler h = nullptr,
            const char* cls = kClass, const char* title = "Test") {
    pendingHandler() = std::move(h);
    HWND hwnd = CreateWindow(cls, title, style, x, y, cx, cy, parent, id, 0, nullptr);
    pendingHandler() = nullptr;
    if (hwnd) made_.push_back(hwnd);
    return hwnd;
  }

  HHOOK hook(int type, HOOKPROC proc) {
    HHOOK h = SetWindowsHookEx(type, proc, 0, 0);
    if (h) hooks_.push_back(h);
    return h;
  }

  // Takes and dispatches everything that is waiting, paint included.
  static void drain(int limit = 10000) {
    MSG m;
    while (limit-- > 0 && PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }

  static std::vector<UINT> messagesOf(HWND hwnd) {
    std::vector<UINT> v;
    for (const Rec& r : log())
      if (r.hwnd == hwnd) v.push_back(r.msg);
    return v;
  }

  static std::vector<Rec> recsOf(HWND hwnd, UINT msg) {
    std::vector<Rec> v;
    for (const Rec& r : log())
      if (r.hwnd == hwnd && r.msg == msg) v.push_back(r);
    return v;
  }

  static long indexOf(const std::vector<UINT>& v, UINT msg) {
    auto it = std::find(v.begin(), v.end(), msg);
    return it == v.end() ? -1 : static_cast<long>(it - v.begin());
  }

  std::vector<HWND> made_;
  std::vector<HHOOK> hooks_;
};

}  // namespace uut
