// Frames, calls and returns; built-in calls; errors unwinding; limits and
// damaged code.
#include "exec_fixture.h"
#include "script/opcodes.h"

using namespace exectest;
using namespace ql::script;

namespace {

// Caller and callee in one block: the caller passes `push` and calls
// `callee` with descriptor `desc`.
std::string callPair(const std::string& push, int desc, const std::string& callee) {
  // The descriptor is the byte count of what `push` leaves, 4 for each PUSHID, so one argument is
  // 4 and three are 12. The callee text starts with its own ENTER and must end with its own
  // return, since nothing but a line break is added after it.
  return "handler caller\nENTER 0\nNEWFRAME\n" + push + "\nPUSHCODEF callee\nPUSHIW " + std::to_string(desc) +
         "\nCALL\nLEAVEVAL\nhandler callee\ncallee:\n" + callee + "\n";
}

// ENTER names the bytes of declared parameters and the descriptor the bytes passed; the entry
// makes up the difference. Above the base lie the return address at +2, the two counts at +6 and
// the last parameter at +8. With ENTER 8 and one argument, the 6 stays first at +12 and a null
// appears at +8. With ENTER 4 and three arguments, the slot at +8 holds 3, the last one pushed.
TEST_F(ExecTest, MissingArgumentsAreNullAndExtraOnesAreRemoved) {
  struct Case {
    const char* name;
    std::string push;
    int desc;
    std::string callee;
    // Compared as a raw 32-bit word. In the descriptor case PUSHIW 0 gives the high half and the
    // word at +6 the low half: 0x0C for 12 bytes declared, 0x04 for 4 passed. In the INCD case the
    // value word itself goes up by one.
    VALUE result;
  } cases[] = {
      // Two declared parameters: the first lies at +12, the second at +8.
      {"first of two, one passed", "PUSHID 0x08000006", 4, "ENTER 8\nNEWFRAME\nPUSHLD 12\nLEAVEVAL", VALUEFROMINT(6)},
      {"second of two, one passed", "PUSHID 0x08000006", 4, "ENTER 8\nNEWFRAME\nPUSHLD 8\nLEAVEVAL", VALUE_EMPTY},
      {"none passed", "", 0, "ENTER 8\nNEWFRAME\nPUSHLD 12\nLEAVEVAL", VALUE_EMPTY},
      {"three passed, one declared", "PUSHID 0x08000001\nPUSHID 0x08000002\nPUSHID 0x08000003", 12,
       "ENTER 4\nNEWFRAME\nPUSHLD 8\nLEAVEVAL", VALUEFROMINT(3)},
      {"the descriptor records both counts", "PUSHID 0x08000001", 4,
       "ENTER 12\nPUSHIW 0\nPUSHLW 6\nRETD", 0x0C04},
      {"RETD without a heap frame", "PUSHID 0x08000001", 4, "ENTER 4\nPUSHLD 8\nINCD\nRETD", VALUEFROMINT(1) + 1},
  };
  for (const Case& c : cases) {
    reports.clear();
    load(callPair(c.push, c.desc, c.callee));
    EXPECT_EQ(runHandler(0), c.result) << c.name;
    EXPECT_TRUE(reports.empty()) << c.name;
    expectAtRest();
  }
}

// Nobody passes arguments to the outermost handler, yet its ENTER 12 must still find three
// readable parameters. NIP4 removes the value beneath the top one, so what returns is the slot at
// +16, the first parameter.
TEST_F(ExecTest, AnOutermostHandlerSeesItsParametersAsNull) {
  load("handler h\nENTER 12\nNEWFRAME\nPUSHLD 8\nPUSHLD 12\nPUSHLD 16\nNIP4\nNIP4\nLEAVEVAL\n");
  EXPECT_EQ(runHandler(0), VALUE_EMPTY);
  EXPECT_EQ(g_refreshes, 1);  // the end-of-script refresh runs once
  expectAtRest();
}

// `b` pushes no arguments and no descriptor for `c`; FORWARDCALL takes both from the running
// frame. `a` passed 4 and then 5, so `c` reads 4 at +12, the same place as in `b`.
TEST_F(ExecTest, ForwardCallPassesTheRunningHandlersArguments) {
  load("handler a\nENTER 0\nNEWFRAME\nPUSHID 0x08000004\nPUSHID 0x08000005\nPUSHCODEF b\nPUSHIW 8\nCALL\nLEAVEVAL\n"
       "handler b\nb:\nENTER 8\nNEWFRAME\nPUSHCODEF c\nFORWARDCALL\nLEAVEVAL\n"
       "handler c\nc:\nENTER 8\nNEWFRAME\nPUSHLD 12\nLEAVEVAL\n");
  EXPECT_EQ(runHandler(0), VALUEFROMINT(4));
  expectAtRest();
}

// The string is made two heap frames deep and has to pass both returns. If it stayed in the
// callee's frame, it would go when that frame is closed.
TEST_F(ExecTest, AStringResultOutlivesTheFramesThatMadeIt) {
  load(callPair("", 0, "ENTER 0\nNEWFRAME\nPUSHLABEL s\nCODESTR\nOWNSTR\nLEAVEVAL\ns:\n.string \"deep\""));
  VALUE v = runHandler(0);
  EXPECT_EQ(VALUEKIND(v), VK_STRING);
  // Frame 0 is the base frame, below those the two handlers opened, so the value can still be read
  // after the run.
  EXPECT_EQ(HEAPVALUETOFRAME(heap, v), 0u);
  EXPECT_EQ(text(v), "deep");
  expectAtRest();
}

// Built-ins used by the tests.
int g_calls = 0;
// Arguments are pushed from left to right, so the first is at the higher offset: 50 at 4, 8 at 0,
// result 42.
DWORD subtract(BuiltinCall& call) {  // caller removes: last argument at 0
  ++g_calls;
  return call.arg32(4) - call.arg32(0);
}
// Pops come in reverse order, so `b` is taken first. Pushing 3 and 4 gives 34; a mixed-up order
// would give 43.
DWORD popTwo(BuiltinCall& call) {  // callee removes
  ++g_calls;
  DWORD b = call.pop32();
  DWORD a = call.pop32();
  return a * 10 + b;
}
// Reports through the context's error record and returns normally; the executor has to look at the
// record after the call, as the return value says nothing.
DWORD failing(BuiltinCall& call) {
  ++g_calls;
  CDBSETPLERR(call.ctx, 2, 8058, 0);
  return 0;
}
DWORD greedy(BuiltinCall& call) {
  ++g_calls;
  return call.arg32(60000);  // far beyond what the stack holds
}

// The numbers 300 to 303 are set for each test and cleared again, because the table of built-ins
// outlives a fixture. Tests that need more numbers, 304 to 307, set and clear them on their own.
class Builtins : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    g_calls = 0;
    setBuiltin(300, subtract);
    setBuiltin(301, popTwo);
    setBuiltin(302, failing);
    setBuiltin(303, greedy);
  }
  void TearDown() override {
    for (unsigned i = 300; i <= 303; ++i) setBuiltin(i, nullptr);
    ExecTest::TearDown();
  }
};

