// Date and time values through the value layer: the client's formats from
// the settings, texts both ways, errors, copies, saved forms and comparison.
#include <gtest/gtest.h>

#include <vector>

#include "values/date.h"
#include "values/tests/context_fixture.h"

namespace {

using namespace ql::value;

// Follows dates and times through the value layer, where the formats come from the international
// settings and the results live on the context's heap. The base fixture leaves the formats unmade,
// so a test can write its profile first; the first conversion then fixes them for that context.
// The helpers build values from records, read records back from the heap, and show a failed
// conversion as its pending error. The year is pinned because default dates print two digits and
// are completed on parsing.
class DateValueTest : public ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    setCurrentYearForTesting(2026);
  }
  void TearDown() override {
    setCurrentYearForTesting(0);
    ContextTest::TearDown();
  }
  VALUE date(DateRec d) {
    BYTE rec[DATEREC_SIZE];
    storeDate(rec, d);
    VALUE v = 0;
    EXPECT_TRUE(VALUENEWDATE(&ctx, &v, rec));
    return v;
  }
  VALUE time(TimeRec t) {
    BYTE rec[TIMEREC_SIZE];
    storeTime(rec, t);
    VALUE v = 0;
    EXPECT_TRUE(VALUENEWTIME(&ctx, &v, rec));
    return v;
  }
  std::string toText(VALUE v) {
    VALUE s = 0;
    if (!VALUETOSTRING(&ctx, &s, v)) return "<failed " + error() + ">";
    return text(s);
  }
  DateRec dateOf(VALUE v) { return loadDate(static_cast<const BYTE*>(HEAPVALUETOPOINTER(ctx.lpHeap, v))); }
  TimeRec timeOf(VALUE v) { return loadTime(static_cast<const BYTE*>(HEAPVALUETOPOINTER(ctx.lpHeap, v))); }
};

// The record's 14:00 does not appear, since the default date format has no time tokens.
TEST_F(DateValueTest, DefaultSettingsPrintMonthDayTwoDigitYearAndTwelveHourTimes) {
  VALUE d = date({1995, 12, 26, 14, 0, 0});
  EXPECT_EQ(VK_DATE, VALUEKIND(d));
  EXPECT_EQ("12/26/95", toText(d));
  EXPECT_EQ("12:05:09 AM", toText(time({0, 5, 9})));
  EXPECT_EQ("1:00:00 PM", toText(time({13, 0, 0})));
  // Has to come after a conversion: the context's formats are made on first use.
  EXPECT_EQ("m/d/yy", text(ctx.vDateFormat));
  EXPECT_EQ("h:min:sec AMPM", text(ctx.vTimeFormat));
}

// The profile is written before the first conversion; later changes would come too late for this
// context.
TEST_F(DateValueTest, ConfiguredSettingsPrintAndParseBack) {
  ASSERT_TRUE(WriteProfileString("intl", "sShortDate", "dd.MM.yyyy"));
  ASSERT_TRUE(WriteProfileString("intl", "iTime", "1"));
  ASSERT_TRUE(WriteProfileString("intl", "iTLZero", "1"));
  ASSERT_TRUE(WriteProfileString("intl", "s1159", ""));
  ASSERT_TRUE(WriteProfileString("intl", "s2359", ""));
  VALUE d = date({1995, 12, 26, 0, 0, 0});
  EXPECT_EQ("26.12.1995", toText(d));
  // Four year digits in the setting become "y", which prints the full year. That is why 1995 reads
  // back as 1995 below and not as 2095.
  EXPECT_EQ("dd.mm.y", text(ctx.vDateFormat));
  // No time has been converted so far, so the time format was made together with the date format.
  EXPECT_EQ("hh24:min:sec", text(ctx.vTimeFormat));
  EXPECT_EQ("07:05:09", toText(time({7, 5, 9})));
  // Every printed date comes back as the same date.
  for (DateRec r : {DateRec{1995, 12, 26, 0, 0, 0}, DateRec{2040, 2, 29, 0, 0, 0}, DateRec{9999, 1, 1, 0, 0, 0}}) {
    VALUE s = 0, back = 0;
    ASSERT_TRUE(VALUETOSTRING(&ctx, &s, date(r)));
    ASSERT_TRUE(VALUEFROMSTRING(&ctx, VK_DATE, &back, s)) << text(s) << " " << error();
    EXPECT_EQ(r, dateOf(back)) << text(s);
  }
  VALUE t = 0;
  ASSERT_TRUE(VALUEFROMSTRING(&ctx, VK_TIME, &t, str("23:59:58")));
  EXPECT_EQ((TimeRec{23, 59, 58}), timeOf(t));
}

