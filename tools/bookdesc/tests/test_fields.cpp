// Fields in descriptions: their text, hotwords and properties by their words
// are built, described and built again the same.
#include <nlohmann/json.hpp>

#include "bookdesc_fixture.h"

namespace {

using bookdesctest::DescTest;
using bookdesctest::bmpBytes;
using Json = nlohmann::ordered_json;

const char* kFields = R"({
  "pages": [ { "name": "Text",
    "objects": [
      { "type": "Field", "name": "Title", "bounds": "720,720,6480,2160", "text": "Click the hotword here",
        "hotwords": [ { "text": "hotword", "script": "to handle buttonClick\n  go to next page\nend" } ],
        "textalignment": "2", "spacing": "1", "borderstyle": "3", "fontsize": "18", "fontface": "Times New Roman" },
      { "type": "Field", "name": "Body", "bounds": "720,2880,6480,4320", "text": "one\r\ntwo" }
    ] } ] })";

// Returns the first page's objects by value, as the parsed whole ends with this function. The Json
// is not const, so a missing key yields null with size 0, and the callers' size checks fail
// instead of reading something undefined.
Json fieldsOf(const std::string& json) {
  Json all = Json::parse(json);
  return all["pages"][0]["objects"];
}

TEST_F(DescTest, FieldsKeepTheirTextHotwordsAndPropertiesThroughDescribing) {
  std::string error;
  ASSERT_TRUE(build(kFields, "fields.qln", &error)) << error;
  std::string json, notes;
  ASSERT_TRUE(ql::bookdesc::describeBook(path("fields.qln"), path("files"), &json, &notes, &error)) << error;
  Json f = fieldsOf(json);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0]["text"], "Click the hotword here");
  ASSERT_TRUE(f[0].contains("hotwords"));
  EXPECT_EQ(f[0]["hotwords"][0]["text"], "hotword");
  // value gives "" when the key is missing, so a property lost on the way fails as a plain
  // comparison and does not throw.
  EXPECT_EQ(f[0]["hotwords"][0].value("script", ""), "to handle buttonClick\n  go to next page\nend");
  EXPECT_EQ(f[0].value("textalignment", ""), "2");
  EXPECT_EQ(f[0].value("spacing", ""), "1");
  EXPECT_EQ(f[0].value("borderstyle", ""), "3");
  EXPECT_EQ(f[0].value("fontsize", ""), "18");
  EXPECT_EQ(f[0].value("fontface", ""), "Times New Roman");
  EXPECT_EQ(f[1]["text"], "one\r\ntwo");
  // Built again from its own description, the book describes the same.
  Json whole = Json::parse(json);
  // The description is built straight from its text here, which is enough because it names no
  // image files; the test with pictures has to build from a file in the folder.
  ASSERT_TRUE(build(whole.dump(), "again.qln", &error)) << error;
  std::string again;
  ASSERT_TRUE(ql::bookdesc::describeBook(path("again.qln"), path("files2"), &again, &notes, &error)) << error;
  EXPECT_EQ(fieldsOf(again), f);
}

TEST_F(DescTest, PicturesInAFieldsTextAreBuiltAndDescribedAtTheirPlaces) {
  writeAll(path("dot.bmp"), bmpBytes(6, 9, 0x00FF00));
  writeAll(path("bar.bmp"), bmpBytes(12, 3, 0xFF0000));
  // Each picture takes up one position in the text, and "at" counts the pictures before it. With P
  // for a picture, the text is "Pab hPot cdP": the first dot at 0, the bar at 5 between "h" and
  // "ot", and the last dot at 11, after 9 characters and 2 pictures.
  const char* desc = R"({ "pages": [ { "objects": [
      { "type": "Field", "name": "Pics", "bounds": "720,720,6480,2160", "text": "ab hot cd",
        "hotwords": [ { "text": "hot" } ],
        "pictures": [ { "at": 0, "image": "dot.bmp" }, { "at": 5, "image": "bar.bmp" }, { "at": 11, "image": "dot.bmp" } ] }
    ] } ] })";
  std::string error;
  ASSERT_TRUE(build(desc, "pics.qln", &error)) << error;
  // Both folders are made before describing, which writes the bitmaps into them.
  for (const char* d : {"files", "files2"}) std::filesystem::create_directories(path(d));
  std::string json, notes;
  ASSERT_TRUE(ql::bookdesc::describeBook(path("pics.qln"), path("files"), &json, &notes, &error)) << error;
  Json f = fieldsOf(json);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0]["text"], "ab hot cd") << "the placeholders are not the text's";
  ASSERT_TRUE(f[0].contains("pictures")) << json << notes;
  ASSERT_EQ(f[0]["pictures"].size(), 3u);
  // Positions are described as JSON numbers, unlike properties such as fontsize, which come back
  // as strings.
  EXPECT_EQ(f[0]["pictures"][0]["at"], 0);
  EXPECT_EQ(f[0]["pictures"][1]["at"], 5) << "inside the hotword";
  EXPECT_EQ(f[0]["pictures"][2]["at"], 11) << "at the end";
  EXPECT_EQ(f[0]["pictures"][0]["image"], f[0]["pictures"][2]["image"]) << "one bitmap for both dots";
  EXPECT_NE(f[0]["pictures"][0]["image"], f[0]["pictures"][1]["image"]);
  // The bar stands inside this hotword, yet its placeholder must not show up in the hotword's text
  // either.
  EXPECT_EQ(f[0]["hotwords"][0]["text"], "hot");
  // Built again from its own description (beside the files it names), it describes the same.
  write("files/desc.json", json);
  // The images are named relative to the description, so it is built from the file in that folder
  // and not from a string as in the test before.
  ASSERT_TRUE(ql::bookdesc::buildBookFile(path("files/desc.json"), path("again.qln"), &error)) << error;
  std::string again;
  ASSERT_TRUE(ql::bookdesc::describeBook(path("again.qln"), path("files2"), &again, &notes, &error)) << error;
  EXPECT_EQ(fieldsOf(again), f);
}

