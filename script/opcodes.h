// The instruction set of compiled handlers: opcode numbers, names, lengths
// and operand kinds.
//
// An instruction is one opcode byte followed by fixed operands (words and
// dwords little-endian). The table is the compiler library's
// (ql30cmp/opcodes.h), so the code the compiler writes and the code the
// executor reads can never disagree on a length. Operand kinds, in order:
//   'b' a byte, 'w' a word, 's' a signed word, 'l' a local displacement
//   (signed word), 'r' a relative offset (signed word, from the next
//   instruction), 'd' a dword, 'q' 8 bytes, 'p' a far address (dword).
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "ql30cmp/opcodes.h"

namespace ql::script {

// The opcodes are the compiler's: both sides read one instruction table.
using ql::cmp::Op;
using enum ql::cmp::Op;


constexpr unsigned kOpcodeCount = ql::cmp::kOpcodeCount;

struct OpInfo {
  const char* name;      // mnemonic; "" for reserved numbers
  const char* operands;  // operand kinds, see above
  BYTE length;           // opcode included; 0 for the two exits
};

namespace detail {
extern const OpInfo* const kOpTable;  // 256 records, built from the compiler's table
// What the dispatch reads of each opcode, one byte: the instruction's length
// (1 for the two exits, which never continue), 0 for reserved and unknown
// numbers.
extern const BYTE* const kDispatchLength;
}
// The record of an opcode; reserved and unknown numbers give a record with
// an empty name and length 1. Inline: the dispatch asks it for every
// instruction.
inline const OpInfo& opInfo(BYTE op) { return detail::kOpTable[op]; }
// The opcode of a mnemonic (case-blind), or -1.
int opcodeOf(const char* name);
// The length of the bytes an operand kind takes.
unsigned operandSize(char kind);

// The C size of a type code: bytes a native argument of that code occupies
// on the value stack.
unsigned cSizeOfType(unsigned type);

}  // namespace ql::script

extern "C" {
// The length of an instruction (opcode included); 0 for the two exits.
UINT PLOPCODELENGTH(BYTE op);
}
