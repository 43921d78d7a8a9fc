// The compile driver and code generation: results and their ownership, the
// instructions each statement form compiles to, compile errors with their
// places, every built-in descriptor, and text compiled into a caller's heap
// frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "ql30cmp/block.h"
#include "ql30cmp/builtins.h"
#include "ql30cmp/codegen.h"
#include "ql30cmp/compile.h"
#include "ql30cmp/opcodes.h"
#include "values/heap.h"
#include "values/value.h"

using namespace ql::cmp;

namespace {

struct Compiled {
  bool ok = false;
  COMPILERESULT r{};
  std::vector<BYTE> block, debug, text;
  BlockInfo info;
};

std::vector<BYTE> take(HGLOBAL h, WORD size) {
  std::vector<BYTE> v;
  if (!h) return v;
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(h));
  EXPECT_NE(p, nullptr);
  if (p) v.assign(p, p + size);
  GlobalUnlock(h);
  GlobalFree(h);
  return v;
}

Compiled compile(const std::string& text, WORD flags) {
  Compiled c;
  c.ok = COMPILERCOMPILETEXT(&c.r, text.c_str(), flags);
  c.block = take(c.r.hCode, c.r.cbCode);
  c.debug = take(c.r.hDebug, c.r.cbDebug);
  c.text = take(c.r.hText, c.r.cbText);
  if (!c.block.empty()) c.info = readBlock(c.block.data(), c.block.size());
  return c;
}

// The instructions of a handler after its prologue (ENTER, NEWFRAME and the
// locals' first values), up to END, as "NAME operands" joined by "; ".
std::string listing(const Compiled& c, size_t handler = 0) {
  const BlockHandler& h = c.info.handlers.at(handler);
  size_t at = 3 + h.localBytes / 4 * 5, end = h.instructionsEnd - h.code - 1;
  std::string out, line;
  while (at < end) {
    size_t n = disassemble(&c.block[h.code + at], end - at, at, line);
    if (n == 0) return out + " <bad>";
    if (line.find(" -> ") != std::string::npos) line = line.substr(0, line.find(" -> "));
    // Where code data lies is checked by the reader; the listing names the instruction.
    BYTE o = c.block[h.code + at];
    if (o == PUSHCODEN || o == PUSHCODEF || o == PUSHLABEL) line = line.substr(0, line.find(' '));
    if (!out.empty()) out += "; ";
    out += line;
    at += n;
  }
  return out;
}

std::string command(const std::string& text) {
  Compiled c = compile(text, CF_CODE | 2);
  if (!c.ok) return std::string("error ") + std::to_string(c.r.wError);
  EXPECT_EQ(c.info.status, BlockStatus::Ok) << c.info.why;
  return listing(c);
}

WORD rd16(const std::vector<BYTE>& b, size_t at) { return static_cast<WORD>(b[at] | (b[at + 1] << 8)); }

}  // namespace

TEST(Compile, ScriptBlockAndResults) {
  Compiled c = compile("to handle ButtonUp\nend\n", CF_CODE | CF_DEBUG);
  ASSERT_TRUE(c.ok) << c.r.szError;
  EXPECT_EQ(c.r.wStatus, CS_OK);
  ASSERT_GE(c.block.size(), 22u);
  const BYTE head[] = {0x21, 0x02, 0x20, 0, 0, 0, 0x10, 0, 0x16, 0, 0, 0};
  EXPECT_EQ(std::memcmp(c.block.data(), head, sizeof head), 0);
  EXPECT_EQ(rd16(c.block, 12), c.block.size() - 22);  // text stored: the code area's length
  EXPECT_EQ(rd16(c.block, 16), 1);
  EXPECT_EQ(rd16(c.block, 18), 0x89FB);
  ASSERT_EQ(c.info.status, BlockStatus::Ok) << c.info.why;
  EXPECT_EQ(listing(c), "LEAVE");
  // Stored text expands to the script.
  std::string back;
  ASSERT_TRUE(expandText(c.text.data(), c.text.size(), back));
  EXPECT_EQ(back, "to handle ButtonUp\nend\n");
  // Debug table: the handler's start, ended by 0xFFFF.
  ASSERT_GE(c.debug.size(), 11u);
  EXPECT_EQ(rd16(c.debug, c.debug.size() - 2), 0xFFFF);
  EXPECT_TRUE(readDebugTable(c.debug.data(), c.debug.size()).ok);

  Compiled examined = compile("to handle ButtonUp\nend\n", 0);
  EXPECT_TRUE(examined.ok);
  EXPECT_EQ(examined.r.hCode, 0);
  EXPECT_EQ(examined.r.hText, 0);

  Compiled none = compile("\n\n", CF_CODE);
  ASSERT_TRUE(none.ok);
  EXPECT_EQ(none.block.size(), 18u);
  EXPECT_EQ(rd16(none.block, 8), 18);

  Compiled noDebug = compile("to handle a\nend\n", CF_CODE);
  EXPECT_TRUE(noDebug.debug.empty());
}

