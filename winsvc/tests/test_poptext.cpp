// The pop-up text window: placed where the reader converts the page
// position to, drawn with a frame and its text, gone at a click, one at a
// time; its bounds converted back to page units; and the refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "result_text.h"
#include "platform/windows.h"
#include "ql30utl/libeval.h"
#include "winsvc/winsvc.h"

namespace {

// A reader window as the library sees it: it answers text evaluations of
// "F(\"numbers\",this window)" by applying `convert` to every number, or
// refuses when `refuse` is set.
struct FakeReader {
  // Expressions in order of arrival, including those that are then refused.
  std::vector<std::string> heard;
  std::function<std::string(const std::string& function, const std::vector<long>& numbers)> convert;
  bool refuse = false;
};
// One shared object, because a window procedure has no parameter through which a test could hand
// it over.
FakeReader& reader() {
  static FakeReader r;
  return r;
}

// Picks out every number and steps over whatever strtol cannot read, so "\"1500,750\",this" gives
// 1500 and 750.
std::vector<long> numbersIn(const std::string& s) {
  std::vector<long> v;
  const char* p = s.c_str();
  while (*p) {
    char* end = nullptr;
    long n = std::strtol(p, &end, 10);
    if (end == p) {
      ++p;
      continue;
    }
    v.push_back(n);
    p = end;
  }
  return v;
}

LRESULT readerProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != ql::utl::libeval::evaluateMessage()) return DefWindowProc(w, msg, wParam, lParam);
  // The request is a packed record: the expression's token at offset 0, the result type at 4, the
  // output buffer's token at 6 and its size at 10.
  const auto* req = static_cast<const uint8_t*>(PlatformPtrFromLParam(lParam));
  const char* expr = static_cast<const char*>(PlatformPtrFromLParam(static_cast<LPARAM>(ql::load32(req))));
  auto* out = static_cast<char*>(PlatformPtrFromLParam(static_cast<LPARAM>(ql::load32(req + 6))));
  EXPECT_EQ(ql::load16(req + 4), ql::utl::libeval::XDLL_TEXT);
  EXPECT_EQ(wParam, 1u) << "evaluations run with the suspend flag";
  std::string e = expr;
  reader().heard.push_back(e);
  // The expression is recorded before this point, and zero tells the caller that the evaluation
  // failed.
  if (reader().refuse) return 0;
  std::string function = e.substr(0, e.find('('));
  // The numbers stand between the first pair of quotes, and the function's name before the
  // parenthesis.
  size_t open = e.find('"'), close = e.find('"', open + 1);
  std::string answer = reader().convert(function, numbersIn(e.substr(open + 1, close - open - 1)));
  std::snprintf(out, ql::load16(req + 10), "%s", answer.c_str());
  return 1;
}

std::string join(const std::vector<long>& v) {
  std::string s;
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) s += ',';
    s += std::to_string(v[i]);
  }
  return s;
}

std::string text(DWORD r) { return resultText(r); }

// Each test gets a fresh headless display, a reader window at (40, 30) and a FakeReader that
// converts units. The numbers expected in the tests follow from that position and from 15 units to
// a pixel.
class PopText : public ::testing::Test {
 protected:
  static constexpr int kScreenW = 640, kScreenH = 480;
  void SetUp() override {
    ASSERT_TRUE(PlatformInitDisplay("headless", kScreenW, kScreenH));
    // Registers the pop-up's window class, which the later calls and FindWindow depend on.
    WINLIBMAIN(0);
    WNDCLASS wc{};
    wc.lpfnWndProc = readerProc;
    wc.lpszClassName = "QlPopTextReader";
    RegisterClass(&wc);
    // A WS_POPUP window without border or caption has its client corner at its window corner, so
    // (40, 30) serves for both.
    window_ = CreateWindow("QlPopTextReader", "r", WS_POPUP | WS_VISIBLE, 40, 30, 400, 300, 0, 0, 0, nullptr);
    ASSERT_TRUE(window_);
    // The object outlives a single test, so what an earlier one heard or set is dropped here.
    reader() = FakeReader{};
    // Page units are twips at 96 pixels an inch (15 to a pixel) from the
    // window's corner.
    reader().convert = [](const std::string& f, const std::vector<long>& n) {
      std::vector<long> out;
      for (size_t i = 0; i < n.size(); ++i) {
        // Even positions are x and odd ones y: "1500,750" becomes 1500 / 15 + 40 = 140 and 750 /
        // 15 + 30 = 80.
        if (f == "PageUnitsToScreen") out.push_back(n[i] / 15 + (i % 2 ? 30 : 40));
        else out.push_back(n[i] * 15);
      }
      return join(out);
    };
  }
  void TearDown() override {
    // A pop-up left open by a test goes first, while its reader window and the display still
    // exist.
    if (HWND p = FindWindow("OrvaPopText", nullptr)) DestroyWindow(p);
    DestroyWindow(window_);
    PlatformShutdownDisplay();
  }
  // The library takes the window in the low word of a double word, with zero above it.
  DWORD win() const { return MAKELONG(window_, 0); }
  static HWND popup() { return FindWindow("OrvaPopText", nullptr); }
  static RECT rectOf(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r;
  }
  HWND window_ = 0;
};

