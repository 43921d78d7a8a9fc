// Text compiled and run by the shell's entries: a block compiled once runs
// any number of times; text runs with the object it is given as self.
#include "script/evaluate.h"

#include "send_fixture.h"

namespace {

using sendtest::Sends;

TEST_F(Sends, ACompiledTextRunsAgainAndAgainUntilFreed) {
  PLCOMPILEDBLOCK* b = PLCOMPILEANDCHECK("6 * 7", TRUE);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(text(PLRUNCOMPILEDBLOCK(b)), "42");
  EXPECT_EQ(text(PLRUNCOMPILEDBLOCK(b)), "42");
  PLFREEBLOCK(b);
  // A text that does not compile: no block, the compiler's message pending.
  EXPECT_EQ(PLCOMPILEANDCHECK("6 *", TRUE), nullptr);
  EXPECT_EQ(ctx.err.wClass, 4);
  EXPECT_EQ(ctx.err.wCode, 8090);
  CDBRESETPLERR(&ctx);
  EXPECT_EQ(ql::script::executorLevel(), 0);
}

TEST_F(Sends, ExecutedTextRunsWithItsTargetAsSelf) {
  script(page(), "to handle hello n\n  system seen\n  seen = \"page \" & n\nend\n");
  script(book(), "to get seen\n  system seen\n  return seen\nend\n");
  EXPECT_TRUE(PLEXECUTETEXT("hello 3", 5, pageRef_));
  EXPECT_TRUE(reports.empty()) << reports[0].message;
  EXPECT_EQ(text(send("seen", PLSEND_GET, {}, bookRef_)), "page 3");
  EXPECT_EQ(ql::script::runtimeVariable(4), VALUE_EMPTY);  // self is given back
  // An error while it runs is reported once, and the entry says so.
  EXPECT_FALSE(PLEXECUTETEXT("x = 1 / 0", 5, pageRef_));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wCode, 8110);
  reports.clear();
  EXPECT_FALSE(PLEXECUTETEXT("x = (", 5, VALUE_EMPTY));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wCode, 8090);
}

}  // namespace