TEST(Compile, HandlerKindsAndParameters) {
  Compiled c = compile(
      "to handle go a, b\n  x = b\nend\nto get value\n  return 1\nend\nto set value to v\n  y = v\nend\n"
      "notifybefore enterPage\nend\n",
      CF_CODE);
  ASSERT_TRUE(c.ok) << c.r.szError;
  ASSERT_EQ(c.info.status, BlockStatus::Ok) << c.info.why;
  ASSERT_EQ(c.info.handlers.size(), 4u);
  EXPECT_EQ(c.info.handlers[0].paramBytes, 8);
  EXPECT_EQ(c.info.handlers[1].kind, kHandlerGet);
  EXPECT_EQ(c.info.handlers[2].kind, kHandlerSet);
  EXPECT_EQ(c.info.handlers[3].kind, kHandlerNotifyBefore);
  // The last parameter lies nearest the frame pointer, at +8; locals below.
  EXPECT_EQ(listing(c, 0), "PUSHLD [8]; POPLD [-4]; LEAVE");
  EXPECT_EQ(listing(c, 1), "PUSHNB 1; NUMTOVAL; LEAVEVAL; PUSHID 0x04000001; LEAVEVAL");
  EXPECT_EQ(listing(c, 2), "PUSHLD [8]; POPLD [-4]; LEAVE");
  EXPECT_EQ(c.info.handlers[1].flags & kRecReturnsValue, kRecReturnsValue);
  const BYTE* first = &c.block[c.info.handlers[0].code];
  EXPECT_EQ(first[0], ENTER);
  EXPECT_EQ(first[1], 8);
  EXPECT_EQ(first[2], NEWFRAME);
}

