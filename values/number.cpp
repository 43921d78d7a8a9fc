// Numeric values: integers in the word (kind 2), heap longs (kind 11), heap
// numbers (kind 10) and number constants of handler code and the
// interpreter's stack (kinds 5 and 7); the number text and the parsing of
// number texts. Nothing here depends on the process locale: the point is
// always "." and digits come from exact conversions.
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "values/value.h"
#include "values/value_internal.h"

namespace ql::value {

namespace {

constexpr UINT kWorkBuffer = 500;   // cleaned number texts
constexpr UINT kNumberBuffer = 128; // number texts of values

// The table is fetched once and kept in the shared state. Both lookups below go through here, and
// they cast the char to BYTE first, because a signed char above 127 would index before the table.
const CHARINFO* charInfo() {
  if (!state().charInfo) state().charInfo = GETCHARINFO();
  return state().charInfo;
}

BYTE folded(char c) { return charInfo()[static_cast<BYTE>(c)].bFold; }
bool hasFlag(char c, BYTE flag) { return (charInfo()[static_cast<BYTE>(c)].bFlags & flag) != 0; }

// The user's settings are loaded on first use; if none are there after that, the default currency
// mark serves, so callers get a mark either way.
const char* currencyOf(PLCONTEXT* ctx) {
  if (!ctx->lpIntl) VALUELOADINTLPKT(ctx);
  return ctx->lpIntl ? ctx->lpIntl->sCurrency : defaultIntl().sCurrency;
}

// Matches the currency mark at p (bytes compared by their folded form).
// Answers 0 when the first byte differs, 1 when only the first byte
// matches, 2 when the whole mark does; *len receives the bytes to skip.
int matchMark(const char* p, const char* end, const char* mark, size_t* len) {
  // A null or empty mark matches nothing, so a setting without currency is simply ignored.
  if (!mark || !*mark || p >= end || folded(*p) != folded(mark[0])) return 0;
  size_t m = std::strlen(mark);
  size_t i = 1;
  while (i < m && p + i < end && folded(p[i]) == folded(mark[i])) ++i;
  *len = i == m ? m : 1;
  // With the mark "kr", "kr5" answers 2 and skips two bytes, while "k5" answers 1 and skips one. A
  // one-byte mark answers 2 at once.
  return i == m ? 2 : 1;
}

// Besides the class 4 error, this raises a flag in the shared state, so a rejected text can be
// told from other failures.
void reject(PLCONTEXT* ctx, const char* text) {
  state().fNumberRejected = true;
  CDBSETPLERR(ctx, 4, ERR_NOTNUMBER, reinterpret_cast<uintptr_t>(text));
}

// The cleaner over a text of known length; `shown` is what a rejection quotes.
char* cleanNumber(PLCONTEXT* ctx, char* buffer, UINT size, const char* text, size_t length,
                  const char* currency, UINT radix, const char* shown) {
  // An unusable buffer answers null without recording an error, unlike the rejections below.
  if (!buffer || size == 0) return nullptr;
  const char* p = text ? text : "";
  // Each byte written below uses up a byte of input, so limiting the input to size - 1 leaves room
  // for the final 0. A longer text is read only up to that limit.
  const char* end = p + std::min<size_t>(text ? length : 0, size - 1u);
  char* w = buffer;
  auto blanks = [&] {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
  };
  auto fail = [&]() -> char* {
    reject(ctx, shown);
    return nullptr;
  };

  // Set once a whole currency mark or a "%" has been taken; a second one is refused. A mark
  // matched by its first byte only is skipped but does not count, so with "kr" the text "k5%"
  // cleans to "5".
  bool mark = false;
  size_t skip = 0;
  blanks();
  if (int m = matchMark(p, end, currency, &skip)) {
    p += skip;
    mark = m == 2;
  }
  // The percent sign is dropped without scaling: "5%" cleans to "5", not to 0.05.
  if (p < end && *p == '%') {
    if (mark) return fail();
    ++p;
    mark = true;
  }
  blanks();
  // The sign comes after a leading mark: "$-5" is accepted with the mark "$", "-$5" is not. Blanks
  // after the sign are dropped, so "- 5" gives "-5".
  if (p < end && (*p == '+' || *p == '-')) *w++ = *p++;
  blanks();

  bool digit = false, point = false, kept = false;
  char* pointAt = nullptr;
  // The prefix is recognised only for radix 0 and is written in lower case. "0x" with no digit
  // after it fails at the end, since the 0 of the prefix does not set `digit`.
  if (radix == 0 && end - p >= 2 && p[0] == '0' && folded(p[1]) == 'x') {
    *w++ = '0';
    *w++ = 'x';
    p += 2;
    while (p < end && hasFlag(*p, CI_HEXDIGIT)) {
      *w++ = *p++;
      digit = true;
    }
  } else if (radix == 0) {
    // This loop only collects characters that may occur in a decimal number; their order is
    // checked by the later conversion. "1-2" passes here and is refused by decimalText or
    // integerText.
    while (p < end) {
      char c = *p;
      if (c >= '0' && c <= '9') {
        digit = true;
        // `kept` records that something after the point matters: a digit other than 0 here, or an
        // exponent below. "12.00" is cut to "12", "12.50" stays whole, and "1.0e5" keeps its
        // exponent.
        if (point && c > '0') kept = true;
      } else if (c == '.' || c == 'E' || c == 'e') {
        if (point && c != '.') kept = true;
        if (!point) {
          point = true;
          if (c == '.') pointAt = w;
        } else if (c == '.' && !pointAt) {
          pointAt = w;
        }
      } else if (c != '+' && c != '-') {
        break;
      }
      *w++ = c;
      ++p;
    }
  } else {
    // A radix other than 16, 8 or 2 reads decimal digits. No point, exponent or prefix is accepted
    // on this path.
    BYTE flag = radix == 16 ? CI_HEXDIGIT : radix == 8 ? CI_OCTDIGIT : radix == 2 ? CI_BINDIGIT : CI_DIGIT;
    while (p < end && hasFlag(*p, flag)) {
      *w++ = *p++;
      digit = true;
    }
  }

  blanks();
  if (int m = matchMark(p, end, currency, &skip)) {
    // Marks may stand before or after the number but not on both sides: "$5$" and "$5%" are
    // refused.
    if (m == 2 && mark) return fail();
    p += skip;
    mark = mark || m == 2;
  }
  if (p < end && *p == '%') {
    if (mark) return fail();
    ++p;
  }
  blanks();
  // Anything left over, as in "12abc", or a text without a digit, such as a lone mark, is
  // rejected.
  if (p != end || !digit) return fail();
  // A point with nothing but zeros after it (and no exponent) is dropped with them.
  if (pointAt && !kept) w = pointAt;
  *w = 0;
  return buffer;
}

// Converts an integer text of the given radix (an optional sign, "0x" for
// radix 16 when allowed) into a signed 32-bit number.
bool integerText(const char* s, UINT radix, bool prefix, LONG* out) {
  bool neg = false;
  if (*s == '+' || *s == '-') neg = *s++ == '-';
  if (prefix && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s += 2;
  const char* end = s + std::strlen(s);
  if (s == end) return false;
  // The magnitude is read unsigned in 64 bits, so that the 2147483648 of "-2147483648" can be held
  // before the sign is applied.
  unsigned long long mag = 0;
  auto r = std::from_chars(s, end, mag, static_cast<int>(radix));
  if (r.ptr != end || r.ec != std::errc()) return false;
  long long n = neg ? -static_cast<long long>(mag) : static_cast<long long>(mag);
  // The magnitude is tested as well as the signed number: 18446744073709551615 would turn into -1
  // in the cast and pass the range alone. "0x80000000" is refused too, since hex texts follow the
  // same signed range.
  if (mag > 0x80000000ull || n < INT32_MIN || n > INT32_MAX) return false;
  *out = static_cast<LONG>(n);
  return true;
}

// Looks past a sign, as integerText does, so "-0x1F" is taken as hex by both.
bool hexText(const char* s) {
  if (*s == '+' || *s == '-') ++s;
  return s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
}

// A decimal floating-point text, read exactly (round to nearest). A text
// too large for a double is refused; a tiny one gives the nearest double.
bool decimalText(const char* s, double* out) {
  // The sign is taken off by hand because from_chars does not accept a "+".
  bool neg = false;
  if (*s == '+') ++s;
  else if (*s == '-') neg = true, ++s;
  // from_chars would also read "inf", "nan" and a second minus sign; this test keeps them out.
  if (!((*s >= '0' && *s <= '9') || *s == '.')) return false;
  const char* end = s + std::strlen(s);
  double d = 0;
  auto r = std::from_chars(s, end, d, std::chars_format::general);
  if (r.ptr != end) return false;
  if (r.ec == std::errc::result_out_of_range) {
    // Out of range either way: above the largest double, or below the smallest.
    const char* e = std::strpbrk(s, "eE");
    // The exponent plus the count of digits before the point tells the side: "1e400" gives 401 and
    // is refused, "1e-400" gives -399 and becomes 0.
    long exp = 0;
    if (e) std::from_chars(e[1] == '+' ? e + 2 : e + 1, end, exp);
    // Digits before the point decide which side of 1 the mantissa lies on.
    const char* q = s;
    while (*q == '0') ++q;
    long lead = 0;
    for (const char* t = q; *t >= '0' && *t <= '9'; ++t) ++lead;
    if (exp + lead > 0) return false;
    d = 0;
  } else if (r.ec != std::errc()) {
    return false;
  }
  *out = neg ? -d : d;
  return true;
}

bool textOf(PLCONTEXT* ctx, VALUE v, const char** p, DWORD* n) { return stringView(ctx, v, p, n); }

// Parses a string value as a number text (radix 0).
bool parseDouble(PLCONTEXT* ctx, VALUE text, double* out) {
  // LPSTRTODOUBLE wants a text ending in 0, so the bytes are copied to a local buffer first, at
  // most 499 of them.
  const char* p = nullptr;
  DWORD n = 0;
  if (!textOf(ctx, text, &p, &n)) return false;
  // Heap strings may hold a 0 byte; the number text ends there.
  n = static_cast<DWORD>(strnlen(p, n));
  char shown[kWorkBuffer];
  size_t k = std::min<size_t>(n, sizeof shown - 1);
  std::memcpy(shown, p, k);
  shown[k] = 0;
  return LPSTRTODOUBLE(ctx, out, shown, 0) != 0;
}

// ---- Method pieces -------------------------------------------------------------------

BOOL newDecimalString(PLCONTEXT* ctx, VALUE* out, LONG n) {
  char buf[16];
  // to_chars writes no final 0, so the length is passed along. The longest text, "-2147483648",
  // has 11 characters.
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  return VALUENEWSTRING(ctx, out, buf, static_cast<UINT>(r.ptr - buf));
}

BOOL integerToString(PLCONTEXT* ctx, VALUE* out, VALUE v) { return newDecimalString(ctx, out, VALUEINT(v)); }

// Answers only numbers that fit in the word. A text the cleaner rejects has already recorded class
// 4 when the class 3 error is set here; one that is merely out of range records class 3 alone.
BOOL integerFromString(PLCONTEXT* ctx, VALUE* out, VALUE text, DWORD) {
  LONG n = 0;
  if (!VALUEPARSELONG(ctx, &n, text) || n < VALUE_INT_MIN || n > VALUE_INT_MAX) {
    CDBSETPLERR(ctx, 3, ERR_INTRANGE, text);
    return FALSE;
  }
  *out = VALUEFROMINT(n);
  return TRUE;
}

// Same limits as integerFromString, but the number goes to the caller's memory as 32 bits. A
// buffer under 4 bytes gives the same error as a bad text.
BOOL integerToC(PLCONTEXT* ctx, void* out, DWORD cbOut, VALUE text, DWORD) {
  LONG n = 0;
  if (!VALUEPARSELONG(ctx, &n, text) || n < VALUE_INT_MIN || n > VALUE_INT_MAX || cbOut < 4) {
    CDBSETPLERR(ctx, 3, ERR_INTRANGE, text);
    return FALSE;
  }
  ql::store32(static_cast<BYTE*>(out), static_cast<DWORD>(n));
  return TRUE;
}

// The data of a word integer is the number itself, sign-extended to pointer width, not an address.
uintptr_t integerData(HEAP*, VALUE v) { return static_cast<uintptr_t>(static_cast<intptr_t>(VALUEINT(v))); }

LONG longOf(PLCONTEXT* ctx, VALUE v) {
  return static_cast<LONG>(ql::load32(static_cast<const BYTE*>(HEAPVALUETOPOINTER(ctx->lpHeap, v))));
}

BOOL longToString(PLCONTEXT* ctx, VALUE* out, VALUE v) { return newDecimalString(ctx, out, longOf(ctx, v)); }

// The result is a heap long even for a small number: "5" gives kind 11 here, whereas
// VALUENEWFROMLONG would choose the word.
BOOL longFromString(PLCONTEXT* ctx, VALUE* out, VALUE text, DWORD) {
  LONG n = 0;
  if (!VALUEPARSELONG(ctx, &n, text)) {
    CDBSETPLERR(ctx, 3, ERR_LONGRANGE, text);
    return FALSE;
  }
  return VALUENEWLONG(ctx, out, n);
}

BOOL longToC(PLCONTEXT* ctx, void* out, DWORD cbOut, VALUE text, DWORD) {
  LONG n = 0;
  if (!VALUEPARSELONG(ctx, &n, text) || cbOut < 4) {
    CDBSETPLERR(ctx, 3, ERR_LONGRANGE, text);
    return FALSE;
  }
  ql::store32(static_cast<BYTE*>(out), static_cast<DWORD>(n));
  return TRUE;
}

// VALUENEWLONG allocates in the context's current frame, so the scope must be open around it for
// the copy to land in nFrame.
BOOL longCopy(PLCONTEXT* ctx, WORD nFrame, VALUE* out, VALUE v) {
  LONG n = longOf(ctx, v);
  FrameScope scope(ctx, nFrame);
  return VALUENEWLONG(ctx, out, n);
}

// The saved form is the bare 4 bytes, without a kind. This size, longSave and longLoad must change
// together.
DWORD longSavedSize(PLCONTEXT*, VALUE) { return 4; }

BOOL longSave(PLCONTEXT* ctx, VALUE v, const VALUESTREAM* s) {
  if (!room(ctx, s, 4)) return FALSE;
  ql::store32(s->lpPos, static_cast<DWORD>(longOf(ctx, v)));
  return TRUE;
}

BOOL longLoad(PLCONTEXT* ctx, const VALUESTREAM* s, WORD, VALUE* out, DWORD* used) {
  if (!available(ctx, s, 4)) return FALSE;
  if (!VALUENEWLONG(ctx, out, static_cast<LONG>(ql::load32(s->lpPos)))) return FALSE;
  *used = 4;
  return TRUE;
}

// The double of a number value of kind 5, 7 or 10.
bool doubleOf(PLCONTEXT* ctx, VALUE v, double* d) {
  // A heap number is read from its object; kinds 5 and 7 are looked up as 8-byte constants, which
  // may fail.
  const BYTE* p = VALUEKIND(v) == VK_NUMBER ? static_cast<const BYTE*>(HEAPVALUETOPOINTER(ctx->lpHeap, v))
                                            : constantData(ctx, v, 8);
  if (!p) return false;
  // Copied bytewise, so the address need not be aligned for a double.
  std::memcpy(d, p, 8);
  return true;
}

BOOL numberToString(PLCONTEXT* ctx, VALUE* out, VALUE v) {
  double d = 0;
  return doubleOf(ctx, v, &d) && VALUEFORMATNUMBER(ctx, out, d);
}

BOOL numberFromString(PLCONTEXT* ctx, VALUE* out, VALUE text, DWORD) {
  // The empty value is refused here with class 3; other texts that are no number get class 4 from
  // the parser.
  if (text == VALUE_EMPTY) {
    CDBSETPLERR(ctx, 3, ERR_NOTNUMBER, text);
    return FALSE;
  }
  double d = 0;
  return parseDouble(ctx, text, &d) && VALUENEWDOUBLE(ctx, out, d);
}

BOOL numberToC(PLCONTEXT* ctx, void* out, DWORD cbOut, VALUE text, DWORD) {
  if (text == VALUE_EMPTY) {
    CDBSETPLERR(ctx, 3, ERR_NOTNUMBER, text);
    return FALSE;
  }
  double d = 0;
  // A buffer under 8 bytes fails before the text is parsed, and no error is recorded.
  if (cbOut < 8 || !parseDouble(ctx, text, &d)) return FALSE;
  std::memcpy(out, &d, 8);
  return TRUE;
}

// Kinds 5 and 7 cannot be made from a text; this entry refuses without an error.
BOOL noFromString(PLCONTEXT*, VALUE*, VALUE, DWORD) { return FALSE; }

uintptr_t stackNumberData(HEAP*, VALUE) { return 0; }

// Whatever the source kind, the copy is a heap number, so a copied constant no longer depends on
// the code or stack it came from.
BOOL numberCopy(PLCONTEXT* ctx, WORD nFrame, VALUE* out, VALUE v) {
  double d = 0;
  if (!doubleOf(ctx, v, &d)) return FALSE;
  FrameScope scope(ctx, nFrame);
  return VALUENEWDOUBLE(ctx, out, d);
}

// Answers 0 when the constant cannot be read; numberSave fails in the same case.
DWORD numberSavedSize(PLCONTEXT* ctx, VALUE v) {
  double d = 0;
  return doubleOf(ctx, v, &d) ? 8 : 0;
}

BOOL numberSave(PLCONTEXT* ctx, VALUE v, const VALUESTREAM* s) {
  double d = 0;
  if (!doubleOf(ctx, v, &d) || !room(ctx, s, 8)) return FALSE;
  std::memcpy(s->lpPos, &d, 8);
  return TRUE;
}

// Serves all three floating-point tables, so a saved constant comes back as a heap number. `used`
// is set only once the value exists.
BOOL numberLoad(PLCONTEXT* ctx, const VALUESTREAM* s, WORD, VALUE* out, DWORD* used) {
  if (!available(ctx, s, 8)) return FALSE;
  double d = 0;
  std::memcpy(&d, s->lpPos, 8);
  if (!VALUENEWDOUBLE(ctx, out, d)) return FALSE;
  *used = 8;
  return TRUE;
}

}  // namespace

// The entries are positional. Word integers own no heap object, so copying, saving and loading use
// the shared word routines.
const VALUEMETHODS kIntegerMethods = {VCLASS_NUMBER,     integerToString, integerFromString,
                                      integerData,       integerToC,      copyWordUnchanged,
                                      VALUEVALIDATEDEFAULT, wordSavedSize, wordLoad,
                                      wordSave};
const VALUEMETHODS kHeapLongMethods = {VCLASS_NUMBER,     longToString, longFromString, heapDataPointer,
                                       longToC,           longCopy,     VALUEVALIDATEDEFAULT,
                                       longSavedSize,     longLoad,     longSave};
const VALUEMETHODS kHeapNumberMethods = {VCLASS_NUMBER,     numberToString, numberFromString, heapDataPointer,
                                         numberToC,         numberCopy,     VALUEVALIDATEDEFAULT,
                                         numberSavedSize,   numberLoad,     numberSave};
// Differs from the heap number's table only in refusing texts and in where the data pointer comes
// from.
const VALUEMETHODS kCodeNumberMethods = {VCLASS_NUMBER,     numberToString, noFromString, codeConstantAddress,
                                         numberToC,         numberCopy,     VALUEVALIDATEDEFAULT,
                                         numberSavedSize,   numberLoad,     numberSave};
const VALUEMETHODS kStackNumberMethods = {VCLASS_NUMBER,     numberToString, noFromString, stackNumberData,
                                          numberToC,         numberCopy,     VALUEVALIDATEDEFAULT,
                                          numberSavedSize,   numberLoad,     numberSave};

}  // namespace ql::value

using namespace ql::value;

extern "C" {

// Without a heap, or when the allocation fails, this answers FALSE and leaves *out as it was. The
// object belongs to the context's current frame.
BOOL VALUENEWLONG(PLCONTEXT* ctx, VALUE* out, LONG n) {
  auto* p = ctx->lpHeap ? static_cast<BYTE*>(HEAPALLOC(ctx->lpHeap, ctx->nFrame, VK_LONG, 4)) : nullptr;
  if (!p) return FALSE;
  ql::store32(p, static_cast<DWORD>(n));
  *out = HEAPPOINTERTOVALUE(ctx->lpHeap, p);
  return TRUE;
}

BOOL VALUENEWDOUBLE(PLCONTEXT* ctx, VALUE* out, double d) {
  auto* p = ctx->lpHeap ? static_cast<BYTE*>(HEAPALLOC(ctx->lpHeap, ctx->nFrame, VK_NUMBER, 8)) : nullptr;
  if (!p) return FALSE;
  std::memcpy(p, &d, 8);
  *out = HEAPPOINTERTOVALUE(ctx->lpHeap, p);
  return TRUE;
}

// Numbers that fit in the word need no allocation, so that path cannot fail.
BOOL VALUENEWFROMLONG(PLCONTEXT* ctx, VALUE* out, LONG n) {
  if (n >= VALUE_INT_MIN && n <= VALUE_INT_MAX) {
    *out = VALUEFROMINT(n);
    return TRUE;
  }
  return VALUENEWLONG(ctx, out, n);
}

// Picks the smallest form that holds d exactly: 3.0 becomes a word integer, 2.5 rounds to 3,
// differs from d and stays a heap number.
BOOL VALUENEWFROMDOUBLE(PLCONTEXT* ctx, VALUE* out, double d) {
  LONG n = 0;
  BOOL rounded;
  {
    // A number too large for a LONG is no error here, so VALUEROUND is kept from reporting it.
    QuietScope quiet;
    rounded = VALUEROUND(ctx, &n, d, TRUE);
  }
  if (rounded && static_cast<double>(n) == d) {
    // These limits are written out, not taken from VALUE_INT_MIN and VALUE_INT_MAX: 33554431
    // becomes a heap long, and 2147483647 falls past the next test and becomes a heap number.
    if (n >= -33554431 && n <= 33554430) {
      *out = VALUEFROMINT(n);
      return TRUE;
    }
    if (n >= -2147483647 && n <= 2147483646) return VALUENEWLONG(ctx, out, n);
  }
  return VALUENEWDOUBLE(ctx, out, d);
}

BOOL VALUEROUND(PLCONTEXT* ctx, LONG* out, double x, BOOL fSigned) {
  // NaN must be caught first: it compares false with both limits below and would reach the integer
  // cast.
  if (std::isnan(x)) {
    if (state().fReportErrors && !ctx->fNoErrors) {
      VALUE v = 0;
      if (VALUENEWDOUBLE(ctx, &v, x)) CDBSETPLERR(ctx, 3, ERR_OUTOFRANGE, v);
    }
    return FALSE;
  }
  // The distance to the ceiling is taken in extended precision, so that it
  // is exact: 0.49999999999999994 rounds to 0, not to 1.
  long double i = std::ceil(static_cast<long double>(x));
  // In this mode a number with a fraction fails, and no error is recorded.
  if (ctx->fExactIntegers && static_cast<long double>(x) != i) return FALSE;
  // Halves go up: 2.5 gives 3 and -2.5 gives -2, while 2.4 lies 0.6 below its ceiling and gives 2.
  long double r = (i - static_cast<long double>(x) > 0.5L) ? i - 1 : i;
  // The range is checked on the rounded result.
  long double lo = fSigned ? -2147483648.0L : 0.0L;
  long double hi = fSigned ? 2147483647.0L : 4294967295.0L;
  // 2147483647.4 is accepted because it rounds to the limit. Infinities also end here, and the
  // error shows the rounded number.
  if (r < lo || r > hi) {
    if (state().fReportErrors && !ctx->fNoErrors) {
      VALUE v = 0;
      if (VALUENEWDOUBLE(ctx, &v, static_cast<double>(r))) CDBSETPLERR(ctx, 3, ERR_OUTOFRANGE, v);
    }
    return FALSE;
  }
  // An unsigned result keeps its bits: 4294967295 arrives in *out as -1, and the caller must read
  // it as a DWORD.
  if (fSigned) *out = static_cast<LONG>(r);
  else *out = static_cast<LONG>(static_cast<DWORD>(r));
  return TRUE;
}

LPSTR VALUECLEANNUMBER(PLCONTEXT* ctx, LPSTR buffer, UINT size, LPCSTR text, LPCSTR currency, UINT radix) {
  return cleanNumber(ctx, buffer, size, text, text ? std::strlen(text) : 0, currency, radix, text);
}

// Works in two stages, cleaning and then converting; *out is written only if both succeed.
BOOL LPSTRTODOUBLE(PLCONTEXT* ctx, double* out, LPCSTR text, UINT radix) {
  const char* currency = currencyOf(ctx);
  char clean[kWorkBuffer];
  if (!cleanNumber(ctx, clean, sizeof clean, text, text ? std::strlen(text) : 0, currency, radix, text))
    return FALSE;
  bool ok;
  double d = 0;
  // Only radix 0 without "0x" can give a fraction. Every other case goes through integerText and
  // is held to the signed 32-bit range.
  if (radix == 0 && !hexText(clean)) {
    ok = decimalText(clean, &d);
  } else {
    LONG n = 0;
    ok = integerText(clean, radix == 0 ? 16 : radix, radix == 0, &n);
    d = n;
  }
  if (!ok) {
    // A failure at this stage quotes the cleaned text, while one in the cleaner quotes the text as
    // given.
    reject(ctx, clean);
    return FALSE;
  }
  *out = d;
  return TRUE;
}

// Only the cleaner's rejections record an error; the empty value and a failed conversion just
// answer FALSE, and the callers above add their own. "12.00" gives 12, but "12.5" and "1e3" are
// refused.
BOOL VALUEPARSELONG(PLCONTEXT* ctx, LONG* out, VALUE text) {
  if (text == VALUE_EMPTY) return FALSE;
  const char* p = nullptr;
  DWORD n = 0;
  if (!stringView(ctx, text, &p, &n)) return FALSE;
  n = static_cast<DWORD>(strnlen(p, n));
  char shown[kWorkBuffer];
  size_t k = std::min<size_t>(n, sizeof shown - 1);
  std::memcpy(shown, p, k);
  shown[k] = 0;
  char clean[kWorkBuffer];
  if (!cleanNumber(ctx, clean, sizeof clean, shown, k, currencyOf(ctx), 0, shown)) return FALSE;
  bool hex = hexText(clean);
  return integerText(clean, hex ? 16 : 10, hex, out) ? TRUE : FALSE;
}

UINT VALUENUMBERTEXT(double d, LPSTR buffer, UINT size) {
  if (!buffer || size == 0) return 0;
  char text[64];
  char* w = text;
  if (std::isnan(d)) {
    std::strcpy(text, "NAN");
    w = text + 3;
  } else if (std::isinf(d)) {
    std::strcpy(text, d < 0 ? "-INF" : "INF");
    w = text + (d < 0 ? 4 : 3);
  } else {
    // Sixteen significant digits, rounded, and the decimal exponent.
    char digits[16];
    // Zero keeps the exponent -1, so the fixed form writes "0." and zeros, which are trimmed to
    // "0". Minus zero gives the same text, without a sign.
    int e = -1;
    if (d == 0) {
      std::memset(digits, '0', sizeof digits);
    } else {
      char sci[32];
      auto r = std::to_chars(sci, sci + sizeof sci, std::fabs(d), std::chars_format::scientific, 15);
      *r.ptr = 0;
      // The text has the form d.ddddddddddddddde+XX: one digit, the point, 15 digits, the "e" at
      // 17 and the exponent's sign at 18. A "+" is skipped because from_chars refuses it.
      digits[0] = sci[0];
      std::memcpy(digits + 1, sci + 2, 15);
      std::from_chars(sci[18] == '+' ? sci + 19 : sci + 18, r.ptr, e);
      if (d < 0) *w++ = '-';
    }
    // Places beyond the sixteen digits read as 0, so 123456789012345678 comes out as
    // 123456789012345700.
    auto digitAt = [&](int i) { return i >= 0 && i < 16 ? digits[i] : '0'; };
    // 0.5 has exponent -1 and is written in fixed form; 0.05 has -2 and gets an exponent.
    bool fixed = e >= -1 && e <= 19;
    if (fixed) {
      if (e < 0) *w++ = '0';
      for (int i = 0; i <= e; ++i) *w++ = digitAt(i);
      *w++ = '.';
      for (int i = e + 1; i <= 19; ++i) *w++ = digitAt(i);
    } else {
      *w++ = digitAt(0);
      *w++ = '.';
      for (int i = 1; i <= 20; ++i) *w++ = digitAt(i);
    }
    while (w[-1] == '0') --w;
    // The point is written in both forms, so the trimming stops there and 100 keeps its zeros. The
    // exponent form keeps a bare point: 0.05 gives "5.e-002".
    if (fixed && w[-1] == '.') --w;
    if (!fixed) {
      // The exponent has a sign and three digits, as in "1.5e+300", which covers the range of a
      // double.
      int a = e < 0 ? -e : e;
      *w++ = 'e';
      *w++ = e < 0 ? '-' : '+';
      *w++ = static_cast<char>('0' + a / 100);
      *w++ = static_cast<char>('0' + a / 10 % 10);
      *w++ = static_cast<char>('0' + a % 10);
    }
  }
  // A small buffer gets the text cut to size - 1 characters, and the answer is the length actually
  // written.
  auto n = static_cast<UINT>(std::min<size_t>(static_cast<size_t>(w - text), size - 1u));
  std::memcpy(buffer, text, n);
  buffer[n] = 0;
  return n;
}

BOOL VALUEFORMATNUMBER(PLCONTEXT* ctx, VALUE* out, double d) {
  char buf[kNumberBuffer];
  UINT n = VALUENUMBERTEXT(d, buf, sizeof buf);
  return VALUENEWSTRING(ctx, out, buf, n);
}

}  // extern "C"
