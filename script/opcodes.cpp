// The opcode table of compiled handlers.
#include "script/opcodes.h"

#include <cstring>
#include <strings.h>

namespace ql::script {

namespace {

struct Row {
  BYTE op;
  const char* name;
  const char* operands;
};

// Lengths follow from the operands, except for the exits (0).
constexpr Row kRows[] = {
    {0x00, "PUSHLB", "l"},     {0x01, "PUSHLW", "l"},     {0x02, "PUSHLD", "l"},
    {0x03, "PUSHLQ", "l"},     {0x04, "PUSHIB", "b"},     {0x05, "PUSHIW", "w"},
    {0x06, "PUSHID", "d"},     {0x07, "PUSHCODEN", "r"},  {0x08, "PUSHCODEF", "r"},
    {0x09, "PUSHLADDRN", "l"}, {0x0A, "PUSHLADDRF", "l"}, {0x0B, "POPLB", "l"},
    {0x0C, "POPLW", "l"},      {0x0D, "POPLD", "l"},      {0x0E, "POPLQ", "l"},
    {0x0F, "DROP", "w"},       {0x10, "DUPN", "b"},       {0x12, "JMP", "r"},
    {0x13, "JTW", "r"},        {0x14, "JFW", "r"},        {0x15, "JFD", "r"},
    {0x16, "JTD", "r"},        {0x17, "JMPIND", ""},      {0x18, "JMPLABEL", ""},
    {0x19, "JMPFAR", ""},      {0x1A, "BREAK", ""},       {0x1B, "CALL", ""},
    {0x1C, "RETD", ""},        {0x1D, "RET", ""},         {0x1E, "CALLBIC", "wb"},
    {0x1F, "CALLBICW", "wb"},  {0x20, "CALLBICD", "wb"},  {0x21, "CALLBIP", "w"},
    {0x22, "CALLBIPW", "w"},   {0x23, "CALLBIPD", "w"},   {0x24, "FORWARDCALL", ""},
    {0x25, "LOADC", "b"},      {0x26, "NEWFRAME", ""},    {0x27, "LEAVE", ""},
    {0x28, "LEAVEVAL", ""},    {0x29, "ENTER", "b"},      {0x2A, "OWNSTR", ""},
    {0x2B, "TYPECHK", "b"},    {0x2C, "TOC", "b"},        {0x2D, "FROMCW", "b"},
    {0x2E, "FROMCD", "b"},     {0x2F, "CSTRDESC", ""},    {0x30, "TEXTDESC", ""},
    {0x31, "DESCTOVAL", ""},   {0x32, "CHUNKGET", ""},    {0x33, "CHUNKFIND", "b"},
    {0x34, "CHUNKOP34", "b"},  {0x35, "CHUNKOP35", "b"},  {0x36, "CHUNKOP36", "b"},
    {0x37, "CHUNKOP37", "b"},  {0x38, "CHUNKOP38", "b"},  {0x39, "SENDNAME", "b"},
    {0x3A, "SENDNUM", "bw"},   {0x3B, "PUSHRTVAR", "b"},  {0x3C, "CODESTR", ""},
    {0x3D, "CODENUM", ""},     {0x3E, "PUSHGLOBAL", "lr"}, {0x3F, "POPGLOBAL", "lr"},
    {0x40, "SYSMSG", "w"},     {0x41, "EXITREG", ""},     {0x42, "EXITPOP", ""},
    {0x43, "PUSHIQ", "q"},     {0x44, "JNZKEEP", "r"},    {0x45, "PUSHLT", "l"},
    {0x46, "POPLT", "l"},      {0x47, "STUBRET", ""},     {0x48, "INCD", ""},
    {0x49, "GED", ""},         {0x4A, "PUSHNB", "b"},     {0x4B, "PUSHNW", "w"},
    {0x4C, "PUSHND", "d"},     {0x53, "INCLD", "l"},      {0x54, "CALLEXTW", "p"},
    {0x55, "CALLEXTD", "p"},   {0x56, "NUMTOVAL", ""},    {0x57, "DBLTOVAL", ""},
    {0x58, "FLTTOVAL", ""},    {0x59, "PUSHSPADDR", "w"}, {0x5A, "PTRGETB", "lw"},
    {0x5B, "PTRGETW", "lw"},   {0x5C, "PTRGETD", "lw"},   {0x5D, "PTRGETQ", "lw"},
    {0x5E, "PTRGETT", "lw"},   {0x5F, "PTRSETB", "lw"},   {0x60, "PTRSETW", "lw"},
    {0x61, "PTRSETD", "lw"},   {0x62, "PTRSETQ", "lw"},   {0x63, "PTRSETT", "lw"},
    {0x64, "PUSHLABEL", "r"},  {0x65, "PUSHCODEF2", "r"}, {0x66, "END", ""},
    {0x67, "HSTRTOVAL", "b"},  {0x68, "OP68", "w"},       {0x69, "OP69", "ww"},
    {0x6A, "OP6A", "www"},     {0x6B, "OP6B", "www"},     {0x6C, "SEND6C", "bw"},
    {0x6D, "SEND6D", "bww"},   {0x6E, "CHUNKOP6E", ""},   {0x6F, "NIP4", ""},
    {0x70, "SEND70", "bw"},    {0x71, "NUMCONV", "w"},    {0x72, "POPRTVAR", "b"},
    {0x73, "COPYLIST", ""},    {0x74, "COPYVAL", ""},     {0x75, "SYSMSGVAL", "w"},
    {0x76, "SEND76", "bw"},    {0x77, "NOARRAY", ""},     {0x78, "FROMCB", "b"},
};

struct Table {
  OpInfo info[256];
  Table() {
    for (auto& i : info) i = OpInfo{"", "", 1};
    for (const Row& r : kRows) {
      unsigned len = 1;
      for (const char* k = r.operands; *k; ++k) len += operandSize(*k);
      if (r.op == EXITREG || r.op == EXITPOP) len = 0;
      info[r.op] = OpInfo{r.name, r.operands, static_cast<BYTE>(len)};
    }
  }
};

const Table g_table;
inline const Table& table() { return g_table; }

}  // namespace

unsigned operandSize(char kind) {
  switch (kind) {
    case 'b': return 1;
    case 'w': case 'l': case 'r': return 2;
    case 'd': case 'p': return 4;
    case 'q': return 8;
    default: return 0;
  }
}

const OpInfo& opInfo(BYTE op) { return table().info[op]; }

int opcodeOf(const char* name) {
  for (unsigned op = 0; op < kOpcodeCount; ++op) {
    const OpInfo& i = table().info[op];
    if (*i.name && strcasecmp(i.name, name) == 0) return static_cast<int>(op);
  }
  return -1;
}

unsigned cSizeOfType(unsigned type) {
  if (type >= 128) type = 31;
  switch (type) {
    case 1: case 31: case 34: case 35: case 36: case 61: case 63: case 64: case 65: case 69:
    case 72: case 75:
      return 2;
    case 10: case 13: return 8;
    case 33: return 10;
    default: return type >= 94 ? 0 : 4;
  }
}

}  // namespace ql::script

extern "C" UINT PLOPCODELENGTH(BYTE op) {
  return op < ql::script::kOpcodeCount ? ql::script::opInfo(op).length : 1;
}
