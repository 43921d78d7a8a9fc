// The start of the store: once only, its clipboard formats, the system
// colours switch of the profile, failures that leave it unstarted, and the
// counters of CDBMETRICS.
#include <memory>

#include "client_fixture.h"
#include "platform/gdi.h"
#include "ql30utl/strmgr.h"
#include "ql30utl/units.h"
#include "store/hcache.h"

using namespace clienttest;

namespace {

// Starts the store under different conditions and checks the state this leaves, read through
// startState(). Each test decides for itself when the start happens: with start() from the
// fixture, with CDBINIT where the status matters, or not at all. Client calls such as
// CDBCREATEINSTANCE serve as the probe for whether the store counts as started, since they answer
// status 14 until it has.
class StoreStart : public ClientTest {};

TEST_F(StoreStart, EveryClientRoutineAnswersFourteenBeforeTheStart) {
  CDBSTATUS st = 0;
  EXPECT_EQ(CDBCREATEINSTANCE(&st, readerProc, 1, 0), 0);
  EXPECT_EQ(st, 14);
  const struct {
    const char* what;
    std::function<DWORD(CDBSTATUS*)> call;
  } rows[] = {
      {"CDBCLIENTSTATUS", [](CDBSTATUS* s) { return DWORD{CDBCLIENTSTATUS(s, 4)}; }},
      {"CDBCREATETHREAD", [](CDBSTATUS* s) { return DWORD{CDBCREATETHREAD(s, 4)}; }},
      {"CDBDESTROYTHREAD", [](CDBSTATUS* s) { return DWORD(CDBDESTROYTHREAD(s, 5)); }},
      {"CDBEXCLUSIVELOCK", [](CDBSTATUS* s) { return DWORD(CDBEXCLUSIVELOCK(s, 4, 1)); }},
      {"CDBREGISTERINSTWINDOW", [](CDBSTATUS* s) { return DWORD(CDBREGISTERINSTWINDOW(s, 4, 1, 0)); }},
      {"handle 0 is not looked at first", [](CDBSTATUS* s) { return DWORD{CDBCLIENTSTATUS(s, 0)}; }},
  };
  for (const auto& r : rows) {
    // Cleared for each row, or the 14 of the row before would pass for this one's.
    st = 0;
    EXPECT_EQ(r.call(&st), 0u) << r.what;
    EXPECT_EQ(st, 14) << r.what;
  }
}

TEST_F(StoreStart, TheSecondStartDoesNothing) {
  start();
  const auto& s = ql::store::startState();
  ASSERT_TRUE(s.initialised);
  // A second pen made while this one still exists would have another handle.
  HPEN pen = s.hpenGrey;
  auto formats = s.clipFormats;
  CDBSTATUS st = CDBSTATUS_DAMAGED;  // a stale failure the start clears
  CDBINIT(&st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(s.hpenGrey, pen);
  EXPECT_EQ(s.clipFormats, formats);
}

TEST_F(StoreStart, TheSixClipboardFormatsAreRegisteredInOrderAndSpelling) {
  start();
  const char* names[6] = {"QL30 Object", "QL30 Page and Background", "QL30 Page", "QL30 Text", "Rich Text Format",
                          "QL30 Window"};
  const auto& f = ql::store::startState().clipFormats;
  for (int i = 0; i < 6; ++i) {
    char got[64] = {};
    // The call answers the length of the name, so 0 means that the number belongs to no registered
    // format.
    ASSERT_GT(GetClipboardFormatName(f[i], got, sizeof got), 0) << i;
    EXPECT_STREQ(got, names[i]);
    // Formats are numbered as they are first registered.
    if (i) {
      EXPECT_GT(f[i], f[i - 1]) << names[i];
    }
  }
}

TEST_F(StoreStart, WhatTheStartReadsOfTheDisplay) {
  start();
  const auto& s = ql::store::startState();
  HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  ASSERT_NE(ic, 0);
  // Depth is bits per pixel times planes, so 8 bits in 1 plane and 1 bit in 8 planes both give 8.
  EXPECT_EQ(s.colourDepth, GetDeviceCaps(ic, BITSPIXEL) * GetDeviceCaps(ic, PLANES));
  EXPECT_EQ(s.ppiX, GetDeviceCaps(ic, LOGPIXELSX));
  EXPECT_EQ(s.paletteFlag, GetDeviceCaps(ic, RASTERCAPS) & RC_PALETTE);
  DeleteDC(ic);
  EXPECT_TRUE(s.colourDisplay);
  EXPECT_NE(s.hbmCompat, 0);
  EXPECT_EQ(s.cxPixel, CXTTOPXT(1));
  EXPECT_EQ(s.cx3Pixels, CXTTOPXT(3));
  EXPECT_EQ(s.stock[0], GetStockObject(NULL_BRUSH));
  EXPECT_EQ(s.stock[7], GetStockObject(DEVICE_DEFAULT_FONT));
  LOGPEN lp{};
  ASSERT_GT(GetObject(s.hpenGrey, sizeof lp, &lp), 0);
  // The record is packed: its fields are read out before they are compared.
  const COLORREF colour = lp.lopnColor;
  const UINT style = lp.lopnStyle;
  EXPECT_EQ(colour, 0x007F7F7Fu);
  EXPECT_EQ(style, UINT(PS_SOLID));
  // The year of the start stamp.
  EXPECT_GE(ql::load16(s.startStamp.data()), 2000);
}

// Of these values only the word false, in any mix of case, turns the switch off. A missing key, an
// empty value, "no" and "0" leave it on.
TEST_F(StoreStart, TheProfileSwitchTurnsTheSystemColoursOff) {
  const struct {
    const char* value;  // null: no key
    bool sysColours;
  } rows[] = {{nullptr, true}, {"", true},     {"false", false}, {"FALSE", false},
              {"FaLsE", false}, {"no", true},  {"0", true},      {"TRUE", true}};
  COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  COLORREF text = GetSysColor(COLOR_GRAYTEXT);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.value ? r.value : "(none)");
    // Without this reset the starts after the first row would find the store already started and
    // do nothing.
    ql::store::resetClientsForTesting();
    // A null value deletes the key, which is how the first row gets its missing key.
    WritePrivateProfileString("Quillon", "startupSysColors", r.value, "QUILLON.INI");
    start();
    const auto& s = ql::store::startState();
    EXPECT_EQ(s.sysColours, r.sysColours);
    EXPECT_EQ(s.crShadowGrey, r.sysColours ? shadow : 0x007F7F7Fu);
    // A system text grey of 0 falls back to 0x7F7F7F. With the switch off the two greys differ:
    // 0x7F7F7F for the shadow, 0x808080 for text.
    EXPECT_EQ(s.crTextGrey, r.sysColours ? (text ? text : 0x007F7F7Fu) : 0x00808080u);
  }
}

