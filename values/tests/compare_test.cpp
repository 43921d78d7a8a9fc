// Name order, date and time comparison and the strict integer conversion.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "values/compare.h"

namespace {

using ql::value::compareDates;
using ql::value::compareTimes;
using ql::value::DateRec;
using ql::value::TimeRec;

// Covers ordering of names, dates and times and the text to integer conversion, with literal
// expected results. Name comparison promises just a sign, so its results are reduced to -1, 0 or 1
// here before they are compared. The date and time functions return the actual difference of the
// first unequal field, and those tests mostly check the exact number.
int sign(int v) { return (v > 0) - (v < 0); }

// The last word decides first, then the first, then what lies between; case is ignored. A single
// word counts as a last name with nothing before it, so "Smith" precedes "Anne Smith", and a
// missing middle word precedes a present one.
TEST(CompareAsName, PairsOrderByLastThenFirstThenMiddleWord) {
  struct {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"Anne Smith", "John Smith", -1},
      {"Smith", "Anne Smith", -1},
      {"John Smith", "John Q Smith", -1},
      {"John A Smith", "John Q Smith", -1},
      {"Zoe Adams", "Anne Smith", -1},
      {"anne SMITH", "Anne Smith", 0},
      {"  Anne\tSmith", "Anne Smith", -1},  // the tab stays part of the first word's blanks
      {"Anne Smith", "  Anne Smith", 0},     // leading blanks are skipped
      {"Smith", "smith", 0},
      {"", "Smith", -1},
      {"Anne Smith", "Anne Smith-Jones", -1},
      {"John  Smith", "John Smith", 1},      // two blanks belong to the first part
      {"Mary Ann Lee Smith", "Mary Ann Lee Smith", 0},
  };
  for (auto& c : cases) {
    EXPECT_EQ(c.order, sign(COMPAREASNAME(c.a, c.b))) << c.a << " / " << c.b;
    // Swapping the arguments must flip the sign; sorting depends on that symmetry.
    EXPECT_EQ(-c.order, sign(COMPAREASNAME(c.b, c.a))) << c.b << " / " << c.a;
  }
  // A null pointer is ordered like an empty name.
  EXPECT_EQ(0, COMPAREASNAME(nullptr, ""));
  EXPECT_GT(COMPAREASNAME("A", nullptr), 0);
}

TEST(CompareAsName, SortsATableOfNames) {
  std::vector<std::string> names = {"John Q Smith", "Smith", "anne smith", "Bob Adams", "John Smith",
                                    "Adams", "John A Smith", "Carla Brown"};
  // std::sort needs a strict order, so equal names must answer false, which "< 0" provides. No two
  // names in the list compare equal, so just one result is possible.
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return COMPAREASNAME(a.c_str(), b.c_str()) < 0; });
  std::vector<std::string> want = {"Adams", "Bob Adams", "Carla Brown", "Smith", "anne smith",
                                   "John Smith", "John A Smith", "John Q Smith"};
  EXPECT_EQ(want, names);
}

// Blanks around the number are allowed, but anything else after the digits makes the whole result
// 0 instead of ending the number there. Zero is thus also the answer for unusable text, and a
// caller cannot tell "0x10" from "0".
TEST(ValueAtol, StrictDecimalTexts) {
  struct {
    const char* text;
    // Values too large wrap modulo 2^32: 4294967297 gives 1, and 2147483648 gives the smallest
    // LONG.
    LONG value;
  } cases[] = {
      {"12", 12},         {"12  \t", 12},    {"  \t12", 12},       {"12a", 0},
      {"-7", -7},         {"+7", 7},         {"- 7", 0},           {"", 0},
      {"-", 0},           {"  ", 0},         {"1 2", 0},           {"0x10", 0},
      {"2147483647", 2147483647},            {"2147483648", -2147483647 - 1},
      {"4294967296", 0},  {"4294967297", 1}, {"-2147483648", -2147483647 - 1},
  };
  for (auto& c : cases) EXPECT_EQ(c.value, VALUEATOL(c.text)) << c.text;
  EXPECT_EQ(0, VALUEATOL(nullptr));
}

TEST(CompareDatesAndTimes, DifferencesOfTheFirstUnequalField) {
  // The time of day takes no part in comparing dates.
  EXPECT_EQ(0, compareDates(DateRec{2024, 5, 6, 1, 0, 0}, DateRec{2024, 5, 6, 23, 59, 59}));
  // 2021 - 2024 = -3; the later month and day of the first date no longer matter.
  EXPECT_EQ(-3, compareDates(DateRec{2021, 12, 31, 0, 0, 0}, DateRec{2024, 1, 1, 0, 0, 0}));
  EXPECT_EQ(2, compareDates(DateRec{2024, 7, 1, 0, 0, 0}, DateRec{2024, 5, 30, 0, 0, 0}));
  EXPECT_EQ(-29, compareDates(DateRec{2024, 5, 1, 0, 0, 0}, DateRec{2024, 5, 30, 0, 0, 0}));
  // Years far apart keep the sign of their difference.
  EXPECT_GT(compareDates(DateRec{65535, 1, 1, 0, 0, 0}, DateRec{1, 1, 1, 0, 0, 0}), 0);
  // The difference is -39999. Cut to 16 signed bits it would become 25537 and turn positive, so
  // the subtraction needs a wider type.
  EXPECT_LT(compareDates(DateRec{1, 1, 1, 0, 0, 0}, DateRec{40000, 1, 1, 0, 0, 0}), 0);
  EXPECT_EQ(0, compareTimes(TimeRec{1, 2, 3}, TimeRec{1, 2, 3}));
  EXPECT_EQ(-1, compareTimes(TimeRec{1, 59, 59}, TimeRec{2, 0, 0}));
  // 40 - 10 = 30 minutes; the seconds, which would point the other way, are not reached.
  EXPECT_EQ(30, compareTimes(TimeRec{1, 40, 0}, TimeRec{1, 10, 59}));
  EXPECT_EQ(-4, compareTimes(TimeRec{1, 2, 3}, TimeRec{1, 2, 7}));
}

}  // namespace
