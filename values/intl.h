// The international settings packet of a client: date, time, number and
// currency conventions read from the [intl] section of the Windows profile.
//
// The packet is a byte layout that other libraries read by offset, so the
// structure below keeps the field order and sizes exactly (216 bytes; the
// numbers are 16-bit, the texts end with a zero inside their size).
#pragma once

#include <cstddef>
#include <string>

#include "platform/types.h"

extern "C" {

typedef struct tagINTLPKT {
  SHORT iCountry;      // 0
  SHORT iCurrDigits;   // 2
  SHORT iCurrency;     // 4
  SHORT iDate;         // 6
  SHORT iDigits;       // 8
  SHORT iLzero;        // 10
  SHORT iMeasure;      // 12
  SHORT iNegCurr;      // 14
  SHORT iTime;         // 16: non-zero for a 24-hour clock
  SHORT iTLZero;       // 18: non-zero for hours with a leading zero
  char s1159[3];       // 20: the text of hours before noon
  char s2359[3];       // 23: the text of hours from noon
  char sCountry[64];   // 26
  char sCurrency[4];   // 90
  char sDecimal[2];    // 94
  char sLanguage[64];  // 96
  char sList[2];       // 160
  char sLongDate[32];  // 162
  char sShortDate[16]; // 194
  char sThousand[2];   // 210
  char sTime[2];       // 212
  char sDate[2];       // 214
} INTLPKT;

}  // extern "C"

static_assert(sizeof(INTLPKT) == 216, "INTLPKT layout");
static_assert(offsetof(INTLPKT, s1159) == 20 && offsetof(INTLPKT, sCountry) == 26 &&
                  offsetof(INTLPKT, sCurrency) == 90 && offsetof(INTLPKT, sLanguage) == 96 &&
                  offsetof(INTLPKT, sLongDate) == 162 && offsetof(INTLPKT, sShortDate) == 194 &&
                  offsetof(INTLPKT, sDate) == 214,
              "INTLPKT offsets");

namespace ql::values {

// String-manager ids of the profile section and its keys.
constexpr SHORT kIntlSectionId = 5640;
constexpr SHORT kIntlFirstKeyId = 5618;

// Fills a zeroed packet from the profile. A number is read only when the
// text of its key could be loaded (else it stays 0); a text takes its
// default when its key cannot be loaded, and is cut to its field's size.
void fillIntlPacket(INTLPKT* packet);

// A packet holding the built-in defaults (the values used when the profile
// has no [intl] section).
INTLPKT defaultIntlPacket();

// The client's date format, derived from a short date pattern: "dddd" and
// "ddd" become "dd", "MMMM" becomes "M"; when the pattern names no month by
// name it is lower-cased (so "M" reads as a month number); "yyyy" becomes
// "y". "M/d/yy" gives "m/d/yy", "dd/MM/yyyy" gives "dd/mm/y".
std::string dateFormatFromShortDate(const char* shortDate);

// The client's time format: "h", a second "h" with leading zeros, "24" for a
// 24-hour clock, the separator, "min", the separator, "sec", and " AMPM" when
// there is a morning text. An empty separator is left out.
std::string timeFormatFromIntl(const INTLPKT& packet);

}  // namespace ql::values
