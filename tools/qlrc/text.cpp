/*
 * Decodes UTF-8 one sequence at a time, checks it, and maps each code point to a single
 * Windows-1252 byte, either unchanged or by searching a small table. The first bad sequence or
 * unmappable character ends the conversion with a message and no partial result. Upper-casing
 * works on bytes, so it needs text that is already converted.
 */
#include "text.h"

#include <cstdint>
#include <cstdio>

namespace qlrc {
namespace {
// Code points of bytes 0x80..0x9F in Windows-1252; 0 marks the five unused bytes.
constexpr uint16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// U+0080..U+009F are kept out of the direct range because those byte values carry other characters
// here; they are not in the table either, so they are refused. U+20AC sits at index 0 and becomes
// 0x80.
std::optional<uint8_t> byteOf(uint32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<uint8_t>(cp);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] && kHigh[i] == cp) return static_cast<uint8_t>(0x80 + i);
  return std::nullopt;
}
}  // namespace

std::optional<std::string> utf8ToCp1252(std::string_view s, std::string& error) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    uint8_t c = static_cast<uint8_t>(s[i]);
    uint32_t cp;
    size_t len;
    if (c < 0x80) { cp = c; len = 1; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; len = 2; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; len = 3; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; len = 4; }
    else { error = "invalid UTF-8 in script"; return std::nullopt; }
    // Must come before the loop below, which reads s[i + k] without a bounds check of its own.
    if (i + len > s.size()) { error = "invalid UTF-8 in script"; return std::nullopt; }
    for (size_t k = 1; k < len; ++k) {
      uint8_t d = static_cast<uint8_t>(s[i + k]);
      if ((d & 0xC0) != 0x80) { error = "invalid UTF-8 in script"; return std::nullopt; }
      // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
      cp = (cp << 6) | (d & 0x3F);
    }
    // Overlong forms are as invalid as stray bytes.
    static constexpr uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    // C1 81 would decode to 0x41, below the two-byte minimum of 0x80, so it fails here, as do
    // surrogates.
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      error = "invalid UTF-8 in script";
      return std::nullopt;
    }
    auto b = byteOf(cp);
    if (!b) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "character U+%04X has no Windows-1252 form", static_cast<unsigned>(cp));
      error = buf;
      return std::nullopt;
    }
    out.push_back(static_cast<char>(*b));
    i += len;
  }
  return out;
}

// 0xF7 is the division sign, not a letter, so it stays. 0xFF needs its own case: subtracting 32
// would give 0xDF, which is ß.
std::string upperCp1252(std::string_view s) {
  std::string out(s);
  for (auto& ch : out) {
    uint8_t c = static_cast<uint8_t>(ch);
    if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 32);
    else if (c >= 0xE0 && c <= 0xFE && c != 0xF7) c = static_cast<uint8_t>(c - 32);
    else if (c == 0x9A || c == 0x9C || c == 0x9E) c = static_cast<uint8_t>(c - 16);  // š œ ž
    else if (c == 0xFF) c = 0x9F;  // ÿ
    ch = static_cast<char>(c);
  }
  return out;
}

}  // namespace qlrc
