// Numbers: the number text, compact makers, parsing of number texts with
// currency and percent marks, longs and integers from texts, and rounding.
#include <cmath>
#include <limits>

#include "value_fixture.h"

using namespace valuetest;

namespace {

using NumberTest = ValueTest;

TEST_F(NumberTest, NumberTextFollowsTheFixedAndExponentRules) {
  struct Case {
    double d;
    const char* text;
  } cases[] = {
      {5, "5"},
      {0.5, "0.5"},
      {123.456, "123.456"},
      {0.05, "5.e-002"},
      {1e20, "1.e+020"},
      {1e19, "10000000000000000000"},
      {-1234.5, "-1234.5"},
      {1.0 / 3, "0.3333333333333333"},
      {2.0 / 3, "0.6666666666666666"},
      {1.5e-7, "1.5e-007"},
      {1e25, "1.e+025"},
      {0, "0"},
      {100, "100"},
      {123456789012345678.0, "123456789012345700"},
      {1e-300, "1.e-300"},
      {-2.5e-5, "-2.5e-005"},
      {0.1, "0.1"},
      {123456789.123456789, "123456789.1234568"},
      {1.7976931348623157e308, "1.797693134862316e+308"},
      {-0.0, "0"},
  };
  for (const Case& c : cases) {
    char buf[128];
    UINT n = VALUENUMBERTEXT(c.d, buf, sizeof buf);
    EXPECT_STREQ(buf, c.text) << c.d;
    EXPECT_EQ(n, std::strlen(c.text));
  }
}

TEST_F(NumberTest, NumberTextIsCutToTheBuffer) {
  char buf[6];
  EXPECT_EQ(VALUENUMBERTEXT(-1234.5678, buf, sizeof buf), 5u);
  EXPECT_STREQ(buf, "-1234");
  char big[128];
  VALUENUMBERTEXT(std::numeric_limits<double>::infinity(), big, sizeof big);
  EXPECT_STREQ(big, "INF");
  VALUENUMBERTEXT(std::nan(""), big, sizeof big);
  EXPECT_STREQ(big, "NAN");
}

TEST_F(NumberTest, NumberValuesPrintTheirText) {
  EXPECT_EQ(textOf(number(0.05)), "5.e-002");
  EXPECT_EQ(textOf(VALUEFROMINT(-42)), "-42");
  VALUE l = 0;
  ASSERT_TRUE(VALUENEWLONG(&ctx, &l, -2147483647 - 1));
  EXPECT_EQ(textOf(l), "-2147483648");
}

TEST_F(NumberTest, FromDoubleChoosesTheMostCompactKind) {
  struct Case {
    double d;
    WORD kind;
  } cases[] = {
      {7.0, VK_INTEGER},        {-7.0, VK_INTEGER},       {7.5, VK_NUMBER},
      {33554430.0, VK_INTEGER}, {-33554431.0, VK_INTEGER}, {33554431.0, VK_LONG},
      {-33554432.0, VK_LONG},   {2147483646.0, VK_LONG},  {-2147483647.0, VK_LONG},
      {2147483647.0, VK_NUMBER}, {-2147483648.0, VK_NUMBER}, {1e12, VK_NUMBER},
      {std::nan(""), VK_NUMBER},
  };
  for (const Case& c : cases) {
    VALUE v = 0;
    ASSERT_TRUE(VALUENEWFROMDOUBLE(&ctx, &v, c.d)) << c.d;
    EXPECT_EQ(VALUEKIND(v), c.kind) << c.d;
    if (c.kind == VK_INTEGER) { EXPECT_EQ(VALUEINT(v), static_cast<LONG>(c.d)); }
    if (c.kind == VK_LONG) { EXPECT_EQ(longOf(v), static_cast<LONG>(c.d)); }
    if (c.kind == VK_NUMBER && !std::isnan(c.d)) { EXPECT_EQ(doubleOf(v), c.d); }
  }
  EXPECT_EQ(ctx.err.wClass, 0) << "the trial rounding records nothing";
  VALUE seven = 0;
  ASSERT_TRUE(VALUENEWFROMDOUBLE(&ctx, &seven, 7.0));
  EXPECT_EQ(seven, 0x08000007u);
}

TEST_F(NumberTest, FromLongKeepsTheWholeWordRange) {
  VALUE v = 0;
  ASSERT_TRUE(VALUENEWFROMLONG(&ctx, &v, 33554431));
  EXPECT_EQ(v, 0x09FFFFFFu);
  ASSERT_TRUE(VALUENEWFROMLONG(&ctx, &v, -33554432));
  EXPECT_EQ(v, 0x0A000000u);
  ASSERT_TRUE(VALUENEWFROMLONG(&ctx, &v, 33554432));
  EXPECT_EQ(VALUEKIND(v), VK_LONG);
  EXPECT_EQ(longOf(v), 33554432);
}

// Number texts with the currency mark "$".
TEST_F(NumberTest, TextsAsNumbers) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {" $ 12 ", true, 12},   {"12%", true, 12},      {"$12%", false, 0},    {"%$12", false, 0},
      {"0x1F", true, 31},     {"-0x10", true, -16},   {"0X1f", true, 31},    {"1,000", false, 0},
      {"12.000", true, 12},   {".", false, 0},        {"", false, 0},        {"  \t ", false, 0},
      {"-12.5", true, -12.5}, {"+3", true, 3},        {"1e3", true, 1000},   {"1.5E-2", true, 0.015},
      {".5", true, 0.5},      {"5.", true, 5},        {"12$", true, 12},     {"$12$", false, 0},
      {"% 7", true, 7},       {"7 %", true, 7},       {"1e5e3", false, 0},   {"+-5", false, 0},
      {"- 4", true, -4},      {"12 x", false, 0},     {"0x", false, 0},      {"1e999", false, 0},
      {"1e-999", true, 0},    {"0x80000000", false, 0}, {"-0x80000000", true, -2147483648.0},
      {"12abc", false, 0},
  };
  for (const Case& c : cases) {
    clearError();
    ql::value::state().fNumberRejected = false;
    double d = -1;
    BOOL ok = LPSTRTODOUBLE(&ctx, &d, c.text, 0);
    EXPECT_EQ(ok != 0, c.ok) << '"' << c.text << '"';
    if (c.ok) {
      EXPECT_EQ(d, c.value) << c.text;
      EXPECT_EQ(ctx.err.wClass, 0) << c.text;
    } else {
      EXPECT_EQ(ctx.err.wClass, 4) << c.text;
      EXPECT_EQ(ctx.err.wCode, 8144) << c.text;
      EXPECT_TRUE(ql::value::state().fNumberRejected) << c.text;
    }
  }
}

