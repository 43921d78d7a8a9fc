// Commands of scripts that drive the reader: `go back` goes back through the
// page history, `show commandwindow` and `hide commandwindow` open and close
// the command window, and `search … for` finds text in the book's fields,
// showing the match's page and selecting it (with `locateonly` only the
// page), `search again` going on to the next match.
#include <gtest/gtest.h>

#include "ql30utl/units.h"
#include "reader/cmdwindow.h"
#include "reader/libtext.h"
#include "reader/tests/reader_fixture.h"
#include "render/focus.h"
#include "script/evaluate.h"
#include "tools/bookdesc/bookdesc.h"

namespace {

using readertest::ReaderTest;

constexpr WORD kSelectionProp = 0x5002;

class ScriptCommands : public ReaderTest {
 protected:
  bool run(const char* text) { return PLEXECUTETEXT(text, 0, main()->vPage) != FALSE; }
  // Runs the commands and lets the reader show what they did.
  void runAndShow(const char* text) {
    EXPECT_TRUE(run(text)) << text;
    pump();
  }
  // The selection of the focused field: start in the low word, end in the high one.
  DWORD selection() {
    CDBSTATUS st = 0;
    return CDBGETFOCUSPROP(&st, static_cast<WORD>(main()->hClient), kSelectionProp, 0, 0);
  }
};

TEST_F(ScriptCommands, GoBackGoesBackThroughTheHistory) {
  ASSERT_TRUE(start(makeBook("three.qln", 3)));
  pump();
  runAndShow("go to page 3");
  ASSERT_EQ(main()->dwPageNumber, 3u);
  runAndShow("go back");
  EXPECT_EQ(main()->dwPageNumber, 1u);
}

TEST_F(ScriptCommands, ShowAndHideTheCommandWindow) {
  ASSERT_TRUE(start(makeBook("one.qln", 1)));
  pump();
  EXPECT_EQ(ql::reader::shell().hdlgModeless, 0);
  EXPECT_TRUE(run("show commandwindow"));
  HWND shown = ql::reader::shell().hdlgModeless;
  ASSERT_TRUE(shown);
  EXPECT_TRUE(IsWindowVisible(shown));
  EXPECT_TRUE(run("hide commandwindow"));
  EXPECT_FALSE(IsWindow(shown));
  EXPECT_EQ(ql::reader::shell().hdlgModeless, 0);
}

const char kFieldsBook[] = R"({
  "size": "9600,7200",
  "backgrounds": [ { "name": "Plain", "objects": [] } ],
  "pages": [
    { "name": "One", "background": "Plain", "objects": [
      { "type": "Field", "name": "A", "bounds": "480,480,6000,2400", "text": "Nothing to see here" } ] },
    { "name": "Two", "background": "Plain", "objects": [
      { "type": "Field", "name": "B", "bounds": "480,480,6000,2400", "text": "A Needle and a needle" } ] } ]
})";

TEST_F(ScriptCommands, SearchFindsTextInTheBooksFields) {
  const std::string book = path("fields.qln");
  std::string error;
  ASSERT_TRUE(ql::bookdesc::buildBook(kFieldsBook, path(""), book, &error)) << error;
  ASSERT_TRUE(start(book));
  pump();
  ASSERT_EQ(main()->dwPageNumber, 1u);
  // Case matters: the second needle; the page it is on is shown.
  runAndShow("search for \"needle\" by case");
  EXPECT_EQ(main()->dwPageNumber, 2u);
  EXPECT_EQ(selection(), MAKELONG(15, 21));
  // Without it the first; again goes on to the next.
  runAndShow("go to page 1");
  runAndShow("search for \"needle\"");
  EXPECT_EQ(main()->dwPageNumber, 2u);
  EXPECT_EQ(selection(), MAKELONG(2, 8));
  runAndShow("search again");
  EXPECT_EQ(selection(), MAKELONG(15, 21));
  // Only this page: nothing there, nothing changes.
  runAndShow("go to page 1");
  runAndShow("search page for \"needle\"");
  EXPECT_EQ(main()->dwPageNumber, 1u) << "found past this page";
  // Whole words: "thing" is no word of "Nothing"; "and" is one, on page 2,
  // whose page alone is shown when only its place is asked for.
  runAndShow("search for \"thing\" as word");
  EXPECT_EQ(main()->dwPageNumber, 1u);
  runAndShow("search for \"and\" as word locateonly");
  EXPECT_EQ(main()->dwPageNumber, 2u);
  EXPECT_NE(selection(), MAKELONG(9, 12));
}

