// The script session: what it sets up, what it keeps of reported errors, and
// that it stops everything it started (a second session starts as fresh).
#include <gtest/gtest.h>

#include <string>

#include "script/evaluate.h"
#include "session/book.h"
#include "session/session.h"
#include "store/objref.h"

namespace {

using ql::session::Options;
using ql::session::Session;

// With the default options the runtime is up and holds this very context, while the heap has just
// frame 0, since no frame 1 was asked for.
TEST(Session, SetsTheContextAsTheReaderDoesWithTheFormatsMade) {
  Session s;
  ASSERT_TRUE(s.ok());
  PLCONTEXT* ctx = s.context();
  EXPECT_EQ(ctx->lpHeap, s.heap());
  EXPECT_EQ(ctx->err.vMessage, VALUE_EMPTY);
  EXPECT_EQ(ctx->vCurPage, VALUE_NULLREF);
  EXPECT_EQ(ctx->vCurBkgnd, VALUE_NULLREF);
  EXPECT_NE(ctx->lpIntl, nullptr);
  ASSERT_NE(ctx->vDateFormat, VALUE_NULLREF);
  ASSERT_NE(ctx->vTimeFormat, VALUE_NULLREF);
  EXPECT_FALSE(s.textOf(ctx->vDateFormat).empty());
  EXPECT_EQ(ql::script::runtimeContext(), ctx);
  EXPECT_EQ(s.heap()->nFrames, 1);
}

// The expressions are run with true and their value is read back; the get statements are run with
// false and only their errors matter.
TEST(Session, RunsTheLanguageAndKeepsEachReportedError) {
  Session s;
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s.textOf(ql::script::runText(s.context(), "3 * 4", true)), "12");
  EXPECT_EQ(s.textOf(ql::script::runText(s.context(), "\"ab\" & \"cd\"", true)), "abcd");
  EXPECT_TRUE(s.reported().empty());

  int heard = 0;
  s.onReport([&](const ql::session::Reported& r) {
    ++heard;
    EXPECT_EQ(r.wClass, 4);
  });
  // A run that failed leaves class 1 pending: the caller clears it before the next.
  ql::script::runText(s.context(), "get 1 / 0", false);
  // The context is left with class 1, while the listener and the kept records see class 4: the
  // record is taken at report time, before the run ends.
  EXPECT_EQ(s.context()->err.wClass, 1);
  CDBRESETPLERR(s.context());
  ql::script::runText(s.context(), "get 2 / 0", false);
  // Two failing runs give two records and two listener calls, so the expressions above added none.
  ASSERT_EQ(s.reported().size(), 2u);
  EXPECT_EQ(heard, 2);
  for (const auto& r : s.reported()) {
    EXPECT_EQ(r.wClass, 4);
    EXPECT_EQ(r.wCode, 8110);
    EXPECT_FALSE(r.message.empty());
  }
  s.clearReported();
  EXPECT_TRUE(s.reported().empty());
}

// The first session ends with its error still pending, so its destructor has to clear that as well
// as the runtime. The inner block forces the destructor to run before the second session starts,
// as only one session may own the runtime at a time.
TEST(Session, StopsWhatItStartedSoThatTheNextStartsFresh) {
  {
    Session first;
    ASSERT_TRUE(first.ok());
    ql::script::runText(first.context(), "get 1 / 0", false);
    EXPECT_EQ(first.reported().size(), 1u);
  }
  EXPECT_EQ(ql::script::runtimeContext(), nullptr);
  Session second;
  ASSERT_TRUE(second.ok());
  EXPECT_TRUE(second.reported().empty());
  ql::script::runText(second.context(), "get 1 / 0", false);
  EXPECT_EQ(second.reported().size(), 1u);
  // The failed run left an error pending, which is cleared before the next run, as in the test
  // above.
  CDBRESETPLERR(second.context());
  EXPECT_EQ(second.textOf(ql::script::runText(second.context(), "7 - 2", true)), "5");
}

// valuesInFrame turns the runtime off and the frame on, so no runtime context exists and the heap
// counts two frames, 0 and 1, with the context in frame 1. Turning formats off as well leaves the
// date format a null reference.
TEST(Session, OptionsLeaveOutTheRuntimeOrOpenAFrame) {
  Options values = ql::session::valuesInFrame(nullptr);
  values.formats = false;
  Session s(values);
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(ql::script::runtimeContext(), nullptr);
  EXPECT_EQ(s.context()->vDateFormat, VALUE_NULLREF);
  EXPECT_EQ(s.heap()->nFrames, 2);
  EXPECT_EQ(s.context()->nFrame, 1);
  // The single byte E9 is one Windows-1252 letter and comes back as the two UTF-8 bytes C3 A9.
  VALUE v = s.text("caf\xe9");
  EXPECT_EQ(s.textOf(v), "caf\xc3\xa9");  // Windows-1252 in, UTF-8 out
  EXPECT_EQ(s.text(""), VALUE_EMPTY);
  EXPECT_EQ(s.textOf(VALUE_EMPTY), "");
}

// Calls startContext and stopContext directly, as a caller that keeps its own context and heap
// does.
TEST(Session, StopContextGivesBackTheFormatsAndThePendingError) {
  HEAP* heap = HEAPREGISTER(nullptr);
  ASSERT_NE(heap, nullptr);
  PLCONTEXT ctx{};
  ASSERT_TRUE(ql::session::startContext(ctx, heap, true));
  ASSERT_NE(ctx.lpIntl, nullptr);
  ASSERT_NE(ctx.vDateFormat, VALUE_NULLREF);
  // Sets a pending error by hand, so that stopContext has one to clear along with the formats.
  CDBSETPLERR(&ctx, 2, 15, 0);
  ql::session::stopContext(ctx);
  EXPECT_EQ(ctx.lpIntl, nullptr);
  EXPECT_EQ(ctx.vDateFormat, VALUE_NULLREF);
  EXPECT_EQ(ctx.vTimeFormat, VALUE_NULLREF);
  EXPECT_EQ(ctx.err.wClass, 0);
  // stopContext leaves the heap alone, so the test that registered it gives it back.
  HEAPDEREGISTER(heap);
}

TEST(SessionBook, NewBookGivesAReferenceAndAMissingFileAStatus) {
  ql::session::BookClient book;
  CDBSTATUS st = 0;
  ASSERT_TRUE(book.create(&st, 0, 0)) << st;
  EXPECT_NE(book.entry(), 0);
  EXPECT_NE(book.book(), nullptr);
  DWORD ref = book.bookRef(&st);
  ASSERT_NE(ref, CDBREF_NULL) << st;
  // The reference belongs to the caller and is given back before the book closes.
  CDBDEREFVALUE(ref);
  book.close();
  EXPECT_EQ(book.entry(), 0);
  // After close, entry() is 0 and bookRef answers null without asking the store.
  EXPECT_EQ(book.bookRef(&st), CDBREF_NULL);

  ql::session::BookClient missing;
  // The client starts but the file does not open, so the entry is never set and the store's status
  // reaches the caller.
  EXPECT_FALSE(missing.open(&st, "/nonexistent/folder/none.qln"));
  EXPECT_NE(st, 0);
  EXPECT_EQ(missing.entry(), 0);
}

}  // namespace
