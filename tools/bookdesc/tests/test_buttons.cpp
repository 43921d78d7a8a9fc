// Buttons in descriptions: border styles by their words, captions, checks
// and states are built, described and built again the same; a bad style
// stops the build at its path.
#include <nlohmann/json.hpp>

#include "bookdesc_fixture.h"
#include "tools/bookdesc/bookdesc.h"

namespace {

using namespace bookdesctest;
using Json = nlohmann::ordered_json;

// Styles are given as words, flags as JSON booleans and captionPosition as a number, while the
// tests read each value back as a string. Both radio buttons in the group ask to be checked, so
// the build has to settle which one keeps the check.
constexpr const char* kButtons = R"({
  "size": "6000,4000",
  "pages": [
    { "name": "Buttons",
      "objects": [
        { "type": "Button", "name": "Go", "bounds": "100,100,1500,500", "caption": "Go on",
          "borderstyle": "shadowed", "enabled": false },
        { "type": "Button", "name": "Box", "bounds": "100,600,1500,1000", "caption": "Tick",
          "checked": true, "borderstyle": "checkBox3D", "captionPosition": 1 },
        { "type": "Button", "name": "Label", "bounds": "100,1100,1500,1500", "caption": "Name",
          "borderstyle": "label" },
        { "type": "Group", "name": "Pick", "objects": [
            { "type": "Button", "name": "A", "bounds": "2000,100,3000,500", "borderstyle": "radioButton",
              "caption": "A", "checked": true },
            { "type": "Button", "name": "B", "bounds": "2000,600,3000,1000", "borderstyle": "radioButton",
              "caption": "B", "checked": true } ] }
      ] }
  ]
})";

class ButtonDescTest : public DescTest {
 protected:
  // Writes the description into the folder that describeBook was given, so a later build from
  // desc.json looks for files beside it. EXPECT is used because gtest's ASSERT macros work only in
  // functions returning void; if describing fails and json stays empty, Json::parse throws and the
  // test fails there.
  Json describe(const std::string& book, const std::string& folder) {
    std::filesystem::create_directories(path(folder));
    std::string json, notes, error;
    EXPECT_TRUE(ql::bookdesc::describeBook(path(book), path(folder), &json, &notes, &error)) << error;
    write(folder + "/desc.json", json);
    return Json::parse(json);
  }
};

TEST_F(ButtonDescTest, ButtonsAreBuiltByTheirWordsAndDescribedTheSame) {
  std::string error;
  ASSERT_TRUE(build(kButtons, "one.qln", &error)) << error;
  const Json first = describe("one.qln", "d1");
  const Json& objects = first["pages"][0]["objects"];
  ASSERT_EQ(objects.size(), 4u) << first.dump(2);
  EXPECT_EQ(objects[0]["caption"], "Go on");
  EXPECT_EQ(objects[0]["enabled"], "false");
  // The word given comes back as the style's number in a string: "shadowed" as "9", "checkBox3D"
  // as "13" and "label" as "23".
  EXPECT_EQ(objects[0]["borderstyle"], "9") << "the shadowed style's keyword";
  EXPECT_EQ(objects[1]["borderstyle"], "13");
  EXPECT_EQ(objects[1]["checked"], "true") << "the check survives its style";
  EXPECT_EQ(objects[1]["captionPosition"], "1");
  EXPECT_EQ(objects[2]["borderstyle"], "23");
  const Json& pick = objects[3]["objects"];
  ASSERT_EQ(pick.size(), 2u);
  // The check may be left out or written as another value, so both forms pass. contains is asked
  // first because first is const, and indexing a const Json by a missing key is undefined.
  EXPECT_FALSE(pick[0].contains("checked") && pick[0]["checked"] == "true")
      << "the second radio button of the group took the check from the first";
  EXPECT_EQ(pick[1]["checked"], "true");
  std::string rebuildError;
  ASSERT_TRUE(ql::bookdesc::buildBookFile(path("d1/desc.json"), path("two.qln"), &rebuildError)) << rebuildError;
  // ordered_json keeps its keys in the order they were inserted and compares them in that order,
  // so the second description must match in key order as well as in values.
  EXPECT_EQ(describe("two.qln", "d2"), first);
}

TEST_F(ButtonDescTest, AButtonImageIsItsNormalGraphic) {
  // The file has to be there before the build, which looks up "logo.bmp" by its name; a name
  // without a file stops the build, as the end of this test shows.
  writeAll(path("logo.bmp"), bmpBytes(4, 3, 0x2040A0));
  const std::string json = R"({"pages": [{"objects": [
      {"type": "Button", "name": "Pic", "bounds": "0,0,900,900", "image": "logo.bmp"},
      {"type": "Button", "name": "Plain", "bounds": "0,1000,900,1900"}]}]})";
  std::string error;
  ASSERT_TRUE(build(json, "pic.qln", &error)) << error;
  BookFacts b = read("pic.qln");
  ASSERT_EQ(b.pages.size(), 1u);
  ASSERT_EQ(b.pages[0].objects.size(), 2u);
  // The image is one 32-bit value with its kind in the high word and the bitmap's number in the
  // low word. Bitmap 5, say, would read 0x00010005, and a button without an image has 0 in the
  // whole value.
  EXPECT_EQ(HIWORD(b.pages[0].objects[0].image), 1) << "a bitmap";
  EXPECT_NE(LOWORD(b.pages[0].objects[0].image), 0);
  EXPECT_EQ(b.pages[0].objects[1].image, 0u);
  EXPECT_EQ(b.bitmaps.size(), 1u);
  // Described and built again, the button shows the same bitmap.
  std::filesystem::create_directories(path("d"));
  std::string described, notes;
  ASSERT_TRUE(ql::bookdesc::describeBook(path("pic.qln"), path("d"), &described, &notes, &error)) << error;
  const Json d = Json::parse(described);
  ASSERT_TRUE(d["pages"][0]["objects"][0].contains("image")) << described;
  write("d/desc.json", described);
  ASSERT_TRUE(ql::bookdesc::buildBookFile(path("d/desc.json"), path("again.qln"), &error)) << error;
  BookFacts again = read("again.qln");
  // The bitmap's number is not compared between the two books, just that there is one; the
  // comparison of the bitmaps that follows covers the content.
  EXPECT_NE(again.pages[0].objects[0].image, 0u);
  EXPECT_EQ(again.bitmaps, b.bitmaps);
  const std::string bad = R"({"pages": [{"objects": [{"type": "Button", "bounds": "0,0,9,9", "image": "none.bmp"}]}]})";
  EXPECT_FALSE(build(bad, "bad.qln", &error));
  EXPECT_NE(error.find("pages[0].objects[0].image"), std::string::npos) << error;
}

TEST_F(ButtonDescTest, AnUnknownBorderStyleStopsTheBuildAtItsPath) {
  const std::string json = R"({"pages": [{"objects": [{"type": "Button", "bounds": "0,0,100,100",
      "borderstyle": "triangle"}]}]})";
  std::string error;
  EXPECT_FALSE(build(json, "bad.qln", &error));
  EXPECT_EQ(error, "pages[0].objects[0].borderstyle: not a border style: triangle");
  // A build that fails must leave no book behind, not even a partly written one.
  EXPECT_FALSE(exists("bad.qln"));
}

}  // namespace