TEST(Compile, StatementForms) {
  struct Case {
    const char* text;
    const char* code;
  };
  const Case cases[] = {
      {"x = 1 + 2", "DROP -10; PUSHNB 1; PUSHNB 2; PUSHSPADDR 20; CALLBIP 72; NUMTOVAL; POPLD [-4]"},
      {"x = \"a\" & 300", "PUSHLABEL; CODESTR; PUSHNW 300; NUMTOVAL; CALLBIPD 62; POPLD [-4]"},
      {"get sysdate", "PUSHIB 10; CALLBIPD 130; POPLD [-4]"},
      {"sysfontsize = 12", "PUSHNB 12; NUMTOVAL; TOC 35; PUSHIB 37; CALLBIP 121"},
      {"put \"a\" after x", "PUSHLD [-4]; PUSHLABEL; CODESTR; CALLBIPD 62; POPLD [-4]"},
      {"put \"a\" before x", "PUSHLABEL; CODESTR; PUSHLD [-4]; CALLBIPD 62; POPLD [-4]"},
      {"x = bounds of button 1",
       "PUSHRTVAR 7; PUSHNB 1; NUMTOVAL; PUSHIB 9; CALLBIPD 182; PUSHIW 16388; CALLBIPD 142; POPLD [-4]"},
      {"set caption to \"c\"", "PUSHRTVAR 4; PUSHLABEL; CODESTR; PUSHIW 16389; CALLBIP 143"},
      // A colour goes as a value (the runtime converts it); an int property converts as an int.
      {"set fillcolor to 255", "PUSHRTVAR 4; PUSHNB 255; NUMTOVAL; PUSHIW 16397; CALLBIP 147"},
      {"set textoverflow to 1", "PUSHRTVAR 4; PUSHNB 1; NUMTOVAL; TOC 34; PUSHIW 16432; CALLBIP 139"},
      {"set pattern to 2", "PUSHRTVAR 4; PUSHNB 2; NUMTOVAL; TOC 35; PUSHIW 16417; CALLBIP 139"},
      {"x = textoverflow", "PUSHRTVAR 4; PUSHIW 16432; CALLBIPW 140; FROMCW 34; POPLD [-4]"},
      {"x = pattern", "PUSHRTVAR 4; PUSHIW 16417; CALLBIPW 140; FROMCW 35; POPLD [-4]"},
      {"x = fillcolor", "PUSHRTVAR 4; PUSHIW 16397; CALLBIPD 148; FROMCD 38; POPLD [-4]"},
      {"x = -y", "DROP -10; PUSHNB 0; PUSHLD [-4]; TOC 33; PUSHSPADDR 20; CALLBIP 69; NUMTOVAL; POPLD [-8]"},
      // Texts of no declared type compare as any values (numbers when both are numbers).
      {"x = \"a\" = \"b\"", "PUSHLABEL; CODESTR; PUSHLABEL; CODESTR; CALLBIPW 194; FROMCW 128; POPLD [-4]"},
      {"x = \"a\" = \"b\" as text", "PUSHLABEL; CODESTR; PUSHLABEL; CODESTR; CALLBIPW 193; FROMCW 128; POPLD [-4]"},
      {"x = y < 2 as number", "PUSHLD [-4]; TOC 33; PUSHNB 2; CALLBIPW 202; FROMCW 128; POPLD [-8]"},
      {"x = 1 = y", "PUSHNB 1; NUMTOVAL; PUSHLD [-4]; CALLBIPW 194; FROMCW 128; POPLD [-8]"},
      {"x = y > 2", "PUSHLD [-4]; PUSHNB 2; NUMTOVAL; CALLBIPW 172; CALLBIPW 70; FROMCW 128; POPLD [-8]"},
      {"x = y is in z", "PUSHLD [-4]; PUSHLD [-8]; CALLBIPW 68; FROMCW 128; POPLD [-12]"},
      {"if x then\nbeep 1\nend", "PUSHLD [-4]; TOC 128; JFW +6; PUSHNB 1; NUMTOVAL; CALLBIP 19"},
      {"if x < 1\nbeep 1\nelse\nbeep 2\nend",
       "PUSHLD [-4]; PUSHNB 1; NUMTOVAL; CALLBIPW 171; JFW +9; PUSHNB 1; NUMTOVAL; CALLBIP 19; JMP +6; PUSHNB 2; "
       "NUMTOVAL; CALLBIP 19"},
      {"while x\nbreak while\nend", "PUSHLD [-4]; TOC 128; JFW +6; JMP +3; JMP -14"},
      {"do\ncontinue do\nuntil x", "JMP +0; PUSHLD [-4]; TOC 128; JFW -11"},
      {"conditions\nwhen x\nbeep 1\nelse\nbeep 2\nend",
       "PUSHLD [-4]; TOC 128; JFW +9; PUSHNB 1; NUMTOVAL; CALLBIP 19; JMP +6; PUSHNB 2; NUMTOVAL; CALLBIP 19"},
      {"x = a and b", "PUSHLD [-4]; TOC 128; JFW +8; PUSHLD [-8]; TOC 128; JMP +2; PUSHIB 0; FROMCW 128; POPLD [-12]"},
      {"x = abs(y)", "DROP -10; PUSHLD [-4]; TOC 33; PUSHSPADDR 10; CALLBIP 74; NUMTOVAL; POPLD [-8]"},
      {"x = uppercase(\"a\")", "PUSHLABEL; CODESTR; CALLBIPD 98; POPLD [-4]"},
      {"x = f(1)",
       "PUSHNB 1; NUMTOVAL; PUSHID 0x00000000; PUSHCODEF; PUSHIW 10408; PUSHIB 4; SENDNAME 1; JNZKEEP +11; DROP 4; "
       "PUSHID 0x04000001; JMP +3; PUSHIB 4; CALL; POPLD [-4]"},
      // The variable argument takes back what a by-reference parameter hands back.
      {"foo 1, x",
       "PUSHNB 1; NUMTOVAL; PUSHLD [-4]; PUSHID 0x00000000; PUSHCODEF; PUSHIW 35046; PUSHIB 8; SENDNAME 0; PUSHIB 8; "
       "CALL; PUSHIW 32769; CALLBIPD 174; JNZKEEP +3; JMP +3; POPLD [-4]"},
      {"send bar to self", "PUSHRTVAR 4; PUSHCODEF; PUSHIW 32009; PUSHIB 0; SENDNAME 0; PUSHIB 0; CALL"},
      {"forward", "SEND6C 0 0; FORWARDCALL"},
      {"forward bar", "PUSHID 0x00000000; PUSHCODEF; PUSHIW 32009; PUSHIB 0; SENDNAME 128; PUSHIB 0; CALL"},
      {"x = cr & quote", "PUSHLABEL; CODESTR; PUSHLABEL; CODESTR; CALLBIPD 62; POPLD [-4]"},
      {"x = null", "PUSHID 0x04000001; POPLD [-4]"},
      {"x = char 2 of y", "PUSHLD [-4]; PUSHNB 2; NUMTOVAL; PUSHID 0x04000001; CHUNKFIND 1; POPLD [-8]"},
      {"local a\nsystem g\ng = a", "PUSHLD [-4]; POPGLOBAL [-8] +2"},
      {"increment x by 2", "DROP -10; PUSHLD [-4]; TOC 33; PUSHNB 2; PUSHSPADDR 20; CALLBIP 72; NUMTOVAL; POPLD [-4]"},
      {"start spooler\nend spooler", "CALLBIP 218; CALLBIP 219"},
      {"flip 3", "PUSHNB 3; NUMTOVAL; CALLBIP 31"},
      // The forms without a word of their own reach their built-ins.
      {"flip all pages", "CALLBIP 32"},
      {"flip", "CALLBIP 32"},
      {"pause 2 ticks", "PUSHNB 2; NUMTOVAL; TOC 38; CALLBIP 216"},
      {"select all", "CALLBIP 51"},
      {"select all ellipse", "PUSHIB 12; CALLBIP 52"},
      {"hide menubar", "PUSHIB 1; CALLBIP 238"},
      {"show scrollbar", "PUSHIB 2; CALLBIP 57"},
      {"extend select self, target",
       "PUSHID 0x04000001; PUSHRTVAR 4; CALLBIPD 165; PUSHRTVAR 3; CALLBIPD 165; CALLBIP 54"},
      {"deactivate menuitem \"Y\"", "PUSHLABEL; CODESTR; PUSHID 0x04000001; PUSHIB 0; CALLBIP 229"},
      {"while x\nbreak\nend", "PUSHLD [-4]; TOC 128; JFW +4; LEAVE; JMP -12"},
      {"x = 1, 2", "PUSHNB 1; NUMTOVAL; PUSHLABEL; CODESTR; CALLBIPD 62; PUSHNB 2; NUMTOVAL; CALLBIPD 62; POPLD [-4]"},
      {"x = total of self", "PUSHLABEL; CODESTR; PUSHRTVAR 4; CALLBIPD 157; POPLD [-4]"},
      {"total of self = 4", "PUSHNB 4; NUMTOVAL; PUSHLABEL; CODESTR; PUSHRTVAR 4; CALLBIP 158"},
      // `my total` is the user property of self, not a variable.
      {"x = my total", "PUSHLABEL; CODESTR; PUSHRTVAR 4; CALLBIPD 157; POPLD [-4]"},
      {"x = dimensions(y)", "PUSHLD [-4]; CALLBIPD 261; POPLD [-8]"},
      {"respondremote 1", "PUSHID 0x04000001; PUSHNB 1; NUMTOVAL; CALLBIP 12"},
      {"send bar to system", "PUSHCODEF; PUSHIB 0; SEND70 0 32009; PUSHIB 0; CALL"},
      {"clear word 2 of x", "PUSHLD [-4]; PUSHNB 2; NUMTOVAL; PUSHID 0x04000001; CHUNKOP35 2; POPLD [-4]"},
      {"put 3", "PUSHNB 3; NUMTOVAL; CALLBIP 154"},
      {"x = commandwindow", "CALLBIPD 153; POPLD [-4]"},
      {"magnify 2 at 3", "PUSHNB 2; NUMTOVAL; PUSHNB 3; NUMTOVAL; TOC 12; CALLBIP 217"},
      {"remove resource \"a\"", "PUSHLABEL; CODESTR; CALLBIP 321"},
      // The layer (1 the background), then store (1) or discard (0).
      {"store pageimage", "PUSHIB 0; PUSHIB 1; CALLBIP 2"},
      {"store backgroundimage", "PUSHIB 1; PUSHIB 1; CALLBIP 2"},
      {"remove pageimage", "PUSHIB 0; PUSHIB 0; CALLBIP 2"},
      {"remove backgroundimage", "PUSHIB 1; PUSHIB 0; CALLBIP 2"},
      {"import bitmap resource \"f\" as \"n\"", "PUSHIB 1; PUSHLABEL; CODESTR; PUSHLABEL; CODESTR; CALLBIP 320"},
      {"x = resourcelist(bitmap, this book)", "PUSHIB 1; PUSHRTVAR 5; CALLBIPD 323; POPLD [-4]"},
      {"x = chooseresource(bitmap, this book)",
       "PUSHID 0x04000001; PUSHNB 1; NUMTOVAL; CALLBIPD 165; PUSHRTVAR 5; CALLBIPD 339; POPLD [-4]"},
      {"check menuitem \"Y\" in menu \"X\" in menu \"Z\" at reader",
       "PUSHLABEL; CODESTR; PUSHID 0x04000001; PUSHLABEL; CODESTR; CALLBIPD 165; PUSHLABEL; CODESTR; CALLBIPD 165; "
       "PUSHIB 1; CALLBIP 232"},
      {"enable menuitem \"Y\"", "PUSHLABEL; CODESTR; PUSHID 0x04000001; PUSHIB 0; CALLBIP 233"},
      {"restore menubar at both", "PUSHIB 3; CALLBIP 44"},
      {"disable menu \"X\"", "PUSHLABEL; CODESTR; PUSHID 0x04000001; PUSHIB 0; CALLBIP 230"},
      {"remove separator 2 in menu \"X\"",
       "PUSHNB 2; NUMTOVAL; PUSHID 0x04000001; PUSHLABEL; CODESTR; CALLBIPD 165; PUSHIB 0; CALLBIP 319"},
      {"show self as modal", "PUSHRTVAR 4; PUSHIB 2; PUSHIB 0; PUSHID 0x00000000; CALLBIP 324"},
      {"show self at 3", "PUSHRTVAR 4; PUSHNB 3; NUMTOVAL; TOC 12; CALLBIP 255"},
      {"save as exe \"a.exe\", true", "PUSHLABEL; CODESTR; PUSHIB 1; PUSHID 0x7C800001; TOC 128; CALLBIP 48"},
      {"run \"app\" minimized", "PUSHLABEL; CODESTR; PUSHIB 1; CALLBIP 46"},
      {"run \"app\"", "PUSHLABEL; CODESTR; PUSHIB 0; CALLBIP 46"},
      {"new page", "PUSHIB 5; CALLBIPD 326; POPLD [-4]"},
      {"new background", "PUSHIB 4; CALLBIPD 326; POPLD [-4]"},
      {"new book", "PUSHIB 1; CALLBIPD 326; POPLD [-4]"},
      {"x = menuitemchecked(\"Y\")",
       "PUSHLABEL; CODESTR; PUSHID 0x04000001; PUSHIB 0; PUSHID 0x04000001; PUSHID 0x04000001; CALLBIPD 427; "
       "POPLD [-4]"},
      {"x = setmenuname(\"a\" in menu \"b\", \"c\")",
       "PUSHIB 0; PUSHLABEL; CODESTR; PUSHID 0x04000001; PUSHLABEL; CODESTR; CALLBIPD 165; PUSHLABEL; CODESTR; "
       "CALLBIPD 165; PUSHID 0x04000001; CALLBIPD 188; POPLD [-4]"},
      // A chunk of an object's text: the text read (144 of 0x402E), the
      // piece put into it, the whole text handed to the object (457).
      {"put \"x\" into word 2 of field 1",
       "PUSHRTVAR 7; PUSHNB 1; NUMTOVAL; PUSHIB 10; CALLBIPD 182; PUSHRTVAR 7; PUSHNB 1; NUMTOVAL; PUSHIB 10; "
       "CALLBIPD 182; PUSHIW 16430; CALLBIPD 144; PUSHNB 2; NUMTOVAL; PUSHID 0x04000001; PUSHLABEL; CODESTR; "
       "PUSHIB 0; CHUNKOP34 2; CALLBIP 457"},
      {"put \"x\" into text of self", "PUSHRTVAR 4; PUSHLABEL; CODESTR; CALLBIP 457"},
      // The history's Back; the transition words (direction low, speed
      // high) and destinations; the command window shown; the search options.
      {"go back", "PUSHCODEF; PUSHIB 0; SEND70 0 40263; PUSHIB 0; CALL"},
      {"fxwipe left fast", "PUSHIW 18949; PUSHID 0x04000001; CALLBIP 14"},
      {"fxdissolve slow to black", "PUSHIW 18432; PUSHNB 0; NUMTOVAL; CALLBIP 13"},
      {"fxzoom to x at 3", "PUSHIB 0; PUSHLD [-4]; PUSHNB 3; NUMTOVAL; TOC 12; CALLBIP 15"},
      {"transition \"wipe\" to white", "PUSHLABEL; CODESTR; PUSHIB 0; PUSHND 0x00FFFFFF; NUMTOVAL; PUSHID 0x00000000; CALLBIP 411"},
      {"show commandwindow", "PUSHIW 421; FROMCW 1; CALLBIP 56"},
      {"hide commandwindow", "PUSHIW 421; FROMCW 1; CALLBIP 33"},
      {"search page for \"a\" by case as word locateonly", "PUSHIB 39; PUSHID 0x04000001; PUSHLABEL; CODESTR; CALLBIP 49"},
      {"search records for \"a\"", "PUSHIB 8; PUSHID 0x04000001; PUSHLABEL; CODESTR; CALLBIP 49"},
      {"search excluding background for \"a\"", "PUSHIB 16; PUSHID 0x04000001; PUSHLABEL; CODESTR; CALLBIP 49"},
      {"search again", "PUSHIB 0; PUSHIB 0; PUSHID 0x04000001; PUSHID 0x04000001; CALLBIP 257"},
      // Without a list push and pop work on `it`; without a value push pushes the empty value.
      {"pop", "PUSHLD [-4]; CALLBIPD 166; POPLD [-4]"},
      {"pop into x", "PUSHLD [-4]; CALLBIPD 166; POPLD [-8]"},
      {"pop after x", "PUSHLD [-4]; PUSHLD [-8]; CALLBIPD 166; CALLBIPD 62; POPLD [-4]"},
      {"push onto l", "PUSHLD [-4]; PUSHID 0x04000001; CALLBIPD 165; POPLD [-4]"},
      // unlinkdll names a library, or some of its functions: (names, library).
      {"unlinkdll \"a\"", "PUSHLABEL; CODESTR; CALLBIP 9"},
      {"unlinkdll function \"f\" from \"a\"", "PUSHLABEL; CODESTR; PUSHLABEL; CODESTR; CALLBIP 489"},
      {"unlinkdll functions x from \"a\"", "PUSHLD [-4]; PUSHLABEL; CODESTR; CALLBIP 489"},
      {"break to system", "LEAVE"},
      {"execute \"beep 1\"",
       "PUSHID 0x00000000; PUSHID 0x00000000; PUSHIB 0; PUSHIB 0; PUSHRTVAR 4; PUSHLABEL; CODESTR; CALLBIPD 29; "
       "DROP 4"},
  };
  for (const Case& c : cases) EXPECT_EQ(command(c.text), std::string(c.code) + "; LEAVE") << c.text;
}

