// The exported face of the script compiler: one compilation from text to a
// compiled handler block, compiled text for the running script, name hashes
// and property queries. See docs/compiler.md.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"
#include "values/value.h"

// Compile flags.
enum : WORD {
  CF_FORM_MASK = 0x03,   // 2 one command, 3 one expression, 0 and 1 a whole script
  CF_RUNTIME = 0x08,     // compile into the running script: the environment fields are read, no text stored
  CF_CODE = 0x20,        // generate code and build the block
  CF_DEBUG = 0x40,       // keep the debug table
  CF_PACKFLAG = 0x100,   // handed to the text packer
};

// Status values of COMPILERESULT.
enum : WORD { CS_OK = 0, CS_SCRIPT = 1, CS_LIMIT = 2, CS_PARSER = 3 };

struct COMPILERESULT {
  HGLOBAL hCode;       // the compiled block, 0 when none
  WORD cbCode;
  HGLOBAL hText;       // the stored script text, 0 when none
  WORD cbText;
  HGLOBAL hDebug;      // the debug table, 0 when none
  WORD cbDebug;        // its 0xFFFF end word included
  WORD wSpare;
  WORD wStatus;
  WORD wError;         // message id
  WORD wErrPos;        // where the failing construct begins in the text
  WORD wErrLen;
  char szError[90];
  // Run-time environment (CF_RUNTIME): the caller's context and frame.
  PLCONTEXT* lpContext;
  BYTE* lpFrame;       // the running handler's local area (frame base + offset)
  WORD wFrameOffset;
  WORD wWord;
  DWORD dwWord1;
  DWORD dwWord2;
  DWORD dwEnv;         // what the compile gives back for the script (0 for now)
};

extern "C" {

BOOL COMPILERCOMPILETEXT(COMPILERESULT* result, LPCSTR text, WORD flags);
BOOL COMPILERJUSTSETTEXT(COMPILERESULT* result, LPCSTR text, WORD flags);
// Expands stored text of `size` bytes into result->hText/cbText (the text
// with its terminating zero); 0 when the data is not stored text.
BOOL COMPILEREXPANDTEXT(const BYTE* data, DWORD size, COMPILERESULT* result);
WORD COMPILERHASHNAME(LPCSTR name, WORD seed);
DWORD COMPILERHASHVARNAME(LPCSTR name);
// out: the property's name (33 bytes) and at byte 33 its value type (16 bits).
BOOL COMPILERPROPINFOFROMINDEX(BYTE* out, WORD index);
// Text compiled into the caller's current heap frame: a command body or an
// expression. Returns the code, or null after raising the script error.
void* CFUNEXECUTE(PLCONTEXT* ctx, WORD frameOffset, WORD word, DWORD dw1, DWORD dw2, LPCSTR text);
void* CFUNEVALUATE(PLCONTEXT* ctx, WORD frameOffset, WORD word, DWORD dw1, DWORD dw2, LPCSTR text);
void QLNVERSION(void);

// Debugger queries over a debug table of `size` bytes (hDebug: per handler
// a count and its 7-byte entries, then 0xFFFF). An entry read out is the 7
// stored bytes: the kind (0 a statement, 3 the handler), the code offset,
// the text's position and length (words). FALSE for a table that does not
// read whole, a group past its end, or nothing found.
// The statement of handler `group` whose code holds offset `pc` (the last
// entry at or before it).
BOOL COMPILERDEBUGENTRYFROMPCOFFSET(const BYTE* table, DWORD size, WORD group, WORD pc, BYTE* out);
// The innermost statement whose text holds position `textPos`; its handler's
// group in *group.
BOOL COMPILERDEBUGENTRYFROMTEXT(const BYTE* table, DWORD size, WORD textPos, WORD* group, BYTE* out);

// Where a running handler stands, for a debugger: handler `group` of a
// script text and a code offset of it (from the handler's ENTER).
struct COMPILERDEBUGINFO {
  char szHandler[33];  // the handler's name
  BYTE bKind;          // its kind (0 message, 4 get, 8 set, 2 and 3 notices)
  WORD wTextPos;       // the statement that holds the offset: its text
  WORD wTextLen;
  WORD wLine;          // its line, from 1
  WORD wVariables;     // the handler's named variables
};
// FALSE when the text does not compile, has no handler `group`, or the
// offset lies before its first statement.
BOOL COMPILERDEBUG(LPCSTR text, WORD group, WORD pc, COMPILERDEBUGINFO* out);

// A named variable of a running handler.
enum : BYTE { CV_LOCAL = 0, CV_PARAMETER = 1, CV_SYSTEM = 2 };
struct COMPILERVARIABLE {
  char szName[33];  // lower case, as names compare
  BYTE bWhere;      // CV_LOCAL, CV_PARAMETER or CV_SYSTEM
  SHORT nDisp;      // from the frame pointer (a system variable's slot holds its lookup cache)
  WORD wType;       // declared value type code, 0 none
  BOOL fByRef;      // a parameter passed by reference
  VALUE value;      // locals and parameters: the word in the frame; system variables: 0
};
// The named variables of handler `group` of a script text, parameters
// first, read from the handler's frame at `frameOffset` of the context's
// stack. Writes at most `capacity` entries; answers how many there are (0
// when the text does not compile or has no such handler). A slot outside
// the stack reads 0.
WORD COMPILERGETVARIABLES(PLCONTEXT* ctx, WORD frameOffset, LPCSTR text, WORD group, COMPILERVARIABLE* out,
                          WORD capacity);
// Stores a copy of `value`, made in the context's current heap frame, into
// the local or parameter `name` (any case) of that frame. FALSE, changing
// nothing, for no such variable, a system variable, a slot outside the
// stack, or a value that does not copy.
BOOL COMPILERSETVARIABLE(PLCONTEXT* ctx, WORD frameOffset, LPCSTR text, WORD group, LPCSTR name, VALUE value);

}  // extern "C"

namespace ql::cmp {

// Stored script text: packed and expanded. Expansion validates the data.
std::vector<BYTE> packText(std::string_view text);
bool expandText(const BYTE* data, size_t size, std::string& text);

// The named variables of each handler of a script text, in index order
// (ql30cmp/block.h); false when the text does not compile.
struct HandlerVariable;
bool handlerVariables(std::string_view text, std::vector<std::vector<HandlerVariable>>& out);
// COMPILERCOMPILETEXT that also gives the named variables of each handler,
// from the one compile; `vars` is empty when the text does not compile.
BOOL compileWithVariables(COMPILERESULT* r, LPCSTR text, WORD flags,
                          std::vector<std::vector<HandlerVariable>>& vars);

// COMPILERGETVARIABLES whole: every named variable of handler `group`,
// from one compile of the text; empty as that answers 0.
std::vector<COMPILERVARIABLE> frameVariables(PLCONTEXT* ctx, WORD frameOffset, LPCSTR text, WORD group);

// Code bytes copied by the run-time compile entries from a block: from 29
// past the code area's start to the block's end; empty unless the block
// holds exactly one handler.
std::vector<BYTE> runtimeCode(const BYTE* block, size_t size);

}  // namespace ql::cmp
