// The reader's keyboard shortcuts: tables of its own format (not the
// window system's accelerators), read from stored bytes (a count word, then
// 6-byte entries: command word, virtual key, shift state, a reserved word),
// searched by halving on the key word (shift state high, key low), and the
// translation of a key-down into the command's script message.
//
// Invariant: an ACCELTABLE's entries are sorted by key word, and each key
// word appears at most once after ACCELSORT (the first stored entry wins).
#pragma once

#include <cstddef>
#include <vector>

#include "platform/user.h"

// Shift states of an entry.
enum : BYTE { ACS_ALT = 1, ACS_SHIFT = 2, ACS_CTRL = 4 };

struct ACCELENTRY {
  WORD wCmd = 0;  // built-in command number, or an item record's identifier
  BYTE bKey = 0;  // virtual-key code
  BYTE bShift = 0;
  WORD key() const { return static_cast<WORD>((bShift << 8) | bKey); }
};
using ACCELTABLE = std::vector<ACCELENTRY>;

namespace ql::reader {
constexpr size_t kAccelEntrySize = 6;
constexpr WORD kRtAccel = 250;      // resource type of stored tables
constexpr WORD kAccelMain = 46;     // the global table
constexpr WORD kAccelAlt = 48;      // the author-level key table
}  // namespace ql::reader

// Offers a command identifier: FALSE when it is not available now.
using ACCELFILTER = BOOL (*)(void* arg, WORD command);

extern "C" {
// Reads a stored table of `size` bytes; FALSE (table empty) when the count
// word promises more entries than the bytes hold.
BOOL ACCELFROMBYTES(ACCELTABLE* table, const BYTE* data, DWORD size);
// Loads stored table `id` from the program's resources.
BOOL ACCELLOAD(ACCELTABLE* table, WORD id);
void ACCELSORT(ACCELTABLE* table);
// The entry for a key and shift state, or null.
const ACCELENTRY* ACCELFIND(const ACCELTABLE* table, BYTE key, BYTE shift);
// The shift state of a key message: Alt from bit 29 of lParam, Shift and
// Ctrl from the key states.
BYTE ACCELSHIFTSTATE(LPARAM lParam);
// Translates a key-down of `msg` through the table: the command goes to
// `run` (after the filter agrees). TRUE when the key was used.
BOOL ACCELTRANSLATE(void* filterArg, const ACCELTABLE* table, const MSG* msg, ACCELFILTER filter,
                    BOOL (*run)(WORD command));
}
