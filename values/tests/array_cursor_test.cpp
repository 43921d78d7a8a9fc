// The read cursor of arrays: sets and gets in any order, in dense and sparse
// arrays, in copies and in arrays loaded from their saved form, give what a
// plain model holds; the saved form does not carry the cursor.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "values/array.h"
#include "values/tests/value_fixture.h"

namespace {

class ArrayCursorTest : public valuetest::ValueTest {
 protected:
  VALUE make(std::vector<WORD> dims, bool sparse) {
    VALUE a = 0;
    EXPECT_TRUE(ql::value::newArray(&ctx, &a, 2, 4, static_cast<UINT>(dims.size()), dims.data(), sparse));
    return a;
  }
  void set(VALUE a, LONG i, LONG j, LONG v) {
    BYTE b[4];
    ql::store32(b, VALUEFROMINT(v));
    const LONG idx[2] = {i, j};
    ASSERT_TRUE(VALUEARRAYSET(&ctx, a, 2, idx, b, 4)) << i << "," << j;
  }
  VALUE get(VALUE a, LONG i, LONG j) {
    VALUE v = 0;
    const LONG idx[2] = {i, j};
    EXPECT_TRUE(VALUEARRAYGETVALUE(&ctx, &v, a, 2, idx)) << i << "," << j;
    return v;
  }
  std::vector<BYTE> saved(VALUE a) {
    std::vector<BYTE> out(ql::value::arraySavedSize(&ctx, a));
    VALUESTREAM st{out.data(), out.data() + out.size()};
    EXPECT_FALSE(out.empty());
    EXPECT_TRUE(ql::value::arraySave(&ctx, a, &st));
    return out;
  }
};

TEST_F(ArrayCursorTest, RandomSetsAndGetsMatchTheModelDenseAndSparse) {
  constexpr LONG kRows = 90, kCols = 70;  // more than one chunk per level
  for (bool sparse : {false, true}) {
    SCOPED_TRACE(sparse ? "sparse" : "dense");
    VALUE a = make({kRows, kCols}, sparse);
    std::map<std::pair<LONG, LONG>, LONG> model;
    std::mt19937 rng(sparse ? 5 : 3);
    for (int step = 0; step < 4000; ++step) {
      // Runs along a row now and then, jumps the rest of the time.
      const LONG i = 1 + static_cast<LONG>(rng() % kRows);
      const LONG j = 1 + static_cast<LONG>(rng() % kCols);
      const auto x = static_cast<LONG>(rng() % 30000);
      if (step % 3 == 0) {
        set(a, i, j, x);
        model[{i, j}] = x;
      } else {
        auto it = model.find({i, j});
        EXPECT_EQ(get(a, i, j), it == model.end() ? VALUE_EMPTY : VALUEFROMINT(it->second)) << step;
      }
    }
    for (LONG i = kRows; i >= 1; --i)  // backwards through every element
      for (LONG j = kCols; j >= 1; --j) {
        auto it = model.find({i, j});
        ASSERT_EQ(get(a, i, j), it == model.end() ? VALUE_EMPTY : VALUEFROMINT(it->second));
      }
  }
}

TEST_F(ArrayCursorTest, CopiesAndLoadedArraysStartWithoutAStaleCursor) {
  VALUE a = make({300, 20}, false);
  for (LONG i = 1; i <= 300; ++i) set(a, i, 7, i);
  EXPECT_EQ(get(a, 299, 7), VALUEFROMINT(299));  // the cursor stands far down
  const std::vector<BYTE> first = saved(a);
  VALUE copy = 0;
  ASSERT_TRUE(ql::value::arrayCopy(&ctx, 0, &copy, a));
  VALUE loaded = 0;
  DWORD used = 0;
  VALUESTREAM st{const_cast<BYTE*>(first.data()), const_cast<BYTE*>(first.data()) + first.size()};
  ASSERT_TRUE(ql::value::arrayLoad(&ctx, &st, VK_ARRAY, &loaded, &used));
  for (VALUE v : {copy, loaded})
    for (LONG i : {2L, 299L, 150L, 1L, 300L}) EXPECT_EQ(get(v, i, 7), VALUEFROMINT(i)) << i;
  // Reading moved the cursors; the saved forms stay byte for byte the same.
  EXPECT_EQ(saved(a), first);
  EXPECT_EQ(saved(loaded), first);
}

}  // namespace
