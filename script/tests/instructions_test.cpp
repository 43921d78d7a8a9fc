// Each instruction group as a table of small handlers and the dword they
// return.
#include <cstdio>

#include "exec_fixture.h"
#include "values/typecode.h"
#include "script/opcodes.h"

using namespace exectest;
using namespace ql::script;

namespace {

// The lengths are compared for reserved opcodes too: 0x11 and 0x4D must still answer 1, although
// neither has a name.
TEST(OpcodeTable, LengthsAndNames) {
  struct Case {
    BYTE op;
    UINT length;
  } cases[] = {{0x43, 9}, {0x06, 5}, {0x1E, 4}, {0x21, 3}, {0x41, 0}, {0x42, 0}, {0x6D, 6}, {0x6A, 7},
               {0x3E, 5}, {0x5A, 5}, {0x63, 5}, {0x54, 5}, {0x29, 2}, {0x32, 1}, {0x33, 2}, {0x6E, 1},
               {0x11, 1}, {0x4D, 1}, {0x78, 2}, {0x00, 3}};
  for (const Case& c : cases) EXPECT_EQ(PLOPCODELENGTH(c.op), c.length) << int(c.op);
  unsigned named = 0;
  for (unsigned op = 0; op < kOpcodeCount; ++op) {
    const OpInfo& i = opInfo(static_cast<BYTE>(op));
    // An empty name marks a reserved opcode. It is left out of the round trip, because a lookup by
    // that name could not lead back to one opcode.
    if (!*i.name) continue;
    ++named;
    // The lookup must return the very opcode the name came from, so two opcodes sharing a name
    // would fail here for at least one of them.
    EXPECT_EQ(opcodeOf(i.name), int(op)) << i.name;
  }
  // The seven are 0x11 plus the six from 0x4D to 0x52. Naming a reserved opcode, or adding another
  // reserved one, means changing this number.
  EXPECT_EQ(named, kOpcodeCount - 7);  // 0x11 and 0x4D-0x52 are reserved
  EXPECT_EQ(cSizeOfType(35), 2u);
  EXPECT_EQ(cSizeOfType(13), 8u);
  EXPECT_EQ(cSizeOfType(33), 10u);
  EXPECT_EQ(cSizeOfType(100), 0u);
  EXPECT_EQ(cSizeOfType(140), 2u);
  EXPECT_EQ(cSizeOfType(9), 4u);
}

// Both texts are borrowed pointers, so whatever they point into must live until table() has
// returned.
struct Case {
  const char* name;
  const char* body;  // after ENTER 0; ends with RETD
  DWORD result;
};


class Instructions : public ExecTest {
 protected:
  // The RETD added here ends the path that reaches the end of the body; a body with branches or
  // trailing data brings its own earlier RETD. Reports are cleared for each case and the machine
  // is checked after each, so a failure is charged to the case that caused it.
  void table(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      reports.clear();
      VALUE r = runBody(std::string("ENTER 0\n") + c.body + "\nRETD");
      EXPECT_EQ(r, c.result) << c.name;
      EXPECT_TRUE(reports.empty()) << c.name << ": " << (reports.empty() ? "" : reports[0].message);
      expectAtRest();
    }
  }
};