TEST_F(PopText, ShowsTheTextFramedAtTheConvertedPointAndGoesAtAClick) {
  ASSERT_EQ(POPTEXT(win(), "1500,750", "A word explained"), 0u);
  ASSERT_EQ(reader().heard.size(), 1u);
  EXPECT_EQ(reader().heard[0], "PageUnitsToScreen(\"1500,750\",this window)");
  HWND p = popup();
  ASSERT_TRUE(p);
  RECT r = rectOf(p);
  EXPECT_EQ(r.left, 100 + 40);
  EXPECT_EQ(r.top, 50 + 30);
  EXPECT_GT(r.right - r.left, 40);
  EXPECT_GT(r.bottom - r.top, 14);
  EXPECT_EQ(GetCapture(), p);

  HDC screen = GetDC(0);
  EXPECT_EQ(GetPixel(screen, r.left, r.top), GetSysColor(COLOR_WINDOWFRAME)) << "framed";
  // Two pixels in from the corner is past the frame but still before the text.
  EXPECT_EQ(GetPixel(screen, r.left + 2, r.top + 2), GetSysColor(COLOR_WINDOW)) << "the margin";
  int inked = 0;
  // The outermost pixels are left out, so the frame cannot be counted as text.
  for (int y = r.top + 1; y < r.bottom - 1; ++y)
    for (int x = r.left + 1; x < r.right - 1; ++x)
      if (GetPixel(screen, x, y) == GetSysColor(COLOR_WINDOWTEXT)) ++inked;
  ReleaseDC(0, screen);
  EXPECT_GT(inked, 20) << "the text is drawn";

  SendMessage(p, WM_LBUTTONDOWN, 0, 0);
  EXPECT_FALSE(IsWindow(p));
  EXPECT_NE(GetCapture(), p);
}

TEST_F(PopText, PlacesUnderARectangleWrapsAndStaysOnTheScreen) {
  // Centred under a rectangle.
  ASSERT_EQ(POPTEXT(win(), "1500,750,3000,1050", "Short"), 0u);
  RECT r = rectOf(popup());
  // The rectangle's bottom is 1050 / 15 + 30 = 100.
  EXPECT_EQ(r.top, 70 + 30) << "below the rectangle's bottom";
  // The rectangle runs from 140 to 240 across, so its centre is 190; one pixel is allowed for
  // rounding.
  EXPECT_NEAR((r.left + r.right) / 2, (140 + 240) / 2, 1) << "centred under it";

  // Near the screen's bottom it goes above the rectangle instead.
  ASSERT_EQ(POPTEXT(win(), "1500,6300,3000,6900", "Short"), 0u);
  EXPECT_EQ(popup() != 0, true);
  r = rectOf(popup());
  // The bottom lies at 6900 / 15 + 30 = 490, beyond the 480 lines of the screen, while the top at
  // 450 leaves room above.
  EXPECT_EQ(r.bottom, 420 + 30) << "above the rectangle's top";

  // A long text wraps at a third of the screen's width (or 200 pixels) and
  // the pop-up is held inside the screen.
  std::string longText;
  for (int i = 0; i < 60; ++i) longText += "word ";
  // 9000 / 15 + 40 = 640 is the screen's right edge, so the pop-up has to move left to fit.
  ASSERT_EQ(POPTEXT(win(), "9000,0", longText.c_str()), 0u);
  r = rectOf(popup());
  // The limit is 213 + 12 + 2 = 227 pixels.
  EXPECT_LE(r.right - r.left, kScreenW / 3 + 2 * 6 + 2) << "wrapped at a third of the screen, with margins and frame";
  EXPECT_GT(r.bottom - r.top, 60) << "several lines";
  EXPECT_LE(r.right, kScreenW);
  EXPECT_GE(r.left, 0);
}

