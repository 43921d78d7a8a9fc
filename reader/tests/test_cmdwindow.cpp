// The command window: a line runs with the current page as self; a line
// that does not compile says why; the window is the reader's modeless
// dialog while it is open.
#include <gtest/gtest.h>

#include "reader/cmdwindow.h"
#include "reader/tests/reader_fixture.h"

namespace {

class CommandWindowTest : public readertest::ReaderTest {};

TEST_F(CommandWindowTest, LinesRunAndBadOnesAreReported) {
  ASSERT_TRUE(start(makeBook("three.qln", 3)));
  pump();
  HWND w = CMDWINDOWOPEN();
  ASSERT_TRUE(w);
  EXPECT_EQ(ql::reader::shell().hdlgModeless, w);
  EXPECT_EQ(CMDWINDOWOPEN(), w);  // one window, brought forward
  EXPECT_TRUE(CMDWINDOWRUN("go to page 3"));
  pump();
  EXPECT_EQ(main()->dwPageNumber, 3u);
  EXPECT_FALSE(CMDWINDOWRUN("go to to to ("));
  EXPECT_EQ(countLog("messagebox \"Erreur\" \"Erreur de syntaxe.\""), 1);
  EXPECT_EQ(main()->dwPageNumber, 3u);
  EXPECT_FALSE(CMDWINDOWRUN(""));
  CMDWINDOWCLOSE();
  // A script's put shows its value in the window, which opens for it; the
  // line run last is what `commandwindow` reads.
  EXPECT_TRUE(CMDWINDOWRUN("put 6 * 7"));
  HWND shown = ql::reader::shell().hdlgModeless;
  ASSERT_TRUE(shown);
  char line[64] = {};
  GetDlgItemText(shown, 101, line, sizeof line);
  EXPECT_STREQ(line, "42");
  CMDWINDOWCLOSE();
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(ql::reader::shell().hdlgModeless, 0);
}

}  // namespace
