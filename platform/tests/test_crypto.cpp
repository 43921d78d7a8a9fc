// The host crypto helpers: the wipe of secrets (buffers and strings).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/crypto.h"

namespace {

TEST(HostCrypto, WipeZeroesTheBytesAndEmptiesTheString) {
  char buf[8] = {'s', '3', 'c', 'r', 'e', 't', 'x', 'y'};
  ql::host::wipe(std::span<char>(buf, 6));
  EXPECT_TRUE(std::all_of(buf, buf + 6, [](char c) { return c == 0; }));
  EXPECT_EQ(buf[6], 'x') << "only the bytes given";

  // A string long enough to live outside the object: its own buffer is
  // zeroed where it stands, not replaced by a new one.
  std::string text(40, 'p');
  const char* at = text.data();
  ql::host::wipe(text);
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(text.data(), at);
  EXPECT_TRUE(std::all_of(at, at + 40, [](char c) { return c == 0; }));

  std::string none;
  ql::host::wipe(none);
  EXPECT_TRUE(none.empty());
}

}  // namespace
