// DBF tables: the stored layout, field values, navigation, marking, removal,
// packing, and files that are damaged or written by other programs.
#include <cstring>

#include "db_fixture.h"

using namespace dbtest;

namespace {

// Checks tables from both sides: some tests create a table through the script calls and inspect
// its bytes, others write bytes with foreignTable, sometimes alter them, and see how opening
// reacts. Calls without a file name act on the current table and its current record, so their
// order matters. Setting a field changes only the record image in memory until WRITEDBRECORD
// stores it, with 0 for the current record and -1 for a new one. Tables are closed before their
// files are compared.
const std::vector<DbTest::FieldDef> kPeople = {
    {"NAME", "C", 20, 0}, {"BORN", "D", 0, 0}, {"PAID", "L", 0, 0}, {"SUM", "N", 8, 2}, {"NOTE", "M", 0, 0}};

// A dBASE III file as other programs write it: header, descriptors, records.
std::vector<uint8_t> foreignTable(const std::vector<std::pair<std::string, std::pair<char, int>>>& fields,
                                  const std::vector<std::string>& records, bool eof = true) {
  int n = static_cast<int>(fields.size());
  // The header is 32 bytes, 32 more for each field and one end byte, so a single field gives 65. A
  // record starts with one byte for the deletion mark, which is why its length counts from 1.
  int headerLength = 32 * n + 33, recordLength = 1;
  for (const auto& f : fields) recordLength += f.second.second;
  std::vector<uint8_t> b(headerLength, 0);
  b[0] = 3;
  b[1] = 95, b[2] = 7, b[3] = 1;
  uint32_t count = static_cast<uint32_t>(records.size());
  std::memcpy(&b[4], &count, 4);
  b[8] = static_cast<uint8_t>(headerLength), b[9] = static_cast<uint8_t>(headerLength >> 8);
  b[10] = static_cast<uint8_t>(recordLength), b[11] = static_cast<uint8_t>(recordLength >> 8);
  for (int i = 0; i < n; ++i) {
    // The buffer is already zero, so a shorter name ends in zeros. A name of more than 11 bytes
    // would run into the type byte written next.
    std::memcpy(&b[32 + 32 * i], fields[i].first.data(), fields[i].first.size());
    b[32 + 32 * i + 11] = static_cast<uint8_t>(fields[i].second.first);
    b[32 + 32 * i + 16] = static_cast<uint8_t>(fields[i].second.second);
  }
  b[headerLength - 1] = 0x0D;
  for (const auto& r : records) {
    // The caller's text begins with the deletion mark, as in " ab", and blanks fill it up to the
    // full record length.
    std::string rec = r;
    rec.resize(recordLength, ' ');
    b.insert(b.end(), rec.begin(), rec.end());
  }
  if (eof) b.push_back(0x1A);
  return b;
}

}  // namespace

TEST_F(DbTest, NewTableHasTheStoredLayout) {
  create("PEOPLE", kPeople);
  EXPECT_EQ(text(GETDBFILENAME()), "C:\\PEOPLE.DBF");
  CLOSEALLDBFILES();
  auto b = bytes(host("PEOPLE.DBF"));
  // Five fields give 32 + 5 * 32 + 1 = 193 header bytes, and the end-of-file byte makes 194, as
  // there are no records yet.
  ASSERT_EQ(b.size(), 194u);
  EXPECT_EQ(b[0], 0x83);
  EXPECT_EQ(b[1], 94);  // 1994-12-24
  EXPECT_EQ(b[2], 12);
  EXPECT_EQ(b[3], 24);
  EXPECT_EQ(b[4] | b[5] | b[6] | b[7], 0);
  EXPECT_EQ(b[8] | (b[9] << 8), 193);
  // The mark byte and the widths 20, 8, 1, 8 and 10 add up to 48. Date, logical and memo fields
  // were defined with width 0 and get their fixed widths.
  EXPECT_EQ(b[10] | (b[11] << 8), 48);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&b[32]), 4), "NAME");
  EXPECT_EQ(b[32 + 10], 0);
  const char types[] = "CDLNM";
  const int widths[] = {20, 8, 1, 8, 10}, decimals[] = {0, 0, 0, 2, 0};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(b[32 + 32 * i + 11], types[i]);
    EXPECT_EQ(b[32 + 32 * i + 16], widths[i]);
    EXPECT_EQ(b[32 + 32 * i + 17], decimals[i]);
    EXPECT_EQ(b[32 + 32 * i + 20], 1);
  }
  EXPECT_EQ(b[192], 0x0D);
  EXPECT_EQ(b[193], 0x1A);
  auto memo = bytes(host("PEOPLE.DBT"));
  ASSERT_EQ(memo.size(), 512u);
  // Block 0 is the memo file's own header, so the first free block is 1.
  EXPECT_EQ(std::vector<uint8_t>(memo.begin(), memo.begin() + 4), (std::vector<uint8_t>{1, 0, 0, 0}));
  // Years from 2000 on are stored as year - 2000.
  ql::db3::setClockForTests("20260105", "");
  create("NEW", {{"A", "C", 1, 0}});
  CLOSEALLDBFILES();
  EXPECT_EQ(bytes(host("NEW.DBF"))[1], 26);
}

