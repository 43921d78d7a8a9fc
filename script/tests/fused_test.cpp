// The fused steps of the dispatch against the plain instructions: the same
// scripts run with fusing off and on must give the same results, errors and
// error places, and a step budget must run out at the same instruction. The
// owned slot must never change a number another variable shares.
#include <string>
#include <vector>

#include "exec_fixture.h"
#include "platform/kernel.h"
#include "ql30cmp/compile.h"
#include "script/executor.h"
#include "script/operators.h"

namespace {

using exectest::ExecTest;

class FusedSteps : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    ql::script::installOperators();
  }
  void TearDown() override {
    ql::script::setFusedSteps(true);
    ExecTest::TearDown();
  }
  // A run's result as its text, then every error reported (class, code,
  // offset, opcode); the machine must be at rest.
  std::string described(VALUE v) {
    std::string out;
    VALUE t = 0;
    if (VALUETOSTRING(&ctx, &t, v)) {
      out = text(t);
      if (t != v) VALUEFREE(&ctx, t);
    }
    for (const auto& r : reports)
      out += " | error " + std::to_string(r.wClass) + "/" + std::to_string(r.wCode) + " at " +
             std::to_string(r.offset) + " op " + std::to_string(r.opcode);
    expectAtRest();
    while (heap->nFrames > 1) HEAPRELEASEFRAME(heap);
    return out;
  }
  // What `to get f` with this body gives, fused or not, under a budget.
  std::string outcome(const std::string& body, bool fused, uint64_t budget = 0) {
    if (!compileAndLoad("to get f\n" + body + "\nend\n")) return "<no block>";
    reports.clear();
    ql::script::setFusedSteps(fused);
    ql::script::setStepBudget(budget);
    VALUE v = runHandler(0);
    ql::script::setStepBudget(0);
    ql::script::setFusedSteps(true);
    return described(v);
  }
  // What an assembled handler gives, plain then fused.
  std::vector<std::string> bothWays(const std::string& body) {
    std::vector<std::string> seen;
    for (bool fused : {false, true}) {
      reports.clear();
      ql::script::setFusedSteps(fused);
      VALUE v = runBody(body);
      ql::script::setFusedSteps(true);
      seen.push_back(described(v));
    }
    return seen;
  }
};

TEST_F(FusedSteps, GiveWhatThePlainInstructionsGive) {
  struct Case {
    const char* body;
    const char* result;  // the result's text; errors are compared between the runs
  } const cases[] = {
      // Integers, through the 32-bit overflow into doubles, and longs.
      {"s = 0\ni = 0\nwhile i < 100000\n  s = s + i\n  i = i + 1\nend\nreturn s", "4999950000"},
      {"s = 1\ni = 0\nwhile i < 40\n  s = s * 2\n  i = i + 1\nend\nreturn s", "1099511627776"},
      {"s = 40000000\ni = 0\nwhile i < 3\n  s = s + 1000000\n  i = i + 1\nend\nreturn s", "43000000"},
      {"s = 0\ni = 10\nwhile i > 0\n  s = s - 0.5\n  i = i - 1\nend\nreturn s", "-5"},
      {"s = 0.25\ni = 0\nwhile i <= 3\n  s = s + 0.5\n  i = i + 1\nend\nreturn s", "2.25"},
      {"x = 5\nif x = 5 then\n  return \"eq\"\nend\nreturn \"ne\"", "eq"},
      {"x = 5\nif x <> 5 then\n  return \"ne\"\nend\nreturn \"eq\"", "eq"},
      {"x = 70000\ny = x - 1 + 100000\nreturn y", "169999"},
      // Operands the short forms refuse go to the routines.
      {"s = \"3\"\ni = 0\nwhile i < 2\n  s = s + 4\n  i = i + 1\nend\nreturn s", "11"},
      {"i = \"2\"\nn = 0\nwhile i < 10\n  i = i + 3\n  n = n + 1\nend\nreturn n", "3"},
      {"s = 2147483647\nreturn s + 1", "2147483648"},
      {"s = \"abc\"\nreturn s + 1", ""},
      {"s = 0\ni = 0\nwhile i < 3\n  s = s + \"x\"\n  i = i + 1\nend\nreturn s", ""},
      // Loops left part way: by a later step of the body, by the test.
      {"s = 0\ni = 0\nt = \"5\"\nwhile i < 3\n  s = s + 1\n  t = t + 1\n  i = i + 1\nend\nreturn s && t", "3 8"},
      {"i = 0\nwhile i < 3\n  i = i + 0.5\nend\nreturn i", "3"},
      {"i = 0\nn = 0\nwhile i <= 5\n  n = n + 1\n  i = i + 1\nend\nreturn n && i", "6 6"},
      {"t = \"abc\"\ni = 0\nwhile i < 3\n  i = i + 1\n  t = t + 1\nend\nreturn t", ""},
  };
  for (const Case& c : cases) {
    std::string plain = outcome(c.body, false);
    std::string fused = outcome(c.body, true);
    EXPECT_EQ(fused, plain) << c.body;
    EXPECT_EQ(fused.substr(0, fused.find(" | ")), c.result) << c.body;
  }
}

TEST_F(FusedSteps, ErrorsKeepThePlaceOfTheFailingInstruction) {
  // A text that is no number fails in the addition's routine, inside what
  // would be one fused step: the report names that instruction.
  std::string plain = outcome("s = \"abc\"\nt = s + 1\nreturn t", false);
  std::string fused = outcome("s = \"abc\"\nt = s + 1\nreturn t", true);
  EXPECT_NE(plain.find(" | error "), std::string::npos) << plain;
  EXPECT_EQ(fused, plain);
}

