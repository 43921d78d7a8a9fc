// `syscursor` with a book's cursor resource: every book window shows that
// cursor (made from the resource), `syscursor` reads back as the resource,
// a resource of another type is refused, and the book the cursor comes from
// keeps its entry while the cursor is its.
#include <fstream>

#include "platform/user.h"
#include "reader/cursor.h"
#include "reader/libtext.h"
#include "reader/tests/reader_fixture.h"
#include "reader/tracking_shell.h"
#include "script/evaluate.h"
#include "store/booklist.h"
#include "store/objtext.h"
#include "tools/bookdesc/bookdesc.h"
#include "tools/testdata/file_samples.h"

namespace {

const char* kBook = R"({
  "resources": [ { "kind": "cursor", "name": "Hand", "file": "hand.cur" },
                 { "kind": "icon", "name": "Globe", "file": "globe.ico" } ],
  "pages": [ { "objects": [] } ]
})";

class CursorResource : public readertest::ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    for (auto [name, type] : {std::pair{"hand.cur", 2}, std::pair{"globe.ico", 1}}) {
      const fltsample::Bytes bytes = fltsample::iconFile(static_cast<uint16_t>(type));
      std::ofstream(path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                        static_cast<std::streamsize>(bytes.size()));
    }
    std::string error;
    ASSERT_TRUE(ql::bookdesc::buildBook(kBook, path(""), path("cursor.qln"), &error)) << error;
    ASSERT_TRUE(start(path("cursor.qln")));
    pump();
  }
  static std::string value(const std::string& expr) { return ql::reader::evaluateText(expr, 256).value_or("<fails>"); }
  static bool run(const std::string& statements) {
    PLERRRESET();
    return PLEXECUTETEXT(statements.c_str(), 0, main()->vPage) != FALSE;
  }
};

TEST_F(CursorResource, EveryWindowShowsTheBooksCursor) {
  TRACKWINDOW* w = ql::reader::trackWindowOf(main());
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(run("set syscursor to cursor \"Hand\""));
  EXPECT_NE(w->fCustomCursor, 0);
  EXPECT_GT(w->wCursorSpec, CURSOR_LASTNUMBER) << "a book cursor, not a number";
  ASSERT_NE(w->hCursor, HCURSOR(0));
  BOOL isCursor = FALSE;
  EXPECT_TRUE(PlatformGetIconInfo(static_cast<HICON>(w->hCursor), nullptr, nullptr, &isCursor, nullptr));
  EXPECT_TRUE(isCursor);
  EXPECT_EQ(value("syscursor"), "cursor id 100");
  // Another type is refused and changes nothing; a number replaces it.
  EXPECT_FALSE(run("set syscursor to icon \"Globe\""));
  EXPECT_EQ(value("syscursor"), "cursor id 100");
  const HCURSOR book = w->hCursor;
  ASSERT_TRUE(run("set syscursor to 4"));
  EXPECT_EQ(value("syscursor"), "4");
  EXPECT_EQ(w->wCursorSpec, 4);
  EXPECT_FALSE(PlatformGetIconInfo(static_cast<HICON>(book), nullptr, nullptr, &isCursor, nullptr))
      << "the book's cursor is gone with its setting";
}

// The windows' cursors name the book by its entry: the entry stays the
// cursor book's after the book is left, so that no book opened later takes
// it (and a new window a cursor of that other book).
TEST_F(CursorResource, TheCursorsBookKeepsItsEntryWhileItsCursorIsShown) {
  const WORD entry = LOWORD(main()->vBook);
  ASSERT_NE(ql::store::bookEntryOf(entry), nullptr);
  const WORD uses = ql::store::bookEntryOf(entry)->nRefs;
  ASSERT_TRUE(run("set syscursor to cursor \"Hand\""));
  EXPECT_EQ(ql::store::bookEntryOf(entry)->nRefs, uses + 1);
  ASSERT_TRUE(run("set syscursor to cursor \"Hand\""));
  EXPECT_EQ(ql::store::bookEntryOf(entry)->nRefs, uses + 1) << "a new setting replaces the use";
  ASSERT_TRUE(run("set syscursor to 1"));
  EXPECT_EQ(ql::store::bookEntryOf(entry)->nRefs, uses) << "a number gives it back";
  ASSERT_TRUE(run("set syscursor to cursor \"Hand\""));
  for (const char* name : {"other.qln", "third.qln"}) {
    ql::reader::Shell& s = ql::reader::shell();
    DWORD ref = 0;
    ASSERT_TRUE(CDBVALUENEWBOOKREF(&s.ctx, &ref, makeBook(name, 1).c_str())) << name;
    ASSERT_TRUE(VIEWERGOTO(ref, main())) << name;
    CDBDEREFVALUE(ref);
    pump();
    EXPECT_NE(LOWORD(main()->vBook), entry) << name << " has an entry of its own";
    EXPECT_NE(ql::store::bookEntryOf(entry), nullptr) << "after " << name;
  }
  EXPECT_NE(value("syscursor").find("cursor id 100 of"), std::string::npos);
  EXPECT_NE(value("syscursor").find("cursor.qln"), std::string::npos);
}

}  // namespace
