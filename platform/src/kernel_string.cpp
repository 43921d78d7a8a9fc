// Windows-1252 string routines with one fixed collation (no locale).
#include <cctype>
#include <cstdint>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/cp1252.h"
#include "platform/kernel.h"

namespace ql::platform::cp1252 {
namespace {
// Unicode code points of 0x80..0x9F; 0 where Windows-1252 leaves a byte unassigned.
constexpr uint16_t kHigh[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

uint32_t codePoint(uint8_t c) {
  if (c >= 0x80 && c < 0xA0) return kHigh[c - 0x80] ? kHigh[c - 0x80] : c;
  return c;
}
}  // namespace

bool isUpper(uint8_t c) {
  if (c >= 'A' && c <= 'Z') return true;
  if (c == 0x8A || c == 0x8C || c == 0x8E || c == 0x9F) return true;  // Š Œ Ž Ÿ
  return c >= 0xC0 && c <= 0xDE && c != 0xD7;
}

bool isLower(uint8_t c) {
  if (c >= 'a' && c <= 'z') return true;
  if (c == 0x9A || c == 0x9C || c == 0x9E || c == 0x83 || c == 0xAA || c == 0xBA || c == 0xB5) return true;
  return c >= 0xDF && c != 0xF7;
}

bool isAlpha(uint8_t c) { return isUpper(c) || isLower(c); }
bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }

uint8_t toUpper(uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 32);
  switch (c) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: break;
  }
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<uint8_t>(c - 32);
  return c;
}

uint8_t toLower(uint8_t c) {
  if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(c + 32);
  switch (c) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
    default: break;
  }
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<uint8_t>(c + 32);
  return c;
}

int compareNoCase(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    int x = toUpper(static_cast<uint8_t>(a[i])), y = toUpper(static_cast<uint8_t>(b[i]));
    if (x != y) return x - y;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool equalNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && compareNoCase(a, b) == 0;
}

std::string upper(std::string_view s) {
  std::string r(s);
  for (auto& ch : r) ch = static_cast<char>(toUpper(static_cast<uint8_t>(ch)));
  return r;
}

std::string toUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    uint32_t cp = codePoint(static_cast<uint8_t>(ch));
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

std::string fromUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    auto b0 = static_cast<uint8_t>(s[i]);
    uint32_t cp = 0;
    size_t len = 0;
    if (b0 < 0x80) { cp = b0; len = 1; }
    else if ((b0 & 0xE0) == 0xC0) { cp = b0 & 0x1F; len = 2; }
    else if ((b0 & 0xF0) == 0xE0) { cp = b0 & 0x0F; len = 3; }
    else if ((b0 & 0xF8) == 0xF0) { cp = b0 & 0x07; len = 4; }
    bool ok = len > 0 && i + len <= s.size();
    for (size_t k = 1; ok && k < len; ++k) {
      auto bk = static_cast<uint8_t>(s[i + k]);
      if ((bk & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (bk & 0x3F);
    }
    // Overlong forms (which could smuggle in a NUL or a '/'), surrogates and
    // values past U+10FFFF are not UTF-8 either.
    static constexpr uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (ok && (cp < kMin[len] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)) ok = false;
    if (!ok) {  // not UTF-8: take the byte as it stands
      out += static_cast<char>(b0);
      ++i;
      continue;
    }
    i += len;
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) { out += static_cast<char>(cp); continue; }
    // The bytes Windows-1252 leaves unassigned travel as the C1 controls of
    // the same value, so they come back as they went.
    if (cp >= 0x80 && cp < 0xA0 && kHigh[cp - 0x80] == 0) { out += static_cast<char>(cp); continue; }
    char mapped = '?';
    for (int k = 0; k < 32; ++k)
      if (kHigh[k] == cp) { mapped = static_cast<char>(0x80 + k); break; }
    out += mapped;
  }
  return out;
}

bool isUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    const size_t follow = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : SIZE_MAX;
    if (follow == SIZE_MAX || follow >= s.size() - i) return false;
    for (size_t k = 1; k <= follow; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += follow + 1;
  }
  return true;
}

std::string fromFileText(std::string_view bytes) {
  if (!isUtf8(bytes)) return std::string(bytes);
  // Many UTF-8 files start with a byte-order mark: no character of the text.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) bytes.remove_prefix(kByteOrderMark.size());
  return fromUtf8(bytes);
}

}  // namespace ql::platform::cp1252

namespace cp = ql::platform::cp1252;

namespace {
// Order of lstrcmp: by upper-case form first, then a lower-case letter before
// its upper-case form, as the Windows routine sorts.
int compareCased(const uint8_t* a, const uint8_t* b) {
  int tie = 0;
  for (;; ++a, ++b) {
    int x = cp::toUpper(*a), y = cp::toUpper(*b);
    if (x != y) return x < y ? -1 : 1;
    if (!tie && *a != *b) tie = cp::isLower(*a) ? -1 : 1;
    if (!*a) return tie;
  }
}
}  // namespace