TEST_F(DbTest, RecordsRoundTripByteExact) {
  create("T", {{"NAME", "C", 6, 0}, {"BORN", "D", 0, 0}, {"OK", "L", 0, 0}, {"N", "N", 6, 2}});
  EXPECT_EQ(WRITEDBRECORD(0), 1);  // a fresh table: appends record 1
  EXPECT_EQ(GETDBRECORDNUMBER(), 1);
  append({{"NAME", "Smith"}, {"BORN", "02/03/94"}, {"OK", "y"}, {"N", "-1.5"}});
  append({{"NAME", "Longer than six"}, {"BORN", ""}, {"OK", "F"}, {"N", "0.333"}});
  EXPECT_EQ(GETDBRECORDCOUNT(), 3);
  CLOSEALLDBFILES();
  auto b = bytes(host("T.DBF"));
  const int header = 32 * 4 + 33;
  // A record is 1 + 6 + 8 + 1 + 6 = 22 bytes. The first was written with no field set and is all
  // blanks; in the third, the name is cut to six characters and 0.333 is rounded to two decimals.
  std::string records(reinterpret_cast<char*>(&b[header]), b.size() - header);
  EXPECT_EQ(records, std::string("                      ") +
                         " Smith 19940203Y -1.50" +
                         " Longer        N  0.33" + "\x1A");
  ASSERT_EQ(OPENDBFILE(dos("t").c_str()), 1);
  EXPECT_EQ(GETDBRECORDNUMBER(), 1);
  ASSERT_EQ(GOTODBRECORD(2), 1);
  EXPECT_EQ(value("NAME"), "Smith");
  EXPECT_EQ(value("name"), "Smith");
  EXPECT_EQ(value("BORN"), "02/03/94");
  EXPECT_EQ(value("OK"), "Y");
  EXPECT_EQ(value("N"), "-1.50");
  EXPECT_EQ(value("NOPE"), "#-4");
  // The format affects only how a date is shown; the stored 19940203 stays the same.
  SETDBDATEFORMAT("DD MMM CCYY");
  EXPECT_EQ(value("BORN"), "03 Feb 1994");
  ASSERT_EQ(GOTODBRECORD(3), 1);
  EXPECT_EQ(value("BORN"), "");
  EXPECT_EQ(text(GETDBFIELDNAME(4)), "N");
  EXPECT_EQ(text(GETDBFIELDNAME(5)), "#-11");
  EXPECT_EQ(GETDBFIELDTYPE("BORN"), 3);
  EXPECT_EQ(GETDBFIELDWIDTH("N"), 6);
  EXPECT_EQ(GETDBFIELDPRECISION("N"), 2);
  // Update in place: the file keeps its length.
  ASSERT_EQ(SETDBFIELDVALUE("NAME", "Jones"), 1);
  ASSERT_EQ(WRITEDBRECORD(0), 1);
  CLOSEALLDBFILES();
  auto after = bytes(host("T.DBF"));
  ASSERT_EQ(after.size(), b.size());
  // Record 3 starts 2 * 22 = 44 bytes after the header. The shorter name must be padded, or the
  // last letter of Longer would remain.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&after[header + 44]), 7), " Jones ");
}

