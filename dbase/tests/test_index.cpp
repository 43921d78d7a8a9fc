// NDX indexes: header layout, order, navigation, search, maintenance on
// writes, unique keys, checking, and damaged index files.
#include <algorithm>
#include <cstring>
#include <random>

#include "db_fixture.h"

using namespace dbtest;

namespace {
// Drives the index functions by their script-level calls and compares the answers, the walk order
// and the raw file bytes with known values. The calls share a current table, a selected index and
// a current record. Creating an index selects it, so calls without a file name act on the index
// made or selected last, and the position left by one step decides the result of the next.
// keyOrder lists the selected index as field values, while word reads low-byte-first numbers from
// the closed file.
uint16_t word(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

// Names in key order, walking the selected index from the first key.
std::vector<std::string> keyOrder(const char* field, int dir = 1) {
  std::vector<std::string> out;
  // Any answer but 1 ends the walk, an error as well as the plain end of the index, so a broken
  // tree shows up as a short list. The current record is moved and not put back.
  for (SHORT r = dir > 0 ? FIRSTDBKEY() : LASTDBKEY(); r == 1; r = dir > 0 ? NEXTDBKEY() : PREVIOUSDBKEY())
    out.push_back(text(GETDBFIELDVALUE(field)));
  return out;
}
}  // namespace

TEST_F(DbTest, IndexHeaderLayout) {
  create("P", {{"NAME", "C", 20, 0}, {"SUM", "N", 8, 2}});
  append({{"NAME", "Smith"}, {"SUM", "1"}});
  ASSERT_EQ(CREATEDBINDEXFILE(dos("BYNAME").c_str(), "NAME", 0, 0), 1);
  ASSERT_EQ(CREATEDBINDEXFILE(dos("BYSUM").c_str(), "SUM", 1, 0), 1);
  EXPECT_EQ(text(GETDBINDEXEXPRESSION()), "SUM");
  EXPECT_EQ(text(GETDBINDEXFILENAME()), "C:\\BYSUM.NDX");
  EXPECT_EQ(GETDBKEYTYPE(), 4);
  CLOSEALLDBFILES();
  auto c = bytes(host("BYNAME.NDX"));
  ASSERT_EQ(c.size(), 2u * 512);
  EXPECT_EQ(word(c, 0), 1);   // root
  EXPECT_EQ(word(c, 4), 2);   // pages
  EXPECT_EQ(word(c, 12), 20);
  // An entry is 28 bytes: 4 for a child page, 4 for the record number and 20 for the key. With the
  // 4-byte count in front, 18 entries take 508 of the page's 512 bytes.
  EXPECT_EQ(word(c, 14), 18);
  EXPECT_EQ(word(c, 16), 0);
  EXPECT_EQ(word(c, 18), 28);
  EXPECT_EQ(word(c, 22), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&c[24])), "NAME");
  EXPECT_EQ(word(c, 512), 1);  // one key in the leaf
  EXPECT_EQ(word(c, 512 + 8), 1);  // its record
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&c[512 + 12]), 20), "Smith               ");
  auto n = bytes(host("BYSUM.NDX"));
  EXPECT_EQ(word(n, 12), 8);
  // Numbers are stored as 8-byte doubles, so an entry is 16 bytes. The count at the start of the
  // page leaves room for 31, not 32.
  EXPECT_EQ(word(n, 14), 31);
  EXPECT_EQ(word(n, 16), 1);
  EXPECT_EQ(word(n, 18), 16);
  EXPECT_EQ(n[23], 1);
  double d;
  std::memcpy(&d, &n[512 + 12], 8);
  EXPECT_EQ(d, 1.0);
}

