// The compiled handler block: layout of header, index, records and debug
// table, and the reader's refusal of damaged blocks.
#include <gtest/gtest.h>

#include <vector>

#include "ql30cmp/block.h"
#include "ql30cmp/opcodes.h"

using namespace ql::cmp;

namespace {

// Reads a little-endian word: 0x21, 0x02 gives 0x0221. Both at and at + 1 must lie inside b.
WORD rd16(const std::vector<BYTE>& b, size_t at) { return static_cast<WORD>(b[at] | (b[at + 1] << 8)); }

// The smallest body used here: five bytes, since ENTER takes one operand byte. The size sums below
// count on that 5.
HandlerCode simpleHandler(std::string name, BYTE kind = kHandlerMessage) {
  HandlerCode h;
  h.kind = kind;
  h.name = std::move(name);
  h.code = {ENTER, 0, NEWFRAME, LEAVE, END};
  return h;
}

}  // namespace

TEST(HandlerName, HashIsCaseBlindAndSeeded) {
  EXPECT_EQ(hashHandlerName("OpenBook", 0), 27325);
  EXPECT_EQ(hashHandlerName("openbook", 0), 27325);
  EXPECT_EQ(hashHandlerName("a", 1), 9410);
  EXPECT_EQ(hashHandlerName("name", 4), 43595);
  // The seed shifts the result: seeds 4 and 8 differ by 4, and so do 43595 and 43599.
  EXPECT_EQ(hashHandlerName("name", 8), 43599);
  EXPECT_EQ(hashHandlerName("ButtonUp", 0), 0x89FB);
}

TEST(Block, OneHandlerLayout) {
  BlockWriter w;
  ASSERT_TRUE(w.append(simpleHandler("ButtonUp")));
  std::vector<BYTE> b = w.block(true);
  // 22 is a 16-byte header, the count word and one 4-byte index entry. Then come the 29-byte
  // record header, 5 bytes of code and "ButtonUp" with its terminator, 9 bytes.
  ASSERT_EQ(b.size(), 22u + 29 + 5 + 9);
  EXPECT_EQ(rd16(b, 0), 0x0221);
  // Event n sets bit n - 1, so event 6 gives 1 << 5 = 0x20.
  EXPECT_EQ(rd16(b, 2), 0x0020);  // ButtonUp is event 6
  EXPECT_EQ(rd16(b, 4), 0);
  EXPECT_EQ(rd16(b, 6), 16);
  EXPECT_EQ(rd16(b, 8), 22);
  EXPECT_EQ(rd16(b, 10), 0);
  EXPECT_EQ(rd16(b, 12), 29 + 5 + 9);
  EXPECT_EQ(rd16(b, 14), 0);
  EXPECT_EQ(rd16(b, 16), 1);
  EXPECT_EQ(rd16(b, 18), 0x89FB);
  // Record offsets in the index count from the start of the code area, so the first is 0.
  EXPECT_EQ(rd16(b, 20), 0);
  // The record: kind, name offset at 5, code at 29, the name closing it.
  EXPECT_EQ(b[22 + kRecKind], 0);
  EXPECT_EQ(rd16(b, 22 + kRecNameOffset), 29 + 5);
  EXPECT_EQ(b[22 + 29], ENTER);
  EXPECT_STREQ(reinterpret_cast<const char*>(&b[22 + 34]), "ButtonUp");

  BlockInfo info = readBlock(b.data(), b.size());
  ASSERT_EQ(info.status, BlockStatus::Ok) << info.why;
  ASSERT_EQ(info.handlers.size(), 1u);
  // The reader turns the record's place into an offset from the start of the block: 51.
  EXPECT_EQ(info.handlers[0].code, 22u + 29);
  EXPECT_EQ(findHandler(info, "buttonup", kHandlerMessage), 0);
  EXPECT_EQ(findHandler(info, "buttonup", kHandlerGet), -1);
}

TEST(Block, EmptyScriptAndMask) {
  BlockWriter none;
  std::vector<BYTE> b = none.block(false);
  // The header and a count of 0; the code area offset then equals the block's size.
  ASSERT_EQ(b.size(), 18u);
  EXPECT_EQ(rd16(b, 8), 18);
  EXPECT_EQ(rd16(b, 16), 0);
  EXPECT_EQ(readBlock(b.data(), b.size()).status, BlockStatus::Ok);

  BlockWriter w;
  for (const char* n : {"Idle", "ButtonDown", "ButtonUp", "RightButtonDoubleClick", "custom"})
    ASSERT_TRUE(w.append(simpleHandler(n)));
  // 0x20 comes from ButtonUp, 0x08 and 0x01 from Idle and ButtonDown.
  EXPECT_EQ(w.eventMask(), 0x29u);  // events above 32 and plain names set nothing
  b = w.block(false);
  EXPECT_EQ(rd16(b, 8), 16 + 2 + 4 * 5);
  BlockInfo info = readBlock(b.data(), b.size());
  ASSERT_EQ(info.status, BlockStatus::Ok) << info.why;
  // Handlers keep the order of appending, so the fourth name has index 3.
  EXPECT_EQ(findHandler(info, "RIGHTBUTTONDOUBLECLICK", 0), 3);
}

