// Chunks of field text agree with the same chunks of text values: one table
// of reads and writes run through the runtime's chunk expressions on a
// string and through the text engine on a field's text.
#include "script/chunks.h"
#include "session/session.h"
#include "text/tests/text_fixture.h"
#include "values/heap.h"
#include "values/value.h"

namespace {

using namespace ql::text;

// Runs each table case twice, once through the runtime's chunk calls on a string value and once
// through the text engine on a field filled with the same text, then compares the two results. No
// expected text is written down: agreement is the test. The fixture adds a value heap and a
// started context to the field fixture, since the runtime side needs both.
class FieldChunkTest : public FieldTest {
 protected:
  // The value state is reset before the heap is registered, and the context is started last
  // because it is given that heap.
  void SetUp() override {
    FieldTest::SetUp();
    ql::value::resetStateForTesting();
    heap_ = HEAPREGISTER(nullptr);
    ASSERT_NE(heap_, nullptr);
    ASSERT_TRUE(ql::session::startContext(ctx_, heap_, true));
  }
  // Undoes SetUp in reverse: the context stops while its heap is still registered, and the field
  // fixture goes last.
  void TearDown() override {
    ql::session::stopContext(ctx_);
    HEAPDEREGISTER(heap_);
    FieldTest::TearDown();
  }
  // Empty text is passed as VALUE_EMPTY and no string is created, so an empty piece reaches
  // chunkPut in that form.
  VALUE text(const std::string& s) {
    VALUE v = VALUE_EMPTY;
    if (!s.empty()) {
      EXPECT_TRUE(VALUENEWSTRING(&ctx_, &v, s.data(), static_cast<DWORD>(s.size())));
    }
    return v;
  }
  // The inverse of text(): VALUE_EMPTY reads as "", which lets a chunk that was not found compare
  // equal on both sides.
  std::string textOf(VALUE v) {
    if (v == VALUE_EMPTY) return {};
    const char* p = nullptr;
    DWORD n = 0;
    EXPECT_TRUE(ql::value::stringView(&ctx_, v, &p, &n));
    return std::string(p ? p : "", n);
  }
  HEAP* heap_ = nullptr;
  PLCONTEXT ctx_{};
};

// The runtime's chunk kinds and the store's.
WORD storeKind(BYTE k) {
  switch (k) {
    case ql::script::CHUNKK_CHAR: return CHUNK_CHAR;
    case ql::script::CHUNKK_WORD: return CHUNK_WORD;
    case ql::script::CHUNKK_LINE: return CHUNK_LINE;
    // CHUNKK_ITEM lands here, as would a kind not listed above.
    default: return CHUNK_ITEM;
  }
}

struct Case {
  const char* text;
  BYTE kind;
  LONG from, to;      // to 0: a single chunk
  // An empty string is still a write, one that puts nothing in the chunk's place; only null
  // selects the read path.
  const char* piece;  // null: a read
  WORD mode;
};

// Several cases reach past the last chunk, such as word 9 of "one two" or item 5 of "a,b,c", where
// both sides must treat the missing chunks alike.
const Case kCases[] = {
    {"alpha beta gamma", ql::script::CHUNKK_WORD, 2, 0, nullptr, 0},
    {"alpha beta gamma", ql::script::CHUNKK_WORD, 2, 3, nullptr, 0},
    {"a,b,c,d", ql::script::CHUNKK_ITEM, 2, 3, nullptr, 0},
    {"one\r\ntwo\r\nthree", ql::script::CHUNKK_LINE, 3, 0, nullptr, 0},
    {"characters", ql::script::CHUNKK_CHAR, 3, 5, nullptr, 0},
    {"one two", ql::script::CHUNKK_WORD, 9, 0, nullptr, 0},
    {"alpha beta gamma", ql::script::CHUNKK_WORD, 2, 0, "Hello", ql::script::CHUNKPUT_INTO},
    {"alpha beta gamma", ql::script::CHUNKK_WORD, 1, 0, "[", ql::script::CHUNKPUT_BEFORE},
    {"alpha beta gamma", ql::script::CHUNKK_WORD, 3, 0, "]", ql::script::CHUNKPUT_AFTER},
    {"a,b,c", ql::script::CHUNKK_ITEM, 2, 0, "XYZ", ql::script::CHUNKPUT_INTO},
    {"a,b,c", ql::script::CHUNKK_ITEM, 5, 0, "z", ql::script::CHUNKPUT_INTO},
    {"one\r\ntwo", ql::script::CHUNKK_LINE, 4, 0, "four", ql::script::CHUNKPUT_INTO},
    {"one\r\ntwo\r\nthree", ql::script::CHUNKK_LINE, 2, 0, "", ql::script::CHUNKPUT_INTO},
    {"one\r\ntwo\r\nthree", ql::script::CHUNKK_LINE, 2, 3, "middle", ql::script::CHUNKPUT_INTO},
    {"characters", ql::script::CHUNKK_CHAR, 1, 0, "K", ql::script::CHUNKPUT_INTO},
    {"characters", ql::script::CHUNKK_CHAR, 20, 0, "!", ql::script::CHUNKPUT_INTO},
    {"", ql::script::CHUNKK_WORD, 1, 0, "first", ql::script::CHUNKPUT_INTO},
    {"", ql::script::CHUNKK_ITEM, 3, 0, "c", ql::script::CHUNKPUT_INTO},
    {"two words", ql::script::CHUNKK_WORD, 4, 0, "more", ql::script::CHUNKPUT_INTO},
    {"ends in a blank ", ql::script::CHUNKK_WORD, 9, 0, "x", ql::script::CHUNKPUT_INTO},
    {"tab\tseparated\twords", ql::script::CHUNKK_WORD, 2, 0, "and", ql::script::CHUNKPUT_AFTER},
};

TEST_F(FieldChunkTest, FieldTextAndTextValuesAgree) {
  for (const Case& k : kCases) {
    SCOPED_TRACE(testing::Message() << '"' << k.text << "\" kind " << int(k.kind) << " " << k.from << "-" << k.to
                                    << " mode " << k.mode);
    const VALUE to = k.to ? VALUEFROMINT(k.to) : VALUE_EMPTY;
    // The two sides spell a single chunk differently: for word 2 with to 0 the runtime gets
    // VALUE_EMPTY as its end, while the store gets 2 as both first and last.
    const WORD last = static_cast<WORD>(k.to ? k.to : k.from);
    // Lets go of the field left by the previous case, as neither path through the loop releases
    // its last one.
    FLDRELEASE();
    uint8_t* f = makeField(RECT{0, 0, 2000, 6000});
    fill(f, k.text);
    VALUE out = VALUE_EMPTY;
    if (!k.piece) {
      ASSERT_TRUE(ql::script::chunkGet(&ctx_, k.kind, text(k.text), VALUEFROMINT(k.from), to, &out));
      FLDCHUNKREQ req{storeKind(k.kind), static_cast<WORD>(k.from), last, 0, 0xFFFF};
      CHUNKPOS pos{};
      FLDCHUNKFIND(&req, &pos);
      // The position is used only when something was found; a miss counts as empty text.
      const std::string fromField = pos.nFound ? fieldText().substr(pos.oStart, pos.cbLength) : std::string();
      EXPECT_EQ(fromField, textOf(out));
      continue;
    }
    // The runtime leaves its result in out, while the call below edits the field in place, so the
    // field's whole text is compared with out.
    ASSERT_TRUE(ql::script::chunkPut(&ctx_, k.kind, text(k.text), VALUEFROMINT(k.from), to, text(k.piece), k.mode, &out));
    ASSERT_TRUE(FLDCHUNKPUT(storeKind(k.kind), static_cast<WORD>(k.from), last, k.piece,
                            static_cast<WORD>(std::strlen(k.piece)), k.mode));
    EXPECT_EQ(fieldText(), textOf(out));
    // The field's lines are those of its new text laid out afresh.
    const std::vector<WORD> after = lineStarts();
    // The edited field's line starts had to be taken before this release, because lineStarts()
    // then reads the new field.
    FLDRELEASE();
    // The same rectangle as before, so that a difference in line starts comes from the edit and
    // not from the width.
    uint8_t* g = makeField(RECT{0, 0, 2000, 6000});
    fill(g, textOf(out));
    EXPECT_EQ(after, lineStarts());
  }
}

}  // namespace
