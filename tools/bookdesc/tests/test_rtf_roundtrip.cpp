// Rich text round trip over fields built from descriptions: each field's text
// exported as RTF and imported into an empty copy of the field gives the same
// characters, runs (faces, sizes, style bits, colours, hotwords) and
// paragraph format.
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>

#include "bookdesc_fixture.h"
#include "render/gobject.h"
#include "store/booklist.h"
#include "text/charformat.h"
#include "text/paraformat.h"
#include "text/rtf.h"
#include "text/runstream.h"
#include "text/searchdrv.h"
#include "tools/bookdesc/bookclient.h"

namespace {

using bookdesctest::DescTest;
using Json = nlohmann::ordered_json;
using namespace ql::text;

struct Case {
  const char* name;
  // Used for both fields of a pair, so it must leave out type, name and bounds, which the test
  // fills in itself.
  const char* field;  // the field's keys
};

// Each name must be unique, since it becomes the key under which the built fields are found again.
// In these raw strings a doubled backslash is JSON's escape: `\\fs18` reaches the importer as
// `\fs18`. RTF counts sizes in half points, so `\fs18` equals a fontsize of 9, and `\fs19` tests a
// half-point size.
const Case kCases[] = {
    {"plain", R"({"text": "Hello world"})"},
    {"default face and size", R"({"fontface": "Times New Roman", "fontsize": 18, "text": "Serif\r\non two lines"})"},
    {"sizes", R"({"fontsize": 9, "rtf": "{\\rtf1 small \\fs48 big \\fs18 the default size again \\b\\fs19 bold}"})"},
    {"runs",
     R"({"rtf": "{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}{\\f2\\fmodern Courier New;}})"
     R"({\\colortbl;\\red200\\green0\\blue0;\\red0\\green0\\blue255;}\\f0\\fs20 plain \\b bold\\b0  \\i italic\\i0  )"
     R"(\\ul under\\ulnone  \\strike gone\\strike0  x\\super 2\\nosupersub  H\\sub 2\\nosupersub O )"
     R"(\\f1\\fs36 big serif \\f2\\fs16 mono \\cf1 red {\\cf2\\b blue bold}\\par second paragraph}"})"},
    {"paragraph", R"({"tabspacing": 360, "tabtype": 1,)"
                  R"( "rtf": "{\\rtf1\\pard\\qc\\fi100\\li200\\ri300\\sl360 a\\tab b\\par c}"})"},
    {"right double", R"({"textalignment": 1, "spacing": 2, "text": "right"})"},
    {"justified", R"({"rtf": "{\\rtf1\\pard\\qj\\fi-200\\li400 justified text}"})"},
    {"characters", R"({"text": "{braces} \\back\\slash\\ tab\there line\nfeed caf\u00e9 \u00ab\u00bb \u2014 end\r\n"})"},
    {"hotwords", R"({"text": "click here or there now", "hotwords": [{"text": "here"}, {"text": "there"}]})"},
};

// What a field holds, for comparing.
struct Facts {
  std::string text;
  std::vector<RunValue> runs;
  std::vector<WORD> hotwordStarts;  // where each hotword's first run starts
  // Just the leading para::kExtra bytes of the paragraph block; what follows them is not compared.
  std::vector<BYTE> para;
};

// Reads whatever field current() refers to, so call it inside a withField callback.
Facts factsOfCurrent() {
  Facts f;
  const char* t = textBytes();
  f.text.assign(t ? t : "", current().wTextLength);
  f.runs = runsOf(0, current().wTextLength);
  // A hotword whose formatting changes midway spans several runs but is recorded once. With
  // hotword values 0, 3, 3, 0, 5, the starts of the second and fifth runs are kept. The values
  // themselves are not recorded, so the copy may number its hotwords differently.
  WORD last = 0;
  for (const RunValue& r : f.runs) {
    if (r.hotword && r.hotword != last) f.hotwordStarts.push_back(r.start);
    last = r.hotword;
  }
  f.para.assign(para::kExtra, 0);
  BYTE block[kParaFormatSize];
  FLDGETPARAFORMAT(block);
  std::memcpy(f.para.data(), block, para::kExtra);
  return f;
}

