// The international settings packet of a client (INTLPKT, values/value.h):
// date, time, number and currency conventions read from the [intl] section
// of the Windows profile, and the client formats derived from it.
//
// The packet is a byte layout that other libraries read by offset: the
// numbers are 16-bit, the texts end with a zero inside their size.
#pragma once

#include <cstddef>
#include <string>

#include "platform/types.h"
#include "values/value.h"

static_assert(offsetof(INTLPKT, iTLZero) == 18 && offsetof(INTLPKT, s1159) == 20 &&
                  offsetof(INTLPKT, sCountry) == 26 && offsetof(INTLPKT, sCurrency) == 90 &&
                  offsetof(INTLPKT, sLanguage) == 96 && offsetof(INTLPKT, sLongDate) == 162 &&
                  offsetof(INTLPKT, sShortDate) == 194 && offsetof(INTLPKT, sDate) == 214,
              "the settings packet is read by offset");

namespace ql::value {

// String-manager ids of the profile section and its keys.
constexpr SHORT kIntlSectionId = 5640;
constexpr SHORT kIntlFirstKeyId = 5618;

// Fills a zeroed packet from the profile, with the built-in settings
// (ql::value::defaultIntl) as defaults. A number is read only when the text
// of its key could be loaded (else it stays 0); a text takes its default when
// its key cannot be loaded, and is cut to its field's size.
void fillIntlPacket(INTLPKT* packet);

// Gives back the packet that VALUELOADINTLPKT made for the context, and the
// two format values with it (for the owner of the context when it ends).
void releaseIntlPacket(PLCONTEXT* ctx);

// The client's date format, derived from a short date pattern: "dddd" and
// "ddd" become "dd", "MMMM" becomes "M"; when the pattern names no month by
// name it is lower-cased (so "M" reads as a month number); "yyyy" becomes
// "y". "M/d/yy" gives "m/d/yy", "dd/MM/yyyy" gives "dd/mm/y".
std::string dateFormatFromShortDate(const char* shortDate);

// The client's time format: "h", a second "h" with leading zeros, "24" for a
// 24-hour clock, the separator, "min", the separator, "sec", and " AMPM" when
// there is a morning text. An empty separator is left out.
std::string timeFormatFromIntl(const INTLPKT& packet);

}  // namespace ql::value