TEST_F(NumberTest, RejectionQuotesTheTextInItsMessage) {
  double d = 0;
  EXPECT_FALSE(LPSTRTODOUBLE(&ctx, &d, "1,000", 0));
  EXPECT_EQ(message(), "Ce n'est pas un nombre: 1,000");
}

TEST_F(NumberTest, ForcedRadixReadsOnlyThatRadix) {
  struct Case {
    const char* text;
    UINT radix;
    bool ok;
    double value;
  } cases[] = {
      {"1F", 16, true, 31}, {"0x1F", 16, false, 0}, {"777", 8, true, 511}, {"8", 8, false, 0},
      {"1011", 2, true, 11}, {"12", 2, false, 0},   {"-42", 10, true, -42}, {"4.2", 10, false, 0},
  };
  for (const Case& c : cases) {
    double d = -1;
    EXPECT_EQ(LPSTRTODOUBLE(&ctx, &d, c.text, c.radix) != 0, c.ok) << c.text << " radix " << c.radix;
    if (c.ok) { EXPECT_EQ(d, c.value) << c.text; }
  }
}

TEST_F(NumberTest, ParsingFollowsTheClientsCurrencyMark) {
  INTLPKT intl = ql::value::defaultIntl();
  std::strcpy(intl.sCurrency, "DM");
  ctx.lpIntl = &intl;
  double d = 0;
  EXPECT_TRUE(LPSTRTODOUBLE(&ctx, &d, "dm 12", 0)) << "the mark is matched without case";
  EXPECT_EQ(d, 12);
  EXPECT_TRUE(LPSTRTODOUBLE(&ctx, &d, "12 DM", 0));
  EXPECT_FALSE(LPSTRTODOUBLE(&ctx, &d, "DM12DM", 0));
  EXPECT_FALSE(LPSTRTODOUBLE(&ctx, &d, "$12", 0)) << "the default mark no longer applies";
}

