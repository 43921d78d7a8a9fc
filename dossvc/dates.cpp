// File dates in DOS form: date and time words, their text, and the date and
// time texts that SETFILEDATE reads.
#include <cstdio>
#include <ctime>

#include "dosfs.h"

namespace ql::dossvc {
namespace {

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysIn(int month, int year) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap(year) ? 29 : days[month - 1];
}

// Reads up to `count` numbers separated by any of `seps`; blanks around the
// text are allowed. The number of numbers read, or -1 for other text.
int readNumbers(std::string_view s, const char* seps, int* out, int count) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  int n = 0;
  size_t i = 0;
  while (i < s.size()) {
    if (n == count) return -1;
    long v = 0;
    size_t start = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      v = v * 10 + (s[i] - '0');
      if (v > 100000) return -1;
      ++i;
    }
    if (i == start) return -1;
    out[n++] = static_cast<int>(v);
    if (i == s.size()) break;
    bool sep = false;
    for (const char* p = seps; *p; ++p) sep = sep || s[i] == *p;
    if (!sep || i + 1 == s.size()) return -1;
    ++i;
  }
  return n;
}

}  // namespace

void toDosDateTime(time_t t, WORD& date, WORD& time) {
  struct tm tm{};
  if (!::localtime_r(&t, &tm)) tm = {};
  int year = tm.tm_year + 1900;
  if (year < 1980) {
    date = (0 << 9) | (1 << 5) | 1;
    time = 0;
    return;
  }
  if (year > 2107) {
    date = static_cast<WORD>((127 << 9) | (12 << 5) | 31);
    time = static_cast<WORD>((23 << 11) | (59 << 5) | 29);
    return;
  }
  date = static_cast<WORD>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  int sec = tm.tm_sec > 59 ? 59 : tm.tm_sec;  // a leap second stays in its minute
  time = static_cast<WORD>((tm.tm_hour << 11) | (tm.tm_min << 5) | (sec / 2));
}

std::string formatDosDateTime(WORD date, WORD time) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%d %02d:%02d:%02d", (date >> 5) & 15, date & 31, (date >> 9) + 80,
                time >> 11, (time >> 5) & 63, (time & 31) * 2);
  return buf;
}

bool parseDateTime(std::string_view date, std::string_view time, time_t& out) {
  int d[3], t[3] = {0, 0, 0};
  if (readNumbers(date, "/-.", d, 3) != 3) return false;
  int month = d[0], day = d[1], year = d[2];
  if (year < 80) year += 2000;                       // 95 is 1995, 05 is 2005
  else if (year < 208) year += 1900;                 // 95 or 100 (years since 1900)
  if (year < 1980 || year > 2107 || month < 1 || month > 12 || day < 1 || day > daysIn(month, year)) return false;
  int nt = 0;
  bool blank = true;
  for (char c : time) blank = blank && c == ' ';
  if (!blank) {
    nt = readNumbers(time, ":.", t, 3);
    if (nt < 2) return false;
  }
  if (t[0] > 23 || t[1] > 59 || t[2] > 59) return false;
  struct tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = t[0];
  tm.tm_min = t[1];
  tm.tm_sec = t[2] / 2 * 2;  // DOS keeps two-second steps
  tm.tm_isdst = -1;
  time_t v = ::mktime(&tm);
  if (v == static_cast<time_t>(-1)) return false;
  out = v;
  return true;
}

}  // namespace ql::dossvc