TEST_F(DbTest, FieldValueConversions) {
  create("V", {{"N", "N", 5, 2}, {"I", "N", 3, 0}, {"OK", "L", 0, 0}, {"D", "D", 0, 0}});
  // A null stored text means that only the answer is checked. A number too wide for its field
  // answers -62 but still fills the field with stars: 999.6 rounds to 1000, four digits for a
  // width of 3. Text that is no number, such as 1e5 or +1, answers the same -62. A null value
  // counts as zero for a number but is refused for a logical field.
  struct Case {
    const char* field;
    const char* in;
    SHORT want;
    const char* stored;
  } cases[] = {
      {"N", "12.5", 1, "12.50"},   {"N", "123456", -62, "*****"}, {"N", "1e5", -62, nullptr},
      {"N", " \t-0.5 \n", 1, "-0.50"}, {"N", "0.004", 1, " 0.00"},   {"N", "1.", -62, nullptr},
      {"N", "+1", -62, nullptr},   {"N", "abc", -62, nullptr},      {"N", nullptr, 1, " 0.00"},
      {"I", "-99", 1, "-99"},      {"I", "999.6", -62, "***"},      {"OK", "t", 1, "Y"},
      {"OK", "0", 1, "N"},         {"OK", "", 1, " "},              {"OK", "x", -62, nullptr},
      {"OK", nullptr, -62, nullptr}, {"D", "12/24/94", 1, "19941224"}, {"D", "02/30/95", -60, nullptr},
      {"D", "2/3/94", -60, nullptr}, {"D", "", 1, "        "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SETDBFIELDVALUE(c.field, c.in), c.want) << c.field << " " << (c.in ? c.in : "null");
    if (!c.stored) continue;
    const ql::db3::Field* f = ql::db3::findField(*ql::db3::currentTableForTests(), c.field);
    ASSERT_NE(f, nullptr);
    // Reads the raw image, not the value call, so padding and stars are seen as they will be
    // stored. The field's offset already counts the mark byte.
    std::string got(reinterpret_cast<const char*>(&ql::db3::currentTableForTests()->image[f->offset]), f->width);
    EXPECT_EQ(got, c.stored) << c.field << " " << (c.in ? c.in : "null");
  }
}

