// The word tables as built into the library, and the reader of their stored
// layouts.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "ql30cmp/vocabulary.h"
#include "ql30cmp/vocabulary_layout.h"
#include "ql30utl/sym.h"

using namespace ql::cmp;

namespace {

// The number is kept as 16 bits, so a negative one in the list is held in two's complement: -29
// becomes 0xFFE3.
struct Listed {
  std::string word;
  WORD number;
};

// The source list the tables are built from.
std::map<WORD, std::vector<Listed>> sourceLists() {
  // An unreadable list leaves this map empty rather than failing here; the table count check in
  // the test that uses it then reports the problem.
  std::map<WORD, std::vector<Listed>> out;
  std::ifstream in(QL_CMP_VOCABULARY);
  std::string line;
  WORD table = 0;
  std::regex tableLine(R"(^TABLE (\d+).*)");
  // The trailing .* lets a comment follow the number. Lines that match neither pattern, such as
  // blank ones, are skipped.
  std::regex wordLine(R"re(^"([^"]+)" (-?(?:0x[0-9A-Fa-f]+|\d+)).*)re");
  std::smatch m;
  while (std::getline(in, line)) {
    // The id stays current for the word lines below it, so a word belongs to the nearest TABLE
    // line above.
    if (std::regex_match(line, m, tableLine)) table = static_cast<WORD>(std::stoi(m[1]));
    else if (std::regex_match(line, m, wordLine))
      out[table].push_back(Listed{m[1], static_cast<WORD>(std::stol(m[2], nullptr, 0))});
  }
  return out;
}

}  // namespace

TEST(Vocabulary, EveryListedWordIsFoundBothWays) {
  auto lists = sourceLists();
  // Comparing the counts catches a table present on one side only; the loop below walks just the
  // listed ones.
  ASSERT_EQ(lists.size(), std::size(kWordTables));
  for (auto& [id, words] : lists) {
    const WordTable* t = wordTable(id);
    ASSERT_NE(t, nullptr) << id;
    EXPECT_EQ(t->count(), words.size()) << id;
    for (const Listed& w : words) {
      auto n = t->find(w.word);
      ASSERT_TRUE(n.has_value()) << id << " " << w.word;
      EXPECT_EQ(*n, w.number) << id << " " << w.word;
      // Several words may share a number, so the reverse lookup gives a list and the word need
      // only be somewhere in it.
      bool named = false;
      for (const char* s : t->words(w.number)) named |= w.word == s;
      EXPECT_TRUE(named) << id << " " << w.word;
    }
  }
}

TEST(Vocabulary, KnownWordsSynonymsAndCase) {
  struct Case {
    WORD table;
    const char* word;
    int number;
  } cases[] = {
      {110, "char", 322},          {110, "character", 322},   {110, "CHARACTERS", 323},
      {110, "middle", 409},        {111, "sqrt", 22},         {111, "dllFUNCTIONS", 148},
      {112, "bounds", 0x4004},     {112, "percentfreespace", 0x413E},
      {113, "sysversion", 92},     {116, "_idle", 2212},      {109, "keyF1", 112},
      {117, "real", -29},          {117, "rgbcolor", -84},    {104, "<>", 456},
      {104, "!<<", 433},           {105, "is", 391},          {118, "yes", 419},
  };
  for (const Case& c : cases) {
    const WordTable* t = wordTable(c.table);
    ASSERT_NE(t, nullptr);
    auto n = t->find(c.word);
    ASSERT_TRUE(n.has_value()) << c.word;
    // The cast to a signed 16-bit value lets negative numbers be written plainly in the cases: a
    // stored 0xFFE3 compares as -29.
    EXPECT_EQ(static_cast<SHORT>(*n), c.number) << c.word;
  }
  // A word is found only in its own table, and a mere prefix such as "sqr" does not match "sqrt".
  EXPECT_FALSE(wordTable(110)->find("sqrt").has_value());
  EXPECT_FALSE(wordTable(111)->find("sqr").has_value());
  EXPECT_FALSE(wordTable(111)->find("").has_value());
  // The explicit length keeps the zero byte and the x after it, so a lookup that stopped at the
  // first zero would wrongly find "sqrt".
  EXPECT_FALSE(wordTable(111)->find(std::string("sqrt\0x", 6)).has_value());
  EXPECT_EQ(wordTable(107), nullptr);
  EXPECT_EQ(wordTable(102), nullptr);
}

TEST(Vocabulary, HeaderWords) {
  const WordTable* props = wordTable(112);
  ASSERT_NE(props, nullptr);
  EXPECT_TRUE(props->chained());
  EXPECT_EQ(props->count(), 142u);
  EXPECT_EQ(props->hashTableSize(), 233);
  for (WORD id : kWordTables) {
    const WordTable* t = wordTable(id);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->hashTableSize(), vocabTableSize(static_cast<unsigned>(t->count()))) << id;
  }
}

TEST(Vocabulary, FixedTexts) {
  const std::vector<BYTE>& f = fixedTexts();
  ASSERT_EQ(f.size(), 96u);
  // Reads up to the next zero byte, so each offset must be the start of a zero-terminated text
  // inside the block.
  auto at = [&](size_t o) { return std::string(reinterpret_cast<const char*>(f.data() + o)); };
  EXPECT_EQ(at(0), "--");
  EXPECT_EQ(at(4), "\"\x93\x94");
  EXPECT_EQ(at(8), "\\;");
  EXPECT_EQ(at(24), ":to");
  EXPECT_EQ(at(30), ":by");
  EXPECT_EQ(at(36), "CmdWindow");
  EXPECT_EQ(at(48), "<Execute/Evaluate body>");
}

namespace {

// Writes the low byte first and grows the buffer when needed: 200 at offset 0 gives the bytes 200,
// 0.
void put16(std::vector<BYTE>& b, size_t at, unsigned v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = static_cast<BYTE>(v);
  b[at + 1] = static_cast<BYTE>(v >> 8);
}

// A plain two-word table: "bb" 7 and "a" 9, sorted by hash.
std::vector<BYTE> plainTable() {
  std::vector<BYTE> b;
  const char* w1 = "a";
  const char* w2 = "bb";
  WORD h1 = SYMHASH(0, w1), h2 = SYMHASH(0, w2);
  // The entries must ascend by hash, so the order is worked out from SYMHASH instead of being
  // assumed.
  bool swap = h2 < h1;
  put16(b, 0, 2);
  put16(b, 2, 23);
  // The names start after the 4-byte header and two 6-byte entries: 4 + 12 = 16.
  put16(b, 4, 16);
  put16(b, 6, swap ? 7 : 9);
  put16(b, 8, swap ? h2 : h1);
  put16(b, 10, 18);
  put16(b, 12, swap ? 9 : 7);
  put16(b, 14, swap ? h1 : h2);
  std::string names = swap ? std::string("bb") + '\0' + "a" + '\0' : std::string("a") + '\0' + "bb" + '\0';
  // With "bb" first, its two letters and terminator fill 16 to 18, so the second name starts at 19
  // instead of 18.
  if (swap) put16(b, 10, 19);
  b.insert(b.end(), names.begin(), names.end());
  return b;
}

}  // namespace

TEST(Vocabulary, DamagedTablesAreRefused) {
  WordTable t;
  std::vector<BYTE> good = plainTable();
  ASSERT_TRUE(t.load(good.data(), good.size(), false));
  EXPECT_EQ(*t.find("BB"), 7);
  EXPECT_EQ(*t.find("a"), 9);

  struct Damage {
    const char* what;
    void (*apply)(std::vector<BYTE>&);
  } damages[] = {
      {"count past the end", [](std::vector<BYTE>& b) { put16(b, 0, 200); }},
      {"no words", [](std::vector<BYTE>& b) { put16(b, 0, 0); }},
      {"word offset inside the entries", [](std::vector<BYTE>& b) { put16(b, 4, 6); }},
      {"word offset past the end", [](std::vector<BYTE>& b) { put16(b, 4, 400); }},
      {"no terminator", [](std::vector<BYTE>& b) { b.pop_back(); }},
      {"wrong hash", [](std::vector<BYTE>& b) { put16(b, 8, 1234); }},
      {"truncated header", [](std::vector<BYTE>& b) { b.resize(3); }},
  };
  for (const Damage& d : damages) {
    // Each case damages a fresh copy, so a refusal comes from that one change.
    std::vector<BYTE> b = good;
    d.apply(b);
    EXPECT_FALSE(t.load(b.data(), b.size(), false)) << d.what;
    // A failed load must also drop the words loaded earlier: t held two before the first case.
    EXPECT_EQ(t.count(), 0u) << d.what;
  }
  // The entries out of hash order.
  std::vector<BYTE> b = good;
  // Exchanges the whole 6-byte entries at 4 and 10. Their name offsets and hashes stay right,
  // leaving the order as the only fault.
  std::swap_ranges(b.begin() + 4, b.begin() + 10, b.begin() + 10);
  EXPECT_FALSE(t.load(b.data(), b.size(), false));

  // Chained: a link that points backwards, or between entries.
  std::vector<BYTE> c = good;
  // In the chained layout an entry's third word is the offset of the next entry in its chain, not
  // a hash; 0 ends the chain.
  put16(c, 8, 0);
  put16(c, 14, 0);
  ASSERT_TRUE(t.load(c.data(), c.size(), true));
  // Offset 4 is the first entry, so the second would link back to it.
  put16(c, 14, 4);
  EXPECT_FALSE(t.load(c.data(), c.size(), true));
  put16(c, 14, 0);
  // Entries start at 4 and 10, so 11 falls inside the second one. The other link is reset first to
  // test this fault alone.
  put16(c, 8, 11);
  EXPECT_FALSE(t.load(c.data(), c.size(), true));
}

TEST(Vocabulary, PaletteDefaultsAreFoundByNameWithoutCase) {
  EXPECT_EQ(ql::cmp::paletteDefault("ToolPalette"), "4,60,48,312");
  EXPECT_EQ(ql::cmp::paletteDefault("polygonpalette"), "300,60,120,96");
  // The whole name has to match, not just its ending; an unknown name gives an empty text.
  EXPECT_EQ(ql::cmp::paletteDefault("palette"), "");
  EXPECT_EQ(ql::cmp::paletteDefault(""), "");
}