// The C forms name the argument bytes, which the executor removes after the call; the P forms name
// none, as the built-in pops its own. The last letter tells the result: D pushes 32 bits, W pushes
// 16, none drops it. RETD takes 32 bits, so the W cases push a zero word first as the high half,
// and the 7 in the form without a result shows that the stack is back where it was.
TEST_F(Builtins, CallFormsPassArgumentsAndResults) {
  struct Case {
    const char* body;
    DWORD result;
  } cases[] = {
      {"PUSHID 50\nPUSHID 8\nCALLBICD 300 8", 42},
      {"PUSHIW 0\nPUSHID 50\nPUSHID 8\nCALLBICW 300 8", 42},
      {"PUSHID 7\nPUSHID 50\nPUSHID 8\nCALLBIC 300 8", 7},
      {"PUSHID 3\nPUSHID 4\nCALLBIPD 301", 34},
      {"PUSHIW 0\nPUSHID 3\nPUSHID 4\nCALLBIPW 301", 34},
  };
  for (const Case& c : cases) {
    reports.clear();
    EXPECT_EQ(runBody(std::string("ENTER 0\n") + c.body + "\nRETD"), c.result) << c.body;
    EXPECT_TRUE(reports.empty()) << c.body;
    expectAtRest();
  }
}

// The second CALLBIC and the PUSHID after it must not run: a single call is counted.
TEST_F(Builtins, AFailingBuiltinStopsAtItsInstruction) {
  load("handler h\nENTER 0\nNEWFRAME\nPUSHID 1\nPUSHID 2\nCALLBIC 302 8\nCALLBIC 302 0\nPUSHID 3\nLEAVEVAL\n");
  EXPECT_EQ(runHandler(0), VALUE_EMPTY);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wClass, 2);
  EXPECT_EQ(reports[0].wCode, 8058);
  EXPECT_EQ(reports[0].opcode, CALLBIC);
  // The report points at the start of the failing instruction, not behind it: ENTER takes 2 bytes,
  // NEWFRAME 1 and the two PUSHID 5 each.
  EXPECT_EQ(reports[0].offset, codeStart() + 2 + 1 + 5 + 5);
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(ctx.err.wClass, 1);  // the outermost caller sees that the script failed
  expectAtRest();
}

