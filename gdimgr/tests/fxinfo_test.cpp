#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fx_fixture.h"
#include "platform/kernel.h"
#include "ql30utl/fx.h"

namespace {

using fxtest::Canvas;
using fxtest::kNew;
using fxtest::kOld;

// The 64 stored bytes of a description.
std::vector<BYTE> bytesOf(HGLOBAL h) {
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(h));
  std::vector<BYTE> v(p, p + FXINFO_SIZE);
  GlobalUnlock(h);
  return v;
}

TEST(FxInfo, NewDescriptionHoldsTheDefaults) {
  HGLOBAL h = ORVAQLNFXCREATEINFO();
  ASSERT_NE(h, 0);
  std::vector<BYTE> want(FXINFO_SIZE, 0);
  want[FXI_VERSION] = 2;
  want[FXI_SPEED] = 1;
  want[FXI_YIELD] = 1;
  want[FXI_ASYNC] = 1;
  EXPECT_EQ(bytesOf(h), want);
  ORVAQLNFXDESTROYINFO(h);
  ORVAQLNFXDESTROYINFO(0);  // nothing to do
}

TEST(FxInfo, SettersChainFromNothingAndWriteTheirFields) {
  HGLOBAL h = ORVAQLNFXSETSTYLE(ORVAQLNFXSETTYPE(0, 3), 5);
  ASSERT_NE(h, 0);
  EXPECT_EQ(ORVAQLNFXGETTYPE(h), 3);
  EXPECT_EQ(ORVAQLNFXGETSTYLE(h), 5);
  EXPECT_EQ(ORVAQLNFXSETDIRECTION(h, 0x101), h);  // byte fields keep the low 8 bits
  EXPECT_EQ(ORVAQLNFXGETDIRECTION(h), 1);
  ORVAQLNFXSETDESTINATION(h, 1, 0x00123456);
  ORVAQLNFXSETUSERRESERVED(h, 0xCAFEF00D);
  ORVAQLNFXSETFRAMERATE(h, 25);
  ORVAQLNFXSETWIN(h, 0x1234);
  ORVAQLNFXSETYIELDFLAG(h, 0);
  ORVAQLNFXSETPAUSEFIRST(h, 1);
  std::vector<BYTE> b = bytesOf(h);
  EXPECT_EQ(b[FXI_DESTKIND], 1);
  EXPECT_EQ(ql::load32(&b[FXI_DESTCOLOR]), 0x00123456u);
  EXPECT_EQ(ql::load32(&b[FXI_USER]), 0xCAFEF00Du);
  EXPECT_EQ(ql::load16(&b[FXI_FRAMERATE]), 25);
  EXPECT_EQ(ql::load16(&b[FXI_NOTIFYWND]), 0x1234);
  EXPECT_EQ(ql::load16(&b[FXI_PAUSEFIRST]), 1);
  EXPECT_EQ(b[FXI_YIELD], 0);
  DWORD colour = 0;
  EXPECT_EQ(ORVAQLNFXGETDESTINATION(h, &colour), 1);
  EXPECT_EQ(colour, 0x00123456u);
  EXPECT_EQ(ORVAQLNFXGETUSERRESERVED(h), 0xCAFEF00Du);
  EXPECT_EQ(ORVAQLNFXGETFRAMERATE(h), 25);
  EXPECT_EQ(ORVAQLNFXGETWIN(h), 0x1234);
  EXPECT_EQ(ORVAQLNFXGETYIELDFLAG(h), 0);
  ORVAQLNFXDESTROYINFO(h);
}

TEST(FxInfo, GettersOfNoDescription) {
  DWORD out = 77;
  EXPECT_EQ(ORVAQLNFXGETTYPE(0), 0);
  EXPECT_EQ(ORVAQLNFXGETSPEED(0, &out), 1);
  EXPECT_EQ(ORVAQLNFXGETDESTINATION(0, &out), 0);
  EXPECT_EQ(ORVAQLNFXGETPOINT(0, &out), 0);
  EXPECT_EQ(out, 77u);
  EXPECT_EQ(ORVAQLNFXGETUSERRESERVED(0), 0u);
  EXPECT_FALSE(ORVAQLNFXDESTROYFX(0));
}

