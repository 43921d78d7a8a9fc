// The report of a script error from a running handler: the information box,
// the "Where" text (line, handler, object) read back from the code that ran,
// and the expanded error information shown when Control is held as the box
// closes.
#include <gtest/gtest.h>

#include <string>

#include "reader/cmdwindow.h"
#include "reader/errplace.h"
#include "reader/tests/reader_fixture.h"
#include "store/objtext.h"

namespace {

using readertest::ReaderTest;

const char kBox[] = "messagebox \"Erreur\" \"Erreur: Divide by zero.\"";
const char kExpanded[] = "dialog \"Expanded Error Information\" open";

// The division is on line 8, in handler `step`, which the click's handler calls.
std::string script(const std::string& eol) {
  return "to handle buttonClick" + eol + "  put 1 into y" + eol + "  send step" + eol + "end" + eol +
         "to handle step" + eol + "  put 2 into z" + eol + eol + "  put 1 / 0 into x" + eol + "end" + eol;
}

std::string pageName() {
  VALUE name = 0;
  PLCONTEXT* ctx = &ql::reader::shell().ctx;
  if (!OBJECTNAME(ctx, &name, ql::reader::shell().lpMainViewer->vPage)) return "?";
  const char* p = nullptr;
  DWORD n = 0;
  std::string out = ql::value::stringView(ctx, name, &p, &n) ? std::string(p, n) : "?";
  VALUEFREE(ctx, name);
  return out;
}

TEST_F(ReaderTest, AnErrorInAHandlerSaysItsLineHandlerAndObject) {
  int n = 0;
  for (const char* eol : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(testing::PrintToString(eol));
    const std::string name = "where" + std::to_string(++n) + ".qln";
    readertest::g_log.clear();
    ql::reader::resetShellForTesting();
    ASSERT_TRUE(start(makeBook(name, 1, {{1, script(eol)}})));
    pump();
    click(40, 40);
    EXPECT_EQ(countLog(kBox), 1);
    EXPECT_EQ(ql::reader::shell().errorWhere, "8 - step dans " + pageName() + ".");
    EXPECT_EQ(countLog(kExpanded), 0);  // Control was not held
    EXPECT_EQ(ql::reader::shell().ctx.err.wClass, 0);
    APPSHUTDOWN();
  }
}

TEST_F(ReaderTest, AnErrorInAnObjectsScriptNamesThatObject) {
  readertest::ObjectSpec o;
  o.bounds = RECT{0, 0, 2880, 2880};
  o.id = 7;
  o.script = "to handle buttonClick\n\n  put 1 / 0 into x\nend\n";
  ASSERT_TRUE(start(makeBook("object.qln", 1, {}, {{1, o}})));
  pump();
  click(40, 40);
  EXPECT_EQ(countLog(kBox), 1);
  const std::string& where = ql::reader::shell().errorWhere;
  EXPECT_EQ(where.rfind("3 - buttonClick dans ", 0), 0u) << where;
  EXPECT_EQ(where, "3 - buttonClick dans Rectangle id 7.");
}

TEST_F(ReaderTest, ControlHeldAsTheBoxClosesShowsWhyAndWhere) {
  ASSERT_TRUE(start(makeBook("expanded.qln", 2, {{1, script("\n")}})));
  pump();
  char err[128];
  ASSERT_TRUE(PlatformLoadInputScript("keydown CONTROL\npress OK\nkeyup CONTROL\npress 5004\n", err, sizeof err))
      << err;
  click(40, 40);
  EXPECT_EQ(countLog(kBox), 1);
  EXPECT_EQ(countLog(kExpanded), 1);
  EXPECT_EQ(countLog("control 5004 BUTTON \"&Cancel\""), 1);
  // Headless, the log shows the texts the dialog was given.
  EXPECT_EQ(countLog("control 5000 STATIC \"Erreur: Divide by zero.\""), 1);
  EXPECT_EQ(countLog("control 5001 STATIC \"8 - step dans "), 1);
  EXPECT_EQ(countLog("dialog \"Expanded Error Information\" result 5004"), 1);
  // The reader goes on: its windows are enabled again and keys turn pages.
  EXPECT_TRUE(IsWindowEnabled(main()->hwndFrame));
  EXPECT_EQ(ql::reader::disabledSetCount(), 0u);
  key(VK_NEXT);
  EXPECT_EQ(main()->dwPageNumber, 2u);
}

TEST_F(ReaderTest, AnErrorOfCommandWindowTextIsSaidToBeTheCommandWindows) {
  ASSERT_TRUE(start(makeBook("cmd.qln", 1)));
  pump();
  CMDWINDOWRUN("put 1 / 0 into x");
  EXPECT_EQ(countLog(kBox), 1);
  EXPECT_EQ(ql::reader::shell().errorWhere, "Fen\xEAtre de commande");
}

TEST(ErrorWhere, CodeThatIsNoRegisteredBlockIsPlacedNowhere) {
  ql::script::ErrorPlace place{0x7777, 40, 0, 1};
  ql::reader::ErrorWhere w = ql::reader::errorWhereOf(place, 0);
  EXPECT_FALSE(w.found);
  EXPECT_EQ(w.line, 0);
}

}  // namespace
