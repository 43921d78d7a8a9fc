// Arrays: dense and sparse indexing, shape checks, native elements, copies
// and the saved form with damaged inputs.
#include <gtest/gtest.h>

#include <cstring>

#include "values/array.h"
#include "values/list.h"
#include "values/tests/value_fixture.h"

namespace {

// Checks arrays through the public calls, from single elements up to whole saved forms. The
// helpers make an array, store a 4-byte value, read an element and fetch the shape; the tests
// combine them with the fixture's context, heap, and save and load. Refusals are checked by the
// error class and code left in ctx.err, so clearError has to run between two expected failures, or
// the second check could pass on the first one's error. Tests of copies and frames also count heap
// objects to show that nothing is left behind.
class ArrayTest : public valuetest::ValueTest {
 protected:
  VALUE make(UINT type, UINT size, std::vector<WORD> dims, bool sparse = false) {
    VALUE a = 0;
    EXPECT_TRUE(ql::value::newArray(&ctx, &a, type, size, static_cast<UINT>(dims.size()), dims.data(), sparse));
    return a;
  }
  // Hands the result back instead of asserting it, so that tests can also expect a refusal. The
  // four bytes suit arrays with 4-byte elements.
  BOOL set(VALUE a, std::vector<LONG> idx, VALUE v) {
    BYTE b[4];
    ql::store32(b, v);
    return VALUEARRAYSET(&ctx, a, static_cast<UINT>(idx.size()), idx.data(), b, 4);
  }
  // Expects success; tests of refused reads call VALUEARRAYGETVALUE directly.
  VALUE get(VALUE a, std::vector<LONG> idx) {
    VALUE v = 0;
    EXPECT_TRUE(VALUEARRAYGETVALUE(&ctx, &v, a, static_cast<UINT>(idx.size()), idx.data()));
    return v;
  }
  // The words are sparse, holds values, element type, element size, number of dimensions, then one
  // size per dimension. There is room for eight dimensions, and the rest is cut off: a 3 by 5
  // array leaves 7 words.
  std::vector<WORD> info(VALUE a) {
    std::vector<WORD> d(5 + 8);
    EXPECT_TRUE(VALUEARRAYINFO(&ctx, a, d.data(), static_cast<UINT>(d.size())));
    d.resize(5 + d[4]);
    return d;
  }
};

TEST_F(ArrayTest, DenseElementsAreAddressedRowMajorFromOne) {
  VALUE a = make(2, 4, {3, 5});
  EXPECT_EQ(info(a), (std::vector<WORD>{0, 1, 2, 4, 2, 3, 5}));
  // Each value spells its own index, 24 for {2, 4}, and reading starts after the last write, so
  // two indexes sharing a place would show.
  for (LONG i = 1; i <= 3; ++i)
    for (LONG j = 1; j <= 5; ++j) ASSERT_TRUE(set(a, {i, j}, VALUEFROMINT(i * 10 + j)));
  for (LONG i = 1; i <= 3; ++i)
    for (LONG j = 1; j <= 5; ++j) EXPECT_EQ(get(a, {i, j}), VALUEFROMINT(i * 10 + j));
  VALUE fresh = make(2, 4, {2, 2});
  EXPECT_EQ(get(fresh, {2, 2}), VALUE_EMPTY);
}

TEST_F(ArrayTest, IndexesOutsideTheBoundsAreRefused) {
  VALUE a = make(2, 4, {3, 5});
  // 0 and 4 lie just outside rows 1 to 3, 6 lies just past column 5, and 70000 does not fit in 16
  // bits.
  const std::vector<LONG> bad[] = {{0, 1}, {4, 1}, {1, 6}, {-1, 2}, {1, 70000}};
  for (const auto& idx : bad) {
    VALUE v = 0;
    EXPECT_FALSE(VALUEARRAYGETVALUE(&ctx, &v, a, 2, idx.data())) << idx[0] << "," << idx[1];
    EXPECT_EQ(ctx.err.wClass, 2);
    EXPECT_EQ(ctx.err.wCode, 8272);
    clearError();
    EXPECT_FALSE(set(a, idx, VALUEFROMINT(1)));
    EXPECT_EQ(ctx.err.wCode, 8272);
    clearError();
  }
  EXPECT_EQ(message(), "");
  VALUE v = 0;
  LONG one[1] = {1};
  // A wrong number of indexes is a shape error, 8312, and not the bounds error 8272.
  EXPECT_FALSE(VALUEARRAYGETVALUE(&ctx, &v, a, 1, one));
  EXPECT_EQ(ctx.err.wCode, 8312);
}

TEST_F(ArrayTest, NativeElementsSpanSeveralChunks) {
  // 20,000 longs: 8,192 to a chunk.
  VALUE a = make(11, 4, {20000});
  EXPECT_EQ(info(a)[1], 0);  // native
  // These indexes sit on both sides of the chunk borders: 8192 ends the first chunk, 8193 starts
  // the second and 16385 the third.
  for (LONG i : {1, 8192, 8193, 16384, 16385, 20000}) {
    BYTE b[4];
    ql::store32(b, static_cast<DWORD>(i * 3));
    ASSERT_TRUE(VALUEARRAYSET(&ctx, a, 1, &i, b, 4));
  }
  for (LONG i : {1, 8192, 8193, 16384, 16385, 20000}) EXPECT_EQ(get(a, {i}), VALUEFROMINT(i * 3)) << i;
  // An unset native element reads as 0, where an array of values gives VALUE_EMPTY.
  EXPECT_EQ(get(a, {2}), VALUEFROMINT(0));
}

TEST_F(ArrayTest, ShapesThatDoNotFitTheirFieldsAreRefused) {
  struct Case {
    const char* name;
    UINT size;
    std::vector<WORD> dims;
  };
  // The first case needs a stride of 300 * 300 = 90,000 elements, above 65,535. In the last,
  // 0x8001 is one byte more than the 32,768 of a chunk.
  const Case cases[] = {
      {"first stride past 16 bits", 4, {10, 300, 300}},
      {"count past 32 bits", 1, {65535, 65535, 65535}},
      {"no dimension", 4, {}},
      {"element size 0", 0, {4}},
      {"element size past a chunk", 0x8001, {4}},
  };
  for (const Case& c : cases) {
    VALUE a = 0;
    EXPECT_FALSE(VALUENEWARRAY(&ctx, &a, 2, c.size, static_cast<UINT>(c.dims.size()), c.dims.data())) << c.name;
    EXPECT_EQ(ctx.err.wCode, 8312) << c.name;
    clearError();
  }
}

TEST_F(ArrayTest, SparseArraysGrowToTheLargestIndexSet) {
  // A dimension of 0 asks for a sparse array even though make's sparse argument stays false.
  VALUE a = make(2, 4, {0});
  EXPECT_EQ(info(a)[0], 1);
  ASSERT_TRUE(set(a, {7}, VALUEFROMINT(70)));
  EXPECT_EQ(info(a)[5], 7);
  EXPECT_EQ(get(a, {7}), VALUEFROMINT(70));
  EXPECT_EQ(get(a, {3}), VALUE_EMPTY);
  EXPECT_EQ(get(a, {5000}), VALUE_EMPTY);  // a get creates nothing
  EXPECT_EQ(info(a)[5], 7);
  ASSERT_TRUE(set(a, {5000}, VALUEFROMINT(1)));
  EXPECT_EQ(info(a)[5], 5000);
  EXPECT_EQ(get(a, {7}), VALUEFROMINT(70));
  VALUE v;
  LONG zero = 0;
  // Growth goes upward only: index 0 is out of bounds in a sparse array too.
  EXPECT_FALSE(VALUEARRAYGETVALUE(&ctx, &v, a, 1, &zero));
  EXPECT_EQ(ctx.err.wCode, 8272);

  VALUE t = make(2, 4, {0, 0});
  // The sets come out of order on purpose: the last one puts column 2 before the existing column
  // 1000 of row 3. The sizes 5 and 1000 come from different sets, so {5, 1000} is within bounds
  // and still empty.
  ASSERT_TRUE(set(t, {3, 1000}, VALUEFROMINT(31)));
  ASSERT_TRUE(set(t, {5, 2}, VALUEFROMINT(52)));
  ASSERT_TRUE(set(t, {3, 2}, VALUEFROMINT(32)));
  EXPECT_EQ(info(t), (std::vector<WORD>{1, 1, 2, 4, 2, 5, 1000}));
  EXPECT_EQ(get(t, {3, 1000}), VALUEFROMINT(31));
  EXPECT_EQ(get(t, {5, 2}), VALUEFROMINT(52));
  EXPECT_EQ(get(t, {3, 2}), VALUEFROMINT(32));
  EXPECT_EQ(get(t, {4, 2}), VALUE_EMPTY);
  EXPECT_EQ(get(t, {5, 1000}), VALUE_EMPTY);
  // The counter has to be back at 0 after these calls, the refused read included.
  EXPECT_EQ(heap->fInCritSect, 0);
}

TEST_F(ArrayTest, DimensionChecks) {
  VALUE a35 = make(2, 4, {3, 5}), a34 = make(2, 4, {3, 4}), sp = make(2, 4, {0, 0});
  // The 0 leaves the first dimension open and the 5 fixes the second, so 3 by 5 passes and 3 by 4
  // does not.
  const WORD any5[2] = {0, 5};
  struct Case {
    VALUE a;
    int type;
    UINT dims;
    bool ok;
  };
  // With type -1 the 3 by 4 array passes despite the 5, while a wrong number of dimensions still
  // fails. Adding 0x100 to the count turns the sparse array's pass into a refusal.
  const Case cases[] = {
      {a35, 2, 2, true}, {a34, 2, 2, false}, {a35, 9, 2, false}, {a35, 2, 1, false},
      {a34, -1, 2, true}, {a34, -1, 3, false}, {sp, 2, 2, true}, {sp, 2, 0x102, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VALUEARRAYCHKDIMS(&ctx, c.a, c.type, c.dims, any5) != 0, c.ok) << c.type << " " << c.dims;
    if (!c.ok) {
      EXPECT_EQ(ctx.err.wCode, 8312);
    }
    clearError();
  }
  EXPECT_FALSE(VALUEARRAYCHKDIMS(&ctx, VALUEFROMINT(1), -1, 1, nullptr));
  EXPECT_EQ(ctx.err.wClass, 3);
  EXPECT_EQ(ctx.err.wCode, 8267);
}

TEST_F(ArrayTest, NativeElementsBecomeValuesByTheirType) {
  struct Case {
    UINT type, size;
    std::vector<BYTE> bytes;
    std::string text;
    WORD kind;
  };
  // Bytes are little-endian: FB FF is 0xFFFB, -5 as signed type 34. 3000000000 is too large for an
  // integer value and becomes a number. In type 33 the first word chooses the reading: 1 for an
  // integer, 0 for the 8-byte floating-point number behind it.
  const Case cases[] = {
      {34, 2, {0xFB, 0xFF}, "-5", VK_INTEGER},
      {35, 2, {0xFF, 0xFF}, "65535", VK_INTEGER},
      {11, 4, {0xA0, 0x86, 0x01, 0x00}, "100000", VK_INTEGER},
      {38, 4, {0x00, 0x5E, 0xD0, 0xB2}, "3000000000", VK_NUMBER},
      {32, 4, {0xFF, 0x00, 0x00, 0x00}, "255,0,0", VK_RGBCOLOR},
      {3, 4, {0xFF, 0x00, 0x00, 0x00}, "0,50,100", VK_HLSCOLOR},
      {12, 4, {0x0A, 0x00, 0xEC, 0xFF}, "10,-20", VK_POINT},
      {33, 10, {1, 0, 0x07, 0, 0, 0, 0, 0, 0, 0}, "7", VK_INTEGER},
      {33, 10, {0, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}, "1.5", VK_NUMBER},
      {10, 8, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}, "", VK_KEYWORD},
  };
  for (const Case& c : cases) {
    VALUE a = make(c.type, c.size, {2});
    // The second element is used, so a wrong element size would also put the bytes in the wrong
    // place.
    LONG i = 2;
    ASSERT_TRUE(VALUEARRAYSET(&ctx, a, 1, &i, c.bytes.data(), static_cast<UINT>(c.bytes.size())));
    VALUE v = get(a, {2});
    EXPECT_EQ(VALUEKIND(v), c.kind) << "type " << c.type;
    if (c.kind == VK_KEYWORD)
      EXPECT_EQ(v, VALUE_EMPTY);
    else
      EXPECT_EQ(textOf(v), c.text) << "type " << c.type;
  }
  VALUE flags = make(128, 2, {2});
  EXPECT_EQ(get(flags, {1}), 0x7C800000u);
  // The low byte is 0 and the high byte 1, so the flag reads as set only if the whole word is
  // looked at.
  BYTE on[2] = {0, 1};
  LONG two = 2;
  ASSERT_TRUE(VALUEARRAYSET(&ctx, flags, 1, &two, on, 2));
  EXPECT_EQ(get(flags, {2}), 0x7C800001u);
  // A missing sparse element of 10 bytes reads as the integer record 0.
  VALUE rec = make(33, 10, {0});
  BYTE out[10];
  // The filler shows that the read writes all ten bytes, zeros included.
  std::memset(out, 0xAA, sizeof out);
  ASSERT_TRUE(VALUEARRAYGET(&ctx, out, sizeof out, rec, 1, &two));
  EXPECT_EQ(std::vector<BYTE>(out, out + 10), (std::vector<BYTE>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(ArrayTest, TextsOfArraysAreRefused) {
  VALUE a = make(2, 4, {2});
  VALUE t = 0;
  EXPECT_FALSE(VALUETOSTRING(&ctx, &t, a));
  EXPECT_EQ(ctx.err.wClass, 2);
  EXPECT_EQ(ctx.err.wCode, 8385);
  clearError();
  EXPECT_FALSE(VALUEFROMSTRING(&ctx, VK_ARRAY, &t, str("1,2")));
  EXPECT_EQ(ctx.err.wClass, 3);
  EXPECT_EQ(ctx.err.wCode, 8267);
  EXPECT_EQ(message(), "Ce n'est pas une matrice: 1,2.");
  clearError();
  VALUE l = 0;
  ASSERT_TRUE(VALUENEWSTACK(&ctx, &l, 0));
  // The refused push must leave the list as it was, with size 0.
  EXPECT_FALSE(STACKPUSH(&ctx, l, a));
  EXPECT_EQ(STACKGETSIZE(&ctx, l), 0u);
}

TEST_F(ArrayTest, CopiesOwnTheirElementsAndFreeingReturnsEverything) {
  // The array and its string live in frame 1 and the copy goes to the outermost frame. Releasing
  // frame 1 before reading means "deep" can only come from a string the copy owns.
  ASSERT_TRUE(HEAPCREATEFRAME(heap, 0));
  ctx.nFrame = 1;
  WORD base0 = ql::value::frameObjectCount(heap, 0);
  VALUE a = make(2, 4, {0, 0});
  ASSERT_TRUE(set(a, {2, 3}, str("deep")));
  ASSERT_TRUE(set(a, {1, 1}, VALUEFROMINT(5)));
  VALUE c = 0;
  ASSERT_TRUE(VALUECOPY(&ctx, VALUECOPY_OUTERMOST, &c, a));
  ctx.nFrame = 0;
  HEAPRELEASEFRAME(heap);
  VALUE got = get(c, {2, 3});  // a copy in the current frame
  EXPECT_EQ(text(got), "deep");
  // The string read out is itself an object in frame 0; unless it is freed, the last count would
  // not return to base0.
  VALUEFREE(&ctx, got);
  EXPECT_EQ(get(c, {1, 1}), VALUEFROMINT(5));
  EXPECT_EQ(get(c, {2, 1}), VALUE_EMPTY);
  EXPECT_GT(ql::value::frameObjectCount(heap, 0), base0);
  VALUEFREE(&ctx, c);
  EXPECT_EQ(ql::value::frameObjectCount(heap, 0), base0);
}

TEST_F(ArrayTest, SavedFormOfASmallArrayIsExact) {
  VALUE a = make(2, 4, {1});
  ASSERT_TRUE(set(a, {1}, VALUEFROMINT(7)));
  std::vector<BYTE> b = save(a);
  // Offsets count from behind the 2-byte kind word. The head takes 12 + 14 = 26 bytes, so the only
  // chunk is at 0x1A as both first and last, and it names itself as next and previous. Its 16
  // bytes end at 42, or 0x2A, the offset stored for the element.
  const std::vector<BYTE> want = {
      0x11, 0x00,                                                         // kind
      0x01, 0, 0, 0, 0x00, 0x00, 0x02, 0x00, 0x04, 0x00, 0x01, 0x00,       // count, sparse, type, size, values
      0x1A, 0, 0, 0, 0x1A, 0, 0, 0, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00,    // first, last, dims, size, stride
      0x1A, 0, 0, 0, 0x1A, 0, 0, 0, 0x01, 0x00, 0x01, 0x00, 0x2A, 0, 0, 0, // chunk
      0x02, 0x00, 0x07, 0x00, 0x00, 0x08};                                // the element
  EXPECT_EQ(b, want);
  VALUE back = load(b);
  ASSERT_EQ(VALUEKIND(back), VK_ARRAY);
  EXPECT_EQ(get(back, {1}), VALUEFROMINT(7));
}

TEST_F(ArrayTest, SavedFormsLoadBackExactly) {
  VALUE dense = make(2, 4, {3, 4});
  for (LONG i = 1; i <= 3; ++i)
    for (LONG j = 1; j <= 4; ++j) ASSERT_TRUE(set(dense, {i, j}, str(std::to_string(i * j))));
  VALUE native = make(34, 2, {3000});  // two chunks of 2-byte elements
  // Steps of 7 leave gaps: 2997 = 1 + 7 * 428 is set and 2998 is not, which the checks after
  // loading use.
  for (LONG i = 1; i <= 3000; i += 7) {
    BYTE w[2];
    ql::store16(w, static_cast<WORD>(-i));
    ASSERT_TRUE(VALUEARRAYSET(&ctx, native, 1, &i, w, 2));
  }
  VALUE sparse = make(2, 4, {0, 0, 0});
  ASSERT_TRUE(set(sparse, {2, 600, 3}, str("x")));
  ASSERT_TRUE(set(sparse, {4, 1, 1}, VALUEFROMINT(-9)));
  VALUE nested = make(2, 4, {2});
  ASSERT_TRUE(set(nested, {2}, dense));
  VALUE emptySparse = make(2, 4, {0});

  for (VALUE a : {dense, native, sparse, nested, emptySparse}) {
    std::vector<BYTE> b = save(a);
    ASSERT_FALSE(b.empty());
    // The size announced beforehand must match the bytes really written, since callers allocate by
    // it.
    EXPECT_EQ(b.size(), VALUESAVEDSIZE(&ctx, a));
    VALUE back = load(b);
    ASSERT_EQ(VALUEKIND(back), VK_ARRAY) << ctx.err.wCode;
    EXPECT_EQ(info(back), info(a));
    EXPECT_EQ(save(back), b);  // the same bytes again
  }
  VALUE d = load(save(dense));
  EXPECT_EQ(text(get(d, {3, 4})), "12");
  VALUE n = load(save(native));
  EXPECT_EQ(get(n, {2997}), VALUEFROMINT(-2997));
  EXPECT_EQ(get(n, {2998}), VALUEFROMINT(0));
  VALUE s = load(save(sparse));
  EXPECT_EQ(text(get(s, {2, 600, 3})), "x");
  EXPECT_EQ(get(s, {4, 1, 1}), VALUEFROMINT(-9));
  EXPECT_EQ(get(s, {3, 1, 1}), VALUE_EMPTY);
  // Reading the element gives the inner array as a value, whose {2, 2} holds the text of 2 * 2.
  VALUE inner = get(load(save(nested)), {2});
  ASSERT_EQ(VALUEKIND(inner), VK_ARRAY);
  EXPECT_EQ(text(get(inner, {2, 2})), "4");
}

TEST_F(ArrayTest, DamagedSavedFormsAreRefused) {
  VALUE sparse = make(2, 4, {0, 0});
  ASSERT_TRUE(set(sparse, {2, 3}, str("abc")));
  ASSERT_TRUE(set(sparse, {1, 1}, VALUEFROMINT(4)));
  std::vector<BYTE> good = save(sparse);
  ASSERT_FALSE(good.empty());
  // Every truncation fails cleanly.
  for (size_t n = 2; n < good.size(); ++n) {
    // At least the 2-byte kind word is kept, so the failure comes from the array's own data.
    std::vector<BYTE> cut(good.begin(), good.begin() + static_cast<long>(n));
    EXPECT_EQ(load(cut), 0u) << n;
    EXPECT_EQ(ctx.err.wClass, 2) << n;
    clearError();
  }
  struct Damage {
    const char* name;
    size_t at;  // offset after the kind word
    DWORD value;
    int bytes;
  };
  // With two dimensions the head takes 12 + 10 + 2 * 4 = 30 bytes, so 30 is the first chunk.
  // Within it, next is at 0, previous at 4, capacity at 8 and the first child offset at 12.
  const Damage damages[] = {
      {"fValues against the type", 10, 0, 2},
      {"sparse with a count", 0, 5, 4},
      {"no dimension", 20, 0, 2},
      {"element size 0", 8, 0, 2},
      {"first chunk inside the head", 12, 4, 4},
      {"last chunk elsewhere", 16, 0x40, 4},
      {"chunk capacity beyond its count", 30 + 8, 9, 2},
      {"chunk previous broken", 30 + 4, 0x50, 4},
      {"chunk next points backwards", 30 + 0, 0x10, 4},
      {"child offset into the head", 30 + 12, 8, 4},
  };
  for (const Damage& d : damages) {
    std::vector<BYTE> b = good;
    if (d.bytes == 2)
      ql::store16(&b[2 + d.at], static_cast<WORD>(d.value));
    else
      ql::store32(&b[2 + d.at], d.value);
    EXPECT_EQ(load(b), 0u) << d.name;
    EXPECT_EQ(ctx.err.wClass, 2) << d.name;
    // Either code will do, since the damaged field decides which check fails.
    EXPECT_TRUE(ctx.err.wCode == 116 || ctx.err.wCode == 60) << d.name << " " << ctx.err.wCode;
    clearError();
  }
  // The undamaged bytes still load, so the refusals above come from the damage alone.
  EXPECT_NE(load(good), 0u);
}

TEST_F(ArrayTest, DeeplyNestedSavedArraysAreRefused) {
  VALUE a = make(2, 4, {1});
  // Each turn wraps the array so far in a new one, which gives 21 levels. Saving them works;
  // loading is what refuses the depth.
  for (int depth = 0; depth < 20; ++depth) {
    VALUE outer = make(2, 4, {1});
    ASSERT_TRUE(set(outer, {1}, a));
    a = outer;
  }
  std::vector<BYTE> b = save(a);
  ASSERT_FALSE(b.empty());
  EXPECT_EQ(load(b), 0u);
  EXPECT_EQ(ctx.err.wCode, 116);
}

}  // namespace
