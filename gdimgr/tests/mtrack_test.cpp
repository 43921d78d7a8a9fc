// Mouse tracking: the registered window list and its growth, the hook's
// life, and the enter and leave messages as the pointer moves between
// windows.
#include "ql30utl/mtrack.h"

#include "btn_fixture.h"
#include "ql30utl/libmain.h"

namespace {

using btnt::DisplayTest;
using btnt::Rec;

class Track : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    // A fresh service: no windows, no last window.
    ORVAMTRKUNINIT();
    ASSERT_EQ(ORVAMTRKINIT(ql::utl::libraryInstance()), 0);
    ASSERT_EQ(ORVAMTRKGETMESSAGES(&enter_, &leave_), 0);
  }
  void TearDown() override {
    DisplayTest::TearDown();
    ORVAMTRKUNINIT();
    ORVAMTRKINIT(ql::utl::libraryInstance());
  }

  // (window, message, wParam) of every enter and leave message, in order.
  std::vector<std::tuple<HWND, char, HWND>> crossings() const {
    std::vector<std::tuple<HWND, char, HWND>> v;
    for (const Rec& r : btnt::log())
      if (r.msg == enter_ || r.msg == leave_) v.emplace_back(r.hwnd, r.msg == enter_ ? 'E' : 'L', r.wParam);
    return v;
  }

  UINT enter_ = 0, leave_ = 0;
};

TEST_F(Track, MessagesAreTheRegisteredOnes) {
  EXPECT_EQ(enter_, RegisterWindowMessage("orvamtrkentermsg"));
  EXPECT_EQ(leave_, RegisterWindowMessage("orvamtrkleavemsg"));
  EXPECT_GE(enter_, 0xC000);
  EXPECT_NE(enter_, leave_);
  UINT e = 0;
  EXPECT_EQ(ORVAMTRKGETMESSAGES(&e, nullptr), 0);   // either pointer may be left out
  EXPECT_EQ(e, enter_);
}

TEST_F(Track, ListKeepsOrderGrowsAndClosesUp) {
  std::vector<HWND> w;
  for (int i = 0; i < 33; ++i) w.push_back(recorder(WS_POPUP, 0, 0, 10, 10));
  EXPECT_FALSE(ql::utl::trackHookInstalled());
  EXPECT_EQ(GlobalSize(ql::utl::trackListBlock()), 68u);
  EXPECT_NE(GlobalFlags(ql::utl::trackListBlock()) & GMEM_DDESHARE, 0u);
  for (HWND h : w) ASSERT_EQ(ORVAMTRKHOOK(h), 0);
  EXPECT_EQ(ORVAMTRKHOOK(w[5]), 0);   // a second registration changes nothing
  EXPECT_TRUE(ql::utl::trackHookInstalled());
  EXPECT_GE(GlobalSize(ql::utl::trackListBlock()), 132u);   // 4 + 2 x 64
  HWND got = 0;
  for (UINT i = 0; i < 33; ++i) {
    ASSERT_EQ(ORVAMTRKENUMHOOKS(i, &got), 0);
    EXPECT_EQ(got, w[i]) << i;
  }
  EXPECT_EQ(ORVAMTRKENUMHOOKS(33, &got), 1);
  EXPECT_EQ(ORVAMTRKISHOOKED(w[32]), 0);

  // Taking one out moves the later ones down.
  EXPECT_EQ(ORVAMTRKUNHOOK(w[1]), 0);
  EXPECT_EQ(ORVAMTRKISHOOKED(w[1]), 1);
  ASSERT_EQ(ORVAMTRKENUMHOOKS(1, &got), 0);
  EXPECT_EQ(got, w[2]);
  EXPECT_EQ(ORVAMTRKENUMHOOKS(32, &got), 1);
  EXPECT_EQ(ORVAMTRKUNHOOK(w[1]), 0);   // not registered: nothing happens

  // The hook lives until the last one is out.
  for (size_t i = 0; i < w.size(); ++i) {
    if (i == 1) continue;
    EXPECT_TRUE(ql::utl::trackHookInstalled()) << i;
    ORVAMTRKUNHOOK(w[i]);
  }
  EXPECT_FALSE(ql::utl::trackHookInstalled());
  EXPECT_EQ(ORVAMTRKENUMHOOKS(0, &got), 1);
}

TEST_F(Track, StartAndEnd) {
  HWND a = recorder(WS_POPUP, 0, 0, 10, 10);
  EXPECT_EQ(ORVAMTRKINIT(ql::utl::libraryInstance()), 0);   // already started
  ASSERT_EQ(ORVAMTRKHOOK(a), 0);
  EXPECT_EQ(ORVAMTRKUNINIT(), 0);
  EXPECT_FALSE(ql::utl::trackHookInstalled());
  EXPECT_EQ(ql::utl::trackListBlock(), 0);
  // Without a list nothing can be registered.
  EXPECT_EQ(ORVAMTRKHOOK(a), 1);
  EXPECT_EQ(ORVAMTRKISHOOKED(a), 1);
  HWND got = 0;
  EXPECT_EQ(ORVAMTRKENUMHOOKS(0, &got), 1);
  EXPECT_EQ(ORVAMTRKUNHOOK(a), 0);
  EXPECT_FALSE(ql::utl::trackHookInstalled());
  EXPECT_EQ(ORVAMTRKHOOK(0), 1);
}