TEST(FxInfo, CustomDurationIsKeptOnlyForCustomSpeed) {
  HGLOBAL h = ORVAQLNFXSETSPEED(0, 3, 1234);
  DWORD ms = 0;
  EXPECT_EQ(ORVAQLNFXGETSPEED(h, &ms), 3);
  EXPECT_EQ(ms, 1234u);
  ORVAQLNFXSETSPEED(h, 1, 999);
  EXPECT_EQ(ORVAQLNFXGETSPEED(h, &ms), 1);
  EXPECT_EQ(ms, 0u);
  EXPECT_EQ(ORVAQLNFXGETSPEED(h, nullptr), 1);
  ORVAQLNFXDESTROYINFO(h);
}

TEST(FxInfo, PointIsWrittenOnlyWhenGiven) {
  HGLOBAL h = ORVAQLNFXSETPOINT(0, 0, 0x00200010);
  DWORD pt = 5;
  EXPECT_EQ(ORVAQLNFXGETPOINT(h, &pt), 0);
  EXPECT_EQ(pt, 5u);
  EXPECT_EQ(ql::load32(&bytesOf(h)[FXI_POINT]), 0u);
  ORVAQLNFXSETPOINT(h, 1, 0x00200010);
  EXPECT_EQ(ORVAQLNFXGETPOINT(h, &pt), 1);
  EXPECT_EQ(pt, 0x00200010u);
  ORVAQLNFXDESTROYINFO(h);
}

TEST(FxInfo, MessageFlagsAddUpAndCallbackFlagsReplace) {
  HGLOBAL h = ORVAQLNFXSETNOTIFYMSG(0, 0x22, 0x400, FXN_DONE);
  ORVAQLNFXSETNOTIFYMSGFLAGS(h, FXN_FRAME);
  EXPECT_EQ(ORVAQLNFXGETMSGNOTIFYFLAGS(h), FXN_DONE | FXN_FRAME);
  EXPECT_EQ(ORVAQLNFXGETNOTIFYMSG(h), 0x400);
  EXPECT_EQ(ORVAQLNFXGETWIN(h), 0x22);
  ORVAQLNFXSETNOTIFYCALLBACK(h, fxtest::recordNotice, 1, FXN_DONE | FXN_ERROR);
  ORVAQLNFXSETNOTIFYCALLBACK(h, fxtest::recordNotice, 2, FXN_STARTED);
  EXPECT_EQ(ORVAQLNFXGETFNNOTIFYFLAGS(h), FXN_STARTED);
  // One callback-data field for all callbacks: the last setter wins.
  ORVAQLNFXSETDCREQCALLBACK(h, fxtest::requestDC, 9);
  EXPECT_EQ(ql::load32(&bytesOf(h)[FXI_CBDATA]), 9u);
  ORVAQLNFXDESTROYINFO(h);
}

