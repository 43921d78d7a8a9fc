// Name, date and time comparisons and the strict text-to-integer conversion.
#include "values/compare.h"

#include "platform/cp1252.h"

namespace ql::value {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A name split into its words: the k-th part (k = 0, 1, 2) is word k with the
// blanks after it when another word follows, else the rest of the name from
// that word on. A name with fewer words starts its part at the last word it
// could reach, so a one-word name is its own first, middle and last part.
struct NameParts {
  std::string_view part[3];
  int words = 0;
};

NameParts splitName(std::string_view s) {
  size_t start = 0;
  while (start < s.size() && isBlank(s[start])) ++start;
  s.remove_prefix(start);
  // Word starts, and the end of each word's trailing blanks.
  size_t begins[3] = {0, 0, 0}, ends[3] = {s.size(), s.size(), s.size()};
  NameParts p;
  size_t pos = 0;
  while (pos < s.size()) {
    size_t e = pos;
    while (e < s.size() && !isBlank(s[e])) ++e;
    size_t b = e;
    while (b < s.size() && isBlank(s[b])) ++b;
    if (p.words < 3) {
      begins[p.words] = pos;
      ends[p.words] = b < s.size() ? b : s.size();
    }
    ++p.words;
    pos = b;
  }
  for (int k = 0; k < 3; ++k) {
    int w = p.words == 0 ? 0 : (k < p.words ? k : p.words - 1);
    // A word without a word after it takes the rest of the name.
    size_t end = (w + 1 < p.words) ? ends[w] : s.size();
    p.part[k] = s.substr(begins[w], end - begins[w]);
  }
  return p;
}

}  // namespace

int compareAsName(std::string_view a, std::string_view b) {
  NameParts x = splitName(a), y = splitName(b);
  if (int d = ql::platform::cp1252::compareNoCase(x.part[2], y.part[2])) return d;
  bool x2 = x.words >= 2, y2 = y.words >= 2;
  if (!x2 || !y2) return x2 == y2 ? 0 : (x2 ? 1 : -1);
  if (int d = ql::platform::cp1252::compareNoCase(x.part[0], y.part[0])) return d;
  bool x3 = x.words >= 3, y3 = y.words >= 3;
  if (!x3 || !y3) return x3 == y3 ? 0 : (x3 ? 1 : -1);
  return ql::platform::cp1252::compareNoCase(x.part[1], y.part[1]);
}

// A difference that does not fit 16 bits keeps its sign.
SHORT difference(int a, int b) {
  int d = a - b;
  return static_cast<SHORT>(d > 32767 ? 32767 : d < -32767 ? -32767 : d);
}

SHORT compareDates(const DateRec& a, const DateRec& b) {
  if (a.year != b.year) return difference(a.year, b.year);
  if (a.month != b.month) return difference(a.month, b.month);
  return difference(a.day, b.day);
}

SHORT compareTimes(const TimeRec& a, const TimeRec& b) {
  if (a.hour != b.hour) return difference(a.hour, b.hour);
  if (a.minute != b.minute) return difference(a.minute, b.minute);
  return difference(a.second, b.second);
}

}  // namespace ql::value

extern "C" int COMPAREASNAME(LPCSTR name1, LPCSTR name2) {
  return ql::value::compareAsName(name1 ? name1 : "", name2 ? name2 : "");
}

extern "C" LONG VALUEATOL(LPCSTR text) {
  if (!text) return 0;
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  uint32_t v = 0;
  const char* digits = p;
  while (*p >= '0' && *p <= '9') v = v * 10u + static_cast<uint32_t>(*p++ - '0');
  if (p == digits) return 0;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p) return 0;
  return static_cast<LONG>(negative ? 0u - v : v);
}
