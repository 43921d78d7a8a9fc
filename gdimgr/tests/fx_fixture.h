// Shared setup of the transition effect tests: a driven clock, an old and a
// new picture in memory DCs, and descriptions with DC callbacks.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/surface.h"
#include "platform/user.h"
#include "ql30utl/fx.h"

namespace fxtest {

inline DWORD g_now = 1000;
inline DWORD fakeTicks() { return g_now; }
inline void advanceClock(DWORD ms) { g_now += ms == 0xFFFFFFFFu ? 30 : ms; }

constexpr COLORREF kOld = RGB(10, 20, 30);
constexpr COLORREF kNew = RGB(200, 100, 50);

struct Notice {
  WORD flags;
  HGLOBAL info;
};
inline std::vector<Notice> g_notices;
inline void recordNotice(DWORD, WORD flags, HGLOBAL info) { g_notices.push_back(Notice{flags, info}); }
inline int g_requests = 0, g_releases = 0;
inline HDC g_handOut = 0;
inline HDC requestDC(DWORD, HGLOBAL) {
  ++g_requests;
  return g_handOut;
}
inline void releaseDC(DWORD, HDC, HGLOBAL) { ++g_releases; }

// A memory DC of its own bitmap, filled with one colour.
struct Canvas {
  HDC dc = 0;
  HBITMAP bitmap = 0;
  HGDIOBJ old = 0;
  int w = 0, h = 0;
  Canvas(HDC screen, int width, int height, COLORREF fill) : w(width), h(height) {
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, w, h);
    old = SelectObject(dc, bitmap);
    paint(fill);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  void paint(COLORREF c) {
    SelectClipRgn(dc, 0);
    HBRUSH b = CreateSolidBrush(c);
    RECT all{0, 0, static_cast<int16_t>(w), static_cast<int16_t>(h)};
    FillRect(dc, &all, b);
    DeleteObject(b);
  }
  // Effects leave their clip on the DC; pixels are read without it.
  COLORREF at(int x, int y) const {
    SelectClipRgn(dc, 0);
    return GetPixel(dc, x, y) & 0xFFFFFF;
  }
  // Pixels of one colour in a rectangle.
  int count(COLORREF c, int l, int t, int r, int b) const {
    int n = 0;
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) n += at(x, y) == c;
    return n;
  }
};

class FxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now = 1000;
    PlatformSetTickSource(fakeTicks);
    PlatformSetWaitHook(advanceClock);
    g_notices.clear();
    g_requests = g_releases = 0;
    screen_ = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    ORVAQLNFXCLEARTASK(1);
    // Let any timer messages left go by.
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    }
    DeleteDC(screen_);
    PlatformSetWaitHook(nullptr);
    PlatformSetTickSource(nullptr);
    g_handOut = 0;
  }
  // A description with the notify callback taking every flag.
  HGLOBAL describe(WORD type, WORD style = 0, WORD direction = 0, WORD speed = 1, DWORD duration = 0) {
    HGLOBAL h = ORVAQLNFXSETTYPE(0, type);
    ORVAQLNFXSETSTYLE(h, style);
    ORVAQLNFXSETDIRECTION(h, direction);
    ORVAQLNFXSETSPEED(h, speed, duration);
    ORVAQLNFXSETNOTIFY(h, 1);
    ORVAQLNFXSETNOTIFYCALLBACK(h, recordNotice, 7, 0xFFFF);
    return h;
  }
  // Makes the description run from the timer, drawing on `dst`.
  void makeAsync(HGLOBAL h, HDC dst) {
    g_handOut = dst;
    ORVAQLNFXSETDCREQCALLBACK(h, requestDC, 7);
    ORVAQLNFXSETDCRELCALLBACK(h, releaseDC, 7);
  }
  // One timer tick at `ms` after now.
  void tickAfter(DWORD ms) {
    g_now += ms;
    LPFXTIMERPROC(0, WM_TIMER, 0, g_now);
  }
  WORD flagsSeen() const {
    WORD f = 0;
    for (const auto& n : g_notices) f = static_cast<WORD>(f | n.flags);
    return f;
  }
  HDC screen_ = 0;
};

}  // namespace fxtest
