// The error block of a script context: recording an error with its
// formatted message, and clearing it.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

#include "ql30utl/strmgr.h"
#include "values/value.h"

namespace ql::value {

namespace {

constexpr WORD kClassNoMessage = 1;
constexpr WORD kClassNumber = 2;
constexpr WORD kClassValue = 3;
constexpr WORD kClassText = 4;
constexpr const char* kNullText = "<null value>";

void appendPadded(std::string& out, const std::string& body, bool left, unsigned width, char pad) {
  if (body.size() >= width) {
    out += body;
    return;
  }
  std::string fill(width - body.size(), pad);
  if (left) {
    out += body;
    out += std::string(width - body.size(), ' ');
  } else if (pad == '0' && !body.empty() && body[0] == '-') {
    out += '-';
    out += fill;
    out.append(body, 1, std::string::npos);
  } else {
    out += fill;
    out += body;
  }
}

}  // namespace

std::string formatMessage(const char* format, const FormatArgs& args) {
  std::string out;
  unsigned word = 0, text = 0, real = 0;
  auto nextWord = [&]() -> WORD { return word < args.wordCount ? args.words[word++] : 0; };
  for (const char* p = format; *p; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    ++p;
    if (*p == '%') {
      out += '%';
      continue;
    }
    bool left = false, zero = false;
    for (; *p == '-' || *p == '0' || *p == '+' || *p == ' ' || *p == '#'; ++p) {
      if (*p == '-') left = true;
      if (*p == '0') zero = true;
    }
    unsigned width = 0;
    for (; *p >= '0' && *p <= '9'; ++p) width = std::min(width * 10 + unsigned(*p - '0'), 1000u);
    int precision = -1;
    if (*p == '.') {
      ++p;
      precision = 0;
      for (; *p >= '0' && *p <= '9'; ++p) precision = std::min(precision * 10 + (*p - '0'), 1000);
    }
    bool isLong = false;
    if (*p == 'l') {
      isLong = true;
      ++p;
    }
    if (!*p) break;
    std::string body;
    char pad = zero && !left ? '0' : ' ';
    switch (*p) {
      case 's': {
        const char* t = text < args.textCount ? args.texts[text++] : nullptr;
        if (!t) t = kNullText;
        size_t n = std::strlen(t);
        if (precision >= 0) n = std::min(n, static_cast<size_t>(precision));
        body.assign(t, n);
        pad = ' ';
        break;
      }
      case 'c':
        body.assign(1, static_cast<char>(nextWord() & 0xFF));
        pad = ' ';
        break;
      case 'd':
      case 'i':
      case 'u':
      case 'x':
      case 'X': {
        DWORD lo = nextWord();
        DWORD bits = isLong ? (lo | DWORD{nextWord()} << 16) : lo;
        char buf[16];
        std::to_chars_result r{};
        if (*p == 'd' || *p == 'i') {
          long long n = isLong ? static_cast<int32_t>(bits) : static_cast<int16_t>(bits);
          r = std::to_chars(buf, buf + sizeof buf, n);
        } else {
          r = std::to_chars(buf, buf + sizeof buf, bits, *p == 'u' ? 10 : 16);
        }
        body.assign(buf, r.ptr);
        if (*p == 'X')
          for (char& c : body) c = static_cast<char>(c >= 'a' && c <= 'f' ? c - 32 : c);
        if (precision >= 0) {
          bool neg = !body.empty() && body[0] == '-';
          size_t digits = body.size() - neg;
          if (digits < static_cast<size_t>(precision))
            body.insert(neg ? 1 : 0, std::string(static_cast<size_t>(precision) - digits, '0'));
          pad = ' ';
        }
        break;
      }
      case 'g': {
        double d = real < args.realCount ? args.reals[real++] : 0.0;
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general,
                               precision < 0 ? 6 : std::min(precision, 17));
        body.assign(buf, r.ptr);
        break;
      }
      default:
        body.assign(1, *p);
        break;
    }
    appendPadded(out, body, left, width, pad);
  }
  return out;
}

}  // namespace ql::value

using namespace ql::value;

extern "C" {

void CDBSETPLERR(PLCONTEXT* ctx, WORD wClass, WORD wCode, uintptr_t dwArg) {
  if (ctx->fNoErrors || !state().fReportErrors) return;
  if (wCode == 255) wClass = kClassNoMessage;
  if (ctx->err.vMessage != VALUE_EMPTY && ctx->err.vMessage != 0) VALUEFREE(ctx, ctx->err.vMessage);
  ctx->err.wClass = wClass;
  ctx->err.wCode = wCode;
  ctx->err.dwArg = dwArg;
  ctx->err.vMessage = VALUE_EMPTY;
  if (wClass == kClassNoMessage || !ctx->lpHeap) return;

  // Texts of every group fit in this buffer whole.
  char pattern[512];
  if (!LOADRESSTR(static_cast<SHORT>(wCode), pattern, sizeof pattern)) return;

  std::string message;
  if (wClass == kClassNumber) {
    WORD words[2] = {static_cast<WORD>(dwArg & 0xFFFF), static_cast<WORD>((dwArg >> 16) & 0xFFFF)};
    FormatArgs a;
    a.words = words;
    a.wordCount = 2;
    message = formatMessage(pattern, a);
  } else if (wClass == kClassValue) {
    auto v = static_cast<VALUE>(dwArg);
    VALUE text = 0;
    bool converted = true;
    if (v == VALUE_EMPTY) {
      text = VALUE_EMPTY;  // the empty value's text is empty
    } else {
      QuietScope quiet;
      converted = VALUETOSTRING(ctx, &text, v) != 0;
    }
    if (!converted) {
      message = pattern;
    } else {
      std::string t;
      const char* p = nullptr;
      DWORD n = 0;
      bool has = text != VALUE_EMPTY && stringView(ctx, text, &p, &n);
      if (has) t.assign(p, n);
      if (text != v) VALUEFREE(ctx, text);
      const char* texts[1] = {has ? t.c_str() : nullptr};
      FormatArgs a;
      a.texts = texts;
      a.textCount = 1;
      message = formatMessage(pattern, a);
    }
  } else {
    const char* texts[1] = {reinterpret_cast<const char*>(dwArg)};
    FormatArgs a;
    a.texts = texts;
    a.textCount = 1;
    message = formatMessage(pattern, a);
  }
  if (message.size() >= VALUE_STRING_LIMIT) message.resize(VALUE_STRING_LIMIT - 1);

  // The message lives in the outermost frame, so it outlasts the handler.
  FrameScope frame(ctx, 0);
  VALUE m = 0;
  BOOL made;
  {
    QuietScope quiet;  // a failure here leaves the error without a message
    made = VALUENEWSTRING(ctx, &m, message.c_str(), static_cast<UINT>(message.size()));
  }
  if (made) ctx->err.vMessage = m;
}

void CDBRESETPLERR(PLCONTEXT* ctx) {
  if (ctx->err.vMessage != VALUE_EMPTY && ctx->err.vMessage != 0) VALUEFREE(ctx, ctx->err.vMessage);
  ctx->err.wClass = 0;
  ctx->err.wCode = 0;
  ctx->err.dwArg = 0;
  ctx->err.vMessage = VALUE_EMPTY;
}

}  // extern "C"
