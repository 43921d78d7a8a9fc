// Property identifiers: script words, and which procedure answers each
// identifier for each class.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "render/propids.h"
#include "store/propids.h"

using namespace ql::render;

namespace {

// Walks the whole table once. Row order, range and the lookups in both directions are checked
// together, because a row is usable just when both lookups lead back to it.
TEST(PropertyIds, ScriptWordsNameOneIdentifierEach) {
  size_t n = 0;
  const PropertyId* ids = propertyIds(&n);
  std::set<WORD> seen;
  size_t words = 0;
  for (size_t i = 0; i < n; ++i) {
    EXPECT_TRUE(seen.insert(ids[i].id).second) << std::hex << ids[i].id;
    EXPECT_GE(ids[i].id, GOPROP_FIRST);
    EXPECT_LE(ids[i].id, GOPROP_LAST);
    if (i) { EXPECT_LT(ids[i - 1].id, ids[i].id) << "identifier order"; }
    // The two null tests must differ, so a row with both texts fails just as a row with neither
    // does.
    EXPECT_NE(ids[i].word == nullptr, ids[i].label == nullptr) << "a word or a label";
    // Rows that carry a label have no word to look up, so they skip the round trip and stay out of
    // the count of 142.
    if (!ids[i].word) continue;
    ++words;
    EXPECT_EQ(propertyByWord(ids[i].word), ids[i].id) << ids[i].word;
    // Compares addresses: the lookup must hand back the table's own row, not an equal copy.
    EXPECT_EQ(propertyById(ids[i].id), &ids[i]);
  }
  EXPECT_EQ(words, 142u);
  struct Case {
    const char* word;
    WORD id;
  };
  // The spellings mix upper and lower case. "bound" is the start of a real word and must still
  // give 0, the answer for no match, so a lookup needs the whole word.
  for (const Case& c : {Case{"BOUNDS", GOPROP_BOUNDS}, Case{"rgbfill", GOPROP_RGBFILL},
                        Case{"FillColor", GOPROP_FILLCOLOR}, Case{"lineEndStyle", GOPROP_LINEENDSTYLE},
                        Case{"useWindowsColors", GOPROP_USEWINDOWSCOLORS}, Case{"wordWrapUnits", GOPROP_WORDWRAPUNITS},
                        Case{"nodropimage", GOPROP_NODROPIMAGE}, Case{"bound", 0}, Case{"", 0}})
    EXPECT_EQ(propertyByWord(c.word), c.id) << c.word;
  EXPECT_EQ(propertyById(GOPROP_NAME)->word, nullptr) << "names are set by the system's own code";
  EXPECT_EQ(propertyById(0x4019), nullptr);
}

// The compiler's table of property words (its vocabulary source) names the
// same identifiers as this one.
TEST(PropertyIds, AgreeWithTheCompilersPropertyWords) {
  std::ifstream in(std::string(QL_TEST_SOURCE_DIR) + "/../compiler/resources/vocab.txt");
  if (!in) GTEST_SKIP() << "no compiler vocabulary in this tree";
  std::string line;
  bool inTable = false;
  size_t seen = 0;
  while (std::getline(in, line)) {
    if (line.rfind("TABLE", 0) == 0) {
      // A heading switches reading on or off, so quoted lines under other tables are passed over.
      inTable = line.rfind("TABLE 112", 0) == 0;
      continue;
    }
    if (!inTable || line.empty() || line[0] != '"') continue;
    // For a line that starts with "bounds" in quotes, the closing quote is at 7 and the word is
    // the 6 characters from 1.
    const size_t close = line.find('"', 1);
    ASSERT_NE(close, std::string::npos) << line;
    const std::string word = line.substr(1, close - 1);
    // Base 0 lets the number be written in decimal or with 0x.
    const WORD id = static_cast<WORD>(std::stoul(line.substr(close + 1), nullptr, 0));
    EXPECT_EQ(propertyByWord(word.c_str()), id) << word;
    ++seen;
  }
  // Without this count, a missing table heading would let the test pass with nothing compared.
  EXPECT_EQ(seen, 142u);
}

TEST(PropertyIds, RoutesByClass) {
  struct Case {
    WORD type, id;
    PropRoute route;
  };
  // The type decides as much as the identifier: GOPROP_LINEENDSTYLE goes to LineShape for type 14,
  // to Class for 17 and to None for 15 and 18.
  const Case cases[] = {
      {8, GOPROP_BOUNDS, PropRoute::Shared}, {8, 0x4172, PropRoute::None}, {8, GOPROP_CAPTION, PropRoute::None},
      {9, GOPROP_CAPTION, PropRoute::Class}, {9, GOPROP_BOUNDS, PropRoute::Class},
      {9, GOPROP_FILLCOLOR, PropRoute::Shared}, {14, GOPROP_LINESTYLEBITS, PropRoute::Class},
      {14, GOPROP_LINEENDSTYLE, PropRoute::LineShape}, {14, GOPROP_PATTERN, PropRoute::Shared},
      {15, GOPROP_VERTICES, PropRoute::Class}, {15, GOPROP_LINEENDSTYLE, PropRoute::None},
      {17, GOPROP_LINEENDSTYLE, PropRoute::Class}, {18, GOPROP_LINEENDSTYLE, PropRoute::None},
      {18, GOPROP_ARCPOINTS, PropRoute::Class}, {19, GOPROP_VERTICES, PropRoute::LineShape},
      {20, GOPROP_VERTEXBLOCK, PropRoute::LineShape}, {21, GOPROP_BORDERSTYLE, PropRoute::Class},
      {25, GOPROP_BOUNDSQUIET, PropRoute::Class}, {11, 0x4174, PropRoute::Class},
      {11, GOPROP_RGBFILL, PropRoute::Shared}, {38, GOPROP_BOUNDS, PropRoute::None},
      {38, GOPROP_DEFAULTPAGE, PropRoute::Class}, {37, GOPROP_TYPE, PropRoute::Class},
      {36, GOPROP_SELECTEDITEM, PropRoute::Class}, {23, GOPROP_HOTWORDSTYLE, PropRoute::Class},
      {23, GOPROP_VISIBLE, PropRoute::None}, {5, GOPROP_BOUNDS, PropRoute::None}, {9, GOPROP_TEXT, PropRoute::Class},
  };
  for (const Case& c : cases)
    EXPECT_EQ(propertyRoute(c.type, c.id), c.route) << "type " << c.type << " id " << std::hex << c.id;
  size_t n = 0;
  // Type 9 has a list of its own, while type 8 gets null and has its bounds answered by the Shared
  // route.
  EXPECT_NE(classOwnProperties(9, &n), nullptr);
  EXPECT_EQ(n, 31u);  // with the text, which is the caption
  EXPECT_EQ(classOwnProperties(8, &n), nullptr);
}

}  // namespace
