// The definition text of a script dialog compiled into an in-memory dialog
// template (the layout of docs/dialogs.md): eleven header fields, then ten
// fields per control. Every number and class is checked before a byte is
// written, so a bad text never gives a half-made template.
#include <cstdlib>

#include "internal.h"

namespace ql::dlglib {
namespace {

constexpr size_t kHeaderFields = 11;
constexpr size_t kControlFields = 10;
constexpr uint32_t kSetFont = 0x40;       // DS_SETFONT
constexpr int kFirstClassCode = 0x80;     // button
constexpr int kLastClassCode = 0x85;      // combo box

// Header field positions.
enum Header { kStyle, kCount, kX, kY, kWidth, kHeight, kMenu, kClass, kCaption, kPoints, kFace };
// Control field positions (the last two are not used).
enum Control { kCx, kCy, kCw, kCh, kId, kCStyle, kCClass, kCText };

// A leading number as the C library reads one (blanks, a sign, decimal or
// 0x hexadecimal digits, anything after them ignored), kept to 32 bits.
// False when it reads as 0 but the field does not start with "0": such a
// field held no number at all.
bool number(const std::string& field, uint32_t& out) {
  const char* s = field.c_str();
  char* end = nullptr;
  long long v = std::strtoll(s, &end, 0);
  if (end == s) v = 0;
  out = static_cast<uint32_t>(v);
  return v != 0 || (!field.empty() && field[0] == '0');
}

// A 16-bit number: also false outside -32768..65535.
bool word(const std::string& field, uint16_t& out) {
  uint32_t v = 0;
  if (!number(field, v)) return false;
  auto sv = static_cast<int32_t>(v);
  if (sv < -32768 || sv > 65535) return false;
  out = static_cast<uint16_t>(v);
  return true;
}

void put16(std::vector<uint8_t>& o, uint16_t v) {
  o.push_back(static_cast<uint8_t>(v));
  o.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& o, uint32_t v) {
  put16(o, static_cast<uint16_t>(v));
  put16(o, static_cast<uint16_t>(v >> 16));
}
void putText(std::vector<uint8_t>& o, const std::string& t) {
  o.insert(o.end(), t.begin(), t.end());
  o.push_back(0);
}

bool allDigits(const std::string& t) {
  if (t.empty()) return false;
  for (char c : t)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

std::vector<std::string> splitFields(std::string_view text) {
  std::vector<std::string> fields;
  std::string cur;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"') {
      if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
        cur += '"';
        ++i;
      } else {
        quoted = !quoted;
      }
    } else if (c == ',' && !quoted) {
      fields.push_back(std::move(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  fields.push_back(std::move(cur));
  return fields;
}

namespace {
int compile(std::string_view definition, std::vector<uint8_t>& out) {
  if (definition.empty()) return kBadArguments;
  std::vector<std::string> f = splitFields(definition);
  if (f.size() > kMaxFields || f.size() < kHeaderFields) return kBadDefinition;

  uint32_t style = 0, count = 0, points = 0;
  uint16_t box[4] = {};
  if (!number(f[kStyle], style) || !number(f[kCount], count)) return kBadDefinition;
  for (int i = 0; i < 4; ++i)
    if (!word(f[kX + i], box[i])) return kBadDefinition;
  if (!f[kPoints].empty() && !number(f[kPoints], points)) return kBadDefinition;
  if (points > 0xFFFF) return kBadDefinition;
  if (count > kMaxControls) count = kMaxControls;
  if (f.size() < kHeaderFields + count * kControlFields) return kBadDefinition;
  bool font = !f[kFace].empty();
  if (font) style |= kSetFont;
  else style &= ~kSetFont;

  put32(out, style);
  out.push_back(static_cast<uint8_t>(count));
  for (uint16_t v : box) put16(out, v);
  putText(out, f[kMenu]);
  putText(out, f[kClass]);
  putText(out, f[kCaption]);
  if (font) {
    put16(out, static_cast<uint16_t>(points));
    putText(out, f[kFace]);
  }

  for (uint32_t c = 0; c < count; ++c) {
    const std::string* cf = &f[kHeaderFields + c * kControlFields];
    uint16_t pos[5] = {};
    for (int i = 0; i < 5; ++i)
      if (!word(cf[kCx + i], pos[i])) return kBadDefinition;
    uint32_t cstyle = 0;
    if (!number(cf[kCStyle], cstyle)) return kBadDefinition;
    for (uint16_t v : pos) put16(out, v);
    put32(out, cstyle);
    const std::string& cls = cf[kCClass];
    uint32_t code = 0;
    if (allDigits(cls) || cls.rfind("0x", 0) == 0 || cls.rfind("0X", 0) == 0) {
      if (!number(cls, code) || code < kFirstClassCode || code > kLastClassCode) return kBadDefinition;
      out.push_back(static_cast<uint8_t>(code));
    } else {
      if (cls.empty()) return kBadDefinition;
      putText(out, cls);
    }
    putText(out, cf[kCText]);
    out.push_back(0);  // no creation data
  }
  return 0;
}
}  // namespace

int buildTemplate(std::string_view definition, std::vector<uint8_t>& out) {
  out.clear();
  int r = compile(definition, out);
  if (r) out.clear();
  return r;
}

}  // namespace ql::dlglib
