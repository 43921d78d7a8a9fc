// The value word, strings, the error block, copies between frames,
// validation and freeing, constants of handler code and the interpreter's
// stack, and the saved form of values.
#include <array>

#include "value_fixture.h"

using namespace valuetest;

namespace {

TEST_F(ValueTest, WordLayoutOfIntegersAndTheNullWords) {
  struct Case {
    LONG n;
    VALUE word;
  } cases[] = {{5, 0x08000005u}, {-1, 0x0BFFFFFFu}, {33554431, 0x09FFFFFFu}, {-33554432, 0x0A000000u}, {0, 0x08000000u}};
  for (const Case& c : cases) {
    EXPECT_EQ(VALUEFROMINT(c.n), c.word) << c.n;
    EXPECT_EQ(VALUEINT(c.word), c.n) << c.n;
    EXPECT_EQ(VALUEKIND(c.word), VK_INTEGER);
  }
  EXPECT_EQ(VALUEKIND(VALUE_EMPTY), VK_KEYWORD);
  EXPECT_EQ(VALUEKIND(0x7C800001u), VK_SETKEYWORD);
  EXPECT_TRUE(VALUEISHEAPWORD(0x24000000u));
  EXPECT_TRUE(VALUEISHEAPWORD(0x67FFFFFFu));
  EXPECT_FALSE(VALUEISHEAPWORD(0x68000000u));
}

TEST_F(ValueTest, FirstStringsOfAFreshHeapHaveTheKnownWords) {
  EXPECT_EQ(str("abc"), 0x24000026u);
  EXPECT_EQ(str("abc"), 0x24000032u);
}

TEST_F(ValueTest, StringsUpToTheHeapsLargestObject) {
  std::string big(65473, 'x');
  VALUE v = 0;
  ASSERT_TRUE(VALUENEWSTRING(&ctx, &v, big.data(), static_cast<UINT>(big.size())));
  EXPECT_EQ(VALUESTRINGLENGTH(&ctx, v), 65473u);
  EXPECT_EQ(text(v), big);

  struct Case {
    UINT length;
  } refused[] = {{65474}, {65532}, {65533}, {65535}};
  for (const Case& c : refused) {
    clearError();
    std::string t(c.length, 'y');
    EXPECT_FALSE(VALUENEWSTRING(&ctx, &v, t.data(), c.length)) << c.length;
    EXPECT_EQ(ctx.err.wClass, 2) << c.length;
    EXPECT_EQ(ctx.err.wCode, 8191) << c.length;
  }
  EXPECT_EQ(message(), "La chaîne résultante est trop longue.");
}

TEST_F(ValueTest, NewStringWithoutTextLeavesClearedBytesToFill) {
  // An earlier object's bytes must not show through a string made for filling.
  VALUE old = str("secret");
  VALUEFREE(&ctx, old);
  VALUE v = 0;
  ASSERT_TRUE(VALUENEWSTRING(&ctx, &v, nullptr, 6));
  EXPECT_EQ(text(v), std::string(6, '\0'));
  ASSERT_TRUE(VALUENEWSTRING(&ctx, &v, nullptr, 0));
  EXPECT_EQ(VALUESTRINGLENGTH(&ctx, v), 0u);
  EXPECT_STREQ(VALUESTRINGPOINTER(&ctx, v), "");
}

TEST_F(ValueTest, TheEmptyValueIsAnEmptyText) {
  EXPECT_EQ(VALUESTRINGPOINTER(&ctx, VALUE_EMPTY), nullptr);
  EXPECT_EQ(VALUESTRINGLENGTH(&ctx, VALUE_EMPTY), 0u);
  BYTE out[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  ASSERT_TRUE(VALUETOC(&ctx, VK_STRING, out, sizeof out, VALUE_EMPTY));
  EXPECT_EQ(out[0], 0) << "writes one 0 byte";
  EXPECT_EQ(out[1], 0xAA);
  VALUE copy = 0;
  ASSERT_TRUE(VALUECOPY(&ctx, VALUECOPY_OUTERMOST, &copy, VALUE_EMPTY));
  EXPECT_EQ(copy, VALUE_EMPTY);
}

TEST_F(ValueTest, StringNativeFormNeedsRoom) {
  VALUE v = str("hello");
  char buf[8] = {};
  ASSERT_TRUE(VALUETOC(&ctx, VK_STRING, buf, 5, v));
  EXPECT_EQ(std::string(buf, 5), "hello");
  EXPECT_FALSE(VALUETOC(&ctx, VK_STRING, buf, 4, v));
}

TEST_F(ValueTest, CopyIntoFrames) {
  VALUE s = str("abc");  // frame 0
  ASSERT_TRUE(HEAPCREATEFRAME(heap, 0));
  ctx.nFrame = 1;

  VALUE out = 0;
  ASSERT_TRUE(VALUECOPY(&ctx, 0, &out, s));
  EXPECT_EQ(out, s) << "its own frame: the word is shared";

  ASSERT_TRUE(VALUECOPY(&ctx, 1, &out, s));
  EXPECT_NE(out, s);
  EXPECT_EQ(VALUEKIND(out), VK_STRING);
  EXPECT_EQ(HEAPVALUETOFRAME(heap, out), 1u);
  EXPECT_EQ(text(out), "abc");

  ASSERT_TRUE(VALUECOPY(&ctx, VALUECOPY_OUTERMOST, &out, s));
  EXPECT_NE(out, s) << "frame -1 always copies";
  EXPECT_EQ(HEAPVALUETOFRAME(heap, out), 0u);

  ASSERT_TRUE(VALUECOPY(&ctx, VALUECOPY_CURRENT, &out, number(2.5)));
  EXPECT_EQ(HEAPVALUETOFRAME(heap, out), 1u);
  EXPECT_EQ(doubleOf(out), 2.5);
  EXPECT_EQ(ctx.nFrame, 1) << "the current frame is restored";

  ASSERT_TRUE(VALUECOPY(&ctx, VALUECOPY_OUTERMOST, &out, VALUEFROMINT(9)));
  EXPECT_EQ(out, VALUEFROMINT(9));

  VALUE l = 0;
  ASSERT_TRUE(VALUENEWLONG(&ctx, &l, 100000000));
  ASSERT_TRUE(VALUECOPY(&ctx, 0, &out, l));
  EXPECT_EQ(HEAPVALUETOFRAME(heap, out), 0u);
  EXPECT_EQ(longOf(out), 100000000);

  EXPECT_FALSE(VALUECOPY(&ctx, 5, &out, s)) << "no such frame";
}

TEST_F(ValueTest, ValidateByKind) {
  VALUE s = str("x");
  struct Case {
    VALUE v;
    bool valid;
  } cases[] = {
      {VALUEFROMINT(1), true}, {VALUE_EMPTY, true}, {s, true},
      {0x68010005u, false},    // book reference
      {0x6C050005u, false},    // layer reference
      {0x800000FFu, true},     // RGB colour
      {0x84000000u, false},    // no kind 33
      {0x24000100u, false},    // nothing there
      {MAKEVALUE(VK_NUMBER, s & 0x03FFFFFF), false},  // a string is not a number
      {0x5C000000u, false},    // connection reference: no methods
  };
  for (const Case& c : cases) EXPECT_EQ(VALUEVALIDATE(heap, c.v) != 0, c.valid) << std::hex << c.v;
  VALUEFREE(&ctx, s);
  EXPECT_FALSE(VALUEVALIDATE(heap, s)) << "freed";
}

TEST_F(ValueTest, FreeAndMarkLeaveForgedWordsAlone) {
  VALUE s = str("keep");
  // None of these names a live object: freeing or marking them must not touch the heap.
  const VALUE forged[] = {0x24000027u, 0x24000100u, 0x243F0026u, MAKEVALUE(VK_LONG, s & 0xFFFF),
                          0x5C000026u, 0x60000026u, 0x68000026u};
  for (VALUE f : forged) {
    VALUEFREE(&ctx, f);
    VALUEMARK(&ctx, f);
  }
  EXPECT_TRUE(VALUEVALIDATE(heap, s));
  EXPECT_EQ(text(s), "keep");
  EXPECT_EQ(ql::value::frameObjectCount(heap, 0), 1u);
  VALUEFREE(&ctx, s);
  EXPECT_EQ(ql::value::frameObjectCount(heap, 0), 0u);
}

TEST_F(ValueTest, MarkedValuesSurviveASweep) {
  VALUE kept = str("kept");
  VALUE gone = str("gone");
  VALUEMARK(&ctx, kept);
  HEAPSWEEPFRAME(heap, 0);
  EXPECT_TRUE(VALUEVALIDATE(heap, kept));
  EXPECT_FALSE(VALUEVALIDATE(heap, gone));
}

TEST_F(ValueTest, ValueDataByKind) {
  BYTE b[8] = {};
  ASSERT_TRUE(VALUEVALUE(&ctx, b, VALUEFROMINT(-3)));
  EXPECT_EQ(static_cast<LONG>(ql::load32(b)), -3);
  ASSERT_TRUE(VALUEVALUE(&ctx, b, 0x7C800002u));
  EXPECT_EQ(ql::load16(b), 2);
  ASSERT_TRUE(VALUEVALUE(&ctx, b, 0x800000FFu));
  EXPECT_EQ(ql::load32(b), 0xFFu);
  VALUE s = str("abc");
  uintptr_t p = 0;
  ASSERT_TRUE(VALUEVALUE(&ctx, &p, s));
  EXPECT_EQ(ql::load16(reinterpret_cast<BYTE*>(p)), 3) << "points at the length word";
  EXPECT_FALSE(VALUEVALUE(&ctx, b, 0x28000100u)) << "a dead heap word has no data";
}

// ---- The error block ------------------------------------------------------------------

TEST_F(ValueTest, ErrorBlockClasses) {
  CDBSETPLERR(&ctx, 3, 8144, str("abc"));
  EXPECT_EQ(ctx.err.wClass, 3);
  EXPECT_EQ(message(), "Ce n'est pas un nombre: abc");
  EXPECT_EQ(HEAPVALUETOFRAME(heap, ctx.err.vMessage), 0u) << "messages live in frame 0";

  CDBSETPLERR(&ctx, 4, 8144, 0);
  EXPECT_EQ(message(), "Ce n'est pas un nombre: <null value>");

  CDBSETPLERR(&ctx, 3, 8144, VALUE_EMPTY);
  EXPECT_EQ(message(), "Ce n'est pas un nombre: <null value>");

  CDBSETPLERR(&ctx, 3, 8144, 0x68000026u);  // no text form: the text as it stands
  EXPECT_EQ(message(), "Ce n'est pas un nombre: %.100s");

  CDBSETPLERR(&ctx, 3, 255, str("x"));
  EXPECT_EQ(ctx.err.wClass, 1);
  EXPECT_EQ(ctx.err.vMessage, VALUE_EMPTY);

  CDBSETPLERR(&ctx, 2, 8011, 42);
  EXPECT_EQ(message(), "Impossible de trouver la page numéro 42.");

  CDBSETPLERR(&ctx, 2, 7777, 1);  // no text for this id
  EXPECT_EQ(ctx.err.wCode, 7777);
  EXPECT_EQ(ctx.err.vMessage, VALUE_EMPTY);

  CDBRESETPLERR(&ctx);
  EXPECT_EQ(ctx.err.wClass, 0);
  EXPECT_EQ(ctx.err.vMessage, VALUE_EMPTY);
}

TEST_F(ValueTest, FormattedMessagesOfAnyText) {
  const WORD words[2] = {7, 0};
  ql::value::FormatArgs a;
  a.words = words;
  a.wordCount = 2;
  VALUE m = _CDBFORMATPLERR(&ctx, 8011, &a);
  ASSERT_NE(m, 0u);
  const char* p = nullptr;
  DWORD n = 0;
  ASSERT_TRUE(ql::value::stringView(&ctx, m, &p, &n));
  EXPECT_EQ(std::string(p, n), "Impossible de trouver la page num\xE9ro 7.") << "Windows-1252 text";
  EXPECT_EQ(_CDBFORMATPLERR(&ctx, 7777, &a), 0u) << "no text, no value";
  const char* longText[1] = {nullptr};
  std::string big(400, 'z');
  longText[0] = big.c_str();
  ql::value::FormatArgs t;
  t.texts = longText;
  t.textCount = 1;
  VALUE cut = _CDBFORMATPLERR(&ctx, 8162, &t);
  ASSERT_NE(cut, 0u);
  ASSERT_TRUE(ql::value::stringView(&ctx, cut, &p, &n));
  EXPECT_LE(n, 255u);
}

TEST_F(ValueTest, LongArgumentsAreCutAtTheirPrecision) {
  std::string t(300, 'z');
  CDBSETPLERR(&ctx, 4, 8144, reinterpret_cast<uintptr_t>(t.c_str()));
  EXPECT_EQ(message(), "Ce n'est pas un nombre: " + std::string(100, 'z'));
}

TEST_F(ValueTest, NothingIsRecordedWhileErrorsAreOff) {
  ctx.fNoErrors = 1;
  CDBSETPLERR(&ctx, 2, 8058, 0);
  EXPECT_EQ(ctx.err.wClass, 0);
  ctx.fNoErrors = 0;
  {
    ql::value::QuietScope quiet;
    CDBSETPLERR(&ctx, 2, 8058, 0);
  }
  EXPECT_EQ(ctx.err.wClass, 0);
  CDBSETPLERR(&ctx, 2, 8058, 0);
  EXPECT_EQ(message(), "Mémoire insuffisante. Essayez de sortir et de relancer Quillon.");
}

TEST(FormatMessage, WordsTextsAndWidths) {
  WORD words[] = {0xFFFF, 0x0001, 7};
  const char* texts[] = {"ab"};
  ql::value::FormatArgs a;
  a.words = words;
  a.wordCount = 3;
  a.texts = texts;
  a.textCount = 1;
  EXPECT_EQ(ql::value::formatMessage("%ld|%.2d|[%4s]|%%", a), "131071|07|[  ab]|%");
  ql::value::FormatArgs b;
  b.words = words;
  b.wordCount = 1;
  EXPECT_EQ(ql::value::formatMessage("%d %u %x %X", b), "-1 0 0 0");
  EXPECT_EQ(ql::value::formatMessage("end%", b), "end");
}

// ---- Constants of handler code and the interpreter's stack ----------------------------

TEST_F(ValueTest, ConstantsResolveAgainstCodeAndStack) {
  // A handler's code: a text at offset 4 and a double at offset 16.
  alignas(8) BYTE code[32] = {};
  std::memcpy(code + 4, "hi!", 4);
  double d = 1.5;
  std::memcpy(code + 16, &d, 8);
  ASSERT_TRUE(HEAPCREATEFRAME(heap, reinterpret_cast<uintptr_t>(code)));
  VALUE cs = MAKEVALUE(VK_CODESTRING, (1u << 16) | 4);
  VALUE cn = MAKEVALUE(VK_CODENUMBER, (1u << 16) | 16);
  EXPECT_EQ(text(cs), "hi!");
  EXPECT_EQ(textOf(cs), "hi!");
  EXPECT_EQ(doubleOf(cn), 1.5);
  EXPECT_EQ(textOf(cn), "1.5");

  BYTE stack[16] = {};
  std::memcpy(stack + 2, "st", 3);
  std::memcpy(stack + 8, &d, 8);
  ctx.lpStack = stack;
  ctx.cbStack = sizeof stack;
  EXPECT_EQ(text(MAKEVALUE(VK_STACKSTRING, 2)), "st");
  EXPECT_EQ(doubleOf(MAKEVALUE(VK_STACKNUMBER, 8)), 1.5);

  // Offsets that leave the stack area do not resolve.
  BYTE b[8];
  EXPECT_FALSE(VALUEVALUE(&ctx, b, MAKEVALUE(VK_STACKNUMBER, 12)));
  EXPECT_FALSE(VALUEVALUE(&ctx, b, MAKEVALUE(VK_STACKNUMBER, 400)));
  std::memset(stack, 'x', sizeof stack);
  EXPECT_EQ(VALUESTRINGPOINTER(&ctx, MAKEVALUE(VK_STACKSTRING, 2)), nullptr) << "no end inside the stack";
  EXPECT_EQ(VALUESTRINGPOINTER(&ctx, MAKEVALUE(VK_CODESTRING, (7u << 16) | 4)), nullptr) << "no frame 7";
}

// ---- Saved forms ----------------------------------------------------------------------

TEST_F(ValueTest, SavedFormsByKind) {
  alignas(8) BYTE code[32] = {};
  std::memcpy(code + 4, "abc", 4);
  double d = 1.5;
  std::memcpy(code + 16, &d, 8);
  ASSERT_TRUE(HEAPCREATEFRAME(heap, reinterpret_cast<uintptr_t>(code)));
  VALUE l = 0;
  ASSERT_TRUE(VALUENEWLONG(&ctx, &l, 100000000));

  struct Case {
    const char* what;
    VALUE v;
    std::vector<BYTE> bytes;
    WORD loadedKind;
  } cases[] = {
      {"integer 5", VALUEFROMINT(5), {0x02, 0x00, 0x05, 0x00, 0x00, 0x08}, VK_INTEGER},
      {"empty value", VALUE_EMPTY, {0x01, 0x00, 0x01, 0x00, 0x00, 0x04}, VK_KEYWORD},
      {"empty heap string", str(""), {0x09, 0x00, 0x00, 0x00, 0x00}, VK_STRING},
      {"heap string", str("abc"), {0x09, 0x00, 0x03, 0x00, 'a', 'b', 'c', 0x00}, VK_STRING},
      {"code string", MAKEVALUE(VK_CODESTRING, (1u << 16) | 4), {0x04, 0x00, 0x03, 0x00, 'a', 'b', 'c', 0x00}, VK_STRING},
      {"heap number", number(1.5), {0x0A, 0x00, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}, VK_NUMBER},
      {"code number", MAKEVALUE(VK_CODENUMBER, (1u << 16) | 16), {0x05, 0x00, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}, VK_NUMBER},
      {"heap long", l, {0x0B, 0x00, 0x00, 0xE1, 0xF5, 0x05}, VK_LONG},
      {"RGB colour", 0x800000FFu, {0x20, 0x00, 0xFF, 0x00, 0x00, 0x80}, VK_RGBCOLOR},
      {"set keyword", 0x7C800001u, {0x1F, 0x00, 0x01, 0x00, 0x80, 0x7C}, VK_SETKEYWORD},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VALUESAVEDSIZE(&ctx, c.v), c.bytes.size()) << c.what;
    EXPECT_EQ(save(c.v), c.bytes) << c.what;
    VALUE back = load(c.bytes);
    ASSERT_NE(back, 0u) << c.what;
    EXPECT_EQ(VALUEKIND(back), c.loadedKind) << c.what;
    EXPECT_EQ(textOf(back), textOf(c.v)) << c.what;
  }
}

TEST_F(ValueTest, KindsWithoutSavedFormAreNeverSaved) {
  const VALUE none[] = {0x00000005u, 0x5C000026u, 0x60000026u, 0x74000000u, 0x78000000u, 0x68010005u};
  for (VALUE v : none) {
    EXPECT_EQ(VALUESAVEDSIZE(&ctx, v), 0u) << std::hex << v;
    std::array<BYTE, 16> buf{};
    VALUESTREAM s{buf.data(), buf.data() + buf.size()};
    EXPECT_FALSE(VALUESAVESTREAM(&ctx, v, &s)) << std::hex << v;
    EXPECT_EQ(buf, (std::array<BYTE, 16>{})) << "nothing written for " << std::hex << v;
  }
}

TEST_F(ValueTest, SaveRefusesAStreamTooShort) {
  VALUE s = str("abcdef");
  std::array<BYTE, 8> buf{};
  VALUESTREAM st{buf.data(), buf.data() + buf.size()};
  EXPECT_FALSE(VALUESAVESTREAM(&ctx, s, &st));
  EXPECT_EQ(ctx.err.wCode, 18);
  EXPECT_EQ(buf, (std::array<BYTE, 8>{})) << "the kind word is written only with the form";
}

TEST_F(ValueTest, DamagedSavedValuesFailCleanly) {
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
  } cases[] = {
      {"nothing", {}},
      {"half a kind word", {0x02}},
      {"kind 0", {0x00, 0x00, 1, 2, 3, 4}},
      {"kind 23", {0x17, 0x00, 1, 2, 3, 4}},
      {"kind 29", {0x1D, 0x00, 1, 2, 3, 4}},
      {"kind 33", {0x21, 0x00, 1, 2, 3, 4}},
      {"kind 0xFFFF", {0xFF, 0xFF, 1, 2, 3, 4}},
      {"short integer", {0x02, 0x00, 0x05, 0x00, 0x00}},
      {"integer word holding a heap string word", {0x02, 0x00, 0x26, 0x00, 0x00, 0x24}},
      {"keyword with bits in its high part", {0x01, 0x00, 0x01, 0x00, 0x05, 0x04}},
      {"RGB colour with bit 24", {0x20, 0x00, 0xFF, 0x00, 0x00, 0x81}},
      {"set keyword of set 100", {0x1F, 0x00, 0x01, 0x00, 0x64, 0x7C}},
      {"string longer than the stream", {0x09, 0x00, 0x10, 0x00, 'a', 'b', 0x00}},
      {"string without its final byte", {0x09, 0x00, 0x02, 0x00, 'a', 'b'}},
      {"string of 65535 bytes", {0x09, 0x00, 0xFF, 0xFF, 'a'}},
      {"short number", {0x0A, 0x00, 0, 0, 0, 0, 0, 0, 0xF8}},
      {"short long", {0x0B, 0x00, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    clearError();
    WORD before = ql::value::frameObjectCount(heap, 0);
    EXPECT_EQ(load(c.bytes), 0u) << c.what;
    EXPECT_NE(ctx.err.wClass, 0) << c.what;
    EXPECT_EQ(ql::value::frameObjectCount(heap, 0), before + (ctx.err.vMessage != VALUE_EMPTY)) << c.what;
  }
}

TEST_F(ValueTest, LoadTellsTheBytesItTook) {
  std::vector<BYTE> two = {0x09, 0x00, 0x02, 0x00, 'h', 'i', 0x00, 0x02, 0x00, 0x07, 0x00, 0x00, 0x08};
  VALUESTREAM s{two.data(), two.data() + two.size()};
  VALUE v = 0;
  DWORD used = 0;
  ASSERT_TRUE(ql::value::loadValue(&ctx, &s, &v, &used));
  EXPECT_EQ(used, 7u);
  EXPECT_EQ(text(v), "hi");
  s.lpPos += used;
  ASSERT_TRUE(ql::value::loadValue(&ctx, &s, &v, &used));
  EXPECT_EQ(v, VALUEFROMINT(7));
  EXPECT_EQ(used, 6u);
}

// A kind saved by its text form, as the families of points, dates, lists and
// others install it: saved with its own kind word, loaded as a string.
BOOL pointText(PLCONTEXT* ctx, VALUE* out, VALUE) { return VALUENEWSTRING(ctx, out, "10,20", 0); }
BOOL emptyText(PLCONTEXT*, VALUE* out, VALUE) {
  *out = VALUE_EMPTY;
  return TRUE;
}

TEST_F(ValueTest, TextSavedKindsSaveTheirTextAndLoadAsStrings) {
  VALUEMETHODS point = ql::value::methodsOf(VK_POINT);
  point.toString = pointText;
  point.savedSize = ql::value::textSavedSize;
  point.save = ql::value::textSave;
  point.load = ql::value::textLoad;
  const VALUEMETHODS* old = ql::value::installKindMethods(VK_POINT, &point);

  void* data = HEAPALLOC(heap, 0, VK_POINT, 4);
  VALUE p = HEAPPOINTERTOVALUE(heap, data);
  WORD objects = ql::value::frameObjectCount(heap, 0);
  std::vector<BYTE> expect = {0x0C, 0x00, 0x05, 0x00, '1', '0', ',', '2', '0', 0x00};
  EXPECT_EQ(save(p), expect);
  EXPECT_EQ(ql::value::frameObjectCount(heap, 0), objects) << "the texts made for saving are freed";
  VALUE back = load(expect);
  EXPECT_EQ(VALUEKIND(back), VK_STRING);
  EXPECT_EQ(text(back), "10,20");

  point.toString = emptyText;  // a kind whose text is empty saves nothing
  EXPECT_EQ(VALUESAVEDSIZE(&ctx, p), 0u);
  ql::value::installKindMethods(VK_POINT, old);
}

// ---- Text helpers -----------------------------------------------------------------------

TEST(TextHelpers, CleanStringTrimsThePrefix) {
  struct Case {
    UINT size;
    const char* text;
    UINT length;
    const char* result;
  } cases[] = {
      {4, "  abcdef", 0, "a"}, {100, " \tab c\t ", 0, "ab c"}, {100, "   ", 0, ""},
      {100, "abcdef", 3, "abc"}, {100, nullptr, 0, ""}, {1, "abc", 0, ""},
  };
  for (const Case& c : cases) {
    char buf[100];
    EXPECT_STREQ(VALUECLEANSTRING(buf, c.size, c.text, c.length), c.result) << (c.text ? c.text : "(null)");
  }
}

TEST(TextHelpers, FindWithoutCaseOfLetters) {
  const char* t = "Hello World";
  EXPECT_EQ(VALUESTRSTRI(t, "WORLD"), t + 6);
  EXPECT_EQ(VALUESTRSTRI(t, "o w"), t + 4);
  EXPECT_EQ(VALUESTRSTRI(t, "worlds"), nullptr);
  EXPECT_EQ(VALUESTRSTRI(t, ""), nullptr);
  EXPECT_EQ(VALUESTRSTRI("", "a"), nullptr);
  EXPECT_EQ(VALUESTRSTRI(nullptr, "a"), nullptr);
  EXPECT_EQ(VALUESTRSTRI("\xC9t\xC9", "\xE9"), nullptr) << "only A-Z fold";
  const char* u = "aab";
  EXPECT_EQ(VALUESTRSTRI(u, "AB"), u + 1) << "a partial match restarts one place on";
}

}  // namespace

namespace {
TEST(Scrambler, TwiceRestoresAndTheWindowRestartsEvery64Bytes) {
  std::vector<BYTE> zeros(65, 0), buf = zeros;
  ASSERT_EQ(RDCRYPT(buf.data(), 65, 0x1234), buf.data() + 65);
  EXPECT_NE(buf, zeros) << "the table is not all zero";
  EXPECT_EQ(buf[64], buf[0]) << "byte 64 uses the window's first byte again";
  std::vector<BYTE> other = zeros;
  RDCRYPT(other.data(), 65, 0x9934);
  EXPECT_EQ(other, buf) << "only the key's low byte counts";
  std::vector<BYTE> text(1000);
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<BYTE>(i * 13);
  auto copy = text;
  RDCRYPT(copy.data(), 1000, 77);
  EXPECT_NE(copy, text);
  RDCRYPT(copy.data(), 1000, 77);
  EXPECT_EQ(copy, text);
  EXPECT_EQ(RDCRYPT(nullptr, 5, 5), nullptr) << "no buffer to scramble";
}
}  // namespace
