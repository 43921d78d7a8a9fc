// The reader's error raise keeps its class and code while reports are off,
// and the viewer commands act on is the current one, else the main one.
#include <gtest/gtest.h>

#include "reader/raise.h"
#include "reader/shell.h"
#include "reader/viewer.h"
#include "session/session.h"

namespace {

TEST(ReaderRaise, ClassAndCodeStandWhetherReportsAreOnOrOff) {
  ql::session::Session s(ql::session::valuesOnly());
  ASSERT_TRUE(s.ok());
  PLCONTEXT* ctx = s.context();
  struct Case {
    bool quiet;
    WORD cls, code;
  };
  for (const Case& c : {Case{false, 3, 8202}, Case{true, 3, 8202}, Case{true, 2, 66}, Case{false, 4, 8017}}) {
    CDBRESETPLERR(ctx);
    ctx->fNoErrors = c.quiet ? 1 : 0;
    ql::reader::raiseError(ctx, c.cls, c.code);
    EXPECT_EQ(ctx->err.wClass, c.cls) << c.quiet;
    EXPECT_EQ(ctx->err.wCode, c.code) << c.quiet;
    ctx->fNoErrors = 0;
  }
  // Reported normally, the argument reaches the message.
  CDBRESETPLERR(ctx);
  ql::reader::raiseError(ctx, 4, 8017, reinterpret_cast<uintptr_t>("xyzzy"));
  EXPECT_NE(ql::session::errorMessage(ctx).find("xyzzy"), std::string::npos) << ql::session::errorMessage(ctx);
  CDBRESETPLERR(ctx);
}

TEST(ReaderViewer, CommandsActOnTheCurrentViewerElseTheMainOne) {
  ql::reader::resetShellForTesting();
  VIEWERREC main{}, other{};
  ql::reader::Shell& sh = ql::reader::shell();
  EXPECT_EQ(ql::reader::currentOrMainViewer(), nullptr);
  sh.lpMainViewer = &main;
  EXPECT_EQ(ql::reader::currentOrMainViewer(), &main);
  sh.lpCurViewer = &other;
  EXPECT_EQ(ql::reader::currentOrMainViewer(), &other);
  sh.lpCurViewer = nullptr;
  sh.lpMainViewer = nullptr;
  ql::reader::resetShellForTesting();
}

}  // namespace
