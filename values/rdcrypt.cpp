// The byte scrambler: XOR with a 64-byte window of a table that the library
// keeps as a resource. The same call twice gives the bytes back.
#include <cstring>

#include "platform/kernel.h"
#include "values/value.h"

namespace {
constexpr WORD kScrambleType = 710, kScrambleId = 711;
constexpr DWORD kWindow = 64;

// The table, loaded and locked once; null when the resource is missing or too short.
const BYTE* table() {
  static const BYTE* t = [] () -> const BYTE* {
    HINSTANCE inst = GetModuleHandle("QL30BAS");
    HRSRC r = inst ? FindResource(inst, MAKEINTRESOURCE(kScrambleId), MAKEINTRESOURCE(kScrambleType)) : 0;
    HGLOBAL h = r ? LoadResource(inst, r) : 0;
    const BYTE* p = h ? static_cast<const BYTE*>(LockResource(h)) : nullptr;
    if (!p) return nullptr;
    DWORD size = SizeofResource(inst, r);
    WORD off = size >= 2 ? ql::load16(p) : 0xFFFF;
    if (size < 2 || off < 2 || static_cast<DWORD>(off) + 256 + kWindow > size) return nullptr;
    return p + off;
  }();
  return t;
}
}  // namespace

extern "C" BYTE* RDCRYPT(BYTE* buffer, DWORD count, DWORD key) {
  const BYTE* t = table();
  if (!t || (!buffer && count)) return nullptr;
  const BYTE* start = t + (key & 0xFF);
  for (DWORD i = 0; i < count; ++i) buffer[i] ^= start[i & (kWindow - 1)];
  return buffer + count;
}
