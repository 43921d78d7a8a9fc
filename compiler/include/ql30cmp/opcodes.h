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
  TEXTDESC = 0x30, DESCTOVAL = 0x31, CHUNKGET = 0x32, CHUNKFIND = 0x33, CHUNKOP34 = 0x34,
  CHUNKOP35 = 0x35, CHUNKOP36 = 0x36, CHUNKOP37 = 0x37, CHUNKOP38 = 0x38, SENDNAME = 0x39,
  SENDNUM = 0x3A, PUSHRTVAR = 0x3B, CODESTR = 0x3C, CODENUM = 0x3D, PUSHGLOBAL = 0x3E,
  POPGLOBAL = 0x3F, SYSMSG = 0x40, EXITREG = 0x41, EXITPOP = 0x42, PUSHIQ = 0x43, JNZKEEP = 0x44,
  PUSHLT = 0x45, POPLT = 0x46, STUBRET = 0x47, INCD = 0x48, GED = 0x49, PUSHNB = 0x4A,
  PUSHNW = 0x4B, PUSHND = 0x4C, INCLD = 0x53, CALLEXTW = 0x54, CALLEXTD = 0x55, NUMTOVAL = 0x56,
  DBLTOVAL = 0x57, FLTTOVAL = 0x58, PUSHSPADDR = 0x59, PTRGETB = 0x5A, PTRGETW = 0x5B,
  PTRGETD = 0x5C, PTRGETQ = 0x5D, PTRGETT = 0x5E, PTRSETB = 0x5F, PTRSETW = 0x60,
  PTRSETD = 0x61, PTRSETQ = 0x62, PTRSETT = 0x63, PUSHLABEL = 0x64, PUSHCODEF2 = 0x65,
  END = 0x66, HSTRTOVAL = 0x67, OP68 = 0x68, OP69 = 0x69, OP6A = 0x6A, OP6B = 0x6B,
  SEND6C = 0x6C, SEND6D = 0x6D, CHUNKOP6E = 0x6E, NIP4 = 0x6F, SEND70 = 0x70, NUMCONV = 0x71,
  POPRTVAR = 0x72, COPYLIST = 0x73, COPYVAL = 0x74, SYSMSGVAL = 0x75, SEND76 = 0x76,
  NOARRAY = 0x77, FROMCB = 0x78, RESERVED11 = 0x11,
};

constexpr int kOpcodeCount = 121;

// Operand kinds, one letter each: l a signed frame displacement (local), r a
// signed displacement from the next instruction, b a byte, w a word, s a
// signed word, d a dword, p a far address (dword), q eight bytes.
struct OpInfo {
  const char* name;  // null for the reserved numbers
  BYTE len;          // opcode included; 0 for the two exits
  const char* operands;
};

// The description of an opcode, or null past the last one.
const OpInfo* opInfo(BYTE op);
// The bytes an operand kind takes.
unsigned operandSize(char kind);

// One instruction as text ("CALLBIP 72", "JMP +5 -> 0012"); `at` is the
// instruction's offset in its code, which relative operands are shown against.
// Returns the instruction's length, or 0 when it does not fit in `avail`
// bytes or the opcode is reserved.
size_t disassemble(const BYTE* code, size_t avail, size_t at, std::string& out);

}  // namespace ql::cmp
