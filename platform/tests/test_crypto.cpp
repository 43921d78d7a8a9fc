// The host crypto helpers: key derivation (the known PBKDF2-HMAC-SHA-256
// values and what it refuses) and the wipe of secrets (buffers and strings).
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

#include "platform/crypto.h"

namespace {

std::string hex(const ql::platform::host::Digest256& d) {
  static const char* kDigits = "0123456789abcdef";
  std::string s;
  for (uint8_t b : d) s += {kDigits[b >> 4], kDigits[b & 15]};
  return s;
}
std::span<const uint8_t> bytes(std::string_view s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

TEST(HostCrypto, DerivationGivesTheKnownValuesAndRefusesNoRounds) {
  struct {
    uint32_t rounds;
    std::string key;
  } kdf[] = {
      {1, "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
      {2, "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
      {4096, "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
  };
  for (const auto& c : kdf) {
    ql::platform::host::Digest256 d{};
    ASSERT_TRUE(ql::platform::host::pbkdf2Sha256("password", bytes("salt"), c.rounds, &d)) << c.rounds;
    EXPECT_EQ(hex(d), c.key) << c.rounds;
  }
  ql::platform::host::Digest256 d{};
  EXPECT_FALSE(ql::platform::host::pbkdf2Sha256("password", bytes("salt"), 0, &d));
  EXPECT_FALSE(ql::platform::host::pbkdf2Sha256("password", bytes("salt"), 1, nullptr));
}

TEST(HostCrypto, WipeZeroesTheBytesAndEmptiesTheString) {
  char buf[8] = {'s', '3', 'c', 'r', 'e', 't', 'x', 'y'};
  ql::platform::host::wipe(std::span<char>(buf, 6));
  EXPECT_TRUE(std::all_of(buf, buf + 6, [](char c) { return c == 0; }));
  EXPECT_EQ(buf[6], 'x') << "only the bytes given";

  // A string long enough to live outside the object: its own buffer is
  // zeroed where it stands, not replaced by a new one.
  std::string text(40, 'p');
  const char* at = text.data();
  ql::platform::host::wipe(text);
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(text.data(), at);
  EXPECT_TRUE(std::all_of(at, at + 40, [](char c) { return c == 0; }));

  std::string none;
  ql::platform::host::wipe(none);
  EXPECT_TRUE(none.empty());
}

}  // namespace
