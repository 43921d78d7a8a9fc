// The system properties the shell serves, read and set by scripts in a
// running reader: the viewers and the main window's handles and view, the
// pointer, the default text font and the page history.
#include "reader/tests/reader_fixture.h"

#include <string>

#include "reader/libtext.h"
#include "reader/tracking.h"
#include "reader/tracking_shell.h"
#include "script/executor.h"

namespace {

using readertest::ReaderTest;
namespace rd = ql::reader;

class ShellPropertiesTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    book_ = makeBook("sysprops.qln", 3);
    ASSERT_TRUE(start(book_));
    pump();
  }
  static std::string value(const std::string& expr) {
    std::optional<std::string> v = rd::evaluateText(expr, 256);
    return v ? *v : "<fails>";
  }
  static bool run(const std::string& statements) { return XDLLEXECUTE(0, statements.c_str()) != 0; }
  std::string book_;
};

TEST_F(ShellPropertiesTest, WindowsAreTheReadersViewersAndHandles) {
  EXPECT_EQ(value("syswindowhandle"), std::to_string(main()->hwndFrame));
  EXPECT_EQ(value("sysclienthandle"), std::to_string(main()->hwndClient));
  EXPECT_EQ(value("sysmagnification"), "1");
  EXPECT_EQ(value("windowhandle of mainWindow"), std::to_string(main()->hwndFrame));
  EXPECT_EQ(value("windowhandle of targetWindow"), std::to_string(main()->hwndFrame)) << "the main window is the target";
  EXPECT_EQ(value("itemcount(sysOpenWindows)"), "1");
  // A viewer prints as one (its record lies in the book, outside every page).
  EXPECT_EQ(value("item 1 of sysOpenWindows"), "Viewer id 1");
  EXPECT_EQ(value("syspagescroll"), "0,0");
  // The target window's book, and its file (outside the drives: the host's path).
  EXPECT_EQ(value("name of (parent of targetWindow)"), book_);
  EXPECT_EQ(value("name of this book"), book_);
  SetFocus(main()->hwndClient);
  EXPECT_EQ(value("windowhandle of focusWindow"), std::to_string(main()->hwndFrame));
  SetFocus(0);
  EXPECT_EQ(value("focusWindow"), "") << "no viewer has the focus";
}

TEST_F(ShellPropertiesTest, ThePointerIsReadAndPlacedInPageUnits) {
  POINT at{96, 48};  // an inch across, half an inch down
  ClientToScreen(main()->hwndClient, &at);
  SetCursorPos(at.x, at.y);
  EXPECT_EQ(value("sysmouseposition"), "1440,720");
  ASSERT_TRUE(run("set sysmouseposition to \"2880,1440\""));
  POINT now{};
  GetCursorPos(&now);
  ScreenToClient(main()->hwndClient, &now);
  EXPECT_EQ(now.x, 192);
  EXPECT_EQ(now.y, 96);
  // Magnified twice, a client pixel is half a page pixel; the magnification
  // reads as the one the window paints at.
  main()->zoom = 2;
  EXPECT_EQ(value("sysmagnification"), "2");
  SetCursorPos(at.x, at.y);
  EXPECT_EQ(value("sysmouseposition"), "720,360");
  main()->zoom = 1;
}

TEST_F(ShellPropertiesTest, TheDefaultFontIsReadAndChanged) {
  EXPECT_NE(value("sysfontface"), "");
  EXPECT_GT(std::stoi(value("sysfontsize")), 0);
  EXPECT_EQ(value("sysfontstyle"), "plain");
  ASSERT_TRUE(run("set sysfontface to \"Arial\"\nset sysfontsize to 14\nset sysfontstyle to \"bold, italic\""));
  EXPECT_EQ(value("sysfontface & \",\" & sysfontsize"), "Arial,14");
  EXPECT_EQ(value("sysfontstyle"), "bold,italic");
  const int height = rd::shell().lfDefault.lfHeight;  // a packed record: read by value
  EXPECT_EQ(height, -14 * 20) << "the record holds the size in page units";
  ASSERT_TRUE(run("set sysfontstyle to \"plain\""));
  EXPECT_EQ(value("sysfontstyle"), "plain");

  // Refusals leave the font as it was.
  for (const char* bad : {"set sysfontstyle to \"bold,wavy\"", "set sysfontsize to 0", "set sysfontsize to 2000",
                          "set sysfontface to \"\""}) {
    EXPECT_FALSE(run(bad)) << bad;
    EXPECT_EQ(value("sysfontface & \",\" & sysfontsize & \",\" & sysfontstyle"), "Arial,14,plain") << bad;
  }
}

TEST_F(ShellPropertiesTest, TheHistoryListsThePagesSeenAndCanBeGivenBack) {
  ASSERT_TRUE(run("go to page 2\ngo to page 3"));
  pump();
  const std::string seen = value("syshistory");
  EXPECT_GE(std::stoi(value("itemcount(syshistory)")), 2) << seen;
  ASSERT_TRUE(run("put syshistory into h\nset syshistory to empty\nput itemcount(syshistory) into n\nset syshistory to h\nset sysAutoScriptFile to n"));
  EXPECT_EQ(value("sysAutoScriptFile"), "0") << "emptied";
  EXPECT_EQ(value("syshistory"), seen) << "given back";
}

TEST_F(ShellPropertiesTest, TheCursorIsGivenToEveryBookWindow) {
  TRACKWINDOW* w = rd::trackWindowOf(main());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(value("syscursor"), "1") << "each window's own cursor at start";
  ASSERT_TRUE(run("set syscursor to 5"));
  EXPECT_EQ(value("syscursor"), "5");
  EXPECT_EQ(w->wCursorSpec, 5);
  EXPECT_NE(w->fCustomCursor, 0);
  // A number that names no cursor is refused and changes nothing.
  EXPECT_FALSE(run("set syscursor to 45"));
  EXPECT_EQ(value("syscursor"), "5");
  EXPECT_EQ(w->wCursorSpec, 5);
  ASSERT_TRUE(run("set syscursor to 1"));
  EXPECT_EQ(w->fCustomCursor, 0) << "back to the window's own";
}

}  // namespace