TEST(Compile, ErrorsWithPlaces) {
  struct Case {
    const char* text;
    WORD flags;
    WORD id;
    WORD status;
    WORD pos;
    WORD len;
  };
  const Case cases[] = {
      {"to handle a\nx = (1\nend\n", CF_CODE, 1, CS_SCRIPT, 18, 1},
      {"to handle a\nend\nto handle A\nend\n", CF_CODE, 13, CS_SCRIPT, 16, 12},
      {"to handle a\nreturn 1\nend\n", CF_CODE, 19, CS_SCRIPT, 12, 8},
      {"to get a\nx = 1\nend\n", CF_CODE, 33, CS_SCRIPT, 0, 14},
      {"to get a\nforward\nreturn 1\nend\n", CF_CODE, 20, CS_SCRIPT, 9, 7},
      {"break while", CF_CODE | 2, 4, CS_SCRIPT, 0, 11},
      {"to get a\nbreak\nreturn 1\nend\n", CF_CODE, 38, CS_SCRIPT, 9, 5},
      {"to get a\nbreak to system\nreturn 1\nend\n", CF_CODE, 38, CS_SCRIPT, 9, 15},
      {"to get a\nwhile x\nbreak to system\nend\nreturn 1\nend\n", CF_CODE, 38, CS_SCRIPT, 17, 15},
      {"while x\nbreak step\nend", CF_CODE | 2, 7, CS_SCRIPT, 8, 10},
      {"local a\nlocal a", CF_CODE | 2, 28, CS_SCRIPT, 14, 1},
      {"to handle a p, p\nend\n", CF_CODE, 34, CS_SCRIPT, 13, 3},
      {"x = abs(1, 2)", CF_CODE | 2, 17, CS_SCRIPT, 4, 9},
      {"x = \"abc", CF_CODE | 2, 9, CS_SCRIPT, 4, 4},
      {"print 70000", CF_CODE | 2, 3, CS_SCRIPT, 6, 5},
      {"print 1.5", CF_CODE | 2, 3, CS_SCRIPT, 6, 3},
      {"", CF_CODE | 3, 1, CS_SCRIPT, 0, 0},
      // put needs its value: a syntax error where it should start.
      {"put", CF_CODE | 2, 1, CS_SCRIPT, 3, 0},
      {"x = 1\nput\nx = 2", CF_CODE | 2, 1, CS_SCRIPT, 9, 1},
      {"put into x", CF_CODE | 2, 1, CS_SCRIPT, 4, 4},
      // A bare object type names no object outside the commands that take a type.
      {"get button", CF_CODE | 2, 1, CS_SCRIPT, 4, 6},
      {"x = 1 & field", CF_CODE | 2, 1, CS_SCRIPT, 8, 5},
      // Only a graphic object is a container of text among the object references.
      {"put 1 into page 2", CF_CODE | 2, 6, CS_SCRIPT, 11, 6},
      {"increment bitmap \"a\"", CF_CODE | 2, 6, CS_SCRIPT, 10, 10},
      {"put 1 after next page", CF_CODE | 2, 6, CS_SCRIPT, 12, 4},
      {"put 1 into my textfrompoint(1, 2)", CF_CODE | 2, 6, CS_SCRIPT, 11, 22},
      // A resource type after which "of" names an object is no property of it.
      {"x = bitmap of self", CF_CODE | 2, 5, CS_SCRIPT, 4, 14},
      {"set bitmap of button 1 to 2", CF_CODE | 2, 5, CS_SCRIPT, 4, 18},
  };
  for (const Case& c : cases) {
    Compiled r = compile(c.text, c.flags);
    EXPECT_FALSE(r.ok) << c.text;
    EXPECT_EQ(r.r.wError, c.id) << c.text;
    EXPECT_EQ(r.r.wStatus, c.status) << c.text;
    EXPECT_EQ(r.r.wErrPos, c.pos) << c.text;
    EXPECT_EQ(r.r.wErrLen, c.len) << c.text;
    EXPECT_EQ(r.r.hCode, 0) << c.text;
    EXPECT_EQ(r.r.hText, 0) << c.text;
    EXPECT_EQ(r.r.hDebug, 0) << c.text;
    EXPECT_GT(std::strlen(r.r.szError), 0u) << c.text;
  }
  Compiled syntax = compile("x = (", CF_CODE | 2);
  EXPECT_STREQ(syntax.r.szError, "Erreur de syntaxe.");
}

