// Shared fixture of the tracking and bitmap button tests: the headless
// display at 640x480 with a clock the tests drive, a window class that records
// the messages it gets, input scripts, and module images holding bitmaps.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/windows.h"

namespace btnt {

struct Rec {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
};

inline std::vector<Rec>& log() {
  static std::vector<Rec> v;
  return v;
}

inline DWORD& now() {
  static DWORD t = 200000;
  return t;
}
inline DWORD fakeClock() { return now(); }
inline void waitHook(DWORD ms) {
  if (ms != 0xFFFFFFFFu) now() += ms;
}

inline LRESULT recordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  log().push_back(Rec{hwnd, msg, wParam, lParam, GetTickCount()});
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

constexpr const char* kRecorder = "QlBtnTestRecorder";

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PlatformInitDisplay("headless", 640, 480));
    PlatformSetTickSource(fakeClock);
    PlatformSetWaitHook(waitHook);
    WNDCLASS wc{};
    wc.lpfnWndProc = recordingProc;
    wc.hbrBackground = COLOR_WINDOW + 1;
    wc.lpszClassName = kRecorder;
    RegisterClass(&wc);   // 0 once it exists
    drain();
    log().clear();
  }

  void TearDown() override {
    ReleaseCapture();
    for (auto it = made_.rbegin(); it != made_.rend(); ++it)
      if (IsWindow(*it)) DestroyWindow(*it);
    drain();
    // The next fixture gets the real clock back: a dialog script's `wait`
    // counts real ticks, and a frozen fake clock would never let it end.
    PlatformSetWaitHook(nullptr);
    PlatformSetTickSource(nullptr);
  }

  HWND track(HWND h) {
    if (h) made_.push_back(h);
    return h;
  }

  HWND recorder(DWORD style, int x, int y, int cx, int cy, HWND parent = 0) {
    return track(CreateWindow(kRecorder, "", style, x, y, cx, cy, parent, 0, 0, nullptr));
  }

  static void drain(int limit = 10000) {
    MSG m;
    while (limit-- > 0 && PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }

  // Runs an input script to its end, dispatching everything it causes.
  static void run(const char* script) {
    char err[128] = "";
    ASSERT_TRUE(PlatformLoadInputScript(script, err, sizeof err)) << err;
    MSG m;
    while (GetMessage(&m, 0, 0, 0)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
    // A pause after each script: the next one's first press never makes a
    // double click with this one's last.
    now() += 1000;
  }

  static std::vector<Rec> recsOf(HWND hwnd, UINT msg) {
    std::vector<Rec> v;
    for (const Rec& r : log())
      if (r.hwnd == hwnd && r.msg == msg) v.push_back(r);
    return v;
  }

 private:
  std::vector<HWND> made_;
};

// A packed DIB, 24 bits a pixel, bottom-up; colour(x, y) as 0x00BBGGRR.
inline std::string packedDib(int w, int h, const std::function<COLORREF(int, int)>& colour) {
  const int stride = (w * 3 + 3) & ~3;
  std::string d(40 + static_cast<size_t>(stride) * h, '\0');
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) d[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  put32(0, 40);
  put32(4, static_cast<uint32_t>(w));
  put32(8, static_cast<uint32_t>(h));
  d[12] = 1;
  d[14] = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      COLORREF c = colour(x, y);
      size_t at = 40 + static_cast<size_t>(h - 1 - y) * stride + static_cast<size_t>(x) * 3;
      d[at] = static_cast<char>(GetBValue(c));
      d[at + 1] = static_cast<char>(GetGValue(c));
      d[at + 2] = static_cast<char>(GetRValue(c));
    }
  return d;
}

// A module image (the layout of docs/resources.md) holding bitmap resources
// (type 2) under the names given, registered under the module name.
inline HINSTANCE registerBitmaps(const char* module, const std::map<std::string, std::string>& bitmaps) {
  std::string pool;
  std::vector<uint32_t> keys;
  for (const auto& [name, data] : bitmaps) {
    keys.push_back(0x80000000u | static_cast<uint32_t>(pool.size()));
    pool += static_cast<char>(name.size());
    pool += name;
  }
  const size_t r = bitmaps.size();
  std::vector<BYTE> img(24 + 16 + 16 * r, 0);
  const size_t poolAt = img.size();
  img.insert(img.end(), pool.begin(), pool.end());
  while (img.size() % 4) img.push_back(0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) img[at + i] = static_cast<BYTE>((v >> (8 * i)) & 0xFF);
  };
  std::memcpy(img.data(), "QLRS", 4);
  img[4] = 1;
  put32(8, 1);
  put32(12, static_cast<uint32_t>(r));
  put32(16, static_cast<uint32_t>(poolAt));
  put32(20, static_cast<uint32_t>(pool.size()));
  put32(24, 2);
  put32(28, 0);
  put32(32, static_cast<uint32_t>(r));
  size_t i = 0;
  for (const auto& [name, data] : bitmaps) {
    const size_t at = img.size();
    img.insert(img.end(), data.begin(), data.end());
    while (img.size() % 4) img.push_back(0);
    const size_t e = 40 + 16 * i;
    put32(e, keys[i]);
    put32(e + 4, static_cast<uint32_t>(at));
    put32(e + 8, static_cast<uint32_t>(data.size()));
    ++i;
  }
  return PlatformRegisterModule(module, img.data(), static_cast<DWORD>(img.size()));
}

}  // namespace btnt