// Three outcomes are kept apart: a built-in that is not available names its number in the message,
// a spare number does nothing, and a wrong stack read or a number such as 491 counts as damaged
// code.
TEST_F(Builtins, MissingAndGreedyBuiltinsAreErrorsNotCrashes) {
  setBuiltin(403, nullptr);  // the executor's own answer, not a stand-in another test installed
  runBody("ENTER 0\nCALLBIC 403 0\nRET");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wClass, 4);
  EXPECT_EQ(reports[0].wCode, ERR_NOTAVAILABLE);
  EXPECT_NE(reports[0].message.find("fonction intégrée 403"), std::string::npos) << reports[0].message;
  reports.clear();
  // A spare number (no compiler descriptor) does nothing: stack and error
  // state unchanged.
  EXPECT_EQ(runBody("ENTER 0\nPUSHID 77\nCALLBIP 155\nCALLBIC 42 0\nRETD"), 77u);
  EXPECT_TRUE(reports.empty());
  // The read at offset 60000 is refused by the call object, so the run ends with an error instead
  // of touching memory outside the stack.
  runBody("ENTER 0\nCALLBICD 303 0\nRETD");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wCode, ERR_DAMAGED);
  reports.clear();
  runBody("ENTER 0\nCALLBIC 491 0\nRET");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wCode, ERR_DAMAGED);
  expectAtRest();
}

// A built-in that runs another handler of the same block (handler 1), as a
// message send would.
WORD g_segment = 0;
// Starts a second run inside the first, with a record of its own. `g_segment` must be set after
// the block is loaded and before the outer handler runs.
DWORD nested(BuiltinCall& call) {
  PLEXECRECORD rec{};
  VALUE v = PLEXECUTE(&rec, PLHANDLERADDRESS(g_segment, 1));
  return v;
}

// The inner handler fails with two heap frames open, and only those are unwound. The outer one
// then gets the nested result, pushes 9, removes the nested result with NIP4 and returns 9.
TEST_F(Builtins, AnErrorInANestedRunEndsOnlyThatRun) {
  setBuiltin(304, nested);
  load("handler outer\nENTER 0\nNEWFRAME\nCALLBIPD 304\nPUSHID 0x08000009\nNIP4\nLEAVEVAL\n"
       "handler inner\nENTER 0\nNEWFRAME\nNEWFRAME\nCALLBIC 302 0\nLEAVE\n");
  g_segment = segment;
  EXPECT_EQ(runHandler(0), VALUEFROMINT(9));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wCode, 8058);
  EXPECT_EQ(ctx.err.wClass, 0);  // the outer run went on and ended well
  // The refresh belongs to the end of the outermost run; a nested run that ends, even by an error,
  // must not add one.
  EXPECT_EQ(g_refreshes, 1);
  setBuiltin(304, nullptr);
  expectAtRest();
}

DWORD stopper(BuiltinCall&) {
  PLSTOPSCRIPTS();
  return 0;
}

WORD g_objectsAfterCollection = 0;
// Counts while the handler is still running, because frame 1, the one its NEWFRAME opened, is gone
// once it returns.
DWORD collect(BuiltinCall& call) {
  HEAPCOLLECTALL();
  g_objectsAfterCollection = ql::value::frameObjectCount(call.ctx->lpHeap, 1);
  return 0;
}

