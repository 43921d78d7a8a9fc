// The instructions that the code generator writes: opcode numbers, lengths
// and operand kinds, as the executor reads them, plus a disassembler for the
// listing of compiled handlers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/types.h"

namespace ql::cmp {

enum Op : BYTE {
  PUSHLB = 0x00, PUSHLW = 0x01, PUSHLD = 0x02, PUSHLQ = 0x03, PUSHIB = 0x04, PUSHIW = 0x05,
  PUSHID = 0x06, PUSHCODEN = 0x07, PUSHCODEF = 0x08, PUSHLADDRN = 0x09, PUSHLADDRF = 0x0A,
  POPLB = 0x0B, POPLW = 0x0C, POPLD = 0x0D, POPLQ = 0x0E, DROP = 0x0F, DUPN = 0x10,
  JMP = 0x12, JTW = 0x13, JFW = 0x14, JFD = 0x15, JTD = 0x16, JMPIND = 0x17, JMPLABEL = 0x18,
  JMPFAR = 0x19, BREAK = 0x1A, CALL = 0x1B, RETD = 0x1C, RET = 0x1D, CALLBIC = 0x1E,
  CALLBICW = 0x1F, CALLBICD = 0x20, CALLBIP = 0x21, CALLBIPW = 0x22, CALLBIPD = 0x23,
  FORWARDCALL = 0x24, LOADC = 0x25, NEWFRAME = 0x26, LEAVE = 0x27, LEAVEVAL = 0x28, ENTER = 0x29,
  OWNSTR = 0x2A, TYPECHK = 0x2B, TOC = 0x2C, FROMCW = 0x2D, FROMCD = 0x2E, CSTRDESC = 0x2F,
  TEXTDESC = 0x30, DESCTOVAL = 0x31, CHUNKGET = 0x32, CHUNKFIND = 0x33, SENDNAME = 0x39,
  SENDNUM = 0x3A, PUSHRTVAR = 0x3B, CODESTR = 0x3C, CODENUM = 0x3D, PUSHGLOBAL = 0x3E,
  POPGLOBAL = 0x3F, SYSMSG = 0x40, EXITREG = 0x41, EXITPOP = 0x42, PUSHIQ = 0x43, JNZKEEP = 0x44,
  PUSHLT = 0x45, POPLT = 0x46, STUBRET = 0x47, INCD = 0x48, GED = 0x49, PUSHNB = 0x4A,
  PUSHNW = 0x4B, PUSHND = 0x4C, INCLD = 0x53, CALLEXTW = 0x54, CALLEXTD = 0x55, NUMTOVAL = 0x56,
  DBLTOVAL = 0x57, FLTTOVAL = 0x58, PUSHSPADDR = 0x59, PUSHLABEL = 0x64, PUSHCODEF2 = 0x65,
  END = 0x66, HSTRTOVAL = 0x67, NIP4 = 0x6F, NUMCONV = 0x71, POPRTVAR = 0x72, COPYLIST = 0x73,
  COPYVAL = 0x74, SYSMSGVAL = 0x75, NOARRAY = 0x77, FROMCB = 0x78,
};

constexpr int kOpcodeCount = 121;

// Operand kinds, one letter each: d a signed frame displacement, r a signed
// displacement from the next instruction, b a byte, w a word, s a signed word, D a dword,
// q eight bytes.
struct OpInfo {
  const char* name;  // null for the reserved numbers
  BYTE len;          // opcode included; 0 for the two exits
  const char* operands;
};

// The description of an opcode, or null past the last one.
const OpInfo* opInfo(BYTE op);

// One instruction as text ("CALLBIP 72", "JMP +5 -> 0012"); `at` is the
// instruction's offset in its code, which relative operands are shown against.
// Returns the instruction's length, or 0 when it does not fit in `avail`
// bytes or the opcode is reserved.
size_t disassemble(const BYTE* code, size_t avail, size_t at, std::string& out);

}  // namespace ql::cmp
