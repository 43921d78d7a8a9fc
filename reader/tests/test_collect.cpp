// The idle collection of the script heap's base frame: what a global
// variable keeps survives it, a value nothing keeps is freed.
#include <gtest/gtest.h>

#include "reader/cmdwindow.h"
#include "reader/libtext.h"
#include "reader/tests/reader_fixture.h"
#include "values/heap.h"

namespace {

using readertest::ReaderTest;

TEST_F(ReaderTest, TheIdleCollectionKeepsWhatGlobalsHoldAndFreesTheRest) {
  ASSERT_TRUE(start(makeBook("collect.qln", 1)));
  pump();
  PLCONTEXT* ctx = &ql::reader::shell().ctx;
  HEAP* heap = ctx->lpHeap;
  ASSERT_TRUE(CMDWINDOWRUN("system keep\nput \"abc\" & \"def\" into keep"));
  ASSERT_EQ(ctx->nFrame, 0);
  VALUE dropped = 0;
  ASSERT_TRUE(VALUENEWSTRING(ctx, &dropped, "dropped text", 12));
  ASSERT_TRUE(HEAPISVALIDVALUE(heap, dropped));
  const WORD before = ql::value::frameObjectCount(heap, 0);
  pump();  // the queue runs empty: the idle work collects
  EXPECT_FALSE(HEAPISVALIDVALUE(heap, dropped));
  EXPECT_LT(ql::value::frameObjectCount(heap, 0), before);
  // The global's value reads back whole, after a second collection too.
  auto readBack = [] {
    EXPECT_TRUE(CMDWINDOWRUN("system keep\nset syserror to keep"));
    return ql::reader::evaluateText("syserror", 100);
  };
  EXPECT_EQ(readBack(), std::optional<std::string>("abcdef"));
  pump();
  EXPECT_EQ(readBack(), std::optional<std::string>("abcdef"));
}

}  // namespace