// All cases go into one book, as a source and a destination field each. The source is exported and
// the RTF imported into its destination, then the facts taken from both are compared.
TEST_F(DescTest, ExportThenImportKeepsTextRunsFontsSizesStylesAndParagraphs) {
  Json objects = Json::array();
  int y = 0;
  for (const Case& c : kCases) {
    Json src = Json::parse(c.field);
    Json dst = src;
    // Removing just the content leaves keys such as fontface, fontsize and tabspacing, so the
    // import starts from the same defaults as the source had.
    dst.erase("text");
    dst.erase("rtf");
    dst.erase("hotwords");
    // Both fields of a pair share one rectangle, and each case sits 400 lower: "0,0,7000,400",
    // then "0,400,7000,800".
    const std::string bounds = "0," + std::to_string(y) + ",7000," + std::to_string(y + 400);
    src["type"] = dst["type"] = "Field";
    src["name"] = std::string("src ") + c.name;
    dst["name"] = std::string("dst ") + c.name;
    src["bounds"] = dst["bounds"] = bounds;
    objects.push_back(src);
    objects.push_back(dst);
    y += 400;
  }
  Json book = {{"size", "7200,9600"}, {"pages", Json::array({{{"name", "One"}, {"objects", objects}}})}};
  std::string error;
  ASSERT_TRUE(build(book.dump(), "rtf.qln", &error)) << error;

  ql::bookdesc::BookClient client;
  CDBSTATUS st = 0;
  ASSERT_TRUE(client.open(&st, path("rtf.qln"))) << int(st);
  std::map<std::string, FieldPlace> places;
  // The name is read through current(), so each field has to be entered once to learn which place
  // belongs to it.
  for (const FieldPlace& f : fieldsInScope(client.file(), client.book(), 0, SearchScope{}))
    withField(client.file(), f, [&] {
      places[ql::render::GraphicObjectView::of(current().lpField).name().value_or("")] = f;
    });
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Checked first because operator[] on the map would quietly insert a default place for a
    // missing name.
    ASSERT_TRUE(places.count(std::string("src ") + c.name));
    Facts before, after;
    std::string rtf;
    ASSERT_TRUE(withField(client.file(), places[std::string("src ") + c.name], [&] {
      before = factsOfCurrent();
      ASSERT_TRUE(exportRtf(&rtf));
    }));
    // Two empty fields would compare equal and prove nothing.
    ASSERT_FALSE(before.text.empty());
    ASSERT_TRUE(withField(client.file(), places[std::string("dst ") + c.name], [&] {
      ASSERT_TRUE(importRtf(rtf, 0, current().wTextLength)) << int(current().bStatus);
      after = factsOfCurrent();
    }));
    EXPECT_EQ(after.text, before.text) << rtf;
    EXPECT_EQ(after.para, before.para) << rtf;
    EXPECT_EQ(after.hotwordStarts, before.hotwordStarts) << rtf;
    // Must stop here on a mismatch, as the loop indexes both vectors by the source's count.
    ASSERT_EQ(after.runs.size(), before.runs.size()) << rtf;
    for (size_t i = 0; i < before.runs.size(); ++i) {
      const RunValue &a = after.runs[i], &b = before.runs[i];
      EXPECT_EQ(a.start, b.start) << i;
      EXPECT_EQ(a.defaultStyle, b.defaultStyle) << i << " " << rtf;
      // Descriptions are compared when neither run uses the default style; if just one does, the
      // check above has already failed.
      if (!a.defaultStyle && !b.defaultStyle) {
        // Compares the leading string first for a readable message; the memcmp then covers all
        // kDescSize bytes.
        EXPECT_STREQ(reinterpret_cast<const char*>(a.desc), reinterpret_cast<const char*>(b.desc)) << i;
        EXPECT_EQ(std::memcmp(a.desc, b.desc, kDescSize), 0) << i << " " << rtf;
      }
      // Other flag bits may differ between source and copy.
      EXPECT_EQ(a.flags & run::kColor, b.flags & run::kColor) << i;
      EXPECT_EQ(a.extra, b.extra) << i;
    }
  }
}

}  // namespace

namespace {

// A described book gives its formatted fields as RTF, and building the
// description again gives the same runs.
TEST_F(DescTest, DescribingGivesFormattedTextAsRtf) {
  const char* book = R"({"pages": [{"name": "One", "objects": [
    {"type": "Field", "name": "Rich", "bounds": "0,0,7000,1000",
     "rtf": "{\\rtf1{\\colortbl;\\red0\\green0\\blue255;}plain {\\b bold} {\\cf1 blue} hot}",
     "hotwords": [{"text": "hot", "script": "to handle buttonClick\n  go to next page\nend"}]},
    {"type": "Field", "name": "Plain", "bounds": "0,1000,7000,2000", "text": "just text"}]}]})";
  std::string error, json, notes;
  ASSERT_TRUE(build(book, "a.qln", &error)) << error;
  ASSERT_TRUE(ql::bookdesc::describeBook(path("a.qln"), path("files"), &json, &notes, &error)) << error;
  const Json fields = Json::parse(json)["pages"][0]["objects"];
  ASSERT_EQ(fields.size(), 2u) << json;
  EXPECT_FALSE(fields[0].contains("text"));
  // Has to stop the test when the key is missing: `fields` is const, and the const operator[] does
  // not insert or report an absent key.
  ASSERT_TRUE(fields[0].contains("rtf")) << json;
  EXPECT_EQ(fields[0]["rtf"].get<std::string>().find("hwtext"), std::string::npos) << "hotwords are given apart";
  EXPECT_EQ(fields[0]["hotwords"][0].value("script", ""), "to handle buttonClick\n  go to next page\nend");
  EXPECT_EQ(fields[1].value("text", ""), "just text");
  EXPECT_FALSE(fields[1].contains("rtf"));
  std::string again;
  ASSERT_TRUE(build(json, "b.qln", &error)) << error;
  ASSERT_TRUE(ql::bookdesc::describeBook(path("b.qln"), path("files2"), &again, &notes, &error)) << error;
  // An exact string comparison, so key order and number formatting must also be stable, not just
  // the content.
  EXPECT_EQ(again, json) << "described, built and described again: the same";
}

}  // namespace