TEST(Block, SameNameOtherKindKeptApart) {
  BlockWriter w;
  ASSERT_TRUE(w.append(simpleHandler("value", kHandlerGet)));
  ASSERT_TRUE(w.append(simpleHandler("value", kHandlerSet)));
  EXPECT_TRUE(w.has(kHandlerGet, "VALUE"));
  EXPECT_FALSE(w.has(kHandlerMessage, "value"));
  std::vector<BYTE> b = w.block(false);
  // Offsets 18 and 22 hold the hashes of the two index entries. They differ although the names are
  // equal, because the kind takes part in the hash.
  EXPECT_NE(rd16(b, 18), rd16(b, 22));
  BlockInfo info = readBlock(b.data(), b.size());
  ASSERT_EQ(info.status, BlockStatus::Ok);
  EXPECT_EQ(findHandler(info, "value", kHandlerSet), 1);
}

TEST(Block, DebugTableLayout) {
  BlockWriter w;
  HandlerCode a = simpleHandler("a");
  a.debug = {{kDebugHandler, 0, 0, 12}, {kDebugStatement, 3, 13, 5}};
  HandlerCode b = simpleHandler("b");  // no entries: adds nothing
  HandlerCode c = simpleHandler("c");
  c.debug = {{kDebugHandler, 0, 30, 4}};
  ASSERT_TRUE(w.append(a) && w.append(b) && w.append(c));
  std::vector<BYTE> t = w.debugTable();
  // Each group is a count word followed by 7-byte entries: two entries for a, one for c, then the
  // closing word, 27 bytes in all.
  ASSERT_EQ(t.size(), 2 + 14 + 2 + 7 + 2u);
  EXPECT_EQ(rd16(t, 0), 2);
  EXPECT_EQ(t[2], kDebugHandler);
  // The second entry starts at 2 + 7 = 9: a kind byte, then the code offset at +1 and the text
  // position at +3.
  EXPECT_EQ(rd16(t, 9 + 1), 3);
  EXPECT_EQ(rd16(t, 9 + 3), 13);
  EXPECT_EQ(rd16(t, t.size() - 2), 0xFFFF);
  DebugTableInfo d = readDebugTable(t.data(), t.size());
  ASSERT_TRUE(d.ok) << d.why;
  ASSERT_EQ(d.groups.size(), 2u);
  EXPECT_EQ(d.groups[0], a.debug);
  // Group 1 belongs to the third handler: a handler without entries takes no group number, so the
  // two numberings can drift apart.
  EXPECT_EQ(d.groups[1], c.debug);
  t.pop_back();
  EXPECT_FALSE(readDebugTable(t.data(), t.size()).ok);
  // With nothing to record, even the closing 0xFFFF is left out.
  EXPECT_TRUE(BlockWriter().debugTable().empty());
}

TEST(Block, SizeLimits) {
  BlockWriter w;
  HandlerCode big = simpleHandler("big");
  big.code.assign(kMaxBufferSize, END);
  EXPECT_FALSE(w.append(big));  // the record with its header passes the buffer limit
  // The overhead is 16 + 6 + 29 + 4 = 55 bytes, the 4 being "big" with its terminator. The extra 1
  // brings the block to 65536, one more than a WORD can hold.
  big.code.assign(65535 - 16 - 6 - 29 - 4 + 1, END);
  ASSERT_TRUE(w.append(big));
  // The sum also shows that the refused append above left nothing in the writer.
  EXPECT_EQ(w.blockSize(), 65536u);
  // append accepts this handler; the block limit shows up here, as an empty result.
  EXPECT_TRUE(w.block(false).empty());
}

