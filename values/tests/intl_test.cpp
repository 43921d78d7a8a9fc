// The international settings packet from WIN.INI and the client formats.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/kernel.h"
#include "platform/tests/files_fixture.h"
#include "values/intl.h"

namespace {

using ql::value::dateFormatFromShortDate;
using ql::value::fillIntlPacket;
using ql::value::timeFormatFromIntl;

// Checks how the international settings packet is filled from the profile's intl section, and how
// the client's date and time formats are derived from it. The fixture reads a packet back either
// through its named members or as raw bytes at fixed offsets, so the tests pin the binary layout
// as well as the values. The format tests need no profile: they pass patterns or an edited default
// packet straight to the converters.
class IntlTest : public FilesTest {
 protected:
  INTLPKT load() {
    INTLPKT p;
    // Bytes that the fill doesn't touch stay zero instead of stack garbage, which the memcmp over
    // the whole packet would otherwise see.
    std::memset(&p, 0, sizeof p);
    fillIntlPacket(&p);
    return p;
  }
  static std::string text(const INTLPKT& p, size_t offset, size_t size) {
    const char* s = reinterpret_cast<const char*>(&p) + offset;
    // The length is capped at the field's size, so a text without a terminator can't run on into
    // the next field.
    return std::string(s, strnlen(s, size));
  }
  static int number(const INTLPKT& p, size_t offset) { return ql::load16(reinterpret_cast<const BYTE*>(&p) + offset); }
};

TEST_F(IntlTest, WithoutAProfileEveryFieldHasItsDefaultAtItsOffset) {
  INTLPKT p = load();
  INTLPKT d = ql::value::defaultIntl();
  EXPECT_EQ(0, std::memcmp(&p, &d, sizeof p));
  struct {
    size_t offset;
    int value;
  } numbers[] = {{0, 1}, {2, 2}, {4, 0}, {6, 0}, {8, 2}, {10, 0}, {12, 1}, {14, 0}, {16, 0}, {18, 0}};
  for (auto& n : numbers) EXPECT_EQ(n.value, number(p, n.offset)) << "offset " << n.offset;
  // The fields adjoin without gaps: 20 + 3 = 23, 23 + 3 = 26, 26 + 64 = 90, and so on up to 214 +
  // 2 = 216.
  struct {
    size_t offset, size;
    const char* value;
  } texts[] = {{20, 3, "AM"},       {23, 3, "PM"},   {26, 64, ""},   {90, 4, "$"},
               {94, 2, "."},        {96, 64, "usa"}, {160, 2, ","},  {162, 32, "dddd, MMMM d, yyyy"},
               {194, 16, "M/d/yy"}, {210, 2, ","},   {212, 2, ":"},  {214, 2, "/"}};
  for (auto& t : texts) EXPECT_EQ(t.value, text(p, t.offset, t.size)) << "offset " << t.offset;
}

TEST_F(IntlTest, ProfileValuesAreReadWithKeysInAnyCaseAndCutToTheirFields) {
  ASSERT_TRUE(WriteProfileString("intl", "sShortDate", "dd.MM.yyyy"));
  ASSERT_TRUE(WriteProfileString("Intl", "ITIME", "1"));
  ASSERT_TRUE(WriteProfileString("intl", "iTLZero", "1"));
  // The field has 3 bytes, so two characters and the terminator remain: "mo". Likewise 4 bytes
  // keep "EUR" and 2 bytes keep "h".
  ASSERT_TRUE(WriteProfileString("intl", "s1159", "morning"));
  ASSERT_TRUE(WriteProfileString("intl", "sCurrency", "EUR\x80"));
  ASSERT_TRUE(WriteProfileString("intl", "sTime", "h."));
  ASSERT_TRUE(WriteProfileString("intl", "iCountry", "49"));
  ASSERT_TRUE(WriteProfileString("other", "sDate", "-"));
  INTLPKT p = load();
  EXPECT_STREQ("dd.MM.yyyy", p.sShortDate);
  EXPECT_EQ(1, p.iTime);
  EXPECT_EQ(1, p.iTLZero);
  EXPECT_EQ(49, p.iCountry);
  EXPECT_STREQ("mo", p.s1159);
  EXPECT_STREQ("PM", p.s2359);
  EXPECT_STREQ("EUR", p.sCurrency);
  EXPECT_STREQ("h", p.sTime);
  EXPECT_STREQ("/", p.sDate);  // another section is not read
  EXPECT_STREQ("dddd, MMMM d, yyyy", p.sLongDate);
}

TEST(IntlFormats, ClientDateFormatFromTheShortDatePattern) {
  // Month patterns depend on their length: M and MM become m and mm, MMM stays, MMMM shrinks to M.
  // Both ddd and dddd become dd, and yyyy becomes y.
  struct {
    const char* shortDate;
    const char* format;
  } cases[] = {
      {"M/d/yy", "m/d/yy"},
      {"dd/MM/yyyy", "dd/mm/y"},
      {"dddd, MMMM d, yyyy", "dd, M d, y"},
      {"ddd d MMM yy", "dd d MMM yy"},
      {"YY-MM-DD", "yy-mm-dd"},
      {"d.M.yyyy", "d.m.y"},
      {"MMMM yyyy", "M y"},
      {"", ""},
  };
  for (auto& c : cases) EXPECT_EQ(c.format, dateFormatFromShortDate(c.shortDate)) << c.shortDate;
}

TEST(IntlFormats, ClientTimeFormatFromTheClockSettings) {
  INTLPKT p = ql::value::defaultIntl();
  EXPECT_EQ("h:min:sec AMPM", timeFormatFromIntl(p));
  p.iTLZero = 1;
  EXPECT_EQ("hh:min:sec AMPM", timeFormatFromIntl(p));
  p.iTime = 1;
  p.s1159[0] = 0;
  std::strcpy(p.sTime, ".");
  EXPECT_EQ("hh24.min.sec", timeFormatFromIntl(p));
  p.iTLZero = 0;
  // With an empty separator the parts simply run together.
  p.sTime[0] = 0;
  EXPECT_EQ("h24minsec", timeFormatFromIntl(p));
}

}  // namespace