TEST_F(NumberTest, ParsingLoadsTheSettingsWhenNeeded) {
  ASSERT_EQ(ctx.lpIntl, nullptr);
  double d = 0;
  EXPECT_TRUE(LPSTRTODOUBLE(&ctx, &d, "$5", 0));
  ASSERT_NE(ctx.lpIntl, nullptr);
  EXPECT_STREQ(ctx.lpIntl->sCurrency, "$");
}

TEST_F(NumberTest, StripCurrencyRemovesEveryMark) {
  char a[] = "US$12us$";
  EXPECT_STREQ(VALUESTRIPCURRENCY(a, "us$"), "12");
  char b[] = "abc";
  EXPECT_STREQ(VALUESTRIPCURRENCY(b, ""), "abc");
  EXPECT_STREQ(VALUESTRIPCURRENCY(b, nullptr), "abc");
}

TEST_F(NumberTest, ParseLongTakesIntegralTextsOnly) {
  struct Case {
    const char* text;
    bool ok;
    LONG value;
  } cases[] = {
      {"12.000", true, 12},          {"12.5", false, 0},          {"1e5", false, 0},
      {"-0x10", true, -16},          {"2147483647", true, 2147483647}, {"2147483648", false, 0},
      {"-2147483648", true, -2147483647 - 1}, {" $ 40 ", true, 40}, {"abc", false, 0},
  };
  for (const Case& c : cases) {
    LONG n = -1;
    EXPECT_EQ(VALUEPARSELONG(&ctx, &n, str(c.text)) != 0, c.ok) << c.text;
    if (c.ok) { EXPECT_EQ(n, c.value) << c.text; }
  }
  LONG n = 0;
  clearError();
  EXPECT_FALSE(VALUEPARSELONG(&ctx, &n, VALUE_EMPTY));
  EXPECT_EQ(ctx.err.wClass, 0) << "the empty value fails without a message";
}

TEST_F(NumberTest, FromStringOfEachNumericKind) {
  VALUE v = 0;
  // Integers: the 26-bit range, with the integer's own message.
  ASSERT_TRUE(VALUEFROMSTRING(&ctx, VK_INTEGER, &v, str("33554431")));
  EXPECT_EQ(v, 0x09FFFFFFu);
  clearError();
  EXPECT_FALSE(VALUEFROMSTRING(&ctx, VK_INTEGER, &v, str("33554432")));
  EXPECT_EQ(ctx.err.wClass, 3);
  EXPECT_EQ(ctx.err.wCode, 8142);
  clearError();
  EXPECT_FALSE(VALUEFROMSTRING(&ctx, VK_INTEGER, &v, str("abc")));
  EXPECT_EQ(ctx.err.wCode, 8142) << "replaces the cleaner's 8144";

  // Longs: always a heap long.
  ASSERT_TRUE(VALUEFROMSTRING(&ctx, VK_LONG, &v, str("7")));
  EXPECT_EQ(VALUEKIND(v), VK_LONG);
  EXPECT_EQ(longOf(v), 7);
  clearError();
  EXPECT_FALSE(VALUEFROMSTRING(&ctx, VK_LONG, &v, str("2147483648")));
  EXPECT_EQ(ctx.err.wCode, 8140);

  // Numbers: always a heap number, also for integral values.
  ASSERT_TRUE(VALUEFROMSTRING(&ctx, VK_NUMBER, &v, str("12")));
  EXPECT_EQ(VALUEKIND(v), VK_NUMBER);
  EXPECT_EQ(doubleOf(v), 12.0);
  clearError();
  EXPECT_FALSE(VALUEFROMSTRING(&ctx, VK_NUMBER, &v, VALUE_EMPTY));
  EXPECT_EQ(ctx.err.wClass, 3);
  EXPECT_EQ(ctx.err.wCode, 8144);
  EXPECT_FALSE(VALUEFROMSTRING(&ctx, VK_CODENUMBER, &v, str("1"))) << "constants are not parsed";
}

