// Stored script text: packed when that is shorter, expanded back exactly,
// and refused when damaged.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/hostfile.h"
#include "ql30cmp/compile.h"

namespace {

namespace fs = std::filesystem;

WORD formatOf(const std::vector<BYTE>& p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

std::vector<std::string> corpus() {
  std::vector<std::string> texts = {
      "",
      "x",
      "to handle buttonUp\r\n  beep 1\r\nend buttonUp\r\n",
      std::string(5000, 'a'),
      std::string(60000, ' ') + "end",
  };
  std::string words;
  for (int i = 0; i < 2000; ++i) words += "put word " + std::to_string(i) + " of s into field \"x\"\r\n";
  texts.push_back(words.substr(0, 65000));
  // Every byte but the terminator, in a random order: nothing to share.
  std::mt19937 rng(7);
  std::string noise;
  for (int i = 0; i < 3000; ++i) noise += static_cast<char>(1 + rng() % 255);
  texts.push_back(noise);
  // The scripts of the language's suite.
  fs::path dir = fs::path(QL_TEST_SOURCE_DIR) / ".." / "script" / "tests" / "ql";
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    texts.push_back(ql::platform::host::readText(e.path().string()).value_or(std::string()));
  }
  return texts;
}

TEST(StoredText, ExpandsToExactlyWhatWasPacked) {
  size_t packedTotal = 0, plainTotal = 0, scripts = 0;
  for (const std::string& t : corpus()) {
    std::vector<BYTE> p = ql::cmp::packText(t);
    ASSERT_GE(p.size(), 4u);
    std::string back;
    ASSERT_TRUE(ql::cmp::expandText(p.data(), p.size(), back)) << t.substr(0, 40);
    EXPECT_EQ(back, t);
    // The packed form is taken only when it is shorter than the text.
    if (formatOf(p) == 2) EXPECT_LT(p.size() - 4, t.size());
    else EXPECT_EQ(p.size(), t.size() + 4);
    if (t.find("-->") != std::string::npos) {
      packedTotal += p.size();
      plainTotal += t.size();
      ++scripts;
    }
  }
  ASSERT_GT(scripts, 0u) << "the suite's scripts were not found";
  EXPECT_LT(packedTotal * 10, plainTotal * 7) << "scripts pack to less than 70%";
}

TEST(StoredText, DamagedFormsAreRefused) {
  std::string t;
  for (int i = 0; i < 50; ++i) t += "to get f" + std::to_string(i) + "\r\n  return " + std::to_string(i) + "\r\nend\r\n";
  std::vector<BYTE> p = ql::cmp::packText(t);
  ASSERT_EQ(formatOf(p), 2);
  std::string back;
  // Cut anywhere: refused.
  for (size_t n = 0; n < p.size(); ++n) EXPECT_FALSE(ql::cmp::expandText(p.data(), n, back)) << n;
  // A byte more than the text needs: refused.
  std::vector<BYTE> longer = p;
  longer.push_back(0);
  EXPECT_FALSE(ql::cmp::expandText(longer.data(), longer.size(), back));
  // A copy from before the dictionary: refused.
  std::vector<BYTE> far = {2, 0, 5, 0, 0x01, 0xFF, 0x0F};
  EXPECT_FALSE(ql::cmp::expandText(far.data(), far.size(), back));
  // A length the stream does not make: refused; an unknown format word too.
  std::vector<BYTE> wrong = p;
  wrong[2] ^= 1;
  EXPECT_FALSE(ql::cmp::expandText(wrong.data(), wrong.size(), back));
  std::vector<BYTE> unknown = p;
  unknown[0] = 3;
  EXPECT_FALSE(ql::cmp::expandText(unknown.data(), unknown.size(), back));
  // A stream that makes a terminator inside the text: refused.
  std::vector<BYTE> zero = {2, 0, 2, 0, 0x00, 'a', 0};
  EXPECT_FALSE(ql::cmp::expandText(zero.data(), zero.size(), back));
}

}  // namespace

namespace {

// A text packed by this format, as books store it: it must expand to the
// same text for as long as the format word stays (the dictionary is part of
// the format).
const char kStoredSample[] =
    "to handle buttonClick\r\n  if x then\r\n    put \"hello\" into field \"Name\"\r\n  end if\r\nend buttonClick\r\n";

const BYTE kStoredPacked[] = {2,   0,   98,  0,   131, 252, 113, 180, 49,  67,  108, 105, 99,  107, 26,  16, 29,
                               171, 1,   120, 173, 33,  39,  48,  5,   18,  34,  104, 101, 48,  108, 108, 111, 34,
                               13,  50,  220, 49,  34,  78,  29,  27,  1,   34,  92,  66,  139, 98,  74,  160};

TEST(StoredText, ATextPackedAsBooksStoreItExpandsTheSame) {
  std::string back;
  ASSERT_TRUE(ql::cmp::expandText(kStoredPacked, sizeof kStoredPacked, back));
  EXPECT_EQ(back, kStoredSample);
  // And packing it again gives the stored bytes.
  std::vector<BYTE> p = ql::cmp::packText(kStoredSample);
  EXPECT_EQ(p, std::vector<BYTE>(std::begin(kStoredPacked), std::end(kStoredPacked)));
}

}  // namespace
