// Built-in properties of objects from scripts: a rectangle on the viewed page
// of a real book, its script compiled, and sends that run handlers which get
// and set its properties through the object store.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ql30cmp/opcodes.h"
#include "render/create.h"
#include "render/propids.h"
#include "script/propvalue.h"
#include "script/shell_hooks.h"
#include "script/tests/send_fixture.h"
#include "store/objref.h"
#include "store/propids.h"

namespace {

constexpr WORD kRectangle = 8, kButton = 9, kLine = 14;

class ObjectProperties : public sendtest::Sends {
 protected:
  void SetUp() override {
    Sends::SetUp();
    if (HasFatalFailure()) return;
    box_ = make(kRectangle, {1440, 1440, 2880, 2880}, "Box");
    ql::script::setShownLayer(bookRef_, 0, pageRef_);
  }
  void TearDown() override {
    ql::script::setShownLayer(0, 0, 0);
    Sends::TearDown();
  }
  // An object of a type on the viewed page, named; answers its reference.
  DWORD make(WORD type, RECT bounds, const char* name) {
    BYTE* object = nullptr;
    const DWORD ref = sendtest::makeGraphic(page(), type, bounds, name, &object);
    objects_.push_back(object);
    return ref;
  }
  BYTE* objectOf(DWORD ref) {
    for (BYTE* o : objects_) {
      CDBSTATUS st = 0;
      if (CDBOBJECTTOREFVALUE(&st, o) == ref) return o;
    }
    ADD_FAILURE() << "no such object";
    return page();
  }
  // Runs `body` as a get handler of the rectangle with argument v; the
  // answer's text, or the first error reported as "class/code message".
  std::string run(const std::string& body, VALUE v = VALUE_EMPTY, DWORD target = 0) {
    script(objectOf(target ? target : box_), "to get probe v\n" + body + "\nend\n");
    reports.clear();
    VALUE r = send("probe", PLSEND_GET, {v}, target ? target : box_);
    if (!reports.empty())
      return std::to_string(reports[0].wClass) + "/" + std::to_string(reports[0].wCode) + " " + reports[0].message;
    return text(r);
  }
  VALUE str(const std::string& s) {
    VALUE v = 0;
    EXPECT_TRUE(VALUENEWSTRING(&ctx, &v, s.data(), static_cast<UINT>(s.size())));
    return v;
  }
  DWORD raw(WORD id) {
    CDBSTATUS st = 0;
    DWORD r = CDBGETVALUE(&st, box_, id, 0, 0);
    EXPECT_EQ(st, 0);
    return r;
  }

  DWORD box_ = 0;
  std::vector<BYTE*> objects_;
};

// Set then get through the script: what comes back is what went in, and the
// object's class holds the value the store answers.
TEST_F(ObjectProperties, SetAndGetRoundTripThroughTheObjectsClass) {
  struct Case {
    const char* prop;
    const char* value;   // the text the script assigns (numbers as numbers)
    bool number;
    const char* answer;  // what the get gives back
  };
  const Case cases[] = {
      {"name", "Lid", false, "Lid"},
      {"bounds", "100,200,1540,1640", false, "100,200,1540,1640"},
      {"visible", "false", false, "false"},
      {"visible", "true", false, "true"},
      {"fillcolor", "65280", true, "65280"},         // a number is the red-green-blue word
      {"fillcolor", "120,50,100", false, "65280"},   // hue 120, lightness 50 %, saturation 100 %: green
      {"strokecolor", "0,100,0", false, "16777215"}, // full lightness: white
      {"rgbFill", "0,0,255", false, "16711680"},
      {"rgbStroke", "255", true, "255"},
      {"linestyle", "3", true, "3"},
      {"pattern", "2", true, "2"},
      {"position", "720,360", false, "720,360"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prop) + " " + c.value);
    VALUE v = c.number ? number(std::stol(c.value)) : str(c.value);
    std::string body = std::string("  set ") + c.prop + " of self to v\n  return " + c.prop + " of self";
    EXPECT_EQ(run(body, v), c.answer);
  }
  // The store answers what the scripts set last.
  EXPECT_EQ(raw(GOPROP_FILLCOLOR), 0xFF0000u);  // rgbFill is the fill colour too
  EXPECT_EQ(raw(GOPROP_STROKECOLOR), 0x0000FFu);
  EXPECT_EQ(raw(GOPROP_LINESTYLE), 3u);
}

