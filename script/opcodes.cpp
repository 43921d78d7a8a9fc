// The opcode table of compiled handlers.
#include "script/opcodes.h"

#include <cstring>
#include <strings.h>

namespace ql::script {

namespace {

// The executor's view of the compiler's table: every byte value has a
// record (reserved and unknown ones an empty name and length 1), so the
// dispatch needs no range test.
struct Table {
  OpInfo info[256];
  BYTE length[256] = {};
  Table() {
    for (auto& i : info) i = OpInfo{"", "", 1};
    for (unsigned op = 0; op < kOpcodeCount; ++op) {
      const ql::cmp::OpInfo* c = ql::cmp::opInfo(static_cast<BYTE>(op));
      if (!c || !c->name) continue;
      info[op] = OpInfo{c->name, c->operands, c->len};
      length[op] = c->len ? c->len : 1;
    }
  }
};

const Table g_table;
inline const Table& table() { return g_table; }

}  // namespace

const OpInfo* const detail::kOpTable = g_table.info;
const BYTE* const detail::kDispatchLength = g_table.length;

unsigned operandSize(char kind) { return ql::cmp::operandSize(kind); }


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