TEST_F(Builtins, ACollectionKeepsWhatTheStackHolds) {
  setBuiltin(306, collect);
  // Two heap strings: one dropped from the stack, one kept on it (at an odd
  // word position, under a pushed word).
  load("handler h\nENTER 0\nNEWFRAME\nPUSHLABEL a\nCODESTR\nCOPYVAL\nDROP 4\n"
       "PUSHLABEL b\nCODESTR\nCOPYVAL\nPUSHIW 1\nCALLBIC 306 0\nDROP 2\nLEAVEVAL\n"
       "a:\n.string \"perdu\"\nb:\n.string \"garde\"\n");
  VALUE v = runHandler(0);
  // Both copies were made in frame 1, so a count of 1 means one was collected; the text shows that
  // it was the right one. With 2 the dropped string would have survived, with 0 the kept one would
  // be lost.
  EXPECT_EQ(g_objectsAfterCollection, 1);
  EXPECT_EQ(text(v), "garde");
  EXPECT_TRUE(reports.empty());
  setBuiltin(306, nullptr);
  expectAtRest();
}

// Points at the block of the running test; it must be set before the handler runs, as `blockGoes`
// overwrites what it names.
std::vector<BYTE>* g_goingBlock = nullptr;
DWORD blockGoes(BuiltinCall&) {
  // The owner of the running code takes it away, as a cache does when it
  // drops a script: first the heap tells the frames, then the bytes go.
  HEAPSAVECODE(g_goingBlock->data(), static_cast<DWORD>(g_goingBlock->size()));
  // Must come after the heap call, or the copy would be taken from spoiled bytes. Filling with
  // 0xFF makes a later read from the old place show up as a wrong instruction or text.
  std::fill(g_goingBlock->begin(), g_goingBlock->end(), BYTE{0xFF});
  return 0;
}

// One label is pushed before the block goes and one after it, and both are turned into strings
// afterwards. So old addresses as well as new ones, and the instructions themselves, have to be
// found in the copy.
TEST_F(Builtins, CodeThatGoesAwayWhileRunningKeepsRunningFromACopy) {
  setBuiltin(307, blockGoes);
  load("handler h\nENTER 0\nNEWFRAME\nPUSHLABEL s\nCALLBIC 307 0\nCODESTR\nPUSHLABEL s\nCODESTR\nNIP4\nLEAVEVAL\n"
       "s:\n.string \"encore\"\n");
  g_goingBlock = &block;
  VALUE v = runHandler(0);
  EXPECT_TRUE(reports.empty()) << (reports.empty() ? "" : reports[0].message);
  EXPECT_EQ(text(v), "encore");
  setBuiltin(307, nullptr);
  expectAtRest();
}

// The stop comes inside a called handler, with a heap frame open in the caller and two in the
// callee. The 300 rounds would use up frames or stack if a run left some behind, and the plain
// handler at the end shows that a stop does not carry over to the next run.
TEST_F(Builtins, StopScriptsUnwindsEveryFrame) {
  setBuiltin(305, stopper);
  load(callPair("", 0, "ENTER 0\nNEWFRAME\nNEWFRAME\nCALLBIC 305 0\nPUSHID 1\nLEAVEVAL"));
  // Again and again: nothing of the unwound runs is left behind.
  for (int i = 0; i < 300; ++i) {
    EXPECT_EQ(runHandler(0), VALUE_EMPTY);
    EXPECT_EQ(ctx.err.wClass, 1);
  }
  load("handler h\nENTER 0\nPUSHID 5\nRETD\n");
  EXPECT_EQ(runHandler(0), 5u);
  setBuiltin(305, nullptr);
  expectAtRest();
}

// Each level takes a heap frame and some stack, so either can run out first, and each has its own
// error code.
TEST_F(ExecTest, DeepRecursionExhaustsHeapFramesThenTheStack) {
  const char* recurse = "handler r\nr:\nENTER 0\nNEWFRAME\nPUSHCODEF r\nPUSHIW 0\nCALL\nLEAVE\n";
  load(recurse);
  EXPECT_EQ(runHandler(0), VALUE_EMPTY);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wCode, ERR_NOFRAME);
  EXPECT_EQ(reports[0].opcode, CALL);  // reported for the call that could not be made
  expectAtRest();

  reports.clear();
  // Tightens the stack limit so that the stack now runs out before the heap frames do, with the
  // same recursing code.
  setStackLimit(kStackSize - kStackReserve - 2000);
  EXPECT_EQ(runHandler(0), VALUE_EMPTY);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wCode, ERR_TOODEEP);
  EXPECT_EQ(reports[0].message.rfind("Les appels aux handlers sont imbriqués trop", 0), 0u);
  expectAtRest();

  // Values made in the frames are given back on the way out.
  reports.clear();
  setStackLimit(0);
  load("handler r\nr:\nENTER 0\nNEWFRAME\nPUSHLABEL s\nCODESTR\nOWNSTR\nPUSHCODEF r\nPUSHIW 0\nCALL\nLEAVE\ns:\n.string \"x\"\n");
  EXPECT_EQ(runHandler(0), VALUE_EMPTY);
  EXPECT_EQ(reports.size(), 1u);
  expectAtRest();
}

