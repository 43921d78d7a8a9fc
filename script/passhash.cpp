// The password form of protected books: its text, made and checked over
// the platform's PBKDF2 (see passhash.h).
#include "script/passhash.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/crypto.h"

namespace ql::script {

namespace {

constexpr std::string_view kFormTag = "QLP1$";
constexpr size_t kSaltBytes = 16;
// Enough rounds to slow a guesser down, few enough that a prompt answers at once.
constexpr uint32_t kRounds = 20000;
// A form asking more is refused: a crafted book would stall the reader at
// every check (each of the system passwords is tried).
constexpr uint32_t kMostRounds = 5 * kRounds;

std::string hex(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

bool unhex(std::string_view text, std::span<uint8_t> out) {
  if (text.size() != 2 * out.size()) return false;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (size_t i = 0; i < out.size(); ++i) {
    int hi = digit(text[2 * i]), lo = digit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return true;
}

struct Parsed {
  std::array<uint8_t, kSaltBytes> salt{};
  uint32_t rounds = 0;
  ql::platform::host::Digest256 hash{};
};

bool parse(std::string_view form, Parsed* p) {
  if (!form.starts_with(kFormTag)) return false;
  form.remove_prefix(kFormTag.size());
  size_t a = form.find('$');
  if (a == std::string_view::npos || !unhex(form.substr(0, a), p->salt)) return false;
  form.remove_prefix(a + 1);
  size_t b = form.find('$');
  if (b == std::string_view::npos || b == 0) return false;
  auto [end, ec] = std::from_chars(form.data(), form.data() + b, p->rounds);
  if (ec != std::errc() || end != form.data() + b || p->rounds == 0 || p->rounds > kMostRounds) return false;
  return unhex(form.substr(b + 1), p->hash);
}

// Empty when the library refuses (never a form of a hash it did not make).
std::string makeForm(std::span<const uint8_t> salt, uint32_t rounds, std::string_view password) {
  ql::platform::host::Digest256 hash{};
  if (!ql::platform::host::pbkdf2Sha256(password, salt, rounds, &hash)) return {};
  return std::string(kFormTag) + hex(salt) + "$" + std::to_string(rounds) + "$" + hex(hash);
}

}  // namespace

std::string passwordForm(std::string_view password) {
  std::array<uint8_t, kSaltBytes> salt{};
  if (!ql::platform::host::randomBytes(salt)) return {};  // no form rather than a guessable salt or a refused hash
  return makeForm(salt, kRounds, password);
}

bool isPasswordForm(std::string_view text) {
  Parsed p;
  return parse(text, &p);
}

bool passwordFormAccepts(std::string_view form, std::string_view password) {
  Parsed p;
  if (!parse(form, &p)) return false;
  ql::platform::host::Digest256 d{};
  if (!ql::platform::host::pbkdf2Sha256(password, p.salt, p.rounds, &d)) return false;
  return ql::platform::host::sameBytes(d, p.hash);
}

}  // namespace ql::script