TEST(FxNames, KeywordsToValues) {
  struct Case {
    int (*fn)(LPCSTR);
    const char* text;
    int want;
  } cases[] = {
      {ORVAQLNFXEFFECTSTRINGTOID, "wipe", 1},      {ORVAQLNFXEFFECTSTRINGTOID, "PUZZLE", 20},
      {ORVAQLNFXEFFECTSTRINGTOID, "TurnPage", 9},  {ORVAQLNFXEFFECTSTRINGTOID, "left", -1},
      {ORVAQLNFXEFFECTSTRINGTOID, nullptr, -1},    {ORVAQLNFXSTYLESTRINGTOID, "vertical", 0},
      {ORVAQLNFXSTYLESTRINGTOID, "Horizontal", 1}, {ORVAQLNFXSTYLESTRINGTOID, "upperleft", 8},
      {ORVAQLNFXSTYLESTRINGTOID, "in", -1},        {ORVAQLNFXDIRECTIONSTRINGTOID, "OUT", 1},
      {ORVAQLNFXDIRECTIONSTRINGTOID, "in", 0},     {ORVAQLNFXDIRECTIONSTRINGTOID, "wipe ", -1},
      // Only ASCII letters fold: a Windows-1252 capital is no match.
      {ORVAQLNFXEFFECTSTRINGTOID, "wip\xC9", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(c.fn(c.text), c.want) << (c.text ? c.text : "(null)");
}

TEST(FxNames, ValuesToKeywords) {
  char buf[16];
  EXPECT_TRUE(ORVAQLNFXGETSTYLESTRING(0, buf, 4));
  EXPECT_STREQ(buf, "top");
  std::strcpy(buf, "junk");
  EXPECT_FALSE(ORVAQLNFXGETSTYLESTRING(0, buf, 3));
  EXPECT_STREQ(buf, "");
  EXPECT_TRUE(ORVAQLNFXGETSTYLESTRING(1, buf, sizeof buf));
  EXPECT_STREQ(buf, "bottom");
  EXPECT_TRUE(ORVAQLNFXGETEFFECTSTRING(9, buf, sizeof buf));
  EXPECT_STREQ(buf, "turnpage");
  EXPECT_FALSE(ORVAQLNFXGETEFFECTSTRING(11, buf, sizeof buf));
  EXPECT_TRUE(ORVAQLNFXGETDIRECTIONSTRING(1, buf, sizeof buf));
  EXPECT_STREQ(buf, "out");
  EXPECT_TRUE(ORVAQLNFXGETSPEEDSTRING(3, buf, sizeof buf));
  EXPECT_STREQ(buf, "speed");
  EXPECT_FALSE(ORVAQLNFXGETSPEEDSTRING(0, nullptr, 10));
  EXPECT_FALSE(ORVAQLNFXGETSPEEDSTRING(0, buf, 0));
}

std::vector<std::string> g_seen;
void collectWords(DWORD, LPCSTR keyword, LPCSTR name, WORD value) {
  g_seen.push_back(keyword ? std::string(keyword) + "/" + name + "/" + std::to_string(value) : std::string("|"));
}

TEST(FxNames, EnumeratesEffectsInTableOrder) {
  g_seen.clear();
  EXPECT_TRUE(ORVAQLNFXENUMFX(collectWords, 0));
  ASSERT_EQ(g_seen.size(), 16u);
  EXPECT_EQ(g_seen.front(), "none//0");
  EXPECT_EQ(g_seen[9], "turnpage/Turn Page/9");
  EXPECT_EQ(g_seen.back(), "puzzle/Puzzle/20");
  EXPECT_FALSE(ORVAQLNFXENUMFX(nullptr, 0));
}

TEST(FxNames, EnumeratesTheStylesOfAnEffect) {
  struct Case {
    const char* effect;
    BOOL result;
    std::vector<std::string> want;
  } cases[] = {
      {"split", TRUE, {"vertical/Vertical/0", "horizontal/Horizontal/1", "|", "in/In/0", "out/Out/1"}},
      {"TEAR", TRUE, {"horizontal/Horizontal/1", "vertical/Vertical/0"}},
      {"rain", TRUE, {"left/Left/2", "right/Right/3"}},
      {"dissolve", FALSE, {}},
      {"none", FALSE, {}},
      {"left", FALSE, {}},
  };
  for (const auto& c : cases) {
    g_seen.clear();
    EXPECT_EQ(ORVAQLNFXENUMSTYLE(c.effect, collectWords, 0), c.result) << c.effect;
    EXPECT_EQ(g_seen, c.want) << c.effect;
  }
  g_seen.clear();
  EXPECT_TRUE(ORVAQLNFXENUMSTYLE("zoom", collectWords, 0));
  ASSERT_EQ(g_seen.size(), 12u);
  EXPECT_EQ(g_seen[4], "lowerleft/Lower Left/4");
  EXPECT_EQ(g_seen[8], "center/Center/5");
  EXPECT_EQ(g_seen[9], "|");
  EXPECT_FALSE(ORVAQLNFXENUMSTYLE(nullptr, collectWords, 0));
  EXPECT_FALSE(ORVAQLNFXENUMSTYLE("zoom", nullptr, 0));
}

TEST(FxParse, TextsGiveDescriptions) {
  struct Case {
    const char* text;
    WORD status;
    bool made;
    int type, style, direction, speed;
    DWORD duration;
    int destKind;
    DWORD colour;
  } cases[] = {
      {"wipe,left;fast", 5, true, 1, 0, 0, 1, 0, 0, 0},
      {"slow", 0, false, 0, 0, 0, 0, 0, 0, 0},
      {"none", 0, false, 0, 0, 0, 0, 0, 0, 0},
      {"speed 500 dissolve", 0, true, 2, 0, 0, 3, 500, 0, 0},
      {"dissolve speed", 0, true, 2, 0, 0, 1, 0, 0, 0},
      {"color 255 0 0 fade", 0, true, 10, 0, 0, 1, 0, 1, 255},
      {"color 1 2 3 fade", 0, true, 10, 0, 0, 1, 0, 1, 0x030201},
      {"color 1000 0 0 fade", 5, true, 10, 0, 0, 1, 0, 0, 0},
      {"fade color 1 2", 0, true, 10, 0, 0, 1, 0, 0, 0},
      {"zoom left", 0, true, 3, 2, 0, 1, 0, 0, 0},
      {"left zoom", 0, true, 3, 5, 0, 1, 0, 0, 0},
      {"SPLIT Horizontal OUT Slow", 0, true, 4, 1, 1, 0, 0, 0, 0},
      {"iris\tfast\nnotify", 0, true, 5, 0, 0, 2, 0, 0, 0},
      {"iris\r", 5, false, 0, 0, 0, 0, 0, 0, 0},
      {"wipe none", 0, true, 0, 0, 0, 1, 0, 0, 0},
      {"blinds bogus words", 5, true, 8, 0, 0, 1, 0, 0, 0},
      // Durations of zero or below take the default.
      {"wipe speed -40", 0, true, 1, 0, 0, 3, 0, 0, 0},
      {"", 4, false, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    WORD status = 99;
    HGLOBAL h = ORVAQLNFXPARSESTRING(c.text, &status);
    EXPECT_EQ(status, c.status) << c.text;
    EXPECT_EQ(h != 0, c.made) << c.text;
    if (!h) continue;
    DWORD ms = 0, colour = 0;
    EXPECT_EQ(ORVAQLNFXGETTYPE(h), c.type) << c.text;
    EXPECT_EQ(ORVAQLNFXGETSTYLE(h), c.style) << c.text;
    EXPECT_EQ(ORVAQLNFXGETDIRECTION(h), c.direction) << c.text;
    EXPECT_EQ(ORVAQLNFXGETSPEED(h, &ms), c.speed) << c.text;
    EXPECT_EQ(ms, c.duration) << c.text;
    EXPECT_EQ(ORVAQLNFXGETDESTINATION(h, &colour), c.destKind) << c.text;
    EXPECT_EQ(colour, c.colour) << c.text;
    ORVAQLNFXDESTROYINFO(h);
  }
  WORD status = 99;
  EXPECT_EQ(ORVAQLNFXPARSESTRING(nullptr, &status), 0);
  EXPECT_EQ(status, 4);
  EXPECT_EQ(ORVAQLNFXPARSESTRING(nullptr, nullptr), 0);
}

TEST(FxParse, OptionsSetTheirFlags) {
  HGLOBAL h = ORVAQLNFXPARSESTRING("wipe wait noyield notify", nullptr);
  ASSERT_NE(h, 0);
  std::vector<BYTE> b = bytesOf(h);
  EXPECT_EQ(ql::load16(&b[FXI_ASYNC]), 0);
  EXPECT_EQ(ql::load16(&b[FXI_NOTIFY]), 1);
  EXPECT_EQ(b[FXI_YIELD], 0);
  ORVAQLNFXDESTROYINFO(h);
  h = ORVAQLNFXPARSESTRING("wait wipe nowait noyield yield", nullptr);
  b = bytesOf(h);
  EXPECT_EQ(ql::load16(&b[FXI_ASYNC]), 1);
  EXPECT_EQ(b[FXI_YIELD], 1);
  ORVAQLNFXDESTROYINFO(h);
}

class FxBlt : public fxtest::FxTest {};

TEST_F(FxBlt, WithoutDescriptionItIsBitBlt) {
  Canvas dst(screen_, 20, 20, kOld), src(screen_, 20, 20, kNew);
  EXPECT_TRUE(ORVAQLNFXBITBLT(dst.dc, 2, 2, 10, 10, src.dc, 0, 0, SRCCOPY, 0));
  EXPECT_EQ(dst.at(2, 2), kNew);
  EXPECT_EQ(dst.at(11, 11), kNew);
  EXPECT_EQ(dst.at(12, 12), kOld);
  dst.paint(kOld);
  EXPECT_TRUE(ORVAQLNFXBITBLTSTRING(dst.dc, 0, 0, 5, 5, src.dc, 0, 0, SRCCOPY, nullptr));
  EXPECT_EQ(dst.at(4, 4), kNew);
  EXPECT_EQ(dst.at(5, 5), kOld);
}

TEST_F(FxBlt, TextNamingNoEffectStillCopies) {
  Canvas dst(screen_, 20, 20, kOld), src(screen_, 20, 20, kNew);
  EXPECT_FALSE(ORVAQLNFXBITBLTSTRING(dst.dc, 0, 0, 20, 20, src.dc, 0, 0, SRCCOPY, "none fast"));
  EXPECT_EQ(dst.count(kNew, 0, 0, 20, 20), 400);
}

TEST_F(FxBlt, TextRunsTheEffectToItsEnd) {
  Canvas dst(screen_, 40, 30, kOld), src(screen_, 40, 30, kNew);
  const DWORD start = fxtest::g_now;
  EXPECT_TRUE(ORVAQLNFXBITBLTSTRING(dst.dc, 0, 0, 40, 30, src.dc, 0, 0, SRCCOPY, "wipe left fast nowait"));
  EXPECT_EQ(dst.count(kNew, 0, 0, 40, 30), 1200);
  // Fast: 900 ms of frames, waited for on the clock.
  EXPECT_GE(fxtest::g_now - start, 900u);
  EXPECT_LT(fxtest::g_now - start, 1100u);
}

TEST_F(FxBlt, ColourDestinationFillsOnePixelFurther) {
  Canvas dst(screen_, 20, 20, kOld), src(screen_, 20, 20, kNew);
  HGLOBAL h = ORVAQLNFXPARSESTRING("fade color 0 0 255", nullptr);
  ASSERT_NE(h, 0);
  EXPECT_TRUE(ORVAQLNFXBITBLT(dst.dc, 2, 2, 10, 10, src.dc, 0, 0, SRCCOPY, h));
  EXPECT_EQ(dst.at(2, 2), RGB(0, 0, 255));
  EXPECT_EQ(dst.at(12, 12), RGB(0, 0, 255));
  EXPECT_EQ(dst.at(13, 13), kOld);
  EXPECT_EQ(dst.at(1, 1), kOld);
  ORVAQLNFXDESTROYINFO(h);
}

}  // namespace