TEST(Compile, ScriptTooLong) {
  // Enough statements that the block passes 65,535 bytes: message 8.
  std::string text = "to handle a\n";
  for (int i = 0; i < 6000; ++i) text += "x = 1 + 2\n";
  text += "end\n";
  Compiled c = compile(text, CF_CODE);
  EXPECT_FALSE(c.ok);
  EXPECT_EQ(c.r.wError, 8);
  EXPECT_EQ(c.r.wStatus, CS_LIMIT);
}

// Debug entries: the handler's start, then one entry per statement at the
// statement's first instruction, in ascending order, with its text.
TEST(Compile, DebugEntriesFollowStatements) {
  const std::string text = "to handle a\n  x = 1\n  beep x\n  if x then\n    beep 2\n  end\nend\n";
  Compiled c = compile(text, CF_CODE | CF_DEBUG);
  ASSERT_TRUE(c.ok) << c.r.szError;
  DebugTableInfo d = readDebugTable(c.debug.data(), c.debug.size());
  ASSERT_TRUE(d.ok) << d.why;
  ASSERT_EQ(d.groups.size(), 1u);
  const std::vector<DebugEntry>& e = d.groups[0];
  ASSERT_EQ(e.size(), 5u);
  EXPECT_EQ(e[0].kind, kDebugHandler);
  EXPECT_EQ(e[0].pc, 0);
  const char* statements[] = {"x = 1", "beep x", "if x then\n    beep 2", "beep 2"};
  const BlockHandler& h = c.info.handlers[0];
  for (int i = 1; i < 5; ++i) {
    EXPECT_EQ(e[i].kind, kDebugStatement);
    EXPECT_GT(e[i].pc, e[i - 1].pc);
    EXPECT_LT(h.code + e[i].pc, h.instructionsEnd);
    EXPECT_EQ(text.substr(e[i].textPos, e[i].textLen), statements[i - 1]) << i;
  }
  // The first statement's first instruction follows the prologue (one local).
  EXPECT_EQ(e[1].pc, 3 + 5);
  EXPECT_EQ(c.block[h.code + e[2].pc], PUSHLD);
}

