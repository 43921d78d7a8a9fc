// Dates and times: their records, day numbers, and their texts by format.
//
// A format is a text of tokens and literal characters. A token starts with
// one character compared exactly (M m d y h s A { }) and is the longest token
// of that group whose letters match, compared without case; anything else is
// a literal. So "MIN" is the month name token followed by the literal "IN".
//
//   M  full month name      MMM  abbreviated name    m / mm  month number
//   d / dd  day             y / yy / yyyy  year (yy: modulo 100)
//   h / hh  hour 1-12       h24 / hh24  hour 0-23     min, sec (2 digits)
//   AMPM    the morning or afternoon text
//   seconds seconds since 1970-01-01 00:00:00 (dates) or since midnight (times)
//   { }     nothing
//
// In time formats the date tokens are literal text. Doubled tokens print two
// digits ("yyyy" four); the others print without leading zeros.
//
// All arithmetic on seconds and days is 64-bit, so dates after 2038 and up to
// the year 65535 print and parse correctly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"
#include "values/intl.h"
#include "values/value.h"

extern "C" {

// Records as the routines below take and give them: the stored byte layouts
// (date: year u16 little-endian, month, day, hour, minute, second; time:
// hour, minute, second).
#define DATEREC_SIZE 7
#define TIMEREC_SIZE 3

// The client's formats as new string values (see values/intl.h).
VALUE VALUEDATEFORMAT(PLCONTEXT* ctx);
VALUE VALUETIMEFORMAT(PLCONTEXT* ctx);

// New date (kind 14) and time (kind 15) values in the current frame; class 2,
// code 8058 when there is no room.
BOOL VALUENEWDATE(PLCONTEXT* ctx, VALUE* out, const BYTE* record);
BOOL VALUENEWTIME(PLCONTEXT* ctx, VALUE* out, const BYTE* record);

// The text of a date or time value by a format (a string value); the empty
// value when the text comes out empty. Class 2 with 8003 when the name lists
// cannot be loaded, 8093 for a month that has no name.
BOOL STRINGFROMDATEWITHFMT(VALUE format, VALUE date, VALUE* out, PLCONTEXT* ctx);
BOOL STRINGFROMTIMEWITHFMT(VALUE format, VALUE time, VALUE* out, PLCONTEXT* ctx);

// Parses a text by a format into a record; class 4 with 8050 ("not a date")
// or 8049 ("not a time") and the text when it does not fit the format.
BOOL PSTRTODATEWITHFMT(PLCONTEXT* ctx, BYTE* record, LPCSTR text, LPCSTR format);
BOOL PSTRTOTIMEWITHFMT(PLCONTEXT* ctx, BYTE* record, LPCSTR text, LPCSTR format);

// Signed differences of the first unequal field: year, month, day for dates
// (not the time of day); hour, minute, second for times.
SHORT VALUECOMPAREDATE(PLCONTEXT* ctx, VALUE a, VALUE b);
SHORT VALUECOMPARETIME(PLCONTEXT* ctx, VALUE a, VALUE b);

}  // extern "C"

namespace ql::value {

constexpr WORD ERR_NONAMES = 8003;    // class 2: the name lists cannot be loaded
constexpr WORD ERR_NOTIME = 8049;     // class 3 or 4: not a time
constexpr WORD ERR_NODATE = 8050;     // class 3 or 4: not a date
constexpr WORD ERR_DATEFORMAT = 8093; // class 2: a date that the format cannot show

// The stored records (heap objects of 7 and 3 bytes, little-endian year).
struct DateRec {
  uint16_t year = 0;  // the full year
  uint8_t month = 0;  // 1-12 (0 when a format named none)
  uint8_t day = 0;
  uint8_t hour = 0;  // 0-23
  uint8_t minute = 0;
  uint8_t second = 0;
  friend bool operator==(const DateRec&, const DateRec&) = default;
};
struct TimeRec {
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
  friend bool operator==(const TimeRec&, const TimeRec&) = default;
};
constexpr size_t kDateRecSize = 7;
constexpr size_t kTimeRecSize = 3;

void storeDate(BYTE* p, const DateRec& d);
DateRec loadDate(const BYTE* p);
void storeTime(BYTE* p, const TimeRec& t);
TimeRec loadTime(const BYTE* p);

bool isLeapYear(int64_t year);
// Days of a month (1-12); 31 for a month outside that range.
int monthLength(int64_t year, int month);

// Days from 1970-01-01 to the date (the count the "seconds" token uses).
int64_t dayNumber(int64_t year, int month, int day);
// The inverse, for day numbers from 0: year, month (1-12) and day.
void dateOfDayNumber(int64_t days, int64_t* year, int* month, int* day);

// The "seconds" of a date: 0 before 1970; a year below 100 first takes the
// current century.
int64_t dateSeconds(const DateRec& d);

// Outcomes of formatting and parsing; each maps onto a recorded error.
enum class DtStatus {
  Ok,
  Empty,         // the text came out empty (the caller makes the empty value)
  NoNames,       // the month name lists could not be loaded (class 2, 8003)
  BadMonth,      // a month outside the name lists (class 2, 8093)
  NotADate,      // class 4, 8050
  NotATime,      // class 4, 8049
};

constexpr size_t kFormatOutputMax = 128;  // characters of a formatted text
constexpr size_t kParseFormatMax = 127;   // characters of a format that count
constexpr size_t kParseTextMax = 499;     // characters of a text that count

// `intl` may be null: the default settings apply.
DtStatus formatDate(std::string_view format, const DateRec& d, const INTLPKT* intl, std::string& out);
DtStatus formatTime(std::string_view format, const TimeRec& t, const INTLPKT* intl, std::string& out);
DtStatus parseDate(std::string_view text, std::string_view format, const INTLPKT* intl, DateRec& out);
DtStatus parseTime(std::string_view text, std::string_view format, const INTLPKT* intl, TimeRec& out);

// ---- Name lists -----------------------------------------------------------
// A name list resource: entries of a zero-terminated text and a 16-bit value;
// the first entry is "SIZE" with the entry count (itself included). The month
// lists (RCDATA 1001 full names, 1002 abbreviations) hold the twelve months
// sorted by name with the month number as value; list 1003 holds the fixed
// morning and afternoon texts with the values 1 and 2.
constexpr WORD kFullMonthList = 1001;
constexpr WORD kShortMonthList = 1002;
constexpr WORD kAmPmList = 1003;

struct NameEntry {
  std::string name;
  WORD value;
};
// Reads a list; false for a damaged one (count, bounds, terminators, order
// of names, or values outside [minValue, maxValue]).
bool parseNameList(const BYTE* bytes, size_t size, WORD minValue, WORD maxValue,
                   std::vector<NameEntry>& out);

struct NameTables {
  std::vector<NameEntry> fullMonths;
  std::vector<NameEntry> shortMonths;
  std::vector<NameEntry> amPm;
};
// The library's lists, loaded once from its resources; null when they cannot
// be loaded (a later call tries again).
const NameTables* nameTables();
// Test hooks: replace the lists (null: this library's resources again), and
// fix the current year that two-digit years take their century from (0: the
// system date).
void setNameTablesForTesting(const NameTables* tables);
// Makes the lists unavailable (true) or available again (false).
void failNameTablesForTesting(bool fail);
void setCurrentYearForTesting(int year);
int currentYear();

}  // namespace ql::value