TEST_F(DbTest, MarkedRecordsNavigationRemovalAndPack) {
  create("M", {{"K", "N", 3, 0}});
  for (int i = 1; i <= 6; ++i) append({{"K", std::to_string(i)}});
  // Mark 1, 3 and 6.
  for (long n : {1L, 3L, 6L}) {
    SETDBNAVIGATETODELETED(1);
    ASSERT_EQ(GOTODBRECORD(n), 1);
    SETDBNAVIGATETODELETED(0);
    ASSERT_EQ(SETDBRECORDDELETED(1), 1);
  }
  // The move happens although the answer is -87: record 3 becomes current, and reading or writing
  // it is then refused with -79.
  EXPECT_EQ(GOTODBRECORD(3), -87);
  EXPECT_EQ(GETDBRECORDNUMBER(), 3);
  EXPECT_EQ(GETDBRECORDDELETED(), 1);
  EXPECT_EQ(value("K"), "#-79");
  EXPECT_EQ(WRITEDBRECORD(0), -79);
  EXPECT_EQ(FIRSTDBRECORD(), 1);
  EXPECT_EQ(GETDBRECORDNUMBER(), 2);
  EXPECT_EQ(NEXTDBRECORD(), 1);
  EXPECT_EQ(GETDBRECORDNUMBER(), 4);
  EXPECT_EQ(LASTDBRECORD(), 1);
  EXPECT_EQ(GETDBRECORDNUMBER(), 5);
  // Record 6 exists but is marked, so there is nothing after 5 to move to.
  EXPECT_EQ(NEXTDBRECORD(), -10);  // past the end: stays on 5
  EXPECT_EQ(GETDBRECORDNUMBER(), 5);
  EXPECT_EQ(GOTODBRECORD(99), -10);
  EXPECT_EQ(GETDBRECORDNUMBER(), 5);
  // With records of 4 bytes, this number times the record length no longer fits in 32 bits, so the
  // position must not be worked out in that width.
  EXPECT_EQ(GOTODBRECORD(0x7FFFFFFF), -10) << "a number past every file offset is no record";
  EXPECT_EQ(GETDBRECORDNUMBER(), 5);
  SETDBNAVIGATETODELETED(1);
  EXPECT_EQ(FIRSTDBRECORD(), 1);
  EXPECT_EQ(GETDBRECORDNUMBER(), 1);
  SETDBNAVIGATETODELETED(0);
  // Recall 3, then remove records 2..3: 4 5 6 move down by two.
  SETDBNAVIGATETODELETED(1);
  GOTODBRECORD(5);
  SETDBNAVIGATETODELETED(0);
  // Records 1, 4, 5 and 6 remain as 1 to 4. The current record was 5 and is now 3, still holding
  // the value 5.
  EXPECT_EQ(REMOVEDBRECORDS(2, 3), 1);
  EXPECT_EQ(GETDBRECORDCOUNT(), 4);
  EXPECT_EQ(GETDBRECORDNUMBER(), 3);
  EXPECT_EQ(value("K"), "5");
  EXPECT_EQ(REMOVEDBRECORDS(3, 2), -78);
  EXPECT_EQ(REMOVEDBRECORDS(1, 9), -78);
  // Pack drops 1 and 6 (now 1 and 4).
  EXPECT_EQ(PACKDBFILE(), 1);
  EXPECT_EQ(GETDBRECORDCOUNT(), 2);
  // Dropping record 1 moves the current record from 3 to 2, so the position follows its data.
  EXPECT_EQ(GETDBRECORDNUMBER(), 2);
  EXPECT_EQ(value("K"), "5");
  CLOSEALLDBFILES();
  auto b = bytes(host("M.DBF"));
  EXPECT_EQ(b.size(), 65u + 2 * 4 + 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&b[65]), 9), "   4   5\x1A");
  EXPECT_EQ(b[4], 2);
}

TEST_F(DbTest, AllMarkedAndEmptyTables) {
  create("E", {{"K", "C", 1, 0}});
  EXPECT_EQ(FIRSTDBRECORD(), -10);
  EXPECT_EQ(GETDBRECORDNUMBER(), -32);
  EXPECT_EQ(SETDBRECORDDELETED(1), -15);
  append({{"K", "a"}});
  append({{"K", "b"}});
  SETDBRECORDDELETED(1);
  // Appending b left record 2 current, and that one was marked first; this goes back to record 1
  // to mark it too.
  FIRSTDBRECORD();
  SETDBRECORDDELETED(1);
  EXPECT_EQ(FIRSTDBRECORD(), -10);
  // A table with every record marked still opens, even though no record can be reached.
  EXPECT_EQ(OPENDBFILE(dos("E").c_str()), 1);
}

