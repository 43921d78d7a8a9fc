// textfrompoint on a started reader: the word of a field of the page under
// a point of the page (on any of its lines), the word of a record field's
// text of the page shown, and the refusals of what is no field.
#include "reader/tests/editing_fixture.h"

#include <optional>
#include <string>

#include "reader/libtext.h"
#include "script/evaluate.h"
#include "tools/bookdesc/bookdesc.h"
#include "text/field.h"
#include "text/caret.h"
#include "text/fieldclass.h"

namespace {

using editingtest::EditingTest;
using ql::render::GraphicObjectView;

constexpr WORD kField = 10;

class TextFromPointTest : public EditingTest {
 protected:
  WORD field(const std::string& text) {
    CDBSTATUS st = 0;
    RECT bounds{0, 0, 2400, 3000};
    const WORD off = GRAPHICCREATE(&st, layer(), kField, &bounds);
    EXPECT_NE(off, 0) << int(st);
    EXPECT_TRUE(FLDSETTEXTOF(&st, base() + off, text.c_str(), static_cast<WORD>(text.size()))) << int(st);
    return off;
  }
  // A point inside the character at `position` of the field, as "x,y".
  std::string pointIn(WORD off, WORD position) {
    CDBSTATUS st = 0;
    EXPECT_TRUE(FLDSELECT(&st, base() + off, TRUE));
    const POINT p = FLDPOINTOFPOS(position);
    FLDRELEASE();
    constexpr int kInside = 15;
    return std::to_string(p.x + kInside) + "," + std::to_string(p.y + kInside);
  }
  std::string idOf(WORD off) { return std::to_string(GraphicObjectView::of(base() + off).id()); }
  static std::optional<std::string> eval(const std::string& e) { return ql::reader::evaluateText(e.c_str(), 200); }
};

TEST_F(TextFromPointTest, TheWordUnderThePoint) {
  const WORD f = field("Click here or there");
  struct Case {
    WORD position;
    const char* word;
  };
  const Case cases[] = {{0, "Click"}, {4, "Click"}, {6, "here"}, {9, "here"}, {5, ""}, {18, "there"}};
  for (const Case& c : cases) {
    EXPECT_EQ(eval("textfrompoint(\"" + pointIn(f, c.position) + "\") of field id " + idOf(f)), c.word)
        << "position " << c.position;
  }
  // Punctuation next to a word is no part of it, as for a double click; an
  // apostrophe inside one is.
  const WORD g = field("Say \"hi\", don't (go).");
  const Case punctuated[] = {{5, "hi"}, {7, ""}, {9, ""}, {11, "don't"}, {17, "go"}, {19, ""}, {20, ""}};
  for (const Case& c : punctuated) {
    EXPECT_EQ(eval("textfrompoint(\"" + pointIn(g, c.position) + "\") of field id " + idOf(g)), c.word)
        << "position " << c.position;
  }
  // Below the text and outside the field: no word.
  EXPECT_EQ(eval("textfrompoint(\"100,2900\") of field id " + idOf(f)), "");
  EXPECT_EQ(eval("textfrompoint(\"5000,5000\") of field id " + idOf(f)), "");
}

TEST_F(TextFromPointTest, TheWordOnALaterLine) {
  const WORD f = field("top line\rmiddle words\rlast one");
  struct Case {
    WORD position;
    const char* word;
  };
  // Each line's own words: a point on a later line is not read as the first.
  const Case cases[] = {{0, "top"}, {9, "middle"}, {16, "words"}, {22, "last"}, {27, "one"}};
  for (const Case& c : cases) {
    EXPECT_EQ(eval("textfrompoint(\"" + pointIn(f, c.position) + "\") of field id " + idOf(f)), c.word)
        << "position " << c.position;
  }
}

TEST_F(TextFromPointTest, WhatIsNoFieldIsRefused) {
  const WORD r = rectangle(10, 10, 40, 40);
  for (const std::string& of : {"rectangle id " + idOf(r), std::string("this page"), std::string("12")}) {
    EXPECT_EQ(eval("textfrompoint(\"10,10\") of " + of), std::nullopt) << of;
    PLERRRESET();
  }
}

// A record field keeps one text per page: the word under a point is the
// word of the text of the page shown.
const char kRecordBook[] = R"({
  "size": "9600,7200",
  "backgrounds": [ { "name": "Cards", "objects": [
    { "type": "RecordField", "name": "R", "bounds": "480,480,6000,2400" } ] } ],
  "pages": [ { "name": "One", "background": "Cards" }, { "name": "Two", "background": "Cards" } ]
})";

class TextFromPointRecordTest : public readertest::ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    std::string error;
    ASSERT_TRUE(ql::bookdesc::buildBook(kRecordBook, path(""), path("cards.qln"), &error)) << error;
    ASSERT_TRUE(start(path("cards.qln")));
    pump();
  }
  void run(const std::string& text) {
    EXPECT_TRUE(PLEXECUTETEXT(text.c_str(), 0, main()->vPage)) << text;
    pump();
  }
  static std::string eval(const std::string& e) { return ql::reader::evaluateText(e.c_str(), 200).value_or("<none>"); }
};

TEST_F(TextFromPointRecordTest, TheWordOfThePagesText) {
  run("go to page 1");
  run("put \"Ada wrote\" into recordfield \"R\"");
  run("go to page 2");
  run("put \"Grace ran\" into recordfield \"R\"");
  constexpr const char* kFirstWord = "textfrompoint(\"600,600\") of recordfield \"R\"";
  EXPECT_EQ(eval(kFirstWord), "Grace");
  run("go to page 1");
  EXPECT_EQ(eval(kFirstWord), "Ada");
  EXPECT_EQ(eval("textfrompoint(\"5000,2000\") of recordfield \"R\""), "") << "below the text";
}

}  // namespace