TEST_F(DbTest, IndexOrderNavigationAndSearch) {
  create("P", {{"NAME", "C", 10, 0}});
  for (const char* n : {"Smith", "Adams", "Smirnov", "Baker", "Young", "Adams"}) append({{"NAME", n}});
  ASSERT_EQ(CREATEDBINDEXFILE(dos("N").c_str(), "NAME", 0, 0), 1);
  EXPECT_EQ(GETDBRECORDNUMBER(), 2);  // positioned on the first key
  EXPECT_EQ(keyOrder("NAME"), (std::vector<std::string>{"Adams", "Adams", "Baker", "Smirnov", "Smith", "Young"}));
  EXPECT_EQ(keyOrder("NAME", -1), (std::vector<std::string>{"Young", "Smith", "Smirnov", "Baker", "Adams", "Adams"}));
  // A search answers 1 when a key starts with the text, 2 when it stops on the next higher key and
  // 3 when no key is higher. Capital M sorts before small m, so SMI falls just before Smirnov.
  EXPECT_EQ(FINDDBKEY("SMI"), 2);  // no key starts with upper-case SMI
  EXPECT_EQ(FINDDBKEY("Smi"), 1);
  EXPECT_EQ(value("NAME"), "Smirnov");
  EXPECT_EQ(text(GETDBKEYVALUE()), "Smirnov   ");
  EXPECT_EQ(NEXTDBKEY(), 1);
  EXPECT_EQ(value("NAME"), "Smith");
  EXPECT_EQ(FINDDBKEY("C"), 2);
  EXPECT_EQ(value("NAME"), "Smirnov");
  EXPECT_EQ(FINDDBKEY("Z"), 3);
  EXPECT_EQ(value("NAME"), "Smirnov");  // position kept
  EXPECT_EQ(LASTDBKEY(), 1);
  EXPECT_EQ(NEXTDBKEY(), -10);
  EXPECT_EQ(value("NAME"), "Young");
  // Marked records are passed over.
  ASSERT_EQ(FINDDBKEY("Baker"), 1);
  // Baker is record 4. The next key is Smirnov in record 3, while the next record by number would
  // be 5, Young.
  SETDBRECORDDELETED(1);
  EXPECT_EQ(value("NAME"), "Smirnov");  // moved on in index order
  EXPECT_EQ(FINDDBKEY("Baker"), -87);
  EXPECT_EQ(keyOrder("NAME"), (std::vector<std::string>{"Adams", "Adams", "Smirnov", "Smith", "Young"}));
  EXPECT_EQ(DESELECTDBINDEXFILE(), 1);
  EXPECT_EQ(DESELECTDBINDEXFILE(), -13);
  EXPECT_EQ(FIRSTDBKEY(), -13);
  EXPECT_EQ(SELECTDBINDEXFILE(dos("N").c_str()), 1);
  EXPECT_EQ(CHECKDBINDEX(dos("N").c_str()), 1);
}

TEST_F(DbTest, IndexFollowsWritesThroughSplits) {
  create("BIG", {{"K", "N", 6, 0}, {"NAME", "C", 12, 0}});
  // Both indexes start on the empty table, so their entries come from record writes and not from a
  // bulk build. At 31 numeric keys a page, 1500 keys need at least 49 pages.
  ASSERT_EQ(CREATEDBINDEXFILE(dos("K").c_str(), "K", 0, 0), 1);
  ASSERT_EQ(CREATEDBINDEXFILE(dos("NM").c_str(), "NAME", 0, 0), 1);
  std::mt19937 rng(7);
  std::vector<int> keys;
  for (int i = 0; i < 1500; ++i) {
    int k = static_cast<int>(rng() % 5000);
    keys.push_back(k);
    append({{"K", std::to_string(k)}, {"NAME", std::string("n").append(std::to_string(k % 97))}});
  }
  // Change every third record's key, so keys move between pages.
  for (long n = 3; n <= 1500; n += 3) {
    ASSERT_EQ(GOTODBRECORD(n), 1);
    int k = static_cast<int>(rng() % 5000);
    // Record numbers start at 1 and the vector at 0, so record n is mirrored in keys[n - 1].
    keys[n - 1] = k;
    ASSERT_EQ(SETDBFIELDVALUE("K", std::to_string(k).c_str()), 1);
    ASSERT_EQ(WRITEDBRECORD(0), 1);
  }
  EXPECT_EQ(CHECKDBINDEX(dos("K").c_str()), 1);
  EXPECT_EQ(CHECKDBINDEX(dos("NM").c_str()), 1);
  ASSERT_EQ(SELECTDBINDEXFILE(dos("K").c_str()), 1);
  std::vector<std::string> got = keyOrder("K");
  std::sort(keys.begin(), keys.end());
  ASSERT_EQ(got.size(), keys.size());
  for (size_t i = 0; i < keys.size(); ++i) ASSERT_EQ(got[i], std::to_string(keys[i])) << i;
  EXPECT_EQ(FINDDBKEY(std::to_string(keys[700]).c_str()), 1);
  EXPECT_EQ(value("K"), std::to_string(keys[700]));
  // Every seek lands where the sorted keys say: on the key, on the next
  // one above a missing key (across the ends of pages), or past the end.
  for (int probe = -1; probe <= 5001; probe += 7) {
    // lower_bound gives the first key not below the probe, which is where the search must stop.
    // With keys 10 and 20, probe 10 wants 1, probe 11 wants 2 on key 20, and probe 21 wants 3.
    auto next = std::lower_bound(keys.begin(), keys.end(), probe);
    const SHORT want = next == keys.end() ? 3 : *next == probe ? 1 : 2;
    ASSERT_EQ(FINDDBKEY(std::to_string(probe).c_str()), want) << probe;
    if (want != 3) ASSERT_EQ(value("K"), std::to_string(*next)) << probe;
  }
  // Reopened, the tree reads the same.
  CLOSEALLDBFILES();
  ASSERT_EQ(OPENDBFILE(dos("BIG").c_str()), 1);
  ASSERT_EQ(OPENDBINDEXFILE(dos("K").c_str()), 1);
  EXPECT_EQ(keyOrder("K"), got);
  EXPECT_EQ(CHECKDBINDEX(dos("K").c_str()), 1);
  // Packing rebuilds.
  FIRSTDBRECORD();
  SETDBRECORDDELETED(1);
  EXPECT_EQ(PACKDBFILE(), 1);
  EXPECT_EQ(CHECKDBINDEX(dos("K").c_str()), 1);
  // The walk works without selecting K again, so packing must keep the index selected as well as
  // drop the one marked record.
  EXPECT_EQ(keyOrder("K").size(), 1499u);
}