TEST(Compile, LongOperatorChains) {
  // A chain of operators nests its operands: 300 compile, 1,000 are too deep
  // for the generator (message 10, status 3) rather than for the stack.
  auto chain = [](int n) {
    std::string t = "x = 1";
    for (int i = 0; i < n; ++i) t += " & 1";
    return t;
  };
  Compiled ok = compile(chain(300), CF_CODE | 2);
  EXPECT_TRUE(ok.ok) << ok.r.szError;
  EXPECT_EQ(ok.info.status, BlockStatus::Ok);
  Compiled deep = compile(chain(1000), CF_CODE | 2);
  EXPECT_FALSE(deep.ok);
  EXPECT_EQ(deep.r.wError, 10);
  EXPECT_EQ(deep.r.wStatus, CS_PARSER);
}

TEST(Builtins, TablesAndLookups) {
  int described = 0;
  for (int n = 0; n < kBuiltinCount; ++n) described += descriptor(n) != nullptr;
  EXPECT_EQ(described, 348);  // with the any-value order, the references, the arrays and the object text put
  const Descriptor* d160 = descriptor(160);
  ASSERT_NE(d160, nullptr);
  EXPECT_EQ(d160->order(), 0);
  EXPECT_EQ(d160->sourceArgCount(), 4);
  const Descriptor* d29 = descriptor(29);
  ASSERT_NE(d29, nullptr);
  EXPECT_EQ(d29->sourceArgCount(), 1);  // the text; the rest the compiler supplies
  int pos = 0;
  EXPECT_EQ(d29->sourceArgType(0, &pos), -5);
  EXPECT_EQ(pos, 4);
  EXPECT_EQ(d29->sourceArgType(1, &pos), 0);
  EXPECT_EQ(pos, d29->argCount);
  EXPECT_EQ(d29->nested, 30);
  EXPECT_TRUE(descriptor(107)->check200() && descriptor(107)->check400());
  EXPECT_EQ(descriptor(42), nullptr);
  EXPECT_EQ(descriptor(491), nullptr);

  EXPECT_EQ(commandRecord(353)->builtin, 29);
  EXPECT_EQ(commandRecord(366)->builtin, -1);
  EXPECT_EQ(commandRecord(260), nullptr);
  EXPECT_EQ(functionRecord(17)->builtin, 191);
  EXPECT_EQ(functionRecord(29), nullptr);
  EXPECT_EQ(systemProperty(10)->set, -1);
  EXPECT_EQ(systemProperty(10)->setDescriptor(), nullptr);
  EXPECT_EQ(objectProperty(0x4004)->get, 142);
  EXPECT_EQ(objectProperty(0x41FA)->getDescriptor(), nullptr);
  EXPECT_EQ(objectProperty(0x4019), nullptr);

  // Comparisons by family: values of no declared type have an order of
  // their own; texts, names and dates theirs; "=" and "<>" of numbers are
  // the any-value equality, which compares numbers as numbers.
  using F = CompareFamily;
  EXPECT_EQ(comparisonFor(443, F::Any), 194);
  EXPECT_EQ(comparisonFor(451, F::Any), kBiAnyLess);
  EXPECT_EQ(comparisonFor(452, F::Any), kBiAnyLessEq);
  EXPECT_EQ(comparisonFor(451, F::Number), 202);
  EXPECT_EQ(comparisonFor(443, F::Text), 193);
  EXPECT_EQ(comparisonFor(452, F::Name), 208);
  EXPECT_EQ(comparisonFor(456, F::Date), 199);
  EXPECT_EQ(comparisonFor(630, F::Any), -1);
}

