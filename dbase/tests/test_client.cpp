// Clients, library texts, the date format, the navigate flag and field tags.
#include "db_fixture.h"

using namespace dbtest;

// The text() helper turns a failing result into "#code", so a leading '#' marks a code without a
// text. Numbers outside the range 0 to -91, such as 5 and -92, are themselves refused with -84.
TEST_F(DbTest, ErrorTextsComeFromTheLibrarysStrings) {
  EXPECT_EQ(text(GETDBERRORSTRING(-20)), "Nicht gen\xFCgend Speicher f\xFCr diese Operation verf\xFCgbar.");
  EXPECT_EQ(text(GETDBERRORSTRING(0)), "Es ist kein Fehler vorhanden.");
  EXPECT_EQ(text(GETDBERRORSTRING(-33)), text(GETDBERRORSTRING(-34)));
  EXPECT_EQ(text(GETDBERRORSTRING(-91)).substr(0, 11), "Diese Datei");
  EXPECT_EQ(text(GETDBERRORSTRING(5)), "#-84");
  EXPECT_EQ(text(GETDBERRORSTRING(-92)), "#-84");
  // Every code from 0 to -91 has a text.
  for (int code = 0; code >= -91; --code) EXPECT_NE(text(GETDBERRORSTRING(static_cast<SHORT>(code)))[0], '#') << code;
  EXPECT_FALSE(text(THEDB3TEAM()).empty());
  EXPECT_FALSE(text(QLNDB3VERSION()).empty());
}

TEST_F(DbTest, LoadsByNameAndFindsRoutinesWithoutRegardToCase) {
  HINSTANCE h = LoadLibrary("QL30DB3");
  // LoadLibrary reports failure as a number below 32, so a null test would not be enough here.
  ASSERT_GE(h, 32);
  auto fn = reinterpret_cast<SHORT (*)(void)>(GetProcAddress(h, "GetDBNavigateToDeleted"));
  ASSERT_NE(fn, nullptr);
  EXPECT_EQ(fn(), 0);
  FreeLibrary(h);
}

TEST_F(DbTest, DateFormatRules) {
  EXPECT_EQ(text(GETDBDATEFORMAT()), "MM/DD/YY");
  EXPECT_EQ(SETDBDATEFORMAT("dd.mm.ccyy"), 1);
  EXPECT_EQ(text(GETDBDATEFORMAT()), "DD.MM.CCYY");
  // Each format breaks the pattern in its own way: single letters, the year twice, a lone C, no
  // month, an overlong run of M. The last check shows that a refused format leaves the previous
  // one in force.
  for (const char* bad : {"D/M/Y", "DD/MM/YY/YY", "DD/MM/C/YY", "DDYY", "DD MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM YY"})
    EXPECT_EQ(SETDBDATEFORMAT(bad), -60) << bad;
  EXPECT_EQ(SETDBDATEFORMAT(nullptr), -60);
  EXPECT_EQ(text(GETDBDATEFORMAT()), "DD.MM.CCYY");
}

TEST_F(DbTest, NavigateFlagIsSharedAndChecked) {
  EXPECT_EQ(GETDBNAVIGATETODELETED(), 0);
  EXPECT_EQ(SETDBNAVIGATETODELETED(2), -86);
  EXPECT_EQ(GETDBNAVIGATETODELETED(), 0);
  // The flag is set under another task, whose files are then closed, and still reads 1 from the
  // first task. Because it outlives CLOSEALLDBFILES, the fixture resets it separately.
  HTASK old = PlatformSetCurrentTask(0x4444);
  EXPECT_EQ(SETDBNAVIGATETODELETED(1), 1);
  CLOSEALLDBFILES();
  PlatformSetCurrentTask(old);
  EXPECT_EQ(GETDBNAVIGATETODELETED(), 1);
}

TEST_F(DbTest, EachTaskIsItsOwnClient) {
  // The test's own task is already in this count, because a second task later raises it by just
  // one.
  size_t before = ql::db3::clientCountForTests();
  create("ONE.DBF", {{"NAME", "C", 10, 0}});
  SETDBDATEFORMAT("DD.MM.YY");
  HTASK mine = PlatformSetCurrentTask(0x5555);
  EXPECT_EQ(text(GETDBDATEFORMAT()), "MM/DD/YY");  // a new client's own format
  EXPECT_EQ(GETDBFIELDCOUNT(), -12);              // and no current table
  EXPECT_EQ(ql::db3::clientCountForTests(), before + 1);
  // Closing everything under the second task drops that client and leaves the first task's table
  // and date format alone. The old task must be restored before TearDown, which closes files for
  // the current task.
  EXPECT_EQ(CLOSEALLDBFILES(), 1);
  EXPECT_EQ(ql::db3::clientCountForTests(), before);
  PlatformSetCurrentTask(mine);
  EXPECT_EQ(GETDBFIELDCOUNT(), 1);
  EXPECT_EQ(text(GETDBDATEFORMAT()), "DD.MM.YY");
}

TEST_F(DbTest, FieldTagChecks) {
  SHORT tag = CREATEDBFIELDTAG(3);
  ASSERT_GT(tag, 0);
  struct Case {
    SHORT field;
    const char* name;
    const char* type;
    SHORT width, decimals;
    SHORT want;
  } cases[] = {
      {1, "NAME", "C", 20, 0, 1},     {0, "X", "C", 1, 0, -75},     {4, "X", "C", 1, 0, -75},
      {2, "1BAD", "C", 1, 0, -4},     {2, "TOOLONGNAME", "C", 1, 0, -4}, {2, "A-B", "C", 1, 0, -4},
      {2, "X", "Q", 1, 0, -6},        {2, "X", nullptr, 1, 0, -6},  {2, "X", "c", 255, 0, -73},
      {2, "X", "1", 0, 0, -73},       {2, "N1", "N", 2, 0, 1},      {2, "N1", "n", 20, 0, -73},
      {2, "N1", "4", 8, 7, -82},      {2, "N1", "N", 8, 6, 1},      {2, "name", "C", 5, 0, -80},
      {3, "WHEN", "d", 99, 0, 1},     {3, "OK", "L", 30, 0, 1},     {3, "TEXT", "5", 0, 0, 1},
  };
  // Order matters, since all cases work on one tag. Field 1 keeps NAME, so "name" for field 2 is a
  // duplicate (-80), while field 2 may be set to N1 again. With width 8, 7 decimals fail and 6
  // pass, leaving room for a digit and the point. Widths given for D and L don't matter.
  for (const auto& c : cases)
    EXPECT_EQ(SETDBFIELDTAG(tag, c.field, c.name, c.type, c.width, c.decimals), c.want) << c.name;
  EXPECT_EQ(SETDBFIELDTAG(static_cast<SHORT>(tag + 50), 1, "X", "C", 1, 0), -7);
  EXPECT_EQ(CREATEDBFIELDTAG(0), -74);
  EXPECT_EQ(CREATEDBFIELDTAG(129), -74);
  EXPECT_EQ(FREEDBFIELDTAG(tag), 1);
  EXPECT_EQ(FREEDBFIELDTAG(tag), -7);
  // Freed slots come back: the lowest free number.
  EXPECT_EQ(CREATEDBFIELDTAG(1), tag);
  FREEDBFIELDTAG(tag);
}
