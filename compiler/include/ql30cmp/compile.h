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

}  // extern "C"

namespace ql::cmp {

// Stored script text: packed and expanded. Expansion validates the data.
std::vector<BYTE> packText(std::string_view text);
bool expandText(const BYTE* data, size_t size, std::string& text);

// Code bytes copied by the run-time compile entries from a block: from 29
// past the code area's start to the block's end; empty unless the block
// holds exactly one handler.
std::vector<BYTE> runtimeCode(const BYTE* block, size_t size);

}  // namespace ql::cmp
