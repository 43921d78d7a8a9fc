// The read cursor of a list: reads in any order, mixed with pushes, pops and
// element changes, give what a plain model of the list holds, including after
// the chunk the cursor stood on was popped away.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "values/list.h"
#include "values/tests/value_fixture.h"

namespace {

class ListCursorTest : public valuetest::ValueTest {
 protected:
  // Every element from the top, in the order given, against the model
  // (model.back() is the top).
  void expectReads(VALUE l, const std::vector<LONG>& model, const std::vector<UINT>& order) {
    ASSERT_EQ(STACKGETSIZE(&ctx, l), model.size());
    for (UINT n : order) {
      VALUE v = 0;
      ASSERT_TRUE(STACKELEMENT(&ctx, &v, l, n)) << "element " << n;
      ASSERT_EQ(v, VALUEFROMINT(model[model.size() - 1 - n])) << "element " << n;
    }
  }
};

TEST_F(ListCursorTest, ReadsInEveryOrderMatchTheModel) {
  VALUE l = 0;
  ASSERT_TRUE(VALUENEWSTACK(&ctx, &l, 0));
  std::vector<LONG> model;
  for (LONG i = 0; i < 400; ++i) {
    ASSERT_TRUE(STACKPUSHONE(&ctx, l, VALUEFROMINT(i)));
    model.push_back(i);
  }
  const auto n = static_cast<UINT>(model.size());
  std::vector<UINT> up, down, jumps;
  for (UINT i = 0; i < n; ++i) {
    up.push_back(i);
    down.push_back(n - 1 - i);
    jumps.push_back((i * 97) % n);  // far from the last read each time
  }
  expectReads(l, model, up);
  expectReads(l, model, down);
  expectReads(l, model, jumps);
}

TEST_F(ListCursorTest, PopsPushesAndSetsBetweenReadsKeepItRight) {
  VALUE l = 0;
  ASSERT_TRUE(VALUENEWSTACK(&ctx, &l, 60));  // chunks made full at the start
  std::vector<LONG> model(60, 0);
  for (UINT i = 0; i < 60; ++i) {
    ASSERT_TRUE(STACKSETELEMENT(&ctx, l, i, VALUEFROMINT(static_cast<LONG>(1000 + i))));
    model[59 - i] = static_cast<LONG>(1000 + i);
  }
  std::mt19937 rng(11);
  for (int step = 0; step < 3000; ++step) {
    const unsigned pick = rng() % 4;
    if (pick == 0 && !model.empty()) {
      // Read near the bottom first so that the cursor stands in a low chunk,
      // or at the top so that it stands in the chunk about to go.
      VALUE v = 0;
      ASSERT_TRUE(STACKELEMENT(&ctx, &v, l, 0));
      ASSERT_TRUE(STACKPOP(&ctx, l, &v));
      ASSERT_EQ(v, VALUEFROMINT(model.back()));
      model.pop_back();
    } else if (pick == 1) {
      const auto x = static_cast<LONG>(rng() % 10000);
      ASSERT_TRUE(STACKPUSHONE(&ctx, l, VALUEFROMINT(x)));
      model.push_back(x);
    } else if (!model.empty()) {
      const UINT at = rng() % static_cast<UINT>(model.size());
      if (pick == 2) {
        const auto x = static_cast<LONG>(rng() % 10000);
        ASSERT_TRUE(STACKSETELEMENT(&ctx, l, at, VALUEFROMINT(x)));
        model[model.size() - 1 - at] = x;
      }
      VALUE v = 0;
      ASSERT_TRUE(STACKELEMENT(&ctx, &v, l, at));
      ASSERT_EQ(v, VALUEFROMINT(model[model.size() - 1 - at])) << "step " << step;
    }
  }
  VALUE v = 0;
  EXPECT_FALSE(STACKELEMENT(&ctx, &v, l, static_cast<UINT>(model.size())));
}

}  // namespace