// Each body breaks one check, and all must end alike: an empty result, a single report, the same
// message, nothing left on the stack or heap. DROP with a negative count makes room for locals,
// which the pointer cases fill with POPLD before using them. The return case overwrites the return
// address at +2.
TEST_F(ExecTest, DamagedCodeIsAnErrorNeverAFault) {
  struct Case {
    const char* name;
    const char* body;
  } cases[] = {
      {"reserved opcode", ".byte 0x11"},
      {"unknown opcode", ".byte 0x90"},
      {"END is never run", "END"},
      {"jump past the end", "ENTER 0\nJMP 3000"},
      {"jump before the start", "ENTER 0\nJMP -30000"},
      {"a local outside the stack", "ENTER 0\nPUSHLD 0x7FFF\nRETD"},
      {"pop of an empty stack", "DROP 100\nRET"},
      {"drop of more than is there", "ENTER 0\nDROP 20000\nRET"},
      {"leave without a frame", "ENTER 0\nLEAVE"},
      {"a code string past the block", "ENTER 0\nNEWFRAME\nPUSHIW 0x7000\nCODESTR\nLEAVEVAL"},
      {"a label without a frame", "ENTER 0\nPUSHIW 0\nJMPLABEL"},
      {"a far pointer to no segment", "ENTER 0\nDROP -4\nPUSHID 0x77770000\nPOPLD -4\nPTRGETD -4 0\nRETD"},
      {"a store into code", "ENTER 0\nDROP -4\nPUSHCODEF x\nPOPLD -4\nPUSHID 1\nPTRSETD -4 0\nx:\nRET"},
      {"a jump to a far pointer nowhere", "ENTER 0\nPUSHID 0x00400017\nJMPFAR"},
      {"a return into the stack segment", "ENTER 0\nPUSHID 0x00010000\nPOPLD 2\nRET"},
      {"a runtime variable out of range", "ENTER 0\nPUSHRTVAR 200\nRETD"},
      {"an unknown NUMCONV form", "ENTER 0\nPUSHIW 0\nNUMCONV 0x0099\nRET"},
      {"a huge DUPN", "ENTER 0\nDUPN 255\nRET"},
      // Value words are checked before a value routine reads what they name.
      {"a forged code number", "ENTER 0\nNEWFRAME\nPUSHID 0x1401FFF0\nTOC 10\nLEAVE"},
      {"a code constant of no frame", "ENTER 0\nPUSHID 0x10050000\nCOPYVAL\nRET"},
      {"a forged stack number", "ENTER 0\nPUSHID 0x1C00FFFC\nTOC 10\nRET"},
      {"a value of no kind", "ENTER 0\nPUSHID 0xFC000000\nCOPYVAL\nRET"},
      {"a heap word never made", "ENTER 0\nNEWFRAME\nPUSHID 0x2803FF00\nTYPECHK 9\nLEAVE"},
      {"a forged string as text", "ENTER 0\nNEWFRAME\nPUSHID 0x24020010\nTOC 9\nLEAVE"},
  };
  for (const Case& c : cases) {
    reports.clear();
    VALUE r = runBody(c.body);
    EXPECT_EQ(r, VALUE_EMPTY) << c.name;
    ASSERT_EQ(reports.size(), 1u) << c.name;
    EXPECT_EQ(reports[0].wCode, ERR_DAMAGED) << c.name;
    EXPECT_EQ(reports[0].message, "Ce livre est endommagé, ou il y a une erreur interne.") << c.name;
    expectAtRest();
  }
}

TEST_F(ExecTest, RunningPastTheCodeStopsWithinTheBlock) {
  // The handler's name follows its code; whatever those bytes do, the run
  // ends with one error and the machine at rest.
  for (const char* body : {"ENTER 0\nPUSHID 1", "ENTER 0\nNEWFRAME", "ENTER 0\nDROP -8"}) {
    reports.clear();
    EXPECT_EQ(runBody(body), VALUE_EMPTY) << body;
    // The error code is left open here, as it depends on what the bytes after the body decode to.
    EXPECT_EQ(reports.size(), 1u) << body;
    expectAtRest();
  }
}