const char kRecordsBook[] = R"({
  "size": "9600,7200",
  "backgrounds": [ { "name": "Card", "objects": [
    { "type": "RecordField", "name": "Nom", "bounds": "480,480,6000,1200" },
    { "type": "RecordField", "name": "Ville", "bounds": "480,1440,6000,2160" } ] } ],
  "pages": [ { "name": "One", "background": "Card", "objects": [] },
             { "name": "Two", "background": "Card", "objects": [] },
             { "name": "Three", "background": "Card", "objects": [] } ]
})";

// `search in L for`: only the record fields L names are searched; `it` is
// the name of the one the text was found in, empty when it was not.
TEST_F(ScriptCommands, SearchInLooksOnlyInTheRecordFieldsNamed) {
  const std::string book = path("cards.qln");
  std::string error;
  ASSERT_TRUE(ql::bookdesc::buildBook(kRecordsBook, path(""), book, &error)) << error;
  ASSERT_TRUE(start(book));
  pump();
  runAndShow("go to page 2\nput \"Lyon\" into recordfield \"Nom\"\n"
             "go to page 3\nput \"Lyon\" into recordfield \"Ville\"\ngo to page 1");
  ASSERT_EQ(main()->dwPageNumber, 1u);
  // `it` is the running script's: the script keeps it in syserror.
  auto it = [] { return ql::reader::evaluateText("syserror", 64).value_or("<fails>"); };
  runAndShow("search in \"ville\" for \"lyon\"\nset syserror to it");
  EXPECT_EQ(main()->dwPageNumber, 3u) << "page 2 has it in a field not named";
  EXPECT_EQ(it(), "Ville");
  EXPECT_EQ(selection(), MAKELONG(0, 4));
  runAndShow("go to page 1");
  runAndShow("search in \"Nom, Ville\" for \"lyon\"\nset syserror to it");
  EXPECT_EQ(main()->dwPageNumber, 2u);
  EXPECT_EQ(it(), "Nom");
  runAndShow("search in \"Nom\" for \"Paris\"\nset syserror to it");
  EXPECT_EQ(main()->dwPageNumber, 2u) << "nothing found changes nothing";
  EXPECT_EQ(it(), "");
  // A name that is no record field of the background is an error.
  readertest::g_log.clear();
  EXPECT_FALSE(run("search in \"Pays\" for \"lyon\""));
  pump();
  EXPECT_EQ(countLog("messagebox \"Erreur\" \"L'objet \\\"Pays\\\" n'est pas valide"), 1) << "the error names the list";
}

const char kOneFieldBook[] = R"({
  "size": "7200,4800",
  "pages": [ { "name": "One", "objects": [
    { "type": "Field", "name": "Body", "bounds": "480,480,6000,2400", "text": "ab" } ] } ]
})";
const char kTwoFieldPagesBook[] = R"({
  "size": "7200,4800",
  "pages": [ { "name": "One", "objects": [
    { "type": "Field", "name": "Body", "bounds": "480,480,6000,2400", "text": "ab" } ] },
    { "name": "Two", "objects": [
    { "type": "Field", "name": "Body", "bounds": "480,480,6000,2400", "text": "ab" } ] } ]
})";

// The focus belongs to the page and the book it was given in: after going
// to another page, or another book, whose field stands at the same place, a
// click there gives that field the focus, and typing reaches it.
TEST_F(ScriptCommands, AFieldAtTheSamePlaceOfTheNextPageOrBookTakesTheFocusAndTheTyping) {
  const std::string first = path("first.qln"), second = path("second.qln");
  std::string error;
  ASSERT_TRUE(ql::bookdesc::buildBook(kTwoFieldPagesBook, path(""), first, &error)) << error;
  ASSERT_TRUE(ql::bookdesc::buildBook(kOneFieldBook, path(""), second, &error)) << error;
  ASSERT_TRUE(start(first));
  pump();
  auto typeInField = [&](char c) {
    click(PXTTOCXT(3000), PYTTOCYT(600));
    PostMessage(main()->hwndClient, WM_CHAR, static_cast<WPARAM>(c), 1);
    pump();
    return ql::reader::evaluateText("text of field \"Body\"", 64).value_or("<fails>");
  };
  EXPECT_EQ(typeInField('Q'), "abQ");
  runAndShow("go to page 2");
  EXPECT_EQ(typeInField('Z'), "abZ") << "the next page's field";
  runAndShow("go to page 1");
  EXPECT_EQ(ql::reader::evaluateText("text of field \"Body\"", 64).value_or("<fails>"), "abQ");
  runAndShow(("go to book \"" + second + "\"").c_str());
  EXPECT_EQ(typeInField('Y'), "abY") << "another book's field";
}

}  // namespace