TEST_F(DbTest, CreateRefusals) {
  SHORT tag = makeTag({{"A", "C", 10, 0}});
  EXPECT_EQ(CREATEDBFILE(dos("LONGNAME9.DBF").c_str(), tag, 0), -56);
  EXPECT_EQ(CREATEDBFILE(dos("A.DBFX").c_str(), tag, 0), -56);
  EXPECT_EQ(CREATEDBFILE(dos("A?.DBF").c_str(), tag, 0), -56);
  EXPECT_EQ(CREATEDBFILE(dos("A.DBF").c_str(), 99, 0), -7);
  EXPECT_EQ(CREATEDBFILE(dos("A.DBF").c_str(), tag, 0), 1);
  // The file is both open and on disk here, and being open is reported first; once closed, the
  // same call answers -36.
  EXPECT_EQ(CREATEDBFILE(dos("A.DBF").c_str(), tag, 1), -76);  // open and protected
  CLOSEALLDBFILES();
  EXPECT_EQ(CREATEDBFILE(dos("A.DBF").c_str(), tag, 1), -36);  // exists and protected
  SHORT wide = CREATEDBFIELDTAG(20);
  // Twenty fields of 250 and the mark byte make a record of 5001 bytes, more than a table accepts.
  for (int i = 1; i <= 20; ++i)
    SETDBFIELDTAG(wide, static_cast<SHORT>(i), std::string("F").append(std::to_string(i)).c_str(), "C", 250, 0);
  EXPECT_EQ(CREATEDBFILE(dos("W.DBF").c_str(), wide, 0), -42);
  // Only the first of the two slots is filled, and a tag with an empty slot cannot make a table.
  SHORT holes = CREATEDBFIELDTAG(2);
  SETDBFIELDTAG(holes, 1, "A", "C", 1, 0);
  EXPECT_EQ(CREATEDBFILE(dos("H.DBF").c_str(), holes, 0), -4);
  FREEDBFIELDTAG(tag);
  FREEDBFIELDTAG(wide);
  FREEDBFIELDTAG(holes);
  EXPECT_EQ(CLOSEDBFILE(dos("A").c_str()), -41);
}

TEST_F(DbTest, OpenRefusesWhatIsNoTable) {
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
  } cases[] = {
      {"empty", {}},
      {"book", {0x03, 0x4A, 0x42, 0x4F, 0x71, 0x13, 0x42, 0x1C, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"short", {3, 0, 0, 0}},
      {"version", foreignTable({{"A", {'C', 2}}}, {" ab"})},
      {"header past the end", foreignTable({{"A", {'C', 2}}}, {})},
      {"zero record length", foreignTable({{"A", {'C', 2}}}, {" ab"})},
      {"fields longer than the record", foreignTable({{"A", {'C', 2}}}, {" ab"})},
      {"no fields", foreignTable({{"A", {'C', 2}}}, {" ab"})},
  };
  cases[3].data[0] = 4;
  // The header length becomes 255, while the whole file has only 66 bytes.
  cases[4].data[8] = 0xFF;
  cases[5].data[10] = 0, cases[5].data[11] = 0;
  // A width of 9 cannot fit in a record of 3 bytes, one for the mark and two for the field.
  cases[6].data[32 + 16] = 9;
  // The end byte in place of the first descriptor ends the field list before it starts.
  cases[7].data[32] = 0x0D;
  for (const auto& c : cases) {
    writeBytes(host("BAD.DBF"), c.data);
    EXPECT_EQ(OPENDBFILE(dos("BAD").c_str()), -40) << c.what;
  }
  EXPECT_EQ(OPENDBFILE(dos("MISSING").c_str()), -36);
  EXPECT_EQ(OPENDBFILE(nullptr), -36);
  // A memo table whose memo file is missing.
  auto memo = foreignTable({{"A", {'M', 10}}}, {});
  // This first byte says that the table has memos, so opening needs the DBT file beside it.
  memo[0] = 0x83;
  writeBytes(host("NOMEMO.DBF"), memo);
  EXPECT_EQ(OPENDBFILE(dos("NOMEMO").c_str()), -88);
}

