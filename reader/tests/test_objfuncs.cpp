// objectfrompoint and windowRefFromHandle on a started reader.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "reader/editing.h"
#include "reader/libtext.h"
#include "reader/tests/reader_fixture.h"
#include "reader/viewer.h"
#include "script/evaluate.h"

namespace {

using readertest::ObjectSpec;
constexpr WORD kUndo = 67;

class ObjectFunctionsTest : public readertest::ReaderTest {
 protected:
  static std::optional<std::string> eval(const std::string& e) { return ql::reader::evaluateText(e, 256); }
};

TEST_F(ObjectFunctionsTest, ObjectFromPointFindsWhatTheMouseWould) {
  // Two rectangles, the second over part of the first (twips; 15 to a pixel).
  ObjectSpec low{8, {1440, 1440, 2880, 2880}, 0, 0xFF, "", 7};
  ObjectSpec high{8, {2160, 2160, 4320, 4320}, 0, 0xFF00, "", 9};
  ASSERT_TRUE(start(makeBook("objects.qln", 1, {}, {{1, low}, {1, high}})));
  pump();
  struct Case {
    const char* point;
    const char* answer;
  };
  const Case cases[] = {
      {"110,110", "7"},  // the first alone
      {"170,170", "9"},  // where both are, the one drawn last
      {"250,250", "9"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(eval(std::string("idnumber of objectfrompoint(\"") + c.point + "\")").value_or("(error)"), c.answer)
        << c.point;
  // Nothing there: the empty value.
  EXPECT_EQ(eval("objectfrompoint(\"600,400\") is empty").value_or("(error)"), "true");
  // The window named by its handle; a handle of no viewer's window is refused.
  const std::string frame = std::to_string(main()->hwndFrame);
  EXPECT_EQ(eval("idnumber of objectfrompoint(\"110,110\", " + frame + ")").value_or("(error)"), "7");
  EXPECT_FALSE(eval("objectfrompoint(\"110,110\", 9999)"));
}

TEST_F(ObjectFunctionsTest, CopyObjectPutsACopyOnThePageShown) {
  ObjectSpec box{8, {1440, 1440, 2880, 2880}, 0, 0xFF, "", 7};
  ASSERT_TRUE(start(makeBook("copy.qln", 2, {}, {{1, box}})));
  pump();
  auto copy = eval("idnumber of copyobject(objectfrompoint(\"110,110\"))");
  ASSERT_TRUE(copy);
  EXPECT_NE(*copy, "7");  // a new object,
  // at the same place, drawn on top: the point now finds the copy.
  EXPECT_EQ(eval("idnumber of objectfrompoint(\"110,110\")").value_or("(error)"), *copy);
  EXPECT_EQ(eval("bounds of objectfrompoint(\"110,110\")").value_or("(error)"), "1440,1440,2880,2880");
  // What is not an object, or not a graphic one, is refused.
  EXPECT_FALSE(eval("copyobject(\"nothing\")"));
  EXPECT_FALSE(eval("copyobject(this page)"));
  EXPECT_FALSE(eval("copyobject(objectfrompoint(\"110,110\"), 12)"));  // no viewer
}

// clear takes an object out as the Clear command does; Undo puts it back.
TEST_F(ObjectFunctionsTest, ClearTakesAnObjectOutAndUndoPutsItBack) {
  ObjectSpec low{8, {1440, 1440, 2880, 2880}, 0, 0xFF, "", 7};
  ObjectSpec high{8, {2160, 2160, 4320, 4320}, 0, 0xFF00, "", 9};
  ASSERT_TRUE(start(makeBook("clear.qln", 1, {}, {{1, low}, {1, high}})));
  pump();
  auto run = [&](const char* text) { return PLEXECUTETEXT(text, 0, main()->vPage) != FALSE; };
  ASSERT_TRUE(run("clear rectangle id 9"));
  pump();
  EXPECT_EQ(eval("idnumber of objectfrompoint(\"170,170\")").value_or("(error)"), "7");  // the one beneath
  EXPECT_EQ(eval("objectfrompoint(\"250,250\") is empty").value_or("(error)"), "true");
  ASSERT_TRUE(run("reset rectangle id 7"));
  EXPECT_EQ(eval("objectfrompoint(\"110,110\") is empty").value_or("(error)"), "true");
  ASSERT_TRUE(READEREDITCOMMAND(main(), kUndo));
  pump();
  EXPECT_EQ(eval("idnumber of objectfrompoint(\"110,110\")").value_or("(error)"), "7");
  // What is no graphic object is refused.
  EXPECT_FALSE(run("put this page into x\nclear x"));
  PLERRRESET();
}

// new book is the New command: the main window gets a new untitled book.
TEST_F(ObjectFunctionsTest, NewBookIsTheNewCommand) {
  ASSERT_TRUE(start(makeBook("one.qln", 2)));
  pump();
  ASSERT_TRUE(PLEXECUTETEXT("new book", 0, main()->vPage));
  pump();
  char caption[128] = {};
  GetWindowText(ql::reader::shell().hwndMain, caption, sizeof caption);
  EXPECT_STREQ(caption, "Quillon - (Sans titre)");
  EXPECT_TRUE(ql::reader::shell().fUntitled);
  EXPECT_EQ(countLog("messagebox"), 0);
}

TEST_F(ObjectFunctionsTest, WindowRefFromHandleNamesTheViewerOfAWindow) {
  ASSERT_TRUE(start(makeBook("one.qln", 1)));
  pump();
  VIEWERREC* v = main();
  for (HWND w : {v->hwndFrame, v->hwndClient}) {
    auto name = eval("isObject(windowRefFromHandle(" + std::to_string(w) + "))");
    EXPECT_EQ(name.value_or("(error)"), "true") << w;
  }
  EXPECT_FALSE(eval("windowRefFromHandle(0)"));
  EXPECT_FALSE(eval("windowRefFromHandle(9999)"));
}

}  // namespace
