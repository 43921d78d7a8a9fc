// A script context over a fresh heap, set up as every session sets one but
// with the date and time formats not yet made, and a private home folder so
// that the Windows profile read for the international settings is the test's own.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/kernel.h"
#include "platform/tests/files_fixture.h"
#include "session/session.h"
#include "values/intl.h"
#include "values/value.h"

class ContextTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    std::memset(&ctx, 0, sizeof ctx);
    // The formats are left to be made on first use, from the settings the
    // test writes into its own profile.
    ASSERT_NE(ql::session::startValues(ctx, false, false), nullptr);
  }
  void TearDown() override {
    ql::session::stopValues(ctx, ctx.lpHeap);
    FilesTest::TearDown();
  }
  // The text of a string value ("<empty>" for the empty value).
  std::string text(VALUE v) {
    if (v == VALUE_EMPTY) return "<empty>";
    LPCSTR p = VALUESTRINGPOINTER(&ctx, v);
    return p ? std::string(p, VALUESTRINGLENGTH(&ctx, v)) : "<not a string>";
  }
  VALUE str(const char* s) {
    VALUE v = 0;
    EXPECT_TRUE(VALUENEWSTRING(&ctx, &v, s, 0));
    return v;
  }
  // The pending error as "class/code: message".
  std::string error() {
    return std::to_string(ctx.err.wClass) + "/" + std::to_string(ctx.err.wCode) + ": " +
           (ctx.err.vMessage == VALUE_EMPTY ? std::string() : text(ctx.err.vMessage));
  }
  PLCONTEXT ctx;
};
