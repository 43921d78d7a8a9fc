// The compiler and the executor share one instruction table and one list of
// built-in numbers: what the code generator calls, the runtime provides.
#include <gtest/gtest.h>

#include "ql30cmp/builtins.h"
#include "ql30cmp/opcodes.h"
#include "ql30cmp/tokens.h"
#include "script/builtin_families.h"
#include "script/executor.h"
#include "script/language.h"
#include "script/opcodes.h"

namespace {

TEST(SharedTables, EveryOpcodeHasOneLengthAndOneName) {
  for (unsigned op = 0; op < 256; ++op) {
    const ql::cmp::OpInfo* c = ql::cmp::opInfo(static_cast<BYTE>(op));
    const ql::script::OpInfo& s = ql::script::opInfo(static_cast<BYTE>(op));
    if (!c || !c->name) {
      EXPECT_STREQ(s.name, "") << op;
      continue;
    }
    EXPECT_STREQ(s.name, c->name) << op;
    EXPECT_EQ(PLOPCODELENGTH(static_cast<BYTE>(op)), c->len) << op;
    // The length is the opcode and its operands (the two exits excepted).
    unsigned len = 1;
    for (const char* k = c->operands; *k; ++k) len += ql::cmp::operandSize(*k);
    if (c->len) {
      EXPECT_EQ(len, c->len) << c->name;
    }
  }
}

// The built-ins the code generator emits for the language's own forms are
// installed by the runtime (none is left to raise "not available").
TEST(SharedTables, TheBuiltinsOfTheLanguageAreInstalled) {
  ql::script::installLanguage();
  std::vector<int> numbers = {ql::cmp::kBiAnyLess,   ql::cmp::kBiAnyLessEq,    ql::cmp::kBiKeepReference,
                              ql::cmp::kBiTakeReference, ql::cmp::kBiPush,   ql::cmp::kBiPop,
                              ql::cmp::kBiArrayNew, ql::cmp::kBiArrayGet,     ql::cmp::kBiArraySet, ql::cmp::kBiObjectTextPut,
                              157, 158, 29, 191, 235, 236,
                              175, 176, 177, 178, 179, 180, 181};  // book, background and page references
  using namespace ql::cmp::tok;
  for (int op : {Equals, Less, LessEq, NotEqual})
    for (auto f : {ql::cmp::CompareFamily::Any, ql::cmp::CompareFamily::Number, ql::cmp::CompareFamily::Date,
                   ql::cmp::CompareFamily::Text, ql::cmp::CompareFamily::Name})
      numbers.push_back(ql::cmp::comparisonFor(op, f));
  // The operators of expressions, through the pairing table.
  for (int t = 257; t <= 627; ++t) {
    const ql::cmp::PairRecord* r = ql::cmp::commandRecord(t);
    if (r && r->builtin >= 0 && t >= 429 && t <= 460 && t != ql::cmp::tok::OpenFile) numbers.push_back(r->builtin);
  }
  for (int f = 60; f <= 63; ++f) numbers.push_back(ql::cmp::functionRecord(f)->builtin);  // average .. sum
  for (int n : numbers) {
    ASSERT_NE(ql::cmp::descriptor(n), nullptr) << n;
    ql::script::Builtin old = ql::script::setBuiltin(static_cast<unsigned>(n), nullptr);
    EXPECT_NE(old, nullptr) << "built-in " << n << " is not installed";
    ql::script::setBuiltin(static_cast<unsigned>(n), old);
    EXPECT_FALSE(ql::script::runsStandIn(static_cast<unsigned>(n))) << "built-in " << n << " runs the stand-in";
  }
}

}  // namespace
