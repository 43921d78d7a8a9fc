// The string manager: group selection, copying, chunked reads from a group
// resource and the cache of the texts read last.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/cp1252.h"
#include "ql30utl/strmgr.h"

namespace {

using ql::utl::strmgr::GroupReader;
using ql::utl::strmgr::GroupSource;

// The expected texts are UTF-8 in this source, while the loaded ones are compared as code page
// 1252 bytes: "é" is two bytes in the first and the single byte 0xE9 in the second.
std::string cp(const char* utf8) { return ql::platform::cp1252::fromUtf8(utf8); }

// The shipped groups of this library.
class ShippedStrings : public ::testing::Test {
 protected:
  void SetUp() override {
    ql::utl::strmgr::setSourceForTesting(nullptr);
    ql::utl::strmgr::resetStats();
  }
};

TEST_F(ShippedStrings, TextsByNumber) {
  struct { SHORT id; const char* text; } cases[] = {
      {13, "Mémoire insuffisante. Fermez d'autres applications ou sauvegardez ce livre et réessayez."},
      {0, "Fausse alerte. Erreur interne sans conséquence."},
      {1002, "A&4 (21.0 x 29.7 cm)"}, {3001, "Livre"}, {4005, "Impossible de trouver le livre Aide (HELP.QLN)."},
      {5093, "QUILLON.INI"}, {5640, "intl"}, {7001, "Sauvegarder les dernières modifications dans: %s?"},
      {8000, "Erreur interne: Unknown PL error code"}, {9004, "set size of this book to %d, %d"}};
  for (auto c : cases) {
    char buf[256];
    ASSERT_TRUE(LOADRESSTR(c.id, buf, sizeof buf)) << c.id;
    EXPECT_EQ(std::string(buf), cp(c.text)) << c.id;
  }
  char buf[64];
  // Names its group outright, because LOADRESSTR picks the group from the id and takes ids below
  // 1000 to group 6.
  ASSERT_TRUE(GETSTRMGRSTRING(10, 270, buf, sizeof buf));
  EXPECT_STREQ(buf, "%s\\protocol\\StdFileEditing\\verb\\%d");
}

TEST_F(ShippedStrings, GroupsThatLoadNothing) {
  char buf[16] = "sentinel";
  // Groups 6 and 10 exist, yet 6000 and 10001 are refused: neither group is reached through its
  // own thousands.
  for (SHORT id : {SHORT{2500}, SHORT{10001}, SHORT{6000}, SHORT{-1000}, SHORT{-5000}}) {
    EXPECT_FALSE(LOADRESSTR(id, buf, sizeof buf)) << id;
  }
  EXPECT_EQ(ql::utl::strmgr::stats().opens, 0u);  // refused before any resource is touched
  EXPECT_FALSE(LOADRESSTR(-5, buf, sizeof buf));  // group 6, no such id
  EXPECT_EQ(ql::utl::strmgr::stats().opens, 1u);
  EXPECT_FALSE(GETSTRMGRSTRING(2, 2001, buf, sizeof buf));  // there is no group 2
  EXPECT_FALSE(LOADRESSTR(200, buf, sizeof buf));           // group 10's ids are not group 6's
  // One check covers all the failures above: a lookup that finds nothing leaves the caller's
  // buffer as it was.
  EXPECT_STREQ(buf, "sentinel");
}

// The size counts the ending zero. Size 0 writes nothing and fails, size 1 stores just the zero
// and succeeds, and size 10 keeps nine characters, "Mémoire i", with the zero in buf[9] and
// buf[10] untouched.
TEST_F(ShippedStrings, CopyIsCutAndEnded) {
  char buf[64];
  std::memset(buf, 'x', sizeof buf);
  EXPECT_FALSE(LOADRESSTR(5093, buf, 0));
  EXPECT_EQ(buf[0], 'x');
  EXPECT_TRUE(LOADRESSTR(5093, buf, 1));
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(buf[1], 'x');
  EXPECT_TRUE(LOADRESSTR(13, buf, 10));
  EXPECT_STREQ(buf, cp("Mémoire i").c_str());
  EXPECT_EQ(buf[10], 'x');
}

// ---- Synthetic groups --------------------------------------------------------

std::string groupImage(const std::vector<std::pair<WORD, std::string>>& texts, WORD minId, WORD maxId) {
  // The image is three little-endian words (count, lowest id, highest id), then six bytes per text
  // (id, length, offset), then the texts. Lengths leave out the ending zero and offsets count from
  // the start of the text area, so with 40-character texts the second one has length 40 and offset
  // 41. The id range is written as given; the caller must make it fit the texts.
  std::string head, area;
  auto put = [](std::string& s, unsigned v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
  };
  put(head, static_cast<unsigned>(texts.size()));
  put(head, minId);
  put(head, maxId);
  for (auto& [id, t] : texts) {
    put(head, id);
    put(head, static_cast<unsigned>(t.size()));
    put(head, static_cast<unsigned>(area.size()));
    area += t;
    area.push_back('\0');
  }
  return head + area;
}

// Holds a reference to the image, not a copy, so the string in MemorySource::groups must stay
// unchanged while a reader is open.
class MemoryReader : public GroupReader {
 public:
  explicit MemoryReader(const std::string& b) : bytes_(b) {}
  long read(void* buffer, unsigned n) override {
    // The comparison comes first because skip() may have moved pos_ past the end, where the
    // unsigned subtraction would wrap to a huge count. Reading there yields 0 bytes.
    size_t k = pos_ < bytes_.size() ? std::min<size_t>(n, bytes_.size() - pos_) : 0;
    std::memcpy(buffer, bytes_.data() + pos_, k);
    pos_ += k;
    return static_cast<long>(k);
  }
  bool skip(long n) override {
    // Does no range check and reports success, so a bad offset shows up only as a short count from
    // the next read.
    pos_ += static_cast<size_t>(n);
    return true;
  }

