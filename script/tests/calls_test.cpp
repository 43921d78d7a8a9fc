// Handler calls through sends, fused and plain: where a call lands (ENTER
// and NEWFRAME written at once), where a handler returns (LEAVEVAL of a
// value held in its word, or one copied into the caller's frame), and the
// handler frames that get heap storage only when a value is made in them.
// Both ways must give the same results, errors, error places and use counts.
#include <string>

#include "send_fixture.h"
#include "store/hcache.h"

namespace {

using sendtest::Sends;

class Calls : public Sends {
 protected:
  // The send's result as text, then every error reported with its place.
  std::string outcome(const char* name, std::vector<LONG> args, bool fused) {
    reports.clear();
    std::vector<VALUE> values;
    for (LONG a : args) values.push_back(number(a));
    ql::script::setFusedSteps(fused);
    std::string seen = text(send(name, PLSEND_GET, values, pageRef_));
    ql::script::setFusedSteps(true);
    for (const auto& r : reports)
      seen += " | " + std::to_string(r.wClass) + "/" + std::to_string(r.wCode) + " at " +
              std::to_string(r.place.offset) + " op " + std::to_string(r.place.opcode);
    EXPECT_EQ(ql::script::executorLevel(), 0);
    EXPECT_EQ(heap->nFrames, 1) << name;
    return seen;
  }
};

TEST_F(Calls, RecursiveHandlersGiveTheSameFusedAndPlain) {
  script(book(),
         // Results held in the word, and a local returned.
         "to get fib n\n  if n < 2 then\n    return n\n  end\n  return fib(n - 1) + fib(n - 2)\nend\n"
         // Left operands of a sum that are no integer words: texts, doubles.
         "to get tfib n\n  if n < 2 then\n    return \"\" & n\n  end\n  return tfib(n - 1) + tfib(n - 2)\nend\n"
         "to get hfib n\n  if n < 2 then\n    return n / 2\n  end\n  return hfib(n - 1) + hfib(n - 2)\nend\n"
         // Texts made in every frame and copied to the caller's.
         "to get stars n\n  if n < 1 then\n    return \"\"\n  end\n  return stars(n - 1) & \"*\"\nend\n"
         // A value made only in the deepest frame, the frames above it
         // without storage until then; longs made on the way back.
         "to get deep n\n  if n < 1 then\n    return \"x\" & 2147483647\n  end\n"
         "  return deep(n - 1)\nend\n"
         "to get big n\n  if n < 1 then\n    return 2147483000\n  end\n  return big(n - 1) + 100\nend\n"
         // Fewer arguments passed than declared: ENTER fills them.
         "to get pair a, b\n  if a < 1 then\n    return \"[\" & b & \"]\"\n  end\n  return pair(a - 1)\nend\n"
         // Arguments of a sum of two calls that leave the integer word (a
         // long on either side of its range) or are no integer words.
         "to get past n\n  if n > 33554431 then\n    return n\n  end\n  return past(n + 1) + past(n + 2)\nend\n"
         "to get below n\n  if n < -33554432 then\n    return n\n  end\n  return below(n - 1) + below(n - 2)\nend\n"
         "to get halves n\n  if n < 1 then\n    return n\n  end\n  return halves(n - 1) + halves(n - 2)\nend\n"
         "to get half n\n  return halves(n + 0.5)\nend\n"
         // Deeper than the heap's frames allow.
         "to get down n\n  return down(n + 1)\nend\n");
  struct Case {
    const char* name;
    LONG arg;
    const char* result;  // before any error
  } const cases[] = {
      {"fib", 15, "610"},
      {"tfib", 12, "144"},
      {"hfib", 12, "72"},
      {"stars", 12, "************"},
      {"deep", 40, "x2147483647"},
      {"big", 30, "2147486000"},
      {"pair", 5, "[]"},
      {"past", 33554430, "100663297"},
      {"below", -33554431, "-100663300"},
      {"half", 5, "1.5"},
      {"down", 0, ""},
  };
  for (const Case& c : cases) {
    for (int round = 0; round < 2; ++round) {  // the second from the sends' caches
      std::string plain = outcome(c.name, {c.arg}, false);
      std::string fused = outcome(c.name, {c.arg}, true);
      EXPECT_EQ(fused, plain) << c.name;
      EXPECT_EQ(fused.substr(0, fused.find(" | ")), c.result) << c.name;
    }
  }
  EXPECT_NE(outcome("down", {0}, true).find(" | 2/"), std::string::npos) << "too deep is an error";
}

// A call to self that the send cache answers opens the callee's frame in
// one step; a step budget that runs out inside that step, or a stack limit
// that the new frame would pass, must stop both ways at the same place.
TEST_F(Calls, LimitsStopADirectCallWhereThePlainInstructionsStop) {
  script(book(), "to get fib n\n  if n < 2 then\n    return n\n  end\n  return fib(n - 1) + fib(n - 2)\nend\n");
  outcome("fib", {6}, true);  // the sends' caches are warm from here on
  // Every budget over the first calls of fib(6) (each call is about 30
  // instructions), so that each instruction of the call step is where one
  // of them runs out.
  for (uint64_t budget = 1; budget < 200; ++budget) {
    ql::script::setStepBudget(budget);
    std::string plain = outcome("fib", {6}, false);
    std::string fused = outcome("fib", {6}, true);
    ql::script::setStepBudget(0);
    EXPECT_EQ(fused, plain) << "budget " << budget;
    EXPECT_NE(fused.find(" | 1/"), std::string::npos) << "budget " << budget << " stops the run";
  }
  ql::script::setStepBudget(0);
  EXPECT_EQ(outcome("fib", {6}, true), "8");
  // Stack limits that a recursion of 40 calls reaches at different depths.
  script(book(), "to get down n\n  if n < 1 then\n    return 0\n  end\n  return down(n - 1) + 1\nend\n");
  outcome("down", {3}, true);
  for (DWORD room : {100u, 200u, 333u, 500u, 777u}) {
    ql::script::setStackLimit(ql::script::kStackSize - ql::script::kStackReserve - room);
    std::string plain = outcome("down", {40}, false);
    std::string fused = outcome("down", {40}, true);
    ql::script::setStackLimit(0);
    EXPECT_EQ(fused, plain) << "room " << room;
    EXPECT_NE(fused.find(" | 2/"), std::string::npos) << "room " << room << " is too little";
  }
  EXPECT_EQ(outcome("down", {40}, true), "40");
}

TEST_F(Calls, EveryUseIsGivenBackAfterDeepCallsAndTheirErrors) {
  script(book(),
         "to get stars n\n  if n < 1 then\n    return \"\"\n  end\n  return stars(n - 1) & \"*\"\nend\n"
         "to get down n\n  return down(n + 1)\nend\n");
  ASSERT_NE(ql::store::layerOf(LOWORD(pageRef_)), nullptr);
  const Uses before = uses();
  for (int fused = 0; fused < 2; ++fused) {
    EXPECT_EQ(outcome("stars", {30}, fused != 0), std::string(30, '*'));
    outcome("down", {0}, fused != 0);
  }
  HCACHEPURGE();
  const Uses after = uses();
  EXPECT_EQ(after.page, before.page);
  EXPECT_EQ(after.book, before.book);
}

}  // namespace
