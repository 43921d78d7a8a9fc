// Lists: pushing, popping, indexing from the top, texts, chunks, limits and
// the bridge to native integer arrays.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "values/geom.h"
#include "values/list.h"
#include "values/tests/value_fixture.h"

namespace {

// Checks the list type as a stack: values are pushed and popped at the top, and index 0 is the top
// element. The tests cover how compound values unpack when pushed, how storage grows and shrinks
// in chunks of 25, who owns the elements, and the conversions to text and native arrays. Helpers
// build a list in the context's current frame and read it from the top down. Heap object counts,
// taken before and after an operation, show which chunks and copies exist.
class ListTest : public valuetest::ValueTest {
 protected:
  VALUE newList() {
    VALUE l = 0;
    EXPECT_TRUE(VALUENEWSTACK(&ctx, &l, 0));
    return l;
  }
  VALUE element(VALUE l, UINT n) {
    VALUE v = 0;
    // EXPECT is used because the ASSERT macros need a function returning void. After a failure the
    // test goes on with v as the call left it.
    EXPECT_TRUE(STACKELEMENT(&ctx, &v, l, n));
    return v;
  }
  // The elements' texts from the top down, joined by "|".
  std::string dump(VALUE l) {
    std::string s;
    for (UINT n = 0; n < STACKGETSIZE(&ctx, l); ++n) {
      VALUE e = element(l, n);
      // The empty value gets a visible mark; otherwise an empty element would be lost between two
      // bars.
      s += (n ? "|" : "") + (e == VALUE_EMPTY ? std::string("<empty>") : textOf(e));
    }
    return s;
  }
};

TEST_F(ListTest, PushedElementsAreIndexedFromTheTopAndPopReturnsTheTop) {
  VALUE l = newList();
  for (LONG i = 1; i <= 3; ++i) ASSERT_TRUE(STACKPUSH(&ctx, l, VALUEFROMINT(i)));
  EXPECT_EQ(STACKGETSIZE(&ctx, l), 3u);
  EXPECT_EQ(element(l, 0), VALUEFROMINT(3));
  EXPECT_EQ(element(l, 2), VALUEFROMINT(1));
  EXPECT_EQ(textOf(l), "3,2,1");
  VALUE top = 0;
  ASSERT_TRUE(STACKPOP(&ctx, l, &top));
  EXPECT_EQ(top, VALUEFROMINT(3));
  EXPECT_EQ(STACKGETSIZE(&ctx, l), 2u);
  EXPECT_EQ(element(l, 0), VALUEFROMINT(2));
  EXPECT_EQ(STACKGETSIZE(&ctx, VALUE_EMPTY), 0u);
}

TEST_F(ListTest, StructuredValuesAreUnpackedInOrder) {
  struct Case {
    const char* name;
    std::function<VALUE()> make;
    const char* elements;
  };
  // The first part lands on top: the point 10, 20 reads 10 at index 0, and the colour 0x0000FF
  // gives its low byte, 255, first. Texts split at commas only, so blanks stay in the items and a
  // comma at either end adds an empty element. An empty text still pushes one element.
  const Case cases[] = {
      {"point", [this]() { BYTE b[4]; ql::store16(b, 10); ql::store16(b + 2, 20);
          VALUE v; EXPECT_TRUE(VALUENEWPOINT(&ctx, &v, b)); return v; }, "10|20"},
      {"rectangle", [this]() { BYTE b[8]; for (int i = 0; i < 4; ++i) ql::store16(b + 2 * i, static_cast<WORD>(-1 - i));
          VALUE v; EXPECT_TRUE(VALUENEWRECT(&ctx, &v, b)); return v; }, "-1|-2|-3|-4"},
      {"text with an empty item", [this]() { return str("a,,b"); }, "a|<empty>|b"},
      {"text ending with a comma", [this]() { return str("a, b,"); }, "a| b|<empty>"},
      {"text beginning with a comma", [this]() { return str(",x"); }, "<empty>|x"},
      {"empty text", [this]() { return str(""); }, "<empty>"},
      {"empty value", []() { return VALUE_EMPTY; }, "<empty>"},
      {"number", [this]() { return number(2.5); }, "2.5"},
      {"rgb colour", []() { return MAKEVALUE(VK_RGBCOLOR, 0x0000FF); }, "255|0|0"},
  };
  for (const Case& c : cases) {
    VALUE l = newList();
    ASSERT_TRUE(STACKPUSH(&ctx, l, c.make())) << c.name;
    EXPECT_EQ(dump(l), c.elements) << c.name;
  }
}

TEST_F(ListTest, PushingAListKeepsItsOrderEvenOntoItself) {
  VALUE a = newList();
  for (LONG i = 1; i <= 30; ++i) ASSERT_TRUE(STACKPUSH(&ctx, a, VALUEFROMINT(i)));
  VALUE b = newList();
  ASSERT_TRUE(STACKPUSH(&ctx, b, VALUEFROMINT(0)));
  // STACKPUSH unpacks a list into its elements, so b holds 1 + 30 = 31 of them. The top of a
  // becomes the top of b, and the 0 pushed earlier stays at the bottom.
  ASSERT_TRUE(STACKPUSH(&ctx, b, a));
  ASSERT_EQ(STACKGETSIZE(&ctx, b), 31u);
  EXPECT_EQ(element(b, 0), VALUEFROMINT(30));
  EXPECT_EQ(element(b, 29), VALUEFROMINT(1));
  EXPECT_EQ(element(b, 30), VALUEFROMINT(0));
  // The list grows while it is being read, so only the 30 elements present at the start may be
  // copied. Following the growing count would never end.
  ASSERT_TRUE(STACKPUSH(&ctx, a, a));
  ASSERT_EQ(STACKGETSIZE(&ctx, a), 60u);
  // The order repeats every 30 indexes: 29 gives 1, the old bottom, and 30 gives 30 again.
  for (UINT n = 0; n < 60; ++n) EXPECT_EQ(element(a, n), VALUEFROMINT(30 - static_cast<LONG>(n % 30))) << n;
}

TEST_F(ListTest, The26thPushTakesASecondChunkAndPoppingItGivesItBack) {
  VALUE l = newList();
  for (LONG i = 0; i < 25; ++i) ASSERT_TRUE(STACKPUSHONE(&ctx, l, VALUEFROMINT(i)));
  EXPECT_EQ(ql::value::listChunkCount(&ctx, l), 1);
  // Counted with the first chunk already in place. Small integers take no heap object of their
  // own, so the next push may add exactly one, the new chunk.
  WORD base = ql::value::frameObjectCount(heap, 0);
  ASSERT_TRUE(STACKPUSHONE(&ctx, l, VALUEFROMINT(25)));
  EXPECT_EQ(ql::value::listChunkCount(&ctx, l), 2);
  EXPECT_EQ(ql::value::frameObjectCount(heap, 0), base + 1);
  VALUE v;
  ASSERT_TRUE(STACKPOP(&ctx, l, &v));
  EXPECT_EQ(v, VALUEFROMINT(25));
  // The second chunk held a single element, so it's released as soon as that element is popped,
  // without waiting for another operation.
  EXPECT_EQ(ql::value::listChunkCount(&ctx, l), 1);
  EXPECT_EQ(ql::value::frameObjectCount(heap, 0), base);
  // Every element is still where it was; the list grows again past the boundary.
  for (LONG i = 25; i < 60; ++i) ASSERT_TRUE(STACKPUSHONE(&ctx, l, VALUEFROMINT(i)));
  for (UINT n = 0; n < 60; ++n) ASSERT_EQ(element(l, n), VALUEFROMINT(59 - n));
  while (STACKGETSIZE(&ctx, l)) ASSERT_TRUE(STACKPOP(&ctx, l, &v));
  // An emptied list still keeps its first chunk.
  EXPECT_EQ(ql::value::listChunkCount(&ctx, l), 1);
}

TEST_F(ListTest, NewListOfGivenSizeHoldsEmptyElementsInShortChunks) {
  VALUE l = 0;
  ASSERT_TRUE(VALUENEWSTACK(&ctx, &l, 60));
  EXPECT_EQ(STACKGETSIZE(&ctx, l), 60u);
  EXPECT_EQ(ql::value::listChunkCount(&ctx, l), 3);  // 25, 25, 10
  for (UINT n = 0; n < 60; ++n) ASSERT_EQ(element(l, n), VALUE_EMPTY);
  // Index 59 is the bottom element in the first chunk and index 0 the last slot of the short one,
  // so both ends of the chunk chain are written.
  ASSERT_TRUE(STACKSETELEMENT(&ctx, l, 59, VALUEFROMINT(7)));
  ASSERT_TRUE(STACKSETELEMENT(&ctx, l, 0, VALUEFROMINT(8)));
  EXPECT_EQ(element(l, 59), VALUEFROMINT(7));
  EXPECT_EQ(element(l, 0), VALUEFROMINT(8));
  // The last chunk is short: the next push takes a new chunk.
  ASSERT_TRUE(STACKPUSHONE(&ctx, l, VALUEFROMINT(9)));
  EXPECT_EQ(element(l, 0), VALUEFROMINT(9));
  EXPECT_EQ(element(l, 1), VALUEFROMINT(8));
}

TEST_F(ListTest, IndexesOutsideTheListAndPopsOfAnEmptyListAreRefused) {
  VALUE l = newList();
  ASSERT_TRUE(STACKPUSHONE(&ctx, l, VALUEFROMINT(1)));
  VALUE v = 0;
  EXPECT_FALSE(STACKELEMENT(&ctx, &v, l, 1));
  EXPECT_EQ(ctx.err.wClass, 2);
  EXPECT_EQ(ctx.err.wCode, 56);
  EXPECT_EQ(message(), "Ce nombre est en dehors des limites acceptées pour cette commande.");
  clearError();
  EXPECT_FALSE(STACKSETELEMENT(&ctx, l, 1, VALUEFROMINT(5)));
  EXPECT_EQ(ctx.err.wCode, 56);
  clearError();
  // 40000 is above 32767: taken as a signed 16-bit number it would become -25536 and could pass a
  // check against the upper limit alone.
  EXPECT_FALSE(STACKSETELEMENT(&ctx, l, 40000, VALUEFROMINT(5)));
  EXPECT_EQ(ctx.err.wCode, 56);
  clearError();
  ASSERT_TRUE(STACKPOP(&ctx, l, &v));
  EXPECT_FALSE(STACKPOP(&ctx, l, &v));
  EXPECT_EQ(ctx.err.wCode, 8098);
  EXPECT_EQ(message(), "Impossible d'extraire (pop) un élément d'une liste vide.");
}

TEST_F(ListTest, TheCountNeverWrapsPastItsSixteenBits) {
  VALUE l = 0;
  // 65535 is the largest 16-bit count; one more push would turn it into 0 and the list would seem
  // empty.
  ASSERT_TRUE(VALUENEWSTACK(&ctx, &l, 65535));
  EXPECT_FALSE(STACKPUSHONE(&ctx, l, VALUEFROMINT(1)));
  EXPECT_EQ(ctx.err.wClass, 2);
  EXPECT_EQ(ctx.err.wCode, 8058);
  // The refused push leaves the size and the top element as they were.
  EXPECT_EQ(STACKGETSIZE(&ctx, l), 65535u);
  EXPECT_EQ(element(l, 0), VALUE_EMPTY);
}

TEST_F(ListTest, ElementsAreCopiesInTheListsFrame) {
  VALUE l = newList();  // frame 0
  ASSERT_TRUE(HEAPCREATEFRAME(heap, 0));
  // Strings are now made in frame 1, while the list lives in frame 0 and will outlive them.
  ctx.nFrame = 1;
  VALUE s = str("abc");
  ASSERT_TRUE(STACKPUSHONE(&ctx, l, s));
  VALUE kept = element(l, 0);
  EXPECT_NE(kept, s);
  EXPECT_EQ(HEAPVALUETOFRAME(heap, kept), 0u);
  // The context goes back to frame 0 before frame 1 is released, so it never names a frame that no
  // longer exists. The element must still be readable afterwards, which a shared string wouldn't
  // be.
  ctx.nFrame = 0;
  HEAPRELEASEFRAME(heap);
  EXPECT_EQ(text(element(l, 0)), "abc");
  // A list in frame 0 never shares a value, even one of frame 0.
  VALUE t = str("def");
  ASSERT_TRUE(STACKSETELEMENT(&ctx, l, 0, t));
  EXPECT_NE(element(l, 0), t);
  EXPECT_EQ(text(element(l, 0)), "def");
}

TEST_F(ListTest, TextsConvertBothWays) {
  VALUE l = 0;
  ASSERT_TRUE(VALUEFROMSTRING(&ctx, VK_LIST, &l, str("x, y,,z")));
  EXPECT_EQ(dump(l), "x| y|<empty>|z");
  EXPECT_EQ(textOf(l), "x, y,,z");
  // Conversion differs from pushing here: an empty text or value converts to a list with no
  // elements, while STACKPUSH of either adds one empty element.
  for (VALUE empty : {VALUE_EMPTY, str("")}) {
    VALUE e = 0;
    ASSERT_TRUE(VALUEFROMSTRING(&ctx, VK_LIST, &e, empty));
    EXPECT_EQ(VALUEKIND(e), VK_LIST);
    EXPECT_EQ(STACKGETSIZE(&ctx, e), 0u);
    VALUE t = 0;
    ASSERT_TRUE(VALUETOSTRING(&ctx, &t, e));
    EXPECT_EQ(t, VALUE_EMPTY);
    EXPECT_EQ(VALUESAVEDSIZE(&ctx, e), 0u);  // an empty list saves nothing
  }
  // The saved form is the text; it loads back as a string.
  std::vector<BYTE> bytes = save(l);
  // The kind word, two more bytes, the seven characters of "x, y,,z" and one closing byte make 12.
  ASSERT_EQ(bytes.size(), 2u + 2 + 7 + 1);
  EXPECT_EQ(ql::load16(bytes.data()), VK_LIST);
  VALUE back = load(bytes);
  EXPECT_EQ(VALUEKIND(back), VK_STRING);
  EXPECT_EQ(text(back), "x, y,,z");
}

TEST_F(ListTest, FreeingAndCollectingReachEveryChunkAndElement) {
  WORD base = ql::value::frameObjectCount(heap, 0);
  VALUE l = newList();
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(STACKPUSHONE(&ctx, l, str("item")));
  EXPECT_EQ(ql::value::frameObjectCount(heap, 0), base + 60 * 2 + 1 + 3);  // strings and their copies, head, chunks
  // Marking the list keeps it and its elements through a sweep; the
  // unreferenced originals go.
  VALUEMARK(&ctx, l);
  HEAPSWEEPFRAME(heap, 0);
  EXPECT_EQ(ql::value::frameObjectCount(heap, 0), base + 60 + 1 + 3);
  EXPECT_EQ(text(element(l, 59)), "item");
  // One call on the list releases all 64, so nobody else may free its elements or chunks.
  VALUEFREE(&ctx, l);
  EXPECT_EQ(ql::value::frameObjectCount(heap, 0), base);
}

TEST_F(ListTest, NativeIntegerArraysBecomeListsAndBack) {
  // The bytes are little-endian, and the sign flag decides their reading: 00 80 is -32768 when
  // signed and 32768 when not. The first array item becomes index 0, the top.
  struct Case {
    UINT size;
    BOOL fSigned;
    std::vector<BYTE> bytes;
    std::vector<double> values;  // element i from the top
  };
  const Case cases[] = {
      {1, TRUE, {0xFF, 0x05}, {-1, 5}},
      {1, FALSE, {0xFF, 0x05}, {255, 5}},
      {2, TRUE, {0x00, 0x80, 0x34, 0x12}, {-32768, 0x1234}},
      {2, FALSE, {0x00, 0x80}, {32768}},
      {4, TRUE, {0xFF, 0xFF, 0xFF, 0xFF}, {-1}},
      {4, FALSE, {0x00, 0x00, 0x00, 0x80, 0x07, 0, 0, 0}, {2147483648.0, 7}},
  };
  for (const Case& c : cases) {
    auto count = static_cast<UINT>(c.values.size());
    VALUE l = 0;
    ASSERT_TRUE(VALUELISTFROMARRAY(&ctx, &l, count, c.bytes.data(), c.size, c.fSigned));
    ASSERT_EQ(STACKGETSIZE(&ctx, l), count);
    for (UINT i = 0; i < count; ++i) {
      VALUE e = element(l, i);
      // 2147483648 is one more than a signed 32-bit long can hold, so it arrives as a
      // floating-point number. The 7 in the same array stays a long.
      if (c.values[i] >= 2147483648.0) {
        EXPECT_EQ(VALUEKIND(e), VK_NUMBER);
        EXPECT_EQ(doubleOf(e), c.values[i]);
      } else {
        EXPECT_EQ(VALUEKIND(e), VK_LONG) << "size " << c.size;  // always heap longs
        EXPECT_EQ(longOf(e), c.values[i]);
      }
    }
    // The spare byte 0xAA after the array reveals a write past the last item.
    std::vector<BYTE> back(c.bytes.size() + 1, 0xAA);
    ASSERT_TRUE(VALUELISTTOARRAY(&ctx, l, back.data(), c.size, c.fSigned, count));
    EXPECT_EQ(std::vector<BYTE>(back.begin(), back.end() - 1), c.bytes) << "size " << c.size;
    EXPECT_EQ(back.back(), 0xAA);
  }
}

TEST_F(ListTest, NativeBridgeRefusesWhatDoesNotFit) {
  VALUE l = newList();
  ASSERT_TRUE(STACKPUSHONE(&ctx, l, VALUEFROMINT(1)));
  // STACKPUSHONE adds the value as a single element, whereas STACKPUSH would unpack it.
  ASSERT_TRUE(STACKPUSHONE(&ctx, l, str(" 12 ")));
  BYTE out[8] = {};
  EXPECT_FALSE(VALUELISTTOARRAY(&ctx, l, out, 4, TRUE, 1));  // room for one of two
  EXPECT_EQ(ctx.err.wCode, 56);
  // The room is checked before anything is stored; otherwise the 12 on top would already be in the
  // buffer.
  EXPECT_EQ(out[0], 0);
  clearError();
  EXPECT_FALSE(VALUELISTTOARRAY(&ctx, l, out, 3, TRUE, 2));
  EXPECT_EQ(ctx.err.wCode, 56);
  clearError();
  // Room for more items than the list holds is fine, and blanks around the number in a text are
  // ignored.
  ASSERT_TRUE(VALUELISTTOARRAY(&ctx, l, out, 2, TRUE, 4));
  EXPECT_EQ(ql::load16(out), 12);  // the text on top
  EXPECT_EQ(ql::load16(out + 2), 1);
  ASSERT_TRUE(STACKPUSHONE(&ctx, l, str("abc")));
  EXPECT_FALSE(VALUELISTTOARRAY(&ctx, l, out, 2, TRUE, 4));
  EXPECT_EQ(ctx.err.wCode, 8144);
  clearError();
  BYTE untouched[4] = {1, 2, 3, 4};
  // An empty value counts as no items, so a count of 0 succeeds and the buffer stays untouched.
  EXPECT_TRUE(VALUELISTTOARRAY(&ctx, VALUE_EMPTY, untouched, 4, TRUE, 0));
  EXPECT_EQ(untouched[0], 1);
  VALUE v = 0;
  EXPECT_TRUE(VALUELISTFROMARRAY(&ctx, &v, 0, nullptr, 4, TRUE));
  EXPECT_EQ(v, VALUE_EMPTY);
  // A null array is accepted only with a count of 0. On this failure the result is set to the null
  // reference, not left at its former value.
  EXPECT_FALSE(VALUELISTFROMARRAY(&ctx, &v, 2, nullptr, 4, TRUE));
  EXPECT_EQ(v, VALUE_NULLREF);
}

}  // namespace