// Groups of the string manager that do not exist.
class NoGroups : public ql::utl::strmgr::GroupSource {
 public:
  // Answering null makes every group look absent, so a start that needs a name from one fails.
  std::unique_ptr<ql::utl::strmgr::GroupReader> open(WORD) override { return nullptr; }
};

TEST_F(StoreStart, AMissingNameLeavesTheStoreUnstartedAndALaterStartWorks) {
  NoGroups none;
  ql::utl::strmgr::setSourceForTesting(&none);
  CDBSTATUS st = 0;
  CDBINIT(&st);
  // The normal source is back before the checks, since the later start needs its names.
  ql::utl::strmgr::setSourceForTesting(nullptr);
  EXPECT_EQ(st, 33);
  EXPECT_FALSE(ql::store::startState().initialised);
  EXPECT_EQ(CDBCREATEINSTANCE(&st, readerProc, 1, 0), 0);
  EXPECT_EQ(st, 14);
  start();
  EXPECT_NE(newInstance(), 0);
}

TEST_F(StoreStart, MetricsReachTheHandlerCacheAndNothingBeyondTheirIndexes) {
  start();
  HCACHEPURGE();
  for (WORD i = 1; i <= 7; ++i) EXPECT_EQ(CDBMETRICS(i), HCACHEMETRICS(i)) << i;
  EXPECT_GE(CDBMETRICS(5), 1u);
  EXPECT_EQ(CDBMETRICS(0), 0u);
  EXPECT_EQ(CDBMETRICS(26), 0u);
  EXPECT_EQ(CDBMETRICS(0xFFFF), 0u);
}

}  // namespace