 private:
  const std::string& bytes_;
  size_t pos_ = 0;
};

class MemorySource : public GroupSource {
 public:
  std::map<WORD, std::string> groups;
  std::unique_ptr<GroupReader> open(WORD group) override {
    auto it = groups.find(group);
    return it == groups.end() ? nullptr : std::make_unique<MemoryReader>(it->second);
  }
};

class Cache : public ::testing::Test {
 protected:
  MemorySource src;
  void SetUp() override {
    std::vector<std::pair<WORD, std::string>> many;
    // A hundred texts, more than the 64 the cache holds, so that a test can force one out.
    for (WORD i = 1; i <= 100; ++i) many.push_back({static_cast<WORD>(1000 + i), "text " + std::to_string(i)});
    src.groups[1] = groupImage(many, 1001, 1100);
    std::vector<std::pair<WORD, std::string>> twelve;
    // Only even ids are used, which leaves odd ones such as 7003 inside the group's range but
    // absent. Each text repeats its own letter: 7002 is all 'b', 7022 all 'l'.
    for (WORD i = 0; i < 12; ++i) twelve.push_back({static_cast<WORD>(7000 + 2 * i), std::string(40, 'a' + i)});
    src.groups[7] = groupImage(twelve, 7000, 7022);
    ql::utl::strmgr::setSourceForTesting(&src);
    ql::utl::strmgr::resetStats();
  }
  // src is a member of the fixture, so the manager must let go of its address before the fixture
  // is destroyed. An allocation failure still armed is also cancelled here, or it would hit a
  // later test.
  void TearDown() override {
    ql::utl::strmgr::failAllocationsForTesting(0);
    ql::utl::strmgr::setSourceForTesting(nullptr);
  }
  bool load(int id) {
    char buf[64];
    return LOADRESSTR(static_cast<SHORT>(id), buf, sizeof buf) != 0;
  }
  unsigned opens() { return ql::utl::strmgr::stats().opens; }
};

TEST_F(Cache, ChunkedReadsStopAtTheText) {
  char buf[64];
  // Entry 1 of 12: the header, one chunk of five entries, the text.
  ASSERT_TRUE(LOADRESSTR(7002, buf, sizeof buf));
  EXPECT_EQ(std::string(buf), std::string(40, 'b'));
  auto s = ql::utl::strmgr::stats();
  EXPECT_EQ(s.reads, 3u);
  // Six bytes of header, five entries of six bytes, and 40 characters with their zero.
  EXPECT_EQ(s.bytes, 6u + 30u + 41u);
  ql::utl::strmgr::resetStats();
  // The last entry: header, chunks of 5, 5 and 2 entries, then the text.
  ASSERT_TRUE(LOADRESSTR(7022, buf, sizeof buf));
  EXPECT_EQ(std::string(buf), std::string(40, 'l'));
  s = ql::utl::strmgr::stats();
  EXPECT_EQ(s.reads, 5u);
  EXPECT_EQ(s.bytes, 6u + 72u + 41u);
  ql::utl::strmgr::resetStats();
  // Inside the id range but absent: every chunk, no text. Outside: the header only.
  EXPECT_FALSE(LOADRESSTR(7003, buf, sizeof buf));
  EXPECT_EQ(ql::utl::strmgr::stats().reads, 4u);
  ql::utl::strmgr::resetStats();
  EXPECT_FALSE(LOADRESSTR(7023, buf, sizeof buf));
  EXPECT_EQ(ql::utl::strmgr::stats().reads, 1u);
  // Just the two texts that were found are held; the two failed lookups left no entry. The count
  // relies on the cache being empty when the test starts.
  EXPECT_EQ(ql::utl::strmgr::cachedCount(), 2);
}

TEST_F(Cache, RepeatCostsNoRead) {
  ASSERT_TRUE(load(1005));
  ASSERT_TRUE(load(1005));
  EXPECT_EQ(opens(), 1u);
  EXPECT_EQ(ql::utl::strmgr::stats().hits, 1u);
  // The same id of another group is another text.
  char buf[8];
  EXPECT_FALSE(GETSTRMGRSTRING(3, 1005, buf, sizeof buf));
}

TEST_F(Cache, TheLeastRecentlyUsedGoes) {
  // Starting at 0xFFE0 leaves 32 steps before a WORD wraps, fewer than the 64 loads that follow,
  // so old and new stamps lie on both sides of zero.
  for (WORD clock : {WORD{0}, WORD{0xFFE0}}) {  // also across the clock's wrap
    ql::utl::strmgr::clearCache(clock);
    for (int i = 1; i <= 64; ++i) ASSERT_TRUE(load(1000 + i));
    ASSERT_TRUE(load(1001));  // 1001 is fresh again; 1002 is now the oldest
    ql::utl::strmgr::resetStats();
    ASSERT_TRUE(load(1065));
    EXPECT_EQ(ql::utl::strmgr::stats().dropped, 1u);
    EXPECT_EQ(ql::utl::strmgr::cachedCount(), 64);
    ql::utl::strmgr::resetStats();
    for (int i = 1; i <= 65; ++i) {
      // 1002 is left out because loading it would open the group and push out another text,
      // spoiling the count of opens. It is asked for last, where its one open proves that it was
      // the text dropped.
      if (i != 2) {
        ASSERT_TRUE(load(1000 + i));
      }
    }
    EXPECT_EQ(opens(), 0u) << "clock " << clock;
    ASSERT_TRUE(load(1002));
    EXPECT_EQ(opens(), 1u);
  }
}

TEST_F(Cache, AllocationFailureDropsACachedText) {
  ASSERT_TRUE(load(1001));
  ASSERT_TRUE(load(1002));
  ql::utl::strmgr::resetStats();
  // The next allocation fails once. The load still succeeds by giving up one cached text, so the
  // count goes from 2 to 1 and back to 2 with 1003.
  ql::utl::strmgr::failAllocationsForTesting(1);
  EXPECT_TRUE(load(1003));
  EXPECT_EQ(ql::utl::strmgr::stats().dropped, 1u);
  EXPECT_EQ(ql::utl::strmgr::cachedCount(), 2);
  ql::utl::strmgr::clearCache();
  ql::utl::strmgr::failAllocationsForTesting(1);
  EXPECT_FALSE(load(1003));  // nothing to drop
  // The single failure was used up by the load before, so the same request now works.
  EXPECT_TRUE(load(1003));
}

TEST_F(Cache, DamagedGroupsReadAsNotFound) {
  std::string good = groupImage({{5001, "QL30 Object"}, {5002, "second"}}, 5001, 5002);
  // The second entry starts at byte 12, after the header and the first entry, with its length at
  // 14 and its offset at 16. The whole image is 37 bytes, so offset 500 points beyond it, and
  // length 300 asks for far more than the 7 bytes left from "second" on.
  struct { const char* what; size_t at; unsigned value; } damage[] = {
      {"count past the entries", 0, 40}, {"text offset past the end", 6 + 6 + 4, 500},
      {"length past the end", 6 + 6 + 2, 300}};
  for (auto d : damage) {
    std::string img = good;
    img[d.at] = static_cast<char>(d.value & 0xFF);
    img[d.at + 1] = static_cast<char>(d.value >> 8);
    // Only 18 bytes remain, so the first chunk of 30 gets 12. The lookup must fail although the
    // entry for 5002 is among those 12.
    if (d.at == 0) img.resize(6 + 12);  // the entries stop where the count says more follow
    src.groups[5] = img;
    ql::utl::strmgr::clearCache();
    char buf[32] = "sentinel";
    EXPECT_FALSE(GETSTRMGRSTRING(5, 5002, buf, sizeof buf)) << d.what;
    EXPECT_STREQ(buf, "sentinel") << d.what;
    EXPECT_EQ(ql::utl::strmgr::cachedCount(), 0) << d.what;
  }
  // The cache is not cleared here: the repaired group must be found straight away, which shows
  // that the failures before it were not remembered.
  src.groups[5] = good;
  char buf[32];
  EXPECT_TRUE(GETSTRMGRSTRING(5, 5002, buf, sizeof buf));
  EXPECT_STREQ(buf, "second");
}

}  // namespace
