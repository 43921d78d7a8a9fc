// Date and time values (kinds 14 and 15): making them, their texts by the
// client's formats, parsing, copying and comparing.
#include <cstring>
#include <string>

#include "values/compare.h"
#include "values/date.h"
#include "values/intl.h"
#include "values/value.h"

using namespace ql::value;
using ql::value::FrameScope;

namespace {

// The record of a live value of the kind, or null.
const BYTE* recordOf(PLCONTEXT* ctx, VALUE v, WORD kind) {
  // The kind is read from the value word itself, so a value of another kind is refused before the
  // heap is touched. The result points into the heap and is good only while the object stays
  // there.
  if (VALUEKIND(v) != kind || !ctx->lpHeap || !VALUEVALIDATE(ctx->lpHeap, v)) return nullptr;
  return static_cast<const BYTE*>(HEAPVALUETOPOINTER(ctx->lpHeap, v));
}

// Allocates in the current frame (ctx->nFrame), so a caller that wants another frame switches it
// first. `record` must hold `size` bytes in the stored layout; its fields are not checked. On
// failure `out` is left as it was.
BOOL newRecord(PLCONTEXT* ctx, VALUE* out, WORD kind, const BYTE* record, UINT size) {
  auto* p = ctx->lpHeap ? static_cast<BYTE*>(HEAPALLOC(ctx->lpHeap, ctx->nFrame, kind, size)) : nullptr;
  if (!p) {
    CDBSETPLERR(ctx, 2, ql::value::ERR_NOMEMORY, 0);
    return FALSE;
  }
  std::memcpy(p, record, size);
  *out = HEAPPOINTERTOVALUE(ctx->lpHeap, p);
  return TRUE;
}

// Gives an empty string both for the empty value and for a value that cannot be read as text, so
// callers cannot tell the two apart.
std::string textOf(PLCONTEXT* ctx, VALUE v) {
  const char* p = nullptr;
  DWORD n = 0;
  if (v == VALUE_EMPTY || !ql::value::stringView(ctx, v, &p, &n) || !p) return {};
  return std::string(p, n);
}

// Records the error of a failed formatting, or makes the text value.
BOOL finishText(PLCONTEXT* ctx, DtStatus s, const std::string& text, VALUE* out) {
  switch (s) {
    case DtStatus::Ok: return VALUENEWSTRING(ctx, out, text.c_str(), static_cast<UINT>(text.size()));
    // An empty result counts as success and is shown by the empty value, not by a string object of
    // length 0.
    case DtStatus::Empty: *out = VALUE_EMPTY; return TRUE;
    case DtStatus::NoNames: CDBSETPLERR(ctx, 2, ERR_NONAMES, 0); return FALSE;
    // Formatting reaches this case with BadMonth, a month that the name lists do not hold.
    default: CDBSETPLERR(ctx, 2, ERR_DATEFORMAT, 0); return FALSE;
  }
}

// The client's format of the kind, built on first use.
std::string clientFormat(PLCONTEXT* ctx, bool isDate) {
  // A reference to the context's own field: after VALUELOADINTLPKT has run, the same `f` shows the
  // new format without being chosen again.
  VALUE& f = isDate ? ctx->vDateFormat : ctx->vTimeFormat;
  if (f == VALUE_NULLREF || !ctx->lpIntl) VALUELOADINTLPKT(ctx);
  // A format that is still missing after the load is treated as an empty one.
  return f == VALUE_NULLREF ? std::string() : textOf(ctx, f);
}

// Writes `record` after a successful parse and leaves it alone otherwise. `text` need not end in a
// zero, because `length` bounds it.
BOOL parseInto(PLCONTEXT* ctx, BYTE* record, const char* text, size_t length, const std::string& format,
               bool isDate) {
  if (!ctx->lpIntl) VALUELOADINTLPKT(ctx);
  std::string_view t(text ? text : "", text ? length : 0);
  DtStatus s;
  if (isDate) {
    DateRec d;
    s = parseDate(t, format, ctx->lpIntl, d);
    if (s == DtStatus::Ok) storeDate(record, d);
  } else {
    TimeRec tr;
    s = parseTime(t, format, ctx->lpIntl, tr);
    if (s == DtStatus::Ok) storeTime(record, tr);
  }
  if (s == DtStatus::Ok) return TRUE;
  if (s == DtStatus::NoNames) {
    CDBSETPLERR(ctx, 2, ERR_NONAMES, 0);
  } else {
    // Class 4 takes a character pointer, where class 3 takes a value word. The view may lack a
    // closing zero, which the copy supplies.
    std::string copy(t);  // the message shows the text as given
    CDBSETPLERR(ctx, 4, isDate ? ERR_NODATE : ERR_NOTIME, reinterpret_cast<uintptr_t>(copy.c_str()));
  }
  return FALSE;
}

BOOL formatRecord(PLCONTEXT* ctx, const std::string& format, const BYTE* rec, bool isDate, VALUE* out) {
  if (!ctx->lpIntl) VALUELOADINTLPKT(ctx);
  std::string text;
  DtStatus s = isDate ? formatDate(format, loadDate(rec), ctx->lpIntl, text)
                      : formatTime(format, loadTime(rec), ctx->lpIntl, text);
  return finishText(ctx, s, text, out);
}

// ---- Kind methods ------------------------------------------------------------

template <bool IsDate>
struct Kind {
  // One template serves both kinds; IsDate settles the kind, the record size and the error code at
  // compile time.
  static constexpr WORD kind = IsDate ? VK_DATE : VK_TIME;
  static constexpr UINT size = IsDate ? DATEREC_SIZE : TIMEREC_SIZE;
  static constexpr WORD notValid = IsDate ? ERR_NODATE : ERR_NOTIME;

