// textfrompoint on a started reader: the word of a field of the page under
// a point of the page, and the refusals of what is no field.
#include "reader/tests/editing_fixture.h"

#include <optional>
#include <string>

#include "reader/libtext.h"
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

TEST_F(TextFromPointTest, WhatIsNoFieldIsRefused) {
  const WORD r = rectangle(10, 10, 40, 40);
  for (const std::string& of : {"rectangle id " + idOf(r), std::string("this page"), std::string("12")}) {
    EXPECT_EQ(eval("textfrompoint(\"10,10\") of " + of), std::nullopt) << of;
    PLERRRESET();
  }
}

}  // namespace
