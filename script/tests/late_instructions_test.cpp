// The chunk instructions beyond get and put (delete, count, positions, and
// the forms that take the chunk kind from the stack), the copying stores
// and global accesses, object texts, linked library routines and their
// texts, and the stubs of system defaults.
#include <cstring>

#include "exec_fixture.h"
#include "platform/kernel.h"
#include "script/external.h"
#include "script/opcodes.h"
#include "script/shell_hooks.h"
#include "store/propids.h"

using namespace exectest;
using namespace ql::script;

namespace {

std::string integer(long n) { return "PUSHID " + std::to_string(VALUEFROMINT(n)); }
const std::string kNone = "PUSHID " + std::to_string(VALUE_EMPTY);

class LateInstructions : public ExecTest {
 protected:
  // Runs `ops` over the text constant t and answers the text of the value left.
  std::string overText(const std::string& t, const std::string& ops) {
    VALUE v = runBody("ENTER 0\nNEWFRAME\nPUSHLABEL t\nCODESTR\n" + ops + "\nLEAVEVAL\nt:\n.string \"" + t + "\"");
    if (v == VALUE_EMPTY) return "";
    if (VALUEKIND(v) == VK_INTEGER) return "#" + std::to_string(static_cast<int32_t>(v << 6) >> 6);
    return text(v);
  }
};

TEST_F(LateInstructions, ChunksAreDeletedCountedAndPlaced) {
  struct Case {
    const char* text;
    std::string ops;
    const char* result;
  } cases[] = {
      {"a,b,c", integer(2) + "\n" + kNone + "\nCHUNKOP35 4", "a,c"},
      {"a,b,c", integer(-1) + "\n" + kNone + "\nCHUNKOP35 4", "a,b"},  // the last takes the comma before it
      {"a,b,c", integer(1) + "\n" + integer(2) + "\nCHUNKOP35 4", "c"},
      {"a,b,c", integer(9) + "\n" + kNone + "\nCHUNKOP35 4", "a,b,c"},  // no such item: unchanged
      {"one two three", integer(1) + "\n" + kNone + "\nCHUNKOP35 2", "two three"},
      {"one two three", integer(3) + "\n" + kNone + "\nCHUNKOP35 2", "one two"},
      {"abcdef", integer(2) + "\n" + integer(4) + "\nCHUNKOP35 1", "aef"},
      {"one two  three", "CHUNKOP36 2", "#3"},
      {"a,,c", "CHUNKOP36 4", "#3"},
      {"one two three", integer(2) + "\n" + kNone + "\nCHUNKOP37 2", "#5"},
      {"one two three", integer(2) + "\n" + kNone + "\nCHUNKOP38 2", "#7"},
      {"one two three", integer(7) + "\n" + kNone + "\nCHUNKOP37 2", "#0"},
      // The kind from the stack: CHUNKGET reads, CHUNKOP6E puts.
      {"one two three", integer(2) + "\n" + kNone + "\nPUSHIW 2\nCHUNKGET", "two"},
      {"a,b,c", integer(2) + "\n" + kNone + "\nPUSHLABEL x\nCODESTR\nPUSHIW 0\nPUSHIW 4\nCHUNKOP6E\nJMP over\nx:\n.string \"X\"\nover:",
       "a,X,c"},
  };
  for (const Case& c : cases) {
    reports.clear();
    EXPECT_EQ(overText(c.text, c.ops), c.result) << c.text << " | " << c.ops;
    EXPECT_TRUE(reports.empty()) << c.ops << ": " << reports[0].message;
    expectAtRest();
  }
  // A chunk kind outside 1-4 from the stack is damaged code, as is index 0.
  reports.clear();
  overText("abc", integer(1) + "\n" + kNone + "\nPUSHIW 9\nCHUNKGET");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wCode, ERR_DAMAGED);
  EXPECT_EQ(reports[0].opcode, CHUNKGET);
  reports.clear();
  overText("abc", integer(0) + "\n" + kNone + "\nCHUNKOP35 1");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wCode, 56);
  expectAtRest();
}

