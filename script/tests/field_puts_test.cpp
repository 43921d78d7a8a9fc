// Puts into the text of objects from compiled scripts: one table of chunk
// commands run twice, once on a field of the viewed page and once on a
// variable holding the same text, must leave the same text; chunk reads of
// a field agree with the same reads of a text value. The field's text is set
// and read through the store, outside the code under test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/create.h"
#include "render/propids.h"
#include "script/chunkput.h"
#include "script/shell_hooks.h"
#include "script/tests/send_fixture.h"
#include "store/bookfont.h"
#include "store/members.h"
#include "text/chunks.h"
#include "text/field.h"
#include "text/fieldclass.h"

namespace {

constexpr WORD kRectangle = 8;

class FieldPuts : public sendtest::Sends {
 protected:
  void SetUp() override {
    Sends::SetUp();
    if (HasFatalFailure()) return;
    field_ = make(OBJTYPE_FIELD, {720, 720, 7200, 4320}, "F");
    fieldObject_ = made_;
    box_ = make(kRectangle, {0, 0, 360, 360}, "Box");
    ql::script::setShownLayer(bookRef_, 0, pageRef_);
  }
  void TearDown() override {
    ql::script::setShownLayer(0, 0, 0);
    Sends::TearDown();
  }
  DWORD make(WORD type, RECT bounds, const char* name) { return sendtest::makeGraphic(page(), type, bounds, name, &made_); }
  void setFieldText(const std::string& t) {
    CDBSTATUS st = 0;
    CDBSETVALUE(&st, field_, GOPROP_TEXT, reinterpret_cast<OBJARG>(t.c_str()), static_cast<OBJARG>(t.size()));
    ASSERT_EQ(st, 0);
  }
  std::string fieldText() {
    std::vector<char> buf(40000);
    CDBSTATUS st = 0;
    CDBGETVALUE(&st, field_, GOPROP_TEXT, reinterpret_cast<OBJARG>(buf.data()), static_cast<OBJARG>(buf.size()));
    EXPECT_EQ(st, 0);
    return buf.data();
  }
  // Runs the body as a get handler of the page; the answer's text, or the
  // first error as "class/code message".
  std::string run(const std::string& body) {
    script(page(), "to get probe\n" + body + "\nend\n");
    reports.clear();
    VALUE r = send("probe", PLSEND_GET, {}, pageRef_);
    if (!reports.empty())
      return std::to_string(reports[0].wClass) + "/" + std::to_string(reports[0].wCode) + " " + reports[0].message;
    return text(r);
  }
  // The command with C standing for the container.
  static std::string with(std::string command, const std::string& container) {
    for (size_t at; (at = command.find('C')) != std::string::npos;) command.replace(at, 1, container);
    return command;
  }
  DWORD field_ = 0, box_ = 0;
  BYTE* made_ = nullptr;        // the object made last
  BYTE* fieldObject_ = nullptr;
};

// A text as a Quilltalk expression: its lines joined by crlf.
std::string literal(const std::string& t) {
  std::string out = "\"";
  for (char ch : t) {
    if (ch == '\r') continue;
    if (ch == '\n') out += "\" & crlf & \"";
    else out += ch;
  }
  return out + "\"";
}

struct Case {
  const char* text;
  const char* command;  // C is the container
};
const Case kPuts[] = {
    {"One two three\r\nFour five six", "put \"Hello\" into word 2 of C"},
    {"One two three\r\nFour five six", "put \"x\" after textline 3 of C"},
    {"One two three", "put \"x\" after textline 1 of C"},
    {"abcdef", "put \"\" into chars 1 to 3 of C"},
    {"abcdef", "put \"\" into chars 4 to 6 of C"},
    {"alpha beta gamma", "put \"[\" before word 1 of C"},
    {"alpha beta gamma", "put \"]\" after last word of C"},
    {"alpha beta gamma", "put \"X\" into char 2 of word 3 of C"},
    {"alpha beta gamma", "put \"-\" after char 1 of word 2 of C"},
    {"a,b,c", "put \"z\" into item 5 of C"},
    {"a,b,c", "put \"q\" into items 2 to 3 of C"},
    {"one\r\ntwo\r\nthree", "put \"middle\" into textline 2 of C"},
    {"one\r\ntwo\r\nthree", "put \"\" into textline 2 of C"},
    {"one\r\ntwo\r\nthree", "put \"end\" into textline 6 of C"},
    {"", "put \"first\" into word 1 of C"},
    {"", "put \"c\" into item 3 of C"},
    {"two words", "put \"more\" into word 4 of C"},
    {"a,b,c,d", "clear items 2 to 3 of C"},
    {"first\r\nsecond", "clear last textline of C"},
    {"one two three", "set word 2 of C to \"2\""},
    {"one two three", "word 2 of C = \"deux\""},
    {"same text", "put \"text\" into word 2 of C"},
    {"body", "put \"[\" before C"},
    {"body", "put \"]\" after C"},
    {"old text", "put \"new\" into C"},
    {"old text", "put \"\" into C"},
    {"", "put \"start\" after C"},
    {"12", "increment C by 30"},
    {"1,2,3", "put item 2 of C & item 1 of C into item 3 of C"},
};

TEST_F(FieldPuts, PutsIntoAFieldLeaveWhatTheSamePutsIntoAVariableLeave) {
  for (const Case& k : kPuts) {
    SCOPED_TRACE(std::string(k.command) + " on " + literal(k.text));
    const std::string fromVariable = run("  v = " + literal(k.text) + "\n  " + with(k.command, "v") + "\n  return v");
    ASSERT_TRUE(reports.empty()) << fromVariable;
    setFieldText(k.text);
    EXPECT_EQ(run("  " + with(k.command, "field \"F\"") + "\n  return 1"), "1");
    EXPECT_EQ(fieldText(), fromVariable);
  }
}

TEST_F(FieldPuts, ChunksReadFromAFieldAreTheChunksOfItsText) {
  const char* text = "alpha beta gamma\r\na,b,c\r\nlast line";
  const char* reads[] = {"word 2 of C",       "char 3 of word 3 of C", "last item of textline 2 of C",
                         "textlines 2 to 3 of C", "word 9 of C",      "chars 2 to 4 of C",
                         "text of C"};
  setFieldText(text);
  for (const char* r : reads) {
    SCOPED_TRACE(r);
    std::string fromVariable = run("  v = " + literal(text) + "\n  return " + with(r, "v"));
    if (std::string(r) == "text of C") fromVariable = text;  // a variable has no text property
    EXPECT_EQ(run("  return " + with(r, "field \"F\"")), fromVariable);
  }
}

TEST_F(FieldPuts, TheTextWordReadsAndWritesTheWholeText) {
  setFieldText("short");
  EXPECT_EQ(run("  put \"longer text\" into text of field \"F\"\n  return text of field 1"), "longer text");
  EXPECT_EQ(fieldText(), "longer text");
  // A field's own script changes its own text.
  setFieldText("one two");
  script(fieldObject_, "to get probe\n  put \"Hi\" into word 1 of my text\n  return text of self\nend\n");
  reports.clear();
  EXPECT_EQ(text(send("probe", PLSEND_GET, {}, field_)), "Hi two");
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(fieldText(), "Hi two");
  // Past the first room of the property built-ins: a long text reads whole.
  std::string big(9000, 'a');
  big += " end";
  setFieldText(big);
  EXPECT_EQ(run("  return charcount(text of field \"F\") & \":\" & last word of field \"F\""), "9004:end");
}

// The styles of the text around the change stay where they were.
TEST_F(FieldPuts, TheRunsOutsideTheChangeKeepTheirStyle) {
  setFieldText("One two three\r\nFour five six");
  constexpr BYTE kBold = 1;
  constexpr WORD kStyleBit = 4, kDescStyle = 36;
  CDBSTATUS st = 0;
  BYTE desc[FONTDESC_SIZE] = {};
  desc[kDescStyle] = kBold;
  ASSERT_TRUE(FLDSELECT(&st, fieldObject_, TRUE));
  ASSERT_TRUE(FLDSETRANGEFONT(kStyleBit, desc, 8, 5));  // "three"
  ASSERT_TRUE(FLDSETRANGEFONT(kStyleBit, desc, 20, 4));  // "five"
  FLDRELEASE();
  EXPECT_EQ(run("  put \"Hello\" into word 2 of field \"F\"\n  put \"4\" into word 1 of textline 2 of field \"F\"\n  return 1"),
            "1");
  ASSERT_EQ(fieldText(), "One Hello three\r\n4 five six");
  ASSERT_TRUE(FLDSELECT(&st, fieldObject_, TRUE));
  struct Stretch {
    WORD start, count;
    BYTE style;
  };
  for (const Stretch& k : {Stretch{0, 9, 0}, Stretch{10, 5, kBold}, Stretch{17, 2, 0}, Stretch{19, 4, kBold},
                           Stretch{23, 4, 0}}) {
    SCOPED_TRACE(k.start);
    BYTE got[FONTDESC_SIZE] = {};
    EXPECT_EQ(FLDRANGEFONTINFO(k.start, k.count, got) & kStyleBit, 0) << "one style along the stretch";
    EXPECT_EQ(got[kDescStyle], k.style);
  }
  FLDRELEASE();
}

// A button's text is its caption: read, put whole and by chunks, and an
// empty put takes the caption away.
TEST_F(FieldPuts, AButtonsTextIsItsCaption) {
  const DWORD button = make(OBJTYPE_BUTTON, {0, 1440, 2880, 1800}, "Go");
  ASSERT_NE(button, 0u);
  EXPECT_EQ(run("  set caption of button \"Go\" to \"Start here\"\n  return text of button \"Go\""), "Start here");
  EXPECT_EQ(run("  put \"now\" into word 2 of button \"Go\"\n  return caption of button 1"), "Start now");
  EXPECT_EQ(run("  put \"!\" after button \"Go\"\n  return char 10 of button \"Go\""), "!");
  EXPECT_EQ(run("  put \"\" into button \"Go\"\n  return \"[\" & caption of button \"Go\" & \"]\""), "[]");
}

// A class with a text and no chunks (a combo box) takes the whole new text.
TEST_F(FieldPuts, AnObjectWithoutChunksTakesTheWholeText) {
  constexpr WORD kComboBox = 36;
  const DWORD combo = make(kComboBox, {0, 720, 2880, 1080}, "Choice");
  ASSERT_NE(combo, 0u);
  EXPECT_EQ(run("  put \"red green blue\" into combobox \"Choice\"\n  put \"amber\" into word 2 of combobox 1\n"
                "  return text of combobox \"Choice\""),
            "red amber blue");
}

TEST_F(FieldPuts, AFailedPutChangesNothing) {
  setFieldText("kept");
  // Over the longest text a field holds: the store's status, nothing changed.
  EXPECT_EQ(run("  s = \"x\"\n  step i from 1 to 15\n    s = s & s\n  end\n  put s after field \"F\"\n  return 1")
                .substr(0, 5), "2/114");
  EXPECT_EQ(fieldText(), "kept");
  // A rectangle has no text.
  EXPECT_EQ(run("  put \"x\" into word 1 of rectangle \"Box\"\n  return 1"), "4/8033 Propriété non gérée par l'objet: 0x402E.");
  // An index out of range stops before the field is touched.
  EXPECT_EQ(run("  put \"x\" into word 0 of field \"F\"\n  return 1").substr(0, 4), "2/56");
  EXPECT_EQ(fieldText(), "kept");
}

// The change a put makes is the stretch where the texts differ, and the
// chunk block it gives puts exactly that.
TEST(TextChange, TheStretchThatDiffers) {
  struct Row {
    const char* before;
    const char* after;
    size_t at, removed;
    const char* text;
  };
  const Row rows[] = {
      {"One two three", "One Hi three", 4, 3, "Hi"},
      {"One two three", "One Hello three", 4, 2, "Hell"},  // the o of two stays
      {"abc", "abcd", 3, 0, "d"},
      {"abc", "xabc", 0, 0, "x"},
      {"abc", "", 0, 3, ""},
      {"", "new", 0, 0, "new"},
      {"aaa", "aa", 2, 1, ""},  // the run of equal letters: the change at its end
      {"same", "same", 4, 0, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.before) + " -> " + r.after);
    ql::script::TextChange c = ql::script::textChange(r.before, r.after);
    EXPECT_EQ(c.at, r.at);
    EXPECT_EQ(c.removed, r.removed);
    EXPECT_EQ(c.text, r.text);
    const std::string before = r.before;
    FLDCHUNKARG a = ql::script::changeArg(c, before.size(), c.text.data());
    EXPECT_EQ(ql::text::chunkPut(before, a.kind, a.first, a.last, c.text, a.mode), r.after);
  }
}

}  // namespace
