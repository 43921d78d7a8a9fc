// Shared fixture of the value tests: a client with its own script heap and
// script context, set up as every session sets one but with the date and
// time formats not yet made, and helpers to read what values hold.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/cp1252.h"
#include "session/session.h"
#include "values/heap.h"
#include "values/value.h"

namespace valuetest {

class ValueTest : public ::testing::Test {
 protected:
  HEAP* heap = nullptr;
  PLCONTEXT ctx{};

  void SetUp() override {
    ql::value::resetStateForTesting();
    // The formats are not made: the tests see a fresh heap, and the settings
    // loaded when a value first needs them.
    heap = ql::session::startValues(ctx, false, false);
    ASSERT_NE(heap, nullptr);
  }
  void TearDown() override {
    ql::session::stopValues(ctx, heap);
    ql::value::resetStateForTesting();
  }

  // The text of a string value, or "<not a string>".
  std::string text(VALUE v) {
    const char* p = nullptr;
    DWORD n = 0;
    if (!ql::value::stringView(&ctx, v, &p, &n)) return "<not a string>";
    return std::string(p, n);
  }
  // The text form of any value (VALUETOSTRING), or "<fails>".
  std::string textOf(VALUE v) {
    VALUE t = 0;
    if (!VALUETOSTRING(&ctx, &t, v)) return "<fails>";
    std::string s = text(t);
    if (t != v) VALUEFREE(&ctx, t);
    return s;
  }
  VALUE str(const std::string& s) {
    VALUE v = 0;
    EXPECT_TRUE(VALUENEWSTRING(&ctx, &v, s.data(), static_cast<UINT>(s.size())));
    return v;
  }
  VALUE number(double d) {
    VALUE v = 0;
    EXPECT_TRUE(VALUENEWDOUBLE(&ctx, &v, d));
    return v;
  }
  double doubleOf(VALUE v) {
    BYTE b[8] = {};
    EXPECT_TRUE(VALUEVALUE(&ctx, b, v));
    double d = 0;
    std::memcpy(&d, b, 8);
    return d;
  }
  LONG longOf(VALUE v) {
    BYTE b[8] = {};
    EXPECT_TRUE(VALUEVALUE(&ctx, b, v));
    return static_cast<LONG>(ql::load32(b));
  }
  // The pending message, in UTF-8.
  std::string message() {
    return ctx.err.vMessage == VALUE_EMPTY ? "" : ql::platform::cp1252::toUtf8(text(ctx.err.vMessage));
  }
  void clearError() { CDBRESETPLERR(&ctx); }

  // Saves a value into a fresh buffer; empty when the save fails.
  std::vector<BYTE> save(VALUE v) {
    DWORD n = VALUESAVEDSIZE(&ctx, v);
    std::vector<BYTE> out(n);
    VALUESTREAM s{out.data(), out.data() + out.size()};
    if (!n || !VALUESAVESTREAM(&ctx, v, &s)) return {};
    return out;
  }
  VALUE load(std::vector<BYTE> bytes) {
    VALUESTREAM s{bytes.data(), bytes.data() + bytes.size()};
    return VALUELOADSTREAM(&ctx, &s);
  }
};

}  // namespace valuetest
