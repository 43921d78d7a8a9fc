// Typed text, the scale setting and pointer positions from the host display
// (see host_input.h).
#include "host_input.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/cp1252.h"

namespace ql::platform::user {
namespace {

// Bytes in the UTF-8 sequence that starts with b (1 for a stray byte).
size_t sequenceLength(unsigned char b) {
  if ((b & 0xE0) == 0xC0) return 2;
  if ((b & 0xF0) == 0xE0) return 3;
  if ((b & 0xF8) == 0xF0) return 4;
  return 1;
}

constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;
constexpr unsigned char kFirstHigh = 0x80;
constexpr unsigned char kFirstLatin1 = 0xA0;

}  // namespace

std::vector<BYTE> typedChars(std::string_view utf8) {
  std::vector<BYTE> out;
  size_t i = 0;
  while (i < utf8.size()) {
    size_t len = std::min(sequenceLength(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
    std::string_view one = utf8.substr(i, len);
    std::string b = cp1252::fromUtf8(one);
    i += len;
    // A whole character gives one byte; a broken sequence gives its bytes
    // as they stand, which are not typed characters.
    if (b.size() != 1) continue;
    auto c = static_cast<unsigned char>(b[0]);
    if (c == '?' && one != "?") continue;   // no Windows-1252 form
    if (c < kFirstPrintable || c == kDelete) continue;
    // Bytes 0x80-0x9F stand for themselves only when they came in as the
    // Windows-1252 characters (the euro, quotes, ...), never as C1 controls.
    if (c >= kFirstHigh && c < kFirstLatin1 && static_cast<unsigned char>(one[0]) == 0xC2) continue;
    if (len == 1 && c >= kFirstHigh) continue;   // a stray byte, not UTF-8
    out.push_back(c);
  }
  return out;
}

int scaleFromSetting(std::string_view value, float dpi) {
  if (value.size() == 1 && value[0] >= '1' && value[0] <= '0' + kMaxScale) return value[0] - '0';
  if (value.size() == 4 && cp1252::equalNoCase(value, "auto")) {
    if (!(dpi > 0)) return 1;
    int s = static_cast<int>(std::lround(dpi / kBaseDpi));
    return std::clamp(s, 1, kMaxScale);
  }
  return 1;
}

POINT hostToScreen(int hx, int hy, int scale, int w, int h) {
  int s = std::max(scale, 1);
  POINT p;
  p.x = static_cast<int16_t>(std::clamp(hx / s, 0, std::max(w - 1, 0)));
  p.y = static_cast<int16_t>(std::clamp(hy / s, 0, std::max(h - 1, 0)));
  return p;
}

}  // namespace ql::platform::user