TEST_F(FusedSteps, AStepBudgetRunsOutAtTheSameInstruction) {
  // Budgets ending inside, at the start and at the end of fused sequences
  // of a loop: the run stops with 1/0 at the same instruction either way.
  const char* loop = "s = 0.5\ni = 0\nwhile i < 50\n  s = s + i\n  i = i + 1\nend\nreturn s";
  for (uint64_t budget = 1; budget < 80; ++budget) {
    std::string plain = outcome(loop, false, budget);
    std::string fused = outcome(loop, true, budget);
    EXPECT_EQ(fused, plain) << "budget " << budget;
    EXPECT_NE(plain.find(" | error 1/0 at "), std::string::npos) << plain;
  }
  EXPECT_EQ(outcome(loop, true, 100000), "1225.5");
}

TEST_F(FusedSteps, AnOwnedNumberIsNeverChangedUnderAnotherVariable) {
  // t takes s's value inside the loop, then s moves on: t must keep the
  // number it took, though s's number is a heap double the loop made.
  EXPECT_EQ(outcome("s = 3000000000\nt = 0\ni = 0\nwhile i < 5\n  t = s\n  s = s + 1.5\n  i = i + 1\nend\n"
                    "return t && s",
                    0),
            "3000000006 3000000007.5");
  // The same after the loop: the copy taken between two loops stays.
  EXPECT_EQ(outcome("s = 0.5\ni = 0\nwhile i < 4\n  s = s + 1\n  i = i + 1\nend\nt = s\n"
                    "while i < 8\n  s = s + 1\n  i = i + 1\nend\nreturn t && s",
                    true),
            "4.5 8.5");
  // A copy taken after the loop, then one more fused step on s.
  EXPECT_EQ(outcome("s = 0.5\ni = 0\nwhile i < 3\n  s = s + 1\n  i = i + 1\nend\nlist = s\n"
                    "s = s + 1\nreturn list && s",
                    true),
            "3.5 4.5");
}

TEST_F(FusedSteps, ABlockRegisteredAgainIsDecodedAgain) {
  // Two blocks of the same shape at the same segment: the second must not
  // run the first one's decoded steps (their constants differ).
  EXPECT_EQ(outcome("s = 0\ni = 0\nwhile i < 10\n  s = s + 2\n  i = i + 1\nend\nreturn s", true), "20");
  EXPECT_EQ(outcome("s = 0\ni = 0\nwhile i < 10\n  s = s + 7\n  i = i + 1\nend\nreturn s", true), "70");
  EXPECT_EQ(outcome("s = 0\ni = 0\nwhile i < 10\n  s = s * 7\n  i = i + 1\nend\nreturn s", true), "0");
}

TEST_F(FusedSteps, DamagedLocalsFailAsThePlainInstructionsDo) {
  // An arithmetic sequence whose local lies outside the stack, and one whose
  // local lies below the stack pointer (where the sequence's own pushes go):
  // both must do exactly what the plain instructions do.
  const char* bodies[] = {
      "ENTER 0\nNEWFRAME\nDROP -10\nPUSHLD 0x7FF0\nTOC 33\nPUSHNB 1\nPUSHSPADDR 20\nCALLBIP 72\nNUMTOVAL\nLEAVEVAL",
      "ENTER 0\nNEWFRAME\nPUSHID 0x08000005\nPOPLD -20\nDROP -10\nPUSHLD -20\nTOC 33\nPUSHNB 1\nPUSHSPADDR 20\n"
      "CALLBIP 72\nNUMTOVAL\nLEAVEVAL",
      "ENTER 0\nNEWFRAME\nPUSHID 0x08000005\nPOPLD -4\nPUSHLD -4\nPUSHNB 9\nNUMTOVAL\nCALLBIPW 171\nJFW no\n"
      "PUSHNB 1\nNUMTOVAL\nLEAVEVAL\nno:\nPUSHNB 2\nNUMTOVAL\nLEAVEVAL",
  };
  for (const char* body : bodies) {
    std::vector<std::string> seen = bothWays(body);
    EXPECT_EQ(seen[1], seen[0]) << body;
  }
}

TEST_F(FusedSteps, AValueOnTheStackJoinsAnAccumulatorAsThePlainInstructionsDo) {
  // TOC 33; PUSHSPADDR 20; CALLBIP 72; NUMTOVAL over an accumulator and the
  // word on top: an integer (the sum a heap long), one whose sum passes 32
  // bits (the routine's), the empty value (the routine's), a heap word that
  // names no value (damaged code).
  const char* words[] = {"0x08000007", "0x09FFFFFF", "0x04000001", "0x3C001234"};
  for (const char* word : words) {
    std::string body = std::string("ENTER 0\nNEWFRAME\nDROP -10\nPUSHND 2147483000\nPUSHID ") + word +
                       "\nTOC 33\nPUSHSPADDR 20\nCALLBIP 72\nNUMTOVAL\nLEAVEVAL";
    std::vector<std::string> seen = bothWays(body);
    EXPECT_EQ(seen[1], seen[0]) << word;
    if (word == words[0]) {
      EXPECT_EQ(seen[0], "2147483007");
    }
    if (word == words[3]) {
      EXPECT_NE(seen[0].find(" | error 2/116 "), std::string::npos) << seen[0];
    }
  }
}

}  // namespace