TEST_F(ObjectProperties, OtherObjectsAreNamedByReference) {
  make(kLine, {0, 0, 10, 10}, "L");  // drawn between the two rectangles
  make(kRectangle, {0, 0, 720, 720}, "Other");
  script(page(), "to get probe\n  set fillcolor of rectangle \"Other\" to 255\n"
                 "  return name of rectangle \"Box\" & \";\" & fillcolor of rectangle \"Other\"\nend\n");
  VALUE r = send("probe", PLSEND_GET, {}, pageRef_);
  ASSERT_TRUE(reports.empty()) << reports[0].wClass << "/" << reports[0].wCode << " " << reports[0].message;
  EXPECT_EQ(text(r), "Box;255");
  // The command form puts the value into it; books and pages answer their own properties.
  script(page(), "to get probe\n  get the name of rectangle \"Box\"\n  return it & \";\" & pagecount of this book\nend\n");
  r = send("probe", PLSEND_GET, {}, pageRef_);
  ASSERT_TRUE(reports.empty()) << reports[0].wClass << "/" << reports[0].wCode << " " << reports[0].message;
  CDBSTATUS st = 0;
  const DWORD pages = CDBGETVALUE(&st, bookRef_, GOPROP_PAGECOUNT, 0, 0);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(text(r), "Box;" + std::to_string(pages));
  // The parent of an object on the page is the page; a page's is its background, whose is the book.
  script(page(), "to get probe\n  return (parent of rectangle \"Box\" = this page) & \";\" & "
                 "(parent of parent of this page = this book) & \";\" & (parent of rectangle \"Box\" = this book)\nend\n");
  r = send("probe", PLSEND_GET, {}, pageRef_);
  ASSERT_TRUE(reports.empty()) << reports[0].wClass << "/" << reports[0].wCode << " " << reports[0].message;
  EXPECT_EQ(text(r), "true;true;false");
  // The objects of the page, the first drawn first.
  script(page(), "to get probe\n  local l\n  l = objects of this page\n"
                 "  return (item 1 of l contains \"Box\") & (item 2 of l contains \"Line\") & "
                 "(item 3 of l contains \"Other\") & (item 4 of l = \"\")\nend\n");
  r = send("probe", PLSEND_GET, {}, pageRef_);
  ASSERT_TRUE(reports.empty()) << reports[0].wClass << "/" << reports[0].wCode << " " << reports[0].message;
  EXPECT_EQ(text(r), "truetruetruetrue");
  // By number: the objects of the type counted in drawing order from 1.
  script(page(), "to get probe\n  return name of rectangle 1 & \";\" & name of rectangle 2\nend\n");
  r = send("probe", PLSEND_GET, {}, pageRef_);
  ASSERT_TRUE(reports.empty()) << reports[0].wClass << "/" << reports[0].wCode << " " << reports[0].message;
  EXPECT_EQ(text(r), "Box;Other");
  for (const char* missing : {"rectangle 3", "rectangle 0", "rectangle \"Nowhere\""}) {
    SCOPED_TRACE(missing);
    script(page(), std::string("to get probe\n  return name of ") + missing + "\nend\n");
    reports.clear();
    send("probe", PLSEND_GET, {}, pageRef_);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports[0].wClass, 2);
  }
  // No object of that name: the store's status, and nothing is answered.
  script(page(), "to get probe\n  return name of rectangle \"Nowhere\"\nend\n");
  reports.clear();
  send("probe", PLSEND_GET, {}, pageRef_);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports[0].wClass, 2);
  // A read-only property reads; its idnumber is the store's.
  EXPECT_EQ(run("  return idnumber of self"), std::to_string(raw(GOPROP_IDNUMBER)));
  // Setting it does not compile.
  COMPILERESULT c{};
  EXPECT_FALSE(COMPILERCOMPILETEXT(&c, "to handle x\n  set idnumber of self to 4\nend\n", CF_CODE));
  for (HGLOBAL h : {c.hCode, c.hText, c.hDebug})
    if (h) GlobalFree(h);
  // A button answers the texts a rectangle does not.
  make(kButton, {3000, 3000, 4000, 3500}, "B");
  script(page(), "to get probe\n  set caption of button \"B\" to \"Go on\"\n  return caption of button 1\nend\n");
  r = send("probe", PLSEND_GET, {}, pageRef_);
  ASSERT_TRUE(reports.empty()) << reports[0].wClass << "/" << reports[0].wCode << " " << reports[0].message;
  EXPECT_EQ(text(r), "Go on");
  // The bounds come back as a rectangle whose items a script can take apart.
  EXPECT_EQ(run("  return item 3 of bounds of self"), "2880");
}

