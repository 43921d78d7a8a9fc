// Dates and times: day numbers, texts by format, parsing and the name lists.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "values/date.h"

namespace {

using namespace ql::value;

// Checks the date and time routines below the value layer: day numbers, stored records, printing
// by format, parsing and the month and AM/PM name lists. The year is pinned to 2026 because
// two-digit years are completed from the current century, and teardown undoes both that and any
// replaced name tables, which are shared by the tests. Printing helpers turn a failure status into
// "<number>", so it shows up in an ordinary text comparison. Parsing tests start from a record
// filled with odd values, and a last group prints dates and reads them back.
class DateTest : public ::testing::Test {
 protected:
  void SetUp() override { setCurrentYearForTesting(2026); }
  void TearDown() override {
    setCurrentYearForTesting(0);
    setNameTablesForTesting(nullptr);
  }
  static std::string fmtDate(const char* format, DateRec d, const INTLPKT* intl = nullptr) {
    std::string out;
    DtStatus s = formatDate(format, d, intl, out);
    return s == DtStatus::Ok ? out : "<" + std::to_string(static_cast<int>(s)) + ">";
  }
  static std::string fmtTime(const char* format, TimeRec t, const INTLPKT* intl = nullptr) {
    std::string out;
    DtStatus s = formatTime(format, t, intl, out);
    return s == DtStatus::Ok ? out : "<" + std::to_string(static_cast<int>(s)) + ">";
  }
};

// A second opinion from the standard library's calendar: days since 1 January 1970, computed
// without the code under test.
int64_t civilDays(int y, int m, int d) {
  using namespace std::chrono;
  return sys_days(year(y) / month(static_cast<unsigned>(m)) / day(static_cast<unsigned>(d))).time_since_epoch().count();
}

TEST_F(DateTest, DayNumbersAgreeWithTheCivilCalendarFrom1970) {
  // Takes each year up to 2110 and then every 37th, which keeps the run short while still meeting
  // leap and common years.
  for (int y = 1970; y <= 9999; y += (y < 2110 ? 1 : 37)) {
    for (int m = 1; m <= 12; ++m) {
      // The first day, day 28 and the last day of the month, where an error in month lengths or
      // leap days would show.
      for (int d : {1, 28, monthLength(y, m)}) {
        int64_t n = dayNumber(y, m, d);
        ASSERT_EQ(civilDays(y, m, d), n) << y << "-" << m << "-" << d;
        int64_t yy = 0;
        int mm = 0, dd = 0;
        // The inverse must give back the very date the number was made from.
        dateOfDayNumber(n, &yy, &mm, &dd);
        ASSERT_EQ(y, yy);
        ASSERT_EQ(m, mm);
        ASSERT_EQ(d, dd);
      }
    }
  }
  // 2000 is divisible by 400 and keeps its leap day; 1900 is divisible by 100 alone and has none.
  EXPECT_EQ(29, monthLength(2000, 2));
  EXPECT_EQ(28, monthLength(1900, 2));
  EXPECT_EQ(29, monthLength(2096, 2));
}

// The year takes two bytes, low byte first, so 0x07DB is stored as DB 07. The other fields take
// one byte each, in order down to the second.
TEST_F(DateTest, RecordsAreSevenAndThreeLittleEndianBytes) {
  BYTE b[7];
  storeDate(b, DateRec{0x07DB, 12, 26, 23, 59, 58});
  const BYTE want[7] = {0xDB, 0x07, 12, 26, 23, 59, 58};
  EXPECT_EQ(0, std::memcmp(b, want, 7));
  EXPECT_EQ((DateRec{0x07DB, 12, 26, 23, 59, 58}), loadDate(b));
  // Overwrites the first three bytes of the date; a time record has no date part.
  storeTime(b, TimeRec{1, 2, 3});
  EXPECT_EQ((TimeRec{1, 2, 3}), loadTime(b));
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(b[2], 3);
}

// Case matters for the month: "M" gives the name and "m" the number. The minute token ignores case
// but must start where no month name token matches: "MIN" is read as "M" followed by the text
// "IN". Braces vanish, trailing blanks are dropped, unknown letters are copied, and a month of 13
// still prints as a number.
TEST_F(DateTest, DateTextsByFormat) {
  struct {
    const char* format;
    DateRec date;
    const char* text;
  } cases[] = {
      {"m/d/yy", {1995, 12, 26, 0, 0, 0}, "12/26/95"},
      {"mm/dd/yyyy", {2024, 3, 5, 0, 0, 0}, "03/05/2024"},
      {"yyyy", {987, 1, 1, 0, 0, 0}, "0987"},
      {"y", {987, 1, 1, 0, 0, 0}, "987"},
      {"yy", {2007, 1, 1, 0, 0, 0}, "07"},
      {"M d, yyyy", {2024, 3, 5, 0, 0, 0}, "March 5, 2024"},
      {"dd-MMM-yy", {2024, 9, 5, 0, 0, 0}, "05-Sep-24"},
      {"MIN", {2024, 3, 5, 0, 0, 0}, "MarchIN"},
      {"mIN", {2024, 3, 5, 0, 0, 0}, "00"},  // the minute token, compared without case
      {"h:min:sec AMPM", {2024, 3, 5, 0, 5, 9}, "12:05:09 AM"},
      {"hh AMPM", {2024, 3, 5, 12, 0, 0}, "12 PM"},
      {"hh AMPM", {2024, 3, 5, 13, 0, 0}, "01 PM"},
      {"h24.hh24", {2024, 3, 5, 7, 0, 0}, "7.07"},
      {"{d}/{m}", {2024, 3, 5, 0, 0, 0}, "5/3"},
      {"d   \t", {2024, 3, 5, 0, 0, 0}, "5"},
      {"m", {2024, 13, 5, 0, 0, 0}, "13"},
      {"Qx", {2024, 3, 5, 0, 0, 0}, "Qx"},
  };
  for (auto& c : cases) EXPECT_EQ(c.text, fmtDate(c.format, c.date)) << c.format;
}

// Counts seconds from 1970 without a 32-bit limit, so 2147483648 follows 2147483647. Before 1970
// the day part is 0 and the time still counts: 23:59:59 gives 86399. A year of 95 is first
// completed to 2095.
TEST_F(DateTest, SecondsOfDatesAreExactPast2038) {
  struct {
    DateRec date;
    const char* text;
  } cases[] = {
      {{2000, 1, 1, 0, 0, 0}, "946684800"},
      {{1995, 12, 26, 0, 0, 0}, "819936000"},
      {{2038, 1, 19, 3, 14, 7}, "2147483647"},
      {{2038, 1, 19, 3, 14, 8}, "2147483648"},
      {{2100, 3, 1, 0, 0, 0}, "4107542400"},
      {{65535, 12, 31, 23, 59, 59}, "2005949145599"},
      {{1969, 12, 31, 23, 59, 59}, "86399"},  // days count 0 before 1970
      {{95, 1, 1, 0, 0, 0}, "3944678400"},    // the current century: 2095
  };
  for (auto& c : cases) EXPECT_EQ(c.text, fmtDate("seconds", c.date)) << c.text;
  // 25 modulo 24 is 1, so the sum is 3600 + 60 + 1.
  EXPECT_EQ("3661", fmtTime("seconds", TimeRec{25, 1, 1}));  // hours modulo 24
}

TEST_F(DateTest, FormattingLimitsAndFailures) {
  std::string longFormat(200, 'x');
  // Output stops at 128 characters without reporting an error.
  EXPECT_EQ(std::string(128, 'x'), fmtDate(longFormat.c_str(), DateRec{2024, 1, 1, 0, 0, 0}));
  std::string out = "kept";
  // Braces and trailing blanks are both dropped, which leaves no text; that has its own status,
  // apart from real failures.
  EXPECT_EQ(DtStatus::Empty, formatDate("{ }", DateRec{2024, 1, 1, 0, 0, 0}, nullptr, out));
  // A month outside 1 to 12 fails when its name is wanted, although "m" would print the number.
  EXPECT_EQ(DtStatus::BadMonth, formatDate("M", DateRec{2024, 13, 1, 0, 0, 0}, nullptr, out));
  EXPECT_EQ(DtStatus::BadMonth, formatDate("d MMM", DateRec{2024, 0, 1, 0, 0, 0}, nullptr, out));
  // A month missing from the lists cannot be named.
  NameTables partial = *nameTables();
  partial.fullMonths.erase(partial.fullMonths.begin());  // April
  // Passes the address of a local table; teardown resets it before another test looks up a name.
  setNameTablesForTesting(&partial);
  EXPECT_EQ(DtStatus::BadMonth, formatDate("M", DateRec{2024, 4, 1, 0, 0, 0}, nullptr, out));
  // Removing April moved the entries behind it. May is still found, so the lookup goes by the
  // stored month number and not by position.
  EXPECT_EQ("May", fmtDate("M", DateRec{2024, 5, 1, 0, 0, 0}));
}

TEST_F(DateTest, TimesUseTheSettingsTextsAndTakeDateTokensAsText) {
  // Zeroing leaves both texts empty until they are set below.
  INTLPKT intl = {};
  std::strcpy(intl.s1159, "vm");
  std::strcpy(intl.s2359, "nm");
  EXPECT_EQ("12:05:09 AM", fmtTime("h:min:sec AMPM", TimeRec{0, 5, 9}));
  EXPECT_EQ("12:05:09 vm", fmtTime("h:min:sec AMPM", TimeRec{0, 5, 9}, &intl));
  EXPECT_EQ("1:00 nm", fmtTime("h:min AMPM", TimeRec{13, 0, 0}, &intl));
  // In a time format the date tokens have no meaning and come out as written, while "h24" is still
  // replaced.
  EXPECT_EQ("m/d/yy 13", fmtTime("m/d/yy h24", TimeRec{13, 0, 0}));
  // Dates always show the fixed texts.
  EXPECT_EQ("1 PM", fmtDate("h AMPM", DateRec{2024, 1, 1, 13, 0, 0}, &intl));
}

// One parsing row; the expected record is compared just for rows that should succeed.
struct DateParseCase {
  const char* text;
  const char* format;
  bool ok;
  DateRec want;
};

// Text and format must match to the end, apart from outer blanks. Days are checked against the
// month and year, so 2/29/96 passes as 2096 while 2/29/95 fails. "yy" and "yyyy" complete a year
// such as 95 to 2095, but "y" takes it literally. "M" wants the full name and "MMM" the short one,
// both in any case.
TEST_F(DateTest, ParsingDates) {
  DateParseCase cases[] = {
      {"12/26/95", "m/d/yy", true, {2095, 12, 26, 0, 0, 0}},
      {"  12/26/95 \t", "m/d/yy", true, {2095, 12, 26, 0, 0, 0}},
      {"2/30/95", "m/d/yy", false, {}},
      {"2/29/96", "m/d/yy", true, {2096, 2, 29, 0, 0, 0}},
      {"2/29/95", "m/d/yy", false, {}},
      {"4/31/2024", "m/d/y", false, {}},
      {"12-26-95", "m/d/yy", false, {}},
      {"12/26/95x", "m/d/yy", false, {}},
      {"12/26", "m/d/yy", false, {}},
      {"13/1/95", "m/d/yy", false, {}},
      {"123/1/95", "mm/d/yy", false, {}},
      {"1/0/95", "m/d/yy", false, {}},
      {"March 5, 2024", "M d, yyyy", true, {2024, 3, 5, 0, 0, 0}},
      {"june 1 2020", "M d y", true, {2020, 6, 1, 0, 0, 0}},
      {"Jun 1 2020", "M d y", false, {}},
      {"05-SEP-24", "dd-MMM-yy", true, {2024, 9, 5, 0, 0, 0}},
      {"2024", "yyyy", true, {2024, 0, 0, 0, 0, 0}},
      {"0095", "yyyy", true, {2095, 0, 0, 0, 0, 0}},
      {"95", "y", true, {95, 0, 0, 0, 0, 0}},
      {"65535", "y", true, {65535, 0, 0, 0, 0, 0}},
      {"65536", "y", false, {}},
      {"1/2/2024 1:30 PM", "m/d/y h:min AMPM", true, {2024, 1, 2, 13, 30, 0}},
      {"1/2/2024 12:30 am", "m/d/y h:min AMPM", true, {2024, 1, 2, 0, 30, 0}},
      {"946684800", "seconds", true, {2000, 1, 1, 0, 0, 0}},
      {"4107542461", "seconds", true, {2100, 3, 1, 0, 1, 1}},
      {"", "m/d/yy", false, {}},
  };
  for (auto& c : cases) {
    // Filled with ones to show that fields the format does not name are set to 0: "2024" by "yyyy"
    // gives month 0 and day 0.
    DateRec got{1, 1, 1, 1, 1, 1};
    DtStatus s = parseDate(c.text, c.format, nullptr, got);
    EXPECT_EQ(c.ok ? DtStatus::Ok : DtStatus::NotADate, s) << c.text << " / " << c.format;
    // The second condition keeps an unexpected refusal from also being reported as a wrong record.
    if (c.ok && s == DtStatus::Ok) {
      EXPECT_EQ(c.want, got) << c.text << " / " << c.format;
    }
  }
}

TEST_F(DateTest, TwoDigitYearsTakeTheCenturyOfTheSystemDate) {
  DateRec d;
  // Replaces the fixture's 2026. The century is taken as it is, without choosing the nearest year,
  // so "00" means 1900 in 1999.
  setCurrentYearForTesting(1999);
  ASSERT_EQ(DtStatus::Ok, parseDate("2/28/00", "m/d/yy", nullptr, d));
  EXPECT_EQ(1900, d.year);
  EXPECT_EQ(DtStatus::NotADate, parseDate("2/29/00", "m/d/yy", nullptr, d));  // 1900 is no leap year
  setCurrentYearForTesting(2026);
  EXPECT_EQ(DtStatus::Ok, parseDate("2/29/00", "m/d/yy", nullptr, d));
  EXPECT_EQ(2000, d.year);
}

// The counterpart for times, with the same use of the expected record.
struct TimeParseCase {
  const char* text;
  const char* format;
  bool ok;
  TimeRec want;
};

// With "h" the hour must lie in 1 to 12 and the mark shifts it: 12 AM becomes 0 and 1:30 pm
// becomes 13:30. With "h24" the mark must be present but changes nothing, so 01:00 PM stays 1.
// Seconds must stay below one day, 86400. Date letters such as "m" are plain text that the input
// has to repeat.
TEST_F(DateTest, ParsingTimes) {
  TimeParseCase cases[] = {
      {"12:00 PM", "h:min AMPM", true, {12, 0, 0}},
      {"12:00 AM", "h:min AMPM", true, {0, 0, 0}},
      {"13:00 PM", "h:min AMPM", false, {}},
      {"0:10 AM", "h:min AMPM", false, {}},
      {"1:30 pm", "h:min AMPM", true, {13, 30, 0}},
      {"11:59:59 PM", "h:min:sec AMPM", true, {23, 59, 59}},
      {"11:60 PM", "h:min AMPM", false, {}},
      {"1:30 XM", "h:min AMPM", false, {}},
      {"1:30", "h:min AMPM", false, {}},  // the morning text is not empty
      {"13:00 AM", "h24:min AMPM", true, {13, 0, 0}},
      {"01:00 PM", "hh24:min AMPM", true, {1, 0, 0}},
      {"24:00", "h24:min", false, {}},
      {"3661", "seconds", true, {1, 1, 1}},
      {"86400", "seconds", false, {}},
      {"m5", "m h24", false, {}},
      {"m 5", "m h24", true, {5, 0, 0}},
      {"115", "hmin", false, {}},  // "h" takes every digit it can
      {"1 15", "h min", true, {1, 15, 0}},
  };
  for (auto& c : cases) {
    // Nines show that unnamed parts are cleared: "m 5" must give 5:00:00.
    TimeRec got{9, 9, 9};
    DtStatus s = parseTime(c.text, c.format, nullptr, got);
    EXPECT_EQ(c.ok ? DtStatus::Ok : DtStatus::NotATime, s) << c.text << " / " << c.format;
    if (c.ok && s == DtStatus::Ok) {
      EXPECT_EQ(c.want, got) << c.text << " / " << c.format;
    }
  }
}

// With an empty morning text, a missing mark matches it and means morning. The evening text is
// still recognised, without regard to case, and adds twelve hours.
TEST_F(DateTest, AnEmptyMorningTextLetsTheMarkBeLeftOut) {
  INTLPKT intl = {};
  std::strcpy(intl.s2359, "pm");
  TimeRec t;
  ASSERT_EQ(DtStatus::Ok, parseTime("7:15", "h:min AMPM", &intl, t));
  EXPECT_EQ((TimeRec{7, 15, 0}), t);
  ASSERT_EQ(DtStatus::Ok, parseTime("7:15 PM", "h:min AMPM", &intl, t));
  EXPECT_EQ((TimeRec{19, 15, 0}), t);
}

TEST_F(DateTest, DatesParseBackWhatTheyPrintWithOtherMorningTexts) {
  INTLPKT intl = {};
  std::strcpy(intl.s1159, "vm");
  std::strcpy(intl.s2359, "nm");
  // 15:30 prints as "3:30 PM", as dates ignore the settings' texts when printing.
  DateRec d{2024, 7, 14, 15, 30, 0}, back;
  std::string text;
  ASSERT_EQ(DtStatus::Ok, formatDate("m/d/y h:min AMPM", d, &intl, text));
  // So parsing has to accept the fixed marks even when the settings name others, or a printed date
  // could not be read back.
  ASSERT_EQ(DtStatus::Ok, parseDate(text, "m/d/y h:min AMPM", &intl, back));
  EXPECT_EQ(d, back);
  // The settings' own mark is accepted as well.
  ASSERT_EQ(DtStatus::Ok, parseDate("7/14/2024 3:30 nm", "m/d/y h:min AMPM", &intl, back));
  EXPECT_EQ(d, back);
}

TEST_F(DateTest, EveryDatePrintedWithAFormatParsesBack) {
  const char* formats[] = {"m/d/yy", "dd.mm.y", "M d, y", "dd MMM yyyy", "y-mm-dd hh24:min:sec", "seconds",
                           "m/d/y h:min:sec AMPM"};
  for (const char* f : formats) {
    // Starts at 1 January 1970 and moves on 97 days at a time for about 219 years, which varies
    // day, month and weekday.
    for (int64_t day = 0; day < 80000; day += 97) {
      int64_t y;
      int m, dd;
      dateOfDayNumber(day, &y, &m, &dd);
      bool twoDigit = std::strstr(f, "yy") && !std::strstr(f, "yyyy");
      // Parsing puts two-digit years into the 2000s because of the pinned year, so the sample is
      // moved there first: 1970 becomes 2070. No sampled date becomes invalid, as 1972 and 2072,
      // for example, are both leap years.
      if (twoDigit) y = 2000 + y % 100;
      if (std::strstr(f, "yyyy") && y > 9999) continue;
      DateRec d{static_cast<uint16_t>(y), static_cast<uint8_t>(m), static_cast<uint8_t>(dd), 0, 0, 0};
      // Formats that print no time parse back with zeros, so the time is filled in just for
      // formats that carry it.
      if (std::strchr(f, 'h') || std::strstr(f, "seconds")) {
        d.hour = static_cast<uint8_t>(day % 24);
        d.minute = static_cast<uint8_t>(day % 60);
        d.second = static_cast<uint8_t>(day * 7 % 60);
      }
      std::string text;
      ASSERT_EQ(DtStatus::Ok, formatDate(f, d, nullptr, text)) << f;
      DateRec back;
      ASSERT_EQ(DtStatus::Ok, parseDate(text, f, nullptr, back)) << f << ": " << text;
      ASSERT_EQ(d, back) << f << ": " << text;
    }
  }
}

// Runs without the fixture and so needs the real tables to be back in place. Entries are ordered
// by name, not by month: April comes first with the value 4, and Sep ends the short list with 9.
TEST(NameLists, TheShippedListsAreLoadedAndSorted) {
  const NameTables* t = nameTables();
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(12u, t->fullMonths.size());
  ASSERT_EQ(12u, t->shortMonths.size());
  ASSERT_EQ(2u, t->amPm.size());
  EXPECT_EQ("April", t->fullMonths.front().name);
  EXPECT_EQ(4, t->fullMonths.front().value);
  EXPECT_EQ("Sep", t->shortMonths.back().name);
  EXPECT_EQ(9, t->shortMonths.back().value);
  EXPECT_EQ("PM", t->amPm[1].name);
}

TEST(NameLists, DamagedListsAreRefused) {
  // Builds the stored form of a list: for each entry the name, its 0 byte and a two-byte value,
  // low byte first.
  auto list = [](std::initializer_list<std::pair<const char*, int>> entries) {
    std::vector<BYTE> b;
    for (auto& [name, value] : entries) {
      b.insert(b.end(), name, name + std::strlen(name) + 1);
      b.push_back(static_cast<BYTE>(value));
      b.push_back(static_cast<BYTE>(value >> 8));
    }
    return b;
  };
  std::vector<NameEntry> out;
  // The value of the SIZE entry counts that entry too, so two names need 3.
  auto good = list({{"SIZE", 3}, {"Ab", 1}, {"Cd", 2}});
  ASSERT_TRUE(parseNameList(good.data(), good.size(), 1, 12, out));
  // The SIZE entry is checked but not handed out as a name.
  EXPECT_EQ(2u, out.size());
  EXPECT_EQ("Cd", out[1].name);
  std::vector<BYTE> bad[] = {
      list({{"SIZE", 4}, {"Ab", 1}, {"Cd", 2}}),  // count past the end
      list({{"SIZ", 3}, {"Ab", 1}, {"Cd", 2}}),   // no size entry
      list({{"SIZE", 3}, {"Ab", 1}, {"Cd", 13}}), // value out of range
      list({{"SIZE", 3}, {"Ab", 1}, {"", 2}}),    // empty name
  };
  for (auto& b : bad) EXPECT_FALSE(parseNameList(b.data(), b.size(), 1, 12, out));
  // Cut inside a name or inside a value.
  EXPECT_FALSE(parseNameList(good.data(), good.size() - 1, 1, 12, out));
  // The last entry takes five bytes, "Cd", 0 and the value. Dropping four leaves just "C", a name
  // without its end.
  EXPECT_FALSE(parseNameList(good.data(), good.size() - 4, 1, 12, out));
  EXPECT_FALSE(parseNameList(nullptr, 0, 1, 12, out));
}

}  // namespace