TEST_F(PopText, GoesAtTheNextKeyWhichStillReachesTheFocus) {
  // Static because a lambda used as a window procedure cannot capture, and cleared because it
  // would keep its contents if the test ran again.
  static std::vector<UINT> heard;
  heard.clear();
  WNDCLASS wc{};
  wc.lpfnWndProc = [](HWND w, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (msg == WM_KEYDOWN) heard.push_back(static_cast<UINT>(wParam));
    return DefWindowProc(w, msg, wParam, lParam);
  };
  wc.lpszClassName = "QlPopTextFocus";
  RegisterClass(&wc);
  HWND focus = CreateWindow("QlPopTextFocus", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, window_, 0, 0, nullptr);
  SetFocus(focus);
  for (int round = 0; round < 2; ++round) {  // the second pop-up watches keys as well as the first
    ASSERT_EQ(POPTEXT(win(), "1500,750", "A word explained"), 0u);
    HWND p = popup();
    ASSERT_TRUE(p);
    char err[128];
    ASSERT_TRUE(PlatformLoadInputScript("key A\n", err, sizeof err)) << err;
    MSG m;
    // Scripted input may still be pending when no message is ready, so the loop ends only when
    // both are used up.
    while (PlatformInputPending() || PeekMessage(&m, 0, 0, 0, PM_NOREMOVE)) {
      if (!PeekMessage(&m, 0, 0, 0, PM_REMOVE)) continue;
      DispatchMessage(&m);
    }
    EXPECT_FALSE(IsWindow(p)) << "round " << round;
    EXPECT_NE(GetCapture(), p);
  }
  EXPECT_EQ(heard, (std::vector<UINT>{'A', 'A'})) << "the key is not lost";
  // With no pop-up, keys pass untouched and nothing is left watching them.
  ASSERT_EQ(POPTEXT(win(), "0,0", "third"), 0u);
  // Destroyed directly, without a click or key, to show that this way of closing also ends the
  // watch on keys.
  DestroyWindow(popup());
  char err[128];
  ASSERT_TRUE(PlatformLoadInputScript("key B\n", err, sizeof err)) << err;
  MSG m;
  while (PlatformInputPending() || PeekMessage(&m, 0, 0, 0, PM_NOREMOVE))
    if (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  EXPECT_EQ(heard.back(), static_cast<UINT>('B'));
  DestroyWindow(focus);
}

TEST_F(PopText, OnlyOnePopupAtATime) {
  ASSERT_EQ(POPTEXT(win(), "0,0", "first"), 0u);
  HWND first = popup();
  ASSERT_EQ(POPTEXT(win(), "1500,1500", "second"), 0u);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_TRUE(popup());
}

TEST_F(PopText, BoundsAreThePopupsRectangleInPageUnitsWithoutShowingIt) {
  std::string bounds = text(POPTEXTGETBOUNDS(win(), "1500,750", "A word explained"));
  EXPECT_FALSE(popup()) << "nothing shown";
  // The first evaluation converts the position to the screen, the second converts the resulting
  // frame back to page units.
  ASSERT_EQ(reader().heard.size(), 2u);
  // The pop-up's corner is at screen (140, 80); the window's frame at (40, 30).
  std::vector<long> frame = numbersIn(reader().heard[1].substr(reader().heard[1].find('"')));
  ASSERT_EQ(frame.size(), 4u);
  EXPECT_EQ(reader().heard[1].rfind("FrameToPageUnits(\"", 0), 0u) << reader().heard[1];
  // Frame coordinates count from the window's corner: 140 - 40 = 100 and 80 - 30 = 50.
  EXPECT_EQ(frame[0], 100);
  EXPECT_EQ(frame[1], 50);
  std::vector<long> page;
  // Repeats the fake reader's factor for the way back, so 100 becomes 1500.
  for (long v : frame) page.push_back(v * 15);
  EXPECT_EQ(bounds, join(page));

  // The same rectangle as POPTEXT then takes.
  ASSERT_EQ(POPTEXT(win(), "1500,750", "A word explained"), 0u);
  RECT r = rectOf(popup());
  // The right and bottom edges are measured from the window's corner as well, hence the 40 and 30.
  EXPECT_EQ(frame[2], r.right - 40);
  EXPECT_EQ(frame[3], r.bottom - 30);
}

TEST_F(PopText, RefusalsShowNothing) {
  struct Case {
    const char* what;
    bool badWindow;
    const char* position;
    const char* text;
    bool refuse;
    const char* answer;  // what the reader answers when not refusing, or null for a conversion
    int code;
  };
  const Case cases[] = {
      {"not a window", true, "0,0", "t", false, nullptr, -30},
      {"empty text", false, "0,0", "", false, nullptr, -1},
      {"empty position", false, "", "t", false, nullptr, -1},
      {"the reader refuses", false, "0,0", "t", true, nullptr, -99},
      {"the reader answers three numbers", false, "0,0", "t", false, "1,2,3", -99},
      {"the reader answers no numbers", false, "0,0", "t", false, "", -99},
  };
  for (const Case& c : cases) {
    reader().refuse = c.refuse;
    // The conversion is put back after each case, so a fixed answer does not leak into the next
    // one.
    auto keep = reader().convert;
    if (c.answer) reader().convert = [&](const std::string&, const std::vector<long>&) { return std::string(c.answer); };
    DWORD w = c.badWindow ? MAKELONG(0x7FF0, 0) : win();
    // The result is an unsigned double word; the cast makes the negative codes comparable.
    EXPECT_EQ(static_cast<int>(POPTEXT(w, c.position, c.text)), c.code) << c.what;
    // The bounds call gives the same text for all these refusals, whatever code POPTEXT returns.
    EXPECT_EQ(text(POPTEXTGETBOUNDS(w, c.position, c.text)), "#-1") << c.what;
    EXPECT_FALSE(popup()) << c.what;
    reader().convert = keep;
    reader().refuse = false;
  }
}

}  // namespace