TEST_F(Track, PointerCrossingRegisteredWindows) {
  HWND a = recorder(WS_POPUP | WS_VISIBLE, 100, 100, 50, 50);
  HWND b = recorder(WS_POPUP | WS_VISIBLE, 200, 100, 50, 50);
  HWND c = recorder(WS_POPUP | WS_VISIBLE, 300, 100, 50, 50);   // not registered
  ASSERT_EQ(ORVAMTRKHOOK(a), 0);
  ASSERT_EQ(ORVAMTRKHOOK(b), 0);
  drain();
  btnt::log().clear();
  run("move 120 120\nwait 10\nmove 130 130\nwait 10\nmove 220 120\nwait 10\nmove 320 120\nwait 10\nmove 120 120\n");
  using T = std::tuple<HWND, char, HWND>;
  std::vector<T> want = {
      T{a, 'E', 0},   // the first window the hook sees
      T{a, 'L', b}, T{b, 'E', a},
      T{b, 'L', c},   // c hears nothing but becomes the last window
      T{a, 'E', c},
  };
  EXPECT_EQ(crossings(), want);
  for (const Rec& r : btnt::log()) {
    if (r.msg == enter_ || r.msg == leave_) {
      EXPECT_EQ(r.lParam, 0);
    }
  }
}

TEST_F(Track, DestroyedWindowGetsNoLeaveAndStaysListed) {
  HWND a = recorder(WS_POPUP | WS_VISIBLE, 100, 100, 50, 50);
  HWND b = recorder(WS_POPUP | WS_VISIBLE, 200, 100, 50, 50);
  ASSERT_EQ(ORVAMTRKHOOK(a), 0);
  ASSERT_EQ(ORVAMTRKHOOK(b), 0);
  drain();
  run("move 120 120\n");
  btnt::log().clear();
  DestroyWindow(a);
  run("move 220 120\n");
  using T = std::tuple<HWND, char, HWND>;
  EXPECT_EQ(crossings(), (std::vector<T>{T{b, 'E', a}}));
  EXPECT_EQ(ORVAMTRKISHOOKED(a), 0);   // until it is taken out
  ORVAMTRKUNHOOK(a);
  EXPECT_EQ(ORVAMTRKISHOOKED(a), 1);
}

UINT g_selfLeave = 0;
int g_otherHookCalls = 0;

LRESULT selfLeavingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (g_selfLeave && msg == g_selfLeave) ORVAMTRKUNHOOK(hwnd);
  return btnt::recordingProc(hwnd, msg, wParam, lParam);
}

LRESULT countingHook(int code, WPARAM wParam, LPARAM lParam) {
  ++g_otherHookCalls;
  return CallNextHookEx(0, code, wParam, lParam);
}

TEST_F(Track, LastWindowLeavingInItsHandlerEndsTheHookAndKeepsTheChain) {
  // A window that leaves the service on its leave message, as the bitmap
  // buttons do: the hook goes with it, inside its own call, and a hook
  // installed before it still gets the call passed on.
  g_selfLeave = leave_;
  WNDCLASS wc{};
  wc.lpfnWndProc = selfLeavingProc;
  wc.lpszClassName = "QlTrackSelfLeaving";
  RegisterClass(&wc);
  HWND a = track(CreateWindow("QlTrackSelfLeaving", "", WS_POPUP | WS_VISIBLE, 100, 100, 50, 50, 0, 0, 0, nullptr));
  HHOOK other = SetWindowsHookEx(WH_MOUSE, countingHook, 0, 0);
  ASSERT_NE(other, 0);
  ASSERT_EQ(ORVAMTRKHOOK(a), 0);   // installed after the other: called first
  drain();
  run("move 120 120\n");
  ASSERT_TRUE(ql::utl::trackHookInstalled());
  g_otherHookCalls = 0;
  btnt::log().clear();
  run("move 10 10\n");
  EXPECT_EQ(recsOf(a, leave_).size(), 1u);
  EXPECT_FALSE(ql::utl::trackHookInstalled());
  EXPECT_EQ(ORVAMTRKISHOOKED(a), 1);
  EXPECT_GE(g_otherHookCalls, 1);
  btnt::log().clear();
  run("move 120 120\n");   // no hook: nothing is sent
  EXPECT_TRUE(recsOf(a, enter_).empty());
  UnhookWindowsHookEx(other);
  g_selfLeave = 0;
}

}  // namespace
