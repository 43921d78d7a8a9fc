// The tokens of texts that name things: cutting, quotes, words, numbers.
#include "values/tokens.h"

#include <cmath>
#include <cstdlib>

#include "platform/kernel.h"

namespace ql::value {

namespace tokens {

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
}  // namespace

// Cuts the text into at most `max` tokens; false when there are more, or a
// quote is not closed.
bool tokenize(std::string_view text, size_t max, std::vector<Token>& out) {
  out.clear();
  size_t i = 0;
  while (true) {
    while (i < text.size() && isBlank(text[i])) ++i;
    if (i >= text.size()) return true;
    if (out.size() == max) return false;
    size_t start = i;
    if (text[i] == '"') {
      size_t close = text.find('"', i + 1);
      if (close == std::string_view::npos) return false;
      i = close + 1;
    } else {
      while (i < text.size() && !isBlank(text[i])) ++i;
    }
    out.push_back({text.substr(start, i - start), i});
  }
}

bool quoted(std::string_view t) { return t.size() >= 2 && t.front() == '"' && t.back() == '"'; }
std::string unquote(std::string_view t) { return std::string(quoted(t) ? t.substr(1, t.size() - 2) : t); }

bool same(std::string_view t, const char* w) { return !quoted(t) && lstrcmpi(std::string(t).c_str(), w) == 0; }

// An integer, or a real rounded to the nearest integer, in 0 .. 2^32 - 1.
bool number(std::string_view t, DWORD* out) {
  if (t.empty() || quoted(t) || t.size() > 64) return false;
  std::string s(t);
  char* end = nullptr;
  double d = std::strtod(s.c_str(), &end);
  if (!end || *end || !std::isfinite(d)) return false;
  d = std::floor(d + 0.5);
  if (d < 0 || d > 4294967295.0) return false;
  *out = static_cast<DWORD>(d);
  return true;
}

}  // namespace tokens

}  // namespace ql::value
