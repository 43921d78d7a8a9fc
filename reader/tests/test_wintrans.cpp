// Window message translation: a script's translations of a window's
// messages run its handlers before, after or instead of the window's own
// procedure, pass the message's words, answer with the handler's result for
// a get, and go when they are removed or the window is destroyed.
#include "reader/tests/reader_fixture.h"

#include <string>
#include <vector>

#include "reader/libtext.h"
#include "reader/wintrans.h"

namespace {

using readertest::ReaderTest;
namespace rd = ql::reader;

constexpr UINT kMsgA = 1024, kMsgB = 1025;
constexpr LRESULT kOwnResult = 7;

// The page's handlers: each message handler notes "s" in the shared trace;
// the get handler answers from the message's words.
const char kPageScript[] =
    "to handle seenA w, m, wp, lo, hi, pt\n"
    "  system trace\n"
    "  put \"s\" after trace\n"
    "end\n"
    "to handle seenAndPassed w, m, wp, lo, hi, pt\n"
    "  system trace\n"
    "  put \"s\" after trace\n"
    "  forward\n"
    "end\n"
    "to handle seenAndAsks w, m, wp, lo, hi, pt\n"
    "  system trace\n"
    "  put \"s\" after trace\n"
    "  nobodyAnswersThis 1, 2\n"
    "end\n"
    "to get traceText\n"
    "  system trace\n"
    "  return trace\n"
    "end\n"
    "to get wordsOf w, m, wp, lo, hi, pt\n"
    "  return wp * 100 + hi * 10 + lo + item 1 of pt - hi\n"
    "end\n";

// The window's own procedure notes "o" in the same trace.
LRESULT ownProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kMsgA || msg == kMsgB) {
    XDLLEXECUTE(0, "system trace\nput \"o\" after trace");
    return kOwnResult;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

class WinTransTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    ASSERT_TRUE(start(makeBook("wt.qln", 1, {{1, kPageScript}})));
    pump();
    WNDCLASS wc{};
    wc.lpfnWndProc = ownProc;
    wc.lpszClassName = "WinTransTarget";
    RegisterClass(&wc);
    target_ = CreateWindow("WinTransTarget", "", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
    ASSERT_TRUE(target_);
    ownLong_ = GetWindowLong(target_, GWL_WNDPROC);
  }
  void TearDown() override {
    if (IsWindow(target_)) DestroyWindow(target_);
    ReaderTest::TearDown();
  }

  LRESULT run(const std::string& statements) { return XDLLEXECUTE(0, statements.c_str()); }
  static std::string trace() { return rd::evaluateText("traceText()", 64).value_or(""); }
  void clearTrace() { run("system trace\nput \"\" into trace"); }
  std::string forWindow() const { return "translatewindowmessage for " + std::to_string(target_) + "\n"; }

  HWND target_ = 0;
  LONG ownLong_ = 0;
};

TEST_F(WinTransTest, OrderOfTheScriptAndTheWindowsOwnProcedure) {
  struct Case {
    const char* when;
    const char* handler;
    const char* trace;
  };
  const Case cases[] = {
      {"before", "seenA", "so"},
      {"after", "seenA", "os"},
      {"insteadof", "seenA", "s"},
      {"on", "seenA", "s"},
      {"on", "nobodyHandlesThis", "o"},  // no handler: the window's own procedure answers
      {"on", "seenAndPassed", "so"},      // the handler passes it on: the procedure answers too
      {"on", "seenAndAsks", "so"},        // a message of the handler's that nothing takes, likewise
  };
  for (const Case& c : cases) {
    ASSERT_EQ(run(forWindow() + "  " + c.when + " " + std::to_string(kMsgA) + " send " + c.handler +
                  " to this page\nend"),
              1)
        << c.when;
    clearTrace();
    LRESULT r = SendMessage(target_, kMsgA, 1, 0);
    EXPECT_EQ(trace(), c.trace) << c.when << " " << c.handler;
    EXPECT_EQ(r, std::string(c.trace).find('o') != std::string::npos ? kOwnResult : 0) << c.when;
  }
  EXPECT_EQ(rd::translatedWindowCount(), 1u) << "one record for the window, its translation replaced";
  EXPECT_EQ(countLog("messagebox"), 0);
  // Only a translation `on` passes a message on: instead of the procedure,
  // passing it on finds nothing, which is the script's error.
  ASSERT_EQ(run(forWindow() + "  insteadof " + std::to_string(kMsgA) + " send seenAndPassed to this page\nend"), 1);
  clearTrace();
  EXPECT_EQ(SendMessage(target_, kMsgA, 1, 0), 0);
  EXPECT_EQ(trace(), "s");
  EXPECT_GT(countLog("messagebox"), 0) << "the error is reported";
}

TEST_F(WinTransTest, AGetAnswersWithTheHandlersResultFromTheMessageWords) {
  ASSERT_EQ(run(forWindow() + "  insteadof " + std::to_string(kMsgB) +
                " get wordsOf of this page return int\nend"),
            1);
  // wp 3, lParam high 4 and low 5; the point's first item is the high word.
  EXPECT_EQ(SendMessage(target_, kMsgB, 3, MAKELONG(5, 4)), 300 + 40 + 5);
  // Messages without a translation reach the window as before.
  EXPECT_EQ(SendMessage(target_, kMsgA, 0, 0), kOwnResult);
}

TEST_F(WinTransTest, RemovingTheLastTranslationOrDestroyingTheWindowPutsItBack) {
  ASSERT_EQ(run(forWindow() + "  before " + std::to_string(kMsgA) + " send seenA to this page\n" +
                "  before " + std::to_string(kMsgB) + " send seenA to this page\nend"),
            1);
  EXPECT_NE(GetWindowLong(target_, GWL_WNDPROC), ownLong_);
  ASSERT_EQ(run("untranslatewindowmessage " + std::to_string(kMsgA) + " for " + std::to_string(target_)), 1);
  clearTrace();
  SendMessage(target_, kMsgA, 0, 0);
  EXPECT_EQ(trace(), "o");
  EXPECT_EQ(rd::translatedWindowCount(), 1u);
  ASSERT_EQ(run("untranslatewindowmessage " + std::to_string(kMsgB) + " for " + std::to_string(target_)), 1);
  EXPECT_EQ(rd::translatedWindowCount(), 0u);
  EXPECT_EQ(GetWindowLong(target_, GWL_WNDPROC), ownLong_);

  ASSERT_EQ(run(forWindow() + "  before " + std::to_string(kMsgA) + " send seenA to this page\nend"), 1);
  EXPECT_EQ(rd::translatedWindowCount(), 1u);
  DestroyWindow(target_);
  EXPECT_EQ(rd::translatedWindowCount(), 0u);

  // All at once.
  HWND other = CreateWindow("WinTransTarget", "", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
  ASSERT_EQ(run("translatewindowmessage for " + std::to_string(other) + "\n  before " + std::to_string(kMsgA) +
                " send seenA to this page\nend\nuntranslateallwindowmessages"),
            1);
  EXPECT_EQ(rd::translatedWindowCount(), 0u);
  DestroyWindow(other);
}

TEST_F(WinTransTest, ANonWindowIsAScriptError) {
  EXPECT_EQ(run("translatewindowmessage for 30000\n  before 1024 send seenA to this page\nend"), 0);
  EXPECT_EQ(rd::translatedWindowCount(), 0u);
  EXPECT_GE(countLog("non valide: 30000"), 1) << "the error names the handle";

}

}  // namespace
