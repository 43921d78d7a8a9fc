// Text from companion libraries: QLM_EVALUATE writes an expression's value
// in each result type (and refuses what does not fit, leaving no script error
// behind), QLM_EXECUTE runs statements, both refuse while the reader's frame
// is disabled, and the suspend flag clears syssuspend only for the run.
#include "reader/tests/reader_fixture.h"

#include <array>
#include <cstring>

#include "ql30utl/libeval.h"
#include "reader/libtext.h"
#include "script/executor.h"

namespace {

using readertest::ReaderTest;
namespace rd = ql::reader;

constexpr BYTE kUntouched = 0xAA;

// A page script with a function, so that evaluations reach the book's own
// handlers as the dialog library's event texts do.
const char kPageScript[] = "to get twice n\n  return n * 2\nend\n";

class LibTextTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    book_ = makeBook("lib.qln", 2, {{1, kPageScript}});
    ASSERT_TRUE(start(book_));
    pump();
  }

  // Sends QLM_EVALUATE to `window` (the frame when 0); the message's result
  // and the buffer after it.
  LRESULT evaluate(const char* expr, WORD type, std::array<BYTE, 16>& out, WORD size = 16, WPARAM flag = 0,
                   HWND window = 0) {
    out.fill(kUntouched);
    bool done = ql::utl::libeval::evaluateIn(window ? window : main()->hwndFrame, expr, type, out.data(), size, flag);
    return done ? 1 : 0;
  }

  std::string text(const char* expr, WPARAM flag = 0) {
    std::array<BYTE, 16> out{};
    if (!evaluate(expr, rd::XDLL_TEXT, out, 16, flag)) return "<refused>";
    return reinterpret_cast<const char*>(out.data());
  }

  LRESULT execute(const char* statements, HWND window = 0) {
    LPARAM t = PlatformLParamFromPtr(statements);
    LRESULT done = SendMessage(window ? window : main()->hwndFrame, rd::shell().msgExecute, 0, t);
    PlatformReleaseLParam(t);
    return done;
  }

  static bool errorPending() { return ql::script::runtimeContext()->err.wClass != 0; }

  std::string book_;
};

TEST_F(LibTextTest, ResultTypesWriteTheirWidthOrRefuse) {
  struct Case {
    const char* expr;
    WORD type;
    bool ok;
    std::vector<BYTE> bytes;  // what is written (nothing when refused)
  };
  const Case cases[] = {
      {"1 + 2", rd::XDLL_INT8, true, {3}},
      {"-128", rd::XDLL_INT8, true, {0x80}},
      {"128", rd::XDLL_INT8, false, {}},
      {"255", rd::XDLL_UINT8, true, {0xFF}},
      {"-1", rd::XDLL_UINT8, false, {}},
      {"-32768", rd::XDLL_INT16, true, {0x00, 0x80}},
      {"40000", rd::XDLL_INT16, false, {}},
      {"65535", rd::XDLL_UINT16, true, {0xFF, 0xFF}},
      {"65536", rd::XDLL_UINT16, false, {}},
      {"-2", rd::XDLL_INT32, true, {0xFE, 0xFF, 0xFF, 0xFF}},
      {"4294967295", rd::XDLL_UINT32, true, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"2.5", rd::XDLL_UINT32, false, {}},
      {"-1", rd::XDLL_UINT32, false, {}},
      {"twice(21)", rd::XDLL_INT16, true, {42, 0}},
      {"1 / 0", rd::XDLL_INT16, false, {}},
      {"1 +", rd::XDLL_INT16, false, {}},
      {"nosuchfunction(3)", rd::XDLL_INT16, false, {}},
      {"\"abc\"", rd::XDLL_INT16, false, {}},
      {"7", rd::XDLL_NONE, true, {}},
  };
  for (const Case& c : cases) {
    std::array<BYTE, 16> out{};
    EXPECT_EQ(evaluate(c.expr, c.type, out), c.ok ? 1 : 0) << c.expr;
    for (size_t i = 0; i < out.size(); ++i) {
      BYTE want = i < c.bytes.size() ? c.bytes[i] : kUntouched;
      EXPECT_EQ(out[i], want) << c.expr << " byte " << i;
    }
    EXPECT_FALSE(errorPending()) << c.expr << ": an evaluation leaves no error behind";
  }
  EXPECT_EQ(countLog("messagebox"), 0) << "failed evaluations show nothing";
}

TEST_F(LibTextTest, NumbersAndPointsKeepTheirForms) {
  std::array<BYTE, 16> out{};
  ASSERT_EQ(evaluate("1 / 4", rd::XDLL_DOUBLE, out), 1);
  double d;
  std::memcpy(&d, out.data(), 8);
  EXPECT_EQ(d, 0.25);
  ASSERT_EQ(evaluate("1 / 3", rd::XDLL_FLOAT, out), 1);
  float f;
  std::memcpy(&f, out.data(), 4);
  EXPECT_EQ(f, 1.0f / 3.0f);
  EXPECT_EQ(out[4], kUntouched);
  // A point: the first coordinate in the high word.
  ASSERT_EQ(evaluate("\"10,20\"", rd::XDLL_POINT, out), 1);
  EXPECT_EQ(ql::load32(out.data()), (10u << 16) | 20u);
}

