// WinHelp: requests are logged with what their data points to, and those
// that open help are shown as a message box.
#include <string>

#include "dlg_test_util.h"
#include "platform/winhelp.h"

namespace {

using uut::UserTest;

// Gives each test an empty request log, no recorded dialog lines and dialogs reported to
// dlgt::logSink. The log, the sink and the dialog lines are shared by all tests, so a sink left in
// place would decide the answers in the next one.
class WinHelpTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    ql::platform::winhelp::clearLog();
    dlgt::dialogLines().clear();
    PlatformSetDialogLog(dlgt::logSink);
  }
  void TearDown() override {
    PlatformSetDialogLog(nullptr);
    ql::platform::winhelp::setSink(nullptr);
    ql::platform::winhelp::clearLog();
    UserTest::TearDown();
  }
  // WinHelp's data is a DWORD, too narrow for a 64-bit pointer, so the pointer travels as a token.
  // The token is released as soon as the call returns; later checks of text and winInfo rely on
  // what the log kept.
  static BOOL withToken(HWND hwnd, LPCSTR file, UINT command, const void* p) {
    LPARAM token = PlatformLParamFromPtr(p);
    BOOL ok = WinHelp(hwnd, file, command, static_cast<DWORD>(token));
    PlatformReleaseLParam(token);
    return ok;
  }
  // Counts only lines that start with "messagebox " and also hold " style ", so other dialog lines
  // do not disturb the count.
  static int boxes() {
    int n = 0;
    for (const std::string& l : dlgt::dialogLines())
      if (l.rfind("messagebox ", 0) == 0 && l.find(" style ") != std::string::npos) ++n;
    return n;
  }
};

TEST_F(WinHelpTest, RequestsAreLoggedWithTheirData) {
  ql::platform::winhelp::setSink(ql::platform::winhelp::acceptQuietly);
  HWND w = make(WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
  EXPECT_TRUE(WinHelp(w, "QL30.HLP", HELP_CONTEXT, 10717));
  EXPECT_TRUE(withToken(w, "QL30.HLP", HELP_PARTIALKEY, "IS \"NOT\" IN"));
  // The first member is the record's size in bytes: 14 is accepted here, while 10 is refused in
  // the next test. Then come x 380, y 0, width 260, height 200 and the max value 0.
  HELPWININFO info = {14, 380, 0, 260, 200, 0, {0, 0}};
  EXPECT_TRUE(withToken(w, "QL30.HLP", HELP_SETWINPOS, &info));
  // Quitting needs no file. The null name is described as an empty text, hence the leading space
  // in " HELP_QUIT 0".
  EXPECT_TRUE(WinHelp(w, nullptr, HELP_QUIT, 0));
  // A command without a known name is still accepted and logged, and is described by its number in
  // hex.
  EXPECT_TRUE(WinHelp(w, "QL30.HLP", 0x0777, 5));

  const auto& log = ql::platform::winhelp::log();
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0].hwnd, w);
  EXPECT_EQ(log[0].file, "QL30.HLP");
  EXPECT_EQ(log[0].command, HELP_CONTEXT);
  EXPECT_EQ(log[0].data, 10717u);
  EXPECT_TRUE(log[0].accepted);
  EXPECT_EQ(log[1].text, "IS \"NOT\" IN");
  EXPECT_TRUE(log[2].hasWinInfo);
  EXPECT_EQ(log[2].winInfo.x, 380);
  EXPECT_EQ(log[2].winInfo.dy, 200);
  std::string lines[] = {"QL30.HLP HELP_CONTEXT 10717", "QL30.HLP HELP_PARTIALKEY \"IS \\\"NOT\\\" IN\"",
                         "QL30.HLP HELP_SETWINPOS 380,0,260,200 max 0", " HELP_QUIT 0", "QL30.HLP 0x0777 5"};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(ql::platform::winhelp::describe(log[i]), lines[i]);
  EXPECT_EQ(boxes(), 0);
}

TEST_F(WinHelpTest, MalformedRequestsAreRefusedUnlogged) {
  ql::platform::winhelp::setSink(ql::platform::winhelp::acceptQuietly);
  HELPWININFO shortInfo = {10, 0, 0, 300, 300, 0, {0, 0}};
  // The calls run while the array is being filled, so every request has been made before the first
  // check.
  struct Case {
    const char* what;
    BOOL ok;
  } cases[] = {
      {"no file", WinHelp(0, nullptr, HELP_CONTEXT, 1)},
      {"empty file", WinHelp(0, "", HELP_INDEX, 0)},
      {"key without a text", WinHelp(0, "QL30.HLP", HELP_KEY, 0)},
      {"key with a stale token", WinHelp(0, "QL30.HLP", HELP_PARTIALKEY, 0x7FFF1234)},
      {"placement without a record", WinHelp(0, "QL30.HLP", HELP_SETWINPOS, 0)},
      {"placement record too short", withToken(0, "QL30.HLP", HELP_SETWINPOS, &shortInfo)},
  };
  for (const Case& c : cases) EXPECT_FALSE(c.ok) << c.what;
  EXPECT_TRUE(ql::platform::winhelp::log().empty());
  // A key text without an end is read up to a bound.
  std::string huge(5000, 'k');
  EXPECT_TRUE(withToken(0, "QL30.HLP", HELP_KEY, huge.c_str()));
  ASSERT_EQ(ql::platform::winhelp::log().size(), 1u);
  // The long text is cut, not refused: of 5000 characters the log keeps 1024.
  EXPECT_EQ(ql::platform::winhelp::log()[0].text.size(), 1024u);
}

