// Combo boxes in descriptions: items, the item selected and the text are
// built whatever order they stand in, described and built again the same;
// a selection past the items stops the build at its path.
#include <nlohmann/json.hpp>

#include "bookdesc_fixture.h"
#include "tools/bookdesc/bookdesc.h"

namespace {

using namespace bookdesctest;
using Json = nlohmann::ordered_json;

class ComboDescTest : public DescTest {
 protected:
  Json describe(const std::string& book, const std::string& folder) {
    std::filesystem::create_directories(path(folder));
    std::string json, notes, error;
    EXPECT_TRUE(ql::bookdesc::describeBook(path(book), path(folder), &json, &notes, &error)) << error;
    write(folder + "/desc.json", json);
    return Json::parse(json);
  }
};

TEST_F(ComboDescTest, CombosAreBuiltWhateverTheOrderOfTheirKeysAndDescribedTheSame) {
  // The item selected stands before the items, the text before both.
  const std::string json = R"({"pages": [{"objects": [
      {"type": "ComboBox", "name": "Fruit", "bounds": "100,100,2000,400", "text": "Pear",
       "selecteditem": 2, "sortitems": true, "dropdownitems": "pear\nApple\nplum"},
      {"type": "ComboBox", "name": "Fixed", "bounds": "100,600,2000,900", "editable": false,
       "selecteditem": "1", "dropdownitems": "One\nTwo", "linecount": 4, "scrollable": false}]}]})";
  std::string error;
  ASSERT_TRUE(build(json, "one.qln", &error)) << error;
  const Json first = describe("one.qln", "d1");
  const Json& objects = first["pages"][0]["objects"];
  ASSERT_EQ(objects.size(), 2u) << first.dump(2);
  EXPECT_EQ(objects[0]["dropdownitems"], "Apple\r\npear\r\nplum") << "kept sorted";
  EXPECT_EQ(objects[0]["selectedItem"], "2");
  EXPECT_EQ(objects[0]["text"], "Pear") << "an editable box keeps the text given";
  EXPECT_EQ(objects[1]["editable"], "false");
  EXPECT_EQ(objects[1]["text"], "One") << "the selection's text";
  EXPECT_EQ(objects[1]["linecount"], "4");
  EXPECT_EQ(objects[1]["scrollable"], "false");
  std::string rebuildError;
  ASSERT_TRUE(ql::bookdesc::buildBookFile(path("d1/desc.json"), path("two.qln"), &rebuildError)) << rebuildError;
  EXPECT_EQ(describe("two.qln", "d2"), first);
}

TEST_F(ComboDescTest, ASelectionPastTheItemsStopsTheBuild) {
  const std::string json = R"({"pages": [{"objects": [
      {"type": "ComboBox", "bounds": "0,0,900,300", "dropdownitems": "a\nb", "selecteditem": 3}]}]})";
  std::string error;
  EXPECT_FALSE(build(json, "bad.qln", &error));
  EXPECT_EQ(error, "pages[0].objects[0].selecteditem: the combo box has no item 3");
  EXPECT_FALSE(exists("bad.qln"));
}

}  // namespace