extern "C" {

int lstrcmp(LPCSTR a, LPCSTR b) {
  return compareCased(reinterpret_cast<const uint8_t*>(a ? a : ""), reinterpret_cast<const uint8_t*>(b ? b : ""));
}

int lstrcmpi(LPCSTR a, LPCSTR b) {
  int r = cp::compareNoCase(a ? a : "", b ? b : "");
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int lstrlen(LPCSTR s) { return s ? static_cast<int>(std::strlen(s)) : 0; }

LPSTR lstrcpy(LPSTR dst, LPCSTR src) {
  if (!dst) return nullptr;
  std::strcpy(dst, src ? src : "");
  return dst;
}

LPSTR lstrcpyn(LPSTR dst, LPCSTR src, int size) {
  if (!dst || size <= 0) return dst;
  int i = 0;
  for (; src && i < size - 1 && src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
  return dst;
}

LPSTR lstrcat(LPSTR dst, LPCSTR src) {
  if (!dst) return nullptr;
  std::strcat(dst, src ? src : "");
  return dst;
}

// With a pointer whose high bits are zero, the low byte is a character to
// convert and the result carries the converted character.
LPSTR AnsiUpper(LPSTR s) {
  auto v = reinterpret_cast<uintptr_t>(s);
  if ((v >> 16) == 0) return reinterpret_cast<LPSTR>(static_cast<uintptr_t>(cp::toUpper(static_cast<uint8_t>(v))));
  for (char* p = s; *p; ++p) *p = static_cast<char>(cp::toUpper(static_cast<uint8_t>(*p)));
  return s;
}

LPSTR AnsiLower(LPSTR s) {
  auto v = reinterpret_cast<uintptr_t>(s);
  if ((v >> 16) == 0) return reinterpret_cast<LPSTR>(static_cast<uintptr_t>(cp::toLower(static_cast<uint8_t>(v))));
  for (char* p = s; *p; ++p) *p = static_cast<char>(cp::toLower(static_cast<uint8_t>(*p)));
  return s;
}

UINT AnsiUpperBuff(LPSTR s, UINT len) {
  if (!s) return 0;
  for (UINT i = 0; i < len; ++i) s[i] = static_cast<char>(cp::toUpper(static_cast<uint8_t>(s[i])));
  return len;
}

UINT AnsiLowerBuff(LPSTR s, UINT len) {
  if (!s) return 0;
  for (UINT i = 0; i < len; ++i) s[i] = static_cast<char>(cp::toLower(static_cast<uint8_t>(s[i])));
  return len;
}

LPSTR AnsiNext(LPCSTR s) {
  if (!s) return nullptr;
  return const_cast<LPSTR>(*s ? s + 1 : s);
}

LPSTR AnsiPrev(LPCSTR start, LPCSTR s) {
  if (!s) return nullptr;
  return const_cast<LPSTR>(s > start ? s - 1 : s);
}

// Host file names carry no OEM code page: the conversions leave text as it is.
void AnsiToOem(LPCSTR src, LPSTR dst) { if (src && dst && src != dst) std::memmove(dst, src, std::strlen(src) + 1); }
void OemToAnsi(LPCSTR src, LPSTR dst) { AnsiToOem(src, dst); }
void AnsiToOemBuff(LPCSTR src, LPSTR dst, UINT len) { if (src && dst && src != dst) std::memmove(dst, src, len); }
void OemToAnsiBuff(LPCSTR src, LPSTR dst, UINT len) { AnsiToOemBuff(src, dst, len); }

BOOL IsCharAlpha(char c) { return cp::isAlpha(static_cast<uint8_t>(c)); }
BOOL IsCharAlphaNumeric(char c) { return cp::isAlpha(static_cast<uint8_t>(c)) || cp::isDigit(static_cast<uint8_t>(c)); }
BOOL IsCharUpper(char c) { return cp::isUpper(static_cast<uint8_t>(c)); }
BOOL IsCharLower(char c) { return cp::isLower(static_cast<uint8_t>(c)); }

// wsprintf: the C formats the Windows routine knows (%s %c %d %i %u %x %X %l..), with
// the 1024-byte limit of its output.
int wsprintf(LPSTR out, LPCSTR format, ...) {
  if (!out || !format) return 0;
  std::string fmt;
  for (const char* p = format; *p; ++p) {
    fmt += *p;
    if (*p != '%') continue;
    ++p;
    while (*p && std::strchr("-#0 +", *p)) fmt += *p++;
    while (*p && (std::isdigit(static_cast<unsigned char>(*p)) || *p == '.')) fmt += *p++;
    bool isLong = false;
    if (*p == 'l' || *p == 'h') { isLong = *p == 'l'; ++p; }
    if (!*p) break;
    (void)isLong;
    fmt += *p;
  }
  va_list ap;
  va_start(ap, format);
  int n = std::vsnprintf(out, 1024, fmt.c_str(), ap);
  va_end(ap);
  return n < 0 ? 0 : n > 1023 ? 1023 : n;
}

}  // extern "C"
