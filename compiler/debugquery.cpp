// The debugger queries over a compiled script's debug table: from a code
// offset to the statement that holds it, and from a text position to the
// innermost statement whose text holds it (ql30cmp/compile.h).
#include <cstring>

#include "ql30cmp/block.h"
#include "ql30cmp/compile.h"

namespace {

void writeEntry(const ql::cmp::DebugEntry& e, BYTE* out) {
  out[0] = e.kind;
  ql::store16(out + 1, e.pc);
  ql::store16(out + 3, e.textPos);
  ql::store16(out + 5, e.textLen);
}

}  // namespace

extern "C" {

BOOL COMPILERDEBUGENTRYFROMPCOFFSET(const BYTE* table, DWORD size, WORD group, WORD pc, BYTE* out) {
  if (!table || !out) return FALSE;
  ql::cmp::DebugTableInfo t = ql::cmp::readDebugTable(table, size);
  if (!t.ok || group >= t.groups.size()) return FALSE;
  const ql::cmp::DebugEntry* found = nullptr;
  for (const ql::cmp::DebugEntry& e : t.groups[group]) {
    if (e.pc > pc) break;
    found = &e;  // entries are in code order; the last at or before pc holds it
  }
  if (!found) return FALSE;
  writeEntry(*found, out);
  return TRUE;
}

BOOL COMPILERDEBUGENTRYFROMTEXT(const BYTE* table, DWORD size, WORD textPos, WORD* group, BYTE* out) {
  if (!table || !out) return FALSE;
  ql::cmp::DebugTableInfo t = ql::cmp::readDebugTable(table, size);
  if (!t.ok) return FALSE;
  const ql::cmp::DebugEntry* best = nullptr;
  WORD bestGroup = 0;
  for (size_t g = 0; g < t.groups.size(); ++g) {
    for (const ql::cmp::DebugEntry& e : t.groups[g]) {
      DWORD end = DWORD{e.textPos} + e.textLen;
      if (textPos < e.textPos || textPos >= end) continue;
      // The innermost: the shortest text that holds the position.
      if (!best || e.textLen < best->textLen) {
        best = &e;
        bestGroup = static_cast<WORD>(g);
      }
    }
  }
  if (!best) return FALSE;
  if (group) *group = bestGroup;
  writeEntry(*best, out);
  return TRUE;
}

}  // extern "C"
