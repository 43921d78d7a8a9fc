// Library routines that scripts link (`linkdll LIB ... end`) and the memory
// blocks scripts may reach through the pointer functions.
//
// A library is loaded by its module name through the platform's module
// loader (QL30DOS, QL30WIN, QL30DB3, QL30DLG and any library on its search
// path; never a path). Each declared function keeps its script name, the
// library's name of the routine, its parameter types and its result type
// (the words of `linkdll`: char 0, byte 1, int 2, word 3, long 4, dword 5,
// float 6, double 7, pointer 8, string 9).
//
// Scripts never see host addresses. The blocks the system knows are its
// global memory blocks (what libraries hand out, texts among them): a script
// address is such a block's handle in the high word and an offset in the
// low one, and the pointer functions (and pointer parameters) accept only
// addresses, and lengths, inside a block that exists. A text result of a
// library is the handle of a global block holding it, as the companion
// libraries return texts: the text is taken and the block freed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/types.h"
#include "values/value.h"

namespace ql::script {

enum LinkedType : BYTE {
  kLtChar = 0, kLtByte, kLtInt, kLtWord, kLtLong, kLtDword, kLtFloat, kLtDouble, kLtPointer, kLtString,
  kLtCount
};
constexpr unsigned kMaxLinkedArgs = 6;  // at most 6 whole-number and 6 real arguments

constexpr WORD ERR_BADPOINTER = 8405;   // class 4: an address outside the known blocks
constexpr WORD ERR_NOLIBRARY = 8406;    // class 4: the library does not load
constexpr WORD ERR_NOFUNCTION = 8407;   // class 4: the library has no such routine
constexpr WORD ERR_POINTERTYPE = 8311;  // class 4: a pointer argument or result type not valid

struct LinkedFunction {
  std::string library, scriptName, external;
  BYTE result = kLtInt;
  std::vector<BYTE> params;
};

// Links a function; false with the error recorded.
bool linkFunction(PLCONTEXT* ctx, const LinkedFunction& f);
// Unlinks every function of a library (all of them for ""); answers how many.
unsigned unlinkLibrary(const std::string& library);
// Unlinks the functions of a library (of every library for "") whose script
// names (any case) are among `names`; answers how many.
unsigned unlinkFunctions(const std::string& library, const std::vector<std::string>& names);
// The linked function of a script name (any case), or null.
const LinkedFunction* linkedFunction(const std::string& scriptName);
// The script names linked from a library (all for ""), in linking order.
std::vector<std::string> linkedNames(const std::string& library);
// The libraries that have linked functions.
std::vector<std::string> linkedLibraries();
// Calls a linked function with script values (converted to its parameter
// types) and answers its result as a value; false with the error recorded.
bool callLinked(PLCONTEXT* ctx, const LinkedFunction& f, const std::vector<VALUE>& args, VALUE* result);

// The host bytes of [address + offset, + length) when they lie inside one
// global memory block, else null.
BYTE* knownBytes(DWORD address, DWORD offset, size_t length);

}  // namespace ql::script
