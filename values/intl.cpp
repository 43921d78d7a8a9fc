// The international settings packet and the client formats derived from it.
#include "values/intl.h"

#include <cstring>

#include "platform/kernel.h"
#include "ql30utl/strmgr.h"

namespace ql::values {
namespace {

enum class FieldKind { Number, Text };

struct Field {
  FieldKind kind;
  size_t offset;
  size_t size;
  int numberDefault;
  const char* textDefault;
};

// In the order of the key ids 5618 to 5639.
constexpr Field kFields[] = {
    {FieldKind::Number, offsetof(INTLPKT, iCountry), 2, 1, nullptr},
    {FieldKind::Number, offsetof(INTLPKT, iCurrDigits), 2, 2, nullptr},
    {FieldKind::Number, offsetof(INTLPKT, iCurrency), 2, 0, nullptr},
    {FieldKind::Number, offsetof(INTLPKT, iDate), 2, 0, nullptr},
    {FieldKind::Number, offsetof(INTLPKT, iDigits), 2, 2, nullptr},
    {FieldKind::Number, offsetof(INTLPKT, iLzero), 2, 0, nullptr},
    {FieldKind::Number, offsetof(INTLPKT, iMeasure), 2, 1, nullptr},
    {FieldKind::Number, offsetof(INTLPKT, iNegCurr), 2, 0, nullptr},
    {FieldKind::Number, offsetof(INTLPKT, iTime), 2, 0, nullptr},
    {FieldKind::Number, offsetof(INTLPKT, iTLZero), 2, 0, nullptr},
    {FieldKind::Text, offsetof(INTLPKT, s1159), 3, 0, "AM"},
    {FieldKind::Text, offsetof(INTLPKT, s2359), 3, 0, "PM"},
    {FieldKind::Text, offsetof(INTLPKT, sCountry), 64, 0, ""},
    {FieldKind::Text, offsetof(INTLPKT, sCurrency), 4, 0, "$"},
    {FieldKind::Text, offsetof(INTLPKT, sDecimal), 2, 0, "."},
    {FieldKind::Text, offsetof(INTLPKT, sLanguage), 64, 0, "usa"},
    {FieldKind::Text, offsetof(INTLPKT, sList), 2, 0, ","},
    {FieldKind::Text, offsetof(INTLPKT, sLongDate), 32, 0, "dddd, MMMM d, yyyy"},
    {FieldKind::Text, offsetof(INTLPKT, sShortDate), 16, 0, "M/d/yy"},
    {FieldKind::Text, offsetof(INTLPKT, sThousand), 2, 0, ","},
    {FieldKind::Text, offsetof(INTLPKT, sTime), 2, 0, ":"},
    {FieldKind::Text, offsetof(INTLPKT, sDate), 2, 0, "/"},
};
static_assert(sizeof(kFields) / sizeof(kFields[0]) == kIntlSectionId - kIntlFirstKeyId);

BYTE* at(INTLPKT* p, size_t offset) { return reinterpret_cast<BYTE*>(p) + offset; }

void storeNumber(INTLPKT* p, const Field& f, int v) {
  ql::store16(at(p, f.offset), static_cast<WORD>(v));
}

void storeText(INTLPKT* p, const Field& f, const char* text) {
  char* dst = reinterpret_cast<char*>(at(p, f.offset));
  std::memset(dst, 0, f.size);
  std::strncpy(dst, text, f.size - 1);
}

// Finds the first occurrence of a pattern, letters A-Z compared without case.
size_t findNoCase(const std::string& text, const char* pattern) {
  size_t n = std::strlen(pattern);
  if (n == 0 || text.size() < n) return std::string::npos;
  auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
  for (size_t i = 0; i + n <= text.size(); ++i) {
    size_t k = 0;
    while (k < n && fold(text[i + k]) == fold(pattern[k])) ++k;
    if (k == n) return i;
  }
  return std::string::npos;
}

}  // namespace

void fillIntlPacket(INTLPKT* packet) {
  char section[32];
  bool haveSection = LOADRESSTR(kIntlSectionId, section, sizeof section) != 0;
  for (size_t i = 0; i < sizeof(kFields) / sizeof(kFields[0]); ++i) {
    const Field& f = kFields[i];
    char key[32];
    bool haveKey = haveSection && LOADRESSTR(static_cast<SHORT>(kIntlFirstKeyId + i), key, sizeof key) != 0;
    if (f.kind == FieldKind::Number) {
      if (haveKey)
        storeNumber(packet, f, static_cast<SHORT>(GetProfileInt(section, key, f.numberDefault)));
      continue;
    }
    if (!haveKey) {
      storeText(packet, f, f.textDefault);
      continue;
    }
    char* dst = reinterpret_cast<char*>(at(packet, f.offset));
    std::memset(dst, 0, f.size);
    GetProfileString(section, key, f.textDefault, dst, static_cast<int>(f.size));
    dst[f.size - 1] = 0;
  }
}

INTLPKT defaultIntlPacket() {
  INTLPKT p;
  std::memset(&p, 0, sizeof p);
  for (const Field& f : kFields) {
    if (f.kind == FieldKind::Number)
      storeNumber(&p, f, f.numberDefault);
    else
      storeText(&p, f, f.textDefault);
  }
  return p;
}

std::string dateFormatFromShortDate(const char* shortDate) {
  std::string f(shortDate ? shortDate : "");
  size_t at4 = findNoCase(f, "dddd");
  if (at4 != std::string::npos) f.erase(at4, 2);
  size_t at3 = findNoCase(f, "ddd");
  if (at3 != std::string::npos) f.erase(at3, 1);
  size_t month4 = findNoCase(f, "MMMM");
  if (month4 != std::string::npos) f.erase(month4, 3);
  if (month4 == std::string::npos && findNoCase(f, "MMM") == std::string::npos && !f.empty())
    AnsiLowerBuff(f.data(), static_cast<UINT>(f.size()));
  size_t year3 = findNoCase(f, "yyy");
  if (year3 != std::string::npos) f.erase(year3, 3);
  return f;
}

std::string timeFormatFromIntl(const INTLPKT& packet) {
  std::string f = "h";
  if (packet.iTLZero != 0) f += 'h';
  if (packet.iTime != 0) f += "24";
  char sep = packet.sTime[0];
  if (sep) f += sep;
  f += "min";
  if (sep) f += sep;
  f += "sec";
  if (packet.s1159[0]) f += " AMPM";
  return f;
}

}  // namespace ql::values