// The stack moves in words and the last word pushed is the low half of a dword. Cases that leave a
// single word therefore push a zero or a 7 first, to give RETD a known high half: 7 then 0x4321
// reads as 0x00074321. A negative DROP reserves space and a positive one discards from the top, so
// after PUSHLQ, DROP 4 leaves the high dword while NIP4 leaves the low one. The address case
// expects two equal halves, and its 0xFFE4 depends on where the fixture places the frame.
TEST_F(Instructions, PushesAndPopsOfLocalsAndImmediates) {
  table({
      {"dword immediate", "PUSHID 0x12345678", 0x12345678},
      {"two words make a dword, low word on top", "PUSHIW 0xBEEF\nPUSHIW 0xCAFE", 0xBEEFCAFE},
      {"byte immediate is zero-extended", "PUSHIW 0\nPUSHIB 0xFF", 0xFF},
      {"byte local keeps the low byte", "DROP -4\nPUSHIW 0x1FF\nPOPLB -2\nPUSHIW 0\nPUSHLB -2", 0xFF},
      {"word local", "DROP -4\nPUSHIW 0x4321\nPOPLW -4\nPUSHIW 7\nPUSHLW -4", 0x00074321},
      {"dword local", "DROP -4\nPUSHID 0xA1B2C3D4\nPOPLD -4\nPUSHLD -4", 0xA1B2C3D4},
      {"64-bit local, high half", "DROP -8\nPUSHIQ 0x1122334455667788\nPOPLQ -8\nPUSHLQ -8\nDROP 4", 0x11223344},
      {"64-bit local, low half", "DROP -8\nPUSHIQ 0x1122334455667788\nPOPLQ -8\nPUSHLQ -8\nNIP4", 0x55667788},
      {"80-bit local", "DROP -10\nPUSHND 0x10203040\nPOPLT -10\nPUSHLT -10\nDROP 2\nNIP4", 0x10203040},
      {"reservation is zeroed", "DROP -4\nPUSHLD -4", 0},
      {"DUPN copies the top bytes", "PUSHID 5\nDUPN 4\nINCD\nNIP4", 6},
      {"NIP4 removes the dword beneath", "PUSHID 1\nPUSHID 2\nNIP4", 2},
      {"INCD wraps at 32 bits", "PUSHID 0xFFFFFFFF\nINCD", 0},
      {"INCLD", "DROP -4\nPUSHID 41\nPOPLD -4\nINCLD -4\nPUSHLD -4", 42},
      {"PUSHSPADDR and PUSHLADDRN agree", "DROP -4\nPUSHSPADDR 0\nPUSHLADDRN -4", 0xFFE4FFE4},
  });
}

// JTD and JFD are not opposites: 0x00010000 makes neither of them jump. JTD also stays put on
// 0x00000001 and jumps on 0x00010001, where both words are non-zero, while JFD jumps on a dword
// that is zero throughout.
TEST_F(Instructions, JumpsTestTheirOperandsAsSpecified) {
  // The fragment returns 0 when the jump falls through and 1 when it is taken; the RETD for the
  // taken path is the one table() appends.
  auto cond = [](const char* push, const char* jump) {
    return std::string(push) + "\n" + jump + " yes\nPUSHID 0\nRETD\nyes:\nPUSHID 1";
  };
  std::vector<std::string> bodies = {
      cond("PUSHID 0x00010001", "JTD"), cond("PUSHID 0x00010000", "JTD"), cond("PUSHID 0x00000001", "JTD"),
      cond("PUSHID 0", "JFD"),          cond("PUSHID 0x00010000", "JFD"), cond("PUSHIW 3", "JTW"),
      cond("PUSHIW 0", "JTW"),          cond("PUSHIW 0", "JFW"),          cond("PUSHIW 9", "JFW"),
  };
  std::vector<Case> cases;
  // Matched to bodies by position, so a condition added or moved there needs the same change here.
  const DWORD expect[] = {1, 0, 0, 1, 0, 1, 0, 1, 0};
  // The cases point into the strings of bodies, which must not be changed or destroyed before
  // table() runs. The body also serves as the case's name.
  for (size_t i = 0; i < bodies.size(); ++i) cases.push_back(Case{bodies[i].c_str(), bodies[i].c_str(), expect[i]});
  cases.push_back({"JNZKEEP jumps and keeps a non-zero dword", "PUSHID 7\nJNZKEEP k\nPUSHID 99\nRETD\nk:", 7});
  cases.push_back({"JNZKEEP pops zero and goes on", "PUSHID 0\nJNZKEEP k\nPUSHID 99\nRETD\nk:", 99});
  cases.push_back({"JMP backwards", "PUSHID 0\nJMP fwd\nback:\nINCD\nRETD\nfwd:\nJMP back", 1});
  cases.push_back({"JMPFAR to a code pointer", "PUSHCODEF t\nJMPFAR\nPUSHID 1\nRETD\nt:\nPUSHID 2", 2});
  cases.push_back({"JMPIND through a local", "DROP -4\nPUSHCODEF t\nPOPLD -4\nPUSHLADDRF -4\nJMPIND\nPUSHID 1\nRETD\nt:\nPUSHID 3", 3});
  // GED asks whether the top dword is at least the one beneath: 7 over 5 gives 1. Its answer is
  // one word, hence the zero pushed first as the high half.
  cases.push_back({"GED true", "PUSHIW 0\nPUSHID 5\nPUSHID 7\nGED", 1});
  cases.push_back({"GED false", "PUSHIW 0\nPUSHID 7\nPUSHID 5\nGED", 0});
  // The top is -1 over 1, so the answer is 0; an unsigned comparison would give 1.
  cases.push_back({"GED is signed", "PUSHIW 0\nPUSHID 1\nPUSHID 0xFFFFFFFF\nGED", 0});
  table(cases);
}

