// Date texts and number texts of the dBASE library: formatting and parsing
// "CCYYMMDD" dates with a client's date format, day numbers, and the
// right-aligned decimal text of numeric fields and STR.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "internal.h"

namespace ql::db3 {
namespace {

// Converts dates between the stored eight digits "CCYYMMDD", a client's display format and a
// running day number, and converts numbers to and from field text. In a format, C, Y, M and D in
// either case stand for digits, and a run of more than two Ms stands for the month's name. Blank
// dates are a legal value and pass through formatting and parsing. Parsing does not check the
// calendar; validDate does that and should come before dayNumber. The clock functions return fixed
// texts once a test has set them.
const char* const kMonths[12] = {"January", "Febuary", "March",     "April",   "May",      "June",
                                 "July",    "August",  "September", "October", "November", "December"};

std::string g_fixedDate, g_fixedTime;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

int monthRun(std::string_view format) {
  int m = 0;
  for (char c : format) m += upper(c) == 'M';
  return m;
}

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// The month must be 1 to 12, as it indexes the array unchecked.
int monthLength(int y, int m) {
  static const int kLen[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : kLen[m - 1];
}

// Checks neither range nor characters: the caller must know that n digits stand at that place.
int digits(std::string_view s, size_t at, size_t n) {
  int v = 0;
  for (size_t i = 0; i < n; ++i) v = v * 10 + (s[at + i] - '0');
  return v;
}

}  // namespace

bool blankDate(std::string_view d) { return d.find_first_not_of(' ') == std::string_view::npos; }

// A blank date succeeds with an empty text; a wrong length or a character that is no digit fails
// and leaves out empty.
bool formatDate(std::string_view date, std::string_view format, std::string& out) {
  out.clear();
  if (date.size() != 8) return false;
  if (blankDate(date)) return true;
  for (char c : date)
    if (!isDigit(c)) return false;
  std::string f(format);
  const bool names = monthRun(format) > 2;
  const char letters[4] = {'C', 'Y', 'M', 'D'};
  // Each part puts its two digits into the first two places of its letter, and a part without
  // letters is dropped. "19940305" with "MM/DD/YY" gives "03/05/94".
  for (int part = 0; part < 4; ++part) {
    if (names && letters[part] == 'M') continue;
    size_t next = 0;
    for (int k = 0; k < 2; ++k) {
      while (next < f.size() && upper(f[next]) != letters[part]) ++next;
      if (next == f.size()) break;
      f[next++] = date[part * 2 + k];
    }
  }
  // The name goes in last, because its letters could otherwise be taken for format letters, such
  // as the D of "December".
  if (names) {
    size_t start = 0;
    while (start < f.size() && upper(f[start]) != 'M') ++start;
    size_t end = start;
    while (end < f.size() && upper(f[end]) == 'M') ++end;
    int month = digits(date, 4, 2);
    std::string name = month >= 1 && month <= 12 ? kMonths[month - 1] : "";
    // Nine is the length of the longest name, "September". The name is padded or cut to the run of
    // Ms, so the text keeps the format's length: MMM shows "Mar". A month outside 1 to 12 shows as
    // blanks.
    name.resize(9, ' ');
    std::string run = name.substr(0, std::min<size_t>(end - start, 9));
    run.resize(end - start, ' ');
    f.replace(start, end - start, run);
  }
  out = f;
  return true;
}

bool parseDate(std::string_view text, std::string_view format, std::string& out) {
  if (blankDate(text)) {
    out = "        ";
    return true;
  }
  // Parts the text does not reach keep these defaults: "03/05" with "MM/DD/YY" gives "19010305". A
  // format without C likewise always yields the century 19.
  std::string cc = "19", yy = "01", mm = "01", dd = "01";
  int nc = 0, ny = 0, nm = 0, nd = 0;
  const bool names = monthRun(format) > 2;
  size_t t = 0;
  for (size_t i = 0; i < format.size() && t < text.size(); ++i) {
    char f = upper(format[i]);
    if (names && f == 'M') {
      std::string got;
      // Up to three letters are brought to the months' own capitalisation and matched as a prefix
      // in calendar order, so "ma" means March. The letters left over, and the other Ms of the
      // format, are skipped below, which lets a full name match a short run.
      for (int k = 0; k < 3 && t < text.size(); ++k, ++t) {
        char ch = text[t];
        if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'))) break;
        got += k == 0 ? upper(ch) : static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
      }
      if (got.empty()) return false;
      int month = 0;
      for (int m = 0; m < 12 && !month; ++m)
        if (std::string_view(kMonths[m]).substr(0, got.size()) == got) month = m + 1;
      if (!month) return false;
      mm = {static_cast<char>('0' + month / 10), static_cast<char>('0' + month % 10)};
      while (t < text.size() && ((text[t] >= 'a' && text[t] <= 'z') || (text[t] >= 'A' && text[t] <= 'Z'))) ++t;
      while (i + 1 < format.size() && upper(format[i + 1]) == 'M') ++i;
      continue;
    }
    std::string* part = nullptr;
    int* count = nullptr;
    if (f == 'C') part = &cc, count = &nc;
    if (f == 'Y') part = &yy, count = &ny;
    if (f == 'M') part = &mm, count = &nm;
    if (f == 'D') part = &dd, count = &nd;
    char ch = text[t++];
    if (!part) {
      if (ch != format[i]) return false;
      continue;
    }
    // A blank counts as a zero, so " 3" reads as 03. A third digit for the same part is refused.
    if (ch == ' ') ch = '0';
    if (!isDigit(ch) || *count >= 2) return false;
    (*part)[(*count)++] = ch;
  }
  out = cc + yy + mm + dd;
  return true;
}

bool validDate(std::string_view d) {
  if (d.size() != 8) return false;
  for (char c : d)
    if (!isDigit(c)) return false;
  int y = digits(d, 0, 4), m = digits(d, 4, 2), day = digits(d, 6, 2);
  if (y < 1 || m < 1 || m > 12) return false;
  return day >= 1 && day <= monthLength(y, m);
}

// Yields the Julian day number: "00010101" gives 1721426 and "20000101" gives 2451545. The date
// must be valid, since the digits and the month are used unchecked.
long dayNumber(std::string_view d) {
  long y = digits(d, 0, 4), m = digits(d, 4, 2), day = digits(d, 6, 2);
  long yearDay = day;
  for (int k = 1; k < m; ++k) yearDay += monthLength(static_cast<int>(y), k);
  long before = 365 * (y - 1) + (y - 1) / 4 - (y - 1) / 100 + (y - 1) / 400;
  return 1721425 + before + yearDay;
}

std::string fromDayNumber(long day) {
  // The accepted range runs from 1 January of year 1 to 31 December 9999; other numbers give a
  // blank date.
  if (day <= 1721425 || day > 5373484) return "        ";
  long n = day - 1721426;  // days since 1 January of year 1
  long y = 1 + 400 * (n / 146097);
  n %= 146097;
  // The cap at 3 is for the last day of a 400-year cycle: there n is 146096, and dividing gives 4,
  // which would move 31 December 2000 into the next century. The cap on r does the same for the
  // last day of a leap year.
  long c = std::min(n / 36524, 3L);
  n -= c * 36524;
  y += 100 * c;
  y += 4 * (n / 1461);
  n %= 1461;
  long r = std::min(n / 365, 3L);
  n -= r * 365;
  y += r;
  int m = 1;
  while (n >= monthLength(static_cast<int>(y), m)) n -= monthLength(static_cast<int>(y), m++);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04ld%02d%02ld", y, m, n + 1);
  return buf;
}

// An empty text brings the real clock back for that value.
void setClockForTests(const std::string& date, const std::string& time) {
  g_fixedDate = date;
  g_fixedTime = time;
}

std::string today() {
  if (!g_fixedDate.empty()) return g_fixedDate;
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return buf;
}

std::string timeText() {
  if (!g_fixedTime.empty()) return g_fixedTime;
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

// With width 5 and 2 decimals, 3.14159 becomes " 3.14", while 1234.5 needs seven characters and
// gives "*****" and false. Decimals are limited to 15 and to one less than the width.
bool numberText(double value, int width, int decimals, std::string& out) {
  width = std::clamp(width, 1, 128);
  decimals = std::clamp(decimals, 0, std::min(15, width - 1));
  char buf[512];
  // The limit keeps the longest text, about a hundred digits and the decimals, well within the
  // buffer.
  bool ok = std::isfinite(value) && std::fabs(value) < 1e100;
  if (ok) {
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    std::string s = buf;
    // A negative value that rounds to zero loses its sign: -0.001 with 2 decimals shows as 0.00.
    if (s[0] == '-' && s.find_first_of("123456789") == std::string::npos) s.erase(0, 1);
    if (static_cast<int>(s.size()) <= width) {
      out = std::string(width - s.size(), ' ') + s;
      return true;
    }
  }
  out.assign(width, '*');
  return false;
}

// The whole field must be one number with optional white space around it: "-.5" passes, while
// "5.", "+5" and "1e3" fail. On failure value is left untouched.
bool parseNumberField(std::string_view s, double& value) {
  size_t i = 0;
  auto space = [&](char c) { return c == ' ' || c == '\t' || c == '\n'; };
  while (i < s.size() && space(s[i])) ++i;
  size_t start = i;
  if (i < s.size() && s[i] == '-') ++i;
  size_t digitsFrom = i;
  while (i < s.size() && isDigit(s[i])) ++i;
  bool any = i > digitsFrom;
  if (i < s.size() && s[i] == '.') {
    ++i;
    size_t f = i;
    while (i < s.size() && isDigit(s[i])) ++i;
    if (i == f) return false;
    any = true;
  }
  if (!any) return false;
  size_t end = i;
  while (i < s.size() && space(s[i])) ++i;
  if (i != s.size()) return false;
  value = std::strtod(std::string(s.substr(start, end - start)).c_str(), nullptr);
  return true;
}

// Reads as much of a number as the text starts with and ignores the rest: "12abc" gives 12 and
// "abc" gives 0.
double leadingNumber(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  size_t start = i;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  while (i < s.size() && isDigit(s[i])) ++i;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) ++i;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t e = i + 1;
    if (e < s.size() && (s[e] == '-' || s[e] == '+')) ++e;
    // The exponent is taken only if a digit follows, so "3e" reads as 3 and "2e3x" as 2000.
    if (e < s.size() && isDigit(s[e])) {
      i = e;
      while (i < s.size() && isDigit(s[i])) ++i;
    }
  }
  double v = std::strtod(std::string(s.substr(start, i - start)).c_str(), nullptr);
  // An exponent too large for a double gives infinity, which is returned as 0.
  return std::isfinite(v) ? v : 0;
}

}  // namespace ql::db3
