// The instruction table of compiled handlers, the one the compiler writes
// and the executor reads (script/opcodes.h is a view of it), and the
// disassembler.
#include "ql30cmp/opcodes.h"

#include <cstdio>
#include <cstring>

namespace ql::cmp {

namespace {

// Describes each instruction by name, total length in bytes and a string of operand kinds, and
// turns code bytes into text from that description. The position of a row is its opcode, so rows
// may not be moved or dropped; unassigned opcodes keep a row with a null name. A length counts the
// opcode byte and its operands: CALLBIC has 1 + 2 + 1 = 4 for "wb". EXITREG and EXITPOP have
// length 0, which disassemble steps over as one byte.
const OpInfo kOps[kOpcodeCount] = {
    {"PUSHLB", 3, "l"},     {"PUSHLW", 3, "l"},      {"PUSHLD", 3, "l"},     {"PUSHLQ", 3, "l"},
    {"PUSHIB", 2, "b"},     {"PUSHIW", 3, "w"},      {"PUSHID", 5, "d"},     {"PUSHCODEN", 3, "r"},
    {"PUSHCODEF", 3, "r"},  {"PUSHLADDRN", 3, "l"},  {"PUSHLADDRF", 3, "l"}, {"POPLB", 3, "l"},
    {"POPLW", 3, "l"},      {"POPLD", 3, "l"},       {"POPLQ", 3, "l"},      {"DROP", 3, "s"},
    {"DUPN", 2, "b"},       {nullptr, 1, ""},        {"JMP", 3, "r"},        {"JTW", 3, "r"},
    {"JFW", 3, "r"},        {"JFD", 3, "r"},         {"JTD", 3, "r"},        {"JMPIND", 1, ""},
    {"JMPLABEL", 1, ""},    {"JMPFAR", 1, ""},       {"BREAK", 1, ""},       {"CALL", 1, ""},
    {"RETD", 1, ""},        {"RET", 1, ""},          {"CALLBIC", 4, "wb"},   {"CALLBICW", 4, "wb"},
    {"CALLBICD", 4, "wb"},  {"CALLBIP", 3, "w"},     {"CALLBIPW", 3, "w"},   {"CALLBIPD", 3, "w"},
    {"FORWARDCALL", 1, ""}, {"LOADC", 2, "b"},       {"NEWFRAME", 1, ""},    {"LEAVE", 1, ""},
    {"LEAVEVAL", 1, ""},    {"ENTER", 2, "b"},       {"OWNSTR", 1, ""},      {"TYPECHK", 2, "b"},
    {"TOC", 2, "b"},        {"FROMCW", 2, "b"},      {"FROMCD", 2, "b"},     {"CSTRDESC", 1, ""},
    {"TEXTDESC", 1, ""},    {"DESCTOVAL", 1, ""},    {"CHUNKGET", 1, ""},    {"CHUNKFIND", 2, "b"},
    {"CHUNKOP34", 2, "b"},  {"CHUNKOP35", 2, "b"},   {"CHUNKOP36", 2, "b"},  {"CHUNKOP37", 2, "b"},
    {"CHUNKOP38", 2, "b"},  {"SENDNAME", 2, "b"},    {"SENDNUM", 4, "bw"},   {"PUSHRTVAR", 2, "b"},
    {"CODESTR", 1, ""},     {"CODENUM", 1, ""},      {"PUSHGLOBAL", 5, "lr"}, {"POPGLOBAL", 5, "lr"},
    {"SYSMSG", 3, "w"},     {"EXITREG", 0, ""},      {"EXITPOP", 0, ""},     {"PUSHIQ", 9, "q"},
    {"JNZKEEP", 3, "r"},    {"PUSHLT", 3, "l"},      {"POPLT", 3, "l"},      {"STUBRET", 1, ""},
    {"INCD", 1, ""},        {"GED", 1, ""},          {"PUSHNB", 2, "b"},     {"PUSHNW", 3, "w"},
    {"PUSHND", 5, "d"},     {nullptr, 1, ""},        {nullptr, 1, ""},       {nullptr, 1, ""},
    {nullptr, 1, ""},       {nullptr, 1, ""},        {nullptr, 1, ""},       {"INCLD", 3, "l"},
    {"CALLEXTW", 5, "p"},   {"CALLEXTD", 5, "p"},    {"NUMTOVAL", 1, ""},    {"DBLTOVAL", 1, ""},
    {"FLTTOVAL", 1, ""},    {"PUSHSPADDR", 3, "w"},  {"PTRGETB", 5, "lw"},   {"PTRGETW", 5, "lw"},
    {"PTRGETD", 5, "lw"},   {"PTRGETQ", 5, "lw"},    {"PTRGETT", 5, "lw"},   {"PTRSETB", 5, "lw"},
    {"PTRSETW", 5, "lw"},   {"PTRSETD", 5, "lw"},    {"PTRSETQ", 5, "lw"},   {"PTRSETT", 5, "lw"},
    {"PUSHLABEL", 3, "r"},  {"PUSHCODEF2", 3, "r"},  {"END", 1, ""},         {"HSTRTOVAL", 2, "b"},
    {"OP68", 3, "l"},       {"OP69", 5, "lw"},       {"OP6A", 7, "lrw"},     {"OP6B", 7, "lrw"},
    {"SEND6C", 4, "bw"},    {"SEND6D", 6, "bww"},    {"CHUNKOP6E", 1, ""},   {"NIP4", 1, ""},
    {"SEND70", 4, "bw"},    {"NUMCONV", 3, "w"},     {"POPRTVAR", 2, "b"},   {"COPYLIST", 1, ""},
    {"COPYVAL", 1, ""},     {"SYSMSGVAL", 3, "w"},   {"SEND76", 4, "bw"},    {"NOARRAY", 1, ""},
    {"FROMCB", 2, "b"},
};

// Low byte first, at any alignment: the bytes 34 12 give 0x1234.
WORD word(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

}  // namespace

// Null means an opcode past the table. An unassigned opcode inside it still gets a row, whose name
// is null, so a caller tests both.
const OpInfo* opInfo(BYTE op) { return op < kOpcodeCount ? &kOps[op] : nullptr; }

// Byte width of one operand kind, 0 for an unknown one. disassemble has the same widths written
// out in its own switch, so a new kind has to be added in both places.
unsigned operandSize(char kind) {
  switch (kind) {
    case 'b': return 1;
    case 'w': case 'l': case 'r': case 's': return 2;
    case 'd': case 'p': return 4;
    case 'q': return 8;
    default: return 0;
  }
}

// Writes one instruction as text and returns its length for stepping to the next. A return of 0
// with empty text means nothing was decoded: no bytes, an unassigned opcode, or an instruction cut
// short. at serves only to work out jump targets.
size_t disassemble(const BYTE* code, size_t avail, size_t at, std::string& out) {
  out.clear();
  if (avail == 0) return 0;
  const OpInfo* info = opInfo(code[0]);
  if (!info || !info->name) return 0;
  size_t len = info->len ? info->len : 1;
  // Tested before an operand is read; the loop below relies on the row's length covering all its
  // operands.
  if (len > avail) return 0;
  out = info->name;
  const BYTE* p = code + 1;
  char buf[64];
  for (const char* k = info->operands; *k; ++k) {
    switch (*k) {
      case 'b': std::snprintf(buf, sizeof buf, " %u", p[0]); p += 1; break;
      case 'w': std::snprintf(buf, sizeof buf, " %u", word(p)); p += 2; break;
      case 's': std::snprintf(buf, sizeof buf, " %d", static_cast<int16_t>(word(p))); p += 2; break;
      case 'l': std::snprintf(buf, sizeof buf, " [%d]", static_cast<int16_t>(word(p))); p += 2; break;
      case 'r': {
        // With at 0x10, length 3 and operand -5 the target is 0x13 - 5 = 0x0E, printed as -5 ->
        // 000E.
        int rel = static_cast<int16_t>(word(p));
        p += 2;
        // Relative operands count from the next instruction.
        std::snprintf(buf, sizeof buf, " %+d -> %04zX", rel, static_cast<size_t>(static_cast<long>(at + len) + rel));
        break;
      }
      case 'd': case 'p': {
        // Low word first: the bytes 78 56 34 12 print as 0x12345678.
        DWORD v = word(p) | (static_cast<DWORD>(word(p + 2)) << 16);
        std::snprintf(buf, sizeof buf, " 0x%08X", v);
        p += 4;
        break;
      }
      case 'q': {
        double d;
        std::memcpy(&d, p, 8);
        std::snprintf(buf, sizeof buf, " %g", d);
        p += 8;
        break;
      }
      default: buf[0] = 0;
    }
    out += buf;
  }
  return len;
}

}  // namespace ql::cmp