// In the far pointer cases local -4 holds a pointer to local -8, and the second operand is a byte
// offset from it. Bytes lie low first: offset 1 of 0xAABBCCDD is 0xCC, and a word stored at offset
// 2 becomes the high half, 0x12340000. The case with data in the code returns before its data, so
// that the dword is never run as instructions.
TEST_F(Instructions, PointersReachTheStackAndReadCode) {
  table({
      {"store and load through a far pointer to a local",
       "DROP -8\nPUSHLADDRF -8\nPOPLD -4\nPUSHID 0xAABBCCDD\nPTRSETD -4 0\nPTRGETD -4 0", 0xAABBCCDD},
      {"byte at an offset, zero-extended", "DROP -8\nPUSHLADDRF -8\nPOPLD -4\nPUSHID 0xAABBCCDD\nPTRSETD -4 0\nPUSHIW 0\nPTRGETB -4 1",
       0xCC},
      {"word store takes the word", "DROP -8\nPUSHLADDRF -8\nPOPLD -4\nPUSHID 0\nPTRSETD -4 0\nPUSHIW 0x1234\nPTRSETW -4 2\nPTRGETD -4 0",
       0x12340000},
      {"byte store takes the low byte", "DROP -8\nPUSHLADDRF -8\nPOPLD -4\nPUSHID 0\nPTRSETD -4 0\nPUSHIW 0x1FE\nPTRSETB -4 0\nPTRGETD -4 0",
       0xFE},
      {"data in the code", "DROP -4\nPUSHCODEF data\nPOPLD -4\nPTRGETD -4 0\nRETD\ndata:\n.dword 0x01020304", 0x01020304},
      {"LOADC of a dword at a stack offset", "DROP -4\nPUSHID 77\nPOPLD -4\nPUSHLADDRN -4\nLOADC 93", 77},
      {"LOADC of type 10 takes 8 bytes", "DROP -8\nPUSHIQ 0x0000000500000006\nPOPLQ -8\nPUSHLADDRN -8\nLOADC 10\nNIP4", 6},
  });
}

TEST_F(Instructions, LabelsCountFromTheHandlersCodeBase) {
  // PUSHLABEL pushes one word, which JMPLABEL takes up. The result 2 shows that the PUSHID 1
  // between them was skipped.
  VALUE r = runBody("ENTER 0\nNEWFRAME\nPUSHLABEL t\nJMPLABEL\nPUSHID 1\nLEAVEVAL\nt:\nPUSHID 2\nLEAVEVAL");
  EXPECT_EQ(r, 2u);
  // PUSHLABEL of the first instruction is 0.
  r = runBody("first:\nENTER 0\nNEWFRAME\nPUSHIW 0\nPUSHLABEL first\nLEAVEVAL");
  EXPECT_EQ(r, 0u);
  expectAtRest();
}

