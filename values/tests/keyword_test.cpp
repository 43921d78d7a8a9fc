// Keyword values: the general keywords (kind 1), keywords of sets (kind 31),
// their names, parsing, numeric sets, and the value tables behind them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ql30utl/sym.h"
#include "values/keyword.h"
#include "values/tests/value_fixture.h"

namespace {

using ql::value::valueTables;

// Exercises keyword values from text to number and back, and the binary tables that hold the
// words' numbers and the error messages of each set. Most tests go through parse and name, which
// wrap the two library calls on the fixture's shared context; a refusal leaves its class and code
// there, so the tests clear the error before a call whose code they check. The last test reads a
// small table image built by hand, then damages it one word at a time.
class KeywordTest : public valuetest::ValueTest {
 protected:
  // The value of a text in a set, or -1 (with the error code in lastError).
  int parse(const std::string& s, WORD set) {
    clearError();
    WORD n = 0;
    if (!VALUEPARSEKEYWORD(&ctx, &n, str(s), set)) {
      lastError = ctx.err.wCode;
      return -1;
    }
    return n;
  }
  std::string name(WORD set, WORD value) {
    char buf[64];
    return VALUEKEYWORDNAME(&ctx, set, value, buf, sizeof buf) ? buf : "<none>";
  }
  // Meaningful only right after parse returned -1: a successful parse leaves the code of an
  // earlier failure here.
  WORD lastError = 0;
};

TEST_F(KeywordTest, LogicalWordsParseToTwoValuesAndPrintAsTheFirstWordOfEach) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {{"true", 1}, {"false", 0}, {"on", 1}, {"off", 0}, {"  TRUE\t", 1}, {"Off", 0}};
  // Blanks and tabs around the word and the case of its letters don't matter.
  for (const auto& c : cases) EXPECT_EQ(parse(c.text, 128), c.value) << c.text;
  EXPECT_EQ(name(128, 1), "true");
  EXPECT_EQ(name(128, 0), "false");
  VALUE v = 0;
  ASSERT_TRUE(VALUEFROMSTRING(&ctx, 128, &v, str("on")));
  // The high word is the kind shifted left by 10 plus the set: 31 * 1024 = 0x7C00, and 0x7C00 +
  // 128 = 0x7C80.
  EXPECT_EQ(v >> 16, 0x7C80u);
  EXPECT_EQ(textOf(v), "true");
  EXPECT_EQ(parse("maybe", 128), -1);
  EXPECT_EQ(lastError, 8136);
  EXPECT_EQ(message(), "Ce n'est pas une valeur logique (doit être true ou false): maybe.");
}

TEST_F(KeywordTest, NumericSetsTakeNumbersWhereNoWordMatches) {
  // The number in the text isn't necessarily the stored value. Set 137 stores 1.0, 1.5 and 2 as 0,
  // 1 and 2; set 134 stores 0, 6 and 8 as 1, 8 and 9; set 143 stores whole numbers up to 44 as
  // they are. Set 135 takes 128 and 255 but not 129.
  struct Case {
    WORD set;
    const char* text;
    int value;  // -1: refused with `error`
    WORD error;
  } cases[] = {
      {137, "1.5", 1, 0},   {137, "1.0", 0, 0},   {137, "2", 2, 0},      {137, "1.25", -1, 8221},
      {143, "0", 0, 0},     {143, "44", 44, 0},   {143, "45", -1, 8226}, {143, "4.5", -1, 8226},
      {143, "x", -1, 8226}, {134, "0", 1, 0},     {134, "6", 8, 0},      {134, "8", 9, 0},
      {134, "5", -1, 8220}, {134, "dashed", 2, 0}, {135, "1", 1, 0},     {135, "128", 128, 0},
      {135, "129", -1, 8196}, {135, "255", 255, 0}, {135, "none", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse(c.text, c.set), c.value) << c.set << " " << c.text;
    // The code is compared for refused texts only, since lastError is stale after a success.
    if (c.value < 0) {
      EXPECT_EQ(lastError, c.error) << c.set << " " << c.text;
    }
  }
}