BOOL refuseContext(const ql::platform::winhelp::Request& r) { return r.command == HELP_CONTEXT ? FALSE : TRUE; }
int g_nested = 0;
// Each call up to the 39th asks for one more request, with data one higher; the 40th stops.
// Starting at 100, that makes 40 requests with data 100 to 139.
BOOL nestingSink(const ql::platform::winhelp::Request& r) {
  // A sink that asks for more help while it runs (as a help window might).
  if (r.command == HELP_CONTEXT && ++g_nested < 40) WinHelp(0, "QL30.HLP", HELP_CONTEXT, r.data + 1);
  return TRUE;
}

TEST_F(WinHelpTest, TheSinkDecidesAndMaySpeakAgain) {
  ql::platform::winhelp::setSink(refuseContext);
  EXPECT_FALSE(WinHelp(0, "QL30.HLP", HELP_CONTEXT, 3));
  EXPECT_TRUE(WinHelp(0, "QL30.HLP", HELP_INDEX, 0));
  // A request the sink refuses is logged all the same, with accepted false, unlike a malformed
  // one.
  ASSERT_EQ(ql::platform::winhelp::log().size(), 2u);
  EXPECT_FALSE(ql::platform::winhelp::log()[0].accepted);
  EXPECT_TRUE(ql::platform::winhelp::log()[1].accepted);

  ql::platform::winhelp::clearLog();
  g_nested = 0;
  ql::platform::winhelp::setSink(nestingSink);
  EXPECT_TRUE(WinHelp(0, "QL30.HLP", HELP_CONTEXT, 100));
  ASSERT_EQ(ql::platform::winhelp::log().size(), 40u);
  // Entries stand in the order of the calls, outermost first, although the innermost call returns
  // first. Each answer must therefore reach its own entry after nested calls have lengthened the
  // log.
  for (size_t i = 0; i < 40; ++i) {
    EXPECT_EQ(ql::platform::winhelp::log()[i].data, 100 + i);
    EXPECT_TRUE(ql::platform::winhelp::log()[i].accepted);
  }
}

TEST_F(WinHelpTest, DefaultSinkShowsRequestsThatOpenHelp) {
  ql::platform::winhelp::setSink(nullptr);
  HWND w = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100);
  EXPECT_TRUE(WinHelp(w, "QL30.HLP", HELP_CONTEXT, 10717));
  ASSERT_EQ(boxes(), 1);
  // The literal is split after \xE9 because the next letter, e, is a hex digit and would be read
  // as part of the escape.
  EXPECT_EQ(dlgt::dialogLines().front(), "messagebox \"Aide\" \"Aide demand\xE9" "e : QL30.HLP HELP_CONTEXT 10717\" style 0x0040");
  // Placement, the index to search and quitting are recorded silently.
  HELPWININFO info = {14, 0, 0, 300, 300, 0, {0, 0}};
  EXPECT_TRUE(withToken(w, "QL30.HLP", HELP_SETWINPOS, &info));
  EXPECT_TRUE(WinHelp(w, "QL30.HLP", HELP_SETINDEX, 3));
  EXPECT_TRUE(WinHelp(w, "QL30.HLP", HELP_QUIT, 0));
  EXPECT_EQ(boxes(), 1);
  EXPECT_TRUE(withToken(w, "QL30.HLP", HELP_KEY, "put"));
  EXPECT_EQ(boxes(), 2);
  EXPECT_EQ(ql::platform::winhelp::log().size(), 5u);
  for (UINT c : {HELP_CONTEXT, HELP_INDEX, HELP_HELPONHELP, HELP_CONTEXTPOPUP, HELP_KEY, HELP_PARTIALKEY})
    EXPECT_TRUE(ql::platform::winhelp::showsHelp(c)) << c;
  for (UINT c : {HELP_QUIT, HELP_SETINDEX, HELP_SETWINPOS}) EXPECT_FALSE(ql::platform::winhelp::showsHelp(c)) << c;
}

}  // namespace