// Bad values stop the handler with the conversion's error, and the object
// keeps its value.
TEST_F(ObjectProperties, BadValuesGiveTheConversionsError) {
  struct Case {
    const char* prop;
    const char* value;
    const char* error;  // class/code and the system's text
  };
  const Case cases[] = {
      {"fillcolor", "nope", "3/8027 Ce n'est pas une couleur valide: nope."},
      {"fillcolor", "0,120,240", "3/8027 Ce n'est pas une couleur valide: 120."},  // as a description reports it
      {"bounds", "1,2,3", "3/8042"},
      {"position", "abc", "3/8146"},
  };
  const DWORD fill = raw(GOPROP_FILLCOLOR);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prop) + " " + c.value);
    std::string got = run(std::string("  set ") + c.prop + " of self to v\n  return 1", str(c.value));
    EXPECT_EQ(got.rfind(c.error, 0), 0u) << got;
  }
  EXPECT_EQ(raw(GOPROP_FILLCOLOR), fill);
}

TEST_F(ObjectProperties, WhatNoClassAnswersIsAnErrorNamingTheProperty) {
  // A rectangle has no caption; the message names the property by its word.
  EXPECT_EQ(run("  return caption of self"), "4/8033 Propri\xC3\xA9t\xC3\xA9 non g\xC3\xA9r\xC3\xA9\x65 par l'objet: caption.");
  EXPECT_EQ(run("  set caption of self to \"x\"\n  return 1").rfind("4/8033", 0), 0u);
  // A value that names no object.
  EXPECT_EQ(run("  x = 12\n  set fillcolor of x to 255\n  return 1").rfind("3/8151", 0), 0u);
  // Properties whose values nothing converts yet say so by word, not by number.
  std::string got = run("  return userproperties of self");
  EXPECT_EQ(got.rfind("4/8017", 0), 0u) << got;
  EXPECT_NE(got.find("userproperties"), std::string::npos) << got;
}

TEST_F(ObjectProperties, ALinesPointsGoOneByOne) {
  DWORD line = make(kLine, {0, 0, 1440, 1440}, "L");
  EXPECT_EQ(run("  set vertices of self to \"100,100,700,900\"\n  return bounds of self", VALUE_EMPTY, line),
            "100,100,700,900");
  EXPECT_EQ(run("  set vertices of self to \"1,2,3\"\n  return 1", VALUE_EMPTY, line).rfind("3/8146", 0), 0u);
  // Reading them back is not served yet, and says so by the property's word.
  const std::string got = run("  return vertices of self", VALUE_EMPTY, line);
  EXPECT_EQ(got.rfind("4/8017", 0), 0u) << got;
  EXPECT_NE(got.find("vertices"), std::string::npos) << got;
}