// The keyword set result carries both inputs: 0x8C in its second byte is the type 140, and its low
// word is the 3. TOC 35 leaves a word, so a zero is pushed beneath it to complete the dword.
TEST_F(Instructions, ConversionsOfCForms) {
  table({
      {"FROMCB 35 zero-extends", "PUSHIW 0xFF\nFROMCB 35", VALUEFROMINT(255)},
      {"FROMCB of another type sign-extends", "PUSHIW 0xFF\nFROMCB 2", VALUEFROMINT(-1)},
      {"FROMCW 35 is unsigned", "PUSHIW 0xFFFF\nFROMCW 35", VALUEFROMINT(65535)},
      {"FROMCW 2 is signed", "PUSHIW 0xFFFE\nFROMCW 2", VALUEFROMINT(-2)},
      {"FROMCD", "PUSHID 123456\nFROMCD 2", VALUEFROMINT(123456)},
      {"FROMCW of a keyword set", "PUSHIW 3\nFROMCW 140", 0x7C8C0003},
      {"NUMTOVAL of a small long", "PUSHNB 5\nNUMTOVAL", VALUEFROMINT(5)},
      {"NUMTOVAL of tag 1 -1", "PUSHND 0xFFFFFFFF\nNUMTOVAL", VALUEFROMINT(-1)},
      {"TOC of an integer to a word", "PUSHIW 0\nPUSHID 0x08000007\nTOC 35", 7},
      {"TYPECHK leaves a matching kind", "PUSHID 0x08000009\nTYPECHK 2", VALUEFROMINT(9)},
  });
}

TEST_F(Instructions, ADwordResultKeepsItsWholeRange) {
  // What a dword built-in answers (an idnumber, a handle) becomes a value that
  // converts back to the same dword, the high bit included.
  for (DWORD d : {0x7FFFFFFFu, 0x80000000u, 0xB0000014u, 0xFFFFFFFFu}) {
    char push[32];
    std::snprintf(push, sizeof push, "0x%08X", static_cast<unsigned>(d));
    reports.clear();
    VALUE v = runBody(std::string("ENTER 0\nNEWFRAME\nPUSHID ") + push + "\nFROMCD 38\nLEAVEVAL");
    ASSERT_TRUE(reports.empty()) << push;
    DWORD back = 0;
    // The same type code, 38, is used in both directions, so the test holds the pair to each other
    // and not to a particular form of the value between.
    ASSERT_TRUE(VALUECONVERTTOC(&ctx, 38, &back, v)) << push;
    EXPECT_EQ(back, d) << push;
  }
}

TEST_F(Instructions, TypeChecksThroughConstraintsAndConversions) {
  // Code 35 (an integer 0-65535) accepts an integer through its constraint
  // list, converts a text, and refuses what is out of its range.
  const std::string data = "t:\n.string \"12\"\nbad:\n.string \"douze\"\n";
  EXPECT_EQ(runBody("ENTER 0\nNEWFRAME\nPUSHID 0x08000005\nTYPECHK 35\nLEAVEVAL"), VALUEFROMINT(5));
  // TOC leaves a plain word and not a value, so the expected result is 12 itself and not
  // VALUEFROMINT(12); the zero pushed first is its high half.
  EXPECT_EQ(runBody("ENTER 0\nNEWFRAME\nPUSHIW 0\nPUSHLABEL t\nCODESTR\nTOC 35\nLEAVEVAL\n" + data), 12u);
  EXPECT_TRUE(reports.empty());
  struct TCase {
    const char* body;
    WORD cls;
  } cases[] = {
      {"ENTER 0\nNEWFRAME\nPUSHID 0x08011170\nTYPECHK 35\nLEAVEVAL", 3},
      {"ENTER 0\nNEWFRAME\nPUSHLABEL bad\nCODESTR\nTYPECHK 35\nLEAVEVAL", 3},
      {"ENTER 0\nNEWFRAME\nPUSHIW 0\nPUSHLABEL bad\nCODESTR\nTOC 35\nLEAVEVAL", 3},
  };
  // The first case fails on range, since 0x11170 is 70000 and the limit is 65535. The other two
  // fail because the text is no number, once through TYPECHK and once through TOC.
  for (const TCase& c : cases) {
    reports.clear();
    EXPECT_EQ(runBody(c.body + std::string("\n") + data), VALUE_EMPTY) << c.body;
    ASSERT_EQ(reports.size(), 1u) << c.body;
    EXPECT_EQ(reports[0].wClass, c.cls) << c.body;
    EXPECT_NE(reports[0].opcode, 0) << c.body;
    expectAtRest();
  }
}