TEST_F(ExecTest, TheEndOfTheBlockIsTheEndOfEveryRead) {
  // Blocks cut just before the handler's name: the last instruction or the
  // last text runs into the end of the block.
  struct Case {
    const char* name;
    const char* body;
  } cases[] = {
      {"a truncated instruction", "ENTER 0\n.byte 0x06 1 2"},
      {"running off the end", "ENTER 0\nPUSHID 1"},
      {"a code string without its end", "ENTER 0\nNEWFRAME\nPUSHLABEL s\nCODESTR\nLEAVEVAL\ns:\n.byte 65"},
      {"a code number cut short", "ENTER 0\nNEWFRAME\nPUSHLABEL s\nCODENUM\nLEAVEVAL\ns:\n.byte 1 2 3"},
      {"a C string without its end", "ENTER 0\nNEWFRAME\nPUSHCODEF s\nCSTRDESC\nDESCTOVAL\nLEAVEVAL\ns:\n.byte 65"},
  };
  for (const Case& c : cases) {
    reports.clear();
    ql::script::AssembledBlock b = assemble(std::string("handler t\n") + c.body + "\n");
    ASSERT_TRUE(b.ok()) << b.error;
    WORD status = 0;
    // The name "t" and its zero are the last 2 bytes, so the shortened length ends the block right
    // after the body. The bytes are still in the vector: a reader that ignored the length would
    // find the text "At" with a proper end instead of an unfinished "A".
    WORD seg = PLREGISTERBLOCK(b.bytes.data(), static_cast<DWORD>(b.bytes.size() - 2), &status);
    ASSERT_NE(seg, 0) << c.name;
    PLEXECRECORD rec{};
    EXPECT_EQ(PLEXECUTE(&rec, PLHANDLERADDRESS(seg, 0)), VALUE_EMPTY) << c.name;
    // Done before the assertions below, since a failing ASSERT leaves the test at once and the
    // segment would stay registered.
    PLUNREGISTERBLOCK(seg);
    ASSERT_EQ(reports.size(), 1u) << c.name;
    EXPECT_EQ(reports[0].wCode, ERR_DAMAGED) << c.name;
    expectAtRest();
  }
}

// A feature that is absent is told apart from damage: class 4, with a word in the message that
// says what kind of thing was asked for.
TEST_F(ExecTest, InstructionsThisReaderLacksNameThemselves) {
  struct Case {
    const char* body;
    const char* word;
  } cases[] = {
      {"ENTER 0\nPUSHID 0\nSENDNAME 0\nRET", "message"},
      {"ENTER 0\nCALLEXTD 0\nRET", "bibliothèque"},  // no routine of that number was linked
  };
  for (const Case& c : cases) {
    reports.clear();
    runBody(c.body);
    ASSERT_EQ(reports.size(), 1u) << c.body;
    EXPECT_EQ(reports[0].wClass, 4);
    EXPECT_NE(reports[0].message.find(c.word), std::string::npos) << reports[0].message;
    expectAtRest();
  }
}

// DROP -8 makes the two locals at -4 and -8 that hold the cached pairs. Names match without regard
// to case: "Compte" is stored and "COMPTE" fetched. `fetch` reads in the opposite order from the
// store, and NIP4 leaves the value read last.
TEST_F(ExecTest, GlobalVariablesOutliveTheirHandlers) {
  // Each access keeps its own cached (generation, index) pair in a local.
  load("handler store\nENTER 0\nNEWFRAME\nDROP -8\nPUSHLABEL s\nCODESTR\nPOPGLOBAL -4 n1\n"
       "PUSHID 0x08000007\nPOPGLOBAL -8 n2\nLEAVE\n"
       "n1:\n.string \"Compte\"\nn2:\n.string \"autre\"\ns:\n.string \"valeur\"\n"
       "handler fetch\nENTER 0\nNEWFRAME\nDROP -8\nPUSHGLOBAL -8 m2\nPUSHGLOBAL -4 m1\nNIP4\nLEAVEVAL\n"
       "m1:\n.string \"COMPTE\"\nm2:\n.string \"AUTRE\"\n"
       "handler other\nENTER 0\nNEWFRAME\nDROP -8\nPUSHGLOBAL -4 m3\nPUSHGLOBAL -8 m4\nNIP4\nLEAVEVAL\nm3:\n.string \"x\"\n"
       "m4:\n.string \"autre\"\n");
  runHandler(0);
  EXPECT_TRUE(reports.empty());
  expectAtRest();
  VALUE v = runHandler(1);
  EXPECT_EQ(text(v), "valeur");  // the copy made in the outermost frame
  EXPECT_EQ(runHandler(2), VALUEFROMINT(7));
  // Storing again replaces (and frees) the old copy.
  runHandler(0);
  EXPECT_EQ(text(runHandler(1)), "valeur");
  EXPECT_TRUE(reports.empty());
  expectAtRest();
}