  static BOOL toString(PLCONTEXT* ctx, VALUE* out, VALUE v) {
    const BYTE* rec = recordOf(ctx, v, kind);
    return rec && formatRecord(ctx, clientFormat(ctx, IsDate), rec, IsDate, out);
  }
  static BOOL parse(PLCONTEXT* ctx, BYTE* record, VALUE text) {
    // The empty value fails here with class 3 and the value itself; a text that does not fit the
    // format fails later, in parseInto, with class 4.
    if (text == VALUE_EMPTY) {
      CDBSETPLERR(ctx, 3, notValid, text);
      return FALSE;
    }
    const char* p = nullptr;
    DWORD n = 0;
    if (!ql::value::stringView(ctx, text, &p, &n)) return FALSE;
    // The text is copied out of the heap before clientFormat runs, since that may have to build
    // the client's formats first.
    std::string t(p ? p : "", p ? n : 0);
    return parseInto(ctx, record, t.c_str(), t.size(), clientFormat(ctx, IsDate), IsDate);
  }
  static BOOL fromString(PLCONTEXT* ctx, VALUE* out, VALUE text, DWORD) {
    // Sized for the larger record; for a time the first 3 of the 7 bytes are used.
    BYTE rec[DATEREC_SIZE] = {};
    return parse(ctx, rec, text) && newRecord(ctx, out, kind, rec, size);
  }
  static BOOL toC(PLCONTEXT* ctx, void* out, DWORD cbOut, VALUE text, DWORD) {
    BYTE rec[DATEREC_SIZE] = {};
    // A buffer that is too small fails before any parsing. `out` is written after the parse has
    // succeeded, so a failure leaves it unchanged.
    if (cbOut < size || !parse(ctx, rec, text)) return FALSE;
    std::memcpy(out, rec, size);
    return TRUE;
  }
  static BOOL copy(PLCONTEXT* ctx, WORD frame, VALUE* out, VALUE v) {
    const BYTE* rec = recordOf(ctx, v, kind);
    if (!rec) return FALSE;
    BYTE keep[DATEREC_SIZE];
    // The allocation in newRecord can start a collection, so the bytes move to the stack before
    // it.
    std::memcpy(keep, rec, size);
    // Makes `frame` the current frame while newRecord allocates.
    FrameScope scope(ctx, frame);
    return newRecord(ctx, out, kind, keep, size);
  }
  static constexpr VALUEMETHODS methods = {
      VCLASS_OTHER,           toString, fromString, ql::value::heapDataPointer, toC, copy,
      VALUEVALIDATEDEFAULT,   ql::value::textSavedSize, ql::value::textLoad, ql::value::textSave};
};

// Both registrations happen during static initialization; the method tables have static storage,
// so their addresses stay good for the whole run.
const ql::value::KindMethodsRegistration registerDate(VK_DATE, &Kind<true>::methods);
const ql::value::KindMethodsRegistration registerTime(VK_TIME, &Kind<false>::methods);

}  // namespace

extern "C" {

BOOL VALUENEWDATE(PLCONTEXT* ctx, VALUE* out, const BYTE* record) {
  return newRecord(ctx, out, VK_DATE, record, DATEREC_SIZE);
}

BOOL VALUENEWTIME(PLCONTEXT* ctx, VALUE* out, const BYTE* record) {
  return newRecord(ctx, out, VK_TIME, record, TIMEREC_SIZE);
}

BOOL STRINGFROMDATEWITHFMT(VALUE format, VALUE date, VALUE* out, PLCONTEXT* ctx) {
  const BYTE* rec = recordOf(ctx, date, VK_DATE);
  if (!rec) {
    VALUETYPEERROR(ctx, 3, VK_DATE, date);
    return FALSE;
  }
  // An empty or unreadable format value arrives here as an empty format text.
  return formatRecord(ctx, textOf(ctx, format), rec, true, out);
}

BOOL STRINGFROMTIMEWITHFMT(VALUE format, VALUE time, VALUE* out, PLCONTEXT* ctx) {
  const BYTE* rec = recordOf(ctx, time, VK_TIME);
  if (!rec) {
    VALUETYPEERROR(ctx, 3, VK_TIME, time);
    return FALSE;
  }
  return formatRecord(ctx, textOf(ctx, format), rec, false, out);
}

BOOL PSTRTODATEWITHFMT(PLCONTEXT* ctx, BYTE* record, LPCSTR text, LPCSTR format) {
  // A null text or a null format is handled as an empty one.
  return parseInto(ctx, record, text, text ? std::strlen(text) : 0, format ? format : "", true);
}

BOOL PSTRTOTIMEWITHFMT(PLCONTEXT* ctx, BYTE* record, LPCSTR text, LPCSTR format) {
  return parseInto(ctx, record, text, text ? std::strlen(text) : 0, format ? format : "", false);
}

SHORT VALUECOMPAREDATE(PLCONTEXT* ctx, VALUE a, VALUE b) {
  const BYTE* x = recordOf(ctx, a, VK_DATE);
  const BYTE* y = recordOf(ctx, b, VK_DATE);
  // The answer is also 0 when either value is not a live date, so 0 alone does not show that the
  // dates are equal. For 2024-03-05 against 2023-12-31 the years decide, giving 1.
  return x && y ? compareDates(loadDate(x), loadDate(y)) : 0;
}

SHORT VALUECOMPARETIME(PLCONTEXT* ctx, VALUE a, VALUE b) {
  const BYTE* x = recordOf(ctx, a, VK_TIME);
  const BYTE* y = recordOf(ctx, b, VK_TIME);
  // As with dates, 0 also stands for a value that is not a live time.
  return x && y ? compareTimes(loadTime(x), loadTime(y)) : 0;
}

}  // extern "C"