TEST_F(Instructions, NumconvRangesAndCodes) {
  // The form reads by hex digits: the lowest is the target (1 word, 2 dword), the next the source
  // (1 word, 2 dword, 5 accumulator), the third the range, and 0x8000 marks a signed source. So
  // 0x8312 takes a signed word to a dword under range 3, and 0xFFFF comes out as 0xFFFFFFFF.
  struct NCase {
    const char* push;
    WORD form;
    bool ok;
    WORD code;
    DWORD result;  // dword targets: the dword; word targets: the word
  } cases[] = {
      {"PUSHIW 0xFFFF", 0x8312, true, 0, 0xFFFFFFFF},   // signed word -1 to dword, range 3
      {"PUSHIW 0xFFFF", 0x8012, false, 8215, 0},        // ... range 0 fails
      {"PUSHIW 0xFFFF", 0x8011, false, 8018, 0},        // word to word, range 0: 8018
      {"PUSHIW 0xFFFF", 0x8311, true, 0, 0xFFFF},       // word to word, range 3
      {"PUSHIW 40000", 0x0311, false, 8142, 0},         // unsigned above 32767, signed range
      {"PUSHIW 40000", 0x0111, false, 8143, 0},         // ... non-negative range
      {"PUSHIW 0", 0x0211, false, 8153, 0},             // positive range refuses zero
      {"PUSHIW 40000", 0x0012, true, 0, 40000},         // unsigned word to dword
      {"PUSHID 70000", 0x0321, false, 8142, 0},         // dword to word out of range
      {"PUSHID 0", 0x0221, false, 8153, 0},
      {"PUSHNW 300", 0x0351, true, 0, 300},             // accumulator to word
      {"PUSHND 0x80000000", 0x0352, true, 0, 0x80000000},
      {"PUSHIQ 0", 0x0033, false, ql::script::ERR_DAMAGED, 0},  // no such pair
  };
  for (const NCase& c : cases) {
    reports.clear();
    // A word target leaves only half of what RETD returns, so a zero word goes beneath it; 0xFFFF
    // under 0x8311 then reads as 0x0000FFFF.
    bool word = (c.form & 0xF) == 1;
    std::string body = std::string("ENTER 0\n") + (word ? "PUSHIW 0\n" : "") + c.push + "\nNUMCONV " +
                       std::to_string(c.form) + "\nRETD";
    VALUE r = runBody(body);
    if (c.ok) {
      EXPECT_TRUE(reports.empty()) << c.push << " " << std::hex << c.form;
      EXPECT_EQ(r, c.result) << c.push << " " << std::hex << c.form;
    } else {
      // The count is asserted, not just expected, because the lines below index the first report.
      ASSERT_EQ(reports.size(), 1u) << c.push << " " << std::hex << c.form;
      EXPECT_EQ(reports[0].wCode, c.code) << c.push << " " << std::hex << c.form;
      EXPECT_EQ(reports[0].opcode, NUMCONV);
      EXPECT_EQ(r, VALUE_EMPTY);
    }
    expectAtRest();
  }
  // The message must show the source as the form reads it: 0xFFFF is signed here, so it prints as
  // -1. The comparison is byte for byte, accented letter included, so it depends on this file's
  // encoding.
  reports.clear();
  runBody("ENTER 0\nPUSHIW 0\nPUSHIW 0xFFFF\nNUMCONV 0x8011\nRETD");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wClass, 3);
  EXPECT_EQ(reports[0].message, "Hors de la plage 0 à 65535: -1.");
}