TEST_F(NumberTest, NativeFormsOfNumbers) {
  BYTE buf[8] = {};
  ASSERT_TRUE(VALUETOC(&ctx, VK_INTEGER, buf, sizeof buf, str("-5")));
  EXPECT_EQ(static_cast<LONG>(ql::load32(buf)), -5);
  ASSERT_TRUE(VALUETOC(&ctx, VK_LONG, buf, sizeof buf, str("0x7FFFFFFF")));
  EXPECT_EQ(ql::load32(buf), 0x7FFFFFFFu);
  ASSERT_TRUE(VALUETOC(&ctx, VK_NUMBER, buf, sizeof buf, str("2.5")));
  double d = 0;
  std::memcpy(&d, buf, 8);
  EXPECT_EQ(d, 2.5);
  EXPECT_FALSE(VALUETOC(&ctx, VK_NUMBER, buf, 4, str("2.5"))) << "no room for a double";
}

TEST_F(NumberTest, RoundingRoundsHalvesUpThenChecksTheRange) {
  struct Case {
    double x;
    bool fSigned;
    bool ok;
    LONG result;
  } cases[] = {
      {2.5, true, true, 3},
      {-2.5, true, true, -2},
      {2.4, true, true, 2},
      {-2.6, true, true, -3},
      {0.49999999999999994, true, true, 0},
      {2147483647.3, true, true, 2147483647},      // rounds into the range
      {2147483647.5, true, false, 0},
      {-2147483648.4, true, true, -2147483647 - 1},
      {-2147483648.6, true, false, 0},
      {4294967295.2, false, true, static_cast<LONG>(0xFFFFFFFFu)},
      {-0.7, false, false, 0},                      // -1 is no unsigned number
      {-0.4, false, true, 0},
      {std::nan(""), true, false, 0},
  };
  for (const Case& c : cases) {
    clearError();
    LONG n = 12345;
    EXPECT_EQ(VALUEROUND(&ctx, &n, c.x, c.fSigned) != 0, c.ok) << c.x;
    if (c.ok) {
      EXPECT_EQ(n, c.result) << c.x;
    } else {
      EXPECT_EQ(ctx.err.wClass, 3) << c.x;
      EXPECT_EQ(ctx.err.wCode, 8095) << c.x;
    }
  }
}

TEST_F(NumberTest, ExactIntegersRefuseFractionsSilently) {
  ctx.fExactIntegers = 1;
  LONG n = 0;
  EXPECT_FALSE(VALUEROUND(&ctx, &n, 2.5, TRUE));
  EXPECT_FALSE(VALUEROUND(&ctx, &n, -2.5, TRUE));
  EXPECT_EQ(ctx.err.wClass, 0);
  EXPECT_TRUE(VALUEROUND(&ctx, &n, 3.0, TRUE));
  EXPECT_EQ(n, 3);
  VALUE v = 0;
  ASSERT_TRUE(VALUENEWFROMDOUBLE(&ctx, &v, 2.5));
  EXPECT_EQ(VALUEKIND(v), VK_NUMBER);
}

TEST_F(NumberTest, RangeMessageQuotesTheValue) {
  LONG n = 0;
  EXPECT_FALSE(VALUEROUND(&ctx, &n, 5e9, TRUE));
  EXPECT_EQ(message(), "La valeur \"5000000000\" est en dehors des limites autorisées.");
}

}  // namespace