TEST_F(DbTest, ForeignTablesAndSizeRepair) {
  // No end byte, a width stored in two bytes (read as its low byte), an
  // unknown field type read as characters.
  auto b = foreignTable({{"NAME", {'C', 44}}, {"X", {'F', 3}}}, {" Ann", " Bob"}, false);
  // Only the low byte, 44, agrees with the record length: 1 + 44 + 3 = 48. A width of 300 would
  // run past the record.
  b[32 + 17] = 1;  // width 300 = 0x012C in bytes 16..17
  writeBytes(host("F.DBF"), b);
  ASSERT_EQ(OPENDBFILE(dos("F").c_str()), 1);
  EXPECT_EQ(GETDBFIELDWIDTH("NAME"), 44);
  EXPECT_EQ(GETDBFIELDTYPE("X"), -6);
  EXPECT_EQ(GETDBRECORDCOUNT(), 2);
  EXPECT_EQ(value("NAME"), "Ann");
  EXPECT_EQ(SETDBFIELDVALUE("X", "1"), -62);
  CLOSEALLDBFILES();
  EXPECT_EQ(bytes(host("F.DBF")), b);  // reading leaves the file as it was

  // Longer than the header says: cut back; shorter: extended.
  auto longer = foreignTable({{"A", {'C', 2}}}, {" ab", " cd", " ef"});
  // The header now counts two records while three are stored. The count wins, leaving 65 + 2 * 3 +
  // 1 = 72 bytes.
  longer[4] = 2;
  writeBytes(host("L.DBF"), longer);
  ASSERT_EQ(OPENDBFILE(dos("L").c_str()), 1);
  EXPECT_EQ(GETDBRECORDCOUNT(), 2);
  CLOSEALLDBFILES();
  EXPECT_EQ(bytes(host("L.DBF")).size(), 65u + 6 + 1);
  auto shorter = foreignTable({{"A", {'C', 2}}}, {" ab"});
  // Here the count is 3 with one record stored, so the file grows to 65 + 3 * 3 + 1 = 75 bytes.
  shorter[4] = 3;
  writeBytes(host("S.DBF"), shorter);
  ASSERT_EQ(OPENDBFILE(dos("S").c_str()), 1);
  EXPECT_EQ(GETDBRECORDCOUNT(), 3);
  CLOSEALLDBFILES();
  EXPECT_EQ(bytes(host("S.DBF")).size(), 65u + 9 + 1);
}

TEST_F(DbTest, SeveralTablesAndTheCurrentOne) {
  create("ONE", {{"A", "C", 1, 0}});
  create("TWO", {{"B", "C", 1, 0}});
  EXPECT_EQ(text(GETDBFIELDNAME(1)), "B");
  // ONE is open already; opening it again, in any case of letters, succeeds and makes it current.
  EXPECT_EQ(OPENDBFILE(dos("one").c_str()), 1);
  EXPECT_EQ(text(GETDBFIELDNAME(1)), "A");
  EXPECT_EQ(CLOSEDBFILE(dos("ONE.DBF").c_str()), 1);
  EXPECT_EQ(text(GETDBFIELDNAME(1)), "B");
  EXPECT_EQ(SELECTDBFILE(dos("ONE").c_str()), 1);
  EXPECT_EQ(text(GETDBFIELDNAME(1)), "A");
  // Deleting works on the open, current table, and TWO then takes its place as the current one.
  EXPECT_EQ(DELETEDBFILE(dos("ONE").c_str()), 1);
  EXPECT_FALSE(std::filesystem::exists(host("ONE.DBF")));
  EXPECT_EQ(text(GETDBFIELDNAME(1)), "B");
  EXPECT_EQ(CLOSEDBFILE(dos("TWO").c_str()), 1);
  EXPECT_EQ(GETDBFIELDCOUNT(), -12);
}

TEST_F(DbTest, NamesFindFilesWhateverTheirCase) {
  // A file another program wrote in lower case, reached through drive C:.
  writeBytes(host("lower.dbf"), foreignTable({{"A", {'C', 2}}}, {" ab"}));
  ASSERT_EQ(OPENDBFILE("c:\\lower"), 1);
  EXPECT_EQ(text(GETDBFILENAME()), "C:\\LOWER.DBF");
  EXPECT_EQ(value("A"), "ab");
  CLOSEALLDBFILES();
  // A host path outside every drive keeps its spelling.
  char pattern[] = "/tmp/qldbhostXXXXXX";
  std::string outside = ::mkdtemp(pattern);
  writeBytes(outside + "/people.dbf", foreignTable({{"A", {'C', 2}}}, {" cd"}));
  ASSERT_EQ(OPENDBFILE((outside + "/people.dbf").c_str()), 1);
  EXPECT_EQ(text(GETDBFILENAME()), outside + "/people.dbf");
  EXPECT_EQ(value("A"), "cd");
  CLOSEALLDBFILES();
  std::filesystem::remove_all(outside);
}