TEST_F(LateInstructions, CopyingStoresAndGlobalAccesses) {
  // OP68 stores a copy of a code constant: a string of the frame's own.
  VALUE v = runBody("ENTER 0\nNEWFRAME\nDROP -4\nPUSHLABEL s\nCODESTR\nOP68 -4\nPUSHLD -4\nLEAVEVAL\ns:\n.string \"abc\"");
  EXPECT_EQ(VALUEKIND(v), VK_STRING);
  EXPECT_EQ(text(v), "abc");
  // OP69 stores through a far pointer to a local.
  v = runBody("ENTER 0\nNEWFRAME\nDROP -8\nPUSHLADDRF -8\nPOPLD -4\nPUSHLABEL s\nCODESTR\nOP69 -4 0\nPUSHLD -8\nLEAVEVAL\n"
              "s:\n.string \"xyz\"");
  EXPECT_EQ(text(v), "xyz");
  // OP6A reads a copy of a global; OP6B empties it.
  load("handler set\nENTER 0\nNEWFRAME\nDROP -4\nPUSHLABEL s\nCODESTR\nPOPGLOBAL -4 g\nLEAVE\ng:\n.string \"G\"\ns:\n.string \"kept\"\n"
       "handler copy\nENTER 0\nNEWFRAME\nDROP -4\nOP6A -4 g2 0\nLEAVEVAL\ng2:\n.string \"g\"\n"
       "handler clear\nENTER 0\nNEWFRAME\nDROP -4\nOP6B -4 g3 0\nPUSHGLOBAL -4 g3\nLEAVEVAL\ng3:\n.string \"g\"\n");
  runHandler(0);
  VALUE copy = runHandler(1);
  EXPECT_EQ(text(copy), "kept");
  EXPECT_EQ(runHandler(2), VALUE_EMPTY);
  EXPECT_TRUE(reports.empty()) << reports[0].message;
  expectAtRest();
  // A store through a pointer into code is refused.
  runBody("ENTER 0\nNEWFRAME\nDROP -4\nPUSHCODEF s\nPOPLD -4\nPUSHID 0x08000001\nOP69 -4 0\nLEAVE\ns:\n.dword 0");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wCode, ERR_DAMAGED);
  expectAtRest();
}

VALUE g_textObject = 0;
WORD g_textProperty = 0;
DWORD fakeText(BuiltinCall& call) {
  g_textProperty = call.pop16();
  g_textObject = call.pop32();
  VALUE v = VALUE_EMPTY;
  VALUENEWSTRING(call.ctx, &v, "Bonjour", 7);
  return v;
}

TEST_F(LateInstructions, AnObjectsTextIsDescribedThroughTheTextProperty) {
  setBuiltin(144, fakeText);
  VALUE v = runBody("ENTER 0\nNEWFRAME\nPUSHID 0x08000005\nTEXTDESC\nDESCTOVAL\nLEAVEVAL");
  setBuiltin(144, nullptr);
  EXPECT_EQ(g_textProperty, GOPROP_TEXT);
  EXPECT_EQ(g_textObject, VALUEFROMINT(5));
  EXPECT_EQ(text(v), "Bonjour");
  EXPECT_TRUE(reports.empty()) << reports[0].message;
  expectAtRest();
  // Without the property built-ins the instruction names what is missing.
  runBody("ENTER 0\nNEWFRAME\nPUSHID 0x08000005\nTEXTDESC\nDESCTOVAL\nLEAVEVAL");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wCode, ERR_NOTAVAILABLE);
  expectAtRest();
}

DWORD sum(BuiltinCall& call) { return call.arg32(0) + call.arg32(4); }
HGLOBAL g_libraryHandle = 0;
DWORD libraryText(BuiltinCall&) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 6);
  g_libraryHandle = h;
  std::memcpy(GlobalLock(h), "hello", 6);
  GlobalUnlock(h);
  return MAKELONG(h, 3);
}