TEST_F(KeywordTest, NewKeywordNeedsANameOrAnAdmittedNumber) {
  // The value here is the stored one, not the number a user writes: 134:9 is accepted although it
  // stands for the text "8". Sets 127 and 193 lie outside the range 128 to 191, so even value 0 is
  // refused.
  struct Case {
    WORD set, value;
    bool ok;
  } cases[] = {{143, 44, true}, {143, 45, false}, {134, 4, true},  {134, 9, true},  {134, 10, false},
               {134, 1, true},  {135, 253, true}, {135, 129, false}, {128, 0, true}, {128, 2, false},
               {136, 22, true}, {136, 2, false},  {127, 0, false},  {193, 0, false}};
  for (const auto& c : cases) {
    clearError();
    VALUE v = 0;
    EXPECT_EQ(VALUENEWKEYWORD(&ctx, &v, c.set, c.value) != 0, c.ok) << c.set << ":" << c.value;
    if (c.ok) {
      // For 143:44 this gives 0x7C8F in the high word and 0x002C in the low one.
      EXPECT_EQ(v, (DWORD{0x7C00u + c.set} << 16) | c.value);
      EXPECT_TRUE(VALUEVALIDATE(heap, v));
    } else {
      EXPECT_EQ(ctx.err.wCode, ql::value::ERR_BADKEYWORD);
    }
  }
  // Numbers without a name print as numbers; a value without a name refuses its text.
  VALUE v = 0;
  ASSERT_TRUE(VALUENEWKEYWORD(&ctx, &v, 143, 7));
  EXPECT_EQ(textOf(v), "7");
  clearError();
  // MAKEVALUE only packs the bits and checks nothing, so it can build the unnamed value that
  // VALUENEWKEYWORD would refuse. Printing and validation therefore have to detect it themselves.
  EXPECT_EQ(textOf(MAKEVALUE(VK_SETKEYWORD, (128u << 16) | 9)), "<fails>");
  EXPECT_EQ(ctx.err.wCode, 8047);
  EXPECT_EQ(message(), "La valeur \"9\" n'est pas valide dans ce contexte.");
  EXPECT_FALSE(VALUEVALIDATE(heap, MAKEVALUE(VK_SETKEYWORD, (128u << 16) | 9)));
}