TEST(BlockReader, RefusesDamage) {
  BlockWriter w;
  HandlerCode h = simpleHandler("ButtonUp");
  // Operands count from the end of their instruction. JMP 0 goes to the PUSHCODEN at 6, whose 3
  // leads from 9 to 12, where "hi" lies behind END.
  h.code = {ENTER, 0, NEWFRAME, JMP, 0, 0, PUSHCODEN, 3, 0, CODESTR, LEAVE, END, 'h', 'i', 0};
  ASSERT_TRUE(w.append(h));
  ASSERT_TRUE(w.append(simpleHandler("other")));
  const std::vector<BYTE> good = w.block(true);
  ASSERT_EQ(readBlock(good.data(), good.size()).status, BlockStatus::Ok)
      << readBlock(good.data(), good.size()).why;

  struct Case {
    const char* what;
    size_t at;
    BYTE value;
  };
  // Two handlers make the index 8 bytes, so the first record starts at 16 + 2 + 8 = 26 and its
  // code at 55.
  const size_t rec = 26, code = rec + 29;
  const Case cases[] = {
      {"older format", 0, 0x20},
      {"newer format", 0, 0x22},
      {"mask", 2, 0},
      {"index offset", 6, 17},
      {"code offset", 8, 27},
      {"word 10", 10, 1},
      {"stored code length", 12, 1},
      {"count", 16, 3},
      {"hash", 18, 0},
      {"second offset", 24, 1},
      {"kind", rec + kRecKind, 5},
      {"record length", rec + kRecLength, 0xF0},
      {"name offset", rec + kRecNameOffset, 3},
      {"code length", rec + kRecCodeLength, 2},
      {"reserved opcode", code + 2, 0x4D},
      {"jump out", code + 4, 0x40},
      {"jump back out", code + 5, 0x80},
      {"code data inside the instructions", code + 7, 0},
  };
  for (const Case& c : cases) {
    // A fresh copy keeps the damage to one byte, so a refusal can be traced to that field.
    std::vector<BYTE> b = good;
    b[c.at] = c.value;
    BlockInfo info = readBlock(b.data(), b.size());
    EXPECT_NE(info.status, BlockStatus::Ok) << c.what;
    // Old is reserved for the lower format byte 0x20; the newer 0x22 must not be reported that
    // way.
    EXPECT_EQ(info.status == BlockStatus::Old, c.at == 0 && c.value == 0x20) << c.what;
  }
  // Covers every shorter length, 0 included. With the extra byte below, this pins the size to an
  // exact match.
  for (size_t n = 0; n < good.size(); ++n)
    EXPECT_EQ(readBlock(good.data(), n).status, BlockStatus::Damaged) << "cut at " << n;
  std::vector<BYTE> longer = good;
  longer.push_back(0);
  EXPECT_EQ(readBlock(longer.data(), longer.size()).status, BlockStatus::Damaged);
  // Without END the code does not hold.
  std::vector<BYTE> noEnd = good;
  // Offset 11 is the END that closes the instructions, just before the "hi" data.
  noEnd[code + 11] = LEAVE;
  EXPECT_EQ(readBlock(noEnd.data(), noEnd.size()).status, BlockStatus::Damaged);
}

TEST(Disassembler, ShowsOperands) {
  const BYTE code[] = {CALLBIC, 0xA0, 0x00, 0x0E, JMP, 0xFD, 0xFF, PUSHID, 1, 0, 0, 4};
  std::string s;
  EXPECT_EQ(disassemble(code, sizeof code, 0, s), 4u);
  EXPECT_EQ(s, "CALLBIC 160 14");
  // The third argument is the instruction's own offset: 4 + 3 bytes - 3 gives the target 0004.
  EXPECT_EQ(disassemble(code + 4, 3, 4, s), 3u);
  EXPECT_EQ(s, "JMP -3 -> 0004");
  EXPECT_EQ(disassemble(code + 7, 5, 7, s), 5u);
  EXPECT_EQ(s, "PUSHID 0x04000001");
  // PUSHID needs 5 bytes; with 4 given the result is 0, as for a reserved opcode, so a loop adding
  // up lengths must stop on 0.
  EXPECT_EQ(disassemble(code + 7, 4, 7, s), 0u);
  const BYTE reserved[] = {0x11};
  EXPECT_EQ(disassemble(reserved, 1, 0, s), 0u);
  int named = 0;
  // Within kOpcodeCount opInfo must give a record even for reserved numbers, whose name is null;
  // 0x79 below gets no record.
  for (int op = 0; op < kOpcodeCount; ++op) named += opInfo(static_cast<BYTE>(op))->name != nullptr;
  EXPECT_EQ(named, kOpcodeCount - 7);  // 0x11 and 0x4D-0x52 are reserved
  EXPECT_EQ(opInfo(0x79), nullptr);
}
