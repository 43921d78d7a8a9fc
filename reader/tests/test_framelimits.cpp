// The size limits of a frame: the viewer's `maximumsize` and `minimumsize`
// (a width and a height in twips, 0 for none) bound the track sizes that
// WM_GETMINMAXINFO answers, from the time the book is shown and after each
// change of them.
#include <gtest/gtest.h>

#include "ql30utl/units.h"
#include "reader/tests/reader_fixture.h"
#include "reader/viewer_window.h"
#include "store/propids.h"

namespace {

using readertest::ReaderTest;


MINMAXINFO askLimits(HWND frame) {
  MINMAXINFO mm{};
  LPARAM token = PlatformLParamFromPtr(&mm);
  SendMessage(frame, WM_GETMINMAXINFO, 0, token);
  PlatformReleaseLParam(token);
  return mm;
}

MINMAXINFO systemLimits(HWND frame) {
  MINMAXINFO mm{};
  LPARAM token = PlatformLParamFromPtr(&mm);
  DefWindowProc(frame, WM_GETMINMAXINFO, 0, token);
  PlatformReleaseLParam(token);
  return mm;
}

TEST_F(ReaderTest, TheViewersSizeLimitsAreTheFramesTrackLimits) {
  ASSERT_TRUE(start(makeBook("limits.qln", 1)));
  pump();
  HWND frame = ql::reader::shell().hwndMain;
  const MINMAXINFO sys = systemLimits(frame);
  MINMAXINFO mm = askLimits(frame);
  EXPECT_EQ(mm.ptMaxTrackSize.x, sys.ptMaxTrackSize.x);  // no limits: the system's
  EXPECT_EQ(mm.ptMinTrackSize.y, sys.ptMinTrackSize.y);

  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBSETVALUE(&st, main()->vViewer, GOPROP_MAXIMUMSIZE, MAKELONG(7200, 5760), 0));
  ASSERT_TRUE(CDBSETVALUE(&st, main()->vViewer, GOPROP_MINIMUMSIZE, MAKELONG(1440, 0), 0));
  pump();
  mm = askLimits(frame);
  EXPECT_EQ(mm.ptMaxTrackSize.x, FMPXTTOCXT(7200));
  EXPECT_EQ(mm.ptMaxTrackSize.y, FMPYTTOCYT(5760));
  EXPECT_EQ(mm.ptMinTrackSize.x, FMPXTTOCXT(1440));
  EXPECT_EQ(mm.ptMinTrackSize.y, sys.ptMinTrackSize.y);  // 0: no limit that way
  RECT f;
  GetWindowRect(frame, &f);
  EXPECT_LE(f.right - f.left, FMPXTTOCXT(7200));  // a larger frame shrank to it

  // Read again whenever the book is shown.
  main()->szMax = SIZE{0, 0};
  main()->szMin = SIZE{0, 0};
  VIEWERREINITMAIN(FALSE);
  EXPECT_EQ(askLimits(frame).ptMaxTrackSize.x, FMPXTTOCXT(7200));
  EXPECT_EQ(askLimits(frame).ptMinTrackSize.x, FMPXTTOCXT(1440));

  // Taken off, the system's limits come back.
  ASSERT_TRUE(CDBSETVALUE(&st, main()->vViewer, GOPROP_MAXIMUMSIZE, 0, 0));
  ASSERT_TRUE(CDBSETVALUE(&st, main()->vViewer, GOPROP_MINIMUMSIZE, 0, 0));
  pump();
  mm = askLimits(frame);
  EXPECT_EQ(mm.ptMaxTrackSize.x, sys.ptMaxTrackSize.x);
  EXPECT_EQ(mm.ptMinTrackSize.x, sys.ptMinTrackSize.x);
}

}  // namespace