TEST_F(Instructions, CodeConstantsAndDescriptorsMakeValues) {
  VALUE s = runBody("ENTER 0\nNEWFRAME\nPUSHLABEL str\nCODESTR\nLEAVEVAL\nstr:\n.string \"bonjour\"");
  EXPECT_EQ(VALUEKIND(s), VK_STRING);  // copied out of the closing frame
  EXPECT_EQ(text(s), "bonjour");
  VALUE n = runBody("ENTER 0\nNEWFRAME\nPUSHLABEL num\nCODENUM\nLEAVEVAL\nnum:\n.double 1.5");
  EXPECT_EQ(VALUEKIND(n), VK_NUMBER);
  EXPECT_DOUBLE_EQ(doubleOf(n), 1.5);
  VALUE d = runBody("ENTER 0\nNEWFRAME\nPUSHCODEF str\nCSTRDESC\nDESCTOVAL\nLEAVEVAL\nstr:\n.string \"abc\"");
  EXPECT_EQ(text(d), "abc");
  // A null far pointer is accepted as a C string and becomes the empty value, without an error.
  VALUE e = runBody("ENTER 0\nNEWFRAME\nPUSHID 0\nCSTRDESC\nDESCTOVAL\nLEAVEVAL");
  EXPECT_EQ(e, VALUE_EMPTY);
  VALUE q = runBody("ENTER 0\nNEWFRAME\nPUSHIQ 2.25\nDBLTOVAL\nLEAVEVAL");
  EXPECT_DOUBLE_EQ(doubleOf(q), 2.25);
  VALUE f = runBody("ENTER 0\nNEWFRAME\nPUSHID 0x3FC00000\nFLTTOVAL\nLEAVEVAL");  // the float 1.5
  EXPECT_DOUBLE_EQ(doubleOf(f), 1.5);
  // PUSHCODEN gives the offset in the block, PUSHLABEL the offset from the code base.
  EXPECT_EQ(runBody("here:\nENTER 0\nPUSHIW 0\nPUSHCODEN here\nRETD"), codeStart());
  VALUE t = runBody("ENTER 0\nNEWFRAME\nPUSHID 0x08000005\nTYPECHK 9\nLEAVEVAL");
  EXPECT_EQ(text(t), "5");
  VALUE o = runBody("ENTER 0\nNEWFRAME\nPUSHLABEL str\nCODESTR\nOWNSTR\nCOPYVAL\nLEAVEVAL\nstr:\n.string \"x\"");
  EXPECT_EQ(text(o), "x");
  EXPECT_TRUE(reports.empty());
  expectAtRest();
}

TEST_F(Instructions, RuntimeVariablesHoldPlainValues) {
  // The store and the reads run as separate handlers, so the variable has to outlive the one that
  // set it. Number 6 is not stored to here and must read as the empty value.
  runBody("ENTER 0\nPUSHID 0x08000003\nPOPRTVAR 5\nRET");
  EXPECT_EQ(runtimeVariable(5), VALUEFROMINT(3));
  EXPECT_EQ(runBody("ENTER 0\nPUSHRTVAR 5\nRETD"), VALUEFROMINT(3));
  EXPECT_EQ(runBody("ENTER 0\nPUSHRTVAR 6\nRETD"), VALUE_EMPTY);
  EXPECT_TRUE(reports.empty());
}

}  // namespace
