// Dates and times by format: the token table, formatting and parsing, day
// numbers and the name lists.
#include "values/date.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "memory/lowlevel.h"
#include "platform/kernel.h"
#include "ql30utl/sym.h"

namespace ql::value {

// ---- Records ----------------------------------------------------------------

void storeDate(BYTE* p, const DateRec& d) {
  // The packed date takes seven bytes: a 16-bit year, then one byte each for month, day, hour,
  // minute and second. loadDate reads the same offsets, so a change of layout must be made in
  // both.
  ql::store16(p, d.year);
  p[2] = d.month;
  p[3] = d.day;
  p[4] = d.hour;
  p[5] = d.minute;
  p[6] = d.second;
}

DateRec loadDate(const BYTE* p) {
  DateRec d;
  d.year = ql::load16(p);
  d.month = p[2];
  d.day = p[3];
  d.hour = p[4];
  d.minute = p[5];
  d.second = p[6];
  return d;
}

// The packed time is three bytes, read back at the same offsets by loadTime.
void storeTime(BYTE* p, const TimeRec& t) {
  p[0] = t.hour;
  p[1] = t.minute;
  p[2] = t.second;
}

TimeRec loadTime(const BYTE* p) { return TimeRec{p[0], p[1], p[2]}; }

// ---- Day numbers ---------------------------------------------------------------

namespace {
// Days before each month in a common year; dayNumber adds the leap day itself from March on.
constexpr int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
}  // namespace

bool isLeapYear(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// A month outside 1-12 answers 31 before the table is indexed. The day check in parseCore relies
// on this when a format names no month and the month is still 0.
int monthLength(int64_t year, int month) {
  if (month < 1 || month > 12) return 31;
  return month == 2 && isLeapYear(year) ? 29 : kMonthDays[month - 1];
}

// Days from 1 January 1970, which is day 0. For 1 March 2000: 30 * 365 = 10950, plus 31 / 4 = 7
// leap days of earlier years, the other two divisions giving 0; plus 59 for the months before
// March, 0 for the day and 1 for the year's own leap day, in all 11017.
int64_t dayNumber(int64_t year, int month, int day) {
  // Leap days between 1970 and the year; the divisions truncate.
  int64_t days = (year - 1970) * 365 + (year - 1969) / 4 + (1901 - year) / 100 + (year - 1601) / 400;
  if (month >= 1 && month <= 12) days += kDaysBefore[month - 1];
  days += day - 1;
  // The divisions above count only leap days of earlier years, so this year's own one is added
  // once February is over.
  if (month >= 3 && isLeapYear(year)) days += 1;
  return days;
}

// The inverse of dayNumber for days from 0 up. Dividing by 365 ignores leap days, so the first
// guess is never too early, only too late, and the loop steps it back. Day 10956 guesses 2000,
// whose first day is 10957, so the year becomes 1999 and the remaining 364 days lead to 31
// December.
void dateOfDayNumber(int64_t days, int64_t* year, int* month, int* day) {
  int64_t y = days / 365 + 1970;
  while (y > 1970 && dayNumber(y, 1, 1) > days) --y;
  int64_t rest = days - dayNumber(y, 1, 1);
  // Takes off whole months until the rest falls inside one; the bound of 12 keeps the month in
  // range.
  int m = 1;
  while (m < 12 && rest >= monthLength(y, m)) rest -= monthLength(y, m++);
  *year = y;
  *month = m;
  *day = static_cast<int>(rest) + 1;
}

// ---- Current year -------------------------------------------------------------

namespace {
// 0 means that the system clock gives the year.
int gFixedYear = 0;
}

void setCurrentYearForTesting(int year) { gFixedYear = year; }

int currentYear() {
  if (gFixedYear) return gFixedYear;
  BYTE stamp[9];
  DOSGETDATETIME(stamp);
  return ql::load16(stamp);
}

// Seconds since the start of 1970. A year below 100 is placed in the current century, so in 2024
// the year 95 counts as 2095. For years before 1970 the day part is 0 and just the time of day
// remains.
int64_t dateSeconds(const DateRec& d) {
  int64_t year = d.year;
  if (year < 100) year += (currentYear() / 100) * 100;
  int64_t days = year < 1970 ? 0 : dayNumber(year, d.month, d.day);
  return ((days * 24 + d.hour) * 60 + d.minute) * 60 + d.second;
}

// ---- Name lists ------------------------------------------------------------------

namespace {

BYTE fold(BYTE c) { return GETCHARINFO()[c].bFold; }

// Compares byte by byte after folding; when one text begins the other, the shorter comes first.
// Both the sort check of the name lists and the prefix test use it.
int compareFolded(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    int d = fold(static_cast<BYTE>(a[i])) - fold(static_cast<BYTE>(b[i]));
    if (d) return d;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool startsWithFolded(std::string_view text, std::string_view prefix) {
  return prefix.size() <= text.size() && compareFolded(text.substr(0, prefix.size()), prefix) == 0;
}

}  // namespace

// Reads a block of entries, each a name ended by 0 and a 16-bit value. The first must be named
// SIZE, and its value counts itself, so 13 announces twelve names. On failure the entries read so
// far stay in out.
bool parseNameList(const BYTE* bytes, size_t size, WORD minValue, WORD maxValue,
                   std::vector<NameEntry>& out) {
  out.clear();
  size_t pos = 0;
  // Reads one entry at pos and moves past it. The search for the 0 stops at the end of the block,
  // and the two value bytes must lie inside it too, so a truncated block fails instead of being
  // read beyond its end.
  auto readEntry = [&](NameEntry& e) {
    const void* end = pos < size ? std::memchr(bytes + pos, 0, size - pos) : nullptr;
    if (!end) return false;
    size_t len = static_cast<size_t>(static_cast<const BYTE*>(end) - (bytes + pos));
    if (pos + len + 1 + 2 > size) return false;
    e.name.assign(reinterpret_cast<const char*>(bytes + pos), len);
    e.value = ql::load16(bytes + pos + len + 1);
    pos += len + 3;
    return true;
  };
  NameEntry head;
  if (!bytes || !readEntry(head) || head.name != "SIZE" || head.value < 1) return false;
  for (WORD i = 1; i < head.value; ++i) {
    NameEntry e;
    if (!readEntry(e) || e.name.empty() || e.value < minValue || e.value > maxValue) return false;
    out.push_back(std::move(e));
  }
  return true;
}

namespace {

// Borrowed, not copied: the tables given for testing must outlive their use here.
const NameTables* gTestTables = nullptr;
bool gFailTables = false;
bool gLoaded = false;
NameTables gTables;

bool loadList(HINSTANCE module, WORD id, WORD minValue, WORD maxValue, bool sorted,
              std::vector<NameEntry>& out) {
  HRSRC r = FindResource(module, MAKEINTRESOURCE(id), RT_RCDATA);
  if (!r) return false;
  DWORD size = SizeofResource(module, r);
  HGLOBAL h = LoadResource(module, r);
  if (!h) return false;
  const BYTE* bytes = static_cast<const BYTE*>(LockResource(h));
  bool ok = bytes && parseNameList(bytes, size, minValue, maxValue, out);
  UnlockResource(h);
  FreeResource(h);
  // Two names that are equal without case fail as well. The morning/afternoon list is loaded
  // without this check.
  if (ok && sorted) {
    // Parsing looks names up in order: the list must be sorted.
    for (size_t i = 1; i < out.size(); ++i)
      if (compareFolded(out[i - 1].name, out[i].name) >= 0) return false;
  }
  return ok;
}

}  // namespace

// Clearing gLoaded makes nameTables read the resources again once the test tables are taken away.
void setNameTablesForTesting(const NameTables* tables) {
  gTestTables = tables;
  gLoaded = false;
}

void failNameTablesForTesting(bool fail) { gFailTables = fail; }

// A forced failure comes first, then test tables, then the lists already loaded, and last the
// resources. A failed load is not remembered, so the next call tries again.
const NameTables* nameTables() {
  if (gFailTables) return nullptr;
  if (gTestTables) return gTestTables;
  if (gLoaded) return &gTables;
  HINSTANCE module = GetModuleHandle("QL30BAS");
  // The lists are gathered in a local and moved over only when all three have loaded, so gTables
  // never holds a partial set.
  NameTables t;
  if (!module || !loadList(module, kFullMonthList, 1, 12, true, t.fullMonths) ||
      !loadList(module, kShortMonthList, 1, 12, true, t.shortMonths) ||
      !loadList(module, kAmPmList, 1, 2, false, t.amPm))
    return nullptr;
  gTables = std::move(t);
  gLoaded = true;
  return &gTables;
}

// ---- Tokens -------------------------------------------------------------------

namespace {

// The order matters: isDateOnly takes everything from kMonthName to kYear4 as a date token, so a
// new token must be numbered inside or outside that range accordingly.
enum Token : int {
  kLiteral = 0,
  kMonthName = 1,
  kMonthAbbrev = 2,
  kMonth = 3,
  kMonth2 = 4,
  kDay = 5,
  kDay2 = 6,
  kYear = 7,
  kYear2 = 8,
  kYear4 = 9,
  kHour12 = 11,
  kHour12x2 = 12,
  kHour24 = 13,
  kHour24x2 = 14,
  kMinute = 15,
  kSecond = 16,
  kAmPm = 17,
  kSeconds = 18,
  kOpen = 19,
  kClose = 20,
};

struct TokenText {
  const char* text;
  Token token;
};

constexpr TokenText kTokens[] = {
    {"M", kMonthName}, {"MMM", kMonthAbbrev}, {"m", kMonth},     {"mm", kMonth2},
    {"d", kDay},       {"dd", kDay2},         {"y", kYear},      {"yy", kYear2},
    {"yyyy", kYear4},  {"h", kHour12},        {"hh", kHour12x2}, {"h24", kHour24},
    {"hh24", kHour24x2}, {"min", kMinute},    {"sec", kSecond},  {"AMPM", kAmPm},
    {"seconds", kSeconds}, {"{", kOpen},      {"}", kClose},
};

struct Scanned {
  Token token;
  size_t length;
};

BYTE asciiFold(char c) { return static_cast<BYTE>((c >= 'A' && c <= 'Z') ? c + 32 : c); }

// Finds the longest token at pos, which must lie inside the format. The first character must match
// in case, the others need not: "Mmm" is the abbreviated month, while "mMM" gives the two-digit
// month and then the full name for the last M. Where no token fits, the answer is one literal
// character, so callers move on in every case.
Scanned scanToken(std::string_view f, size_t pos) {
  Scanned best{kLiteral, 1};
  size_t bestLen = 0;
  for (const TokenText& t : kTokens) {
    if (t.text[0] != f[pos]) continue;
    size_t n = std::strlen(t.text);
    if (n <= bestLen || pos + n > f.size()) continue;
    bool match = true;
    for (size_t k = 1; k < n && match; ++k) match = asciiFold(f[pos + k]) == asciiFold(t.text[k]);
    if (match) {
      best = {t.token, n};
      bestLen = n;
    }
  }
  return best;
}

bool isDateOnly(Token t) { return t >= kMonthName && t <= kYear4; }

// The token as it applies in dates or in times (date tokens are literal text
// in times).
Token effective(Token t, bool isDate) { return !isDate && isDateOnly(t) ? kLiteral : t; }

// Takes at most three characters, fewer if a 0 comes first. The result may be empty, which
// parseCore treats specially.
std::string_view amText(const INTLPKT* intl) { return intl ? std::string_view(intl->s1159, strnlen(intl->s1159, 3)) : "AM"; }
std::string_view pmText(const INTLPKT* intl) { return intl ? std::string_view(intl->s2359, strnlen(intl->s2359, 3)) : "PM"; }

// The fixed texts that dates show, from the AM/PM list.
std::string_view fixedAmPm(const NameTables& t, WORD value) {
  for (const NameEntry& e : t.amPm)
    if (e.value == value) return e.name;
  return value == 1 ? "AM" : "PM";
}

// Null when the list has no such month, as for month 0; formatCore turns that into BadMonth.
const NameEntry* monthEntry(const std::vector<NameEntry>& list, int month) {
  for (const NameEntry& e : list)
    if (e.value == month) return &e;
  return nullptr;
}

// ---- Formatting ---------------------------------------------------------------

struct Fields {
  // Parts that a format does not name stay 0. The types are wider than the records so that parsed
  // values can be checked before they are narrowed.
  int64_t year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The digit count is a minimum, filled with leading zeros: 5 with two digits gives "05", while
// 12345 with four stays whole.
void appendNumber(std::string& out, int64_t v, int digits) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*" PRId64, digits, v);
  out += buf;
}

// Builds the text in a local, so out is untouched when names or a month are missing. An empty
// result is still stored, with the status Empty.
DtStatus formatCore(std::string_view format, const Fields& v, bool isDate, int64_t seconds,
                    const INTLPKT* intl, std::string& out) {
  const NameTables* names = nameTables();
  if (!names) return DtStatus::NoNames;
  std::string s;
  // Hour 0 shows as 12, 12 stays 12 and 13 becomes 1.
  int hour12 = v.hour == 0 ? 12 : v.hour > 12 ? v.hour - 12 : v.hour;
  // The size is tested before each token, so the last one may run past the limit; the cut after
  // the loop deals with that.
  for (size_t pos = 0; pos < format.size() && s.size() < kFormatOutputMax;) {
    Scanned sc = scanToken(format, pos);
    switch (effective(sc.token, isDate)) {
      // In times this also copies whole date tokens, so "MMM" appears as written.
      case kLiteral: s.append(format.substr(pos, sc.length)); break;
      case kMonthName:
      case kMonthAbbrev: {
        const NameEntry* e =
            monthEntry(sc.token == kMonthName ? names->fullMonths : names->shortMonths, v.month);
        if (!e) return DtStatus::BadMonth;
        s += e->name;
        break;
      }
      case kMonth: appendNumber(s, v.month, 1); break;
      case kMonth2: appendNumber(s, v.month, 2); break;
      case kDay: appendNumber(s, v.day, 1); break;
      case kDay2: appendNumber(s, v.day, 2); break;
      case kYear: appendNumber(s, v.year, 1); break;
      case kYear2: appendNumber(s, v.year % 100, 2); break;
      case kYear4: appendNumber(s, v.year, 4); break;
      case kHour12: appendNumber(s, hour12, 1); break;
      case kHour12x2: appendNumber(s, hour12, 2); break;
      case kHour24: appendNumber(s, v.hour, 1); break;
      case kHour24x2: appendNumber(s, v.hour, 2); break;
      case kMinute: appendNumber(s, v.minute, 2); break;
      case kSecond: appendNumber(s, v.second, 2); break;
      case kAmPm:
        // Dates take the mark from the name list, times from the intl packet.
        if (isDate)
          s += fixedAmPm(*names, v.hour < 12 ? 1 : 2);
        else
          s += v.hour < 12 ? amText(intl) : pmText(intl);
        break;
      case kSeconds: appendNumber(s, seconds, 1); break;
      case kOpen:
      case kClose: break;
    }
    pos += sc.length;
  }
  if (s.size() > kFormatOutputMax) s.resize(kFormatOutputMax);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  out = std::move(s);
  return out.empty() ? DtStatus::Empty : DtStatus::Ok;
}

}  // namespace

// The year is shown as stored, even below 100; only the seconds value places it in a century.
DtStatus formatDate(std::string_view format, const DateRec& d, const INTLPKT* intl, std::string& out) {
  Fields v{d.year, d.month, d.day, d.hour, d.minute, d.second};
  return formatCore(format, v, true, dateSeconds(d), intl, out);
}

DtStatus formatTime(std::string_view format, const TimeRec& t, const INTLPKT* intl, std::string& out) {
  Fields v;
  // Hour 24 becomes 0, for the display and for the seconds since midnight alike.
  v.hour = t.hour % 24;
  v.minute = t.minute;
  v.second = t.second;
  int64_t seconds = (static_cast<int64_t>(v.hour) * 60 + v.minute) * 60 + v.second;
  return formatCore(format, v, false, seconds, intl, out);
}

// ---- Parsing --------------------------------------------------------------------

namespace {

// The first `limit` characters without blanks and tabs at either end.
std::string cleaned(std::string_view s, size_t limit) {
  // One byte more than the limit leaves room for the closing 0, at which the buffer is then cut.
  std::string buf(limit + 1, '\0');
  if (s.empty()) return {};
  VALUECLEANSTRING(buf.data(), static_cast<UINT>(limit + 1), s.data(),
                   static_cast<UINT>(std::min<size_t>(s.size(), limit)));
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

// Looks past literal text only; any other token before the mark gives false.
bool isAmPmNext(std::string_view f, size_t pos, bool isDate) {
  while (pos < f.size()) {
    Scanned sc = scanToken(f, pos);
    Token t = effective(sc.token, isDate);
    if (t == kAmPm) return true;
    if (t != kLiteral) return false;
    pos += sc.length;
  }
  return false;
}

// hour24 is set by a 24-hour token or a seconds count and keeps the mark from changing the hour.
struct Parsed {
  Fields v;
  bool hour24 = false;
  int amPm = 0;  // 1 morning, 2 afternoon
};

// Walks format and text side by side, fi and ti being the next unread positions. On failure p may
// be partly filled, so callers use it only after true.
bool parseCore(std::string_view rawText, std::string_view rawFormat, bool isDate, const INTLPKT* intl,
               Parsed& p) {
  const std::string textBuf = cleaned(rawText, kParseTextMax);
  const std::string formatBuf = cleaned(rawFormat, kParseFormatMax);
  std::string_view text = textBuf, f = formatBuf;
  const NameTables* names = nameTables();
  if (!names) return false;
  size_t ti = 0, fi = 0;
  // Takes digits up to maxDigits and leaves the rest in the text: with a limit of two, "123" gives
  // 12 and the 3 is next. The callers allow at most eleven digits, which cannot overflow 64 bits.
  auto readNumber = [&](size_t maxDigits, int64_t lo, int64_t hi, int64_t& out) {
    size_t n = 0;
    int64_t v = 0;
    while (n < maxDigits && ti < text.size() && text[ti] >= '0' && text[ti] <= '9') {
      v = v * 10 + (text[ti++] - '0');
      ++n;
    }
    out = v;
    return n > 0 && v >= lo && v <= hi;
  };
  auto century = [&](int64_t y) { return y < 100 ? y + (currentYear() / 100) * 100 : y; };
  while (fi < f.size()) {
    Scanned sc = scanToken(f, fi);
    Token t = effective(sc.token, isDate);
    if (ti >= text.size()) {
      // The text has ended: only an optional morning/afternoon mark may follow.
      if (t == kLiteral && isAmPmNext(f, fi + sc.length, isDate)) {
        fi += sc.length;
        continue;
      }
      // formatCore strips trailing blanks, so with an empty morning text "9:30 " is stored as
      // "9:30". A text that ends before the mark is therefore read as morning, but only if that
      // text is empty.
      if (t == kAmPm && amText(intl).empty()) {
        p.amPm = 1;
        fi += sc.length;
        continue;
      }
      return false;
    }
    int64_t n = 0;
    switch (t) {
      case kLiteral:
        for (size_t k = 0; k < sc.length; ++k)
          if (ti >= text.size() || text[ti++] != f[fi + k]) return false;
        break;
      case kMonthName:
      case kMonthAbbrev: {
        const auto& list = sc.token == kMonthName ? names->fullMonths : names->shortMonths;
        // The longest fitting name wins, so in a list with both "Mar" and "March" the second is
        // not cut short.
        const NameEntry* best = nullptr;
        for (const NameEntry& e : list)
          if (startsWithFolded(text.substr(ti), e.name) && (!best || e.name.size() > best->name.size()))
            best = &e;
        if (!best) return false;
        p.v.month = best->value;
        ti += best->name.size();
        break;
      }
      case kMonth:
      case kMonth2:
        // The single-letter form takes up to eleven digits, the double one at most two; neither
        // demands a leading zero.
        if (!readNumber(t == kMonth2 ? 2 : 11, 1, 12, n)) return false;
        p.v.month = static_cast<int>(n);
        break;
      case kDay:
      case kDay2:
        if (!readNumber(t == kDay2 ? 2 : 11, 1, 31, n)) return false;
        p.v.day = static_cast<int>(n);
        break;
      case kYear:
        // Unlike the two tokens below, this keeps a year under 100 as typed.
        if (!readNumber(11, 0, 65535, n)) return false;
        p.v.year = n;
        break;
      case kYear2:
        if (!readNumber(2, 0, 99, n)) return false;
        p.v.year = century(n);
        break;
      case kYear4:
        if (!readNumber(4, 0, 65535, n)) return false;
        p.v.year = century(n);
        break;
      case kHour12:
      case kHour12x2:
        if (!readNumber(t == kHour12x2 ? 2 : 11, 1, 12, n)) return false;
        // Kept as typed until the whole format is read, because the mark may stand before or after
        // the hour.
        p.v.hour = static_cast<int>(n);
        break;
      case kHour24:
      case kHour24x2:
        if (!readNumber(t == kHour24x2 ? 2 : 11, 0, 23, n)) return false;
        p.v.hour = static_cast<int>(n);
        p.hour24 = true;
        break;
      case kMinute:
        if (!readNumber(2, 0, 59, n)) return false;
        p.v.minute = static_cast<int>(n);
        break;
      case kSecond:
        if (!readNumber(2, 0, 59, n)) return false;
        p.v.second = static_cast<int>(n);
        break;
      case kAmPm: {
        std::string_view rest = text.substr(ti);
        std::string_view am = amText(intl), pm = pmText(intl);
        // Dates print the fixed texts; they are taken back as well.
        std::string_view fixedAm = isDate ? fixedAmPm(*names, 1) : std::string_view();
        std::string_view fixedPm = isDate ? fixedAmPm(*names, 2) : std::string_view();
        // The first fitting mark wins. Empty marks are skipped because an empty prefix would fit
        // any text.
        const std::pair<std::string_view, int> candidates[] = {{am, 1}, {pm, 2}, {fixedAm, 1}, {fixedPm, 2}};
        bool found = false;
        for (const auto& [mark, which] : candidates) {
          if (!mark.empty() && startsWithFolded(rest, mark)) {
            p.amPm = which;
            ti += mark.size();
            found = true;
            break;
          }
        }
        if (!found) return false;
        break;
      }
      case kSeconds: {
        if (!readNumber(11, 0, INT64_MAX, n)) return false;
        // For a date, 951786061 splits into 11016 days and 3661 seconds, which gives 29 February
        // 2000, 01:01:01.
        int64_t days = n / 86400, rest = n % 86400;
        if (isDate) {
          int month = 0, day = 0;
          dateOfDayNumber(days, &p.v.year, &month, &day);
          p.v.month = month;
          p.v.day = day;
        } else if (days != 0) {
          return false;  // more than a day
        }
        p.v.hour = static_cast<int>(rest / 3600);
        p.v.minute = static_cast<int>(rest / 60 % 60);
        p.v.second = static_cast<int>(rest % 60);
        p.hour24 = true;
        break;
      }
      case kOpen:
      // Braces use up no text.
      case kClose: break;
    }
    fi += sc.length;
  }
  if (ti < text.size()) return false;
  // Checked only now because the day may come before the month or year. Without a year the value
  // is 0, which counts as a leap year, so 29 February passes.
  if (isDate && (p.v.year > 65535 || p.v.day > monthLength(p.v.year, p.v.month))) return false;
  if (!p.hour24) {
    // 12 in the morning becomes 0 and 1 in the afternoon 13, while 12 in the afternoon stays.
    // Without a mark the hour is left as typed.
    if (p.amPm == 1 && p.v.hour == 12) p.v.hour = 0;
    if (p.amPm == 2 && p.v.hour < 12) p.v.hour += 12;
  }
  return true;
}

}  // namespace

DtStatus parseDate(std::string_view text, std::string_view format, const INTLPKT* intl, DateRec& out) {
  // parseCore answers just false for missing names too, so they are tested here to give their own
  // status.
  if (!nameTables()) return DtStatus::NoNames;
  Parsed p;
  if (!parseCore(text, format, true, intl, p)) return DtStatus::NotADate;
  out = DateRec{static_cast<uint16_t>(p.v.year), static_cast<uint8_t>(p.v.month), static_cast<uint8_t>(p.v.day),
                static_cast<uint8_t>(p.v.hour), static_cast<uint8_t>(p.v.minute), static_cast<uint8_t>(p.v.second)};
  return DtStatus::Ok;
}

DtStatus parseTime(std::string_view text, std::string_view format, const INTLPKT* intl, TimeRec& out) {
  if (!nameTables()) return DtStatus::NoNames;
  Parsed p;
  if (!parseCore(text, format, false, intl, p)) return DtStatus::NotATime;
  // The hour is at most 23 here, the minute and second at most 59, so the narrowing loses nothing.
  out = TimeRec{static_cast<uint8_t>(p.v.hour), static_cast<uint8_t>(p.v.minute), static_cast<uint8_t>(p.v.second)};
  return DtStatus::Ok;
}

}  // namespace ql::value