// Every built-in that has a descriptor compiles, with no arguments and with
// all of them, into a handler that reads back; its call instruction carries
// its number, and the argument byte count for the calls of order 0.
TEST(Builtins, EveryDescriptorCompiles) {
  for (int n = 0; n < kBuiltinCount; ++n) {
    const Descriptor* d = descriptor(n);
    if (!d) continue;
    for (int given : {0, d->sourceArgCount()}) {
      BlockWriter w;
      CodegenError e;
      ASSERT_TRUE(generateBuiltinCall(n, given, w, e)) << n << ": " << e.text;
      std::vector<BYTE> b = w.block(false);
      BlockInfo info = readBlock(b.data(), b.size());
      ASSERT_EQ(info.status, BlockStatus::Ok) << n << ": " << info.why;
      const BlockHandler& h = info.handlers[0];
      bool found = false;
      std::string line;
      for (size_t at = 0; at < h.instructionsEnd - h.code;) {
        size_t len = disassemble(&b[h.code + at], h.instructionsEnd - h.code - at, at, line);
        ASSERT_GT(len, 0u) << n;
        const BYTE* p = &b[h.code + at];
        if (p[0] == d->callOp && (p[1] | (p[2] << 8)) == n) found = true;
        at += len;
      }
      EXPECT_TRUE(found) << n;
    }
  }
  // A call of order 0 pushes its last argument first and carries the byte count.
  BlockWriter w;
  CodegenError e;
  ASSERT_TRUE(generateBuiltinCall(160, 4, w, e));
  std::vector<BYTE> b = w.block(false);
  BlockInfo info = readBlock(b.data(), b.size());
  const BYTE call[] = {0x1E, 0xA0, 0x00, 14};
  const BYTE* code = &b[info.handlers[0].code];
  size_t codeLen = info.handlers[0].instructionsEnd - info.handlers[0].code;
  EXPECT_NE(std::search(code, code + codeLen, call, call + 4), code + codeLen);
  // The first thing pushed is the fourth argument (-27, a word): PUSHIB 4.
  EXPECT_EQ(code[3], PUSHIB);
  EXPECT_EQ(code[4], 4);
}

// Every function word, system property and object property compiles.
TEST(Builtins, EveryWordCompiles) {
  for (int f = 0; f < 149; ++f) {
    const PairRecord* r = functionRecord(f);
    if (!r) continue;
    const Descriptor* d = descriptor(r->builtin);
    ASSERT_NE(d, nullptr) << f;
  }
  for (const char* t : {"x = sysdate", "sysfontface = \"Arial\"", "x = fillcolor of button 1",
                        "set rgbFill of button 1 to 3", "x = evaluate(\"1\")", "execute \"beep 1\""}) {
    EXPECT_NE(command(t).rfind("error", 0), 0u) << t << ": " << command(t);
  }
  EXPECT_EQ(command("sysdate = 1"), "error 5");
}

// Text compiled at run time lands in the caller's current heap frame: the
// single handler's code from byte 29, ready to run.
TEST(RuntimeCompile, IntoCallersHeapFrame) {
  HEAP* heap = HEAPREGISTER(nullptr);
  ASSERT_NE(heap, nullptr);
  PLCONTEXT ctx{};
  ctx.lpHeap = heap;
  ctx.err.vMessage = VALUE_EMPTY;
  ASSERT_TRUE(HEAPCREATEFRAME(heap, 0));
  ctx.nFrame = static_cast<WORD>(heap->nFrames - 1);

  const BYTE* code = static_cast<const BYTE*>(CFUNEVALUATE(&ctx, 0, 0, 0, 0, "1 + 2"));
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(code[0], ENTER);
  EXPECT_EQ(code[2], NEWFRAME);
  const BYTE expect[] = {DROP, 0xF6, 0xFF, PUSHNB, 1, PUSHNB, 2, PUSHSPADDR, 20, 0, CALLBIP, 72, 0, NUMTOVAL,
                         LEAVEVAL, END};
  EXPECT_EQ(std::memcmp(code + 3, expect, sizeof expect), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(code + 3 + sizeof expect), kBodyName);

  const BYTE* cmd = static_cast<const BYTE*>(CFUNEXECUTE(&ctx, 0, 0, 0, 0, "beep 1"));
  ASSERT_NE(cmd, nullptr);
  EXPECT_EQ(cmd[0], ENTER);
  EXPECT_EQ(ctx.err.wClass, 0);

  // A failure raises the script error and gives no code.
  // Class 4: the error carries the compiler's message as its text.
  EXPECT_EQ(CFUNEVALUATE(&ctx, 0, 0, 0, 0, nullptr), nullptr);
  EXPECT_EQ(ctx.err.wClass, 4);
  EXPECT_EQ(ctx.err.wCode, 8090);
  CDBRESETPLERR(&ctx);
  EXPECT_EQ(CFUNEXECUTE(&ctx, 0, 0, 0, 0, "beep ("), nullptr);
  EXPECT_EQ(ctx.err.wClass, 4);
  EXPECT_EQ(ctx.err.wCode, 8090);
  CDBRESETPLERR(&ctx);

  while (heap->nFrames > 1) HEAPRELEASEFRAME(heap);
  HEAPDEREGISTER(heap);
}

