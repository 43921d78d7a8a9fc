// Type codes: integer ranges and widths, rounding, numbers, texts, lists
// handed on element by element, object checks, keywords of object types,
// (segment, offset) pairs, native sizes and the messages of failures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "values/colour.h"
#include "values/geom.h"
#include "values/keyword.h"
#include "values/list.h"
#include "values/tests/value_fixture.h"
#include "values/typecode.h"

namespace {

using ql::value::loadNativePointer;
using ql::value::ObjectFacts;
using ql::value::ObjectServices;

class TypeCodeTest : public valuetest::ValueTest {
 protected:
  void TearDown() override {
    ql::value::installObjectServices({});
    ValueTest::TearDown();
  }
  VALUE list(std::initializer_list<VALUE> top_last) {
    VALUE l = 0;
    EXPECT_TRUE(VALUENEWSTACK(&ctx, &l, 0));
    for (VALUE v : top_last) EXPECT_TRUE(STACKPUSHONE(&ctx, l, v));
    return l;
  }
  VALUE keyword(WORD set, WORD n) { return (DWORD{0x7C00u + set} << 16) | n; }
  // VALUEASC into a buffer filled with 0xAA.
  std::vector<BYTE> native(WORD code, VALUE v, bool* ok) {
    std::vector<BYTE> b(VALUE_NATIVE_MAX, 0xAA);
    clearError();
    *ok = VALUEASC(&ctx, code, b.data(), v) != 0;
    return b;
  }
};

TEST_F(TypeCodeTest, IntegerCodesCheckTheirRangeAndWriteTheirWidth) {
  struct Case {
    WORD code;
    double x;          // handed as a number value
    bool ok;
    long long result;  // the native result (zero-extended)
    WORD error;
  } cases[] = {
      {34, -32768, true, 0x8000, 0},   {34, 32768, false, 0, 8142},  {35, 65535, true, 0xFFFF, 0},
      {35, -1, false, 0, 8018},        {36, 32767, true, 32767, 0},  {36, 32768, false, 0, 8143},
      {72, 0, false, 0, 8153},         {72, 1, true, 1, 0},          {75, 9, true, 9, 0},
      {75, 0, false, 0, 8310},         {37, -2147483648.0, true, 0x80000000, 0},
      {37, 2147483648.0, false, 0, 8140}, {38, 3000000000.0, true, 3000000000LL, 0},
      {38, 4294967296.0, false, 0, 8215}, {39, 0, false, 0, 8141},   {39, 2147483647.0, true, 2147483647, 0},
      {2, 2.5, true, 3, 0},            {2, -2.5, true, static_cast<DWORD>(-2), 0}, {11, 2.4, true, 2, 0},
      {37, 2147483647.3, true, 2147483647, 0}, {38, -0.7, false, 0, 8215}, {35, -0.2, true, 0, 0},
  };
  for (const auto& c : cases) {
    bool ok = false;
    std::vector<BYTE> b = native(c.code, number(c.x), &ok);
    EXPECT_EQ(ok, c.ok) << c.code << " " << c.x;
    UINT width = VALUENATIVESIZE(c.code);
    if (c.ok) {
      long long got = width == 2 ? ql::load16(b.data()) : ql::load32(b.data());
      EXPECT_EQ(got, c.result) << c.code << " " << c.x;
      EXPECT_EQ(b[width], 0xAA) << "only the native width is written: " << c.code;
    } else {
      EXPECT_EQ(ctx.err.wCode, c.error) << c.code << " " << c.x;
    }
  }
}

TEST_F(TypeCodeTest, ValueFormsOfIntegers) {
  VALUE out = 0;
  ASSERT_TRUE(VALUEAS(&ctx, 38, &out, number(3000000000.0)));
  EXPECT_EQ(VALUEKIND(out), VK_NUMBER);
  EXPECT_EQ(doubleOf(out), 3000000000.0);
  ASSERT_TRUE(VALUEAS(&ctx, 38, &out, number(2147483647.0)));
  EXPECT_EQ(VALUEKIND(out), VK_LONG);
  ASSERT_TRUE(VALUEAS(&ctx, 35, &out, VALUEFROMINT(65535)));
  EXPECT_EQ(out, VALUEFROMINT(65535));
  ASSERT_TRUE(VALUEAS(&ctx, 2, &out, number(2.5)));
  EXPECT_EQ(out, VALUEFROMINT(3));
  // Exact integers refuse fractions in either direction.
  ctx.fExactIntegers = 1;
  EXPECT_FALSE(VALUEAS(&ctx, 2, &out, number(2.5)));
  EXPECT_FALSE(VALUEAS(&ctx, 2, &out, number(-2.5)));
  EXPECT_TRUE(VALUEAS(&ctx, 2, &out, number(3.0)));
  ctx.fExactIntegers = 0;
  // Texts: range and number messages with the offending text.
  clearError();
  EXPECT_FALSE(VALUEAS(&ctx, 34, &out, str("40000")));
  EXPECT_EQ(ctx.err.wCode, 8142);
  EXPECT_EQ(message(), "Hors de la plage -32768 à 32767: 40000.");
  EXPECT_FALSE(VALUEAS(&ctx, 34, &out, str("abc")));
  EXPECT_EQ(ctx.err.wCode, 8144);
  EXPECT_EQ(message(), "Ce n'est pas un nombre: abc");
  ASSERT_TRUE(VALUEAS(&ctx, 34, &out, str(" 12 ")));
  EXPECT_EQ(out, VALUEFROMINT(12));
}

TEST_F(TypeCodeTest, NumbersAsDoublesFloatsAndTheIntegralRecord) {
  bool ok = false;
  std::vector<BYTE> b = native(33, VALUEFROMINT(7), &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ql::load16(b.data()), 1);
  EXPECT_EQ(ql::load32(b.data() + 2), 7u);
  EXPECT_EQ(b[6], 0xAA) << "an integral record leaves the last 4 bytes as they were";
  b = native(33, number(-3.0), &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ql::load16(b.data()), 1);
  EXPECT_EQ(static_cast<LONG>(ql::load32(b.data() + 2)), -3);
  b = native(33, number(2.5), &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ql::load16(b.data()), 0);
  double d = 0;
  std::memcpy(&d, b.data() + 2, 8);
  EXPECT_EQ(d, 2.5);
  VALUE out = 0;
  ASSERT_TRUE(VALUEAS(&ctx, 33, &out, number(12.0)));
  EXPECT_EQ(out, VALUEFROMINT(12));
  VALUE frac = number(0.5);
  ASSERT_TRUE(VALUEAS(&ctx, 33, &out, frac));
  EXPECT_EQ(out, frac);

  b = native(93, VALUEFROMINT(3), &ok);
  ASSERT_TRUE(ok);
  float f = 0;
  std::memcpy(&f, b.data(), 4);
  EXPECT_EQ(f, 3.0f);
  EXPECT_EQ(b[4], 0xAA);
  native(93, number(1e300), &ok);
  EXPECT_FALSE(ok) << "a double beyond a float's range is refused";
  b = native(10, str("1.5"), &ok);
  ASSERT_TRUE(ok);
  std::memcpy(&d, b.data(), 8);
  EXPECT_EQ(d, 1.5);
}

TEST_F(TypeCodeTest, ListsFromValuesAndValuesFromLists) {
  VALUE out = 0;
  ASSERT_TRUE(VALUECONVERT(&ctx, 16, &out, VALUE_EMPTY));
  EXPECT_EQ(VALUEKIND(out), VK_LIST);
  EXPECT_EQ(STACKGETSIZE(&ctx, out), 0u);
  ASSERT_TRUE(VALUECONVERT(&ctx, 16, &out, VALUEFROMINT(5)));
  ASSERT_EQ(STACKGETSIZE(&ctx, out), 1u);
  VALUE e = 0;
  ASSERT_TRUE(STACKELEMENT(&ctx, &e, out, 0));
  EXPECT_EQ(e, VALUEFROMINT(5));
  // A list of two numbers makes a point; a list of one number is that number.
  ASSERT_TRUE(VALUEAS(&ctx, 12, &out, list({VALUEFROMINT(20), VALUEFROMINT(10)})));
  EXPECT_EQ(VALUEKIND(out), VK_POINT);
  EXPECT_EQ(textOf(out), "10,20");
  ASSERT_TRUE(VALUEAS(&ctx, 34, &out, list({VALUEFROMINT(9)})));
  EXPECT_EQ(out, VALUEFROMINT(9));
  bool ok = false;
  std::vector<BYTE> b = native(13, list({VALUEFROMINT(4), VALUEFROMINT(3), VALUEFROMINT(2), VALUEFROMINT(1)}), &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ql::load16(b.data()), 1);
  EXPECT_EQ(ql::load16(b.data() + 6), 4);
}

TEST_F(TypeCodeTest, ColoursChangeKindAndKeepTheirPayload) {
  VALUE hls = MAKEVALUE(VK_HLSCOLOR, 0x123456);
  VALUE out = 0;
  ASSERT_TRUE(VALUECONVERT(&ctx, VK_RGBCOLOR, &out, hls));
  EXPECT_EQ(out, MAKEVALUE(VK_RGBCOLOR, 0x123456));
  bool ok = false;
  std::vector<BYTE> b = native(VK_HLSCOLOR, MAKEVALUE(VK_RGBCOLOR, 0x0000FF), &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ql::load32(b.data()), 0x0000FFu);
}

TEST_F(TypeCodeTest, ListsHandedOnElementByElement) {
  VALUE out = 0;
  // Three point texts become three points, in place.
  VALUE points = list({str("5,6"), str("3,4"), str("1,2")});
  ASSERT_TRUE(VALUEAS(&ctx, 58, &out, points));
  EXPECT_EQ(out, points);
  for (UINT i = 0; i < 3; ++i) {
    VALUE e = 0;
    ASSERT_TRUE(STACKELEMENT(&ctx, &e, out, i));
    EXPECT_EQ(VALUEKIND(e), VK_POINT) << i;
  }
  // A list of one element gives that element; a value that is no list is checked itself.
  ASSERT_TRUE(VALUEAS(&ctx, 58, &out, list({str("7,8")})));
  EXPECT_EQ(VALUEKIND(out), VK_POINT);
  // Pairs need exactly two elements.
  clearError();
  EXPECT_FALSE(VALUEAS(&ctx, 74, &out, list({VALUEFROMINT(1), VALUEFROMINT(2), VALUEFROMINT(3)})));
  EXPECT_EQ(ctx.err.wCode, 8310);
  ASSERT_TRUE(VALUEAS(&ctx, 74, &out, list({str("9"), str("1")})));
  EXPECT_FALSE(VALUEAS(&ctx, 74, &out, list({VALUEFROMINT(10), VALUEFROMINT(1)})));
  ASSERT_TRUE(VALUEAS(&ctx, 73, &out, list({str("openHead"), str("none")})));
  VALUE e = 0;
  ASSERT_TRUE(STACKELEMENT(&ctx, &e, out, 0));
  EXPECT_EQ(e, keyword(166, 0));
  // An empty list fails without a message; the empty value passes where allowed.
  clearError();
  VALUE empty = list({});
  EXPECT_FALSE(VALUECHECK(&ctx, 58, &out, empty, TRUE));
  EXPECT_EQ(ctx.err.wClass, 0);
  ASSERT_TRUE(VALUEAS(&ctx, 60, &out, VALUE_EMPTY));
  EXPECT_EQ(out, VALUE_EMPTY);
  out = 0;
  ASSERT_TRUE(VALUECHECK(&ctx, 71, &out, VALUE_EMPTY, TRUE));
  EXPECT_EQ(out, VALUE_EMPTY);
  // Window styles: one empty element is accepted and writes nothing.
  out = 0x12345678;
  ASSERT_TRUE(VALUECHECK(&ctx, 67, &out, list({VALUE_EMPTY}), TRUE));
  EXPECT_EQ(out, 0x12345678u);
}

TEST_F(TypeCodeTest, KeywordsOfObjectTypesAdmittedByCode) {
  struct Case {
    WORD code, type;
    bool value, native;
  } cases[] = {{61, 10, true, true},  {61, 1, false, false}, {61, 11, false, false}, {63, 8, true, true},
               {63, 11, false, false}, {64, 17, false, true}, {64, 16, false, false}, {65, 19, true, true},
               {65, 17, false, false}};
  for (const auto& c : cases) {
    VALUE out = 0;
    clearError();
    EXPECT_EQ(VALUECHECK(&ctx, c.code, &out, keyword(136, c.type), TRUE) != 0, c.value) << c.code << ":" << c.type;
    BYTE b[VALUE_NATIVE_MAX] = {};
    EXPECT_EQ(VALUEASC(&ctx, c.code, b, keyword(136, c.type)) != 0, c.native) << c.code << ":" << c.type;
    if (c.native) {
      EXPECT_EQ(ql::load16(b), c.type);
    }
  }
  VALUE out = 0;
  clearError();
  EXPECT_FALSE(VALUEAS(&ctx, 61, &out, str("Book")));
  EXPECT_EQ(ctx.err.wCode, 8248);
  ASSERT_TRUE(VALUEAS(&ctx, 61, &out, str("Field")));
  EXPECT_EQ(out, keyword(136, 10));
}

// Object values for the checks: the payload carries the object type, bit 16
// the text flag, bit 17 the editable-text flag, bit 18 "on the current
// page", bit 19 "on the current background".
bool fakeFacts(PLCONTEXT*, VALUE v, ObjectFacts* f) {
  f->type = static_cast<WORD>(v & 0xFF);
  f->textFlag = v & (1u << 16);
  f->editableTextFlag = v & (1u << 17);
  f->onCurrentPage = v & (1u << 18);
  f->onCurrentBackground = v & (1u << 19);
  return true;
}
constexpr DWORD TXT = 1u << 16, EDIT = 1u << 17, PG = 1u << 18, BG = 1u << 19;

TEST_F(TypeCodeTest, ObjectChecks) {
  ql::value::installObjectServices(ObjectServices{fakeFacts, nullptr});
  struct Case {
    WORD code, kind;
    DWORD payload;
    bool bkgndCurrent, ok;
  } cases[] = {
      {48, VK_GRAPHICOBJ, 9, false, true},          {48, VK_GRAPHICOBJ, 10, false, false},
      {44, VK_GRAPHICOBJ, 10 | TXT | EDIT, false, true}, {44, VK_GRAPHICOBJ, 9 | TXT, false, false},
      {45, VK_GRAPHICOBJ, 9 | TXT, false, true},    {46, VK_GRAPHICOBJ, 23, false, true},
      {50, VK_GRAPHICOBJ, 23, false, false},        {50, VK_GRAPHICOBJ, 8, false, true},
      {53, VK_LAYEROBJ, 5, false, true},            {53, VK_LAYEROBJ, 4, false, false},
      {56, VK_BOOKOBJ, 1, false, true},             {56, VK_LAYEROBJ, 5, false, false},
      {62, VK_GRAPHICOBJ, 11, false, true},         {62, VK_GRAPHICOBJ, 9, false, false},
      {62, VK_LAYEROBJ, 4, false, true},            {68, VK_GRAPHICOBJ, 38, false, true},
      {47, VK_BOOKOBJ, 1, false, true},             {47, VK_LAYEROBJ, 5, false, false},
      {43, VK_GRAPHICOBJ, 9 | PG, false, true},     {43, VK_GRAPHICOBJ, 9 | PG, true, false},
      {43, VK_GRAPHICOBJ, 9 | BG, true, true},      {43, VK_GRAPHICOBJ, 38, false, true},
      {43, VK_GRAPHICOBJ, 23 | PG, false, false},   {43, VK_GRAPHICOBJ, 22 | BG, true, false},
      {43, VK_LAYEROBJ, 4 | BG, true, false},       {43, VK_LAYEROBJ, 5 | PG, false, true},
      {92, VK_GRAPHICOBJ, 38 | PG, false, false},   {92, VK_GRAPHICOBJ, 23 | BG, false, true},
      {92, VK_GRAPHICOBJ, 22 | BG, false, false},   {92, VK_GRAPHICOBJ, 22 | BG, true, true},
      {84, VK_LAYEROBJ, 4, false, false},           {82, VK_LAYEROBJ, 4, false, true},
  };
  for (const auto& c : cases) {
    ctx.fBkgndCurrent = c.bkgndCurrent;
    VALUE v = MAKEVALUE(c.kind, c.payload);
    VALUE out = 0;
    clearError();
    EXPECT_EQ(VALUEAS(&ctx, c.code, &out, v) != 0, c.ok) << c.code << " kind " << c.kind << " payload " << c.payload;
    if (c.ok) {
      EXPECT_EQ(out, v);
    } else {
      EXPECT_EQ(ctx.err.wCode, ql::value::valueTables().typeMessage(c.code)) << c.code;
    }
  }
  ctx.fBkgndCurrent = 0;
  // Windows by keyword, the empty value for viewers, and no native form.
  VALUE out = 0;
  EXPECT_TRUE(VALUEAS(&ctx, 40, &out, keyword(144, 0)));
  EXPECT_TRUE(VALUEAS(&ctx, 94, &out, VALUE_EMPTY));
  BYTE b[VALUE_NATIVE_MAX];
  EXPECT_FALSE(VALUEASC(&ctx, 48, b, MAKEVALUE(VK_GRAPHICOBJ, 9)));
  // Without the object store every object check fails.
  ql::value::installObjectServices({});
  clearError();
  EXPECT_FALSE(VALUEAS(&ctx, 48, &out, MAKEVALUE(VK_GRAPHICOBJ, 9)));
  EXPECT_EQ(ctx.err.wCode, 8234);
}

TEST_F(TypeCodeTest, IconsAreHandedOnAsANewBlockTheReceiverOwns) {
  const BYTE data[5] = {1, 2, 3, 4, 5};
  VALUE icon = 0;
  ASSERT_TRUE(VALUENEWICON(&ctx, &icon, data, sizeof data));
  bool ok = false;
  std::vector<BYTE> b = native(19, icon, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ql::load32(b.data() + 4), 0u) << "a handle is zero-extended";
  auto h = static_cast<HGLOBAL>(ql::load32(b.data()));
  ASSERT_GE(GlobalSize(h), sizeof data);
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::memcmp(p, data, sizeof data), 0);
  GlobalUnlock(h);
  EXPECT_EQ(GlobalFree(h), 0);
  EXPECT_EQ(ctx.lpConstraints, VALUECONSTRAINTS) << "every context reads the same constraint lists";
}