TEST_F(LateInstructions, LinkedRoutinesAreCalledByTheirNumber) {
  DWORD add = addExternalRoutine(sum, 8);
  DWORD textRoutine = addExternalRoutine(libraryText, 0);
  ASSERT_NE(add, 0u);
  // The routine's argument bytes go after it; CALLEXTW keeps the low word.
  VALUE v = runBody("ENTER 0\nPUSHID 40\nPUSHID 2\nCALLEXTD " + std::to_string(add) + "\nRETD");
  EXPECT_EQ(v, 42u);
  v = runBody("ENTER 0\nPUSHID 0x10001\nPUSHID 1\nCALLEXTW " + std::to_string(add) + "\nPUSHIW 0\nNIP4\nRETD");
  EXPECT_TRUE(reports.empty()) << reports[0].message;
  expectAtRest();
  // A library text becomes a string; its handle is freed and its status kept.
  v = runBody("ENTER 0\nNEWFRAME\nCALLEXTD " + std::to_string(textRoutine) + "\nHSTRTOVAL 0\nLEAVEVAL");
  EXPECT_EQ(text(v), "hello");
  EXPECT_EQ(lastExternalStatus(), 3);
  EXPECT_EQ(GlobalSize(g_libraryHandle), 0u);  // freed
  EXPECT_TRUE(reports.empty()) << reports[0].message;
  // HSTRTOVAL of any other word (a handle code chose) is damaged code; so
  // is a second one of the same answer.
  runBody("ENTER 0\nNEWFRAME\nPUSHID 1\nHSTRTOVAL 0\nLEAVEVAL");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wCode, ERR_DAMAGED);
  reports.clear();
  runBody("ENTER 0\nNEWFRAME\nCALLEXTD " + std::to_string(textRoutine) + "\nHSTRTOVAL 0\nHSTRTOVAL 0\nLEAVEVAL");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wCode, ERR_DAMAGED);
  EXPECT_EQ(GlobalSize(g_libraryHandle), 0u);
  // A removed routine is not available any more.
  reports.clear();
  removeExternalRoutine(add);
  runBody("ENTER 0\nPUSHID 40\nPUSHID 2\nCALLEXTD " + std::to_string(add) + "\nRETD");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wCode, ERR_NOTAVAILABLE);
  expectAtRest();
  clearExternalRoutines();
}

struct DefaultRun {
  WORD number = 0;
  std::string name;
  std::vector<VALUE> args;
};
DefaultRun g_default;
BOOL recordDefault(PLCONTEXT*, WORD number, const char* name, WORD count, const VALUE* args, VALUE) {
  g_default.number = number;
  g_default.name = name;
  g_default.args.assign(args, args + count);
  return TRUE;
}

TEST_F(LateInstructions, SystemDefaultStubsRunTheShellsDefaultWithTheArguments) {
  ShellCommandHooks hooks;
  hooks.runDefault = recordDefault;
  setShellCommandHooks(hooks);
  // A handler calls the stub of message 85 (Next) with two arguments, as a
  // send would; the stub returns past them.
  load("handler caller\nENTER 0\nPUSHID 0x08000001\nPUSHID 0x08000002\nPUSHCODEF stub\nPUSHIW 8\nCALL\nPUSHID 7\nRETD\n"
       "stub:\nSYSMSG 85\n"
       "handler valued\nENTER 0\nPUSHCODEF stub2\nPUSHIW 0\nCALL\nRETD\nstub2:\nSYSMSGVAL 225\n");
  EXPECT_EQ(runHandler(0), 7u);
  EXPECT_EQ(g_default.number, 85);
  EXPECT_EQ(g_default.name, "Next");
  ASSERT_EQ(g_default.args.size(), 2u);
  EXPECT_EQ(g_default.args[0], VALUEFROMINT(1));
  EXPECT_EQ(runHandler(1), VALUE_EMPTY);
  EXPECT_EQ(g_default.number, 225);
  EXPECT_TRUE(reports.empty()) << reports[0].message;
  expectAtRest();
  // Without a shell the default is not available, and says which.
  setShellCommandHooks({});
  runHandler(0);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wCode, ERR_NOTAVAILABLE);
  expectAtRest();
}

}  // namespace