// Text that does not parse is reported with class 4 and quoted in the message. The empty value
// gives the same code with class 3. The error is not cleared in between, so a new failure has to
// replace the pending one.
TEST_F(DateValueTest, TextsThatAreNoDateOrTimeRecordTheirMessages) {
  VALUE v = 0;
  EXPECT_FALSE(VALUEFROMSTRING(&ctx, VK_DATE, &v, str("2/30/95")));
  EXPECT_EQ("4/8050: Ce n'est pas une date: 2/30/95.", error());
  ASSERT_TRUE(VALUEFROMSTRING(&ctx, VK_DATE, &v, str("2/29/96")));
  EXPECT_EQ((DateRec{2096, 2, 29, 0, 0, 0}), dateOf(v));
  EXPECT_FALSE(VALUEFROMSTRING(&ctx, VK_TIME, &v, str("13:00:00 PM")));
  EXPECT_EQ("4/8049: Ce n'est pas une heure: 13:00:00 PM.", error());
  EXPECT_FALSE(VALUEFROMSTRING(&ctx, VK_DATE, &v, VALUE_EMPTY));
  EXPECT_EQ(3, ctx.err.wClass);
  EXPECT_EQ(8050, ctx.err.wCode);
  EXPECT_FALSE(VALUEFROMSTRING(&ctx, VK_TIME, &v, VALUE_EMPTY));
  EXPECT_EQ(8049, ctx.err.wCode);
  BYTE rec[DATEREC_SIZE];
  // Here the caller gives the format and supplies the record, which must have room for
  // DATEREC_SIZE bytes. 31 is read as the month and refused.
  EXPECT_FALSE(PSTRTODATEWITHFMT(&ctx, rec, "31/12", "mm/dd"));
  EXPECT_EQ("4/8050: Ce n'est pas une date: 31/12.", error());
  ASSERT_TRUE(PSTRTODATEWITHFMT(&ctx, rec, "12/31", "mm/dd"));
  // The format has no year, so the year is stored as 0.
  EXPECT_EQ((DateRec{0, 12, 31, 0, 0, 0}), loadDate(rec));
}

TEST_F(DateValueTest, TextsByAnyFormatAndTheirFailures) {
  VALUE out = 0;
  ASSERT_TRUE(STRINGFROMDATEWITHFMT(str("seconds"), date({2038, 1, 19, 3, 14, 8}), &out, &ctx));
  EXPECT_EQ("2147483648", text(out));
  ASSERT_TRUE(STRINGFROMDATEWITHFMT(str("dddd, M d, yyyy"), date({2024, 2, 29, 0, 0, 0}), &out, &ctx));
  EXPECT_EQ("2929, February 29, 2024", text(out));  // "dd" twice: day names are not a token
  ASSERT_TRUE(STRINGFROMTIMEWITHFMT(str("hh24.min"), time({9, 7, 0}), &out, &ctx));
  EXPECT_EQ("09.07", text(out));
  // A format that yields no text is a success at this level and gives the empty value.
  ASSERT_TRUE(STRINGFROMTIMEWITHFMT(str("  {}  "), time({9, 7, 0}), &out, &ctx));
  EXPECT_EQ(VALUE_EMPTY, out);
  // The record is stored with month 13 unchecked; it fails when "M" asks for a name.
  EXPECT_FALSE(STRINGFROMDATEWITHFMT(str("M"), date({2024, 13, 1, 0, 0, 0}), &out, &ctx));
  EXPECT_EQ("2/8093: Impossible d'appliquer un format de date.", error());
  // Once the name lists cannot be loaded, even "h" fails, which needs no month name, and parsing
  // fails the same way. The checks up to the reset use EXPECT, so a failed one does not skip it
  // and leave the switch on for later tests.
  failNameTablesForTesting(true);
  EXPECT_FALSE(STRINGFROMTIMEWITHFMT(str("h"), time({9, 7, 0}), &out, &ctx));
  EXPECT_EQ("2/8003: Impossible de charger les noms des mois.", error());
  BYTE rec[TIMEREC_SIZE];
  EXPECT_FALSE(PSTRTOTIMEWITHFMT(&ctx, rec, "9", "h"));
  EXPECT_EQ(8003, ctx.err.wCode);
  failNameTablesForTesting(false);
  // A time is no date.
  EXPECT_FALSE(STRINGFROMDATEWITHFMT(str("m"), time({1, 2, 3}), &out, &ctx));
  EXPECT_NE(0, ctx.err.wClass);
}

