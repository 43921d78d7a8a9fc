// SHA-256, HMAC and PBKDF2 for the password form of protected books, and
// the form's text (see passhash.h).
#include "script/passhash.h"

#include <charconv>
#include <random>
#include <vector>

namespace ql::script {

namespace {

constexpr std::string_view kFormTag = "QLP1$";
constexpr size_t kSaltBytes = 16;
// Enough rounds to slow a guesser down, few enough that a prompt answers at once.
constexpr uint32_t kRounds = 20000;
constexpr uint32_t kMostRounds = 1000000;  // a form asking more is refused (a crafted book)
constexpr size_t kBlock = 64;

constexpr std::array<uint32_t, 64> kRoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};
constexpr std::array<uint32_t, 8> kInitialState = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

void compress(std::array<uint32_t, 8>& h, const uint8_t* block) {
  std::array<uint32_t, 64> w{};
  for (int i = 0; i < 16; ++i)
    w[i] = uint32_t{block[4 * i]} << 24 | uint32_t{block[4 * i + 1]} << 16 | uint32_t{block[4 * i + 2]} << 8 |
           block[4 * i + 3];
  for (int i = 16; i < 64; ++i) {
    uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  std::array<uint32_t, 8> v = h;
  for (int i = 0; i < 64; ++i) {
    uint32_t s1 = rotr(v[4], 6) ^ rotr(v[4], 11) ^ rotr(v[4], 25);
    uint32_t ch = (v[4] & v[5]) ^ (~v[4] & v[6]);
    uint32_t t1 = v[7] + s1 + ch + kRoundConstants[i] + w[i];
    uint32_t s0 = rotr(v[0], 2) ^ rotr(v[0], 13) ^ rotr(v[0], 22);
    uint32_t maj = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
    uint32_t t2 = s0 + maj;
    for (int k = 7; k > 0; --k) v[k] = v[k - 1];
    v[4] += t1;
    v[0] = t1 + t2;
  }
  for (int k = 0; k < 8; ++k) h[k] += v[k];
}

std::span<const uint8_t> bytesOf(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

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
  Digest hash{};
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

std::string makeForm(std::span<const uint8_t> salt, uint32_t rounds, std::string_view password) {
  return std::string(kFormTag) + hex(salt) + "$" + std::to_string(rounds) + "$" +
         hex(pbkdf2Sha256(password, salt, rounds));
}

}  // namespace

Digest sha256(std::span<const uint8_t> bytes) {
  std::array<uint32_t, 8> h = kInitialState;
  size_t whole = bytes.size() / kBlock * kBlock;
  for (size_t at = 0; at < whole; at += kBlock) compress(h, bytes.data() + at);
  // The tail, the 0x80 marker and the length in bits fill one or two blocks.
  std::array<uint8_t, 2 * kBlock> tail{};
  size_t rest = bytes.size() - whole;
  std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(whole), bytes.end(), tail.begin());
  tail[rest] = 0x80;
  size_t blocks = rest + 9 <= kBlock ? 1 : 2;
  uint64_t bits = uint64_t{bytes.size()} * 8;
  for (int i = 0; i < 8; ++i) tail[blocks * kBlock - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
  for (size_t b = 0; b < blocks; ++b) compress(h, tail.data() + b * kBlock);
  Digest out{};
  for (int i = 0; i < 8; ++i)
    for (int k = 0; k < 4; ++k) out[4 * i + k] = static_cast<uint8_t>(h[i] >> (24 - 8 * k));
  return out;
}

Digest hmacSha256(std::span<const uint8_t> key, std::span<const uint8_t> message) {
  std::array<uint8_t, kBlock> k{};
  if (key.size() > kBlock) {
    Digest d = sha256(key);
    std::copy(d.begin(), d.end(), k.begin());
  } else {
    std::copy(key.begin(), key.end(), k.begin());
  }
  std::vector<uint8_t> inner(kBlock + message.size());
  for (size_t i = 0; i < kBlock; ++i) inner[i] = k[i] ^ 0x36;
  std::copy(message.begin(), message.end(), inner.begin() + kBlock);
  Digest ih = sha256(inner);
  std::array<uint8_t, kBlock + 32> outer{};
  for (size_t i = 0; i < kBlock; ++i) outer[i] = k[i] ^ 0x5c;
  std::copy(ih.begin(), ih.end(), outer.begin() + kBlock);
  return sha256(outer);
}

Digest pbkdf2Sha256(std::string_view password, std::span<const uint8_t> salt, uint32_t rounds) {
  std::vector<uint8_t> first(salt.begin(), salt.end());
  for (uint8_t b : {0, 0, 0, 1}) first.push_back(b);  // block index 1
  auto key = bytesOf(password);
  Digest u = hmacSha256(key, first);
  Digest t = u;
  for (uint32_t r = 1; r < rounds; ++r) {
    u = hmacSha256(key, u);
    for (size_t i = 0; i < t.size(); ++i) t[i] ^= u[i];
  }
  return t;
}

std::string passwordForm(std::string_view password) {
  std::random_device random;
  std::array<uint8_t, kSaltBytes> salt{};
  for (uint8_t& b : salt) b = static_cast<uint8_t>(random());
  return makeForm(salt, kRounds, password);
}

bool isPasswordForm(std::string_view text) {
  Parsed p;
  return parse(text, &p);
}

bool passwordFormAccepts(std::string_view form, std::string_view password) {
  Parsed p;
  if (!parse(form, &p)) return false;
  Digest d = pbkdf2Sha256(password, p.salt, p.rounds);
  uint8_t diff = 0;
  for (size_t i = 0; i < d.size(); ++i) diff |= static_cast<uint8_t>(d[i] ^ p.hash[i]);
  return diff == 0;
}

}  // namespace ql::script
