// Scripts compiled by the compiler library and run by the executor: the two
// meet on the handler block and the code conventions.
#include <string>

#include "exec_fixture.h"
#include "platform/kernel.h"
#include "ql30cmp/compile.h"
#include "script/operators.h"

namespace {

using exectest::ExecTest;

// Each body becomes the one handler of a fresh block, which the executor runs as handler 0, and
// its value is compared as text. The tests lean on the base fixture to collect reported errors and
// to check that stack, frames and executor level are back where a run starts.
class CompiledScripts : public ExecTest {
 protected:
  // The result of `to get f` with this body, as its text.
  std::string resultOf(const std::string& body) {
    if (!compileAndLoad("to get f\n" + body + "\nend\n")) return "<no block>";
    VALUE v = runHandler(0);
    VALUE t = 0;
    // The conversion may hand back v itself, so t is freed below only when it is a different
    // value.
    if (!VALUETOSTRING(&ctx, &t, v)) return "<no text>";
    std::string s = text(t);
    if (t != v) VALUEFREE(&ctx, t);
    return s;
  }
};

TEST_F(CompiledScripts, ExpressionsLoopsAndBranchesGiveTheirResults) {
  ql::script::installOperators();
  struct Case {
    const char* body;
    const char* result;
  } const cases[] = {
      {"return 1 + 2 * 3", "7"},
      {"return 10 / 4", "2.5"},
      {"return 7 mod -2", "1"},
      {"x = 0\nstep i from 1 to 10\n  x = x + i\nend\nreturn x", "55"},
      {"x = 1\nwhile x + 0 < 100\n  x = x * 2\nend\nreturn x", "128"},
      {"if 3 > 2 then\n  return \"yes\"\nelse\n  return \"no\"\nend", "yes"},
      {"s = \"ab\" & \"cd\"\nreturn s && \"ef\"", "abcd ef"},
      {"if \"Hello\" contains \"ELL\" then\n  return \"found\"\nend\nreturn \"missing\"", "found"},
      {"if \"abc\" = \"ABC\" then\n  return \"same\"\nend\nreturn \"other\"", "same"},
  };
  for (const Case& c : cases) {
    // Clearing here ties the errors checked below to this case alone.
    reports.clear();
    EXPECT_EQ(resultOf(c.body), c.result) << c.body;
    EXPECT_TRUE(reports.empty()) << c.body << ": " << (reports.empty() ? "" : reports[0].message);
    expectAtRest();
  }
}

TEST_F(CompiledScripts, ARunTimeErrorIsReportedAndTheMachineComesToRest) {
  ql::script::installOperators();
  ASSERT_TRUE(compileAndLoad("to get f\n  x = 0\n  return 1 / x\nend\n"));
  // The returned value is ignored; the division fails while the handler runs, so the outcome is
  // read from reports.
  runHandler(0);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wClass, 4);
  EXPECT_EQ(reports[0].wCode, 8110);
  EXPECT_EQ(reports[0].message, "Erreur: Divide by zero.");
  // A run cut short by an error must unwind as fully as one that returns.
  expectAtRest();
}

}  // namespace