TEST_F(KeywordTest, SetsNameTheirWordsFromTheirOwnVocabulary) {
  // The last case shows that a word counts only within its own set: "bold" is 11 in set 161 but
  // unknown in set 136.
  struct Case {
    WORD set;
    const char* word;
    int value;
  } cases[] = {{136, "RecordField", 22}, {148, "LOGICAL", 128}, {159, "palette", 14},
               {160, "select", 9},       {161, "bold", 11},       {129, "justify", 10},
               {144, "toolPalette", 5}, {166, "solidTail", 6},   {136, "bold", -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(parse(c.word, c.set), c.value) << c.set << " " << c.word;
    if (c.value >= 0) {
      EXPECT_EQ(name(c.set, static_cast<WORD>(c.value)), c.word);
    }
  }
  // The high word of a kind-31 value names its set as well as the set code.
  EXPECT_EQ(name(0x7C00 + 136, 22), "RecordField");
  // "RecordField" with its terminator needs just 12 bytes, yet a 31-byte buffer is refused, so a
  // caller can't size the buffer by the word it expects.
  char small[31];
  EXPECT_FALSE(VALUEKEYWORDNAME(&ctx, 136, 22, small, sizeof small));
}

TEST_F(KeywordTest, EveryPairOfTheValueTablesNamesAWordThatParsesBack) {
  const auto& t = valueTables();
  ASSERT_TRUE(t.valid);
  // 194 pairs from byte 2, then the map, the two message lists and the directory.
  EXPECT_EQ(t.bytes.size(), 1360u);
  // Pairs take 4 bytes each, so they end at 2 + 194 * 4 = 778. The map adds 64 * 4 = 256 bytes
  // (1034), the type messages 95 * 2 = 190 (1224), the set messages 65 * 2 = 130 (1354). Three
  // directory words bring the total to 1360.
  EXPECT_EQ(ql::load16(t.bytes.data()), 1354);
  EXPECT_EQ(t.setMap, 778);
  EXPECT_EQ(t.typeMessages, 1034);
  EXPECT_EQ(t.setMessages, 1224);
  // The sets that have pairs, with their counts.
  const std::vector<std::pair<WORD, WORD>> counts = {
      {128, 4}, {130, 6}, {131, 8},  {132, 22}, {133, 5}, {134, 3}, {135, 3}, {137, 3}, {138, 2}, {139, 4},
      {140, 3}, {141, 2}, {142, 2},  {143, 2},  {144, 14}, {145, 3}, {146, 2}, {147, 4}, {149, 9}, {150, 6},
      {151, 3}, {152, 5}, {154, 6},  {155, 2},  {156, 5}, {157, 4}, {163, 6}, {164, 3}, {165, 25}, {166, 7},
      {167, 2}, {168, 5}, {169, 2},  {170, 3},  {171, 3}, {186, 3}, {187, 3}};
  size_t next = 0;
  for (WORD set = 128; set <= 191; ++set) {
    // The counts are consumed in step with the sets, so the list above must stay in ascending
    // order. A set that isn't listed must have no pairs at all.
    WORD want = next < counts.size() && counts[next].first == set ? counts[next++].second : 0;
    ASSERT_EQ(t.pairCount(set), want) << set;
    for (WORD i = 0; i < want; ++i) {
      char word[64];
      ASSERT_TRUE(ql::utl::sym::lookupName(1, t.pairSymbol(set, i), word, sizeof word)) << set << " pair " << i;
      EXPECT_EQ(parse(word, set), t.pairValue(set, i)) << set << " " << word;
      // Several words may share a value, as "true" and "on" do, so the name may differ from the
      // word just parsed. Only the value has to survive the round trip.
      EXPECT_EQ(parse(name(set, t.pairValue(set, i)), set), t.pairValue(set, i)) << set << " " << word;
    }
  }
}

TEST_F(KeywordTest, MessagesComeFromTheValueTables) {
  const auto& t = valueTables();
  EXPECT_EQ(t.setMessage(128), 8136);
  EXPECT_EQ(t.setMessage(129), 8138);
  EXPECT_EQ(t.setMessage(130), 8137);
  EXPECT_EQ(t.setMessage(143), 8226);
  EXPECT_EQ(parse("elsewhere", 130), -1);
  EXPECT_EQ(message(), "Ce n'est pas une position valide: elsewhere.");
  EXPECT_EQ(parse("nothing", 129), -1);
  EXPECT_EQ(message(), "Ce n'est pas un mot-clé valide: nothing.");
  // A set without a message records class 3 with message 0.
  EXPECT_EQ(parse("nothing", 141), -1);
  EXPECT_EQ(ctx.err.wClass, 3);
  EXPECT_EQ(ctx.err.wCode, 0);
  // The empty value is never a keyword of a set.
  clearError();
  WORD n = 0;
  EXPECT_FALSE(VALUEPARSEKEYWORD(&ctx, &n, VALUE_EMPTY, 128));
  EXPECT_EQ(ctx.err.wCode, 8017);
}

TEST_F(KeywordTest, GeneralKeywordsUseTheStateWords) {
  VALUE v = 0;
  ASSERT_TRUE(VALUEFROMSTRING(&ctx, VK_KEYWORD, &v, str("it")));
  EXPECT_EQ(v, MAKEVALUE(VK_KEYWORD, 3));
  EXPECT_EQ(textOf(v), "it");
  // The empty value and the empty text are keyword 1, whose text is the empty value.
  ASSERT_TRUE(VALUEFROMSTRING(&ctx, VK_KEYWORD, &v, VALUE_EMPTY));
  EXPECT_EQ(v, VALUE_EMPTY);
  ASSERT_TRUE(VALUEFROMSTRING(&ctx, VK_KEYWORD, &v, str("  ")));
  EXPECT_EQ(v, VALUE_EMPTY);
  VALUE t = 0;
  ASSERT_TRUE(VALUETOSTRING(&ctx, &t, VALUE_EMPTY));
  EXPECT_EQ(t, VALUE_EMPTY);
  for (const char* bad : {"xyz", "unbound"}) {
    clearError();
    EXPECT_FALSE(VALUEFROMSTRING(&ctx, VK_KEYWORD, &v, str(bad))) << bad;
    EXPECT_EQ(ctx.err.wCode, 8017) << bad;
  }
  // The context still holds the error of the loop's last round, which is why the message names
  // "unbound".
  EXPECT_EQ(message(), "Ce terme Quilltalk n'est pas valide: unbound.");
  BYTE native[2] = {};
  // The native form is the bare 16-bit keyword number, without kind or set.
  ASSERT_TRUE(VALUETOC(&ctx, VK_KEYWORD, native, sizeof native, str("window")));
  EXPECT_EQ(ql::load16(native), 4);
  EXPECT_EQ(name(ql::value::KEYWORD_HIGHWORD, 4), "window");
  // Validity: the two null words always, other keywords only with a name.
  EXPECT_TRUE(VALUEVALIDATE(heap, VALUE_EMPTY));
  EXPECT_TRUE(VALUEVALIDATE(heap, VALUE_NULLREF));
  EXPECT_FALSE(VALUEVALIDATE(heap, MAKEVALUE(VK_KEYWORD, 5)));
}

TEST_F(KeywordTest, KeywordWordsSaveAsTheirWord) {
  VALUE v = 0;
  ASSERT_TRUE(VALUEFROMSTRING(&ctx, 144, &v, str("colorTray")));
  std::vector<BYTE> saved = save(v);
  // Two bytes of kind and then the 32-bit value, the same layout the damaged records below are
  // written in.
  ASSERT_EQ(saved.size(), 6u);
  EXPECT_EQ(ql::load16(saved.data()), VK_SETKEYWORD);
  EXPECT_EQ(load(saved), v);
  std::vector<BYTE> it = save(MAKEVALUE(VK_KEYWORD, 3));
  EXPECT_EQ(load(it), MAKEVALUE(VK_KEYWORD, 3));
  // A stored keyword that names nothing is damaged data, not a value.
  for (VALUE bad : {MAKEVALUE(VK_SETKEYWORD, (128u << 16) | 250), MAKEVALUE(VK_KEYWORD, 5)}) {
    std::vector<BYTE> bytes(6);
    ql::store16(bytes.data(), VALUEKIND(bad));
    ql::store32(bytes.data() + 2, bad);
    clearError();
    // A failed load yields 0, so the error code is what tells the cause.
    EXPECT_EQ(load(bytes), 0u) << std::hex << bad;
    EXPECT_EQ(ctx.err.wCode, ql::value::ERR_DAMAGED);
  }
}

TEST(ValueTablesTest, DamagedImagesAreRefused) {
  // A well-formed image: directory at 2 + 4 (one pair), then map, type and set messages.
  const DWORD pairs = 2, map = pairs + 4, types = map + 4 * 64, sets = types + 2 * 95, dir = sets + 2 * 65;
  // With one pair the map is at 6, the type messages at 262, the set messages at 452 and the
  // directory at 582; its three words make 588 bytes.
  std::vector<BYTE> good(dir + 6, 0);
  ql::store16(good.data(), static_cast<WORD>(dir));
  ql::store16(good.data() + pairs, 7);
  ql::store16(good.data() + pairs + 2, 1);
  // The first map entry belongs to set 128 and holds a pair count followed by the offset of the
  // first pair.
  ql::store16(good.data() + map, 1);
  ql::store16(good.data() + map + 2, static_cast<WORD>(pairs));
  ql::store16(good.data() + types + 2 * 34, 8142);
  ql::store16(good.data() + dir, static_cast<WORD>(map));
  ql::store16(good.data() + dir + 2, static_cast<WORD>(types));
  ql::store16(good.data() + dir + 4, static_cast<WORD>(sets));
  ql::value::ValueTables t;
  ASSERT_TRUE(ql::value::readValueTables(good.data(), static_cast<DWORD>(good.size()), &t));
  EXPECT_EQ(t.pairCount(128), 1);
  EXPECT_EQ(t.pairValue(128, 0), 7);
  EXPECT_EQ(t.typeMessage(34), 8142);

  // Each entry overwrites a single word. A directory at 583 would end at 589, one byte too far.
  // The count 0x4000 is chosen well: 16384 pairs of 4 bytes are 65536, which would wrap to 0 in
  // 16-bit arithmetic and look harmless.
  struct Damage {
    const char* what;
    DWORD at;
    WORD word;
  } damages[] = {{"directory past the end", 0, static_cast<WORD>(dir + 1)},
                 {"map past the end", dir, static_cast<WORD>(dir)},
                 {"pairs run past the end", map, 0x4000},
                 {"pairs start in the header", map + 2, 1},
                 {"set messages past the end", dir + 4, static_cast<WORD>(dir - 10)}};
  for (const auto& d : damages) {
    // A fresh copy each round keeps the damages from adding up, so every refusal has one cause.
    std::vector<BYTE> bad = good;
    ql::store16(bad.data() + d.at, d.word);
    EXPECT_FALSE(ql::value::readValueTables(bad.data(), static_cast<DWORD>(bad.size()), &t)) << d.what;
    // The same t was filled by the good image before, so a refusal must also drop the old contents
    // rather than leave them usable.
    EXPECT_FALSE(t.valid) << d.what;
    EXPECT_EQ(t.pairCount(128), 0) << d.what;
  }
  // One byte can't even hold the leading word that locates the directory.
  EXPECT_FALSE(ql::value::readValueTables(good.data(), 1, &t));
}

}  // namespace