TEST_F(DbTest, UniqueIndexesAndStaleIndexes) {
  create("U", {{"NAME", "C", 5, 0}});
  for (const char* n : {"b", "a", "b", "b", "c"}) append({{"NAME", n}});
  ASSERT_EQ(CREATEDBINDEXFILE(dos("U").c_str(), "NAME", 1, 0), 1);
  EXPECT_EQ(keyOrder("NAME"), (std::vector<std::string>{"a", "b", "c"}));
  ASSERT_EQ(FINDDBKEY("b"), 1);
  EXPECT_EQ(GETDBRECORDNUMBER(), 1);  // the lowest record of the equal keys
  append({{"NAME", "a"}});            // not added: "a" is there
  EXPECT_EQ(keyOrder("NAME"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(CHECKDBINDEX(dos("U").c_str()), 1);
  // Record 3 has no entry (record 1 holds "b"); changing it still writes.
  ASSERT_EQ(GOTODBRECORD(3), 1);
  // The entry for the old key b belongs to record 1, so this write must add d without removing b.
  ASSERT_EQ(SETDBFIELDVALUE("NAME", "d"), 1);
  EXPECT_EQ(WRITEDBRECORD(0), 1);
  EXPECT_EQ(keyOrder("NAME"), (std::vector<std::string>{"a", "b", "c", "d"}));

  ASSERT_EQ(CREATEDBINDEXFILE(dos("ALL").c_str(), "NAME", 0, 1), 1);
  EXPECT_EQ(CREATEDBINDEXFILE(dos("ALL").c_str(), "NAME", 0, 1), -76);
  EXPECT_EQ(CLOSEDBINDEXFILE(dos("ALL").c_str()), 1);
  EXPECT_EQ(CLOSEDBINDEXFILE(dos("ALL").c_str()), -53);
  append({{"NAME", "z"}});  // the closed index misses this record
  ASSERT_EQ(OPENDBINDEXFILE(dos("ALL").c_str()), 1);
  EXPECT_EQ(CHECKDBINDEX(dos("ALL").c_str()), -22);
  EXPECT_EQ(REINDEXDBFILE(dos("ALL").c_str()), 1);
  EXPECT_EQ(CHECKDBINDEX(dos("ALL").c_str()), 1);
}

TEST_F(DbTest, IndexRefusals) {
  create("R", {{"A", "C", 20, 0}, {"B", "C", 20, 0}, {"C", "C", 20, 0}, {"D", "C", 20, 0}, {"E", "C", 20, 0},
               {"F", "C", 20, 0}, {"OK", "L", 0, 0}});
  // Six fields of 20 join to a key of 120 characters, too long for an index.
  EXPECT_EQ(CREATEDBINDEXFILE(dos("X").c_str(), "A+B+C+D+E+F", 0, 0), -52);
  EXPECT_EQ(CREATEDBINDEXFILE(dos("X").c_str(), "OK", 0, 0), -81);
  EXPECT_EQ(CREATEDBINDEXFILE(dos("X").c_str(), "NOSUCH", 0, 0), -81);
  EXPECT_EQ(CREATEDBINDEXFILE(dos("X").c_str(), "A", 2, 0), -86);
  EXPECT_EQ(CREATEDBINDEXFILE(dos("X").c_str(), "", 0, 0), -86);
  EXPECT_EQ(CREATEDBINDEXFILE(dos("TOOLONGNAME").c_str(), "A", 0, 0), -56);
  EXPECT_EQ(OPENDBINDEXFILE(dos("MISSING").c_str()), -85);
  // Each create above was refused, so there is no X either, but the empty table is noticed first.
  EXPECT_EQ(SELECTDBINDEXFILE(dos("X").c_str()), -14);  // no current record
  EXPECT_EQ(text(GETDBKEYVALUE()), "#-13");
}

TEST_F(DbTest, DamagedIndexFilesAreRefused) {
  create("D", {{"NAME", "C", 10, 0}});
  for (const char* n : {"x", "y", "z"}) append({{"NAME", n}});
  ASSERT_EQ(CREATEDBINDEXFILE(dos("GOOD").c_str(), "NAME", 0, 0), 1);
  ASSERT_EQ(CREATEDBINDEXFILE(dos("NUM").c_str(), "VAL(NAME)", 0, 0), 1);
  CLOSEALLDBFILES();
  auto good = bytes(host("GOOD.NDX"));
  auto num = bytes(host("NUM.NDX"));
  ASSERT_EQ(OPENDBFILE(dos("D").c_str()), 1);
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    SHORT want;
  } cases[] = {
      {"short", std::vector<uint8_t>(good.begin(), good.begin() + 100), -46},
      {"key length", good, -46},
      {"keys per page", good, -46},
      {"root past the end", good, -46},
      {"bad expression", good, -81},
      {"numeric header, character key", good, -25},
      {"key length of another expression", num, -25},
      {"leaf count", good, 1},
  };
  cases[1].data[12] = 0;
  // 51 keys of 10 characters would fill 510 of the 512 bytes and leave no room for their record
  // numbers.
  cases[2].data[14] = 51;
  cases[3].data[0] = 9;
  std::memcpy(&cases[4].data[24], "NAME+", 6);
  cases[5].data[16] = 1;
  // The copied zero cuts VAL(NAME) down to NAME. With the numeric flag cleared as well, the header
  // describes a character key of 8 bytes, but NAME gives 10.
  std::memcpy(&cases[6].data[24], "NAME\0", 5);
  cases[6].data[16] = 0;
  cases[7].data[512] = 60;  // more keys than a page holds
  for (const auto& c : cases) {
    writeBytes(host("BAD.NDX"), c.data);
    SHORT r = OPENDBINDEXFILE(dos("BAD").c_str());
    if (c.want == 1) {
      // Opens (the header is fine) but the tree is damaged: navigation fails cleanly.
      EXPECT_LT(FIRSTDBKEY(), 0) << c.what;
      EXPECT_LT(CHECKDBINDEX(dos("BAD").c_str()), 0) << c.what;
      EXPECT_EQ(CLOSEDBINDEXFILE(dos("BAD").c_str()), 1);
    } else {
      EXPECT_EQ(r, c.want) << c.what;
    }
  }
}

TEST_F(DbTest, LargeIndexBuildsLeaveNoTemporaryFiles) {
  create("BIG", {{"K", "N", 8, 0}});
  for (int i = 0; i < 100000; ++i) {
    // 7919 and 100003 share no factor, so all 100000 values differ and arrive in scattered order.
    // The largest product, 99999 * 7919 = 791892081, still fits a 32-bit int.
    ASSERT_EQ(SETDBFIELDVALUE("K", std::to_string((i * 7919) % 100003).c_str()), 1);
    ASSERT_EQ(WRITEDBRECORD(-1), 1);
  }
  ASSERT_EQ(CREATEDBINDEXFILE(dos("BIG").c_str(), "K", 0, 0), 1);
  EXPECT_EQ(CHECKDBINDEX(dos("BIG").c_str()), 1);
  EXPECT_EQ(value("K"), "0");
  ASSERT_EQ(LASTDBKEY(), 1);
  EXPECT_EQ(value("K"), "100002");
  EXPECT_EQ(FINDDBKEY("50000"), 1);
  EXPECT_EQ(value("K"), "50000");
  std::error_code ec;
  std::filesystem::directory_iterator temp(home + "/cache/quillon/temp", ec);
  // A directory that cannot be opened sets ec and passes; otherwise the first iterator must
  // already be the end one, meaning the directory is empty.
  EXPECT_TRUE(ec || temp == std::filesystem::directory_iterator());
}