TEST(RuntimeCompile, CopiesOnlySingleHandlerBlocks) {
  Compiled two = compile("to handle a\nend\nto handle b\nend\n", CF_CODE);
  EXPECT_TRUE(runtimeCode(two.block.data(), two.block.size()).empty());
  Compiled one = compile("beep 1", CF_CODE | 2);
  std::vector<BYTE> code = runtimeCode(one.block.data(), one.block.size());
  ASSERT_EQ(code.size(), one.block.size() - 22 - 29);
  std::vector<BYTE> damaged = one.block;
  damaged[0] = 0;
  EXPECT_TRUE(runtimeCode(damaged.data(), damaged.size()).empty());
}

TEST(Exports, HashesAndText) {
  EXPECT_EQ(COMPILERHASHNAME("OpenBook", 0), 27325);
  EXPECT_EQ(COMPILERHASHNAME("openbook", 0), 27325);
  EXPECT_EQ(COMPILERHASHNAME("name", 8), 43599);
  EXPECT_EQ(COMPILERHASHVARNAME("Idle"), 0x00651F54u);
  EXPECT_EQ(COMPILERHASHVARNAME("x"), 0x00781F41u);
  EXPECT_EQ(COMPILERHASHVARNAME("a"), 0x00611F58u);

  COMPILERESULT r{};
  ASSERT_TRUE(COMPILERJUSTSETTEXT(&r, "to handle a\nend\n", 0));
  EXPECT_EQ(r.hCode, 0);
  std::vector<BYTE> packed = take(r.hText, r.cbText);
  COMPILERESULT e{};
  ASSERT_TRUE(COMPILEREXPANDTEXT(packed.data(), static_cast<DWORD>(packed.size()), &e));
  std::vector<BYTE> text = take(e.hText, e.cbText);
  EXPECT_STREQ(reinterpret_cast<const char*>(text.data()), "to handle a\nend\n");
  // Damaged or cut stored text is refused.
  packed[2] ^= 1;
  EXPECT_FALSE(COMPILEREXPANDTEXT(packed.data(), static_cast<DWORD>(packed.size()), &e));
  EXPECT_FALSE(COMPILEREXPANDTEXT(packed.data(), 3, &e));

  BYTE info[40];
  bool any = false;
  for (WORD i = 0; i < 142; ++i) {
    if (!COMPILERPROPINFOFROMINDEX(info, i)) continue;
    any = true;
    if (std::strcmp(reinterpret_cast<char*>(info), "bounds") == 0) {
      EXPECT_EQ(info[33] | (info[34] << 8), 19);
    }
  }
  EXPECT_TRUE(any);
  EXPECT_FALSE(COMPILERPROPINFOFROMINDEX(info, 142));
}

namespace {

TEST(Compile, DebuggerQueriesFindTheStatementOfACodeOffsetAndOfATextPosition) {
  const std::string text = "to handle a\n  beep 1\n  beep 2\nend\nto get b\n  return 3\nend\n";
  Compiled c = compile(text, CF_CODE | CF_DEBUG);
  ASSERT_TRUE(c.ok) << c.r.szError;
  DebugTableInfo t = readDebugTable(c.debug.data(), c.debug.size());
  ASSERT_TRUE(t.ok);
  ASSERT_EQ(t.groups.size(), 2u);
  ASSERT_GE(t.groups[0].size(), 3u);
  const DebugEntry& second = t.groups[0][2];  // `beep 2`
  ASSERT_EQ(text.substr(second.textPos, second.textLen), "beep 2");
  BYTE e[7] = {};
  // An offset inside the statement's code finds it; its first offset too.
  ASSERT_TRUE(COMPILERDEBUGENTRYFROMPCOFFSET(c.debug.data(), static_cast<DWORD>(c.debug.size()), 0,
                                             static_cast<WORD>(second.pc + 1), e));
  EXPECT_EQ(rd16(std::vector<BYTE>(e, e + 7), 3), second.textPos);
  // From the text: a position inside `beep 2` finds that statement, in group 0;
  // one inside `return 3`, the get handler's.
  WORD group = 9;
  ASSERT_TRUE(COMPILERDEBUGENTRYFROMTEXT(c.debug.data(), static_cast<DWORD>(c.debug.size()),
                                         static_cast<WORD>(second.textPos + 2), &group, e));
  EXPECT_EQ(group, 0);
  EXPECT_EQ(e[0], kDebugStatement);
  EXPECT_EQ(rd16(std::vector<BYTE>(e, e + 7), 1), second.pc);
  ASSERT_TRUE(COMPILERDEBUGENTRYFROMTEXT(c.debug.data(), static_cast<DWORD>(c.debug.size()),
                                         static_cast<WORD>(text.find("return") + 1), &group, e));
  EXPECT_EQ(group, 1);
  // Past every handler, a group that does not exist, a damaged table: nothing.
  EXPECT_FALSE(COMPILERDEBUGENTRYFROMTEXT(c.debug.data(), static_cast<DWORD>(c.debug.size()), 60000, &group, e));
  EXPECT_FALSE(COMPILERDEBUGENTRYFROMPCOFFSET(c.debug.data(), static_cast<DWORD>(c.debug.size()), 2, 0, e));
  EXPECT_FALSE(COMPILERDEBUGENTRYFROMPCOFFSET(c.debug.data(), static_cast<DWORD>(c.debug.size() - 1), 0, 0, e));
  EXPECT_FALSE(COMPILERDEBUGENTRYFROMPCOFFSET(nullptr, 0, 0, 0, e));
}

}  // namespace
