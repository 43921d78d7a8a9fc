// C++ hooks of the global memory manager, for tests and embedding.
//
// The manager keeps every global block under a byte budget. When an
// allocation would pass it, unlocked discardable blocks are discarded, oldest
// first; when that is not enough the allocation fails. GetFreeSpace and
// GlobalCompact report what is left of the budget.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace ql::platform::gmem {

// Sets the budget in bytes and returns the previous one. Blocks already
// allocated stay; later allocations are measured against the new budget.
DWORD setBudget(DWORD bytes);
DWORD budget();
// Bytes held by live (not discarded) blocks, as requested by their callers.
DWORD usedBytes();
// Capacity of a block: how far it can grow while keeping its address.
// 0 for a bad or discarded handle.
DWORD capacity(HGLOBAL h);
// A new moveable block (with `flags` added) holding the text and a zero
// after it; 0 when it cannot be made.
HGLOBAL textBlock(std::string_view text, UINT flags = 0);
// The text of a text result of the companion libraries (a block handle in
// the low word), freeing the block; nothing for a failure, whose code (the
// high word, signed) goes to *code when asked (0 for a text).
std::optional<std::string> takeText(DWORD result, int* code = nullptr);

}  // namespace ql::platform::gmem