// The context keeps the formats for its whole life, but their first use may happen in an inner
// frame. Made there, they would be freed with that frame and the context would hold dead values.
TEST_F(DateValueTest, FormatsLiveInTheOutermostFrame) {
  ASSERT_TRUE(HEAPCREATEFRAME(ctx.lpHeap, 0x1000));
  // Set by hand, since creating a frame on the heap does not receive the context. The date below
  // therefore lands in frame 1.
  ctx.nFrame = 1;
  VALUE d = date({2024, 5, 6, 0, 0, 0});
  EXPECT_EQ("5/6/24", toText(d));
  EXPECT_EQ(1u, HEAPVALUETOFRAME(ctx.lpHeap, d));
  EXPECT_EQ(0u, HEAPVALUETOFRAME(ctx.lpHeap, ctx.vDateFormat));
  EXPECT_EQ(0u, HEAPVALUETOFRAME(ctx.lpHeap, ctx.vTimeFormat));
  // Making the formats in frame 0 must not leave the context pointing there.
  EXPECT_EQ(1, ctx.nFrame);
  // Frees the date along with the frame; the formats have to survive, as the next checks show.
  HEAPRELEASEFRAME(ctx.lpHeap);
  ctx.nFrame = 0;
  EXPECT_TRUE(VALUEVALIDATE(ctx.lpHeap, ctx.vDateFormat));
  EXPECT_EQ("5/7/24", toText(date({2024, 5, 7, 0, 0, 0})));
}

// A copy is a separate heap value in the requested frame with the same record. The saved form is
// the printed text, so the time 1:02:03 is lost and loading gives a string, even though the kind
// word still says date.
TEST_F(DateValueTest, CopiesSavedFormsAndComparisons) {
  ASSERT_TRUE(HEAPCREATEFRAME(ctx.lpHeap, 0x1000));
  VALUE d = date({2024, 5, 6, 1, 2, 3}), c = 0;
  ASSERT_TRUE(VALUECOPY(&ctx, 1, &c, d));
  EXPECT_NE(d, c);
  EXPECT_EQ(1u, HEAPVALUETOFRAME(ctx.lpHeap, c));
  EXPECT_EQ(dateOf(d), dateOf(c));

  std::vector<BYTE> buf(64);
  VALUESTREAM s{buf.data(), buf.data() + buf.size()};
  DWORD n = VALUESAVEDSIZE(&ctx, d);
  ASSERT_EQ(2u + 2 + 6 + 1, n);  // kind word, length, "5/6/24", 0
  ASSERT_TRUE(VALUESAVESTREAM(&ctx, d, &s));
  EXPECT_EQ(VK_DATE, ql::load16(buf.data()));
  // Seven bytes, so the closing 0 is compared too; the text starts after the kind word and the
  // length word.
  EXPECT_EQ(0, std::memcmp(buf.data() + 4, "5/6/24", 7));
  VALUE loaded = VALUELOADSTREAM(&ctx, &s);
  EXPECT_EQ(VK_STRING, VALUEKIND(loaded));
  EXPECT_EQ("5/6/24", text(loaded));

  BYTE native[DATEREC_SIZE] = {};
  // The string is parsed with the context's date format before the record is written out, which
  // turns 95 into 2095.
  ASSERT_TRUE(VALUETOC(&ctx, VK_DATE, native, sizeof native, str("12/26/95")));
  EXPECT_EQ((DateRec{2095, 12, 26, 0, 0, 0}), loadDate(native));

  // Same day, different hours: equal as dates.
  EXPECT_EQ(0, VALUECOMPAREDATE(&ctx, date({2024, 5, 6, 1, 0, 0}), date({2024, 5, 6, 23, 0, 0})));
  EXPECT_LT(VALUECOMPAREDATE(&ctx, date({2024, 5, 6, 0, 0, 0}), date({2024, 6, 1, 0, 0, 0})), 0);
  EXPECT_GT(VALUECOMPARETIME(&ctx, time({10, 0, 1}), time({10, 0, 0})), 0);
}

// The settings are read from the profile once. A second load keeps the same packet, so the changed
// currency text is not seen and pointers to the packet stay good.
TEST_F(DateValueTest, PacketComesFromTheProfileOnceAndStaysWithTheContext) {
  ASSERT_TRUE(WriteProfileString("intl", "sCurrency", "kr"));
  ASSERT_TRUE(VALUELOADINTLPKT(&ctx));
  ASSERT_NE(ctx.lpIntl, nullptr);
  INTLPKT* first = ctx.lpIntl;
  EXPECT_STREQ("kr", first->sCurrency);
  ASSERT_TRUE(WriteProfileString("intl", "sCurrency", "DM"));
  ASSERT_TRUE(VALUELOADINTLPKT(&ctx));
  EXPECT_EQ(first, ctx.lpIntl);
  EXPECT_STREQ("kr", ctx.lpIntl->sCurrency);
}

}  // namespace
