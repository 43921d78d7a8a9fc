// The format command: `format date V as F [from G]`, `format time ...` and
// `format [number] V as F`. V takes the text of its value in the format.
//
// Dates and times use the date and time formats of the value layer
// (docs/dates.md); a text is first read as a date or time in the `from`
// format (else the context's own). Numbers use a picture: `0` a digit always
// written, `#` a digit written when needed, `.` the decimal point (written
// as the international decimal separator), `,` before the point groups the
// integer digits by three (with the international thousands separator),
// `%` multiplies by 100; any other character is written as it stands. The
// number is rounded to the picture's decimals. Without a picture a number
// is written as the value layer writes it.
#include "script/format.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "script/executor.h"
#include "values/date.h"
#include "values/typecode.h"
#include "values/value.h"

namespace ql::script {

namespace {

constexpr unsigned BI_FORMATDATE = 167, BI_FORMATTIME = 168, BI_FORMATNUMBER = 169;
constexpr size_t kMaxPicture = 64;
constexpr int kMaxDecimals = 15;
constexpr WORD ERR_NOTNUMBER = ql::value::ERR_NOTNUMBER;

bool textOf(BuiltinCall& c, VALUE v, std::string* out) {
  out->clear();
  if (v == VALUE_EMPTY) return true;
  const char* p = nullptr;
  DWORD n = 0;
  if (!c.text(v, &p, &n)) return false;
  out->assign(p ? p : "", n);
  return true;
}

VALUE newText(PLCONTEXT* ctx, const std::string& s) {
  VALUE v = VALUE_EMPTY;
  if (!s.empty()) VALUENEWSTRING(ctx, &v, s.data(), static_cast<DWORD>(s.size()));
  return v;
}

// The script's date or time format (`sysdateformat`), else the client's.
VALUE contextFormat(PLCONTEXT* ctx, bool time) {
  VALUE v = time ? ctx->vTimeFormat : ctx->vDateFormat;
  if (v != VALUE_NULLREF && v != VALUE_EMPTY) return v;
  return time ? VALUETIMEFORMAT(ctx) : VALUEDATEFORMAT(ctx);
}

// A date or time value: itself, or a text read in the given format.
bool dateOrTime(BuiltinCall& c, VALUE v, VALUE from, bool time, VALUE* out) {
  WORD kind = time ? VK_TIME : VK_DATE;
  if (VALUEKIND(v) == kind) {
    *out = v;
    return true;
  }
  std::string t, f;
  if (!textOf(c, v, &t) || !textOf(c, from, &f)) return false;
  if (f.empty() && !textOf(c, contextFormat(c.ctx, time), &f)) return false;
  BYTE record[DATEREC_SIZE] = {};
  BOOL ok = time ? PSTRTOTIMEWITHFMT(c.ctx, record, t.c_str(), f.c_str())
                 : PSTRTODATEWITHFMT(c.ctx, record, t.c_str(), f.c_str());
  if (!ok) return false;
  return (time ? VALUENEWTIME(c.ctx, out, record) : VALUENEWDATE(c.ctx, out, record)) != FALSE;
}

// (value, format, from) -> the text.
template <bool Time>
DWORD formatDateOrTime(BuiltinCall& c) {
  VALUE from = c.pop32();
  VALUE format = c.pop32();
  VALUE v = c.pop32();
  if (c.ctx->err.wClass || !validValue(v) || !validValue(format) || !validValue(from)) return VALUE_EMPTY;
  VALUE d = VALUE_EMPTY;
  if (!dateOrTime(c, v, from, Time, &d)) return VALUE_EMPTY;
  VALUE f = format == VALUE_EMPTY ? contextFormat(c.ctx, Time) : format;
  VALUE out = VALUE_EMPTY;
  BOOL ok = Time ? STRINGFROMTIMEWITHFMT(f, d, &out, c.ctx) : STRINGFROMDATEWITHFMT(f, d, &out, c.ctx);
  return ok ? out : VALUE_EMPTY;
}

// The number written by a picture.
std::string byPicture(double x, const std::string& pic, char decimal, char thousand) {
  size_t point = pic.find('.');
  size_t intEnd = point == std::string::npos ? pic.size() : point;
  // The picture's digit places.
  size_t first = pic.find_first_of("0#"), lastInt = std::string::npos;
  for (size_t i = 0; i < intEnd; ++i)
    if (pic[i] == '0' || pic[i] == '#') lastInt = i;
  int minInt = 0, decimals = 0, minDecimals = 0;
  bool group = false, percent = pic.find('%') != std::string::npos;
  for (size_t i = 0; i < intEnd; ++i) {
    if (pic[i] == '0') ++minInt;
    if (pic[i] == ',' && first != std::string::npos && i > first && i < lastInt) group = true;
  }
  size_t lastDec = std::string::npos;
  if (point != std::string::npos)
    for (size_t i = point + 1; i < pic.size() && (pic[i] == '0' || pic[i] == '#'); ++i) {
      ++decimals;
      if (pic[i] == '0') minDecimals = decimals;
      lastDec = i;
    }
  decimals = std::min(decimals, kMaxDecimals);
  if (percent) x *= 100;
  bool negative = x < 0;
  char digits[400];
  std::snprintf(digits, sizeof digits, "%.*f", decimals, std::fabs(x));
  std::string all = digits;
  size_t dot = all.find('.');
  std::string ip = all.substr(0, dot), dp = dot == std::string::npos ? "" : all.substr(dot + 1);
  while (static_cast<int>(dp.size()) > minDecimals && !dp.empty() && dp.back() == '0') dp.pop_back();
  if (ip == "0" && minInt == 0) ip.clear();
  while (static_cast<int>(ip.size()) < minInt) ip.insert(ip.begin(), '0');
  if (group)
    for (int i = static_cast<int>(ip.size()) - 3; i > 0; i -= 3) ip.insert(ip.begin() + i, thousand);
  std::string number = ip;
  if (!dp.empty()) number += decimal + dp;
  if (number.empty()) number.assign(1, '0');
  if (negative && number.find_first_not_of("0.,") != std::string::npos) number.insert(number.begin(), '-');
  // The picture's text before its first digit place and after its last.
  size_t lastPlace = lastDec != std::string::npos ? lastDec : (point != std::string::npos ? point : lastInt);
  std::string before = first == std::string::npos ? pic : pic.substr(0, first);
  std::string after = lastPlace == std::string::npos || lastPlace + 1 >= pic.size() ? "" : pic.substr(lastPlace + 1);
  return before + number + after;
}

// (value, format, from, word) -> the text.
DWORD formatNumber(BuiltinCall& c) {
  c.pop16();
  VALUE from = c.pop32();
  VALUE format = c.pop32();
  VALUE v = c.pop32();
  (void)from;
  if (c.ctx->err.wClass || !validValue(v) || !validValue(format)) return VALUE_EMPTY;
  std::string pic;
  if (!textOf(c, format, &pic)) return VALUE_EMPTY;
  if (pic.empty()) {
    VALUE t = VALUE_EMPTY;
    if (!VALUETOSTRING(c.ctx, &t, v)) return VALUE_EMPTY;
    return t;
  }
  if (pic.size() > kMaxPicture) pic.resize(kMaxPicture);
  BYTE native[VALUE_NATIVE_MAX] = {};
  constexpr WORD kAccumulatorType = 33;
  if (!VALUECONVERTTOC(c.ctx, kAccumulatorType, native, v)) {
    if (!c.ctx->err.wClass) CDBSETPLERR(c.ctx, 3, ERR_NOTNUMBER, v);
    return VALUE_EMPTY;
  }
  double x = loadAccumulator(native).value();
  if (!std::isfinite(x)) {
    CDBSETPLERR(c.ctx, 3, ERR_NOTNUMBER, v);
    return VALUE_EMPTY;
  }
  char decimal = '.', thousand = ',';
  if (!c.ctx->lpIntl) VALUELOADINTLPKT(c.ctx);
  if (const INTLPKT* k = c.ctx->lpIntl) {
    if (k->sDecimal[0]) decimal = k->sDecimal[0];
    if (k->sThousand[0]) thousand = k->sThousand[0];
  }
  return newText(c.ctx, byPicture(x, pic, decimal, thousand));
}

}  // namespace

void installFormat() {
  setBuiltin(BI_FORMATDATE, formatDateOrTime<false>);
  setBuiltin(BI_FORMATTIME, formatDateOrTime<true>);
  setBuiltin(BI_FORMATNUMBER, formatNumber);
}

}  // namespace ql::script
