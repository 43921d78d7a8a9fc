// Small comparison and number services: names in sorting order, dates and
// times, and the strict text-to-integer conversion.
#pragma once

#include <string_view>

#include "platform/types.h"
#include "values/date.h"

extern "C" {

// Orders two names of the form "first [middle] last": by the last word, then
// the first, then the middle one, shorter names first on ties; words compare
// without case (lstrcmpi). Negative, 0 or positive; a null name is empty.
int COMPAREASNAME(LPCSTR name1, LPCSTR name2);

// Blanks and tabs, an optional sign, decimal digits (accumulated in 32 bits,
// wrapping on overflow), then only blanks and tabs; anything else, or no
// digits, gives 0.
LONG VALUEATOL(LPCSTR text);

}  // extern "C"

namespace ql::value {

int compareAsName(std::string_view a, std::string_view b);

// Signed 16-bit differences: of the years, else the months, else the days
// (the time of day is left out); of the hours, else the minutes, else the
// seconds.
SHORT compareDates(const DateRec& a, const DateRec& b);
SHORT compareTimes(const TimeRec& a, const TimeRec& b);

}  // namespace ql::value