// A formatted text is described as RTF, except when it holds pictures: then
// the text and its pictures, and a note that its formats are left out.
TEST_F(DescTest, AFormattedTextWithPicturesIsDescribedAsTextAndPictures) {
  writeAll(path("dot.bmp"), bmpBytes(6, 9, 0x00FF00));
  // The raw string leaves both backslashes in place, and the JSON parser turns each pair into the
  // single one that RTF needs. The two fields hold the same RTF and differ in the picture, so the
  // picture accounts for the different description.
  const char* desc = R"({ "pages": [ { "objects": [
      { "type": "Field", "name": "Rich", "bounds": "720,720,6480,2160",
        "rtf": "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 plain \\b bold\\b0}" },
      { "type": "Field", "name": "RichPics", "bounds": "720,2880,6480,4320",
        "rtf": "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 plain \\b bold\\b0}",
        "pictures": [ { "at": 0, "image": "dot.bmp" } ] }
    ] } ] })";
  std::string error;
  ASSERT_TRUE(build(desc, "rich.qln", &error)) << error;
  std::filesystem::create_directories(path("files"));
  std::string json, notes;
  ASSERT_TRUE(ql::bookdesc::describeBook(path("rich.qln"), path("files"), &json, &notes, &error)) << error;
  Json f = fieldsOf(json);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_TRUE(f[0].contains("rtf")) << json;
  EXPECT_FALSE(f[0].contains("text"));
  EXPECT_FALSE(f[1].contains("rtf")) << json;
  // The space that ends an RTF control word is not part of the text: "\fs20 plain \b bold\b0"
  // gives "plain " and "bold", hence "plain bold" with one space.
  EXPECT_EQ(f[1]["text"], "plain bold");
  ASSERT_TRUE(f[1].contains("pictures"));
  EXPECT_NE(notes.find("without its text's formats"), std::string::npos) << notes;
}

TEST_F(DescTest, BadFieldKeysStopTheBuildWithTheirPath) {
  // object is the JSON of one field, and where is the part of the error's path that must name the
  // bad key.
  struct Case {
    const char* object;
    const char* where;
  };
  // The cases cover a hotword that is not in the text, hotwords that are not a list, a script that
  // does not compile, an unknown alignment, a picture past the end of "abc", positions that go
  // backwards from 2 to 1, and a missing image file. With no "image" key at all there is no key to
  // point at, so the path stops at the picture.
  const Case cases[] = {
      {R"({"type": "Field", "text": "abc", "hotwords": [ { "text": "xyz" } ]})", "hotwords[0].text"},
      {R"({"type": "Field", "text": "abc", "hotwords": "abc"})", "hotwords"},
      {R"({"type": "Field", "text": "abc", "hotwords": [ { "text": "b", "script": "to handle" } ]})",
       "hotwords[0].script"},
      {R"({"type": "Field", "text": "abc", "textalignment": "7"})", "textalignment"},
      {R"({"type": "Field", "text": "abc", "pictures": [ { "at": 9, "image": "p.bmp" } ]})", "pictures[0].at"},
      {R"({"type": "Field", "text": "abc", "pictures": [ { "at": 2, "image": "p.bmp" }, { "at": 1, "image": "p.bmp" } ]})",
       "pictures[1].at"},
      {R"({"type": "Field", "text": "abc", "pictures": [ { "at": 1, "image": "none.bmp" } ]})", "pictures[0].image"},
      {R"({"type": "Field", "text": "abc", "pictures": [ { "at": 1 } ]})", "pictures[0]"},
  };
  // The bitmap exists, so the cases with a bad position cannot fail over a missing file instead.
  writeAll(path("p.bmp"), bookdesctest::bmpBytes(2, 2, 0));
  for (const Case& k : cases) {
    const std::string desc = std::string(R"({"pages": [ {"objects": [ )") + k.object + "] } ] }";
    // A fresh string for each case keeps the message of an earlier one from satisfying the search
    // below.
    std::string error;
    EXPECT_FALSE(build(desc, "bad.qln", &error)) << k.object;
    EXPECT_NE(error.find(k.where), std::string::npos) << error;
    EXPECT_FALSE(exists("bad.qln"));
  }
}

}  // namespace
