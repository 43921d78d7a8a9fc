/*
 * Tests the memory and string helpers by direct calls, then which status codes may be stored and
 * what the fatal error text says. The status tests install a hook that throws, so a fatal error
 * returns to the test as a FatalSeen exception that carries the message and the line. The fixture
 * puts the former hook back after each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "store/farmem.h"
#include "store/status.h"

namespace {

TEST(FarMem, CompareAndCopy) {
  EXPECT_EQ(FARMEMCMP("abc", "xyz", 0), 0);
  // The result is the byte difference held in an unsigned byte: 'c' - 'd' is -1, which reads as
  // 255, so a smaller first buffer does not give a negative number.
  EXPECT_EQ(FARMEMCMP("abc", "abd", 3), static_cast<uint8_t>('c' - 'd'));
  EXPECT_EQ(FARMEMCMP("abd", "abc", 3), 1);
  char buf[8] = "zzzzzzz";
  FARSTRNCPY(buf, "ab", 8);
  EXPECT_STREQ(buf, "ab");
  std::memcpy(buf, "zzzzzzz", 8);
  FARSTRNCPY(buf, "abcdef", 3);
  EXPECT_EQ(std::string(buf, 7), "abczzzz") << "not terminated when the count runs out";
  FARMEMSET(buf, 'q', 0);
  EXPECT_EQ(buf[0], 'a');
}

TEST(FarMem, CaseBlindCompare) {
  EXPECT_EQ(ANSILSTRNCMPI("abc", "ABD", 2), 0);
  EXPECT_EQ(ANSILSTRNCMPI("abc", "ABD", 3), -1);
  EXPECT_EQ(ANSILSTRNCMPI("ab", "abc", 5), -1) << "the string that ends first is smaller";
  EXPECT_EQ(ANSILSTRNCMPI("\xC9t\xE9", "\xE9T\xC9", 3), 0) << "accented letters fold";
}

TEST(FarMem, OverlappingMovesKeepTheSourceBytes) {
  std::vector<uint8_t> v(200000);
  std::iota(v.begin(), v.end(), 0);
  std::vector<uint8_t> expect(v.begin(), v.begin() + 70000);
  // The target starts 65527 bytes into a 70000-byte source, so the last 4473 source bytes are also
  // target bytes. A plain forward copy would overwrite them before reading them.
  HUGEMEMMOVE(v.data() + 0xFFF0 + 7, v.data(), 70000);
  EXPECT_TRUE(std::equal(expect.begin(), expect.end(), v.begin() + 0xFFF0 + 7));
  uint8_t s[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  FARMEMMOVE(s + 2, s, 8);
  const uint8_t want[10] = {1, 2, 1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(std::memcmp(s, want, 10), 0);
}

struct FatalSeen : std::runtime_error {
  using std::runtime_error::runtime_error;
  int line;
};

void throwingHook(const std::string& text, const char*, int line) {
  FatalSeen e(text);
  e.line = line;
  throw e;
}

class Status : public testing::Test {
 protected:
  void SetUp() override { old_ = ql::store::setFatalHook(throwingHook); }
  void TearDown() override { ql::store::setFatalHook(old_); }
  ql::store::FatalHook old_ = nullptr;
};

TEST_F(Status, AcceptsOnlyObjectFileCodes) {
  for (int code = 0; code < 256; ++code) {
    CDBSTATUS st = 0xEE;
    bool accepted = ql::store::isObjectFileStatus(static_cast<BYTE>(code));
    if (accepted) {
      OBJSETERROR(static_cast<BYTE>(code), &st);
      EXPECT_EQ(st, code);
    } else {
      try {
        OBJSETERROR(static_cast<BYTE>(code), &st);
        // Reached only when OBJSETERROR returns for a refused code, since the hook leaves by an
        // exception.
        ADD_FAILURE() << "code " << code << " was stored";
      } catch (const FatalSeen& e) {
        EXPECT_GT(e.line, 0);
        EXPECT_EQ(st, 0xEE) << "nothing stored before the fatal error";
        // The line handed to the hook must also be the one named in the text.
        const std::string where = "File 'status.cpp' line " + std::to_string(e.line) + ".";
        EXPECT_NE(std::string(e.what()).find(where), std::string::npos) << e.what();
      }
    }
  }
  EXPECT_TRUE(ql::store::isObjectFileStatus(16));
  EXPECT_TRUE(ql::store::isObjectFileStatus(122));
  EXPECT_FALSE(ql::store::isObjectFileStatus(4));
  EXPECT_FALSE(ql::store::isObjectFileStatus(17));
  EXPECT_FALSE(ql::store::isObjectFileStatus(5));
}

TEST_F(Status, FatalTextNamesFileAndLine) {
  EXPECT_EQ(ql::store::fatalErrorText("objfile.cpp", 42),
            "A fatal error has occurred in File 'objfile.cpp' line 42.\nPlease restart Windows and try again.\n"
            "Do not save other books before quitting.\nA fatal error is usually an isolated incident and will "
            "not recur.");
  EXPECT_THROW(CDBFATALERROR(nullptr, 7), FatalSeen);
  EXPECT_NE(ql::store::fatalErrorText(nullptr, 7).find("'Unknown'"), std::string::npos);
}

}  // namespace