TEST_F(TypeCodeTest, TextsAreHandedOnByAddress) {
  VALUE s = str("abc");
  bool ok = false;
  std::vector<BYTE> b = native(9, s, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(loadNativePointer(b.data()), VALUESTRINGPOINTER(&ctx, s));
  b = native(9, number(1.5), &ok);
  ASSERT_TRUE(ok);
  EXPECT_STREQ(static_cast<const char*>(loadNativePointer(b.data())), "1.5");
  b = native(9, VALUE_EMPTY, &ok);
  ASSERT_TRUE(ok);
  ASSERT_NE(loadNativePointer(b.data()), nullptr) << "the empty text is an empty text, not a null address";
  EXPECT_STREQ(static_cast<const char*>(loadNativePointer(b.data())), "");
}

TEST_F(TypeCodeTest, SegmentOffsetPairsReachOnlyLockedBlocks) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 64);
  ASSERT_NE(h, 0);
  auto* base = static_cast<BYTE*>(GlobalLock(h));
  ASSERT_NE(base, nullptr);
  auto point = [&](WORD a, WORD b) {
    BYTE xy[4];
    ql::store16(xy, a);
    ql::store16(xy + 2, b);
    VALUE p = 0;
    EXPECT_TRUE(VALUENEWPOINT(&ctx, &p, xy));
    return p;
  };
  bool ok = false;
  std::vector<BYTE> b = native(66, point(h, 10), &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(loadNativePointer(b.data()), base + 10);
  native(66, point(h, 64), &ok);
  EXPECT_FALSE(ok) << "past the block";
  EXPECT_EQ(ctx.err.wCode, 8311);
  native(66, point(static_cast<WORD>(h + 0x100), 0), &ok);
  EXPECT_FALSE(ok) << "no such block";
  GlobalUnlock(h);
  native(66, point(h, 10), &ok);
  EXPECT_FALSE(ok) << "an unlocked block may move";
  GlobalFree(h);
  // The value form swaps the two numbers.
  VALUE out = 0;
  ASSERT_TRUE(VALUECHECK(&ctx, 66, &out, point(1, 2), TRUE));
  EXPECT_EQ(textOf(out), "2,1");
}

