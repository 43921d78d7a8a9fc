// Property identifiers: script words, and which procedure answers each
// identifier for each class.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "render/propids.h"

using namespace ql::render;

namespace {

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
    EXPECT_NE(ids[i].word == nullptr, ids[i].label == nullptr) << "a word or a label";
    if (!ids[i].word) continue;
    ++words;
    EXPECT_EQ(propertyByWord(ids[i].word), ids[i].id) << ids[i].word;
    EXPECT_EQ(propertyById(ids[i].id), &ids[i]);
  }
  EXPECT_EQ(words, 142u);
  struct Case {
    const char* word;
    WORD id;
  };
  for (const Case& c : {Case{"BOUNDS", 0x4004}, Case{"rgbfill", 0x4175}, Case{"FillColor", 0x400D},
                        Case{"lineEndStyle", 0x418C}, Case{"useWindowsColors", 0x41E2},
                        Case{"wordWrapUnits", 0x4214}, Case{"nodropimage", 0x41CF}, Case{"bound", 0},
                        Case{"", 0}})
    EXPECT_EQ(propertyByWord(c.word), c.id) << c.word;
  EXPECT_EQ(propertyById(0x401B)->word, nullptr) << "names are set by the system's own code";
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
      inTable = line.rfind("TABLE 112", 0) == 0;
      continue;
    }
    if (!inTable || line.empty() || line[0] != '"') continue;
    const size_t close = line.find('"', 1);
    ASSERT_NE(close, std::string::npos) << line;
    const std::string word = line.substr(1, close - 1);
    const WORD id = static_cast<WORD>(std::stoul(line.substr(close + 1), nullptr, 0));
    EXPECT_EQ(propertyByWord(word.c_str()), id) << word;
    ++seen;
  }
  EXPECT_EQ(seen, 142u);
}

TEST(PropertyIds, RoutesByClass) {
  struct Case {
    WORD type, id;
    PropRoute route;
  };
  const Case cases[] = {
      {8, 0x4004, PropRoute::Shared},      {8, 0x4172, PropRoute::None},     {8, 0x4005, PropRoute::None},
      {9, 0x4005, PropRoute::Class},       {9, 0x4004, PropRoute::Class},    {9, 0x400D, PropRoute::Shared},
      {14, 0x4122, PropRoute::Class},      {14, 0x418C, PropRoute::LineShape}, {14, 0x4021, PropRoute::Shared},
      {15, 0x4034, PropRoute::Class},      {15, 0x418C, PropRoute::None},    {17, 0x418C, PropRoute::Class},
      {18, 0x418C, PropRoute::None},       {18, 0x4123, PropRoute::Class},   {19, 0x4034, PropRoute::LineShape},
      {20, 0x4042, PropRoute::LineShape},  {21, 0x4003, PropRoute::Class},   {25, 0x4041, PropRoute::Class},
      {11, 0x4174, PropRoute::Class},      {11, 0x4175, PropRoute::Shared},  {38, 0x4004, PropRoute::None},
      {38, 0x40D9, PropRoute::Class},      {37, 0x4055, PropRoute::Class},   {36, 0x416A, PropRoute::Class},
      {23, 0x4077, PropRoute::Class},      {23, 0x4035, PropRoute::None},    {5, 0x4004, PropRoute::None},
      {9, 0x402E, PropRoute::Class},
  };
  for (const Case& c : cases)
    EXPECT_EQ(propertyRoute(c.type, c.id), c.route) << "type " << c.type << " id " << std::hex << c.id;
  size_t n = 0;
  EXPECT_NE(classOwnProperties(9, &n), nullptr);
  EXPECT_EQ(n, 31u);  // with the text, which is the caption
  EXPECT_EQ(classOwnProperties(8, &n), nullptr);
}

}  // namespace
