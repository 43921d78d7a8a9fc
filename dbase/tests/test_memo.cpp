// DBT memo files: blocks, the next free block, updates in place and reading.
#include <cstring>

#include "db_fixture.h"

using namespace dbtest;

namespace {
uint32_t nextFree(const std::vector<uint8_t>& dbt) {
  uint32_t v;
  std::memcpy(&v, dbt.data(), 4);
  return v;
}
}  // namespace

TEST_F(DbTest, MemoBlocksGrowAndUpdateInPlace) {
  create("NOTES", {{"ID", "N", 3, 0}, {"NOTE", "M", 0, 0}});
  std::string long600(600, 'x'), short100(100, 'y');
  append({{"ID", "1"}, {"NOTE", long600}});
  EXPECT_EQ(value("NOTE"), long600);
  auto dbt = bytes(host("NOTES.DBT"));
  EXPECT_EQ(nextFree(dbt), 4u);  // block 1, three blocks (text, end byte, one spare)
  ASSERT_GE(dbt.size(), 512u + 601);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&dbt[512]), 600), long600);
  EXPECT_EQ(dbt[512 + 600], 0x1A);
  // The record holds the block number right-aligned in ten characters.
  const ql::db3::Table* t = ql::db3::currentTableForTests();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&t->image[4]), 10), "         1");

  ASSERT_EQ(SETDBFIELDVALUE("NOTE", short100.c_str()), 1);
  EXPECT_EQ(value("NOTE"), short100);  // set but not yet written
  ASSERT_EQ(WRITEDBRECORD(0), 1);
  dbt = bytes(host("NOTES.DBT"));
  EXPECT_EQ(nextFree(dbt), 4u);  // rewritten in place
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&dbt[512]), 100), short100);
  EXPECT_EQ(dbt[612], 0x1A);

  // A memo that outgrows its blocks moves to the end.
  std::string big(2000, 'z');
  ASSERT_EQ(SETDBFIELDVALUE("NOTE", big.c_str()), 1);
  ASSERT_EQ(WRITEDBRECORD(0), 1);
  dbt = bytes(host("NOTES.DBT"));
  EXPECT_EQ(nextFree(dbt), 4u + 5);
  CLOSEALLDBFILES();
  ASSERT_EQ(OPENDBFILE(dos("NOTES").c_str()), 1);
  EXPECT_EQ(value("NOTE"), big);

  // Appending a copy of the record gives it a memo of its own.
  ASSERT_EQ(WRITEDBRECORD(-1), 1);
  EXPECT_EQ(GETDBRECORDNUMBER(), 2);
  EXPECT_EQ(value("NOTE"), big);
  ASSERT_EQ(SETDBFIELDVALUE("NOTE", "second"), 1);
  ASSERT_EQ(WRITEDBRECORD(0), 1);
  ASSERT_EQ(GOTODBRECORD(1), 1);
  EXPECT_EQ(value("NOTE"), big);

  EXPECT_EQ(SETDBFIELDVALUE("NOTE", std::string(5001, 'a').c_str()), -73);
}

TEST_F(DbTest, MemoReadsStopAtTheFirstEndByteAndSurviveDamage) {
  create("R", {{"NOTE", "M", 0, 0}});
  append({{"NOTE", "first"}});
  append({{"NOTE", "other"}});
  CLOSEALLDBFILES();
  auto dbt = bytes(host("R.DBT"));
  dbt[512 + 2] = 0x1A;  // "fi" then an end byte
  writeBytes(host("R.DBT"), dbt);
  ASSERT_EQ(OPENDBFILE(dos("R").c_str()), 1);
  EXPECT_EQ(value("NOTE"), "fi");
  CLOSEALLDBFILES();

  // Block numbers that are blank, junk or far past the file read as no memo
  // or fail cleanly; a next-free word of 0 never overwrites block 0.
  auto dbf = bytes(host("R.DBF"));
  const size_t rec1 = 32 + 32 + 1;
  std::memcpy(&dbf[rec1 + 1], "9999999999", 10);
  writeBytes(host("R.DBF"), dbf);
  std::memset(dbt.data(), 0, 4);
  writeBytes(host("R.DBT"), dbt);
  ASSERT_EQ(OPENDBFILE(dos("R").c_str()), 1);
  EXPECT_EQ(value("NOTE"), "");
  ASSERT_EQ(SETDBFIELDVALUE("NOTE", "new text"), 1);
  ASSERT_EQ(WRITEDBRECORD(-1), 1);
  EXPECT_EQ(value("NOTE"), "new text");
  ASSERT_EQ(GOTODBRECORD(2), 1);
  EXPECT_EQ(value("NOTE"), "other");
  CLOSEALLDBFILES();
  auto after = bytes(host("R.DBT"));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&after[512]), 3), "fi\x1A");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&after[3 * 512]), 5), "other");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&after[5 * 512]), 8), "new text");
  EXPECT_EQ(nextFree(after), 7u);
}

namespace {
// Memos other programs wrote are read whole, however many blocks they run
// over, up to the longest text a script value holds.
TEST_F(DbTest, LongMemosOfOtherProgramsAreReadWhole) {
  create("L", {{"NOTE", "M", 0, 0}});
  append({{"NOTE", "short"}});
  CLOSEALLDBFILES();
  struct Case {
    size_t length, expected;
  };
  for (const Case c : {Case{9000, 9000}, Case{70000, 65473}}) {
    std::string text(c.length, 'x');
    for (size_t i = 0; i < text.size(); i += 97) text[i] = static_cast<char>('a' + i % 26);
    auto dbt = bytes(host("L.DBT"));
    dbt.resize(512);
    dbt.insert(dbt.end(), text.begin(), text.end());
    dbt.push_back(0x1A);
    dbt.resize((dbt.size() + 511) / 512 * 512, 0);
    const uint32_t next = static_cast<uint32_t>(dbt.size() / 512);
    std::memcpy(dbt.data(), &next, 4);
    writeBytes(host("L.DBT"), dbt);
    ASSERT_EQ(OPENDBFILE(dos("L").c_str()), 1);
    EXPECT_EQ(value("NOTE"), text.substr(0, c.expected)) << c.length;
    CLOSEALLDBFILES();
  }
}
}  // namespace