// The shared conversion itself: word to property, and the getter's answer
// back to the text that converts to the same value.
TEST(PropertyValues, WordsAnswersAndTexts) {
  ql::script::PropertyInfo p;
  std::string why;
  ASSERT_TRUE(ql::script::propertyOf("FillColor", &p, &why)) << why;
  EXPECT_EQ(p.id, GOPROP_FILLCOLOR);
  EXPECT_EQ(p.form, ql::script::ValueForm::Colour);
  EXPECT_FALSE(ql::script::propertyOf("idnumber", &p, &why));  // read-only
  EXPECT_NE(why.find("cannot be set"), std::string::npos);
  EXPECT_FALSE(ql::script::propertyOf("nosuchword", &p, &why));
  EXPECT_EQ(why, "unknown property nosuchword");

  ASSERT_TRUE(ql::script::propertyOf("bounds", &p, &why));
  ql::script::GetterAnswer a;
  OBJARG x = 0, y = 0;
  ql::script::getterArgs(p, &a, &x, &y);
  ASSERT_EQ(y, 8);
  const SHORT r[4] = {-5, 10, 300, 32000};
  for (int i = 0; i < 4; ++i) ql::store16(a.buffer.data() + 2 * i, static_cast<WORD>(r[i]));
  std::string t;
  EXPECT_TRUE(ql::script::answerText(p, a, &t));
  EXPECT_EQ(t, "-5,10,300,32000");
  ASSERT_TRUE(ql::script::propertyOf("textoverflow", &p, &why)) << why;
  a.result = 0xFFFF;
  EXPECT_TRUE(ql::script::answerText(p, a, &t));
  EXPECT_EQ(t, "-1");  // an int property is signed
}

}  // namespace

namespace {

// A getter's answer made into a script value of its property's kind.
TEST_F(ObjectProperties, AnswersBecomeValuesOfTheirKind) {
  struct Case {
    const char* prop;
    DWORD result;
    const char* text;
  };
  const Case cases[] = {
      {"textoverflow", 0xFFFF, "-1"},     // an int property is signed
      {"pagenumber", 0xFFFF, "65535"},    // a word is not
      {"idnumber", 0xFFFFFFFFu, "4294967295"},
      {"visible", 1, "true"},
      {"rgbFill", 0x00FF00, "0,255,0"},
      {"fillcolor", 0x0000FF, "0,50,100"},  // red as hue, lightness, saturation
      {"position", 0x016802D0, "720,360"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prop);
    ql::script::PropertyInfo p;
    std::string why;
    ASSERT_TRUE(ql::script::propertyById(ql::render::propertyByWord(c.prop) ? ql::render::propertyByWord(c.prop)
                                                                             : static_cast<WORD>(GOPROP_POSITION),
                                         &p, &why))
        << why;
    ql::script::GetterAnswer a;
    a.result = c.result;
    VALUE v = VALUE_EMPTY;
    ASSERT_TRUE(ql::script::answerValue(&ctx, p, a, &v));
    EXPECT_EQ(text(v), c.text);
  }
}

// Code compiled when colours went to their set as the descriptor's dword
// (TOC 38) still sets them: no value word has kind 0, so a dword is told
// apart. The block is the compiled form of an int property's set, retargeted.
TEST_F(ObjectProperties, ACodeConvertedColourDwordStillSets) {
  const std::string text = "to get probe v\n  set textoverflow of self to 16711680\n  return 1\nend\n";
  COMPILERESULT r{};
  ASSERT_TRUE(COMPILERCOMPILETEXT(&r, text.c_str(), CF_CODE)) << r.szError;
  if (r.hText) GlobalFree(r.hText);
  if (r.hDebug) GlobalFree(r.hDebug);
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(r.hCode));
  std::vector<BYTE> block(p, p + r.cbCode);
  GlobalUnlock(r.hCode);
  GlobalFree(r.hCode);
  using ql::cmp::TOC, ql::cmp::PUSHIW, ql::cmp::CALLBIP;
  const BYTE from[] = {TOC, 34, PUSHIW, 0x30, 0x40, CALLBIP, 139, 0};
  const BYTE to[] = {TOC, 38, PUSHIW, 0x0D, 0x40, CALLBIP, 147, 0};
  auto at = std::search(block.begin(), block.end(), std::begin(from), std::end(from));
  ASSERT_NE(at, block.end());
  std::copy(std::begin(to), std::end(to), at);
  CDBSCRIPTCOPY c = scripttest::copyOf(block, text);
  CDBSTATUS st = 0;
  ASSERT_TRUE(ql::store::setObjectScript(&st, objectOf(box_), &c)) << int(st);
  ql::store::freeScriptCopy(&c);
  send("probe", PLSEND_GET, {VALUE_EMPTY}, box_);
  EXPECT_TRUE(reports.empty()) << reports[0].wClass << "/" << reports[0].wCode << " " << reports[0].message;
  EXPECT_EQ(raw(GOPROP_FILLCOLOR), 0xFF0000u);
}

}  // namespace