// The loop pushes nothing, so neither stack nor heap frames would ever end it; only the count of
// steps can.
TEST_F(ExecTest, StepBudgetStopsEndlessLoops) {
  setStepBudget(1000);
  EXPECT_EQ(runBody("ENTER 0\nNEWFRAME\nt:\nJMP t"), VALUE_EMPTY);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wClass, 1);
  expectAtRest();
}

// The index at 16 has a count word and 4 bytes for each handler, the second word being the
// handler's offset from the code start. Two handlers give 2 + 8 = 10 bytes, so the code starts at
// 26 and the second handler's offset lies at 24.
TEST_F(ExecTest, BlocksAreCheckedWhenRegistered) {
  ql::script::AssembledBlock b = assemble("handler a\nENTER 0\nRET\nhandler b\nENTER 0\nRET\n");
  ASSERT_TRUE(b.ok()) << b.error;
  EXPECT_EQ(ql::load16(&b.bytes[8]), 26);  // two handlers: an index of 10 bytes
  struct Case {
    const char* name;
    size_t at;
    WORD value;
    WORD status;
  } cases[] = {
      {"older format", 0, 0x0220, 121},       {"newer format", 0, 0x0222, 116},
      {"index not at 16", 6, 18, 116},        {"code offset not after the index", 8, 30, 116},
      {"too many handlers", 16, 900, 116},    {"handler past the end", 24, 4000, 116},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> bad = b.bytes;
    // One word is changed in a fresh copy, so each refusal comes from that field alone. An older
    // format has a status of its own, 121; the other cases share 116.
    ql::store16(&bad[c.at], c.value);
    WORD status = 0;
    EXPECT_EQ(PLREGISTERBLOCK(bad.data(), static_cast<DWORD>(bad.size()), &status), 0) << c.name;
    EXPECT_EQ(status, c.status) << c.name;
  }
  // Starts as 1 so that the check for 0 proves that success writes the status.
  WORD status = 1;
  WORD seg = PLREGISTERBLOCK(b.bytes.data(), static_cast<DWORD>(b.bytes.size()), &status);
  ASSERT_NE(seg, 0);
  EXPECT_EQ(status, 0);
  EXPECT_NE(PLHANDLERADDRESS(seg, 1), 0u);
  EXPECT_EQ(PLHANDLERADDRESS(seg, 2), 0u);
  // The handler's header: kind byte, and the offset of its name at byte 5.
  size_t h = ql::load16(&b.bytes[8]) + ql::load16(&b.bytes[24]);
  // The name's offset counts from the handler's header, not from the start of the block or of the
  // code.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b.bytes[h + ql::load16(&b.bytes[h + 5])])), "b");
  PLUNREGISTERBLOCK(seg);
}

TEST(Assembler, ReportsItsErrorsByLine) {
  EXPECT_EQ(assemble("handler a\nFOO 1\n").error, "line 2: unknown instruction FOO");
  EXPECT_EQ(assemble("handler a\nJMP nowhere\n").error, "line 2: bad operand nowhere");
  EXPECT_EQ(assemble("PUSHIB 1\n").error, "line 1: code before the first handler");
  EXPECT_EQ(assemble("handler a\nPUSHIB\n").error, "line 2: PUSHIB takes 1 operands");
  // With one handler the code starts at 16 + 2 + 4 = 22, and 29 header bytes come before the first
  // instruction. The 4 bytes read are PUSHIW with 3 and RET with 1, hence the offset 0003. The
  // assembled block is a temporary, so it has to be disassembled within this same expression.
  std::string listing = disassemble(assemble("handler a\nPUSHIW 5\nRET\n").bytes.data() + 22 + 29, 4);
  EXPECT_EQ(listing, "0000  PUSHIW 0x5\n0003  RET\n");
}

}  // namespace