TEST_F(TypeCodeTest, NativeFormsFillExactlyTheirSize) {
  auto check = [&](WORD code, VALUE v) {
    bool ok = false;
    std::vector<BYTE> b = native(code, v, &ok);
    ASSERT_TRUE(ok) << code;
    UINT n = VALUENATIVESIZE(code);
    for (UINT i = n; i < VALUE_NATIVE_MAX; ++i) EXPECT_EQ(b[i], 0xAA) << "code " << code << " byte " << i;
  };
  check(1, MAKEVALUE(VK_KEYWORD, 3));
  check(2, VALUEFROMINT(-5));
  check(3, MAKEVALUE(VK_HLSCOLOR, 5));
  check(9, str("x"));
  check(10, number(2.0));
  check(12, str("1,2"));
  check(13, str("1,2,3,4"));
  check(14, str("12/26/95"));
  check(34, VALUEFROMINT(3));
  check(35, VALUEFROMINT(3));
  check(37, VALUEFROMINT(3));
  check(87, str("none"));
  check(93, number(1.0));
  check(16, list({VALUEFROMINT(1)}));
  check(79, str("1,2"));
  check(80, str("1,2,3,4"));
  check(81, str("C:"));
  check(128, str("true"));
  check(143, str("12"));
  EXPECT_EQ(VALUENATIVESIZE(33), 10u);
  EXPECT_EQ(VALUENATIVESIZE(100), 0u);
  EXPECT_EQ(VALUENATIVESIZE(81), 8u);
  EXPECT_EQ(VALUENATIVESIZE(79), 4u);
  EXPECT_EQ(VALUENATIVESIZE(192), 2u);
}

TEST_F(TypeCodeTest, FailuresLeaveOneErrorOfTheRightKind) {
  struct Case {
    WORD code;
    const char* text;
    WORD error;
  } cases[] = {
      {69, "abc", 8226},  // a code of its own keeps its message
      {34, "abc", 8144},  // a number rejected: the number message
      {40, "abc", 8151},  // no number tried: the code's message
      {12, "1,2,3", 8146}, {128, "maybe", 8136}, {1, "zzz", 8017}, {78, "middle", 8314},
      {87, "huge", 8341},
  };
  for (const auto& c : cases) {
    VALUE out = 0;
    clearError();
    EXPECT_FALSE(VALUEAS(&ctx, c.code, &out, *c.text ? str(c.text) : VALUE_EMPTY)) << c.code << " " << c.text;
    EXPECT_EQ(ctx.err.wClass, 3) << c.code;
    EXPECT_EQ(ctx.err.wCode, c.error) << c.code << " " << c.text;
  }
  EXPECT_TRUE(ql::value::state().fReportErrors) << "reporting is on again after the candidates";
}

}  // namespace