TEST_F(LibTextTest, TextsAreCutToTheBuffer) {
  std::array<BYTE, 16> out{};
  ASSERT_EQ(evaluate("\"abc\" & \"def\"", rd::XDLL_TEXT, out, 4), 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(out.data()), "abc");
  EXPECT_EQ(out[4], kUntouched);
  ASSERT_EQ(evaluate("\"abc\"", rd::XDLL_TEXT, out, 1), 1);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], kUntouched);
  ASSERT_EQ(evaluate("\"abc\"", rd::XDLL_TEXT, out, 0), 1) << "evaluated, nothing to write";
  EXPECT_EQ(out[0], kUntouched);
  ASSERT_EQ(evaluate("6 * 7", rd::XDLL_TEXT, out), 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(out.data()), "42");
}

TEST_F(LibTextTest, StatementsRunAndTheClientWindowAnswersToo) {
  EXPECT_EQ(execute("go to page 2"), 1);
  pump();
  EXPECT_EQ(main()->dwPageNumber, 2u);
  EXPECT_EQ(execute("go to page 1", main()->hwndClient), 1);
  pump();
  EXPECT_EQ(main()->dwPageNumber, 1u);
  std::array<BYTE, 16> out{};
  EXPECT_EQ(evaluate("twice(2)", rd::XDLL_UINT8, out, 16, 0, main()->hwndClient), 1);
  EXPECT_EQ(out[0], 4);
  // A failing statement: 0, and its error is reported as after any script run.
  EXPECT_EQ(execute("put 1 / 0 into x"), 0);
  EXPECT_GE(countLog("messagebox"), 1);
}

TEST_F(LibTextTest, ADisabledFrameRefusesBoth) {
  EnableWindow(main()->hwndFrame, FALSE);
  std::array<BYTE, 16> out{};
  EXPECT_EQ(evaluate("1", rd::XDLL_INT8, out), 0);
  EXPECT_EQ(out[0], kUntouched);
  EXPECT_EQ(execute("go to page 2"), 0);
  pump();
  EXPECT_EQ(main()->dwPageNumber, 1u);
  // Statements may run while the About box is what disabled the frame.
  rd::setAboutShown(true);
  EXPECT_EQ(execute("go to page 2"), 1);
  EXPECT_EQ(evaluate("1", rd::XDLL_INT8, out), 0);
  rd::setAboutShown(false);
  EnableWindow(main()->hwndFrame, TRUE);
  EXPECT_EQ(evaluate("1", rd::XDLL_INT8, out), 1);
}

TEST_F(LibTextTest, TheSuspendFlagClearsSyssuspendForTheRunOnly) {
  ASSERT_EQ(execute("set syssuspend to true"), 1);
  std::string on = text("syssuspend"), off = text("syssuspend", 1);
  EXPECT_NE(on, off);
  EXPECT_NE(on, "<refused>");
  EXPECT_EQ(text("syssuspend"), on) << "the earlier value comes back";
  ASSERT_EQ(execute("set syssuspend to false"), 1);
  EXPECT_EQ(text("syssuspend"), off);
}

// The Windows services library's pop-up text: the reader converts the page
// point in its own window, and the pop-up appears at that point of the
// client area.
TEST_F(LibTextTest, ThePopupTextOfTheWindowsLibraryStandsAtThePagePoint) {
  // Loaded by its module name, as a script's linkdll does.
  HINSTANCE lib = LoadLibrary("QL30WIN");
  ASSERT_GE(lib, 32);
  using PopText = DWORD (*)(DWORD, LPCSTR, LPCSTR);
  auto popText = reinterpret_cast<PopText>(GetProcAddress(lib, "POPTEXT"));
  ASSERT_TRUE(popText);
  HWND client = main()->hwndClient;
  ASSERT_TRUE(client);
  ASSERT_EQ(popText(MAKELONG(main()->hwndFrame, 0), "1440,720", "Hello"), 0u);
  HWND pop = FindWindow("OrvaPopText", nullptr);
  ASSERT_TRUE(pop);
  RECT r{};
  GetWindowRect(pop, &r);
  POINT at{96, 48};  // an inch across, half an inch down, at 96 pixels an inch
  ClientToScreen(client, &at);
  EXPECT_EQ(r.left, at.x);
  EXPECT_EQ(r.top, at.y);
  EXPECT_FALSE(errorPending());
  SendMessage(pop, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(IsWindow(pop));
  FreeLibrary(lib);
}

}  // namespace
