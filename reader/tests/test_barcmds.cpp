// The bar commands of scripts on a started reader: the menu bar and the
// scroll bars of the current viewer hidden and shown again (a viewer of its
// own and a dialog border: test_viewer_windows.cpp).
#include <gtest/gtest.h>

#include "reader/menubar.h"
#include "reader/menuscript.h"
#include "reader/tests/reader_fixture.h"
#include "reader/viewer.h"
#include "script/evaluate.h"

namespace {

class BarCommandsTest : public readertest::ReaderTest {
 protected:
  bool run(const char* text) { return PLEXECUTETEXT(text, 0, main()->vPage) != FALSE; }
};

TEST_F(BarCommandsTest, TheMenuBarHidesKeepsItsMenusAndComesBack) {
  ASSERT_TRUE(start(makeBook("two.qln", 2)));
  pump();
  VIEWERREC* v = main();
  MENUBARREC* bar = MENUBARGET(MBS_MAIN, v);
  ASSERT_TRUE(bar && bar->hMenu);
  ASSERT_EQ(GetMenu(v->hwndFrame), bar->hMenu);
  ASSERT_TRUE(run("hide menubar"));
  EXPECT_EQ(GetMenu(v->hwndFrame), HMENU(0));
  // Hidden, the bar still takes a script's changes; they show with it.
  ASSERT_TRUE(run("add menu \"Extra\""));
  EXPECT_EQ(GetMenu(v->hwndFrame), HMENU(0));
  ASSERT_TRUE(run("show menubar"));
  EXPECT_EQ(GetMenu(v->hwndFrame), bar->hMenu);
  EXPECT_TRUE(MENUFINDMENU(v, "extra"));
}

TEST_F(BarCommandsTest, TheScrollBarsFollowTheViewerStyle) {
  ASSERT_TRUE(start(makeBook("two.qln", 2)));
  pump();
  VIEWERREC* v = main();
  constexpr WORD kScrollBars = 0x10;
  struct Step {
    const char* text;
    bool shown;
  };
  const Step steps[] = {{"show scrollbar", true}, {"hide scrollbar", false}, {"hide scrollbar", false},
                        {"show scrollbar", true}};
  for (const Step& s : steps) {
    ASSERT_TRUE(run(s.text)) << s.text;
    EXPECT_EQ((v->wStyleFlags & kScrollBars) != 0, s.shown) << s.text;
    EXPECT_EQ(v->fScrollBars != 0, s.shown) << s.text;
  }
}

}  // namespace
