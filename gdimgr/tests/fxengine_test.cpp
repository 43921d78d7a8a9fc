/*
 * Runs transition effects from start to end on small memory canvases and checks pixels, notices,
 * frame counts and clean-up. Time is a fake clock: synchronous runs move it through the wait hook,
 * asynchronous ones through explicit ticks or dispatched timer messages. A description without DC
 * callbacks is drawn inside the create call; one with them is drawn later, on the DC that the
 * request callback hands out. Every description is destroyed at the end of its use, in some tests
 * while its effect is still running.
 */
#include <gtest/gtest.h>

#include "fx_fixture.h"
#include "platform/kernel.h"
#include "platform/surface.h"
#include "platform/user.h"
#include "ql30utl/fx.h"
#include "ql30utl/fxeffect.h"

namespace {

using fxtest::Canvas;
using fxtest::g_notices;
using fxtest::g_now;
using fxtest::kNew;
using fxtest::kOld;

class FxEngine : public fxtest::FxTest {};

TEST_F(FxEngine, WithoutDcCallbacksItRunsSynchronously) {
  Canvas dst(screen_, 50, 40, kOld), src(screen_, 50, 40, kNew);
  HGLOBAL h = describe(1, 2);
  // A new description asks for an asynchronous run; the create call clears that flag itself when
  // it finds no DC callbacks.
  ASSERT_EQ(ORVAQLNFXGETASYNC(h), 1);
  const DWORD start = g_now;
  EXPECT_TRUE(ORVAQLNFXCREATE(dst.dc, 0, 0, 50, 40, src.dc, 0, 0, SRCCOPY, h));
  EXPECT_EQ(ORVAQLNFXGETASYNC(h), 0);
  EXPECT_EQ(dst.count(kNew, 0, 0, 50, 40), 2000);
  // 19 frames over 1900 ms of the clock, waited for in 30 ms sleeps.
  EXPECT_GE(g_now - start, 1900u);
  // The clock moves only in the sleeps of the run, so it can pass the end by no more than one
  // sleep of 30 ms.
  EXPECT_LE(g_now - start, 1930u);
  ASSERT_GE(g_notices.size(), 2u);
  EXPECT_EQ(g_notices.front().flags, FXN_STARTED);
  EXPECT_EQ(g_notices.back().flags, FXN_DONE);
  EXPECT_EQ(g_notices.back().info, h);
  int frames = 0;
  for (const auto& n : g_notices) frames += n.flags == FXN_FRAME;
  EXPECT_EQ(frames, 19);
  // The effect is gone once the call returns.
  EXPECT_FALSE(ORVAQLNFXSTEP(h));
  ORVAQLNFXDESTROYINFO(h);
}

TEST_F(FxEngine, TypesWithoutClassMakeAPlainCopy) {
  for (WORD type : {0, 11, 14, 15, 16, 18, 21, 200}) {
    Canvas dst(screen_, 20, 20, kOld), src(screen_, 20, 20, kNew);
    g_notices.clear();
    HGLOBAL h = describe(type);
    // FALSE means that no effect ran, not that nothing was drawn: the destination still gets the
    // new picture, and one notice tells the caller so.
    EXPECT_FALSE(ORVAQLNFXCREATE(dst.dc, 0, 0, 20, 20, src.dc, 0, 0, SRCCOPY, h)) << type;
    EXPECT_EQ(dst.count(kNew, 0, 0, 20, 20), 400) << type;
    ASSERT_EQ(g_notices.size(), 1u) << type;
    EXPECT_EQ(g_notices[0].flags, FXN_PLAINCOPY) << type;
    ORVAQLNFXDESTROYINFO(h);
  }
}

TEST_F(FxEngine, NotificationsFollowTheirMasks) {
  Canvas dst(screen_, 20, 20, kOld), src(screen_, 20, 20, kNew);
  HGLOBAL h = describe(1, 2, 0, 2);
  // This replaces the callback and the full mask set by describe, so the started and frame notices
  // are filtered out.
  ORVAQLNFXSETNOTIFYCALLBACK(h, fxtest::recordNotice, 0, FXN_DONE);
  ORVAQLNFXCREATE(dst.dc, 0, 0, 20, 20, src.dc, 0, 0, SRCCOPY, h);
  ASSERT_EQ(g_notices.size(), 1u);
  EXPECT_EQ(g_notices[0].flags, FXN_DONE);
  // With the notify flag off nothing goes out.
  g_notices.clear();
  ORVAQLNFXSETNOTIFY(h, 0);
  ORVAQLNFXCREATE(dst.dc, 0, 0, 20, 20, src.dc, 0, 0, SRCCOPY, h);
  EXPECT_TRUE(g_notices.empty());
  ORVAQLNFXDESTROYINFO(h);
}

// The count is duration times rate, rounded down: 1900 ms at 10 frames a second gives 19, at 30 a
// second 57. A custom 150 ms gives 1 and 50 ms gives 0.
TEST_F(FxEngine, FrameCountsBySpeedAndRate) {
  struct Case {
    WORD speed;
    DWORD duration;
    WORD rate;
    DWORD frames;
  } cases[] = {
      {1, 0, 0, 19},    {0, 0, 0, 39},          {2, 0, 20, 18},      {3, 150, 0, 1},
      {3, 50, 0, 0},    {3, 0, 0, 19},          {7, 0, 0, 19},       {1, 0, 30, 57},
      // A negative or an overlong custom duration is taken as the default, or cut to a minute.
      {3, 0xFFFFFFF0u, 0, 19}, {3, 1000000000u, 0, 599},
  };
  Canvas dst(screen_, 40, 40, kOld), src(screen_, 40, 40, kNew);
  for (const auto& c : cases) {
    HGLOBAL h = describe(1, 2, 0, c.speed, c.duration);
    ORVAQLNFXSETFRAMERATE(h, c.rate);
    // With the DC callbacks the create call returns before the run is over, so the frames left can
    // still be read.
    makeAsync(h, dst.dc);
    ASSERT_TRUE(ORVAQLNFXCREATE(dst.dc, 0, 0, 40, 40, src.dc, 0, 0, SRCCOPY, h));
    DWORD left = 12345;
    EXPECT_TRUE(ORVAQLNFXSTATUS(h, 4, &left));
    EXPECT_EQ(left, c.frames) << c.speed << " " << c.duration << " " << c.rate;
    ORVAQLNFXDESTROYINFO(h);
  }
}

TEST_F(FxEngine, ZeroFramesGoStraightToTheFinalPicture) {
  Canvas dst(screen_, 30, 30, kOld), src(screen_, 30, 30, kNew);
  for (WORD type : {1, 3, 4}) {
    // The canvas is shared by the three types; without repainting, the final picture of one would
    // let the next pass unseen.
    dst.paint(kOld);
    HGLOBAL h = describe(type, 1, 0, 3, 40);  // no frame at 10 or 20 per second
    const DWORD start = g_now;
    EXPECT_TRUE(ORVAQLNFXCREATE(dst.dc, 0, 0, 30, 30, src.dc, 0, 0, SRCCOPY, h));
    EXPECT_EQ(dst.count(kNew, 0, 0, 30, 30), 900) << type;
    EXPECT_EQ(g_now, start) << type;  // the first step drew the final picture
    ORVAQLNFXDESTROYINFO(h);
  }
}

TEST_F(FxEngine, AsynchronousEffectRunsFromTheTimer) {
  Canvas dst(screen_, 40, 20, kOld), src(screen_, 40, 20, kNew);
  HGLOBAL h = describe(1, 3);  // wipe from the left
  makeAsync(h, dst.dc);
  ASSERT_TRUE(ORVAQLNFXCREATE(dst.dc, 0, 0, 40, 20, src.dc, 0, 0, SRCCOPY, h));
  EXPECT_EQ(dst.count(kNew, 0, 0, 40, 20), 0);  // nothing drawn yet
  EXPECT_EQ(g_notices.size(), 1u);              // started
  // Drive the timer through the message queue.
  MSG m;
  int ticks = 0;
  while (ticks < 200) {
    g_now += 30;
    // The clock is moved before the look into the queue, so a live timer is due each time. An
    // empty queue therefore means that the timer was stopped; 200 only bounds the loop.
    if (!PeekMessage(&m, 0, WM_TIMER, WM_TIMER, PM_REMOVE)) break;
    DispatchMessage(&m);
    ++ticks;
    if (ticks == 32) {
      // About half way (960 ms of 1900): the left half is new, the right old.
      EXPECT_EQ(dst.at(5, 10), kNew);
      EXPECT_EQ(dst.at(35, 10), kOld);
      DWORD ms = 0, drawn = 0;
      EXPECT_TRUE(ORVAQLNFXSTATUS(h, 1, &ms));
      EXPECT_EQ(ms, 960u);
      EXPECT_TRUE(ORVAQLNFXSTATUS(h, 2, &drawn));
      // 19 frames over 1900 ms are 100 ms each, so 960 ms hold 9 whole frames.
      EXPECT_EQ(drawn, 9u);
      // Query 3 succeeds but writes nothing; the preset 42 makes a stray write visible.
      DWORD untouched = 42;
      EXPECT_TRUE(ORVAQLNFXSTATUS(h, 3, &untouched));
      EXPECT_EQ(untouched, 42u);
    }
  }
  // The timer stopped by itself one tick after the effect ended.
  EXPECT_GT(ticks, 60);
  // At 30 ms a tick, 1900 ms are passed on tick 64, and one more tick stops the timer.
  EXPECT_LT(ticks, 70);
  EXPECT_EQ(dst.count(kNew, 0, 0, 40, 20), 800);
  EXPECT_EQ(fxtest::g_requests, fxtest::g_releases);
  EXPECT_EQ(g_notices.back().flags, FXN_DONE);
  // The ended effect stays attached until the description goes.
  EXPECT_TRUE(ORVAQLNFXSTEP(h));
  EXPECT_TRUE(ORVAQLNFXDESTROYFX(h));
  EXPECT_FALSE(ORVAQLNFXSTEP(h));
  ORVAQLNFXDESTROYINFO(h);
}

TEST_F(FxEngine, PausedAsynchronousEffectDrawsNothingUntilResumed) {
  Canvas dst(screen_, 40, 20, kOld), src(screen_, 40, 20, kNew);
  HGLOBAL h = describe(1, 3, 0, 2);
  makeAsync(h, dst.dc);
  ORVAQLNFXSETPAUSEFIRST(h, 1);
  ASSERT_TRUE(ORVAQLNFXCREATE(dst.dc, 0, 0, 40, 20, src.dc, 0, 0, SRCCOPY, h));
  // These ticks add up to 1500 ms, longer than the 18 frames at 20 a second that this speed takes.
  for (int i = 0; i < 50; ++i) tickAfter(30);
  EXPECT_EQ(dst.count(kNew, 0, 0, 40, 20), 0);
  // A paused tick does not even ask for a DC, so the callbacks stay unused until the resume.
  EXPECT_EQ(fxtest::g_requests, 0);
  EXPECT_TRUE(ORVAQLNFXRESUME(h));
  tickAfter(30);
  EXPECT_EQ(dst.count(kNew, 0, 0, 40, 20), 800);  // long overdue: the final picture at once
  EXPECT_FALSE(ORVAQLNFXPAUSE(0));
  ORVAQLNFXDESTROYINFO(h);
}

TEST_F(FxEngine, PausedSynchronousEffectStillEnds) {
  Canvas dst(screen_, 20, 20, kOld), src(screen_, 20, 20, kNew);
  HGLOBAL h = describe(2);
  // The create call drives a synchronous run itself, so a pause that held back its frames would
  // keep the call from returning.
  ORVAQLNFXSETPAUSEFIRST(h, 1);
  EXPECT_TRUE(ORVAQLNFXCREATE(dst.dc, 0, 0, 20, 20, src.dc, 0, 0, SRCCOPY, h));
  EXPECT_EQ(dst.count(kNew, 0, 0, 20, 20), 400);
  ORVAQLNFXDESTROYINFO(h);
}

TEST_F(FxEngine, MissingDestinationEndsWithAnError) {
  Canvas dst(screen_, 20, 20, kOld), src(screen_, 20, 20, kNew);
  HGLOBAL h = describe(1, 3);
  // The request callback will hand out 0. Creation still succeeds, and the failure is reported
  // later by a notice from the timer run.
  makeAsync(h, 0);
  ASSERT_TRUE(ORVAQLNFXCREATE(dst.dc, 0, 0, 20, 20, src.dc, 0, 0, SRCCOPY, h));
  tickAfter(200);
  tickAfter(30);
  EXPECT_EQ(g_notices.back().flags, FXN_ERROR);
  EXPECT_EQ(dst.count(kNew, 0, 0, 20, 20), 0);
  ORVAQLNFXDESTROYINFO(h);
}

TEST_F(FxEngine, NewRunOfTheSameDescriptionReplacesTheOldOne) {
  Canvas dst(screen_, 20, 20, kOld), src(screen_, 20, 20, kNew);
  HGLOBAL h = describe(1, 3);
  makeAsync(h, dst.dc);
  ASSERT_TRUE(ORVAQLNFXCREATE(dst.dc, 0, 0, 20, 20, src.dc, 0, 0, SRCCOPY, h));
  tickAfter(500);
  ASSERT_TRUE(ORVAQLNFXCREATE(dst.dc, 0, 0, 20, 20, src.dc, 0, 0, SRCCOPY, h));
  // The preset 99 shows that the status call really wrote the 0 of a run started afresh.
  DWORD drawn = 99;
  ORVAQLNFXSTATUS(h, 2, &drawn);
  EXPECT_EQ(drawn, 0u);
  ORVAQLNFXDESTROYINFO(h);  // mid-run: list entry and effect go with it
  // Ticks after the destruction must find no entry that still points to the freed description.
  tickAfter(30);
  tickAfter(30);
}

// A callback that destroys the description while its effect draws a frame.
HGLOBAL g_victim = 0;
// The handle is cleared before the destruction, so a further notice cannot destroy it twice. The
// test also reads the 0 as proof that the callback ran.
void destroyOnFrame(DWORD, WORD flags, HGLOBAL h) {
  if ((flags & FXN_FRAME) && h == g_victim) {
    g_victim = 0;
    ORVAQLNFXDESTROYINFO(h);
  }
}

TEST_F(FxEngine, DescriptionDestroyedDuringItsOwnFrame) {
  Canvas dst(screen_, 20, 20, kOld), src(screen_, 20, 20, kNew);
  HGLOBAL h = describe(1, 3);
  makeAsync(h, dst.dc);
  ORVAQLNFXSETNOTIFYCALLBACK(h, destroyOnFrame, 0, 0xFFFF);
  g_victim = h;
  ASSERT_TRUE(ORVAQLNFXCREATE(dst.dc, 0, 0, 20, 20, src.dc, 0, 0, SRCCOPY, h));
  // Frames are 100 ms apart here, so 150 ms makes one due and its notice destroys the description
  // in the middle of the tick.
  tickAfter(150);
  EXPECT_EQ(g_victim, 0);
  tickAfter(30);
  tickAfter(30);
  // The DC requested for the interrupted frame must be given back although its description is
  // gone.
  EXPECT_EQ(fxtest::g_requests, fxtest::g_releases);
}

TEST_F(FxEngine, EachTaskKeepsItsOwnTimer) {
  Canvas a(screen_, 20, 20, kOld), b(screen_, 20, 20, kOld), src(screen_, 20, 20, kNew);
  const HTASK before = GetCurrentTask();
  PlatformSetCurrentTask(0x51);
  HGLOBAL ha = describe(1, 3);
  makeAsync(ha, a.dc);
  ASSERT_TRUE(ORVAQLNFXCREATE(a.dc, 0, 0, 20, 20, src.dc, 0, 0, SRCCOPY, ha));
  PlatformSetCurrentTask(0x52);
  HGLOBAL hb = describe(1, 3);
  ASSERT_TRUE(ORVAQLNFXSETDCREQCALLBACK(hb, [](DWORD, HGLOBAL) -> HDC { return fxtest::g_handOut; }, 0));
  ORVAQLNFXSETDCRELCALLBACK(hb, fxtest::releaseDC, 0);
  ASSERT_TRUE(ORVAQLNFXCREATE(b.dc, 0, 0, 20, 20, src.dc, 0, 0, SRCCOPY, hb));
  // Task 0x51 clears its effects: its timer goes, task 0x52's runs on.
  PlatformSetCurrentTask(0x51);
  EXPECT_TRUE(ORVAQLNFXCLEARTASK(1));
  PlatformSetCurrentTask(0x52);
  // The DC to hand out is shared by both tasks and was set to the first canvas; unless it is
  // switched before the ticks, the second effect would draw there.
  fxtest::g_handOut = b.dc;
  MSG m;
  int ticks = 0;
  while (ticks < 200) {
    g_now += 30;
    if (!PeekMessage(&m, 0, WM_TIMER, WM_TIMER, PM_REMOVE)) break;
    PlatformSetCurrentTask(0x53);  // whoever is current, the timer knows its task
    DispatchMessage(&m);
    ++ticks;
  }
  EXPECT_GT(ticks, 60);
  EXPECT_EQ(b.count(kNew, 0, 0, 20, 20), 400);
  EXPECT_EQ(a.count(kNew, 0, 0, 20, 20), 0);
  // Each description is destroyed with its own task current. The first task is restored last,
  // because the fixture's TearDown clears the effects of the current task.
  PlatformSetCurrentTask(0x51);
  ORVAQLNFXDESTROYINFO(ha);
  PlatformSetCurrentTask(0x52);
  ORVAQLNFXDESTROYINFO(hb);
  PlatformSetCurrentTask(before);
}

TEST_F(FxEngine, StatusAndControlsWithoutEffect) {
  HGLOBAL h = describe(1);
  // Failed status calls must leave the caller's value alone, which the check for 3 below confirms.
  DWORD v = 3;
  EXPECT_FALSE(ORVAQLNFXSTATUS(h, 1, &v));
  EXPECT_FALSE(ORVAQLNFXSTATUS(0, 1, &v));
  EXPECT_FALSE(ORVAQLNFXPAUSE(h));
  EXPECT_FALSE(ORVAQLNFXRESUME(h));
  EXPECT_FALSE(ORVAQLNFXSTEP(h));
  EXPECT_FALSE(ORVAQLNFXSEEK(h, 10, 1));
  EXPECT_EQ(v, 3u);
  EXPECT_TRUE(ORVAQLNFXINIT(0));
  EXPECT_TRUE(ORVAQLNFXEXIT());
  ORVAQLNFXDESTROYINFO(h);
}

TEST_F(FxEngine, NoDrawingObjectsLeftBehind) {
  Canvas dst(screen_, 64, 48, kOld), src(screen_, 64, 48, kNew);
  // Counted after the canvases exist, so their bitmaps and DCs are in both totals and only objects
  // left by the effects make a difference.
  const size_t live = ql::platform::gdi::LiveObjectCount();
  // The range also takes in types without a class, such as 11 and 14, so the plain copy is checked
  // for leftovers too.
  for (WORD type = 1; type <= 20; ++type) {
    HGLOBAL h = describe(type, 1, 1, 2);
    ORVAQLNFXSETDESTINATION(h, type % 2, RGB(1, 2, 3));
    ORVAQLNFXCREATE(dst.dc, 0, 0, 64, 48, src.dc, 0, 0, SRCCOPY, h);
    ORVAQLNFXDESTROYINFO(h);
  }
  EXPECT_EQ(ql::platform::gdi::LiveObjectCount(), live);
}

}  // namespace
