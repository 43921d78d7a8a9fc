/*
 * Checks small helpers for rounding arithmetic, point mapping, searching, date stamps, timing and
 * large file transfers, mostly against values worked out by hand. Where a helper depends on its
 * surroundings (a drawing context, a drive query, a clock), the test installs its own function
 * through a setter, drives it through a global or a lambda, and puts the former source or the
 * default back at the end. That last step matters because the setters change state shared by the
 * whole process. The file transfer test works on a real file in a temporary folder of its own.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "memory/lowlevel.h"
#include "ql30utl/units.h"

namespace {

// The low word of the result is the rounded quotient and the high word is 1 if it is valid. Halves
// round away from zero: 9 / 2 gives 5 and -9 / 2 gives -5. On overflow or a zero divisor the flag
// is 0 and the value is 0x7FFF or 0x8000, by the sign of the product.
TEST(MulDivRound, RoundsAndSaturates) {
  struct Case {
    SHORT v, m, d;
    WORD result;
    WORD ok;
  } cases[] = {
      {3, 3, 2, 5, 1},
      {-3, 3, 2, static_cast<WORD>(-5), 1},
      {3, -3, -2, 5, 1},             // two negatives: positive
      {-3, -3, -2, static_cast<WORD>(-5), 1},
      {1, 1, 0, 0x7FFF, 0},
      {-1, 1, 0, 0x8000, 0},
      {200, 200, 1, 0x7FFF, 0},
      {-200, 200, 1, 0x8000, 0},
      {100, -3, 7, static_cast<WORD>(-43), 1},  // 300 / 7 = 42.86
      {5, 1, 10, 1, 1},              // exactly half rounds up
      {4, 1, 10, 0, 1},
      {0, -1, 5, 0, 1},
      {32767, 1, 1, 32767, 1},
      {-32768, 1, 1, 0x8000, 0},     // magnitude 32768 has bit 15 set
      {-32768, 1, 2, static_cast<WORD>(-16384), 1},
      {181, 181, 1, 32761, 1},
      {182, 181, 1, 0x7FFF, 0},      // 32942
  };
  for (const Case& c : cases) {
    DWORD r = MULDIVROUND(c.v, c.m, c.d);
    EXPECT_EQ(LOWORD(r), c.result) << c.v << "*" << c.m << "/" << c.d;
    EXPECT_EQ(HIWORD(r), c.ok) << c.v << "*" << c.m << "/" << c.d;
  }
}

TEST(MapPointsToRect, ScalesTranslatesAndRefuses) {
  RECT src{0, 0, 100, 50}, dst{10, 20, 210, 70};  // x doubled, y only moved
  POINT pts[] = {{0, 0}, {50, 25}, {-3, 50}, {100, 7}};
  // The width goes from 100 to 200 and the height stays 50, so x becomes 10 + 2x and y becomes 20
  // + y. Points outside the source rectangle are mapped too: x = -3 gives 4.
  POINT* out = MAPPOINTSTORECT(&src, &dst, 4, pts);
  ASSERT_NE(out, nullptr);
  const POINT want[] = {{10, 20}, {110, 45}, {4, 70}, {210, 27}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(out[i].x, want[i].x) << i;
    EXPECT_EQ(out[i].y, want[i].y) << i;
  }
  // Rounded through MULDIVROUND: 1 * 2 / 3 = 0.67 gives 1.
  RECT s3{0, 0, 3, 3}, d2{0, 0, 2, 2};
  POINT one{1, 1};
  out = MAPPOINTSTORECT(&s3, &d2, 1, &one);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out[0].x, 1);
  // Equal rectangles copy the points.
  out = MAPPOINTSTORECT(&src, &src, 4, pts);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out[2].x, -3);
  EXPECT_EQ(out[2].y, 50);
  // An empty source axis with a non-empty destination axis has no mapping.
  RECT flat{5, 5, 5, 40};
  // The source is 0 wide and the destination 200, so no scale exists and the result is null.
  EXPECT_EQ(MAPPOINTSTORECT(&flat, &dst, 4, pts), nullptr);
  RECT flatToo{7, 0, 7, 40};
  out = MAPPOINTSTORECT(&flat, &flatToo, 1, pts);  // both empty in x: translated
  ASSERT_NE(out, nullptr);
  // With both widths 0, x only moves by the distance of the left edges: 0 - 5 + 7 = 2.
  EXPECT_EQ(out[0].x, 2);
  // Any count fits the buffer.
  std::vector<POINT> many(5000, POINT{100, 50});
  out = MAPPOINTSTORECT(&src, &dst, 5000, many.data());
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out[4999].x, 210);
  EXPECT_EQ(out[4999].y, 70);
}

TEST(PointsBounds, BoundsAndEmpty) {
  RECT r{1, 2, 3, 4};
  POINTSBOUNDS(nullptr, 0, &r);
  // The OR of the four sides is 0 only if each of them is 0, so the old contents of r are gone.
  EXPECT_EQ(r.left | r.top | r.right | r.bottom, 0);
  POINT pts[] = {{5, -2}, {-7, 9}, {3, 3}};
  POINTSBOUNDS(pts, 3, &r);
  EXPECT_EQ(r.left, -7);
  EXPECT_EQ(r.top, -2);
  // The right and bottom sides are the largest coordinates themselves, not one past them.
  EXPECT_EQ(r.right, 5);
  EXPECT_EQ(r.bottom, 9);
}

// The result is v * scale / 1440, rounded: 7 * 96 = 672 is below half of 1440 and gives 0, while 8
// * 96 = 768 gives 1. A product of 720 goes up to 1 but -720 goes to 0. The result is cut to 16
// bits without saturating.
TEST(ScaleToDevice, HalfAwayFromZeroExceptMinusHalf) {
  struct Case {
    SHORT v;
    int32_t scale;
    SHORT out;
  } cases[] = {{15, 96, 1}, {7, 96, 0}, {8, 96, 1}, {-8, 96, -1}, {-7, 96, 0},
               {1440, 96, 96}, {-1440, 96, -96},
               {720, 1, 1},    // product 720: up
               {-720, 1, 0},   // product -720: not rounded away
               {-721, 1, -1},
               {32767, 2880, static_cast<SHORT>(static_cast<uint16_t>(65534))}};  // wraps
  for (const Case& c : cases) EXPECT_EQ(ql::mem::scaleToDevice(c.v, c.scale), c.out) << c.v << "@" << c.scale;
}

// The context that fakeContext hands out; a test sets it before each conversion.
ql::mem::DrawScale g_ctx;
bool fakeContext(ql::mem::DrawScale* out) {
  *out = g_ctx;
  return true;
}
// Negates the points, a result the scale formula would not give here, so the test can see that
// this function did the work.
void ownConversion(POINT* d, const POINT* s, UINT n) {
  for (UINT i = 0; i < n; ++i) d[i] = POINT{static_cast<SHORT>(-s[i].x), static_cast<SHORT>(-s[i].y)};
}

TEST(ScaleToDevice, ReadsTheDrawingContext) {
  POINT src[] = {{1440, 2880}, {-15, 15}};
  POINT dst[2];
  // Separate scales for x and y: 1440 at 192 gives 192, and 2880 at 48 gives 96.
  g_ctx = ql::mem::DrawScale{false, 192, 48, nullptr};
  auto old = ql::mem::setDrawScaleQuery(fakeContext);
  SCALEPOINTSTODEVICE(dst, src, 2);
  EXPECT_EQ(dst[0].x, 192);
  EXPECT_EQ(dst[0].y, 96);
  EXPECT_EQ(dst[1].x, -2);
  EXPECT_EQ(dst[1].y, 1);  // 720 rounds up
  // With the first field true, the points go through ownConversion and the zero scales play no
  // part.
  g_ctx = ql::mem::DrawScale{true, 0, 0, ownConversion};
  SCALEPOINTSTODEVICE(dst, src, 2);
  EXPECT_EQ(dst[0].x, -1440);
  EXPECT_EQ(dst[1].y, -15);
  // In place works too.
  g_ctx = ql::mem::DrawScale{false, 96, 96, nullptr};
  SCALEPOINTSTODEVICE(src, src, 2);
  EXPECT_EQ(src[0].x, 96);
  EXPECT_EQ(src[0].y, 192);
  ql::mem::setDrawScaleQuery(old);
}

// A value found twice gives its lowest index, and 0xFFFF is an ordinary value, not a mark for the
// end.
TEST(WordArrayFind, FirstMatchOrMinusOne) {
  const WORD a[] = {4, 0xFFFF, 9, 4};
  EXPECT_EQ(WORDARRAYFIND(4, 4, a), 0);
  EXPECT_EQ(WORDARRAYFIND(9, 4, a), 2);
  EXPECT_EQ(WORDARRAYFIND(0xFFFF, 4, a), 1);
  EXPECT_EQ(WORDARRAYFIND(9, 2, a), -1);  // only the first two are searched
  EXPECT_EQ(WORDARRAYFIND(4, 0, a), -1);
}

// The year is stored low byte first: 2024 is 0x07E8, so E8 comes before 07. The stamp is 9 bytes
// long, and the tenth byte keeps its 0xEE to show that nothing is written behind it.
TEST(DateStamp, LayoutAndNow) {
  BYTE s[10];
  std::memset(s, 0xEE, sizeof s);
  ql::mem::fillDateStamp(s, 2024, 2, 29, 4, 23, 59, 58, 99);
  const BYTE want[] = {0xE8, 0x07, 2, 29, 4, 23, 59, 58, 99, 0xEE};
  EXPECT_EQ(std::memcmp(s, want, sizeof want), 0);

  // The clock is read on both sides of the call, so a minute or a day that turns over in between
  // still matches one of the two readings.
  time_t before = time(nullptr);
  DOSGETDATETIME(s);
  time_t after = time(nullptr);
  tm a{}, b{};
  localtime_r(&before, &a);
  localtime_r(&after, &b);
  int year = ql::load16(s);
  EXPECT_TRUE(year == a.tm_year + 1900 || year == b.tm_year + 1900);
  EXPECT_TRUE(s[2] == a.tm_mon + 1 || s[2] == b.tm_mon + 1);
  EXPECT_TRUE(s[3] == a.tm_mday || s[3] == b.tm_mday);
  EXPECT_TRUE(s[4] == a.tm_wday || s[4] == b.tm_wday);
  EXPECT_TRUE(s[6] == a.tm_min || s[6] == b.tm_min);
  EXPECT_LT(s[8], 100);
  EXPECT_EQ(s[9], 0xEE);
}

// A piece ends at the next 64 KB boundary and is at most 65535 bytes. From 0xF000 there are 4096
// bytes to the boundary; the next full segment takes 65535 and then 1, and 70000 - 4096 - 65536 =
// 368 remain.
TEST(HugeTransfer, PiecesNeverCrossASegment) {
  EXPECT_EQ(ql::mem::hugeTransferPieces(0xF000, 70000), (std::vector<UINT>{4096, 65535, 1, 368}));
  EXPECT_EQ(ql::mem::hugeTransferPieces(0, 65536), (std::vector<UINT>{65535, 1}));
  EXPECT_EQ(ql::mem::hugeTransferPieces(0, 65535), (std::vector<UINT>{65535}));
  EXPECT_EQ(ql::mem::hugeTransferPieces(0xFFFF, 2), (std::vector<UINT>{1, 1}));
  EXPECT_EQ(ql::mem::hugeTransferPieces(12, 0), (std::vector<UINT>{}));
  EXPECT_EQ(ql::mem::hugeTransferPieces(0, 200000), (std::vector<UINT>{65535, 1, 65535, 1, 65535, 1, 3392}));
}

TEST(CdromDrive, AnswerCountsOnlyWithSignature) {
  EXPECT_EQ(ISCDROMDRIVE(3), 0);  // no extensions
  // Drive 4 answers with a non-zero first word and the signature, other drives with the signature
  // and 0. Both parts are needed for a yes.
  auto old = ql::mem::setCdromQuery([](UINT drive) {
    return drive == 4 ? ql::mem::CdromAnswer{0x5AD8, 0xADAD} : ql::mem::CdromAnswer{0, 0xADAD};
  });
  EXPECT_NE(ISCDROMDRIVE(4), 0);
  EXPECT_EQ(ISCDROMDRIVE(2), 0);
  ql::mem::setCdromQuery([](UINT) { return ql::mem::CdromAnswer{0x5AD8, 0x1234}; });
  EXPECT_EQ(ISCDROMDRIVE(4), 0);  // a non-zero AX without the signature
  ql::mem::setCdromQuery(old);
}

// Stands in for the clock, in microseconds; time passes in the test only when it adds to this.
uint64_t g_now = 0;
uint64_t fakeClock() { return g_now; }

// The count runs downward, so the elapsed time is 0xFFFFFFFF minus the sample. The million added
// after STOPTIMER leaves it at 1234 + 766 = 2000.
TEST(Timer, CountFallsFromAllOnesAndFreezesAtStop) {
  ql::mem::setTimerClock(fakeClock);
  g_now = 5000000;
  STARTTIMER();
  EXPECT_EQ(SAMPLETIMER(), 0xFFFFFFFFu);
  g_now += 1234;
  EXPECT_EQ(0xFFFFFFFFu - SAMPLETIMER(), 1234u);
  g_now += 766;
  STOPTIMER();
  g_now += 1000000;
  EXPECT_EQ(0xFFFFFFFFu - SAMPLETIMER(), 2000u);  // frozen at the stop
  STARTTIMER();  // a new timing starts from the top again
  g_now += 10;
  EXPECT_EQ(0xFFFFFFFFu - SAMPLETIMER(), 10u);
  g_now += 0x1'0000'0000ull;  // past the count's range: it stays at 0
  EXPECT_EQ(SAMPLETIMER(), 0u);
  STOPTIMER();

  // The real clock is monotonic and counts microseconds.
  ql::mem::setTimerClock(nullptr);
  // A null clock has just put the real one back, so a fresh start is needed before sampling.
  STARTTIMER();
  DWORD first = SAMPLETIMER();
  timespec pause{0, 3000000};
  nanosleep(&pause, nullptr);
  DWORD second = SAMPLETIMER();
  STOPTIMER();
  EXPECT_LE(second, first);
  // The pause is 3000 microseconds; the limit of 2500 leaves some slack.
  EXPECT_GE(first - second, 2500u);
}

}  // namespace

#include <cstdlib>
#include <string>

#include "platform/kernel.h"

namespace {

class HugeFile : public ::testing::Test {
 protected:
  // mkdtemp fills in the name inside tmpl itself, so this has to be a writable array. HOME and
  // XDG_CONFIG_HOME point into the new folder, so settings looked up through them stay inside it.
  void SetUp() override {
    char tmpl[] = "/tmp/ql_hugeio_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    setenv("HOME", dir_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
    path_ = dir_ + "/data.bin";
  }
  void TearDown() override {
    std::remove(path_.c_str());
    std::remove((dir_ + "/config/quillon/QUILLON.INI").c_str());
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  std::string dir_, path_;
};

TEST_F(HugeFile, RoundTripAndShortCount) {
  std::vector<uint8_t> out(70000);
  // i * 7 alone repeats every 256 bytes and so looks the same 64 KB further on. Adding i >> 16
  // changes the bytes from 65536 up, so a piece stored a whole segment off would be noticed.
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(i * 7 + (i >> 16));
  HFILE f = _lcreat(path_.c_str(), 0);
  ASSERT_NE(f, HFILE_ERROR);
  EXPECT_EQ(DOSHUGEFILEIO(DOS_WRITE, f, out.data(), 70000), 70000u);
  _lclose(f);

  std::vector<uint8_t> in(100000, 0x5A);
  f = _lopen(path_.c_str(), READ);
  ASSERT_NE(f, HFILE_ERROR);
  EXPECT_EQ(DOSHUGEFILEIO(DOS_READ, f, in.data(), 70000), 70000u);
  EXPECT_TRUE(std::equal(out.begin(), out.end(), in.begin()));
  // Asking for more than the file holds: the short piece ends the transfer
  // and nothing lands after it.
  _llseek(f, 1000, 0);
  std::fill(in.begin(), in.end(), 0x5A);
  EXPECT_EQ(DOSHUGEFILEIO(DOS_READ, f, in.data(), 100000), 69000u);
  EXPECT_TRUE(std::equal(out.begin() + 1000, out.end(), in.begin()));
  EXPECT_TRUE(std::all_of(in.begin() + 69000, in.end(), [](uint8_t b) { return b == 0x5A; }));
  _lclose(f);

  // A failed call gives all ones, which differs from a short count such as the 69000 above.
  EXPECT_EQ(DOSHUGEFILEIO(DOS_READ, 999, in.data(), 10), 0xFFFFFFFFu);  // no such file
  EXPECT_EQ(DOSHUGEFILEIO(0x41, f, in.data(), 10), 0xFFFFFFFFu);        // not a transfer
}

}  // namespace
